// The file password: a scrambled text in the "NodeId" field at the top level
// of the main section of binary files.
#include <cstring>

#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"

namespace {
// Indexed by position modulo 5. Position 0 is combined with the start byte instead, so the first
// entry here comes into use only at position 5.
constexpr char kScrambleKey[5] = {'V', 'n', 't', 'r', 'L'};
constexpr uint8_t kScrambleStart = 0x5A;
constexpr const char* kPasswordField = "NodeId";
constexpr const char* kOlderPasswordField = "Param2a";
}  // namespace

// The terminating zero is scrambled with the text, so an empty password
// still leaves one stored byte.
std::string FbxFieldContainer::ScramblePassword(std::string_view pPassword) {
    std::string in(pPassword);
    in.push_back('\0');
    std::string out(in.size(), '\0');
    out[0] = char(uint8_t(in[0]) ^ kScrambleStart);
    // Each byte depends on the stored byte before it, so the loop has to run forwards. For the
    // text "AB", 0x41 ^ 0x5A stores 0x1B, then 0x42 ^ 0x1B ^ 0x6E stores 0x37.
    for (size_t i = 1; i < in.size(); ++i) out[i] = char(uint8_t(in[i]) ^ uint8_t(out[i - 1]) ^ uint8_t(kScrambleKey[i % 5]));
    return out;
}

std::string FbxFieldContainer::UnscramblePassword(std::string_view pStored) {
    std::string out(pStored.size(), '\0');
    if (pStored.empty()) return out;
    out[0] = char(uint8_t(pStored[0]) ^ kScrambleStart);
    // The chain runs over the stored bytes, as it did when scrambling, not over the recovered
    // text.
    for (size_t i = 1; i < pStored.size(); ++i)
        out[i] = char(uint8_t(pStored[i]) ^ uint8_t(pStored[i - 1]) ^ uint8_t(kScrambleKey[i % 5]));
    // Drops just the one zero that scrambling added; a result without a final zero keeps its full
    // length.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

bool FbxFieldContainer::WritePasswordField(const char* pPassword) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.passwordLocked || !s.binary || !pPassword || !s.writing || s.sectionIndex < 0 || s.blockDepth != 0 || s.fieldState != 0 ||
        !s.Clean())
        return false;
    const std::string stored = ScramblePassword(pPassword);
    StartField(kPasswordField);
    if (!s.Clean()) return false;
    // A string value written byte for byte: the scrambled text may hold any
    // byte, zeros and "::" included, which the text writer would change.
    uint8_t head[5] = {'S'};
    // The length counts the scrambled terminating zero: a three-letter password gives 4, and the
    // whole value takes 5 + 4 = 9 bytes.
    const uint32_t length = uint32_t(stored.size());
    std::memcpy(head + 1, &length, 4);
    const bool written = s.WriteBytes(head, sizeof head) && s.WriteBytes(stored.data(), stored.size());
    // The value was written byte for byte, so its count and size are added to the record by hand
    // before FinishField runs.
    mImpl->SetRecordValueCount(0, mImpl->GetRecordValueCount(0) + 1);
    mImpl->SetRecordValueBytes(0, mImpl->GetRecordValueBytes(0) + sizeof head + stored.size());
    ++s.fieldState;
    if (!written && s.Clean()) mStatus->SetCode(FbxStatus::eFailure, "Write error");
    FinishField();
    if (!s.Clean()) return false;
    s.passwordLocked = true;
    return true;
}

// Clears the earlier state first, so a section with neither field ends up unlocked. The first name
// found ends the search, and its presence alone sets the lock, even if it yields no bytes.
void FbxFieldContainer::ReadPasswordField() {
    FbxFieldContainerState& s = *mImpl->mState;
    s.password.Clear();
    s.passwordLocked = false;
    s.storedPassword.clear();
    for (const char* name : {kPasswordField, kOlderPasswordField}) {
        if (!FindField(name)) continue;
        int size = 0;
        const void* bytes = NextRawBytes(&size);
        if (bytes && size > 0) s.storedPassword.assign(static_cast<const char*>(bytes), size_t(size));
        s.password = s.storedPassword.c_str();
        s.passwordLocked = true;
        CloseField();
        RewindBlock();
        return;
    }
}

bool FbxFieldContainer::IsPasswordLocked() const { return mImpl->mState->passwordLocked; }

// Without a lock every argument passes, null included. A match clears the lock, so later calls
// pass at once; a mismatch leaves it set for another attempt.
bool FbxFieldContainer::UnlockWithPassword(const char* pPassword) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.passwordLocked) return true;
    if (!pPassword || UnscramblePassword(s.storedPassword) != std::string_view(pPassword)) return false;
    s.passwordLocked = false;
    return true;
}

// Sections of a binary file: the identity fields that open each, the footer
// that closes it, and the section table read backwards from the end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"

namespace {
// File-authenticity constants of the format, the same in every FBX writer and
// reader, so that files verify wherever they were written.
constexpr uint8_t kStartByte = 0;
// Starting value of both FileId and the footer code, before the creation time is mixed in.
constexpr uint8_t kTableA[16] = {0x18, 0xab, 0xa9, 0xf0, 0x6c, 0xa2, 0xd8, 0x3f,
                                 0x4d, 0x47, 0x49, 0xa3, 0xb4, 0xb2, 0xe7, 0x3d};
// Second key of the footer code, mixed in between its two passes with the time.
constexpr uint8_t kTableB[16] = {0xe2, 0x0f, 0x7b, 0x5f, 0xcd, 0xe4, 0xc8, 0x6d,
                                 0xdb, 0xd8, 0xfb, 0xd7, 0x40, 0x58, 0xc6, 0x78};
constexpr uint8_t kFooterTrailer[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                        0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
constexpr const char* kSectionCreator = "Vantrel FBX engine version 2020.0.1 build=a950256aa";
// The block keeps the section length and version in its first 8 bytes and zeros after them. With
// the 16-byte trailer it makes up the 144 bytes that ReadFooterInfo steps back.
constexpr int kFooterBlockBytes = 128;

// Chained XOR: each byte is combined with its key byte and the mixed form of the byte before it.
// Going forward that is the output just made, going backward the input just read, so a backward
// pass with the same key undoes a forward one. Bytes 1, 2 with key 4, 8 become 5, 15 (2^8^5), and
// backward 15^8^5 gives 2 again.
void Mix(uint8_t pBuffer[16], const uint8_t* pKey, bool pForward) {
    uint8_t previous = kStartByte;
    for (int i = 0; i < 16; ++i) {
        const uint8_t input = pBuffer[i];
        pBuffer[i] = static_cast<uint8_t>(input ^ pKey[i] ^ previous);
        previous = pForward ? pBuffer[i] : input;
    }
}

// Takes the magnitude of a negative part, then limits it, so the formatters' fixed widths hold for
// whatever time was parsed: month -3 becomes 3, 0 becomes 1 and 13 becomes 12.
FbxLocalDateTime Clamped(const FbxLocalDateTime& t) {
    auto limit = [](int value, int low, int high) { return std::clamp(value < 0 ? -value : value, low, high); };
    FbxLocalDateTime c;
    c.mYear = limit(t.mYear, 0, 9999);
    c.mMonth = limit(t.mMonth, 1, 12);
    c.mDay = limit(t.mDay, 1, 31);
    c.mHour = limit(t.mHour, 0, 23);
    c.mMinute = limit(t.mMinute, 0, 59);
    c.mSecond = limit(t.mSecond, 0, 59);
    c.mMillisecond = limit(t.mMillisecond, 0, 999);
    return c;
}
}  // namespace

// Reads 16 key bytes whatever the text's length, so the key must have at least that many;
// FormatFooterTime yields exactly 16 digits.
void FbxFieldContainer::MixForward(uint8_t pBuffer[16], const char* pKey) {
    Mix(pBuffer, reinterpret_cast<const uint8_t*>(pKey), true);
}

void FbxFieldContainer::MixBackward(uint8_t pBuffer[16], const char* pKey) {
    Mix(pBuffer, reinterpret_cast<const uint8_t*>(pKey), false);
}

FbxString FbxFieldContainer::FormatCreationTime() const {
    const FbxLocalDateTime t = Clamped(mImpl->mState->creationTime);
    return FbxString::Format("%04d-%02d-%02d %02d:%02d:%02d:%03d", t.mYear, t.mMonth, t.mDay, t.mHour, t.mMinute,
                             t.mSecond, t.mMillisecond);
}

// The key for the mixing passes: second, month, hour, day, hundredths, year, minute. 2021-03-04
// 05:06:07:089 gives 0703050408202106. Writer and reader must build it from the same creation time
// or the codes differ.
FbxString FbxFieldContainer::FormatFooterTime() const {
    const FbxLocalDateTime t = Clamped(mImpl->mState->creationTime);
    return FbxString::Format("%02d%02d%02d%02d%02d%04d%02d", t.mSecond, t.mMonth, t.mHour, t.mDay,
                             std::min(t.mMillisecond / 10, 99), t.mYear, t.mMinute);
}

// Replaces the whole stored time. Parts the text does not supply, or all of them for null, keep
// what a new FbxLocalDateTime holds. Ranges are left to the formatters, which clamp.
void FbxFieldContainer::ParseCreationTime(const char* pText) {
    FbxLocalDateTime t;
    if (pText)
        std::sscanf(pText, "%d-%d-%d %d:%d:%d:%d", &t.mYear, &t.mMonth, &t.mDay, &t.mHour, &t.mMinute, &t.mSecond,
                    &t.mMillisecond);
    mImpl->mState->creationTime = t;
}

// The first pass yields the same bytes that WriteFileIdentity stores as FileId, so the footer code
// is the FileId taken through two more passes. CheckFooterCode depends on that relation.
void FbxFieldContainer::ComputeFooterCode(uint8_t pCode[16]) const {
    const FbxString time = FormatFooterTime();
    std::memcpy(pCode, kTableA, 16);
    MixForward(pCode, time.Buffer());
    Mix(pCode, kTableB, true);
    MixForward(pCode, time.Buffer());
}

// Unwinds the three passes of the code in reverse order and the single pass of the identity; a
// matching pair arrives at the same starting bytes. The stored creation time must already be the
// section's own.
bool FbxFieldContainer::CheckFooterCode(const uint8_t pCode[16], const uint8_t pIdentity[16]) const {
    const FbxString time = FormatFooterTime();
    uint8_t code[16], identity[16];
    std::memcpy(code, pCode, 16);
    std::memcpy(identity, pIdentity, 16);
    MixBackward(code, time.Buffer());
    Mix(code, kTableB, false);
    MixBackward(code, time.Buffer());
    MixBackward(identity, time.Buffer());
    return std::memcmp(code, identity, 16) == 0;
}

// Writes nothing for a text file. The creation time must not change between this call and
// WriteFooter, since FileId, the CreationTime text and the footer code are all derived from it.
bool FbxFieldContainer::WriteFileIdentity() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.binary) return s.Clean();
    const FbxString time = FormatFooterTime();
    uint8_t identity[16];
    std::memcpy(identity, kTableA, 16);
    MixForward(identity, time.Buffer());
    WriteRawBytesField("FileId", identity, 16);
    WriteStringField("CreationTime", FormatCreationTime());
    WriteStringField("Creator", kSectionCreator);
    return s.Clean();
}

bool FbxFieldContainer::WriteFooter() {
    FbxFieldContainerState& s = *mImpl->mState;
    uint8_t code[16];
    ComputeFooterCode(code);
    s.WriteBytes(code, sizeof code);
    // The main section passes start 0, which is stored as length 0 and tells ReadSectionTable that
    // it has reached the main section.
    const bool extra = s.sectionIndex >= 1 && size_t(s.sectionIndex) < s.sectionStarts.size();
    return WriteFooterBlock(extra ? s.sectionStarts[size_t(s.sectionIndex)] : 0, GetSectionVersion());
}

// Writes padding, block and trailer. At position 1000 the padding is 8 bytes, so the block starts
// at 1008; a section start of 496 is stored as length 512. ReadFooterInfo later computes 1008 -
// 512 to get 496 back.
bool FbxFieldContainer::WriteFooterBlock(int64_t pSectionStart, int pVersion) {
    FbxFieldContainerState& s = *mImpl->mState;
    const int64_t position = s.Tell();
    const uint8_t zeros[16] = {};
    // Never 0 bytes: an aligned position gets a full 16.
    const size_t padding = size_t(16 - position % 16);
    if (!s.WriteBytes(zeros, padding)) {
        mStatus->SetCode(FbxStatus::eFailure);
        return false;
    }
    // Measured after the padding, because the reader subtracts the length from where the block
    // starts.
    const int64_t length = pSectionStart > 0 && pSectionStart < position ? s.Tell() - pSectionStart : 0;
    // The length is read back as a signed 32-bit number, so a larger section cannot be recorded.
    if (length > std::numeric_limits<int32_t>::max()) {
        mStatus->SetCode(FbxStatus::eFailure, "Write error");
        return false;
    }
    uint8_t block[kFooterBlockBytes] = {};
    uint32_t numbers[2] = {uint32_t(length), uint32_t(pVersion)};
    for (uint32_t& n : numbers)
        if (s.byteSwap) n = __builtin_bswap32(n);
    std::memcpy(block, numbers, sizeof numbers);
    s.WriteBytes(block, sizeof block);
    s.WriteBytes(kFooterTrailer, sizeof kFooterTrailer);
    if (s.topFile->HasError()) {
        mStatus->SetCode(FbxStatus::eFailure);
        return false;
    }
    return true;
}

// Returns how many bytes were read, fewer than 16 near the end of the file, and puts the position
// back.
int FbxFieldContainer::PeekFooterCode(uint8_t pCode[16]) {
    FbxFieldContainerState& s = *mImpl->mState;
    const int64_t position = s.Tell();
    const int got = static_cast<int>(s.topFile->Read(pCode, 16));
    s.Seek(position);
    return got;
}

// Looks for a footer that ends at pEnd. Either output may be null, and both stay untouched when
// none is found. The position is left at pEnd in both cases.
bool FbxFieldContainer::ReadFooterInfo(int64_t pEnd, int64_t* pSectionStart, int* pVersion) {
    FbxFieldContainerState& s = *mImpl->mState;
    // Rounding down ignores up to 15 stray bytes after the footer: ends of 1152 and 1155 both give
    // a block at 1008.
    const int64_t blockAt = pEnd - pEnd % 16 - 144;
    bool found = false;
    if (blockAt >= 0) {
        uint8_t block[kFooterBlockBytes + 16];
        s.Seek(blockAt);
        if (s.topFile->Read(block, sizeof block) == sizeof block &&
            std::memcmp(block + kFooterBlockBytes, kFooterTrailer, 16) == 0) {
            int32_t numbers[2];
            std::memcpy(numbers, block, sizeof numbers);
            for (int32_t& n : numbers)
                if (s.byteSwap) n = int32_t(__builtin_bswap32(uint32_t(n)));
            // A section must start inside the file, before its footer.
            const int64_t start = numbers[0] != 0 ? blockAt - int64_t(numbers[0]) : 0;
            // A negative length puts the start past the block and an oversized one puts it below
            // 0; both are refused. Start 0 stands for the main section.
            if (start >= 0 && start < blockAt) {
                if (pSectionStart) *pSectionStart = start;
                if (pVersion) *pVersion = numbers[1];
                found = true;
            }
        }
    }
    s.Seek(pEnd);
    return found;
}

// Must be called with the position at the start of the main section. Walks from the end of the
// file: each footer gives its section's start, which is also where the section before it ends. The
// walk stops at the main section's footer or at the first footer that does not fit, keeping what
// it has found.
bool FbxFieldContainer::ReadSectionTable() {
    FbxFieldContainerState& s = *mImpl->mState;
    const int64_t mainStart = s.Tell();
    s.sectionStarts.assign(1, mainStart);
    s.sectionVersions.assign(1, s.fileVersion);
    int64_t end = s.topFile->GetSize();
    int64_t start = 0;
    int version = 0;
    while (ReadFooterInfo(end, &start, &version)) {
        if (start >= end) break;
        if (start == 0) {
            // A version in the main section's footer takes precedence over the file version set
            // above.
            if (version != 0) s.sectionVersions[0] = version;
            break;
        }
        if (start <= mainStart) break;
        // Sections turn up last first, so inserting right after the main one restores file order:
        // 9008 and then 5008 end up as main, 5008, 9008.
        s.sectionStarts.insert(s.sectionStarts.begin() + 1, start);
        s.sectionVersions.insert(s.sectionVersions.begin() + 1, version ? version : 4000);
        end = start;
    }
    s.Seek(mainStart);
    return true;
}

bool FbxFieldContainer::ResetToSingleSection() {
    FbxFieldContainerState& s = *mImpl->mState;
    s.sectionStarts.assign(1, s.Tell());
    s.sectionVersions.assign(1, s.fileVersion);
    return true;
}

int FbxFieldContainer::GetSectionCount() const { return static_cast<int>(mImpl->mState->sectionStarts.size()); }
int FbxFieldContainer::GetExtraSectionCount() const { return std::max(GetSectionCount() - 1, 0); }

// Answers 0 out of range, which includes the index -1 that GetSectionVersion passes while no
// section is open.
int FbxFieldContainer::GetSectionVersionAt(int pIndex) const {
    const auto& versions = mImpl->mState->sectionVersions;
    return pIndex >= 0 && size_t(pIndex) < versions.size() ? versions[size_t(pIndex)] : 0;
}

int FbxFieldContainer::GetSectionVersion() const { return GetSectionVersionAt(mImpl->mState->sectionIndex); }

int64_t FbxFieldContainer::GetSectionStartAt(int pIndex) const {
    const auto& starts = mImpl->mState->sectionStarts;
    return pIndex >= 0 && size_t(pIndex) < starts.size() ? starts[size_t(pIndex)] : -1;
}

bool FbxFieldContainer::OpenMainSection() { return OpenSection(0); }
// Extra sections count from 0 but sit one higher in the table. Without the sign check, -1 would
// open the main section.
bool FbxFieldContainer::OpenExtraSection(int pExtraIndex) { return pExtraIndex >= 0 && OpenSection(pExtraIndex + 1); }

bool FbxFieldContainer::OpenSection(int pIndex) {
    FbxFieldContainerState& s = *mImpl->mState;
    // An extra section may be opened while the main one is being read; the main one then waits.
    // Only one can wait, and any other open section makes the call fail.
    const bool besideMain = s.sectionIndex == 0 && !s.writing && !s.waitingMain.waiting && pIndex > 0;
    if (s.sectionIndex >= 0 && !besideMain) return false;
    if (pIndex < 0 || pIndex >= GetSectionCount()) {
        mStatus->SetCode(FbxStatus::eFailure);
        return false;
    }
    if (besideMain) {
        // Set aside for BringBackWaitingMain, as opening the extra section replaces the current
        // block.
        s.waitingMain = {true, s.currentBlock, s.passwordLocked, s.password, s.storedPassword};
    } else if (pIndex == 0) {
        ++fbxcontainer_detail::tReadCounts.mMainSectionOpens;
    }
    s.sectionIndex = pIndex;
    // A cached main tree has already been parsed and verified, so reopening skips both;
    // ResetSectionState has rewound its fields.
    if (pIndex == 0 && s.cachedMainTree) {
        s.currentBlock = s.cachedMainTree.get();
    } else {
        auto tree = std::make_unique<FbxFieldBlock>(s.topFile.get(), s.sectionStarts[size_t(pIndex)], s.binary,
                                                    s.byteSwap, s.wide ? 1 : 0);
        // A plain pointer into the tree, whose ownership moves to the state just below. It must be
        // set before VerifyFooterCode, which works on the current block.
        s.currentBlock = tree.get();
        if (pIndex == 0)
            s.cachedMainTree = std::move(tree);
        else
            s.sectionTree = std::move(tree);
        if (!s.ShareAsciiText(*s.currentBlock) || !s.currentBlock->ParseBlock() ||
            (s.binary && !VerifyFooterCode())) {
            // A tree that failed must not stay cached, or the next open would take it as verified.
            if (pIndex == 0) s.cachedMainTree.reset();
            if (besideMain)
                BringBackWaitingMain();
            else
                ResetSectionState();
            mStatus->SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", s.fullPath.Buffer());
            return false;
        }
    }
    s.writing = false;
    if (s.binary) ReadPasswordField();
    return true;
}

// With both an identity and a time, the code must match them; with only one of the two, the
// section fails. Call it after ParseBlock, since the code is read from where the parsed block
// ends.
bool FbxFieldContainer::VerifyFooterCode() {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldBlock* block = s.currentBlock;
    if (!block) return false;
    uint8_t identity[16] = {};
    bool haveIdentity = false;
    // A record found malformed (a level read lazily) is taken for absent.
    const auto first = [block](const char* pName) {
        FbxField* field = block->FindFieldByName(pName);
        return field ? field->OccurrenceAt(0) : nullptr;
    };
    if (FbxFieldValueList* values = first("FileId")) {
        int size = 0;
        const uint8_t* raw = values->RawAt(0, &size);
        if (raw && size == 16) {
            std::memcpy(identity, raw, 16);
            haveIdentity = true;
        }
    }
    if (!haveIdentity) {
        if (FbxFieldValueList* values = first("Source")) {
            const char* text = values->TextAt(0);
            // A longer text keeps its first 16 bytes.
            std::memcpy(identity, text, std::min<size_t>(std::strlen(text), 16));
            haveIdentity = true;
        }
    }
    bool haveTime = false;
    if (FbxFieldValueList* values = first("CreationTime")) {
        // Overwrites the state's creation time, from which CheckFooterCode builds its key, so this
        // has to come before that call.
        ParseCreationTime(values->TextAt(0));
        haveTime = true;
    }
    const int64_t resume = s.Tell();
    s.Seek(block->GetParsedEnd());
    uint8_t code[16];
    const size_t got = s.topFile->Read(code, sizeof code);
    s.Seek(resume);
    if (haveIdentity && haveTime) return got == sizeof code && CheckFooterCode(code, identity);
    if (!haveIdentity && !haveTime) {
        // A section that carries no identity has nothing to authenticate;
        // writers of such files leave its code zero.
        static constexpr uint8_t kUnsigned[16] = {};
        // Without identity and time, the section passes if another one follows it, if the file
        // ends right at the block, or if the code is all zeros.
        return s.sectionIndex + 1 < GetSectionCount() || got == 0 ||
               (got == sizeof code && std::memcmp(code, kUnsigned, sizeof code) == 0);
    }
    return false;
}

// Closes the extra section and makes the main one current again. The restored block pointer is
// still good because the main tree lives in cachedMainTree, while only sectionTree is dropped.
void FbxFieldContainer::BringBackWaitingMain() {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldContainerState::WaitingMain main = std::move(s.waitingMain);
    s.waitingMain = {};
    s.sectionTree.reset();
    s.currentBlock = main.block;
    s.sectionIndex = 0;
    s.writing = false;
    s.passwordLocked = main.passwordLocked;
    s.password = main.password;
    s.storedPassword = std::move(main.storedPassword);
}

void FbxFieldContainer::CloseSection() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.waitingMain.waiting && s.sectionIndex > 0) {
        BringBackWaitingMain();
        return;
    }
    // A binary section being written is ended before the reset, because WriteFooter still needs
    // the section index and its start. The null record goes first, as the code is looked for
    // directly after the parsed block.
    if (s.writing && s.binary && s.sectionIndex >= 0 && s.FileOpen()) {
        s.blockDepth = 0;
        fbxrecords::WriteNullRecord(*mImpl);
        WriteFooter();
    }
    ResetSectionState();
}

// Returns to the state with no section open, marked by index -1. The main tree is kept for the
// next open and only rewound.
void FbxFieldContainer::ResetSectionState() {
    FbxFieldContainerState& s = *mImpl->mState;
    s.sectionTree.reset();
    s.waitingMain = {};
    if (s.cachedMainTree) s.cachedMainTree->RewindFields();
    s.currentBlock = nullptr;
    s.sectionIndex = -1;
    s.writing = false;
    s.passwordLocked = false;
    s.password.Clear();
    s.storedPassword.clear();
    s.fieldState = 0;
    s.blockDepth = 0;
    mImpl->SetRecordStart(0, 0);
    s.textDepth = 0;
    s.textContinuationIndent = 0;
    s.textColumn = 0;
}

bool FbxFieldContainer::CanAppendSection() const {
    const FbxFieldContainerState& s = *mImpl->mState;
    return s.FileOpen() && s.binary && (s.openMode == 1 || (s.openMode == 2 && !s.encrypted));
}

// Starts a new binary section at the end and leaves it open for writing; CloseSection adds its
// footer. Fails while another section is open. In mode 2, pReplaceLast first cuts off the last
// extra section, if there is one.
bool FbxFieldContainer::AppendSection(bool pReplaceLast) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.FileOpen() || s.sectionIndex >= 0 || !s.binary) return false;
    int64_t start;
    bool replacing = false;
    // Its values may lie in the memory that the new section's writes move.
    s.cachedMainTree.reset();
    if (s.openMode == 1) {
        start = s.Tell();
    } else if (s.openMode == 2 && !s.encrypted) {
        s.topFile->Seek(0, FbxFile::eEnd);
        const int64_t end = s.Tell();
        int64_t lastStart = 0;
        int version = 0;
        if (ReadFooterInfo(end, &lastStart, &version)) {
            // A start of 0 means the last footer belongs to the main section, which is not cut
            // off; the new section is then added after it.
            if (pReplaceLast && lastStart != 0) {
                s.Seek(lastStart);
                s.topFile->Truncate(lastStart);
                // The table entry is reused only if the table lists an extra section; otherwise
                // the new section gets an entry of its own.
                replacing = s.sectionStarts.size() > 1;
            } else {
                s.topFile->Seek(0, FbxFile::eEnd);
            }
        } else {
            // A file with no footer gets one with length 0 first, so a backward walk from the new
            // section can recognise the main one.
            WriteFooterBlock(0, s.fileVersion);
        }
        start = s.Tell();
    } else {
        return false;
    }
    if (replacing) {
        s.sectionStarts.back() = start;
        s.sectionVersions.back() = s.fileVersion;
    } else {
        s.sectionStarts.push_back(start);
        s.sectionVersions.push_back(s.fileVersion);
    }
    s.sectionIndex = GetSectionCount() - 1;
    s.writing = true;
    s.blockDepth = 0;
    mImpl->SetRecordStart(0, 0);
    // If the identity fields fail, the table entry is taken out again and the state goes back to
    // no open section.
    if (!WriteFileIdentity()) {
        s.sectionStarts.pop_back();
        s.sectionVersions.pop_back();
        s.sectionIndex = -1;
        s.writing = false;
        return false;
    }
    return true;
}

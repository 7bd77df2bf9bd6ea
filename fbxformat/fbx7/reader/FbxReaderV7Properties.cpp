// "Properties70" blocks: one "P" record per property of an object or of a
// property template.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx7/reader/FbxBinaryChunkPort.h"
#include "fbxformat/fbx7/reader/FbxFieldOccurrences.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxBase64.h"
#include "kit/math/FbxTime.h"

namespace {

using Flags = FbxPropertyFlags;

// The member set after a letter at pAt: "1".."9" and "a".."e" give 1..14,
// anything else (the letter alone) all four members; none without the letter.
uint32_t MemberSet(std::string_view pFlags, size_t pAt) {
    // The position is npos when DecodeFlags met no such letter, which yields an empty set rather
    // than the full one.
    if (pAt == std::string_view::npos) return 0;
    // A letter that ends the text has no digit after it; the zero character stands in and falls
    // through to the full set.
    const char digit = pAt + 1 < pFlags.size() ? pFlags[pAt + 1] : '\0';
    if (digit >= '1' && digit <= '9') return static_cast<uint32_t>(digit - '0');
    if (digit >= 'a' && digit <= 'e') return static_cast<uint32_t>(digit - 'a' + 10);
    // 15 has all four member bits set, so "L", "L0" and "LU" each select every member.
    return 15;
}

// Both member sets are kept already shifted to their place in the property's flag word, because
// MatchMemberFlags compares them with the masked word directly.
struct RecordFlags {
    bool mAnimatable = false, mUser = false, mAnimated = false, mHidden = false;
    uint32_t mLocked = 0, mMuted = 0;
};

// The flags text counts up to its first zero byte; the member digits follow
// the first "L" and the first "M".
RecordFlags DecodeFlags(std::string_view pFlags) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    pFlags = pFlags.substr(0, pFlags.find('\0'));
    RecordFlags flags;
    // npos is the largest size_t, so std::min replaces it with the first position met and keeps
    // that one when the letter comes again.
    size_t locked = std::string_view::npos, muted = std::string_view::npos;
    for (size_t i = 0; i < pFlags.size(); ++i) {
        switch (pFlags[i]) {
            case 'A': flags.mAnimatable = true; break;
            case 'U': flags.mUser = true; break;
            case '+': flags.mAnimated = true; break;
            case 'H': flags.mHidden = true; break;
            case 'L': locked = std::min(locked, i); break;
            case 'M': muted = std::min(muted, i); break;
            default: break;
        }
    }
    // The shifts must agree with eLockedAll and eMutedAll. For "AL3M" the locked set is 3 << 7 =
    // 384, and the muted set, from a letter without digit, is 15 << 11 = 30720.
    flags.mLocked = MemberSet(pFlags, locked) << 7;
    flags.mMuted = MemberSet(pFlags, muted) << 11;
    return flags;
}

// The flags are read once, and again only after a change.
void MatchFlag(FbxProperty& pProperty, uint32_t& pCurrent, Flags::EFlags pFlag, bool pValue) {
    // A flag that already has the wanted state costs no call on the property.
    if (((pCurrent & pFlag) != 0) == pValue) return;
    pProperty.ModifyFlag(pFlag, pValue);
    pCurrent = static_cast<uint32_t>(pProperty.GetFlags());
}

// pWanted must lie within pMask; a bit outside it would make the comparison fail every time, and
// the loop would never set that bit.
void MatchMemberFlags(FbxProperty& pProperty, uint32_t& pCurrent, uint32_t pMask, uint32_t pWanted) {
    if ((pCurrent & pMask) == pWanted) return;
    // Each bit of the mask is set or cleared on its own. With locked bits 7 to 10 and a wanted
    // value of 384, bits 7 and 8 are set and bits 9 and 10 cleared.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = 1u << bit;
        if (pMask & flag) pProperty.ModifyFlag(static_cast<Flags::EFlags>(flag), (pWanted & flag) != 0);
    }
    pCurrent = static_cast<uint32_t>(pProperty.GetFlags());
}

// The record states the complete state of these flags: one it leaves out is cleared, even if the
// property had it before. The word in current passes by reference through the calls, so each
// compares with what the previous one left.
void ApplyFlags(FbxProperty& pProperty, const RecordFlags& pFlags) {
    uint32_t current = static_cast<uint32_t>(pProperty.GetFlags());
    MatchFlag(pProperty, current, Flags::eAnimatable, pFlags.mAnimatable);
    MatchFlag(pProperty, current, Flags::eUserDefined, pFlags.mUser);
    MatchFlag(pProperty, current, Flags::eAnimated, pFlags.mAnimated);
    MatchFlag(pProperty, current, Flags::eHidden, pFlags.mHidden);
    MatchMemberFlags(pProperty, current, Flags::eLockedAll, pFlags.mLocked);
    MatchMemberFlags(pProperty, current, Flags::eMutedAll, pFlags.mMuted);
}

}  // namespace

bool FbxReaderV7Engine::ParseObjectProperties(FbxObject* pObject) {
    AdvanceProgress(pObject);
    return ParsePropertiesBlock(pObject);
}

bool FbxReaderV7Engine::ParsePropertiesBlock(FbxObject* pObject) {
    FbxFieldContainer& c = Active();
    // A null object, a missing "Properties70" field or a field without a block all count as
    // success: the object simply keeps the properties it has.
    if (!pObject) return true;
    const FbxFieldReadScope field(c, "Properties70");
    if (!field) return true;
    const FbxBlockReadScope block(c);
    if (!block) return true;
    // The batch has to be closed again below, so no return may be put between the two calls.
    pObject->RootProperty.BeginPropertyBatch();
    // One string serves all the records, so its storage can be used again from one name to the
    // next.
    std::string name;
    FbxReadEachOccurrence(c, c.GetFieldIndex("P"), [&] {
        ReadPropertyRecord(*pObject, name);
        return true;
    });
    pObject->RootProperty.EndPropertyBatch();
    return true;
}

void FbxReaderV7Engine::ReadPropertyRecord(FbxObject& pObject, std::string& pName) {
    FbxFieldContainer& c = Active();
    // Each text is taken before the next value is read: name, type, label
    // (which names the type when it names one), flags.
    pName = c.NextStringView();
    // The pointer leads into the type table's own storage, which a later Find may overwrite.
    const FbxRecordTypeNames::Named* named = &mRecordTypes.Find(c.NextStringView());
    FbxRecordTypeNames::Named typeNamed;
    if (const std::string_view label = c.NextStringView(); !label.empty() && label.front() != '\0') {
        // The type's entry is kept before the label's look-up may take its slot.
        typeNamed = *named;
        named = &typeNamed;
        const FbxRecordTypeNames::Named& labelNamed = mRecordTypes.Find(label);
        // A label that names no known type is ignored, and the copied entry of the type text stays
        // in force.
        if (labelNamed.mType.Valid()) named = &labelNamed;
    }
    const RecordFlags flags = DecodeFlags(c.NextStringView());
    // With no usable type the record is dropped before any property is looked up or made.
    if (!named->mType.Valid()) return;
    // A property the object lacks is made; one named under a parent the
    // file never declares keeps its whole name, as links name it.
    FbxProperty property = FbxFindPropertyByPath(pObject, pName.c_str());
    if (!property.IsValid()) property = FbxCreatePropertyByPath(pObject, pName.c_str(), named->mType);
    if (!property.IsValid()) return;
    ApplyFlags(property, flags);
    // The flags are applied to properties without a value too; only the reading of the value is
    // left out for them.
    if (!named->mNoValue) ReadPropertyValue(property, flags.mUser);
}

void FbxReaderV7Engine::ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined) {
    // The property's own type decides how the value is read. For a property that existed before,
    // this may differ from the type the record names.
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    if (code != eFbxBlob) {
        FbxReadPropertyValue(Active(), pProperty, code, pUserDefined, kFbx7PropertyValues);
        return;
    }
    // The pieces are gathered in full first, so a failed read leaves the property's value
    // untouched.
    FbxBlobChunkSink sink;
    if (!ParseBinaryData(sink)) return;
    const FbxBlob value(sink.Data().data(), static_cast<int>(sink.Data().size()));
    pProperty.Set(&value, eFbxBlob);
}

bool FbxReaderV7Engine::ParseBinaryData(FbxBinaryChunkPort& pSink) {
    FbxFieldContainer& c = Active();
    // The total size is a value of the current field itself; the bytes follow in "BinaryData"
    // fields inside its block.
    const int total = c.NextInt();
    if (!pSink.Reserve(total)) {
        mStatus.SetCode(FbxStatus::eFailure, "Error decoding binary data chunk. Cannot write data.");
        return false;
    }
    const FbxBlockReadScope block(c);
    if (!block) return false;
    int64_t remaining = total;
    bool ok = true;
    const int count = c.CountFieldOccurrences("BinaryData");
    for (int i = 0; i < count && remaining > 0 && ok; ++i) {
        const FbxFieldReadScope chunks(c, "BinaryData");
        if (!chunks) break;
        const int values = c.GetValueCount();
        for (int v = 0; v < values && remaining > 0 && ok; ++v) {
            int size = 0;
            const void* data = nullptr;
            // Declared outside the branch because data may point into it until the piece has been
            // appended.
            std::vector<uint8_t> decoded;
            if (c.IsBinary()) {
                data = c.NextRawBytes(&size);
            } else {
                // Text files carry the pieces as base64; some writers put a
                // piece's bytes as plain text instead, which is kept as it is.
                const char* text = c.NextString();
                const size_t length = std::strlen(text);
                if (FbxBase64Decode(text, length, decoded) && !decoded.empty()) {
                    data = decoded.data();
                    size = static_cast<int>(decoded.size());
                } else if (length > 0 && length <= static_cast<size_t>(remaining)) {
                    // Plain text is taken only if it fits what is still expected: with 10 bytes
                    // remaining, 12 characters that do not decode leave data null and end the read
                    // as a failure.
                    data = text;
                    size = static_cast<int>(length);
                }
            }
            if (!data || size <= 0) {
                ok = false;
                break;
            }
            // The last piece is cut to the stated total: with 10 bytes remaining and a piece of
            // 16, 10 are appended and the loops end.
            const int piece = static_cast<int>(remaining < size ? remaining : size);
            if (!pSink.Append(data, piece)) {
                ok = false;
                break;
            }
            remaining -= piece;
        }
        if (!ok) mStatus.SetCode(FbxStatus::eFailure, "Error decoding binary data chunk. The file may be corrupted.");
    }
    return ok;
}

// ---- array values into fixed buffers

void FbxReaderV7Engine::NextBytesInto(int pCount, uint8_t* pBuffer) {
    // Nothing is read from the field in this case, so its array remains the next value.
    if (pCount <= 0 || !pBuffer) return;
    int count = 0;
    const uint8_t* bytes = Active().NextByteArray(&count);
    // A null array or a negative count gives 0. For a buffer of 8, an array of 5 is copied whole
    // and 3 bytes are zeroed; of an array of 12 only the first 8 are used.
    const int taken = bytes ? std::min(std::max(count, 0), pCount) : 0;
    if (taken > 0) std::memcpy(pBuffer, bytes, static_cast<size_t>(taken));
    std::memset(pBuffer + taken, 0, static_cast<size_t>(pCount - taken));
}

void FbxReaderV7Engine::NextDoublesInto(int pCount, double* pBuffer) {
    if (pCount <= 0 || !pBuffer) return;
    int count = 0;
    const double* values = Active().NextDoubleArray(&count);
    const int taken = values ? std::min(std::max(count, 0), pCount) : 0;
    if (taken > 0) std::memcpy(pBuffer, values, static_cast<size_t>(taken) * sizeof(double));
    // The rest is zeroed as in NextBytesInto, so the caller never sees old contents; the counts
    // here are elements, and only memcpy needs bytes.
    std::fill(pBuffer + taken, pBuffer + pCount, 0.0);
}

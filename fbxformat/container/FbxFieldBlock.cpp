#include "fbxformat/container/FbxFieldBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "fbxformat/container/FbxArrayCompressor.h"
#include "fbxformat/container/FbxArrayFill.h"
#include "fbxformat/container/FbxAsciiText.h"
#include "fbxformat/container/FbxDeflate.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "fbxformat/container/FbxTextNumbers.h"
#include "kit/core/FbxAlloc.h"
#include "kit/io/FbxBase64.h"

namespace {

template <class T>
T LoadNumber(const uint8_t* pBytes, bool pSwap) {
    uint8_t copy[sizeof(T)];
    std::memcpy(copy, pBytes, sizeof(T));
    if (pSwap) std::reverse(copy, copy + sizeof(T));
    T value;
    std::memcpy(&value, copy, sizeof(T));
    return value;
}

// Payload size of a scalar by its letter; 0 for letters with a length word.
struct ValueShape {
    char letter;
    int payload;
};
constexpr ValueShape kScalarShapes[] = {{'C', 1}, {'Z', 1}, {'Y', 2}, {'I', 4}, {'F', 4}, {'L', 8}, {'D', 8}};
constexpr char kArrayLetters[] = "bcdfhil";

// Per letter: its scalar payload, or kArrayMark for an array letter.
constexpr uint8_t kArrayMark = 0xff;
struct LetterTable {
    uint8_t entry[256] = {};
    constexpr LetterTable() {
        for (const auto& shape : kScalarShapes) entry[static_cast<uint8_t>(shape.letter)] = uint8_t(shape.payload);
        for (const char* at = kArrayLetters; *at; ++at) entry[static_cast<uint8_t>(*at)] = kArrayMark;
    }
};
constexpr LetterTable kLetters;

// Per letter, what a stored value of it takes: its fixed bytes (letter,
// payload or length words; 0 for a letter no value has) and where the
// 32-bit length of its stored bytes lies (0 for a scalar).
struct StoredShape {
    uint8_t fixed = 0;
    uint8_t lengthAt = 0;
};
struct StoredShapeTable {
    StoredShape entry[256] = {};
    constexpr StoredShapeTable() {
        for (const auto& shape : kScalarShapes) entry[static_cast<uint8_t>(shape.letter)] = {uint8_t(1 + shape.payload), 0};
        entry[uint8_t('S')] = entry[uint8_t('R')] = {5, 1};
        for (const char* at = kArrayLetters; *at; ++at) entry[static_cast<uint8_t>(*at)] = {13, 9};
    }
};
constexpr StoredShapeTable kStoredShapes;

int ScalarPayload(char pLetter) {
    const uint8_t entry = kLetters.entry[static_cast<uint8_t>(pLetter)];
    return entry == kArrayMark ? 0 : entry;
}
bool IsArrayLetter(char pLetter) { return kLetters.entry[static_cast<uint8_t>(pLetter)] == kArrayMark; }

// Values this small are taken for noise and read as 0 (denormals and the
// lowest binade of normal numbers).
float WithoutTinyValue(float pValue) {
    return pValue != 0.0f && std::fabs(pValue) < 0x1p-125f ? 0.0f : pValue;
}
double WithoutTinyValue(double pValue) {
    return pValue != 0.0 && std::fabs(pValue) < 0x1p-1021 ? 0.0 : pValue;
}

template <class T>
T SaturatingCast(double pValue) {
    if (std::isnan(pValue)) return 0;
    if (pValue <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (pValue >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(pValue);
}

uint64_t LoadWord(const char* pBytes) {
    uint64_t word;
    std::memcpy(&word, pBytes, sizeof(word));
    return word;
}

uint32_t LoadHalfWord(const char* pBytes) {
    uint32_t word;
    std::memcpy(&word, pBytes, sizeof(word));
    return word;
}

// Whether the first pCount bytes of pA and pB are equal, compared a word
// at a time (the last word overlapping the one before).
inline bool EqualBytes(const char* pA, const char* pB, size_t pCount) {
    if (pCount >= 8) {
        for (size_t i = 0; i + 8 < pCount; i += 8)
            if (LoadWord(pA + i) != LoadWord(pB + i)) return false;
        return LoadWord(pA + pCount - 8) == LoadWord(pB + pCount - 8);
    }
    if (pCount >= 4) return LoadHalfWord(pA) == LoadHalfWord(pB) && LoadHalfWord(pA + pCount - 4) == LoadHalfWord(pB + pCount - 4);
    for (size_t i = 0; i < pCount; ++i)
        if (pA[i] != pB[i]) return false;
    return true;
}

inline bool SameBytes(std::string_view a, std::string_view b) {
    return a.size() == b.size() && EqualBytes(a.data(), b.data(), a.size());
}

bool SameLettersIgnoringCase(const char* pA, const char* pB, size_t pCount) {
    for (size_t i = 0; i < pCount; ++i) {
        char x = pA[i], y = pB[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Names mostly come as the file writes them: letters are folded only when
// the bytes differ.
inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           (EqualBytes(a.data(), b.data(), a.size()) || SameLettersIgnoringCase(a.data(), b.data(), a.size()));
}

// One bit of 64 that a name of that length and first letter (any case)
// sets in a level's filter: a name whose bit is clear is none of its fields.
uint64_t NameBit(std::string_view pName) {
    // Setting the case bit folds letters alike (and some other bytes too,
    // which a filter may do).
    const unsigned first = pName.empty() ? 0 : (static_cast<unsigned char>(pName[0]) | 0x20u);
    return uint64_t(1) << ((pName.size() * 7 + first) & 63);
}

// The first eight bytes of a name, letters folded, as a number that orders
// like the names do; names equal there are compared whole.
uint64_t FoldedOrderKey(std::string_view pName) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) {
        unsigned char c = i < pName.size() ? static_cast<unsigned char>(pName[i]) : 0;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        key = (key << 8) | c;
    }
    return key;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

template <class T>
struct ArrayTraits;
#define FBX_ARRAY_TRAITS(T, maxCount)                          \
    template <>                                                \
    struct ArrayTraits<T> {                                    \
        static constexpr int64_t kLargestCount = (maxCount);   \
    };
FBX_ARRAY_TRAITS(bool, 2147483647)
FBX_ARRAY_TRAITS(uint8_t, 2147483647)
FBX_ARRAY_TRAITS(int8_t, 2147483647)
FBX_ARRAY_TRAITS(int16_t, 1073741823)
FBX_ARRAY_TRAITS(uint16_t, 1073741823)
FBX_ARRAY_TRAITS(int32_t, 536870911)
FBX_ARRAY_TRAITS(uint32_t, 536870911)
FBX_ARRAY_TRAITS(float, 536870911)
FBX_ARRAY_TRAITS(double, 268435455)
FBX_ARRAY_TRAITS(int64_t, 268435455)
FBX_ARRAY_TRAITS(uint64_t, 268435455)
#undef FBX_ARRAY_TRAITS

template <class T>
const T* EmptyArray() {
    alignas(16) static const T kEmpty[2] = {};
    return kEmpty;
}

void Unescape(std::string& pToken) {
    if (pToken.find('&') == std::string::npos) return;
    static const struct {
        std::string_view escape;
        char character;
    } kEscapes[] = {{"&quot;", '"'}, {"&lf;", '\n'}, {"&cr;", '\r'}, {"&amp;", '&'}};
    // One pass from the left: what an escape gives is not read again.
    std::string out;
    out.reserve(pToken.size());
    const std::string_view text(pToken);
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : kEscapes) {
                if (text.substr(i).starts_with(e.escape)) {
                    out += e.character;
                    i += e.escape.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    pToken = std::move(out);
}

// The text a number is read from: the token itself, unless it begins with
// an escape, which can only matter there (an escaped line feed reads as a
// leading blank).
std::string_view NumberText(std::string_view pToken, std::string& pScratch) {
    if (pToken.empty() || pToken[0] != '&') return pToken;
    pScratch.assign(pToken);
    Unescape(pScratch);
    return pScratch;
}

// How one text token becomes an element of the wanted type.
template <class T>
T TokenAs(std::string_view pToken);
template <>
int8_t TokenAs<int8_t>(std::string_view t) { return static_cast<int8_t>(fbxtext::ParseSigned64(t)); }
template <>
uint8_t TokenAs<uint8_t>(std::string_view t) { return static_cast<uint8_t>(fbxtext::ParseSigned64(t)); }
template <>
bool TokenAs<bool>(std::string_view t) { return static_cast<uint8_t>(fbxtext::ParseUnsigned(t, 32)) != 0; }
template <>
int16_t TokenAs<int16_t>(std::string_view t) { return static_cast<int16_t>(fbxtext::ParseSigned64(t)); }
template <>
uint16_t TokenAs<uint16_t>(std::string_view t) { return static_cast<uint16_t>(fbxtext::ParseUnsigned(t, 32)); }
template <>
int32_t TokenAs<int32_t>(std::string_view t) { return static_cast<int32_t>(fbxtext::ParseUnsigned(t, 32)); }
template <>
uint32_t TokenAs<uint32_t>(std::string_view t) { return static_cast<uint32_t>(fbxtext::ParseUnsigned(t, 32)); }
template <>
int64_t TokenAs<int64_t>(std::string_view t) { return fbxtext::ParseSigned64(t); }
template <>
uint64_t TokenAs<uint64_t>(std::string_view t) { return fbxtext::ParseUnsigned(t, 64); }
template <>
float TokenAs<float>(std::string_view t) { return WithoutTinyValue(static_cast<float>(fbxtext::ParseDouble(t))); }
template <>
double TokenAs<double>(std::string_view t) { return WithoutTinyValue(fbxtext::ParseDouble(t)); }

}  // namespace

// ---- value list

void FbxFieldValueList::AlignedFree::operator()(void* pBlock) const {
    ::operator delete[](pBlock, std::align_val_t(16));
}


char* FbxFieldTextRoom::Take(size_t pBytes) {
    // Pieces grow from small (most blocks hand out a text or two) to a
    // bound (levels of many records).
    constexpr size_t kLargestPiece = 16384;
    if (pBytes > mLeft) {
        const size_t pieceBytes = std::min(kLargestPiece, size_t(256) << std::min<size_t>(mPieces.size(), 6));
        // A long text gets a piece of its own; the piece being filled stays.
        const bool own = pBytes > pieceBytes / 4;
        std::unique_ptr<char[]> piece(new (std::nothrow) char[own ? pBytes : pieceBytes]);
        if (!piece) return nullptr;
        char* room = piece.get();
        if (mPieces.empty()) mFirstShared = !own && pieceBytes == kFirstPieceBytes;
        mPieces.push_back(std::move(piece));
        if (own) return room;
        mNext = room;
        mLeft = pieceBytes;
    }
    char* room = mNext;
    mNext += pBytes;
    mLeft -= pBytes;
    return room;
}

void FbxFieldTextRoom::Clear() {
    mPieces.clear();
    mNext = nullptr;
    mLeft = 0;
    mFirstShared = false;
}

void FbxFieldTextRoom::ReuseTaken() {
    if (mPieces.empty()) return;
    if (!mFirstShared) {
        Clear();
        return;
    }
    mPieces.resize(1);
    mNext = mPieces[0].get();
    mLeft = kFirstPieceBytes;
}

char* FbxFieldValueList::TextBuffer(size_t pBytes) {
    // Each text is valid until the next: one buffer serves them all.
    if (mTextBuffer && pBytes <= mTextCapacity) return mTextBuffer;
    const size_t capacity = std::max({pBytes, mTextCapacity * 2, size_t(32)});
    if (mTextRoom) {
        mTextBuffer = mTextRoom->Take(capacity);
    } else {
        std::unique_ptr<char[]>& own = EditRare().mOwnText;
        own.reset(new (std::nothrow) char[capacity]);
        mTextBuffer = own.get();
    }
    mTextCapacity = mTextBuffer ? capacity : 0;
    return mTextBuffer;
}

void* FbxFieldValueList::NewDecodeBuffer(size_t pBytes) {
    mDecodeBuffer.reset();
    void* block = ::operator new[](std::max<size_t>(pBytes, 1), std::align_val_t(16), std::nothrow);
    mDecodeBuffer.reset(static_cast<uint8_t*>(block));
    return block;
}

namespace {
// Walks pCount stored values, handing each one's index and payload offset
// to pNote; false when a value's letter is unknown or the value reaches
// past pBytes.
template <bool Swap, class Note>
bool WalkStoredValues(const uint8_t* pData, int64_t pCount, int64_t pBytes, Note&& pNote) {
    int64_t p = 0;
    for (int64_t i = 0; i < pCount; ++i) {
        if (p >= pBytes) return false;
        const StoredShape shape = kStoredShapes.entry[pData[p]];
        const int64_t room = pBytes - p;
        if (shape.fixed == 0 || shape.fixed > room) return false;
        int64_t size = shape.fixed;
        if (shape.lengthAt) {
            size += int64_t(LoadNumber<uint32_t>(pData + p + shape.lengthAt, Swap));
            if (size > room) return false;
        }
        pNote(i, p + 1);
        p += size;
    }
    return true;
}
}  // namespace

bool FbxFieldValueList::IndexBinaryValues(int64_t pValueCount, int64_t pValueBytes, const uint8_t* pData, bool pSwap) {
    mBinary = true;
    mSwap = pSwap;
    mValueCount = 0;
    mUniformStride = 0;
    if (mRare) mRare->mMoreOffsets.reset();
    // Every value takes two bytes at least, so a larger count is a lie that
    // must not size an allocation.
    if (pValueCount < 0 || pValueBytes < 0 || pValueCount > (pValueBytes >> 1) || (pValueCount && !pData)) return false;
    mData = pData;
    mValueBytes = pValueBytes;
    // One value (a record's most often) needs no offset: its payload follows
    // its letter, and a scalar is a run of one.
    if (pValueCount == 1) {
        const StoredShape shape = kStoredShapes.entry[pData[0]];
        if (shape.fixed == 0 || shape.fixed > pValueBytes) return false;
        if (shape.lengthAt && int64_t(shape.fixed) + int64_t(LoadNumber<uint32_t>(pData + shape.lengthAt, pSwap)) > pValueBytes)
            return false;
        mUniformStride = shape.lengthAt ? 0 : shape.fixed;
        mValueCount = 1;
        return true;
    }
    // A run of scalars of one letter (an older file's array, stored value by
    // value) needs no offset per value.
    if (pValueCount > 0) {
        const uint8_t letter = pData[0];
        const int64_t stride = 1 + ScalarPayload(static_cast<char>(letter));
        if (stride > 1) {
            int64_t i = 1, at = stride;
            for (; i < pValueCount && at < pValueBytes && pData[at] == letter; ++i, at += stride) {}
            if (i == pValueCount && at <= pValueBytes) {
                mUniformStride = static_cast<uint8_t>(stride);
                mValueCount = pValueCount;
                return true;
            }
        }
    }
    // Every offset is written below before the count that guards reads is
    // set. Short lists keep them inline, as 16 bits where they fit.
    if (pValueCount <= kInlineValues && (pValueCount <= 1 || pValueBytes <= int64_t(UINT16_MAX))) {
        const auto note = [this](int64_t pIndex, int64_t pOffset) {
            if (pIndex > 0) mInlineOffsets[size_t(pIndex - 1)] = static_cast<uint16_t>(pOffset);
        };
        if (!(pSwap ? WalkStoredValues<true>(pData, pValueCount, pValueBytes, note)
                    : WalkStoredValues<false>(pData, pValueCount, pValueBytes, note)))
            return false;
    } else {
        std::unique_ptr<int64_t[]>& more = EditRare().mMoreOffsets;
        more.reset(new int64_t[static_cast<size_t>(pValueCount)]);
        int64_t* offsets = more.get();
        const auto note = [offsets](int64_t pIndex, int64_t pOffset) { offsets[size_t(pIndex)] = pOffset; };
        if (!(pSwap ? WalkStoredValues<true>(pData, pValueCount, pValueBytes, note)
                    : WalkStoredValues<false>(pData, pValueCount, pValueBytes, note)))
            return false;
    }
    mValueCount = pValueCount;
    return true;
}

FbxFieldValueList::Rare& FbxFieldValueList::EditRare() {
    if (!mRare) mRare = std::make_unique<Rare>();
    return *mRare;
}

void FbxFieldValueList::ReserveTextTokens(size_t pCount) {
    if (mBinary) return;
    std::vector<TextToken>& tokens = EditRare().mTokens;
    tokens.reserve(tokens.size() + pCount);
}

void FbxFieldValueList::AddTextToken(FbxAsciiText* pText, int64_t pOffset, int64_t pLength) {
    if (mBinary) return;
    Rare& form = EditRare();
    form.mText = pText;
    form.mTokens.push_back({pOffset, pLength});
}

int FbxFieldValueList::CountValues() const {
    if (mBinary) return static_cast<int>(mValueCount);
    return mRare ? static_cast<int>(mRare->mTokens.size()) : 0;
}

size_t FbxFieldValueList::PayloadRoom(int pIndex) const {
    return static_cast<size_t>(mValueBytes - (Payload(pIndex) - mData));
}

bool FbxFieldValueList::TokenAt(int pIndex, std::string_view& pToken) const {
    if (mBinary || !mRare || !mRare->mText || pIndex < 0 || size_t(pIndex) >= mRare->mTokens.size()) return false;
    const TextToken& token = mRare->mTokens[size_t(pIndex)];
    pToken = mRare->mText->Span(token.offset, token.length);
    return true;
}

char FbxFieldValueList::TypeAt(int pIndex) const {
    if (const uint8_t* payload = Payload(pIndex)) return static_cast<char>(payload[-1]);
    std::string_view token;
    if (TokenAt(pIndex, token)) return !token.empty() && token[0] == '*' ? 'a' : 'S';
    return 'S';
}

char FbxFieldValueList::CharAt(int pIndex) const {
    if (const uint8_t* payload = Payload(pIndex)) return payload[-1] == 'C' ? static_cast<char>(payload[0]) : 0;
    std::string_view token;
    if (TokenAt(pIndex, token)) {
        if (token.empty()) return 0;
        if (token[0] != '&') return token[0];
        std::string text(token);
        Unescape(text);
        return text[0];
    }
    return 0;
}

bool FbxFieldValueList::IntegerAt(int pIndex, int64_t& pValue) const {
    const uint8_t* payload = Payload(pIndex);
    if (!payload) return false;
    switch (payload[-1]) {
    case 'C': pValue = payload[0]; return true;
    case 'Z': pValue = static_cast<int8_t>(payload[0]); return true;
    case 'Y': pValue = LoadNumber<int16_t>(payload, mSwap); return true;
    case 'I': pValue = LoadNumber<int32_t>(payload, mSwap); return true;
    case 'L': pValue = LoadNumber<int64_t>(payload, mSwap); return true;
    case 'F': pValue = SaturatingCast<int64_t>(LoadNumber<float>(payload, mSwap)); return true;
    case 'D': pValue = SaturatingCast<int64_t>(LoadNumber<double>(payload, mSwap)); return true;
    default: return false;
    }
}

bool FbxFieldValueList::UnsignedAt(int pIndex, uint64_t& pValue) const {
    const uint8_t* payload = Payload(pIndex);
    if (!payload) return false;
    switch (payload[-1]) {
    case 'Z': pValue = payload[0]; return true;
    case 'Y': pValue = LoadNumber<uint16_t>(payload, mSwap); return true;
    case 'I': pValue = LoadNumber<uint32_t>(payload, mSwap); return true;
    case 'L': pValue = LoadNumber<uint64_t>(payload, mSwap); return true;
    default: {
        int64_t value = 0;
        if (!IntegerAt(pIndex, value)) return false;
        pValue = static_cast<uint64_t>(value);
        return true;
    }
    }
}

bool FbxFieldValueList::NumberTokenAt(int pIndex, std::string_view& pToken, std::string& pScratch) const {
    if (!TokenAt(pIndex, pToken)) return false;
    pToken = NumberText(pToken, pScratch);
    return true;
}

// Binary lists hold their numbers as stored; text lists as tokens.
int64_t FbxFieldValueList::Int64At(int pIndex) const {
    int64_t value = 0;
    if (mBinary) return IntegerAt(pIndex, value) ? value : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? fbxtext::ParseSigned64(token) : 0;
}

uint64_t FbxFieldValueList::UInt64At(int pIndex) const {
    uint64_t value = 0;
    if (mBinary) return UnsignedAt(pIndex, value) ? value : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? fbxtext::ParseUnsigned(token, 64) : 0;
}

uint32_t FbxFieldValueList::UInt32At(int pIndex) const {
    int64_t value = 0;
    if (mBinary) return IntegerAt(pIndex, value) ? static_cast<uint32_t>(value) : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? static_cast<uint32_t>(fbxtext::ParseUnsigned(token, 32)) : 0;
}

int16_t FbxFieldValueList::Int16At(int pIndex) const {
    int64_t value = 0;
    if (mBinary) return IntegerAt(pIndex, value) ? static_cast<int16_t>(value) : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? static_cast<int16_t>(fbxtext::ParseSigned64(token)) : 0;
}

uint16_t FbxFieldValueList::UInt16At(int pIndex) const {
    int64_t value = 0;
    if (mBinary) return IntegerAt(pIndex, value) ? static_cast<uint16_t>(value) : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? static_cast<uint16_t>(fbxtext::ParseUnsigned(token, 32)) : 0;
}

int8_t FbxFieldValueList::Int8At(int pIndex) const {
    int64_t value = 0;
    if (mBinary) return IntegerAt(pIndex, value) ? static_cast<int8_t>(value) : 0;
    std::string_view token;
    std::string scratch;
    return NumberTokenAt(pIndex, token, scratch) ? static_cast<int8_t>(fbxtext::ParseSigned64(token)) : 0;
}

float FbxFieldValueList::FloatAt(int pIndex) const {
    if (!mBinary) {
        std::string_view token;
        std::string scratch;
        return NumberTokenAt(pIndex, token, scratch) ? TokenAs<float>(token) : 0;
    }
    const uint8_t* payload = Payload(pIndex);
    if (!payload) return 0;
    if (payload[-1] == 'F') return WithoutTinyValue(LoadNumber<float>(payload, mSwap));
    if (payload[-1] == 'D') return WithoutTinyValue(static_cast<float>(LoadNumber<double>(payload, mSwap)));
    return 0;
}

double FbxFieldValueList::DoubleAt(int pIndex) const {
    if (!mBinary) {
        std::string_view token;
        std::string scratch;
        return NumberTokenAt(pIndex, token, scratch) ? TokenAs<double>(token) : 0;
    }
    const uint8_t* payload = Payload(pIndex);
    if (!payload) return 0;
    if (payload[-1] == 'D') return WithoutTinyValue(LoadNumber<double>(payload, mSwap));
    if (payload[-1] == 'F') return WithoutTinyValue(static_cast<double>(LoadNumber<float>(payload, mSwap)));
    return 0;
}

bool FbxFieldValueList::DoublesAt(int pFirst, int pCount, double* pValues) const {
    if (!mBinary || pCount < 0 || pFirst < 0 || pCount > mValueCount - pFirst) return false;
    if (pCount == 0) return true;
    if (mUniformStride == 9 && mData[0] == 'D') {
        const uint8_t* at = mData + 1 + int64_t(pFirst) * 9;
        for (int i = 0; i < pCount; ++i, at += 9) pValues[i] = WithoutTinyValue(LoadNumber<double>(at, mSwap));
        return true;
    }
    // Doubles after values of other letters (a property's value after its
    // name and type): each found by its offset, all checked before any is
    // written.
    if (mUniformStride) return false;
    for (int i = 0; i < pCount; ++i)
        if (Payload(pFirst + i)[-1] != 'D') return false;
    for (int i = 0; i < pCount; ++i) pValues[i] = WithoutTinyValue(LoadNumber<double>(Payload(pFirst + i), mSwap));
    return true;
}

bool FbxFieldValueList::Int32sAt(int pFirst, int pCount, int32_t* pValues) const {
    if (!mBinary || mUniformStride != 5 || pCount < 0 || pFirst < 0 || pCount > mValueCount - pFirst) return false;
    if (pCount == 0) return true;
    if (mData[0] != 'I') return false;
    const uint8_t* at = mData + 1 + int64_t(pFirst) * 5;
    for (int i = 0; i < pCount; ++i, at += 5) pValues[i] = LoadNumber<int32_t>(at, mSwap);
    return true;
}

inline bool FbxFieldValueList::StoredBytesAt(int pIndex, std::string_view& pStored) const {
    const uint8_t* payload = Payload(pIndex);
    if (!payload || payload[-1] != 'S') return false;
    const size_t room = static_cast<size_t>(mValueBytes - (payload - mData)) - 4;
    const size_t length = std::min<size_t>(LoadNumber<uint32_t>(payload, mSwap), room);
    pStored = std::string_view(reinterpret_cast<const char*>(payload + 4), length);
    return true;
}

bool FbxFieldValueList::StoredTextAt(int pIndex, std::string_view& pText) const {
    std::string_view stored;
    if (!StoredBytesAt(pIndex, stored)) return false;
    // Most texts hold no zero byte: one look tells. A text with a class
    // mark (a zero byte followed by 0x01) anywhere is a name.
    const size_t zero = stored.find('\0');
    if (zero != std::string_view::npos && stored.find(std::string_view("\0\1", 2), zero) != std::string_view::npos)
        return false;
    pText = stored.substr(0, zero);
    return true;
}

bool FbxFieldValueList::StoredNameAt(int pIndex, std::string_view& pName, std::string_view& pClass) const {
    std::string_view stored;
    if (!StoredBytesAt(pIndex, stored)) return false;
    // The mark mostly follows the first zero byte at once.
    const size_t zero = stored.find('\0');
    if (zero == std::string_view::npos) return false;
    const size_t mark = zero + 1 < stored.size() && stored[zero + 1] == '\1'
                            ? zero
                            : stored.find(std::string_view("\0\1", 2), zero + 1);
    if (mark == std::string_view::npos) return false;
    pName = stored.substr(0, mark);
    pClass = stored.substr(mark + 2);
    pClass = pClass.substr(0, pClass.find('\0'));
    return true;
}

const char* FbxFieldValueList::TextAt(int pIndex) {
    std::string_view token;
    if (TokenAt(pIndex, token)) {
        // A token was found: the list has its text form.
        std::vector<std::string>& texts = mRare->mTexts;
        if (texts.size() < mRare->mTokens.size()) texts.resize(mRare->mTokens.size());
        std::string& text = texts[size_t(pIndex)];
        if (text.empty() && !token.empty()) {
            text.assign(token);
            Unescape(text);
        }
        return text.c_str();
    }
    const uint8_t* payload = Payload(pIndex);
    if (!payload || payload[-1] != 'S') return "";
    const size_t room = PayloadRoom(pIndex) - 4;
    const size_t length = std::min<size_t>(LoadNumber<uint32_t>(payload, mSwap), room);
    if (length == 0) return "";
    std::string_view stored(reinterpret_cast<const char*>(payload + 4), length);
    // "Name::Class" is stored as Class, 0x00, 0x01, Name.
    const size_t mark = stored.find(std::string_view("\0\1", 2));
    std::string_view first = stored.substr(0, stored.find('\0')), second;
    if (mark != std::string_view::npos) {
        first = stored.substr(mark + 2);
        first = first.substr(0, first.find('\0'));
        second = stored.substr(0, mark);
    }
    const size_t size = first.size() + (mark != std::string_view::npos ? 2 + second.size() : 0);
    char* buffer = TextBuffer(size + 1);
    if (!buffer) return "";
    std::memcpy(buffer, first.data(), first.size());
    if (mark != std::string_view::npos) {
        std::memcpy(buffer + first.size(), "::", 2);
        std::memcpy(buffer + first.size() + 2, second.data(), second.size());
    }
    buffer[size] = '\0';
    return buffer;
}

const uint8_t* FbxFieldValueList::RawAt(int pIndex, int* pSize) {
    if (pSize) *pSize = 0;
    std::string_view token;
    if (TokenAt(pIndex, token)) {
        std::string text(token);
        Unescape(text);
        std::vector<uint8_t> bytes;
        if (!FbxBase64Decode(text.data(), text.size(), bytes) || bytes.empty() ||
            bytes.size() > size_t(std::numeric_limits<int>::max()))
            return nullptr;
        auto* buffer = static_cast<uint8_t*>(NewDecodeBuffer(bytes.size()));
        if (!buffer) return nullptr;
        std::memcpy(buffer, bytes.data(), bytes.size());
        if (pSize) *pSize = static_cast<int>(bytes.size());
        return buffer;
    }
    const uint8_t* payload = Payload(pIndex);
    // Only a raw or text value carries a length word to trust.
    if (!payload || (payload[-1] != 'R' && payload[-1] != 'S')) return nullptr;
    const uint32_t length = LoadNumber<uint32_t>(payload, mSwap);
    if (length == 0 || length > PayloadRoom(pIndex) - 4 || length > uint32_t(std::numeric_limits<int>::max()))
        return nullptr;
    if (pSize) *pSize = static_cast<int>(length);
    return payload + 4;
}

namespace {
// An array value's header: element count, encoding (0 raw, 1 deflated) and
// stored length, then the stored bytes.
struct ArrayPayload {
    uint32_t count = 0;
    uint8_t encoding = 0;
    uint32_t stored = 0;
    const uint8_t* bytes = nullptr;
};

ArrayPayload ReadArrayPayload(const uint8_t* pPayload, bool pSwap) {
    ArrayPayload a;
    a.count = LoadNumber<uint32_t>(pPayload, pSwap);
    a.encoding = pPayload[4];
    a.stored = LoadNumber<uint32_t>(pPayload + 8, pSwap);
    a.bytes = pPayload + 12;
    return a;
}

// Reverses the bytes of each element in place.
void SwapElements(uint8_t* pElements, size_t pCount, size_t pElementSize) {
    for (size_t i = 0; i < pCount; ++i, pElements += pElementSize) std::reverse(pElements, pElements + pElementSize);
}

// A large claim far beyond what data usually deflates to is counted out
// first, through a small window and kept nowhere: a stream that gives more
// (or less) than its claim is refused before any room is taken for it.
constexpr size_t kCountedClaimBytes = size_t(64) << 20;
constexpr uint64_t kCountedClaimRatio = 256;

// A stream's stored bytes that lie in a mapped file are read from the file
// (see FbxFieldFile::StageView), never through the mapping: a file cut
// short after its open then fails the stream instead of the process. Up to
// this many are read whole and inflated at once; a longer stream goes a
// piece at a time, so the bytes held for it stay bounded.
constexpr size_t kStagedStreamBytes = size_t(64) << 20;

struct StreamInView {
    const ArrayPayload* array;
    const FbxFieldFile* file;
};

const uint8_t* StreamPiece(const void* pContext, size_t pOffset, size_t pCount) {
    const auto* stream = static_cast<const StreamInView*>(pContext);
    return stream->file->StageView(stream->array->bytes + pOffset, pCount);
}

fbxdeflate::StoredPieces PiecesOf(const StreamInView& pStream) {
    return fbxdeflate::StoredPieces{pStream.array->stored, &pStream, &StreamPiece};
}

bool InflateStored(const ArrayPayload& pArray, void* pRoom, size_t pTotal, const FbxFieldFile* pViewFile) {
    if (!pViewFile) return fbxdeflate::InflateExactly(pArray.bytes, pArray.stored, pRoom, pTotal);
    if (pArray.stored <= kStagedStreamBytes) {
        const uint8_t* stored = pViewFile->StageView(pArray.bytes, pArray.stored);
        return stored && fbxdeflate::InflateExactly(stored, pArray.stored, pRoom, pTotal);
    }
    const StreamInView stream{&pArray, pViewFile};
    return fbxdeflate::InflateExactly(PiecesOf(stream), pRoom, pTotal);
}

bool ClaimHolds(const ArrayPayload& pArray, size_t pTotal, const FbxFieldFile* pViewFile) {
    if (pArray.encoding != 1) return true;
    if (!FbxArrayCompressor::InflatedSizeIsPlausible(pTotal, pArray.stored)) return false;
    if (pTotal <= kCountedClaimBytes || pTotal / std::max<uint32_t>(pArray.stored, 1) <= kCountedClaimRatio) return true;
    if (!pViewFile) return fbxdeflate::MeasureInflated(pArray.bytes, pArray.stored, pTotal) == int64_t(pTotal);
    const StreamInView stream{&pArray, pViewFile};
    return fbxdeflate::MeasureInflated(PiecesOf(stream), pTotal) == int64_t(pTotal);
}

// Raw payloads go into their room in one pass. Stored bytes that lie in a
// mapped file are read from the file straight into the room (see
// FbxFieldFile::CopyView), never through the mapping; the pages of the view
// the payload reaches into are released once it is done.
constexpr size_t kTriple = 3 * sizeof(double);
// Triples read from a file go in steps small enough to stay in the
// processor's cache: each step is read into the front of its own vectors'
// room and spread there before the next.
constexpr size_t kSpreadStepVectors = (size_t(256) << 10) / kTriple;

bool CopyStored(const uint8_t* pFrom, size_t pBytes, void* pTo, const FbxFieldFile* pViewFile) {
    if (pViewFile) return pViewFile->CopyView(pFrom, pBytes, pTo);
    fbxarrayfill::Copy(pTo, pFrom, pBytes);
    return true;
}

bool SpreadStored(const ArrayPayload& pArray, double* pVectors, double pW, const FbxFieldFile* pViewFile) {
    const size_t vectors = pArray.count / 3;
    if (!pViewFile) {
        fbxarrayfill::SpreadTriples(pVectors, pArray.bytes, vectors, pW);
        return true;
    }
    for (size_t first = 0; first < vectors; first += kSpreadStepVectors) {
        const size_t n = std::min(kSpreadStepVectors, vectors - first);
        double* step = pVectors + first * 4;
        if (!pViewFile->CopyView(pArray.bytes + first * kTriple, n * kTriple, step)) return false;
        fbxarrayfill::SpreadTriplesInPlace(step, n, pW);
    }
    return true;
}

// Elements in place in the room go to whoever asked to see them (see
// FbxArrayRoom::mFilled).
void HandOver(const FbxArrayRoom& pRoom, void* pElements, size_t pCount) {
    if (pRoom.mFilled && pCount) pRoom.mFilled(pRoom.mFilledContext, pElements, pCount);
}

// Stored elements read from a file for a caller who looks at them go in
// pieces small enough to stay in the processor's cache, each handed over
// as soon as it is in place.
constexpr size_t kHandedPieceBytes = size_t(256) << 10;

bool CopyHandingOver(const ArrayPayload& pArray, size_t pElementSize, void* pRoom, const FbxArrayRoom& pAsked,
                     const FbxFieldFile* pViewFile) {
    const size_t count = pArray.count;
    if (!pViewFile || !pAsked.mFilled) {
        if (!CopyStored(pArray.bytes, count * pElementSize, pRoom, pViewFile)) return false;
        HandOver(pAsked, pRoom, count);
        return true;
    }
    const size_t step = std::max<size_t>(kHandedPieceBytes / pElementSize, 1);
    for (size_t first = 0; first < count; first += step) {
        const size_t n = std::min(step, count - first);
        void* piece = static_cast<uint8_t*>(pRoom) + first * pElementSize;
        if (!pViewFile->CopyView(pArray.bytes + first * pElementSize, n * pElementSize, piece)) return false;
        HandOver(pAsked, piece, n);
    }
    return true;
}

bool FillRaw(const ArrayPayload& pArray, size_t pElementSize, void* pRoom, const double* pSpreadW,
             const FbxArrayRoom& pAsked, const FbxFieldFile* pViewFile) {
    const bool filled = pSpreadW ? SpreadStored(pArray, static_cast<double*>(pRoom), *pSpreadW, pViewFile)
                                 : CopyHandingOver(pArray, pElementSize, pRoom, pAsked, pViewFile);
    if (pViewFile) pViewFile->ReleaseView(pArray.bytes, pArray.stored);
    return filled;
}

// Fills pRoom (count x element size bytes) from the stored bytes: a copy, or
// the stream inflated straight into it, which must give exactly that much.
bool DecodeArrayPayload(const ArrayPayload& pArray, size_t pElementSize, void* pRoom, const FbxFieldFile* pViewFile) {
    const size_t total = size_t(pArray.count) * pElementSize;
    if (pArray.encoding == 1) return InflateStored(pArray, pRoom, total, pViewFile);
    return CopyStored(pArray.bytes, total, pRoom, pViewFile);
}
}  // namespace

int64_t FbxFieldValueList::BinaryArrayInto(int pIndex, size_t pElementSize, void* pContext,
                                           void* (*pRoom)(void*, int, FbxArrayRoom*), const double* pSpreadW,
                                           const FbxFieldFile* pViewFile) {
    const uint8_t* payload = Payload(pIndex);
    if (!payload || !IsArrayLetter(static_cast<char>(payload[-1])) || pElementSize == 0) return 0;
    const ArrayPayload array = ReadArrayPayload(payload, mSwap);
    const size_t total = size_t(array.count) * pElementSize;
    if (array.encoding > 1 || array.count == 0 || array.count > uint32_t(INT32_MAX) / pElementSize) return 0;
    if (array.encoding == 0 && array.stored != total) return 0;
    // Refused before any room is taken: a payload that claims more than its
    // stored bytes could ever inflate to, or than they do inflate to.
    if (!mInFileView) pViewFile = nullptr;
    if (!ClaimHolds(array, total, pViewFile)) return -1;
    FbxArrayRoom asked;
    asked.mSpreadOffered = pSpreadW && pElementSize == sizeof(double) && array.count % 3 == 0;
    void* room = pRoom(pContext, static_cast<int>(array.count), &asked);
    if (!room) return 0;
    const bool spread = asked.mSpread && asked.mSpreadOffered;
    const double w = spread ? *pSpreadW : 0.0;
    if (array.encoding == 0 && !mSwap) {
        // Stored elements (triples spread to their vectors) in one pass.
        return FillRaw(array, pElementSize, room, spread ? &w : nullptr, asked, pViewFile) ? array.count : -1;
    }
    const bool decoded = DecodeArrayPayload(array, pElementSize, room, pViewFile);
    if (pViewFile) pViewFile->ReleaseView(array.bytes, array.stored);
    if (!decoded) return -1;
    if (mSwap && pElementSize > 1) SwapElements(static_cast<uint8_t*>(room), array.count, pElementSize);
    if (spread) fbxarrayfill::SpreadTriplesInPlace(static_cast<double*>(room), array.count / 3, w);
    else HandOver(asked, room, array.count);
    return array.count;
}

template <class T>
const T* FbxFieldValueList::BinaryArrayAt(int pIndex, int* pCount, const FbxFieldFile* pViewFile) {
    *pCount = 0;
    const uint8_t* payload = Payload(pIndex);
    if (!payload || !IsArrayLetter(static_cast<char>(payload[-1]))) return EmptyArray<T>();
    const ArrayPayload array = ReadArrayPayload(payload, mSwap);
    const uint32_t count = array.count;
    if (array.encoding > 1 || int64_t(count) > ArrayTraits<T>::kLargestCount) return EmptyArray<T>();
    const size_t total = size_t(count) * sizeof(T);
    if (count == 0) return EmptyArray<T>();
    if (!mInFileView) pViewFile = nullptr;
    if (array.encoding == 1) {
        // Refused before any room is taken: a payload that claims more than
        // its stored bytes could ever inflate to, or than they do inflate to.
        if (!ClaimHolds(array, total, pViewFile)) return nullptr;
    } else if (array.stored != total) {
        return EmptyArray<T>();
    }
    // The buffer is only reserved: its pages are taken as the payload fills
    // them, so a stream that ends early costs what it gave, not its claim.
    T* elements = static_cast<T*>(NewDecodeBuffer(total));
    if (!elements) return array.encoding == 1 ? nullptr : EmptyArray<T>();
    if (!DecodeArrayPayload(array, sizeof(T), elements, pViewFile)) {
        // A stream that ends short would leave elements undefined.
        mDecodeBuffer.reset();
        return nullptr;
    }
    if (mSwap && sizeof(T) > 1)
        for (uint32_t i = 0; i < count; ++i) elements[i] = LoadNumber<T>(reinterpret_cast<const uint8_t*>(elements + i), true);
    *pCount = static_cast<int>(count);
    return elements;
}

namespace {
// The elements of a counted array block, converted as they are met: the
// block must hold one field with one occurrence of exactly the counted
// number of values.
template <class T>
struct ArrayElementSink {
    ArrayElementSink(const FbxAsciiText& pText, T* pElements, int64_t pCount)
        : text(pText), elements(pElements), count(pCount) {}
    const FbxAsciiText& text;
    T* elements;
    int64_t count;
    int64_t values = 0;
    int occurrences = 0;
    bool good = true;
    std::string scratch;

    bool Name(std::string_view) {
        good = occurrences++ == 0;
        return good;
    }
    bool Value(int64_t pOffset, int64_t pLength) {
        if (occurrences == 0) occurrences = 1;
        if (values >= count) return good = false;
        elements[values++] = TokenAs<T>(NumberText(text.Span(pOffset, pLength), scratch));
        return true;
    }
    bool Block(int64_t, int64_t) {
        if (occurrences == 0) occurrences = 1;
        return true;
    }
};
}  // namespace

template <class T>
const T* FbxFieldValueList::TextArrayAt(int pIndex, int* pCount) {
    *pCount = 0;
    std::string_view token;
    if (!TokenAt(pIndex, token) || token.size() < 2 || token[0] != '*' || mSubBlockPosition <= 0) return EmptyArray<T>();
    const int64_t count = fbxtext::ParseSigned64(token.substr(1));
    if (count <= 0 || count > ArrayTraits<T>::kLargestCount) return EmptyArray<T>();
    // Every value takes a byte and a separator: a count the block's text
    // cannot hold must not size an allocation.
    if (count > (mSubBlockEnd - mSubBlockPosition + 1) / 2) return EmptyArray<T>();
    T* elements = static_cast<T*>(NewDecodeBuffer(size_t(count) * sizeof(T)));
    if (!elements) return EmptyArray<T>();
    ArrayElementSink<T> sink(*mRare->mText, elements, count);
    fbxascii::WalkLevel(*mRare->mText, mSubBlockPosition, sink);
    if (!sink.good || sink.values != count) {
        mDecodeBuffer.reset();
        return EmptyArray<T>();
    }
    *pCount = static_cast<int>(count);
    return elements;
}

int64_t FbxFieldValueList::StatedArrayCount(int pIndex) const {
    if (mBinary) {
        const uint8_t* payload = Payload(pIndex);
        if (!payload || !IsArrayLetter(static_cast<char>(payload[-1]))) return -1;
        return LoadNumber<uint32_t>(payload, mSwap);
    }
    std::string_view token;
    if (!TokenAt(pIndex, token) || token.size() < 2 || token[0] != '*') return -1;
    return fbxtext::ParseSigned64(token.substr(1));
}

template <class T>
const T* FbxFieldValueList::ArrayAt(int pIndex, int* pCount, const FbxFieldFile* pViewFile) {
    int ignored;
    int* count = pCount ? pCount : &ignored;
    return mBinary ? BinaryArrayAt<T>(pIndex, count, pViewFile) : TextArrayAt<T>(pIndex, count);
}

template const bool* FbxFieldValueList::ArrayAt<bool>(int, int*, const FbxFieldFile*);
template const uint8_t* FbxFieldValueList::ArrayAt<uint8_t>(int, int*, const FbxFieldFile*);
template const int8_t* FbxFieldValueList::ArrayAt<int8_t>(int, int*, const FbxFieldFile*);
template const int16_t* FbxFieldValueList::ArrayAt<int16_t>(int, int*, const FbxFieldFile*);
template const uint16_t* FbxFieldValueList::ArrayAt<uint16_t>(int, int*, const FbxFieldFile*);
template const int32_t* FbxFieldValueList::ArrayAt<int32_t>(int, int*, const FbxFieldFile*);
template const uint32_t* FbxFieldValueList::ArrayAt<uint32_t>(int, int*, const FbxFieldFile*);
template const float* FbxFieldValueList::ArrayAt<float>(int, int*, const FbxFieldFile*);
template const double* FbxFieldValueList::ArrayAt<double>(int, int*, const FbxFieldFile*);
template const int64_t* FbxFieldValueList::ArrayAt<int64_t>(int, int*, const FbxFieldFile*);
template const uint64_t* FbxFieldValueList::ArrayAt<uint64_t>(int, int*, const FbxFieldFile*);

namespace {
// How far ahead of its walk a large level's parse asks for bytes, and how
// much of the next record a reader reaching one asks for.
constexpr int64_t kPrefetchAheadBytes = 2048;
constexpr size_t kPrefetchedRecordBytes = 2048;
// A level's walk loads its bytes in steps (see FbxFieldFile::LoadView),
// every record's but those of a record larger than kLoadedStepBytes (a
// large one), which its reader loads when it reaches it. The first step,
// and the first after a large record, is kFirstStepBytes: little of a large
// record's inside is loaded with the bytes before it. Over bytes that are
// all read (records that are not large, one after the other), each step is
// twice the last, up to kLargestStepBytes, ending where a large page of the
// file does: bytes read in long runs are loaded in long runs, into large
// pages.
constexpr int64_t kLoadedStepBytes = int64_t(64) << 10;
constexpr int64_t kFirstStepBytes = int64_t(4) << 10;
constexpr int64_t kLargestStepBytes = int64_t(4) << 20;
constexpr int64_t kLargePageBytes = int64_t(2) << 20;

// Where a step of pStep bytes from pFrom ends, before pBound.
int64_t StepEnd(int64_t pFrom, int64_t pStep, int64_t pBound) {
    int64_t end = pFrom + pStep;
    if (pStep >= kLargePageBytes) end &= ~(kLargePageBytes - 1);
    return std::min(end, pBound);
}

void PrefetchBytes(const uint8_t* pBytes, size_t pCount) {
    for (size_t at = 0; at < pCount; at += 64) __builtin_prefetch(pBytes + at);
}

// Loads the stored values of a record that are read where they lie: all
// of them but the stored bytes of its arrays, which are read from the file
// straight into their room (and may have been given back since, see
// FbxFieldFile::ReleaseView). Values that do not parse are left to the
// indexing to refuse. False when the file has lost some of them.
bool LoadStoredValues(const FbxFieldFile& pFile, const uint8_t* pData, int64_t pCount, int64_t pBytes, bool pSwap) {
    // The values from loadedFrom up to loadedTo are loaded; the steps grow
    // over values read whole (an older file's array, stored value by value).
    int64_t loadedFrom = 0, loadedTo = 0, step = kFirstStepBytes;
    const auto load = [&](int64_t pFrom, int64_t pTo) {
        if (pFrom >= loadedFrom && pTo <= loadedTo) return true;
        const bool goesOn = pFrom >= loadedFrom && pFrom <= loadedTo;
        step = goesOn ? std::min(step * 2, kLargestStepBytes) : kFirstStepBytes;
        const int64_t from = goesOn ? loadedTo : pFrom;
        const int64_t to = std::max(pTo, StepEnd(from, step, pBytes));
        if (!pFile.LoadView(pData + from, size_t(to - from))) return false;
        loadedFrom = std::min(pFrom, from);
        loadedTo = to;
        return true;
    };
    // Scalars of one letter, as many as fill the values (an older file's
    // array, stored value by value), are read whole: loaded at once.
    if (!load(0, 1)) return false;
    if (const StoredShape first = kStoredShapes.entry[pData[0]];
        first.fixed != 0 && first.lengthAt == 0 && pBytes / first.fixed == pCount && pBytes % first.fixed == 0)
        return pFile.LoadView(pData, size_t(pBytes));
    for (int64_t i = 0, p = 0; i < pCount && p < pBytes;) {
        if (!load(p, p + 1)) return false;
        const uint8_t letter = pData[p];
        const StoredShape shape = kStoredShapes.entry[letter];
        if (shape.fixed == 0 || shape.fixed > pBytes - p) return true;
        if (!load(p, p + shape.fixed)) return false;
        if (!shape.lengthAt) {
            // A run of scalars of one letter, as far as it is loaded.
            const int64_t stride = shape.fixed;
            do {
                p += stride;
                ++i;
            } while (i < pCount && p + stride <= loadedTo && pData[p] == letter);
            continue;
        }
        const int64_t size = shape.fixed + int64_t(LoadNumber<uint32_t>(pData + p + shape.lengthAt, pSwap));
        if (size > pBytes - p) return true;
        if (!IsArrayLetter(static_cast<char>(letter)) && !load(p, p + size)) return false;
        p += size;
        ++i;
    }
    return true;
}

// The bytes of a level its walk has loaded (see FbxFieldFile::LoadView):
// every one from the walk's place up to End(), but the inside of the large
// records it jumped over. The walk decodes no byte but those Bytes hands
// it, which loads them first when they are not yet: asking again for
// bytes loaded costs a comparison.
class LevelLoad {
public:
    LevelLoad(const FbxFieldFile& pFile, const uint8_t* pOrigin, int64_t pStart, int64_t pBound, int64_t pFirstStep)
        : mFile(pFile), mOrigin(pOrigin), mBound(pBound), mLoaded(pStart), mStep(pFirstStep) {}

    // The bytes from pFrom up to pTo (from the walk's place on, within the
    // level), loaded; null when the file has lost some of them.
    const uint8_t* Bytes(int64_t pFrom, int64_t pTo) {
        return pTo <= mLoaded || Step(pFrom, pTo) ? mOrigin + pFrom : nullptr;
    }
    // Loads a step ahead of the walk at pAt, when less than a line's worth
    // of bytes past it is loaded.
    bool Ahead(int64_t pAt) { return pAt + kPrefetchAheadBytes <= mLoaded || mLoaded >= mBound || Step(pAt, 0); }
    // The walk jumps over a large record, up to pEnd: its inside is not
    // loaded, and the next step is a first step again.
    void Skip(int64_t pEnd) {
        mLoaded = std::max(mLoaded, pEnd);
        mStep = kFirstStepBytes;
    }
    int64_t End() const { return mLoaded; }

private:
    // Loads a step's worth of bytes from the end of what is loaded, and at
    // least up to pTo; the steps grow while no large record is jumped over.
    bool Step(int64_t pFrom, int64_t pTo) {
        const int64_t from = std::max(mLoaded, pFrom);
        mLoaded = std::max(pTo, StepEnd(from, mStep, mBound));
        mStep = std::min(mStep * 2, kLargestStepBytes);
        return mFile.LoadView(mOrigin + from, size_t(mLoaded - from));
    }

    const FbxFieldFile& mFile;
    const uint8_t* mOrigin;
    int64_t mBound;
    int64_t mLoaded;
    int64_t mStep;
};
}  // namespace

// Where a level read lazily lies, and what the lists of its records take
// from it when they are indexed.
struct FbxLazyRecords {
    const uint8_t* origin = nullptr;  // the level's first byte
    int64_t position = 0;
    // The file whose view holds the level: its walk loaded the bytes of
    // every record but the large ones (see kLoadedStepBytes).
    const FbxFieldFile* file = nullptr;
    FbxFieldTextRoom* room = nullptr;
    // Indexes the record at pOffset into pList (a list this level made);
    // false (noted) when its values are malformed. Chosen for the level's
    // record width and byte order.
    bool (*fill)(const FbxLazyRecords& pLevel, FbxFieldValueList& pList, uint32_t pOffset) = nullptr;
    // Arrays decoded from a list before it was indexed anew for another
    // record: they stay valid while the level is read.
    mutable std::vector<std::unique_ptr<uint8_t[], FbxFieldValueList::AlignedFree>> retired;
    mutable bool malformed = false;

    template <bool Wide, bool Swap>
    static bool FillAs(const FbxLazyRecords& pLevel, FbxFieldValueList& pList, uint32_t pOffset);
};

// ---- field

namespace {
// Where the list of occurrence pIndex (1 on) lies: its run and its place
// in the run.
struct RunPlace {
    size_t run;
    size_t at;
};
RunPlace PlaceOf(int pIndex, int pFirstRunShift) {
    const size_t shifted = size_t(pIndex - 1) + (size_t(1) << pFirstRunShift);
    const size_t run = size_t(std::bit_width(shifted)) - 1 - size_t(pFirstRunShift);
    return {run, shifted - (size_t(1) << (run + size_t(pFirstRunShift)))};
}
}  // namespace

FbxField::~FbxField() {
    // A lazy field's occurrences are offsets: no list of the runs was made.
    const int made = mLazy ? 0 : mCount;
    for (int i = 1; i < made; ++i) {
        const RunPlace place = PlaceOf(i, kFirstRunShift);
        mRuns[place.run][place.at].~FbxFieldValueList();
    }
    std::allocator<FbxFieldValueList> allocator;
    for (size_t run = 0; run < mRuns.size(); ++run) allocator.deallocate(mRuns[run], RunLength(run));
}

void FbxField::SetName(std::string_view pName) {
    if (SameBytes(pName, mName)) return;
    mName.assign(pName);
    mOrderKey = FoldedOrderKey(pName);
}

void FbxField::DropLaterOccurrences() {
    for (int i = 1; i < mCount; ++i) {
        const RunPlace place = PlaceOf(i, kFirstRunShift);
        mRuns[place.run][place.at].~FbxFieldValueList();
    }
    // The runs of a long level's field go: only the first few stay.
    constexpr size_t kKeptRuns = 2;
    std::allocator<FbxFieldValueList> allocator;
    while (mRuns.size() > kKeptRuns) {
        allocator.deallocate(mRuns.back(), RunLength(mRuns.size() - 1));
        mRuns.pop_back();
    }
}

FbxFieldValueList* FbxField::AddLaterOccurrence() {
    const RunPlace place = PlaceOf(mCount, kFirstRunShift);
    if (place.run == mRuns.size()) {
        mRuns.reserve(mRuns.size() + 1);
        mRuns.push_back(std::allocator<FbxFieldValueList>().allocate(RunLength(place.run)));
    }
    ++mCount;
    return mLastAddedList = new (mRuns[place.run] + place.at) FbxFieldValueList();
}

FbxFieldValueList* FbxField::LaterOccurrence(int pIndex) const {
    if (pIndex <= 0 || pIndex >= mCount) return nullptr;
    const RunPlace place = PlaceOf(pIndex, kFirstRunShift);
    return mRuns[place.run] + place.at;
}

// ---- block

FbxFieldBlock::FbxFieldBlock(FbxFieldFile* pFile, int64_t pPosition, bool pBinary, bool pSwap, int pVariant,
                             int64_t pEnd)
    : mFile(pFile), mPosition(pPosition), mEnd(pEnd), mBinary(pBinary), mSwap(pSwap), mVariant(pVariant) {}

FbxFieldBlock::~FbxFieldBlock() {
    mChild.reset();
    mSpareChild.reset();
    mFields.clear();
    mMadeFields.clear();
    FbxGetReleaseHandler()(mBuffer);
}

void FbxFieldBlock::DropFields() {
    // A block left or parsed already holds none (and its filter is clear).
    if (mFields.empty() && mMadeFields.size() <= kKeptFields) return;
    // A level of many names leaves only a few of its fields behind.
    if (mMadeFields.size() > kKeptFields) mMadeFields.erase(mMadeFields.begin() + kKeptFields, mMadeFields.end());
    mKnownNames = std::min(mKnownNames, mMadeFields.size());
    const size_t used = std::min(mFields.size(), mMadeFields.size());
    for (size_t i = 0; i < used; ++i) mMadeFields[i]->Reset();
    mFields.clear();
    mNameFilter = 0;
    if (mLazy) {
        mLazy->retired.clear();
        mLazy->malformed = false;
    }
}

FbxField* FbxFieldBlock::NewField(std::string_view pName) {
    mNameFilter |= NameBit(pName);
    const size_t used = mFields.size();
    if (used == mMadeFields.size()) {
        mMadeFields.push_back(std::make_unique<FbxField>(pName));
    } else {
        mMadeFields[used]->SetName(pName);
    }
    // The fields after this one may now share its name.
    mKnownNames = std::min(mKnownNames, used);
    return mMadeFields[used].get();
}

void FbxFieldBlock::ReleaseChildChain() {
    if (!mChild) return;
    if (mChild->mChild) mChild->ReleaseChildChain();
    // What the child read goes now; the block itself waits for the next.
    mChild->DropFields();
    mChild->mTextRoom.Reuse();
    if (mChild->mBuffer) FbxGetReleaseHandler()(mChild->mBuffer);
    mChild->mBuffer = nullptr;
    mChild->mText.reset();
    mSpareChild = std::move(mChild);
}

void FbxFieldBlock::Reuse(int64_t pPosition, int64_t pEnd) {
    mPosition = pPosition;
    mEnd = pEnd;
    mParsedEnd = 0;
    mDepth = 0;
    mCurrentField = 0;
    mLastLookup = -1;
    mParent = nullptr;
    mParsing = false;
}

const char* FbxFieldBlock::FieldNameAt(int pIndex) const {
    FbxField* field = FieldAt(pIndex);
    return field ? field->Name().c_str() : nullptr;
}

FbxField* FbxFieldBlock::FindFieldByName(std::string_view pName, int* pIndex) const {
    // Readers ask for many names a level may hold but mostly does not, and
    // look one name up again and again.
    int found = -1;
    if (mNameFilter & NameBit(pName)) {
        const size_t last = size_t(mLastLookup);
        const bool again = mLastLookup >= 0 && last < mFields.size() && SameNameIgnoringCase(mFields[last]->Name(), pName);
        found = again ? mLastLookup : FieldIndexOf(pName);
    }
    if (found >= 0) mLastLookup = found;
    if (pIndex) *pIndex = found;
    return found >= 0 ? mFields[size_t(found)] : nullptr;
}

int FbxFieldBlock::FieldIndexOf(std::string_view pName) const {
    const size_t count = mFields.size();
    // Readers look up the names in list order (the last name again is
    // found before this is asked).
    const size_t next = size_t(mLastLookup) + 1;
    if (mLastLookup >= 0 && next < count && SameNameIgnoringCase(mFields[next]->Name(), pName)) return int(next);
    // A short level is searched in turn: names of another length are passed
    // over at once (a name is one field whatever its case).
    constexpr size_t kScanned = 8;
    if (count <= kScanned) {
        for (size_t i = 0; i < count; ++i)
            if (SameNameIgnoringCase(mFields[i]->Name(), pName)) return int(i);
        return -1;
    }
    auto at = std::lower_bound(mFields.begin(), mFields.end(), pName, [](const FbxField* field, std::string_view name) {
        return CompareIgnoringCase(field->Name(), name) < 0;
    });
    if (at == mFields.end() || CompareIgnoringCase((*at)->Name(), pName) != 0) return -1;
    return int(at - mFields.begin());
}

// Names met so far in one parse: the fields in the order first met, a
// short list searched in turn, a longer one through an open-addressing hash
// table of (hash, index) pairs.
class FbxFieldBlock::ParseNames {
public:
    static constexpr size_t kListed = 12;

    static uint32_t Hash(std::string_view pName) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : pName) {
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
            h = (h ^ c) * 1099511628211ull;
        }
        return static_cast<uint32_t>(h ^ (h >> 32));
    }

    // The index of the field of that name, or -1.
    int64_t Find(const std::vector<FbxField*>& pFields, std::string_view pName, uint32_t pHash) const {
        if (mSlots.empty()) {
            for (size_t i = pFields.size(); i-- > 0;)
                if (SameNameIgnoringCase(pFields[i]->Name(), pName)) return int64_t(i);
            return -1;
        }
        for (size_t at = pHash & mMask;; at = (at + 1) & mMask) {
            const uint64_t slot = mSlots[at];
            if (slot == 0) return -1;
            const size_t index = size_t(uint32_t(slot)) - 1;
            if (uint32_t(slot >> 32) == pHash && SameNameIgnoringCase(pFields[index]->Name(), pName)) return int64_t(index);
        }
    }

    // Notes the field just appended at the end of the list.
    void Added(const std::vector<FbxField*>& pFields, uint32_t pHash) {
        if (pFields.size() <= kListed) return;
        if (mSlots.empty() || pFields.size() * 2 > mSlots.size()) {
            mSlots.assign(std::max<size_t>(64, mSlots.size() * 4), 0);
            mMask = mSlots.size() - 1;
            for (size_t i = 0; i + 1 < pFields.size(); ++i) Insert(Hash(pFields[i]->Name()), i);
        }
        Insert(pHash, pFields.size() - 1);
    }

    bool Hashed() const { return !mSlots.empty(); }
    void Reset() {
        mSlots.clear();
        mMask = 0;
        last = nullptr;
    }
    FbxField* last = nullptr;

private:
    void Insert(uint32_t pHash, size_t pIndex) {
        size_t at = pHash & mMask;
        while (mSlots[at] != 0) at = (at + 1) & mMask;
        mSlots[at] = (uint64_t(pHash) << 32) | uint64_t(pIndex + 1);
    }
    std::vector<uint64_t> mSlots;
    size_t mMask = 0;
};

void FbxFieldBlock::BeginParse() {
    // Kept from one parse of the block to the next.
    if (mParseNames)
        mParseNames->Reset();
    else
        mParseNames = std::make_unique<ParseNames>();
    mParsing = true;
}

namespace {
bool NamedBefore(const FbxField* a, const FbxField* b) {
    if (a->OrderKey() != b->OrderKey()) return a->OrderKey() < b->OrderKey();
    return CompareIgnoringCase(a->Name(), b->Name()) < 0;
}
}  // namespace

void FbxFieldBlock::EndParse() {
    mParsing = false;
    mLastLookup = -1;
    // The fields of this level, first met first, have names that differ
    // whatever their case.
    mKnownNames = mFields.size();
    // Short levels (most) are put in order by insertion, in place.
    constexpr size_t kInserted = 16;
    if (mFields.size() > kInserted) {
        std::sort(mFields.begin(), mFields.end(), NamedBefore);
        return;
    }
    for (size_t i = 1; i < mFields.size(); ++i) {
        FbxField* field = mFields[i];
        size_t at = i;
        for (; at > 0 && NamedBefore(field, mFields[at - 1]); --at) mFields[at] = mFields[at - 1];
        mFields[at] = field;
    }
}

FbxField* FbxFieldBlock::FindOrAddOccurrence(std::string_view pName) {
    FbxField* field = mParsing ? ParsedField(pName) : PlacedField(pName);
    field->AddOccurrence()->mTextRoom = &mTextRoom;
    return field;
}

inline FbxField* FbxFieldBlock::ParsedField(std::string_view pName) {
    // Records of one name tend to follow each other.
    ParseNames& names = *mParseNames;
    if (names.last && SameNameIgnoringCase(names.last->Name(), pName)) return names.last;
    // While a short level (one kept in no table) holds the names of the
    // last one in the same order, its next name is none met so far.
    const size_t used = mFields.size();
    if (used < ParseNames::kListed && used < mKnownNames && SameBytes(mMadeFields[used]->Name(), pName)) {
        FbxField* field = mMadeFields[used].get();
        mNameFilter |= NameBit(pName);
        mFields.push_back(field);
        return names.last = field;
    }
    return ParsedNewName(pName);
}

FbxField* FbxFieldBlock::ParsedNewName(std::string_view pName) {
    ParseNames& names = *mParseNames;
    const size_t used = mFields.size();
    const uint32_t hash = names.Hashed() || used >= ParseNames::kListed ? ParseNames::Hash(pName) : 0;
    FbxField* field = nullptr;
    // Levels parsed here one after the other mostly hold the same names in
    // the same order: while this one does, the next name of the last one is
    // none of the names met so far.
    if (used < mKnownNames && SameBytes(mMadeFields[used]->Name(), pName)) {
        field = mMadeFields[used].get();
        mNameFilter |= NameBit(pName);
        mFields.push_back(field);
    } else if (const int64_t index = names.Find(mFields, pName, hash); index >= 0) {
        field = mFields[size_t(index)];
    } else {
        field = NewField(pName);
        mFields.push_back(field);
    }
    if (mFields.size() > used && mFields.size() > ParseNames::kListed) names.Added(mFields, hash);
    names.last = field;
    return field;
}

FbxField* FbxFieldBlock::PlacedField(std::string_view pName) {
    if (FbxField* field = FindFieldByName(pName)) return field;
    auto at = std::lower_bound(mFields.begin(), mFields.end(), pName, [](const FbxField* f, std::string_view name) {
        return CompareIgnoringCase(f->Name(), name) < 0;
    });
    at = mFields.insert(at, NewField(pName));
    mLastLookup = static_cast<int>(at - mFields.begin());
    return *at;
}

void FbxFieldBlock::RewindFields() {
    ReleaseChildChain();
    mCurrentField = 0;
    for (auto& field : mFields) field->ResetCursors();
}

FbxFieldBlock* FbxFieldBlock::EnterChildBlock(const FbxFieldValueList& pOccurrence) {
    ReleaseChildChain();
    if (mSpareChild) {
        // The same file, form and width as this block, at another place.
        mChild = std::move(mSpareChild);
        mChild->Reuse(pOccurrence.GetSubBlockPosition(), pOccurrence.GetSubBlockEnd());
    } else {
        mChild = std::make_unique<FbxFieldBlock>(mFile, pOccurrence.GetSubBlockPosition(), mBinary, mSwap, mVariant,
                                                 pOccurrence.GetSubBlockEnd());
    }
    mChild->mParent = this;
    mChild->mDepth = mDepth + 1;
    mChild->mText = mText;
    return mChild.get();
}

FbxFieldBlock* FbxFieldBlock::LeaveChildBlock() {
    ReleaseChildChain();
    return this;
}

bool FbxFieldBlock::ParseBlock() {
    DropFields();
    mTextRoom.Reuse();
    mLastLookup = -1;
    mCurrentField = 0;
    if (!mFile || mDepth >= kMaxDepth) return false;
    BeginParse();
    const bool parsed = mBinary ? ParseBinaryBlock() : ParseAsciiBlock();
    EndParse();
    return parsed;
}

namespace {
struct RecordHeader {
    int64_t end = 0;
    int64_t valueCount = 0;
    int64_t valueBytes = 0;
    int nameLength = 0;
};

inline int HeaderBytes(int pVariant) { return pVariant == FbxFieldBlock::eRecords64 ? 25 : 13; }

inline void DecodeRecordHeader(const uint8_t* bytes, int pVariant, bool pSwap, RecordHeader& pHeader) {
    const int size = HeaderBytes(pVariant);
    if (pVariant == FbxFieldBlock::eRecords64) {
        pHeader.end = LoadNumber<int64_t>(bytes, pSwap);
        pHeader.valueCount = LoadNumber<int64_t>(bytes + 8, pSwap);
        pHeader.valueBytes = LoadNumber<int64_t>(bytes + 16, pSwap);
    } else {
        pHeader.end = LoadNumber<uint32_t>(bytes, pSwap);
        pHeader.valueCount = LoadNumber<uint32_t>(bytes + 4, pSwap);
        pHeader.valueBytes = LoadNumber<uint32_t>(bytes + 8, pSwap);
    }
    pHeader.nameLength = bytes[size - 1];
}

bool ReadRecordHeader(FbxFieldFile& pFile, int pVariant, bool pSwap, RecordHeader& pHeader) {
    uint8_t bytes[25];
    const int size = HeaderBytes(pVariant);
    if (pFile.Read(bytes, size_t(size)) != size_t(size)) return false;
    DecodeRecordHeader(bytes, pVariant, pSwap, pHeader);
    return true;
}
}  // namespace

void FbxFieldBlock::EndBinaryRecord(FbxFieldValueList& pValues, bool pNoValues, int64_t pValuesEnd,
                                    int64_t pEnd) const {
    if (pNoValues) {
        pValues.mBinary = true;
        pValues.mSwap = mSwap;
    }
    if (pValuesEnd < pEnd) pValues.SetSubBlock(pValuesEnd, pEnd);
}

namespace {
// A record header of a known width and byte order.
template <bool Wide, bool Swap>
void DecodeHeaderAs(const uint8_t* pBytes, RecordHeader& pHeader) {
    using Word = std::conditional_t<Wide, int64_t, uint32_t>;
    constexpr size_t kWord = sizeof(Word);
    pHeader.end = int64_t(LoadNumber<Word>(pBytes, Swap));
    pHeader.valueCount = int64_t(LoadNumber<Word>(pBytes + kWord, Swap));
    pHeader.valueBytes = int64_t(LoadNumber<Word>(pBytes + 2 * kWord, Swap));
    pHeader.nameLength = pBytes[3 * kWord];
}
}  // namespace

template <bool Wide, bool Swap>
bool FbxLazyRecords::FillAs(const FbxLazyRecords& pLevel, FbxFieldValueList& pList, uint32_t pOffset) {
    constexpr int headerBytes = Wide ? 25 : 13;
    const uint8_t* at = pLevel.origin + pOffset;
    // What is decoded is asked for first (bytes loaded already cost a look
    // at the view's pages): the header, then the values read in place.
    if (!pLevel.file->LoadView(at, headerBytes)) {
        pLevel.malformed = true;
        return false;
    }
    RecordHeader header;
    DecodeHeaderAs<Wide, Swap>(at, header);
    // The parse checked where the record and its values end.
    const int64_t valuesAt = headerBytes + header.nameLength;
    if (pList.mDecodeBuffer) pLevel.retired.push_back(std::move(pList.mDecodeBuffer));
    pList.mValueCursor = 0;
    pList.mTextBuffer = nullptr;
    pList.mTextCapacity = 0;
    pList.mTextRoom = pLevel.room;
    pList.mInFileView = header.valueCount != 0;
    if (pList.mInFileView) {
        if (header.valueCount > (header.valueBytes >> 1) ||
            !LoadStoredValues(*pLevel.file, at + valuesAt, header.valueCount, header.valueBytes, Swap) ||
            !pList.IndexBinaryValues(header.valueCount, header.valueBytes, at + valuesAt, Swap)) {
            pLevel.malformed = true;
            return false;
        }
    } else {
        pList.mBinary = true;
        pList.mSwap = Swap;
        pList.mUniformStride = 0;
        pList.mData = nullptr;
        pList.mValueBytes = 0;
        pList.mValueCount = 0;
    }
    const int64_t valuesEnd = pLevel.position + int64_t(pOffset) + valuesAt + header.valueBytes;
    const bool nested = valuesEnd < header.end;
    pList.SetSubBlock(nested ? valuesEnd : 0, nested ? header.end : 0);
    return true;
}

FbxFieldValueList* FbxField::LazyOccurrence(int pIndex, int pSlot) const {
    if (pIndex < 0 || pIndex >= mCount) return nullptr;
    if (!mLazyLists) mLazyLists.reset(new FbxFieldValueList[2]);
    FbxFieldValueList& list = mLazyLists[size_t(pSlot)];
    (pSlot == kCurrentSlot ? mCurrentIndex : mLookedAtIndex) = -1;
    if (!mLazy->fill(*mLazy, list, mLazyOffsets[size_t(pIndex)])) return nullptr;
    if (pSlot == kLookedAtSlot) mLookedAtIndex = pIndex;
    // Readers mostly go on to the next record: its bytes, long out of the
    // cache in a large level, are asked for while this one is read.
    if (size_t(pIndex) + 2 < mLazyOffsets.size()) {
        const uint32_t next = mLazyOffsets[size_t(pIndex) + 1];
        const uint32_t after = mLazyOffsets[size_t(pIndex) + 2];
        if (after > next) PrefetchBytes(mLazy->origin + next, std::min<size_t>(after - next, kPrefetchedRecordBytes));
    }
    return &list;
}

FbxFieldValueList* FbxField::LookedAtOccurrence(int pIndex) const {
    if (pIndex == mCurrentIndex) return mCurrentList;
    if (pIndex == mLookedAtIndex) return &mLazyLists[kLookedAtSlot];
    return LazyOccurrence(pIndex, kLookedAtSlot);
}

void FbxField::DropLazyOccurrences() {
    // A long level's offsets go; a short one's room stays.
    constexpr size_t kKeptOffsets = 4096;
    if (mLazyOffsets.capacity() > kKeptOffsets)
        std::vector<uint32_t>().swap(mLazyOffsets);
    else
        mLazyOffsets.clear();
    mLazyLists.reset();
    mLookedAtIndex = -1;
    mLazy = nullptr;
    mCount = 0;
}

bool FbxFieldBlock::TakeMalformed() {
    if (!mLazy || !mLazy->malformed) return false;
    mLazy->malformed = false;
    return true;
}

bool FbxFieldBlock::ParseBinaryView(const uint8_t* pView, int64_t pBound) {
    // A large level keeps only where each record lies: its lists are
    // indexed as a reader reaches them, one at a time.
    const int64_t bytes = pBound - mPosition;
    if (bytes >= kLazyLevelBytes && bytes <= int64_t(UINT32_MAX)) return ParseLazyView(pView, pBound);
    // The width and byte order are chosen once for the whole level.
    if (mVariant == eRecords64) return mSwap ? ParseRecordsInView<true, true, false>(pView, pBound)
                                             : ParseRecordsInView<true, false, false>(pView, pBound);
    return mSwap ? ParseRecordsInView<false, true, false>(pView, pBound)
                 : ParseRecordsInView<false, false, false>(pView, pBound);
}

bool FbxFieldBlock::ParseLazyView(const uint8_t* pView, int64_t pBound) {
    if (!mLazy) mLazy = std::make_unique<FbxLazyRecords>();
    mLazy->origin = pView;
    mLazy->position = mPosition;
    mLazy->file = mFile;
    mLazy->room = &mTextRoom;
    mLazy->malformed = false;
    if (mVariant == eRecords64) {
        mLazy->fill = mSwap ? &FbxLazyRecords::FillAs<true, true> : &FbxLazyRecords::FillAs<true, false>;
        return mSwap ? ParseRecordsInView<true, true, true>(pView, pBound)
                     : ParseRecordsInView<true, false, true>(pView, pBound);
    }
    mLazy->fill = mSwap ? &FbxLazyRecords::FillAs<false, true> : &FbxLazyRecords::FillAs<false, false>;
    return mSwap ? ParseRecordsInView<false, true, true>(pView, pBound)
                 : ParseRecordsInView<false, false, true>(pView, pBound);
}

template <bool Wide, bool Swap, bool Lazy>
bool FbxFieldBlock::ParseRecordsInView(const uint8_t* pView, int64_t pBound) {
    // pView holds the bytes from mPosition up to pBound: every record of the
    // level is read where it lies, values included.
    constexpr int headerBytes = Wide ? 25 : 13;
    const uint8_t* const origin = pView - mPosition;
    int64_t position = mPosition;
    // A small level (no record of it large) is loaded in one step.
    LevelLoad load(*mFile, origin, position, pBound, Lazy ? kFirstStepBytes : kLoadedStepBytes);
    int64_t asked = position;
    bool good = true;
    while (true) {
        if (position >= pBound) {
            good = EndsWithoutNullRecord();
            mParsedEnd = position;
            break;
        }
        if (pBound - position < headerBytes) {
            good = false;
            break;
        }
        // A large level is walked from header to header, each found only
        // from the one before: the bytes ahead are asked for early, a step
        // at a time, and then a line at a time.
        if (!load.Ahead(position)) {
            good = false;
            break;
        }
        if constexpr (Lazy) {
            // A prefetch of bytes not loaded yet would be dropped: they are
            // loaded first.
            const int64_t ahead = std::min(load.End(), position + kPrefetchAheadBytes);
            for (asked = std::max(asked, position); asked < ahead; asked += 64) __builtin_prefetch(origin + asked);
        }
        const uint8_t* at = load.Bytes(position, position + headerBytes);
        if (!at) {
            good = false;
            break;
        }
        RecordHeader header;
        DecodeHeaderAs<Wide, Swap>(at, header);
        if (header.end == 0) {
            position += headerBytes;
            mParsedEnd = position;
            break;
        }
        const int64_t valuesStart = position + headerBytes + header.nameLength;
        if (header.end < valuesStart || header.end > pBound || header.valueCount < 0 || header.valueBytes < 0 ||
            header.valueBytes > header.end - valuesStart) {
            good = false;
            break;
        }
        const uint8_t* name = load.Bytes(position + headerBytes, valuesStart);
        if (!name) {
            good = false;
            break;
        }
        // Only a parse reads records.
        FbxField* field = ParsedField(std::string_view(reinterpret_cast<const char*>(name), size_t(header.nameLength)));
        // The inside of a large record (an array read from the file later)
        // is not loaded with the level: its reader loads what it reads of
        // it (see LoadStoredValues), and the next step starts past it. A
        // small one is loaded whole, the steps going on after it.
        const bool large = header.end - position > kLoadedStepBytes;
        if (large) {
            load.Skip(header.end);
        } else if (!load.Bytes(valuesStart, header.end)) {
            good = false;
            break;
        }
        if constexpr (Lazy) {
            field->AddLazyOccurrence(mLazy.get(), uint32_t(position - mPosition));
            position = header.end;
            continue;
        }
        FbxFieldValueList* values = field->AddOccurrence();
        values->mTextRoom = &mTextRoom;
        if (header.valueCount != 0) {
            if (header.valueCount > (header.valueBytes >> 1) ||
                (large && !LoadStoredValues(*mFile, origin + valuesStart, header.valueCount, header.valueBytes, Swap)) ||
                !values->IndexBinaryValues(header.valueCount, header.valueBytes, origin + valuesStart, Swap)) {
                good = false;
                break;
            }
            values->mInFileView = true;
        }
        EndBinaryRecord(*values, header.valueCount == 0, valuesStart + header.valueBytes, header.end);
        position = header.end;
    }
    // The file stands where a read record by record would have left it.
    mFile->Seek(position, FbxFile::eBegin);
    return good;
}

bool FbxFieldBlock::EndsWithoutNullRecord() const {
    // A level may end at its parent record's end without a null record:
    // some writers leave it out of nested blocks. A section's top level
    // that reaches the end of the file without one was cut short (a file
    // that ends right after its header holds no record at all).
    return mEnd > 0;
}

bool FbxFieldBlock::ParseBinaryBlock() {
    if (mBuffer) FbxGetReleaseHandler()(mBuffer);
    mBuffer = nullptr;
    const int64_t fileSize = mFile->GetSize();
    const int64_t bound = mEnd > 0 ? (fileSize > 0 ? std::min(mEnd, fileSize) : mEnd)
                                   : (fileSize > 0 ? fileSize : std::numeric_limits<int64_t>::max());
    const int headerBytes = HeaderBytes(mVariant);
    // A level whose bytes lie in memory is read in place.
    if (bound != std::numeric_limits<int64_t>::max() && bound > mPosition && mPosition >= 0)
        if (const uint8_t* view = mFile->View(mPosition, size_t(bound - mPosition))) return ParseBinaryView(view, bound);

    struct PendingValues {
        FbxFieldValueList* values;
        size_t offset;
        int64_t count;
        int64_t bytes;
    };
    std::vector<PendingValues> pending;
    size_t used = 0, capacity = 0;
    auto indexPending = [&]() {
        bool good = true;
        for (const auto& p : pending)
            good = p.values->IndexBinaryValues(p.count, p.bytes, mBuffer + p.offset, mSwap) && good;
        return good;
    };

    int64_t position = mPosition;
    mFile->Seek(position, FbxFile::eBegin);
    bool good = true;
    char name[256];
    while (good) {
        if (position >= bound) {
            good = EndsWithoutNullRecord();
            mParsedEnd = position;
            break;
        }
        RecordHeader header;
        if (bound - position < headerBytes || !ReadRecordHeader(*mFile, mVariant, mSwap, header)) {
            good = false;
            break;
        }
        if (header.end == 0) {
            mParsedEnd = position + headerBytes;
            break;
        }
        const int64_t valuesStart = position + headerBytes + header.nameLength;
        if (header.end < valuesStart || header.end > bound || header.valueCount < 0 || header.valueBytes < 0 ||
            header.valueBytes > header.end - valuesStart ||
            mFile->Read(name, size_t(header.nameLength)) != size_t(header.nameLength)) {
            good = false;
            break;
        }
        FbxField* field = FindOrAddOccurrence(std::string_view(name, size_t(header.nameLength)));
        FbxFieldValueList* values = field->LastAddedOccurrence();
        if (header.valueCount != 0) {
            if (header.valueCount > header.valueBytes / 2) {
                good = false;
                break;
            }
            const size_t bytes = static_cast<size_t>(header.valueBytes);
            // Values already in memory are indexed where they lie.
            if (const uint8_t* inPlace = mFile->View(valuesStart, bytes)) {
                if (!LoadStoredValues(*mFile, inPlace, header.valueCount, header.valueBytes, mSwap) ||
                    !values->IndexBinaryValues(header.valueCount, header.valueBytes, inPlace, mSwap)) {
                    good = false;
                    break;
                }
                values->mInFileView = true;
                EndBinaryRecord(*values, false, valuesStart + header.valueBytes, header.end);
                position = header.end;
                mFile->Seek(position, FbxFile::eBegin);
                continue;
            }
            if (used + bytes > capacity) {
                size_t grown = std::max(capacity * 2, used + bytes);
                void* buffer = FbxGetReallocateHandler()(mBuffer, std::max<size_t>(grown, 1));
                if (!buffer) {
                    good = false;
                    break;
                }
                mBuffer = static_cast<uint8_t*>(buffer);
                capacity = grown;
            }
            if (mFile->Read(mBuffer + used, bytes) != bytes) {
                good = false;
                break;
            }
            pending.push_back({values, used, header.valueCount, header.valueBytes});
            used += bytes;
        }
        EndBinaryRecord(*values, header.valueCount == 0, valuesStart + header.valueBytes, header.end);
        position = header.end;
        if (header.valueBytes != header.end - valuesStart || header.valueCount == 0) mFile->Seek(position, FbxFile::eBegin);
    }
    return indexPending() && good;
}

bool FbxFieldBlock::SeekFirstBlockNamed(const char* pName, int64_t* pAfter) {
    if (!mFile || !pName) return false;
    if (!mBinary) {
        // The first field's name, then its block.
        if (!EnsureAsciiText() || mPosition < 0) return false;
        mText->NoteLevelStart(mPosition);
        struct Sink {
            std::string_view wanted;
            int names = 0;
            bool matches = false;
            int64_t open = -1, close = -1;
            bool Name(std::string_view pName) {
                if (names++ > 0) return false;
                matches = pName == wanted;
                return true;
            }
            bool Value(int64_t, int64_t) { return true; }
            bool Block(int64_t pOpen, int64_t pClose) {
                if (names == 1 && matches) {
                    open = pOpen;
                    close = pClose;
                }
                return false;
            }
        } sink{pName};
        fbxascii::WalkLevel(*mText, mPosition, sink);
        if (sink.open < 0) return false;
        mPosition = sink.open;
        mEnd = sink.close;
        return true;
    }
    const int headerBytes = HeaderBytes(mVariant);
    mFile->Seek(mPosition, FbxFile::eBegin);
    RecordHeader header;
    if (!ReadRecordHeader(*mFile, mVariant, mSwap, header) || header.end == 0) return false;
    char name[256];
    if (mFile->Read(name, size_t(header.nameLength)) != size_t(header.nameLength)) return false;
    if (std::string_view(name, size_t(header.nameLength)) != pName) return false;
    const int64_t valuesStart = mPosition + headerBytes + header.nameLength;
    if (header.valueBytes < 0 || header.end <= valuesStart + header.valueBytes) return false;
    const int64_t fileSize = mFile->GetSize();
    if (fileSize > 0 && header.end > fileSize) return false;
    mPosition = valuesStart + header.valueBytes;
    mEnd = header.end;
    mFile->Seek(header.end, FbxFile::eBegin);
    int64_t after = header.end;
    RecordHeader next;
    if (ReadRecordHeader(*mFile, mVariant, mSwap, next) && next.end == 0) after = mFile->Tell();
    if (pAfter) *pAfter = after;
    return true;
}

// ---- text form

bool FbxFieldBlock::EnsureAsciiText() {
    if (!mText) mText = FbxAsciiText::Load(*mFile);
    return mText != nullptr;
}

namespace {
// Fills a block's fields from the walk over its level. The values of one
// occurrence follow each other, so they are collected first and handed
// over in one piece when the next name comes.
struct FieldSink {
    FieldSink(FbxFieldBlock& pBlock, FbxAsciiText* pText) : block(pBlock), text(pText) {}
    FbxFieldBlock& block;
    FbxAsciiText* text;
    FbxField* current = nullptr;
    FbxFieldValueList* collecting = nullptr;
    std::vector<std::pair<int64_t, int64_t>> values;

    // Values and blocks before any name belong to the empty name.
    FbxFieldValueList* Occurrence() {
        if (!current) current = block.FindOrAddOccurrence("");
        return current->LastAddedOccurrence();
    }
    void HandOver() {
        if (collecting) {
            collecting->ReserveTextTokens(values.size());
            for (const auto& value : values) collecting->AddTextToken(text, value.first, value.second);
        }
        values.clear();
        collecting = nullptr;
    }
    bool Name(std::string_view pName) {
        HandOver();
        current = block.FindOrAddOccurrence(pName);
        return true;
    }
    bool Value(int64_t pOffset, int64_t pLength) {
        if (!collecting) collecting = Occurrence();
        values.emplace_back(pOffset, pLength);
        return true;
    }
    bool Block(int64_t pOpen, int64_t pClose) {
        Occurrence()->SetSubBlock(pOpen, pClose);
        unclosed = unclosed || pClose >= text->Size();
        return true;
    }
    // A block that runs to the end of the text without its closing brace.
    bool unclosed = false;
};
}  // namespace

bool FbxFieldBlock::ParseAsciiBlock() {
    if (!EnsureAsciiText() || mPosition < 0) return false;
    mText->NoteLevelStart(mPosition);
    FieldSink sink(*this, mText.get());
    mParsedEnd = fbxascii::WalkLevel(*mText, mPosition, sink);
    sink.HandOver();
    // A brace never closed (a file cut short, or one that never ends its
    // blocks) leaves the structure unknown: refused. Only a text read in
    // full can tell.
    return !sink.unclosed || mText->IsPartial();
}

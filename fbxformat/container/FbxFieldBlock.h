// The parse of one nesting level of an FBX file: its fields by name, each
// with its occurrences in file order, each occurrence with its values.
// Nested blocks are parsed only when a reader enters them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

class FbxAsciiText;
class FbxFieldFile;
struct FbxArrayRoom;
struct FbxLazyRecords;

// Room for the texts the value lists of one block hand out, taken in pieces
// from a few larger allocations and freed all at once with the block: the
// records of a level cost no allocation each for their texts.
class FbxFieldTextRoom {
public:
    // pBytes of room, or null when memory runs out.
    char* Take(size_t pBytes);
    void Clear();
    // Empty again, keeping the first piece when it is one of the shared
    // size (a block used again for another level).
    void Reuse() {
        // Nothing taken since the last time: nothing to do.
        if (mPieces.empty() || (mFirstShared && mPieces.size() == 1 && mNext == mPieces[0].get())) return;
        ReuseTaken();
    }

private:
    void ReuseTaken();
    static constexpr size_t kFirstPieceBytes = 256;
    std::vector<std::unique_ptr<char[]>> mPieces;
    char* mNext = nullptr;
    size_t mLeft = 0;
    bool mFirstShared = false;
};

// The values of one field occurrence: a record's value list as stored
// (binary) or the tokens of a text line (ASCII).
class FbxFieldValueList {
public:
    FbxFieldValueList() = default;
    ~FbxFieldValueList() = default;
    FbxFieldValueList(const FbxFieldValueList&) = delete;
    FbxFieldValueList& operator=(const FbxFieldValueList&) = delete;

    // Indexes a stored value list; false when any value's letter is unknown
    // or any value reaches past the list.
    bool IndexBinaryValues(int64_t pValueCount, int64_t pValueBytes, const uint8_t* pData, bool pSwap);
    // A text value: that many bytes of the text from the offset on.
    void AddTextToken(FbxAsciiText* pText, int64_t pOffset, int64_t pLength);
    void ReserveTextTokens(size_t pCount);
    bool IsBinary() const { return mData != nullptr || mBinary; }

    void SetSubBlock(int64_t pPosition, int64_t pEnd) {
        mSubBlockPosition = pPosition;
        mSubBlockEnd = pEnd;
    }
    int64_t GetSubBlockPosition() const { return mSubBlockPosition; }
    int64_t GetSubBlockEnd() const { return mSubBlockEnd; }

    int CountValues() const;
    // The stored letter; in text form 'a' for an array token, else 'S'.
    char TypeAt(int pIndex) const;
    char CharAt(int pIndex) const;
    // Valid until the next text, raw or array decode of this list.
    const char* TextAt(int pIndex);
    // The text as it lies in the stored values where it can be shown so
    // (binary, without a class mark), valid while the block lives; false
    // otherwise (TextAt gives it then).
    bool StoredTextAt(int pIndex, std::string_view& pText) const;
    // A binary text stored as a name with its class mark (name, 0x00, 0x01,
    // class): both parts as they lie, valid while the block lives; false for
    // any other value (TextAt gives it as "Class::Name").
    bool StoredNameAt(int pIndex, std::string_view& pName, std::string_view& pClass) const;
    int64_t Int64At(int pIndex) const;
    uint64_t UInt64At(int pIndex) const;
    int32_t Int32At(int pIndex) const { return static_cast<int32_t>(UInt32At(pIndex)); }
    uint32_t UInt32At(int pIndex) const;
    int16_t Int16At(int pIndex) const;
    uint16_t UInt16At(int pIndex) const;
    int8_t Int8At(int pIndex) const;
    uint8_t UInt8At(int pIndex) const { return static_cast<uint8_t>(Int8At(pIndex)); }
    float FloatAt(int pIndex) const;
    double DoubleAt(int pIndex) const;
    // pCount values from pFirst on, in one pass, when every one of them is a
    // stored double (DoublesAt) or a stored 32-bit integer (Int32sAt); false,
    // with nothing written, otherwise.
    bool DoublesAt(int pFirst, int pCount, double* pValues) const;
    bool Int32sAt(int pFirst, int pCount, int32_t* pValues) const;
    const uint8_t* RawAt(int pIndex, int* pSize);

    // Arrays. The count is 0 for an absent or undecodable value; the pointer
    // is null only when a payload failed to inflate or could not be read.
    // Stored bytes (raw or compressed) that lie in pViewFile's view are read
    // through it (see FbxFieldFile::CopyView and StageView).
    template <class T>
    const T* ArrayAt(int pIndex, int* pCount, const FbxFieldFile* pViewFile = nullptr);
    // The element count an array value states; -1 when it states none.
    int64_t StatedArrayCount(int pIndex) const;

    // A binary array of pElementSize-byte elements decoded into the room
    // pRoom gives (see FbxFieldContainer::NextArrayInto): its count, 0 when
    // absent, empty, refused or unusable, -1 when the payload did not decode.
    // With pSpreadW (doubles only) the room may be asked for vectors of
    // four (see FbxFieldContainer::NextTriplesInto). Stored bytes that lie
    // in pViewFile's view are read through it (see FbxFieldFile::CopyView
    // and StageView) and the view's pages the payload reaches into released
    // once it is decoded (see FbxFieldFile::ReleaseView).
    int64_t BinaryArrayInto(int pIndex, size_t pElementSize, void* pContext, void* (*pRoom)(void*, int, FbxArrayRoom*),
                            const double* pSpreadW = nullptr, const FbxFieldFile* pViewFile = nullptr);

    int mValueCursor = 0;

private:
    const uint8_t* Payload(int pIndex) const {
        if (!mBinary || pIndex < 0 || pIndex >= mValueCount) return nullptr;
        if (mUniformStride) return mData + 1 + int64_t(pIndex) * mUniformStride;
        if (pIndex == 0) return mData + 1;
        if (mRare && mRare->mMoreOffsets) return mData + mRare->mMoreOffsets[pIndex];
        return mData + mInlineOffsets[pIndex - 1];
    }
    size_t PayloadRoom(int pIndex) const;
    // A binary text value's stored bytes, as they lie (its length bounded
    // by the list); false for any other value.
    bool StoredBytesAt(int pIndex, std::string_view& pStored) const;
    // The value as an integer, converted by its stored letter.
    bool IntegerAt(int pIndex, int64_t& pValue) const;
    bool UnsignedAt(int pIndex, uint64_t& pValue) const;
    bool TokenAt(int pIndex, std::string_view& pToken) const;
    // The token a number is read from (pScratch holds it when it had to be
    // unescaped).
    bool NumberTokenAt(int pIndex, std::string_view& pToken, std::string& pScratch) const;
    void* NewDecodeBuffer(size_t pBytes);
    char* TextBuffer(size_t pBytes);
    template <class T>
    const T* BinaryArrayAt(int pIndex, int* pCount, const FbxFieldFile* pViewFile);
    template <class T>
    const T* TextArrayAt(int pIndex, int* pCount);

    friend class FbxFieldBlock;
    friend struct FbxLazyRecords;

    // Binary form. A level's lists are many: what every list needs is kept
    // small and in place, the rest is made only for the lists that use it.
    // The stored values lie in the file's own view, which lasts until the
    // file closes (else in the block's buffer, which goes with the block).
    bool mInFileView = false;
    bool mBinary = false;
    bool mSwap = false;
    // A list of scalars all of one letter is indexed by its stride (letter
    // and payload) alone; any other list by each value's payload offset.
    // The first value's payload always starts after its letter; the offsets
    // of the next few lie inline, in 16 bits, for the short lists most are.
    uint8_t mUniformStride = 0;
    static constexpr int64_t kInlineValues = 8;
    uint16_t mInlineOffsets[kInlineValues - 1] = {};
    const uint8_t* mData = nullptr;
    int64_t mValueBytes = 0;
    int64_t mValueCount = 0;
    // Text form: where each value lies in the text, and the texts handed
    // out so far (kept while the list lives).
    struct TextToken {
        int64_t offset;
        int64_t length;
    };
    // What few lists need: the text form, the offsets of a long or large
    // binary list, a text buffer of a list no block made.
    struct Rare {
        std::vector<TextToken> mTokens;
        FbxAsciiText* mText = nullptr;
        std::vector<std::string> mTexts;
        std::unique_ptr<int64_t[]> mMoreOffsets;
        std::unique_ptr<char[]> mOwnText;
    };
    std::unique_ptr<Rare> mRare;
    Rare& EditRare();

    int64_t mSubBlockPosition = 0;
    int64_t mSubBlockEnd = 0;

    struct AlignedFree {
        void operator()(void* pBlock) const;
    };
    std::unique_ptr<uint8_t[], AlignedFree> mDecodeBuffer;
    // The current text's room: the block's (mTextRoom) for lists a block
    // made, else the list's own.
    char* mTextBuffer = nullptr;
    size_t mTextCapacity = 0;
    FbxFieldTextRoom* mTextRoom = nullptr;
};

// All occurrences of one name within a block.
class FbxField {
public:
    explicit FbxField(std::string_view pName) { SetName(pName); }
    ~FbxField();
    FbxField(const FbxField&) = delete;
    FbxField& operator=(const FbxField&) = delete;

    const std::string& Name() const { return mName; }
    // A field that has that name already (the same bytes) keeps it as it is.
    void SetName(std::string_view pName);
    // The first eight bytes of the name, letters folded, as a number that
    // orders like the names do; names equal there compare whole.
    uint64_t OrderKey() const { return mOrderKey; }
    // No occurrence any more, as made; the room of the first runs stays.
    void Reset() {
        if (mLazy) DropLazyOccurrences();
        if (mCount > 1) DropLaterOccurrences();
        if (mCount > 0) {
            mFirst.~FbxFieldValueList();
            new (&mFirst) FbxFieldValueList();
        }
        mCount = 0;
        mLastAddedList = nullptr;
        mCursor = 0;
        mCurrentIndex = -1;
    }
    int OccurrenceCount() const { return mCount; }
    // A new occurrence after the others, its list empty.
    FbxFieldValueList* AddOccurrence() {
        if (mCount > 0) return AddLaterOccurrence();
        mCount = 1;
        return mLastAddedList = &mFirst;
    }
    // An occurrence of a level read lazily: only where its record lies, from
    // the level's start; its list is indexed when a reader reaches it.
    void AddLazyOccurrence(const FbxLazyRecords* pLevel, uint32_t pOffset) {
        mLazy = pLevel;
        mLazyOffsets.push_back(pOffset);
        ++mCount;
    }
    FbxFieldValueList* LastAddedOccurrence() const { return mLastAddedList; }
    void SetOccurrenceCursor(int pCursor) { mCursor = pCursor; }
    int GetOccurrenceCursor() const { return mCursor; }
    void NextOccurrence() { ++mCursor; }
    FbxFieldValueList* CurrentOccurrence() const {
        // Each value read asks again: the list at the cursor is kept.
        if (mCursor != mCurrentIndex) {
            FbxFieldValueList* current = mLazy ? LazyOccurrence(mCursor, kCurrentSlot) : OccurrenceAt(mCursor);
            if (!current) return nullptr;
            mCurrentList = current;
            mCurrentIndex = mCursor;
        }
        return mCurrentList;
    }
    // Null when there is no such occurrence, or when its record's values
    // turn out to be malformed once reached (see FbxFieldBlock::TakeMalformed).
    FbxFieldValueList* OccurrenceAt(int pIndex) const {
        if (mLazy) return LookedAtOccurrence(pIndex);
        if (pIndex == 0 && mCount > 0) return const_cast<FbxFieldValueList*>(&mFirst);
        return LaterOccurrence(pIndex);
    }
    void ResetCursors() {
        mCursor = 0;
        mLastAddedList = mLazy ? nullptr : OccurrenceAt(0);
    }

private:
    // A lazy field keeps two lists: the one at the cursor, and the last
    // one asked for at another index; each is indexed anew when it moves.
    static constexpr int kCurrentSlot = 0;
    static constexpr int kLookedAtSlot = 1;
    FbxFieldValueList* LazyOccurrence(int pIndex, int pSlot) const;
    FbxFieldValueList* LookedAtOccurrence(int pIndex) const;
    void DropLazyOccurrences();
    FbxFieldValueList* LaterOccurrence(int pIndex) const;
    FbxFieldValueList* AddLaterOccurrence();
    void DropLaterOccurrences();

    std::string mName;
    uint64_t mOrderKey = 0;
    // Most names occur once in a block: the first occurrence is kept inline.
    // The others lie in runs of growing length (4, 8, 16...), each run one
    // allocation whose lists are made only as records come: the many records
    // of one name lie together and cost no allocation each.
    static constexpr int kFirstRunShift = 2;
    static size_t RunLength(size_t pRun) { return size_t(1) << (pRun + kFirstRunShift); }
    FbxFieldValueList mFirst;
    std::vector<FbxFieldValueList*> mRuns;
    FbxFieldValueList* mLastAddedList = nullptr;
    int mCount = 0;
    int mCursor = 0;
    // The list at mCurrentIndex, once asked for (occurrences stay until the
    // field is reset).
    mutable FbxFieldValueList* mCurrentList = nullptr;
    mutable int mCurrentIndex = -1;
    // Lazy form: the level the records lie in, their offsets, the two lists
    // (made once, kept while the field is) and the index the second holds.
    const FbxLazyRecords* mLazy = nullptr;
    std::vector<uint32_t> mLazyOffsets;
    mutable std::unique_ptr<FbxFieldValueList[]> mLazyLists;
    mutable int mLookedAtIndex = -1;
};

class FbxFieldBlock {
public:
    enum EVariant { eRecords32 = 0, eRecords64 = 1 };
    // Nesting deeper than this is refused as corrupt.
    static constexpr int kMaxDepth = 200;
    // A binary level in memory of at least this many bytes (and less than
    // 4 GiB) is read lazily: see FbxField::AddLazyOccurrence.
    static constexpr int64_t kLazyLevelBytes = int64_t(1) << 16;

    // pEnd bounds the block: the parent record's end offset, or the file size
    // for a section's top level (0: the file's size).
    FbxFieldBlock(FbxFieldFile* pFile, int64_t pPosition, bool pBinary, bool pSwap, int pVariant, int64_t pEnd = 0);
    ~FbxFieldBlock();
    FbxFieldBlock(const FbxFieldBlock&) = delete;
    FbxFieldBlock& operator=(const FbxFieldBlock&) = delete;

    bool ParseBlock();
    int FieldCount() const { return static_cast<int>(mFields.size()); }
    const char* FieldNameAt(int pIndex) const;
    FbxField* FieldAt(int pIndex) const {
        return pIndex >= 0 && size_t(pIndex) < mFields.size() ? mFields[size_t(pIndex)] : nullptr;
    }
    FbxField* FindFieldByName(std::string_view pName, int* pIndex = nullptr) const;
    FbxField* FindOrAddOccurrence(std::string_view pName);
    void SetCurrentField(int pIndex) { mCurrentField = pIndex; }
    int GetCurrentFieldIndex() const { return mCurrentField; }
    FbxField* CurrentField() const { return FieldAt(mCurrentField); }
    void RewindFields();
    FbxFieldBlock* EnterChildBlock(const FbxFieldValueList& pOccurrence);
    FbxFieldBlock* LeaveChildBlock();
    FbxFieldBlock* ParentBlock() const { return mParent; }
    FbxFieldBlock* ChildBlock() const { return mChild.get(); }
    int Depth() const { return mDepth; }
    // Moves the block to the nested block of its first record when that record
    // has the given name (exact case); pAfter receives where reading goes on.
    bool SeekFirstBlockNamed(const char* pName, int64_t* pAfter);
    // Leaves the child block (and its own children): each is kept, emptied,
    // for the next block entered at its depth.
    void ReleaseChildChain();

    int64_t GetPosition() const { return mPosition; }
    // The parent record's end offset (binary), or where a block found by
    // SeekFirstBlockNamed ends (text: its closing brace); 0 when unknown.
    int64_t GetEnd() const { return mEnd; }
    // Where the block's data ends: after its closing null record (or at its
    // bound when it has none), or after its closing brace.
    int64_t GetParsedEnd() const { return mParsedEnd; }
    // Whether a record of a level read lazily was found malformed when it
    // was reached (its values then read as absent); answers once.
    bool TakeMalformed();
    bool IsBinary() const { return mBinary; }
    // Text form: the file's text, shared by every block of one open file;
    // a block without one reads the file's text itself when first parsed.
    void UseAsciiText(std::shared_ptr<FbxAsciiText> pText) { mText = std::move(pText); }
    const std::shared_ptr<FbxAsciiText>& AsciiText() const { return mText; }

private:
    bool ParseBinaryBlock();
    bool ParseBinaryView(const uint8_t* pView, int64_t pBound);
    bool ParseLazyView(const uint8_t* pView, int64_t pBound);
    template <bool Wide, bool Swap, bool Lazy>
    bool ParseRecordsInView(const uint8_t* pView, int64_t pBound);
    // A binary record's values are read: a record stating none has an empty
    // binary list, and bytes between its values and its end are its nested
    // block.
    void EndBinaryRecord(FbxFieldValueList& pValues, bool pNoValues, int64_t pValuesEnd, int64_t pEnd) const;
    // Whether the level may end where its bytes do, without a null record.
    bool EndsWithoutNullRecord() const;
    // The index of the field of that name (any case), or -1.
    int FieldIndexOf(std::string_view pName) const;
    // Fields and their lists go; a few emptied fields are kept for reuse.
    void DropFields();
    // The next field the level uses, named so.
    FbxField* NewField(std::string_view pName);
    // The field a record of that name adds to: while parsing, or after.
    FbxField* ParsedField(std::string_view pName);
    FbxField* ParsedNewName(std::string_view pName);
    FbxField* PlacedField(std::string_view pName);
    // Makes the block a fresh one at another place of the file.
    void Reuse(int64_t pPosition, int64_t pEnd);
    bool ParseAsciiBlock();
    bool EnsureAsciiText();
    // While a parse runs, names are found through a hash table and the list
    // is put in name order once at the end.
    class ParseNames;
    void BeginParse();
    void EndParse();

    FbxFieldFile* mFile;
    int64_t mPosition;
    int64_t mEnd;
    int64_t mParsedEnd = 0;
    bool mBinary;
    bool mSwap;
    int mVariant;
    int mDepth = 0;
    int mCurrentField = 0;
    // Declared before the fields, so that it outlives their lists.
    FbxFieldTextRoom mTextRoom;
    // The level's fields in name order: the first of the fields made, in
    // the order their names were met. The others wait, emptied, for the
    // next level parsed here, their names kept: a level whose names are
    // those of the last one names no field again.
    std::vector<FbxField*> mFields;
    std::vector<std::unique_ptr<FbxField>> mMadeFields;
    static constexpr size_t kKeptFields = 32;
    // A bit for each field's name (see NameBit): FindFieldByName passes over
    // names whose bit is clear.
    uint64_t mNameFilter = 0;
    // How many of the fields made, first made first, hold names that differ
    // whatever their case (those of the level parsed last, in the order met).
    size_t mKnownNames = 0;
    mutable int mLastLookup = -1;
    // Binary: the values of every record of this level, read in one pass.
    uint8_t* mBuffer = nullptr;
    // A large level in memory is read lazily (see FbxField::AddLazyOccurrence).
    std::unique_ptr<FbxLazyRecords> mLazy;
    std::unique_ptr<FbxFieldBlock> mChild;
    // The child last left, emptied: the next child entered is made from it.
    std::unique_ptr<FbxFieldBlock> mSpareChild;
    FbxFieldBlock* mParent = nullptr;
    std::shared_ptr<FbxAsciiText> mText;
    std::unique_ptr<ParseNames> mParseNames;
    bool mParsing = false;
};

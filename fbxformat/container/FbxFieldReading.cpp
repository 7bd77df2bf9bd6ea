// The field read API: navigation through blocks, fields and occurrences,
// typed takes with their defaults, and times.
#include <cstring>
#include <limits>

#include "fbxformat/container/FbxArrayFill.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"

namespace {
// Every value read starts here: kept inline.
inline FbxFieldValueList* ValuesOf(const FbxFieldBlock* pBlock) {
    // A missing block, field or occurrence comes out as null alike, and each caller turns that
    // into its own neutral answer.
    FbxField* field = pBlock ? pBlock->CurrentField() : nullptr;
    return field ? field->CurrentOccurrence() : nullptr;
}
}  // namespace

FbxFieldBlock* FbxFieldContainer::CurrentBlock() const { return mImpl->mState->currentBlock; }

FbxFieldValueList* FbxFieldContainer::CurrentValueList() const { return ValuesOf(mImpl->mState->currentBlock); }

bool FbxFieldContainer::HasCurrentBlock() const { return CurrentBlock() != nullptr; }

void FbxFieldContainer::RewindBlock() {
    // Without a current block there is nothing to rewind, and the call does nothing.
    if (FbxFieldBlock* block = CurrentBlock()) block->RewindFields();
}

int FbxFieldContainer::GetFieldCount() const {
    FbxFieldBlock* block = CurrentBlock();
    return block ? block->FieldCount() : 0;
}

const char* FbxFieldContainer::GetFieldName(int pIndex) const {
    FbxFieldBlock* block = CurrentBlock();
    return block ? block->FieldNameAt(pIndex) : "";
}

int FbxFieldContainer::CountFieldOccurrences(const char* pName) const {
    FbxFieldBlock* block = CurrentBlock();
    FbxField* field = block && pName ? block->FindFieldByName(pName) : nullptr;
    return field ? field->OccurrenceCount() : 0;
}

namespace {
// Makes the field found at pIndex the block's current one, at its current
// occurrence's first value.
bool SelectFound(FbxFieldBlock& pBlock, FbxField& pField, int pIndex) {
    pBlock.SetCurrentField(pIndex);
    FbxFieldValueList* values = pField.CurrentOccurrence();
    // The field has already become the current one when this answers false.
    if (!values) return false;
    // Selecting an occurrence again starts over at its first value, however far an earlier read
    // had gone.
    values->mValueCursor = 0;
    return true;
}

// A record found malformed when reached (a level read lazily) is reported
// as a level that does not parse is; answers false.
bool NoteMalformed(FbxFieldBlock& pBlock, const FbxFieldContainerState& pState) {
    // Reports only when the block has noted a malformed record. Otherwise the occurrence is simply
    // absent, as after the last one, and that is no error.
    if (pBlock.TakeMalformed()) pState.ReportCorrupted();
    return false;
}
}  // namespace

bool FbxFieldContainer::SelectFieldAt(int pIndex, int pOccurrence) {
    FbxFieldBlock* block = CurrentBlock();
    FbxField* field = block ? block->FieldAt(pIndex) : nullptr;
    if (!field) return false;
    // The field becomes current before the occurrence is checked, so a bad pOccurrence answers
    // false but still changes the selection. FindFieldOccurrence differs here and leaves the
    // selection alone.
    block->SetCurrentField(pIndex);
    if (pOccurrence < 0 || pOccurrence >= field->OccurrenceCount()) return false;
    field->SetOccurrenceCursor(pOccurrence);
    return SelectFound(*block, *field, pIndex) || NoteMalformed(*block, *mImpl->mState);
}

int FbxFieldContainer::GetFieldIndex(std::string_view pName) const {
    const FbxFieldBlock* block = CurrentBlock();
    int index = -1;
    if (block) block->FindFieldByName(pName, &index);
    return index;
}

// Selects the occurrence the field currently stands at, not necessarily the first. As CloseField
// moves that on, a loop of FindField and CloseField walks through the fields of one name until no
// occurrence is left.
bool FbxFieldContainer::FindField(std::string_view pName) {
    FbxFieldBlock* block = CurrentBlock();
    if (!block) return false;
    int index = -1;
    FbxField* field = block->FindFieldByName(pName, &index);
    return field && (SelectFound(*block, *field, index) || NoteMalformed(*block, *mImpl->mState));
}

bool FbxFieldContainer::FindFieldOccurrence(std::string_view pName, int pOccurrence) {
    FbxFieldBlock* block = CurrentBlock();
    if (!block) return false;
    int index = -1;
    FbxField* field = block->FindFieldByName(pName, &index);
    // Checked before anything is changed, so a failed call keeps the current field and its
    // occurrence.
    if (!field || pOccurrence < 0 || pOccurrence >= field->OccurrenceCount()) return false;
    field->SetOccurrenceCursor(pOccurrence);
    return SelectFound(*block, *field, index) || NoteMalformed(*block, *mImpl->mState);
}

// Moves the current field to its next occurrence. It acts on the current block, so a nested block
// must be left with ExitBlock first, or the step would fall on a field inside it.
void FbxFieldContainer::CloseField() {
    FbxFieldBlock* block = CurrentBlock();
    if (FbxField* field = block ? block->CurrentField() : nullptr) field->NextOccurrence();
}

bool FbxFieldContainer::FieldHasBlock() const {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Position 0 stands for a field without a nested block; EnterBlock uses the same test.
    return values && values->GetSubBlockPosition() != 0;
}

// Moves the reading one level down. After true the caller owes an ExitBlock; after false the
// current block is again the one it was, and calling ExitBlock would leave one level too many.
bool FbxFieldContainer::EnterBlock() {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldBlock* block = CurrentBlock();
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    if (!block || !values || values->GetSubBlockPosition() == 0) return false;
    FbxFieldBlock* child = block->EnterChildBlock(*values);
    // Made current before parsing, because ExitBlock finds its way back from the current block if
    // the parse fails.
    s.currentBlock = child;
    if (!child->ParseBlock()) {
        // A block refused at the depth limit gets its own message instead of the general one for
        // corrupted files. The flag is kept so that ReportNestedTooDeep can repeat the message
        // later into another status.
        if (child->Depth() >= FbxFieldBlock::kMaxDepth) {
            s.nestedTooDeep = true;
            ReportNestedTooDeep(*mStatus);
        } else {
            s.ReportCorrupted();
        }
        ExitBlock();
        return false;
    }
    return true;
}

void FbxFieldContainer::ExitBlock() {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldBlock* block = CurrentBlock();
    // The outermost block has no parent, so a surplus call changes nothing.
    if (!block || !block->ParentBlock()) return;
    s.currentBlock = block->ParentBlock();
    s.currentBlock->LeaveChildBlock();
}

// ---- values

int FbxFieldContainer::GetValueCount() const {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    return values ? values->CountValues() : 0;
}

int FbxFieldContainer::GetRemainingValueCount() const {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Can be negative, because the cursor moves on even past the last value: after three takes
    // from two values the answer is -1. Loops should test for greater than zero.
    return values ? values->CountValues() - values->mValueCursor : 0;
}

char FbxFieldContainer::PeekValueType() const {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Answers 'S' when there is no value list, the same letter a caller would see for a string, so
    // this does not tell whether a value is present.
    return values ? values->TypeAt(values->mValueCursor) : 'S';
}

namespace {
// Reads the value at the cursor with pRead and moves the cursor on, present
// or not.
template <class Result, class Read>
Result Take(FbxFieldValueList* pValues, Read pRead) {
    // Without a value list the answer is the type's zero, and there is no cursor to move.
    if (!pValues) return Result();
    // Moving on even when the value is missing or of another type keeps later takes in step with
    // their places in the record.
    const int index = pValues->mValueCursor++;
    return pRead(*pValues, index);
}
}  // namespace

char FbxFieldContainer::NextChar() {
    return Take<char>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.CharAt(i); });
}
const char* FbxFieldContainer::NextString() {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Tested here because Take would answer a null pointer, and callers expect text they can use
    // without a check.
    if (!values) return "";
    return Take<const char*>(values, [](FbxFieldValueList& v, int i) { return v.TextAt(i); });
}
std::string_view FbxFieldContainer::NextStringView() {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    if (!values) return "";
    std::string_view text;
    // The short way hands out the stored text directly and moves the cursor itself. If it does not
    // apply, the cursor is still in place and Take moves it, so it goes forward by one in either
    // case.
    if (values->StoredTextAt(values->mValueCursor, text)) {
        ++values->mValueCursor;
        return text;
    }
    return Take<const char*>(values, [](FbxFieldValueList& v, int i) { return v.TextAt(i); });
}
bool FbxFieldContainer::NextStoredName(std::string_view& pName, std::string_view& pClass) {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // On false the cursor has not moved, so the caller can still read the same value as an
    // ordinary string.
    if (!values || !values->StoredNameAt(values->mValueCursor, pName, pClass)) return false;
    ++values->mValueCursor;
    return true;
}
// Any integer other than zero counts as true.
bool FbxFieldContainer::NextBool() { return NextInt() != 0; }
int FbxFieldContainer::NextInt() {
    return Take<int>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.Int32At(i); });
}
unsigned FbxFieldContainer::NextUInt() {
    return Take<unsigned>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.UInt32At(i); });
}
int64_t FbxFieldContainer::NextLong() {
    return Take<int64_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.Int64At(i); });
}
uint64_t FbxFieldContainer::NextULong() {
    return Take<uint64_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.UInt64At(i); });
}
float FbxFieldContainer::NextFloat() {
    return Take<float>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.FloatAt(i); });
}
double FbxFieldContainer::NextDouble() {
    return Take<double>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.DoubleAt(i); });
}
int8_t FbxFieldContainer::NextByte() {
    return Take<int8_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.Int8At(i); });
}
uint8_t FbxFieldContainer::NextUByte() {
    return Take<uint8_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.UInt8At(i); });
}
int16_t FbxFieldContainer::NextShort() {
    return Take<int16_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.Int16At(i); });
}
uint16_t FbxFieldContainer::NextUShort() {
    return Take<uint16_t>(ValuesOf(mImpl->mState->currentBlock), [](FbxFieldValueList& v, int i) { return v.UInt16At(i); });
}

const void* FbxFieldContainer::NextRawBytes(int* pSize) {
    // Set first because Take returns without running the reader when there is no value list, and
    // the size would then be left undefined.
    if (pSize) *pSize = 0;
    return Take<const void*>(ValuesOf(mImpl->mState->currentBlock), [pSize](FbxFieldValueList& v, int i) -> const void* {
        return v.RawAt(i, pSize);
    });
}

FbxTime FbxFieldContainer::NextTime() {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Binary files say by the stored letter, text files by their version.
    const bool ticks = s.binary ? (values && values->TypeAt(values->mValueCursor) == 'L')
                                : GetSectionVersion() >= 2001;
    // A stored 'L', or text from section version 2001 on, is a whole number of ticks. Anything
    // else is taken as seconds, so a value of 1.5 becomes a time of one and a half seconds.
    if (ticks) {
        const int64_t stored = NextLong();
        // The legacy conversion applies to stored ticks only; times in seconds do not pass through
        // it.
        return FbxTime(UsesTimeConversion() ? FbxToLegacyTime(stored) : stored);
    }
    return FbxTime::FromSecondDouble(NextDouble());
}

void FbxFieldContainer::NextTimeSpan(FbxTime& pStart, FbxTime& pStop) {
    // The start is stored before the stop, so the two reads must stay in this order.
    pStart = NextTime();
    pStop = NextTime();
}

int64_t FbxFieldContainer::NextTimeTicks() { return NextTime().Get(); }

void FbxFieldContainer::NextTimeSpanTicks(int64_t* pStart, int64_t* pStop) {
    // Both values are taken even if a pointer is null, so that the cursor ends up behind the pair.
    const int64_t start = NextTimeTicks();
    const int64_t stop = NextTimeTicks();
    if (pStart) *pStart = start;
    if (pStop) *pStop = stop;
}

void FbxFieldContainer::NextFloats(float* pValues, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        const float value = NextFloat();
        // With a null pValues this serves to skip pCount values.
        if (pValues) pValues[i] = value;
    }
}

void FbxFieldContainer::NextDoubles(double* pValues, int pCount) {
    // A run of stored doubles is read in one pass.
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // The one-pass read leaves the cursor to this method. When it is refused, the loop below reads
    // the values one by one from the same place; a null pValues also takes that way, so the values
    // are still skipped.
    if (values && pValues && values->DoublesAt(values->mValueCursor, pCount, pValues)) {
        values->mValueCursor += pCount;
        return;
    }
    for (int i = 0; i < pCount; ++i) {
        const double value = NextDouble();
        if (pValues) pValues[i] = value;
    }
}

void FbxFieldContainer::NextInts(int* pValues, int pCount) {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    // Works as in NextDoubles: on success the cursor jumps over the run, otherwise the values are
    // taken singly from an unmoved cursor.
    if (values && pValues && values->Int32sAt(values->mValueCursor, pCount, pValues)) {
        values->mValueCursor += pCount;
        return;
    }
    for (int i = 0; i < pCount; ++i) {
        const int value = NextInt();
        if (pValues) pValues[i] = value;
    }
}

void FbxFieldContainer::NoteDroppedArray() {
    FbxFieldContainerState& s = *mImpl->mState;
    // The count goes up for each dropped array, but the field name is kept for the first one, for
    // use in the message of ReportDroppedArrays.
    if (s.droppedArrays++ == 0) {
        const FbxField* field = CurrentBlock() ? CurrentBlock()->CurrentField() : nullptr;
        s.firstDroppedArray = field ? field->Name() : std::string();
    }
}

int FbxFieldContainer::GetDroppedArrayCount() const { return mImpl->mState->droppedArrays; }

const char* FbxFieldContainer::GetFirstDroppedArrayField() const { return mImpl->mState->firstDroppedArray.c_str(); }

void FbxFieldContainer::ReportDroppedArrays(FbxStatus& pStatus) const {
    const FbxFieldContainerState& s = *mImpl->mState;
    // An error already in the status is kept, as it matters more than the dropped arrays. One
    // array gives "1 undecodable array dropped", three give "3 undecodable arrays dropped".
    if (s.droppedArrays == 0 || pStatus.Error()) return;
    pStatus.SetCode(FbxStatus::eInvalidParameter, "%d undecodable array%s dropped, the first in \"%s\" (invalid data)",
                    s.droppedArrays, s.droppedArrays == 1 ? "" : "s", s.firstDroppedArray.c_str());
}

bool FbxFieldContainer::ReportNestedTooDeep(FbxStatus& pStatus) const {
    const FbxFieldContainerState& s = *mImpl->mState;
    // The flag is set by EnterBlock. False means there was nothing to report and pStatus is
    // untouched.
    if (!s.nestedTooDeep) return false;
    const char* name = s.fileName.Buffer();
    // The space goes in only together with a name, so that an unnamed file reads "File is
    // corrupted: blocks nested" without a gap.
    pStatus.SetCode(FbxStatus::eInvalidFile, "File is corrupted%s%s: blocks nested deeper than %d levels",
                    name && *name ? " " : "", name ? name : "", FbxFieldBlock::kMaxDepth);
    return true;
}

bool FbxFieldContainer::ReportCutShort(FbxStatus& pStatus) const {
    const FbxFieldContainerState& s = *mImpl->mState;
    // Answers whether the file lost bytes while being read; with no file there is nothing to
    // report.
    if (!s.topFile || !s.topFile->LostBytes()) return false;
    pStatus.SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", s.fileName.Buffer());
    return true;
}

// Takes a whole array as one value. A value of the wrong type gives an empty array and leaves the
// cursor where it is, unlike the single takes, so the caller can try another type on it.
template <class T>
const T* FbxFieldContainer::NextArray(char pLetter, int* pCount) {
    int ignored;
    // A local stands in for a null pCount, because the count is also needed below to recognise a
    // dropped array.
    int* count = pCount ? pCount : &ignored;
    *count = 0;
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    const char stored = values ? values->TypeAt(values->mValueCursor) : 0;
    // In a binary file the letter must match exactly: floats asked for as 'd' are refused, not
    // converted. A text file has the one letter 'a' for arrays, which goes with any requested
    // type.
    const bool accepted = values && (stored == pLetter || (!values->IsBinary() && stored == 'a'));
    if (!accepted) {
        int none;
        // The typed read's answer for a value it cannot use: an empty array.
        FbxFieldValueList empty;
        return empty.ArrayAt<T>(0, &none);
    }
    const int index = values->mValueCursor++;
    const T* elements = values->ArrayAt<T>(index, count, mImpl->mState->topFile.get());
    // Callers may count on elements aligned to 16 bytes. An array at an address such as 0x1008 is
    // withheld, and as its count becomes 0 it is then noted as dropped if it stated any elements.
    if (elements && reinterpret_cast<uintptr_t>(elements) % 16 != 0) {
        *count = 0;
        elements = nullptr;
    }
    // An array that states elements and gives none could not be decoded.
    if (*count == 0 && values->StatedArrayCount(index) != 0) NoteDroppedArray();
    return elements;
}

// Fills memory that the caller provides through pRoom once the count is known. In the text path
// the answer is the number of stored elements, 0 when there is nothing to fill or no room is
// given, and -1 when no array could be had.
int FbxFieldContainer::NextArrayInto(size_t pElementSize, char pLetter, void* pContext,
                                     void* (*pRoom)(void*, int, FbxArrayRoom*), const double* pSpreadW) {
    FbxFieldValueList* values = ValuesOf(mImpl->mState->currentBlock);
    const char stored = values ? values->TypeAt(values->mValueCursor) : 0;
    // As in NextArray, a value of the wrong type leaves the cursor unmoved.
    if (!values || !(stored == pLetter || (!values->IsBinary() && stored == 'a'))) return 0;
    // Spreading works on doubles, so a request for any other type drops it before either path sees
    // it.
    if (pLetter != 'd') pSpreadW = nullptr;
    if (values->IsBinary())
        return static_cast<int>(values->BinaryArrayInto(values->mValueCursor++, pElementSize, pContext, pRoom, pSpreadW,
                                                        mImpl->mState->topFile.get()));
    // Text: parsed into the occurrence's buffer first, then handed over.
    int count = 0;
    const void* elements = nullptr;
    // pElementSize must agree with the type chosen here, 8 bytes for 'd', 4 for 'f' and 'i', and 8
    // for the rest, because the copy below takes count times that size from the parsed array.
    switch (pLetter) {
        case 'd': elements = NextArray<double>(pLetter, &count); break;
        case 'f': elements = NextArray<float>(pLetter, &count); break;
        case 'i': elements = NextArray<int32_t>(pLetter, &count); break;
        default: elements = NextArray<int64_t>(pLetter, &count); break;
    }
    if (!elements) return -1;
    if (count <= 0) return 0;
    FbxArrayRoom asked;
    // Spreading needs whole triples: 9 values are offered as 3 triples, while 10 values are not
    // offered. The callback says through mSpread whether it accepts.
    asked.mSpreadOffered = pSpreadW && count % 3 == 0;
    void* room = pRoom(pContext, count, &asked);
    // The callback may decline by giving no room. The cursor has already moved past the array by
    // then.
    if (!room) return 0;
    if (asked.mSpread && asked.mSpreadOffered)
        fbxarrayfill::SpreadTriples(static_cast<double*>(room), elements, size_t(count) / 3, *pSpreadW);
    else {
        std::memcpy(room, elements, size_t(count) * pElementSize);
        // The notice follows a plain copy; after spreading it is not given.
        if (asked.mFilled) asked.mFilled(asked.mFilledContext, room, size_t(count));
    }
    // Counts the values stored in the file, so 9 is returned for 3 triples whether or not they
    // were spread.
    return count;
}

// The letters below name the stored type. Signed and unsigned readers of one width share a letter,
// so the sign is the caller's choice and is not checked against the file.
const double* FbxFieldContainer::NextDoubleArray(int* n) { return NextArray<double>('d', n); }
const float* FbxFieldContainer::NextFloatArray(int* n) { return NextArray<float>('f', n); }
const int* FbxFieldContainer::NextIntArray(int* n) { return NextArray<int32_t>('i', n); }
const unsigned* FbxFieldContainer::NextUIntArray(int* n) { return NextArray<uint32_t>('i', n); }
const int64_t* FbxFieldContainer::NextLongArray(int* n) { return NextArray<int64_t>('l', n); }
const uint64_t* FbxFieldContainer::NextULongArray(int* n) { return NextArray<uint64_t>('l', n); }
const bool* FbxFieldContainer::NextBoolArray(int* n) { return NextArray<bool>('b', n); }
const uint8_t* FbxFieldContainer::NextByteArray(int* n) { return NextArray<uint8_t>('c', n); }
const int8_t* FbxFieldContainer::NextSignedByteArray(int* n) { return NextArray<int8_t>('c', n); }
const int16_t* FbxFieldContainer::NextShortArray(int* n) { return NextArray<int16_t>('h', n); }
const uint16_t* FbxFieldContainer::NextUShortArray(int* n) { return NextArray<uint16_t>('h', n); }

// ---- one-call readers

#define FBX_READ_FIELD(Name, Type, Take)                                  \
    Type FbxFieldContainer::Name(const char* pName, Type pDefault) {      \
        if (!FindField(pName)) return pDefault;                           \
        const Type value = Take();                                        \
        CloseField();                                                     \
        return value;                                                     \
    }
// The readers made here find the field, take one value and close the field. The default is
// returned only when the field is not found; a field that is there without a usable value gives
// whatever the take answers. Closing moves to the next occurrence, so calling again with the same
// name reads the next field of that name.
FBX_READ_FIELD(ReadCharField, char, NextChar)
FBX_READ_FIELD(ReadIntField, int, NextInt)
FBX_READ_FIELD(ReadUIntField, unsigned, NextUInt)
FBX_READ_FIELD(ReadLongField, int64_t, NextLong)
FBX_READ_FIELD(ReadULongField, uint64_t, NextULong)
FBX_READ_FIELD(ReadFloatField, float, NextFloat)
FBX_READ_FIELD(ReadDoubleField, double, NextDouble)
FBX_READ_FIELD(ReadByteField, int8_t, NextByte)
FBX_READ_FIELD(ReadUByteField, uint8_t, NextUByte)
FBX_READ_FIELD(ReadShortField, int16_t, NextShort)
FBX_READ_FIELD(ReadUShortField, uint16_t, NextUShort)
#undef FBX_READ_FIELD

const char* FbxFieldContainer::ReadStringField(const char* pName, const char* pDefault) {
    // The default comes back as the same pointer, so it must stay valid for as long as the caller
    // uses the result.
    if (!FindField(pName)) return pDefault;
    const char* value = NextString();
    CloseField();
    return value;
}

bool FbxFieldContainer::ReadBoolField(const char* pName, bool pDefault) {
    if (!FindField(pName)) return pDefault;
    const bool value = NextBool();
    CloseField();
    return value;
}

// There is no default to pass: a missing field gives time 0, the same as a stored 0.
FbxTime FbxFieldContainer::ReadTimeField(const char* pName) { return FbxTime(ReadTimeTicksField(pName)); }

void FbxFieldContainer::ReadTimeSpanField(const char* pName, FbxTime& pStart, FbxTime& pStop) {
    // Locals are passed so that both pointers are valid; a missing field leaves both times at 0.
    int64_t start = 0, stop = 0;
    ReadTimeSpanTicksField(pName, &start, &stop);
    pStart = FbxTime(start);
    pStop = FbxTime(stop);
}

int64_t FbxFieldContainer::ReadTimeTicksField(const char* pName) {
    // Callers who must tell a missing field from a stored 0 have to use FindField themselves.
    if (!FindField(pName)) return 0;
    const int64_t value = NextTimeTicks();
    CloseField();
    return value;
}

void FbxFieldContainer::ReadTimeSpanTicksField(const char* pName, int64_t* pStart, int64_t* pStop) {
    if (!FindField(pName)) {
        // Both ends are set even when the field is missing, so the caller does not go on with old
        // values.
        if (pStart) *pStart = 0;
        if (pStop) *pStop = 0;
        return;
    }
    NextTimeSpanTicks(pStart, pStop);
    CloseField();
}

const void* FbxFieldContainer::ReadRawBytesField(const char* pName, int* pSize) {
    // Covers the missing field, where the answer is null and the size must be 0.
    if (pSize) *pSize = 0;
    if (!FindField(pName)) return nullptr;
    const void* bytes = NextRawBytes(pSize);
    CloseField();
    return bytes;
}

void FbxFieldContainer::ReadFloatsField(const char* pName, float* pValues, const float* pDefaults, int pCount) {
    if (!FindField(pName)) {
        // Without defaults a missing field leaves pValues as it was, so the caller can preset it.
        // A negative pCount is raised to 0, because converted to size_t it would ask for a huge
        // copy.
        if (pValues && pDefaults) std::memcpy(pValues, pDefaults, sizeof(float) * size_t(std::max(pCount, 0)));
        return;
    }
    // Reads pCount values whatever the record holds, with places beyond its end filled by what a
    // single take answers there.
    NextFloats(pValues, pCount);
    CloseField();
}

void FbxFieldContainer::ReadFloat3Field(const char* pName, float* pValues, const float* pDefaults) {
    // Both arrays must have room for three values, as the defaults are copied in full when the
    // field is missing.
    ReadFloatsField(pName, pValues, pDefaults, 3);
}
void FbxFieldContainer::ReadFloat4Field(const char* pName, float* pValues, const float* pDefaults) {
    ReadFloatsField(pName, pValues, pDefaults, 4);
}

void FbxFieldContainer::ReadDoublesField(const char* pName, double* pValues, const double* pDefaults, int pCount) {
    if (!FindField(pName)) {
        // Follows the same rules as ReadFloatsField: no defaults means pValues is left alone, and
        // a negative count copies nothing.
        if (pValues && pDefaults) std::memcpy(pValues, pDefaults, sizeof(double) * size_t(std::max(pCount, 0)));
        return;
    }
    // Goes through NextDoubles and so gains its one-pass read when the values are stored as
    // doubles.
    NextDoubles(pValues, pCount);
    CloseField();
}

void FbxFieldContainer::ReadDouble3Field(const char* pName, double* pValues, const double* pDefaults) {
    ReadDoublesField(pName, pValues, pDefaults, 3);
}
void FbxFieldContainer::ReadDouble4Field(const char* pName, double* pValues, const double* pDefaults) {
    // pDefaults, when given, must hold four values.
    ReadDoublesField(pName, pValues, pDefaults, 4);
}

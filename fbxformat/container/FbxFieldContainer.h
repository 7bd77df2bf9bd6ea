// The open FBX file with its field API. Every FBX reader and writer reaches
// the bytes of a file only through this object: it opens or creates a file,
// stream, kit file object or memory block, reads and writes named fields with
// typed values and nested blocks in binary or text form, and closes the file
// with its footer.
//
// Reading: FindField, typed Next values, optionally EnterBlock ... ExitBlock, then
// CloseField (or a one-call ReadXxxField with a default). Writing: StartField,
// puts, optionally StartBlock ... FinishBlock, then FinishField (or a one-call
// WriteXxxField). Failures go to the caller's status; once it holds an error,
// writes do nothing more. Reads never report: they answer 0, the empty text or
// an empty array.
#pragma once

#include <type_traits>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"
#include "kit/math/FbxTime.h"

class FbxDiskFile;
class FbxFieldBlock;
class FbxFieldFile;
class FbxFieldValueList;
class FbxField;
class FbxFormatWriter;
class FbxStream;
class FbxEmbeddedFileCallback;
class FbxReferenceManager;
struct FbxFieldContainerState;

// Tick counts in files: file ticks (46,186,158,000 per second) to kit ticks
// (141,120,000 per second) and back; 0 and the two infinities pass unchanged,
// results beyond 64 bits saturate at the infinities.
int64_t FbxToLegacyTime(int64_t pFileTicks);
int64_t FbxFromLegacyTime(int64_t pKitTicks);

// How a caller's room for a decoded array is laid out (see
// FbxFieldContainer::NextArrayInto and NextTriplesInto).
struct FbxArrayRoom {
    // Offered for doubles whose count is a multiple of 3: the room holds
    // vectors of four doubles, one for each three stored.
    bool mSpreadOffered = false;
    bool mSpread = false;
    // May be set by whoever answers the room (not for a spread room): then
    // called with each run of elements once it lies decoded in the room,
    // runs in order, every element in exactly one, all before the read
    // answers. A payload read from its file in pieces is handed over a
    // piece at a time, while the piece is still in the processor's cache.
    void (*mFilled)(void* pContext, void* pElements, size_t pCount) = nullptr;
    void* mFilledContext = nullptr;
};

class FbxFieldContainerImpl {
public:
    virtual ~FbxFieldContainerImpl();
    virtual void SetRecordStart(int pDepth, uint64_t pValue) = 0;
    virtual void SetRecordEnd(int pDepth, uint64_t pValue) = 0;
    virtual void SetRecordValueCount(int pDepth, uint64_t pValue) = 0;
    virtual void SetRecordValueBytes(int pDepth, uint64_t pValue) = 0;
    virtual uint64_t GetRecordStart(int pDepth) const = 0;
    virtual uint64_t GetRecordEnd(int pDepth) const = 0;
    virtual uint64_t GetRecordValueCount(int pDepth) const = 0;
    virtual uint64_t GetRecordValueBytes(int pDepth) const = 0;
    // Bytes of each record header number: 4 or 8.
    virtual int RecordFieldWidth() const = 0;

    static constexpr int kRecordDepths = 200;

    std::unique_ptr<FbxFieldContainerState> mState;

protected:
    FbxFieldContainerImpl();
};

// How often the containers of the calling thread read a file's header and
// opened a file's main section since it started: a test compares them
// around one import.
struct FbxContainerReadCounts {
    int64_t mHeaderReads = 0;
    int64_t mMainSectionOpens = 0;
};

// Record header numbers of 4 bytes (files before 7.5).
class FbxFieldContainerImpl32;
// Record header numbers of 8 bytes (files 7.5 and later).
class FbxFieldContainerImpl64;

class FbxFieldContainer {
public:
    // The status is the caller's and must outlive the container.
    FbxFieldContainer(FbxStatus* pStatus, bool pWideRecords);
    virtual ~FbxFieldContainer();
    // A container made for reading takes the record width the header of the
    // file it opens states (4 bytes before 7.5, 8 from then on) instead of
    // refusing a file of the other width; one open then reads any file.
    void SetRecordWidthFromHeader(bool pOn);
    static FbxContainerReadCounts ReadCounts();
    FbxFieldContainer(const FbxFieldContainer&) = delete;
    FbxFieldContainer& operator=(const FbxFieldContainer&) = delete;

    // ---- opening for reading
    bool OpenFile(const char* pPath, void* pUserData = nullptr, bool pCheckCrc = false, bool pOpenMainSection = true,
                  FbxIOFileHeaderInfo* pHeaderInfo = nullptr);
    // Whether OpenFileOrProjectFolder opens the project in the data folder
    // beside pPath ("<name>.fbd/") rather than the file itself: a real
    // folder is there, not a link (a link there stands for no data folder,
    // as it does for the writers).
    static bool HasProjectFolder(const char* pPath);
    // Opens "Project.txt" of the data folder beside pPath, or "Project.bin"
    // when no text is there, or else the file itself. A project file that is
    // no regular file is refused; the binary one is not tried then.
    bool OpenFileOrProjectFolder(const char* pPath, void* pUserData = nullptr, bool pCheckCrc = false,
                                 bool pOpenMainSection = true, FbxIOFileHeaderInfo* pHeaderInfo = nullptr);
    // Whether the last open of a path (OpenFile, OpenFileOrProjectFolder)
    // failed because no regular file was under it, but a pipe, a device, a
    // folder or the like: it was refused before a byte of it was read, and
    // the status says so ("Unable to open file <path>: not a regular file").
    bool RefusedNotRegularFile() const;
    bool OpenStream(FbxStream* pStream, void* pStreamData, void* pUserData = nullptr, bool pCheckCrc = false,
                    bool pOpenMainSection = true, FbxIOFileHeaderInfo* pHeaderInfo = nullptr);
    bool OpenFileObject(FbxDiskFile* pFile, void* pUserData = nullptr, bool pCheckCrc = false,
                        bool pOpenMainSection = true, FbxIOFileHeaderInfo* pHeaderInfo = nullptr);
    // The block must come from the kit allocator; the container owns it until
    // CloseFile hands it back (or frees it when nobody takes it).
    bool OpenMemoryBuffer(void* pBuffer, size_t pSize, void* pUserData = nullptr, bool pCheckCrc = false,
                          bool pOpenMainSection = true, FbxIOFileHeaderInfo* pHeaderInfo = nullptr);

    // ---- creating for writing
    bool CreateFileAt(const char* pPath, FbxFormatWriter* pWriter, int pVersion, bool pBinary, bool pEncrypted);
    bool CreateStream(FbxStream* pStream, void* pStreamData, FbxFormatWriter* pWriter, int pVersion, bool pBinary,
                      bool pEncrypted);
    bool CreateFile(const char* pPath, FbxFormatWriter* pWriter, bool pBinary, bool pEncrypted,
                    FbxIOFileHeaderInfo* pHeaderInfo);
    bool CreateOnStream(FbxStream* pStream, void* pStreamData, FbxFormatWriter* pWriter, bool pBinary,
                        bool pEncrypted, FbxIOFileHeaderInfo* pHeaderInfo);
    // pBuffer: a block from the kit allocator (the file grows it); take the
    // written file back with CloseFile(&data, &size) and free it with FbxFree.
    bool CreateOnMemory(void* pBuffer, size_t pSize, FbxFormatWriter* pWriter, bool pBinary, bool pEncrypted,
                        FbxIOFileHeaderInfo* pHeaderInfo);
    bool CreateFileAsGiven(const char* pPath, FbxFormatWriter* pWriter, bool pBinary, bool pEncrypted,
                           FbxIOFileHeaderInfo* pHeaderInfo);

    // ---- closing
    bool CloseFile(void** pData = nullptr, size_t* pSize = nullptr);
    // Whether the file being written (or, once closed, the file last
    // written) refused bytes: a full disk, a size limit. When it did, sets
    // the status to what every writer reports then, code 1 with "Out of disk
    // space while writing <file>", and answers true. While the file is
    // open, bytes still in its buffer are not known to be refused yet.
    // When the complete file could not be moved over the file it replaces,
    // the status says why instead: "Unable to create file <file>: <the
    // system's reason>" (a folder of that name, an immutable file, ...).
    bool ReportWriteFailure(FbxStatus& pStatus);
    void ResetFileObject();
    void ResetContainerPaths();
    void HandOverMemoryBlock(void** pData, size_t* pSize);

    // ---- flags and settings
    bool IsBinary() const;
    bool IsEncrypted() const;
    int GetFileVersion() const;
    // Whether the open file stated its version (binary magic, ASCII banner or
    // header extension); a relaxed open of anything else reads as version 1000.
    bool HasStatedVersion() const;
    bool IsVersionAtLeast2000() const;
    void SetVersionAtLeast2000(bool pValue);
    void SetCacheSize(int pKilobytes);
    int GetCacheSize() const;
    void SetFbx7Mode(bool pOn);
    bool IsFbx7Mode() const;
    void SetCompressArrays(bool pOn);
    bool CompressionEnabled() const;
    void SetCompressMinSize(int pBytes);
    int GetCompressMinSize() const;
    void SetCompressLevel(int pLevel);
    int GetCompressLevel() const;
    bool IsWriting() const;
    bool IsByteSwapped() const;
    bool VerifyFileCrc();
    const char* GetFileName() const;
    const char* GetFullPath() const;
    const char* GetFolder() const;
    void* GetUserData() const;
    FbxFormatWriter* GetWriter() const;
    static int SplitFileVersion(int pVersion, int* pMajor, int* pMinor, int* pRevision);
    FbxStatus& GetStatus() const { return *mStatus; }

    // The creation time written into new files; "now" unless a test sets it.
    void SetCreationTime(const FbxLocalDateTime& pTime);
    const FbxLocalDateTime& GetCreationTime() const;
    void SetTCDefinition(int pDefinition);
    int GetTCDefinition() const;
    bool UsesTimeConversion() const;
    void SetEmbeddedFileCallback(FbxEmbeddedFileCallback* pCallback);
    FbxEmbeddedFileCallback* GetEmbeddedFileCallback() const;
    bool HasEmbeddedFileCallback() const;
    bool IsOldLayout() const;
    void SetOldLayout(bool pOld);
    bool HasExtractedMedia() const;

    // The kit's global time-code definition, which new containers start from
    // (0, or 127 for any other value).
    static void SetGlobalTimeCodeDefinition(int pDefinition);
    static int GetGlobalTimeCodeDefinition();
    // Decides whether a writer is one of the FBX writers, which leave the
    // "FlagIOPlugin" mark out of their files; by default every writer is.
    using WriterIsFbxProc = bool (*)(const FbxFormatWriter* pWriter);
    static void SetWriterIsFbxProc(WriterIsFbxProc pProc);

    // ---- file header and header extension
    bool WriteFileMagic();
    void WriteAsciiBanner();
    void WriteBinaryMagic();
    bool WriteHeaderExtension(FbxIOFileHeaderInfo* pHeaderInfo);
    void StartHeaderExtension();
    void WriteHeaderExtensionFields(FbxIOFileHeaderInfo* pHeaderInfo);
    void FinishHeaderExtension();
    bool StartFileBody();
    bool WriteFileStart(FbxIOFileHeaderInfo* pHeaderInfo);
    bool ReadFileHeader(bool pStrict, bool pCheckCrc, bool pOpenMainSection, FbxIOFileHeaderInfo* pHeaderInfo);
    bool ReadBinaryMagic();
    bool ParseAsciiBanner();
    bool ReadHeaderExtension(int64_t* pPosition, FbxIOFileHeaderInfo* pHeaderInfo);

    // ---- sections and footer. One section is open at a time, except that
    // an extra section may be opened while the main one is open for reading:
    // the main section then waits, and closing the extra section brings it
    // back as it was (its block, cursors and password state), unparsed again.
    bool OpenMainSection();
    bool OpenExtraSection(int pExtraIndex);
    int GetExtraSectionCount() const;
    bool OpenSection(int pIndex);
    void CloseSection();
    void ResetSectionState();
    bool AppendSection(bool pReplaceLast);
    // Whether AppendSection could add a section once no section is open: a
    // binary file open for writing, or for reading with writing possible
    // and not enciphered.
    bool CanAppendSection() const;
    int GetSectionIndex() const;
    int GetSectionCount() const;
    int GetSectionVersion() const;
    int GetSectionVersionAt(int pIndex) const;
    int64_t GetSectionStartAt(int pIndex) const;
    bool ReadSectionTable();
    bool StartEncipheredBody();
    bool OpenEncipheredBody();
    bool PutCipherLayer(const uint8_t pKey[16], int pState);
    bool ReadFooterInfo(int64_t pEnd, int64_t* pSectionStart, int* pVersion);
    bool ResetToSingleSection();
    bool WriteFileIdentity();
    bool WriteFooter();
    bool WriteFooterBlock(int64_t pSectionStart, int pVersion);
    bool VerifyFooterCode();
    int PeekFooterCode(uint8_t pCode[16]);
    void ComputeFooterCode(uint8_t pCode[16]) const;
    bool CheckFooterCode(const uint8_t pCode[16], const uint8_t pIdentity[16]) const;
    FbxString FormatCreationTime() const;
    FbxString FormatFooterTime() const;
    void ParseCreationTime(const char* pText);
    static void MixForward(uint8_t pBuffer[16], const char* pKey);
    static void MixBackward(uint8_t pBuffer[16], const char* pKey);

    // ---- field read API: navigation
    void RewindBlock();
    int GetFieldCount() const;
    const char* GetFieldName(int pIndex) const;
    // The place of the field pName finds in the current block (names match
    // whatever the case of their letters), for SelectFieldAt; -1 for none.
    int GetFieldIndex(std::string_view pName) const;
    int CountFieldOccurrences(const char* pName) const;
    bool SelectFieldAt(int pIndex, int pOccurrence);
    // A name's length is counted where the name is written: a name the
    // caller spells out costs no count.
    bool FindField(const char* pName) { return pName && FindField(std::string_view(pName)); }
    bool FindField(std::string_view pName);
    bool FindFieldOccurrence(const char* pName, int pOccurrence) {
        return pName && FindFieldOccurrence(std::string_view(pName), pOccurrence);
    }
    bool FindFieldOccurrence(std::string_view pName, int pOccurrence);
    void CloseField();
    bool FieldHasBlock() const;
    bool EnterBlock();
    void ExitBlock();
    bool HasCurrentBlock() const;

    // ---- field read API: values of the current occurrence
    int GetValueCount() const;
    int GetRemainingValueCount() const;
    char PeekValueType() const;
    char NextChar();
    const char* NextString();
    // As NextString, without a copy where the stored text can be shown as
    // it lies; valid until the next value read or the block left.
    std::string_view NextStringView();
    // Reads the value only when it is a binary text stored as a name with
    // its class mark, as FbxFieldValueList::StoredNameAt gives it.
    bool NextStoredName(std::string_view& pName, std::string_view& pClass);
    bool NextBool();
    int NextInt();
    unsigned NextUInt();
    int64_t NextLong();
    uint64_t NextULong();
    float NextFloat();
    double NextDouble();
    int8_t NextByte();
    uint8_t NextUByte();
    int16_t NextShort();
    uint16_t NextUShort();
    const void* NextRawBytes(int* pSize);
    // Binary files store a time as "L" ticks or "D" seconds, and say which by
    // the letter; text files by their version (ticks from 2001 on).
    FbxTime NextTime();
    void NextTimeSpan(FbxTime& pStart, FbxTime& pStop);
    // The same as kit ticks (141,120,000 per second).
    int64_t NextTimeTicks();
    void NextTimeSpanTicks(int64_t* pStart, int64_t* pStop);
    void NextFloats(float* pValues, int pCount);
    void NextDoubles(double* pValues, int pCount);
    // pCount values read as NextInt reads each (null pValues skips them).
    void NextInts(int* pValues, int pCount);
    void NextFloat3(float* pValues) { NextFloats(pValues, 3); }
    void NextFloat4(float* pValues) { NextFloats(pValues, 4); }
    void NextDouble3(double* pValues) { NextDoubles(pValues, 3); }
    void NextDouble4(double* pValues) { NextDoubles(pValues, 4); }

    // Arrays: the count through pCount; a static empty array (never null)
    // for a missing value or one of another type, which leaves the cursor in
    // place; null when a compressed payload does not inflate. Elements stay
    // valid until the next decode in the same occurrence.
    const double* NextDoubleArray(int* pCount);
    // Arrays whose values could not be decoded (refused as undecodable or
    // as holding other than they state) since the container was made: how
    // many, and the field of the first. Readers report them.
    int GetDroppedArrayCount() const;
    const char* GetFirstDroppedArrayField() const;
    // Sets the reader's status to say so when arrays were dropped, unless
    // it already holds an error or warning of its own.
    void ReportDroppedArrays(FbxStatus& pStatus) const;
    // The same for embedded media: a media folder beside the file that was
    // refused (a link, or not a folder of this user) and where the media
    // went instead, and media whose content decodes to nothing.
    void ReportMediaNotes(FbxStatus& pStatus) const;
    // When a block nested deeper than FbxFieldBlock::kMaxDepth was met since
    // the container was made, sets the status to say so (the code of a
    // corrupted file) and answers true: readers refuse such a file.
    bool ReportNestedTooDeep(FbxStatus& pStatus) const;
    // When the open file has lost bytes since it was opened (another program
    // cut it short while it was read), sets the status to say the file is
    // corrupted, whatever it held, and answers true: readers refuse it.
    bool ReportCutShort(FbxStatus& pStatus) const;
    const float* NextFloatArray(int* pCount);
    const int* NextIntArray(int* pCount);
    const unsigned* NextUIntArray(int* pCount);
    const int64_t* NextLongArray(int* pCount);
    const uint64_t* NextULongArray(int* pCount);
    const bool* NextBoolArray(int* pCount);
    const uint8_t* NextByteArray(int* pCount);
    const int8_t* NextSignedByteArray(int* pCount);
    const int16_t* NextShortArray(int* pCount);
    const uint16_t* NextUShortArray(int* pCount);

    // Arrays decoded straight into the caller's storage, each stored byte
    // touched once: pRoom(count) is asked, once the payload's header checks
    // out, for room for that many packed elements (or null to refuse). The
    // answer is the count read; 0 for a missing, empty or other-type value
    // (the cursor then stays), -1 when the payload does not decode (the room
    // then holds undefined elements). Types: double, float, int, int64_t.
    // pRoom may also take (count, FbxArrayRoom&). The payload is decoded on
    // the calling thread before the call answers.
    template <class T, class Room>
    int NextArrayInto(Room&& pRoom) {
        return NextArrayInto(sizeof(T), LetterOf<T>(), &pRoom, &AskRoom<std::remove_reference_t<Room>>, nullptr);
    }
    // A double array read as NextArrayInto<double> does, but the room may
    // be laid out as vectors of four doubles, one for each three stored, the
    // fourth pW: pRoom(count, room) may set room.mSpread when
    // room.mSpreadOffered and then answers room for count / 3 such vectors,
    // filled in the pass that decodes the payload.
    template <class Room>
    int NextTriplesInto(double pW, Room&& pRoom) {
        return NextArrayInto(sizeof(double), 'd', &pRoom, &AskRoom<std::remove_reference_t<Room>>, &pW);
    }

    // ---- field read API: one-call readers
    char ReadCharField(const char* pName, char pDefault = 0);
    const char* ReadStringField(const char* pName, const char* pDefault = "");
    bool ReadBoolField(const char* pName, bool pDefault = false);
    int ReadIntField(const char* pName, int pDefault = 0);
    unsigned ReadUIntField(const char* pName, unsigned pDefault = 0);
    int64_t ReadLongField(const char* pName, int64_t pDefault = 0);
    uint64_t ReadULongField(const char* pName, uint64_t pDefault = 0);
    float ReadFloatField(const char* pName, float pDefault = 0);
    double ReadDoubleField(const char* pName, double pDefault = 0);
    int8_t ReadByteField(const char* pName, int8_t pDefault = 0);
    uint8_t ReadUByteField(const char* pName, uint8_t pDefault = 0);
    int16_t ReadShortField(const char* pName, int16_t pDefault = 0);
    uint16_t ReadUShortField(const char* pName, uint16_t pDefault = 0);
    FbxTime ReadTimeField(const char* pName);
    void ReadTimeSpanField(const char* pName, FbxTime& pStart, FbxTime& pStop);
    int64_t ReadTimeTicksField(const char* pName);
    void ReadTimeSpanTicksField(const char* pName, int64_t* pStart, int64_t* pStop);
    const void* ReadRawBytesField(const char* pName, int* pSize);
    void ReadFloatsField(const char* pName, float* pValues, const float* pDefaults, int pCount);
    void ReadFloat3Field(const char* pName, float* pValues, const float* pDefaults = nullptr);
    void ReadFloat4Field(const char* pName, float* pValues, const float* pDefaults);
    void ReadDoublesField(const char* pName, double* pValues, const double* pDefaults, int pCount);
    void ReadDouble3Field(const char* pName, double* pValues, const double* pDefaults = nullptr);
    void ReadDouble4Field(const char* pName, double* pValues, const double* pDefaults);

    // ---- field write API
    void StartField(const char* pName);
    void FinishField();
    void StartBlock();
    void FinishBlock();
    void StartObject(const char* pFieldName, const char* pObjectName, const char* pType);
    void FinishObject();

    void PutChar(char pValue);
    void PutString(const char* pValue);
    void PutString(const FbxString& pValue) { PutString(pValue.Buffer()); }
    void PutBool(bool pValue);
    void PutInt(int pValue);
    void PutUInt(unsigned pValue);
    void PutLong(int64_t pValue);
    void PutULong(uint64_t pValue);
    void PutByte(int8_t pValue);
    void PutUByte(uint8_t pValue);
    void PutShort(int16_t pValue);
    void PutUShort(uint16_t pValue);
    void PutFloat(float pValue);
    void PutDouble(double pValue);
    // Sections of version 2000 or less store seconds, later ones ticks.
    void PutTime(const FbxTime& pTime) { PutTimeTicks(pTime.Get()); }
    void PutTimeSpan(const FbxTime& pStart, const FbxTime& pStop) { PutTimeSpanTicks(pStart.Get(), pStop.Get()); }
    // A time given as kit ticks (141,120,000 per second).
    void PutTimeTicks(int64_t pKitTicks);
    void PutTimeSpanTicks(int64_t pStart, int64_t pStop);
    void PutFloats(const float* pValues, int pCount);
    void PutFloat3(const float* pValues) { PutFloats(pValues, 3); }
    void PutFloat4(const float* pValues) { PutFloats(pValues, 4); }
    void PutDoubles(const double* pValues, int pCount);
    void PutDouble3(const double* pValues) { PutDoubles(pValues, 3); }
    void PutDouble4(const double* pValues) { PutDoubles(pValues, 4); }

    void WriteCharField(const char* pName, char pValue);
    void WriteStringField(const char* pName, const char* pValue);
    void WriteStringField(const char* pName, const FbxString& pValue) { WriteStringField(pName, pValue.Buffer()); }
    void WriteBoolField(const char* pName, bool pValue);
    void WriteIntField(const char* pName, int pValue);
    void WriteUIntField(const char* pName, unsigned pValue);
    void WriteLongField(const char* pName, int64_t pValue);
    void WriteULongField(const char* pName, uint64_t pValue);
    void WriteByteField(const char* pName, int8_t pValue);
    void WriteUByteField(const char* pName, uint8_t pValue);
    void WriteShortField(const char* pName, int16_t pValue);
    void WriteUShortField(const char* pName, uint16_t pValue);
    void WriteFloatField(const char* pName, float pValue);
    void WriteDoubleField(const char* pName, double pValue);
    void WriteTimeField(const char* pName, const FbxTime& pTime) { WriteTimeTicksField(pName, pTime.Get()); }
    void WriteTimeSpanField(const char* pName, const FbxTime& pStart, const FbxTime& pStop) {
        WriteTimeSpanTicksField(pName, pStart.Get(), pStop.Get());
    }
    void WriteTimeTicksField(const char* pName, int64_t pKitTicks);
    void WriteTimeSpanTicksField(const char* pName, int64_t pStart, int64_t pStop);
    void WriteFloatsField(const char* pName, const float* pValues, int pCount);
    void WriteFloat3Field(const char* pName, const float* pValues) { WriteFloatsField(pName, pValues, 3); }
    void WriteFloat4Field(const char* pName, const float* pValues) { WriteFloatsField(pName, pValues, 4); }
    void WriteDoublesField(const char* pName, const double* pValues, int pCount);
    void WriteDouble3Field(const char* pName, const double* pValues) { WriteDoublesField(pName, pValues, 3); }
    void WriteDouble4Field(const char* pName, const double* pValues) { WriteDoublesField(pName, pValues, 4); }

    // Arrays: pItemCount items of pElementsPerItem elements, the first at
    // pValues, each next pStride bytes further (0: packed). FBX 7 files only.
    void PutDoubleArray(int64_t pItemCount, const double* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutFloatArray(int64_t pItemCount, const float* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutIntArray(int64_t pItemCount, const int* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutUIntArray(int64_t pItemCount, const unsigned* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutLongArray(int64_t pItemCount, const int64_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutULongArray(int64_t pItemCount, const uint64_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutBoolArray(int64_t pItemCount, const bool* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutByteArray(int64_t pItemCount, const uint8_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutSignedByteArray(int64_t pItemCount, const int8_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutShortArray(int64_t pItemCount, const int16_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);
    void PutUShortArray(int64_t pItemCount, const uint16_t* pValues, int pElementsPerItem = 1, size_t pStride = 0);

    int MaxRawBytes() const;
    void PutRawBytes(const void* pBytes, int pLength);
    void WriteRawBytesField(const char* pName, const void* pBytes, int pLength);
    void WriteComment(const char* pText);

    // ---- embedded media and media folders. Extracted files go into the
    // media folder (by default "<file>.fbm/" beside the file) or, when no
    // media folder takes them, a folder made for this container in the
    // temporary folder, under a safe form of their stored name (a second
    // content under the same name gets a suffix: "name-2.ext"). A file is
    // never written through a link, nor over one in the temporary folder,
    // and never in or below a media folder that is a link or not a folder
    // of this user: files are made relative to their folder held open, each
    // step from the media folder down opened without following a link. A
    // media folder beside the file is made when a first file goes into it;
    // when a link or another user's folder stands there, the media go to the
    // folder made for this container, and ReportMediaNotes says so (as it
    // does for a numbered sub-folder that cannot be used). A content with a
    // piece that gives no bytes (not Base64, or empty) is skipped before any
    // folder is made for it, and noted too.
    bool WriteEmbeddedFile(const char* pMediaPath, const char* pAlternatePath, void* pCallbackData = nullptr);
    bool ExtractEmbeddedFile(FbxString& pMediaPath, FbxString& pRelativePath, const char* pTargetFolder,
                             bool* pWrittenNow, void* pCallbackData = nullptr);
    void SetReferenceManager(FbxReferenceManager* pManager);
    FbxReferenceManager* GetReferenceManager() const;
    void SetMediaFolder(const char* pFolder);
    const char* GetMediaFolderPath() const;
    const char* GetMediaFolder(bool pCreate, const char* pName = nullptr);
    const char* GetTemplateMediaFolder(const char* pDottedName, bool pCreate);
    bool PrepareMediaFolder(FbxReferenceManager* pManager, FbxString& pOut, const char* pName);
    const char* MakeDataFolder(bool pCreate);
    const char* CreateDirectoryFor(bool pCreate, const char* pExtension);
    const char* MakeAbsolutePath(const char* pName);
    const char* MakeRelativePath(const char* pFilePath);
    const char* MakeRelativeFolderPath(const char* pPath);
    const char* MakeTemporaryFileName(const char* pPath);
    bool ReplaceWithTemporaryFile(const char* pTarget, char* pMessage = nullptr, size_t pMessageSize = 0);
    bool ResolveProjectMediaFolder(const char* pProjectPath, FbxString& pOut);
    bool UseMediaFolder(const char* pFolder, FbxString& pOut);
    bool UseMediaFolderBesideFile(FbxString& pOut);
    static FbxString MediaFolderHashText(const char* pText);
    static void AppendSlash(FbxString& pPath);

    // ---- password lock: a scrambled password at the top of the main
    // section holds readers until they give the same text. It only asks the
    // reader to say the password: the scrambler is in every reader, so the
    // lock protects nothing.
    bool WritePasswordField(const char* pPassword);
    void ReadPasswordField();
    bool IsPasswordLocked() const;
    bool UnlockWithPassword(const char* pPassword);
    // The stored form keeps every byte with its length, zeros included, so
    // that any password unlocks again.
    static std::string ScramblePassword(std::string_view pPassword);
    static std::string UnscramblePassword(std::string_view pStored);

    // ---- for the parts of the format built on this object
    FbxFieldContainerImpl& Impl() { return *mImpl; }
    FbxFieldBlock* CurrentBlock() const;
    FbxFieldValueList* CurrentValueList() const;
    template <class T>
    static constexpr char LetterOf() {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "arrays into storage hold 4- or 8-byte elements");
        if constexpr (std::is_same_v<T, double>) return 'd';
        else if constexpr (std::is_same_v<T, float>) return 'f';
        else if constexpr (std::is_same_v<T, int>) return 'i';
        else return 'l';
    }
    // A room callback of either form, asked through one entry.
    template <class Room>
    static void* AskRoom(void* pContext, int pCount, FbxArrayRoom* pRoom) {
        if constexpr (std::is_invocable_v<Room, int, FbxArrayRoom&>) return (*static_cast<Room*>(pContext))(pCount, *pRoom);
        else return (*static_cast<Room*>(pContext))(pCount);
    }
    // pSpreadW: the fourth double of spread vectors (doubles only).
    int NextArrayInto(size_t pElementSize, char pLetter, void* pContext, void* (*pRoom)(void*, int, FbxArrayRoom*),
                      const double* pSpreadW = nullptr);
    FbxFieldFile* TopFile() const;

private:
    // Gives the container records of the other width, keeping its state.
    void UseRecordWidth(bool pWide);
    // Closes the extra section opened beside the main one, which is current
    // again as it was.
    void BringBackWaitingMain();
    bool OpenCommon(bool pOpened, const FbxString& pFailureText, bool pStrict, bool pCheckCrc, bool pOpenMainSection,
                    FbxIOFileHeaderInfo* pHeaderInfo);
    void PrepareCreate(FbxFormatWriter* pWriter, int pVersion, bool pBinary, bool pEncrypted);
    bool FinishCreate(bool pOpened, FbxIOFileHeaderInfo* pHeaderInfo);
    void SetPaths(const char* pPath);
    void BufferWrites();
    void FinishOpenSection();
    bool ReplaceOnClose();
    template <class T>
    const T* NextArray(char pLetter, int* pCount);
    void NoteDroppedArray();
    template <class T>
    void PutArray(int64_t pItemCount, const T* pValues, int pElementsPerItem, size_t pStride);
    void CloseFieldAfterWrite();
    bool CopyIntoRawValue(FbxDiskFile& pSource, size_t pSize);
    bool MakeUniqueExtractionPath(const FbxString& pFolder, const FbxString& pName, FbxString& pOut, bool pCreate);
    enum class RawWrite { eWritten, eNameTaken, eFailed };
    RawWrite WriteRawValuesTo(const FbxString& pPath, bool pReplace);
    // Writes the current field's raw values into the folder under the name,
    // or the name with a suffix from pFirstSuffix on (2 for "name-2.ext")
    // while a name is taken; false when the folder cannot take them.
    bool WriteMediaInto(const FbxString& pFolder, const FbxString& pName, int pFirstSuffix, FbxString& pTarget);
    const FbxString& PrivateMediaFolder();
    bool WriteGuard() const;

    FbxStatus* mStatus;
    std::unique_ptr<FbxFieldContainerImpl> mImpl;
};

// Lifecycle of the container: construction, open and create variants, close,
// settings.
#include "fbxformat/container/FbxFieldContainer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

#include "fbxformat/container/FbxFieldContainerState.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "kit/io/FbxPath.h"

namespace {
// Each container copies this number when it is constructed, so a later change reaches containers
// made afterwards and leaves existing ones as they are. UsesTimeConversion compares the copy with
// 127.
int gGlobalTimeCodeDefinition = 127;
// While this is null, WriterIsFbx counts every writer as an FBX writer.
FbxFieldContainer::WriterIsFbxProc gWriterIsFbx = nullptr;

// The start, end, value count and value byte count of the open record at each nesting depth, held
// in the integer width the records have in the file. Setters cut the 64-bit argument to Cell, so
// with 32-bit cells a position or size has to lie below 4 GiB to come back unchanged.
template <class Cell>
class RecordTable : public FbxFieldContainerImpl {
public:
    void SetRecordStart(int d, uint64_t v) override { mCells[Slot(d)].start = static_cast<Cell>(v); }
    void SetRecordEnd(int d, uint64_t v) override { mCells[Slot(d)].end = static_cast<Cell>(v); }
    void SetRecordValueCount(int d, uint64_t v) override { mCells[Slot(d)].count = static_cast<Cell>(v); }
    void SetRecordValueBytes(int d, uint64_t v) override { mCells[Slot(d)].bytes = static_cast<Cell>(v); }
    uint64_t GetRecordStart(int d) const override { return mCells[Slot(d)].start; }
    uint64_t GetRecordEnd(int d) const override { return mCells[Slot(d)].end; }
    uint64_t GetRecordValueCount(int d) const override { return mCells[Slot(d)].count; }
    uint64_t GetRecordValueBytes(int d) const override { return mCells[Slot(d)].bytes; }
    // 4 for the narrow table and 8 for the wide one, so that code working through the base class
    // can tell which record layout it is dealing with.
    int RecordFieldWidth() const override { return static_cast<int>(sizeof(Cell)); }

private:
    // The writers refuse deeper nesting before they get here; the clamp keeps
    // a slip from writing outside the table.
    static size_t Slot(int pDepth) { return static_cast<size_t>(std::clamp(pDepth, 0, kRecordDepths - 1)); }
    struct Cells {
        Cell start = 0, end = 0, count = 0, bytes = 0;
    };
    Cells mCells[kRecordDepths];
};

// The time written files are stamped with: now, in local time; or, when the
// environment sets SOURCE_DATE_EPOCH (seconds since 1970, as reproducible
// builds do), that moment in UTC, so that the same scene gives the same bytes.
FbxLocalDateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    // An unset or empty variable gives -1, which the test below turns down, so local time is used.
    const long long epoch = fixed && *fixed ? std::strtoll(fixed, &end, 10) : -1;
    // The whole text must be a number: "1700000000" is taken, while "1700000000x" leaves end on
    // the x and falls back to the local clock, as a negative number does.
    if (epoch >= 0 && end && *end == 0) {
        seconds = static_cast<std::time_t>(epoch);
        // The clock value is replaced too, since the milliseconds below are taken from it: a fixed
        // moment is a whole second and gives 0, where the real clock would make two runs differ.
        now = system_clock::from_time_t(seconds);
#ifdef _WIN32
        gmtime_s(&local, &seconds);
#else
        gmtime_r(&seconds, &local);
#endif
    } else {
#ifdef _WIN32
        localtime_s(&local, &seconds);
#else
        localtime_r(&seconds, &local);
#endif
    }
    FbxLocalDateTime time;
    // The C library counts years from 1900 and months from 0: March 2024 arrives as 124 and 2, and
    // is stored as 2024 and 3.
    time.mYear = local.tm_year + 1900;
    time.mMonth = local.tm_mon + 1;
    time.mDay = local.tm_mday;
    time.mHour = local.tm_hour;
    time.mMinute = local.tm_min;
    time.mSecond = local.tm_sec;
    time.mMillisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return time;
}

// Computes pA * pB + pC and returns false when either step leaves the 64-bit range. It does no
// clamping itself: on false pResult is not usable, and the caller picks the infinity of the right
// sign.
bool SaturatingMultiplyAdd(int64_t pA, int64_t pB, int64_t pC, int64_t& pResult) {
    int64_t product;
    if (__builtin_mul_overflow(pA, pB, &product) || __builtin_add_overflow(product, pC, &pResult)) return false;
    return true;
}

// The largest 64-bit value and its negative stand for endless times. Both conversions pass them
// through unscaled, so they survive a round trip.
constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max();
// The two clocks share no whole ratio: one kit tick is about 327.28 file ticks. Both conversions
// therefore split off whole seconds, which convert exactly, and scale just the remainder.
constexpr int64_t kFileTicksPerSecond = 46186158000;
constexpr int64_t kKitTicksPerSecond = 141120000;
}  // namespace

// ---- versions and times

int64_t FbxToLegacyTime(int64_t pFileTicks) {
    // Zero and the two infinities are the same in both clocks; scaling an infinity would turn it
    // into an ordinary time.
    if (pFileTicks == 0 || pFileTicks == kInfinity || pFileTicks == -kInfinity) return pFileTicks;
    // The smallest 64-bit value lies one below the negative infinity and is folded into it, so one
    // value stands for that end.
    if (pFileTicks == std::numeric_limits<int64_t>::min()) return -kInfinity;
    // Whole seconds rounded toward minus infinity, then the rest of a second,
    // rounded to the nearest kit tick.
    int64_t seconds = pFileTicks / kFileTicksPerSecond;
    int64_t rest = pFileTicks % kFileTicksPerSecond;
    // C++ division rounds toward zero, so a negative time leaves a negative rest. Moving one
    // second over makes the rest positive and lets one rounding rule serve both signs: -1 becomes
    // second -1 with rest 46186157999, which rounds up to a full second and gives 0.
    if (rest < 0) {
        rest += kFileTicksPerSecond;
        --seconds;
    }
    int64_t result;
    // Both rates are divided by 1000 here, which keeps the product of a rest below one second far
    // inside 64 bits. 164 is about half a kit tick in file ticks: a rest of 163 gives 0 and a rest
    // of 164 gives 1.
    if (!SaturatingMultiplyAdd(seconds, kKitTicksPerSecond, (rest + 164) * 141120 / 46186158, result))
        return seconds < 0 ? -kInfinity : kInfinity;
    return result;
}

// The way back, from kit ticks to file ticks. It works on the magnitude and puts the sign back
// last, so t and -t give opposite results. The rest is cut, not rounded: 1 kit tick gives 327,
// which FbxToLegacyTime rounds back to 1.
int64_t FbxFromLegacyTime(int64_t pKitTicks) {
    if (pKitTicks == 0 || pKitTicks == kInfinity || pKitTicks == -kInfinity) return pKitTicks;
    // This has to come before the magnitude is taken, because the smallest 64-bit value has no
    // positive counterpart and negating it would overflow.
    if (pKitTicks == std::numeric_limits<int64_t>::min()) return -kInfinity;
    const int64_t magnitude = pKitTicks < 0 ? -pKitTicks : pKitTicks;
    const int64_t seconds = magnitude / kKitTicksPerSecond;
    const int64_t rest = magnitude % kKitTicksPerSecond;
    int64_t result;
    // File ticks are the finer unit, so long times do not fit: from about 199.7 million seconds on
    // the product overflows and the time becomes infinite, with its sign restored below.
    if (!SaturatingMultiplyAdd(seconds, kFileTicksPerSecond, rest * 46186158 / 141120, result)) result = kInfinity;
    return pKitTicks < 0 ? -result : result;
}

// ---- implementation objects

FbxFieldContainerImpl::FbxFieldContainerImpl() : mState(std::make_unique<FbxFieldContainerState>()) {}
// Defined here, where the state's header is included: the unique_ptr that holds the state needs
// the complete type to delete it.
FbxFieldContainerImpl::~FbxFieldContainerImpl() = default;

// The two record widths as concrete types. The container holds one of them through the base class
// and can exchange it in UseRecordWidth.
class FbxFieldContainerImpl32 final : public RecordTable<uint32_t> {};
class FbxFieldContainerImpl64 final : public RecordTable<uint64_t> {};

// ---- construction

FbxFieldContainer::FbxFieldContainer(FbxStatus* pStatus, bool pWideRecords) : mStatus(pStatus) {
    mStatus->SetCode(FbxStatus::eSuccess);
    if (pWideRecords)
        mImpl = std::make_unique<FbxFieldContainerImpl64>();
    else
        mImpl = std::make_unique<FbxFieldContainerImpl32>();
    FbxFieldContainerState& s = *mImpl->mState;
    // The container and its state report into the same caller-supplied status object, so it has to
    // outlive the container.
    s.status = pStatus;
    s.wide = pWideRecords;
    s.tcDefinition = gGlobalTimeCodeDefinition;
    ResetContainerPaths();
}

// Closing here also completes a file still being written: its end records, the flush and the move
// over an existing file all happen in CloseFile.
FbxFieldContainer::~FbxFieldContainer() { CloseFile(); }

void FbxFieldContainer::SetRecordWidthFromHeader(bool pOn) { mImpl->mState->widthFromHeader = pOn; }

// Swaps the record table for one of the other width while the rest of the container's state
// carries on. The positions held in the old table are not copied and the new one starts at zero,
// so this belongs at a point where no record is open.
void FbxFieldContainer::UseRecordWidth(bool pWide) {
    if (mImpl->mState->wide == pWide) return;
    std::unique_ptr<FbxFieldContainerImpl> other;
    if (pWide)
        other = std::make_unique<FbxFieldContainerImpl64>();
    else
        other = std::make_unique<FbxFieldContainerImpl32>();
    // The state object itself stays where it is, so references to it remain good. References to
    // the old *mImpl do not, and between this line and the last one mImpl has no state at all.
    other->mState = std::move(mImpl->mState);
    other->mState->wide = pWide;
    mImpl = std::move(other);
}

// The counts are kept per thread: the caller sees what its own thread has added.
FbxContainerReadCounts FbxFieldContainer::ReadCounts() { return fbxcontainer_detail::tReadCounts; }

// Any nonzero argument is stored as 127, so the getter returns 127 or 0 and not the number passed
// in.
void FbxFieldContainer::SetGlobalTimeCodeDefinition(int pDefinition) { gGlobalTimeCodeDefinition = pDefinition ? 127 : 0; }
int FbxFieldContainer::GetGlobalTimeCodeDefinition() { return gGlobalTimeCodeDefinition; }
void FbxFieldContainer::SetWriterIsFbxProc(WriterIsFbxProc pProc) { gWriterIsFbx = pProc; }

// Null after construction and after a close, until the next open or create makes a file object.
FbxFieldFile* FbxFieldContainer::TopFile() const { return mImpl->mState->topFile.get(); }

// ---- paths

void FbxFieldContainer::SetPaths(const char* pPath) {
    FbxFieldContainerState& s = *mImpl->mState;
    s.pathAsGiven = pPath;
    s.folder = FbxPathUtils::GetFolderName(pPath);
    s.fileName = FbxPathUtils::GetFileName(pPath);
    // A bare file name has no folder to join, so it is used as it is and resolves against the
    // current directory.
    s.fullPath = s.folder.IsEmpty() ? s.fileName : FbxPathUtils::Bind(s.folder, s.fileName);
}

namespace {
// The data folder of a file: its path with the extension replaced by ".fbd".
FbxString DataFolderOf(const char* pPath) {
    FbxString folder = FbxPathUtils::ChangeExtension(pPath, ".fbd");
    // The empty test comes first, because the last character is looked up at length - 1.
    // "scene.fbx" gives "scene.fbd/", and a result that already ends in either kind of slash gets
    // no second one.
    if (folder.IsEmpty() || (folder[folder.GetLen() - 1] != '/' && folder[folder.GetLen() - 1] != '\\')) folder += '/';
    return folder;
}

// What the status says of a path that did not open for reading.
FbxString OpenFailureText(const FbxString& pPath, bool pNotRegularFile) {
    return FbxString::Format(pNotRegularFile ? "Unable to open file %s: not a regular file" : "Unable to open file %s",
                             pPath.Buffer());
}
}  // namespace

// ---- opening

bool FbxFieldContainer::OpenCommon(bool pOpened, const FbxString& pFailureText, bool pStrict, bool pCheckCrc,
                                   bool pOpenMainSection, FbxIOFileHeaderInfo* pHeaderInfo) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!pOpened) {
        // The finished text goes through "%s" because it can hold a path, and a percent sign in a
        // path would otherwise be read as a format. It is a separate string from the state's
        // paths, which the reset on the next line clears.
        mStatus->SetCode(FbxStatus::eFailure, "%s", pFailureText.Buffer());
        ResetContainerPaths();
        return false;
    }
    // A file that opened but has no acceptable header is closed again and its paths are cleared,
    // so a failed open leaves the container without a file.
    if (!ReadFileHeader(pStrict, pCheckCrc, pOpenMainSection, pHeaderInfo)) {
        s.topFile->Close();
        ResetContainerPaths();
        return false;
    }
    return true;
}

// Opens a single file for reading. Unlike the other open variants it passes false for pStrict to
// the header reading.
bool FbxFieldContainer::OpenFile(const char* pPath, void* pUserData, bool pCheckCrc, bool pOpenMainSection,
                                 FbxIOFileHeaderInfo* pHeaderInfo) {
    // The reset comes first: it closes the previous file, clears the old paths and supplies the
    // closed file object that OpenPath is called on. For that reason pPath must not point into
    // this container's own strings, such as the result of GetFullPath.
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    SetPaths(pPath);
    s.userData = pUserData;
    s.writer = nullptr;
    s.openMode = 0;
    const bool opened = s.topFile->OpenPath(s.fullPath, FbxFile::eReadOnly, true, s.cacheSize);
    // Stored in the state because OpenCommon drops the file object on failure. ResetContainerPaths
    // leaves this flag alone, so RefusedNotRegularFile can still answer after a failed open; the
    // next ResetFileObject clears it.
    s.notRegularFile = !opened && s.topFile->GetOpenResult() == FbxReadOpen::eNotRegularFile;
    return OpenCommon(opened, OpenFailureText(s.fullPath, s.notRegularFile), false, pCheckCrc, pOpenMainSection,
                      pHeaderInfo);
}

bool FbxFieldContainer::RefusedNotRegularFile() const { return mImpl->mState->notRegularFile; }

bool FbxFieldContainer::HasProjectFolder(const char* pPath) {
    // The name itself, a link not followed (no slash after it).
    return FbxPathKindOf(FbxPathUtils::ChangeExtension(pPath, ".fbd")) == FbxPathKind::eFolder;
}

// Prefers a project folder beside the named file to the file itself. For "scene.fbx" with a folder
// "scene.fbd" it tries "scene.fbd/Project.txt", then "scene.fbd/Project.bin"; without the folder
// it opens "scene.fbx".
bool FbxFieldContainer::OpenFileOrProjectFolder(const char* pPath, void* pUserData, bool pCheckCrc,
                                                bool pOpenMainSection, FbxIOFileHeaderInfo* pHeaderInfo) {
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    s.userData = pUserData;
    s.writer = nullptr;
    s.openMode = 0;
    const FbxString dataFolder = DataFolderOf(pPath);
    bool opened;
    if (HasProjectFolder(pPath)) {
        s.pathAsGiven = pPath;
        s.folder = dataFolder;
        s.fileName = "Project";
        s.fullPath = dataFolder + "Project.txt";
        opened = s.topFile->OpenPath(s.fullPath, FbxFile::eReadOnly, true, s.cacheSize);
        // The binary project is a fallback for a text project that did not open. When the text
        // name exists but is not a regular file the search stops, and fullPath still names the
        // entry that the error message is about.
        if (!opened && s.topFile->GetOpenResult() != FbxReadOpen::eNotRegularFile) {
            s.fullPath = dataFolder + "Project.bin";
            opened = s.topFile->OpenPath(s.fullPath, FbxFile::eReadOnly, true, s.cacheSize);
        }
    } else {
        SetPaths(pPath);
        // Overrides the joined path from SetPaths: here the caller's spelling is what gets opened.
        s.fullPath = pPath;
        opened = s.topFile->OpenPath(s.fullPath, FbxFile::eReadOnly, true, s.cacheSize);
    }
    s.notRegularFile = !opened && s.topFile->GetOpenResult() == FbxReadOpen::eNotRegularFile;
    return OpenCommon(opened, OpenFailureText(s.fullPath, s.notRegularFile), true, pCheckCrc, pOpenMainSection,
                      pHeaderInfo);
}

bool FbxFieldContainer::OpenStream(FbxStream* pStream, void* pStreamData, void* pUserData, bool pCheckCrc,
                                   bool pOpenMainSection, FbxIOFileHeaderInfo* pHeaderInfo) {
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    s.userData = pUserData;
    s.writer = nullptr;
    s.openMode = 0;
    const bool opened = s.topFile->OpenOnStream(pStream, pStreamData, "rb");
    return OpenCommon(opened,
                      FbxString::Format("Unable to open stream %p with data %p", static_cast<void*>(pStream), pStreamData),
                      true, pCheckCrc, pOpenMainSection, pHeaderInfo);
}

bool FbxFieldContainer::OpenFileObject(FbxDiskFile* pFile, void* pUserData, bool pCheckCrc, bool pOpenMainSection,
                                       FbxIOFileHeaderInfo* pHeaderInfo) {
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    // The null check follows the reset, so a null file object still closes whatever was open
    // before.
    if (!pFile) {
        mStatus->SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    SetPaths(pFile->GetFilePathName());
    s.fullPath = pFile->GetFilePathName();
    s.userData = pUserData;
    s.writer = nullptr;
    // The mode of the attached file decides how it is treated later: 0 for reading, 1 for writing
    // and 2 for both. CloseFile flushes and checks for write errors in mode 1.
    switch (pFile->GetFileMode()) {
    case FbxFile::eReadOnly: s.openMode = 0; break;
    case FbxFile::eCreateWriteOnly:
    case FbxFile::eCreateAppend: s.openMode = 1; break;
    case FbxFile::eCreateReadWrite: s.openMode = 2; break;
    default:
        mStatus->SetCode(FbxStatus::eFailure);
        ResetContainerPaths();
        return false;
    }
    // Attaching does not open anything, so the caller's file must already be open itself.
    const bool opened = s.topFile->AttachFileObject(pFile) && pFile->IsOpen();
    s.notRegularFile = !opened && pFile->GetOpenResult() == FbxReadOpen::eNotRegularFile;
    return OpenCommon(opened, OpenFailureText(s.fullPath, s.notRegularFile), true, pCheckCrc, pOpenMainSection,
                      pHeaderInfo);
}

bool FbxFieldContainer::OpenMemoryBuffer(void* pBuffer, size_t pSize, void* pUserData, bool pCheckCrc,
                                         bool pOpenMainSection, FbxIOFileHeaderInfo* pHeaderInfo) {
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    // A memory block has no path, so the data folder is derived from an empty one.
    s.folder = DataFolderOf("");
    s.userData = pUserData;
    s.writer = nullptr;
    s.openMode = 2;
    const bool opened = s.topFile->OpenMemory(pBuffer, pSize);
    return OpenCommon(opened, FbxString::Format("Unable to open file %s", ""), true, pCheckCrc, pOpenMainSection,
                      pHeaderInfo);
}

// ---- creating

void FbxFieldContainer::PrepareCreate(FbxFormatWriter* pWriter, int pVersion, bool pBinary, bool pEncrypted) {
    // This must precede the assignments below: the reset puts binary, encrypted, fileVersion and
    // openMode back to their defaults and would wipe out what the new file needs.
    ResetFileObject();
    FbxFieldContainerState& s = *mImpl->mState;
    // A time given through SetCreationTime applies to every later file of this container;
    // otherwise each create takes the time anew.
    s.creationTime = s.creationTimeFixed ? s.fixedCreationTime : Now();
    s.binary = pBinary;
    // Encryption exists for the binary form alone; a request for an encrypted text file gives a
    // plain one.
    s.encrypted = pBinary && pEncrypted;
    // The zero replaces the configured size, and neither reset restores it: it holds until
    // SetCacheSize is called again.
    if (s.encrypted) s.cacheSize = 0;
    s.fileVersion = NormalizeFileVersion(pVersion);
    s.userData = nullptr;
    s.writer = pWriter;
    s.openMode = 1;
    // Failure notes of the previous file are dropped here and not at close, so ReportWriteFailure
    // can still be asked once that file is closed.
    s.writeFailed = false;
    s.failedWritePath.Clear();
    s.replaceFailure.Clear();
}

namespace {
// Compares without regard to case: "a.FBX" and "a.tmp" keep their names, while "scene.v2" becomes
// "scene.v2.fbx".
bool ExtensionKept(const char* pPath) {
    const FbxString extension = FbxPathUtils::GetExtensionName(pPath);
    return extension.CompareNoCase("fbx") == 0 || extension.CompareNoCase("tmp") == 0;
}

FbxString TemporaryNameBeside(const FbxString& pPath) {
    // The name is the full target name with eight random hex digits, such as
    // "out.fbx.1a2b3c4d.part". Lying in the same folder, it can be moved over the target by a
    // rename, and two writers of one target are unlikely to meet.
    std::random_device random;
    return pPath + FbxString::Format(".%08x.part", static_cast<unsigned>(random()));
}
}  // namespace

bool FbxFieldContainer::CreateFileAt(const char* pPath, FbxFormatWriter* pWriter, int pVersion, bool pBinary,
                                     bool pEncrypted) {
    PrepareCreate(pWriter, pVersion, pBinary, pEncrypted);
    FbxFieldContainerState& s = *mImpl->mState;
    FbxString path(pPath);
    if (!ExtensionKept(path)) path += ".fbx";
    s.pathAsGiven = path;
    s.folder = FbxPathUtils::GetFolderName(path);
    s.fileName = FbxPathUtils::GetFileName(pPath);
    s.fullPath = path;
    // An existing file (and its data folder) goes only when the new one is
    // complete: the new file is written beside it and moved over it at close.
    FbxString target = path;
    // A link under the data folder's name counts too: it goes (as itself,
    // never what it points at) when the new file is in place.
    const FbxPathKind dataFolder = FbxPathKindOf(FbxPathUtils::ChangeExtension(path, ".fbd"));
    // With nothing in the way the file is written straight under its own name, and the empty
    // replaceTemporary tells ReplaceOnClose that there is nothing to move.
    if (FbxPathUtils::Exist(path) || dataFolder == FbxPathKind::eFolder || dataFolder == FbxPathKind::eLink) {
        s.replaceTarget = path;
        s.replaceTemporary = TemporaryNameBeside(path);
        target = s.replaceTemporary;
    }
    if (!s.topFile->OpenPath(target, FbxFile::eCreateReadWrite, true, s.cacheSize)) {
        // The message names the file the caller asked for, not the temporary one, and is set
        // before the reset clears fullPath.
        mStatus->SetCode(FbxStatus::eFailure, "Unable to create file %s", s.fullPath.Buffer());
        // No temporary file was opened, so its name is forgotten before ResetContainerPaths, which
        // would otherwise try to delete it.
        s.replaceTarget.Clear();
        s.replaceTemporary.Clear();
        ResetContainerPaths();
        return false;
    }
    // The new file is the old one's successor: a private or read-only file
    // stays so. Set before a byte is written.
    if (!s.replaceTemporary.IsEmpty()) FbxCopyPermissions(path, s.replaceTemporary);
    BufferWrites();
    return true;
}

bool FbxFieldContainer::CreateStream(FbxStream* pStream, void* pStreamData, FbxFormatWriter* pWriter, int pVersion,
                                     bool pBinary, bool pEncrypted) {
    PrepareCreate(pWriter, pVersion, pBinary, pEncrypted);
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.topFile->OpenOnStream(pStream, pStreamData, pBinary ? "w+b" : "w+t")) {
        mStatus->SetCode(FbxStatus::eFailure, "Unable to create file %s", "");
        ResetContainerPaths();
        return false;
    }
    BufferWrites();
    return true;
}

// The common end of the create variants: magic, header extension and start of the body, in file
// order, stopping at the first step that fails. It does not close the file on failure; that is
// left to CloseFile, which deletes a temporary file when the state is not clean.
bool FbxFieldContainer::FinishCreate(bool pOpened, FbxIOFileHeaderInfo* pHeaderInfo) {
    if (!pOpened) return false;
    if (!WriteFileMagic() || !WriteHeaderExtension(pHeaderInfo) || !StartFileBody()) return false;
    // The steps may all return true while one of them has left an error in the status, so the
    // status has the last word.
    return mStatus->GetCode() == FbxStatus::eSuccess;
}

bool FbxFieldContainer::CreateFile(const char* pPath, FbxFormatWriter* pWriter, bool pBinary, bool pEncrypted,
                                   FbxIOFileHeaderInfo* pHeaderInfo) {
    const int version = pHeaderInfo ? pHeaderInfo->mFileVersion : 0;
    return FinishCreate(CreateFileAt(pPath, pWriter, version, pBinary, pEncrypted), pHeaderInfo);
}

bool FbxFieldContainer::CreateOnStream(FbxStream* pStream, void* pStreamData, FbxFormatWriter* pWriter, bool pBinary,
                                       bool pEncrypted, FbxIOFileHeaderInfo* pHeaderInfo) {
    const int version = pHeaderInfo ? pHeaderInfo->mFileVersion : 0;
    return FinishCreate(CreateStream(pStream, pStreamData, pWriter, version, pBinary, pEncrypted), pHeaderInfo);
}

bool FbxFieldContainer::CreateOnMemory(void* pBuffer, size_t pSize, FbxFormatWriter* pWriter, bool pBinary,
                                       bool pEncrypted, FbxIOFileHeaderInfo* pHeaderInfo) {
    // Without header info this variant and CreateFileAsGiven ask for version 7700, whereas
    // CreateFile and CreateOnStream pass 0 to NormalizeFileVersion.
    PrepareCreate(pWriter, pHeaderInfo ? pHeaderInfo->mFileVersion : 7700, pBinary, pEncrypted);
    FbxFieldContainerState& s = *mImpl->mState;
    // The caller gets back the version really used, which can differ from the one asked for.
    // PrepareCreate has to run first, as it computes that version.
    if (pHeaderInfo) pHeaderInfo->mFileVersion = s.fileVersion;
    // The block only lends its storage: the new file starts empty in it.
    (void)pSize;
    return FinishCreate(s.topFile->OpenMemory(pBuffer, 0), pHeaderInfo);
}

// Writes directly to the given name: no ".fbx" is added and no temporary file protects an existing
// one, unlike CreateFileAt.
bool FbxFieldContainer::CreateFileAsGiven(const char* pPath, FbxFormatWriter* pWriter, bool pBinary, bool pEncrypted,
                                          FbxIOFileHeaderInfo* pHeaderInfo) {
    PrepareCreate(pWriter, pHeaderInfo ? pHeaderInfo->mFileVersion : 7700, pBinary, pEncrypted);
    FbxFieldContainerState& s = *mImpl->mState;
    if (pHeaderInfo) pHeaderInfo->mFileVersion = s.fileVersion;
    SetPaths(pPath);
    const bool opened = s.topFile->OpenPath(s.fullPath, FbxFile::eCreateReadWrite, true, s.cacheSize);
    if (opened) BufferWrites();
    return FinishCreate(opened, pHeaderInfo);
}

// Record headers are patched right behind the writing; a window of recent
// bytes in memory turns those patches into memory writes.
void FbxFieldContainer::BufferWrites() {
    FbxFieldContainerState& s = *mImpl->mState;
    // topFile gives up the opened file so that the write-back file can be put on top of it.
    // bottomFile remains a plain pointer to the lower file, usable only while topFile lives, which
    // is why ResetContainerPaths drops the two together.
    FbxFieldFile* bottom = s.topFile.release();
    s.topFile = std::make_unique<FbxWriteBackFile>(bottom, true);
    s.bottomFile = bottom;
}

// ---- closing

bool FbxFieldContainer::ReplaceOnClose() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.replaceTemporary.IsEmpty()) return true;
    // Copies are taken and the state's names cleared at once, so that whichever way this ends,
    // ResetContainerPaths does not try to delete the temporary file a second time.
    const FbxString target = s.replaceTarget, temporary = s.replaceTemporary;
    s.replaceTarget.Clear();
    s.replaceTemporary.Clear();
    // After any recorded error the new file is thrown away and the old one stays untouched under
    // its name.
    if (!s.Clean()) {
        FbxPathUtils::Delete(temporary);
        return false;
    }
    FbxString cause;
    if (!FbxPathUtils::Rename(temporary, target, cause)) {
        FbxPathUtils::Delete(temporary);
        // The cause is kept in the state as well as the status, so ReportWriteFailure can repeat
        // it after the close.
        s.replaceFailure = FbxString::Format("Unable to create file %s: %s", target.Buffer(), cause.Buffer());
        mStatus->SetCode(FbxStatus::eFailure, "%s", s.replaceFailure.Buffer());
        return false;
    }
    // The old file's data folder goes with it; a link under that name goes
    // as a link, and what it points at stays.
    FbxRemoveFolderTree(DataFolderOf(target));
    return true;
}

// Finishes and closes the open file, if there is one, then clears the container. The order
// matters: end records, flush, error check, handing over of memory, close, and then the rename,
// which needs the file closed. Calling it again without an open file does no harm.
bool FbxFieldContainer::CloseFile(void** pData, size_t* pSize) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.topFile && s.topFile->IsOpen()) {
        // Just a binary file with a section being written needs an end; a file that is read, or
        // that failed before its section began, gets no further bytes.
        if (s.writing && s.binary && s.sectionIndex >= 0) {
            // The null record written next closes the top level, so the depth is set to 0 whatever
            // blocks were still open.
            s.blockDepth = 0;
            fbxrecords::WriteNullRecord(*mImpl);
            WriteFooter();
        }
        ResetSectionState();
        const bool flushed = s.openMode != 1 || s.topFile->Flush();
        // The general message is used when nothing else has gone wrong yet; an earlier, more exact
        // error is not overwritten.
        if (!flushed && s.Clean()) mStatus->SetCode(FbxStatus::eFailure, "Write error");
        s.CheckWriteError();
        // Noted now because the file object and fullPath are both gone by the end of this method,
        // while ReportWriteFailure may be asked afterwards.
        if (s.openMode == 1 && (!flushed || s.topFile->HasError())) {
            s.writeFailed = true;
            s.failedWritePath = s.fullPath;
        }
        // The memory is handed over after the flush, so that it holds the whole file, and before
        // Close, while the file object still has it.
        if (pData && pSize) s.topFile->HandOverMemory(pData, pSize);
        s.topFile->Close();
    }
    ReplaceOnClose();
    ResetContainerPaths();
    // The result does not tell whether writing succeeded: callers learn that from the status or
    // from ReportWriteFailure.
    return true;
}

bool FbxFieldContainer::ReportWriteFailure(FbxStatus& pStatus) {
    FbxFieldContainerState& s = *mImpl->mState;
    // While the file is still open its error state is asked directly; after a close the note left
    // by CloseFile answers instead.
    if (s.openMode == 1 && s.FileOpen() && s.topFile->HasError()) {
        s.writeFailed = true;
        s.failedWritePath = s.fullPath;
    }
    // A failed write takes precedence. The failed rename is reported when the data itself was
    // written.
    if (!s.writeFailed && !s.replaceFailure.IsEmpty()) {
        pStatus.SetCode(FbxStatus::eFailure, "%s", s.replaceFailure.Buffer());
        return true;
    }
    if (!s.writeFailed) return false;
    // Files created on a stream or in memory have no path to name.
    if (s.failedWritePath.IsEmpty())
        pStatus.SetCode(FbxStatus::eFailure, "Out of disk space");
    else
        pStatus.SetCode(FbxStatus::eFailure, "Out of disk space while writing %s", s.failedWritePath.Buffer());
    return true;
}

void FbxFieldContainer::HandOverMemoryBlock(void** pData, size_t* pSize) {
    if (FbxFieldFile* top = TopFile()) top->HandOverMemory(pData, pSize);
}

void FbxFieldContainer::ResetFileObject() {
    CloseFile();
    ResetContainerPaths();
    FbxFieldContainerState& s = *mImpl->mState;
    // A closed placeholder, so that the open and create variants can call the file object without
    // a null check.
    s.topFile = std::make_unique<FbxFieldFile>(0, nullptr, FbxFieldFile::eClosed, true);
    s.bottomFile = s.topFile.get();
    s.mediaExtracted = false;
    s.notRegularFile = false;
}

void FbxFieldContainer::ResetContainerPaths() {
    FbxFieldContainerState& s = *mImpl->mState;
    // What belongs to one file goes back to its defaults here. Settings such as the cache size,
    // compression, time code definition and embedded file callback are left alone and carry over
    // to the next file.
    s.versionAtLeast2000 = false;
    s.binary = false;
    s.byteSwap = false;
    s.encrypted = false;
    s.fileVersion = 7700;
    s.openMode = 0;
    // ReplaceOnClose has emptied these names after a normal close, so this acts when a reset comes
    // without one. The file is closed before it is deleted, since some platforms refuse to delete
    // an open file.
    if (!s.replaceTemporary.IsEmpty()) {
        // Never completed: the old file stays as it was.
        if (s.topFile) s.topFile->Close();
        FbxPathUtils::Delete(s.replaceTemporary);
        s.replaceTemporary.Clear();
        s.replaceTarget.Clear();
    }
    s.topFile.reset();
    s.bottomFile = nullptr;
    s.folder.Clear();
    s.pathAsGiven.Clear();
    s.fileName.Clear();
    s.fullPath.Clear();
    s.pathResult.Clear();
    s.mediaFolder.Clear();
    s.sectionStarts.clear();
    s.sectionVersions.clear();
    ResetSectionState();
    s.cachedMainTree.reset();
    s.asciiText.reset();
    s.mediaExtracted = false;
    s.transferredMedia.clear();
    s.extractedContents.clear();
    s.privateMediaFolder.Clear();
    s.refusedMediaFolder.Clear();
    s.mediaFolderRefused = false;
    s.undecodedMedia = 0;
    s.firstUndecodedMedia.clear();
    s.firstUndecodedPiece = 0;
    s.firstUndecodedPieces = 0;
    s.firstUndecodedPieceEmpty = false;
}

// ---- flags and settings

bool FbxFieldContainer::IsBinary() const { return mImpl->mState->binary; }
bool FbxFieldContainer::IsEncrypted() const { return mImpl->mState->encrypted; }
int FbxFieldContainer::GetFileVersion() const { return mImpl->mState->fileVersion; }
bool FbxFieldContainer::HasStatedVersion() const { return mImpl->mState->versionStated; }
bool FbxFieldContainer::IsVersionAtLeast2000() const { return mImpl->mState->versionAtLeast2000; }
void FbxFieldContainer::SetVersionAtLeast2000(bool pValue) { mImpl->mState->versionAtLeast2000 = pValue; }
// Negative sizes count as 0.
void FbxFieldContainer::SetCacheSize(int pKilobytes) { mImpl->mState->cacheSize = std::max(pKilobytes, 0); }
int FbxFieldContainer::GetCacheSize() const { return mImpl->mState->cacheSize; }
void FbxFieldContainer::SetFbx7Mode(bool pOn) {
    mImpl->mState->fbx7Mode = pOn;
    // The mode also sets the width of text lines, so changing it replaces any width set before.
    mImpl->mState->textLineWidth = pOn ? 256 : 120;
}
bool FbxFieldContainer::IsFbx7Mode() const { return mImpl->mState->fbx7Mode; }
void FbxFieldContainer::SetCompressArrays(bool pOn) { mImpl->mState->compressArrays = pOn; }
// Compression needs both switches: SetCompressArrays has no effect by itself while the FBX 7 mode
// is off.
bool FbxFieldContainer::CompressionEnabled() const { return mImpl->mState->fbx7Mode && mImpl->mState->compressArrays; }
void FbxFieldContainer::SetCompressMinSize(int pBytes) { mImpl->mState->compressMinSize = pBytes; }
int FbxFieldContainer::GetCompressMinSize() const { return mImpl->mState->compressMinSize; }
void FbxFieldContainer::SetCompressLevel(int pLevel) { mImpl->mState->compressLevel = pLevel; }
int FbxFieldContainer::GetCompressLevel() const { return mImpl->mState->compressLevel; }
int FbxFieldContainer::GetSectionIndex() const { return mImpl->mState->sectionIndex; }
bool FbxFieldContainer::IsWriting() const { return mImpl->mState->writing; }
bool FbxFieldContainer::IsByteSwapped() const { return mImpl->mState->byteSwap; }
// This and the next two getters return pointers into the state's own strings; copy the text if it
// is needed after the next open, create or close.
const char* FbxFieldContainer::GetFileName() const { return mImpl->mState->fileName.Buffer(); }
const char* FbxFieldContainer::GetFullPath() const { return mImpl->mState->fullPath.Buffer(); }
const char* FbxFieldContainer::GetFolder() const { return mImpl->mState->folder.Buffer(); }
void* FbxFieldContainer::GetUserData() const { return mImpl->mState->userData; }
FbxFormatWriter* FbxFieldContainer::GetWriter() const { return mImpl->mState->writer; }

void FbxFieldContainer::SetCreationTime(const FbxLocalDateTime& pTime) {
    // The time is set for the current file and also kept as the fixed time, because PrepareCreate
    // assigns creationTime again for each new file.
    mImpl->mState->creationTime = pTime;
    mImpl->mState->fixedCreationTime = pTime;
    mImpl->mState->creationTimeFixed = true;
}
const FbxLocalDateTime& FbxFieldContainer::GetCreationTime() const { return mImpl->mState->creationTime; }
void FbxFieldContainer::SetTCDefinition(int pDefinition) { mImpl->mState->tcDefinition = pDefinition; }
int FbxFieldContainer::GetTCDefinition() const { return mImpl->mState->tcDefinition; }
bool FbxFieldContainer::UsesTimeConversion() const {
    // Version 7600 goes without conversion whatever the definition says.
    return mImpl->mState->fileVersion != 7600 && mImpl->mState->tcDefinition == 127;
}
void FbxFieldContainer::SetEmbeddedFileCallback(FbxEmbeddedFileCallback* pCallback) {
    mImpl->mState->embeddedFileCallback = pCallback;
}
FbxEmbeddedFileCallback* FbxFieldContainer::GetEmbeddedFileCallback() const {
    return mImpl->mState->embeddedFileCallback;
}
bool FbxFieldContainer::HasEmbeddedFileCallback() const { return mImpl->mState->embeddedFileCallback != nullptr; }
bool FbxFieldContainer::IsOldLayout() const { return mImpl->mState->oldLayout; }
void FbxFieldContainer::SetOldLayout(bool pOld) { mImpl->mState->oldLayout = pOld; }
bool FbxFieldContainer::HasExtractedMedia() const { return mImpl->mState->mediaExtracted; }

bool FbxFieldContainer::VerifyFileCrc() {
    FbxFieldContainerState& s = *mImpl->mState;
    // True here means that there is nothing to check: just a binary, encrypted file that is open
    // and not being written has its CRC verified.
    if (s.openMode == 1 || !s.bottomFile || !s.bottomFile->IsOpen() || !(s.binary && s.encrypted)) return true;
    FbxCrcFile check(0, s.bottomFile, FbxFieldFile::eReading, false);
    if (check.CheckCrc()) return true;
    mStatus->SetCode(FbxStatus::eFailure, "CRC check failed");
    return false;
}

// Splits by decimal digits: 7555 gives major 7, minor 5 and revision 55, and returns 7500, the
// version without its revision. Null pointers are skipped.
int FbxFieldContainer::SplitFileVersion(int pVersion, int* pMajor, int* pMinor, int* pRevision) {
    if (pMajor) *pMajor = pVersion / 1000;
    if (pMinor) *pMinor = (pVersion % 1000) / 100;
    if (pRevision) *pRevision = pVersion % 100;
    return pVersion - pVersion % 100;
}

namespace fbxcontainer_detail {
thread_local FbxContainerReadCounts tReadCounts;
bool WriterIsFbx(const FbxFormatWriter* pWriter) { return gWriterIsFbx ? gWriterIsFbx(pWriter) : true; }
}  // namespace fbxcontainer_detail

/*
 * Runs one file interface over two backings, a stdio handle or a user stream. Opening closes
 * whatever was open before and then sets one of the two, so they are never both set; operations
 * try the handle first, then the stream, and otherwise return a neutral result. The handle and its
 * buffer are released here, while a stream is closed but not deleted. The open flag, mode and path
 * are kept apart from the backing, so that derived files with neither can maintain them.
 */
#include "kit/io/FbxFile.h"

#include <cstdarg>
#include <cstring>

#include "kit/io/FbxPath.h"
#include "kit/io/FbxStream.h"

#ifdef _WIN32
#include <io.h>
#define fseeko _fseeki64
#define ftello _ftelli64
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
struct ModeSpelling {
    FbxFile::EMode mode;
    const char* text;
};
constexpr ModeSpelling kModeTexts[] = {
    {FbxFile::eReadOnly, "r"},        {FbxFile::eReadWrite, "r+"},    {FbxFile::eCreateWriteOnly, "w"},
    {FbxFile::eCreateReadWrite, "w+"}, {FbxFile::eCreateAppend, "a"},
};

const char* ModeText(FbxFile::EMode pMode) {
    // A mode without a row, eNone included, gives null, which Open takes as a refusal.
    for (const auto& m : kModeTexts)
        if (m.mode == pMode) return m.text;
    return nullptr;
}

// The kit mode that an fopen-style text stands for.
FbxFile::EMode ModeFromText(const char* pText) {
    if (!pText || !*pText) return FbxFile::eNone;
    // The plus counts wherever it stands, so "w+b" and "wb+" both give eCreateReadWrite. Appending
    // has one kit mode, so "a+" becomes eCreateAppend as well.
    const bool plus = std::strchr(pText, '+') != nullptr;
    switch (pText[0]) {
    case 'r': return plus ? FbxFile::eReadWrite : FbxFile::eReadOnly;
    case 'w': return plus ? FbxFile::eCreateReadWrite : FbxFile::eCreateWriteOnly;
    case 'a': return FbxFile::eCreateAppend;
    default: return FbxFile::eNone;
    }
}
}  // namespace

// The derived part is already gone here, so the call names this class's own Close.
FbxDiskFile::~FbxDiskFile() { FbxDiskFile::Close(); }

bool FbxDiskFile::OpenOnStream(FbxStream* pStream, void* pStreamData, const char* pModeText) {
    Close();
    if (!pStream) return false;
    // A stream the caller has already opened is used as it stands. The members are set only after
    // this check, so a failure leaves the file closed.
    if (pStream->GetState() != FbxStream::eOpen && !pStream->Open(pStreamData)) return false;
    mStream = pStream;
    mMode = ModeFromText(pModeText);
    mOpen = true;
    mPath.Clear();
    return true;
}

bool FbxDiskFile::Open(const char* pPath, FbxFile::EMode pMode, bool pBinary) {
    Close();
    mOpenResult = FbxReadOpen::eFailed;
    const char* modeText = ModeText(pMode);
    if (!pPath || !modeText) return false;
    FbxString fullMode(modeText);
    fullMode += pBinary ? "b" : "";
    // "r" and "r+" need an existing file and go through the opener that reports why it failed; the
    // creating modes leave mOpenResult at eFailed unless they succeed. With pBinary,
    // eCreateReadWrite opens as "w+b".
    mHandle = modeText[0] == 'r' ? FbxOpenFileForReading(pPath, fullMode.Buffer(), &mOpenResult)
                                 : FbxOpenFile(pPath, fullMode.Buffer());
    if (!mHandle) return false;
    mOpenResult = FbxReadOpen::eOpened;
    // setvbuf has to come before the first read or write on the handle. With size 0 it is not
    // called and stdio keeps its default buffering.
    if (size_t size = BufferSize()) {
        mBuffer = static_cast<char*>(FbxMalloc(size));
        std::setvbuf(mHandle, mBuffer, _IOFBF, size);
    }
    mPath = pPath;
    mMode = pMode;
    mOpen = true;
    return true;
}

bool FbxDiskFile::CreateUnlinked(const char* pPath, bool pReplace) {
    Close();
    mHandle = FbxCreateFileUnlinked(pPath, pReplace);
    if (!mHandle) return false;
    mPath = pPath;
    mMode = FbxFile::eCreateWriteOnly;
    mOpen = true;
    return true;
}

bool FbxDiskFile::Close() {
    bool closed = true;
    // fclose writes out what is still buffered, so a false result can mean lost data. With nothing
    // open, Close succeeds.
    if (mHandle) closed = std::fclose(mHandle) == 0;
    if (mStream) closed = mStream->Close();
    mHandle = nullptr;
    mStream = nullptr;
    // Freed only after fclose, which may still write from this buffer.
    FbxFree(mBuffer);
    mBuffer = nullptr;
    mOpen = false;
    mMode = FbxFile::eNone;
    mPath.Clear();
    return closed;
}

void FbxDiskFile::Seek(int64_t pOffset, FbxFile::ESeekPos pOrigin) {
    if (mHandle) {
        // Indexed by ESeekPos, whose values 0, 1 and 2 match this order; another origin is
        // ignored.
        static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (pOrigin >= FbxFile::eBegin && pOrigin <= FbxFile::eEnd) fseeko(mHandle, pOffset, kOrigins[pOrigin]);
    } else if (mStream) {
        mStream->Seek(pOffset, pOrigin);
    }
}

int64_t FbxDiskFile::Tell() const {
    if (mHandle) return ftello(mHandle);
    if (mStream) return mStream->GetPosition();
    return 0;
}

size_t FbxDiskFile::Read(void* pBuffer, size_t pCount) {
    if (!pBuffer || pCount == 0) return 0;
    if (mHandle) return std::fread(pBuffer, 1, pCount, mHandle);
    if (mStream) return mStream->Read(pBuffer, pCount);
    return 0;
}

char* FbxDiskFile::ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) {
    if (!pBuffer || pSize < 2 || !mOpen) return nullptr;
    size_t taken = 0;
    // Keeps one byte for the terminator: with pSize 4, "abcdef" comes back as "abc", then "def".
    // Bytes come through the virtual Read, so a derived file that replaces Read is served too.
    while (taken + 1 < pSize) {
        char c;
        if (Read(&c, 1) != 1) break;
        if (pStopAtSpace && c == ' ') break;
        pBuffer[taken++] = c;
        if (c == '\n') break;
    }
    pBuffer[taken] = '\0';
    return taken ? pBuffer : nullptr;
}

size_t FbxDiskFile::Write(const void* pData, size_t pCount) {
    if (!pData || pCount == 0) return 0;
    if (mHandle) return std::fwrite(pData, 1, pCount, mHandle);
    if (mStream) return mStream->Write(pData, pCount);
    return 0;
}

bool FbxDiskFile::WriteFormatted(const char* pFormat, ...) {
    if (!mOpen || !pFormat) return false;
    va_list args;
    va_start(args, pFormat);
    FbxString text = FbxString::FormatV(pFormat, args);
    va_end(args);
    // Empty text counts as written, since Write returns 0 for it and the length is 0.
    return Write(text.Buffer(), text.GetLen()) == text.GetLen();
}

bool FbxDiskFile::Truncate(int64_t pSize) {
    if (!mHandle || pSize < 0) return false;
    // Buffered bytes must reach the file before the cut; written later, they could make it grow
    // again.
    std::fflush(mHandle);
#ifdef _WIN32
    return _chsize_s(_fileno(mHandle), pSize) == 0;
#else
    return ftruncate(fileno(mHandle), pSize) == 0;
#endif
}

bool FbxDiskFile::AtEnd() const {
    // Set only once a read has tried to pass the end; having read exactly the last byte is not
    // enough.
    if (mHandle) return std::feof(mHandle) != 0;
    return false;
}

int64_t FbxDiskFile::GetSize() {
    if (mHandle) {
        // The system's size does not include bytes still in the stdio buffer.
        std::fflush(mHandle);
#ifdef _WIN32
        return _filelengthi64(_fileno(mHandle));
#else
        struct stat info;
        return fstat(fileno(mHandle), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
#endif
    }
    if (mStream) {
        // The size of a stream is found by seeking to its end, so the old position is noted first
        // and restored from the beginning.
        int64_t here = mStream->GetPosition();
        mStream->Seek(0, FbxFile::eEnd);
        int64_t size = mStream->GetPosition();
        mStream->Seek(here, FbxFile::eBegin);
        return size;
    }
    return 0;
}

bool FbxDiskFile::Flush() {
    if (mHandle) return std::fflush(mHandle) == 0;
    if (mStream) return mStream->Flush();
    return true;
}

int FbxDiskFile::GetError() const {
    if (mHandle) return std::ferror(mHandle);
    if (mStream) return mStream->GetError();
    return 0;
}

void FbxDiskFile::ClearError() {
    if (mHandle) std::clearerr(mHandle);
    if (mStream) mStream->ClearError();
}

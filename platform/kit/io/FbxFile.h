// The kit's file object: one read, seek and write interface over a file on
// disk or over a user stream. Other storage (memory blocks) derives from it
// and replaces the virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxPath.h"

class FbxStream;

class FbxFile {
public:
    enum EMode : int { eNone = 0, eReadOnly = 1, eReadWrite = 2, eCreateWriteOnly = 3, eCreateReadWrite = 4, eCreateAppend = 5 };
    enum ESeekPos : int { eBegin = 0, eCurrent = 1, eEnd = 2 };
};

class FbxDiskFile {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxDiskFile() = default;
    virtual ~FbxDiskFile();
    FbxDiskFile(const FbxDiskFile&) = delete;
    FbxDiskFile& operator=(const FbxDiskFile&) = delete;

    // pModeText is an fopen-style mode ("rb", "w+b", ...); the stream is not
    // owned and must outlive the file.
    virtual bool OpenOnStream(FbxStream* pStream, void* pStreamData, const char* pModeText);
    virtual bool Open(const char* pPath, FbxFile::EMode pMode, bool pBinary);
    // Opens a file for binary writing as FbxCreateFileUnlinked does: never
    // through a link, and with pReplace false only a file made now.
    bool CreateUnlinked(const char* pPath, bool pReplace);
    virtual bool Close();
    virtual void Seek(int64_t pOffset, FbxFile::ESeekPos pOrigin);
    virtual int64_t Tell() const;
    virtual size_t Read(void* pBuffer, size_t pCount);
    // Reads up to pSize - 1 bytes, through a line feed (kept) or, with
    // pStopAtSpace, up to a blank (not kept); null when nothing was read.
    virtual char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace = false);
    virtual size_t Write(const void* pData, size_t pCount);
    // The whole text is written, however long; false when a byte was lost.
    virtual bool WriteFormatted(const char* pFormat, ...);
    virtual bool Truncate(int64_t pSize);
    virtual bool AtEnd() const;
    virtual int64_t GetSize();
    virtual void HandOverMemory(void** pData, size_t* pSize) {}
    // Passes buffered bytes on to the system; false when that failed.
    virtual bool Flush();

    bool IsOpen() const { return mOpen; }
    // How the last Open of a path ended: a mode that reads an existing file
    // opens a regular file only (see FbxOpenFileForReading).
    FbxReadOpen GetOpenResult() const { return mOpenResult; }
    const char* GetFilePathName() const { return mPath.Buffer(); }
    FbxFile::EMode GetFileMode() const { return mMode; }
    int GetError() const;
    void ClearError();

protected:
    // Memory files set these as they open and close.
    bool mOpen = false;
    FbxFile::EMode mMode = FbxFile::eNone;
    FbxString mPath;
    FbxReadOpen mOpenResult = FbxReadOpen::eFailed;

    // Room for a stdio buffer of this size; 0 leaves the file unbuffered.
    virtual size_t BufferSize() const { return 0; }

private:
    FILE* mHandle = nullptr;
    char* mBuffer = nullptr;
    FbxStream* mStream = nullptr;
};

// A disk file read and written through a buffer of a chosen size.
class FbxBufferedDiskFile : public FbxDiskFile {
public:
    explicit FbxBufferedDiskFile(size_t pBufferSize) : mBufferSize(pBufferSize) {}
    size_t GetBufferSize() const { return mBufferSize; }

protected:
    size_t BufferSize() const override { return mBufferSize; }

private:
    size_t mBufferSize;
};

// The stacked file layers through which every byte of an FBX file passes.
// A layer owns either one kit file object (disk file, stream adapter or memory
// file) or wraps an inner layer; derived layers change what passes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/io/FbxFile.h"

class FbxStream;
class FbxMemoryFile;

class FbxFieldFile {
public:
    enum EState { eClosed = 0, eReading = 1, eStreamNotReadable = 2, eWriting = 3 };

    FbxFieldFile(int64_t pBaseOffset, FbxFieldFile* pInner, int pState, bool pOwnsInner);
    virtual ~FbxFieldFile();
    FbxFieldFile(const FbxFieldFile&) = delete;
    FbxFieldFile& operator=(const FbxFieldFile&) = delete;

    virtual bool OpenOnStream(FbxStream* pStream, void* pStreamData, const char* pModeText);
    // pCacheKilobytes 0 opens unbuffered; otherwise a buffer of that many KiB.
    virtual bool OpenPath(const char* pPath, FbxFile::EMode pMode, bool pBinary, int pCacheKilobytes);
    // How the last OpenPath ended (a path opened for reading must name a
    // regular file, see FbxOpenFileForReading).
    FbxReadOpen GetOpenResult() const;
    virtual void Close();
    virtual void Seek(int64_t pOffset, int pOrigin);
    virtual int64_t Tell();
    virtual size_t Read(void* pBuffer, size_t pCount);
    virtual char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace);
    virtual size_t Write(const void* pData, size_t pCount);
    // Writes text as it is (no formatting, no length cap); false when not open
    // or when a byte was lost.
    virtual bool WriteText(const char* pText, size_t pLength);
    virtual bool Truncate(int64_t pSize);
    virtual bool AtEnd();
    virtual int64_t GetSize();
    // Gives the terminal's memory block, if it is a growable memory file, to
    // the caller, who frees it with FbxFree.
    virtual void HandOverMemory(void** pData, size_t* pSize);
    // The stored bytes in place when the file is a block of memory or a
    // file on disk (and no layer changes them on the way); null otherwise.
    // Valid until the next write or the close. A view of a file on disk holds
    // only the bytes LoadView was asked for: a reader loads what it reads in
    // place, and never reads in place what it did not load.
    virtual const uint8_t* View(int64_t pPosition, size_t pCount);
    // The reader is past pCount bytes of a view from pBytes on, which it
    // reads nowhere else but from the file (see CopyView and StageView):
    // where they lie in a view of a file on disk, the memory they were
    // loaded into goes back to the system (on Windows, where the view is the
    // file mapped, the whole large pages of 2 MiB they reach into, but for
    // the one they end in). Else nothing.
    void ReleaseView(const uint8_t* pBytes, size_t pCount) const;
    // The reader is about to read pCount bytes of a view from pBytes on in
    // place: where they lie in a view of a file on disk, they are read from
    // the file into it now, unless they were already (bytes in memory are
    // there already). False when not all of them could be read: the file
    // has lost them since it was opened (another program cut it short).
    bool LoadView(const uint8_t* pBytes, size_t pCount) const;
    // Whether the file on disk has lost bytes since it was opened: a read
    // of its bytes fell short, or it is now shorter than it was then.
    bool LostBytes() const;
    // Copies pCount bytes of a view from pBytes on into pTo (which lies
    // outside the view). Bytes of a file on disk are read from the file
    // itself, straight into pTo, whether the view holds them or not (none
    // is loaded for them). False when not all of them could be read.
    bool CopyView(const uint8_t* pBytes, size_t pCount, void* pTo) const;
    // The pCount bytes of a view from pBytes on, where they can be read
    // without loading them into the view: in place when the view is plain
    // memory, else read from the file (see CopyView) into one buffer the
    // file keeps for the next such call, valid until then or until the
    // close. Null when not all of them could be read.
    const uint8_t* StageView(const uint8_t* pBytes, size_t pCount) const;
    // Writes everything held in buffers through; false when bytes were lost.
    virtual bool Flush();

    bool IsOpen() const;
    const char* GetPathName() const;
    FbxFile::EMode GetOpenMode() const;
    int HasError() const;
    void ClearError();
    // The buffer must come from the kit allocator; the layer owns it from now on.
    bool OpenMemory(void* pBuffer, size_t pSize);
    // Takes a kit file object the caller created (not owned).
    bool AttachFileObject(FbxDiskFile* pFile);

    int GetState() const { return mState; }
    int64_t GetBaseOffset() const { return mBaseOffset; }
    FbxFieldFile* GetInner() const { return mInner; }
    FbxDiskFile* GetTerminal() const { return mTerminal; }

    bool WriteText(const char* pText);

protected:
    const FbxFieldFile& Innermost() const;
    FbxFieldFile& Innermost();
    void ReplaceTerminal(FbxDiskFile* pTerminal, bool pOwned);

    int64_t mBaseOffset;
    FbxFieldFile* mInner;
    int mState;
    FbxDiskFile* mTerminal = nullptr;
    // The terminal when it is a file in memory (whose bytes View hands out).
    const FbxMemoryFile* mMemoryTerminal = nullptr;
    bool mOwnsInner;
    bool mOwnsTerminal = true;
};

// Keeps a CRC-32 (polynomial 0x04C11DB7, most significant bit first, initial
// value all ones, final complement) over the whole file. Written files get the
// complement appended big-endian at close; a file checks by its residue.
class FbxCrcFile : public FbxFieldFile {
public:
    static constexpr uint32_t kResidue = 0xC704DD7B;

    FbxCrcFile(int64_t pBaseOffset, FbxFieldFile* pInner, int pState, bool pOwnsInner);
    ~FbxCrcFile() override;

    void Close() override;
    void BuildCrcTable();
    uint32_t ComputeFileCrc();
    bool CheckCrc();

    // The register after feeding pData, for checksums of memory.
    uint32_t Update(uint32_t pRegister, const void* pData, size_t pCount) const;

private:
    uint32_t mTable[256];
};

// Keeps the most recently written bytes in memory, so that the back-patching
// of record headers (a seek back, a write, a seek forward) costs no system
// call. Everything else sees the bytes as written through to the inner layer.
class FbxWriteBackFile : public FbxFieldFile {
public:
    static constexpr size_t kWindowBytes = 1 << 20;
    static constexpr size_t kKeptBytes = 1 << 16;

    FbxWriteBackFile(FbxFieldFile* pInner, bool pOwnsInner);
    ~FbxWriteBackFile() override;

    void Close() override;
    void Seek(int64_t pOffset, int pOrigin) override;
    int64_t Tell() override { return mPosition; }
    size_t Read(void* pBuffer, size_t pCount) override;
    char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) override;
    size_t Write(const void* pData, size_t pCount) override;
    bool Truncate(int64_t pSize) override;
    bool AtEnd() override;
    int64_t GetSize() override;
    const uint8_t* View(int64_t, size_t) override { return nullptr; }
    bool Flush() override;

private:
    bool FlushPrefix(size_t pCount);
    void SyncInner();

    std::vector<uint8_t> mPending;
    int64_t mPendingStart = 0;
    int64_t mPosition = 0;
};

// A read-only file over a block of memory it does not own.
class FbxMemoryFile : public FbxDiskFile {
public:
    FbxMemoryFile() = default;
    FbxMemoryFile(const void* pData, size_t pSize) { OpenOnMemory(pData, pSize); }
    ~FbxMemoryFile() override { FbxMemoryFile::Close(); }

    bool OpenOnMemory(const void* pData, size_t pSize);

    bool OpenOnStream(FbxStream*, void*, const char*) override { return false; }
    bool Open(const char*, FbxFile::EMode, bool) override { return false; }
    bool Close() override;
    void Seek(int64_t pOffset, FbxFile::ESeekPos pOrigin) override;
    int64_t Tell() const override { return mOpen ? static_cast<int64_t>(mPosition) : 0; }
    size_t Read(void* pBuffer, size_t pCount) override;
    char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace = false) override;
    size_t Write(const void*, size_t) override { return 0; }
    bool WriteFormatted(const char*, ...) override { return false; }
    bool Truncate(int64_t) override { return false; }
    bool AtEnd() const override { return mPosition >= mSize; }
    int64_t GetSize() override { return static_cast<int64_t>(mSize); }
    // See FbxFieldFile::ReleaseView: memory the file does not load stays.
    virtual void Release(const uint8_t*, size_t) const {}
    // See FbxFieldFile::LoadView: bytes in memory are there.
    virtual bool Load(const uint8_t*, size_t) const { return true; }
    // See FbxFieldFile::LostBytes: memory loses nothing.
    virtual bool Lost() const { return false; }
    // See FbxFieldFile::CopyView: bytes in memory are copied.
    virtual bool CopyOut(const uint8_t* pBytes, size_t pCount, void* pTo) const;
    // See FbxFieldFile::StageView: bytes in memory are read in place.
    virtual const uint8_t* Stage(const uint8_t* pBytes, size_t) const { return pBytes; }
    const uint8_t* View(int64_t pPosition, size_t pCount) const {
        return mOpen && pPosition >= 0 && uint64_t(pPosition) <= mSize && pCount <= mSize - size_t(pPosition)
                   ? mData + pPosition
                   : nullptr;
    }

protected:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPosition = 0;
};

// A file on disk opened for reading as one view of all its bytes. On
// Windows the view is the file mapped (a mapped file cannot be cut short
// there). Elsewhere it is memory of the file's size, which a reader loads
// bytes into from the file, page by page, as it is about to read them in
// place (see FbxFieldFile::LoadView): no page of the process is the file's
// own, so a file that another program cuts short while it is read fails
// the read of the bytes it lost, never the process. A file that cannot be
// viewed so is read whole into a heap block. Seeks are memory operations;
// View answers the stored bytes in place.
class FbxMappedFile : public FbxMemoryFile {
public:
    FbxMappedFile() = default;
    ~FbxMappedFile() override { FbxMappedFile::Close(); }

    // Only eReadOnly opens; any other mode answers false.
    bool Open(const char* pPath, FbxFile::EMode pMode, bool pBinary) override;
    bool Close() override;
    bool IsMapped() const { return mMapping != nullptr; }
    // Small reads come through the view (their pages loaded), large ones
    // from the file straight into the buffer; a read of bytes the file has
    // lost reads nothing.
    size_t Read(void* pBuffer, size_t pCount) override;
    char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace = false) override;
    // The memory of the view that those bytes fill whole goes back to the
    // system (on Windows, the whole large pages among them, see
    // FbxFieldFile::ReleaseView).
    void Release(const uint8_t* pBytes, size_t pCount) const override;
    // The pages of the view among those bytes not loaded yet are read from
    // the file.
    bool Load(const uint8_t* pBytes, size_t pCount) const override;
    bool Lost() const override;
    // Bytes of the view are read from the file, not touched in place.
    bool CopyOut(const uint8_t* pBytes, size_t pCount, void* pTo) const override;
    // Bytes of the view are copied out into a buffer kept for the next.
    const uint8_t* Stage(const uint8_t* pBytes, size_t pCount) const override;

private:
    bool InMapping(const uint8_t* pBytes, size_t pCount) const;
    // Reads the view's pages pFirst up to pEnd from the file; false when
    // the file no longer holds them all.
    bool LoadPages(size_t pFirst, size_t pEnd) const;
    bool PageLoaded(size_t pPage) const { return (mLoadedPages[pPage >> 6] >> (pPage & 63)) & 1; }

    void* mMapping = nullptr;  // the view's memory (Windows: the file's mapping)
    size_t mMappedBytes = 0;
    int mDescriptor = -1;  // the file, kept open beside its view for reading
    uint8_t* mHeapBlock = nullptr;  // the bytes, when read whole
    // Which pages of the view hold the file's bytes (a bit each, from the
    // first), where the view is loaded from the file; null otherwise.
    mutable std::unique_ptr<uint64_t[]> mLoadedPages;
    unsigned mPageShift = 12;
    // A read of the file gave fewer bytes than it held when opened.
    mutable bool mLost = false;
    // Where Stage copies bytes of the view to (kit allocator); grows,
    // kept until the close.
    mutable uint8_t* mStaging = nullptr;
    mutable size_t mStagingBytes = 0;
};

// A read-write file over a heap block from the kit allocator that grows on
// writes. The block is the file's until HandOverMemory gives it away; a block
// never handed over is freed with the file.
class FbxGrowableMemoryFile : public FbxMemoryFile {
public:
    FbxGrowableMemoryFile() = default;
    FbxGrowableMemoryFile(void* pBlock, size_t pSize) { OpenOnBlock(pBlock, pSize); }
    ~FbxGrowableMemoryFile() override;

    bool OpenOnBlock(void* pBlock, size_t pSize);

    bool Close() override;
    size_t Write(const void* pData, size_t pCount) override;
    bool WriteFormatted(const char* pFormat, ...) override;
    // Shortens the file, so a section rewritten in place leaves no stale tail.
    bool Truncate(int64_t pSize) override;
    void HandOverMemory(void** pData, size_t* pSize) override;

private:
    void FreeBlock();
    uint8_t* mBlock = nullptr;
    size_t mCapacity = 0;
};

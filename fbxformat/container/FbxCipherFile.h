// The enciphered body of a binary FBX file: every byte after the plain key
// block is Twofish-enciphered in independent 16-byte blocks counted from the
// body start. The layer keeps one block in the clear so that the record
// writer can go back and patch a few bytes inside an already written block.
//
// The key is stored in the file right before the body, so the enciphering
// hides nothing from anyone who has the file.
#pragma once

#include <cstdint>

#include "fbxformat/container/FbxFieldFile.h"
#include "fbxformat/container/FbxTwofish.h"

class FbxCipherFile : public FbxFieldFile {
public:
    static constexpr int kKeyBlockBytes = 160;
    static constexpr int kKeyOffset = 38;
    static constexpr int kBlockBytes = 16;

    FbxCipherFile(const uint8_t pKey[16], int64_t pBodyStart, FbxFieldFile* pInner, int pState, bool pOwnsInner);
    ~FbxCipherFile() override;

    bool OpenPath(const char* pPath, FbxFile::EMode pMode, bool pBinary, int pCacheKilobytes) override;
    void Close() override;
    void Seek(int64_t pOffset, int pOrigin) override;
    int64_t Tell() override;
    size_t Read(void* pBuffer, size_t pCount) override;
    char* ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) override;
    size_t Write(const void* pData, size_t pCount) override;
    bool Truncate(int64_t) override { return false; }
    bool AtEnd() override { return false; }
    // The stored size (whole blocks), so that readers can bound what they
    // read; the footer search tolerates the zeros after the logical end.
    int64_t GetSize() override;
    void HandOverMemory(void** pData, size_t* pSize) override;
    const uint8_t* View(int64_t, size_t) override { return nullptr; }
    bool Flush() override;

    int64_t BodyStart() const { return mBaseOffset; }
    int64_t BlockOf(int64_t pPosition) const { return (pPosition - mBaseOffset) / kBlockBytes; }
    int64_t BlockStart(int64_t pBlock) const { return mBaseOffset + kBlockBytes * pBlock; }
    int OffsetInBlock(int64_t pPosition) const { return int((pPosition - mBaseOffset) % kBlockBytes); }
    int64_t HighestBlock() const { return mHighestBlock; }
    bool IsReady() const { return mCipher.IsReady(); }

    // Reads the plain key block at the file's position and gives its key.
    static size_t ReadKeyBlock(FbxFieldFile& pFile, uint8_t pKey[16]);
    // Makes a key block from the system's random source, writes it at the
    // file's position and gives its key; 0 when no random bytes came.
    static size_t WriteKeyBlock(FbxFieldFile& pFile, uint8_t pKey[16]);

private:
    enum ELastOperation : uint8_t { eNone = 0, eRead = 1, eWrite = 3 };

    bool LoadBlock(int64_t pBlock);
    bool WriteOutBlock();
    bool MakeCached(int64_t pBlock, bool pWholeOverwrite);
    void ComputeHighestBlock();

    FbxTwofish mCipher;
    ELastOperation mLastOperation = eNone;
    int64_t mPosition;
    int64_t mCachedBlock = -1;
    int64_t mLastBlock = -1;
    int64_t mHighestBlock = -1;
    bool mDirty = false;
    uint8_t mPlain[kBlockBytes] = {};
    uint8_t mCipherBuffer[kBlockBytes] = {};
};

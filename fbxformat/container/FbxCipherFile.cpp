/*
 * Reads and writes the body of an inner file in enciphered blocks, holding one deciphered block at
 * a time in mPlain. Read and Write split mPosition into a block and an offset, and MakeCached
 * brings that block in, first writing out a changed one; LoadBlock and WriteOutBlock do the
 * ciphering and the inner file's transfers. Positions are those of the inner file, so the body
 * begins at mBaseOffset. A changed block waits in memory until another block is needed or the file
 * is flushed, closed, handed over or destroyed.
 */
#include "fbxformat/container/FbxCipherFile.h"

#include <algorithm>
#include <cstring>

FbxCipherFile::FbxCipherFile(const uint8_t pKey[16], int64_t pBodyStart, FbxFieldFile* pInner, int pState,
                             bool pOwnsInner)
    : FbxFieldFile(pBodyStart, pInner, pState, pOwnsInner), mCipher(pKey), mPosition(pBodyStart) {
    // An inner file that is already open is taken up where it stands, not at the start of the
    // body.
    if (pState != eClosed && mInner && mInner->IsOpen()) {
        mPosition = mInner->Tell();
        ComputeHighestBlock();
    }
}

FbxCipherFile::~FbxCipherFile() {
    if (mState == eWriting && mDirty) WriteOutBlock();
}

void FbxCipherFile::ComputeHighestBlock() {
    if (!mInner) return;
    const int64_t resume = mInner->Tell();
    mInner->Seek(0, FbxFile::eEnd);
    const int64_t size = mInner->Tell();
    mInner->Seek(resume, FbxFile::eBegin);
    // A last block that is only partly there still counts: a body of 1 to kBlockBytes bytes gives
    // 0, one byte more gives 1, and an empty body gives -1. The inner position is put back
    // beforehand.
    mHighestBlock = size > mBaseOffset ? (size - 1 - mBaseOffset) / kBlockBytes : -1;
}

bool FbxCipherFile::OpenPath(const char* pPath, FbxFile::EMode pMode, bool pBinary, int pCacheKilobytes) {
    mPosition = mBaseOffset;
    mCachedBlock = mLastBlock = -1;
    mLastOperation = eNone;
    mDirty = false;
    // Writing needs read access as well, since changing part of a stored block means loading and
    // deciphering it first.
    const FbxFile::EMode innerMode = pMode == FbxFile::eReadOnly ? FbxFile::eReadOnly : FbxFile::eCreateReadWrite;
    if (!mInner || !mInner->OpenPath(pPath, innerMode, pBinary, pCacheKilobytes)) {
        mHighestBlock = -1;
        return false;
    }
    mState = innerMode == FbxFile::eReadOnly ? eReading : eWriting;
    ComputeHighestBlock();
    mInner->Seek(mBaseOffset, FbxFile::eBegin);
    return true;
}

void FbxCipherFile::Close() {
    // Has to happen before the base class closes, while the inner file can still take the block.
    if (mState == eWriting && mDirty) WriteOutBlock();
    mCachedBlock = mLastBlock = -1;
    mDirty = false;
    FbxFieldFile::Close();
}

bool FbxCipherFile::Flush() {
    const bool written = !mDirty || WriteOutBlock();
    // The base flush comes first in the expression, so it runs even when the block could not be
    // written; success needs both.
    return FbxFieldFile::Flush() && written;
}

void FbxCipherFile::HandOverMemory(void** pData, size_t* pSize) {
    // The memory handed over would otherwise lack the block still waiting in mPlain.
    if (mDirty) WriteOutBlock();
    if (mInner) mInner->HandOverMemory(pData, pSize);
}

void FbxCipherFile::Seek(int64_t pOffset, int pOrigin) {
    if (!IsOpen() || !mInner) return;
    int64_t target = pOffset;
    if (pOrigin == FbxFile::eCurrent) target += mPosition;
    if (pOrigin == FbxFile::eEnd) target += GetSize();
    // The plain prefix before the body is not this layer's to give.
    target = std::max(target, mBaseOffset);
    // Clears older errors so that the test below speaks for this seek alone; if it fails,
    // mPosition stays where it was.
    mInner->ClearError();
    mInner->Seek(target, FbxFile::eBegin);
    mLastBlock = -1;
    if (!mInner->HasError()) mPosition = target;
}

int64_t FbxCipherFile::Tell() {
    if (!IsOpen()) return 0;
    return mInner && mInner->Tell() == -1 ? -1 : mPosition;
}

// Counts whole blocks, padding included, because the plain length is not stored: after 5 bytes are
// written to an empty body, the size is mBaseOffset plus one full block.
int64_t FbxCipherFile::GetSize() {
    const int64_t stored = mHighestBlock < 0 ? mBaseOffset : BlockStart(mHighestBlock + 1);
    // A block still waiting in the buffer counts as stored.
    return std::max(stored, mCachedBlock >= 0 && mDirty ? BlockStart(mCachedBlock + 1) : stored);
}

bool FbxCipherFile::LoadBlock(int64_t pBlock) {
    // A block past the stored end starts as zeros without touching the inner file, so a partial
    // write there is padded with zeros.
    if (pBlock > mHighestBlock) {
        std::memset(mPlain, 0, sizeof mPlain);
        return true;
    }
    if (!(mLastOperation == eRead && mLastBlock == pBlock - 1)) mInner->Seek(BlockStart(pBlock), FbxFile::eBegin);
    const size_t got = mInner->Read(mCipherBuffer, kBlockBytes);
    // A block cut short by the end of a damaged file reads as zeros.
    if (got < kBlockBytes) std::memset(mCipherBuffer + got, 0, kBlockBytes - got);
    mLastBlock = pBlock;
    mLastOperation = eRead;
    return mCipher.Decipher(mCipherBuffer, mPlain);
}

bool FbxCipherFile::WriteOutBlock() {
    if (mCachedBlock < 0) return true;
    if (!mCipher.Encipher(mPlain, mCipherBuffer)) return false;
    if (!(mLastOperation == eWrite && mLastBlock == mCachedBlock - 1))
        mInner->Seek(BlockStart(mCachedBlock), FbxFile::eBegin);
    if (mInner->Write(mCipherBuffer, kBlockBytes) != kBlockBytes) return false;
    mLastBlock = mCachedBlock;
    mLastOperation = eWrite;
    mHighestBlock = std::max(mHighestBlock, mCachedBlock);
    // Cleared only after the whole block is written, so a failed attempt leaves it dirty and a
    // later call can try again.
    mDirty = false;
    return true;
}

bool FbxCipherFile::MakeCached(int64_t pBlock, bool pWholeOverwrite) {
    if (pBlock == mCachedBlock) return true;
    // The old block must go out before mPlain is reused. If that fails, it stays cached and dirty.
    if (mDirty && !WriteOutBlock()) return false;
    // Forgotten before loading, so a failed load cannot leave mPlain passing for a valid block.
    mCachedBlock = -1;
    if (pWholeOverwrite)
        std::memset(mPlain, 0, sizeof mPlain);
    else if (!LoadBlock(pBlock))
        return false;
    mCachedBlock = pBlock;
    return true;
}

size_t FbxCipherFile::Read(void* pBuffer, size_t pCount) {
    if (!pBuffer || pCount == 0 || !mInner || !IsOpen()) return 0;
    auto* out = static_cast<uint8_t*>(pBuffer);
    size_t done = 0;
    while (done < pCount) {
        const int64_t block = BlockOf(mPosition);
        // Reading ends after the last stored block, except that a dirty cached block beyond it is
        // readable before it reaches the inner file.
        if (block > mHighestBlock && !(block == mCachedBlock && mDirty)) break;
        if (!MakeCached(block, false)) break;
        const int offset = OffsetInBlock(mPosition);
        const size_t chunk = std::min(pCount - done, size_t(kBlockBytes - offset));
        std::memcpy(out + done, mPlain + offset, chunk);
        done += chunk;
        mPosition += int64_t(chunk);
    }
    return done;
}

// Keeps the line feed and reads at most pSize - 1 bytes, leaving room for the final zero. Null
// means nothing could be read; text cut off by the end is still returned. Reading bytewise is
// cheap because Read serves from mPlain.
char* FbxCipherFile::ReadString(char* pBuffer, size_t pSize, bool) {
    if (!pBuffer || pSize == 0) return nullptr;
    size_t used = 0;
    while (used + 1 < pSize) {
        char c;
        if (Read(&c, 1) != 1) {
            if (used == 0) return nullptr;
            break;
        }
        pBuffer[used++] = c;
        if (c == '\n') break;
    }
    pBuffer[used] = 0;
    return pBuffer;
}

size_t FbxCipherFile::Write(const void* pData, size_t pCount) {
    if (!pData || pCount == 0 || !mInner || !IsOpen()) return 0;
    const auto* in = static_cast<const uint8_t*>(pData);
    size_t done = 0;
    while (done < pCount) {
        const int64_t block = BlockOf(mPosition);
        const int offset = OffsetInBlock(mPosition);
        const size_t chunk = std::min(pCount - done, size_t(kBlockBytes - offset));
        // Writing kBlockBytes + 4 bytes from a block's start replaces the first block without
        // reading it, then loads the second to keep what follows its first 4 bytes.
        if (!MakeCached(block, offset == 0 && chunk == kBlockBytes)) break;
        std::memcpy(mPlain + offset, in + done, chunk);
        mDirty = true;
        done += chunk;
        mPosition += int64_t(chunk);
    }
    return done;
}

size_t FbxCipherFile::ReadKeyBlock(FbxFieldFile& pFile, uint8_t pKey[16]) {
    uint8_t block[kKeyBlockBytes];
    const size_t got = pFile.Read(block, sizeof block);
    // pKey is left untouched unless the whole block arrived, so callers must compare the result
    // with kKeyBlockBytes before using it.
    if (got == sizeof block) std::memcpy(pKey, block + kKeyOffset, 16);
    return got;
}

size_t FbxCipherFile::WriteKeyBlock(FbxFieldFile& pFile, uint8_t pKey[16]) {
    uint8_t block[kKeyBlockBytes];
    if (!FbxTwofish::FillRandom(block, sizeof block)) return 0;
    // The key is a slice of the random block itself, at the offset where ReadKeyBlock looks for
    // it. It is set before the write, so a filled pKey does not prove that the block was stored.
    std::memcpy(pKey, block + kKeyOffset, 16);
    return pFile.Write(block, sizeof block);
}

// Whole-buffer zlib-format compression of array payloads. One small
// interface over the fastest backend the build has: a one-shot deflate
// library where available, zlib otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbxdeflate {

// Inflates the stored stream into exactly pRoom bytes at pOut: true only when
// the stream ends there, checks out, and its last byte is the last stored one.
bool InflateExactly(const void* pStored, size_t pStoredBytes, void* pOut, size_t pRoom);

// How many bytes the stored stream inflates to, counted through a small
// window and kept nowhere. Counting stops as soon as the output passes
// pLimit (the answer is then pLimit + 1); -1 for a broken stream or one that
// ends before its last stored byte.
int64_t MeasureInflated(const void* pStored, size_t pStoredBytes, uint64_t pLimit);

// A stored stream not all at hand: Piece answers its pCount bytes from
// pOffset on (in place, or copied somewhere valid until the next call), or
// null when they cannot be had.
struct StoredPieces {
    size_t bytes = 0;
    const void* context = nullptr;
    const uint8_t* (*piece)(const void* pContext, size_t pOffset, size_t pCount) = nullptr;
};

// As above, with the stream asked for a bounded piece at a time; a piece
// that cannot be had fails the stream.
bool InflateExactly(const StoredPieces& pStored, void* pOut, size_t pRoom);
int64_t MeasureInflated(const StoredPieces& pStored, uint64_t pLimit);

// Room that compressing pBytes bytes can need at most.
size_t CompressBound(size_t pBytes);
// One complete stream of the bytes at the level (0 to 9) into pOut; answers
// the stream's length, or 0 when it did not fit or failed.
size_t Compress(int pLevel, const void* pBytes, size_t pCount, void* pOut, size_t pRoom);

}  // namespace fbxdeflate

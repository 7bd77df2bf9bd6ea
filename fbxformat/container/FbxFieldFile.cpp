/*
 * Passes file operations down a chain of layers to the innermost one, whose terminal object does
 * the actual input and output. On the way, the write-back layer holds recent writes in a window of
 * memory, and the CRC layer reads the file back at close to append a check value. Terminals that
 * keep their bytes in memory can also hand out pointers through View. Outside Windows a viewed
 * disk file starts with no bytes loaded, so a reader calls LoadView before touching a range and
 * ReleaseView once past it. Opening or attaching replaces the terminal, which ends the views taken
 * from an owned one.
 */
#include "fbxformat/container/FbxFieldFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "kit/core/FbxAlloc.h"
#include "kit/io/FbxPath.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

// A build with the address sanitizer holds the bytes of a view that are not
// loaded as unreadable: a read in place of bytes never loaded (or given
// back) is reported where it is made.
#if defined(__SANITIZE_ADDRESS__)
#define FBX_VIEW_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBX_VIEW_CHECKED 1
#endif
#endif
#if defined(FBX_VIEW_CHECKED)
#include <sanitizer/asan_interface.h>
#endif

namespace {
// The large pages a view of a file on disk starts on and takes for long
// runs of bytes, and the least page size it works with.
[[maybe_unused]] constexpr size_t kLargePage = size_t(2) << 20;
[[maybe_unused]] constexpr size_t kSmallestPage = size_t(4) << 10;

// Does nothing in a build without the sanitizer, so no logic may depend on it; the page bits in
// mLoadedPages are what record which bytes are loaded.
[[maybe_unused]] void HoldUnloaded([[maybe_unused]] const void* pBytes, [[maybe_unused]] size_t pCount) {
#if defined(FBX_VIEW_CHECKED)
    __asan_poison_memory_region(pBytes, pCount);
#endif
}

// Has to come before pread fills a range, and before the range is unmapped, so that the marks do
// not outlast the memory they describe.
[[maybe_unused]] void AllowLoaded([[maybe_unused]] const void* pBytes, [[maybe_unused]] size_t pCount) {
#if defined(FBX_VIEW_CHECKED)
    __asan_unpoison_memory_region(pBytes, pCount);
#endif
}
}  // namespace

// The state is taken as given and is not compared with that of the inner layer, so the caller must
// pass one that fits.
FbxFieldFile::FbxFieldFile(int64_t pBaseOffset, FbxFieldFile* pInner, int pState, bool pOwnsInner)
    : mBaseOffset(pBaseOffset), mInner(pInner), mState(pState), mOwnsInner(pOwnsInner) {}

// Deletes without calling Close on this layer, so work that a derived Close does must be asked for
// beforehand. Deleting a null terminal does nothing, which is why mOwnsTerminal can start out
// true.
FbxFieldFile::~FbxFieldFile() {
    if (mOwnsInner) delete mInner;
    if (mOwnsTerminal) delete mTerminal;
}

const FbxFieldFile& FbxFieldFile::Innermost() const {
    const FbxFieldFile* layer = this;
    while (layer->mInner) layer = layer->mInner;
    return *layer;
}

FbxFieldFile& FbxFieldFile::Innermost() {
    FbxFieldFile* layer = this;
    while (layer->mInner) layer = layer->mInner;
    return *layer;
}

// The old terminal is deleted before the new one is stored, so an owned terminal must not be
// passed in again. The cast yields null for a plain disk file or a null pointer, and the view
// methods take that null to mean there are no bytes in memory.
void FbxFieldFile::ReplaceTerminal(FbxDiskFile* pTerminal, bool pOwned) {
    if (mOwnsTerminal) delete mTerminal;
    mTerminal = pTerminal;
    mMemoryTerminal = dynamic_cast<const FbxMemoryFile*>(pTerminal);
    mOwnsTerminal = pOwned;
}

bool FbxFieldFile::OpenOnStream(FbxStream* pStream, void* pStreamData, const char* pModeText) {
    // With an inner layer, opening changes the state of the innermost layer alone; this layer
    // keeps the state it was constructed with.
    if (mInner) return mInner->OpenOnStream(pStream, pStreamData, pModeText);
    ReplaceTerminal(new FbxDiskFile, true);
    if (!mTerminal->OpenOnStream(pStream, pStreamData, pModeText)) {
        mState = eClosed;
        return false;
    }
    mTerminal->Seek(0, FbxFile::eBegin);
    // The letter r anywhere in the mode decides: "rb" and "r+" give eReading, while "wb" or a null
    // mode gives eStreamNotReadable.
    mState = pModeText && std::strchr(pModeText, 'r') ? eReading : eStreamNotReadable;
    return true;
}

bool FbxFieldFile::OpenPath(const char* pPath, FbxFile::EMode pMode, bool pBinary, int pCacheKilobytes) {
    if (mInner) return mInner->OpenPath(pPath, pMode, pBinary, pCacheKilobytes);
    // A file read from disk is seen whole through one view: reading a record
    // is then a memory access, never a system call.
    if (pMode == FbxFile::eReadOnly) {
        auto* mapped = new FbxMappedFile;
        ReplaceTerminal(mapped, true);
        if (!mapped->Open(pPath, pMode, pBinary)) {
            mState = eClosed;
            return false;
        }
        mState = eReading;
        return true;
    }
    FbxDiskFile* file = pCacheKilobytes > 0 ? new FbxBufferedDiskFile(static_cast<size_t>(pCacheKilobytes) * 1024)
                                            : new FbxDiskFile;
    ReplaceTerminal(file, true);
    if (!mTerminal->Open(pPath, pMode, pBinary)) {
        mState = eClosed;
        return false;
    }
    mState = pMode == FbxFile::eReadOnly ? eReading : eWriting;
    return true;
}

FbxReadOpen FbxFieldFile::GetOpenResult() const {
    const FbxDiskFile* terminal = Innermost().mTerminal;
    return terminal ? terminal->GetOpenResult() : FbxReadOpen::eFailed;
}

// The terminal object is closed but kept until the next open or the destructor, so GetOpenResult
// can still be asked afterwards.
void FbxFieldFile::Close() {
    if (mInner)
        mInner->Close();
    else if (mTerminal)
        mTerminal->Close();
    mState = eClosed;
}

void FbxFieldFile::Seek(int64_t pOffset, int pOrigin) {
    if (mInner)
        mInner->Seek(pOffset, pOrigin);
    else if (mTerminal)
        mTerminal->Seek(pOffset, static_cast<FbxFile::ESeekPos>(pOrigin));
}

int64_t FbxFieldFile::Tell() {
    if (mInner) return mInner->Tell();
    return mTerminal ? mTerminal->Tell() : 0;
}

size_t FbxFieldFile::Read(void* pBuffer, size_t pCount) {
    if (mInner) return mInner->Read(pBuffer, pCount);
    return mTerminal ? mTerminal->Read(pBuffer, pCount) : 0;
}

char* FbxFieldFile::ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) {
    if (mInner) return mInner->ReadString(pBuffer, pSize, pStopAtSpace);
    return mTerminal ? mTerminal->ReadString(pBuffer, pSize, pStopAtSpace) : nullptr;
}

size_t FbxFieldFile::Write(const void* pData, size_t pCount) {
    if (mInner) return mInner->Write(pData, pCount);
    return mTerminal ? mTerminal->Write(pData, pCount) : 0;
}

// IsOpen is tested first so that empty text on a closed file still answers false. The bytes go
// through the virtual Write, so a derived layer's buffering applies, and a short write counts as
// failure.
bool FbxFieldFile::WriteText(const char* pText, size_t pLength) {
    if (!IsOpen()) return false;
    return pLength == 0 || Write(pText, pLength) == pLength;
}

// Null text counts as empty: true when the file is open, false otherwise.
bool FbxFieldFile::WriteText(const char* pText) { return WriteText(pText, pText ? std::strlen(pText) : 0); }

bool FbxFieldFile::Truncate(int64_t pSize) {
    if (mInner) return mInner->Truncate(pSize);
    return mTerminal && mTerminal->Truncate(pSize);
}

// Having no terminal counts as being at the end, so a loop that reads until the end stops at once.
bool FbxFieldFile::AtEnd() {
    if (mInner) return mInner->AtEnd();
    return !mTerminal || mTerminal->AtEnd();
}

int64_t FbxFieldFile::GetSize() {
    if (mInner) return mInner->GetSize();
    return mTerminal ? mTerminal->GetSize() : 0;
}

void FbxFieldFile::HandOverMemory(void** pData, size_t* pSize) {
    if (mTerminal) mTerminal->HandOverMemory(pData, pSize);
}

// A range may end exactly at the end of the file but not beyond it: for 100 bytes in memory,
// position 100 with count 0 gives a pointer, and position 90 with count 11 gives null.
const uint8_t* FbxFieldFile::View(int64_t pPosition, size_t pCount) {
    if (mInner) return mInner->View(pPosition, pCount);
    return mMemoryTerminal ? mMemoryTerminal->View(pPosition, pCount) : nullptr;
}

// Goes straight to the innermost terminal, as the other calls that take a view pointer do, because
// that is where the pointer came from; the layers between have no say.
void FbxFieldFile::ReleaseView(const uint8_t* pBytes, size_t pCount) const {
    const FbxFieldFile& innermost = Innermost();
    if (innermost.mMemoryTerminal) innermost.mMemoryTerminal->Release(pBytes, pCount);
}

bool FbxFieldFile::LoadView(const uint8_t* pBytes, size_t pCount) const {
    const FbxFieldFile& innermost = Innermost();
    return !innermost.mMemoryTerminal || innermost.mMemoryTerminal->Load(pBytes, pCount);
}

bool FbxFieldFile::LostBytes() const {
    const FbxFieldFile& innermost = Innermost();
    return innermost.mMemoryTerminal && innermost.mMemoryTerminal->Lost();
}

bool FbxFieldFile::CopyView(const uint8_t* pBytes, size_t pCount, void* pTo) const {
    const FbxFieldFile& innermost = Innermost();
    if (innermost.mMemoryTerminal) return innermost.mMemoryTerminal->CopyOut(pBytes, pCount, pTo);
    // A count of zero skips the copy, since memcpy does not allow null pointers even then.
    if (pCount) std::memcpy(pTo, pBytes, pCount);
    return true;
}

const uint8_t* FbxFieldFile::StageView(const uint8_t* pBytes, size_t pCount) const {
    const FbxFieldFile& innermost = Innermost();
    return innermost.mMemoryTerminal ? innermost.mMemoryTerminal->Stage(pBytes, pCount) : pBytes;
}

// With nothing open there is nothing to lose, so that case counts as success.
bool FbxFieldFile::Flush() {
    if (mInner) return mInner->Flush();
    return !mTerminal || !mTerminal->IsOpen() || mTerminal->Flush();
}

bool FbxFieldFile::IsOpen() const {
    const FbxFieldFile& base = Innermost();
    return base.mTerminal && base.mTerminal->IsOpen();
}

const char* FbxFieldFile::GetPathName() const {
    const FbxFieldFile& base = Innermost();
    return base.mTerminal && base.mTerminal->IsOpen() ? base.mTerminal->GetFilePathName() : "";
}

FbxFile::EMode FbxFieldFile::GetOpenMode() const { return mTerminal ? mTerminal->GetFileMode() : FbxFile::eNone; }

int FbxFieldFile::HasError() const {
    const FbxFieldFile& base = Innermost();
    return base.mTerminal && base.mTerminal->IsOpen() ? base.mTerminal->GetError() : 0;
}

void FbxFieldFile::ClearError() {
    FbxFieldFile& base = Innermost();
    if (base.mTerminal) base.mTerminal->ClearError();
}

bool FbxFieldFile::OpenMemory(void* pBuffer, size_t pSize) {
    if (mInner) return mInner->OpenMemory(pBuffer, pSize);
    auto* file = new FbxGrowableMemoryFile;
    ReplaceTerminal(file, true);
    const bool opened = file->OpenOnBlock(pBuffer, pSize);
    // The state is eReading although the growable file below also accepts writes. A null buffer
    // fails in OpenOnBlock and leaves this layer eClosed.
    mState = opened ? eReading : eClosed;
    return opened;
}

bool FbxFieldFile::AttachFileObject(FbxDiskFile* pFile) {
    if (mInner) {
        mInner->AttachFileObject(pFile);
        // Unlike the open calls, attaching copies the inner state outward, so this layer follows
        // what was attached below it.
        mState = mInner->mState;
        return true;
    }
    // Stored as not owned, so the object must outlive its use here. Null is allowed: it detaches
    // the previous terminal and the switch below falls to eClosed.
    ReplaceTerminal(pFile, false);
    switch (pFile ? pFile->GetFileMode() : FbxFile::eNone) {
    case FbxFile::eReadOnly: mState = eReading; break;
    case FbxFile::eCreateWriteOnly:
    case FbxFile::eCreateReadWrite:
    case FbxFile::eCreateAppend: mState = eWriting; break;
    default: mState = eClosed; break;
    }
    return true;
}

// ---- write-back layer

FbxWriteBackFile::FbxWriteBackFile(FbxFieldFile* pInner, bool pOwnsInner)
    : FbxFieldFile(0, pInner, pInner ? pInner->GetState() : eClosed, pOwnsInner) {
    // The window starts empty at the inner layer's current position. From here on mPending holds
    // the bytes of the file from mPendingStart up to mPendingStart + mPending.size(), without
    // gaps.
    mPosition = mPendingStart = pInner ? pInner->Tell() : 0;
}

// The flush has to happen here, because the base destructor may delete the inner layer afterwards.
// An inner layer that is not owned must still be alive at this point.
FbxWriteBackFile::~FbxWriteBackFile() { Flush(); }

// Writes the first pCount pending bytes, at most mPending.size(), and moves the window past them.
// With a start of 1000 and 300 bytes pending, a count of 200 writes 1000 to 1199 and leaves 100
// bytes starting at 1200. The bytes leave the window even after a short write, so the false result
// is the one sign of the loss.
bool FbxWriteBackFile::FlushPrefix(size_t pCount) {
    if (pCount == 0 || !mInner) return true;
    mInner->Seek(mPendingStart, FbxFile::eBegin);
    const bool complete = mInner->Write(mPending.data(), pCount) == pCount;
    mPending.erase(mPending.begin(), mPending.begin() + long(pCount));
    mPendingStart += int64_t(pCount);
    return complete;
}

bool FbxWriteBackFile::Flush() {
    const bool complete = FlushPrefix(mPending.size());
    // After a seek back the position may lie inside the bytes just written. Starting the empty
    // window there lets the next write begin without another flush.
    mPendingStart = mPosition;
    // The base flush stands first in the condition so that the inner layer is flushed even when
    // some pending bytes were lost.
    return FbxFieldFile::Flush() && complete;
}

// Brings the inner layer to the state a caller of this layer sees, with the pending bytes written
// and the position the same, before a call is passed through to it.
void FbxWriteBackFile::SyncInner() {
    Flush();
    if (mInner) mInner->Seek(mPosition, FbxFile::eBegin);
}

void FbxWriteBackFile::Close() {
    Flush();
    FbxFieldFile::Close();
}

// Moves only the position kept here; the inner layer is not sought and nothing is flushed, which
// keeps back-patching cheap. The next Write decides whether the new position still fits the
// window.
void FbxWriteBackFile::Seek(int64_t pOffset, int pOrigin) {
    switch (pOrigin) {
    case FbxFile::eBegin: mPosition = pOffset; break;
    case FbxFile::eCurrent: mPosition += pOffset; break;
    case FbxFile::eEnd: mPosition = GetSize() + pOffset; break;
    default: break;
    }
    // Seeking by -5 from position 3 ends at 0, not at a negative offset.
    mPosition = std::max<int64_t>(mPosition, 0);
}

size_t FbxWriteBackFile::Write(const void* pData, size_t pCount) {
    if (!pData || pCount == 0 || !mInner) return 0;
    const int64_t pendingEnd = mPendingStart + int64_t(mPending.size());
    // The window must stay one run without gaps. With a start of 1000 and 200 bytes pending, a
    // write at 1200 still joins on at the end, while one at 1201 or at 999 first flushes and
    // begins a new window.
    if (mPosition < mPendingStart || mPosition > pendingEnd) {
        Flush();
        mPendingStart = mPosition;
    }
    const size_t at = size_t(mPosition - mPendingStart);
    const auto* bytes = static_cast<const uint8_t*>(pData);
    // Splits the write into a part that overwrites pending bytes and a part that extends them.
    // With 200 bytes pending, 80 bytes written at index 150 overwrite 50 and append 30.
    const size_t overlap = std::min(pCount, mPending.size() - at);
    if (overlap) std::memcpy(mPending.data() + at, bytes, overlap);
    mPending.insert(mPending.end(), bytes + overlap, bytes + pCount);
    mPosition += int64_t(pCount);
    // Keep the tail where record headers wait for their end offsets.
    if (mPending.size() > kWindowBytes && mPosition - mPendingStart > int64_t(kKeptBytes)) {
        // The kept tail is measured back from the write position, not from the end of the window.
        // After writing 1048577 bytes from a start of 0, 983041 are flushed and the last 65536
        // stay open to patching.
        const size_t flushable = size_t(mPosition - mPendingStart) - kKeptBytes;
        // A failed flush makes the whole call answer 0, although the new bytes have been taken in
        // and the position has moved.
        if (!FlushPrefix(std::min(flushable, mPending.size()))) return 0;
    }
    return pCount;
}

size_t FbxWriteBackFile::Read(void* pBuffer, size_t pCount) {
    SyncInner();
    const size_t got = mInner ? mInner->Read(pBuffer, pCount) : 0;
    // The window is empty after SyncInner, so both positions can simply follow the inner layer to
    // where the read stopped.
    mPosition = mPendingStart = mInner ? mInner->Tell() : mPosition;
    return got;
}

char* FbxWriteBackFile::ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) {
    SyncInner();
    char* got = mInner ? mInner->ReadString(pBuffer, pSize, pStopAtSpace) : nullptr;
    mPosition = mPendingStart = mInner ? mInner->Tell() : mPosition;
    return got;
}

bool FbxWriteBackFile::Truncate(int64_t pSize) {
    // Pending bytes go out first; written later, they could put back what the truncation had cut
    // off.
    Flush();
    return mInner && mInner->Truncate(pSize);
}

// Asking this flushes the window, so calling it between small writes gives up the benefit of
// holding them back.
bool FbxWriteBackFile::AtEnd() {
    SyncInner();
    return !mInner || mInner->AtEnd();
}

int64_t FbxWriteBackFile::GetSize() {
    const int64_t inner = mInner ? mInner->GetSize() : 0;
    // The pending bytes may lie inside the inner file or reach past its end. With 500 inner bytes,
    // a window from 400 to 650 gives 650, and one from 100 to 150 gives 500.
    return std::max(inner, mPendingStart + int64_t(mPending.size()));
}

// ---- CRC layer

FbxCrcFile::FbxCrcFile(int64_t pBaseOffset, FbxFieldFile* pInner, int pState, bool pOwnsInner)
    : FbxFieldFile(pBaseOffset, pInner, pState, pOwnsInner) {
    BuildCrcTable();
}

// Nothing is appended on destruction; a written file gets its check value only through Close.
FbxCrcFile::~FbxCrcFile() = default;

void FbxCrcFile::BuildCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        // Each entry is what its byte becomes after eight shifts through the register. Entry 1
        // starts as 0x01000000, reaches 0x80000000 after seven shifts, and on the eighth loses its
        // top bit and becomes 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        mTable[i] = value;
    }
}

// Neither sets the initial value nor complements the result, so data may be fed in pieces: pass
// the result of one call as pRegister of the next. Start from all ones to get what ComputeFileCrc
// computes.
uint32_t FbxCrcFile::Update(uint32_t pRegister, const void* pData, size_t pCount) const {
    const auto* bytes = static_cast<const uint8_t*>(pData);
    // The top byte of the register and the data byte are both below 256, so their exclusive or is
    // always a valid table index.
    for (size_t i = 0; i < pCount; ++i) pRegister = (pRegister << 8) ^ mTable[(pRegister >> 24) ^ bytes[i]];
    return pRegister;
}

// Returns the raw register without the final complement: CheckCrc compares it as it is, and Close
// complements it first. An empty file gives 0xFFFFFFFF.
uint32_t FbxCrcFile::ComputeFileCrc() {
    const int64_t remembered = Tell();
    Seek(0, FbxFile::eEnd);
    const int64_t length = Tell();
    Seek(0, FbxFile::eBegin);
    uint32_t crc = 0xFFFFFFFFu;
    // Everything, the stored check value included, enters the register;
    // reads past the end bring no byte.
    uint8_t chunk[65536];
    int64_t left = std::max<int64_t>(length, 0);
    while (left > 0) {
        // A file of 150000 bytes is read in pieces of 65536, 65536 and 18928. A read that brings
        // nothing ends the loop, so a file that delivers less than its stated length cannot keep
        // it running.
        size_t got = Read(chunk, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)));
        if (got == 0) break;
        crc = Update(crc, chunk, got);
        left -= static_cast<int64_t>(got);
    }
    // Close relies on the position being put back, since it writes the check value right after
    // this call.
    Seek(remembered, FbxFile::eBegin);
    return crc;
}

// When a file ends in the complement of its own register, running those four bytes through as well
// leaves the same constant whatever the content, so the stored value need not be located or
// decoded.
bool FbxCrcFile::CheckCrc() { return mState == eReading && ComputeFileCrc() == kResidue; }

// Only a layer in state eWriting adds the value. The bytes already written are read back for it,
// so the layers below must allow reading, and the position must be at the end of the file for the
// four bytes to land behind the content.
void FbxCrcFile::Close() {
    if (mState == eWriting) {
        const uint32_t crc = ~ComputeFileCrc();
        // The most significant byte goes first, the order in which the register takes in bits; the
        // residue check depends on it. A value of 0x12345678 is stored as 12 34 56 78.
        const uint8_t bigEndian[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
        Write(bigEndian, sizeof bigEndian);
    }
    FbxFieldFile::Close();
}

// ---- memory files

bool FbxMemoryFile::OpenOnMemory(const void* pData, size_t pSize) {
    // Null is refused even for a size of zero, so a caller with an empty file needs some valid
    // address to pass.
    if (!pData) return false;
    // The bytes are not copied; they must stay in place until the file is closed.
    mData = static_cast<const uint8_t*>(pData);
    mSize = pSize;
    mPosition = 0;
    mOpen = true;
    mMode = FbxFile::eReadOnly;
    return true;
}

bool FbxMemoryFile::Close() {
    if (mOpen) {
        mData = nullptr;
        mSize = mPosition = 0;
        mOpen = false;
        mMode = FbxFile::eNone;
    }
    return true;
}

void FbxMemoryFile::Seek(int64_t pOffset, FbxFile::ESeekPos pOrigin) {
    if (!mOpen) return;
    switch (pOrigin) {
    case FbxFile::eBegin: mPosition = static_cast<size_t>(pOffset); break;
    // Unsigned wrapping makes backward steps work: from position 10, an offset of -4 gives 6. An
    // offset of -20 wraps to a huge value, which the clamp below turns into the end of the file.
    case FbxFile::eCurrent: mPosition += static_cast<size_t>(pOffset); break;
    case FbxFile::eEnd: mPosition = static_cast<size_t>(pOffset) + mSize; break;
    default: break;
    }
    // Compared unsigned, so a negative position lands at the end as well.
    if (mPosition > mSize) mPosition = mSize;
}

size_t FbxMemoryFile::Read(void* pBuffer, size_t pCount) {
    if (!mOpen || !pBuffer) return 0;
    // Cannot wrap, because each method that moves the position or changes the size keeps mPosition
    // at or below mSize.
    const size_t count = std::min(pCount, mSize - mPosition);
    if (count) std::memcpy(pBuffer, mData + mPosition, count);
    mPosition += count;
    return count;
}

bool FbxMemoryFile::CopyOut(const uint8_t* pBytes, size_t pCount, void* pTo) const {
    if (pCount) std::memcpy(pTo, pBytes, pCount);
    return true;
}

// Takes at most pSize - 1 characters and keeps a newline that ends them. A space that stops the
// reading is not consumed: "ab cd" yields "ab", and the next call with the same flag answers null
// until the caller steps over the space.
char* FbxMemoryFile::ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) {
    if (!mOpen || !pBuffer || pSize == 0 || mPosition >= mSize) return nullptr;
    size_t taken = 0;
    while (taken + 1 < pSize && mPosition < mSize) {
        const char c = static_cast<char>(mData[mPosition]);
        if (pStopAtSpace && c == ' ') break;
        pBuffer[taken++] = c;
        ++mPosition;
        if (c == '\n') break;
    }
    pBuffer[taken] = '\0';
    return taken ? pBuffer : nullptr;
}

bool FbxMappedFile::Open(const char* pPath, FbxFile::EMode pMode, bool) {
    // Opening again drops the previous view, its buffers and its descriptor, so pointers from the
    // earlier file end here.
    Close();
    mOpenResult = FbxReadOpen::eFailed;
    if (pMode != FbxFile::eReadOnly || !pPath) return false;
    // A regular file only: a pipe or a device is refused before a byte of
    // it is read (the reads below would wait, or never end).
    std::FILE* handle = FbxOpenFileForReading(pPath, "rb", &mOpenResult);
    if (!handle) return false;
    // Gives an empty file a valid address, since OpenOnMemory refuses null. It is static because
    // the pointer is kept after this method returns.
    static const uint8_t kNoBytes[1] = {0};
    const uint8_t* data = nullptr;
    size_t size = 0;
#if defined(_WIN32)
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(handle)));
    LARGE_INTEGER length{};
    // An empty file cannot be mapped and goes to the heap path below, as does one too large for
    // size_t.
    if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &length) && length.QuadPart > 0 &&
        uint64_t(length.QuadPart) <= SIZE_MAX) {
        if (HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            if (void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0)) {
                mMapping = view;
                mMappedBytes = size = static_cast<size_t>(length.QuadPart);
                data = static_cast<const uint8_t*>(view);
            }
            CloseHandle(section);  // the view keeps the mapping alive
        }
    }
#else
    struct stat status {};
    if (fstat(fileno(handle), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        uint64_t(status.st_size) <= SIZE_MAX) {
        const size_t length = static_cast<size_t>(status.st_size);
        // Memory of the file's size, taken by pages only as bytes are loaded
        // into it, starting on a large page: pages of the system's own size,
        // so that a few bytes loaded take a page, not a large one; a long run
        // loaded at once takes large pages (see LoadPages).
        void* view = MAP_FAILED;
        if (length <= SIZE_MAX - kLargePage) {
            // Asks for one large page more than the file needs, so that a start on a large page
            // boundary always fits inside.
            void* room = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (room != MAP_FAILED) {
                const uintptr_t roomStart = reinterpret_cast<uintptr_t>(room);
                // Rounds up to the next multiple of 2 MiB: a room at 0x10201000 gives a start of
                // 0x10400000. For a file of 5000 bytes the end is then rounded up to 0x10402000,
                // and the spare memory on both sides goes back.
                const uintptr_t start = (roomStart + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
                const uintptr_t end = (start + length + kSmallestPage - 1) & ~uintptr_t(kSmallestPage - 1);
                if (start > roomStart) munmap(room, start - roomStart);
                if (roomStart + length + kLargePage > end) munmap(reinterpret_cast<void*>(end), roomStart + length + kLargePage - end);
                view = reinterpret_cast<void*>(start);
            }
        }
        // The file needs a descriptor of its own, because closing the handle at the end closes the
        // first one. If no room was found this stays -1, so the test below covers both failures.
        const int descriptor = view != MAP_FAILED ? fcntl(fileno(handle), F_DUPFD_CLOEXEC, 0) : -1;
        const long pageBytes = sysconf(_SC_PAGESIZE);
        // Page numbers are computed with shifts, which needs a power of two, and pages must divide
        // evenly into large ones.
        if (descriptor >= 0 && pageBytes >= long(kSmallestPage) && size_t(pageBytes) <= kLargePage &&
            (pageBytes & (pageBytes - 1)) == 0) {
            madvise(view, length, MADV_NOHUGEPAGE);
            HoldUnloaded(view, length);
            // The whole file is read anyway: the system reads it ahead.
            posix_fadvise(descriptor, 0, 0, POSIX_FADV_WILLNEED);
            mPageShift = unsigned(__builtin_ctzl(static_cast<unsigned long>(pageBytes)));
            // Rounds up without adding to the length first: 4096 bytes are 1 page and 4097 are 2.
            const size_t pages = ((length - 1) >> mPageShift) + 1;
            // The trailing parentheses clear the bits, so every page starts as not loaded; 70
            // pages take 2 words. Failing to get the array yields null rather than an exception
            // and leads to the heap path.
            mLoadedPages.reset(new (std::nothrow) uint64_t[(pages + 63) / 64]());
        }
        // The array exists only if all the steps before it succeeded. Later methods test the same
        // pointer to tell a view that needs loading from plain memory.
        if (mLoadedPages) {
            mDescriptor = descriptor;
            mMapping = view;
            mMappedBytes = size = length;
            data = static_cast<const uint8_t*>(view);
        } else {
            if (descriptor >= 0) close(descriptor);
            if (view != MAP_FAILED) {
                AllowLoaded(view, length);
                munmap(view, length);
            }
        }
    }
#endif
    if (!data) {
        // No view of it (empty, or no room for one): read whole, in large steps.
        size_t capacity = 0;
        for (;;) {
            if (size == capacity) {
                // The block starts at 1 MiB and doubles, so a file of 3 MiB passes through 1, 2
                // and 4 MiB.
                const size_t grown = capacity ? capacity * 2 : size_t(1) << 20;
                void* block = FbxGetReallocateHandler()(mHeapBlock, grown);
                if (!block) {
                    // The old block is still held when growing fails, so it has to be freed here.
                    FbxFree(mHeapBlock);
                    mHeapBlock = nullptr;
                    std::fclose(handle);
                    return false;
                }
                mHeapBlock = static_cast<uint8_t*>(block);
                capacity = grown;
            }
            const size_t got = std::fread(mHeapBlock + size, 1, capacity - size, handle);
            size += got;
            if (got == 0) break;
        }
        // A read of zero bytes means either the end or an error; without this test a failing disk
        // would pass as a shorter file.
        const bool failed = std::ferror(handle) != 0;
        if (failed) {
            FbxFree(mHeapBlock);
            mHeapBlock = nullptr;
            std::fclose(handle);
            return false;
        }
        data = size ? mHeapBlock : kNoBytes;
    }
    std::fclose(handle);  // a view outlives the handle it was made from
    mLost = false;
    OpenOnMemory(data, size);
    mPath = pPath;
    return true;
}

namespace {
// A mapped file's bytes are given back in whole large pages: the system may
// map a file in them, and giving back part of one would first split it.
constexpr size_t kReleaseGrain = size_t(2) << 20;
// The least buffer Stage takes: the kit's allocator backs blocks from this
// size on by large pages.
constexpr size_t kLeastStagingBytes = size_t(8) << 20;
// Reads up to this many bytes come through the view.
constexpr size_t kViewedReadBytes = size_t(4) << 10;
}  // namespace

void FbxMappedFile::Release(const uint8_t* pBytes, size_t pCount) const {
    const auto* mapping = static_cast<const uint8_t*>(mMapping);
    // Pointers outside the view, such as those into the heap block, are ignored, so callers need
    // not know how the file was opened.
    if (!mapping || !pBytes || pBytes < mapping || pBytes > mapping + mMappedBytes) return;
    pCount = std::min(pCount, size_t(mapping + mMappedBytes - pBytes));
#if defined(_WIN32)
    // The grain the bytes start in goes too (the reader is past its start);
    // the one they end in stays, for what follows them. The mapping's first
    // grain may start before the mapping.
    const uintptr_t mappingStart = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t begin = std::max(reinterpret_cast<uintptr_t>(pBytes) & ~uintptr_t(kReleaseGrain - 1), mappingStart);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(pBytes) + pCount) & ~uintptr_t(kReleaseGrain - 1);
    if (end <= begin) return;
    // Unlocking pages that are not locked takes them out of the working set.
    VirtualUnlock(reinterpret_cast<void*>(begin), end - begin);
#else
    // Only pages the bytes fill whole: what else a page holds may still be
    // read in place. Of those, the loaded ones from the first to the last.
    if (!mLoadedPages) return;
    const size_t offset = size_t(pBytes - mapping);
    const size_t pageBytes = size_t(1) << mPageShift;
    // The start rounds up and the end rounds down. With pages of 4096 bytes, 10000 bytes from
    // offset 5000 cover only page 2 completely, so pages 1 and 3 stay.
    size_t first = (offset + pageBytes - 1) >> mPageShift;
    size_t end = (offset + pCount) >> mPageShift;
    while (first < end && !PageLoaded(first)) ++first;
    while (end > first && !PageLoaded(end - 1)) --end;
    if (first >= end) return;
    // The bits must be cleared along with the memory: after MADV_DONTNEED the pages read as zeros,
    // and a bit still set would make Load skip them.
    for (size_t page = first; page < end; ++page) mLoadedPages[page >> 6] &= ~(uint64_t(1) << (page & 63));
    madvise(static_cast<uint8_t*>(mMapping) + (first << mPageShift), (end - first) << mPageShift, MADV_DONTNEED);
    HoldUnloaded(static_cast<uint8_t*>(mMapping) + (first << mPageShift), (end - first) << mPageShift);
#endif
}

bool FbxMappedFile::Load(const uint8_t* pBytes, size_t pCount) const {
    // Without a page array the bytes are already readable, in the heap block or in the Windows
    // mapping.
    if (!mLoadedPages || pCount == 0) return true;
    const auto* mapping = static_cast<const uint8_t*>(mMapping);
    // Bytes that are not the file's are not loaded from it; those past its
    // end cannot be.
    if (!pBytes || pBytes < mapping || pBytes >= mapping + mMappedBytes) return true;
    const size_t offset = size_t(pBytes - mapping);
    // A range reaching past the end still gets the part that exists loaded, but the answer is
    // false. In a file of 10000 bytes, 2000 bytes from offset 9000 load page 2 and fail.
    const bool within = pCount <= mMappedBytes - offset;
    const size_t last = (offset + (within ? pCount : mMappedBytes - offset) - 1) >> mPageShift;
    for (size_t page = offset >> mPageShift; page <= last;) {
        if (PageLoaded(page)) {
            ++page;
            continue;
        }
        // Neighbouring pages that are missing are gathered into one run, so a long range costs few
        // reads. Loaded pages end a run and are not read again.
        size_t end = page + 1;
        while (end <= last && !PageLoaded(end)) ++end;
        if (!LoadPages(page, end)) return false;
        page = end;
    }
    return within;
}

bool FbxMappedFile::LoadPages(size_t pFirst, size_t pEnd) const {
#if defined(_WIN32)
    return false;  // a mapped file's view is never loaded
#else
    auto* to = static_cast<uint8_t*>(mMapping) + (pFirst << mPageShift);
    size_t at = pFirst << mPageShift;
    // The last page is usually filled only in part, so the run is cut at the size of the file;
    // asking for more would look like lost bytes.
    const size_t until = std::min(pEnd << mPageShift, mMappedBytes);
    // The large pages a run fills whole are taken as such: fewer to set up,
    // and faster to fill and read.
    const size_t largeFrom = (at + kLargePage - 1) & ~(kLargePage - 1);
    // Offsets can stand in for addresses here because the view starts on a large page. A run from
    // 1 MiB to 7 MiB has its part from 2 to 6 MiB taken as two large pages.
    const size_t largeTo = until & ~(kLargePage - 1);
    if (largeTo > largeFrom) madvise(static_cast<uint8_t*>(mMapping) + largeFrom, largeTo - largeFrom, MADV_HUGEPAGE);
    AllowLoaded(to, until - at);
    while (at < until) {
        // Reads at an explicit offset and leaves the descriptor's own position alone. A short
        // result is not an error; the loop asks for the rest.
        const ssize_t got = pread(mDescriptor, to, until - at, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The file has shrunk or cannot be read: the bytes are not there.
            HoldUnloaded(static_cast<uint8_t*>(mMapping) + (pFirst << mPageShift), until - (pFirst << mPageShift));
            mLost = true;
            return false;
        }
        to += got;
        at += size_t(got);
    }
    // The bits are set only once the whole run is in, so after a failure none of its pages counts
    // as loaded and a later Load tries them again.
    for (size_t page = pFirst; page < pEnd; ++page) mLoadedPages[page >> 6] |= uint64_t(1) << (page & 63);
    return true;
#endif
}

// Once a read has fallen short, this stays true until the file is closed or opened again.
// Otherwise the present size is compared with the size at opening; a file that has grown has lost
// nothing.
bool FbxMappedFile::Lost() const {
#if !defined(_WIN32)
    if (mLost) return true;
    struct stat status {};
    return mDescriptor >= 0 && fstat(mDescriptor, &status) == 0 && uint64_t(status.st_size) < mMappedBytes;
#else
    return false;
#endif
}

size_t FbxMappedFile::Read(void* pBuffer, size_t pCount) {
    if (!mLoadedPages) return FbxMemoryFile::Read(pBuffer, pCount);
    if (!mOpen || !pBuffer) return 0;
    const size_t count = std::min(pCount, mSize - mPosition);
    if (count == 0) return 0;
    const uint8_t* from = mData + mPosition;
    if (count <= kViewedReadBytes) {
        if (!Load(from, count)) return 0;
        std::memcpy(pBuffer, from, count);
    } else if (!CopyOut(from, count, pBuffer)) {
        return 0;
    }
    // The position moves only after all the bytes have arrived, so a failed read can be repeated
    // from the same place.
    mPosition += count;
    return count;
}

// The base method looks at no more than pSize - 1 bytes in place, so exactly that range, cut at
// the end of the file, is loaded before it runs.
char* FbxMappedFile::ReadString(char* pBuffer, size_t pSize, bool pStopAtSpace) {
    if (mLoadedPages && mOpen && pBuffer && pSize > 0 && mPosition < mSize &&
        !Load(mData + mPosition, std::min(pSize - 1, mSize - mPosition)))
        return nullptr;
    return FbxMemoryFile::ReadString(pBuffer, pSize, pStopAtSpace);
}

// Compares the count with the room left rather than adding it to the pointer, which could overflow
// for a large count.
bool FbxMappedFile::InMapping(const uint8_t* pBytes, size_t pCount) const {
    const auto* mapping = static_cast<const uint8_t*>(mMapping);
    return mapping && pBytes >= mapping && pBytes <= mapping + mMappedBytes &&
           pCount <= size_t(mapping + mMappedBytes - pBytes);
}

// On failure pTo may already hold some of the bytes, so its content must not be used.
bool FbxMappedFile::CopyOut(const uint8_t* pBytes, size_t pCount, void* pTo) const {
#if !defined(_WIN32)
    // Read from the file, as a read into fresh memory would: setting up the
    // mapping's pages for bytes looked at once costs more than the copy.
    if (mDescriptor >= 0 && InMapping(pBytes, pCount)) {
        const auto* mapping = static_cast<const uint8_t*>(mMapping);
        auto* to = static_cast<uint8_t*>(pTo);
        auto at = static_cast<off_t>(pBytes - mapping);
        while (pCount > 0) {
            const ssize_t got = pread(mDescriptor, to, pCount, at);
            if (got < 0 && errno == EINTR) continue;
            // The file has shrunk or cannot be read: the bytes are not there.
            if (got <= 0) {
                mLost = true;
                return false;
            }
            to += got;
            at += got;
            pCount -= size_t(got);
        }
        return true;
    }
#endif
    return FbxMemoryFile::CopyOut(pBytes, pCount, pTo);
}

const uint8_t* FbxMappedFile::Stage(const uint8_t* pBytes, size_t pCount) const {
    // Where the file cannot be read but through its view, bytes are read
    // in place.
    if (mDescriptor < 0 || !InMapping(pBytes, pCount)) return FbxMemoryFile::Stage(pBytes, pCount);
    // The buffer grows but never shrinks before the close, and its old content is not carried
    // over, so a pointer from an earlier call must no longer be used.
    if (pCount > mStagingBytes) {
        // The largest stream read at once bounds the buffer. It is taken in
        // one large block from the kit's allocator, which backs blocks that
        // large by large pages: a few faults set it up, not one per page.
        FbxFree(mStaging);
        mStaging = nullptr;
        // Cleared before the allocation, so that if it fails no size is left standing for a buffer
        // that is gone.
        mStagingBytes = 0;
        // Rounds up to whole steps of 2 MiB: 9000000 bytes take 10485760, while 100 bytes take the
        // least size of 8 MiB.
        const size_t bytes = std::max(kLeastStagingBytes, (pCount + kReleaseGrain - 1) & ~(kReleaseGrain - 1));
        try {
            mStaging = static_cast<uint8_t*>(FbxMalloc(bytes));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        mStagingBytes = bytes;
    }
    return CopyOut(pBytes, pCount, mStaging) ? mStaging : nullptr;
}

// Works on a file that was never opened or is already closed, since each resource is reset once it
// is released. mOpenResult is left alone, so the outcome of the last open can still be read.
bool FbxMappedFile::Close() {
    FbxMemoryFile::Close();
#if !defined(_WIN32)
    if (mDescriptor >= 0) close(mDescriptor);
#endif
    mDescriptor = -1;
    if (mMapping) {
#if defined(_WIN32)
        UnmapViewOfFile(mMapping);
#else
        // Both calls need the size of the view, so it is cleared only after them.
        AllowLoaded(mMapping, mMappedBytes);
        munmap(mMapping, mMappedBytes);
#endif
        mMapping = nullptr;
        mMappedBytes = 0;
    }
    mLoadedPages.reset();
    mLost = false;
    FbxFree(mHeapBlock);
    mHeapBlock = nullptr;
    FbxFree(mStaging);
    mStaging = nullptr;
    mStagingBytes = 0;
    mPath = "";
    return true;
}

FbxGrowableMemoryFile::~FbxGrowableMemoryFile() { FbxGrowableMemoryFile::Close(); }

bool FbxGrowableMemoryFile::OpenOnBlock(void* pBlock, size_t pSize) {
    if (!pBlock) return false;
    // Frees the block held so far, so the same block must not be passed in a second time.
    FreeBlock();
    mBlock = static_cast<uint8_t*>(pBlock);
    mData = mBlock;
    // The whole size counts as content and as capacity, so the first write past the end has to
    // move to a larger block.
    mSize = mCapacity = pSize;
    mPosition = 0;
    mOpen = true;
    mMode = FbxFile::eCreateReadWrite;
    return true;
}

void FbxGrowableMemoryFile::FreeBlock() {
    FbxFree(mBlock);
    mBlock = nullptr;
    mCapacity = 0;
}

bool FbxGrowableMemoryFile::Close() {
    FreeBlock();
    return FbxMemoryFile::Close();
}

size_t FbxGrowableMemoryFile::Write(const void* pData, size_t pCount) {
    if (!mOpen || !pData || !mBlock) return 0;
    if (pCount > mSize - mPosition) {
        // Keeps the new end from wrapping around to a small number, which would pass the capacity
        // test and let the copy run past the block.
        if (pCount > SIZE_MAX - mPosition) return 0;
        const size_t grown = mPosition + pCount;
        // The file grows to exactly its new end; its block grows in steps so
        // that many small writes do not copy the whole file each time.
        if (grown > mCapacity) {
            // With a full block of 1000 bytes, appending 10 raises the capacity to 1500, so the
            // next 490 bytes need no new block. Appending 2000 instead takes exactly 3000.
            const size_t capacity = std::max(grown, mCapacity + mCapacity / 2);
            void* block = FbxGetReallocateHandler()(mBlock, capacity);
            // The old block, size and position are unchanged here, so the file stays usable after
            // a failed write.
            if (!block) return 0;
            mBlock = static_cast<uint8_t*>(block);
            // The base class reads through mData, so it must follow the block; pointers from an
            // earlier View may be stale from here on.
            mData = mBlock;
            mCapacity = capacity;
        }
        mSize = grown;
    }
    std::memcpy(mBlock + mPosition, pData, pCount);
    mPosition += pCount;
    return pCount;
}

bool FbxGrowableMemoryFile::WriteFormatted(const char* pFormat, ...) {
    if (!mOpen || !pFormat) return false;
    va_list args;
    va_start(args, pFormat);
    FbxString text = FbxString::FormatV(pFormat, args);
    va_end(args);
    // Empty text counts as success, since zero bytes written equals its length.
    return Write(text.Buffer(), text.GetLen()) == text.GetLen();
}

// Refuses to lengthen the file. The block keeps its capacity for later writes, and the position is
// pulled back so that it never lies past the new end.
bool FbxGrowableMemoryFile::Truncate(int64_t pSize) {
    if (!mOpen || !mBlock || pSize < 0 || uint64_t(pSize) > mSize) return false;
    mSize = static_cast<size_t>(pSize);
    mPosition = std::min(mPosition, mSize);
    return true;
}

void FbxGrowableMemoryFile::HandOverMemory(void** pData, size_t* pSize) {
    // Without a place to put the pointer nothing is given away, and the block stays with the file.
    if (!pData) return;
    *pData = mBlock;
    if (pSize) *pSize = mSize;
    // Forgetting the block keeps Close from freeing what the caller now owns, and makes later
    // calls to Write and Truncate refuse.
    mBlock = nullptr;
    mCapacity = 0;
}

// A user stream over a string, for tests of stream-based opens and creates.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/io/FbxStream.h"

namespace testsupport {

// Reading and writing share one position. Opening and closing change only the flag, so bytes and
// position carry over from one open to the next.
class StringStream : public FbxStream {
public:
    EState GetState() override { return mOpen ? eOpen : eClosed; }
    bool Open(void*) override { return mOpen = true; }
    bool Close() override {
        mOpen = false;
        return true;
    }
    bool Flush() override { return true; }
    size_t Write(const void* pData, size_t pSize) override {
        // A write beyond the end first fills the gap with zero bytes.
        if (mPosition > mBytes.size()) mBytes.resize(mPosition);
        // Overwrites what is there and appends the rest: writing "XYZ" at position 4 of "abcdef"
        // replaces two bytes and gives "abcdXYZ".
        mBytes.replace(mPosition, std::min(pSize, mBytes.size() - mPosition), static_cast<const char*>(pData), pSize);
        mPosition += pSize;
        return pSize;
    }
    size_t Read(void* pData, size_t pSize) const override {
        // The comparison comes first because the unsigned subtraction would wrap around beyond the
        // end.
        const size_t count = mPosition < mBytes.size() ? std::min(pSize, mBytes.size() - mPosition) : 0;
        std::memcpy(pData, mBytes.data() + mPosition, count);
        mPosition += count;
        return count;
    }
    void Seek(const int64_t& pOffset, const FbxFile::ESeekPos& pSeekPos) override {
        const int64_t base = pSeekPos == FbxFile::eBegin ? 0
                             : pSeekPos == FbxFile::eCurrent ? int64_t(mPosition)
                                                            : int64_t(mBytes.size());
        // A target before the start becomes 0; one beyond the end is kept as it is.
        mPosition = static_cast<size_t>(std::max<int64_t>(base + pOffset, 0));
    }
    int64_t GetPosition() const override { return int64_t(mPosition); }
    void SetPosition(int64_t pPosition) override { Seek(pPosition, FbxFile::eBegin); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    std::string mBytes;
    // Mutable because Read is const and still has to advance it.
    mutable size_t mPosition = 0;
    bool mOpen = false;
};

}  // namespace testsupport

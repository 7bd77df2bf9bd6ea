// A stream over the fuzzer's bytes, as a reader opens a user stream; or,
// made empty, the stream a writer writes into, read back afterwards. Also
// the folder a target extracts embedded media into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "kit/io/FbxStream.h"

namespace fuzzing {

class BytesStream : public FbxStream {
public:
    BytesStream() = default;
    BytesStream(const uint8_t* pData, size_t pSize) : mBytes(reinterpret_cast<const char*>(pData), pSize) {}
    EState GetState() override { return mOpen ? eOpen : eClosed; }
    bool Open(void*) override {
        mPosition = 0;
        return mOpen = true;
    }
    bool Close() override {
        mOpen = false;
        return true;
    }
    bool Flush() override { return true; }
    size_t Write(const void* pData, size_t pSize) override {
        if (mPosition > mBytes.size()) mBytes.resize(mPosition);
        mBytes.replace(mPosition, std::min(pSize, mBytes.size() - mPosition), static_cast<const char*>(pData), pSize);
        mPosition += pSize;
        return pSize;
    }
    size_t Read(void* pData, size_t pSize) const override {
        const size_t count = mPosition < mBytes.size() ? std::min(pSize, mBytes.size() - mPosition) : 0;
        std::memcpy(pData, mBytes.data() + mPosition, count);
        mPosition += count;
        return count;
    }
    void Seek(const int64_t& pOffset, const FbxFile::ESeekPos& pSeekPos) override {
        const int64_t base = pSeekPos == FbxFile::eBegin     ? 0
                             : pSeekPos == FbxFile::eCurrent ? static_cast<int64_t>(mPosition)
                                                             : static_cast<int64_t>(mBytes.size());
        mPosition = static_cast<size_t>(std::max<int64_t>(base + pOffset, 0));
    }
    int64_t GetPosition() const override { return static_cast<int64_t>(mPosition); }
    void SetPosition(int64_t pPosition) override { Seek(pPosition, FbxFile::eBegin); }
    int GetError() const override { return 0; }
    void ClearError() override {}

private:
    std::string mBytes;
    mutable size_t mPosition = 0;
    bool mOpen = false;
};

// The folder a target extracts embedded media into: FUZZ_MEDIA_FOLDER when
// the environment sets it, else one in the temporary folder named after the
// target and the process.
inline std::filesystem::path MediaFolder(const char* pTarget) {
    const char* named = std::getenv("FUZZ_MEDIA_FOLDER");
    if (named && *named) return named;
    return std::filesystem::temp_directory_path() / (std::string(pTarget) + "_media_" + std::to_string(getpid()));
}

}  // namespace fuzzing

// Binary values of FBX 7 files pass piece by piece through a port: the
// reader's sinks take the pieces of a value in file order.
#pragma once

#include <cstdint>
#include <vector>

class FbxBinaryChunkPort {
public:
    virtual ~FbxBinaryChunkPort() = default;
    // Whether the port can take that many bytes in all.
    virtual bool Reserve(int pTotal) = 0;
    // True when every byte was taken.
    virtual bool Append(const void* pData, int pSize) = 0;
};

// Collects a value in memory, for a blob property.
class FbxBlobChunkSink : public FbxBinaryChunkPort {
public:
    bool Reserve(int pTotal) override {
        if (pTotal < 0) return false;
        mData.clear();
        return true;
    }
    bool Append(const void* pData, int pSize) override {
        if (!pData || pSize < 0) return false;
        const auto* bytes = static_cast<const uint8_t*>(pData);
        mData.insert(mData.end(), bytes, bytes + pSize);
        return true;
    }
    const std::vector<uint8_t>& Data() const { return mData; }

private:
    std::vector<uint8_t> mData;
};

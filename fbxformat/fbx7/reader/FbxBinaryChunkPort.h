// Binary values of FBX 7 files pass piece by piece through a port: the
// reader's sinks take the pieces of a value in file order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/core/FbxString.h"
#include "kit/io/FbxPath.h"

class FbxBinaryChunkPort {
public:
    virtual ~FbxBinaryChunkPort() = default;
    // Whether the port can take that many bytes in all.
    virtual bool Reserve(int pTotal) = 0;
    // True when every byte was taken.
    virtual bool Append(const void* pData, int pSize) = 0;
};

// Collects a value in memory, for a blob property. The memory grows with
// the pieces that come, never beyond the total reserved: a file that states
// a huge total without the bytes to match costs nothing.
class FbxBlobChunkSink : public FbxBinaryChunkPort {
public:
    bool Reserve(int pTotal) override {
        if (pTotal < 0) return false;
        mData.clear();
        mTotal = static_cast<size_t>(pTotal);
        return true;
    }
    bool Append(const void* pData, int pSize) override {
        if (pSize < 0 || (pSize > 0 && !pData) || mData.size() + static_cast<size_t>(pSize) > mTotal) return false;
        const auto* bytes = static_cast<const uint8_t*>(pData);
        mData.insert(mData.end(), bytes, bytes + pSize);
        return true;
    }
    const std::vector<uint8_t>& Data() const { return mData; }

private:
    std::vector<uint8_t> mData;
    size_t mTotal = 0;
};

// Streams a value into a file, for media extracted from a file. Reserve
// makes the file's folders and opens it for writing (again, if it was open).
// Nothing is made or written through a symbolic link: the file is made in
// its folder held open, reached from pRoot (by default the file's folder)
// one step at a time, no step a link.
class FbxFileChunkSink : public FbxBinaryChunkPort {
public:
    explicit FbxFileChunkSink(const char* pPath, const char* pRoot = nullptr)
        : mPath(pPath ? pPath : ""), mRoot(pRoot ? pRoot : "") {}
    ~FbxFileChunkSink() override { Close(); }
    FbxFileChunkSink(const FbxFileChunkSink&) = delete;
    FbxFileChunkSink& operator=(const FbxFileChunkSink&) = delete;

    bool Reserve(int pTotal) override;
    bool Append(const void* pData, int pSize) override;
    void Close();
    // Whether this sink made the file (it was not there before): only such
    // a file may be taken away again when the value turns out bad.
    bool CreatedFile() const { return mCreated; }
    // Takes the file away again when this sink made it.
    void RemoveCreatedFile();
    const FbxString& Path() const { return mPath; }

private:
    FbxString mPath;
    FbxString mRoot;
    FbxHeldFolder mFolder;
    std::FILE* mFile = nullptr;
    bool mCreated = false;
};

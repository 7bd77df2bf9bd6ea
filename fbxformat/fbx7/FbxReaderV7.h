// Reader of FBX 7.x files: binary (32-bit records up to 7.4, 64-bit from
// 7.5), ASCII and enciphered.
#pragma once

#include <functional>
#include <memory>

#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxImporter;
class FbxFieldContainer;

// What reads the scene out of the open container; the reader keeps one for
// its whole life.
class FbxReaderV7Engine {
public:
    explicit FbxReaderV7Engine(FbxStatus& pStatus) : mStatus(pStatus) {}
    bool ReadDocument(FbxFieldContainer& pContainer, FbxDocument* pDocument);

private:
    FbxStatus& mStatus;
};

class FbxReaderV7 : public FbxFormatReader {
public:
    FbxReaderV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV7() override;

    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool OpenFromKitFile(FbxDiskFile* pFile) override;
    bool OpenUserStream(FbxStream* pStream, void* pStreamData) override;
    bool OpenByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return mContainer != nullptr; }
    bool ReadDocument(FbxDocument* pDocument) override;
    bool AcceptsStreams() const override { return true; }

    FbxIOFileHeaderInfo& GetHeaderInfo() { return mHeaderInfo; }

private:
    using OpenOperation = std::function<bool(FbxFieldContainer&)>;
    // A 64-bit container first, then a 32-bit one: the header decides which
    // of them may read the file. pBeforeRetry prepares the source again.
    bool OpenWith(const OpenOperation& pOpen, const std::function<void()>& pBeforeRetry = {});

    FbxImporter& mImporter;
    std::unique_ptr<FbxReaderV7Engine> mEngine;
    // Only while a file is open.
    std::unique_ptr<FbxFieldContainer> mContainer;
    FbxIOFileHeaderInfo mHeaderInfo;
};

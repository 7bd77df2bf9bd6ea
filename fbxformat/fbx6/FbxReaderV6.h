// Reader of FBX 6.x files.
#pragma once

#include <memory>

#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxImporter;
class FbxFieldContainer;

class FbxReaderV6 : public FbxFormatReader {
public:
    FbxReaderV6(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV6() override;

    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool OpenFromKitFile(FbxDiskFile* pFile) override;
    bool OpenByNameWithFlags(const char* pFileName, int pFlags) override;
    bool OpenUserStream(FbxStream* pStream, void* pStreamData) override;
    bool OpenByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return mFileOpen; }
    bool ReadDocument(FbxDocument* pDocument) override;
    bool AcceptsStreams() const override { return true; }

    FbxIOFileHeaderInfo& GetHeaderInfo() { return mHeaderInfo; }

private:
    // The container of this reader, made on the first open and kept until
    // CloseFile.
    FbxFieldContainer& Container();
    bool Opened(bool pOpened);

    FbxImporter& mImporter;
    std::unique_ptr<FbxFieldContainer> mContainer;
    FbxIOFileHeaderInfo mHeaderInfo;
    // What the importer asked to learn at open time (EOpenFlag bits).
    int mOpenFlags = 0;
    bool mFileOpen = false;
};

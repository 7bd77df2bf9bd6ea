// Reader of FBX 5.x files (and of anything older that the field container
// still opens). The plug-in entry also uses it first to learn a file's
// version, since its container makes no version test of its own below 7.0.
#pragma once

#include <memory>

#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxImporter;
class FbxFieldContainer;

class FbxReaderV5 : public FbxFormatReader {
public:
    FbxReaderV5(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV5() override;

    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool OpenFromKitFile(FbxDiskFile* pFile) override;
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
    bool mFileOpen = false;
};

// What the readers of files before 7.0 share: each reads on from the file
// the code that picked it opened, or else opens its own container with 32-bit
// records and no FBX 7 mode (so the header refuses 7.0 and later), keeps the
// file's header information, answers the version of the open file and
// closes the container. A reader adds what it learns at open time through
// Opened().
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "fbxformat/common/FbxReadAhead.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxImporter;
class FbxFieldContainer;

class FbxReaderBeforeV7 : public FbxFormatReader {
public:
    FbxReaderBeforeV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderBeforeV7() override;

    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool OpenFromKitFile(FbxDiskFile* pFile) override;
    bool OpenUserStream(FbxStream* pStream, void* pStreamData) override;
    bool OpenByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return mFileOpen; }
    bool AcceptsStreams() const override { return true; }

    FbxIOFileHeaderInfo& GetHeaderInfo() { return mHeaderInfo; }
    // Takes over a file opened for this reader by the code that picked it;
    // the next open reads on from it instead of opening the file again.
    void AdoptOpenedFile(FbxOpenedFile&& pFile) { mHandedFile = std::move(pFile); }

protected:
    // Called after every open attempt with its outcome, which it returns;
    // the header's default render resolution is stored by then.
    virtual bool Opened(bool pOpened);
    // Whether an open leaves the main section open; a reader that opens
    // sections itself for its early reads answers false.
    virtual bool OpensMainSection() const { return true; }

    FbxImporter& GetImporter() { return mImporter; }
    // The open file's container; null when no file is open.
    FbxFieldContainer* GetContainer() { return mFileOpen ? mContainer.get() : nullptr; }
    // The container of the read under way: the caller's for a nested read,
    // else the reader's own open file (null without one).
    FbxFieldContainer* Active() const { return mActive; }

    // The importer's options, or the defaults without option settings.
    bool ReadOption(const char* pPath, bool pDefault) const;
    int ReadIntOption(const char* pPath, int pDefault) const;
    FbxString ReadStringOption(const char* pPath, const char* pDefault) const;
    void SetBoolOption(const char* pPath, bool pValue);
    void SetIntOption(const char* pPath, int pValue);
    void SetStringOption(const char* pPath, const char* pValue);

    // Reads the "Summary" of the last extra section that has one through
    // pReadBlock, inside its block; pSectionIndex gets that section's extra
    // index. False when no extra section has a summary.
    bool ReadSummarySection(int& pSectionIndex, const std::function<void(FbxFieldContainer&)>& pReadBlock);

    FbxFieldContainer* mActive = nullptr;

private:
    // The container of this reader, made on the first open and kept until
    // CloseFile.
    FbxFieldContainer& Container();
    bool Open(bool pOpened);
    // Makes the file handed over this reader's open file; false without one.
    bool TakeHandedFile();

    FbxImporter& mImporter;
    std::unique_ptr<FbxFieldContainer> mContainer;
    FbxOpenedFile mHandedFile;
    FbxIOFileHeaderInfo mHeaderInfo;
    bool mFileOpen = false;
};

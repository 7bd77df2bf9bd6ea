// Everything a container keeps between calls, shared by the files that
// implement its parts (lifecycle, records, header, sections, field API, text
// form). Not for callers outside the container.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fbxformat/container/FbxAsciiText.h"
#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"

struct FbxFieldContainerState {
    FbxStatus* status = nullptr;
    std::unique_ptr<FbxFieldFile> topFile;
    FbxFieldFile* bottomFile = nullptr;
    std::unique_ptr<FbxFieldBlock> sectionTree;
    FbxFieldBlock* currentBlock = nullptr;
    std::unique_ptr<FbxFieldBlock> cachedMainTree;
    // Text form: the file's text, read once per open for every block.
    std::shared_ptr<FbxAsciiText> asciiText;

    // Writing: 0 no field open, 1 a field open without values, n + 1 after n values.
    int fieldState = 0;
    bool wide = false;
    // Reading: the header's version chooses the width.
    bool widthFromHeader = false;
    int blockDepth = 0;
    int textDepth = 0;
    int textContinuationIndent = 0;
    int textColumn = 0;
    int textLineWidth = 120;

    // The main section while an extra section is open beside it.
    struct WaitingMain {
        bool waiting = false;
        FbxFieldBlock* block = nullptr;
        bool passwordLocked = false;
        FbxString password;
        std::string storedPassword;
    } waitingMain;

    std::vector<int64_t> sectionStarts;
    std::vector<int> sectionVersions;
    int sectionIndex = -1;
    // Arrays the reads could not decode, and the field of the first.
    int droppedArrays = 0;
    std::string firstDroppedArray;
    // A block was met nested deeper than the reader goes.
    bool nestedTooDeep = false;
    bool writing = false;

    bool versionAtLeast2000 = false;
    bool binary = false;
    bool byteSwap = false;
    bool encrypted = false;
    int cacheSize = 8;
    bool fbx7Mode = false;
    bool compressArrays = false;
    int compressMinSize = 1024;
    int compressLevel = 3;
    int tcDefinition = 127;
    int fileVersion = 7700;
    // False while the version is the stand-in of a relaxed open: the file
    // showed neither a binary magic, an ASCII banner nor a header extension.
    bool versionStated = true;
    // 0 read, 1 created for writing, 2 read with writing possible.
    int openMode = 0;
    // The last open of a path found no regular file under it, and read
    // nothing of what was there.
    bool notRegularFile = false;

    FbxString folder;
    FbxString pathAsGiven;
    FbxString fileName;
    FbxString fullPath;
    void* userData = nullptr;
    FbxFormatWriter* writer = nullptr;
    FbxString pathResult;
    FbxString mediaFolder;

    FbxLocalDateTime creationTime;
    bool creationTimeFixed = false;
    FbxLocalDateTime fixedCreationTime;

    bool passwordLocked = false;
    FbxString password;
    // The stored password with its length: it may hold zero bytes.
    std::string storedPassword;
    bool mediaExtracted = false;
    bool oldLayout = false;
    FbxEmbeddedFileCallback* embeddedFileCallback = nullptr;
    FbxReferenceManager* referenceManager = nullptr;
    // Media moved through this container: stored and extracted paths, 1 when
    // the container did the disk work, 2 when the callback did.
    std::map<std::string, int> transferredMedia;
    // Each content extracted under a stored path and where it went: one
    // stored name may carry different contents, each with a file of its own.
    struct ExtractedContent {
        uint64_t size = 0;
        uint32_t crc = 0, adler = 0;
        std::string target;
        bool operator==(const ExtractedContent& pOther) const {
            return size == pOther.size && crc == pOther.crc && adler == pOther.adler;
        }
    };
    std::map<std::string, std::vector<ExtractedContent>> extractedContents;
    // The file last written refused bytes; which file that was.
    bool writeFailed = false;
    FbxString failedWritePath;
    // Made for this container alone (in the temporary folder) when media
    // have nowhere else to go.
    FbxString privateMediaFolder;
    // The media folder beside the file was not used: a link, something else
    // than a folder, or another user's folder stood under its name. Its
    // path, and whether the media went to privateMediaFolder instead.
    FbxString refusedMediaFolder;
    bool mediaFolderRefused = false;
    // Media skipped because their stored content does not decode whole:
    // how many, the stored name of the first, and the first piece of it that
    // does not decode, of how many (0: the content decodes to no bytes).
    int undecodedMedia = 0;
    std::string firstUndecodedMedia;
    int firstUndecodedPiece = 0;
    int firstUndecodedPieces = 0;
    bool firstUndecodedPieceEmpty = false;

    // A file created over an existing one is written beside it and moved in
    // place only once it is complete.
    FbxString replaceTarget;
    FbxString replaceTemporary;
    // Why the complete file could not be moved over the target, in the
    // system's words, with the target's name.
    FbxString replaceFailure;

    // Text form: how much an open that reads only the header reads first.
    static constexpr int64_t kHeaderTextBytes = 1 << 16;
    // The open in progress reads the header only, not the main section.
    bool headerOnly = false;

    // Hands the file's text to a block about to read the text form: the
    // start of it for the header alone, else the whole text.
    bool ShareAsciiText(FbxFieldBlock& pBlock, bool pHeaderOnly = false) {
        if (binary) return true;
        if (topFile && (!asciiText || (asciiText->IsPartial() && !pHeaderOnly)))
            asciiText = FbxAsciiText::Load(*topFile, pHeaderOnly ? kHeaderTextBytes : 0);
        pBlock.UseAsciiText(asciiText);
        return asciiText != nullptr;
    }

    bool Clean() const { return status->GetCode() == FbxStatus::eSuccess; }
    // What a level whose records do not parse reports.
    void ReportCorrupted() const { status->SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", fileName.Buffer()); }
    bool FileOpen() const { return topFile && topFile->IsOpen(); }
    int RecordWidth() const { return wide ? 8 : 4; }
    int64_t Tell() const { return topFile ? topFile->Tell() : 0; }
    void Seek(int64_t pPosition) const {
        if (topFile) topFile->Seek(pPosition, FbxFile::eBegin);
    }
    bool WriteBytes(const void* pData, size_t pCount) const {
        return pCount == 0 || (topFile && topFile->Write(pData, pCount) == pCount);
    }
    // Reports a write failure of the file as code 1 with the given text (or
    // the standard one).
    void CheckWriteError(const char* pText = nullptr) const {
        if (topFile && topFile->HasError() && status->GetCode() == FbxStatus::eSuccess) {
            if (pText)
                status->SetCode(FbxStatus::eFailure, "%s", pText);
            else
                status->SetCode(FbxStatus::eFailure);
        }
    }
};

namespace fbxcontainer_detail {
// What ReadCounts answers, counted where the header is read and the main
// section opened.
extern thread_local FbxContainerReadCounts tReadCounts;
}  // namespace fbxcontainer_detail

// Record writers and value writers of both forms (binary records, text lines).
namespace fbxrecords {
void BeginFieldRecord(FbxFieldContainerImpl& pImpl, const char* pName);
void EndFieldRecord(FbxFieldContainerImpl& pImpl);
void BeginBlockRecord(FbxFieldContainerImpl& pImpl);
void EndBlockRecord(FbxFieldContainerImpl& pImpl);
void WriteNullRecord(FbxFieldContainerImpl& pImpl);
void PatchRecordHeader(FbxFieldContainerImpl& pImpl, int64_t pPosition);
}  // namespace fbxrecords

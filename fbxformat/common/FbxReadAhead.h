// What the readers read ahead of a document read, between a file's open and
// its read (the settings and the object counts its definitions state,
// FbxReadDefinitionCounts), go through a main section that stays open for
// the read where the reader can keep it so. The file itself may come opened
// from the code that picked the reader, its header read there once.
#pragma once

#include <memory>

#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxFieldContainer;

// A file opened by the code that picked its reader: the container past the
// file's header (and section table), no section open yet, and what the
// header said. The reader it is handed to reads on from there instead of
// opening the file again.
struct FbxOpenedFile {
    FbxOpenedFile();
    FbxOpenedFile(std::unique_ptr<FbxFieldContainer> pContainer, const FbxIOFileHeaderInfo& pHeader);
    FbxOpenedFile(FbxOpenedFile&&) noexcept;
    FbxOpenedFile& operator=(FbxOpenedFile&&) noexcept;
    ~FbxOpenedFile();

    std::unique_ptr<FbxFieldContainer> mContainer;
    FbxIOFileHeaderInfo mHeader;
};

// Opens the main section, or rewinds it when an earlier step of the same
// import left it open: the steps between a file's open and its read (the
// settings and counts read ahead, the read settings) and the read itself
// share one open of the section.
bool FbxOpenMainSectionOnce(FbxFieldContainer& pContainer);

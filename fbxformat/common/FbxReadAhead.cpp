/*
 * Moves an opened container and its header between owners, and lets several steps of an import
 * share one open of the main section.
 */
#include "fbxformat/common/FbxReadAhead.h"

#include "fbxformat/container/FbxFieldContainer.h"

// Defaulted here rather than in the header, because destroying the unique_ptr needs the complete
// container type.
FbxOpenedFile::FbxOpenedFile() = default;
FbxOpenedFile::FbxOpenedFile(std::unique_ptr<FbxFieldContainer> pContainer, const FbxIOFileHeaderInfo& pHeader)
    : mContainer(std::move(pContainer)), mHeader(pHeader) {}
FbxOpenedFile::FbxOpenedFile(FbxOpenedFile&&) noexcept = default;
FbxOpenedFile& FbxOpenedFile::operator=(FbxOpenedFile&&) noexcept = default;
FbxOpenedFile::~FbxOpenedFile() = default;

bool FbxOpenMainSectionOnce(FbxFieldContainer& pContainer) {
    if (pContainer.GetSectionIndex() == -1) return pContainer.OpenMainSection();
    // Index 0 is the main section; with another section open the call fails and leaves it alone.
    if (pContainer.GetSectionIndex() != 0) return false;
    pContainer.RewindBlock();
    return true;
}

// The pieces of a file's "Summary" and scene information that the readers
// and writers of FBX 5 and FBX 6 files share: the content counts kept in
// the import options, the template marker node, the "MetaData" texts and
// the thumbnail image.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"

class FbxDocumentInfo;
class FbxFieldContainer;
class FbxIOSettings;
class FbxNode;
class FbxTakeDescriptor;
class FbxThumbnail;

namespace FbxSummaryFields {

// The six content counts, in the order a "ContentCount" block lists them;
// each is kept in the import option of its name and "_Count".
inline constexpr const char* kCountItems[] = {"Model", "Device", "Character", "Actor", "Constraint", "Media"};
FbxString CountOption(const char* pItem);

// Whether a type-prefixed model name names the node a writer marks a
// template file with: the text after its last ':' is "~fbxexport~".
bool IsTemplateModelName(const char* pName);

// The nodes below pRoot, counted through all levels; a node met twice counts
// once, so a linked cycle ends the count.
int CountNodesBelow(const FbxNode* pRoot);

// The "ContentCount" block of the current summary block into the count
// options (only the counts it states).
void ReadContentCounts(FbxFieldContainer& pContainer, FbxIOSettings* pSettings);
// "ContentCount" from the six count options.
void WriteContentCounts(FbxFieldContainer& pContainer, FbxIOSettings* pSettings);

// The six texts of "MetaData" in the current block, when present.
void ReadMetaData(FbxFieldContainer& pContainer, FbxDocumentInfo& pInfo);
// "MetaData" with version 100 and the six texts, empty ones included.
void WriteMetaData(FbxFieldContainer& pContainer, const FbxDocumentInfo& pInfo);

// "ImageEncoding" and "ImageData" of the current thumbnail block, once
// its format and size are set: false, reading no image, for an encoding
// other than raw bytes or a thumbnail of size code 0.
bool ReadThumbnailImage(FbxFieldContainer& pContainer, FbxThumbnail& pThumbnail);
// "Format", "Size", "ImageEncoding" 0 and "ImageData", one value per byte.
void PutThumbnailImage(FbxFieldContainer& pContainer, const FbxThumbnail& pThumbnail);
// A "Thumbnail" block (version 100 and its image); nothing for size code 0.
void WriteThumbnail(FbxFieldContainer& pContainer, const FbxThumbnail& pThumbnail);
// A "SceneInfo" record of type "UserData": version 100, the thumbnail and
// "MetaData".
void WriteSceneInfo(FbxFieldContainer& pContainer, const FbxDocumentInfo& pSceneInfo);

// What a reader states in the "Summary" it writes into a file read without
// one: the file's flags and counts (from the options), its scene
// information, and the takes it read (each with the scene's thumbnail).
struct FbxSummaryOfRead {
    FbxIOSettings* mSettings = nullptr;
    bool mTemplate = false;
    bool mPasswordProtection = false;
    const char* mCurrentTake = "";
    const FbxArray<FbxTakeDescriptor*>* mTakes = nullptr;
    const FbxDocumentInfo* mSceneInfo = nullptr;
};
// The "Summary" block of version 101 with its "Takes" block.
void WriteSummaryOfRead(FbxFieldContainer& pContainer, const FbxSummaryOfRead& pSummary);

}  // namespace FbxSummaryFields

/*
 * Moves content counts, document texts and thumbnail bytes between a field container and the
 * objects that hold them. WriteSummaryOfRead is the outermost writer: inside its block it calls
 * WriteContentCounts and WriteSceneInfo, and the latter calls WriteThumbnail and WriteMetaData.
 * Scope objects open the fields and blocks and close them at the end of the function or loop body,
 * so the order of their declarations is the nesting in the file.
 */
#include "fbxformat/common/FbxSummaryFields.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxThumbnail.h"

namespace FbxSummaryFields {

namespace {
constexpr const char* kTemplateModelName = "~fbxexport~";

// Reader and writer both walk this table, so an entry added here is read and written under the
// same name.
std::pair<const char*, FbxString FbxDocumentInfo::*> const kMetaTexts[] = {
    {"Title", &FbxDocumentInfo::mTitle},       {"Subject", &FbxDocumentInfo::mSubject},
    {"Author", &FbxDocumentInfo::mAuthor},     {"Keywords", &FbxDocumentInfo::mKeywords},
    {"Revision", &FbxDocumentInfo::mRevision}, {"Comment", &FbxDocumentInfo::mComment}};
}  // namespace

// "Model" gives "Import|AdvOptGrp|FileFormat|Fbx|Model_Count". The writer takes its counts from
// these import options too.
FbxString CountOption(const char* pItem) {
    return FbxString((std::string("Import|AdvOptGrp|FileFormat|Fbx|") + pItem + "_Count").c_str());
}

// "Model::~fbxexport~" matches, and so does the bare name, since without a colon the whole text is
// compared. Null does not match.
bool IsTemplateModelName(const char* pName) {
    if (!pName) return false;
    const char* colon = std::strrchr(pName, ':');
    return std::strcmp(colon ? colon + 1 : pName, kTemplateModelName) == 0;
}

// pRoot itself is not counted. A root with children A and B, and C below A, adds 2 at the root and
// 1 at A, which makes 3.
int CountNodesBelow(const FbxNode* pRoot) {
    int count = 0;
    std::vector<const FbxNode*> pending;
    if (pRoot) pending.push_back(pRoot);
    std::unordered_set<const FbxNode*> seen;
    while (!pending.empty()) {
        const FbxNode* node = pending.back();
        pending.pop_back();
        // A node is marked when it is taken off the stack, so a link from below back to it is
        // neither counted nor followed.
        if (!seen.insert(node).second) continue;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const FbxNode* child = node->GetChild(i);
            if (seen.count(child)) continue;
            ++count;
            pending.push_back(child);
        }
    }
    return count;
}

// When the field or its block is missing, the options keep their values. Without settings the
// counts are still read but stored nowhere.
void ReadContentCounts(FbxFieldContainer& c, FbxIOSettings* pSettings) {
    FbxFieldReadScope contentCountField(c, "ContentCount");
    if (!contentCountField) return;
    if (FbxBlockReadScope block{c}) {
        for (const char* item : kCountItems) {
            const int count = c.ReadIntField(item, 0);
            if (pSettings) pSettings->SetIntProp(CountOption(item), count);
        }
    }
}

// Without settings the counts go out as 0. The version is a string here, unlike the integer
// versions of the neighbouring blocks.
void WriteContentCounts(FbxFieldContainer& c, FbxIOSettings* pSettings) {
    FbxFieldWriteScope contentCountField(c, "ContentCount");
    FbxBlockWriteScope contentCountBlock(c);
    c.WriteStringField("Version", "100");
    for (const char* item : kCountItems) c.WriteIntField(item, pSettings ? pSettings->GetIntProp(CountOption(item), 0) : 0);
}

// Without a "MetaData" block pInfo keeps its texts; with one, each text in the table is assigned
// anew, with "" as the fallback.
void ReadMetaData(FbxFieldContainer& c, FbxDocumentInfo& pInfo) {
    FbxFieldReadScope metaDataField(c, "MetaData");
    if (!metaDataField) return;
    if (FbxBlockReadScope block{c}) {
        c.ReadIntField("Version", 0);
        for (const auto& [name, text] : kMetaTexts) pInfo.*text = c.ReadStringField(name, "");
    }
}

void WriteMetaData(FbxFieldContainer& c, const FbxDocumentInfo& pInfo) {
    FbxFieldWriteScope metaDataField(c, "MetaData");
    FbxBlockWriteScope metaDataBlock(c);
    c.WriteIntField("Version", 100);
    for (const auto& [name, text] : kMetaTexts) c.WriteStringField(name, pInfo.*text);
}

bool ReadThumbnailImage(FbxFieldContainer& c, FbxThumbnail& pThumbnail) {
    // The size must be set before the call, because it is tested here and PixelByteCount limits
    // the copy below. A block without "ImageData" still returns true.
    if (c.ReadIntField("ImageEncoding", 0) != 0 || pThumbnail.SizeCode() == 0) return false;
    if (FbxFieldReadScope imageDataField{c, "ImageData"}) {
        // A short list fills what it has; the rest of the image stays zero.
        const int count = std::min(pThumbnail.PixelByteCount(), c.GetRemainingValueCount());
        uint8_t* pixels = pThumbnail.PixelData();
        for (int i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(c.NextInt());
    }
    return true;
}

void PutThumbnailImage(FbxFieldContainer& c, const FbxThumbnail& pThumbnail) {
    c.WriteIntField("Format", pThumbnail.PixelFormatCode());
    c.WriteIntField("Size", pThumbnail.SizeCode());
    c.WriteIntField("ImageEncoding", 0);
    FbxFieldWriteScope imageDataField(c, "ImageData");
    const uint8_t* pixels = pThumbnail.PixelData();
    // Without pixel data the "ImageData" field is still written, but holds no values.
    for (int i = 0; pixels && i < pThumbnail.PixelByteCount(); ++i) c.PutInt(pixels[i]);
}

void WriteThumbnail(FbxFieldContainer& c, const FbxThumbnail& pThumbnail) {
    // Tested before the scope opens, so that a thumbnail without a size leaves no empty
    // "Thumbnail" field.
    if (pThumbnail.SizeCode() == 0) return;
    FbxFieldWriteScope thumbnailField(c, "Thumbnail");
    FbxBlockWriteScope thumbnailBlock(c);
    c.WriteIntField("Version", 100);
    PutThumbnailImage(c, pThumbnail);
}

void WriteSceneInfo(FbxFieldContainer& c, const FbxDocumentInfo& pSceneInfo) {
    FbxFieldWriteScope sceneInfoField(c, "SceneInfo");
    c.PutString("SceneInfo::GlobalInfo");
    FbxBlockWriteScope sceneInfoBlock(c);
    c.WriteStringField("Type", "UserData");
    c.WriteIntField("Version", 100);
    if (const FbxThumbnail* thumbnail = pSceneInfo.GetSceneThumbnail()) WriteThumbnail(c, *thumbnail);
    WriteMetaData(c, pSceneInfo);
}

void WriteSummaryOfRead(FbxFieldContainer& c, const FbxSummaryOfRead& pSummary) {
    FbxFieldWriteScope summaryField(c, "Summary");
    FbxBlockWriteScope summaryBlock(c);
    c.WriteIntField("Version", 101);
    c.WriteBoolField("Template", pSummary.mTemplate);
    c.WriteBoolField("PasswordProtection", pSummary.mPasswordProtection);
    WriteContentCounts(c, pSummary.mSettings);
    const FbxThumbnail* thumbnail = pSummary.mSceneInfo ? pSummary.mSceneInfo->GetSceneThumbnail() : nullptr;
    if (pSummary.mSceneInfo) WriteSceneInfo(c, *pSummary.mSceneInfo);
    FbxFieldWriteScope takesField(c, "Takes");
    FbxBlockWriteScope takesBlock(c);
    c.WriteIntField("Version", 101);
    c.WriteStringField("Current", pSummary.mCurrentTake);
    // With mTakes null the "Takes" block holds just its version and the current take. Entries are
    // dereferenced, so the array must not contain null.
    for (int i = 0; pSummary.mTakes && i < pSummary.mTakes->GetCount(); ++i) {
        const FbxTakeDescriptor& take = *(*pSummary.mTakes)[i];
        FbxFieldWriteScope takeField(c, "Take");
        c.PutString(take.mName);
        FbxBlockWriteScope takeBlock(c);
        if (!take.mDescription.IsEmpty()) c.WriteStringField("Comments", take.mDescription);
        c.WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
        c.WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(), take.mReferenceTimeSpan.GetStop());
        if (thumbnail) WriteThumbnail(c, *thumbnail);
    }
}

}  // namespace FbxSummaryFields

/*
 * Reads and writes the summary parts of a file: object counts, document texts and the thumbnail
 * image. Counts travel through the I/O settings under option names built in one place, so the
 * reader stores them where the writer looks them up. The document texts likewise share one table
 * for both directions. Each section is found, entered, left and closed in that order, and a
 * missing section leaves its target unchanged.
 */
#include "fbxformat/fbx6/FbxSummaryFields.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxThumbnail.h"

namespace FbxSummaryFields {

namespace {
constexpr const char* kTemplateModelName = "~fbxexport~";

std::pair<const char*, FbxString FbxDocumentInfo::*> const kMetaTexts[] = {
    {"Title", &FbxDocumentInfo::mTitle},       {"Subject", &FbxDocumentInfo::mSubject},
    {"Author", &FbxDocumentInfo::mAuthor},     {"Keywords", &FbxDocumentInfo::mKeywords},
    {"Revision", &FbxDocumentInfo::mRevision}, {"Comment", &FbxDocumentInfo::mComment}};
}  // namespace

// The item lands between a fixed path and a suffix: "X" gives
// "Import|AdvOptGrp|FileFormat|Fbx|X_Count".
FbxString CountOption(const char* pItem) {
    return FbxString((std::string("Import|AdvOptGrp|FileFormat|Fbx|") + pItem + "_Count").c_str());
}

bool IsTemplateModelName(const char* pName) {
    if (!pName) return false;
    // Only the text after the last colon is compared, so "Model::~fbxexport~" and a bare
    // "~fbxexport~" both match, while "~fbxexport~2" does not.
    const char* colon = std::strrchr(pName, ':');
    return std::strcmp(colon ? colon + 1 : pName, kTemplateModelName) == 0;
}

int CountNodesBelow(const FbxNode* pRoot) {
    int count = 0;
    std::vector<const FbxNode*> pending;
    if (pRoot) pending.push_back(pRoot);
    // Nodes already expanded are remembered, so a loop in the graph cannot keep the walk going.
    // The root is never counted, and a null root gives 0.
    std::unordered_set<const FbxNode*> seen;
    while (!pending.empty()) {
        const FbxNode* node = pending.back();
        pending.pop_back();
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

void ReadContentCounts(FbxFieldContainer& c, FbxIOSettings* pSettings) {
    if (!c.FindField("ContentCount")) return;
    if (c.EnterBlock()) {
        for (const char* item : kCountItems) {
            // An item the block lacks is stored as 0, replacing an older count. Without settings
            // the fields are still read, but nothing is kept.
            const int count = c.ReadIntField(item, 0);
            if (pSettings) pSettings->SetIntProp(CountOption(item), count);
        }
        c.ExitBlock();
    }
    c.CloseField();
}

void WriteContentCounts(FbxFieldContainer& c, FbxIOSettings* pSettings) {
    c.StartField("ContentCount");
    c.StartBlock();
    c.WriteStringField("Version", "100");
    for (const char* item : kCountItems) c.WriteIntField(item, pSettings ? pSettings->GetIntProp(CountOption(item), 0) : 0);
    c.FinishBlock();
    c.FinishField();
}

void ReadMetaData(FbxFieldContainer& c, FbxDocumentInfo& pInfo) {
    if (!c.FindField("MetaData")) return;
    if (c.EnterBlock()) {
        c.ReadIntField("Version", 0);
        // Each entry pairs a field name with a pointer to a member, so a new text needs only a new
        // table row. A text missing from the file is cleared.
        for (const auto& [name, text] : kMetaTexts) pInfo.*text = c.ReadStringField(name, "");
        c.ExitBlock();
    }
    c.CloseField();
}

void WriteMetaData(FbxFieldContainer& c, const FbxDocumentInfo& pInfo) {
    c.StartField("MetaData");
    c.StartBlock();
    c.WriteIntField("Version", 100);
    for (const auto& [name, text] : kMetaTexts) c.WriteStringField(name, pInfo.*text);
    c.FinishBlock();
    c.FinishField();
}

bool ReadThumbnailImage(FbxFieldContainer& c, FbxThumbnail& pThumbnail) {
    // Refused before a pixel is touched: only encoding 0 is read, and a thumbnail with size code 0
    // takes no image. A missing ImageData field still returns true.
    if (c.ReadIntField("ImageEncoding", 0) != 0 || pThumbnail.SizeCode() == 0) return false;
    if (c.FindField("ImageData")) {
        // A short list fills what it has; the rest of the image stays zero.
        const int count = std::min(pThumbnail.PixelByteCount(), c.GetRemainingValueCount());
        uint8_t* pixels = pThumbnail.PixelData();
        for (int i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(c.NextInt());
        c.CloseField();
    }
    return true;
}

void PutThumbnailImage(FbxFieldContainer& c, const FbxThumbnail& pThumbnail) {
    c.WriteIntField("Format", pThumbnail.PixelFormatCode());
    c.WriteIntField("Size", pThumbnail.SizeCode());
    c.WriteIntField("ImageEncoding", 0);
    c.StartField("ImageData");
    const uint8_t* pixels = pThumbnail.PixelData();
    // Without pixels the field is written empty, not left out.
    for (int i = 0; pixels && i < pThumbnail.PixelByteCount(); ++i) c.PutInt(pixels[i]);
    c.FinishField();
}

}  // namespace FbxSummaryFields

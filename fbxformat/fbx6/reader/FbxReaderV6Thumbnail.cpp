// Thumbnail images of FBX 6 files: in the scene information, in takes and
// as "Thumbnail" objects. The image bytes are stored one integer value per
// byte.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxSummaryFields.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxThumbnail.h"

// Each field only when present: an instanced thumbnail states only what
// differs from the one it copies. False when the thumbnail holds no image
// the reader can take (no size, or an encoding other than raw bytes).
bool FbxReaderV6::ParseThumbnailFields(FbxThumbnail& pThumbnail) {
    FbxFieldContainer& c = *Active();
    auto readInt = [&c](const char* pName, auto pSet) {
        FbxFieldReadScope field(c, pName);
        if (!field) return;
        pSet(c.NextInt());
    };
    readInt("Format", [&](int pCode) { pThumbnail.SetPixelFormatCode(pCode); });
    // The properties before the size: a custom size takes its width and
    // height from them, else its pixels would not fit.
    ParseObjectProperties(&pThumbnail, true);
    readInt("Size", [&](int pCode) { pThumbnail.SetSizeCode(pCode); });
    return FbxSummaryFields::ReadThumbnailImage(c, pThumbnail);
}

FbxThumbnail* FbxReaderV6::ParseThumbnail() {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope thumbnailField(c, "Thumbnail");
    if (!thumbnailField) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Create(&GetManager(), "");
    bool keep = false;
    if (thumbnail) {
        if (FbxBlockReadScope block{c}) {
            keep = ParseThumbnailFields(*thumbnail);
        }
    }
    if (!keep && thumbnail) {
        thumbnail->Destroy();
        thumbnail = nullptr;
    }
    return thumbnail;
}

bool FbxReaderV6::ReadThumbnailRow(const ObjectHeader& pHeader) {
    FbxObject* object = CreateObject(FbxThumbnail::ClassId, pHeader);
    if (!object) return true;
    // An instance states only what differs from the thumbnail it copies;
    // a thumbnail without an image keeps its properties all the same.
    if (auto* thumbnail = FbxCast<FbxThumbnail>(object))
        ParseThumbnailFields(*thumbnail);
    else
        ParseObjectProperties(object, true);
    Record(object, pHeader);
    return true;
}

// Information about a document: where it was first made and last saved,
// its URLs, and six free texts (title, subject, author, keywords, revision,
// comment). Files store it as the "SceneInfo" object.
#pragma once

#include "kit/core/FbxObject.h"

class FbxThumbnail;

class FbxDocumentInfo : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxDocumentInfo, FbxObject)
public:
    // Empties the six texts and sets the properties back to their defaults.
    void Clear();
    bool CopyFrom(const FbxObject& pSource) override;

    // The scene's preview image, linked to the information as a source
    // object; null when there is none.
    FbxThumbnail* GetSceneThumbnail() const;
    // Takes the thumbnail in place of the one it had, which is destroyed;
    // null only removes the old one.
    void AttachThumbnail(FbxThumbnail* pThumbnail);
    // The thumbnail belongs to the information and goes with it.
    void Destroy(bool pRecursive = false) override;

    FbxPropertyString Url;           // "DocumentUrl"
    FbxPropertyString LastSavedUrl;  // "SrcDocumentUrl"
    FbxPropertyString EmbeddedUrl;   // "DocumentEmbeddedUrl": where embedded media were extracted

    FbxProperty Original;  // compound "Original"
    FbxPropertyString Original_ApplicationVendor;
    FbxPropertyString Original_ApplicationName;
    FbxPropertyString Original_ApplicationVersion;
    FbxPropertyString Original_FileName;
    FbxPropertyT<FbxDateTime> Original_DateTime_GMT;

    FbxProperty LastSaved;  // compound "LastSaved"
    FbxPropertyString LastSaved_ApplicationVendor;
    FbxPropertyString LastSaved_ApplicationName;
    FbxPropertyString LastSaved_ApplicationVersion;
    FbxPropertyT<FbxDateTime> LastSaved_DateTime_GMT;

    FbxString mTitle;
    FbxString mSubject;
    FbxString mAuthor;
    FbxString mKeywords;
    FbxString mRevision;
    FbxString mComment;
};

/*
 * Sets up the properties of a document's information and looks after its thumbnail. The data lives
 * in two places: properties, which the base class copies, and six plain texts, which CopyFrom and
 * Clear handle by hand. The thumbnail is held only as a source-object link, so finding, replacing
 * and destroying it all go through the connections.
 */
#include "kit/core/FbxDocumentInfo.h"

#include "kit/scene/FbxThumbnail.h"

FBXKIT_OBJECT_IMPLEMENT(FbxDocumentInfo, "SceneInfo", "UserData", "SceneInfo::")

FbxDocumentInfo::FbxDocumentInfo(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    const FbxString empty;
    Url.StaticInit(this, "DocumentUrl", FbxUrlDT, empty);
    LastSavedUrl.StaticInit(this, "SrcDocumentUrl", FbxUrlDT, empty);
    EmbeddedUrl.StaticInit(this, "DocumentEmbeddedUrl", FbxUrlDT, empty, FbxPropertyFlags::eNotSavable);

    // The compound comes before its fields because they are created under it; LastSaved below
    // follows the same order.
    Original.StaticInit(this, "Original", FbxCompoundDT);
    Original_ApplicationVendor.StaticInit(Original, "ApplicationVendor", FbxStringDT, empty);
    Original_ApplicationName.StaticInit(Original, "ApplicationName", FbxStringDT, empty);
    Original_ApplicationVersion.StaticInit(Original, "ApplicationVersion", FbxStringDT, empty);
    Original_DateTime_GMT.StaticInit(Original, "DateTime_GMT", FbxDateTimeDT, FbxDateTime());
    Original_FileName.StaticInit(Original, "FileName", FbxStringDT, empty);

    LastSaved.StaticInit(this, "LastSaved", FbxCompoundDT);
    LastSaved_ApplicationVendor.StaticInit(LastSaved, "ApplicationVendor", FbxStringDT, empty);
    LastSaved_ApplicationName.StaticInit(LastSaved, "ApplicationName", FbxStringDT, empty);
    LastSaved_ApplicationVersion.StaticInit(LastSaved, "ApplicationVersion", FbxStringDT, empty);
    LastSaved_DateTime_GMT.StaticInit(LastSaved, "DateTime_GMT", FbxDateTimeDT, FbxDateTime());
}

void FbxDocumentInfo::Clear() {
    // A new text member has to be added here and in CopyFrom, as neither finds it by itself.
    for (FbxString* text : {&mTitle, &mSubject, &mAuthor, &mKeywords, &mRevision, &mComment}) text->Clear();
    // The casts give the list one element type, since strings and date-times are different
    // property classes. The two compounds are left out, and the thumbnail stays attached.
    for (FbxProperty* property : {static_cast<FbxProperty*>(&Url), static_cast<FbxProperty*>(&LastSavedUrl),
                                  static_cast<FbxProperty*>(&EmbeddedUrl), static_cast<FbxProperty*>(&Original_ApplicationVendor),
                                  static_cast<FbxProperty*>(&Original_ApplicationName),
                                  static_cast<FbxProperty*>(&Original_ApplicationVersion),
                                  static_cast<FbxProperty*>(&Original_FileName), static_cast<FbxProperty*>(&Original_DateTime_GMT),
                                  static_cast<FbxProperty*>(&LastSaved_ApplicationVendor),
                                  static_cast<FbxProperty*>(&LastSaved_ApplicationName),
                                  static_cast<FbxProperty*>(&LastSaved_ApplicationVersion),
                                  static_cast<FbxProperty*>(&LastSaved_DateTime_GMT)})
        property->SetValueInheritType(FbxPropertyFlags::eInherit);
}

bool FbxDocumentInfo::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    // The base copy runs first, and if it fails the texts stay untouched. A source of another
    // class that it accepts still gives true, with the texts left as they were.
    if (!FbxObject::CopyFrom(pSource)) return false;
    if (const FbxDocumentInfo* source = FbxCast<FbxDocumentInfo>(&pSource)) {
        mTitle = source->mTitle;
        mSubject = source->mSubject;
        mAuthor = source->mAuthor;
        mKeywords = source->mKeywords;
        mRevision = source->mRevision;
        mComment = source->mComment;
    }
    return true;
}

FbxThumbnail* FbxDocumentInfo::GetSceneThumbnail() const { return GetSrcObject<FbxThumbnail>(); }

void FbxDocumentInfo::AttachThumbnail(FbxThumbnail* pThumbnail) {
    // Each round removes one thumbnail until none is left or the wanted one turns up, so attaching
    // the current one again doesn't destroy it. Null never matches and clears them all.
    while (FbxThumbnail* old = GetSceneThumbnail()) {
        if (old == pThumbnail) return;
        // Unlinked first, so the next look-up can't return the same object again.
        DisconnectSrcObject(old);
        old->Destroy();
    }
    if (pThumbnail) ConnectSrcObject(pThumbnail);
}

void FbxDocumentInfo::Destroy(bool pRecursive) {
    // Must come before the base call, while the object and its links still exist. In a recursive
    // destroy the thumbnail is left to the base class.
    if (!pRecursive) AttachThumbnail(nullptr);
    FbxObject::Destroy(pRecursive);
}

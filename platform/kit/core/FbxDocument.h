// A document: a collection with its document information (title, author,
// where it came from), which it owns.
#pragma once

#include "kit/core/FbxCollection.h"

class FbxDocumentInfo;

class FbxDocument : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxDocument, FbxCollection)
public:
    FbxDocumentInfo* GetDocumentInfo() const { return mDocumentInfo; }
    // Takes the information over; the one held before is destroyed.
    void SetDocumentInfo(FbxDocumentInfo* pDocumentInfo);

protected:
    ~FbxDocument() override;

private:
    static void OnInfoDestroying(void* pDocument, int pEventId, const void* pInfo);
    void Watch(FbxDocumentInfo* pInfo, bool pWatch);

    FbxDocumentInfo* mDocumentInfo = nullptr;
};

// A document: a collection with its document information (title, author,
// where it came from), which it owns.
#pragma once

#include <memory>
#include <vector>

#include "kit/core/FbxCollection.h"

class FbxDocumentInfo;
class FbxTakeDescriptor;

class FbxDocument : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxDocument, FbxCollection)
public:
    FbxDocumentInfo* GetDocumentInfo() const { return mDocumentInfo; }
    // Takes the information over; the one held before is destroyed.
    void SetDocumentInfo(FbxDocumentInfo* pDocumentInfo);

    // Takes a file offered, kept by name: a take of a stored name replaces it.
    void StoreTakeDescriptor(const FbxTakeDescriptor& pTake);
    int GetTakeDescriptorCount() const { return static_cast<int>(mTakes.size()); }
    const FbxTakeDescriptor* GetTakeDescriptor(int pIndex) const;
    const FbxTakeDescriptor* GetTakeDescriptor(const char* pName) const;
    void ClearTakeDescriptors();
    // Older readers find a texture's picture through a video clip of the
    // texture's media name: every file texture with a file name and no such
    // clip in the document gets one (named after the texture when it has no
    // media name), which feeds it. The clips made are added to pCreated.
    int CreateVideosForTextures(std::vector<FbxObject*>* pCreated = nullptr);

protected:
    ~FbxDocument() override;

private:
    static void OnInfoDestroying(void* pDocument, int pEventId, const void* pInfo);
    void Watch(FbxDocumentInfo* pInfo, bool pWatch);

    FbxDocumentInfo* mDocumentInfo = nullptr;
    struct TakeDeleter {
        void operator()(FbxTakeDescriptor* pTake) const;
    };
    std::vector<std::unique_ptr<FbxTakeDescriptor, TakeDeleter>> mTakes;
};

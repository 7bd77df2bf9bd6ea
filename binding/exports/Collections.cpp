// Collections, documents and document information.
#include "binding/Frame.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pMember = Handle<FbxObject>::As<"pMember">;
using pSceneInfo = Handle<FbxDocumentInfo>::As<"pSceneInfo">;
using Collection = Self<FbxCollection>;
using Info = Self<FbxDocumentInfo>;

VX_EXPORT(FbxCollection_Create__SWIG_0, RHandle, FbxCollection::Create(a0, a1), pManager, Text);
// In each pair of Create exports, SWIG_0 takes the manager and SWIG_1 an existing object as
// container. The text of the call is the same; the type of a0 decides which kit function runs.
VX_EXPORT(FbxCollection_Create__SWIG_1, RHandle, FbxCollection::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxDocument_Create__SWIG_0, RHandle, FbxDocument::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxDocument_Create__SWIG_1, RHandle, FbxDocument::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxDocumentInfo_Create__SWIG_0, RHandle, FbxDocumentInfo::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxDocumentInfo_Create__SWIG_1, RHandle, FbxDocumentInfo::Create(a0, a1), pContainer, Text);

VX_EXPORT(FbxCollection_Clear, RVoid, a0->Clear(), Collection);
VX_EXPORT(FbxCollection_AddMember, RBool, a0->AddMember(a1), Collection, pMember);
VX_EXPORT(FbxCollection_RemoveMember, RBool, a0->RemoveMember(a1), Collection, pMember);
VX_EXPORT(FbxCollection_IsMember, RBool, a0->IsMember(a1), Collection, pMember);
VX_EXPORT(FbxCollection_GetMemberCount, R<int32_t>, a0->GetMemberCount(), Collection);
VX_EXPORT(FbxCollection_GetMember__SWIG_0, RHandle, a0->GetMember(a1), Collection, In<int32_t>);
// Without an index the host gets the member at position 0.
VX_EXPORT(FbxCollection_GetMember__SWIG_1, RHandle, a0->GetMember(0), Collection);

namespace {
// Animation layers may not be part of the kit in every build; by name, a
// missing class simply has no members.
FbxObject* AnimLayerMember(FbxCollection* pCollection, int pIndex) {
    // The lookup by name runs once, on the first call, and its result is kept for the rest of the
    // process. The class therefore has to be registered with the kit before the host first asks
    // for an animation layer.
    static const FbxClassId animLayer = FbxClassId::FindByName("FbxAnimLayer");
    return pCollection->GetMember(animLayer, pIndex);
}
}  // namespace

VX_EXPORT(FbxCollection_GetAnimLayerMember__SWIG_0, RHandle, AnimLayerMember(a0, a1), Collection, In<int32_t>);
// Like GetMember, the short form asks for index 0, but here the index counts only the members of
// the layer class.
VX_EXPORT(FbxCollection_GetAnimLayerMember__SWIG_1, RHandle, AnimLayerMember(a0, 0), Collection);

VX_EXPORT(FbxDocument_GetDocumentInfo, RHandle, a0->GetDocumentInfo(), Self<FbxDocument>);
VX_EXPORT(FbxDocument_SetDocumentInfo, RVoid, a0->SetDocumentInfo(a1), Self<FbxDocument>, pSceneInfo);

VX_EXPORT(FbxDocumentInfo_Clear, RVoid, a0->Clear(), Info);

// Each use makes one getter that returns the address of a member, so the host works on the
// property inside the document information, and the pointer ends with that object. For Url this
// gives FbxDocumentInfo_Url_get, which returns &a0->Url. The macro already ends in a semicolon, so
// its uses carry none.
#define VX_INFO_MEMBER(Member, Type) VX_EXPORT(FbxDocumentInfo_##Member##_get, RAddr<Type>, &a0->Member, Info);
// The type named here has to fit the member, because its address is returned as a pointer to that
// type. Names such as Original_FileName are members in their own right, not paths through
// Original, so each one needs its own entry.
VX_INFO_MEMBER(Url, FbxPropertyString)
VX_INFO_MEMBER(LastSavedUrl, FbxPropertyString)
VX_INFO_MEMBER(EmbeddedUrl, FbxPropertyString)
VX_INFO_MEMBER(Original, FbxProperty)
VX_INFO_MEMBER(Original_ApplicationVendor, FbxPropertyString)
VX_INFO_MEMBER(Original_ApplicationName, FbxPropertyString)
VX_INFO_MEMBER(Original_ApplicationVersion, FbxPropertyString)
VX_INFO_MEMBER(Original_FileName, FbxPropertyString)
VX_INFO_MEMBER(LastSaved, FbxProperty)
VX_INFO_MEMBER(LastSaved_ApplicationVendor, FbxPropertyString)
VX_INFO_MEMBER(LastSaved_ApplicationName, FbxPropertyString)
VX_INFO_MEMBER(LastSaved_ApplicationVersion, FbxPropertyString)

// The six texts: read as a copy, written from a tested text.
#define VX_INFO_TEXT(Member)                                                    \
    VX_EXPORT(FbxDocumentInfo_##Member##_get, RText, FbxString(a0->Member), Info); \
    VX_EXPORT(FbxDocumentInfo_##Member##_set, RVoid, a0->Member = FbxString(a1), Info, NullString);
VX_INFO_TEXT(mTitle)
VX_INFO_TEXT(mSubject)
VX_INFO_TEXT(mAuthor)
VX_INFO_TEXT(mKeywords)
VX_INFO_TEXT(mRevision)
VX_INFO_TEXT(mComment)

// The frame sections of an FBX 7 file: scene information, global settings,
// documents, definitions with their property templates, connections and
// takes.

#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>
#include <strings.h>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxObjectClassResolver.h"
#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/fbx7/reader/FbxFieldOccurrences.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Both texts must be non-null, as strcasecmp reads them at once; ParseSceneInfoFields tests its
// pointer first for this reason.
bool EqualsIgnoringCase(const char* pA, const char* pB) { return strcasecmp(pA, pB) == 0; }

}  // namespace

// ---- scene information

FbxDocumentInfo* FbxReaderV7Engine::ParseSceneInfo() {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope field(c, "SceneInfo");
    // Null means there is no scene information, which the caller does not treat as an error.
    if (!field) return nullptr;
    FbxBlockReadScope block(c);
    if (!block) return nullptr;
    const FbxString type = c.ReadStringField("Type", "");
    return ParseSceneInfoFields(type);
}

FbxDocumentInfo* FbxReaderV7Engine::ParseSceneInfoFields(const char* pType) {
    // Case does not matter, so "userdata" is accepted as well; any other type makes no object.
    if (!pType || !EqualsIgnoringCase(pType, "UserData")) return nullptr;
    FbxFieldContainer& c = Active();
    FbxDocumentInfo* info = FbxDocumentInfo::Create(&mManager, "");
    if (!info) return nullptr;
    c.ReadIntField("Version", 0);
    if (FbxFieldReadScope thumbnailField{c, "Thumbnail"}) info->AttachThumbnail(ParseSceneInfoThumbnail());
    // The thumbnail's field scope ended with the statement above, so this search runs at the level
    // of the scene information again.
    if (FbxFieldReadScope metaDataField{c, "MetaData"}) {
        if (FbxBlockReadScope block{c}) {
            c.ReadIntField("Version", 0);
            // A text the file lacks becomes empty.
            info->mTitle = c.ReadStringField("Title", "");
            info->mSubject = c.ReadStringField("Subject", "");
            info->mAuthor = c.ReadStringField("Author", "");
            info->mKeywords = c.ReadStringField("Keywords", "");
            info->mRevision = c.ReadStringField("Revision", "");
            info->mComment = c.ReadStringField("Comment", "");
        }
    }
    AdvanceProgress(info);
    ParsePropertiesBlock(info);
    return info;
}

FbxThumbnail* FbxReaderV7Engine::ParseSceneInfoThumbnail() {
    FbxFieldContainer& c = Active();
    FbxBlockReadScope block(c);
    if (!block) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Create(&mManager, "");
    if (!thumbnail) return nullptr;
    c.ReadIntField("Version", 100);
    thumbnail->SetPixelFormatCode(c.ReadIntField("Format", 0));
    // The properties before the size: a custom size takes the width and
    // height they state, else the pixels would not fit.
    AdvanceProgress(thumbnail);
    ParsePropertiesBlock(thumbnail);
    thumbnail->SetSizeCode(c.ReadIntField("Size", 0));
    // Only images with encoding 0 and a size code other than 0 are kept; for the rest the object
    // made above is destroyed again.
    const bool kept = c.ReadIntField("ImageEncoding", 0) == 0 && thumbnail->SizeCode() != 0;
    if (kept) {
        // The buffer's size comes from the thumbnail, not from the file, so format, properties and
        // size must be set before this. A shorter image is filled up with zeros, and without
        // "ImageData" the thumbnail is still returned.
        if (FbxFieldReadScope imageField{c, "ImageData"})
            NextBytesInto(thumbnail->PixelByteCount(), thumbnail->PixelData());
        return thumbnail;
    }
    thumbnail->Destroy();
    return nullptr;
}

// ---- global settings

bool FbxReaderV7Engine::ParseGlobalSettings(FbxGlobalSettings& pSettings) {
    Active().ReadIntField("Version", 1000);
    AdvanceProgress(&pSettings);
    ParsePropertiesBlock(&pSettings);
    return true;
}

// ---- documents

bool FbxReaderV7Engine::ParseDocumentsSection(FbxDocument* pDocument) {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope documentsField(c, "Documents");
    // A file without the section is valid, but one that has it must state a count of at least 1.
    // The count serves only for that test: the loop below runs until no further "Document" is
    // found.
    if (!documentsField) return true;
    FbxBlockReadScope documentsBlock(c);
    if (!documentsBlock) return true;
    if (c.ReadIntField("Count", 0) < 1) {
        mStatus.SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", c.GetFullPath());
        return false;
    }
    bool result = true;
    for (int i = 0; result; ++i) {
        FbxFieldReadScope documentField(c, "Document");
        if (!documentField) break;
        const int64_t id = c.NextLong();
        const FbxString name = c.NextString();
        const FbxString classText = c.NextString();
        FbxBlockReadScope block(c);
        if (!block) continue;
        const int64_t rootNodeId = c.ReadLongField("RootNode", -1);
        // The first entry describes the document being read into, which gets the entry's name;
        // each later entry makes a new document.
        FbxDocument* document = pDocument;
        if (i > 0) {
            // A class text no registered class fits makes a document or, with
            // a root node, a scene; never a class made up for the text.
            FbxClassId classId = FindObjectClass(classText, "", mManager);
            // With no fitting class, a "RootNode" of 5 makes a scene, and a missing one, read as
            // -1, a plain document.
            if (!classId.IsValid()) classId = rootNodeId == -1 ? FbxDocument::ClassId : FbxScene::ClassId;
            FbxObject* created = mManager.CreateObjectByClassTag(classId, name);
            // The class text may name a registered class that is no document. Such an object is
            // destroyed, and the section ends as failed.
            document = FbxCast<FbxDocument>(created);
            if (!document) {
                if (created) created->Destroy();
                result = false;
            }
        } else {
            pDocument->SetInitialName(name);
            pDocument->SetName(name);
        }
        if (document) {
            RegisterObjectId(id, document);
            if (rootNodeId != -1) {
                // A scene brings its own root node, which only needs the file's id. Any other
                // document is given a node made here, so that links to that id find an end.
                if (auto* scene = FbxCast<FbxScene>(document)) {
                    RegisterObjectId(rootNodeId, scene->GetRootNode());
                } else if (FbxNode* root = FbxNode::Create(&mManager, "RootNode")) {
                    document->AddMember(root);
                    RegisterObjectId(rootNodeId, root);
                }
            }
            AdvanceProgress(document);
            ParsePropertiesBlock(document);
            // Information found here replaces what the document had, including the header's
            // information that ReadDocumentFrom sets on the target; without it the old one stays.
            if (FbxDocumentInfo* info = ParseSceneInfo()) document->SetDocumentInfo(info);
        }
    }
    return result;
}

// ---- definitions and property templates

bool FbxReaderV7Engine::ParseDefinitionsSection(FbxDocument*, std::vector<FbxString>& pObjectTypes) {
    // Templates get their properties through the same block reader as objects, so both follow the
    // same rules for types, flags and values.
    FbxReadDefinitions(Active(), mManager, &mTemplates, pObjectTypes, kFbx7Definitions,
                       [this](FbxObject& pTemplate) { return ParsePropertiesBlock(&pTemplate); });
    return true;
}

FbxObject* FbxReaderV7Engine::CreateInstanceObject(const char* pName, FbxObject* pReferencedObject,
                                                  const FbxClassId& pClassId) {
    // Loading on demand is tried only when the content is not there yet. If loading or cloning
    // fails, control goes on to the plain object below.
    if (pReferencedObject && (pReferencedObject->HasContentLoaded() || pReferencedObject->LoadContentOnDemand() != 0)) {
        if (FbxObject* clone = pReferencedObject->MakeClone(FbxObject::eReferenceClone)) {
            clone->SetInitialName(pName);
            clone->SetName(pName);
            // The template is applied here, before the caller gets the object, for clones and
            // plain objects alike.
            mTemplates.ApplyTemplate(clone);
            return clone;
        }
    }
    // A referenced object whose content cannot be had is never made to stand
    // for the record: the record's properties would land on the shared
    // object. The record becomes a plain object of its class.
    if (!pClassId.IsValid()) return nullptr;
    FbxObject* object = mManager.CreateObjectByClassTag(pClassId, pName);
    if (object) mTemplates.ApplyTemplate(object);
    return object;
}

// ---- connections

namespace {

// A null object or an unknown name gives an invalid property, which ReadConnection tests before
// linking.
FbxProperty FindProperty(FbxObject* pObject, const char* pName) {
    if (!pObject) return FbxProperty();
    // Files link the single-chain IK constraint's pole vector to "Pole Vector
    // Object"; the constraint holds it as "Pole Vector Objects".
    if (pName && std::strcmp(pName, "Pole Vector Object") == 0 && pObject->Is<FbxConstraintSingleChainIK>())
        pName = "Pole Vector Objects";
    return FbxFindPropertyByPath(*pObject, pName);
}

// Repeated links that files may carry on purpose: the same texture twice in
// one layered texture, the same material twice on one node.
bool AllowsRepeatedLink(const FbxObject* pSource, const FbxObject* pDestination) {
    const FbxManager* manager = pDestination->GetFbxManager();
    // The class is looked up by name at run time. If it is not registered, the layered texture
    // rule does not apply and only the material rule remains.
    const FbxClassId layered = manager ? manager->FindClassTag("FbxLayeredTexture") : FbxClassId();
    if (layered.IsValid() && pDestination->Is(layered) && pSource->Is<FbxTexture>()) return true;
    return pDestination->Is<FbxNode>() && pSource->Is<FbxSurfaceMaterial>();
}

}  // namespace

bool FbxReaderV7Engine::ParseConnectionsSection(FbxDocument* pDocument) {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope connectionsField(c, "Connections");
    if (!connectionsField) return true;
    FbxBlockReadScope block(c);
    if (!block) return true;
    // Links are made in the order of the "C" records, which matters where the first link wins, as
    // with a node's parent.
    FbxReadEachOccurrence(c, c.GetFieldIndex("C"), [&] {
        ReadConnection(pDocument);
        return true;
    });
    return true;
}

void FbxReaderV7Engine::ReadConnection(FbxDocument* pDocument) {
    FbxFieldContainer& c = Active();
    // The text is a view, so it is compared before the next value is read and not used after that.
    const std::string_view kind = c.NextStringView();
    FbxObject* sourceObject = nullptr;
    FbxObject* destinationObject = nullptr;
    FbxProperty sourceProperty, destinationProperty;
    bool sourceIsProperty = false, destinationIsProperty = false;
    // The first letter tells the source and the second the destination: O for an object, P for a
    // property. Values come in the same order, each id followed by a name if that end is a
    // property. "OP", 12, 34, "DiffuseColor" links object 12 to the property DiffuseColor of
    // object 34.
    if (kind == "OO" || kind == "OD") {
        sourceObject = FindObjectById(c.NextLong());
        destinationObject = FindObjectById(c.NextLong());
    } else if (kind == "PO") {
        sourceIsProperty = true;
        // With an unknown owner the property name must still be read past, or the next NextLong
        // would meet the name instead of the destination id.
        if (FbxObject* owner = FindObjectById(c.NextLong())) sourceProperty = FindProperty(owner, c.NextString());
        else c.NextString();
        destinationObject = FindObjectById(c.NextLong());
    } else if (kind == "OP") {
        destinationIsProperty = true;
        sourceObject = FindObjectById(c.NextLong());
        // No name has to be skipped here for an unknown owner, because it is the record's last
        // value.
        if (FbxObject* owner = FindObjectById(c.NextLong())) destinationProperty = FindProperty(owner, c.NextString());
    } else if (kind == "PP") {
        sourceIsProperty = destinationIsProperty = true;
        if (FbxObject* owner = FindObjectById(c.NextLong())) sourceProperty = FindProperty(owner, c.NextString());
        else c.NextString();
        if (FbxObject* owner = FindObjectById(c.NextLong())) destinationProperty = FindProperty(owner, c.NextString());
    } else if (kind == "EP") {
        destinationIsProperty = true;
        // The document itself is the source, so the record holds only the destination's id and
        // property name.
        sourceObject = pDocument;
        if (FbxObject* owner = FindObjectById(c.NextLong())) destinationProperty = FindProperty(owner, c.NextString());
    } else {
        return;
    }
    const bool haveSource = sourceIsProperty ? sourceProperty.IsValid() : sourceObject != nullptr;
    const bool haveDestination = destinationIsProperty ? destinationProperty.IsValid() : destinationObject != nullptr;
    // A link with an end that cannot be found is left out without failing the read.
    if (!haveSource || !haveDestination) return;
    if (sourceIsProperty) {
        // For "PO" the source property is linked to the root property of the destination object.
        const FbxProperty destination = destinationIsProperty ? destinationProperty : destinationObject->RootProperty;
        if (!destination.IsConnectedSrcProperty(sourceProperty)) destination.ConnectSrcProperty(sourceProperty);
    } else if (destinationIsProperty) {
        if (!destinationProperty.IsConnectedSrcObject(sourceObject)) destinationProperty.ConnectSrcObject(sourceObject);
    } else if (mParentLinks.DropsLink(sourceObject, destinationObject)) {
        // The node keeps the parent it was linked under first.
    } else if (!destinationObject->IsConnectedSrcObject(sourceObject)) {
        // A first link between the two objects is made normally. Only a pair that is already
        // linked reaches the next test, and there a repeat is dropped unless AllowsRepeatedLink
        // accepts it.
        destinationObject->ConnectSrcObject(sourceObject);
    } else if (AllowsRepeatedLink(sourceObject, destinationObject)) {
        destinationObject->ConnectSrcObject(sourceObject, 0, true);
    }
}

// ---- takes

bool FbxReaderV7Engine::ParseTakesSection(FbxDocument* pDocument) {
    FbxFieldContainer& c = Active();
    // Takes are stored for scenes only; other documents skip the section and succeed.
    if (!FbxCast<FbxScene>(pDocument)) return true;
    FbxFieldReadScope takesField(c, "Takes");
    if (!takesField) return true;
    FbxBlockReadScope block(c);
    if (!block) return true;
    while (FbxFieldReadScope take{c, "Take"}) {
        const FbxString name = c.NextString();
        if (!name.IsEmpty()) {
            for (int i = 0; i < mTakeList.GetCount(); ++i) {
                // The first descriptor with the take's name decides: if it is not selected, the
                // take is passed over, even if a later descriptor has the same name.
                if (!(mTakeList[i]->mName == name)) continue;
                if (mTakeList[i]->mSelect) pDocument->StoreTakeDescriptor(*mTakeList[i]);
                break;
            }
        }
    }
    return true;
}

// ---- names of nested documents' members

void FbxReaderV7Engine::StripDocumentNamePrefixes(FbxDocument* pDocument) {
    if (!pDocument) return;
    // Nested documents first, each once: connections may make documents
    // sources of one another, and a long chain must not exhaust the stack.
    struct Visit {
        FbxDocument* mDocument;
        int mNext;  // the next source to look at
    };
    // The start document is entered at once, so a chain of links leading back to it does not visit
    // it again.
    std::set<const FbxDocument*> visited{pDocument};
    std::vector<Visit> stack{{pDocument, 0}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        // Only the documents among the sources are looked at, in the order
        // they were linked.
        if (top.mNext < top.mDocument->GetSrcObjectCount<FbxDocument>()) {
            auto* nested = top.mDocument->GetSrcObject<FbxDocument>(top.mNext++);
            // push_back may move the stack's storage and leave top dangling, so the index is
            // advanced before it and the loop takes a fresh reference after it.
            if (nested && visited.insert(nested).second) stack.push_back({nested, 0});
            continue;
        }
        // The pointer is copied out because pop_back ends the life of the entry top refers to.
        FbxDocument* document = top.mDocument;
        stack.pop_back();
        // Members are renamed after the nested documents are done. If B holds "B::C" and that
        // holds "B::C::Cube", the cube is stripped with the prefix "B::C::" first; had B gone
        // first, C's prefix would be "C::" and no longer match.
        StripMemberPrefixes(document);
    }
}

void FbxReaderV7Engine::StripMemberPrefixes(FbxDocument* pDocument) {
    // The read target keeps its members' names.
    if (!pDocument->OwningDocument()) return;
    // For a document named "Ref" the prefix is "Ref::", which turns "Ref::Cube" into "Cube".
    // "MyRef::Cube" is kept, as the match must start at the first character.
    const FbxString prefix = pDocument->GetBareName() + "::";
    for (int i = 0; i < pDocument->GetSrcObjectCount(); ++i) {
        FbxObject* member = pDocument->GetSrcObject(i);
        const FbxString name = member->GetBareName();
        if (std::strncmp(name.Buffer(), prefix.Buffer(), prefix.GetLen()) != 0) continue;
        // One prefix is taken off per pass, so "Ref::Ref::Cube" becomes "Ref::Cube". The rest is
        // copied into its own string before the member is renamed.
        const FbxString rest(name.Buffer() + prefix.GetLen());
        member->SetInitialName(rest);
        member->SetName(rest);
    }
}

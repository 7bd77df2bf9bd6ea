// The document-level blocks: "References", "Definitions", "SceneInfo",
// thumbnails, "Connections" and the summary section after the main one.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxReferenceRecords.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "fbxformat/common/FbxSummaryFields.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxPropertyStore.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxProgress.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

// Writes the blocks that stand around the objects of an FBX 6 document, each as nested fields that
// scope objects open and close on the engine's container. The references section empties and hands
// out the table of reference names that thumbnails and property blocks look up later, so it has to
// run before any object is written. Connections walk the document's members; each member lists the
// links that end at it, and one filter decides whether an object link is written, moved to a node
// or dropped. Objects are identified in links by their type-prefixed names, so names must stay
// unchanged between the object records and the connections.
constexpr const char* kCharacterOption = "Export|AdvOptGrp|Fbx|Character";
constexpr const char* kConstraintOption = "Export|AdvOptGrp|Fbx|Constraint";
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

// The chain's documents from pLevel down, each a "Document" field whose
// block holds the next.
void PutDocumentLevels(FbxFieldContainer& c, const FbxArray<FbxDocument*>& pChain, int pLevel) {
    // The recursion keeps both scopes of a level open while the next is written, which is what
    // nests them. A chain of A and B gives Document "A" holding Document "B" with an empty block;
    // an empty chain writes nothing.
    if (pLevel >= pChain.GetCount()) return;
    FbxFieldWriteScope documentField(c, "Document");
    c.PutString(pChain[pLevel]->GetBareName().Buffer());
    FbxBlockWriteScope documentBlock(c);
    PutDocumentLevels(c, pChain, pLevel + 1);
}

// The chain of documents from the outermost down to pDocument, as nested
// "Document" fields each with a block.
void PutDocumentChain(FbxFieldContainer& c, const FbxDocument& pDocument) {
    PutDocumentLevels(c, pDocument.GetDocumentChain(), 0);
}

// False for anything that is no constraint, since the cast then gives null. The connections
// section uses the answer to choose between the character and the constraint option.
bool IsCharacterConstraint(const FbxObject& pObject) {
    const auto* constraint = FbxCast<FbxConstraint>(&pObject);
    return constraint && constraint->GetConstraintType() == FbxConstraint::eCharacter;
}

}  // namespace

// ---------------------------------------------------------------- references

bool FbxWriterV6Engine::EmitReferencesSection() {
    FbxFieldContainer& c = mContainer;
    // Names left from an earlier run would make EmitPropertyBlock and EmitThumbnail leave out
    // values as if their referenced object were on record.
    mReferenceNames.Clear();
    // The documents owning the objects that written objects instance, each
    // with those objects, in the order first met.
    FbxReferencedObjects referenced;
    // Several instances may share one target; it is recorded once. A target rejected further down
    // stays in the set too, so later instances of it are skipped without looking at its owner
    // again.
    std::unordered_set<const FbxObject*> listed;
    const int count = mDocument->GetMemberCount();
    for (int i = 0; i < count; ++i) {
        FbxObject* object = mDocument->GetMember(i);
        if (!object || !IsWritten(object)) continue;
        FbxObject* target = object->GetReferencedObject();
        if (!target || !listed.insert(target).second) continue;
        FbxDocument* owner = target->OwningDocument();
        // An object of this file without an object of its own here cannot
        // be found by its name: its instances go out whole.
        if (!owner || (owner == mDocument && !IsWritten(target))) continue;
        auto at = std::find_if(referenced.begin(), referenced.end(),
                               [&](const auto& pEntry) { return pEntry.first == owner; });
        // The iterator is taken from insert because adding an entry may invalidate the old one,
        // and the next line uses it for new and known owners alike.
        if (at == referenced.end()) at = referenced.insert(referenced.end(), {owner, {}});
        at->second.push_back(target);
    }

    EmitSectionComment(" Document References");
    FbxReferenceRecordForm form;
    form.mObjectType = [](const FbxDocument& pDocument) {
        // The choice rests on the exact class name; a document class with another name gets its
        // own file type name.
        const bool library = std::string(pDocument.GetClassTag().ClassName()) == "FbxLibrary";
        return library ? "Library" : pDocument.GetClassTag().FileTypeName(true);
    };
    // Internal: the written document is the referenced one or holds it.
    form.mInternal = [this](const FbxDocument& pDocument) {
        bool internal = &pDocument == mDocument;
        const FbxArray<FbxDocument*> chain = pDocument.GetDocumentChain();
        for (int i = 0; i < chain.GetCount(); ++i) internal = internal || chain[i] == mDocument;
        return internal;
    };
    // The record gives the object's name and an empty block: it serves to find the object, not to
    // describe it.
    form.mPutObject = [](FbxFieldContainer& pContainer, const FbxObject& pObject, bool) {
        FbxFieldWriteScope objectField(pContainer, "Object");
        pContainer.PutString(pObject.GetTypePrefixedName().Buffer());
        FbxBlockWriteScope objectBlock(pContainer);
    };
    form.mPutDocumentPath = PutDocumentChain;
    FbxWriteReferenceRecords(c, referenced, mReferenceNames, form);
    return Check();
}

// ---------------------------------------------------------------- definitions

bool FbxWriterV6Engine::EmitDefinitionsSection() {
    FbxFieldContainer& c = mContainer;
    // Progress is measured in objects, against the same total that the definitions state.
    if (mSettings.mProgress) mSettings.mProgress->SetTotal(static_cast<float>(mTypes.Total()));
    EmitSectionComment(" Object definitions");
    FbxPutDefinitions(c, mTypes.Total(), PluginCount(), [&] {
        for (FbxWriterV6TypeList::Entry& entry : mTypes.Entries())
            FbxPutObjectType(c, entry.mTypeName.Buffer(), entry.mCount, [&] {
                // Templates are needed only when inherited values are skipped: EmitPropertyBlock
                // then leaves those properties out, and the template is where their values stand.
                // The entry is passed along, not const, because EmitPropertyTemplate marks in it
                // that the attribute templates are done and so writes them once per entry.
                if (SkipInheritedValues()) EmitPropertyTemplate(entry.mClass, &entry);
            });
    });
    return Check();
}

// ---------------------------------------------------------------- scene info and thumbnails

void FbxWriterV6Engine::EmitSceneInfo(FbxDocumentInfo* pInfo) {
    // Without an info object the whole field is absent, not empty. Both the summary and other
    // callers can therefore pass the pointer on untested.
    if (!pInfo) return;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope sceneInfoField(c, "SceneInfo");
    c.PutString("SceneInfo::GlobalInfo");
    c.PutString("UserData");
    FbxBlockWriteScope sceneInfoBlock(c);
    c.WriteStringField("Type", "UserData");
    c.WriteIntField("Version", 100);
    EmitThumbnailField(pInfo->GetSceneThumbnail());
    FbxSummaryFields::WriteMetaData(c, *pInfo);
    EmitObjectProperties(*pInfo);
}

// The form nested in another block, without an object header. A missing thumbnail or a size code
// of 0 counts as success and writes nothing, unlike EmitThumbnail, which returns false there.
bool FbxWriterV6Engine::EmitThumbnailField(FbxThumbnail* pThumbnail) {
    if (!pThumbnail || pThumbnail->SizeCode() == 0) return true;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope thumbnailField(c, "Thumbnail");
    FbxBlockWriteScope thumbnailBlock(c);
    c.WriteIntField("Version", 100);
    FbxSummaryFields::PutThumbnailImage(c, *pThumbnail);
    EmitObjectProperties(*pThumbnail);
    return true;
}

// The same condition as the early return in EmitThumbnail; the two must change together, or an
// object announced as written would produce no record.
bool FbxWriterV6Engine::WritesThumbnail(const FbxWriterV6Engine&, const FbxObject& pObject) {
    const auto* thumbnail = FbxCast<FbxThumbnail>(&pObject);
    return thumbnail && thumbnail->SizeCode() != 0;
}

bool FbxWriterV6Engine::EmitThumbnail(FbxObject& pObject) {
    auto* thumbnail = FbxCast<FbxThumbnail>(&pObject);
    if (!thumbnail || thumbnail->SizeCode() == 0) return false;
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(*thumbnail, "Thumbnail");
    FbxBlockWriteScope block(c);
    c.WriteIntField("Version", 100);
    // An instance of the same image with a reference name takes it from
    // there.
    const auto* base = FbxCast<FbxThumbnail>(thumbnail->GetReferencedObject());
    // The order of the tests matters: the byte counts must be equal before std::equal reads that
    // many bytes from both images. One differing byte, or a base without a reference name, makes
    // the full image go out.
    const bool same = base && mReferenceNames.Find(base) && base->PixelFormatCode() == thumbnail->PixelFormatCode() &&
                      base->SizeCode() == thumbnail->SizeCode() &&
                      base->PixelByteCount() == thumbnail->PixelByteCount() &&
                      std::equal(base->PixelData(), base->PixelData() + base->PixelByteCount(), thumbnail->PixelData());
    if (!same) FbxSummaryFields::PutThumbnailImage(c, *thumbnail);
    EmitObjectProperties(*thumbnail);
    return true;
}

// ---------------------------------------------------------------- summary

void FbxWriterV6Engine::EmitSummary() {
    // The summary is built from scene data, so a plain document gets none. The section in progress
    // is closed before the new one is appended, and if appending fails nothing more is written.
    if (!mScene) return;
    FbxFieldContainer& c = mContainer;
    c.CloseSection();
    if (!c.AppendSection(false)) return;
    FbxIOSettings* settings = mSettings.mIOSettings;
    {
        FbxFieldWriteScope summaryField(c, "Summary");
        FbxBlockWriteScope summaryBlock(c);
        c.WriteIntField("Version", 101);
        // A scene holding the export marker node is a template.
        bool isTemplate = false;
        for (int i = 0; i < mScene->GetNodeCount(); ++i)
            if (FbxSummaryFields::IsTemplateModelName(mScene->GetNode(i)->GetTypePrefixedName())) isTemplate = true;
        // The result is also stored in the export settings, where it replaces whatever value the
        // caller had set for this option.
        if (settings) settings->SetBoolProp("Export|AdvOptGrp|Fbx|Template", isTemplate);
        c.WriteBoolField("Template", isTemplate);
        // The pointer is tested before it is read, so a null password and an empty one both give
        // false.
        c.WriteBoolField("PasswordProtection", mSettings.mPassword && *mSettings.mPassword);
        {
            FbxFieldWriteScope contentCountField(c, "ContentCount");
            FbxBlockWriteScope contentCountBlock(c);
            c.WriteStringField("Version", "100");
            c.WriteIntField("Model", FbxSummaryFields::CountNodesBelow(mScene->GetRootNode()));
            // Device, Actor and Media are written as constant zeros whatever the scene holds;
            // Model, Character and Constraint are counted.
            c.WriteIntField("Device", 0);
            c.WriteIntField("Character", mScene->GetMemberCount<FbxCharacter>());
            c.WriteIntField("Actor", 0);
            c.WriteIntField("Constraint", mScene->GetMemberCount<FbxConstraint>());
            c.WriteIntField("Media", 0);
        }
        EmitSceneInfo(mScene->GetDocumentInfo());
        FbxFieldWriteScope takesField(c, "Takes");
        FbxBlockWriteScope takesBlock(c);
        c.WriteIntField("Version", 101);
        // The name in the global settings wins; the current animation stack is asked only when
        // that name is empty. With neither, Current is written as an empty string.
        FbxString current = mScene->GetGlobalSettings().ActiveAnimStackName.Get();
        if (current.IsEmpty() && mScene->GetCurrentAnimationStack())
            current = mScene->GetCurrentAnimationStack()->GetName();
        c.WriteStringField("Current", current);
        // The takes as the "Takes" section wrote them.
        for (const FbxTakeDescriptor& written : WrittenTakes()) {
            const FbxTakeDescriptor* take = &written;
            FbxFieldWriteScope takeField(c, "Take");
            c.PutString(take->mName);
            FbxBlockWriteScope takeBlock(c);
            if (!take->mDescription.IsEmpty()) c.WriteStringField("Comments", take->mDescription);
            c.WriteTimeSpanField("LocalTime", take->mLocalTimeSpan.GetStart(), take->mLocalTimeSpan.GetStop());
            c.WriteTimeSpanField("ReferenceTime", take->mReferenceTimeSpan.GetStart(),
                                 take->mReferenceTimeSpan.GetStop());
            // Takes have no image of their own here: each one repeats the scene's thumbnail.
            if (FbxDocumentInfo* info = mScene->GetDocumentInfo()) EmitThumbnailField(info->GetSceneThumbnail());
        }
    }
    // The inner braces end above so that the scopes of Takes and Summary are finished before the
    // section itself is closed.
    c.CloseSection();
}

// ---------------------------------------------------------------- connections

bool FbxWriterV6Engine::EmitConnectionsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Object connections");
    {
        FbxFieldWriteScope connectionsField(c, "Connections");
        FbxBlockWriteScope connectionsBlock(c);
        // Links to the scene's root name it "Model::Scene".
        FbxNode* root = mScene ? mScene->GetRootNode() : nullptr;
        // A copy is kept because the next line replaces the node's name. Everything up to the
        // restoring call must run through without returning, or the scene would keep the name
        // "Scene".
        const FbxString rootName = root ? FbxString(root->GetName()) : FbxString();
        if (root) root->SetName("Scene");
        const bool characters = ExportOption(kCharacterOption, true);
        const bool constraints = ExportOption(kConstraintOption, true);
        const int count = mDocument->GetMemberCount();
        // Control set plugs and constraints are set aside so that their links follow those of all
        // other members, plugs first.
        std::vector<FbxObject*> plugs, constraintList;
        for (int i = 0; i < count; ++i) {
            FbxObject* object = mDocument->GetMember(i);
            if (!object) continue;
            if (object->Is<FbxControlSetPlug>()) {
                plugs.push_back(object);
            } else if (object->Is<FbxConstraint>()) {
                constraintList.push_back(object);
            } else {
                EmitConnectionList(*object);
            }
        }
        if (mScene && characters)
            for (FbxObject* plug : plugs) EmitConnectionList(*plug);
        // With characters off and constraints on, a character constraint's list is dropped while
        // any other constraint's is written. The options govern only the links ending at these
        // objects; where one is itself a source, the other object's list decides.
        for (FbxObject* constraint : constraintList)
            if (IsCharacterConstraint(*constraint) ? characters : constraints) EmitConnectionList(*constraint);
        if (root) root->SetName(rootName.Buffer());
        // The count is complete only after every list has been written, so the single warning
        // comes here.
        ReportNodeLinksLeftOut();
        // Objects written inside this document that belong to another.
        for (const FbxWriterV6MovedObject& moved : mMoved) {
            if (!moved.mObject || !moved.mDocument || moved.mDocument == mDocument || !IsWritten(moved.mObject))
                continue;
            FbxFieldWriteScope connectField(c, "Connect");
            c.PutString("OD");
            c.PutString(moved.mObject->GetTypePrefixedName().Buffer());
            c.PutString(moved.mDocument->GetTypePrefixedName().Buffer());
        }
    }
    return Check();
}

// Takes one object link and decides its fate: written as it is, written for all parents at once,
// moved to the node holding an attribute, or left out. Null sources and links of an object to
// itself are dropped first.
void FbxWriterV6Engine::EmitObjectLink(FbxObject* pSource, FbxObject& pDestination) {
    if (!pSource || pSource == &pDestination) return;
    // A node under several parents links to all of them where its first
    // parent's links stand, in its own order: readers take the first link
    // for the parent.
    if (auto* node = FbxCast<FbxNode>(pSource); node && pDestination.Is<FbxNode>()) {
        // Only written parents count. If a node lies under A and B but A is not written, one
        // parent remains and the link takes the ordinary path below.
        std::vector<FbxObject*> parents;
        for (int p = 0; p < node->RootProperty.GetDstObjectCount(FbxNode::ClassId); ++p)
            if (FbxObject* parent = node->RootProperty.GetDstObject(FbxNode::ClassId, p); IsWritten(parent))
                parents.push_back(parent);
        if (parents.size() > 1) {
            // For a node under A and B, the list of A writes node to A and then node to B; when
            // the list of B reaches the same node, nothing is added, so neither link appears
            // twice.
            if (&pDestination == parents.front())
                for (FbxObject* parent : parents) EmitObjectLinkField(*node, *parent);
            return;
        }
    }
    FbxObject* destination = &pDestination;
    auto* attribute = FbxCast<FbxNodeAttribute>(pSource);
    // An attribute's link to a node is still written when the attribute has no node, when the
    // destination has a subdiv, or when the model option is on and the geometry is separate.
    if (attribute && attribute->GetNode() && pDestination.Is<FbxNode>() &&
        !static_cast<FbxNode&>(pDestination).GetSubdiv() &&
        (!ExportOption(kModelOption, true) || !IsSeparateGeometry(*attribute)))
        return;  // the "Model" block holds it
    // What an attribute inside a "Model" block links to, its node does; but
    // a node linked to such an attribute would become a child of that node
    // (and could close a loop): the file has nothing to hold that link.
    if (auto* inside = FbxCast<FbxNodeAttribute>(&pDestination); inside && !IsWrittenAsOwnObject(*inside)) {
        if (auto* node = FbxCast<FbxNode>(pSource)) {
            // Only the first case keeps its names, for the warning; later ones just raise the
            // count.
            if (mNodeLinksLeftOut++ == 0) {
                mFirstNodeLeftOut = node->GetName();
                const FbxNode* holder = inside->GetNode();
                mFirstNodeLeftOutHolder = holder ? holder->GetName() : "";
            }
            return;
        }
        // Gives null when the attribute has no node, and the test below then drops the link.
        destination = inside->GetNode();
    }
    if (!destination || destination == pSource) return;
    EmitObjectLinkField(*pSource, *destination);
}

void FbxWriterV6Engine::ReportNodeLinksLeftOut() {
    if (mNodeLinksLeftOut == 0) return;
    Warn(FbxStatus::eInvalidParameter,
         "%d link%s of a node to a node attribute left out (the first for node \"%s\"): the attribute is written "
         "inside the record of node \"%s\"",
         mNodeLinksLeftOut, mNodeLinksLeftOut == 1 ? "" : "s", mFirstNodeLeftOut.Buffer(),
         mFirstNodeLeftOutHolder.Buffer());
}

// The source comes first and the destination second, so for nodes the child precedes its parent.
void FbxWriterV6Engine::EmitObjectLinkField(FbxObject& pSource, FbxObject& pDestination) {
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope connectField(c, "Connect");
    c.PutString("OO");
    c.PutString(pSource.GetTypePrefixedName().Buffer());
    c.PutString(pDestination.GetTypePrefixedName().Buffer());
}

// Writes the links that end at this object, never those that start from it. Since the connections
// section visits each member once, a link is met from its destination's side only.
void FbxWriterV6Engine::EmitConnectionList(FbxObject& pObject) {
    if (!IsWritten(&pObject)) return;
    using Flags = FbxPropertyFlags;
    FbxFieldContainer& c = mContainer;
    for (int i = 0; i < pObject.GetSrcObjectCount(); ++i) {
        FbxObject* source = pObject.GetSrcObject(i);
        if (!source || !IsWritten(source) || source->OwningDocument() != mDocument) continue;
        EmitObjectLink(source, pObject);
    }
    // Most objects have no property with sources: their trees are not walked.
    const bool walk = pObject.RootProperty.IsValid() && pObject.RootProperty.Store()->HasPropertySources();
    // An invalid property as the start ends the loop at once when there is nothing to walk.
    for (FbxProperty property = walk ? pObject.RootProperty.FirstInTree() : FbxProperty(); property.IsValid();
         property = property.NextInTree()) {
        // Preparation hides properties by marking them not savable, so their links must go as
        // well; the same test is made on the source property below.
        if (property.GetFlag(Flags::eNotSavable)) continue;
        const FbxString name = property.GetHierarchicalName();
        for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
            const FbxProperty source = property.GetSrcProperty(i);
            FbxObject* owner = source.GetFbxObject();
            if (!owner || !IsWritten(owner) || source.GetFlag(Flags::eNotSavable)) continue;
            // Order of the parts: source object, source property, destination object, destination
            // property.
            FbxFieldWriteScope connectField(c, "Connect");
            c.PutString("PP");
            c.PutString(owner->GetTypePrefixedName().Buffer());
            c.PutString(source.GetHierarchicalName().Buffer());
            c.PutString(pObject.GetTypePrefixedName().Buffer());
            c.PutString(name.Buffer());
        }
        for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
            FbxObject* source = property.GetSrcObject(i);
            if (!source || !IsWritten(source)) continue;
            FbxFieldWriteScope connectField(c, "Connect");
            // The written document itself as a source is marked "EP", every other object "OP".
            c.PutString(source == mDocument ? "EP" : "OP");
            c.PutString(source->GetTypePrefixedName().Buffer());
            c.PutString(pObject.GetTypePrefixedName().Buffer());
            c.PutString(name.Buffer());
        }
    }
    FbxObject* destination = &pObject;
    // Property links to an attribute that has a node are written under the node's name, even if
    // the attribute is an object of its own.
    if (auto* attribute = FbxCast<FbxNodeAttribute>(&pObject); attribute && attribute->GetNode())
        destination = attribute->GetNode();
    // The root property is handled apart from the tree: a "PO" link names a source property but
    // only an object as destination.
    for (int i = 0; i < pObject.RootProperty.GetSrcPropertyCount(); ++i) {
        const FbxProperty source = pObject.RootProperty.GetSrcProperty(i);
        FbxObject* owner = source.GetFbxObject();
        if (!owner || source.GetFlag(Flags::eNotSavable)) continue;
        FbxFieldWriteScope connectField(c, "Connect");
        c.PutString("PO");
        c.PutString(owner->GetTypePrefixedName().Buffer());
        c.PutString(source.GetHierarchicalName().Buffer());
        c.PutString(destination->GetTypePrefixedName().Buffer());
    }
}

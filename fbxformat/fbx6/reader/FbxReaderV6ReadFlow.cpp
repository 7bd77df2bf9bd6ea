// Reading a document from an FBX 6 file: the sections in their fixed order,
// each step gated by the result of the steps before it; then the document
// level sections that frame the objects: references and definitions.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxSceneNameCodecV6.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxLegacyScenePasses.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneValidator.h"
#include "kit/scene/FbxSubDiv.h"
#include "kit/geometry/FbxGeometry.h"

namespace {

constexpr const char* kAnimationOption = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr const char* kGlobalSettingsOption = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
constexpr const char* kRelaxedCheckOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr const char* kKeepProducerSourcesOption = "Import|AdvOptGrp|FileFormat|Fbx|KeepProducerCamSrcObj";
constexpr const char* kTextureOption = "Import|AdvOptGrp|FileFormat|Fbx|Texture";

}  // namespace

bool FbxReaderV6::ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    FbxScene* scene = FbxCast<FbxScene>(pDocument);
    mTemplateMap.DestroyTemplates();
    mObjectMap.clear();
    FbxReadFrame frame(kFbx6ReadFrame,
                       {mActive, GetContainer(), GetManager(), GetStatus(), GetOptionSettings(), &mParentLinks},
                       *pDocument, pContainer);
    bool ok = frame.Open();

    // The scene is emptied whether or not the read could start: a refused
    // read leaves an empty scene, never the host's objects half rewritten.
    mNodeList.clear();
    if (scene) scene->Clear();

    FbxExternalReferenceList references;
    std::vector<FbxString> objectTypes;
    if (ok) {
        FbxFieldContainer& c = *mActive;
        FbxString name;
        if (FbxFieldReadScope field(c, "Document"); field)
            if (FbxBlockReadScope block(c); block) name = c.ReadStringField("Name", "");
        pDocument->SetInitialName(name);
        pDocument->SetName(name);

        ok = ParseReferencesSection(pDocument, references);
        if (ok) {
            ResolveReferences(pDocument, references);
            if (!references.AllResolved()) GetStatus().SetCode(FbxStatus::eFailure, "Unresolved external references");
        }
    }
    if (ok) ok = ParseDefinitionsSection(pDocument, objectTypes);
    if (ok && scene) ParseSwitcherSection(pDocument);
    if (ok) {
        // Camera switcher indices come with the camera readers.
        mActive->RewindBlock();
        mObjectsSectionDone = false;
        ok = ParseObjectsSection(pDocument, objectTypes, references);
        mObjectsSectionDone = true;
        if (scene && scene->GetRootNode()) mObjectMap["Model::Scene"] = scene->GetRootNode();
        if (ReadOption(kTextureOption, true)) ResolveTexturePaths(pDocument);
    }
    if (ok && scene && ReadOption(kGlobalSettingsOption, true)) {
        FbxFieldContainer& c = *mActive;
        if (FbxFieldReadScope field(c, "Version5"); field) {
            if (FbxBlockReadScope block(c); block) {
                ParseVersion5Settings(*scene);
                ParseTimelineSettings(*scene);
                ParseRendererSettings(*scene);
            }
        }
    }
    if (ok) {
        ParseConnectionsSection(pDocument);
        // Attributes that reach their models only through connections (NURBS
        // curves and surfaces, trimmed surfaces) become the default one of a
        // node that has none, as in later files.
        for (const auto& [name, node] : mNodeList) {
            const int count = node ? node->GetNodeAttributeCount() : 0;
            if (count == 0 || node->GetDefaultNodeAttributeIndex() >= 0) continue;
            const int stored = node->DefaultAttributeIndex.Get();
            node->SetDefaultNodeAttributeIndex(stored >= 0 && stored < count ? stored : 0);
        }
        if (ReadOption(kTextureOption, true) && ExtractMediaOptionOn() && !mActive->HasEmbeddedFileCallback())
            FbxRepointTexturesAtMedia(*mActive, *pDocument);
        if (ReadOption(kAnimationOption, true) && mTakeList.GetCount() > 0) ok = ParseTakesSection(pDocument);
        if (ok && !ReadOption(kRelaxedCheckOption, false)) {
            FbxSceneValidator validator(scene, &GetStatus());
            ok = validator.Validate(FbxSceneValidator::eCycleCheck);
        }
    }

    // The passes that decode names and convert older forms finish a read
    // that went through; after a failure they would rewrite what is there.
    if (scene && ok) FinishScene(*scene);

    // Whatever the result.
    frame.RecordMediaFolder();
    if (ok) FinishObjectNames(pDocument);
    return frame.Finish(ok);
}

void FbxReaderV6::TakeOverProducerCameras(FbxScene& pScene) {
    // The nodes in the byte order of their names; the list stays in the
    // order read.
    FbxLegacyScenePasses::TakeOverProducerCameras(pScene, mNodeList, mObjectMap,
                                                  ReadOption(kKeepProducerSourcesOption, false), true);
}

void FbxReaderV6::FinishScene(FbxScene& pScene) {
    TakeOverProducerCameras(pScene);
    FixSkeletonInheritType(pScene);
    ConvertLayerIndexes(pScene);
    FinishDeformers(pScene);
    LinkCameraSwitcherCameras(pScene);
    // The geometry, material and character passes come with the readers of
    // those objects.
    RebuildTrimRegions(pScene);
    LinkSubdivLevels(pScene);
    ConvertShapesToBlendShapes(pScene);
    ConvertLayersToConnections(pScene);
    ApplyLayeredTextureAlphas(pScene);
    FbxSceneNameCodecV6().DecodeSceneNames(&pScene);
    FbxLegacyScenePasses::RunFinishingPasses(pScene, mActive->GetFileVersion(), FbxLegacyScenePasses::kFbx6Finish);
}

void FbxReaderV6::FinishObjectNames(FbxDocument* pDocument) {
    if (!pDocument) return;
    // Nested documents first, each once: documents linked in a cycle end
    // the walk, and a long chain must not exhaust the stack.
    struct Visit {
        FbxDocument* mDocument;
        int mNext;
    };
    std::set<const FbxDocument*> visited{pDocument};
    std::vector<Visit> stack{{pDocument, 0}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.mNext < top.mDocument->GetSrcObjectCount()) {
            auto* nested = FbxCast<FbxDocument>(top.mDocument->GetSrcObject(top.mNext++));
            if (nested && visited.insert(nested).second) stack.push_back({nested, 0});
            continue;
        }
        FbxDocument* document = top.mDocument;
        stack.pop_back();
        if (!document->OwningDocument()) continue;
        const FbxString prefix = document->GetBareName() + "::";
        for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
            FbxObject* member = document->GetSrcObject(i);
            const FbxString name = member->GetBareName();
            if (std::strncmp(name.Buffer(), prefix.Buffer(), prefix.GetLen()) != 0) continue;
            const FbxString rest(name.Buffer() + prefix.GetLen());
            member->SetInitialName(rest);
            member->SetName(rest);
        }
    }
}

// ---- references

bool FbxReaderV6::ParseReferencesSection(FbxDocument* pDocument, FbxExternalReferenceList& pReferences) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope referencesField(c, "References");
    if (!referencesField) return true;
    FbxBlockReadScope referencesBlock(c);
    if (!referencesBlock) return true;
    // Each "FilePathUrl" names a file holding a document the references
    // point into; its handlers may load that document now, before the
    // references are resolved.
    while (FbxFieldReadScope urlField{c, "FilePathUrl"}) {
        FbxEventReferencedDocument event;
        event.mFilePath = c.NextString();
        if (FbxBlockReadScope block{c}) {
            event.mObjectType = c.ReadStringField("ObjectType", "");
            FbxReadNestedFields(c, "Document", [&](int pDepth) {
                if (pDepth > 0)
                    event.mParentPath =
                        event.mParentPath.IsEmpty() ? event.mDocumentName : event.mParentPath + "::" + event.mDocumentName;
                event.mDocumentName = c.NextString();
            });
        }
        urlField.Close();
        if (pDocument) pDocument->Emit(FbxEventReferencedDocument::Id, &event);
    }
    while (FbxFieldReadScope referenceField{c, "Reference"}) {
        const FbxString referenceName = c.NextString();
        const bool external = FbxString(c.NextString()) == "External";
        FbxString objectName, documentName, documentPath;
        if (FbxBlockReadScope block{c}) {
            objectName = c.ReadStringField("Object", "");
            FbxReadNestedFields(c, "Document", [&](int pDepth) {
                const FbxString level = c.NextString();
                if (pDepth == 0) documentName = level;
                documentPath = documentPath.IsEmpty() ? level : documentPath + "::" + level;
            });
        }
        pReferences.Add(external, referenceName, objectName, documentName, documentPath);
    }
    return true;
}

void FbxReaderV6::ResolveReferences(FbxDocument* pDocument, FbxExternalReferenceList& pReferences) {
    if (pReferences.GetCount() == 0) return;
    FbxManager& manager = GetManager();
    const FbxObject* root = FbxExternalReferenceList::RootOf(pDocument);
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        auto* other = FbxCast<FbxDocument>(manager.GetObject(i));
        if (!other || other == pDocument) continue;
        // Libraries of the same root come with the kit's library documents.
        if (FbxExternalReferenceList::RootOf(other) != root) pReferences.ResolveInDocument(pDocument, other, false);
    }
}

// ---- definitions and property templates

bool FbxReaderV6::ParseDefinitionsSection(FbxDocument*, std::vector<FbxString>& pObjectTypes) {
    FbxReadDefinitions(*Active(), GetManager(), &mTemplateMap, pObjectTypes, kFbx6Definitions,
                       [this](FbxObject& pTemplate) { return ParsePropertiesBlock(&pTemplate, true); });
    return true;
}

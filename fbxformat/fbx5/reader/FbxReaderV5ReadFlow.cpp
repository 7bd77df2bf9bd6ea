// Reading a document from an FBX 5 file: the read settings (summary and
// takes) and the whole read, step by step, then the passes over the scene
// once its objects, links and takes are in.

#include <algorithm>
#include <cstring>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/FbxSceneNameCodecV5.h"
#include "fbxformat/common/FbxLegacyScenePasses.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxCamera.h"
#include "kit/shading/FbxMaterialConnectionConverter.h"
#include "kit/shading/FbxTexture.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneValidator.h"

namespace {
// Paths of the read options. ReadDocumentFrom asks for each with a default: the parts of the scene
// are read unless switched off, and the relaxed check is off unless switched on.
constexpr const char* kTextureOption = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr const char* kGoboOption = "Import|AdvOptGrp|FileFormat|Fbx|Gobo";
constexpr const char* kCharacterOption = "Import|AdvOptGrp|FileFormat|Fbx|Character";
constexpr const char* kGlobalSettingsOption = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
constexpr const char* kAnimationOption = "Import|IncludeGrp|Animation";
constexpr const char* kRelaxedCheckOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";

}  // namespace

// Tries the cheapest source first: the section a nested caller has open, then the summary stored
// in the file, and last the main section itself. That last way needs pParseFileAsNeeded; without
// it, a file with no usable summary gives false.
bool FbxReaderV5::LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) {
    const FbxLentContainer lent(mActive, GetContainer(), pContainer);
    if (!lent.Checked(GetStatus())) return false;
    // Bound only after the container is lent, so that it names the container this call works on.
    FbxFieldContainer& c = *mActive;
    // A nested read goes on in the section its caller has open; the
    // reader's own file keeps its main section open for the read.
    if (lent.IsNested() && c.GetSectionIndex() != -1) {
        // The summary of an open section can only be had by parsing it, so a caller that forbids
        // parsing gets false.
        if (!pParseFileAsNeeded) return false;
        ParseMainSectionSummary();
        return true;
    }
    int sectionIndex = -1;
    if (ParseSummary(sectionIndex)) {
        OpenDefinitionsSection(true);
        return true;
    }
    if (!pParseFileAsNeeded || !FbxOpenMainSectionOnce(c)) return false;
    OpenDefinitionsSection(false);
    ParseMainSectionSummary();
    if (lent.IsNested() || c.CanAppendSection()) c.CloseSection();
    RebuildSummary(0);
    return true;
}

// Runs the whole read in an order the steps depend on: definitions, models or objects, passes over
// textures and materials, characters and settings, connections, takes, the cycle check and the
// finishing passes. Once a step clears ok, the later groups are skipped, but the frame is still
// told the result.
bool FbxReaderV5::ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    mObjectMap.clear();
    FbxReadFrame frame(kFbx5ReadFrame, {mActive, GetContainer(), GetManager(), GetStatus(), GetOptionSettings()},
                       *pDocument, pContainer);
    const bool nested = frame.IsNested();
    // The callback captures nothing and gets the reader as a plain pointer. It opens the
    // definitions only when the layout is not already the caller's.
    bool ok = frame.Open(
        [](void* pReader, bool pCallersLayout) {
            if (!pCallersLayout) static_cast<FbxReaderV5*>(pReader)->OpenDefinitionsSection(false);
        },
        this);

    // The scene is emptied whether or not the read could start: a refused
    // read leaves an empty scene, never the host's objects half rewritten.
    FbxScene* scene = FbxCast<FbxScene>(pDocument);
    mNodeList.clear();
    mModelChannelProperties.clear();
    mLookAtTargetList.clear();
    mUpVectorTargetList.clear();
    mBackgroundTextureList.clear();
    if (scene) scene->Clear();
    if (!ok) return false;
    if (!scene) {
        GetStatus().SetCode(FbxStatus::eFailure, "Document not supported");
        return false;
    }

    FbxFieldContainer& c = *mActive;
    const bool oldLayout = c.IsOldLayout();
    ObjectTypeList objectTypes;
    ParseDefinitionsSection(pDocument, objectTypes);
    ParseSwitcherSection(*scene);
    // The lookups for the definitions and the switcher may have moved the read position, so the
    // search for models starts again from the head of the block.
    c.RewindBlock();

    ok = ParseModelSection(*scene, objectTypes);
    // Assigned rather than emplaced, so the root node wins over an object the file gives the same
    // name. Links that name Model::Scene then reach the root.
    if (FbxNode* root = scene->GetRootNode()) mObjectMap["Model::Scene"] = root;
    // A nested scene without models is an empty pose scene, not a broken
    // one: poses whose scenes are empty come back.
    const bool emptyNested = nested && mNodeList.empty();
    // Checked here only for the old layout; in the other one the links between objects are not
    // read until ParseConnectionsSection further down.
    if (ok && oldLayout && scene->GetRootNode() && !emptyNested) ok = CheckSceneGraph(*scene->GetRootNode());
    if (ok) {
        if (!oldLayout) TakeOverProducerCameras(*scene);
        // Backgrounds are matched by texture name while all textures read are still there, before
        // duplicates are merged.
        AssignCameraBackgrounds(*scene);
        MergeDuplicateTextures(*scene);
        MergeDuplicateMaterials(*scene);
        if (ReadOption(kTextureOption, true)) ParseMedia(*scene);
        if (ReadOption(kGoboOption, true))
            if (FbxFieldReadScope field(c, "GoboManager"); field)
                if (FbxBlockReadScope block(c); block) ParseGobos(*scene);
        if (ReadOption(kCharacterOption, true)) ParseCharacters(*scene);
        ParseCharacterPersistence(*scene);
        if (ReadOption(kGlobalSettingsOption, true)) ParseGlobalSettingsSection(*scene);
        if (!oldLayout) ParseConnectionsSection();
        if (ReadOption(kAnimationOption, true)) {
            // A file without takes is no failure. With animation switched off, the values of the
            // current take are read instead.
            if (mTakeList.GetCount() > 0) ok = ParseTakesSection(*scene);
        } else {
            ParseCurrentTakeValues(*scene);
        }
    }
    // Comes after the connections, since those links can close a cycle. The finishing passes then
    // run only on a scene that passed, unless the relaxed option skips the check.
    if (ok && !ReadOption(kRelaxedCheckOption, false)) {
        FbxSceneValidator validator(scene, &GetStatus());
        ok = validator.Validate(FbxSceneValidator::eCycleCheck);
    }
    if (ok) FinishScene(*scene);
    return frame.Finish(ok);
}

// Runs before any model is read, so only indices can be stored. FinishScene links them to cameras
// once those exist.
void FbxReaderV5::ParseSwitcherSection(FbxScene& pScene) {
    FbxFieldContainer& c = *mActive;
    FbxFieldReadScope field(c, "Switcher");
    if (!field) return;
    if (FbxBlockReadScope block(c); block)
        if (FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher())
            ParseCameraSwitcherIndices(*switcher);
}

// In the old layout the models stand directly in the open block and are the only objects read
// here. They are entered in the map under the bare node name, while the objects section uses full
// names.
bool FbxReaderV5::ParseModelSection(FbxScene& pScene, const ObjectTypeList& pObjectTypes) {
    FbxFieldContainer& c = *mActive;
    if (!c.IsOldLayout()) return ParseObjectsSection(&pScene, pObjectTypes);
    const int count = c.CountFieldOccurrences("Model");
    for (int i = 0; i < count; ++i) {
        FbxFieldReadScope field(c, "Model");
        if (!field) break;
        const FbxString name = FbxObject::StripPrefixCopy(c.NextString());
        FbxNode* node = FbxCreateObjectIn<FbxNode>(&pScene, name);
        if (!node) continue;
        mNodeList.emplace_back(node->GetName(), node);
        // A model without a block still becomes a node of the scene, but is not entered in the
        // object map.
        if (FbxBlockReadScope block(c); block) {
            ParseModel(*node);
            mObjectMap.emplace(node->GetName(), node);
        }
    }
    // Only an invalid file stops the read. Other errors stay in the status and the steps after
    // this one still run.
    return GetStatus().GetCode() != FbxStatus::eInvalidFile;
}

void FbxReaderV5::ParseGlobalSettingsSection(FbxScene& pScene) {
    FbxFieldContainer& c = *mActive;
    if (c.IsOldLayout()) {
        ParseVersion5Settings(pScene);
        ParseTimelineSettings(pScene);
        ParseRendererSettings(pScene);
        return;
    }
    // The same three parsers run for both layouts; here their fields lie one level deeper, inside
    // the Version5 block, which must stay open around them.
    FbxFieldReadScope field(c, "Version5");
    if (!field) return;
    if (FbxBlockReadScope block(c); block) {
        ParseVersion5Settings(pScene);
        ParseTimelineSettings(pScene);
        ParseRendererSettings(pScene);
    }
}

void FbxReaderV5::TakeOverProducerCameras(FbxScene& pScene) {
    FbxLegacyScenePasses::TakeOverProducerCameras(pScene, mNodeList, mObjectMap, false);
}

void FbxReaderV5::AssignCameraBackgrounds(FbxScene& pScene) {
    // The sort is stable, so entries with the same texture name keep the order in which they were
    // read.
    std::stable_sort(mBackgroundTextureList.begin(), mBackgroundTextureList.end(), [](const auto& pA, const auto& pB) {
        return std::strcmp(pA.first.Buffer(), pB.first.Buffer()) < 0;
    });
    const int textureCount = pScene.RootProperty.GetSrcObjectCount<FbxFileTexture>();
    for (const auto& [textureName, camera] : mBackgroundTextureList) {
        if (!camera) continue;
        const FbxProperty background = camera->FindProperty("Background Texture");
        if (!background.IsValid()) continue;
        // The loop goes on after a match, so the last texture of that name wins. With Sky, Wood,
        // Sky the camera first gets texture 0, then texture 2 replaces it, provided the owner
        // agrees to both changes.
        for (int i = 0; i < textureCount; ++i) {
            FbxFileTexture* texture = pScene.RootProperty.GetSrcObject<FbxFileTexture>(i);
            if (std::strcmp(texture->GetName(), textureName.Buffer()) != 0) continue;
            if (background.GetSrcObject(0) == texture || !background.AskOwnerBeforeSet()) continue;
            // Old sources go first so that the property ends up with one texture, not a growing
            // list.
            background.DisconnectAllSrcObject();
            if (background.ConnectSrcObject(texture)) {
                // The property variable is const, so the flag is set through a copy, which refers
                // to the same property of the camera.
                FbxProperty(background).SetValueInheritType(FbxPropertyFlags::eInherit);
                background.NotifyOwnerAfterSet();
            }
        }
    }
}

// Must run before the frame is finished, since it still asks the active container for layout and
// file version. The layers are converted first because LayersToConnections then works on the
// result.
void FbxReaderV5::FinishScene(FbxScene& pScene) {
    if (!mActive->IsOldLayout()) {
        pScene.ConvertMaterialLayersToNodeMaterials();
        pScene.ConvertTextureLayerIndexes();
        if (FbxNode* root = pScene.GetRootNode()) root->CorrectLegacyInheritType();
    }
    FbxMaterialConnectionConverter(GetManager()).LayersToConnections(&pScene);
    LinkCameraSwitcherCameras(pScene);
    // Names are decoded late on purpose: AssignCameraBackgrounds compares names as the file wrote
    // them, and decoding sooner could make such matches fail.
    FbxSceneNameCodecV5().DecodeSceneNames(&pScene);
    // Characters of these files are in the oldest layout (the writer puts
    // them so too).
    FbxLegacyScenePasses::RunFinishingPasses(pScene, mActive->GetFileVersion(), FbxLegacyScenePasses::kFbx5Finish);
}

// The FBX 5 writer: creating the file, the write sequence with its check
// after every section, and the scene preparation for the whole-file
// target.

#include "fbxformat/fbx5/writer/FbxWriterV5.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "fbxformat/fbx5/FbxSceneNameCodecV5.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxExporter.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConverter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/io/FbxPathName.h"

namespace {
// The target for which PrepareSceneForWrite reshapes the scene; with another target the scene is
// written without that step.
constexpr const char* kWholeFileTarget = "FBX53_MB55";
constexpr int kWholeFileVersion = 5800;
constexpr const char* kCacheSizeOption = "Export|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
constexpr const char* kTextureOption = "Export|AdvOptGrp|Fbx|Texture";
constexpr const char* kEmbeddedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
constexpr const char* kPasswordEnableOption = "Export|AdvOptGrp|Fbx|Password_Enable";
constexpr const char* kPasswordOption = "Export|AdvOptGrp|Fbx|Password";
constexpr const char* kAnimationOption = "Export|AdvOptGrp|Fbx|Animation";
constexpr const char* kGoboOption = "Export|AdvOptGrp|Fbx|Gobo";
constexpr const char* kCharacterOption = "Export|AdvOptGrp|Fbx|Character";
constexpr const char* kGlobalSettingsOption = "Export|AdvOptGrp|Fbx|Global_Settings";
}  // namespace

FbxWriterV5::FbxWriterV5(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter) {
    // The settings may be null, so the option readers below fall back to the caller's default in
    // that case.
    SetOptionSettings(pExporter.GetIOSettings());
}

FbxWriterV5::~FbxWriterV5() {
    // Covers a writer dropped without CloseFile, which itself deletes the container and nulls the
    // pointer, so nothing is released twice.
    if (mContainer) {
        mContainer->CloseFile();
        delete mContainer;
    }
}

bool FbxWriterV5::ReadOption(const char* pPath, bool pDefault) const {
    FbxIOSettings* settings = GetOptionSettings();
    return settings ? settings->GetBoolProp(pPath, pDefault) : pDefault;
}

FbxString FbxWriterV5::ReadStringOption(const char* pPath, const char* pDefault) const {
    FbxIOSettings* settings = GetOptionSettings();
    return settings ? settings->GetStringProp(pPath, pDefault) : FbxString(pDefault);
}

// Shared by the name and stream forms. The container is made on the first call and used again if
// one is still there. After a failed creation it stays in place until CloseFile or the destructor
// releases it.
bool FbxWriterV5::Create(bool pOnStream, const char* pFileName, FbxStream* pStream, void* pStreamData) {
    if (!mContainer) {
        mContainer = new FbxFieldContainer(&GetStatus(), false);
        FbxIOSettings* settings = GetOptionSettings();
        mContainer->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
        // The older layout goes with WriteSections, which emits no "Definitions" section: that
        // section is what the reader looks for to tell the two layouts of a 5.8.0 file apart.
        mContainer->SetOldLayout(true);
    }
    mActive = mContainer;
    // This is the exporter's own header, changed in place; it has to be filled in before the file
    // or stream is created, as it is passed along there.
    FbxIOFileHeaderInfo* header = mExporter.GetFileHeaderInfo();
    header->mCreationTimeStampPresent = false;
    header->mFileVersion = kWholeFileVersion;
    if (pOnStream) return mContainer->CreateOnStream(pStream, pStreamData, this, WritesBinary(), WritesEnciphered(), header);
    // Media names are written relative to the file's folder as it is now.
    return mContainer->CreateFile(FbxPathFromCurrentFolder(pFileName), this, WritesBinary(), WritesEnciphered(), header);
}

bool FbxWriterV5::CreateByName(const char* pFileName) {
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not created");
        return false;
    }
    return Create(false, pFileName, nullptr, nullptr);
}

bool FbxWriterV5::CreateOnUserStream(FbxStream* pStream, void* pStreamData) {
    return Create(true, nullptr, pStream, pStreamData);
}

bool FbxWriterV5::CloseFile() {
    if (!mContainer) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    bool closed = mContainer->CloseFile();
    // Asked after closing, since closing may still write. A reported failure turns an otherwise
    // successful close into false.
    if (mContainer->ReportWriteFailure(GetStatus())) closed = false;
    delete mContainer;
    mContainer = nullptr;
    // mActive may point to the container just deleted, so it is cleared too. A second CloseFile
    // then reports that no file is open.
    mActive = nullptr;
    return closed;
}

// Accepts scenes and no other kind of document. The scene is prepared, written into the writer's
// own container and restored, and the restore step runs even when writing failed.
bool FbxWriterV5::WriteDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (!scene) {
        GetStatus().SetCode(FbxStatus::eFailure, "Document not supported");
        return false;
    }
    FbxNumericLocaleScope locale;
    PrepareSceneForWrite(scene);
    bool written = WriteDocumentTo(pDocument, nullptr);
    // The summary goes out after the last section check, so a write failure there would be missed
    // without this second question.
    if (mContainer && mContainer->ReportWriteFailure(GetStatus())) written = false;
    RestoreSceneAfterWrite(scene);
    return written;
}

// Reshapes the caller's scene in place into what the whole-file target can hold: transform
// channels, no pivots, older NURBS objects, encoded names. Other targets leave the scene
// untouched.
bool FbxWriterV5::PrepareSceneForWrite(FbxScene* pScene) {
    if (!pScene || GetTargetVersion() != kWholeFileTarget) return false;
    // Every node of the tree, each before its children; a node met twice is
    // visited once.
    std::vector<FbxNode*> nodes;
    std::unordered_set<FbxNode*> seen;
    if (FbxNode* root = pScene->GetRootNode()) nodes.push_back(root), seen.insert(root);
    // The list grows while it is walked, so it is indexed afresh each time; an iterator or
    // reference held across push_back could dangle.
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int child = 0; child < nodes[i]->GetChildCount(); ++child)
            if (seen.insert(nodes[i]->GetChild(child)).second) nodes.push_back(nodes[i]->GetChild(child));
    }
    // The files keep every node's transform as channels, and no pivots.
    for (FbxNode* node : nodes) {
        node->LclTranslation.GetCurveNode(true);
        node->LclRotation.GetCurveNode(true);
        node->LclScaling.GetCurveNode(true);
        node->SetPivotState(FbxNode::eSourcePivot, FbxNode::ePivotReference);
        node->SetPivotState(FbxNode::eDestinationPivot, FbxNode::ePivotReference);
    }
    // Runs once, from the root, which is the first in the list. Both pivot states must already be
    // set on every node by then. A scene without a root has an empty list and skips this.
    if (!nodes.empty()) nodes.front()->BakePivotAnimation(nullptr, FbxNode::eDestinationPivot, 0.0, true);
    // NURBS surfaces have no FBX 5 form; the older NURBS object does.
    const FbxGeometryConverter converter(&GetManager());
    // Goes over the scene's connected nodes instead of the list above, which holds just those
    // reachable from the root.
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxNode>(); ++i)
        converter.ReplaceNurbsSurfaceByNurbs(pScene->GetSrcObject<FbxNode>(i));
    FbxSceneNameCodecV5().EncodeSceneNames(pScene);
    return false;
}

bool FbxWriterV5::RestoreSceneAfterWrite(FbxScene*) { return GetTargetVersion() == kWholeFileTarget; }

namespace {

// The geometries of the nodes under the scene's root, a node's children's
// before its own; each node once.
std::vector<FbxGeometry*> GeometriesChildrenFirst(FbxScene& pScene) {
    // Walks the tree with an explicit stack, so a deep hierarchy does not use up the call stack. A
    // root with children B and C gives B's geometry, C's, then the root's. Nodes without geometry
    // add nothing, and a geometry shared by two nodes is listed for both.
    std::vector<FbxGeometry*> geometries;
    std::unordered_set<FbxNode*> seen;
    struct Visit {
        FbxNode* mNode;
        int mNext;
    };
    std::vector<Visit> stack;
    if (FbxNode* root = pScene.GetRootNode()) stack.push_back({root, 0}), seen.insert(root);
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.mNext < top.mNode->GetChildCount()) {
            // The next child index is advanced before the push, because push_back may move the
            // stack's storage and leave top dangling; after the push the loop starts over without
            // touching it.
            FbxNode* child = top.mNode->GetChild(top.mNext++);
            if (seen.insert(child).second) stack.push_back({child, 0});
            continue;
        }
        if (FbxGeometry* geometry = top.mNode->GetGeometry()) geometries.push_back(geometry);
        stack.pop_back();
    }
    return geometries;
}

}  // namespace

// With a null pContainer it writes to the writer's own file and adds the summary; with a container
// given it writes the sections there and leaves closing to the caller. The previous active
// container is put back on every way out once it has been switched.
bool FbxWriterV5::WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (!scene) return false;
    FbxFieldContainer* previous = mActive;
    mActive = pContainer ? pContainer : mContainer;
    if (!mActive) {
        mActive = previous;
        GetStatus().SetCode(FbxStatus::eFailure, "File not created");
        return false;
    }
    // Each take's blend-shape channels are listed on their geometries for
    // the writers of shapes and takes, and taken away after.
    std::vector<FbxGeometry*> geometries = GeometriesChildrenFirst(*scene);
    const int stackCount = scene->GetSrcObjectCount<FbxAnimStack>();
    for (FbxGeometry* geometry : geometries) {
        // Starting from a reset list drops leftovers of an earlier write, and a geometry listed
        // twice does not collect its takes twice.
        geometry->ResetShapeTakeLists();
        for (int i = 0; i < stackCount; ++i) geometry->AddShapeChannelTakes(scene->GetSrcObject<FbxAnimStack>(i)->GetName());
    }
    // Characters go out in the oldest layout, which counts the limb roll
    // modes from the other end, as the reader takes them back; the scene
    // gets its own values and versions back after the write.
    std::vector<std::pair<FbxCharacter*, FbxCharacter::LegacyState>> characters;
    for (int i = 0; i < scene->GetCharacterCount(); ++i) {
        FbxCharacter* character = scene->GetCharacter(i);
        // The state has to be saved before the downgrade changes it.
        characters.emplace_back(character, character->SaveLegacyState());
        character->DowngradeToLegacyCharacter(0);
    }
    int mediaCount = 0;
    // The result is kept instead of returned at once, so the characters, flags and take lists
    // below are put back after a failed write too.
    const bool written = WriteSections(*scene, mediaCount);
    for (const auto& [character, state] : characters) character->RestoreLegacyState(state);
    mTextureChannelFlags.clear();
    mMaterialChannelFlags.clear();
    if (!pContainer) {
        // The main section is closed before the summary is written after it. The media count comes
        // from EmitMedia and stays 0 when the texture option is off.
        mActive->CloseSection();
        EmitSummary(pDocument, mediaCount);
    }
    for (FbxGeometry* geometry : geometries) {
        for (int i = 0; i < stackCount; ++i)
            geometry->RemoveShapeChannelTakes(scene->GetSrcObject<FbxAnimStack>(i)->GetName());
        geometry->ResetShapeTakeLists();
    }
    mActive = previous;
    return written;
}

// Writes the sections in a fixed order, each group behind its export option, and stops at the
// first group that leaves an error. The callers do the cleanup, so returning early is fine here.
bool FbxWriterV5::WriteSections(FbxScene& pScene, int& pMediaCount) {
    FbxFieldContainer& c = *mActive;
    // A section that leaves an error behind ends the write.
    auto sectionDone = [&]() {
        // The status is shared with the rest of the writer, so an error already present before the
        // first section ends the write as well. Whatever the code was, it is replaced by the
        // general failure below.
        if (GetStatus().GetCode() == 0) return true;
        GetStatus().SetCode(FbxStatus::eFailure, "Out of disk space");
        return false;
    };
    if (ReadOption(kTextureOption, true)) {
        EmitMedia(pScene, ReadOption(kEmbeddedOption, false), pMediaCount);
        if (!sectionDone()) return false;
    }
    EmitSwitcher(pScene);
    if (!sectionDone()) return false;
    EmitMaterialAnimation(pScene);
    if (FbxNode* root = pScene.GetRootNode()) EmitModelTree(*root);
    if (!sectionDone()) return false;
    if (ReadOption(kPasswordEnableOption, true)) {
        const FbxString password = ReadStringOption(kPasswordOption, "");
        // The option alone writes nothing: an empty password leaves the field out.
        if (!password.IsEmpty()) c.WritePasswordField(password);
        if (!sectionDone()) return false;
    }
    if (ReadOption(kAnimationOption, true)) {
        const bool ok = EmitTakesSection(pScene);
        mTextureChannelFlags.clear();
        mMaterialChannelFlags.clear();
        // A failed takes section may leave no error in the status, and sectionDone would then let
        // the write go on, so one is set here.
        if (!ok && GetStatus().GetCode() == 0) GetStatus().SetCode(FbxStatus::eFailure, "Out of disk space");
        if (!sectionDone()) return false;
    }
    // Repeated for the case where the animation option is off and the clearing above was skipped.
    mTextureChannelFlags.clear();
    mMaterialChannelFlags.clear();
    if (ReadOption(kGoboOption, true)) {
        {
            // The inner braces end both scopes before the check below, so whatever is written when
            // the block and the field close is covered by it.
            FbxFieldWriteScope goboManagerField(c, "GoboManager");
            {
                FbxBlockWriteScope goboManagerBlock(c);
                EmitGobos(pScene);
            }
        }
        if (!sectionDone()) return false;
    }
    const bool characters = ReadOption(kCharacterOption, true);
    if (characters) {
        // One "CHARACTER" section per character, by index.
        for (int i = 0; i < pScene.GetSrcObjectCount<FbxCharacter>(); ++i) {
            FbxFieldWriteScope characterField(c, "CHARACTER");
            // Declared after the field, so it is destroyed first: the block closes before its
            // field on each pass.
            FbxBlockWriteScope characterBlock(c);
            EmitCharacter(pScene, i);
        }
        if (!sectionDone()) return false;
    }
    EmitGenericPersistence(pScene);
    if (!sectionDone()) return false;
    // Constraints are written when characters are exported and the scene has at least one.
    if (characters && pScene.GetSrcObjectCount<FbxCharacter>() > 0) {
        EmitConstraintsSection(pScene);
        if (!sectionDone()) return false;
    }
    if (ReadOption(kGlobalSettingsOption, true)) {
        EmitVersion5Settings(pScene);
        EmitRendererSettings(pScene);
        if (!sectionDone()) return false;
    }
    return true;
}

void FbxWriterV5::EmitGenericPersistence(FbxScene& pScene) {
    const bool characters = ReadOption(kCharacterOption, true);
    FbxDocumentInfo* info = pScene.GetDocumentInfo();
    // The section is left out when it would be empty. Character poses count just when characters
    // are exported: a scene with nothing but character poses and that option off writes no
    // section.
    if (pScene.GetPoseCount() == 0 && !info && !(characters && pScene.CharacterPoseCount() > 0)) return;
    FbxFieldContainer& c = *mActive;
    FbxFieldWriteScope sceneGenericPersistenceField(c, "SceneGenericPersistence");
    FbxBlockWriteScope sceneGenericPersistenceBlock(c);
    // Character poses come first, then the scene's poses, then the scene information. The
    // information can be null here when poses alone brought the section about.
    if (characters) EmitCharacterPose(pScene);
    EmitPose(pScene);
    EmitSceneInfo(info);
}

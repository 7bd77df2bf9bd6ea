/*
 * Builds, empties and tears down a scene, and gives typed access to its members. The root node,
 * the global settings and the current animation stack are held as plain pointers; Watch listens
 * for their destruction and OnPartDestroying clears the matching pointer. Missing global settings
 * are made again by their getter, a missing root node only by Clear. Producer cameras and light
 * settings are created on first use and deleted by the destructor. Counts and positions are read
 * from the connections on each call, so an index holds only until members change.
 */
#include "kit/scene/FbxScene.h"

#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/scene/FbxSceneLightSettings.h"

#include "kit/animation/FbxAnimEvaluator.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"

FBXKIT_OBJECT_IMPLEMENT(FbxScene, "Scene", nullptr, "Scene::")

namespace {
// A failed lookup leaves the cache invalid, so the next call searches again; a class registered
// after the first call is still found.
const FbxClassId& ClassNamed(const char* pName, FbxClassId& pCache) {
    if (!pCache.IsValid()) pCache = FbxClassId::FindByName(pName);
    return pCache;
}
const FbxClassId& MaterialClass() {
    static FbxClassId id;
    return ClassNamed("FbxSurfaceMaterial", id);
}
const FbxClassId& PoseClass() {
    static FbxClassId id;
    return ClassNamed("FbxPose", id);
}
const FbxClassId& AnimStackClass() { return FbxAnimStack::ClassId; }
// Single inheritance: a class known only by name converts by address.
template <class T>
T* AsKitClass(FbxObject* pObject) {
    // Nothing is checked here: callers must already have selected the object by class. Null stays
    // null.
    return reinterpret_cast<T*>(pObject);
}
}  // namespace

FbxScene::FbxScene(FbxManager& pManager, const char* pName)
    : FbxDocument(pManager, pName), mEvaluator(new FbxAnimEvaluator(this)) {
    mRootNode = FbxNode::Create(&pManager, "RootNode");
    AddMember(mRootNode);
    Watch(mRootNode, true);
    // Called for its effect: it creates the settings and makes them a member straight after the
    // root node.
    GetGlobalSettings();
}

FbxGlobalSettings& FbxScene::GetGlobalSettings() const {
    if (!mGlobalSettings) {
        // Creation adds a member and a listener, which change the scene, hence the cast inside a
        // const getter.
        auto* scene = const_cast<FbxScene*>(this);
        mGlobalSettings = FbxGlobalSettings::Create(GetFbxManager(), "GlobalSettings");
        scene->AddMember(mGlobalSettings);
        scene->Watch(mGlobalSettings, true);
    }
    return *mGlobalSettings;
}

FbxProducerCameraSettings& FbxScene::GetProducerCameraSettings() const {
    if (!mProducerCameras) mProducerCameras = new FbxProducerCameraSettings(*const_cast<FbxScene*>(this));
    return *mProducerCameras;
}

FbxSceneLightSettings& FbxScene::GetSceneLightSettings() const {
    if (!mLightSettings) mLightSettings = new FbxSceneLightSettings();
    return *mLightSettings;
}

// Defined here, where the class is complete; the header only declares it, and deleting an
// incomplete type could skip its destructor.
void FbxScene::TimeWarpSetDeleter::operator()(FbxTakeTimeWarpSet* pSet) const { delete pSet; }

FbxTakeTimeWarpSet* FbxScene::AddTakeTimeWarpSet(const char* pTakeName) {
    if (!pTakeName) return nullptr;
    auto& slot = mTimeWarpSets[pTakeName];
    // Frees the set this take name had before, so pointers to that one become invalid.
    slot.reset(new FbxTakeTimeWarpSet());
    return slot.get();
}

FbxTakeTimeWarpSet* FbxScene::GetTakeTimeWarpSet(const char* pTakeName) const {
    if (!pTakeName) return nullptr;
    // Uses find because operator[] would add an empty entry for an unknown take.
    const auto found = mTimeWarpSets.find(pTakeName);
    return found == mTimeWarpSets.end() ? nullptr : found->second.get();
}

void FbxScene::RemoveAllTakeTimeWarpSets() { mTimeWarpSets.clear(); }

FbxScene::~FbxScene() {
    delete mLightSettings;
    // Goes before the root node and the settings: its destructor still unhooks the switcher and
    // destroys the producer cameras.
    delete mProducerCameras;
    delete mEvaluator;
    // Takes this scene's listener off the stack. With null the call returns before
    // GetGlobalSettings, so it creates nothing during teardown.
    SetCurrentAnimationStack(nullptr);
    // The root node and the settings live and die with the scene.
    for (FbxObject* part : {static_cast<FbxObject*>(mRootNode), static_cast<FbxObject*>(mGlobalSettings)}) {
        if (!part) continue;
        Watch(part, false);
        part->Destroy();
    }
}

void FbxScene::Clear() {
    SetCurrentAnimationStack(nullptr);
    if (mProducerCameras) mProducerCameras->RestoreDefaults();
    if (mLightSettings) mLightSettings->RestoreDefaults();
    RemoveAllTakeTimeWarpSets();
    ClearTakeDescriptors();
    FbxObject* info = reinterpret_cast<FbxObject*>(GetDocumentInfo());
    // Newest first; an object may take others with it, so the list is read afresh each time.
    for (int keep = 0; GetSrcObjectCount() > keep;) {
        FbxObject* member = GetSrcObject(GetSrcObjectCount() - 1 - keep);
        if (member == info) {
            ++keep;
            continue;
        }
        // The count shows whether the member really left the list; without the disconnect below,
        // an unchanged count would pick the same member forever.
        const int before = GetSrcObjectCount();
        // A nested document takes its own members along.
        member->Destroy(member->Is(FbxDocument::ClassId));
        // An object already on its way out leaves only its link.
        if (GetSrcObjectCount() == before) DisconnectSrcObject(member);
    }
    // Destroying the old root made OnPartDestroying clear this pointer, which is the sign that a
    // new one is needed.
    if (!mRootNode) {
        mRootNode = FbxNode::Create(GetFbxManager(), "RootNode");
        AddMember(mRootNode);
        Watch(mRootNode, true);
    }
    GetGlobalSettings();
}

void FbxScene::Watch(FbxObject* pObject, bool pWatch) {
    // Adding and removing must name the same event, function and context, or the listener would
    // stay behind.
    if (pWatch)
        pObject->AddListener(FbxObject::eDestroyingEvent, &FbxScene::OnPartDestroying, this);
    else
        pObject->RemoveListener(FbxObject::eDestroyingEvent, &FbxScene::OnPartDestroying, this);
}

void FbxScene::OnPartDestroying(void* pScene, int, const void* pObject) {
    auto* scene = static_cast<FbxScene*>(pScene);
    if (pObject == scene->mRootNode) scene->mRootNode = nullptr;
    if (pObject == scene->mGlobalSettings) scene->mGlobalSettings = nullptr;
    if (pObject == scene->mCurrentAnimStack) scene->mCurrentAnimStack = nullptr;
}

int FbxScene::GetNodeCount() const { return GetMemberCount<FbxNode>(); }

FbxNode* FbxScene::GetNode(int pIndex) const { return GetMember<FbxNode>(pIndex); }

int FbxScene::GetMaterialCount() const { return GetMemberCount(MaterialClass()); }

FbxSurfaceMaterial* FbxScene::GetMaterial(int pIndex) const {
    return AsKitClass<FbxSurfaceMaterial>(GetMember(MaterialClass(), pIndex));
}

// FbxString makes the comparison one of text, not of addresses. When names repeat, the lowest
// member position wins.
FbxSurfaceMaterial* FbxScene::GetMaterial(const char* pName) const {
    if (!pName) return nullptr;
    for (int i = 0; i < GetMaterialCount(); ++i) {
        FbxObject* material = GetMember(MaterialClass(), i);
        if (FbxString(material->GetName()) == pName) return AsKitClass<FbxSurfaceMaterial>(material);
    }
    return nullptr;
}

bool FbxScene::AddPose(FbxPose* pPose) {
    FbxObject* pose = reinterpret_cast<FbxObject*>(pPose);
    // The class test is what makes the cast above usable; null and objects of another class are
    // refused.
    if (!pose || !pose->Is(PoseClass())) return false;
    return AddMember(pose);
}

int FbxScene::GetPoseCount() const { return GetMemberCount(PoseClass()); }

FbxPose* FbxScene::GetPose(int pIndex) const { return AsKitClass<FbxPose>(GetMember(PoseClass(), pIndex)); }

void FbxScene::SetCurrentAnimationStack(FbxAnimStack* pAnimStack) {
    FbxObject* stack = reinterpret_cast<FbxObject*>(pAnimStack);
    // An object of another class is ignored and the previous stack stays current.
    if (stack && !stack->Is(AnimStackClass())) return;
    FbxNoteKitChange();
    // Unhooked before the pointer is replaced, so setting the same stack twice still leaves one
    // listener.
    if (mCurrentAnimStack) Watch(reinterpret_cast<FbxObject*>(mCurrentAnimStack), false);
    mCurrentAnimStack = pAnimStack;
    // Clearing the stack leaves the name stored in the settings as it was.
    if (!stack) return;
    Watch(stack, true);
    // Files name the current stack in the settings.
    GetGlobalSettings().ActiveAnimStackName.Set(FbxString(stack->GetName()));
}

int FbxScene::AddCharacterPose(const char* pName) {
    // Creating the pose in the scene makes it a source object, so its position can be looked up
    // afterwards.
    FbxCharacterPose* pose = FbxCharacterPose::Create(this, pName);
    if (!pose) return -1;
    for (int i = 0; i < CharacterPoseCount(); ++i)
        if (CharacterPoseAt(i) == pose) return i;
    return -1;
}

namespace {

template <class T>
int PositionOf(const FbxScene& pScene, const T* pObject) {
    if (!pObject) return -1;
    // Searches from the end, where the newest connections are; a null object or one that is not
    // connected gives -1.
    for (int i = pScene.GetSrcObjectCount<T>() - 1; i >= 0; --i)
        if (pScene.GetSrcObject<T>(i) == pObject) return i;
    return -1;
}

}  // namespace

int FbxScene::AddCharacter(const char* pName) { return PositionOf(*this, FbxCharacter::Create(this, pName)); }

int FbxScene::GetCharacterCount() const { return GetSrcObjectCount<FbxCharacter>(); }

FbxCharacter* FbxScene::GetCharacter(int pIndex) const {
    // An index outside the range gives null here, before the connection list is asked.
    if (pIndex < 0 || pIndex >= GetCharacterCount()) return nullptr;
    return GetSrcObject<FbxCharacter>(pIndex);
}

int FbxScene::AddControlSetPlug(const char* pName) { return PositionOf(*this, FbxControlSetPlug::Create(this, pName)); }

int FbxScene::GetControlSetPlugCount() const { return GetSrcObjectCount<FbxControlSetPlug>(); }

FbxControlSetPlug* FbxScene::ControlSetPlugAt(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetControlSetPlugCount()) return nullptr;
    return GetSrcObject<FbxControlSetPlug>(pIndex);
}

int FbxScene::CharacterPoseCount() const { return GetSrcObjectCount<FbxCharacterPose>(); }

FbxCharacterPose* FbxScene::CharacterPoseAt(int pIndex) const {
    if (pIndex < 0 || pIndex >= CharacterPoseCount()) return nullptr;
    return GetSrcObject<FbxCharacterPose>(pIndex);
}

bool FbxScene::RemoveCharacterPose(int pIndex) {
    FbxCharacterPose* pose = CharacterPoseAt(pIndex);
    if (!pose) return false;
    // Later poses move down by one: of three poses, once 1 is removed the old 2 is found at 1.
    pose->Destroy();
    return true;
}

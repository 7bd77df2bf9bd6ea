/*
 * Takes and their layers keep settings in properties and contents in the collection's members. A
 * time span is stored as two properties, start and stop, and is put together again on reading, so
 * there is no second copy to keep in step. Layers are counted and fetched by filtering members by
 * type, so a layer's index is its place among the layer members. Evaluation starts from the
 * scene's stack lookup and then walks the layers by index.
 */
#include "kit/animation/FbxAnimStack.h"

#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/scene/FbxScene.h"

FBXKIT_OBJECT_IMPLEMENT(FbxAnimStack, "AnimationStack", nullptr, "AnimStack::")
FBXKIT_OBJECT_IMPLEMENT(FbxAnimLayer, "AnimationLayer", nullptr, "AnimLayer::")

FbxAnimStack::FbxAnimStack(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {
    Description.StaticInit(this, "Description", FbxStringDT, FbxString());
    LocalStart.StaticInit(this, "LocalStart", FbxTimeDT, FbxTime());
    LocalStop.StaticInit(this, "LocalStop", FbxTimeDT, FbxTime());
    ReferenceStart.StaticInit(this, "ReferenceStart", FbxTimeDT, FbxTime());
    ReferenceStop.StaticInit(this, "ReferenceStop", FbxTimeDT, FbxTime());
}

FbxTimeSpan FbxAnimStack::GetLocalTimeSpan() const { return FbxTimeSpan(LocalStart.Get(), LocalStop.Get()); }

// Start and stop are written one after the other with no check of their order, so a span that ends
// before it starts is stored as given.
void FbxAnimStack::SetLocalTimeSpan(const FbxTimeSpan& pTimeSpan) {
    LocalStart.Set(pTimeSpan.GetStart());
    LocalStop.Set(pTimeSpan.GetStop());
}

FbxTimeSpan FbxAnimStack::GetReferenceTimeSpan() const { return FbxTimeSpan(ReferenceStart.Get(), ReferenceStop.Get()); }

void FbxAnimStack::SetReferenceTimeSpan(const FbxTimeSpan& pTimeSpan) {
    ReferenceStart.Set(pTimeSpan.GetStart());
    ReferenceStop.Set(pTimeSpan.GetStop());
}

void FbxAnimStack::ResetFromTakeDescriptor(const FbxTakeDescriptor& pTake) {
    Description.Set(pTake.mDescription);
    SetLocalTimeSpan(pTake.mLocalTimeSpan);
    SetReferenceTimeSpan(pTake.mReferenceTimeSpan);
}

int FbxAnimStack::GetLayerCount() const { return GetMemberCount<FbxAnimLayer>(); }

FbxAnimLayer* FbxAnimStack::GetLayer(int pIndex) const { return GetMember<FbxAnimLayer>(pIndex); }

FbxAnimLayer::FbxAnimLayer(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {
    // A percentage: 100 is full strength and 50 blends at half. It is the one setting here flagged
    // animatable.
    Weight.StaticInit(this, "Weight", FbxWeightDT, 100.0, FbxPropertyFlags::eAnimatable);
    Mute.StaticInit(this, "Mute", FbxBoolDT, false);
    Solo.StaticInit(this, "Solo", FbxBoolDT, false);
    Lock.StaticInit(this, "Lock", FbxBoolDT, false);
    Color.StaticInit(this, "Color", FbxColor3DT, FbxDouble3(0.8, 0.8, 0.8));
    BlendMode.StaticInit(this, "BlendMode", FbxEnumDT, eBlendAdditive);
    RotationAccumulationMode.StaticInit(this, "RotationAccumulationMode", FbxEnumDT, eRotationByLayer);
    ScaleAccumulationMode.StaticInit(this, "ScaleAccumulationMode", FbxEnumDT, eScaleMultiply);
}

FbxAnimStack* FbxGetCurrentAnimStack(const FbxScene* pScene) {
    if (!pScene) return nullptr;
    // The scene's own choice wins; the first connected stack is used only while none is named.
    if (FbxAnimStack* current = pScene->GetCurrentAnimationStack()) return current;
    return pScene->GetSrcObject<FbxAnimStack>(0);
}

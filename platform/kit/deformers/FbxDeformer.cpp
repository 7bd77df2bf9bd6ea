#include "kit/deformers/FbxDeformer.h"

#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxDeformer, "Deformer", nullptr, "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxSubDeformer, "Deformer", nullptr, "SubDeformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxCluster, "Deformer", "Cluster", "SubDeformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxSkin, "Deformer", "Skin", "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxBlendShape, "Deformer", "BlendShape", "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxBlendShapeChannel, "Deformer", "BlendShapeChannel", "SubDeformer::")

FbxDeformer::FbxDeformer(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}
FbxSubDeformer::FbxSubDeformer(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

// ------------------------------------------------------------------ cluster

FbxCluster::FbxCluster(FbxManager& pManager, const char* pName) : FbxSubDeformer(pManager, pName) {}

FbxNode* FbxCluster::GetLink() const { return GetSrcObject<FbxNode>(0); }

void FbxCluster::SetLink(const FbxNode* pNode) {
    while (FbxNode* old = GetLink())
        if (!DisconnectSrcObject(old)) break;
    if (pNode) ConnectSrcObject(const_cast<FbxNode*>(pNode));
}

void FbxCluster::AddControlPointIndex(int pIndex, double pWeight) {
    if (pIndex < 0) return;
    mIndices.Add(pIndex);
    mWeights.Add(pWeight);
}

void FbxCluster::SetControlPointIWCount(int pCount) {
    mIndices.Resize(pCount);
    mWeights.Resize(pCount);
}

// --------------------------------------------------------------------- skin

FbxSkin::FbxSkin(FbxManager& pManager, const char* pName) : FbxDeformer(pManager, pName) {}

bool FbxSkin::AddCluster(FbxCluster* pCluster) {
    return pCluster && !IsConnectedSrcObject(pCluster) && ConnectSrcObject(pCluster);
}

// -------------------------------------------------------------- blend shape

FbxBlendShape::FbxBlendShape(FbxManager& pManager, const char* pName) : FbxDeformer(pManager, pName) {}

bool FbxBlendShape::SetGeometry(FbxGeometry* pGeometry) {
    while (FbxGeometry* old = GetGeometry())
        if (!old->DisconnectSrcObject(this)) break;
    return !pGeometry || pGeometry->AddDeformer(this) >= 0;
}

FbxGeometry* FbxBlendShape::GetGeometry() const { return GetDstObject<FbxGeometry>(0); }

bool FbxBlendShape::AddBlendShapeChannel(FbxBlendShapeChannel* pChannel) {
    return pChannel && pChannel->SetBlendShapeDeformer(this);
}

FbxBlendShapeChannel* FbxBlendShape::RemoveBlendShapeChannel(FbxBlendShapeChannel* pChannel) {
    return pChannel && DisconnectSrcObject(pChannel) ? pChannel : nullptr;
}

int FbxBlendShape::GetBlendShapeChannelCount() const { return GetSrcObjectCount<FbxBlendShapeChannel>(); }

FbxBlendShapeChannel* FbxBlendShape::GetBlendShapeChannel(int pIndex) const {
    return pIndex < 0 ? nullptr : GetSrcObject<FbxBlendShapeChannel>(pIndex);
}

// ------------------------------------------------------ blend-shape channel

FbxBlendShapeChannel::FbxBlendShapeChannel(FbxManager& pManager, const char* pName) : FbxSubDeformer(pManager, pName) {
    DeformPercent.StaticInit(this, "DeformPercent", FbxDoubleDT, 0.0, FbxPropertyFlags::eAnimatable);
}

FbxBlendShapeChannel::~FbxBlendShapeChannel() {
    while (!mFullWeights.IsEmpty()) RemoveFullWeight(mFullWeights.GetCount() - 1);
}

int FbxBlendShapeChannel::FindFullWeight(const FbxShape* pShape) const {
    for (int i = 0; i < mFullWeights.GetCount(); ++i)
        if (mFullWeights[i].mShape == pShape) return i;
    return -1;
}

void FbxBlendShapeChannel::AddFullWeight(const FbxShape* pShape, double pPercent) {
    const_cast<FbxShape*>(pShape)->AddListener(FbxObject::eDestroyingEvent, &FbxBlendShapeChannel::OnShapeDestroying, this);
    mFullWeights.Add(FullWeight{pShape, pPercent});
}

void FbxBlendShapeChannel::RemoveFullWeight(int pAt) {
    if (!mFullWeights.IsValidIndex(pAt)) return;
    const_cast<FbxShape*>(mFullWeights[pAt].mShape)
        ->RemoveListener(FbxObject::eDestroyingEvent, &FbxBlendShapeChannel::OnShapeDestroying, this);
    mFullWeights.RemoveAt(pAt);
}

void FbxBlendShapeChannel::OnShapeDestroying(void* pChannel, int, const void* pShape) {
    auto* channel = static_cast<FbxBlendShapeChannel*>(pChannel);
    for (int i = channel->mFullWeights.GetCount() - 1; i >= 0; --i)
        if (static_cast<const void*>(channel->mFullWeights[i].mShape) == pShape) channel->mFullWeights.RemoveAt(i);
}

bool FbxBlendShapeChannel::AddTargetShape(FbxShape* pShape, double pFullDeformPercent) {
    if (!pShape || IsConnectedSrcObject(pShape) || !ConnectSrcObject(pShape)) return false;
    RemoveFullWeight(FindFullWeight(pShape));
    AddFullWeight(pShape, pFullDeformPercent);
    return true;
}

FbxShape* FbxBlendShapeChannel::RemoveTargetShape(FbxShape* pShape) {
    if (!pShape || GetTargetShapeIndex(pShape) < 0) return nullptr;
    DisconnectSrcObject(pShape);
    RemoveFullWeight(FindFullWeight(pShape));
    return pShape;
}

int FbxBlendShapeChannel::GetTargetShapeCount() const { return GetSrcObjectCount<FbxShape>(); }

FbxShape* FbxBlendShapeChannel::GetTargetShape(int pIndex) const {
    return pIndex < 0 ? nullptr : GetSrcObject<FbxShape>(pIndex);
}

int FbxBlendShapeChannel::GetTargetShapeIndex(const FbxShape* pShape) const {
    for (int i = 0, count = GetTargetShapeCount(); pShape && i < count; ++i)
        if (GetTargetShape(i) == pShape) return i;
    return -1;
}

double FbxBlendShapeChannel::GetTargetShapeFullWeight(int pIndex) const {
    const FbxShape* shape = GetTargetShape(pIndex);
    if (!shape) return 0.0;
    int at = FindFullWeight(shape);
    return at < 0 ? 100.0 : mFullWeights[at].mPercent;
}

bool FbxBlendShapeChannel::SetTargetShapeFullWeight(int pIndex, double pPercent) {
    const FbxShape* shape = GetTargetShape(pIndex);
    if (!shape) return false;
    int at = FindFullWeight(shape);
    if (at < 0)
        AddFullWeight(shape, pPercent);
    else
        mFullWeights[at].mPercent = pPercent;
    return true;
}

bool FbxBlendShapeChannel::SetBlendShapeDeformer(FbxBlendShape* pBlendShape) {
    while (FbxBlendShape* old = GetBlendShapeDeformer())
        if (!old->DisconnectSrcObject(this)) break;
    return !pBlendShape || pBlendShape->ConnectSrcObject(this);
}

FbxBlendShape* FbxBlendShapeChannel::GetBlendShapeDeformer() const { return GetDstObject<FbxBlendShape>(0); }

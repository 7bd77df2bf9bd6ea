/*
 * Implements skins and blend shapes as objects joined by connections: a skin's clusters, a
 * cluster's link node, a blend shape's channels and a channel's target shapes are all source
 * objects, looked up anew on each call. Plain data such as indices, weights and matrices live in
 * members and are taken over by CopyFrom. The setters for a single partner first cut the old
 * connections and then make the new one. A blend-shape channel also keeps a list of percentages
 * parallel to its targets and listens for the destruction of shapes so that the two stay in step.
 */
#include "kit/deformers/FbxDeformer.h"

#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"

// The last text follows the base class: clusters and blend-shape channels carry "SubDeformer::",
// skins and blend shapes "Deformer::".
FBXKIT_OBJECT_IMPLEMENT(FbxDeformer, "Deformer", nullptr, "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxSubDeformer, "Deformer", nullptr, "SubDeformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxCluster, "Deformer", "Cluster", "SubDeformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxSkin, "Deformer", "Skin", "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxBlendShape, "Deformer", "BlendShape", "Deformer::")
FBXKIT_OBJECT_IMPLEMENT(FbxBlendShapeChannel, "Deformer", "BlendShapeChannel", "SubDeformer::")

FbxDeformer::FbxDeformer(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}
FbxSubDeformer::FbxSubDeformer(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

// ------------------------------------------------------------------ cluster

FbxCluster::FbxCluster(FbxManager& pManager, const char* pName) : FbxSubDeformer(pManager, pName) {
    // The property has to be set up here, because GetAssociateModel and SetAssociateModel do
    // nothing useful while it is not valid.
    SrcModelReference.StaticInit(this, "SrcModelReference", FbxReferenceObjectDT);
}

FbxNode* FbxCluster::GetAssociateModel() const {
    return SrcModelReference.IsValid() ? FbxCast<FbxNode>(SrcModelReference.GetSrcObject(0)) : nullptr;
}

void FbxCluster::SetAssociateModel(FbxNode* pNode) {
    if (!SrcModelReference.IsValid()) return;
    // Clearing all sources first keeps at most one associate model, which is why the getter looks
    // only at source 0. Null just clears.
    SrcModelReference.DisconnectAllSrcObject();
    if (pNode) SrcModelReference.ConnectSrcObject(pNode);
}

// A source that is not a cluster still succeeds when the base class accepts it; only the cluster's
// own data are then left alone.
bool FbxCluster::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxSubDeformer::CopyFrom(pSource)) return false;
    if (const FbxCluster* source = FbxCast<FbxCluster>(&pSource)) {
        mLinkMode = source->mLinkMode;
        mIndices = source->mIndices;
        mWeights = source->mWeights;
        mTransform = source->mTransform;
        mTransformLink = source->mTransformLink;
        mAssociateModel = source->mAssociateModel;
        mTransformParent = source->mTransformParent;
        // The flags travel with the matrices, so a matrix never set in the source still counts as
        // not set in the copy.
        mTransformSet = source->mTransformSet;
        mTransformLinkSet = source->mTransformLinkSet;
        mTransformParentSet = source->mTransformParentSet;
        mUserDataId = source->mUserDataId;
        mUserData = source->mUserData;
        mLegacyLinkName = source->mLegacyLinkName;
        mLegacyAssociateModelName = source->mLegacyAssociateModelName;
    }
    return true;
}

FbxNode* FbxCluster::GetLink() const { return GetSrcObject<FbxNode>(0); }

// Removes every connected node, not just the first, so that GetLink finds the new one at index 0.
// The break prevents an endless loop when a disconnection is refused. Null leaves the cluster
// without a link.
void FbxCluster::SetLink(const FbxNode* pNode) {
    while (FbxNode* old = GetLink())
        if (!DisconnectSrcObject(old)) break;
    if (pNode) ConnectSrcObject(const_cast<FbxNode*>(pNode));
}

void FbxCluster::AddControlPointIndex(int pIndex, double pWeight) {
    // The test comes before both additions, so a refused index leaves the arrays equally long. A
    // repeated index is not looked for and gets a second entry.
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

// Compares with the names from SkinningTypeName, so the two functions cannot drift apart.
// "dualquaternion" gives eDualQuaternion. eRigid is not in the list because it is the fallback,
// which also covers null.
FbxSkin::EType FbxSkin::SkinningTypeCode(const char* pText) {
    const FbxString text(pText ? pText : "");
    for (const EType type : {eLinear, eDualQuaternion, eBlend})
        if (text.CompareNoCase(SkinningTypeName(type)) == 0) return type;
    return eRigid;
}

const char* FbxSkin::SkinningTypeName(EType pType) {
    switch (pType) {
        case eLinear: return "Linear";
        case eDualQuaternion: return "DualQuaternion";
        case eBlend: return "Blend";
        default: return "Rigid";
    }
}

// Both arrays get the same size, so entry i of one always belongs to entry i of the other.
void FbxSkin::SetControlPointIWCount(int pCount) {
    if (pCount < 0) pCount = 0;
    mBlendIndices.Resize(pCount);
    mBlendWeights.Resize(pCount);
}

void FbxSkin::AddControlPointIndex(int pIndex, double pBlendWeight) {
    if (pIndex < 0) return;
    mBlendIndices.Add(pIndex);
    mBlendWeights.Add(pBlendWeight);
}

bool FbxSkin::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxDeformer::CopyFrom(pSource)) return false;
    // Clusters are connections, and this block does not carry them over.
    if (const FbxSkin* source = FbxCast<FbxSkin>(&pSource)) {
        mDeformAccuracy = source->mDeformAccuracy;
        mSkinningType = source->mSkinningType;
        mBlendIndices = source->mBlendIndices;
        mBlendWeights = source->mBlendWeights;
    }
    return true;
}

bool FbxSkin::AddCluster(FbxCluster* pCluster) {
    // The order of the tests matters: null is ruled out before the connection is queried, and a
    // cluster already present is refused before a second connection is attempted.
    return pCluster && !IsConnectedSrcObject(pCluster) && ConnectSrcObject(pCluster);
}

// -------------------------------------------------------------- blend shape

FbxBlendShape::FbxBlendShape(FbxManager& pManager, const char* pName) : FbxDeformer(pManager, pName) {}

// The connection runs the other way here: the blend shape is a source of the geometry, so the
// geometry does the disconnecting. Earlier geometries are released first, also when pGeometry is
// null, which then counts as success. AddDeformer's result is taken as an index, with a negative
// one meaning failure.
bool FbxBlendShape::SetGeometry(FbxGeometry* pGeometry) {
    while (FbxGeometry* old = GetGeometry())
        if (!old->DisconnectSrcObject(this)) break;
    return !pGeometry || pGeometry->AddDeformer(this) >= 0;
}

FbxGeometry* FbxBlendShape::GetGeometry() const { return GetDstObject<FbxGeometry>(0); }

bool FbxBlendShape::AddBlendShapeChannel(FbxBlendShapeChannel* pChannel) {
    // Goes through the channel so that it leaves its former blend shape first; connecting it
    // directly here would skip that.
    return pChannel && pChannel->SetBlendShapeDeformer(this);
}

FbxBlendShapeChannel* FbxBlendShape::RemoveBlendShapeChannel(FbxBlendShapeChannel* pChannel) {
    // Only the connection is cut. The channel itself is not destroyed and is handed back to the
    // caller.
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

// Shapes can outlive the channel, and each watched one holds a pointer to it. Removing the
// listeners here keeps a later shape destruction from calling into a dead channel.
FbxBlendShapeChannel::~FbxBlendShapeChannel() {
    while (!mWatched.IsEmpty()) Unwatch(mWatched.GetLast());
}

void FbxBlendShapeChannel::Watch(const FbxShape* pShape) {
    // One listener per shape is enough; with a second, Unwatch would remove the list entry once
    // and leave a callback behind.
    if (mWatched.Find(pShape) >= 0) return;
    const_cast<FbxShape*>(pShape)->AddListener(FbxObject::eDestroyingEvent, &FbxBlendShapeChannel::OnShapeDestroying, this);
    mWatched.Add(pShape);
}

void FbxBlendShapeChannel::Unwatch(const FbxShape* pShape) {
    // The list decides whether a listener exists, so calling this for a shape that was never
    // watched has no effect.
    if (!mWatched.RemoveIt(pShape)) return;
    const_cast<FbxShape*>(pShape)->RemoveListener(FbxObject::eDestroyingEvent, &FbxBlendShapeChannel::OnShapeDestroying, this);
}

// Gives the position among the shapes only, skipping other kinds of source. With sources X (not a
// shape), A and B, looking for B counts only A and returns 1.
int FbxBlendShapeChannel::TargetIndexOf(const void* pShape) const {
    // Compared before asking the class: a shape on its way out is compared only.
    for (int i = 0, targets = 0; i < GetSrcObjectCount(); ++i) {
        const FbxObject* source = GetSrcObject(i);
        if (static_cast<const void*>(source) == pShape) return targets;
        if (source->Is(FbxShape::ClassId)) ++targets;
    }
    return -1;
}

void FbxBlendShapeChannel::OnShapeDestroying(void* pChannel, int, const void* pShape) {
    auto* channel = static_cast<FbxBlendShapeChannel*>(pChannel);
    // The index is taken while the shape may still be among the sources. If it is no longer
    // connected, the result is -1 and the percentages stay as they are.
    const int at = channel->TargetIndexOf(pShape);
    if (at >= 0 && at < channel->mFullWeights.GetCount()) channel->mFullWeights.RemoveAt(at);
    // Only the list entry goes; the listener is not removed, since the shape that holds it is
    // being destroyed.
    channel->mWatched.RemoveIt(static_cast<const FbxShape*>(pShape));
}

// Only ever lengthens the list. Filling with 100 makes a missing entry and an added one mean the
// same.
void FbxBlendShapeChannel::GrowFullWeights(int pCount) {
    while (mFullWeights.GetCount() < pCount) mFullWeights.Add(100.0);
}

bool FbxBlendShapeChannel::AddTargetShape(FbxShape* pShape, double pFullDeformPercent) {
    if (!pShape || IsConnectedSrcObject(pShape) || !ConnectSrcObject(pShape)) return false;
    // The index is known only after connecting. If this is the third target and the list is empty,
    // growing to 3 gives the first two 100 and the next line sets entry 2. An entry already filled
    // in for this position is overwritten.
    const int at = GetTargetShapeIndex(pShape);
    GrowFullWeights(at + 1);
    mFullWeights[at] = pFullDeformPercent;
    Watch(pShape);
    return true;
}

FbxShape* FbxBlendShapeChannel::RemoveTargetShape(FbxShape* pShape) {
    // Must come before the disconnection, after which the shape would no longer be found. Removing
    // its percentage moves the later ones down, just as the later targets move down.
    const int at = GetTargetShapeIndex(pShape);
    if (at < 0) return nullptr;
    DisconnectSrcObject(pShape);
    if (at < mFullWeights.GetCount()) mFullWeights.RemoveAt(at);
    Unwatch(pShape);
    return pShape;
}

int FbxBlendShapeChannel::GetTargetShapeCount() const { return GetSrcObjectCount<FbxShape>(); }

FbxShape* FbxBlendShapeChannel::GetTargetShape(int pIndex) const {
    return pIndex < 0 ? nullptr : GetSrcObject<FbxShape>(pIndex);
}

int FbxBlendShapeChannel::GetTargetShapeIndex(const FbxShape* pShape) const {
    // The null test sits in the loop condition, so a null shape falls straight through to -1.
    for (int i = 0, count = GetTargetShapeCount(); pShape && i < count; ++i)
        if (GetTargetShape(i) == pShape) return i;
    return -1;
}

double FbxBlendShapeChannel::GetTargetShapeFullWeight(int pIndex) const {
    if (!GetTargetShape(pIndex)) return 0.0;
    // The list may be shorter than the targets, because shapes can be connected without passing
    // through AddTargetShape.
    return pIndex < mFullWeights.GetCount() ? mFullWeights[pIndex] : 100.0;
}

bool FbxBlendShapeChannel::SetTargetShapeFullWeight(int pIndex, double pPercent) {
    const FbxShape* shape = GetTargetShape(pIndex);
    if (!shape) return false;
    GrowFullWeights(pIndex + 1);
    mFullWeights[pIndex] = pPercent;
    // A target connected directly is not watched yet. From the moment it has an entry of its own,
    // its destruction must also close the gap in the list.
    Watch(shape);
    return true;
}

// Shortening drops entries from the end, so the percentages of the first targets keep their
// places. Entries beyond the current targets are allowed and wait for shapes connected later.
void FbxBlendShapeChannel::SetFullWeightsCount(int pCount) {
    if (pCount < 0) pCount = 0;
    while (mFullWeights.GetCount() > pCount) mFullWeights.RemoveLast();
    GrowFullWeights(pCount);
}

double* FbxBlendShapeChannel::FullWeightsData() {
    // Growing first lets the caller index the array by any target. The pointer should not be kept
    // across calls that add or remove entries, as the array may move.
    GrowFullWeights(GetTargetShapeCount());
    return mFullWeights.GetArray();
}

bool FbxBlendShapeChannel::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxSubDeformer::CopyFrom(pSource)) return false;
    // Only the percentages are taken over; this line neither connects nor watches any target
    // shapes.
    if (const FbxBlendShapeChannel* source = FbxCast<FbxBlendShapeChannel>(&pSource)) mFullWeights = source->mFullWeights;
    return true;
}

// Leaves every former blend shape before joining the new one, so a channel has at most one. With
// null it is only detached, and the result is true.
bool FbxBlendShapeChannel::SetBlendShapeDeformer(FbxBlendShape* pBlendShape) {
    while (FbxBlendShape* old = GetBlendShapeDeformer())
        if (!old->DisconnectSrcObject(this)) break;
    return !pBlendShape || pBlendShape->ConnectSrcObject(this);
}

FbxBlendShape* FbxBlendShapeChannel::GetBlendShapeDeformer() const { return GetDstObject<FbxBlendShape>(0); }

/*
 * Sets up a target shape's two properties, copies its control-point indices and finds the geometry
 * it belongs to. That geometry is not stored: it is reached through the connections, from shape to
 * channel to blend shape deformer.
 */
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"

FbxShape::FbxShape(FbxManager& pManager, const char* pName) : FbxGeometryBase(pManager, pName) {
    LegacyStyle.StaticInit(this, "LegacyStyle", FbxBoolDT, true);
    AbsoluteMode.StaticInit(this, "AbsoluteMode", FbxBoolDT, false);
}

void FbxShape::SetControlPointIndicesCount(int pCount) { mIndices.Resize(pCount); }

FbxBlendShapeChannel* FbxShape::GetBlendShapeChannel() const { return GetDstObject<FbxBlendShapeChannel>(0); }

FbxGeometry* FbxShape::GetBaseGeometry() const {
    const FbxBlendShapeChannel* channel = GetBlendShapeChannel();
    // Each link may be absent, so a shape not yet joined to a channel, or whose channel has no
    // deformer, answers null.
    const FbxBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
    return blendShape ? blendShape->GetGeometry() : nullptr;
}

bool FbxShape::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometryBase::CopyFrom(pSource)) return false;
    if (const FbxShape* source = FbxCast<FbxShape>(&pSource)) mIndices = source->mIndices;
    return true;
}

// Morph targets in FBX 6 files: "Shape" fields inside a geometry's block,
// each the control points it moves and their offsets (and, on meshes, the
// offsets of their normals). They become a blend shape on the geometry with
// one channel per target, each target a complete copy of its base with the
// offsets applied. The targets' weights, kept by these files in properties
// named after the shapes, move into the channels once the file is read.

#include <algorithm>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/common/FbxLegacyShapeWeight.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kShapeOption = "Import|AdvOptGrp|FileFormat|Fbx|Shape";

}  // namespace

bool FbxReaderV6::ParseGeometryShapes(FbxGeometry& pGeometry) {
    if (!ReadOption(kShapeOption, true)) return true;
    return FbxGeometryFields::ReadGeometryShapes(*Active(), pGeometry, GetStatus(), true, mGeometryDocument,
                                                 GetManager());
}

bool FbxReaderV6::ParseShape(FbxShape& pShape, FbxGeometry& pBase) {
    return FbxGeometryFields::ReadShape(*Active(), pShape, pBase, GetStatus(), true);
}

void FbxReaderV6::ConvertShapesToBlendShapes(FbxScene& pScene) {
    for (int g = 0, geometries = pScene.RootProperty.GetSrcObjectCount<FbxGeometry>(); g < geometries; ++g) {
        FbxGeometry* geometry = pScene.RootProperty.GetSrcObject<FbxGeometry>(g);
        for (int d = 0, count = geometry->GetDeformerCount(FbxDeformer::eBlendShape); d < count; ++d) {
            auto* blendShape = static_cast<FbxBlendShape*>(geometry->GetDeformer(d, FbxDeformer::eBlendShape));
            for (int ch = 0, channels = blendShape->GetBlendShapeChannelCount(); ch < channels; ++ch) {
                FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(ch);
                if (FbxShape* shape = channel ? channel->GetTargetShape(0) : nullptr)
                    MoveLegacyShapeWeight(pScene, *geometry, *shape);
            }
        }
    }
}

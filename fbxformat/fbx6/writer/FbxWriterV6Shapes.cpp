// A geometry's morph targets as FBX 6 "Shape" fields: per blend-shape
// channel, its first target, as the control points that differ from the
// base and their offsets (and, on meshes, the offsets of their normals),
// all taken through the base's pivot. Nothing in the scene changes.

#include <cmath>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"

bool FbxWriterV6Engine::EmitGeometryShapes(FbxGeometry& pGeometry) {
    for (int d = 0, count = pGeometry.GetDeformerCount(FbxDeformer::eBlendShape); d < count; ++d) {
        auto* blendShape = static_cast<FbxBlendShape*>(pGeometry.GetDeformer(d, FbxDeformer::eBlendShape));
        for (int ch = 0, channels = blendShape->GetBlendShapeChannelCount(); ch < channels; ++ch) {
            FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(ch);
            if (FbxShape* shape = channel ? FbxGeometryWriting::ChannelFullShape(*channel) : nullptr)
                EmitShapes(*shape, shape->GetName(), pGeometry);
        }
    }
    return true;
}

bool FbxWriterV6Engine::EmitShapes(FbxShape& pShape, const char* pName, FbxGeometry& pBase) {
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope shapeField(c, "Shape");
    c.PutString(pName);
    FbxBlockWriteScope shapeBlock(c);
    std::vector<int> list;
    const bool offsets = FbxGeometryWriting::WriteShapeOffsets(c, pShape, pBase, list);

    const auto* mesh = FbxCast<FbxMesh>(&pBase);
    if (mesh && FbxGeometryWriting::HasNormals(*mesh)) {
        const std::vector<FbxVector4> normals = offsets ? FbxGeometryWriting::ShapeNormalOffsets(*mesh, pShape, list)
                                                        : std::vector<FbxVector4>(list.size(), FbxVector4(0, 0, 0, 0));
        FbxFieldWriteScope normalsField(c, "Normals");
        for (const FbxVector4& offset : normals) c.PutDoubles(&offset[0], 3);
    }
    return true;
}

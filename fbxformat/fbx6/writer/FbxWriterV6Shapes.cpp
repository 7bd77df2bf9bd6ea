// A geometry's morph targets as FBX 6 "Shape" fields: per blend-shape
// channel, its first target, as the control points that differ from the
// base and their offsets (and, on meshes, the offsets of their normals),
// all taken through the base's pivot. Nothing in the scene changes.

#include <cmath>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/writer/FbxGeometryWriting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"

namespace {

// The first layer's normal element, or null.
const FbxLayerElementNormal* FirstNormals(const FbxGeometryBase& pGeometry) {
    const FbxLayer* layer = pGeometry.GetLayer(0, FbxLayerElement::eNormal);
    return layer ? layer->GetNormals() : nullptr;
}

// How many entries the element's mapping reaches through (its index array
// when it has one).
int MappedCount(const FbxLayerElementNormal& pElement) {
    return pElement.GetReferenceMode() == FbxLayerElement::eDirect ? pElement.GetDirectArray().GetCount()
                                                                   : pElement.GetIndexArray().GetCount();
}

bool NormalAt(const FbxLayerElementNormal& pElement, int pEntry, FbxVector4& pNormal) {
    int at = pEntry;
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect) {
        if (!pElement.GetIndexArray().IsValidIndex(at)) return false;
        at = pElement.GetIndexArray().GetAt(at);
    }
    if (!pElement.GetDirectArray().IsValidIndex(at)) return false;
    pNormal = pElement.GetDirectArray().GetAt(at);
    return true;
}

}  // namespace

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
    FbxAMatrix pivot;
    pBase.GetPivotMatrix(pivot);
    const int count = pBase.GetControlPointsCount();
    FbxFieldContainer& c = mContainer;
    c.StartField("Shape");
    c.PutString(pName);
    c.StartBlock();
    std::vector<int> list;
    const bool offsets = FbxGeometryWriting::WriteShapeOffsets(c, pShape, pBase, list);

    const auto* mesh = FbxCast<FbxMesh>(&pBase);
    const FbxLayerElementNormal* baseNormals = mesh ? FirstNormals(*mesh) : nullptr;
    if (baseNormals) {
        // Normals are compared entry for entry under the same mapping; each
        // side's indexes are resolved on its own, so a shape whose normals
        // were read as direct values still compares with indexed ones.
        const FbxLayerElementNormal* shapeNormals = FirstNormals(pShape);
        const auto mapping = baseNormals->GetMappingMode();
        const bool normalsComparable =
            shapeNormals && shapeNormals->GetMappingMode() == mapping &&
            (mapping == FbxLayerElement::eByControlPoint || mapping == FbxLayerElement::eByPolygonVertex) &&
            MappedCount(*shapeNormals) == MappedCount(*baseNormals);
        // With normals by polygon vertex, a control point's normal is that
        // of the first polygon vertex using it.
        std::vector<int> firstUse;
        if (normalsComparable && mapping == FbxLayerElement::eByPolygonVertex) {
            firstUse.assign(static_cast<size_t>(count), -1);
            const int* vertices = mesh->GetPolygonVertices();
            for (int v = mesh->GetPolygonVertexCount() - 1; v >= 0; --v)
                if (vertices[v] >= 0 && vertices[v] < count) firstUse[static_cast<size_t>(vertices[v])] = v;
        }
        c.StartField("Normals");
        for (const int index : list) {
            FbxVector4 offset(0, 0, 0, 0);
            const int entry = !normalsComparable ? -1
                              : firstUse.empty() ? index
                              : index < count    ? firstUse[static_cast<size_t>(index)]
                                                 : -1;
            FbxVector4 base, shape;
            if (offsets && entry >= 0 && NormalAt(*baseNormals, entry, base) && NormalAt(*shapeNormals, entry, shape)) {
                base[3] = shape[3] = 1.0;
                offset = pivot.MultT(shape) - pivot.MultT(base);
            }
            c.PutDouble(offset[0]);
            c.PutDouble(offset[1]);
            c.PutDouble(offset[2]);
        }
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    return true;
}

/*
 * Reads control points, polygons, blend shapes and lines from the container's fields into the
 * kit's geometry objects, and writes a line's index field. The control points have to be in place
 * before polygon indexes or shapes are read, because both are checked against their count. A shape
 * is built as a full copy of its base with the file's offsets added, and ReadGeometryShapes hangs
 * the shapes that were read under one blend shape, each in its own channel. Polygons and lines
 * share one encoding, in which a negative index marks the end of a run.
 */
#include "fbxformat/common/FbxGeometryFields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxLayerElementFields.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLine.h"
#include "kit/core/FbxDocument.h"

namespace FbxGeometryFields {

namespace {

// The shape's normals start as the base's, entry for entry under the base's
// mapping (indexed normals resolved to direct ones), so that an offset given
// for a control point lands on every normal of that point. Null when the
// base has no normals on layer 0.
FbxLayerElementNormal* CopyBaseNormals(const FbxMesh& pBase, FbxShape& pShape) {
    const FbxLayer* baseLayer = pBase.GetLayer(0);
    const FbxLayerElementNormal* base = baseLayer ? baseLayer->GetNormals() : nullptr;
    if (!base) return nullptr;
    if (pShape.GetLayerCount() == 0) pShape.CreateLayer();
    FbxLayer* layer = pShape.GetLayer(0);
    FbxLayerElementNormal* normals = layer->GetNormals();
    // When the shape hands out the base's own element, adding offsets to it would change the base,
    // so the shape gets none.
    if (normals == base) return nullptr;
    if (!normals) {
        normals = FbxLayerElementNormal::Create(&pShape, "");
        layer->SetNormals(normals);
    }
    normals->SetMappingMode(base->GetMappingMode());
    normals->SetReferenceMode(FbxLayerElement::eDirect);
    const auto& values = base->GetDirectArray();
    const auto& indexes = base->GetIndexArray();
    const bool indexed = base->GetReferenceMode() != FbxLayerElement::eDirect;
    // Indexed normals are counted by their indexes, so the copy has one direct entry per mapped
    // place: 4 normals shared by 24 indexes become 24 entries.
    const int count = indexed ? indexes.GetCount() : values.GetCount();
    auto& target = normals->GetDirectArray();
    target.SetCount(count);
    FbxVector4* out = target.GetArray();
    for (int i = 0; i < count; ++i) {
        const int at = indexed ? indexes.GetAt(i) : i;
        // An index that names no normal still fills its entry, with zeros, so that the entries
        // after it keep their places.
        out[i] = values.IsValidIndex(at) ? values.GetAt(at) : FbxVector4(0, 0, 0, 0);
    }
    return normals;
}

template <class T>
T* CreateIn(FbxDocument* pDocument, FbxManager& pManager, const char* pName) {
    return pDocument ? T::Create(pDocument, pName) : T::Create(&pManager, pName);
}

}  // namespace

// Undoes the complement: -1 stands for 0 and -4 for 3. Negating in 64 bits keeps the lowest int
// from overflowing; it is capped and gives 2147483646. The result is therefore never negative for
// a negative input.
int DecodePolygonEnd(int pValue) {
    const long long negated = -static_cast<long long>(pValue);
    return static_cast<int>((negated > 2147483647LL ? 2147483647LL : negated) - 1);
}

void ReadVertices(FbxFieldContainer& c, FbxMesh& pMesh) {
    const FbxFieldReadScope verticesField(c, "Vertices");
    if (!verticesField) return;
    // Whole points only: 7 values make 2 points and the last value is not read.
    const int points = c.GetValueCount() / 3;
    // A mesh that already has points is read point by point, and only x, y and z are written, so
    // the fourth component is not touched here.
    if (pMesh.GetControlPointsCount() != 0) {
        pMesh.SetControlPointCount(points);
        FbxVector4* target = pMesh.GetControlPoints();
        for (int i = 0; i < points; ++i) c.NextDoubles(&target[i][0], 3);
        return;
    }
    // Taken in one pass into the points' own room, packed, and spread in
    // place from the last point down (each point's x, y, z lie at or before
    // its own place, and after every point already spread).
    static_assert(sizeof(FbxVector4) == 4 * sizeof(double), "points are four packed doubles");
    pMesh.SetControlPointCountUninitialized(points);
    FbxVector4* target = pMesh.GetControlPoints();
    auto* packed = reinterpret_cast<double*>(target);
    // Three of every four doubles are filled at first: with 2 points the values lie in doubles 0
    // to 5 of 8, and the second point then moves from 3-5 to 4-6.
    c.NextDoubles(packed, points * 3);
    FbxLayerElementFields::SpreadPackedTriples(target, points, 1.0);
}

// The indexes are taken in one pass into the mesh's polygon vertices, all
// checked against the control points, and turned into polygons where they
// lie; a mesh with any index out of range keeps none of them.
bool ReadPolygonVertexIndex(FbxFieldContainer& c, FbxMesh& pMesh, FbxStatus& pStatus) {
    const FbxFieldReadScope indexField(c, "PolygonVertexIndex");
    if (!indexField) return true;
    const int count = c.GetValueCount();
    const int pointCount = pMesh.GetControlPointsCount();
    // The new indexes go behind those the mesh already has; this is both the offset of the new
    // polygons and the length to trim back to on failure.
    const int first = pMesh.GetPolygonVertexCount();
    int* values = count > 0 ? pMesh.GrowPolygonVertices(count) : nullptr;
    if (values) c.NextInts(values, count);
    int polygons = 0;
    for (int i = 0; i < count; ++i) {
        // Decoded values are never negative, so the upper bound is the only check needed.
        const int index = values[i] < 0 ? DecodePolygonEnd(values[i]) : values[i];
        if (index >= pointCount) {
            // No polygon has been made yet at this point, as that waits for the second pass, so
            // dropping the indexes undoes the whole read.
            pMesh.TrimPolygonVertices(first);
            pStatus.SetCode(FbxStatus::eFailure, "Polygon vertex index out of range in geometry \"%s\"",
                            pMesh.GetName());
            return false;
        }
        polygons += values[i] < 0;
    }
    if (count > 0) {
        // One more than the end marks counted, for a last run that has none.
        pMesh.ReservePolygonCount(pMesh.GetPolygonCount() + polygons + 1);
        int start = 0;
        for (int i = 0; i < count; ++i) {
            if (values[i] >= 0) continue;
            values[i] = DecodePolygonEnd(values[i]);
            // With 0, 1, -3, 2, 3, -1 the first end is at i = 2 and gives a polygon of 3 from
            // place 0; start becomes 3, and the end at i = 5 gives 3 more from there. The marks
            // are decoded in place, so the mesh holds plain indexes afterwards.
            pMesh.AddPolygonOver(first + start, i + 1 - start);
            start = i + 1;
        }
        // A last polygon without its end mark is still a polygon.
        if (start < count) pMesh.AddPolygonOver(first + start, count - start);
    }
    return true;
}

bool ReadShape(FbxFieldContainer& c, FbxShape& pShape, FbxGeometry& pBase, FbxStatus& pStatus, bool pNormals) {
    FbxBlockReadScope shapeBlock(c);
    // A shape field without a block is no error: the shape is accepted as it is, without points.
    if (!shapeBlock) return true;
    const int baseCount = pBase.GetControlPointsCount();
    std::vector<int> indexes;
    if (FbxFieldReadScope indexesField{c, "Indexes"}) {
        // The values are taken one by one: their count is the file's.
        for (int i = 0, count = c.GetValueCount(); i < count; ++i) {
            const int index = c.NextInt();
            // Checked here once, because the loops below use these indexes as subscripts into the
            // points and offsets without another test.
            if (index < 0 || index >= baseCount) {
                pStatus.SetCode(FbxStatus::eInvalidParameter, "Invalid parameter while reading shape indices");
                return false;
            }
            indexes.push_back(index);
        }
    }
    const int listed = static_cast<int>(indexes.size());
    pShape.SetControlPointIndicesCount(listed);
    std::copy(indexes.begin(), indexes.end(), pShape.GetControlPointIndices());

    // Offsets beyond "Indexes" have no control point to move: ignored.
    pShape.InitControlPoints(baseCount);
    FbxVector4* points = pShape.GetControlPoints();
    const FbxVector4* basePoints = pBase.GetControlPoints();
    // The shape holds positions, not offsets, so points that the file does not list have to start
    // out, and stay, equal to the base's.
    std::copy(basePoints, basePoints + baseCount, points);
    if (FbxFieldReadScope verticesField{c, "Vertices"}) {
        // The shorter of the two lists decides. An index listed twice gets both offsets: 5, 5 with
        // x offsets 1 and 2 moves point 5 by 3.
        const int triples = std::min(c.GetValueCount() / 3, listed);
        for (int i = 0; i < triples; ++i)
            for (int axis = 0; axis < 3; ++axis) points[indexes[i]][axis] += c.NextDouble();
    }

    if (auto* mesh = pNormals ? FbxCast<FbxMesh>(&pBase) : nullptr) {
        // Done before "Normals" is looked for, so a shape without that field still carries the
        // base's normals.
        FbxLayerElementNormal* normals = CopyBaseNormals(*mesh, pShape);
        FbxFieldReadScope normalsField(c);
        if (normals && normals->GetDirectArray().GetCount() > 0 && normalsField.Find("Normals")) {
            const int triples = std::min(c.GetValueCount() / 3, listed);
            // The offsets of each control point, summed as its points are.
            std::vector<FbxVector4> offsets(static_cast<size_t>(baseCount), FbxVector4(0, 0, 0, 0));
            std::vector<char> moved(static_cast<size_t>(baseCount), 0);
            for (int i = 0; i < triples; ++i) {
                const auto point = static_cast<size_t>(indexes[i]);
                for (int axis = 0; axis < 3; ++axis) offsets[point][axis] += c.NextDouble();
                moved[point] = 1;
            }
            auto& direct = normals->GetDirectArray();
            FbxVector4* out = direct.GetArray();
            const int entries = direct.GetCount();
            const auto addOffset = [&](int pEntry, int pPoint) {
                // The mesh may have more polygon vertices than the element has normals, and the
                // surplus is skipped.
                if (pEntry < 0 || pEntry >= entries || pPoint < 0 || pPoint >= baseCount) return;
                if (!moved[static_cast<size_t>(pPoint)]) return;
                for (int axis = 0; axis < 3; ++axis) out[pEntry][axis] += offsets[static_cast<size_t>(pPoint)][axis];
            };
            if (normals->GetMappingMode() == FbxLayerElement::eByControlPoint) {
                for (int point = 0; point < baseCount; ++point) addOffset(point, point);
            } else if (normals->GetMappingMode() == FbxLayerElement::eByPolygonVertex) {
                // Entry v is the normal of polygon vertex v, so each corner using a moved point
                // receives that point's whole offset. The sums are not brought back to unit
                // length.
                const int* vertices = mesh->GetPolygonVertices();
                for (int v = 0, n = mesh->GetPolygonVertexCount(); v < n; ++v) addOffset(v, vertices[v]);
            }
            // Other mappings give no normal of a control point: the offsets
            // have nowhere to go.
        }
    }
    return true;
}

// Shapes are named after the field's text (its type prefix removed), their
// channel after what follows its last ".", the blend shape after what
// precedes it in the first field's text.
bool ReadGeometryShapes(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxStatus& pStatus, bool pNormals,
                        FbxDocument* pDocument, FbxManager& pManager) {
    // A shape refused by ReadShape leaves its code in pStatus while this still returns true, so a
    // caller has to look at both.
    return ReadGeometryShapes(c, pGeometry, pDocument, pManager, [&](FbxShape& pShape) {
        return ReadShape(c, pShape, pGeometry, pStatus, pNormals);
    });
}

bool ReadGeometryShapes(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxDocument* pDocument, FbxManager& pManager,
                        const std::function<bool(FbxShape&)>& pReadShape) {
    // Counted first, so that a geometry without shapes gets no deformer at all.
    const int count = c.CountFieldOccurrences("Shape");
    if (count == 0) return true;
    FbxBlendShape* blendShape = CreateIn<FbxBlendShape>(pDocument, pManager, "");
    if (!blendShape) return false;
    pGeometry.AddDeformer(blendShape);
    FbxString blendShapeName;
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope shapeField(c, "Shape", i);
        if (!shapeField) break;
        // The name is the field's own value and is taken before pReadShape goes into the field's
        // block.
        const FbxString name = FbxObject::StripPrefixCopy(c.NextString());
        const size_t dot = name.ReverseFind('.');
        const bool dotted = dot != std::string::npos;
        const FbxString channelName = dotted ? name.Mid(dot + 1) : name;
        // "Face.Smile" gives channel "Smile" and blend shape "Face", while the shape keeps the
        // full name. A first name without a dot leaves the blend shape unnamed, even if later ones
        // have one.
        if (i == 0 && dotted) blendShapeName = name.Left(dot);
        FbxShape* shape = CreateIn<FbxShape>(pDocument, pManager, name.Buffer());
        if (!shape) return false;
        if (pReadShape(*shape)) {
            FbxBlendShapeChannel* channel = CreateIn<FbxBlendShapeChannel>(pDocument, pManager, channelName);
            if (!channel) {
                shape->Destroy();
                return false;
            }
            // The shape takes full effect at a channel weight of 100. If either link is refused,
            // both objects are dropped and the loop goes on.
            if (!blendShape->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0)) {
                channel->Destroy();
                shape->Destroy();
            }
        } else {
            shape->Destroy();
        }
    }
    blendShape->SetName(blendShapeName.Buffer());
    // Each shape may have been refused, and an empty blend shape must not stay on the geometry.
    if (blendShape->GetBlendShapeChannelCount() == 0) blendShape->Destroy();
    return true;
}

void WriteLinePointsIndex(FbxFieldContainer& c, const FbxLine& pLine) {
    const int count = pLine.GetIndexArraySize();
    // Encoded in a copy, as the line itself is const and keeps plain indexes.
    std::vector<int> encoded(pLine.GetIndexArray(), pLine.GetIndexArray() + count);
    for (int i = 0; i < pLine.GetEndPointCount(); ++i) {
        // End points are places in the index array, not control point numbers.
        int& value = encoded[static_cast<size_t>(pLine.GetEndPointAt(i))];
        // Index 3 becomes -4 and 0 becomes -1. The test keeps an end point listed twice from being
        // turned back into a plain index.
        if (value >= 0) value = -value - 1;
    }
    FbxFieldWriteScope pointsIndexField(c, "PointsIndex");
    for (const int value : encoded) c.PutInt(value);
}

bool ReadLine(FbxFieldContainer& c, FbxLine& pLine, FbxStatus& pStatus) {
    // Read without using its value: each version is treated alike.
    c.ReadIntField("LineVersion", 0);
    if (FbxFieldReadScope pointsField{c, "Points"}) {
        const int count = c.GetValueCount();
        // Tested before the line is touched, so 7 values are refused with the line unchanged.
        if (count % 3 != 0) {
            pStatus.SetCode(FbxStatus::eFailure, "Line points do not come in threes (invalid data)");
            return false;
        }
        pLine.SetControlPointCount(count / 3);
        FbxVector4* target = pLine.GetControlPoints();
        for (int i = 0; i < count / 3; ++i)
            for (int k = 0; k < 3; ++k) target[i][k] = c.NextDouble();
    }
    if (FbxFieldReadScope pointsIndexField{c, "PointsIndex"}) {
        const int count = c.GetValueCount();
        // Emptied first, so that the array is sized anew and not stretched over entries it already
        // had.
        pLine.SetIndexArraySize(0);
        pLine.SetIndexArraySize(count);
        bool inRange = true;
        for (int i = 0; i < count; ++i) {
            int value = c.NextInt();
            if (value < 0) {
                // The place is recorded, not the index: -3 at i = 2 marks end point 2 and then
                // stores control point 2.
                pLine.AddEndPoint(i);
                value = DecodePolygonEnd(value);
            }
            // The call stands left of the && so that it runs for the entries after a bad one too.
            inRange = pLine.SetPointIndexAt(value, i) && inRange;
        }
        if (!inRange) pStatus.SetCode(FbxStatus::eFailure, "Line point index out of range (invalid data)");
    }
    return true;
}

}  // namespace FbxGeometryFields

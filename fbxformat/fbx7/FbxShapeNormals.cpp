/*
 * Replaces a shape's sparse normal offsets by a full set of normals on layer 0. Rebuild saves the
 * offsets, clears the element, generates smooth normals from the shape's points with PointNormals,
 * then fills the element according to the mapping of the base's normals. By control point it
 * starts from the generated normals, by polygon vertex from the base's, and for other mappings it
 * copies the base's. The shape's points must be complete beforehand, since the generated normals
 * are computed from them.
 */
#include "fbxformat/fbx7/FbxShapeNormals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"

namespace {

constexpr double kTolerance = 1e-6;

FbxVector4 Normalized(const FbxVector4& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A polygon without area or a point without polygons gives a zero vector, which stays zero
    // instead of being divided by zero.
    if (length == 0.0) return FbxVector4(0, 0, 0, v[3]);
    return FbxVector4(v[0] / length, v[1] / length, v[2] / length, v[3]);
}

// Unlike Differ, this tests w too, so an offset with only w set does not count as zero.
bool IsZero(const FbxVector4& v) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(v[i]) > kTolerance) return false;
    return true;
}

// Generated normals carry no w: the directions alone are compared.
bool Differ(const FbxVector4& a, const FbxVector4& b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > kTolerance) return true;
    return false;
}

FbxVector4 Sum(const FbxVector4& a, const FbxVector4& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

// Smooth normals per control point of the base's polygons over the shape's
// points: the sum of the unit normals (counter-clockwise) of the polygons
// around each point, made unit.
std::vector<FbxVector4> PointNormals(const FbxMesh& pBase, const FbxShape& pShape) {
    const int points = pShape.GetControlPointsCount();
    std::vector<FbxVector4> normals(static_cast<size_t>(points), FbxVector4(0, 0, 0, 0));
    for (int polygon = 0; polygon < pBase.GetPolygonCount(); ++polygon) {
        const int size = pBase.GetPolygonSize(polygon);
        // Summing over the edges gives a normal for polygons of any size, even when their corners
        // are not in one plane. For (0,0,0), (1,0,0), (0,1,0) only the second edge contributes, (1
        // - 0) * (0 + 1) = 1 to z, so the face points along +z.
        FbxVector4 face(0, 0, 0, 0);
        for (int i = 0; i < size; ++i) {
            const FbxVector4 a = pShape.GetControlPointAt(pBase.GetPolygonVertex(polygon, i));
            const FbxVector4 b = pShape.GetControlPointAt(pBase.GetPolygonVertex(polygon, (i + 1) % size));
            face[0] += (a[1] - b[1]) * (a[2] + b[2]);
            face[1] += (a[2] - b[2]) * (a[0] + b[0]);
            face[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        // Made unit before it is added, so a large polygon weighs no more than a small one at a
        // shared point.
        face = Normalized(face);
        for (int i = 0; i < size; ++i) {
            // The polygons come from the base but the points from the shape, so an index the shape
            // does not have is passed over.
            const int point = pBase.GetPolygonVertex(polygon, i);
            if (point >= 0 && point < points)
                normals[static_cast<size_t>(point)] = Sum(normals[static_cast<size_t>(point)], face);
        }
    }
    for (FbxVector4& normal : normals) normal = Normalized(normal);
    return normals;
}

}  // namespace

namespace FbxShapeNormals {

void Rebuild(const FbxMesh& pBase, FbxShape& pShape) {
    if (pShape.GetLayerCount() == 0) pShape.CreateLayer();
    FbxLayer* layer = pShape.GetLayer(0);
    FbxLayerElementNormal* normals = layer->GetNormals();
    if (!normals) {
        normals = FbxLayerElementNormal::Create(&pShape, "");
        layer->SetNormals(normals);
    }
    const FbxLayer* baseLayer = pBase.GetLayer(0);
    const FbxLayerElementNormal* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
    // Without base normals the mapping is by control point, so the code for the other mappings can
    // rely on baseNormals being set.
    const FbxLayerElement::EMappingMode mapping =
        baseNormals ? baseNormals->GetMappingMode() : FbxLayerElement::eByControlPoint;
    auto& values = normals->GetDirectArray();

    // The file's normal offsets, one per moved point.
    std::vector<FbxVector4> offsets;
    for (int i = 0; i < values.GetCount(); ++i) offsets.push_back(values.GetAt(i));
    // Also true for an empty list, so a shape read without normals is treated like one whose
    // offsets are all zero.
    const bool noOffsets = std::all_of(offsets.begin(), offsets.end(), IsZero);
    const int points = pShape.GetControlPointsCount();
    const int moved = pShape.GetControlPointIndicesCount();
    const std::vector<int> indexes(pShape.GetControlPointIndices(), pShape.GetControlPointIndices() + moved);
    // Offset k belongs to the k-th moved point. When the file gave fewer offsets than moved
    // points, the rest count as zero.
    auto offsetOf = [&](int k) {
        return k < static_cast<int>(offsets.size()) ? offsets[static_cast<size_t>(k)] : FbxVector4(0, 0, 0, 0);
    };

    normals->SetMappingMode(mapping);
    normals->SetReferenceMode(FbxLayerElement::eDirect);
    normals->GetIndexArray().Clear();
    // The offsets were read from this same array, so it may be cleared only after they are saved.
    values.Clear();

    const std::vector<FbxVector4> pointNormals = PointNormals(pBase, pShape);
    if (mapping == FbxLayerElement::eByControlPoint) {
        for (int i = 0; i < points; ++i) values.Add(pointNormals[static_cast<size_t>(i)]);
        // With no offsets the generated normals stand, at moved and unmoved points alike.
        if (noOffsets) return;
        for (int k = 0; k < moved; ++k) {
            const int at = indexes[static_cast<size_t>(k)];
            if (at < 0 || at >= points) continue;
            // The offset is relative to the base's normal, and the generated one serves when the
            // base has none. A base normal (0, 0, 1) with offset (1, 0, 0) sums to (1, 0, 1) and
            // is stored as about (0.707, 0, 0.707).
            FbxVector4 source = pointNormals[static_cast<size_t>(at)];
            if (baseNormals) baseNormals->GetMappedValue(at, source);
            values.SetAt(at, Normalized(Sum(source, offsetOf(k))));
        }
        return;
    }
    if (mapping != FbxLayerElement::eByPolygonVertex) {
        // Normals by polygon or by edge do not follow the points: the base's.
        normals->SetReferenceMode(baseNormals->GetReferenceMode());
        for (int i = 0; i < baseNormals->GetDirectArray().GetCount(); ++i)
            values.Add(baseNormals->GetDirectArray().GetAt(i));
        for (int i = 0; i < baseNormals->GetIndexArray().GetCount(); ++i)
            normals->GetIndexArray().Add(baseNormals->GetIndexArray().GetAt(i));
        return;
    }

    // By polygon vertex: the base's normals, regenerated where the moved
    // points and their edge neighbours changed them.
    const int vertexCount = pBase.GetPolygonVertexCount();
    // Maps each polygon vertex to its control point, while usesOf goes the other way. A vertex
    // whose point is out of range keeps -1.
    std::vector<int> pointOf(static_cast<size_t>(vertexCount), -1);
    std::vector<std::vector<int>> usesOf(static_cast<size_t>(points));
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(points));
    for (int polygon = 0; polygon < pBase.GetPolygonCount(); ++polygon) {
        const int first = pBase.GetPolygonVertexIndex(polygon);
        const int size = pBase.GetPolygonSize(polygon);
        for (int i = 0; i < size; ++i) {
            const int point = pBase.GetPolygonVertex(polygon, i);
            const int next = pBase.GetPolygonVertex(polygon, (i + 1) % size);
            if (point < 0 || point >= points) continue;
            pointOf[static_cast<size_t>(first + i)] = point;
            usesOf[static_cast<size_t>(point)].push_back(first + i);
            // An edge is recorded at both ends. One shared by two polygons is recorded twice, and
            // the search that extends the affected list drops the repeats.
            if (next >= 0 && next < points && next != point) {
                neighbours[static_cast<size_t>(point)].push_back(next);
                neighbours[static_cast<size_t>(next)].push_back(point);
            }
        }
    }
    std::map<int, int> positionOf;  // moved point -> its offset, -1 for points added here
    std::vector<int> affected;
    for (int k = 0; k < moved; ++k) {
        const int at = indexes[static_cast<size_t>(k)];
        // If a point is listed twice, its first position, and so its first offset, is the one
        // used.
        if (at < 0 || at >= points || positionOf.count(at)) continue;
        positionOf[at] = k;
        affected.push_back(at);
    }
    // The bound is fixed before the list grows, so only direct neighbours of moved points are
    // added. If point 4 moved and has neighbours 1, 3 and 5, the list becomes 4, 1, 3, 5 and the
    // neighbours of 1 are not followed.
    for (size_t k = 0, first = affected.size(); k < first; ++k)
        for (const int next : neighbours[static_cast<size_t>(affected[k])])
            if (std::find(affected.begin(), affected.end(), next) == affected.end()) affected.push_back(next);

    auto sourceAt = [&](int p) {
        FbxVector4 source = pointOf[static_cast<size_t>(p)] >= 0
                                ? pointNormals[static_cast<size_t>(pointOf[static_cast<size_t>(p)])]
                                : FbxVector4(0, 0, 0, 0);
        if (baseNormals) baseNormals->GetMappedValue(p, source);
        return source;
    };
    // Gives every polygon vertex an entry first, so the SetAt calls below replace values that
    // exist.
    for (int p = 0; p < vertexCount; ++p) values.Add(sourceAt(p));
    for (const int point : affected) {
        for (const int p : usesOf[static_cast<size_t>(point)]) {
            const FbxVector4 generated = pointNormals[static_cast<size_t>(point)];
            const FbxVector4 source = sourceAt(p);
            // Where the generated normal agrees with the base's, the base's stays and an offset
            // from the file is not applied either.
            if (!Differ(generated, source)) continue;
            values.SetAt(p, generated);
            const auto found = positionOf.find(point);
            if (found == positionOf.end()) {
                // A neighbour whose normal changed joins the shape's indexes although it did not
                // move. The -1 stops its other polygon vertices from adding it again and keeps it
                // out of the offset lookup below.
                pShape.AddControlPointIndex(point);
                positionOf[point] = -1;
            } else if (found->second != -1 && !noOffsets && !IsZero(offsetOf(found->second))) {
                values.SetAt(p, Normalized(Sum(source, offsetOf(found->second))));
            }
        }
    }
}

}  // namespace FbxShapeNormals

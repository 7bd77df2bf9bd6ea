/*
 * Derives a mesh's edge list from its polygon sides and turns per-polygon smoothing group bits
 * into one hard or smooth flag per edge. Sides are matched across polygons by a key made of their
 * two control points, and the edge list and the smoothing values both come from the same walk over
 * the sides. The by-edge conversion works in local arrays first and writes to the mesh and the
 * element only once the values are known to be computable.
 */
#include "kit/geometry/FbxGeometryConversion.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

// The smaller index goes in the low half, so two polygons that run along a side in opposite
// directions give one key: (7, 3) and (3, 7) both become 7 * 2^32 + 3.
uint64_t EdgeKey(int pA, int pB) {
    const uint32_t low = static_cast<uint32_t>(pA < pB ? pA : pB);
    const uint32_t high = static_cast<uint32_t>(pA < pB ? pB : pA);
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Every polygon side (a vertex to the next one of its polygon), with its
// polygon, the position it starts at and its two control points' key.
template <class Visit>
void ForEachSide(const FbxMesh& pMesh, Visit&& pVisit) {
    const int* vertices = pMesh.GetPolygonVertices();
    for (int polygon = 0; polygon < pMesh.GetPolygonCount(); ++polygon) {
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        const int size = pMesh.GetPolygonSize(polygon);
        // The remainder closes the polygon: with start 8 and size 4, the side at k = 3 runs from
        // position 11 back to position 8.
        for (int k = 0; k < size; ++k)
            pVisit(polygon, start + k, EdgeKey(vertices[start + k], vertices[start + (k + 1) % size]));
    }
}

}  // namespace

void FbxGeometryConversion::ComputeMeshEdges(const FbxMesh& pMesh, FbxArray<int>& pEdges) {
    pEdges.Clear();
    std::unordered_map<uint64_t, int> seen;
    ForEachSide(pMesh, [&](int, int pPosition, uint64_t pKey) {
        // emplace refuses a key already seen, so only the first side of an edge adds its position.
        // Triangles 0 1 2 and 2 1 3 give 0, 1, 2, 4, 5: position 3 repeats the side between 1 and
        // 2.
        if (seen.emplace(pKey, pEdges.GetCount()).second) pEdges.Add(pPosition);
    });
}

int FbxGeometryConversion::BuildMeshEdges(FbxMesh& pMesh) {
    FbxArray<int> edges;
    ComputeMeshEdges(pMesh, edges);
    pMesh.ResizeEdgeArray(edges.GetCount());
    int* target = pMesh.GetEdgeArray();
    for (int i = 0; i < edges.GetCount(); ++i) target[i] = edges[i];
    return edges.GetCount();
}

bool FbxGeometryConversion::ComputeEdgeSmoothing(const FbxMesh& pMesh, const FbxArray<int>& pEdges,
                                                 const FbxLayerElementSmoothing& pSmoothing, FbxArray<int>& pValues) {
    if (pSmoothing.GetMappingMode() != FbxLayerElement::eByPolygon ||
        pSmoothing.GetReferenceMode() != FbxLayerElement::eDirect)
        return false;
    const int polygons = pMesh.GetPolygonCount();
    const auto& groups = pSmoothing.GetDirectArray();
    // Guards the reads of group[pPolygon] below; surplus values are ignored.
    if (groups.GetCount() < polygons) return false;

    // Per edge (by its control points): the groups its polygons share.
    std::unordered_map<uint64_t, int> shared;
    const int* group = groups.GetArray();
    ForEachSide(pMesh, [&](int pPolygon, int, uint64_t pKey) {
        const auto [entry, added] = shared.emplace(pKey, group[pPolygon]);
        // The bits are intersected over all polygons on the edge: groups 3 and 6 leave 2, which is
        // smooth, while 1 and 2 leave 0, which is hard.
        if (!added) entry->second &= group[pPolygon];
    });
    // The polygon of each polygon-vertex position, for the sides the edge
    // list names.
    const int polygonVertices = pMesh.GetPolygonVertexCount();
    std::vector<int> polygonOf(static_cast<size_t>(polygonVertices), 0);
    for (int polygon = 0; polygon < polygons; ++polygon) {
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        for (int k = 0; k < pMesh.GetPolygonSize(polygon); ++k) polygonOf[static_cast<size_t>(start + k)] = polygon;
    }
    const int* vertices = pMesh.GetPolygonVertices();
    pValues.Clear();
    for (int e = 0; e < pEdges.GetCount(); ++e) {
        const int position = pEdges[e];
        int smooth = 0;
        // A position outside the polygon vertices still adds a 0, which keeps pValues in step with
        // pEdges.
        if (position >= 0 && position < polygonVertices) {
            const int polygon = polygonOf[static_cast<size_t>(position)];
            const int start = pMesh.GetPolygonVertexIndex(polygon);
            // Wraps within the polygon as ForEachSide does, so the key built from it matches one
            // stored in shared.
            const int next = start + (position - start + 1) % pMesh.GetPolygonSize(polygon);
            const auto found = shared.find(EdgeKey(vertices[position], vertices[next]));
            smooth = found != shared.end() && found->second != 0 ? 1 : 0;
        }
        pValues.Add(smooth);
    }
    return true;
}

bool FbxGeometryConversion::PolygonToEdgeSmoothing(FbxMesh& pMesh, FbxLayerElementSmoothing& pSmoothing) {
    FbxArray<int> edges, values;
    if (pMesh.GetMeshEdgeCount() == 0) {
        ComputeMeshEdges(pMesh, edges);
    } else {
        // An existing edge list keeps its order, because by-edge values are indexed by it.
        for (int e = 0; e < pMesh.GetMeshEdgeCount(); ++e) edges.Add(pMesh.GetEdgeAt(e));
    }
    if (!ComputeEdgeSmoothing(pMesh, edges, pSmoothing, values)) return false;
    if (pMesh.GetMeshEdgeCount() == 0) {
        pMesh.ResizeEdgeArray(edges.GetCount());
        for (int e = 0; e < edges.GetCount(); ++e) pMesh.GetEdgeArray()[e] = edges[e];
    }
    auto& direct = pSmoothing.GetDirectArray();
    // The group bits are overwritten only now, as ComputeEdgeSmoothing reads them from this same
    // array. The reference mode can stay, since that call accepts only eDirect.
    direct.SetCount(values.GetCount());
    for (int e = 0; e < values.GetCount(); ++e) direct.GetArray()[e] = values[e];
    pSmoothing.SetMappingMode(FbxLayerElement::eByEdge);
    return true;
}

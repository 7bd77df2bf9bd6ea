#include "kit/geometry/FbxGeometryConversion.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

uint64_t EdgeKey(int pA, int pB) {
    const uint32_t low = static_cast<uint32_t>(pA < pB ? pA : pB);
    const uint32_t high = static_cast<uint32_t>(pA < pB ? pB : pA);
    return (static_cast<uint64_t>(high) << 32) | low;
}

// The edge of every polygon vertex's side (vertex to the next one of its
// polygon), keyed by its two control points.
template <class Visit>
void ForEachSide(const FbxMesh& pMesh, Visit&& pVisit) {
    const int* vertices = pMesh.GetPolygonVertices();
    for (int polygon = 0; polygon < pMesh.GetPolygonCount(); ++polygon) {
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        const int size = pMesh.GetPolygonSize(polygon);
        for (int k = 0; k < size; ++k) {
            const int from = vertices[start + k];
            const int to = vertices[start + (k + 1) % size];
            pVisit(polygon, start + k, EdgeKey(from, to));
        }
    }
}

}  // namespace

int FbxGeometryConversion::BuildMeshEdges(FbxMesh& pMesh) {
    std::unordered_map<uint64_t, int> seen;
    std::vector<int> edges;
    ForEachSide(pMesh, [&](int, int pPosition, uint64_t pKey) {
        if (seen.emplace(pKey, static_cast<int>(edges.size())).second) edges.push_back(pPosition);
    });
    pMesh.ResizeEdgeArray(static_cast<int>(edges.size()));
    int* target = pMesh.GetEdgeArray();
    for (size_t i = 0; i < edges.size(); ++i) target[i] = edges[i];
    return static_cast<int>(edges.size());
}

bool FbxGeometryConversion::PolygonToEdgeSmoothing(FbxMesh& pMesh, FbxLayerElementSmoothing& pSmoothing) {
    if (pSmoothing.GetMappingMode() != FbxLayerElement::eByPolygon ||
        pSmoothing.GetReferenceMode() != FbxLayerElement::eDirect)
        return false;
    auto& values = pSmoothing.GetDirectArray();
    const int polygons = pMesh.GetPolygonCount();
    if (values.GetCount() < polygons) return false;
    if (pMesh.GetMeshEdgeCount() == 0) BuildMeshEdges(pMesh);

    // Per edge (by its control points): the groups its polygons share.
    std::unordered_map<uint64_t, int> shared;
    const int* groups = values.GetArray();
    ForEachSide(pMesh, [&](int pPolygon, int, uint64_t pKey) {
        const auto [entry, added] = shared.emplace(pKey, groups[pPolygon]);
        if (!added) entry->second &= groups[pPolygon];
    });

    const int* vertices = pMesh.GetPolygonVertices();
    const int polygonVertices = pMesh.GetPolygonVertexCount();
    // The polygon each polygon-vertex position belongs to, for the sides
    // the edge list names.
    std::vector<int> polygonOf(static_cast<size_t>(polygonVertices), 0);
    for (int polygon = 0; polygon < polygons; ++polygon) {
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        for (int k = 0; k < pMesh.GetPolygonSize(polygon); ++k) polygonOf[static_cast<size_t>(start + k)] = polygon;
    }
    const int edgeCount = pMesh.GetMeshEdgeCount();
    std::vector<int> smooth(static_cast<size_t>(edgeCount), 0);
    for (int e = 0; e < edgeCount; ++e) {
        const int position = pMesh.GetEdgeAt(e);
        if (position < 0 || position >= polygonVertices) continue;
        const int polygon = polygonOf[static_cast<size_t>(position)];
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        const int size = pMesh.GetPolygonSize(polygon);
        const int next = start + (position - start + 1) % size;
        const auto found = shared.find(EdgeKey(vertices[position], vertices[next]));
        if (found != shared.end()) smooth[static_cast<size_t>(e)] = found->second != 0 ? 1 : 0;
    }
    values.SetCount(edgeCount);
    int* target = values.GetArray();
    for (int e = 0; e < edgeCount; ++e) target[e] = smooth[static_cast<size_t>(e)];
    pSmoothing.SetMappingMode(FbxLayerElement::eByEdge);
    return true;
}

// Conversions between the forms a geometry's data can take, for writers
// whose target knows only some of them.
#pragma once

#include "kit/core/FbxArray.h"

class FbxLayerElementSmoothing;
class FbxMesh;

class FbxGeometryConversion {
public:
    // Turns a by-polygon smoothing element of pMesh into a by-edge one: an
    // edge is smooth (1) when the polygons that have it share a smoothing
    // group bit (a border edge: when its polygon is in any group), else hard
    // (0). The mesh's edges are built first when it has none. False, with
    // nothing changed, for an element that is not by-polygon and direct, or
    // whose values do not cover the polygons.
    static bool PolygonToEdgeSmoothing(FbxMesh& pMesh, FbxLayerElementSmoothing& pSmoothing);

    // The same values without changing anything: one per entry of pEdges
    // (polygon-vertex positions, as a mesh's edge list holds them).
    static bool ComputeEdgeSmoothing(const FbxMesh& pMesh, const FbxArray<int>& pEdges,
                                     const FbxLayerElementSmoothing& pSmoothing, FbxArray<int>& pValues);

    // The edges of a mesh's polygons: one entry per distinct pair of
    // control points joined by a polygon side, in the order the polygon
    // vertices first give them, holding the position of the polygon vertex
    // the side starts at.
    static void ComputeMeshEdges(const FbxMesh& pMesh, FbxArray<int>& pEdges);
    // Fills the mesh's edge list so; answers the edge count.
    static int BuildMeshEdges(FbxMesh& pMesh);
};

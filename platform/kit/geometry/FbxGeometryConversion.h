// Conversions between the forms a geometry's data can take, for writers
// whose target knows only some of them.
#pragma once

class FbxLayerElementSmoothing;
class FbxMesh;

class FbxGeometryConversion {
public:
    // Turns a by-polygon smoothing element of pMesh into a by-edge one: an
    // edge is smooth (1) when every polygon that has it shares a smoothing
    // group bit with the others (a border edge: when its polygon is in any
    // group), else hard (0). The mesh's edges are built first when it has
    // none. False, with nothing changed, for an element that is not
    // by-polygon and direct, or whose values do not cover the polygons.
    static bool PolygonToEdgeSmoothing(FbxMesh& pMesh, FbxLayerElementSmoothing& pSmoothing);

    // Fills the mesh's edge list from its polygons: one entry per distinct
    // pair of control points joined by a polygon side, in the order the
    // polygon vertices first give them, holding the position of the
    // polygon vertex the side starts at. Answers the edge count.
    static int BuildMeshEdges(FbxMesh& pMesh);
};

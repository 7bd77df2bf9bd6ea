// Fields of mesh and shape blocks that the FBX 6 and FBX 5 readers read
// alike, each straight from the container into the kit's arrays.
#pragma once

#include <functional>

class FbxDocument;
class FbxFieldContainer;
class FbxManager;
class FbxGeometry;
class FbxLine;
class FbxMesh;
class FbxShape;
class FbxStatus;

namespace FbxGeometryFields {

// The index a complemented last index of a polygon stands for.
int DecodePolygonEnd(int pValue);

// "Vertices": three doubles per control point (trailing values that fill
// no point are left).
void ReadVertices(FbxFieldContainer& c, FbxMesh& pMesh);
// "PolygonVertexIndex": polygons as runs of control points, each run's
// last index complemented. False, with nothing built and the status set,
// when an index names no control point: code that walks the mesh later
// trusts them.
bool ReadPolygonVertexIndex(FbxFieldContainer& c, FbxMesh& pMesh, FbxStatus& pStatus);

// A line's "PointsIndex": its index array, each end point complemented.
// Its points go before it as "Points", three doubles each.
void WriteLinePointsIndex(FbxFieldContainer& c, const FbxLine& pLine);
// Reads "LineVersion", "Points" and "PointsIndex"; an index naming no
// control point stays unset, with code 1 in the status, the rest of the
// line kept. False, with nothing built, when the points do not come in
// threes.
bool ReadLine(FbxFieldContainer& c, FbxLine& pLine, FbxStatus& pStatus);

// One "Shape" block (the cursor on its field) into pShape: a complete copy
// of pBase's control points with the offsets applied, and with pNormals,
// on a mesh base, its normals with theirs. False, with code 3 in the
// status, for an index outside pBase's control points.
bool ReadShape(FbxFieldContainer& c, FbxShape& pShape, FbxGeometry& pBase, FbxStatus& pStatus, bool pNormals);

// Every "Shape" field of the current block: one blend shape on pGeometry
// with a channel per shape read (made in pDocument, or in pManager without
// one); no blend shape without a shape. A refused shape is left out and the
// next one read. False only when an object cannot be made.
bool ReadGeometryShapes(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxStatus& pStatus, bool pNormals,
                        FbxDocument* pDocument, FbxManager& pManager);
// The same with each shape's block read by pReadShape, for a layout whose
// shape blocks differ.
bool ReadGeometryShapes(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxDocument* pDocument, FbxManager& pManager,
                        const std::function<bool(FbxShape&)>& pReadShape);

}  // namespace FbxGeometryFields

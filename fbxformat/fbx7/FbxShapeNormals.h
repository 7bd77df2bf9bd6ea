// The normals of a legacy-style target shape after a read. Files hold such
// a shape's normals only as offsets at the points it moves (often all zero),
// so its normals are made again from its points: the base's normals where
// nothing around them moved, normals generated from the shape's points
// where they did, and the file's offsets where it gives any.
#pragma once

class FbxMesh;
class FbxShape;

namespace FbxShapeNormals {

// The shape has its complete points (its base's with its changes); its
// layer-0 normals hold one offset per moved point as read. Polygon vertices
// around moved points whose regenerated normal differs from the base's add
// their control points to the shape's indexes.
void Rebuild(const FbxMesh& pBase, FbxShape& pShape);

}  // namespace FbxShapeNormals

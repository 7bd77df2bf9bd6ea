// The form in which FBX 7 files hold a target shape's normals, binormals,
// tangents, vertex colours and texture coordinates: only what differs from
// the element of the same kind on the same layer of the base mesh. An entry
// of the index array is -1 where the shape equals its base, else the
// position of the shape's value (its difference from the base, or the value
// itself in absolute mode). Writers reduce a copy of the shape to that
// form, readers expand it back to an element parallel to the base's.
#pragma once

class FbxGeometry;
class FbxShape;

namespace FbxShapeLayerElements {

// Element kinds a shape carries in that form, in the order they are handled.
constexpr int kKinds[] = {1, 2, 3, 7, 6};  // normals, binormals, tangents, colours, UVs

// The shape's element of kind pType on each layer becomes a complete
// element with the base's mapping and reference modes. Layers whose counts
// disagree with the base's, or whose element is not indexed, stay as read.
// Answers the number of entries whose index lay outside the values (they
// take the base's value).
int Expand(int pType, const FbxGeometry& pBase, FbxShape& pShape);

// The reverse, on a copy of a shape about to be written. False when a
// layer cannot be put in that form (its mapping or count differs from the
// base's); that layer and the ones after it stay as they are.
bool Reduce(int pType, const FbxGeometry& pBase, FbxShape& pShapeCopy);

}  // namespace FbxShapeLayerElements

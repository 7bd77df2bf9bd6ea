// Files before FBX 7.2 keep a target shape's weight, and its animation, in
// a property named after the shape on the base geometry or on the node
// that holds it; the kit keeps it in the shape's channel. Shared by the
// FBX 6 and FBX 7 readers.
#pragma once

class FbxDocument;
class FbxGeometry;
class FbxShape;

// Moves the value and every animation layer's curves of that property into
// the "DeformPercent" of the shape's channel and destroys the property.
// Nothing changes when the shape has no channel or no such property exists.
void MoveLegacyShapeWeight(FbxDocument& pDocument, FbxGeometry& pBase, FbxShape& pShape);

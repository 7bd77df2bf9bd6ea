// Meshes, layers, NURBS, patches and shapes.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

// The mesh is not examined, so an empty one gives the same result as a full one.
bool FbxWriterV5::EmitMesh(FbxMesh&) { return true; }
bool FbxWriterV5::EmitGeometryLayer(FbxGeometry&) { return true; }
bool FbxWriterV5::EmitLayerTextureInfo(FbxGeometry&, int) { return true; }
bool FbxWriterV5::EmitNormals(FbxGeometry&) { return true; }
bool FbxWriterV5::EmitMaterialAssignation(FbxGeometry&) { return true; }
bool FbxWriterV5::EmitPolygonVertexIndex(FbxMesh&) { return true; }
bool FbxWriterV5::EmitGeometryUVInfo(FbxGeometry&) { return true; }
bool FbxWriterV5::EmitVertexColorInfo(FbxGeometry&) { return true; }
bool FbxWriterV5::EmitNurb(FbxNurbs&) { return true; }
bool FbxWriterV5::EmitPatch(FbxPatch&) { return true; }
// Has no result, so unlike its neighbours it cannot report a failure to the caller.
void FbxWriterV5::EmitPatchTypeName(int) {}
// The name pointer is not followed, so null is accepted, and neither the shape nor its base
// geometry is changed.
bool FbxWriterV5::EmitShape(FbxShape&, const char*, FbxGeometry&) { return true; }

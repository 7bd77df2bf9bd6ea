// Meshes, layers, NURBS, patches and shapes.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

// The mesh keeps the points and polygons it had; a true result says nothing about whether it holds
// any.
bool FbxReaderV5::ParseMesh(FbxMesh&) { return true; }
bool FbxReaderV5::ParseGeometryLayer(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseGeometryLinks(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseGeometryShapes(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseLayerTextureInfo(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParsePolygonGroups(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseVertexColorInfo(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseLayers(FbxGeometry&) { return true; }
// The layer element readers from here on ignore the int they take, so no value of it is out of
// range and no layer is created.
bool FbxReaderV5::ParseLayerElementMaterial(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParseLayerElementNormal(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParseLayerElementColor(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParseLayerElementTexture(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParseLayerElementUV(FbxGeometry&, int) { return true; }
bool FbxReaderV5::ParseLayerElementPolygonGroup(FbxGeometry&, int) { return true; }
// Every name gives -1, null included, since the pointer is not followed. A caller must test for -1
// before it uses the result as a mode.
int FbxReaderV5::MappingModeFromName(const char*) { return -1; }
bool FbxReaderV5::FillTextureDirectArrays(FbxGeometry&) { return true; }
bool FbxReaderV5::ParseNurb(FbxNurbs&) { return true; }
bool FbxReaderV5::ParsePatch(FbxPatch&) { return true; }
// The answer is the constant 0 and nothing is taken from the container, so the read position stays
// where it was.
int FbxReaderV5::ParsePatchType() { return 0; }
bool FbxReaderV5::ParseShape(FbxShape&, FbxGeometry&) { return true; }

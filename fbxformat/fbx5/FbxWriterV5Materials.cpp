// Materials, textures, media and deformers.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

bool FbxWriterV5::EmitMedia(FbxScene&, bool, int&) { return true; }
bool FbxWriterV5::EmitTexture(FbxFileTexture&) { return true; }
bool FbxWriterV5::EmitMaterial(FbxSurfaceMaterial&) { return true; }
void FbxWriterV5::ComputeMaterialValues(FbxSurfaceMaterial&) {}
bool FbxWriterV5::EmitLink(FbxCluster&) { return true; }

// Materials, textures, media and deformers.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

bool FbxReaderV5::ParseMaterial(FbxSurfaceMaterial&) { return true; }
bool FbxReaderV5::ParseTexture(FbxFileTexture&) { return true; }
bool FbxReaderV5::ParseVideo(FbxVideo&) { return true; }
bool FbxReaderV5::ParseMedia(FbxScene&) { return true; }
// The name is empty and no field is consumed, so callers need to handle an empty clip name.
FbxString FbxReaderV5::ReadClipFileName() { return FbxString(); }
// Neither pointer is followed, so null is accepted for both; the result is empty in each case.
FbxString FbxReaderV5::ResolveClipFileName(const char*, const char*) { return FbxString(); }
// The result is 0 whatever the list holds, an empty list included, so check the count before using
// it as an index.
int FbxReaderV5::FindNameIndex(const FbxArray<FbxString>&, const char*) { return 0; }
bool FbxReaderV5::ParseCluster(FbxCluster&) { return true; }
bool FbxReaderV5::ParseLinkCluster(FbxCluster&) { return true; }

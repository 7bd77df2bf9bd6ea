// The document-level sections the FBX 5 writer puts around the models:
// the summary of a whole file, the scene information and its thumbnail.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/FbxWriterV5.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxThumbnail.h"

bool FbxWriterV5::EmitSummary(FbxDocument* pDocument, int pMediaCount) { return false; }

void FbxWriterV5::EmitSceneInfo(FbxDocumentInfo* pSceneInfo) {}

bool FbxWriterV5::EmitThumbnail(FbxThumbnail& pThumbnail) { return true; }

/*
 * Refuses every document: it records a failure code and message in the reader's status, then
 * returns false with the document untouched.
 */
#include "fbxformat/fbx5/FbxReaderV5.h"

bool FbxReaderV5::ReadDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, "Reading FBX 5 scenes is not available in this build");
    return false;
}

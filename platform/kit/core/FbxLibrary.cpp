/*
 * Defines the library's class record through the macro; construction is left to FbxDocument.
 */
#include "kit/core/FbxLibrary.h"

FBXKIT_OBJECT_IMPLEMENT(FbxLibrary, "Library", nullptr, "Library::")

FbxLibrary::FbxLibrary(FbxManager& pManager, const char* pName) : FbxDocument(pManager, pName) {}

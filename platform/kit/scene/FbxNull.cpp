/*
 * Sets up a null's size and look from static defaults; Reset writes the same constants back, so a
 * new null and a reset one hold equal values.
 */
#include "kit/scene/FbxNull.h"

FBXKIT_OBJECT_IMPLEMENT(FbxNull, "NodeAttribute", "Null", "NodeAttribute::")

const char* FbxNull::sSize = "Size";
const char* FbxNull::sLook = "Look";
const FbxDouble FbxNull::sDefaultSize = 100.0;
const FbxNull::ELook FbxNull::sDefaultLook = FbxNull::eCross;

FbxNull::FbxNull(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    Size.StaticInit(this, sSize, FbxDoubleDT, sDefaultSize);
    Look.StaticInit(this, sLook, FbxEnumDT, sDefaultLook);
}

void FbxNull::Reset() {
    Size.Set(sDefaultSize);
    Look.Set(sDefaultLook);
}

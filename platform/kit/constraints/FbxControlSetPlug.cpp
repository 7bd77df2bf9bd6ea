/*
 * Declares two reference properties when a plug is constructed, so a control set and a character
 * can connect to it.
 */
#include "kit/constraints/FbxControlSetPlug.h"

FBXKIT_OBJECT_IMPLEMENT(FbxControlSetPlug, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::")

FbxControlSetPlug::FbxControlSetPlug(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    ControlSet.StaticInit(this, "ControlSet", FbxReferenceObjectDT);
    Character.StaticInit(this, "Character", FbxReferenceObjectDT);
}

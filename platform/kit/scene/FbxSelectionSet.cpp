/*
 * Registers the selection set class and gives each set an annotation string that starts empty.
 */
#include "kit/scene/FbxSelectionSet.h"

FBXKIT_OBJECT_IMPLEMENT(FbxSelectionSet, "Collection", "SelectionSet", "SelectionSet::")

FbxSelectionSet::FbxSelectionSet(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {
    SelectionSetAnnotation.StaticInit(this, "SelectionSetAnnotation", FbxStringDT, FbxString());
}

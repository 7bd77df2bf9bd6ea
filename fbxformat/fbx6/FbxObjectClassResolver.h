// The class of an object a file stores under a type name and sub-class
// text: a registered class when one fits, else a runtime class made for the
// pair, so that objects no reader knows survive a read with their
// properties.
#pragma once

#include "kit/core/FbxClassId.h"

class FbxManager;

// pRuntimeParent: the class a new runtime class derives from (a plain
// object unless given).
FbxClassId ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager,
                              const FbxClassId& pRuntimeParent = FbxClassId());

// The class of an object a file stores under a type name and sub-class
// text: a registered class when one fits, else a runtime class made for the
// pair, so that objects no reader knows survive a read with their
// properties.
#pragma once

#include "kit/core/FbxClassId.h"

class FbxManager;

// The registered class that fits: a legacy type name's class, the class of
// that file type and sub-class, the class named by the sub-class text, the
// class named by the type name; the null tag when none fits.
FbxClassId FindObjectClass(const char* pTypeName, const char* pSubClass, const FbxManager& pManager);

// As FindObjectClass, but never the null tag: a pair no class fits gets a new runtime class named
// type, "_" and sub-class, derived from pRuntimeParent (a plain object
// unless given).
FbxClassId ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager,
                              const FbxClassId& pRuntimeParent = FbxClassId());

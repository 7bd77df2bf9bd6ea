// A shading implementation: how a material is rendered by one rendering API
// and shading language. Objects hold theirs as source objects; the
// implementation holds its binding tables the same way.
#pragma once

#include "kit/core/FbxObject.h"

class FbxBindingTable;

class FbxImplementation : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxImplementation, FbxObject)
public:
    FbxPropertyString Language;
    FbxPropertyString LanguageVersion;
    FbxPropertyString RenderAPI;
    FbxPropertyString RenderAPIVersion;
    // The target name of the table that binds the material as a whole.
    FbxPropertyString RootBindingName;

    // A new binding table of the implementation for a target.
    FbxBindingTable* AddNewTable(const char* pTargetName, const char* pTargetType);
    // The table whose target name is the root binding name; null when none is.
    FbxBindingTable* GetRootTable() const;
    int GetTableCount() const;
    FbxBindingTable* GetTable(int pIndex) const;
};

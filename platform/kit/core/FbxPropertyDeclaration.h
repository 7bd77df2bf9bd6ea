// Declaring a class's properties from a table, in the order files list
// them, with their data types, animatable flags and defaults.
#pragma once

#include <initializer_list>

#include "kit/core/FbxDataType.h"

class FbxObject;

struct FbxPropertyDeclaration {
    const char* mName;
    const FbxDataType* mType;
    bool mAnimatable;
    // Numbers, flags, enumerations and vectors take as many values as they
    // have components; texts take mText.
    double mDefault[3] = {0, 0, 0};
    const char* mText = "";
};

void FbxDeclareProperties(FbxObject* pObject, std::initializer_list<FbxPropertyDeclaration> pDeclarations);

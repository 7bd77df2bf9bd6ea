// A null: a locator drawn with a look and a size.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxNull : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxNull, FbxNodeAttribute)
public:
    enum ELook { eNone = 0, eCross = 1 };

    EType GetAttributeType() const override { return eNull; }
    // Size and look back to their defaults.
    void Reset();
    double GetSizeDefaultValue() const { return sDefaultSize; }

    FbxPropertyT<FbxDouble> Size;
    FbxPropertyT<ELook> Look;

    static const char* sSize;
    static const char* sLook;
    static const FbxDouble sDefaultSize;
    static const ELook sDefaultLook;
};

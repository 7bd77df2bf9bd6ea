// Surface materials: the base with its shading model, and the Lambert and
// Phong models with the colour and factor properties files carry.
#pragma once

#include "kit/core/FbxObject.h"

// Holds what the material kinds share. ShadingModel is plain text taken from a constructor
// argument, and it can be set later like other properties, so it need not agree with the C++ class
// of the object.
class FbxSurfaceMaterial : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxSurfaceMaterial, FbxObject)
public:
    FbxPropertyString ShadingModel;
    FbxPropertyBool MultiLayer;

    // Names of the material properties, as files write them.
    static const char* sShadingModel;
    static const char* sMultiLayer;
    static const char* sEmissive;
    static const char* sEmissiveFactor;
    static const char* sAmbient;
    static const char* sAmbientFactor;
    static const char* sDiffuse;
    static const char* sDiffuseFactor;
    static const char* sSpecular;
    static const char* sSpecularFactor;
    static const char* sShininess;
    static const char* sBump;
    static const char* sNormalMap;
    static const char* sBumpFactor;
    static const char* sTransparentColor;
    static const char* sTransparencyFactor;
    static const char* sReflection;
    static const char* sReflectionFactor;
    static const char* sDisplacementColor;
    static const char* sDisplacementFactor;
    static const char* sVectorDisplacementColor;
    static const char* sVectorDisplacementFactor;
    static const char* sShadingModelDefault;
    static const bool sMultiLayerDefault;

protected:
    // For derived classes, which pass the text of the model they stand for.
    FbxSurfaceMaterial(FbxManager& pManager, const char* pName, const char* pShadingModel);
};

// Colours come with a factor beside them: a new material has Diffuse (0.8, 0.8, 0.8) and
// DiffuseFactor 1.0. NormalMap has no factor of its own.
class FbxSurfaceLambert : public FbxSurfaceMaterial {
    FBXKIT_OBJECT_DECLARE(FbxSurfaceLambert, FbxSurfaceMaterial)
public:
    // A property added to this list also needs a name constant in the base class and a StaticInit
    // call in the constructor.
    FbxPropertyDouble3 Emissive;
    FbxPropertyDouble EmissiveFactor;
    FbxPropertyDouble3 Ambient;
    FbxPropertyDouble AmbientFactor;
    FbxPropertyDouble3 Diffuse;
    FbxPropertyDouble DiffuseFactor;
    FbxPropertyDouble3 NormalMap;
    FbxPropertyDouble3 Bump;
    FbxPropertyDouble BumpFactor;
    FbxPropertyDouble3 TransparentColor;
    FbxPropertyDouble TransparencyFactor;
    FbxPropertyDouble3 DisplacementColor;
    FbxPropertyDouble DisplacementFactor;
    FbxPropertyDouble3 VectorDisplacementColor;
    FbxPropertyDouble VectorDisplacementFactor;

protected:
    FbxSurfaceLambert(FbxManager& pManager, const char* pName, const char* pShadingModel);
};

// Derives from Lambert, so a Phong material is also a Lambert one; code that tells the two apart
// has to test for Phong first.
class FbxSurfacePhong : public FbxSurfaceLambert {
    FBXKIT_OBJECT_DECLARE(FbxSurfacePhong, FbxSurfaceLambert)
public:
    FbxPropertyDouble3 Specular;
    FbxPropertyDouble SpecularFactor;
    // A single number with no factor beside it; it starts at 20.0.
    FbxPropertyDouble Shininess;
    FbxPropertyDouble3 Reflection;
    FbxPropertyDouble ReflectionFactor;
};

// Data types of properties: a name (as files write it in property records),
// the value-type code that fixes how a value is laid out, and an optional
// base type, so that "Lcl Translation" is a kind of "Vector".
#pragma once

#include "kit/core/FbxString.h"

// Value-type codes. Buffers passed with a code have the layout given here.
enum EFbxType : int {
    eFbxUndefined = 0,   // no value
    eFbxChar = 1,        // int8
    eFbxUChar = 2,       // uint8
    eFbxShort = 3,       // int16
    eFbxUShort = 4,      // uint16
    eFbxUInt = 5,        // uint32
    eFbxLongLong = 6,    // int64
    eFbxULongLong = 7,   // uint64
    eFbxHalfFloat = 8,   // FbxHalfFloat (16 bits)
    eFbxBool = 9,        // one byte, 0 or 1
    eFbxInt = 10,        // int32
    eFbxFloat = 11,      // float
    eFbxDouble = 12,     // double
    eFbxDouble2 = 13,    // two doubles
    eFbxDouble3 = 14,    // three doubles
    eFbxDouble4 = 15,    // four doubles (also FbxColor)
    eFbxDouble4x4 = 16,  // sixteen doubles, row after row
    eFbxEnum = 17,       // int32 item index
    eFbxEnumM = -17,     // int32, multiple-choice enumeration
    eFbxString = 18,     // FbxString
    eFbxTime = 19,       // FbxTime: one int64 tick count
    eFbxReference = 20,  // no value: the connected objects are the value
    eFbxBlob = 21,       // FbxBlob
    eFbxDistance = 22,   // FbxDistance
    eFbxDateTime = 23,   // FbxDateTime
    eFbxTypeCount = 24
};

class FbxDataType {
public:
    // The invalid type.
    FbxDataType() = default;
    // A new type of that name over a value-type code, or derived from a base.
    FbxDataType(const char* pName, EFbxType pType);
    FbxDataType(const char* pName, const FbxDataType& pBase);
    // The kit's basic type of a value-type code (invalid for an unknown code).
    explicit FbxDataType(EFbxType pType);
    FbxDataType(const FbxDataType& pOther);
    FbxDataType(FbxDataType&& pOther) noexcept : mInfo(pOther.mInfo) { pOther.mInfo = nullptr; }
    FbxDataType& operator=(const FbxDataType& pOther);
    ~FbxDataType();

    bool Valid() const { return mInfo != nullptr; }
    const char* GetName() const;
    // The name files write for the type where it is not animatable.
    const char* GetNameForIO() const;
    EFbxType ToEnum() const;
    EFbxType GetType() const { return ToEnum(); }
    FbxDataType GetBase() const;
    // True when this type is pOther or derives from it.
    bool Is(const FbxDataType& pOther) const;

    // Same type: the same registration, or the same name over the same code.
    bool operator==(const FbxDataType& pOther) const;
    bool operator!=(const FbxDataType& pOther) const { return !(*this == pOther); }

    // A registration; the constructor over one is for the kit's own static types.
    struct Info;
    constexpr explicit FbxDataType(const Info* pInfo) : mInfo(pInfo) {}

private:
    static bool SameType(const Info* pA, const Info* pB);
    void Acquire() const;
    void Release();
    const Info* mInfo = nullptr;
};

// The kit's type of a value-type code; the type of a registered name or of
// one of the names files use for basic types ("double", "Vector3D", ...).
FbxDataType FbxDataTypeFromEnum(EFbxType pType);
FbxDataType FbxLookupDataType(const char* pName);
// Number of values of a code's layout that are doubles (13..16), else 0.
int FbxDoubleCountOf(EFbxType pType);

// The kit's global data types.
#define FBXKIT_DATA_TYPES(X)                                                                     \
    X(Undefined) X(Char) X(UChar) X(Short) X(UShort) X(UInt) X(LongLong) X(ULongLong) X(HalfFloat) \
    X(Bool) X(Int) X(Float) X(Double) X(Double2) X(Double3) X(Double4) X(Double4x4) X(Enum)        \
    X(StringList) X(String) X(Time) X(Reference) X(Blob) X(Distance) X(DateTime) X(Compound)       \
    X(Event) X(Action) X(CharPtr) X(Alias) X(Presets) X(Statistics) X(Units) X(Warning) X(Web)     \
    X(TextLine) X(Url) X(XRefUrl) X(ReferenceObject) X(ReferenceProperty) X(VisibilityInheritance) \
    X(TimeCode) X(Color3) X(Color4) X(Real) X(Intensity) X(ConeAngle) X(Fog) X(FieldOfView)        \
    X(FieldOfViewX) X(FieldOfViewY) X(OpticalCenterX) X(OpticalCenterY) X(Roll) X(Shape) X(Weight) \
    X(Visibility) X(IKReachTranslation) X(IKReachRotation) X(Occlusion) X(TimeWarp)                \
    X(MaterialAmbientFactor) X(MaterialDiffuseFactor) X(MaterialEmissiveFactor)                    \
    X(MaterialReflectionFactor) X(MaterialShininess) X(MaterialSpecularFactor)                     \
    X(MaterialTransparencyFactor) X(MaterialCommonFactor) X(LocalTranslation) X(LocalRotation)     \
    X(LocalScaling) X(Translation) X(Rotation) X(Scaling) X(LookAt) X(Orientation) X(HSB)          \
    X(TextureRotation) X(MaterialAmbient) X(MaterialDiffuse) X(MaterialEmissive)                   \
    X(MaterialSpecular) X(MaterialBump) X(MaterialNormalMap) X(MaterialReflection)                 \
    X(MaterialTransparentColor) X(MaterialDisplacement) X(MaterialVectorDisplacement)              \
    X(MaterialCommonTexture) X(ScalingUV) X(TranslationUV) X(Quaternion) X(LocalQuaternion)        \
    X(TransformMatrix) X(TranslationMatrix) X(RotationMatrix) X(ScalingMatrix) X(CameraIndex)      \
    X(LayerElementUndefined) X(LayerElementNormal) X(LayerElementBinormal) X(LayerElementTangent)  \
    X(LayerElementMaterial) X(LayerElementTexture) X(LayerElementPolygonGroup) X(LayerElementUV)   \
    X(LayerElementVertexColor) X(LayerElementSmoothing) X(LayerElementCrease) X(LayerElementHole)  \
    X(LayerElementUserData) X(LayerElementVisibility)

#define FBXKIT_DECLARE_DATA_TYPE(Name) extern const FbxDataType Fbx##Name##DT;
FBXKIT_DATA_TYPES(FBXKIT_DECLARE_DATA_TYPE)
#undef FBXKIT_DECLARE_DATA_TYPE

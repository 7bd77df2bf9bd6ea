// Layer elements: per-vertex, per-polygon or per-edge data of a geometry
// (normals, UVs, colours, material indices, ...). Each holds its values in a
// direct array and, for the indexed reference modes, indices into it in an
// index array; the mapping mode says what one entry belongs to.
//
// Elements are kit blocks owned by the layer container they are created
// for; layers only point at them.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxDataType.h"
#include "kit/geometry/FbxLayerElementArray.h"
#include "kit/core/FbxString.h"

class FbxLayerContainer;

class FbxLayerElement {
    FBXKIT_ALLOCATED_CLASS
public:
    // Element kinds as layers and files number them; 14 to 30 are the
    // texture channels.
    enum EType : int {
        eUnknown = 0,
        eNormal = 1,
        eBinormal = 2,
        eTangent = 3,
        eMaterial = 4,
        ePolygonGroup = 5,
        eUV = 6,
        eVertexColor = 7,
        eSmoothing = 8,
        eVertexCrease = 9,
        eEdgeCrease = 10,
        eHole = 11,
        eUserData = 12,
        eVisibility = 13,
        eTextureDiffuse = 14,
        eTextureDiffuseFactor,
        eTextureEmissive,
        eTextureEmissiveFactor,
        eTextureAmbient,
        eTextureAmbientFactor,
        eTextureSpecular,
        eTextureSpecularFactor,
        eTextureShininess,
        eTextureNormalMap,
        eTextureBump,
        eTextureTransparency,
        eTextureTransparencyFactor,
        eTextureReflection,
        eTextureReflectionFactor,
        eTextureDisplacement,
        eTextureDisplacementVector,  // 30
        eTypeCount
    };
    static constexpr int sTypeTextureStartIndex = eTextureDiffuse;
    static constexpr int sTypeTextureEndIndex = eTextureDisplacementVector;
    static constexpr int sTypeTextureCount = sTypeTextureEndIndex - sTypeTextureStartIndex + 1;
    static bool IsTextureChannel(int pType) { return pType >= sTypeTextureStartIndex && pType <= sTypeTextureEndIndex; }

    // Codes as files carry them; the element stores whatever code it is given.
    enum EMappingMode : int { eNone = 0, eByControlPoint = 1, eByPolygonVertex = 2, eByPolygon = 3, eByEdge = 4, eAllSame = 5 };
    enum EReferenceMode : int { eDirect = 0, eIndex = 1, eIndexToDirect = 2 };

    virtual ~FbxLayerElement() = default;
    virtual EType GetType() const = 0;
    // A copy of the element (modes and values) kept by pOwner; null without one.
    virtual FbxLayerElement* Duplicate(FbxLayerContainer* pOwner) const = 0;

    EMappingMode GetMappingMode() const { return mMappingMode; }
    void SetMappingMode(EMappingMode pMode) { mMappingMode = pMode; }
    EReferenceMode GetReferenceMode() const { return mReferenceMode; }
    void SetReferenceMode(EReferenceMode pMode) { mReferenceMode = pMode; }
    const char* GetName() const { return mName.Buffer(); }
    void SetName(const char* pName) { mName = pName; }
    FbxLayerContainer* GetOwner() const { return mOwner; }

protected:
    explicit FbxLayerElement(FbxLayerContainer* pOwner, const char* pName) : mOwner(pOwner), mName(pName) {}

private:
    FbxLayerContainer* mOwner;
    FbxString mName;
    EMappingMode mMappingMode = eNone;
    EReferenceMode mReferenceMode = eDirect;
};

// An element whose values are of one type T.
template <class T>
class FbxLayerElementTemplate : public FbxLayerElement {
public:
    using ValueType = T;
    FbxLayerElementArrayTemplate<T>& GetDirectArray() { return mDirectArray; }
    const FbxLayerElementArrayTemplate<T>& GetDirectArray() const { return mDirectArray; }
    FbxLayerElementArrayTemplate<int>& GetIndexArray() { return mIndexArray; }
    const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return mIndexArray; }

    // The value that entry pIndex of the mapping stands for, through the
    // index array in the indexed modes; false when an index misses.
    bool GetMappedValue(int pIndex, T& pValue) const {
        int direct = pIndex;
        if (GetReferenceMode() != eDirect) {
            if (!mIndexArray.IsValidIndex(pIndex)) return false;
            direct = mIndexArray.GetAt(pIndex);
        }
        if (!mDirectArray.IsValidIndex(direct)) return false;
        pValue = mDirectArray.GetAt(direct);
        return true;
    }

protected:
    using FbxLayerElement::FbxLayerElement;
    void CopyContents(const FbxLayerElementTemplate& pOther) {
        SetMappingMode(pOther.GetMappingMode());
        SetReferenceMode(pOther.GetReferenceMode());
        mDirectArray = pOther.mDirectArray;
        mIndexArray = pOther.mIndexArray;
    }

private:
    FbxLayerElementArrayTemplate<T> mDirectArray;
    FbxLayerElementArrayTemplate<int> mIndexArray;
};

// One concrete kind: its type code and its creator. Create makes an element
// with empty arrays that pOwner keeps until it goes; null without an owner.
#define FBXKIT_LAYER_ELEMENT(Class, Base, TypeCode)                                 \
    class Class : public Base {                                                     \
    public:                                                                         \
        static Class* Create(FbxLayerContainer* pOwner, const char* pName);         \
        EType GetType() const override { return TypeCode; }                         \
        Class* Duplicate(FbxLayerContainer* pOwner) const override;                 \
                                                                                    \
    protected:                                                                      \
        using BaseType = Base;                                                      \
        using BaseType::BaseType;                                                   \
    };

class FbxSurfaceMaterial;
class FbxTexture;

FBXKIT_LAYER_ELEMENT(FbxLayerElementNormal, FbxLayerElementTemplate<FbxVector4>, eNormal)
FBXKIT_LAYER_ELEMENT(FbxLayerElementBinormal, FbxLayerElementTemplate<FbxVector4>, eBinormal)
FBXKIT_LAYER_ELEMENT(FbxLayerElementTangent, FbxLayerElementTemplate<FbxVector4>, eTangent)
FBXKIT_LAYER_ELEMENT(FbxLayerElementUV, FbxLayerElementTemplate<FbxVector2>, eUV)
FBXKIT_LAYER_ELEMENT(FbxLayerElementVertexColor, FbxLayerElementTemplate<FbxColor>, eVertexColor)
FBXKIT_LAYER_ELEMENT(FbxLayerElementMaterial, FbxLayerElementTemplate<FbxSurfaceMaterial*>, eMaterial)
FBXKIT_LAYER_ELEMENT(FbxLayerElementPolygonGroup, FbxLayerElementTemplate<int>, ePolygonGroup)
FBXKIT_LAYER_ELEMENT(FbxLayerElementSmoothing, FbxLayerElementTemplate<int>, eSmoothing)
FBXKIT_LAYER_ELEMENT(FbxLayerElementHole, FbxLayerElementTemplate<bool>, eHole)
FBXKIT_LAYER_ELEMENT(FbxLayerElementVisibility, FbxLayerElementTemplate<bool>, eVisibility)

// Textures of one channel, each blended over what lies below by its blend
// mode (codes as FbxTexture::EBlendMode) and alpha.
class FbxLayerElementTexture : public FbxLayerElementTemplate<FbxTexture*> {
public:
    static FbxLayerElementTexture* Create(FbxLayerContainer* pOwner, const char* pName);
    EType GetType() const override { return eTextureDiffuse; }
    FbxLayerElementTexture* Duplicate(FbxLayerContainer* pOwner) const override;

    int GetBlendMode() const { return mBlendMode; }
    void SetBlendMode(int pMode) { mBlendMode = pMode; }
    double GetAlpha() const { return mAlpha; }
    // Kept within 0 to 1 (a value that is no number gives 0).
    void SetAlpha(double pAlpha) { mAlpha = pAlpha > 1.0 ? 1.0 : (pAlpha > 0.0 ? pAlpha : 0.0); }

protected:
    using FbxLayerElementTemplate<FbxTexture*>::FbxLayerElementTemplate;

private:
    int mBlendMode = 0;
    double mAlpha = 1.0;
};

// Creases of vertices or of edges: one class, whose kind a reader sets from
// the record it reads and a layer from the slot it is put in.
class FbxLayerElementCrease : public FbxLayerElementTemplate<double> {
public:
    // An edge crease; pVertexCrease makes a vertex crease.
    static FbxLayerElementCrease* Create(FbxLayerContainer* pOwner, const char* pName, bool pVertexCrease = false);
    EType GetType() const override { return mVertexCrease ? eVertexCrease : eEdgeCrease; }
    FbxLayerElementCrease* Duplicate(FbxLayerContainer* pOwner) const override;
    bool IsVertexCrease() const { return mVertexCrease; }
    void SetVertexCrease(bool pVertexCrease) { mVertexCrease = pVertexCrease; }

protected:
    using FbxLayerElementTemplate<double>::FbxLayerElementTemplate;

private:
    bool mVertexCrease = false;
};

// User data: named columns of booleans, integers, floats or doubles, one
// value per mapped entry, with an index array for the indexed modes.
class FbxLayerElementUserData : public FbxLayerElementTemplate<void*> {
public:
    // Null without an owner, or when the column lists differ in length.
    static FbxLayerElementUserData* Create(FbxLayerContainer* pOwner, const char* pName, int pId,
                                           const FbxArray<FbxDataType>& pDataTypes,
                                           const FbxArray<const char*>& pDataNames);
    EType GetType() const override { return eUserData; }
    FbxLayerElementUserData* Duplicate(FbxLayerContainer* pOwner) const override;

    int GetId() const { return mId; }
    int GetDirectArrayCount() const { return mColumns.GetCount(); }
    // Column pIndex (null outside the columns); its value-type code is that
    // of the column's data type.
    FbxLayerElementArray* GetDirectArrayVoid(int pIndex);
    FbxDataType GetDataType(int pIndex) const;
    const char* GetDataName(int pIndex) const;
    // Sizes every column to pCount values.
    void ResizeAllDirectArrays(int pCount);

protected:
    FbxLayerElementUserData(FbxLayerContainer* pOwner, const char* pName, int pId);

private:
    struct Column {
        FbxDataType mType;
        FbxString mName;
        FbxLayerElementArray mValues;
    };
    int mId;
    FbxArray<Column> mColumns;
};

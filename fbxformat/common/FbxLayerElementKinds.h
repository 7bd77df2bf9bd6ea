// What the FBX readers and writers of every version know alike about the
// layer element kinds: the fields each kind's block holds beyond the common
// ones, how to make an element of a kind, reach its index array and put it
// in its slot of a layer.
#pragma once

#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLayerElement.h"

namespace FbxLayerElementKinds {

// What a block holds besides the fields every element has.
enum class Data { eNone, eVector, eColor, eUV, eSmoothing, eBool, eDouble };
enum class Index { eNone, eWhenIndexed, eAlways, eWhenIndexToDirect };

struct Kind {
    int mType;
    const char* mDataField;  // for UV sets, "UV"
    Data mData;
    const char* mIndexField;
    Index mIndex;
    bool mNameAlways;        // else from version 101
    bool mReferenceApplied;  // else the element keeps the mode it was made with
};

// In the order the readers take the kinds (user data and the texture
// channels have their own readers).
inline constexpr Kind kKinds[] = {
    {FbxLayerElement::eMaterial, nullptr, Data::eNone, "Materials", Index::eAlways, false, true},
    {FbxLayerElement::eNormal, "Normals", Data::eVector, "NormalsIndex", Index::eWhenIndexed, false, true},
    {FbxLayerElement::eBinormal, "Binormals", Data::eVector, "BinormalsIndex", Index::eWhenIndexed, false, true},
    {FbxLayerElement::eTangent, "Tangents", Data::eVector, "TangentsIndex", Index::eWhenIndexed, false, true},
    {FbxLayerElement::eVertexColor, "Colors", Data::eColor, "ColorIndex", Index::eWhenIndexToDirect, false, true},
    {FbxLayerElement::ePolygonGroup, nullptr, Data::eNone, "PolygonGroup", Index::eAlways, false, true},
    {FbxLayerElement::eSmoothing, "Smoothing", Data::eSmoothing, nullptr, Index::eNone, false, false},
    {FbxLayerElement::eVisibility, "Visibility", Data::eBool, nullptr, Index::eNone, false, true},
    {FbxLayerElement::eEdgeCrease, "EdgeCrease", Data::eDouble, nullptr, Index::eNone, true, false},
    {FbxLayerElement::eVertexCrease, "VertexCrease", Data::eDouble, nullptr, Index::eNone, true, false},
    {FbxLayerElement::eHole, "Hole", Data::eBool, nullptr, Index::eNone, true, false},
};
inline constexpr Kind kUVKind{FbxLayerElement::eUV, "UV", Data::eUV, "UVIndex", Index::eWhenIndexToDirect, false, true};

// Whether a block of the kind holds its index field under a reference mode.
inline bool ReadsIndex(const Kind& pKind, int pReferenceMode) {
    return pKind.mIndex == Index::eAlways ||
           (pKind.mIndex == Index::eWhenIndexed && pReferenceMode != FbxLayerElement::eDirect) ||
           (pKind.mIndex == Index::eWhenIndexToDirect && pReferenceMode == FbxLayerElement::eIndexToDirect);
}

template <class E>
E& As(FbxLayerElement& pElement) {
    return static_cast<E&>(pElement);
}

// A new element of a kind kept by pOwner; null for user data, textures and
// unknown codes, which have creators of their own.
inline FbxLayerElement* CreateElement(int pType, FbxLayerContainer& pOwner) {
    switch (pType) {
        case FbxLayerElement::eNormal: return FbxLayerElementNormal::Create(&pOwner, "");
        case FbxLayerElement::eBinormal: return FbxLayerElementBinormal::Create(&pOwner, "");
        case FbxLayerElement::eTangent: return FbxLayerElementTangent::Create(&pOwner, "");
        case FbxLayerElement::eMaterial: return FbxLayerElementMaterial::Create(&pOwner, "");
        case FbxLayerElement::ePolygonGroup: return FbxLayerElementPolygonGroup::Create(&pOwner, "");
        case FbxLayerElement::eVertexColor: return FbxLayerElementVertexColor::Create(&pOwner, "");
        case FbxLayerElement::eSmoothing: return FbxLayerElementSmoothing::Create(&pOwner, "");
        case FbxLayerElement::eVisibility: return FbxLayerElementVisibility::Create(&pOwner, "");
        case FbxLayerElement::eHole: return FbxLayerElementHole::Create(&pOwner, "");
        case FbxLayerElement::eEdgeCrease: return FbxLayerElementCrease::Create(&pOwner, "", false);
        case FbxLayerElement::eVertexCrease: return FbxLayerElementCrease::Create(&pOwner, "", true);
        case FbxLayerElement::eUV: return FbxLayerElementUV::Create(&pOwner, "");
        default: return nullptr;
    }
}

// The index array of any element kind that has one (texture elements
// included: their type code is that of the first channel).
inline FbxLayerElementArrayTemplate<int>* IndexArrayOf(FbxLayerElement& pElement) {
    switch (pElement.GetType()) {
        case FbxLayerElement::eNormal: return &As<FbxLayerElementNormal>(pElement).GetIndexArray();
        case FbxLayerElement::eBinormal: return &As<FbxLayerElementBinormal>(pElement).GetIndexArray();
        case FbxLayerElement::eTangent: return &As<FbxLayerElementTangent>(pElement).GetIndexArray();
        case FbxLayerElement::eMaterial: return &As<FbxLayerElementMaterial>(pElement).GetIndexArray();
        case FbxLayerElement::ePolygonGroup: return &As<FbxLayerElementPolygonGroup>(pElement).GetIndexArray();
        case FbxLayerElement::eVertexColor: return &As<FbxLayerElementVertexColor>(pElement).GetIndexArray();
        case FbxLayerElement::eUV: return &As<FbxLayerElementUV>(pElement).GetIndexArray();
        case FbxLayerElement::eUserData: return &As<FbxLayerElementUserData>(pElement).GetIndexArray();
        case FbxLayerElement::eTextureDiffuse: return &As<FbxLayerElementTexture>(pElement).GetIndexArray();
        default: return nullptr;
    }
}

// Puts an element of one of the non-channel kinds in its slot of a layer.
inline void Install(FbxLayer& pLayer, FbxLayerElement* pElement) {
    switch (pElement->GetType()) {
        case FbxLayerElement::eNormal: pLayer.SetNormals(&As<FbxLayerElementNormal>(*pElement)); break;
        case FbxLayerElement::eBinormal: pLayer.SetBinormals(&As<FbxLayerElementBinormal>(*pElement)); break;
        case FbxLayerElement::eTangent: pLayer.SetTangents(&As<FbxLayerElementTangent>(*pElement)); break;
        case FbxLayerElement::eMaterial: pLayer.SetMaterials(&As<FbxLayerElementMaterial>(*pElement)); break;
        case FbxLayerElement::ePolygonGroup: pLayer.SetPolygonGroupElement(&As<FbxLayerElementPolygonGroup>(*pElement)); break;
        case FbxLayerElement::eVertexColor: pLayer.SetVertexColors(&As<FbxLayerElementVertexColor>(*pElement)); break;
        case FbxLayerElement::eSmoothing: pLayer.SetSmoothingElement(&As<FbxLayerElementSmoothing>(*pElement)); break;
        case FbxLayerElement::eEdgeCrease: pLayer.SetEdgeCreaseElement(&As<FbxLayerElementCrease>(*pElement)); break;
        case FbxLayerElement::eVertexCrease: pLayer.SetVertexCreaseElement(&As<FbxLayerElementCrease>(*pElement)); break;
        case FbxLayerElement::eHole: pLayer.SetHoleElement(&As<FbxLayerElementHole>(*pElement)); break;
        case FbxLayerElement::eUserData: pLayer.SetUserDataElement(&As<FbxLayerElementUserData>(*pElement)); break;
        case FbxLayerElement::eVisibility: pLayer.SetVisibilityElement(&As<FbxLayerElementVisibility>(*pElement)); break;
        default: break;
    }
}

}  // namespace FbxLayerElementKinds

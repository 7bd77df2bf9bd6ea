// Layer element exports: mapping and reference modes, direct and index
// arrays, typed array items, and the layers that hold the elements.
#include <algorithm>

#include "binding/Frame.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/shading/FbxSurfaceMaterial.h"

using namespace vx;

namespace {

using Element = This<FbxLayerElement>;
using Array = This<FbxLayerElementArray>;

// An item read goes through the kit's copy into a local of the export's own
// kind; out of range, the kit leaves zero bytes.
template <class T>
T ItemAt(const FbxLayerElementArray& pArray, int pIndex, T pLocal = T{}) {
    // The code belonging to T tells the array which kind of item the local can hold. If the copy
    // writes nothing, the starting value the caller gave is what comes back.
    pArray.CopyElementAt(pIndex, &pLocal, FbxLayerElementItem<T>::kCode);
    return pLocal;
}

// Colours leave through the kit's colour copy, which keeps each component in [0, 1].
FbxColor ClampedColor(FbxColor pColor) {
    // Covers all four components, alpha included: (1.5, -0.2, 0.5, 1) leaves as (1, 0, 0.5, 1).
    // The colour is a by-value copy, so the item in the array keeps its stored numbers.
    for (int i = 0; i < 4; ++i) pColor[i] = std::clamp(pColor[i], 0.0, 1.0);
    return pColor;
}

// Writes carry their own value-type code; the array refuses another.
template <class T>
int AddItem(FbxLayerElementArray& pArray, const T& pItem, EFbxType pCode) {
    // The array gets a bare address with a code, so the code must describe T truthfully: the
    // compiler can't check the pair. The int is the kit's own answer and goes back to the host.
    return pArray.Add(&pItem, pCode);
}
// The replacing form of the write above, with the index ahead of the item.
template <class T>
void SetItem(FbxLayerElementArray& pArray, int pIndex, const T& pItem, EFbxType pCode) {
    // Unlike adding, this hands back no result, so the host gets no sign from this export when the
    // array refuses the item.
    pArray.SetAt(pIndex, &pItem, pCode);
}

}  // namespace

// Both modes cross as plain integers and are cast back to the kit's enums on the way in, so the
// host's enum values must match the kit's.
VX_EXPORT(FbxLayerElement_GetMappingMode, R<int32_t>, a0->GetMappingMode(), Element);
VX_EXPORT(FbxLayerElement_SetMappingMode, RVoid, a0->SetMappingMode(static_cast<FbxLayerElement::EMappingMode>(a1)), Element,
          In<int32_t>);
VX_EXPORT(FbxLayerElement_GetReferenceMode, R<int32_t>, a0->GetReferenceMode(), Element);
VX_EXPORT(FbxLayerElement_SetReferenceMode, RVoid,
          a0->SetReferenceMode(static_cast<FbxLayerElement::EReferenceMode>(a1)), Element, In<int32_t>);

// Direct and index arrays of the typed elements
#define VX_ELEMENT_TEMPLATE(X, T)                                                                                        \
    VX_EXPORT(FbxLayerElementTemplate##X##_GetDirectArray, RAddr<FbxLayerElementArrayTemplate<T>>, &a0->GetDirectArray(), \
              This<FbxLayerElementTemplate<T>>);                                                                        \
    VX_EXPORT(FbxLayerElementTemplate##X##_GetIndexArray, RAddr<FbxLayerElementArrayTemplate<int>>, &a0->GetIndexArray(), \
              This<FbxLayerElementTemplate<T>>);
// The first argument becomes part of the export name and the second is the C++ item type. They
// differ for materials, whose items are pointers. Both arrays are given by address inside the
// element, and the index array holds int whatever the item type.
VX_ELEMENT_TEMPLATE(FbxVector4, FbxVector4)
VX_ELEMENT_TEMPLATE(FbxVector2, FbxVector2)
VX_ELEMENT_TEMPLATE(FbxColor, FbxColor)
VX_ELEMENT_TEMPLATE(FbxSurfaceMaterial, FbxSurfaceMaterial*)

// Arrays of any type
VX_EXPORT(new_FbxLayerElementArray, RAddr<FbxLayerElementArray>, new FbxLayerElementArray(static_cast<EFbxType>(a0)),
          In<int32_t>);
// Meant for arrays made by the export above. An array from GetDirectArray or GetIndexArray is part
// of its element and goes away with it.
VX_EXPORT(delete_FbxLayerElementArray, RVoid, delete a0, Array);
VX_EXPORT(FbxLayerElementArray_GetCount, R<int32_t>, a0->GetCount(), Array);
VX_EXPORT(FbxLayerElementArray_SetCount, RVoid, a0->SetCount(a1), Array, In<int32_t>);
// The overloads from here on differ in the item's type and in the code passed with it. The array
// must have been made with the same code for the item to be taken.
VX_EXPORT(FbxLayerElementArray_Add__SWIG_1, R<int32_t>, AddItem(*a0, a1, eFbxInt), Array, In<int32_t>);
// A colour is stored as four doubles under the same code as FbxVector4, so the code alone does not
// keep a colour out of a vector array or the other way round.
VX_EXPORT(FbxLayerElementArray_Add__SWIG_2, R<int32_t>, AddItem(*a0, a1, eFbxDouble4), Array, Pod<FbxColor>);
VX_EXPORT(FbxLayerElementArray_Add__SWIG_3, R<int32_t>, AddItem(*a0, a1, eFbxDouble2), Array, Pod<FbxVector2>);
VX_EXPORT(FbxLayerElementArray_Add__SWIG_4, R<int32_t>, AddItem(*a0, a1, eFbxDouble4), Array, Pod<FbxVector4>);
VX_EXPORT(FbxLayerElementArray_SetAt__SWIG_1, RVoid, SetItem(*a0, a1, a2, eFbxInt), Array, In<int32_t>, In<int32_t>);
// a1 is the index and a2 the colour. The colour is stored as given: clamping happens on the typed
// read below, so a component written as 1.5 reads back as 1.
VX_EXPORT(FbxLayerElementArray_SetAt__SWIG_2, RVoid, SetItem(*a0, a1, a2, eFbxDouble4), Array, In<int32_t>, Pod<FbxColor>);
VX_EXPORT(FbxLayerElementArray_SetAt__SWIG_3, RVoid, SetItem(*a0, a1, a2, eFbxDouble2), Array, In<int32_t>, Pod<FbxVector2>);
VX_EXPORT(FbxLayerElementArray_SetAt__SWIG_4, RVoid, SetItem(*a0, a1, a2, eFbxDouble4), Array, In<int32_t>, Pod<FbxVector4>);

// Typed arrays
#define VX_ARRAY_TEMPLATE(X, T, ReadKind, ReadBody)                                                                     \
    VX_EXPORT(new_FbxLayerElementArrayTemplate##X, RAddr<FbxLayerElementArrayTemplate<T>>,                             \
              new FbxLayerElementArrayTemplate<T>());                                                                  \
    VX_EXPORT(delete_FbxLayerElementArrayTemplate##X, RVoid, delete a0, This<FbxLayerElementArrayTemplate<T>>);         \
    VX_EXPORT(FbxLayerElementArrayTemplate##X##_GetAtUnchecked, ReadKind, ReadBody, This<FbxLayerElementArrayTemplate<T>>, \
              In<int32_t>);
// The starting value is spelled out so that the fourth component is 0 too, whatever the vector's
// default constructor sets. The colour entry starts from opaque white in the same way, and clamps
// its result. These starting values show only when the copy writes nothing.
VX_ARRAY_TEMPLATE(FbxVector4, FbxVector4, RPod<FbxVector4>, ItemAt<FbxVector4>(*a0, a1, FbxVector4(0, 0, 0, 0)))
VX_ARRAY_TEMPLATE(FbxVector2, FbxVector2, RPod<FbxVector2>, ItemAt<FbxVector2>(*a0, a1))
VX_ARRAY_TEMPLATE(FbxColor, FbxColor, RPod<FbxColor>, ClampedColor(ItemAt<FbxColor>(*a0, a1, FbxColor(1, 1, 1, 1))))
VX_ARRAY_TEMPLATE(FbxSurfaceMaterial, FbxSurfaceMaterial*, RHandle, ItemAt<FbxSurfaceMaterial*>(*a0, a1))
VX_ARRAY_TEMPLATE(Int, int, R<int32_t>, ItemAt<int>(*a0, a1))

// Layers
using Layer = This<FbxLayer>;
// The getters give the address of the element the layer holds, so changes made through it affect
// the layer itself.
VX_EXPORT(FbxLayer_GetNormals, RAddr<FbxLayerElementNormal>, a0->GetNormals(), Layer);
VX_EXPORT(FbxLayer_GetBinormals, RAddr<FbxLayerElementBinormal>, a0->GetBinormals(), Layer);
VX_EXPORT(FbxLayer_GetTangents, RAddr<FbxLayerElementTangent>, a0->GetTangents(), Layer);
VX_EXPORT(FbxLayer_GetMaterials, RAddr<FbxLayerElementMaterial>, a0->GetMaterials(), Layer);
VX_EXPORT(FbxLayer_GetVertexColors, RAddr<FbxLayerElementVertexColor>, a0->GetVertexColors(), Layer);
// A layer keeps its UV elements by texture type, and a1 picks the type. The form below asks for
// the diffuse one.
VX_EXPORT(FbxLayer_GetUVs__SWIG_0, RAddr<FbxLayerElementUV>, a0->GetUVs(a1), Layer, In<int32_t>);
VX_EXPORT(FbxLayer_GetUVs__SWIG_1, RAddr<FbxLayerElementUV>, a0->GetUVs(FbxLayerElement::eTextureDiffuse), Layer);
// The setters install an existing element by address. This is the step that follows the Create
// exports for single elements, which leave their element on no layer.
VX_EXPORT(FbxLayer_SetNormals, RVoid, a0->SetNormals(a1), Layer, Addr<FbxLayerElementNormal>);
VX_EXPORT(FbxLayer_SetBinormals, RVoid, a0->SetBinormals(a1), Layer, Addr<FbxLayerElementBinormal>);
VX_EXPORT(FbxLayer_SetTangents, RVoid, a0->SetTangents(a1), Layer, Addr<FbxLayerElementTangent>);
VX_EXPORT(FbxLayer_SetMaterials, RVoid, a0->SetMaterials(a1), Layer, Addr<FbxLayerElementMaterial>);
VX_EXPORT(FbxLayer_SetVertexColors, RVoid, a0->SetVertexColors(a1), Layer, Addr<FbxLayerElementVertexColor>);
// The texture type comes after the element here, while the getter takes it as its only argument.
VX_EXPORT(FbxLayer_SetUVs__SWIG_0, RVoid, a0->SetUVs(a1, a2), Layer, Addr<FbxLayerElementUV>, In<int32_t>);
// Must use the same default type as the short getter above, or an element set by one would not be
// found by the other.
VX_EXPORT(FbxLayer_SetUVs__SWIG_1, RVoid, a0->SetUVs(a1, FbxLayerElement::eTextureDiffuse), Layer,
          Addr<FbxLayerElementUV>);

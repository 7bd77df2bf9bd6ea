// Property exports: creation, destruction, names, flags, typed values and
// connections of FbxProperty values (host copies or members of objects).
#include <algorithm>

#include "binding/Frame.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"

using namespace vx;

using Prop = This<FbxProperty>;
using PropRef = CRef<FbxProperty>;
using TypeRef = CRef<FbxDataType>;
using pObject = Handle<FbxObject>::As<"pObject">;
using NewProperty = RCopy<FbxProperty>;
using Flags = FbxPropertyFlags::EFlags;
using InheritType = FbxPropertyFlags::EInheritType;

namespace {

// The was-found output is an int32 that starts 0; a found child sets its
// first byte. A null address takes no output.
template <class Parent>
FbxProperty CreateReporting(const Parent& pParent, const FbxDataType& pType, const char* pName, const char* pLabel,
                            bool pCheckForDup, int32_t* pWasFound) {
    // Clears all four bytes before the kit runs, because the later write touches one byte. A host
    // variable holding 77 thus reads 0 when no child was found.
    if (pWasFound) *pWasFound = 0;
    // The kit reports through a bool while the host owns an int32. The local keeps the two layouts
    // apart and also gives the kit a valid address when the host passed null.
    bool found = false;
    FbxProperty made = FbxProperty::Create(pParent, pType, pName, pLabel, pCheckForDup, &found);
    // On a little-endian machine the bytes become 01 00 00 00, so the host reads 1 whether it
    // looks at one byte or at the whole int32. That holds because the other three were zeroed
    // above.
    if (pWasFound && found) reinterpret_cast<unsigned char*>(pWasFound)[0] = 1;
    return made;
}

// A read into a buffer of the code's layout; a refused read leaves the preset.
template <class T>
T Read(const FbxProperty& pProperty, EFbxType pType, T pPreset = T{}) {
    // The preset doubles as the output buffer. T and pType must describe the same layout, such as
    // int32_t with eFbxInt; nothing here checks the pair, and a wider code than T would write past
    // the buffer.
    pProperty.Get(&pPreset, pType);
    // The caller cannot tell a refused read from a stored value equal to the preset: for an
    // int32_t both give 0.
    return pPreset;
}

// Reads the flag as a raw byte and compares it with 0, so a stored 2 still counts as true. Loading
// such a byte straight into a bool would be undefined. A refused read gives false.
bool ReadBool(const FbxProperty& pProperty) { return Read<uint8_t>(pProperty, eFbxBool) != 0; }

// Returns a colour whose four channels lie within 0 to 1, working on a local copy so that the
// stored property keeps its value.
FbxColor ReadColor(const FbxProperty& pProperty) {
    // T is deduced from the preset, so FbxColor has to have the layout of four doubles. A refused
    // read yields 1 in each channel, not the zero default of the number reads.
    FbxColor color = Read(pProperty, eFbxDouble4, FbxColor(1.0, 1.0, 1.0, 1.0));
    // For example 1.7 becomes 1.0, -0.2 becomes 0.0 and 0.5 stays. Intensities above 1 are
    // therefore lost on this path; a colour written with a channel of 2.0 reads back as 1.0.
    for (int i = 0; i < 4; ++i) color[i] = std::clamp(color[i], 0.0, 1.0);
    return color;
}

FbxString ReadString(const FbxProperty& pProperty) { return Read<FbxString>(pProperty, eFbxString); }

}  // namespace

// Creation
VX_EXPORT(FbxProperty_Create__SWIG_0, NewProperty, CreateReporting(a0, a1, a2, a3, a4, a5), PropRef, TypeRef, Text, Text, Bool,
          Addr<int32_t>);
// Without a was-found output there is nothing to translate, so the kit is called directly. A
// caller that needs to know whether the child already existed must use the form above.
VX_EXPORT(FbxProperty_Create__SWIG_1, NewProperty, FbxProperty::Create(a0, a1, a2, a3, a4), PropRef, TypeRef, Text, Text, Bool);
// The duplicate check is fixed at true here and in the next form; turning it off takes one of the
// longer forms.
VX_EXPORT(FbxProperty_Create__SWIG_2, NewProperty, FbxProperty::Create(a0, a1, a2, a3, true), PropRef, TypeRef, Text, Text);
VX_EXPORT(FbxProperty_Create__SWIG_3, NewProperty, FbxProperty::Create(a0, a1, a2, "", true), PropRef, TypeRef, Text);
// The helper is a template on the parent, so it serves this object parent as well as the property
// parent above. Forms 4 to 7 repeat 0 to 3 in the same order with an object as a0.
VX_EXPORT(FbxProperty_Create__SWIG_4, NewProperty, CreateReporting(a0, a1, a2, a3, a4, a5), pObject, TypeRef, Text, Text, Bool,
          Addr<int32_t>);
VX_EXPORT(FbxProperty_Create__SWIG_5, NewProperty, FbxProperty::Create(a0, a1, a2, a3, a4), pObject, TypeRef, Text, Text, Bool);
VX_EXPORT(FbxProperty_Create__SWIG_6, NewProperty, FbxProperty::Create(a0, a1, a2, a3, true), pObject, TypeRef, Text, Text);
VX_EXPORT(FbxProperty_Create__SWIG_7, NewProperty, FbxProperty::Create(a0, a1, a2, "", true), pObject, TypeRef, Text);

// Destruction
VX_EXPORT(FbxProperty_Destroy, RVoid, a0->Destroy(), Prop);
// The three calls act on the property behind a0 and do not delete the host's FbxProperty value
// itself. Afterwards that value may refer to nothing; FbxProperty_IsValid tells.
VX_EXPORT(FbxProperty_DestroyRecursively, RVoid, a0->DestroyRecursively(), Prop);
VX_EXPORT(FbxProperty_DestroyChildren, RVoid, a0->DestroyChildren(), Prop);

// Names, labels, type and identity
VX_EXPORT(FbxProperty_GetName, RText, a0->GetName(), Prop);
VX_EXPORT(FbxProperty_GetHierarchicalName, RText, a0->GetHierarchicalName(), Prop);
VX_EXPORT(FbxProperty_GetLabel__SWIG_0, RText, a0->GetLabel(a1), Prop, Bool);
// The fixed true asks for the name in place of an empty label. Use the longer form with false to
// see that a label is really empty.
VX_EXPORT(FbxProperty_GetLabel__SWIG_1, RText, a0->GetLabel(true), Prop);
VX_EXPORT(FbxProperty_SetLabel, RVoid, a0->SetLabel(FbxString(a1)), Prop, NullString);
VX_EXPORT(FbxProperty_GetPropertyDataType, RCopy<FbxDataType>, a0->GetPropertyDataType(), Prop);
VX_EXPORT(FbxProperty_GetFbxObject, RHandle, a0->GetFbxObject(), Prop);
VX_EXPORT(FbxProperty_IsValid, RBool, a0->IsValid(), Prop);
// Prop supplies a pointer and PropRef a reference, so a0 is dereferenced to compare two properties
// and not an address.
VX_EXPORT(FbxProperty__equals, RBool, *a0 == a1, Prop, PropRef);

// Flags
VX_EXPORT(FbxProperty_GetFlags, R<int32_t>, static_cast<int32_t>(a0->GetFlags()), Prop);
// The host's number is cast to the enum as it is; a number outside the enum is not rejected on
// this line.
VX_EXPORT(FbxProperty_GetFlag, RBool, a0->GetFlag(static_cast<Flags>(a1)), Prop, In<int32_t>);
VX_EXPORT(FbxProperty_ModifyFlag, RVoid, a0->ModifyFlag(static_cast<Flags>(a1), a2), Prop, In<int32_t>, Bool);
VX_EXPORT(FbxProperty_GetFlagInheritType, R<int32_t>, static_cast<int32_t>(a0->GetFlagInheritType(static_cast<Flags>(a1))), Prop,
          In<int32_t>);
// Both numbers arrive as int32, so a host that swaps them gets no type error. The flag comes
// first, then the inherit type.
VX_EXPORT(FbxProperty_SetFlagInheritType, RBool, a0->SetFlagInheritType(static_cast<Flags>(a1), static_cast<InheritType>(a2)),
          Prop, In<int32_t>, In<int32_t>);
VX_EXPORT(FbxProperty_ModifiedFlag, RBool, a0->ModifiedFlag(static_cast<Flags>(a1)), Prop, In<int32_t>);

// Values
VX_EXPORT(FbxProperty_GetBool, RBool, ReadBool(*a0), Prop);
// The code names the layout of the receiving buffer, not the property's own type. It has to change
// together with the template argument, as the neighbouring reads show.
VX_EXPORT(FbxProperty_GetInt, R<int32_t>, Read<int32_t>(*a0, eFbxInt), Prop);
VX_EXPORT(FbxProperty_GetFloat, R<float>, Read<float>(*a0, eFbxFloat), Prop);
VX_EXPORT(FbxProperty_GetDouble, R<double>, Read<double>(*a0, eFbxDouble), Prop);
VX_EXPORT(FbxProperty_GetFbxDouble3, RPod<FbxDouble3>, Read<FbxDouble3>(*a0, eFbxDouble3), Prop);
VX_EXPORT(FbxProperty_GetFbxColor, RPod<FbxColor>, ReadColor(*a0), Prop);
VX_EXPORT(FbxProperty_GetString, RText, ReadString(*a0), Prop);
// The kit reads the value through an untyped address, so the type code must match a1: four doubles
// for FbxColor here, one float in the next export.
VX_EXPORT(FbxProperty_Set__SWIG_1, RBool, a0->Set(&a1, eFbxDouble4, true), Prop, Pod<FbxColor>);
VX_EXPORT(FbxProperty_Set__SWIG_2, RBool, a0->Set(&a1, eFbxFloat, true), Prop, In<float>);
// Text goes in as an FbxString object, without an address and type code; the temporary lasts for
// the length of the call.
VX_EXPORT(FbxProperty_Set__SWIG_3, RBool, a0->Set(FbxString(a1), true), Prop, NullString);

// Connections with objects
VX_EXPORT(FbxProperty_ConnectSrcObject__SWIG_0, RBool, a0->ConnectSrcObject(a1, a2), Prop, pObject, In<int32_t>);
// A connection type of 0 is filled in, as in the object exports.
VX_EXPORT(FbxProperty_ConnectSrcObject__SWIG_1, RBool, a0->ConnectSrcObject(a1, 0), Prop, pObject);
VX_EXPORT(FbxProperty_ConnectDstObject__SWIG_0, RBool, a0->ConnectDstObject(a1, a2), Prop, pObject, In<int32_t>);
VX_EXPORT(FbxProperty_ConnectDstObject__SWIG_1, RBool, a0->ConnectDstObject(a1, 0), Prop, pObject);
VX_EXPORT(FbxProperty_IsConnectedSrcObject, RBool, a0->IsConnectedSrcObject(a1), Prop, pObject);
VX_EXPORT(FbxProperty_IsConnectedDstObject, RBool, a0->IsConnectedDstObject(a1), Prop, pObject);
VX_EXPORT(FbxProperty_DisconnectSrcObject, RBool, a0->DisconnectSrcObject(a1), Prop, pObject);
VX_EXPORT(FbxProperty_DisconnectDstObject, RBool, a0->DisconnectDstObject(a1), Prop, pObject);
VX_EXPORT(FbxProperty_DisconnectAllSrcObject, RBool, a0->DisconnectAllSrcObject(), Prop);
VX_EXPORT(FbxProperty_DisconnectAllDstObject, RBool, a0->DisconnectAllDstObject(), Prop);
VX_EXPORT(FbxProperty_GetSrcObjectCount, R<int32_t>, a0->GetSrcObjectCount(), Prop);
VX_EXPORT(FbxProperty_GetDstObjectCount, R<int32_t>, a0->GetDstObjectCount(), Prop);
VX_EXPORT(FbxProperty_GetSrcObject__SWIG_0, RHandle, a0->GetSrcObject(a1), Prop, In<int32_t>);
// Equals the indexed form with 0; test the count first when there may be no connection.
VX_EXPORT(FbxProperty_GetSrcObject__SWIG_1, RHandle, a0->GetSrcObject(0), Prop);
VX_EXPORT(FbxProperty_GetDstObject__SWIG_0, RHandle, a0->GetDstObject(a1), Prop, In<int32_t>);
VX_EXPORT(FbxProperty_GetDstObject__SWIG_1, RHandle, a0->GetDstObject(0), Prop);
// These two searches have no shorter form, so the host must always pass the start index, 0 for a
// search from the beginning.
VX_EXPORT(FbxProperty_FindSrcObjectInternal, RHandle, a0->FindSrcObject(a1, a2), Prop, Text, In<int32_t>);
VX_EXPORT(FbxProperty_FindDstObjectInternal, RHandle, a0->FindDstObject(a1, a2), Prop, Text, In<int32_t>);

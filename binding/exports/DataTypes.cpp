// Data types, the kit's global data types, and status objects.
#include "binding/Frame.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxStatus.h"

using namespace vx;

using Type = This<FbxDataType>;
using TypeRef = CRef<FbxDataType>;
using Status = This<FbxStatus>;

// The expression in an export sees its arguments as a0, a1 and so on, in the order of the kinds
// listed after it. Here a0 is the data type being asked.
VX_EXPORT(FbxDataType_GetName, RText, a0->GetName(), Type);
VX_EXPORT(FbxDataType_GetNameForIO, RText, a0->GetNameForIO(), Type);
VX_EXPORT(FbxDataType_ToEnum, R<int32_t>, static_cast<int32_t>(a0->ToEnum()), Type);
VX_EXPORT(FbxDataType_Valid, RBool, a0->Valid(), Type);
VX_EXPORT(FbxDataType_Is, RBool, a0->Is(a1), Type, TypeRef);
VX_EXPORT(FbxDataType__equals, RBool, *a0 == a1, Type, TypeRef);
VX_EXPORT(new_FbxDataType__SWIG_0, RCopy<FbxDataType>, FbxDataType());
VX_EXPORT(new_FbxDataType__SWIG_1, RCopy<FbxDataType>, a0, TypeRef);
// A name with a type code, which arrives as a plain integer. The next overload takes an existing
// data type where this one takes the code.
VX_EXPORT(new_FbxDataType__SWIG_2, RCopy<FbxDataType>, FbxDataType(a0, static_cast<EFbxType>(a1)), Text, In<int32_t>);
VX_EXPORT(new_FbxDataType__SWIG_3, RCopy<FbxDataType>, FbxDataType(a0, a1), Text, TypeRef);
VX_EXPORT(new_FbxDataType__SWIG_4, RCopy<FbxDataType>, FbxDataTypeFromEnum(static_cast<EFbxType>(a0)), In<int32_t>);
VX_EXPORT(delete_FbxDataType, RVoid, delete a0, Type);

// Run once per entry of the kit's list: an entry Foo would give the export FbxFooDT_get, returning
// &FbxFooDT. The result is the address of the global itself, not a copy, so it must not go to
// delete_FbxDataType.
#define VX_DATA_TYPE_GLOBAL(Name) VX_EXPORT(Fbx##Name##DT_get, RAddr<FbxDataType>, &Fbx##Name##DT);
FBXKIT_DATA_TYPES(VX_DATA_TYPE_GLOBAL)

VX_EXPORT(FbxStatus_GetCode, R<int32_t>, static_cast<int32_t>(a0->GetCode()), Status);
VX_EXPORT(FbxStatus_Error, RBool, a0->Error(), Status);
VX_EXPORT(FbxStatus_GetErrorString, RText, a0->GetErrorString(), Status);
VX_EXPORT(FbxStatus_Clear, RVoid, a0->Clear(), Status);
VX_EXPORT(FbxStatus_SetCode__SWIG_0, RVoid, a0->SetCode(a1), Status, In<int32_t>);
// The message is the status text as it is: never a format.
VX_EXPORT(FbxStatus_SetCode__SWIG_1, RVoid, a0->SetCode(a1, "%s", a2 ? a2 : ""), Status, In<int32_t>, Text);
VX_EXPORT(FbxStatus__equals, RBool, *a0 == a1, Status, CRef<FbxStatus>);
VX_EXPORT(new_FbxStatus__SWIG_0, RCopy<FbxStatus>, FbxStatus());
VX_EXPORT(new_FbxStatus__SWIG_1, RCopy<FbxStatus>, FbxStatus(static_cast<FbxStatus::EStatusCode>(a0)), In<int32_t>);
VX_EXPORT(new_FbxStatus__SWIG_2, RCopy<FbxStatus>, a0, CRef<FbxStatus>);
// For statuses made by the new_FbxStatus exports. A status reached through FbxIOBase_GetStatus is
// handed out by address and is not the host's to delete.
VX_EXPORT(delete_FbxStatus, RVoid, delete a0, Status);

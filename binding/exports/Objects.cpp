// Generic object exports: creation, names, selection, destruction,
// connections, property look-ups and implementations.
#include "binding/Frame.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pObject = Handle<FbxObject>::As<"pObject">;
using pImplementation = Handle<FbxImplementation>::As<"pImplementation">;
using Obj = Self<FbxObject>;
using NewProperty = RCopy<FbxProperty>;

// An entry lists the exported name, how the result goes back, the expression to run, then the
// kinds of the arguments. The expression sees those arguments as a0, a1 and so on, so reordering
// the kinds means renumbering the expression.
VX_EXPORT(FbxManager_Create, RHandle, FbxManager::Create());
VX_EXPORT(FbxManager_Destroy, RVoid, a0->Destroy(), Self<FbxManager>);

// Both creators share the text FbxObject::Create(a0, a1); the kind of a0 alone picks the C++
// overload. With pManager it is the manager overload, with pContainer the one that takes an
// object, so swapping the kinds would swap the calls without a compile error.
VX_EXPORT(FbxObject_Create__SWIG_0, RHandle, FbxObject::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxObject_Create__SWIG_1, RHandle, FbxObject::Create(a0, a1), pContainer, Text);

// Names and selection
VX_EXPORT(FbxObject_GetName, RText, a0->GetName(), Obj);
VX_EXPORT(FbxObject_SetName, RVoid, a0->SetName(a1), Obj, Text);
VX_EXPORT(FbxObject_GetInitialName, RText, a0->GetInitialName(), Obj);
VX_EXPORT(FbxObject_SetInitialName, RVoid, a0->SetInitialName(a1), Obj, Text);
VX_EXPORT(FbxObject_GetNameSpaceOnly, RText, a0->GetNameSpaceOnly(), Obj);
VX_EXPORT(FbxObject_GetNameWithoutNameSpacePrefix, RText, a0->GetNameWithoutNameSpacePrefix(), Obj);
// The kit call takes an FbxString, so the incoming text is wrapped in a temporary. It lives until
// the call returns, which means the kit must copy whatever it wants to keep.
VX_EXPORT(FbxObject_SetNameSpace, RVoid, a0->SetNameSpace(FbxString(a1)), Obj, NullString);
// StripPrefix is called on the class, so no object is passed and a0 is the text itself.
VX_EXPORT(FbxObject_StripPrefix, RText, FbxObject::StripPrefix(a0), Text);
VX_EXPORT(FbxObject_GetSelected, RBool, a0->GetSelected(), Obj);
VX_EXPORT(FbxObject_SetSelected, RVoid, a0->SetSelected(a1), Obj, Bool);
VX_EXPORT(FbxObject_Destroy__SWIG_0, RVoid, a0->Destroy(a1), Obj, Bool);
// A plain exported function has no default arguments, so each shorter overload spells the missing
// value out. Destroy(obj) equals Destroy(obj, false); changing a default in the kit header does
// not change the literal here.
VX_EXPORT(FbxObject_Destroy__SWIG_1, RVoid, a0->Destroy(false), Obj);
VX_EXPORT(FbxObject_GetFbxManager, RHandle, a0->GetFbxManager(), Obj);
// A scene is an object at the same address (single inheritance).
VX_EXPORT(FbxObject_GetScene, RHandle, reinterpret_cast<FbxObject*>(a0->GetScene()), Obj);

// Connections with objects
VX_EXPORT(FbxObject_ConnectSrcObject__SWIG_0, RBool, a0->ConnectSrcObject(a1, a2), Obj, pObject, In<int32_t>);
// The connection type is fixed at 0, so this call equals the three-argument form with 0 as its
// last argument. The destination variant below does the same.
VX_EXPORT(FbxObject_ConnectSrcObject__SWIG_1, RBool, a0->ConnectSrcObject(a1, 0), Obj, pObject);
VX_EXPORT(FbxObject_ConnectDstObject__SWIG_0, RBool, a0->ConnectDstObject(a1, a2), Obj, pObject, In<int32_t>);
VX_EXPORT(FbxObject_ConnectDstObject__SWIG_1, RBool, a0->ConnectDstObject(a1, 0), Obj, pObject);
VX_EXPORT(FbxObject_DisconnectSrcObject, RBool, a0->DisconnectSrcObject(a1), Obj, pObject);
VX_EXPORT(FbxObject_DisconnectDstObject, RBool, a0->DisconnectDstObject(a1), Obj, pObject);
// A query about one given pair: it takes the same two objects as the connect and disconnect
// exports and alters nothing itself.
VX_EXPORT(FbxObject_IsConnectedSrcObject, RBool, a0->IsConnectedSrcObject(a1), Obj, pObject);
VX_EXPORT(FbxObject_IsConnectedDstObject, RBool, a0->IsConnectedDstObject(a1), Obj, pObject);
// The count bounds the index for GetSrcObject: with a count of 3 the indices run 0, 1, 2.
// Connecting or disconnecting during such a walk can shift them, so read the count again
// afterwards.
VX_EXPORT(FbxObject_GetSrcObjectCount, R<int32_t>, a0->GetSrcObjectCount(), Obj);
VX_EXPORT(FbxObject_GetDstObjectCount, R<int32_t>, a0->GetDstObjectCount(), Obj);
VX_EXPORT(FbxObject_GetSrcObject__SWIG_0, RHandle, a0->GetSrcObject(a1), Obj, In<int32_t>);
// Shorthand for index 0. Check the count first when the object may have no source.
VX_EXPORT(FbxObject_GetSrcObject__SWIG_1, RHandle, a0->GetSrcObject(0), Obj);
VX_EXPORT(FbxObject_GetDstObject__SWIG_0, RHandle, a0->GetDstObject(a1), Obj, In<int32_t>);
VX_EXPORT(FbxObject_GetDstObject__SWIG_1, RHandle, a0->GetDstObject(0), Obj);
// The integer is the index where the search starts, not a connection type as in ConnectSrcObject.
// The shorter form starts at 0; passing a later index lets a caller go on past an earlier match.
VX_EXPORT(FbxObject_FindSrcObject__SWIG_0, RHandle, a0->FindSrcObject(a1, a2), Obj, Text, In<int32_t>);
VX_EXPORT(FbxObject_FindSrcObject__SWIG_1, RHandle, a0->FindSrcObject(a1, 0), Obj, Text);
VX_EXPORT(FbxObject_FindDstObject__SWIG_0, RHandle, a0->FindDstObject(a1, a2), Obj, Text, In<int32_t>);
VX_EXPORT(FbxObject_FindDstObject__SWIG_1, RHandle, a0->FindDstObject(a1, 0), Obj, Text);

// Connections with properties
VX_EXPORT(FbxObject_ConnectSrcProperty, RBool, a0->ConnectSrcProperty(a1), Obj, CRef<FbxProperty>);
// Properties arrive as references to existing FbxProperty values, whereas objects arrive as
// pointers through a handle kind. The two argument kinds are therefore not interchangeable.
VX_EXPORT(FbxObject_ConnectDstProperty, RBool, a0->ConnectDstProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_DisconnectSrcProperty, RBool, a0->DisconnectSrcProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_DisconnectDstProperty, RBool, a0->DisconnectDstProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_IsConnectedSrcProperty, RBool, a0->IsConnectedSrcProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_IsConnectedDstProperty, RBool, a0->IsConnectedDstProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_GetSrcPropertyCount, R<int32_t>, a0->GetSrcPropertyCount(), Obj);
VX_EXPORT(FbxObject_GetDstPropertyCount, R<int32_t>, a0->GetDstPropertyCount(), Obj);
// The kit returns the property by value, and that temporary ends with the call. NewProperty hands
// the host a copy of its own instead of an address that would dangle.
VX_EXPORT(FbxObject_GetSrcProperty__SWIG_0, NewProperty, a0->GetSrcProperty(a1), Obj, In<int32_t>);
VX_EXPORT(FbxObject_GetSrcProperty__SWIG_1, NewProperty, a0->GetSrcProperty(0), Obj);
VX_EXPORT(FbxObject_GetDstProperty__SWIG_0, NewProperty, a0->GetDstProperty(a1), Obj, In<int32_t>);
VX_EXPORT(FbxObject_GetDstProperty__SWIG_1, NewProperty, a0->GetDstProperty(0), Obj);
VX_EXPORT(FbxObject_FindSrcProperty__SWIG_0, NewProperty, a0->FindSrcProperty(a1, a2), Obj, Text, In<int32_t>);
VX_EXPORT(FbxObject_FindSrcProperty__SWIG_1, NewProperty, a0->FindSrcProperty(a1, 0), Obj, Text);
VX_EXPORT(FbxObject_FindDstProperty__SWIG_0, NewProperty, a0->FindDstProperty(a1, a2), Obj, Text, In<int32_t>);
VX_EXPORT(FbxObject_FindDstProperty__SWIG_1, NewProperty, a0->FindDstProperty(a1, 0), Obj, Text);

// Property look-up and walk
VX_EXPORT(FbxObject_FindProperty__SWIG_0, NewProperty, a0->FindProperty(a1, a2), Obj, Text, Bool);
// The fixed true asks for a case-sensitive match, so "size" does not find "Size" unless the caller
// uses the longer form with false.
VX_EXPORT(FbxObject_FindProperty__SWIG_1, NewProperty, a0->FindProperty(a1, true), Obj, Text);
// The data type takes the third slot, which moves the case flag from a2 to a3. Forms 0 and 1
// search by name alone, 2 and 3 by name and type; the odd-numbered ones fix the flag at true.
VX_EXPORT(FbxObject_FindProperty__SWIG_2, NewProperty, a0->FindProperty(a1, a2, a3), Obj, Text, CRef<FbxDataType>, Bool);
VX_EXPORT(FbxObject_FindProperty__SWIG_3, NewProperty, a0->FindProperty(a1, a2, true), Obj, Text, CRef<FbxDataType>);
// The same four shapes as FindProperty, but the name is a path through nested properties and not a
// single name.
VX_EXPORT(FbxObject_FindPropertyHierarchical__SWIG_0, NewProperty, a0->FindPropertyHierarchical(a1, a2), Obj, Text, Bool);
VX_EXPORT(FbxObject_FindPropertyHierarchical__SWIG_1, NewProperty, a0->FindPropertyHierarchical(a1, true), Obj, Text);
VX_EXPORT(FbxObject_FindPropertyHierarchical__SWIG_2, NewProperty, a0->FindPropertyHierarchical(a1, a2, a3), Obj, Text,
          CRef<FbxDataType>, Bool);
VX_EXPORT(FbxObject_FindPropertyHierarchical__SWIG_3, NewProperty, a0->FindPropertyHierarchical(a1, a2, true), Obj, Text,
          CRef<FbxDataType>);
VX_EXPORT(FbxObject_GetFirstProperty, NewProperty, a0->GetFirstProperty(), Obj);
// Continues the walk begun by GetFirstProperty: pass the last property in and stop once
// FbxProperty_IsValid reports false on the result. The property passed in must still be alive, so
// do not release or destroy it before this call.
VX_EXPORT(FbxObject_GetNextProperty, NewProperty, a0->GetNextProperty(a1), Obj, CRef<FbxProperty>);
VX_EXPORT(FbxObject_GetClassRootProperty, NewProperty, a0->GetClassRootProperty(), Obj);

// Implementations
VX_EXPORT(FbxObject_AddImplementation, RBool, a0->AddImplementation(a1), Obj, pImplementation);
// Adding, removing and choosing the default report their outcome through the returned flag alone,
// so a caller that ignores it will not notice a refusal.
VX_EXPORT(FbxObject_RemoveImplementation, RBool, a0->RemoveImplementation(a1), Obj, pImplementation);
VX_EXPORT(FbxObject_SetDefaultImplementation, RBool, a0->SetDefaultImplementation(a1), Obj, pImplementation);
VX_EXPORT(FbxObject_GetDefaultImplementation, RHandle, a0->GetDefaultImplementation(), Obj);
VX_EXPORT(FbxObject_HasDefaultImplementation, RBool, a0->HasDefaultImplementation(), Obj);

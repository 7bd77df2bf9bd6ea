// Generic object exports: creation, naming, destruction.
#include "binding/Frame.h"
#include "kit/FbxManager.h"
#include "kit/FbxObject.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;

VX_EXPORT(FbxManager_Create, RHandle, FbxManager::Create());
VX_EXPORT(FbxManager_Destroy, RVoid, a0->Destroy(), Self<FbxManager>);

VX_EXPORT(FbxObject_Create__SWIG_0, RHandle, FbxObject::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxObject_Create__SWIG_1, RHandle, FbxObject::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxObject_GetName, RText, a0->GetName(), Self<FbxObject>);
VX_EXPORT(FbxObject_SetName, RVoid, a0->SetName(a1), Self<FbxObject>, Text);
VX_EXPORT(FbxObject_GetInitialName, RText, a0->GetInitialName(), Self<FbxObject>);
VX_EXPORT(FbxObject_Destroy__SWIG_0, RVoid, a0->Destroy(a1), Self<FbxObject>, Bool);
VX_EXPORT(FbxObject_Destroy__SWIG_1, RVoid, a0->Destroy(false), Self<FbxObject>);

// Constraint exports: the common members and the aim, parent, position,
// rotation and scale kinds.
#include "binding/Frame.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxManager.h"

using namespace vx;

namespace {
using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pObject = Handle<FbxObject>::As<"pObject">;
using Constraint = Self<FbxConstraint>;
using Parent = Self<FbxConstraintParent>;
}  // namespace

// Create is static and belongs to each class, so every kind needs its own pair of exports.
// VX_CREATORS(FbxConstraintAim), for example, makes FbxConstraintAim_Create__SWIG_0 for a manager
// and FbxConstraintAim_Create__SWIG_1 for a container object. The class name becomes part of the
// exported name, so renaming a class here also changes what the host must import.
#define VX_CREATORS(Class)                                                             \
    VX_EXPORT(Class##_Create__SWIG_0, RHandle, Class::Create(a0, a1), pManager, Text); \
    VX_EXPORT(Class##_Create__SWIG_1, RHandle, Class::Create(a0, a1), pContainer, Text);
// The list includes the common base FbxConstraint as well as the five concrete kinds.
VX_CREATORS(FbxConstraint)
VX_CREATORS(FbxConstraintAim)
VX_CREATORS(FbxConstraintParent)
VX_CREATORS(FbxConstraintPosition)
VX_CREATORS(FbxConstraintRotation)
VX_CREATORS(FbxConstraintScale)
#undef VX_CREATORS

// Property members: the member's address inside the object.
#define VX_MEMBER(Class, Member) \
    VX_EXPORT(Class##_##Member##_get, RAddr<FbxProperty>, static_cast<FbxProperty*>(&a0->Member), Self<Class>);

// The members every kind shares.
#define VX_KIND(Class)                                                                                              \
    VX_EXPORT(Class##_AddConstraintSource__SWIG_0, RVoid, a0->AddConstraintSource(a1, a2), Self<Class>, pObject, \
              In<double>);                                                                                          \
    VX_EXPORT(Class##_AddConstraintSource__SWIG_1, RVoid, a0->AddConstraintSource(a1), Self<Class>, pObject);      \
    VX_EXPORT(Class##_SetConstrainedObject, RVoid, a0->SetConstrainedObject(a1), Self<Class>, pObject);

// ---------------------------------------------------------------- base

VX_EXPORT(FbxConstraint_GetConstraintType, R<int32_t>, static_cast<int32_t>(a0->GetConstraintType()), Constraint);
// Reads the object set by SetConstrainedObject; the getter is exported once on the base, while the
// setter is exported for each kind.
VX_EXPORT(FbxConstraint_GetConstrainedObject, RHandle, a0->GetConstrainedObject(), Constraint);
// The count gives the range for the next export: with 3 sources, the valid indices are 0, 1 and 2.
VX_EXPORT(FbxConstraint_GetConstraintSourceCount, R<int32_t>, a0->GetConstraintSourceCount(), Constraint);
VX_EXPORT(FbxConstraint_GetConstraintSource, RHandle, a0->GetConstraintSource(a1), Constraint, In<int32_t>);
// The weight is looked up by source object and not by index. To list all weights, the host first
// gets each source with GetConstraintSource and then passes that object here.
VX_EXPORT(FbxConstraint_GetSourceWeight, R<double>, a0->GetSourceWeight(a1), Constraint, pObject);
// The cast to FbxProperty gives members of different property types one common result type and is
// checked at compile time. The address lies inside the constraint, so the host may use it only
// while the constraint exists.
VX_MEMBER(FbxConstraint, Active)
VX_MEMBER(FbxConstraint, Lock)
VX_MEMBER(FbxConstraint, Weight)

// ---------------------------------------------------------------- aim

VX_KIND(FbxConstraintAim)
VX_EXPORT(FbxConstraintAim_SetWorldUpObject, RVoid, a0->SetWorldUpObject(a1), Self<FbxConstraintAim>, pObject);
// The up object is a reference to another scene object and so travels as a handle, while the
// vectors and switches below are properties exposed by address.
VX_EXPORT(FbxConstraintAim_GetWorldUpObject, RHandle, a0->GetWorldUpObject(), Self<FbxConstraintAim>);
VX_MEMBER(FbxConstraintAim, AimVector)
VX_MEMBER(FbxConstraintAim, UpVector)
VX_MEMBER(FbxConstraintAim, WorldUpVector)
VX_MEMBER(FbxConstraintAim, RotationOffset)
VX_MEMBER(FbxConstraintAim, WorldUpType)
VX_MEMBER(FbxConstraintAim, AffectX)
VX_MEMBER(FbxConstraintAim, AffectY)
VX_MEMBER(FbxConstraintAim, AffectZ)

// ---------------------------------------------------------------- parent

VX_KIND(FbxConstraintParent)
// Offsets are copied from the host's buffer; a null buffer is reported, not read.
VX_EXPORT(FbxConstraintParent_SetTranslationOffset, RVoid, a0->SetTranslationOffset(a1, a2), Parent, pObject,
          Pod<FbxVector4>);
// Offsets are kept per source: a1 says whose offset is meant, and a constraint with two sources
// has two independent translation offsets. The same holds for rotation.
VX_EXPORT(FbxConstraintParent_GetTranslationOffset, RPod<FbxVector4>, a0->GetTranslationOffset(a1), Parent, pObject);
VX_EXPORT(FbxConstraintParent_SetRotationOffset, RVoid, a0->SetRotationOffset(a1, a2), Parent, pObject,
          Pod<FbxVector4>);
VX_EXPORT(FbxConstraintParent_GetRotationOffset, RPod<FbxVector4>, a0->GetRotationOffset(a1), Parent, pObject);
// Which property is returned depends on the source a1, so there is no fixed member whose address
// VX_MEMBER could expose. The host gets a property object of its own instead.
VX_EXPORT(FbxConstraintParent_GetTranslationOffsetProperty, RCopy<FbxProperty>, a0->GetTranslationOffsetProperty(a1),
          Parent, pObject);
VX_EXPORT(FbxConstraintParent_GetRotationOffsetProperty, RCopy<FbxProperty>, a0->GetRotationOffsetProperty(a1), Parent,
          pObject);
// Nine separate switches, one for each axis of translation, rotation and scaling, so the host can
// let the parent drive, for example, only the X and Z translation.
VX_MEMBER(FbxConstraintParent, AffectTranslationX)
VX_MEMBER(FbxConstraintParent, AffectTranslationY)
VX_MEMBER(FbxConstraintParent, AffectTranslationZ)
VX_MEMBER(FbxConstraintParent, AffectRotationX)
VX_MEMBER(FbxConstraintParent, AffectRotationY)
VX_MEMBER(FbxConstraintParent, AffectRotationZ)
VX_MEMBER(FbxConstraintParent, AffectScalingX)
VX_MEMBER(FbxConstraintParent, AffectScalingY)
VX_MEMBER(FbxConstraintParent, AffectScalingZ)

// ---------------------------------------------------------------- position, rotation, scale

VX_KIND(FbxConstraintPosition)
VX_EXPORT(FbxConstraintPosition_RemoveConstraintSource, RBool, a0->RemoveConstraintSource(a1),
          Self<FbxConstraintPosition>, pObject);
// This kind drives only the translation, so its three switches are named by axis alone, unlike
// those of the parent kind. The rotation and scale kinds below follow the same pattern: the shared
// exports, one value property and three axis switches.
VX_MEMBER(FbxConstraintPosition, Translation)
VX_MEMBER(FbxConstraintPosition, AffectX)
VX_MEMBER(FbxConstraintPosition, AffectY)
VX_MEMBER(FbxConstraintPosition, AffectZ)

VX_KIND(FbxConstraintRotation)
VX_MEMBER(FbxConstraintRotation, Rotation)
VX_MEMBER(FbxConstraintRotation, AffectX)
VX_MEMBER(FbxConstraintRotation, AffectY)
VX_MEMBER(FbxConstraintRotation, AffectZ)

VX_KIND(FbxConstraintScale)
VX_MEMBER(FbxConstraintScale, Scaling)
VX_MEMBER(FbxConstraintScale, AffectX)
VX_MEMBER(FbxConstraintScale, AffectY)
VX_MEMBER(FbxConstraintScale, AffectZ)

/*
 * Keeps the objects of a single-chain IK setup as connections on reference properties, and its
 * solver settings as typed properties declared at construction. The effector hangs on the base
 * class's ConstraintSources, while the end joint and the pole objects each have a property of
 * their own.
 */
#include "kit/constraints/FbxConstraintSingleChainIK.h"

FBXKIT_OBJECT_IMPLEMENT(FbxConstraintSingleChainIK, "Constraint", "Single Chain IK", "Constraint::")

FbxConstraintSingleChainIK::FbxConstraintSingleChainIK(FbxManager& pManager, const char* pName)
    : FbxConstraint(pManager, pName) {
    DeclareLinks("First Joint", "Effector");
    EndJoint.StaticInit(this, "End Joint", FbxReferenceObjectDT);
    PoleVectorObjects.StaticInit(this, "Pole Vector Objects", FbxReferenceObjectDT);
    PoleVectorType.StaticInit(this, "PoleVectorType", FbxEnumDT, eVector);
    SolverType.StaticInit(this, "SolverType", FbxEnumDT, eRotatePlane);
    EvaluateTSAnim.StaticInit(this, "EvaluateTSAnim", FbxEnumDT, eNeverTS);
    PoleVector.StaticInit(this, "PoleVector", FbxDouble3DT, FbxDouble3(0, 1, 0), FbxPropertyFlags::eAnimatable);
    Twist.StaticInit(this, "Twist", FbxDoubleDT, 0.0, FbxPropertyFlags::eAnimatable);
}

// Disconnects until source 0 is null, so at most one effector remains; passing null only clears
// it.
void FbxConstraintSingleChainIK::SetEffectorObject(FbxObject* pObject) {
    while (FbxObject* current = GetEffectorObject()) ConstraintSources.DisconnectSrcObject(current);
    if (pObject) ConstraintSources.ConnectSrcObject(pObject);
}

void FbxConstraintSingleChainIK::SetEndJointObject(FbxObject* pObject) {
    while (FbxObject* current = EndJoint.GetSrcObject(0)) EndJoint.DisconnectSrcObject(current);
    if (pObject) EndJoint.ConnectSrcObject(pObject);
}

FbxObject* FbxConstraintSingleChainIK::GetEndJointObject() const { return EndJoint.GetSrcObject(0); }

void FbxConstraintSingleChainIK::AddConstraintSource(FbxObject* pObject, double pWeight) {
    if (!pObject) return;
    // Adding the same object again keeps its single connection and just overwrites the weight.
    if (!PoleVectorObjects.IsConnectedSrcObject(pObject)) PoleVectorObjects.ConnectSrcObject(pObject);
    // A pole object named Knee gets its weight in the property Knee.Weight.
    FbxProperty weight = MakeSourceProperty(pObject, ".Weight", FbxWeightDT);
    weight.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    weight.Set<FbxDouble>(pWeight);
}

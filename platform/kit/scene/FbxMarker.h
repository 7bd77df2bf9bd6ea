// A marker: a standard marker, an optical marker (which adds an occlusion
// property) or a forward or inverse kinematics effector (the inverse one
// adds reach and pull properties).
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxMarker : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxMarker, FbxNodeAttribute)
public:
    enum EType { eStandard = 0, eOptical = 1, eEffectorFK = 2, eEffectorIK = 3 };
    // "Marker", "OpticalMarker", "FKEffector" or "IKEffector" after the marker type.
    FbxString TypeNameText() const override;
    bool CopyFrom(const FbxObject& pSource) override;
    enum ELook {
        eCube = 0,
        eHardCross = 1,
        eLightCross = 2,
        eSphere = 3,
        eCapsule = 4,
        eBox = 5,
        eBone = 6,
        eCircle = 7,
        eSquare = 8,
        eStick = 9,
        eNone = 10
    };

    FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eMarker; }
    // A standard marker with every property at its default.
    void Reset();

    // Adds the properties the type carries and removes the others.
    void SetType(EType pType);
    EType GetType() const { return mType; }
    void SetMarkerType(EType pType) { SetType(pType); }
    EType GetMarkerType() const { return mType; }

    // Values of the type-specific properties; 0 (and no change) where the
    // marker's type does not carry the property.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double pOcclusion);
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double pIKReachTranslation);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double pIKReachRotation);
    double GetDefaultIKPull() const;
    void SetDefaultIKPull(double pIKPull);
    double GetDefaultIKPullHips() const;
    void SetDefaultIKPullHips(double pIKPullHips);

    // The type-specific properties themselves (invalid where absent).
    FbxProperty GetOcclusion() const { return FindProperty(sOcclusion); }
    FbxProperty GetIKReachTranslation() const { return FindProperty(sIKReachTranslation); }
    FbxProperty GetIKReachRotation() const { return FindProperty(sIKReachRotation); }
    FbxProperty GetIKPull() const { return FindProperty(sIKPull); }
    FbxProperty GetIKPullHips() const { return FindProperty(sIKPullHips); }

    FbxPropertyT<ELook> Look;
    FbxPropertyT<FbxBool> DrawLink;
    FbxPropertyT<FbxDouble> Size;
    FbxPropertyT<FbxBool> ShowLabel;
    FbxPropertyT<FbxDouble3> IKPivot;

    static const char* sOcclusion;
    static const char* sIKReachTranslation;
    static const char* sIKReachRotation;
    static const char* sIKPull;
    static const char* sIKPullHips;

private:
    double ReadDefault(const char* pName) const;
    void WriteDefault(const char* pName, double pValue);

    EType mType = eStandard;
};

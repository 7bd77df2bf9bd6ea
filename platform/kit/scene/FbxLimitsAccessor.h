// The transform limits of a node as the older model form states them: per
// kind (translation, rotation, scaling) an automatic flag, an enable flag,
// a default vector and the minimum and maximum, plus the rotation type and
// axis. The values live on the node; the accessor maps between the two.
#pragma once

#include "kit/math/FbxVector4.h"

class FbxLimits;
class FbxNode;

class FbxLimitsAccessor {
public:
    enum EKind { eTranslation = 0, eRotation = 1, eScaling = 2 };

    explicit FbxLimitsAccessor(FbxNode& pNode, double pAxisLength = 1.0) : mNode(pNode), mAxisLength(pAxisLength) {}

    // Automatic means the kind is not limited: the limits' active flag is
    // the opposite. Limiting rotation makes the source pivot set's rotation
    // space serve the limits only.
    void SetAuto(EKind pKind, bool pAuto);
    bool GetAuto(EKind pKind) const;
    // Every minimum and maximum flag of the kind takes the value.
    void SetEnable(EKind pKind, bool pEnable);
    // Whether some minimum or maximum flag of the kind is set.
    bool GetEnable(EKind pKind) const;
    // Translation and scaling: the minimum (setting it sets the maximum
    // too). Rotation: the source pivot set's pre-rotation.
    void SetDefault(EKind pKind, const FbxVector4& pDefault);
    FbxVector4 GetDefault(EKind pKind) const;
    void SetMin(EKind pKind, const FbxVector4& pMin);
    FbxVector4 GetMin(EKind pKind) const;
    void SetMax(EKind pKind, const FbxVector4& pMax);
    FbxVector4 GetMax(EKind pKind) const;
    // 0 for a spherical rotation order on the source pivot set, 1 for Euler
    // XYZ; setting anything but 0 gives XYZ.
    void SetRotationType(int pType);
    int GetRotationType() const;
    // 1 while the rotation order is spherical, else 0.
    int GetRotationClampType() const;
    // The source pivot set's post-rotation.
    void SetRotationAxis(const FbxVector4& pAxis);
    FbxVector4 GetRotationAxis() const;
    // Kept by the accessor only.
    void SetAxisLength(double pLength) { mAxisLength = pLength; }
    double GetAxisLength() const { return mAxisLength; }

private:
    FbxLimits& Limits(EKind pKind) const;

    FbxNode& mNode;
    double mAxisLength;
};

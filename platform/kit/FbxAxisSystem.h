// An axis system: which axis points up, which one to the front (by parity
// with the up axis) and the handedness. Files store it in the global
// settings as axis indexes with signs.
#pragma once

class FbxAxisSystem {
public:
    enum EUpVector { eXAxis = 1, eYAxis = 2, eZAxis = 3 };
    // Of the two axes other than up, the even one comes first in X, Y, Z.
    enum EFrontVector { eParityEven = 1, eParityOdd = 2 };
    enum ECoordSystem { eRightHanded = 0, eLeftHanded = 1 };

    // Y up, front odd (Z), right-handed.
    FbxAxisSystem() = default;
    // Signed vectors: a negative up or front points the other way.
    FbxAxisSystem(int pUpVector, int pFrontVector, ECoordSystem pCoorSystem)
        : mUpVector(pUpVector), mFrontVector(pFrontVector), mCoorSystem(pCoorSystem) {}

    EUpVector GetUpVector(int& pSign) const {
        pSign = mUpVector < 0 ? -1 : 1;
        return static_cast<EUpVector>(mUpVector * pSign);
    }
    EFrontVector GetFrontVector(int& pSign) const {
        pSign = mFrontVector < 0 ? -1 : 1;
        return static_cast<EFrontVector>(mFrontVector * pSign);
    }
    ECoordSystem GetCoorSystem() const { return mCoorSystem; }

    bool operator==(const FbxAxisSystem& pOther) const {
        return mUpVector == pOther.mUpVector && mFrontVector == pOther.mFrontVector && mCoorSystem == pOther.mCoorSystem;
    }
    bool operator!=(const FbxAxisSystem& pOther) const { return !(*this == pOther); }

private:
    int mUpVector = eYAxis;
    int mFrontVector = eParityOdd;
    ECoordSystem mCoorSystem = eRightHanded;
};

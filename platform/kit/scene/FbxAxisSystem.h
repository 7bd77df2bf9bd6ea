// An axis system: which axis points up, which one to the front (by parity
// with the up axis) and the handedness. Files store it in the global
// settings as axis indexes with signs.
#pragma once

class FbxAMatrix;
class FbxNode;
class FbxScene;

class FbxAxisSystem {
public:
    enum EUpVector { eXAxis = 1, eYAxis = 2, eZAxis = 3 };
    // Of the two axes other than up, the even one comes first in X, Y, Z.
    enum EFrontVector { eParityEven = 1, eParityOdd = 2 };
    enum ECoordSystem { eRightHanded = 0, eLeftHanded = 1 };
    enum EPreDefinedAxisSystem {
        eModelerZUp = 0,
        eModelerYUp,
        eDesignerZUp,
        eAnimationStudio,
        eRightHandedYUp,
        eLeftHandedYUp,
        eRendererYUp
    };

    // Y up, front odd (Z), right-handed.
    FbxAxisSystem() = default;
    // Signed vectors: a negative up or front points the other way.
    FbxAxisSystem(int pUpVector, int pFrontVector, ECoordSystem pCoorSystem)
        : mUpVector(pUpVector), mFrontVector(pFrontVector), mCoorSystem(pCoorSystem) {}
    explicit FbxAxisSystem(EPreDefinedAxisSystem pAxisSystem);
    virtual ~FbxAxisSystem() = default;
    FbxAxisSystem(const FbxAxisSystem&) = default;
    FbxAxisSystem& operator=(const FbxAxisSystem&) = default;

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

    // The directions of this system's X, Y and Z axes (rows 0 to 2) in the
    // reference frame whose up is +Y, front +Z and side +X.
    // False, with the identity, for vectors outside the enumerations.
    bool GetMatrix(FbxAMatrix& pMatrix) const;
    // The rotation, or mirror where the handedness differs, that maps
    // coordinates in pFrom to coordinates in this system.
    bool GetConversionMatrix(const FbxAxisSystem& pFrom, FbxAMatrix& pMatrix) const;

    // Re-expresses the scene in this system: the root's children take the
    // conversion into their pre-rotation (and their translation and its
    // curves follow), so every node keeps its place in the world. A change
    // of handedness is a mirror that no rotation can carry: it goes into
    // the root's children's scaling. The global settings then name this
    // system. Nothing happens when the scene is already in it.
    void ConvertScene(FbxScene* pScene) const;
    // The same conversion pushed into every node: translations, pivots,
    // offsets, rotations, scalings and their curves are re-expressed in
    // this system's axes, so no extra rotation remains on any node.
    void DeepConvertScene(FbxScene* pScene) const;

    // The predefined systems; the host reaches each by its export name.
    static const FbxAxisSystem ModelerZUp;
    static const FbxAxisSystem ModelerYUp;
    static const FbxAxisSystem DesignerZUp;
    static const FbxAxisSystem AnimationStudio;
    static const FbxAxisSystem RightHandedYUp;
    static const FbxAxisSystem LeftHandedYUp;
    static const FbxAxisSystem RendererYUp;

private:
    int mUpVector = eYAxis;
    int mFrontVector = eParityOdd;
    ECoordSystem mCoorSystem = eRightHanded;
};

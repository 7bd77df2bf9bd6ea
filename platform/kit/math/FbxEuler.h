// Euler rotation orders and the conversions between Euler angles (degrees)
// and rotation matrices that every transform of the kit goes through.
//
// An order names the axes in the order they apply: eOrderXYZ rotates about X
// first, then Y, then Z, so its matrix is Rz * Ry * Rx acting on column
// vectors. The values are the ones FBX files store for "RotationOrder".
#pragma once

#include "kit/math/FbxQuaternion.h"
#include "kit/math/FbxVector4.h"

class FbxAMatrix;

struct FbxEuler {
    enum EAxis { eAxisX = 0, eAxisY = 1, eAxisZ = 2 };
    enum EOrder { eOrderXYZ, eOrderXZY, eOrderYZX, eOrderYXZ, eOrderZXY, eOrderZYX, eOrderSphericXYZ };

    static bool IsParityOdd(EOrder pOrder) { return pOrder == eOrderXZY || pOrder == eOrderYXZ || pOrder == eOrderZYX; }
    // The axis applied first, second and third (spheric XYZ counts as XYZ).
    static void GetAxes(EOrder pOrder, int pAxes[3]);
};

// Converts between Euler vectors of one order and rotation matrices.
class FbxRotationOrder {
public:
    explicit FbxRotationOrder(FbxEuler::EOrder pOrder = FbxEuler::eOrderXYZ) : mOrder(pOrder) {}
    FbxEuler::EOrder GetOrder() const { return mOrder; }
    void SetOrder(FbxEuler::EOrder pOrder) { mOrder = pOrder; }

    // Rotation matrix (no translation or scaling) of Euler angles pV.
    void V2M(FbxAMatrix& pRM, const FbxVector4& pV) const;
    // Euler angles of the rotation part of pRM, each in [-180, 180]. When the
    // middle axis stands at +-90 degrees the first and last axes coincide
    // (gimbal lock) and the last angle is taken as 0.
    void M2V(FbxVector4& pV, const FbxAMatrix& pRM) const;
    // The Euler angles of the same rotation as pVIn that lie closest to pVRef
    // (for continuous animation curves). Always succeeds.
    bool V2VRef(FbxVector4& pVOut, const FbxVector4& pVIn, const FbxVector4& pVRef) const;

private:
    FbxEuler::EOrder mOrder;
};

// The arithmetic under the matrix classes: 3x3 rotation matrices for column
// vectors (m[row][column]).
namespace fbxkit::math {

struct Mat3 {
    double m[3][3];
    static Mat3 Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    Mat3 operator*(const Mat3& o) const;
    double Determinant() const;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

Mat3 AxisRotation(int pAxis, double pDegree);
Mat3 EulerToMatrix(const FbxVector4& pEuler, FbxEuler::EOrder pOrder);
FbxVector4 MatrixToEuler(const Mat3& pR, FbxEuler::EOrder pOrder);
Mat3 QuaternionToMatrix(const FbxQuaternion& pQ);
FbxQuaternion MatrixToQuaternion(const Mat3& pR);

}  // namespace fbxkit::math

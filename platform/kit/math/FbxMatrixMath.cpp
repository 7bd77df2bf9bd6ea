// Rotations, quaternions and the two matrix classes.
#include <algorithm>
#include <cmath>

#include "kit/math/FbxAMatrix.h"
#include "kit/math/FbxEuler.h"
#include "kit/math/FbxMatrix.h"
#include "kit/math/FbxQuaternion.h"

namespace fbxkit::math {

// Below this cosine of the middle Euler angle the first and last axes are
// taken to coincide.
constexpr double kGimbalCosine = 1.0e-9;

// The right factor applies first to a column vector. The result has to start at zero because the
// loop adds into it.
Mat3 Mat3::operator*(const Mat3& o) const {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
}

// Expands along the first row. The decompositions read the sign: negative means that the axes
// mirror.
double Mat3::Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Takes pAxis 0 to 2. The other two axes follow in cyclic order, so one sign pattern serves all
// three: for Y, a is 2 and b is 0, which puts -s at [2][0] and s at [0][2]. A turn of 90 degrees
// about Z takes x to y.
Mat3 AxisRotation(int pAxis, double pDegree) {
    const double radians = pDegree * kDegToRad;
    const double c = std::cos(radians), s = std::sin(radians);
    const int a = (pAxis + 1) % 3, b = (pAxis + 2) % 3;
    Mat3 r = Mat3::Identity();
    r.m[a][a] = c;
    r.m[a][b] = -s;
    r.m[b][a] = s;
    r.m[b][b] = c;
    return r;
}

// An angle stays in the slot of its own axis whatever the order: for eOrderZXY, pEuler[2] turns
// first, then pEuler[0], then pEuler[1]. The first turn stands rightmost in the product.
Mat3 EulerToMatrix(const FbxVector4& pEuler, FbxEuler::EOrder pOrder) {
    int axes[3];
    FbxEuler::GetAxes(pOrder, axes);
    return AxisRotation(axes[2], pEuler[axes[2]]) * AxisRotation(axes[1], pEuler[axes[1]]) *
           AxisRotation(axes[0], pEuler[axes[0]]);
}

// For R = Rk(c) Rj(b) Ri(a) with (i, j, k) an even permutation of the axes:
// R[k][i] = -sin b, R[k][j] = cos b sin a, R[k][k] = cos b cos a,
// R[j][i] = sin c cos b, R[i][i] = cos c cos b. An odd permutation mirrors
// the signs of the off-diagonal terms.
FbxVector4 MatrixToEuler(const Mat3& pR, FbxEuler::EOrder pOrder) {
    int axes[3];
    FbxEuler::GetAxes(pOrder, axes);
    const int i = axes[0], j = axes[1], k = axes[2];
    const double p = FbxEuler::IsParityOdd(pOrder) ? -1.0 : 1.0;
    const auto& m = pR.m;

    // Rounding can push the sine slightly past 1, where asin would answer NaN. The middle angle
    // comes out in [-90, 90].
    const double sinB = std::clamp(-p * m[k][i], -1.0, 1.0);
    // Taking the root makes cos b non-negative, which fits the range of asin. Both arguments of
    // each atan2 below then carry the same positive factor, which cancels out.
    const double cosB = std::hypot(m[k][j], m[k][k]);
    double a, b = std::asin(sinB), c;
    if (cosB > kGimbalCosine) {
        a = std::atan2(p * m[k][j], m[k][k]);
        c = std::atan2(p * m[j][i], m[i][i]);
    } else {
        // The first and last axes coincide: the last angle is 0 and the first
        // carries the whole turn about them.
        a = std::atan2(-p * m[j][k], m[j][j]);
        // In XYZ order (30, 90, 20) comes back as (10, 90, 0): at 90 degrees only the difference
        // of the outer angles matters.
        c = 0.0;
    }
    // Adding 0.0 turns a negative zero into zero.
    FbxVector4 euler;
    euler[i] = a * kRadToDeg + 0.0;
    euler[j] = b * kRadToDeg + 0.0;
    euler[k] = c * kRadToDeg + 0.0;
    return euler;
}

// Dividing by the length lets a quaternion of any non-zero length stand for its rotation. The
// negated test sends a NaN length to the identity along with zero.
Mat3 QuaternionToMatrix(const FbxQuaternion& pQ) {
    const double length = pQ.Length();
    if (!(length > 0.0)) return Mat3::Identity();
    const double x = pQ[0] / length, y = pQ[1] / length, z = pQ[2] / length, w = pQ[3] / length;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

FbxQuaternion MatrixToQuaternion(const Mat3& pR) {
    const auto& m = pR.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    FbxQuaternion q;
    // Divide by the largest of the four candidates to stay accurate.
    if (trace > 0.0) {
        // In each branch s is four times the component being solved for, and the other three
        // follow from sums or differences of mirrored elements over s. A half turn about X has
        // trace -1 and takes the second branch: s is 4, x is 1 and w is 0. The input has to be a
        // proper rotation, without scale or mirroring.
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q.Set((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4.0);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        q.Set(s / 4.0, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s);
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        q.Set((m[0][1] + m[1][0]) / s, s / 4.0, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s);
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        q.Set((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4.0, (m[1][0] - m[0][1]) / s);
    }
    // Takes out the rounding left in the matrix elements.
    q.Normalize();
    return q;
}

FbxDouble4x4 Identity4x4() {
    FbxDouble4x4 m;
    // Only the diagonal is written; the zeros elsewhere rely on the default constructor.
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
    return m;
}

// For a translation a by 5 along x and a scaling b by 2, row 3 of the result still holds 5: b acts
// first and does not stretch the later move.
FbxDouble4x4 Multiply(const FbxDouble4x4& a, const FbxDouble4x4& b) {
    // Stored matrices are transposed, so the kit's a * b is b times a here.
    FbxDouble4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += b[row][k] * a[k][col];
            r[row][col] = sum;
        }
    return r;
}

FbxDouble4x4 Transposed(const FbxDouble4x4& a) {
    FbxDouble4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = a[j][i];
    return r;
}

namespace {
// Cofactors of a 4x4 matrix in flat row-major form: inverse = cofactors / det.
void Cofactors(const double* m, double* inv) {
    // The results are stored already transposed: inv[4 * i + j] is the signed minor of element (j,
    // i). Row 0 of the input times inv[0], inv[4], inv[8] and inv[12] therefore gives the
    // determinant, which both callers use.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}
void Flatten(const FbxDouble4x4& a, double* flat) {
    for (int i = 0; i < 16; ++i) flat[i] = a[i / 4][i % 4];
}
}  // namespace

double Determinant(const FbxDouble4x4& a) {
    double m[16], inv[16];
    Flatten(a, m);
    Cofactors(m, inv);
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

// Works on a flat copy, so a and pInverse may be the same matrix. pInverse is written only on
// success, and the Inverse methods count on that when they go on after a false answer.
bool Invert(const FbxDouble4x4& a, FbxDouble4x4& pInverse) {
    double m[16], inv[16];
    Flatten(a, m);
    Cofactors(m, inv);
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The second test also refuses a NaN determinant and one so small that its reciprocal
    // overflows. There is no tolerance beyond that: scaling by 0.0001 on three axes gives about
    // 1e-12 and is still inverted.
    if (det == 0.0 || !std::isfinite(1.0 / det)) return false;
    for (int i = 0; i < 16; ++i) pInverse[i / 4][i % 4] = inv[i] / det;
    return true;
}

// Column i of the storage is row i of the acting matrix. The translation in row 3 is weighted by
// v[3], so w 1 moves a point and w 0 leaves a direction unmoved.
FbxVector4 Transform(const FbxDouble4x4& a, const FbxVector4& v) {
    FbxVector4 r;
    for (int i = 0; i < 4; ++i) r[i] = a[0][i] * v[0] + a[1][i] * v[1] + a[2][i] * v[2] + a[3][i] * v[3];
    return r;
}

// Transposes the upper 3x3 block into column-vector form, so column j of the result is the image
// of axis j. SetLinear turns it back.
Mat3 Linear(const FbxDouble4x4& a) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a[j][i];
    return r;
}

// Leaves the translation row and the last column alone, so the caller must have set them.
void SetLinear(FbxDouble4x4& a, const Mat3& pLinear) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[j][i] = pLinear.m[i][j];
}

namespace {

FbxVector4 ColumnOf(const Mat3& m, int j) { return {m.m[0][j], m.m[1][j], m.m[2][j], 0.0}; }
void SetColumnOf(Mat3& m, int j, const FbxVector4& v) {
    for (int i = 0; i < 3; ++i) m.m[i][j] = v[i];
}

// Fills the columns flagged missing (zero length) so that the three columns
// form a right-handed orthonormal frame with the unit columns given.
void CompleteFrame(Mat3& pFrame, const bool pMissing[3]) {
    const int missing = pMissing[0] + pMissing[1] + pMissing[2];
    if (missing == 0) return;
    // With no direction to keep, any right-handed frame will do.
    if (missing == 3) {
        pFrame = Mat3::Identity();
        return;
    }
    if (missing == 2) {
        const int n = !pMissing[0] ? 0 : !pMissing[1] ? 1 : 2;
        const FbxVector4 u = ColumnOf(pFrame, n);
        // Crossing u with the coordinate axis where u is smallest keeps the two far from parallel,
        // so the product has a usable length.
        int least = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(u[i]) < std::fabs(u[least])) least = i;
        FbxVector4 axis(0, 0, 0, 0);
        axis[least] = 1.0;
        FbxVector4 v = u.CrossProduct(axis);
        v.Normalize();
        // Filling onwards in cyclic order keeps the frame right-handed: for n = 0 the columns are
        // u, v and u x v.
        SetColumnOf(pFrame, (n + 1) % 3, v);
        SetColumnOf(pFrame, (n + 2) % 3, u.CrossProduct(v));
        return;
    }
    // The next two columns in cyclic order give the missing one, as y x z = x. Swapping them would
    // give a left-handed frame.
    const int z = pMissing[0] ? 0 : pMissing[1] ? 1 : 2;
    FbxVector4 w = ColumnOf(pFrame, (z + 1) % 3).CrossProduct(ColumnOf(pFrame, (z + 2) % 3));
    w.Normalize();
    SetColumnOf(pFrame, z, w);
}

}  // namespace

// Gram-Schmidt on the columns of the linear part: L = R * Sh * S.
void DecomposeShear(const Mat3& pLinear, Mat3& pRotation, FbxVector4& pShear, FbxVector4& pScale, double& pSign) {
    FbxVector4 c0 = ColumnOf(pLinear, 0), c1 = ColumnOf(pLinear, 1), c2 = ColumnOf(pLinear, 2);
    bool missing[3];
    const double sx = c0.Normalize();
    // Here xy is still the length of c1 along the first axis; it becomes a shear factor only when
    // divided by sy below. Columns (2, 0, 0), (3, 3, 0), (0, 0, 1) give sx 2 and xy 3, leave c1 as
    // (0, 3, 0) with sy 3, and so a shear of 1.
    const double xy = c0.DotProduct(c1);
    c1 -= c0 * xy;
    const double sy = c1.Normalize();
    const double xz = c0.DotProduct(c2);
    c2 -= c0 * xz;
    const double yz = c1.DotProduct(c2);
    // The parts along both earlier axes must be gone before the length is taken, or sz would
    // include them.
    c2 -= c1 * yz;
    const double sz = c2.Normalize();
    // Written as a negation so that a NaN length counts as missing too.
    missing[0] = !(sx > 0.0), missing[1] = !(sy > 0.0), missing[2] = !(sz > 0.0);
    SetColumnOf(pRotation, 0, c0);
    SetColumnOf(pRotation, 1, c1);
    SetColumnOf(pRotation, 2, c2);
    // Must follow the three stores, because it derives the missing columns from those present.
    CompleteFrame(pRotation, missing);
    // A column of zero length has no direction of its own, so its shear is set to 0 instead of
    // dividing by zero.
    pShear.Set(sy > 0.0 ? xy / sy : 0.0, sz > 0.0 ? xz / sz : 0.0, sz > 0.0 ? yz / sz : 0.0);
    pScale.Set(sx, sy, sz);
    // Taken from the input, since CompleteFrame makes the rotation right-handed whenever a column
    // is missing. A flattened matrix has determinant 0 and counts as not mirrored.
    pSign = pLinear.Determinant() < 0.0 ? -1.0 : 1.0;
    if (pSign < 0.0) {
        // (-R) * Sh * (-S) is the same product with a proper rotation.
        pScale.Set(-sx, -sy, -sz);
        for (auto& row : pRotation.m)
            for (double& v : row) v = -v;
    }
}

}  // namespace fbxkit::math

using namespace fbxkit::math;

// ------------------------------------------------------------ Euler orders

void FbxEuler::GetAxes(EOrder pOrder, int pAxes[3]) {
    // The rows follow the values of EOrder, so a change there needs the same change here. Values
    // outside the enumeration are read as XYZ, which keeps the index inside the table.
    static constexpr int kAxes[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 2}};
    const int order = pOrder >= eOrderXYZ && pOrder <= eOrderSphericXYZ ? pOrder : eOrderXYZ;
    for (int i = 0; i < 3; ++i) pAxes[i] = kAxes[order][i];
}

void FbxRotationOrder::V2M(FbxAMatrix& pRM, const FbxVector4& pV) const {
    // SetLinear writes the 3x3 block only; this clears any old translation and last column.
    pRM.SetIdentity();
    SetLinear(pRM, EulerToMatrix(pV, mOrder));
}

void FbxRotationOrder::M2V(FbxVector4& pV, const FbxAMatrix& pRM) const {
    FbxVector4 t, s;
    Mat3 rotation;
    // Scale and mirroring are taken out first, because MatrixToEuler reads the elements as plain
    // sines and cosines.
    pRM.Decompose(t, rotation, s);
    pV = MatrixToEuler(rotation, mOrder);
}

bool FbxRotationOrder::V2VRef(FbxVector4& pVOut, const FbxVector4& pVIn, const FbxVector4& pVRef) const {
    // Every rotation has two Euler solutions, (a, b, c) and
    // (a + 180, 180 - b, c + 180) in the order's axes, each repeatable by
    // whole turns; take the one nearest the reference.
    int axes[3];
    FbxEuler::GetAxes(mOrder, axes);
    // The round trip through the matrix brings the input into the standard range. In gimbal lock
    // it also moves the whole turn to the first angle.
    FbxVector4 first = MatrixToEuler(EulerToMatrix(pVIn, mOrder), mOrder);
    FbxVector4 second = first;
    second[axes[0]] += 180.0;
    second[axes[1]] = 180.0 - second[axes[1]];
    second[axes[2]] += 180.0;
    auto nearest = [&](FbxVector4 v) {
        // Adds the whole turns that bring each angle within 180 degrees of the reference: for 5
        // and a reference of 370, 365 / 360 rounds to 1 and the angle becomes 365.
        for (int i = 0; i < 3; ++i) v[i] += 360.0 * std::round((pVRef[i] - v[i]) / 360.0);
        return v;
    };
    first = nearest(first);
    second = nearest(second);
    auto distance = [&](const FbxVector4& v) {
        double d = 0.0;
        for (int i = 0; i < 3; ++i) d += std::fabs(v[i] - pVRef[i]);
        return d;
    };
    // A tie keeps the first solution. For input (0, 0, 0) and reference (170, 170, 170) the first
    // is 510 degrees away in sum and (180, 180, 180) only 30, so the second is taken.
    pVOut = distance(second) < distance(first) ? second : first;
    pVOut[3] = pVIn[3];
    return true;
}

// --------------------------------------------------------------- quaternion

FbxQuaternion FbxQuaternion::operator/(const FbxQuaternion& o) const {
    // Inverse works in place, hence the copy. A zero divisor stays zero there, and the quotient is
    // then zero as well.
    FbxQuaternion inverse = o;
    inverse.Inverse();
    return Product(inverse);
}

// The Hamilton product with w in slot 3: o's rotation applies first, then this one. Swapping the
// operands flips the cross-product terms, so the order matters.
FbxQuaternion FbxQuaternion::Product(const FbxQuaternion& o) const {
    const double ax = mData[0], ay = mData[1], az = mData[2], aw = mData[3];
    const double bx = o[0], by = o[1], bz = o[2], bw = o[3];
    return {aw * bx + bw * ax + (ay * bz - az * by), aw * by + bw * ay + (az * bx - ax * bz),
            aw * bz + bw * az + (ax * by - ay * bx), aw * bw - (ax * bx + ay * by + az * bz)};
}

double FbxQuaternion::Length() const { return std::sqrt(SquareLength()); }

// A zero quaternion has no direction and stays zero.
void FbxQuaternion::Normalize() {
    const double length = Length();
    if (length > 0.0) *this = *this / length;
}

// The conjugate over the squared length is the inverse for any non-zero length, not just for unit
// quaternions. A zero or NaN one is left unchanged.
void FbxQuaternion::Inverse() {
    const double square = SquareLength();
    if (!(square > 0.0)) return;
    Conjugate();
    *this = *this / square;
}

FbxQuaternion FbxQuaternion::Slerp(const FbxQuaternion& pOther, double pT) const {
    FbxQuaternion other = pOther;
    double cosine = DotProduct(other);
    // q and -q are the same rotation; turning the sign picks the shorter of the two arcs.
    if (cosine < 0.0) {
        other = -other;
        cosine = -cosine;
    }
    // Below about 4.5e-5 radians the sine that divides the weights nears 0, and at equal inputs it
    // would be 0.
    if (cosine > 1.0 - 1.0e-9) {
        // Nearly the same rotation: the arc is a line.
        FbxQuaternion r = *this * (1.0 - pT) + other * pT;
        r.Normalize();
        return r;
    }
    const double angle = std::acos(std::min(cosine, 1.0));
    const double sine = std::sin(angle);
    // Expects unit quaternions on both sides, since the cosine came from their plain dot product.
    // Halfway along a 60 degree arc each weight is sin 30 / sin 60, about 0.577, which keeps the
    // length at 1.
    return *this * (std::sin((1.0 - pT) * angle) / sine) + other * (std::sin(pT * angle) / sine);
}

// The axis may have any length, and its w is dropped; a zero axis gives the identity. Quaternions
// carry half the angle: 90 degrees about Z gives about (0, 0, 0.707, 0.707).
void FbxQuaternion::SetAxisAngle(const FbxVector4& pAxis, double pDegree) {
    FbxVector4 axis(pAxis[0], pAxis[1], pAxis[2], 0.0);
    if (!(axis.Normalize() > 0.0)) {
        Set(0.0, 0.0, 0.0, 1.0);
        return;
    }
    const double half = pDegree * kDegToRad / 2.0;
    const double s = std::sin(half);
    Set(axis[0] * s, axis[1] * s, axis[2] * s, std::cos(half));
}

// The X turn stands rightmost and so applies first, the same order DecomposeSphericalXYZ reads
// back.
void FbxQuaternion::ComposeSphericalXYZ(const FbxVector4& pEuler) {
    *this = FbxQuaternion(FbxVector4(0, 0, 1, 0), pEuler[2]) * FbxQuaternion(FbxVector4(0, 1, 0, 0), pEuler[1]) *
            FbxQuaternion(FbxVector4(1, 0, 0, 0), pEuler[0]);
}

FbxVector4 FbxQuaternion::DecomposeSphericalXYZ() const {
    return MatrixToEuler(QuaternionToMatrix(*this), FbxEuler::eOrderXYZ);
}

// Answers 0 for a match and 1 otherwise; it does not sort. A NaN counts as a difference, and so
// does q against -q although they turn alike.
int FbxQuaternion::Compare(const FbxQuaternion& o, double pThreshold) const {
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(mData[i] - o[i]) <= pThreshold)) return 1;
    return 0;
}

// ------------------------------------------------------------ affine matrix

FbxAMatrix::FbxAMatrix() : FbxDouble4x4(Identity4x4()) {}

FbxAMatrix::FbxAMatrix(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS) { SetTRS(pT, pR, pS); }

// The lengths of the axis columns become the scale and the unit columns the rotation. No shear is
// split off, so the axes are expected to be perpendicular. The getters and the setters of single
// components go through here.
void FbxAMatrix::Decompose(FbxVector4& pT, Mat3& pRotation, FbxVector4& pS) const {
    pT.Set(mData[3][0], mData[3][1], mData[3][2]);
    const Mat3 linear = Linear(*this);
    bool missing[3];
    double scale[3];
    for (int j = 0; j < 3; ++j) {
        FbxVector4 column = ColumnOf(linear, j);
        scale[j] = column.Normalize();
        missing[j] = !(scale[j] > 0.0);
        SetColumnOf(pRotation, j, column);
    }
    // A zero scale leaves no axis to read, so a direction that completes the frame stands in for
    // it.
    CompleteFrame(pRotation, missing);
    pS.Set(scale[0], scale[1], scale[2]);
    // Which axis was mirrored cannot be told from the matrix, so all three are negated. A scale of
    // (1, 1, -1) without rotation comes back as (-1, -1, -1) with a half turn about Z.
    if (linear.Determinant() < 0.0) {
        pS.Set(-scale[0], -scale[1], -scale[2]);
        for (auto& row : pRotation.m)
            for (double& v : row) v = -v;
    }
}

FbxVector4 FbxAMatrix::GetT() const { return {mData[3][0], mData[3][1], mData[3][2], 1.0}; }

FbxVector4 FbxAMatrix::GetR() const {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    return MatrixToEuler(rotation, FbxEuler::eOrderXYZ);
}

FbxQuaternion FbxAMatrix::GetQ() const {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    return MatrixToQuaternion(rotation);
}

FbxVector4 FbxAMatrix::GetS() const {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    return s;
}

void FbxAMatrix::SetIdentity() { static_cast<FbxDouble4x4&>(*this) = Identity4x4(); }

namespace {
// Scaling the columns of the rotation gives R * S, so the scale acts first, along the object's own
// axes. All of m is replaced, last column included, and the w of pT and pS is not used.
void Compose(FbxDouble4x4& m, const FbxVector4& pT, const Mat3& pRotation, const FbxVector4& pS) {
    Mat3 scaled = pRotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) scaled.m[i][j] *= pS[j];
    m = Identity4x4();
    SetLinear(m, scaled);
    for (int i = 0; i < 3; ++i) m[3][i] = pT[i];
}
}  // namespace

void FbxAMatrix::SetT(const FbxVector4& pT) {
    for (int i = 0; i < 3; ++i) mData[3][i] = pT[i];
}

void FbxAMatrix::SetR(const FbxVector4& pR) { SetRO(pR, FbxEuler::eOrderXYZ); }

// The scale is read back and used again with the signs Decompose reports: on a matrix that mirrors
// z alone, setting a zero rotation leaves a scale of (-1, -1, -1), not (1, 1, -1).
void FbxAMatrix::SetRO(const FbxVector4& pR, FbxEuler::EOrder pOrder) {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    Compose(*this, t, EulerToMatrix(pR, pOrder), s);
}

void FbxAMatrix::SetQ(const FbxQuaternion& pQ) {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    Compose(*this, t, QuaternionToMatrix(pQ), s);
}

// Keeps the rotation Decompose finds. An axis flattened by a zero scale thus gets the completing
// direction, and after a mirroring scale the half turn that came with it stays.
void FbxAMatrix::SetS(const FbxVector4& pS) {
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    Compose(*this, t, rotation, pS);
}

void FbxAMatrix::SetTRS(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS) {
    Compose(*this, pT, EulerToMatrix(pR, FbxEuler::eOrderXYZ), pS);
}

void FbxAMatrix::SetTQS(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS) {
    Compose(*this, pT, QuaternionToMatrix(pQ), pS);
}

// Column 3 is skipped so that w stays as it was; otherwise a transformed point would be scaled
// back on dividing by w.
FbxAMatrix FbxAMatrix::operator*(double pValue) const {
    FbxAMatrix r = *this;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) r.mData[row][col] *= pValue;
    return r;
}

FbxAMatrix FbxAMatrix::operator/(double pValue) const {
    FbxAMatrix r = *this;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) r.mData[row][col] /= pValue;
    return r;
}

FbxAMatrix FbxAMatrix::operator-() const { return *this * -1.0; }

FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& pOther) const {
    FbxAMatrix r;
    static_cast<FbxDouble4x4&>(r) = Multiply(*this, pOther);
    return r;
}

FbxVector4 FbxAMatrix::MultT(const FbxVector4& pT) const { return Transform(*this, pT); }

FbxVector4 FbxAMatrix::MultR(const FbxVector4& pR) const {
    FbxAMatrix rotation;
    rotation.SetR(pR);
    return (*this * rotation).GetR();
}

FbxQuaternion FbxAMatrix::MultQ(const FbxQuaternion& pQ) const {
    FbxAMatrix rotation;
    rotation.SetQ(pQ);
    return (*this * rotation).GetQ();
}

FbxVector4 FbxAMatrix::MultS(const FbxVector4& pS) const {
    FbxAMatrix scaling;
    scaling.SetS(pS);
    return (*this * scaling).GetS();
}

FbxAMatrix FbxAMatrix::Inverse() const {
    FbxAMatrix r;
    // On failure r has not been written to, and the fallback below builds it from scratch.
    if (Invert(*this, r)) return r;
    // Singular: invert translation and rotation and the scale factors that
    // can be inverted; a zero scale factor stays zero.
    FbxVector4 t, s;
    Mat3 rotation;
    Decompose(t, rotation, s);
    Mat3 inverse;
    // The inverse of R * S is the inverse scale times the transposed rotation, so row i is column
    // i of the rotation over s[i].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inverse.m[i][j] = (s[i] != 0.0 ? 1.0 / s[i] : 0.0) * rotation.m[j][i];
    r.SetIdentity();
    SetLinear(r, inverse);
    // The move is undone before the rotation and scale, so it has to pass through their inverse: a
    // scale of 2 with a translation of 4 gives -2.
    for (int i = 0; i < 3; ++i) r.mData[3][i] = -(inverse.m[i][0] * t[0] + inverse.m[i][1] * t[1] + inverse.m[i][2] * t[2]);
    return r;
}

FbxAMatrix FbxAMatrix::Transpose() const {
    FbxAMatrix r;
    static_cast<FbxDouble4x4&>(r) = Transposed(*this);
    return r;
}

FbxAMatrix FbxAMatrix::Slerp(const FbxAMatrix& pOther, double pWeight) const {
    // Blending the parts and composing them again keeps the axes perpendicular and their lengths
    // under control, which blending the elements would not. Weight 0 gives this transform and 1
    // the other; the weight is not clamped.
    const FbxVector4 t = GetT() * (1.0 - pWeight) + pOther.GetT() * pWeight;
    const FbxVector4 s = GetS() * (1.0 - pWeight) + pOther.GetS() * pWeight;
    FbxAMatrix r;
    r.SetTQS(t, GetQ().Slerp(pOther.GetQ(), pWeight), s);
    return r;
}

// Checks the translation and last column too. The negated comparison makes a NaN element fail.
bool FbxAMatrix::IsIdentity(double pThreshold) const {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (!(std::fabs(mData[row][col] - (row == col ? 1.0 : 0.0)) <= pThreshold)) return false;
    return true;
}

// A flattened matrix has determinant 0 and counts as right-handed.
bool FbxAMatrix::IsRightHand() const { return Linear(*this).Determinant() >= 0.0; }

// ----------------------------------------------------------- general matrix

FbxMatrix::FbxMatrix() : FbxDouble4x4(Identity4x4()) {}

FbxMatrix::FbxMatrix(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS) { SetTRS(pT, pR, pS); }

FbxMatrix::FbxMatrix(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS) { SetTQS(pT, pQ, pS); }

FbxMatrix::FbxMatrix(double p00, double p01, double p02, double p03, double p10, double p11, double p12, double p13,
                     double p20, double p21, double p22, double p23, double p30, double p31, double p32, double p33)
    : FbxDouble4x4({p00, p01, p02, p03}, {p10, p11, p12, p13}, {p20, p21, p22, p23}, {p30, p31, p32, p33}) {}

void FbxMatrix::SetIdentity() { static_cast<FbxDouble4x4&>(*this) = Identity4x4(); }

void FbxMatrix::SetTRS(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS) {
    static_cast<FbxDouble4x4&>(*this) = FbxAMatrix(pT, pR, pS);
}

void FbxMatrix::SetTQS(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS) {
    FbxAMatrix m;
    m.SetTQS(pT, pQ, pS);
    static_cast<FbxDouble4x4&>(*this) = m;
}

void FbxMatrix::GetElements(FbxVector4& pTranslation, FbxQuaternion& pRotation, FbxVector4& pShearing,
                            FbxVector4& pScaling, double& pSign) const {
    Mat3 rotation;
    DecomposeShear(Linear(*this), rotation, pShearing, pScaling, pSign);
    pTranslation.Set(mData[3][0], mData[3][1], mData[3][2]);
    pRotation = MatrixToQuaternion(rotation);
}

void FbxMatrix::GetElements(FbxVector4& pTranslation, FbxVector4& pRotation, FbxVector4& pShearing,
                            FbxVector4& pScaling, double& pSign) const {
    Mat3 rotation;
    DecomposeShear(Linear(*this), rotation, pShearing, pScaling, pSign);
    pTranslation.Set(mData[3][0], mData[3][1], mData[3][2]);
    // The shear is already out of this rotation, so on a sheared matrix the angles can differ from
    // those of FbxAMatrix::GetR.
    pRotation = MatrixToEuler(rotation, FbxEuler::eOrderXYZ);
}

namespace {
// Rows 0 to 2 take the camera axes as columns; row 3 moves the eye to the
// origin.
void SetView(FbxDouble4x4& m, const FbxVector4& pEye, FbxVector4 pForward, const FbxVector4& pUp) {
    pForward.Normalize();
    // pUp needs no unit length and need not be perpendicular to the view, but it must not be
    // parallel to it: side would then have no direction.
    FbxVector4 side = pUp.CrossProduct(pForward);
    side.Normalize();
    // Both factors are perpendicular unit vectors, so the product already has length 1.
    const FbxVector4 up = pForward.CrossProduct(side);
    const FbxVector4* axes[3] = {&side, &up, &pForward};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m[row][col] = (*axes[col])[row];
        m[row][3] = 0.0;
    }
    // The turn applies first, so the eye's offset is measured along the camera axes. With
    // SetLookAtLH, an eye at (0, 0, 5) and centre (0, 0, 0), the forward axis is (0, 0, -1), this
    // stores 5 for z, and the centre lands 5 in front.
    for (int col = 0; col < 3; ++col) m[3][col] = -axes[col]->DotProduct(pEye);
    m[3][3] = 1.0;
}
}  // namespace

// The view direction becomes +z, so points ahead of the camera get positive z.
void FbxMatrix::SetLookAtLH(const FbxVector4& pEye, const FbxVector4& pCenter, const FbxVector4& pUp) {
    SetView(*this, pEye, pCenter - pEye, pUp);
}

// The reversed difference puts the view direction on -z, so points ahead get negative z.
void FbxMatrix::SetLookAtRH(const FbxVector4& pEye, const FbxVector4& pCenter, const FbxVector4& pUp) {
    SetView(*this, pEye, pEye - pCenter, pUp);
}

void FbxMatrix::SetLookToLH(const FbxVector4& pEye, const FbxVector4& pDirection, const FbxVector4& pUp) {
    SetView(*this, pEye, pDirection, pUp);
}

void FbxMatrix::SetLookToRH(const FbxVector4& pEye, const FbxVector4& pDirection, const FbxVector4& pUp) {
    SetView(*this, pEye, -pDirection, pUp);
}

FbxVector4 FbxMatrix::MultNormalize(const FbxVector4& pVector) const {
    FbxVector4 r = Transform(*this, pVector);
    // A projective matrix leaves a w other than 1, and dividing by it gives the actual point. With
    // w 0 there is no such point, and the undivided vector is returned.
    if (r[3] != 0.0) r = FbxVector4(r[0] / r[3], r[1] / r[3], r[2] / r[3], 1.0);
    return r;
}

// Copies all sixteen elements without checking them; the result is affine only when the last
// column is (0, 0, 0, 1).
FbxAMatrix FbxMatrix::ToAMatrix() const {
    FbxAMatrix r;
    static_cast<FbxDouble4x4&>(r) = *this;
    return r;
}

FbxMatrix FbxMatrix::Inverse() const {
    FbxMatrix r;
    if (Invert(*this, r)) return r;
    // Compared exactly, because the affine fallback ignores the last column and would drop a
    // projective part without notice.
    const bool affine = mData[0][3] == 0.0 && mData[1][3] == 0.0 && mData[2][3] == 0.0 && mData[3][3] == 1.0;
    return affine ? FbxMatrix(ToAMatrix().Inverse()) : FbxMatrix();
}

FbxMatrix FbxMatrix::Transpose() const { return FbxMatrix(Transposed(*this)); }

// Adds the last column as well, so the sum of two affine matrices has 2 in its corner and is no
// longer affine.
FbxMatrix FbxMatrix::operator+(const FbxMatrix& o) const {
    FbxMatrix r = *this;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.mData[i][j] += o.mData[i][j];
    return r;
}

FbxMatrix FbxMatrix::operator-(const FbxMatrix& o) const {
    FbxMatrix r = *this;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.mData[i][j] -= o.mData[i][j];
    return r;
}

FbxMatrix FbxMatrix::operator*(const FbxMatrix& o) const { return FbxMatrix(Multiply(*this, o)); }

// Negates all sixteen elements, unlike FbxAMatrix, whose negation leaves the last column alone.
FbxMatrix FbxMatrix::operator-() const {
    FbxMatrix r = *this;
    for (auto& row : r.mData)
        for (double& v : row.mData) v = -v;
    return r;
}

// Vectors, Euler orders, quaternions and the two matrix classes. Products and
// decompositions are compared element by element within kTolerance; angles
// within kAngleTolerance degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/math/FbxAMatrix.h"
#include "kit/math/FbxEuler.h"
#include "kit/math/FbxMatrix.h"
#include "kit/math/FbxQuaternion.h"
#include "kit/math/FbxVector4.h"

namespace {

// These tests check the vector, Euler, quaternion and matrix classes against hand-worked results
// and by round trips. Small helpers compare within a tolerance and report the differing values,
// and RotationOf builds the reference matrix for a set of angles and an order. Rotations are
// mostly compared as matrices or up to the sign of a quaternion, because several sets of angles
// can name the same turn. Tables of angles and transforms feed many of the loops, with gimbal
// positions, mirrors and angles beyond a full turn among their entries. Matrices are stored with
// the translation in the last row, while products apply the right operand first.
constexpr double kTolerance = 1e-9;
// Looser than kTolerance because angles come back through inverse trigonometry, where small errors
// in the matrix grow as the middle axis nears 90 degrees.
constexpr double kAngleTolerance = 1e-7;

::testing::AssertionResult Near(const FbxDouble4x4& a, const FbxDouble4x4& b, double pTolerance = kTolerance) {
    // The test is written as a negated "less or equal", so a NaN in either matrix counts as a
    // difference; a plain "greater than" would let it pass.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a[r][c] - b[r][c]) <= pTolerance))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << a[r][c] << " vs " << b[r][c];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near3(const FbxVector4& a, const FbxVector4& b, double pTolerance = kTolerance) {
    // Only x, y and z are compared, so results may differ in w. NaN fails here as well.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= pTolerance))
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") vs (" << b[0] << ", "
                                                 << b[1] << ", " << b[2] << ")";
    return ::testing::AssertionSuccess();
}

// Quaternions q and -q are the same rotation.
::testing::AssertionResult SameRotation(const FbxQuaternion& a, const FbxQuaternion& b, double pTolerance = kTolerance) {
    // Compare returns 0 for a match within the tolerance, so either sign of b is accepted.
    if (a.Compare(b, pTolerance) == 0 || a.Compare(-b, pTolerance) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") vs (" << b[0]
                                         << ", " << b[1] << ", " << b[2] << ", " << b[3] << ")";
}

FbxAMatrix RotationOf(const FbxVector4& pEuler, FbxEuler::EOrder pOrder) {
    FbxAMatrix m;
    FbxRotationOrder(pOrder).V2M(m, pEuler);
    return m;
}

// The six plain orders and the spheric one, which the round trip test treats alike.
const FbxEuler::EOrder kOrders[] = {FbxEuler::eOrderXYZ, FbxEuler::eOrderXZY, FbxEuler::eOrderYZX, FbxEuler::eOrderYXZ,
                                    FbxEuler::eOrderZXY, FbxEuler::eOrderZYX, FbxEuler::eOrderSphericXYZ};

// Angles per axis; the entries with the order's middle axis at +-90 degrees
// are gimbal cases.
const std::vector<FbxVector4> kAngles = {
    {0, 0, 0},        {30, 45, 60},       {-170, 80, 10},   {179, -89.5, -179}, {90, 0, 0},     {0, 90, 0},
    {0, 0, 90},       {0, -90, 0},        {45, 90, 30},     {-120, -90, 75},    {90, 90, 90},   {10, 20, 30},
    {-45, 30, -135},  {0.001, 0, -0.001}, {180, 0, 0},      {360, 720, -45},    {200, 100, -300}, {12, 89.9999, 3},
};

TEST(Vectors, LengthsProductsAndNormalising) {
    FbxVector4 a(3, 4, 0, 7);
    EXPECT_DOUBLE_EQ(a.Length(), 5.0);  // w takes no part
    EXPECT_DOUBLE_EQ(a.SquareLength(), 25.0);
    // Normalize returns the length from before the division and leaves w at 7.
    EXPECT_DOUBLE_EQ(a.Normalize(), 5.0);
    EXPECT_TRUE(Near3(a, {0.6, 0.8, 0}));
    EXPECT_EQ(a[3], 7.0);
    FbxVector4 zero(0, 0, 0, 0);
    // A zero vector has no direction: the result is 0 and the vector stays as it is instead of
    // being divided by zero.
    EXPECT_EQ(zero.Normalize(), 0.0);
    EXPECT_TRUE(zero.IsZero());

    const FbxVector4 x(1, 0, 0), y(0, 1, 0);
    // The cross product sets w to 0, which the full comparison of four components checks.
    EXPECT_EQ(x.CrossProduct(y), FbxVector4(0, 0, 1, 0));
    EXPECT_EQ(y.CrossProduct(x), FbxVector4(0, 0, -1, 0));
    // 1 * 4 + 2 * -5 + 3 * 6 = 12; w is left out here too.
    EXPECT_EQ(FbxVector4(1, 2, 3).DotProduct(FbxVector4(4, -5, 6)), 12.0);
    // Unlike the length and the dot product, addition and division work on all four components.
    EXPECT_EQ(FbxVector4(1, 2, 3, 1) + FbxVector4(1, 1, 1, 1), FbxVector4(2, 3, 4, 2));
    EXPECT_EQ(FbxVector4(2, 4, 6, 8) / 2.0, FbxVector4(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(FbxVector4(1, 1, 1).Distance(FbxVector4(4, 5, 1)), 5.0);
    // A default vector is a point at the origin, with w at 1 rather than 0.
    EXPECT_EQ(FbxVector4(), FbxVector4(0, 0, 0, 1));

    FbxVector2 uv(6, 8);
    EXPECT_DOUBLE_EQ(uv.Length(), 10.0);
    uv.Normalize();
    EXPECT_EQ(uv.Compare(FbxVector2(0.6, 0.8)), 0);
    // Compare tells only equal (0) from different (1); it gives no ordering between the two
    // vectors.
    EXPECT_EQ(uv.Compare(FbxVector2(0.6, 0.81)), 1);
    EXPECT_EQ(FbxVector2(1, 2).DotProduct(FbxVector2(3, 4)), 11.0);
}

// Hand-worked turns: which axis comes first decides where a vector ends up.
TEST(EulerOrders, AxesApplyInTheirOrder) {
    struct Case {
        FbxEuler::EOrder order;
        FbxVector4 euler, in, out;
    };
    // Two rows show the effect of the order with the same angles. In XYZ, (0, 1, 0) is turned by X
    // onto z and then by Y onto x. In YXZ the Y turn leaves it alone and X takes it to z.
    const Case cases[] = {
        {FbxEuler::eOrderXYZ, {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {FbxEuler::eOrderXYZ, {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {FbxEuler::eOrderXYZ, {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {FbxEuler::eOrderXYZ, {90, 90, 0}, {0, 1, 0}, {1, 0, 0}},   // X first, then Y
        {FbxEuler::eOrderYXZ, {90, 90, 0}, {0, 1, 0}, {0, 0, 1}},   // Y first, then X
        {FbxEuler::eOrderXZY, {90, 0, 90}, {0, 1, 0}, {0, 0, 1}},   // X, then Z
        {FbxEuler::eOrderZXY, {90, 0, 90}, {0, 1, 0}, {-1, 0, 0}},  // Z, then X
        {FbxEuler::eOrderZYX, {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // Z, then Y
        {FbxEuler::eOrderYZX, {0, 90, 90}, {0, 0, 1}, {0, 1, 0}},   // Y, then Z
    };
    for (const auto& c : cases) {
        FbxVector4 point = c.in;
        EXPECT_TRUE(Near3(RotationOf(c.euler, c.order).MultT(point), c.out)) << "order " << c.order;
    }
}

TEST(EulerOrders, MatrixRoundTripEveryOrder) {
    for (auto order : kOrders) {
        int axes[3];
        // GetAxes lists the axis numbers in order of application, so axes[1] is the middle axis,
        // which decides gimbal lock, and axes[2] is the last.
        FbxEuler::GetAxes(order, axes);
        for (const auto& angles : kAngles) {
            SCOPED_TRACE("order " + std::to_string(order) + " angles " + std::to_string(angles[0]) + ", " +
                         std::to_string(angles[1]) + ", " + std::to_string(angles[2]));
            const FbxAMatrix m = RotationOf(angles, order);
            FbxVector4 back;
            FbxRotationOrder(order).M2V(back, m);
            // The angles found give the same rotation...
            EXPECT_TRUE(Near(RotationOf(back, order), m));
            for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(back[i]), 180.0 + kAngleTolerance);
            // ... and are the angles given whenever those are the principal ones.
            const bool gimbal = std::fabs(std::fabs(angles[axes[1]]) - 90.0) < 1e-12;
            // Angles can be expected back unchanged only with the middle one inside 90 degrees and
            // all of them inside 180. (30, 45, 60) qualifies; (200, 100, -300) does not and must
            // merely give the same rotation. 180 itself is excluded because -180 is the same turn.
            bool principal = std::fabs(angles[axes[1]]) < 90.0;
            for (int i = 0; i < 3; ++i) principal = principal && std::fabs(angles[i]) < 180.0;
            if (principal) {
                EXPECT_TRUE(Near3(back, angles, kAngleTolerance));
            }
            // With the middle axis at 90 degrees the outer two turn about the same line, so only
            // their combined angle is determined. The first axis takes all of it and the last must
            // be exactly 0.
            if (gimbal) {
                EXPECT_EQ(back[axes[2]], 0.0) << "the last axis takes no share at gimbal lock";
            }
            // A negative zero compares equal to 0.0, so it takes the sign bit to find one.
            for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::signbit(back[i]) && back[i] == 0.0) << "negative zero";
        }
    }
}

TEST(EulerOrders, NearestEquivalentAnglesFollowTheReference) {
    const FbxRotationOrder xyz(FbxEuler::eOrderXYZ);
    FbxVector4 out;
    xyz.V2VRef(out, FbxVector4(10, 20, 30), FbxVector4(370, 380, 390));
    // Each angle moves by one full turn, for example 10 to 370, which leaves the rotation
    // unchanged.
    EXPECT_TRUE(Near3(out, {370, 380, 390}, kAngleTolerance));
    // (180, 180, 180) is the identity's other solution, nearer this reference.
    xyz.V2VRef(out, FbxVector4(0, 0, 0), FbxVector4(170, 175, 185));
    // Angles (x, y, z) in this order have a second solution (x + 180, 180 - y, z + 180). For zero
    // angles that is (180, 180, 180), which is 10, 5 and 5 degrees from the reference, where the
    // original would be 170, 175 and 185 away.
    EXPECT_TRUE(Near3(out, {180, 180, 180}, kAngleTolerance));
    EXPECT_TRUE(Near(RotationOf(out, FbxEuler::eOrderXYZ), FbxAMatrix()));
}

TEST(Quaternions, MatrixRoundTrip) {
    struct Case {
        FbxVector4 axis;
        double degrees;
    };
    // Half turns and near half turns exercise every branch of the matrix
    // conversion.
    const Case cases[] = {{{1, 0, 0}, 0},    {{1, 0, 0}, 90},  {{0, 1, 0}, -45},  {{0, 0, 1}, 180},  {{1, 0, 0}, 180},
                          {{0, 1, 0}, 180},  {{1, 1, 1}, 120}, {{1, -2, 3}, 179.9}, {{-3, 1, 2}, 359}, {{2, 1, 0}, 1e-6},
                          {{0, 1, 1}, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees));
        // The axes in the table are not all of unit length, so the constructor has to normalise
        // them for the length to be 1.
        const FbxQuaternion q(c.axis, c.degrees);
        EXPECT_NEAR(q.Length(), 1.0, kTolerance);
        FbxAMatrix m;
        m.SetQ(q);
        // A matrix holds no trace of the quaternion's sign, so the one read back may be the
        // negative of q.
        EXPECT_TRUE(SameRotation(m.GetQ(), q));
        // The axis is left unmoved and the Euler form names the same turn.
        FbxVector4 axis(c.axis[0], c.axis[1], c.axis[2], 0);
        EXPECT_TRUE(Near3(m.MultT(axis), axis));
        FbxQuaternion fromEuler;
        // Goes to Euler angles and back. The angles themselves are not checked, since other angles
        // may describe the same turn.
        fromEuler.ComposeSphericalXYZ(q.DecomposeSphericalXYZ());
        EXPECT_TRUE(SameRotation(fromEuler, q));
    }
}

TEST(Quaternions, EulerComposeMatchesMatrix) {
    for (const auto& angles : kAngles) {
        FbxQuaternion q;
        q.ComposeSphericalXYZ(angles);
        FbxAMatrix m;
        // SetR uses the XYZ order, the same one the spherical compose works in.
        m.SetR(angles);
        EXPECT_TRUE(SameRotation(q, m.GetQ())) << angles[0] << ", " << angles[1] << ", " << angles[2];
        FbxAMatrix back;
        // The decomposed angles may differ from those given, for example at gimbal lock, so the
        // matrices they build are compared.
        back.SetR(q.DecomposeSphericalXYZ());
        EXPECT_TRUE(Near(back, m));
    }
}

TEST(Quaternions, Algebra) {
    const FbxQuaternion a(FbxVector4(1, 2, 3), 70), b(FbxVector4(-1, 0, 2), 25);
    // The product is the rotation of b followed by a.
    FbxAMatrix ma, mb, mab;
    ma.SetQ(a);
    mb.SetQ(b);
    mab.SetQ(a * b);
    // The quaternion product must follow the same convention as the matrix product, or mixing the
    // two forms would reverse the order of turns.
    EXPECT_TRUE(Near(mab, ma * mb));

    FbxQuaternion inverse = a;
    inverse.Inverse();
    EXPECT_TRUE(SameRotation(a * inverse, FbxQuaternion()));
    // Division multiplies by the inverse on the right, so it undoes the last factor.
    EXPECT_TRUE(SameRotation((a * b) / b, a));

    FbxQuaternion scaled = a * 3.0;
    EXPECT_NEAR(scaled.Length(), 3.0, kTolerance);
    // The inverse of a quaternion of length 3 has length 1/3, so the product with the scaled
    // original has length 1 again. A mere conjugate would give a length of 9 and fail the
    // comparison.
    scaled.Inverse();
    EXPECT_TRUE(SameRotation(scaled * (a * 3.0), FbxQuaternion()));
    scaled.Normalize();
    EXPECT_NEAR(scaled.Length(), 1.0, kTolerance);

    FbxQuaternion conjugate(1, 2, 3, 4);
    conjugate.Conjugate();
    EXPECT_EQ(conjugate, FbxQuaternion(-1, -2, -3, 4));
    EXPECT_EQ(FbxQuaternion(1, 2, 3, 4).DotProduct(FbxQuaternion(1, 1, 1, 1)), 10.0);
    // Adding a number raises all four components, including the last.
    EXPECT_EQ(FbxQuaternion(1, 2, 3, 4) + 1.0, FbxQuaternion(2, 3, 4, 5));
    // A difference of 1e-7 is within the default tolerance, one of 0.1 is not.
    EXPECT_EQ(FbxQuaternion(1, 2, 3, 4).Compare(FbxQuaternion(1, 2, 3, 4.0000001)), 0);
    EXPECT_EQ(FbxQuaternion(1, 2, 3, 4).Compare(FbxQuaternion(1, 2, 3, 4.1)), 1);

    FbxQuaternion zero(0, 0, 0, 0);
    // A zero quaternion has no inverse and no direction; both calls must leave it zero instead of
    // producing NaN.
    zero.Inverse();
    zero.Normalize();
    EXPECT_TRUE(zero.IsZero());
    // An axis of length zero cannot define a turn, so the angle is dropped and the identity
    // results.
    EXPECT_EQ(FbxQuaternion(FbxVector4(0, 0, 0), 90), FbxQuaternion());
}

TEST(Quaternions, SlerpFollowsTheShorterArc) {
    // The default quaternion is the identity, so halfway to a quarter turn about z is 45 degrees.
    const FbxQuaternion from, to(FbxVector4(0, 0, 1), 90);
    EXPECT_TRUE(SameRotation(from.Slerp(to, 0.5), FbxQuaternion(FbxVector4(0, 0, 1), 45)));
    EXPECT_TRUE(SameRotation(from.Slerp(to, 0.0), from));
    EXPECT_TRUE(SameRotation(from.Slerp(to, 1.0), to));
    // -to is the same rotation: still a quarter turn's half.
    EXPECT_TRUE(SameRotation(from.Slerp(-to, 0.5), FbxQuaternion(FbxVector4(0, 0, 1), 45)));
    // Equal ends have no angle between them, and the usual weights would divide by the sine of
    // that angle, which is 0.
    EXPECT_TRUE(SameRotation(to.Slerp(to, 0.3), to));
}

// Translation, rotation in degrees and scaling, in the order the FbxAMatrix constructor takes
// them.
struct Trs {
    FbxVector4 t, r, s;
};
// The set includes a gimbal rotation with Y at 90, a mirror with one negative scaling, and a pair
// of negative scalings that cancel out: -2 * -2 * 0.5 = 2, so that one is no mirror.
const std::vector<Trs> kTransforms = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},        {{1, 2, 3}, {30, 45, 60}, {1, 1, 1}},
    {{-5, 0, 7}, {-170, 80, 10}, {2, 3, 4}},  {{0.5, 0.25, -8}, {10, 90, 20}, {0.1, 5, 1}},
    {{100, -200, 300}, {0, 0, 0}, {-1, 1, 1}}, {{3, 3, 3}, {45, -30, 120}, {-2, -2, 0.5}},
};

TEST(AffineMatrices, TranslationRotationScalingRoundTrip) {
    for (const auto& trs : kTransforms) {
        const FbxAMatrix m(trs.t, trs.r, trs.s);
        // The parts read back may differ from those given; what counts is that they combine to the
        // same matrix, through angles here and through the quaternion below.
        FbxAMatrix rebuilt(m.GetT(), m.GetR(), m.GetS());
        EXPECT_TRUE(Near(rebuilt, m));
        rebuilt.SetTQS(m.GetT(), m.GetQ(), m.GetS());
        EXPECT_TRUE(Near(rebuilt, m));
        EXPECT_TRUE(Near3(m.GetT(), trs.t));
        // Positive scalings come back as given; a mirror as all three negated.
        const bool mirror = trs.s[0] * trs.s[1] * trs.s[2] < 0;
        // With two negative scalings the signs can be absorbed by a half turn, so that case is
        // checked only by rebuilding.
        if (trs.s[0] > 0 && trs.s[1] > 0 && trs.s[2] > 0) {
            EXPECT_TRUE(Near3(m.GetS(), trs.s));
        }
        EXPECT_EQ(m.IsRightHand(), !mirror);
        // A matrix does not show which axis was mirrored. (-1, 1, 1) therefore reads back with all
        // three scalings negative, and the rotation makes up for the rest. The loop does nothing
        // for transforms that are not mirrored.
        for (int i = 0; i < 3 && mirror; ++i) EXPECT_LT(m.GetS()[i], 0.0);
    }
}

TEST(AffineMatrices, ComponentSettersKeepTheOthers) {
    FbxAMatrix m;
    m.SetT(FbxVector4(1, 2, 3));
    m.SetR(FbxVector4(10, 20, 30));
    m.SetS(FbxVector4(2, 3, 4));
    EXPECT_TRUE(Near(m, FbxAMatrix(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(2, 3, 4))));
    // Replaces the rotation only; scaling and translation have to be separated from the matrix and
    // put back.
    m.SetQ(FbxQuaternion(FbxVector4(0, 1, 0), 90));
    EXPECT_TRUE(Near3(m.GetS(), {2, 3, 4}));
    // This is a gimbal position, where the first angle takes the combined turn of 0 and the last
    // is 0, so the angles can be compared directly.
    EXPECT_TRUE(Near3(m.GetR(), {0, 90, 0}, kAngleTolerance));
    EXPECT_TRUE(Near3(m.GetT(), {1, 2, 3}));
    FbxAMatrix ordered;
    ordered.SetRO(FbxVector4(30, 60, 0), FbxEuler::eOrderYXZ);
    EXPECT_TRUE(Near(ordered, RotationOf(FbxVector4(30, 60, 0), FbxEuler::eOrderYXZ)));
}

TEST(AffineMatrices, ProductAppliesTheRightOperandFirst) {
    FbxAMatrix translate, rotate;
    translate.SetT(FbxVector4(10, 0, 0));
    rotate.SetR(FbxVector4(0, 0, 90));
    const FbxVector4 p(1, 0, 0);
    // Rotating first takes (1, 0, 0) to (0, 1, 0), and the shift then gives (10, 1, 0). In the
    // other order the point moves to (11, 0, 0) and is turned to (0, 11, 0).
    EXPECT_TRUE(Near3((translate * rotate).MultT(p), {10, 1, 0}));
    EXPECT_TRUE(Near3((rotate * translate).MultT(p), {0, 11, 0}));
    // Scaling comes before translation: (2, 0, 0) plus (1, 2, 3) is (3, 2, 3).
    EXPECT_TRUE(Near3(FbxAMatrix(FbxVector4(1, 2, 3), FbxVector4(0, 0, 0), FbxVector4(2, 2, 2)).MultT(p), {3, 2, 3}));
    EXPECT_TRUE(Near3(rotate.MultR(FbxVector4(0, 0, 45)), {0, 0, 135}, kAngleTolerance));
    // The scalings multiply axis by axis: 2 * 2, 3 * 2 and 4 * 2.
    EXPECT_TRUE(Near3(FbxAMatrix(FbxVector4(), FbxVector4(), FbxVector4(2, 3, 4)).MultS(FbxVector4(2, 2, 2)), {4, 6, 8}));
    EXPECT_TRUE(SameRotation(rotate.MultQ(FbxQuaternion(FbxVector4(0, 0, 1), 45)), FbxQuaternion(FbxVector4(0, 0, 1), 135)));
}

TEST(AffineMatrices, InverseTimesMatrixIsIdentity) {
    for (const auto& trs : kTransforms) {
        const FbxAMatrix m(trs.t, trs.r, trs.s);
        const FbxAMatrix inverse = m.Inverse();
        // Both orders are checked, with mirrored and uneven scalings among the transforms.
        EXPECT_TRUE(Near(inverse * m, FbxAMatrix()));
        EXPECT_TRUE(Near(m * inverse, FbxAMatrix()));
        EXPECT_TRUE((inverse * m).IsIdentity(kTolerance));
    }
}

TEST(AffineMatrices, SingularInverseIsFiniteAndInvertsWhatItCan) {
    // A Y scaling of 0 flattens space, so no true inverse exists.
    const FbxAMatrix flat(FbxVector4(1, 2, 3), FbxVector4(0, 0, 90), FbxVector4(2, 0, 1));
    const FbxAMatrix inverse = flat.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(inverse[r][c]));
    // The defining property of a generalised inverse: going there and back changes nothing that
    // the flat matrix still distinguishes. Multiplying by the inverse alone would not give the
    // identity here.
    EXPECT_TRUE(Near(flat * inverse * flat, flat));
    EXPECT_TRUE(Near(FbxAMatrix(FbxVector4(), FbxVector4(), FbxVector4(0, 0, 0)).Inverse(), FbxAMatrix(FbxVector4(), FbxVector4(), FbxVector4(0, 0, 0))));
}

TEST(AffineMatrices, ScalarOperatorsKeepTheMatrixAffine) {
    const FbxAMatrix m(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(1, 2, 3));
    const FbxAMatrix doubled = m * 2.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(doubled[r][c], m[r][c] * 2.0);
        // The last column must stay (0, 0, 0, 1). Doubling it as well would make the matrix no
        // longer affine.
        EXPECT_EQ(doubled[r][3], r == 3 ? 1.0 : 0.0);
    }
    EXPECT_TRUE(Near(doubled / 2.0, m));
    EXPECT_TRUE(Near(-(-m), m));
    EXPECT_TRUE(Near3((-m).GetT(), {-1, -2, -3}));
}

TEST(AffineMatrices, TransposeAndIdentityTest) {
    const FbxAMatrix m(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(1, 1, 1));
    const FbxAMatrix t = m.Transpose();
    // A plain swap of all sixteen elements, which moves the translation from the last row into the
    // last column, so the result is not affine.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t[r][c], m[c][r]);
    EXPECT_TRUE(FbxAMatrix().IsIdentity());
    FbxAMatrix almost;
    // 5e-7 lies between the stricter 1e-7 passed below and the default tolerance, so the same
    // matrix passes one test and fails the other.
    almost[2][1] = 5e-7;
    EXPECT_TRUE(almost.IsIdentity());
    EXPECT_FALSE(almost.IsIdentity(1e-7));
    EXPECT_FALSE(m.IsIdentity());
}

TEST(AffineMatrices, SlerpInterpolatesEachPart) {
    const FbxAMatrix a(FbxVector4(0, 0, 0), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1));
    const FbxAMatrix b(FbxVector4(10, 20, 30), FbxVector4(0, 0, 90), FbxVector4(3, 3, 3));
    const FbxAMatrix half = a.Slerp(b, 0.5);
    // Each part is interpolated on its own: translation halfway to (10, 20, 30), rotation along
    // the arc to 45 degrees, and scaling (1 + 3) / 2 = 2. Blending the elements directly would
    // distort the rotation.
    EXPECT_TRUE(Near3(half.GetT(), {5, 10, 15}));
    EXPECT_TRUE(Near3(half.GetR(), {0, 0, 45}, kAngleTolerance));
    EXPECT_TRUE(Near3(half.GetS(), {2, 2, 2}));
    EXPECT_TRUE(Near(a.Slerp(b, 1.0), b));
}

// T * R * Sh * S with the shear matrix written out by hand.
FbxMatrix Sheared(const FbxVector4& t, const FbxVector4& r, const FbxVector4& shear, const FbxVector4& s) {
    FbxMatrix shearMatrix;  // column-vector form [[1, xy, xz], [0, 1, yz], [0, 0, 1]], stored transposed
    // A shear of 1 in xy, for instance, maps x to x + y. The storage is transposed, so that factor
    // sits at row 1, column 0.
    shearMatrix.Set(1, 0, shear[0]);
    shearMatrix.Set(2, 0, shear[1]);
    shearMatrix.Set(2, 1, shear[2]);
    return FbxMatrix(t, r, FbxVector4(1, 1, 1)) * shearMatrix * FbxMatrix(FbxVector4(), FbxVector4(), s);
}

TEST(GeneralMatrices, ElementsRebuildTheMatrix) {
    struct Case {
        FbxVector4 t, r, shear, s;
    };
    // A plain transform, one with shear on all three pairs, and a mirror with shear.
    const Case cases[] = {
        {{1, 2, 3}, {10, 20, 30}, {0, 0, 0}, {1, 2, 3}},
        {{-4, 0, 9}, {-60, 15, 170}, {0.5, -0.25, 2}, {2, 0.5, 3}},
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 2, 2}},
    };
    for (const auto& c : cases) {
        const FbxMatrix m = Sheared(c.t, c.r, c.shear, c.s);
        FbxVector4 t, shear, s, euler;
        FbxQuaternion q;
        double sign = 0;
        // This overload returns the rotation as a quaternion; the one used further down returns
        // Euler angles.
        m.GetElements(t, q, shear, s, sign);
        EXPECT_TRUE(Near3(t, c.t));
        // Rebuilding from the elements gives the matrix back.
        EXPECT_TRUE(Near(FbxMatrix(t, FbxVector4(), FbxVector4(1, 1, 1)) * FbxMatrix(FbxVector4(0, 0, 0), q, FbxVector4(1, 1, 1)) *
                             Sheared(FbxVector4(0, 0, 0), FbxVector4(), shear, s),
                         m));
        const bool mirror = c.s[0] * c.s[1] * c.s[2] < 0;
        // The sign is that of the determinant, so it follows the product of the three scalings.
        EXPECT_EQ(sign, mirror ? -1.0 : 1.0);
        // In a mirrored matrix the signs can be shared out differently between rotation, shear and
        // scaling, so only the rebuilt matrix is required to match.
        if (!mirror) {
            EXPECT_TRUE(Near3(shear, c.shear));
            EXPECT_TRUE(Near3(s, c.s));
        }
        // Overwrites the same outputs, so the checks below see only what the Euler form found.
        m.GetElements(t, euler, shear, s, sign);
        EXPECT_TRUE(Near(Sheared(t, euler, shear, s), m));
        if (!mirror) {
            EXPECT_TRUE(Near3(euler, c.r, kAngleTolerance));
        }
    }
}

TEST(GeneralMatrices, InverseTimesMatrixIsIdentity) {
    const std::vector<FbxMatrix> matrices = {
        FbxMatrix(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(1, 2, 3)),
        FbxMatrix(2, 0, 0, 0.5, 0, 3, 1, 0, 1, 0, 4, 0.25, 7, -2, 5, 1),  // projective column
        Sheared(FbxVector4(1, 1, 1), FbxVector4(30, 0, 0), FbxVector4(0.5, 0.5, 0.5), FbxVector4(-1, 1, 2)),
    };
    for (const auto& m : matrices) {
        // The second matrix has values in its last column, so the inverse cannot assume an affine
        // form.
        EXPECT_TRUE(Near(m.Inverse() * m, FbxMatrix()));
        EXPECT_TRUE(Near(m * m.Inverse(), FbxMatrix()));
    }
    // The first two rows are equal, which makes the determinant 0.
    const FbxMatrix projectiveSingular(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1);
    // A general matrix without an inverse yields the identity, unlike FbxAMatrix, which inverts
    // the part it can.
    EXPECT_EQ(projectiveSingular.Inverse(), FbxMatrix());
}

TEST(GeneralMatrices, ViewMatricesMoveTheEyeToTheOrigin) {
    const FbxVector4 eye(0, 0, -5), center(0, 0, 0), up(0, 1, 0);
    FbxMatrix left, right, leftTo, rightTo;
    left.SetLookAtLH(eye, center, up);
    right.SetLookAtRH(eye, center, up);
    // LookTo takes a direction where LookAt takes a target, so the difference center - eye = (0,
    // 0, 5) must give the same view.
    leftTo.SetLookToLH(eye, center - eye, up);
    rightTo.SetLookToRH(eye, center - eye, up);
    EXPECT_TRUE(Near(left, leftTo));
    EXPECT_TRUE(Near(right, rightTo));
    // The eye itself becomes the origin, and the center 5 units ahead lands at a depth of 5, with
    // a sign that depends on the handedness.
    EXPECT_TRUE(Near3(left.MultNormalize(eye), {0, 0, 0}));
    EXPECT_TRUE(Near3(left.MultNormalize(center), {0, 0, 5}));  // ahead is +z
    EXPECT_TRUE(Near3(right.MultNormalize(center), {0, 0, -5}));  // ahead is -z
    // One unit above the eye stays one unit up, so the view keeps the up direction.
    EXPECT_TRUE(Near3(left.MultNormalize(FbxVector4(0, 1, -5)), {0, 1, 0}));
    // Looking along +z with y up, world +x is to the right in a left-handed
    // view and to the left in a right-handed one.
    EXPECT_TRUE(Near3(left.MultNormalize(FbxVector4(1, 0, -5)), {1, 0, 0}));
    EXPECT_TRUE(Near3(right.MultNormalize(FbxVector4(1, 0, -5)), {-1, 0, 0}));
}

TEST(GeneralMatrices, ArithmeticAndAccess) {
    // The values count up row by row, so row 1, column 2 holds 7 and a swapped index would be
    // noticed.
    FbxMatrix a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(a.Get(1, 2), 7.0);
    EXPECT_EQ(a.GetRow(3), FbxVector4(13, 14, 15, 16));
    EXPECT_EQ(a.GetColumn(0), FbxVector4(1, 5, 9, 13));
    const FbxMatrix sum = a + a, difference = a - a, negated = -a;
    EXPECT_EQ(sum.Get(3, 3), 32.0);
    EXPECT_EQ(difference, FbxMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(negated.Get(0, 1), -2.0);
    EXPECT_EQ(a.Transpose().Get(2, 1), a.Get(1, 2));
    a.SetColumn(1, FbxVector4(-1, -2, -3, -4));
    // The new column runs from row 0 down, so row 2 receives the third value.
    EXPECT_EQ(a.Get(2, 1), -3.0);
    EXPECT_EQ(FbxMatrix() * a, a);
    // The projective divide.
    FbxMatrix perspective;
    perspective.Set(2, 3, 1.0);  // w' = z
    // Clearing the last element removes the constant part, which leaves w' equal to z alone.
    perspective.Set(3, 3, 0.0);
    // Here w' is 2, so (2, 4, 2) is divided to (1, 2, 1).
    EXPECT_TRUE(Near3(perspective.MultNormalize(FbxVector4(2, 4, 2)), {1, 2, 1}));
    // Converting an affine matrix must agree with building the general one from the same parts, so
    // the two classes share one storage layout.
    EXPECT_TRUE(Near(FbxMatrix(FbxAMatrix(FbxVector4(1, 2, 3), FbxVector4(4, 5, 6), FbxVector4(7, 8, 9))),
                     FbxMatrix(FbxVector4(1, 2, 3), FbxVector4(4, 5, 6), FbxVector4(7, 8, 9))));
}

}  // namespace

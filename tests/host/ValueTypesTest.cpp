// Time, time spans, matrices and quaternions through the library as the host
// loads it: value objects by address, small vectors by value, the object
// protocol's equality and hashes, and the argument reports.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "HostFixture.h"

using host::Report;
using host::Text;

namespace {

using V4 = host::Vec4;
using Obj = void*;  // a value object's address

// Objects that the exports hand back as addresses belong to the test, which releases them at its
// end through the delete export of their own type. Small vectors come back by value and need no
// release.
class ValueTypes : public host::HostTest {
protected:
    // A null time also gives 0 here, so a result of 0 proves a time is zero only together with a
    // check that no report was made.
    static int64_t Raw(Obj pTime) { return Call<int64_t>("FbxTime_GetRaw", pTime); }
    static Obj Time(int64_t pRaw) { return Call<Obj>("FbxTime_FromRaw", pRaw); }
    static void Free(const char* pDelete, Obj pObject) { Call<void>(pDelete, pObject); }
    static V4 Row(Obj p4x4, int32_t pRow) { return Call<V4>("FbxDouble4x4__get", p4x4, pRow); }
};

// The test is written as a negated <= so that a NaN in either vector makes it fail; fabs(NaN) >
// pTolerance would be false and let it pass. With the default tolerance of 0, 0.0 and -0.0 still
// match.
bool Same(const V4& a, const V4& b, double pTolerance = 0.0) {
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a.v[i] - b.v[i]) <= pTolerance)) return false;
    return true;
}

// Walks the reference list and looks up the exports that belong to the value types of this suite,
// constructors and destructors included.
TEST_F(ValueTypes, EveryTimeAndMatrixExportResolves) {
    std::ifstream reference(VANTREL_REFERENCE_EXPORTS);
    ASSERT_TRUE(reference.is_open()) << "missing reference list " VANTREL_REFERENCE_EXPORTS;
    const char* families[] = {"FbxTime_", "FbxTimeSpan_", "FbxAMatrix_", "FbxMatrix_", "FbxQuaternion_", "FbxDouble4x4_"};
    int found = 0;
    for (std::string line; std::getline(reference, line);) {
        // The name is the text before the first tab. On a line without a tab, find gives npos and
        // substr keeps the whole line.
        std::string name = line.substr(0, line.find('\t'));
        std::string cls = name;
        for (const char* prefix : {"new_", "delete_"})
            if (cls.starts_with(prefix)) cls = cls.substr(std::string(prefix).size()) + "_";
        // The underscore that ends a family name keeps FbxTime_ from also taking in FbxTimeSpan_
        // names. It is also why the prefix step appends one: delete_FbxTime becomes FbxTime_,
        // which would otherwise match no family.
        for (const char* family : families)
            if (cls.starts_with(family)) {
                // EXPECT rather than ASSERT lets the loop go on, so one run lists all the missing
                // names.
                EXPECT_NE(Lib().Symbol(host::Vantrel::FullName(name)), nullptr) << name;
                ++found;
            }
    }
    // Without a lower bound, an empty list or one in another format would match nothing and the
    // test would pass without having checked a symbol.
    EXPECT_GT(found, 160);
}

// Hashes are pinned to exact numbers as well as compared with each other, so a change of the hash
// formula fails here even if equal objects still hash alike.
TEST_F(ValueTypes, HashCodes) {
    Obj identity = Call<Obj>("new_FbxAMatrix__SWIG_0");
    Obj identityGeneral = Call<Obj>("new_FbxMatrix__SWIG_0");
    EXPECT_EQ(Call<int32_t>("FbxAMatrix_GetHashCode", identity), -1081139649);
    // The same value read as unsigned: -1081139649 + 4294967296 = 3213827647, which is 0xBF8F1E3F.
    EXPECT_EQ(static_cast<uint32_t>(Call<int32_t>("FbxAMatrix_GetHashCode", identity)), 0xBF8F1E3Fu);
    EXPECT_EQ(Call<int32_t>("FbxMatrix_GetHashCode", identityGeneral), -1081139649);

    const V4 t{{1, 2, 3, 1}}, r{{10, 20, 30, 0}}, s{{1, 2, 1, 0}};
    Obj a = Call<Obj>("new_FbxAMatrix__SWIG_2", &t, &r, &s);
    // A copy lives at another address, so equal hashes for a and b show that the hash comes from
    // the elements and not from the object's address.
    Obj b = Call<Obj>("new_FbxAMatrix__SWIG_1", a);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix__equals", a, b), 1);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix_GetHashCode", a), Call<int32_t>("FbxAMatrix_GetHashCode", b));
    EXPECT_NE(Call<int32_t>("FbxAMatrix_GetHashCode", a), Call<int32_t>("FbxAMatrix_GetHashCode", identity));
    EXPECT_EQ(Call<int32_t>("FbxAMatrix__equals", a, identity), 0);

    Obj zero = Call<Obj>("new_FbxQuaternion__SWIG_2", 0.0, 0.0, 0.0, 0.0);
    Obj unit = Call<Obj>("new_FbxQuaternion__SWIG_0");
    EXPECT_EQ(Call<int32_t>("FbxQuaternion_GetHashCode", zero), 0);
    // 1072693248 is 0x3FF00000, the upper half of the 64-bit pattern of the double 1.0, whose
    // lower half is zero.
    EXPECT_EQ(Call<int32_t>("FbxQuaternion_GetHashCode", unit), 1072693248);
    for (Obj m : {identity, a, b}) Free("delete_FbxAMatrix", m);
    Free("delete_FbxMatrix", identityGeneral);
    for (Obj q : {zero, unit}) Free("delete_FbxQuaternion", q);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ValueTypes, Double4x4Rows) {
    const V4 row{{1, 2, 3, 4}};
    // This constructor takes one row and repeats it, so all four rows read back as 1, 2, 3, 4.
    Obj same = Call<Obj>("new_FbxDouble4x4__SWIG_1", &row);
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(Row(same, i), row)) << i;
    EXPECT_TRUE(Same(Row(same, 4), V4{{0, 0, 0, 0}}));  // outside: zeros
    EXPECT_TRUE(Same(Row(same, -1), V4{{0, 0, 0, 0}}));

    const V4 r0{{1, 0, 0, 0}}, r1{{0, 1, 0, 0}}, r2{{0, 0, 1, 0}}, r3{{5, 6, 7, 1}};
    Obj rows = Call<Obj>("new_FbxDouble4x4__SWIG_2", &r0, &r1, &r2, &r3);
    EXPECT_TRUE(Same(Row(rows, 3), r3));
    Obj copy = Call<Obj>("new_FbxDouble4x4__SWIG_3", rows);
    EXPECT_EQ(Call<int32_t>("FbxDouble4x4__equals", copy, rows), 1);
    const V4 negativeZero{{-0.0, 0, 0, 0}};
    // Row 1 is overwritten in both matrices, with -0.0 here and 0.0 in the other. They then differ
    // in the bits of one element but not in value, which a bytewise comparison would report as
    // unequal.
    Call<void>("FbxDouble4x4__set", copy, int32_t{1}, &negativeZero);
    const V4 zeros{{0, 0, 0, 0}};
    Call<void>("FbxDouble4x4__set", rows, int32_t{1}, &zeros);
    EXPECT_EQ(Call<int32_t>("FbxDouble4x4__equals", copy, rows), 1);  // 0.0 equals -0.0
    Call<void>("FbxDouble4x4__set", copy, int32_t{9}, &r3);           // outside: nothing written

    const V4 nan{{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}};
    Call<void>("FbxDouble4x4__set", copy, int32_t{2}, &nan);
    // The matrix is compared with itself and still found unequal, because NaN equals nothing. A
    // shortcut for identical addresses in the comparison would break this.
    EXPECT_EQ(Call<int32_t>("FbxDouble4x4__equals", copy, copy), 0);

    Obj empty = Call<Obj>("new_FbxDouble4x4__SWIG_0");
    // The default 4x4 storage is all zeros, unlike the default affine matrix below, whose row 2 is
    // that of the identity.
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(Row(empty, i), V4{{0, 0, 0, 0}}));
    // The affine matrix is a 4x4 at the same address: rows read through it.
    Obj affine = Call<Obj>("new_FbxAMatrix__SWIG_0");
    // The upcast gives a second view of the same object, not a new one. It is therefore missing
    // from the releases below; freeing it as well as the affine matrix would release the same
    // memory twice.
    Obj asStorage = Call<Obj>("FbxAMatrix_SWIGUpcast", affine);
    EXPECT_TRUE(Same(Row(asStorage, 2), r2));
    Free("delete_FbxAMatrix", affine);
    for (Obj m : {same, rows, copy, empty}) Free("delete_FbxDouble4x4", m);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ValueTypes, QuaternionComponentsAndOperators) {
    Obj q = Call<Obj>("new_FbxQuaternion__SWIG_0");
    // Setting three components makes the fourth 1, so the loop below expects 1, 2, 3, 1.
    Call<void>("FbxQuaternion_Set__SWIG_1", q, 1.0, 2.0, 3.0);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", q, i), i == 3 ? 1.0 : i + 1.0);
    Call<void>("FbxQuaternion_SetAtUnchecked", q, int32_t{3}, 4.0);
    // An index outside 0 to 3 is ignored on writing and reads as 0.0, and neither makes a report,
    // as the empty list at the end of the test confirms.
    Call<void>("FbxQuaternion_SetAtUnchecked", q, int32_t{7}, 9.0);
    EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", q, int32_t{3}), 4.0);
    EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", q, int32_t{7}), 0.0);
    // Depends on the fourth component having been set to 4 above: 1 + 4 + 9 + 16 = 30.
    EXPECT_DOUBLE_EQ(Call<double>("FbxQuaternion_Length", q), std::sqrt(30.0));

    // The scalar is added to the components and the result is a new object, to be released
    // separately: 1 + 1 = 2 in the first component.
    Obj sum = Call<Obj>("FbxQuaternion_operator_Add__SWIG_0", q, 1.0);
    EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", sum, int32_t{0}), 2.0);
    EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", q, int32_t{0}), 1.0);  // operands unchanged
    Obj three = Call<Obj>("new_FbxQuaternion__SWIG_3", 1.0, 2.0, 3.0);
    EXPECT_EQ(Call<double>("FbxQuaternion_GetAtUnchecked", three, int32_t{3}), 1.0);

    const V4 axis{{0, 0, 1, 0}};
    Obj quarter = Call<Obj>("new_FbxQuaternion__SWIG_4", &axis, 90.0);
    // Two turns of 90 degrees about Z make 180.
    Obj half = Call<Obj>("FbxQuaternion_operator_Mul__SWIG_1", quarter, quarter);
    const V4 euler = Call<V4>("FbxQuaternion_DecomposeSphericalXYZ", half);
    // The sign is dropped because 180 and -180 degrees are the same rotation and rounding may
    // yield either.
    EXPECT_NEAR(std::fabs(euler.v[2]), 180.0, 1e-9);
    EXPECT_EQ(Call<int32_t>("FbxQuaternion_Compare__SWIG_1", quarter, quarter), 0);
    EXPECT_NE(Call<int32_t>("FbxQuaternion_Compare__SWIG_1", quarter, half), 0);
    for (Obj o : {q, sum, three, quarter, half}) Free("delete_FbxQuaternion", o);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ValueTypes, AffineMatrixThroughTheHost) {
    const V4 t{{1, 2, 3, 1}}, r{{0, 0, 90, 0}}, s{{2, 2, 2, 0}};
    Obj m = Call<Obj>("new_FbxAMatrix__SWIG_2", &t, &r, &s);
    Obj before = Call<Obj>("new_FbxAMatrix__SWIG_1", m);
    // The inverse is a new object, so the address must differ and the source must still equal the
    // copy taken before the call.
    Obj inverse = Call<Obj>("FbxAMatrix_Inverse", m);
    EXPECT_NE(inverse, m);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix__equals", m, before), 1);  // this unchanged
    Obj product = Call<Obj>("FbxAMatrix_operator_Mul", inverse, m);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix_IsIdentity__SWIG_1", product), 1);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix_IsIdentity__SWIG_1", m), 0);

    EXPECT_TRUE(Same(Call<V4>("FbxAMatrix_GetT", m), V4{{1, 2, 3, 1}}, 1e-12));
    // The fourth component comes back as 1 although 0 was passed in; rotation and scale both read
    // back this way.
    EXPECT_TRUE(Same(Call<V4>("FbxAMatrix_GetR", m), V4{{0, 0, 90, 1}}, 1e-9));
    EXPECT_TRUE(Same(Call<V4>("FbxAMatrix_GetS", m), V4{{2, 2, 2, 1}}, 1e-12));
    const V4 point{{1, 0, 0, 1}};
    // Scale comes first, then rotation, then translation: (1,0,0) becomes (2,0,0), a quarter turn
    // about Z gives (0,2,0), and adding (1,2,3) gives (1,4,3).
    EXPECT_TRUE(Same(Call<V4>("FbxAMatrix_MultT", m, &point), V4{{1, 4, 3, 1}}, 1e-12));
    // Translation sits in row 3, so column 1 of that row is its Y, 2. Row 4 does not exist and
    // reads as 0.
    EXPECT_EQ(Call<double>("FbxAMatrix_Get", m, int32_t{3}, int32_t{1}), 2.0);
    EXPECT_EQ(Call<double>("FbxAMatrix_Get", m, int32_t{4}, int32_t{0}), 0.0);

    Obj q = Call<Obj>("FbxAMatrix_GetQ", m);
    Obj rebuilt = Call<Obj>("new_FbxAMatrix__SWIG_0");
    Call<void>("FbxAMatrix_SetTQS", rebuilt, &t, q, &s);
    // Rebuilding from translation, quaternion and scale must give m again, so multiplying by the
    // inverse of m has to give the identity, here within 1e-12 for rounding.
    Obj difference = Call<Obj>("FbxAMatrix_operator_Mul", rebuilt, inverse);
    EXPECT_EQ(Call<int32_t>("FbxAMatrix_IsIdentity__SWIG_0", difference, 1e-12), 1);

    for (Obj o : {m, before, inverse, product, rebuilt, difference}) Free("delete_FbxAMatrix", o);
    Free("delete_FbxQuaternion", q);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ValueTypes, GeneralMatrixElementsAndDecomposition) {
    // The sixteen values fill the matrix row by row: element (2,0) is number 2 * 4 + 0 + 1 = 9,
    // and column 0 holds 1, 5, 9, 13.
    Obj m = Call<Obj>("new_FbxMatrix__SWIG_5", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0,
                      15.0, 16.0);
    EXPECT_EQ(Call<double>("FbxMatrix_Get", m, int32_t{0}, int32_t{1}), 2.0);
    EXPECT_EQ(Call<double>("FbxMatrix_Get", m, int32_t{2}, int32_t{0}), 9.0);
    Call<void>("FbxMatrix_Set", m, int32_t{2}, int32_t{0}, -9.0);
    Call<void>("FbxMatrix_Set", m, int32_t{2}, int32_t{4}, 100.0);  // outside: nothing written
    EXPECT_EQ(Call<double>("FbxMatrix_Get", m, int32_t{2}, int32_t{0}), -9.0);
    EXPECT_TRUE(Same(Call<V4>("FbxMatrix_GetColumn", m, int32_t{0}), V4{{1, 5, -9, 13}}));

    const V4 t{{4, 5, 6, 1}}, r{{10, 20, 30, 0}}, s{{1, 2, 3, 0}};
    Obj trs = Call<Obj>("new_FbxMatrix__SWIG_3", &t, &r, &s);
    V4 outT{}, outR{}, outShear{}, outS{};
    double sign = 0;
    // The parts are written through the addresses passed in. Rotation and scale went in with a
    // fourth component of 0 and come out with 1.
    Call<void>("FbxMatrix_GetElements__SWIG_1", trs, &outT, &outR, &outShear, &outS, &sign);
    EXPECT_TRUE(Same(outT, V4{{4, 5, 6, 1}}, 1e-12));
    EXPECT_TRUE(Same(outR, V4{{10, 20, 30, 1}}, 1e-9));
    EXPECT_TRUE(Same(outShear, V4{{0, 0, 0, 1}}, 1e-12));
    EXPECT_TRUE(Same(outS, V4{{1, 2, 3, 1}}, 1e-12));
    EXPECT_EQ(sign, 1.0);
    // Null out addresses are skipped.
    Call<void>("FbxMatrix_GetElements__SWIG_1", trs, static_cast<V4*>(nullptr), &outR, static_cast<V4*>(nullptr),
               static_cast<V4*>(nullptr), static_cast<double*>(nullptr));

    Obj inverse = Call<Obj>("FbxMatrix_Inverse", trs);
    Obj product = Call<Obj>("FbxMatrix_operator_Mul", trs, inverse);
    Obj identity = Call<Obj>("new_FbxMatrix__SWIG_0");
    // Subtracting the identity turns the check into a comparison with zero, row by row, within
    // 1e-12.
    Obj error = Call<Obj>("FbxMatrix_operator_Sub", product, identity);
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_TRUE(Same(Call<V4>("FbxMatrix_GetRow", error, row), V4{{0, 0, 0, 0}}, 1e-12));
    for (Obj o : {m, trs, inverse, product, identity, error}) Free("delete_FbxMatrix", o);
    EXPECT_TRUE(host::Reports().empty());
}

// Passes null to each kind of parameter and checks both the neutral result and the exact report. A
// null object reports "'this' is null" with the parameter name "this"; a null reference argument
// names its type and carries no parameter name.
TEST_F(ValueTypes, ArgumentReports) {
    Obj quaternion = Call<Obj>("new_FbxQuaternion__SWIG_0");
    Obj matrix = Call<Obj>("new_FbxMatrix__SWIG_0");
    Obj affine = Call<Obj>("new_FbxAMatrix__SWIG_0");
    Obj span = Call<Obj>("new_FbxTimeSpan__SWIG_0");
    Obj time = Time(5);
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when the result is the neutral one
        Report expected;
    };
    // Typed as Obj so that it is passed as an object address like the other arguments, not as a
    // bare nullptr.
    const Obj null = nullptr;
    // The lambdas capture the objects above by reference, so those must stay alive until the loop
    // has run. The two delete cases have no result to judge and return true, leaving the report as
    // their check.
    const std::vector<Case> cases = {
        {"time this", [&] { return Call<int64_t>("FbxTime_GetRaw", null) == 0; }, {1, "'this' is null (FbxTime)", "this"}},
        {"separator this", [&] { return Call<char>("FbxTime_GetFrameSeparator__SWIG_1", null) == 0; },
         {1, "'this' is null (FbxTime)", "this"}},
        {"span this", [&] { return Call<int32_t>("FbxTimeSpan_GetDirection", null) == 0; },
         {1, "'this' is null (FbxTimeSpan)", "this"}},
        {"span start", [&] { return Call<Obj>("new_FbxTimeSpan__SWIG_1", null, time) == nullptr; },
         {1, "Attempt to dereference null FbxTime", std::nullopt}},
        {"span other", [&] { return Call<Obj>("FbxTimeSpan_Intersect", span, null) == nullptr; },
         {1, "FbxTimeSpan const & type is null", std::nullopt}},
        {"affine this", [&] { return Call<int32_t>("FbxAMatrix_GetHashCode", null) == 0; },
         {1, "'this' is null (FbxAMatrix)", "this"}},
        {"affine other", [&] { return Call<Obj>("FbxAMatrix_operator_Mul", affine, null) == nullptr; },
         {1, "FbxAMatrix const & type is null", std::nullopt}},
        {"matrix this", [&] { return Same(Call<V4>("FbxMatrix_GetRow", null, int32_t{0}), V4{}); },
         {1, "'this' is null (FbxMatrix)", "this"}},
        {"matrix other", [&] { return Call<int32_t>("FbxMatrix__equals", matrix, null) == 0; },
         {1, "FbxMatrix const & type is null", std::nullopt}},
        {"quaternion this", [&] { return Call<double>("FbxQuaternion_Length", null) == 0.0; },
         {1, "'this' is null (FbxQuaternion)", "this"}},
        {"quaternion other", [&] { return Call<Obj>("FbxQuaternion_Product", quaternion, null) == nullptr; },
         {1, "FbxQuaternion const & type is null", std::nullopt}},
        {"storage this", [&] { return Same(Call<V4>("FbxDouble4x4__get", null, int32_t{0}), V4{}); },
         {1, "'this' is null (FbxVectorTemplate4< FbxDouble4 >)", "this"}},
        {"storage other", [&] { return Call<Obj>("new_FbxDouble4x4__SWIG_3", null) == nullptr; },
         {1, "FbxVectorTemplate4< FbxVectorTemplate4< double > > const & type is null", std::nullopt}},
        {"delete null", [&] { Call<void>("delete_FbxTime", null); return true; }, {1, "'this' is null (FbxTime)", "this"}},
        {"delete null matrix", [&] { Call<void>("delete_FbxDouble4x4", null); return true; },
         {1, "'this' is null (FbxVectorTemplate4< FbxDouble4 >)", "this"}},
    };
    for (const auto& c : cases) {
        host::Reports().clear();
        EXPECT_TRUE(c.call()) << c.what;
        // ASSERT stops the test here if nothing was reported, since the next line reads element 0.
        ASSERT_EQ(host::Reports().size(), 1u) << c.what;
        EXPECT_EQ(host::Reports()[0], c.expected) << c.what;
    }

    // A null quaternion zeroes the translation, reports, and writes nothing else.
    host::Reports().clear();
    // The 9s mark what the call leaves alone: a written zero and an untouched value can be told
    // apart afterwards.
    V4 outT{{9, 9, 9, 9}}, outShear{{9, 9, 9, 9}}, outS{{9, 9, 9, 9}};
    double sign = 9;
    Call<void>("FbxMatrix_GetElements__SWIG_0", matrix, &outT, null, &outShear, &outS, &sign);
    EXPECT_TRUE(Same(outT, V4{{0, 0, 0, 0}}));
    EXPECT_TRUE(Same(outS, V4{{9, 9, 9, 9}}));
    EXPECT_EQ(sign, 9.0);
    ASSERT_EQ(host::Reports().size(), 1u);
    EXPECT_EQ(host::Reports()[0], (Report{1, "FbxQuaternion & type is null", std::nullopt}));

    // A failed set leaves both ends as they were.
    host::Reports().clear();
    Obj start = Time(1);
    // The start passed is valid and the stop is null. If the start were stored before the stop is
    // checked, it would read back as 1 and not 0.
    Call<void>("FbxTimeSpan_Set", span, start, null);
    Obj kept = Call<Obj>("FbxTimeSpan_GetStart", span);
    EXPECT_EQ(Raw(kept), 0);
    EXPECT_EQ(host::Reports().size(), 1u);

    for (Obj t : {time, start, kept}) Free("delete_FbxTime", t);
    Free("delete_FbxTimeSpan", span);
    Free("delete_FbxQuaternion", quaternion);
    Free("delete_FbxMatrix", matrix);
    Free("delete_FbxAMatrix", affine);
}

TEST_F(ValueTypes, TimeThroughTheHost) {
    Obj ms = Call<Obj>("FbxTime_FromMilliSeconds", int64_t{1});
    // One millisecond is 141120 ticks, so a second is 141120000, the factor used in the sums
    // below.
    EXPECT_EQ(Raw(ms), 141120);
    Obj a = Time(-141119), b = Time(-141120);
    // Conversion to milliseconds cuts toward zero: one tick short of a full negative millisecond
    // gives 0, where rounding down would give -1.
    EXPECT_EQ(Call<int64_t>("FbxTime_GetMilliSeconds", a), 0);
    EXPECT_EQ(Call<int64_t>("FbxTime_GetMilliSeconds", b), -1);

    Obj built = Call<Obj>("FbxTime_FromTimeNoOptionalArgs", 1, 2, 3, 15, 1, 7, int32_t{6});  // 30 fps
    // 1 h 2 min 3 s is 3723 seconds. At 30 fps a frame is 141120000 / 30 = 4704000 ticks and a
    // field is half of that, 2352000; the last 7 are single ticks. The LL suffix keeps the product
    // in 64 bits, as it is far beyond 32.
    EXPECT_EQ(Raw(built), 3723LL * 141120000 + 15 * 4704000 + 2352000 + 7);
    void* text = Call<void*>("FbxTime_GetTimeStringNoOptionalArgs", built, int32_t{0}, int32_t{5}, int32_t{6}, int32_t{0});
    EXPECT_EQ(Text(text), "01:02:03:15.1*7");
    text = Call<void*>("FbxTime_GetTimeStringNoOptionalArgs", built, int32_t{0}, int32_t{3}, int32_t{6}, int32_t{1});
    // The same time as a plain frame count: 3723 * 30 + 15 = 111705. The field and the 7 ticks do
    // not appear.
    EXPECT_EQ(Text(text), "111705");
    Obj parsed = Call<Obj>("FbxTime_FromTimeStringNoOptionalArgs", "01:02:03:15.1*7", int32_t{6}, int32_t{0});
    EXPECT_EQ(Raw(parsed), Raw(built));
    // Null text gives a time of zero and, unlike a null object, no report.
    Obj unparsed = Call<Obj>("FbxTime_FromTimeStringNoOptionalArgs", static_cast<const char*>(nullptr), int32_t{6}, int32_t{0});
    EXPECT_EQ(Raw(unparsed), 0);

    int32_t parts[6] = {};
    EXPECT_EQ(Call<int32_t>("FbxTime_GetTime__SWIG_0", built, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5],
                            int32_t{6}),
              1);
    const int32_t expected[6] = {1, 2, 3, 15, 1, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i], expected[i]);
    int32_t* none = nullptr;
    // Parts whose address is null are skipped, so a caller can ask for the frame alone.
    EXPECT_EQ(Call<int32_t>("FbxTime_GetTime__SWIG_1", built, none, none, none, &parts[3], none, none), 1);

    EXPECT_EQ(Call<int32_t>("FbxTime_GetGlobalTimeMode"), 6);
    // The global mode is shared by the whole library. Mode 0 and the overloads without a mode
    // follow it: 25 fps makes a frame 141120000 / 25 = 5644800 ticks. It has to be set back to 6
    // before the framed time below, which expects 30 fps frames.
    Call<void>("FbxTime_SetGlobalTimeMode", int32_t{10});
    EXPECT_EQ(Call<int64_t>("FbxTime_GetOneFrameValue__SWIG_1"), 5644800);
    EXPECT_EQ(Call<double>("FbxTime_GetFrameRate", int32_t{0}), 25.0);
    Call<void>("FbxTime_SetGlobalTimeMode", int32_t{6});
    EXPECT_EQ(Call<int32_t>("FbxTime_IsDropFrame__SWIG_0", int32_t{8}), 1);
    EXPECT_EQ(Call<int32_t>("FbxTime_ConvertFrameRateToTimeMode__SWIG_1", 24.0), 11);
    EXPECT_EQ(Call<char>("FbxTime_GetFrameSeparator__SWIG_0", built, int32_t{8}), ';');
    Obj framed = Call<Obj>("FbxTime_GetFramedTime__SWIG_1", built);
    // The field and the 7 ticks come to 2352007, just over half a frame of 4704000, so frame 15
    // rounds up to 16.
    EXPECT_EQ(Raw(framed), 3723LL * 141120000 + 16 * 4704000);

    for (Obj t : {ms, a, b, built, parsed, unparsed, framed}) Free("delete_FbxTime", t);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ValueTypes, SpansThroughTheHost) {
    Obj ten = Time(10), five = Time(5), seven = Time(7);
    // The start lies after the stop, so this span runs backward: its signed duration is 5 - 10 =
    // -5, and 7 still counts as inside.
    Obj span = Call<Obj>("new_FbxTimeSpan__SWIG_1", ten, five);
    EXPECT_EQ(Call<int32_t>("FbxTimeSpan_GetDirection", span), -1);
    Obj signedDuration = Call<Obj>("FbxTimeSpan_GetSignedDuration", span);
    Obj duration = Call<Obj>("FbxTimeSpan_GetDuration", span);
    EXPECT_EQ(Raw(signedDuration), -5);
    EXPECT_EQ(Raw(duration), 5);
    EXPECT_EQ(Call<int32_t>("FbxTimeSpan_IsInside", span, seven), 1);

    Call<void>("FbxTimeSpan_SetStart", span, five);
    EXPECT_EQ(Call<int32_t>("FbxTimeSpan_GetDirection", span), 1);  // equal ends count as forward
    Obj other = Call<Obj>("new_FbxTimeSpan__SWIG_1", seven, ten);
    // The union is written into span itself. It is 5 to 5 at this point, and joining 7 to 10
    // stretches it over the gap to 5 to 10.
    Call<void>("FbxTimeSpan_UnionAssignment__SWIG_1", span, other);
    Obj stop = Call<Obj>("FbxTimeSpan_GetStop", span);
    EXPECT_EQ(Raw(stop), 10);
    Obj overlap = Call<Obj>("FbxTimeSpan_Intersect", span, other);
    // 5 to 10 cut with 7 to 10 leaves 7 to 10, which is other itself.
    EXPECT_EQ(Call<int32_t>("FbxTimeSpan__equals", overlap, other), 1);

    // The durations and the stop are new time objects, not views into the span, so they are
    // released on their own.
    for (Obj t : {ten, five, seven, signedDuration, duration, stop}) Free("delete_FbxTime", t);
    for (Obj s : {span, other, overlap}) Free("delete_FbxTimeSpan", s);
    EXPECT_TRUE(host::Reports().empty());
}

}  // namespace

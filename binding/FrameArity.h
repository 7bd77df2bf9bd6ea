// Argument lists of the export macro, by number of arguments.
#pragma once

// Turns the list of argument kinds given to VX_EXPORT into three matching comma lists: the C
// parameters c0, c1, ..., the lambda parameters a0, a1, ... and the call arguments c0, c1, ...
// again. The kinds are counted first, and the count is pasted onto a prefix to pick the macro of
// that arity. Each arity extends the one below it by one item, down to an empty list for 0. The
// limit is 16 kinds; raising it means extending the counting macros and all three families
// together.
#define VX_NARGS(...) VX_NARGS_(__VA_ARGS__ __VA_OPT__(,) 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
// Answers whatever lands in 17th place. The arguments push the descending numbers to the right:
// two kinds fill places 1 and 2, 16 lands in place 3, and so 2 lands in place 17. With no kinds,
// __VA_OPT__ drops the comma and 0 lands there.
#define VX_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, N, ...) N
// The extra step lets VX_NARGS(...) expand to a number before pasting, because operands of ## are
// not expanded.
#define VX_CAT(a, b) VX_CAT_(a, b)
#define VX_CAT_(a, b) a##b

// The kinds are concrete types where an export is declared, so k0::CType needs no typename.
#define VX_CP_0()
#define VX_CP_1(k0) k0::CType c0
#define VX_CP_2(k0, k1) VX_CP_1(k0), k1::CType c1
#define VX_CP_3(k0, k1, k2) VX_CP_2(k0, k1), k2::CType c2
#define VX_CP_4(k0, k1, k2, k3) VX_CP_3(k0, k1, k2), k3::CType c3
#define VX_CP_5(k0, k1, k2, k3, k4) VX_CP_4(k0, k1, k2, k3), k4::CType c4
#define VX_CP_6(k0, k1, k2, k3, k4, k5) VX_CP_5(k0, k1, k2, k3, k4), k5::CType c5
#define VX_CP_7(k0, k1, k2, k3, k4, k5, k6) VX_CP_6(k0, k1, k2, k3, k4, k5), k6::CType c6
#define VX_CP_8(k0, k1, k2, k3, k4, k5, k6, k7) VX_CP_7(k0, k1, k2, k3, k4, k5, k6), k7::CType c7
#define VX_CP_9(k0, k1, k2, k3, k4, k5, k6, k7, k8) VX_CP_8(k0, k1, k2, k3, k4, k5, k6, k7), k8::CType c8
#define VX_CP_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9) VX_CP_9(k0, k1, k2, k3, k4, k5, k6, k7, k8), k9::CType c9
#define VX_CP_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10) VX_CP_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9), k10::CType c10
#define VX_CP_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11) VX_CP_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10), k11::CType c11
#define VX_CP_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12) VX_CP_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11), k12::CType c12
#define VX_CP_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13) VX_CP_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12), k13::CType c13
#define VX_CP_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14) VX_CP_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13), k14::CType c14
#define VX_CP_16(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15) VX_CP_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14), k15::CType c15

// Only the number of kinds counts here. auto&& takes whatever each kind's Get returns without
// another copy: a reference from MRef still refers to the host's object, and a temporary from
// ByVal lives until the body has run.
#define VX_LP_0()
#define VX_LP_1(k0) auto&& a0
#define VX_LP_2(k0, k1) VX_LP_1(k0), auto&& a1
#define VX_LP_3(k0, k1, k2) VX_LP_2(k0, k1), auto&& a2
#define VX_LP_4(k0, k1, k2, k3) VX_LP_3(k0, k1, k2), auto&& a3
#define VX_LP_5(k0, k1, k2, k3, k4) VX_LP_4(k0, k1, k2, k3), auto&& a4
#define VX_LP_6(k0, k1, k2, k3, k4, k5) VX_LP_5(k0, k1, k2, k3, k4), auto&& a5
#define VX_LP_7(k0, k1, k2, k3, k4, k5, k6) VX_LP_6(k0, k1, k2, k3, k4, k5), auto&& a6
#define VX_LP_8(k0, k1, k2, k3, k4, k5, k6, k7) VX_LP_7(k0, k1, k2, k3, k4, k5, k6), auto&& a7
#define VX_LP_9(k0, k1, k2, k3, k4, k5, k6, k7, k8) VX_LP_8(k0, k1, k2, k3, k4, k5, k6, k7), auto&& a8
#define VX_LP_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9) VX_LP_9(k0, k1, k2, k3, k4, k5, k6, k7, k8), auto&& a9
#define VX_LP_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10) VX_LP_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9), auto&& a10
#define VX_LP_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11) VX_LP_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10), auto&& a11
#define VX_LP_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12) VX_LP_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11), auto&& a12
#define VX_LP_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13) VX_LP_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12), auto&& a13
#define VX_LP_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14) VX_LP_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13), auto&& a14
#define VX_LP_16(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15) VX_LP_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14), auto&& a15

// These names must match those of the VX_CP_ family, and their order that of the kinds, since
// Frame::Run pairs each value with its kind by position.
#define VX_CA_0()
#define VX_CA_1(k0) c0
#define VX_CA_2(k0, k1) VX_CA_1(k0), c1
#define VX_CA_3(k0, k1, k2) VX_CA_2(k0, k1), c2
#define VX_CA_4(k0, k1, k2, k3) VX_CA_3(k0, k1, k2), c3
#define VX_CA_5(k0, k1, k2, k3, k4) VX_CA_4(k0, k1, k2, k3), c4
#define VX_CA_6(k0, k1, k2, k3, k4, k5) VX_CA_5(k0, k1, k2, k3, k4), c5
#define VX_CA_7(k0, k1, k2, k3, k4, k5, k6) VX_CA_6(k0, k1, k2, k3, k4, k5), c6
#define VX_CA_8(k0, k1, k2, k3, k4, k5, k6, k7) VX_CA_7(k0, k1, k2, k3, k4, k5, k6), c7
#define VX_CA_9(k0, k1, k2, k3, k4, k5, k6, k7, k8) VX_CA_8(k0, k1, k2, k3, k4, k5, k6, k7), c8
#define VX_CA_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9) VX_CA_9(k0, k1, k2, k3, k4, k5, k6, k7, k8), c9
#define VX_CA_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10) VX_CA_10(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9), c10
#define VX_CA_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11) VX_CA_11(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10), c11
#define VX_CA_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12) VX_CA_12(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11), c12
#define VX_CA_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13) VX_CA_13(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12), c13
#define VX_CA_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14) VX_CA_14(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13), c14
#define VX_CA_16(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15) VX_CA_15(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14), c15

// For kinds A and B this gives A::CType c0, B::CType c1. The preprocessor splits at every comma
// outside parentheses, angle brackets included, so a kind with two template arguments would count
// as two; such a kind needs an alias.
#define VX_CPARAMS(...) VX_CAT(VX_CP_, VX_NARGS(__VA_ARGS__))(__VA_ARGS__)
#define VX_LPARAMS(...) VX_CAT(VX_LP_, VX_NARGS(__VA_ARGS__))(__VA_ARGS__)
#define VX_CARGS(...) VX_CAT(VX_CA_, VX_NARGS(__VA_ARGS__))(__VA_ARGS__)

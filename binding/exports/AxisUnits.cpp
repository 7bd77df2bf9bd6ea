// Axis systems and length units: the predefined ones, their parts, hashes
// and the scene conversions.
#include <bit>
#include <cstring>

#include "binding/Frame.h"
#include "kit/scene/FbxAxisSystem.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSystemUnit.h"

using namespace vx;

namespace {
using Axes = This<FbxAxisSystem>;
using AxesRef = CRef<FbxAxisSystem>;
using Unit = This<FbxSystemUnit>;
using UnitRef = CRef<FbxSystemUnit>;
using Options = This<FbxSystemUnit::ConversionOptions>;
using pScene = Handle<FbxScene>::As<"pScene">;

// The kit reports a direction as an enumeration value and a sign apart.
int32_t SignedUp(const FbxAxisSystem& pAxes) {
    // GetUpVector returns the axis and writes the direction through its reference argument, so the
    // 1 is only a starting value. Multiplying joins the two: axis 2 with sign -1 becomes -2. This
    // loses nothing as long as the kit's axis values are not zero.
    int sign = 1;
    const int value = pAxes.GetUpVector(sign);
    return value * sign;
}
int32_t SignedFront(const FbxAxisSystem& pAxes) {
    // Joined in the same way as the up vector, but the value is a parity: it picks one of the two
    // axes left over by the up axis, so it cannot be read without that one.
    int sign = 1;
    const int value = pAxes.GetFrontVector(sign);
    return value * sign;
}

// Six bits under a set top bit: up sign, up axis (two bits), front sign,
// front parity, handedness.
int32_t AxisHash(const FbxAxisSystem& pAxes) {
    // Equal parts give equal hashes, as a hash table on the host side needs. Up axis 2 with a
    // negative sign, front value 1 with a positive sign and coordinate system 0 give 0x80000000 |
    // 0x20 | 0x08 = 0x80000028. With the top bit set, the signed result is negative.
    int upSign = 1, frontSign = 1;
    const int up = pAxes.GetUpVector(upSign);
    const int front = pAxes.GetFrontVector(frontSign);
    uint32_t hash = 0x80000000u;
    if (upSign <= 0) hash |= 1u << 5;
    // Axis 1 becomes 0, axis 2 becomes 1 and any other value becomes 2, so the code fits bits 3
    // and 4 and cannot spill into the up sign at bit 5.
    hash |= static_cast<uint32_t>(up == 1 ? 0 : up == 2 ? 1 : 2) << 3;
    if (frontSign <= 0) hash |= 1u << 2;
    if (front != 1) hash |= 1u << 1;
    if (pAxes.GetCoorSystem() != 0) hash |= 1u;
    return static_cast<int32_t>(hash);
}

// The four 32-bit halves of the two doubles, folded with 8-bit rotations.
int32_t UnitHash(const FbxSystemUnit& pUnit) {
    // The hash uses the bit patterns of the doubles, so fractions count in full. The rotation
    // makes the position of each half matter; plain exclusive-or would cancel to 0 whenever scale
    // and multiplier are equal. With both at 1.0, the steps give 0x3FF00000, 0xF000003F,
    // 0x3FF03FF0 and finally 0xF03FF03F.
    const uint64_t scale = std::bit_cast<uint64_t>(pUnit.GetScaleFactor());
    const uint64_t multiplier = std::bit_cast<uint64_t>(pUnit.GetMultiplier());
    uint32_t hash = static_cast<uint32_t>(scale >> 32);
    hash = std::rotl(hash, 8) ^ static_cast<uint32_t>(scale);
    hash = std::rotl(hash, 8) ^ static_cast<uint32_t>(multiplier >> 32);
    hash = std::rotl(hash, 8) ^ static_cast<uint32_t>(multiplier);
    return static_cast<int32_t>(hash);
}

// Stands in for the options that the host leaves out in FbxSystemUnit_ConvertScene__SWIG_1.
const FbxSystemUnit::ConversionOptions kConvertEverything{true, true, true, true, true, true};

// The predefined systems and units are constants, but the result type takes a plain pointer. The
// cast changes only the pointer's type: the host must not write through it, nor pass it to a
// delete export, since the object was not allocated for it.
template <class T>
T* Static(const T& pObject) {
    return const_cast<T*>(&pObject);
}
}  // namespace

// ---------------------------------------------------------------- axis systems

VX_EXPORT(FbxAxisSystem_MayaZUp_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::ModelerZUp));
// The exported name and the kit's name for the same system differ, so each pairing in this list
// has to be kept as it is when either side is renamed.
VX_EXPORT(FbxAxisSystem_MayaYUp_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::ModelerYUp));
VX_EXPORT(FbxAxisSystem_Max_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::DesignerZUp));
VX_EXPORT(FbxAxisSystem_Motionbuilder_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::AnimationStudio));
VX_EXPORT(FbxAxisSystem_OpenGL_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::RightHandedYUp));
VX_EXPORT(FbxAxisSystem_DirectX_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::LeftHandedYUp));
VX_EXPORT(FbxAxisSystem_Lightwave_get, RAddr<FbxAxisSystem>, Static(FbxAxisSystem::RendererYUp));

VX_EXPORT(FbxAxisSystem_GetUpVector, R<int32_t>, SignedUp(*a0), Axes);
VX_EXPORT(FbxAxisSystem_GetFrontVector, R<int32_t>, SignedFront(*a0), Axes);
VX_EXPORT(FbxAxisSystem_GetCoorSystem, R<int32_t>, static_cast<int32_t>(a0->GetCoorSystem()), Axes);
VX_EXPORT(FbxAxisSystem_ConvertScene, RVoid, a0->ConvertScene(a1), Axes, pScene);
VX_EXPORT(FbxAxisSystem_DeepConvertScene, RVoid, a0->DeepConvertScene(a1), Axes, pScene);
VX_EXPORT(FbxAxisSystem__equals, RBool, *a0 == a1, Axes, AxesRef);
VX_EXPORT(FbxAxisSystem_GetHashCode, R<int32_t>, AxisHash(*a0), Axes);
VX_EXPORT(new_FbxAxisSystem__SWIG_0, RCopy<FbxAxisSystem>, FbxAxisSystem());
// Only the coordinate system is cast to an enumeration; up and front go to the kit as integers.
VX_EXPORT(new_FbxAxisSystem__SWIG_1, RCopy<FbxAxisSystem>,
          FbxAxisSystem(a0, a1, static_cast<FbxAxisSystem::ECoordSystem>(a2)), In<int32_t>, In<int32_t>, In<int32_t>);
// No constructor is written because the result type makes the copy from a0 itself.
VX_EXPORT(new_FbxAxisSystem__SWIG_2, RCopy<FbxAxisSystem>, a0, AxesRef);
VX_EXPORT(new_FbxAxisSystem__SWIG_3, RCopy<FbxAxisSystem>,
          FbxAxisSystem(static_cast<FbxAxisSystem::EPreDefinedAxisSystem>(a0)), In<int32_t>);
// Meant for objects that came from the new exports above, not for the predefined systems.
VX_EXPORT(delete_FbxAxisSystem, RVoid, delete a0, Axes);

// ---------------------------------------------------------------- units

VX_EXPORT(FbxSystemUnit_mm_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::mm));
VX_EXPORT(FbxSystemUnit_cm_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::cm));
VX_EXPORT(FbxSystemUnit_dm_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::dm));
VX_EXPORT(FbxSystemUnit_m_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::m));
VX_EXPORT(FbxSystemUnit_km_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::km));
VX_EXPORT(FbxSystemUnit_Inch_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::Inch));
VX_EXPORT(FbxSystemUnit_Foot_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::Foot));
VX_EXPORT(FbxSystemUnit_Yard_get, RAddr<FbxSystemUnit>, Static(FbxSystemUnit::Yard));

VX_EXPORT(FbxSystemUnit_GetScaleFactor, R<double>, a0->GetScaleFactor(), Unit);
VX_EXPORT(FbxSystemUnit_GetMultiplier, R<double>, a0->GetMultiplier(), Unit);
VX_EXPORT(FbxSystemUnit_GetScaleFactorAsString__SWIG_0, RText, a0->GetScaleFactorAsString(a1), Unit, Bool);
// The short form passes true, unlike the many short overloads in the animation exports that pass
// false.
VX_EXPORT(FbxSystemUnit_GetScaleFactorAsString__SWIG_1, RText, a0->GetScaleFactorAsString(true), Unit);
// The two factors are reciprocal: with a0 as metre and a1 as centimetre, this gives 100 and the
// From export 0.01.
VX_EXPORT(FbxSystemUnit_GetConversionFactorTo, R<double>, a0->GetConversionFactorTo(a1), Unit, UnitRef);
VX_EXPORT(FbxSystemUnit_GetConversionFactorFrom, R<double>, a0->GetConversionFactorFrom(a1), Unit, UnitRef);
VX_EXPORT(FbxSystemUnit_ConvertScene__SWIG_0, RVoid, a0->ConvertScene(a1, a2), Unit, pScene,
          CRef<FbxSystemUnit::ConversionOptions>);
VX_EXPORT(FbxSystemUnit_ConvertScene__SWIG_1, RVoid, a0->ConvertScene(a1, kConvertEverything), Unit, pScene);
VX_EXPORT(FbxSystemUnit__equals, RBool, *a0 == a1, Unit, UnitRef);
VX_EXPORT(FbxSystemUnit_GetHashCode, R<int32_t>, UnitHash(*a0), Unit);
VX_EXPORT(new_FbxSystemUnit__SWIG_0, RCopy<FbxSystemUnit>, FbxSystemUnit(a0, a1), In<double>, In<double>);
VX_EXPORT(new_FbxSystemUnit__SWIG_1, RCopy<FbxSystemUnit>, FbxSystemUnit(a0), In<double>);
VX_EXPORT(delete_FbxSystemUnit, RVoid, delete a0, Unit);
// The contents come from the kit's default constructor and not from kConvertEverything, so passing
// fresh options need not equal calling the short ConvertScene.
VX_EXPORT(new_FbxSystemUnit_ConversionOptions, RCopy<FbxSystemUnit::ConversionOptions>, FbxSystemUnit::ConversionOptions());
VX_EXPORT(delete_FbxSystemUnit_ConversionOptions, RVoid, delete a0, Options);

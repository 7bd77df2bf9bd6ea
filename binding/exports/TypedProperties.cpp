// Typed property exports: Get, Set and EvaluateValue of the property members
// of kit objects, one family of five per value type.
#include "binding/Frame.h"
#include "kit/core/FbxProperty.h"
#include "kit/math/FbxTime.h"

using namespace vx;

namespace {

// Each class part of the export names is its own type for the frame's
// messages ("'this' is null (FbxPropertyT< FbxDouble3 >)"); all of them are
// FbxProperty members at the address the host holds.
template <Str Kit>
struct TypedProperty : FbxProperty {};

}  // namespace

// The specialization stands between the two unnamed namespaces because a template of vx can't be
// specialized from inside a namespace that doesn't enclose vx. It has to precede the macro rows,
// whose frame types are built on TypedProperty. All three texts are the same kit spelling.
template <Str Kit>
struct vx::Names<TypedProperty<Kit>> {
    static const char* cls() { return Kit.c_str(); }
    static const char* kit() { return Kit.c_str(); }
    static const char* ref() { return Kit.c_str(); }
};

namespace {

// How one value type crosses: the argument and result kinds of the frame,
// the value-type code, and the buffer a read starts from.
template <class Local, EFbxType Code, class ArgKind, class ResultKind>
struct Crossing {
    using Arg = ArgKind;
    using Result = ResultKind;
    // Value-initializes the buffer, so a numeric read that leaves it untouched gives 0 rather than
    // an indeterminate value.
    static Local Preset() { return Local{}; }
    static constexpr EFbxType kCode = Code;
};

// The kit side works on one byte, the host side on a bool, so this crossing converts in both
// directions: true goes in as 1, and any nonzero byte, 2 for instance, comes out as true.
struct BoolCrossing : Crossing<uint8_t, eFbxBool, Bool, RBool> {
    static uint8_t In(bool pValue) { return pValue ? 1 : 0; }
    static bool Out(uint8_t pValue) { return pValue != 0; }
};
// For values that have the same form on both sides. Int and enum properties both use int32_t here
// and differ only in the type code passed to the property.
template <class V, EFbxType Code>
struct PlainCrossing : Crossing<V, Code, ::vx::In<V>, R<V>> {
    static V In(V pValue) { return pValue; }
    static V Out(V pValue) { return pValue; }
};
struct Double3Crossing : Crossing<FbxDouble3, eFbxDouble3, Pod<FbxDouble3>, RPod<FbxDouble3>> {
    static FbxDouble3 In(const FbxDouble3& pValue) { return pValue; }
    static FbxDouble3 Out(const FbxDouble3& pValue) { return pValue; }
};
// The buffer is an FbxString object, not a character array: In builds one from the host's text,
// and Out returns the string by value, so the result doesn't refer to the local of Read or
// Evaluate.
struct StringCrossing : Crossing<FbxString, eFbxString, NullString, RText> {
    static FbxString In(const char* pValue) { return FbxString(pValue); }
    static FbxString Out(const FbxString& pValue) { return pValue; }
};

// The property receives only an address and a type code, so the two must agree; taking both from C
// guarantees that. The auto return type yields a value, never a reference to the local.
template <class C>
auto Read(const FbxProperty& pProperty) {
    auto local = C::Preset();
    pProperty.Get(&local, C::kCode);
    return C::Out(local);
}

template <class C>
auto Evaluate(const FbxProperty& pProperty, const FbxTime& pTime, bool pForce) {
    auto local = C::Preset();
    pProperty.EvaluateValue(pTime, &local, C::kCode, pForce);
    return C::Out(local);
}

// Converts first, because Set needs the address of a variable of the crossing's own type. The
// property comes back as the result with its static type P kept, which lets the export return the
// address the host passed in.
template <class C, class P, class V>
P* Write(P* pProperty, const V& pValue) {
    auto local = C::In(pValue);
    pProperty->Set(&local, C::kCode, true);
    return pProperty;
}

}  // namespace

// The three EvaluateValue exports are one call with trailing arguments filled in: SWIG_1 fixes the
// force flag to false, and SWIG_2 also fixes the time to FBXKIT_TIME_INFINITE. Class is pasted
// into the aliases and the export names, so each row needs a different one.
#define VX_TYPED_PROPERTY(Class, KitText, C)                                                                           \
    using Class##Type = TypedProperty<KitText>;                                                                       \
    using Class##This = This<Class##Type>;                                                                              \
    VX_EXPORT(Class##_Get, C::Result, Read<C>(*a0), Class##This);                                                       \
    VX_EXPORT(Class##_Set, RAddr<Class##Type>, Write<C>(a0, a1), Class##This, C::Arg);                                  \
    VX_EXPORT(Class##_EvaluateValue__SWIG_0, C::Result, Evaluate<C>(*a0, a1, a2), Class##This, CRef<FbxTime>,          \
              Bool);                                                                                                    \
    VX_EXPORT(Class##_EvaluateValue__SWIG_1, C::Result, Evaluate<C>(*a0, a1, false), Class##This, CRef<FbxTime>); \
    VX_EXPORT(Class##_EvaluateValue__SWIG_2, C::Result, Evaluate<C>(*a0, FBXKIT_TIME_INFINITE, false), Class##This);

using IntCrossing = PlainCrossing<int32_t, eFbxInt>;
using FloatCrossing = PlainCrossing<float, eFbxFloat>;
using DoubleCrossing = PlainCrossing<double, eFbxDouble>;
using EnumCrossing = PlainCrossing<int32_t, eFbxEnum>;

// A row ties an export prefix to a message text and a crossing. The enum rows all share
// EnumCrossing, so a further enum property needs a row but no new conversion code.
VX_TYPED_PROPERTY(FbxPropertyBool, "FbxPropertyT< FbxBool >", BoolCrossing)
VX_TYPED_PROPERTY(FbxPropertyInt, "FbxPropertyT< int >", IntCrossing)
VX_TYPED_PROPERTY(FbxPropertyFloat, "FbxPropertyT< float >", FloatCrossing)
VX_TYPED_PROPERTY(FbxPropertyDouble, "FbxPropertyT< FbxDouble >", DoubleCrossing)
VX_TYPED_PROPERTY(FbxPropertyDouble3, "FbxPropertyT< FbxDouble3 >", Double3Crossing)
VX_TYPED_PROPERTY(FbxPropertyString, "FbxPropertyT< FbxString >", StringCrossing)
VX_TYPED_PROPERTY(FbxPropertyEAreaLightShape, "FbxPropertyT< FbxLight::EAreaLightShape >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEBlendMode, "FbxPropertyT< FbxTexture::EBlendMode >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEDecayType, "FbxPropertyT< FbxLight::EDecayType >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEGateFit, "FbxPropertyT< FbxCamera::EGateFit >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEInheritType, "FbxPropertyT< FbxTransform::EInheritType >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyELightType, "FbxPropertyT< FbxLight::EType >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEProjectionType, "FbxPropertyT< FbxCamera::EProjectionType >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyEWrapMode, "FbxPropertyT< FbxTexture::EWrapMode >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyMarkerELook, "FbxPropertyT< FbxMarker::ELook >", EnumCrossing)
VX_TYPED_PROPERTY(FbxPropertyNullELook, "FbxPropertyT< FbxNull::ELook >", EnumCrossing)

// The frame every export of the library follows: check the arguments in
// order, report the first bad one through the host's argument callback and
// return the neutral result, or else convert the arguments, run the kit call
// and convert its result for the host.
//
// An export is one declaration:
//
//   VX_EXPORT(FbxNode_AddChild, RBool, a0->AddChild(a1),
//             Self<FbxNode>, Handle<FbxNode>::As<"pNode">);
//
// naming the export's short name, its result kind, the kit call written over
// the converted arguments a0, a1, ... and the kinds of its arguments in order
// (self or this first). Argument kinds fix the C type that crosses the
// boundary, the check and its message; result kinds fix the C result type,
// the conversion and the neutral result.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "binding/Callbacks.h"
#include "binding/FrameArity.h"
#include "binding/Handles.h"
#include "binding/Names.h"
#include "kit/core/FbxString.h"

#if defined(_WIN32)
#define VX_API
#else
#define VX_API __attribute__((visibility("default")))
#endif

#define VX_FULLNAME(Short) CSharp_VantrelfFbx_##Short##___

#define VX_EXPORT(NAME, RES, BODY, ...)                                                             \
    extern "C" VX_API ::vx::Frame<RES __VA_OPT__(, ) __VA_ARGS__>::CResult VX_FULLNAME(NAME)(       \
        VX_CPARAMS(__VA_ARGS__)) {                                                                  \
        return ::vx::Frame<RES __VA_OPT__(, ) __VA_ARGS__>::Run(                                    \
            [&](VX_LPARAMS(__VA_ARGS__)) -> auto { return BODY; } __VA_OPT__(, )          \
                VX_CARGS(__VA_ARGS__));                                                             \
    }

namespace vx {

// A string literal as a template argument (parameter names of messages).
template <size_t N>
struct Str {
    char v[N];
    constexpr Str(const char (&pText)[N]) {
        for (size_t i = 0; i < N; ++i) v[i] = pText[i];
    }
    constexpr const char* c_str() const { return v; }
};

inline void ReportNull(const std::string& pMessage, const char* pParamName) {
    NullArgument(pMessage.c_str(), pParamName);
}

// Small structures of doubles cross by value as plain C structures.
template <size_t N>
struct Doubles {
    double v[N];
};
template <class T>
using PodOf = Doubles<sizeof(T) / sizeof(double)>;
// Made complete here, before an export returns one: a function with C linkage
// must return a complete type.
static_assert(sizeof(Doubles<2>) == 2 * sizeof(double) && sizeof(Doubles<3>) == 3 * sizeof(double) &&
              sizeof(Doubles<4>) == 4 * sizeof(double));

template <class T>
T* ObjectOf(WeakPointerHandle* pHandle) {
    return static_cast<T*>(pHandle->mObject);
}

// ---------------------------------------------------------------- arguments

struct NoCheck {
    template <class C>
    static bool Check(const C&) {
        return true;
    }
};

// The handle of the export's own object.
template <class T>
struct Self {
    using CType = WeakPointerHandle*;
    static bool Check(CType pHandle) {
        if (!pHandle) return ReportNull(std::string(Names<T>::cls()) + " is null", "self"), false;
        if (!pHandle->mObject) return ReportNull(std::string("Attempt to use destroyed ") + Names<T>::cls() + " self", nullptr), false;
        return true;
    }
    static T* Get(CType pHandle) { return ObjectOf<T>(pHandle); }
};

// A handle argument that the kit requires.
template <class T>
struct Handle {
    template <Str Param>
    struct As {
        using CType = WeakPointerHandle*;
        static bool Check(CType pHandle) {
            if (!pHandle) return ReportNull(std::string(Names<T>::cls()) + " is null", Param.c_str()), false;
            if (!pHandle->mObject)
                return ReportNull(std::string("Attempt to use destroyed ") + Names<T>::cls() + " " + Param.c_str(), nullptr), false;
            return true;
        }
        static T* Get(CType pHandle) { return ObjectOf<T>(pHandle); }
    };
};

// A handle argument that may be absent: null passes a null object.
template <class T>
struct OptHandle {
    template <Str Param>
    struct As {
        using CType = WeakPointerHandle*;
        static bool Check(CType pHandle) {
            if (pHandle && !pHandle->mObject)
                return ReportNull(std::string("Attempt to use destroyed ") + Names<T>::cls() + " " + Param.c_str(), nullptr), false;
            return true;
        }
        static T* Get(CType pHandle) { return pHandle ? ObjectOf<T>(pHandle) : nullptr; }
    };
};

// The export's own value object.
template <class T>
struct This {
    using CType = T*;
    static bool Check(CType pThis) {
        if (!pThis) return ReportNull(std::string("'this' is null (") + Names<T>::kit() + ")", "this"), false;
        return true;
    }
    static T* Get(CType pThis) { return pThis; }
};

// A value object taken by constant reference.
template <class T>
struct CRef {
    using CType = const T*;
    static bool Check(CType pValue) {
        if (!pValue) return ReportNull(std::string(Names<T>::ref()) + " const & type is null", nullptr), false;
        return true;
    }
    static const T& Get(CType pValue) { return *pValue; }
};

// A value object taken by modifiable reference.
template <class T>
struct MRef {
    using CType = T*;
    static bool Check(CType pValue) {
        if (!pValue) return ReportNull(std::string(Names<T>::ref()) + " & type is null", nullptr), false;
        return true;
    }
    static T& Get(CType pValue) { return *pValue; }
};

// A value object taken by value (the kit gets a copy).
template <class T>
struct ByVal {
    using CType = const T*;
    static bool Check(CType pValue) {
        if (!pValue) return ReportNull(std::string("Attempt to dereference null ") + Names<T>::kit(), nullptr), false;
        return true;
    }
    static T Get(CType pValue) { return *pValue; }
};

// An untested 8-bit text.
struct Text : NoCheck {
    using CType = const char*;
    static const char* Get(CType pText) { return pText; }
};

// Tested texts: null is reported with one of three message forms.
struct NullString {
    using CType = const char*;
    static bool Check(CType pText) {
        if (!pText) return NullArgument("null string", nullptr), false;
        return true;
    }
    static const char* Get(CType pText) { return pText; }
};
template <Str Param>
struct CharText {
    using CType = const char*;
    static bool Check(CType pText) {
        if (!pText) return NullArgument("char is null", Param.c_str()), false;
        return true;
    }
    static const char* Get(CType pText) { return pText; }
};
template <Str Param>
struct NamedText {
    using CType = const char*;
    static bool Check(CType pText) {
        if (!pText) return ReportNull(std::string(Param.c_str()) + " is null", Param.c_str()), false;
        return true;
    }
    static const char* Get(CType pText) { return pText; }
};

// A boolean: 32 bits in, any nonzero value is true.
struct Bool : NoCheck {
    using CType = int32_t;
    static bool Get(CType pValue) { return pValue != 0; }
};

// A number or an enumeration, as it is (enumerations cross as int32).
template <class T>
struct In : NoCheck {
    using CType = std::conditional_t<std::is_enum_v<T>, int32_t, T>;
    static T Get(CType pValue) { return static_cast<T>(pValue); }
};

// A small structure of doubles, by address, copied. A null address is
// reported like a null reference rather than read.
template <class T>
struct Pod {
    using CType = const PodOf<T>*;
    static bool Check(CType pValue) {
        if (!pValue) return ReportNull(std::string(Names<T>::ref()) + " const & type is null", nullptr), false;
        return true;
    }
    static T Get(CType pValue) {
        static_assert(sizeof(T) == sizeof(PodOf<T>) && std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value), pValue, sizeof(T));
        return value;
    }
};

// A plain address passed on unchecked (status objects, out-parameters).
template <class T>
struct Addr : NoCheck {
    using CType = T*;
    static T* Get(CType pValue) { return pValue; }
};

// ------------------------------------------------------------------ results

struct RVoid {
    using CType = void;
};

// A number or an enumeration, as it is.
template <class T>
struct R {
    using CType = std::conditional_t<std::is_enum_v<T>, int32_t, T>;
    static CType Neutral() { return CType{}; }
    template <class V>
    static CType Convert(const V& pValue) {
        return static_cast<CType>(pValue);
    }
};

// A number whose failed checks answer -1 (index getters).
template <class T>
struct RIndex : R<T> {
    static T Neutral() { return static_cast<T>(-1); }
};

struct RBool {
    using CType = int32_t;
    static CType Neutral() { return 0; }
    static CType Convert(bool pValue) { return pValue ? 1 : 0; }
};

// A host string made by the string callback.
struct RText {
    using CType = void*;
    static CType Neutral() { return nullptr; }
    static CType Convert(const char* pText) { return HostText(pText); }
    static CType Convert(const FbxString& pText) { return HostText(pText.Buffer()); }
};

// The handle of a kit object (null for null).
struct RHandle {
    using CType = WeakPointerHandle*;
    static CType Neutral() { return nullptr; }
    template <class T>
    static CType Convert(T* pObject) {
        // The most-derived object's address: the block the kit allocated.
        return GetWeakPointerHandle(pObject ? dynamic_cast<void*>(const_cast<std::remove_const_t<T>*>(pObject)) : nullptr);
    }
};

// A value result: a new object on the ordinary heap, owned by the host.
template <class T>
struct RCopy {
    using CType = T*;
    static CType Neutral() { return nullptr; }
    static CType Convert(const T& pValue) { return new T(pValue); }
};

// An address inside a kit object or a kit static, not owned by the host.
template <class T>
struct RAddr {
    using CType = T*;
    static CType Neutral() { return nullptr; }
    static CType Convert(const T* pValue) { return const_cast<T*>(pValue); }
};

// A small structure of doubles, by value.
template <class T>
struct RPod {
    using CType = PodOf<T>;
    static CType Neutral() { return CType{}; }
    static CType Convert(const T& pValue) {
        static_assert(sizeof(T) == sizeof(CType) && std::is_trivially_copyable_v<T>);
        CType out;
        std::memcpy(&out, static_cast<const void*>(&pValue), sizeof(T));
        return out;
    }
};

// ----------------------------------------------------------------- the frame

template <class Result, class... Kinds>
struct Frame {
    using CResult = typename Result::CType;

    template <class Body>
    static CResult Run(Body&& pBody, typename Kinds::CType... pArgs) {
        // Checks run left to right and stop at the first failure.
        if (!(Kinds::Check(pArgs) && ...)) {
            if constexpr (std::is_void_v<CResult>)
                return;
            else
                return Result::Neutral();
        }
        if constexpr (std::is_void_v<CResult>)
            pBody(Kinds::Get(pArgs)...);
        else
            return Result::Convert(pBody(Kinds::Get(pArgs)...));
    }
};

}  // namespace vx

// Base-class casts of the host's class protocol: the same address serves
// every class of a handle or value object.
#define VX_UPCAST(Class) VX_EXPORT(Class##_SWIGUpcast, ::vx::R<void*>, a0, ::vx::In<void*>)

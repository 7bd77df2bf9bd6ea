// Our stand-in for the base of the Windows SDK that the updater is written
// against: result codes, GUIDs, IUnknown and IInspectable, Windows Runtime
// strings, OLE Automation strings, kernel events and waits, modules, and the
// activation entry point. Same names and shapes as on Windows, so the updater
// compiles unchanged against either; on Windows the real headers are used.
#pragma once

#if defined(_WIN32)
#error "Windows builds use the Windows SDK headers, not this stand-in"
#endif

#include <cstdint>

// These declarations give the updater the Windows names it compiles against: fixed-width types,
// result codes, abstract COM interfaces and C-linkage entry points. Results travel as HRESULTs
// whose sign tells success from failure, while objects and strings come back through out
// parameters that the caller must release. HSTRING and HMODULE point to structs left incomplete
// here, so callers can pass them around but reach their contents only through the functions. The
// interfaces hold no data, and the order of their virtual methods is part of the contract.
#define WINRT_STANDIN_API __attribute__((visibility("default")))

#define STDMETHODCALLTYPE
#define WINAPI

using HRESULT = int32_t;
using BOOL = int32_t;
using BYTE = uint8_t;
using INT32 = int32_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
// Windows Runtime and OLE Automation texts are UTF-16 on every platform.
using WCHAR = char16_t;
using OLECHAR = char16_t;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using PCNZWCH = const WCHAR*;
using LPCSTR = const char*;
using BSTR = OLECHAR*;
using HANDLE = void*;
using LPSECURITY_ATTRIBUTES = void*;
using HMODULE = struct StandInModule*;
using FARPROC = void (*)();
using HSTRING = struct StandInHString*;
using CO_MTA_USAGE_COOKIE = struct StandInMtaCookie*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes with no padding between them.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

inline bool operator==(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// Only the sign matters, so S_FALSE (1) counts as success. Compare with S_OK where the two must be
// told apart.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Goes through uint32_t because failure codes have the top bit set: 0x80004005 does not fit a
// positive int32_t and has to become a negative value for FAILED to see it.
#define MAKE_HRESULT_CODE(v) static_cast<HRESULT>(static_cast<uint32_t>(v))
#define S_OK MAKE_HRESULT_CODE(0x00000000u)
#define S_FALSE MAKE_HRESULT_CODE(0x00000001u)
#define E_NOTIMPL MAKE_HRESULT_CODE(0x80004001u)
#define E_NOINTERFACE MAKE_HRESULT_CODE(0x80004002u)
#define E_POINTER MAKE_HRESULT_CODE(0x80004003u)
#define E_FAIL MAKE_HRESULT_CODE(0x80004005u)
#define E_ILLEGAL_METHOD_CALL MAKE_HRESULT_CODE(0x8000000Eu)
#define E_OUTOFMEMORY MAKE_HRESULT_CODE(0x8007000Eu)
#define E_INVALIDARG MAKE_HRESULT_CODE(0x80070057u)
#define CLASS_E_NOAGGREGATION MAKE_HRESULT_CODE(0x80040110u)
#define REGDB_E_CLASSNOTREG MAKE_HRESULT_CODE(0x80040154u)
#define CO_E_NOTINITIALIZED MAKE_HRESULT_CODE(0x800401F0u)

#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_CANCELLED 1223u
// Zero and values already negative pass through unchanged. Otherwise the low 16 bits go under
// 0x8007: ERROR_FILE_NOT_FOUND (2) becomes 0x80070002 and ERROR_CANCELLED (1223) becomes
// 0x800704C7. The argument is evaluated more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x) \
    (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) : MAKE_HRESULT_CODE(((x) & 0x0000FFFFu) | 0x80070000u))

// Has the same bits as WAIT_FAILED, but this one is a timeout passed in and that one a result
// handed back.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_FAILED 0xFFFFFFFFu
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

enum TrustLevel { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

// Started is the one state in which the operation is still running; the other three are final.
enum AsyncStatus { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

// These three methods come first in every interface below, so any interface pointer can be used as
// an IUnknown. A pointer obtained from QueryInterface carries a reference that the caller must
// Release.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and objects end through
    // Release. Not virtual, so it adds no entry to the method table and the methods keep their
    // positions. The other interfaces do the same.
    ~IUnknown() = default;
};

struct IInspectable : IUnknown {
    // By COM convention the array is allocated for the caller, who frees it.
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) = 0;
    // The caller owns the returned string and deletes it.
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) = 0;

protected:
    ~IInspectable() = default;
};

// Marks an object whose interface pointers may be used from any thread.
struct IAgileObject : IUnknown {
protected:
    ~IAgileObject() = default;
};

// The stream parameters are plain IUnknown pointers, as no stream interface is declared here.
struct IMarshal : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                                        DWORD mshlflags, GUID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                                        DWORD mshlflags, DWORD* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE MarshalInterface(IUnknown* stream, REFIID riid, void* pv, DWORD destContext,
                                                       void* pvDestContext, DWORD mshlflags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnmarshalInterface(IUnknown* stream, REFIID riid, void** ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IUnknown* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD reserved) = 0;

protected:
    ~IMarshal() = default;
};

struct IActivationFactory : IInspectable {
    // Follows the three methods of IUnknown and the three of IInspectable, so it is the seventh in
    // the table; inserting a method above would shift it.
    virtual HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) = 0;

protected:
    ~IActivationFactory() = default;
};

struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
    // Carries the operation's own failure through the parameter, while the returned HRESULT only
    // tells whether the query worked. Check both.
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;

protected:
    ~IAsyncInfo() = default;
};

extern "C" {
// Windows Runtime strings. The empty string is the null HSTRING.
WINRT_STANDIN_API HRESULT WINAPI WindowsCreateString(PCNZWCH sourceString, UINT32 length, HSTRING* string);
// The new string needs its own WindowsDeleteString, whatever happens to the first.
WINRT_STANDIN_API HRESULT WINAPI WindowsDuplicateString(HSTRING string, HSTRING* newString);
WINRT_STANDIN_API HRESULT WINAPI WindowsDeleteString(HSTRING string);
// The length may be null if it is not wanted. The text stays owned by the string.
WINRT_STANDIN_API PCWSTR WINAPI WindowsGetStringRawBuffer(HSTRING string, UINT32* length);
WINRT_STANDIN_API UINT32 WINAPI WindowsGetStringLen(HSTRING string);

// OLE Automation strings: a 32-bit byte length before the text, NUL after it.
WINRT_STANDIN_API BSTR WINAPI SysAllocString(const OLECHAR* text);
// The length is in characters without the NUL, although the stored prefix is in bytes. A null text
// gives zeroed characters to fill in.
WINRT_STANDIN_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT32 length);
WINRT_STANDIN_API void WINAPI SysFreeString(BSTR text);
WINRT_STANDIN_API UINT32 WINAPI SysStringLen(BSTR text);

// Kernel events, waits and modules.
WINRT_STANDIN_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                             LPCWSTR name);
WINRT_STANDIN_API BOOL WINAPI SetEvent(HANDLE event);
// Returns WAIT_OBJECT_0 once the event is set, WAIT_FAILED for an unknown handle and 0x102 when
// the time runs out.
WINRT_STANDIN_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
WINRT_STANDIN_API BOOL WINAPI CloseHandle(HANDLE handle);
WINRT_STANDIN_API DWORD WINAPI GetLastError();
WINRT_STANDIN_API HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
// The result must be cast back to the function's exact signature before the call, as FARPROC says
// nothing about parameters.
WINRT_STANDIN_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Call it once for each successful LoadLibraryExW.
WINRT_STANDIN_API BOOL WINAPI FreeLibrary(HMODULE module);

// COM and the Windows Runtime.
WINRT_STANDIN_API HRESULT WINAPI CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);
// Needs a joined apartment, or it answers CO_E_NOTINITIALIZED. The factory comes back as the
// interface named by iid, and the caller releases it.
WINRT_STANDIN_API HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);
}

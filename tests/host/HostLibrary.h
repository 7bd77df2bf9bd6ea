// A stand-in for the managed host: loads a library by name, registers
// callbacks that record every report, and calls exports by name.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// Tests also call our container's CreateFile member; the system header's
// macro would rename those calls to CreateFileA.
#undef CreateFile
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct Report {
    int callback;  // argument callback 1 (null) or 2 (bad index)
    std::string message;
    std::optional<std::string> param;  // empty for a null parameter name
    bool operator==(const Report&) const = default;
};

inline std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
}

// Host strings are copies the host owns; Text() takes them back.
inline void* StringCallback(const char* pText) { return strdup(pText); }

inline void Record(int pCallback, const char* pMessage, const char* pParam) {
    Reports().push_back({pCallback, pMessage ? pMessage : "<null>", pParam ? std::optional<std::string>(pParam) : std::nullopt});
}
inline void ArgumentCallback0(const char* m, const char* p) { Record(0, m, p); }
inline void ArgumentCallback1(const char* m, const char* p) { Record(1, m, p); }
inline void ArgumentCallback2(const char* m, const char* p) { Record(2, m, p); }
inline void ExceptionCallback(const char*) {}

// A library's file name as this system's loader spells it.
inline std::string LibraryFile(const std::string& pName) {
#if defined(_WIN32)
    return pName + ".dll";
#else
    return "lib" + pName + ".so";
#endif
}

class Library {
public:
    explicit Library(const char* pFileName) {
#if defined(_WIN32)
        mHandle = pFileName ? LoadLibraryA(pFileName) : GetModuleHandleA(nullptr);
        if (!mHandle) Fail(pFileName, "error " + std::to_string(GetLastError()));
#else
        mHandle = dlopen(pFileName, RTLD_NOW | RTLD_LOCAL);
        if (!mHandle) Fail(pFileName, dlerror());
#endif
    }
    explicit Library(const std::string& pFileName) : Library(pFileName.c_str()) {}
    Library(const Library&) = delete;
    // Like the product's host, we keep a library loaded until the process ends.
    ~Library() = default;

    void* Symbol(const std::string& pFullName) const {
#if defined(_WIN32)
        // Through an integer: the loader hands every export out as one generic function type.
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(GetProcAddress(mHandle, pFullName.c_str())));
#else
        return dlsym(mHandle, pFullName.c_str());
#endif
    }

    template <class F>
    F* Function(const std::string& pFullName) const {
        void* symbol = Symbol(pFullName);
        if (!symbol) throw std::runtime_error("missing export " + pFullName);
        return reinterpret_cast<F*>(symbol);
    }

private:
    [[noreturn]] static void Fail(const char* pFileName, const std::string& pWhy) {
        throw std::runtime_error(std::string("cannot load ") + (pFileName ? pFileName : "the program") + ": " + pWhy);
    }

#if defined(_WIN32)
    HMODULE mHandle;
#else
    void* mHandle;
#endif
};

// Vantrel as the host sees it, registered and with its allocators installed.
// A null file name takes the exports of the running program itself (a test
// program that links the export layer and exports its symbols).
class Vantrel : public Library {
public:
    Vantrel() : Vantrel(LibraryFile("Vantrel").c_str()) {}
    explicit Vantrel(const char* pFileName) : Library(pFileName) {
        using Ex = void (*)(const char*);
        Function<void(Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex)>("SWIGRegisterExceptionCallbacks_Globals")(
            ExceptionCallback, ExceptionCallback, ExceptionCallback, ExceptionCallback, ExceptionCallback, ExceptionCallback,
            ExceptionCallback, ExceptionCallback, ExceptionCallback, ExceptionCallback, ExceptionCallback);
        using Arg = void (*)(const char*, const char*);
        Function<void(Arg, Arg, Arg)>("SWIGRegisterExceptionArgumentCallbacks_Globals")(ArgumentCallback0, ArgumentCallback1,
                                                                                       ArgumentCallback2);
        Function<void(void* (*)(const char*))>("SWIGRegisterStringCallback_Globals")(StringCallback);
        Function<int32_t()>("CSharp_Globals_InitFbxAllocators")();
    }

    static std::string FullName(const std::string& pShortName) { return "CSharp_VantrelfFbx_" + pShortName + "___"; }

    // Calls an export by its short name; argument and result types are the
    // C types that cross the boundary.
    template <class R, class... A>
    R Call(const std::string& pShortName, A... pArgs) const {
        return Function<R(A...)>(FullName(pShortName))(pArgs...);
    }

    void Release(void* pHandle) const { Function<void(void*)>("CSharp_Globals_Release_WeakPointerHandle")(pHandle); }
};

struct Handle {
    void* mObject;
    int32_t mRefCount;
};

// Takes a host string back: its text, and frees it.
inline std::string Text(void* pHostString) {
    if (!pHostString) throw std::runtime_error("null host string");
    std::string text(static_cast<char*>(pHostString));
    std::free(pHostString);
    return text;
}

// Names of an export list file, comments and blank lines skipped.
inline std::vector<std::string> ReadExportList(const char* pPath) {
    std::vector<std::string> names;
    std::ifstream in(pPath);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') names.push_back(line);
    }
    return names;
}

}  // namespace host

// A small host for Vantrel: loads the library by name, registers its
// callbacks, installs the allocators and works on a few kit objects the way
// the product's managed host does, printing what it sees. Given a file, it
// opens it for import and prints the file's version, or why it cannot.
//
//   sample_host [file.fbx]
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Handle {
    void* object;
    int32_t refCount;
};

void* gLibrary = nullptr;

template <class F>
F* Export(const char* pName) {
    void* symbol = dlsym(gLibrary, pName);
    if (!symbol) {
        std::fprintf(stderr, "missing export %s\n", pName);
        std::exit(2);
    }
    return reinterpret_cast<F*>(symbol);
}

std::string FullName(const std::string& pShortName) { return "CSharp_VantrelfFbx_" + pShortName + "___"; }

template <class R, class... A>
R Call(const std::string& pShortName, A... pArgs) {
    return Export<R(A...)>(FullName(pShortName).c_str())(pArgs...);
}

// The host's string callback: the library hands us texts we own.
void* MakeHostString(const char* pText) { return strdup(pText); }
std::string TakeString(void* pHostString) {
    if (!pHostString) return "(none)";
    std::string text(static_cast<char*>(pHostString));
    std::free(pHostString);
    return text;
}

void OnArgumentError(const char* pMessage, const char* pParam) {
    std::printf("  host callback: %s (parameter: %s)\n", pMessage, pParam ? pParam : "null");
}
void OnException(const char*) {}

void Release(Handle* pHandle) { Export<void(Handle*)>("CSharp_Globals_Release_WeakPointerHandle")(pHandle); }

// Initialises an importer on the file, as the host does before importing,
// and prints the file's version or the status text of the failure.
void OpenForImport(Handle* pManager, const char* pFileName) {
    void* root = Call<void*>("IOSROOT_get");
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", pManager, static_cast<const char*>(root));
    std::free(root);
    Call<void>("FbxManager_SetIOSettings", pManager, settings);
    Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", pManager, "");
    std::printf("initialising an importer on %s\n", pFileName);
    if (Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, pFileName, -1, settings)) {
        int32_t major = 0, minor = 0, revision = 0;
        Call<void>("FbxImporter_GetFileVersion", importer, &major, &minor, &revision);
        std::printf("  file version %d.%d.%d\n", major, minor, revision);
    } else {
        void* status = Call<void*>("FbxIOBase_GetStatus", importer);
        // Status texts come through the status exports, when the library has them.
        using ErrorString = void*(void*);
        if (auto* errorString = reinterpret_cast<ErrorString*>(dlsym(gLibrary, FullName("FbxStatus_GetErrorString").c_str())))
            std::printf("  cannot open it: %s\n", TakeString(errorString(status)).c_str());
        else
            std::printf("  cannot open it (this library has no status text export)\n");
    }
    Release(importer);
    Release(settings);
}

}  // namespace

int main(int argc, char** argv) {
    gLibrary = dlopen("libVantrel.so", RTLD_NOW);
    if (!gLibrary) {
        std::fprintf(stderr, "cannot load Vantrel: %s\n", dlerror());
        return 1;
    }
    using Ex = void (*)(const char*);
    Export<void(Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex, Ex)>("SWIGRegisterExceptionCallbacks_Globals")(
        OnException, OnException, OnException, OnException, OnException, OnException, OnException, OnException, OnException,
        OnException, OnException);
    using Arg = void (*)(const char*, const char*);
    Export<void(Arg, Arg, Arg)>("SWIGRegisterExceptionArgumentCallbacks_Globals")(OnArgumentError, OnArgumentError,
                                                                                  OnArgumentError);
    Export<void(void* (*)(const char*))>("SWIGRegisterStringCallback_Globals")(MakeHostString);
    Export<int32_t()>("CSharp_Globals_InitFbxAllocators")();
    std::printf("Vantrel loaded; allocators installed\n");

    Handle* manager = Call<Handle*>("FbxManager_Create");
    const char* names[] = {"Root", "Body", "Wheel"};
    Handle* objects[3];
    for (int i = 0; i < 3; ++i) {
        objects[i] = Call<Handle*>("FbxObject_Create__SWIG_0", manager, names[i]);
        std::printf("created %-6s handle %p (object %p, references %d)\n",
                    TakeString(Call<void*>("FbxObject_GetName", objects[i])).c_str(), static_cast<void*>(objects[i]),
                    objects[i]->object, objects[i]->refCount);
    }

    std::printf("destroying %s\n", names[2]);
    Call<void>("FbxObject_Destroy__SWIG_1", objects[2]);
    std::printf("its handle now reads object %p; asking for its name:\n", objects[2]->object);
    std::printf("  name: %s\n", TakeString(Call<void*>("FbxObject_GetName", objects[2])).c_str());

    if (argc > 1) OpenForImport(manager, argv[1]);

    Call<void>("FbxManager_Destroy", manager);
    for (Handle* h : objects) Release(h);
    Release(manager);
    std::printf("done\n");
    return 0;
}

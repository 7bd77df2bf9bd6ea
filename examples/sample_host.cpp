// A small host for Vantrel: loads the library by name, registers its
// callbacks and installs the allocators as the product's managed host does,
// then imports an FBX file through the exports and prints the scene: the node
// tree with each node's attribute kind and local translation, rotation and
// scaling, then how many meshes, materials, textures and animation stacks it
// holds, then the warnings the reader left (data it dropped or repaired).
//
// With --export it then writes the imported scene as an FBX file, binary
// unless --ascii is given, in the file version --version names.
//
// The tree and the counts go to standard output; errors and warnings go to
// standard error. Exit codes: 0 done, 1 the file could not be opened,
// imported or exported, 2 a usage error or a library that cannot be loaded.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#ifndef VANTREL_SAMPLE_SCENE
#define VANTREL_SAMPLE_SCENE "examples/data/small_scene.fbx"
#endif

namespace {

struct Handle {
    void* object;
    int32_t refCount;
};

struct Double3 {
    double v[3];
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
std::string NextString(void* pHostString) {
    if (!pHostString) return "";
    std::string text(static_cast<char*>(pHostString));
    std::free(pHostString);
    return text;
}

void OnArgumentError(const char* pMessage, const char* pParam) {
    std::fprintf(stderr, "host callback: %s (parameter: %s)\n", pMessage, pParam ? pParam : "null");
}
void OnException(const char* pMessage) { std::fprintf(stderr, "host callback: %s\n", pMessage ? pMessage : ""); }

void Release(Handle* pHandle) {
    if (pHandle) Export<void(Handle*)>("CSharp_Globals_Release_WeakPointerHandle")(pHandle);
}

void LoadVantrel() {
    gLibrary = dlopen("libVantrel.so", RTLD_NOW);
    if (!gLibrary) {
        std::fprintf(stderr, "cannot load Vantrel: %s\n", dlerror());
        std::exit(2);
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
}

std::string StatusText(Handle* pIOObject) {
    void* status = Call<void*>("FbxIOBase_GetStatus", pIOObject);
    std::string text = status ? NextString(Call<void*>("FbxStatus_GetErrorString", status)) : "";
    return text.empty() ? "no reason given" : text;
}

// Kinds by attribute-type code.
const char* AttributeKind(Handle* pNode) {
    static const char* const kKinds[] = {
        "attribute",         "null",         "marker",   "skeleton",      "mesh",
        "nurbs",             "patch",        "camera",   "stereo camera", "camera switcher",
        "light",             "optical reference", "optical marker", "nurbs curve", "trim nurbs surface",
        "boundary",          "nurbs surface", "shape",   "LOD group",     "subdivision",
        "cached effect",     "line",
    };
    Handle* attribute = Call<Handle*>("FbxNode_GetNodeAttribute", pNode);
    if (!attribute) return "-";
    const int32_t code = Call<int32_t>("FbxNodeAttribute_GetAttributeType", attribute);
    Release(attribute);
    return code >= 0 && code < static_cast<int32_t>(sizeof kKinds / sizeof *kKinds) ? kKinds[code] : "unknown";
}

std::string Vector(Handle* pNode, const char* pAccessor) {
    const Double3 value = Call<Double3>("FbxPropertyDouble3_Get", Call<void*>(pAccessor, pNode));
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", value.v[0], value.v[1], value.v[2]);
    return text;
}

struct Totals {
    std::set<void*> meshes;
};

// Depth-first, children in their order; iterative, so that deep hierarchies
// print as well as shallow ones.
void PrintTree(Handle* pRoot, Totals& pTotals) {
    struct Pending {
        Handle* node;
        int depth;
    };
    std::vector<Pending> pending{{pRoot, 0}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        const std::string name = NextString(Call<void*>("FbxObject_GetName", at.node));
        std::printf("%*s%s [%s] T%s R%s S%s\n", at.depth * 2, "", name.c_str(), AttributeKind(at.node),
                    Vector(at.node, "FbxNode_LclTranslation_get").c_str(),
                    Vector(at.node, "FbxNode_LclRotation_get").c_str(), Vector(at.node, "FbxNode_LclScaling_get").c_str());
        if (Handle* mesh = Call<Handle*>("FbxNode_GetMesh", at.node)) {
            pTotals.meshes.insert(mesh->object);
            Release(mesh);
        }
        const int32_t children = Call<int32_t>("FbxNode_GetChildCount__SWIG_1", at.node);
        for (int32_t i = children - 1; i >= 0; --i)
            if (Handle* child = Call<Handle*>("FbxNode_GetChild", at.node, i)) pending.push_back({child, at.depth + 1});
        if (at.node != pRoot) Release(at.node);
    }
}

// The exports have no class test: a scene member is taken for a texture or an
// animation stack when it has properties only those classes declare.
bool HasProperties(Handle* pObject, std::initializer_list<const char*> pNames) {
    for (const char* name : pNames) {
        void* property = Call<void*>("FbxObject_FindProperty__SWIG_1", pObject, name);
        if (!property || !Call<int32_t>("FbxProperty_IsValid", property)) return false;
    }
    return true;
}

}  // namespace

// The export targets the library's writers offer: a file version (or a
// writer's version name) picks the writer family and the version name.
struct ExportTarget {
    const char* fileVersion;
    const char* versionName;
    bool fbx6;
};
constexpr ExportTarget kTargets[] = {
    {"6100", "FBX201000", true},  {"6100", "FBX200900", true},  {"6100", "FBX200611", true},
    {"7100", "FBX201100", false}, {"7200", "FBX201200", false}, {"7300", "FBX201300", false},
    {"7400", "FBX201400", false}, {"7500", "FBX201600", false}, {"7500", "FBX201800", false},
    {"7700", "FBX202000", false}, {"7700", "FBX201900", false},
};

// The target a --version value names: a file version gives the first
// writer version in the table that writes it.
const ExportTarget* FindTarget(const char* pValue) {
    for (const ExportTarget& target : kTargets)
        if (std::strcmp(pValue, target.fileVersion) == 0 || std::strcmp(pValue, target.versionName) == 0) return &target;
    return nullptr;
}

void PrintUsage(std::FILE* pTo) {
    std::fprintf(pTo,
                 "usage: sample_host [file.fbx] [--export out.fbx [--version V] [--ascii]] [--help]\n"
                 "\n"
                 "Imports file.fbx (default: the small scene in examples/data) through Vantrel and prints\n"
                 "its node tree and object counts; warnings the reader left follow on standard error.\n"
                 "\n"
                 "  --export out.fbx  then write the imported scene to out.fbx\n"
                 "  --version V       the file version to write: 6100 (FBX 6), 7100, 7200, 7300, 7400,\n"
                 "                    7500 or 7700 (default 7700); or a writer's version name:\n"
                 "                    FBX200611, FBX200900, FBX201000 (6100), FBX201100, FBX201200,\n"
                 "                    FBX201300, FBX201400, FBX201600, FBX201800, FBX201900, FBX202000\n"
                 "  --ascii           write an ASCII file instead of a binary one\n"
                 "  --help            show this text\n"
                 "\n"
                 "Exit codes: 0 done; 1 the file could not be opened, imported or exported;\n"
                 "2 a usage error or a library that cannot be loaded.\n");
}

struct ExportRequest {
    const char* target = nullptr;
    const ExportTarget* version = FindTarget("7700");
    bool ascii = false;
};

// Writes the scene; false (with the reason on standard error) when it could not.
bool ExportScene(Handle* pManager, Handle* pSettings, Handle* pScene, const ExportRequest& pRequest) {
    void* registry = Call<void*>("FbxManager_GetIOPluginRegistry", pManager);
    const char* description = pRequest.version->fbx6 ? (pRequest.ascii ? "FBX 6.0 ascii (*.fbx)" : "FBX 6.0 binary (*.fbx)")
                                                      : (pRequest.ascii ? "FBX ascii (*.fbx)" : "FBX binary (*.fbx)");
    const int32_t writer = Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", registry, description);
    Handle* exporter = Call<Handle*>("FbxExporter_Create__SWIG_0", pManager, "");
    bool written = Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, pRequest.target, writer, pSettings) &&
                   Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, pRequest.version->versionName) &&
                   Call<int32_t>("FbxExporter_Export", exporter, pScene);
    if (written)
        std::printf("exported %s (FBX %s, %s)\n", pRequest.target, pRequest.version->fileVersion,
                    pRequest.ascii ? "ASCII" : "binary");
    else
        std::fprintf(stderr, "cannot export %s: %s\n", pRequest.target, StatusText(exporter).c_str());
    Release(exporter);
    return written;
}

int main(int argc, char** argv) {
    const char* fileName = VANTREL_SAMPLE_SCENE;
    ExportRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (argument == "--ascii") {
            request.ascii = true;
        } else if (argument == "--export" || argument == "--version") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sample_host: %s needs a value\n", argument.c_str());
                PrintUsage(stderr);
                return 2;
            }
            const char* value = argv[++i];
            if (argument == "--export") {
                request.target = value;
            } else if (!(request.version = FindTarget(value))) {
                std::fprintf(stderr,
                             "sample_host: unknown FBX version %s (6100, 7100, 7200, 7300, 7400, 7500 or 7700; "
                             "--help lists the version names)\n",
                             value);
                return 2;
            }
        } else if (argument.starts_with("-")) {
            std::fprintf(stderr, "sample_host: unknown option %s\n", argument.c_str());
            PrintUsage(stderr);
            return 2;
        } else {
            fileName = argv[i];
        }
    }
    LoadVantrel();

    Handle* manager = Call<Handle*>("FbxManager_Create");
    void* root = Call<void*>("IOSROOT_get");
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, static_cast<const char*>(root));
    std::free(root);
    Call<void>("FbxManager_SetIOSettings", manager, settings);
    Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
    Handle* scene = nullptr;

    int exitCode = 0;
    if (!Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, fileName, -1, settings)) {
        std::fprintf(stderr, "cannot open %s: %s\n", fileName, StatusText(importer).c_str());
        exitCode = 1;
    } else {
        int32_t major = 0, minor = 0, revision = 0;
        Call<void>("FbxImporter_GetFileVersion", importer, &major, &minor, &revision);
        std::printf("importing %s (FBX %d.%d.%d)\n", fileName, major, minor, revision);
        scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        if (!Call<int32_t>("FbxImporter_Import", importer, scene)) {
            std::fprintf(stderr, "cannot import %s: %s\n", fileName, StatusText(importer).c_str());
            exitCode = 1;
        }
    }

    if (exitCode == 0) {
        Totals totals;
        Handle* rootNode = Call<Handle*>("FbxScene_GetRootNode", scene);
        if (rootNode) {
            PrintTree(rootNode, totals);
            Release(rootNode);
        }
        int textures = 0, stacks = 0;
        const int32_t members = Call<int32_t>("FbxCollection_GetMemberCount", scene);
        for (int32_t i = 0; i < members; ++i) {
            Handle* member = Call<Handle*>("FbxCollection_GetMember__SWIG_0", scene, i);
            if (!member) continue;
            textures += HasProperties(member, {"TextureTypeUse", "WrapModeU", "WrapModeV"});
            stacks += HasProperties(member, {"LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"});
            Release(member);
        }
        std::printf("meshes: %zu\n", totals.meshes.size());
        std::printf("materials: %d\n", Call<int32_t>("FbxScene_GetMaterialCount", scene));
        std::printf("textures: %d\n", textures);
        std::printf("animation stacks: %d\n", stacks);
        // An import that succeeded may still have dropped or repaired data.
        if (void* status = Call<void*>("FbxIOBase_GetStatus", importer); status && Call<int32_t>("FbxStatus_Error", status))
            std::fprintf(stderr, "warning: %s\n", NextString(Call<void*>("FbxStatus_GetErrorString", status)).c_str());
        std::fflush(stdout);
        if (request.target && !ExportScene(manager, settings, scene, request)) exitCode = 1;
    }

    Call<void>("FbxManager_Destroy", manager);
    Release(scene);
    Release(importer);
    Release(settings);
    Release(manager);
    return exitCode;
}

// A host that ends holding a handle whose object the kit has released, and
// never releases the handle: the leak checker must name it. With "release" it
// lets go of everything it received and must leave no leak behind.
#include <cstring>

#include "HostLibrary.h"

int main(int argc, char** argv) {
    const bool release = argc > 1 && std::strcmp(argv[1], "release") == 0;
    host::Vantrel lib;
    void* manager = lib.Call<void*>("FbxManager_Create");
    void* object = lib.Call<void*>("FbxObject_Create__SWIG_0", manager, "kept past its object");
    lib.Call<void>("FbxManager_Destroy", manager);
    lib.Release(manager);
    if (release) lib.Release(object);
    // Forget the address, so that only the table could still reach the handle.
    object = nullptr;
    return 0;
}

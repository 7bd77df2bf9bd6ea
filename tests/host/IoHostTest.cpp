// The IO exports of the shared library as the host loads it: an importer on a
// file no registered reader takes, and the progress director's exception
// crossing the library's boundary.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "HostLibrary.h"

using host::Handle;

namespace {

host::Vantrel& Lib() {
    static host::Vantrel lib;
    return lib;
}

TEST(IoHost, AnImporterRefusesAFileNoReaderTakes) {
    const std::string file = ::testing::TempDir() + "vantrel-io-host.unknownformat";
    if (std::FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
    host::Reports().clear();
    Handle* manager = Lib().Call<Handle*>("FbxManager_Create");
    Handle* importer = Lib().Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "importer");
    EXPECT_FALSE(Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_2", importer, file.c_str()));
    EXPECT_NE(Lib().Call<void*>("FbxIOBase_GetStatus", importer), nullptr);
    EXPECT_FALSE(Lib().Call<int32_t>("FbxImporter_Import", importer, nullptr));
    EXPECT_TRUE(host::Reports().empty());
    Lib().Call<void>("FbxManager_Destroy", manager);
    Lib().Release(importer);
    Lib().Release(manager);
    std::remove(file.c_str());
}

TEST(IoHost, AnUnconnectedDirectorThrowsToTheHost) {
    void* callback = Lib().Call<void*>("new_FbxSharpProgressCallback");
    try {
        Lib().Call<int32_t>("FbxSharpProgressCallback_Progress", callback, 10.0f, "step");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Attempt to invoke pure virtual method FbxSharpProgressCallback::Progress");
    }
    Lib().Call<void>("delete_FbxSharpProgressCallback", callback);
}

}  // namespace

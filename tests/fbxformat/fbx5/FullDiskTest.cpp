// A disk that fills up while a file is written: every writer, in every form
// it writes, reports the same code and the same text, naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EveryWriter.h"
#include "kit/scene/FbxNode.h"

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
using everywriter::Form;
using everywriter::Write;
using everywriter::Writer;

// The scene's nodes alone make every form many times larger than the limit.
FbxScene* ManyNodes(readertest::KitSession& pSession) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    for (int i = 0; i < 300; ++i) {
        FbxNode* node = FbxNode::Create(scene, ("node" + std::to_string(i)).c_str());
        node->LclTranslation.Set(FbxDouble3(i, 2.0 * i, 3.0 * i));
        scene->GetRootNode()->AddChild(node);
    }
    return scene;
}

TEST(FullDisk, EveryWriterReportsTheSameCodeAndTextNamingTheFile) {
    const Form forms[] = {
        {"FBX 7.4 binary", Writer::eFbx7, true, "FBX201400"},  {"FBX 7.5 ascii", Writer::eFbx7, false, "FBX201600"},
        {"FBX 7.5 binary", Writer::eFbx7, true, "FBX201600"},  {"FBX 6 binary", Writer::eFbx6, true, nullptr},
        {"FBX 6 ascii", Writer::eFbx6, false, nullptr},        {"FBX 5 binary", Writer::eFbx5, true, nullptr},
        {"FBX 5 ascii", Writer::eFbx5, false, nullptr},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        FbxScene* scene = ManyNodes(session);
        const fs::path path = readertest::TempDir() / "full disk.fbx";
        fs::remove(path);
        // A good write first: the scene is larger than the disk will be.
        FbxStatus status;
        ASSERT_TRUE(Write(session, scene, path, form, status)) << status.GetErrorString();
        ASSERT_GT(fs::file_size(path), 16384u);
        fs::remove(path);
        bool written = true;
        {
            written6::FileSizeLimit limit(8192);
            written = Write(session, scene, path, form, status);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
        EXPECT_EQ(std::string(status.GetErrorString()), "Out of disk space while writing " + path.string());
        fs::remove(path);
    }
}
#endif

}  // namespace

// The FBX 5 read and write sequences: corpus files open and read, and
// whole files written by our FBX 5 writer read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "Fbx5Fixture.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

const std::filesystem::path kCorpus(VANTREL_CORPUS_DIR);

TEST(Fbx5Core, CorpusFilesReadWithoutError) {
    for (const char* name : {"b_cube_5000_binary.fbx", "b_blob_5800_binary.fbx"}) {
        SCOPED_TRACE(name);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(kCorpus / name, scene);
        EXPECT_TRUE(result.mInitialized) << result.mStatus.GetErrorString();
        EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_NE(scene->GetRootNode(), nullptr);
    }
}

TEST(Fbx5Core, WholeFileWrittenAndReadBack) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    FbxScene* target = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::RoundTrip(session, source, target, "empty.fbx");
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
}

}  // namespace

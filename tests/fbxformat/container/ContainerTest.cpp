/*
 * Containers are created, filled, closed and reopened, on disk and in memory, and judged by the
 * status object they report to and by what is left in the folder. Tests that write to disk keep
 * the container in an inner block, because leaving it finishes the file, while the status is
 * declared outside so it can be read afterwards. Replacement is checked both ways: a good write
 * takes the old file's place, a failed one leaves it alone. The reading tests cover memory
 * buffers, project folders and a missing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ContainerTestSupport.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

namespace fs = std::filesystem;

TEST(Container, ConstructionStartsTheStatusClean) {
    // The status starts with a failure, so the success seen below can only come from the
    // constructor.
    FbxStatus status(FbxStatus::eFailure, "left over");
    FbxFieldContainer container(&status, false);
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess);
    EXPECT_EQ(container.GetFileVersion(), 7700);
    EXPECT_EQ(container.GetCacheSize(), 8);
    EXPECT_EQ(container.GetCompressMinSize(), 1024);
    EXPECT_EQ(container.GetCompressLevel(), 3);
    EXPECT_FALSE(container.CompressionEnabled());
    container.SetCompressArrays(true);
    EXPECT_FALSE(container.CompressionEnabled()) << "needs FBX 7 mode as well";
    container.SetFbx7Mode(true);
    EXPECT_TRUE(container.CompressionEnabled());
}

TEST(Container, SplitsFileVersions) {
    struct Case {
        int version, major, minor, revision, rounded;
    };
    // The last two digits are the revision, the one before them the minor version, and all the
    // rest the major one. 6123 splits into 6, 1 and 23 and is answered as 6100, without its
    // revision; 201900 shows that the major part can have three digits.
    for (const Case& c : {Case{7500, 7, 5, 0, 7500}, Case{201900, 201, 9, 0, 201900}, Case{6123, 6, 1, 23, 6100}}) {
        int major, minor, revision;
        EXPECT_EQ(FbxFieldContainer::SplitFileVersion(c.version, &major, &minor, &revision), c.rounded);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(revision, c.revision);
    }
}

struct ExtensionCase {
    const char* given;
    const char* created;
};

class CreateFileAtExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(CreateFileAtExtension, AddsFbxUnlessKept) {
    const fs::path dir = testsupport::UniquePath("extensions");
    // Clears what an earlier run may have left, so the file found at the end was made by this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    FbxStatus status;
    {
        FbxFieldContainer container(&status, false);
        ASSERT_TRUE(container.CreateFileAt((dir / GetParam().given).string().c_str(), nullptr, 7400, true, false));
        EXPECT_STREQ(container.GetFullPath(), (dir / GetParam().created).string().c_str());
    }
    EXPECT_TRUE(fs::exists(dir / GetParam().created));
}

INSTANTIATE_TEST_SUITE_P(Table, CreateFileAtExtension,
                         ::testing::Values(ExtensionCase{"scene", "scene.fbx"}, ExtensionCase{"scene.obj", "scene.obj.fbx"},
                                           ExtensionCase{"scene.FBX", "scene.FBX"}, ExtensionCase{"scene.tmp", "scene.tmp"}));

TEST(Container, ReplacingAFileKeepsTheOldOneUntilTheNewOneIsComplete) {
    const fs::path dir = testsupport::TempDir() / "replace";
    fs::remove_all(dir);
    // The folder shares the target's base name, which is what ties it to scene.fbx.
    fs::create_directories(dir / "scene.fbd");
    const fs::path target = dir / "scene.fbx";
    testsupport::WriteWholeFile(target, "old", 3);
    testsupport::WriteWholeFile(dir / "scene.fbd" / "data.bin", "x", 1);
    FbxStatus status;
    {
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = 7400;
        ASSERT_TRUE(container.CreateFile(target.string().c_str(), nullptr, true, false, &info));
        container.WriteIntField("Answer", 42);
        // The three bytes of "old" are still there although a field has been written, so the new
        // content is being gathered elsewhere.
        EXPECT_EQ(testsupport::ReadWholeFile(target).size(), 3u) << "the old file stays while the new one is written";
        EXPECT_TRUE(fs::exists(dir / "scene.fbd"));
    }
    // No CloseFile is called: the container's destructor completed the file and put it in place.
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess);
    EXPECT_GT(testsupport::ReadWholeFile(target).size(), 100u);
    EXPECT_FALSE(fs::exists(dir / "scene.fbd")) << "the stale data folder goes once the new file is in place";
    // The iterator distance counts the folder's entries, and the one left is scene.fbx.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(Container, AFailedWriteLeavesTheOldFileInPlace) {
    const fs::path dir = testsupport::TempDir() / "replace-failed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "scene.fbx";
    testsupport::WriteWholeFile(target, "old", 3);
    FbxStatus status;
    {
        FbxFieldContainer container(&status, false);
        FbxIOFileHeaderInfo info;
        // Version 6100 and no SetFbx7Mode call: creating the file works, and the failure comes
        // later, in the middle of the write.
        info.mFileVersion = 6100;
        ASSERT_TRUE(container.CreateFile(target.string().c_str(), nullptr, true, false, &info));
        int values[2] = {1, 2};
        container.StartField("Arrays");
        container.PutIntArray(2, values);  // refused: no FBX 7 mode
        container.FinishField();
    }
    // The refused array's error is still there after the field was finished and the container
    // destroyed. That recorded error goes with the old file being kept.
    EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
    EXPECT_EQ(testsupport::ReadWholeFile(target).size(), 3u);
    // One entry means the unfinished new file was removed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Container, MemoryFileIsHandedBackWholeAndReadsAgain) {
    // The empty options stand for the defaults: version 7400, binary, uncompressed, FBX 7 mode.
    const auto bytes = testsupport::WriteToMemory({}, [](FbxFieldContainer& c) { c.WriteIntField("Answer", 42); });
    ASSERT_GT(bytes.size(), 27u + 160u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Kaydara FBX Binary  ");
    EXPECT_EQ(bytes.size() % 16, 0u) << "the footer ends on a 16-byte boundary";
    FbxStatus status;
    FbxFieldContainer reader(&status, false);
    reader.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(reader, bytes)) << status.GetErrorString();
    EXPECT_EQ(reader.ReadIntField("Answer", 0), 42);
    // A new container reports 7700, so 7400 must have been read from the file's header.
    EXPECT_EQ(reader.GetFileVersion(), 7400);
}

TEST(Container, ProjectFolderBesideTheFileIsOpenedInstead) {
    const fs::path dir = testsupport::UniquePath("project");
    fs::remove_all(dir);
    fs::create_directories(dir / "scene.fbd");
    // Both files hold the same field with different values, so the number read tells which was
    // opened: 2 for the project, 1 for the plain file.
    const auto project = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) { w.WriteIntField("From", 2); });
    const auto plain = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) { w.WriteIntField("From", 1); });
    testsupport::WriteWholeFile(dir / "scene.fbx", plain.data(), plain.size());
    testsupport::WriteWholeFile(dir / "scene.fbd" / "Project.bin", project.data(), project.size());
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(r.OpenFileOrProjectFolder((dir / "scene.fbx").string().c_str())) << status.GetErrorString();
    EXPECT_EQ(r.ReadIntField("From"), 2);
    EXPECT_STREQ(r.GetFileName(), "Project");
    // The container is reused for the second open, and closing it first lets go of Project.bin,
    // since some platforms refuse to delete an open file.
    r.CloseFile();
    fs::remove_all(dir / "scene.fbd");
    // The same path now leads to scene.fbx itself, as the folder is gone.
    ASSERT_TRUE(r.OpenFileOrProjectFolder((dir / "scene.fbx").string().c_str()));
    EXPECT_EQ(r.ReadIntField("From"), 1);
}

TEST(Container, OpeningAMissingFileReports) {
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    // Relies on no other test creating missing.fbx in the shared temporary folder.
    const std::string path = (testsupport::TempDir() / "missing.fbx").string();
    EXPECT_FALSE(container.OpenFile(path.c_str()));
    EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
    EXPECT_EQ(std::string(status.GetErrorString()), "Unable to open file " + path);
}

}  // namespace

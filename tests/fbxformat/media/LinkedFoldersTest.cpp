// Folders beside a file that are links planted there, as an unpacked
// archive may hold them: importing never writes through a linked media
// folder (".fbm") or a linked numbered folder inside it, and exporting never clears what a linked data folder
// (".fbd") points at. Plain folders keep their ways.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SharedInputs.h"
#include "WrittenScratch.h"
#include "kit/io/FbxPath.h"
#include "kit/shading/FbxMediaClip.h"

namespace fs = std::filesystem;

namespace {

using scratch::Text;
using scratch::WriteText;

fs::path Workspace(const std::string& pName) { return scratch::Workspace("linked", pName); }

// Every entry under a folder but the one named pLeftOut, links not
// followed: a folder as "/", a link as "-> target", a file as its bytes;
// with the modes, so a change of permissions shows too.
std::map<std::string, std::string> Snapshot(const fs::path& pFolder, const std::string& pLeftOut = "") {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(pFolder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (!pLeftOut.empty() && path == pFolder / pLeftOut) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = fs::symlink_status(path);
        std::string what = std::to_string(int(status.permissions())) + " ";
        if (fs::is_symlink(status))
            what += "-> " + fs::read_symlink(path).string();
        else if (fs::is_directory(status))
            what += "/";
        else
            what += Text(path);
        entries[fs::relative(path, pFolder).string()] = what;
    }
    return entries;
}

// A folder of someone's own files: ".bashrc" as a media name would have it.
void FillVictim(const fs::path& pFolder) {
    WriteText(pFolder / ".bashrc", "the user's shell settings");
    WriteText(pFolder / "notes.png", "the user's picture");
    WriteText(pFolder / "work" / "plan.txt", "the user's plan");
    fs::create_directories(pFolder / "empty");
}

// An FBX 7 file whose clips carry media stored as ".bashrc" and
// "notes.png", and whose embedding section holds one more under ".bashrc".
void WriteMediaFile(const fs::path& pPath, bool pBinary) {
    readertest::FileForm form;
    form.mBinary = pBinary;
    readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
        readertest::WriteObjectTypes(c, {"Video"});
        readertest::StartBlockField(c, "Objects");
        int64_t id = 100;
        for (const char* name : {".bashrc", "notes.png"})
            readertest::WriteObjectRecord(c, "Video", id++, name, "Clip", [&](FbxFieldContainer& b) {
                readertest::StartBlockField(b, "Properties70");
                readertest::StartP(b, "Path", "KString", "XRefUrl", "");
                b.PutString(name);
                b.FinishField();
                readertest::EndBlockField(b);
                b.StartField("Content");
                const std::string bytes = std::string("image bytes of ") + name;
                b.PutRawBytes(bytes.data(), int(bytes.size()));
                b.FinishField();
            });
        readertest::EndBlockField(c);
        if (!pBinary) return;
        readertest::StartBlockField(c, "Embedding");
        readertest::StartBlockField(c, "File");
        c.WriteStringField("Filename", "sub/.bashrc");
        c.StartField("Content");
        c.PutInt(8);
        c.StartBlock();
        c.StartField("BinaryData");
        c.PutRawBytes("embedded", 8);
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
    });
}

bool Inside(const fs::path& pPath, const fs::path& pFolder) {
    const std::string path = fs::weakly_canonical(pPath).string();
    const std::string folder = fs::weakly_canonical(pFolder).string() + "/";
    return path.compare(0, folder.size(), folder) == 0;
}

// The media folder beside the file: a folder the read makes, one that is
// there, a link to someone's folder, and a folder of another user.
TEST(LinkedFolders, MediaGoNowhereThroughALinkBesideTheFile) {
    enum Beside { eNone, ePlain, eLink, eOthersFolder };
    struct Case {
        const char* mName;
        Beside mBeside;
    };
    std::vector<Case> cases = {{"no folder yet", eNone}, {"a plain folder with an older extraction", ePlain},
                               {"a link to the user's home", eLink}};
    // Only root can give a folder to someone else.
    if (geteuid() == 0) cases.push_back({"a folder of another user", eOthersFolder});
    for (const Case& at : cases) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(at.mName) + (binary ? " binary" : " ascii"));
            const fs::path root = Workspace("fbm");
            const fs::path home = root / "home";
            FillVictim(home);
            const fs::path pack = home / "unpacked" / "pack";
            fs::create_directories(pack);
            const std::string unique = "scene" + std::to_string(getpid());
            WriteMediaFile(pack / (unique + ".fbx"), binary);
            const fs::path beside = pack / (unique + ".fbm");
            switch (at.mBeside) {
            case eNone: break;
            case ePlain: WriteText(beside / ".bashrc", "what the last read left"); break;
            case eLink: fs::create_directory_symlink("../..", beside); break;
            case eOthersFolder:
                FillVictim(beside);
                for (const auto& entry : fs::recursive_directory_iterator(beside))
                    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
                ASSERT_EQ(lchown(beside.c_str(), 65534, 65534), 0);
                break;
            }
            // What lies outside the unpacked files, or in the other user's folder.
            const fs::path watched = at.mBeside == eOthersFolder ? beside : home;
            const auto before = Snapshot(watched, "unpacked");

            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(pack / (unique + ".fbx"), scene);
            ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            FbxVideo* rc = nullptr;
            FbxVideo* notes = nullptr;
            for (int i = 0; i < scene->GetSrcObjectCount<FbxVideo>(); ++i) {
                FbxVideo* video = scene->GetSrcObject<FbxVideo>(i);
                (std::string(video->GetName()) == ".bashrc" ? rc : notes) = video;
            }
            ASSERT_TRUE(rc && notes);
            const fs::path rcFile = rc->GetFileName().Buffer(), notesFile = notes->GetFileName().Buffer();
            EXPECT_EQ(Text(rcFile), "image bytes of .bashrc");
            EXPECT_EQ(Text(notesFile), "image bytes of notes.png");
            const std::string status = result.mStatus.GetErrorString();
            if (at.mBeside == eNone || at.mBeside == ePlain) {
                // As before: beside the file, written over what was there.
                EXPECT_EQ(rcFile, beside / ".bashrc");
                EXPECT_EQ(notesFile, beside / "notes.png");
                if (binary) {
                    EXPECT_EQ(Text(beside / "sub" / ".bashrc"), "embedded");
                }
                EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << status;
                EXPECT_EQ(Snapshot(home, "unpacked"), before);
                continue;
            }
            // Nothing the link or the other user's folder leads to changed.
            EXPECT_EQ(Snapshot(watched, "unpacked"), before);
            // The media went to a folder of this read's own, and a warning
            // says where and why.
            const fs::path own = rcFile.parent_path();
            EXPECT_TRUE(Inside(own, fs::temp_directory_path())) << own;
            EXPECT_FALSE(Inside(own, home)) << own;
            EXPECT_EQ(own.filename().string().rfind(unique + ".fbm-", 0), 0u) << own;
            EXPECT_EQ(notesFile.parent_path(), own);
            EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
            if (binary) {
                EXPECT_EQ(Text(own / "sub" / ".bashrc"), "embedded");
            }
            EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
            EXPECT_NE(status.find("Media folder " + beside.string() + " not used"), std::string::npos) << status;
            EXPECT_NE(status.find(own.string()), std::string::npos) << status;
            fs::remove_all(own);
        }
    }
}

// Five media stored under one name: the first goes into the media folder,
// the others into numbered sub-folders of it. What stands under the first
// number: a plain folder left by an older read, a link to the user's home,
// a link that leads nowhere, and a file. Past anything but a plain folder
// the others go to a folder of the read's own, nothing is written through
// the link, and the warning names the numbered folder and where they went,
// beside the warning of a media skipped for its spoiled content.
TEST(LinkedFolders, MediaGoNowhereThroughALinkedNumberedFolder) {
    enum Planted { ePlain, eLink, eDanglingLink, eFile };
    const struct {
        const char* mName;
        Planted mPlanted;
    } cases[] = {{"a plain folder with an older extraction", ePlain},
                 {"a link to the user's home", eLink},
                 {"a link that leads nowhere", eDanglingLink},
                 {"a file", eFile}};
    const struct {
        const char* mName;
        readertest::FileForm mForm;
    } forms[] = {{"FBX 7 binary", {true, false, 7500}},
                 {"FBX 7 text", {false, false, 7500}},
                 {"FBX 6 binary", {true, false, 6100}}};
    const char* const folders[] = {"a", "b", "c", "d", "e"};
    for (const auto& at : cases) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(at.mName) + ", " + form.mName);
            const fs::path root = Workspace("numbered");
            const fs::path home = root / "home";
            FillVictim(home);
            const fs::path pack = home / "unpacked" / "pack";
            fs::create_directories(pack);
            const std::string unique = "numbered" + std::to_string(getpid());
            std::vector<scratch::StoredClip> clips;
            for (const char* folder : folders)
                clips.push_back({folder, std::string(folder) + "/.bashrc", {std::string("picture ") + folder}, -1});
            // One more whose content is spoiled (a bad letter in text, an
            // empty last piece in binary): its warning stands beside the other.
            clips.push_back({"spoiled", "f/other.png", {"a piece", form.mForm.mBinary ? "" : "another"}, 0});
            const std::string skipped = std::string("1 embedded media skipped, the first \"f/other.png\": ") +
                                        (form.mForm.mBinary ? "piece 2 of 2 of the stored content is empty"
                                                            : "piece 1 of 2 of the stored content does not decode");
            scratch::WriteClips(pack / (unique + ".fbx"), form.mForm, clips);
            const fs::path beside = pack / (unique + ".fbm");
            fs::create_directories(beside);
            switch (at.mPlanted) {
            case ePlain: WriteText(beside / "1" / ".bashrc", "what the last read left"); break;
            case eLink: fs::create_directory_symlink("../../..", beside / "1"); break;
            case eDanglingLink: fs::create_directory_symlink("../../nowhere", beside / "1"); break;
            case eFile: WriteText(beside / "1", "a file"); break;
            }
            const auto before = Snapshot(home, "unpacked");

            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(pack / (unique + ".fbx"), scene);
            ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            EXPECT_EQ(Snapshot(home, "unpacked"), before);
            auto videos = scratch::VideosByName(scene);
            std::vector<fs::path> files;
            for (const char* folder : folders) {
                ASSERT_TRUE(videos.count(folder)) << folder;
                files.push_back(videos[folder]->GetFileName().Buffer());
                EXPECT_EQ(Text(files.back()), std::string("picture ") + folder) << files.back();
            }
            EXPECT_EQ(files[0], beside / ".bashrc");
            const std::string status = result.mStatus.GetErrorString();
            if (at.mPlanted == ePlain) {
                for (int i = 1; i < 5; ++i) EXPECT_EQ(files[i], beside / std::to_string(i) / ".bashrc");
                EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
                EXPECT_EQ(status, skipped);
                continue;
            }
            if (at.mPlanted == eFile) {
                EXPECT_EQ(Text(beside / "1"), "a file");
            } else {
                EXPECT_TRUE(fs::is_symlink(beside / "1"));
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(home / "unpacked" / "nowhere")));
            const fs::path own = files[1].parent_path();
            EXPECT_TRUE(Inside(own, fs::temp_directory_path())) << own;
            EXPECT_EQ(own.filename().string().rfind(unique + ".fbm-", 0), 0u) << own;
            for (int i = 1; i < 5; ++i) EXPECT_TRUE(Inside(files[i], own)) << files[i];
            EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
            EXPECT_NE(status.find("Media folder " + (beside / "1").string() + " not used"), std::string::npos)
                << status;
            EXPECT_NE(status.find(own.string()), std::string::npos) << status;
            EXPECT_TRUE(status.ends_with("; " + skipped)) << status;
            fs::remove_all(own);
        }
    }
}

// Real files of both versions with embedded pictures, copied into an
// unpacked folder whose media folder is a link to the user's home, which
// holds files under the very names the pictures are stored as.
TEST(LinkedFolders, CorpusPicturesGoNowhereThroughALinkedMediaFolder) {
    for (const char* name : {"a_textured_cube_6100_binary.fbx", "a_textured_cube_7500_binary.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path original = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(original));
        const fs::path root = Workspace("corpus");
        const fs::path home = root / "home";
        FillVictim(home);
        const fs::path pack = home / "unpacked" / "pack";
        fs::create_directories(pack);
        const fs::path copy = pack / name;
        fs::copy_file(original, copy);
        // The names the pictures take beside a plain copy, planted at home.
        std::vector<std::string> stored;
        {
            const fs::path plain = root / "plain";
            fs::create_directories(plain);
            fs::copy_file(original, plain / name);
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            ASSERT_TRUE(session.Import(plain / name, scene).mImported);
            for (int i = 0; i < scene->GetSrcObjectCount<FbxVideo>(); ++i) {
                const fs::path file = scene->GetSrcObject<FbxVideo>(i)->GetFileName().Buffer();
                if (file.parent_path().filename() == copy.stem().string() + ".fbm") stored.push_back(file.filename());
            }
        }
        ASSERT_FALSE(stored.empty());
        for (const std::string& file : stored) WriteText(home / file, "the user's own " + file);
        fs::create_directory_symlink("../..", pack / (copy.stem().string() + ".fbm"));
        const auto before = Snapshot(home, "unpacked");
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(copy, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_EQ(Snapshot(home, "unpacked"), before);
        EXPECT_NE(std::string(result.mStatus.GetErrorString()).find("not used"), std::string::npos)
            << result.mStatus.GetErrorString();
        fs::path own;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxVideo>(); ++i) {
            const fs::path file = scene->GetSrcObject<FbxVideo>(i)->GetFileName().Buffer();
            if (!Inside(file, fs::temp_directory_path())) continue;
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
            own = file.parent_path();
        }
        ASSERT_FALSE(own.empty()) << "the pictures went to a folder of the read's own";
        fs::remove_all(own);
    }
}

// The data folder beside the written file: a link to someone's folder, a
// plain folder, and a plain folder with links inside it that lead out.
TEST(LinkedFolders, WritingAFileClearsNothingThroughALinkedDataFolder) {
    enum Beside { eLink, ePlain, eLinksInside, eDanglingLink };
    const struct {
        const char* mName;
        Beside mBeside;
    } cases[] = {{"a link to the user's documents", eLink},
                 {"a plain data folder", ePlain},
                 {"a plain data folder with links that lead out", eLinksInside},
                 {"a link that leads nowhere", eDanglingLink}};
    for (const auto& at : cases) {
        for (const bool fbx6 : {false, true}) {
            for (const bool existed : {false, true}) {
                SCOPED_TRACE(std::string(at.mName) + (fbx6 ? " FBX 6" : " FBX 7") +
                             (existed ? " over a file" : " a new file"));
                const fs::path root = Workspace("fbd");
                const fs::path docs = root / "docs";
                FillVictim(docs);
                const fs::path pack = root / "pack";
                fs::create_directories(pack);
                const fs::path data = pack / "scene.fbd";
                switch (at.mBeside) {
                case eLink: fs::create_directory_symlink("../docs", data); break;
                case ePlain: WriteText(data / "Project.bin", "an old project"); break;
                case eLinksInside:
                    WriteText(data / "old" / "part.bin", "old part");
                    fs::create_directory_symlink("../../docs", data / "escape");
                    fs::create_directory_symlink(fs::absolute(docs), data / "old" / "deeper");
                    fs::create_symlink(fs::absolute(docs / ".bashrc"), data / "rc");
                    break;
                case eDanglingLink: fs::create_directory_symlink("../nowhere", data); break;
                }
                if (existed) WriteText(pack / "scene.fbx", "an older file");
                const auto before = Snapshot(docs);

                FbxStatus status;
                ASSERT_TRUE(scratch::ExportSmallScene(pack / "scene.fbx", fbx6, status)) << status.GetErrorString();
                EXPECT_EQ(Snapshot(docs), before);
                // The data folder, or the link under its name, went with the
                // old file; a link that leads nowhere holds nothing to read.
                if (existed || at.mBeside != eDanglingLink) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(data))) << "the data folder stays";
                }
                EXPECT_TRUE(scratch::ReadsBackSmallScene(pack / "scene.fbx"));
            }
        }
    }
}

// The data folder beside an imported file: a link under its name stands
// for no data folder, as it does for the writers, and the file itself is
// read, never a project in the folder the link points at. A real data
// folder's project is read instead of the file.
TEST(LinkedFolders, ImportingReadsNoProjectThroughALinkedDataFolder) {
    const struct {
        const char* mName;
        bool mLinked;
        const char* mProject;
        const char* mRead;  // the one node of the scene read
    } cases[] = {
        {"a link to a folder with a project text", true, "Project.txt", "Written"},
        {"a link to a folder with a binary project", true, "Project.bin", "Written"},
        {"a plain data folder with a project text", false, "Project.txt", "Elsewhere"},
        {"a plain data folder with a binary project", false, "Project.bin", "Elsewhere"},
    };
    for (const auto& at : cases) {
        SCOPED_TRACE(at.mName);
        const fs::path root = Workspace("fbd-import");
        const fs::path elsewhere = root / "elsewhere";
        const fs::path pack = root / "pack";
        fs::create_directories(elsewhere);
        fs::create_directories(pack);
        FbxStatus status;
        ASSERT_TRUE(scratch::ExportSmallScene(pack / "scene.fbx", false, status)) << status.GetErrorString();
        // The writer names its files ".fbx": the project is moved to its name.
        const fs::path projectFolder = at.mLinked ? elsewhere : pack / "scene.fbd";
        fs::create_directories(projectFolder);
        ASSERT_TRUE(scratch::ExportSmallScene(root / "project.fbx", false, status, "Elsewhere"))
            << status.GetErrorString();
        fs::rename(root / "project.fbx", projectFolder / at.mProject);
        if (at.mLinked) fs::create_directory_symlink("../elsewhere", pack / "scene.fbd");
        EXPECT_TRUE(scratch::ReadsBackSmallScene(pack / "scene.fbx", at.mRead));
    }
}

// Clearing a folder tree never leaves it through a link, at its top or
// inside it; a file under the name is no folder and stays.
TEST(LinkedFolders, RemovingAFolderTreeRemovesLinksAsLinks) {
    const fs::path root = Workspace("tree");
    const fs::path docs = root / "docs";
    FillVictim(docs);
    const auto before = Snapshot(docs);
    fs::create_directory_symlink(docs, root / "top-link");
    EXPECT_TRUE(FbxRemoveFolderTree((root / "top-link").string().c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "top-link")));
    fs::create_directory_symlink(docs, root / "slash-link");
    EXPECT_TRUE(FbxRemoveFolderTree(((root / "slash-link").string() + "/").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "slash-link")));
    const fs::path tree = root / "tree";
    WriteText(tree / "a" / "b" / "c.txt", "c");
    fs::create_directory_symlink(docs, tree / "a" / "docs");
    fs::create_symlink(docs / "notes.png", tree / "a" / "b" / "notes");
    EXPECT_TRUE(FbxRemoveFolderTree(tree.string().c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    WriteText(root / "file.fbd", "a file");
    EXPECT_FALSE(FbxRemoveFolderTree((root / "file.fbd").string().c_str()));
    EXPECT_EQ(Text(root / "file.fbd"), "a file");
    EXPECT_TRUE(FbxRemoveFolderTree((root / "missing").string().c_str()));
    EXPECT_EQ(Snapshot(docs), before);
}

}  // namespace
#endif

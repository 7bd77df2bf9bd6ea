// Videos, containers, binding tables and implementations of FBX 6 files:
// the pictures the corpus files carry are extracted byte for byte into the
// ".fbm" folder beside a copy of the file (nothing with extraction off);
// hostile names never lead a write out of that folder, and the repair of a
// missing file never looks up a network or device path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "fbxformat/fbx6/FbxShadingFields.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;
using namespace fixture6;

namespace {

// Passed to SetBoolProp before an import to turn extraction on or off. The hostile-name test
// leaves it alone and still expects files in the media folder, so it relies on a fresh session
// extracting by default.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// What the file itself says about one video, read field by field instead of through the scene
// import, so the two can be compared. An empty mContent marks a video that only links to its
// picture.
struct StatedVideo {
    std::string mName, mPath, mRelative;
    std::vector<uint8_t> mContent;
};

// The "Video" objects of a file: the "Path" property, "RelativeFilename"
// and the bytes of every raw value of "Content".
std::vector<StatedVideo> StatedVideos(const fs::path& pFile) {
    // Filled by reference inside the callback, in file order. A file without an "Objects" block
    // leaves the list empty.
    std::vector<StatedVideo> videos;
    stated6::WithOpenFbx6(pFile, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Video")) {
            StatedVideo video;
            // The first value is a full name such as "Video::v0". Without its prefix it can be
            // compared with GetName() of the imported object.
            video.mName = FbxObject::StripPrefixCopy(c.NextString()).Buffer();
            if (c.EnterBlock()) {
                // Fields are looked up inside the object's block, so it has to be entered first. A
                // missing relative name reads as the empty default.
                video.mRelative = c.ReadStringField("RelativeFilename", "");
                if (c.FindField("Properties60") && c.EnterBlock()) {
                    while (c.FindField("Property")) {
                        if (std::string(c.NextString()) == "Path") {
                            // The values of a property are its name, type, flags and then the
                            // value. The condition above has consumed the name, so two more
                            // strings are skipped and the next one is the path.
                            c.NextString(), c.NextString();
                            video.mPath = c.NextString();
                        }
                        // Closed for properties other than "Path" too, so that the search for the
                        // next "Property" starts behind this one.
                        c.CloseField();
                    }
                    // Leaving mirrors entering: first the block, then the field that holds it.
                    // Only then can "Content" be looked up among the fields of the video again.
                    c.ExitBlock();
                    c.CloseField();
                }
                if (c.FindField("Content")) {
                    // The bytes may be split over several raw values. Reading one lowers the
                    // remaining count, and the pieces are appended in order, so 3 bytes followed
                    // by 5 give one content of 8.
                    while (c.GetRemainingValueCount() > 0) {
                        int size = 0;
                        const auto* bytes = static_cast<const uint8_t*>(c.NextRawBytes(&size));
                        // A null or empty piece adds nothing, so a "Content" field without bytes
                        // counts as no embedded picture.
                        if (bytes && size > 0) video.mContent.insert(video.mContent.end(), bytes, bytes + size);
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            // Added even when the object has no block, so the size of the list equals the number
            // of "Video" objects, which is later compared with the number of imported videos.
            videos.push_back(video);
            c.CloseField();
        }
    });
    return videos;
}

// Textures and their clips share names: the object of the kind asked for.
template <class T>
T* Named(FbxScene* pScene, const std::string& pName) {
    // Only objects of type T are walked, so a texture of the same name is passed over when a video
    // is asked for. With duplicate names the first one wins, and no match gives null, which
    // callers assert against before use.
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i)
        if (pName == pScene->GetSrcObject<T>(i)->GetName()) return pScene->GetSrcObject<T>(i);
    return nullptr;
}

// Reads the whole file. Binary mode keeps line ends from being translated, which would break the
// byte comparison. A file that cannot be opened gives an empty vector rather than an error, so
// comparing with non-empty content also shows that the file exists.
std::vector<uint8_t> Bytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists regular files at any depth as paths relative to the folder, with forward slashes on every
// platform, so one expected list such as "templates/a/b.template" fits everywhere. Folders
// themselves are not listed.
std::vector<std::string> FilesUnder(const fs::path& pFolder) {
    std::vector<std::string> files;
    // The iterator below throws on a missing folder; here that simply means no files.
    if (!fs::exists(pFolder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(pFolder))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(pFolder).generic_string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

// Lists the direct children only, files and folders alike, by bare name. Unlike FilesUnder it
// shows a stray empty folder, and it throws if the folder is missing.
std::vector<std::string> Entries(const fs::path& pFolder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(pFolder)) entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Imports a copy of each listed file twice, with extraction on and off, and compares the videos of
// the scene with what StatedVideos reads from the original.
TEST(Fbx6Media, EmbeddedPicturesOfTheCorpusAreExtractedBesideACopy) {
    const fs::path scratch = readertest::TempDir() / "fbx6-embedded";
    // A failed ASSERT leaves the test before the removal at its end, so leftovers of an earlier
    // run are cleared here; they would upset the entry counts below.
    fs::remove_all(scratch);
    for (const char* name : {"a_textured_cube_6100_binary.fbx", "b_physical_material_textures_6100_binary.fbx",
                             "b_texture_mapping_6100_binary.fbx", "e_d20_6100_binary.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path original = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(original));
        const std::vector<StatedVideo> stated = StatedVideos(original);
        for (const bool extract : {true, false}) {
            // One folder per file and mode, such as "e_d20_6100_binary/on". The folder then holds
            // nothing but the copy and what the import writes, which makes the counts at the end
            // of the pass exact.
            const fs::path folder = scratch / fs::path(name).stem() / (extract ? "on" : "off");
            fs::create_directories(folder);
            // Extraction writes beside the file that is read, so the import gets a copy and the
            // corpus folder stays as it was.
            const fs::path copy = folder / name;
            fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
            const fs::path media = folder / (copy.stem().string() + ".fbm");
            readertest::KitSession session;
            // Has to be set before Import, which is the call that extracts.
            session.Settings()->SetBoolProp(kExtractOption, extract);
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            ASSERT_TRUE(session.Import(copy, scene).mImported);
            ASSERT_EQ(scene->GetSrcObjectCount<FbxVideo>(), int(stated.size()));
            int embedded = 0;
            for (const StatedVideo& video : stated) {
                auto* read = Named<FbxVideo>(scene, video.mName);
                ASSERT_NE(read, nullptr) << video.mName;
                const fs::path fileName = read->GetFileName().Buffer();
                // A video without content, or any video while extraction is off, keeps the path
                // and relative name stated in the file. It is not counted as embedded.
                if (video.mContent.empty() || !extract) {
                    EXPECT_EQ(fileName.string(), video.mPath);
                    EXPECT_EQ(std::string(read->GetRelativeFileName().Buffer()), video.mRelative);
                    continue;
                }
                ++embedded;
                EXPECT_EQ(fileName.parent_path().lexically_normal(), media.lexically_normal());
                // The file name is what follows the last slash or backslash: "C:\pics\a.png" gives
                // "a.png". Without a separator find_last_of returns npos, and npos + 1 wraps to 0,
                // so the whole string is taken.
                EXPECT_EQ(fileName.filename().string(), video.mPath.substr(video.mPath.find_last_of("/\\") + 1));
                EXPECT_EQ(Bytes(fileName), video.mContent);
                // After extraction the relative name leads from the folder of the FBX file to the
                // picture, for example "scene.fbm/a.png" for a file "scene.fbx".
                EXPECT_EQ(fs::path(read->GetRelativeFileName().Buffer()).lexically_normal(),
                          fileName.lexically_relative(folder));
            }
            if (extract) {
                // Guards against an empty pass: if no stated video had content, the extraction
                // checks above would have been skipped for this file.
                EXPECT_GT(embedded, 0) << "the file embeds its pictures";
                // One file per embedded video. Two pictures written over each other, or any extra
                // file, would change the count.
                EXPECT_EQ(int(FilesUnder(media).size()), embedded);
            } else {
                EXPECT_FALSE(fs::exists(media));
            }
            // With extraction on, the copy and its ".fbm" folder; with it off, the copy alone.
            EXPECT_EQ(Entries(folder).size(), extract ? 2u : 1u);
        }
    }
    fs::remove_all(scratch);
}

// Content under names that point out of the media folder, and a container
// whose template name climbs out of it.
TEST(Fbx6Media, HostileNamesExtractInsideTheMediaFolder) {
    const fs::path root = readertest::TempDir() / "fbx6-hostile";
    fs::remove_all(root);
    // The FBX file sits one level below root, so a name that climbs out of the media folder still
    // lands in a folder this test lists.
    fs::create_directories(root / "inner");
    const fs::path file = root / "inner" / "scene.fbx";
    // The first name goes into the "Path" property, the second into "RelativeFilename". They cover
    // parent steps, absolute paths, drive letters, backslashes and a network share. The base names
    // differ in three of the four pairs, which shows later which of the two names the extracted
    // file takes.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../x.png", "../x.png"},       {"/tmp/abs.png", "/etc/abs2.png"},
        {"C:\\w\\drive.png", "D:\\drive2.png"}, {"..\\..\\back.png", "\\\\host\\share\\unc.png"},
    };
    readertest::WriteFbx(file, kBinary, [&](FbxFieldContainer& c) {
        Definitions(c, {"Video", "Container", "BindingTable"});
        readertest::StartBlockField(c, "Objects");
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string full = "Video::v" + std::to_string(i);
            Object(c, "Video", full.c_str(), "Clip", [&](FbxFieldContainer& b) {
                Properties(b, [&](FbxFieldContainer& p) {
                    StartProperty(p, "Path", "KString", "");
                    p.PutString(names[i].first.c_str());
                    p.FinishField();
                });
                b.WriteStringField("RelativeFilename", names[i].second.c_str());
                // The index has one digit, so every content is nine bytes long. The size check
                // after the import relies on that.
                const std::string content = "picture " + std::to_string(i);
                b.WriteRawBytesField("Content", content.data(), int(content.size()));
            });
        }
        Object(c, "Container", "Container::box", "", [&](FbxFieldContainer& b) {
            Properties(b, [&](FbxFieldContainer& p) {
                StartProperty(p, "templateName", "KString", "");
                // A dot in a template name separates folders, and the last part names the file.
                // "..\a.b" is expected to lose its climb and become "templates/a/b.template".
                p.PutString("..\\a.b");
                p.FinishField();
            });
            b.WriteRawBytesField("Content", "template", 8);
        });
        Object(c, "BindingTable", "BindingTable::t", "", [&](FbxFieldContainer& b) {
            b.WriteIntField("Version", 100);
            // Description files carry a name and content of their own, so they are a second way
            // for a name from the file to reach the disk. The content is the first four bytes of
            // the name.
            for (const char* name : {"../../d1.xml", "/abs/d2.xml"}) {
                readertest::StartBlockField(b, "File");
                b.WriteStringField("Filename", name);
                b.WriteStringField("RelativeFilename", name);
                b.WriteRawBytesField("Content", name, 4);
                readertest::EndBlockField(b);
            }
        });
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(file, scene).mImported);
    const fs::path media = root / "inner" / "scene.fbm";
    // "../x.png" would land in "inner" if taken from the media folder, or in root if taken from
    // the folder of the FBX file. Both listings must show nothing beyond what belongs there.
    EXPECT_EQ(Entries(root), std::vector<std::string>{"inner"});
    EXPECT_EQ(Entries(root / "inner"), (std::vector<std::string>{"scene.fbm", "scene.fbx"}));
    // The pictures carry the base names of their "Path" values: "abs.png", "back.png", "drive.png"
    // and "x.png". "abs2.png", "drive2.png" and "unc.png" from the relative names must not appear.
    // The list is in sorted order, as FilesUnder returns it.
    const std::vector<std::string> expected = {"abs.png", "back.png", "d1.xml", "d2.xml", "drive.png",
                                               "templates/a/b.template", "x.png"};
    EXPECT_EQ(FilesUnder(media), expected);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* video = Named<FbxVideo>(scene, "v" + std::to_string(i));
        ASSERT_NE(video, nullptr);
        const fs::path name = video->GetFileName().Buffer();
        EXPECT_EQ(name.parent_path().lexically_normal(), media.lexically_normal());
        EXPECT_EQ(Bytes(name).size(), std::string("picture 0").size());
    }
    auto* container = Named<FbxContainer>(scene, "box");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(fs::path(container->TemplatePath.Get().Buffer()).lexically_normal(),
              (media / "templates" / "a" / "b.template").lexically_normal());
    auto* table = Named<FbxBindingTable>(scene, "t");
    ASSERT_NE(table, nullptr);
    // The paths of the description files are joined with "|" in the order of their "File" blocks;
    // the relative ones start at the folder of the FBX file.
    const std::string urls = table->DescAbsoluteURL.Get().Buffer();
    EXPECT_EQ(urls, (media / "d1.xml").string() + "|" + (media / "d2.xml").string());
    EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), "scene.fbm/d1.xml|scene.fbm/d2.xml");
    fs::remove_all(root);
}

// Paths the import reported looking up. A global, because the observer lambda captures nothing.
std::vector<std::string> gProbes;

// Textures and videos whose files are missing, named by network and device
// paths: the repair looks up none of them, and adopts only a file found
// beside the FBX file under a plain relative name.
TEST(Fbx6Media, MissingFileRepairsNeverLookUpNetworkOrDevicePaths) {
    const fs::path root = readertest::TempDir() / "fbx6-probe";
    fs::remove_all(root);
    fs::create_directories(root / "maps");
    // The one picture in the tree, and the target of any repair. The temporary stream closes at
    // the end of the statement, so the file is complete before the import looks for it.
    std::ofstream(root / "maps" / "here.png") << "png";
    const fs::path file = root / "scene.fbx";
    // The two names given to a texture and a video alike, and whether the import is expected to
    // replace the missing file with "maps/here.png".
    struct Case {
        const char* mFileName;
        const char* mRelative;
        bool mRepaired;
    };
    // The first case is the control, with a missing file and a plain relative name that exists.
    // The next four give a share or device path as file name, which rules out the repair although
    // the relative name would resolve. The rest keep the plain file name and spoil the relative
    // one: shares, device names with and without extension, a device path, and "maps", which
    // exists but is a folder.
    const std::vector<Case> cases = {
        {"/gone/here.png", "maps/here.png", true},
        {"\\\\host\\share\\here.png", "maps/here.png", false},
        {"//host/share/here.png", "maps/here.png", false},
        {"\\\\.\\COM1", "maps/here.png", false},
        {"\\\\?\\C:\\here.png", "maps/here.png", false},
        {"/gone/here.png", "\\\\host\\share\\here.png", false},
        {"/gone/here.png", "//host/maps/here.png", false},
        {"/gone/here.png", "maps/NUL.png", false},
        {"/gone/here.png", "maps/com3", false},
        {"/gone/here.png", "/dev/zero", false},
        {"/gone/here.png", "maps", false},
    };
    readertest::WriteFbx(file, kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"Video", "Texture"});
        readertest::StartBlockField(c, "Objects");
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string texture = "Texture::t" + std::to_string(i);
            Object(c, "Texture", texture.c_str(), "", [&](FbxFieldContainer& b) {
                // A texture states its path in the "FileName" field, while a video has it in the
                // "Path" property. Both kinds are written for each case, so both repairs are
                // tested.
                b.WriteStringField("FileName", cases[i].mFileName);
                b.WriteStringField("RelativeFilename", cases[i].mRelative);
            });
            const std::string video = "Video::v" + std::to_string(i);
            Object(c, "Video", video.c_str(), "Clip", [&](FbxFieldContainer& b) {
                Properties(b, [&](FbxFieldContainer& p) {
                    StartProperty(p, "Path", "KString", "");
                    p.PutString(cases[i].mFileName);
                    p.FinishField();
                });
                b.WriteStringField("RelativeFilename", cases[i].mRelative);
            });
        }
        readertest::EndBlockField(c);
    });
    gProbes.clear();
    // Installed just before the import and removed right after it. The outcome is kept in a
    // variable so that the ASSERT comes after the removal; otherwise a failed import would leave
    // the observer in place for later tests.
    FbxSetMediaProbeObserver([](const char* pPath) { gProbes.push_back(pPath ? pPath : ""); });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const bool imported = session.Import(file, scene).mImported;
    FbxSetMediaProbeObserver(nullptr);
    ASSERT_TRUE(imported);
    for (const std::string& probe : gProbes) {
        SCOPED_TRACE(probe);
        // rfind with position 0 can only match at the very start, so this asks whether the path
        // begins with two slashes or two backslashes.
        EXPECT_TRUE(probe.rfind("//", 0) != 0 && probe.rfind("\\\\", 0) != 0);
        EXPECT_EQ(probe.find("/dev/"), std::string::npos);
        EXPECT_EQ(probe.find("NUL"), std::string::npos);
        EXPECT_EQ(probe.find("com3"), std::string::npos);
    }
    // Shows that the observer was called at all; with no recorded paths the loop above would pass
    // without checking anything.
    EXPECT_FALSE(gProbes.empty());
    // A repaired name is expected in normal form with forward slashes, so the path is brought into
    // that form before the comparison.
    const std::string here = (root / "maps" / "here.png").lexically_normal().generic_string();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        auto* texture = Named<FbxFileTexture>(scene, "t" + std::to_string(i));
        auto* video = Named<FbxVideo>(scene, "v" + std::to_string(i));
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(video, nullptr);
        if (cases[i].mRepaired) {
            EXPECT_EQ(std::string(texture->GetFileName()), here);
            EXPECT_EQ(std::string(video->GetFileName().Buffer()), here);
        } else {
            // Paths are cleaned after the read; the name stays the file's.
            EXPECT_NE(std::string(texture->GetFileName()), here);
            EXPECT_NE(std::string(video->GetFileName().Buffer()), here);
        }
    }
    fs::remove_all(root);
}

// Checks the path test directly, without an import. Device names count as whole names, whatever
// their case: "maps/aux.png" is refused despite its extension, while "maps/console.png" passes
// although it starts with "con". A drive prefix ("C:NUL") or a trailing space ("maps/LPT1.txt ")
// does not hide one, and an empty path is refused.
TEST(Fbx6Media, MayProbeRefusesSharesAndDevices) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"C:\\maps\\a.png", true},  {"/home/a.png", true},        {"maps/a.png", true},
        {"maps/console.png", true}, {"", false},                  {"\\\\host\\s\\a.png", false},
        {"//host/s/a.png", false},  {"\\\\.\\PhysicalDrive0", false}, {"\\\\?\\C:\\a.png", false},
        {"/dev/zero", false},       {"/proc/self/mem", false},    {"CON", false},
        {"maps/aux.png", false},    {"C:NUL", false},             {"maps/LPT1.txt ", false},
    };
    for (const auto& [path, allowed] : cases) EXPECT_EQ(FbxMayProbeMediaPath(path), allowed) << path;
}

// Videos, a container extending two templates of which the file carries
// one, a binding table with entries and two description files, a binding
// operator and an implementation, read with extraction on and off.
TEST(Fbx6Media, VideoContainerAndBindingFields) {
    const fs::path root = readertest::TempDir() / "fbx6-media-fields";
    for (const bool extract : {true, false}) {
        SCOPED_TRACE(extract);
        // Both passes use the same folder. Without this the pass with extraction off would find
        // the media folder of the pass before it.
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path file = root / "scene.fbx";
        // Names two further templates. Their contents are expected as extra raw "Content" values
        // behind the container's own, in the order of the extend tags.
        const std::string mainTemplate = "<template><extend name=\"lib.first\"/><extend name=\"lib.second\"/></template>";
        readertest::WriteFbx(file, kBinary, [&](FbxFieldContainer& c) {
            Definitions(c, {"Video", "Container", "BindingTable", "BindingOperator", "Implementation"});
            readertest::StartBlockField(c, "Objects");
            // Two videos that differ only in version and content: 101 takes over the original name
            // and format and embeds a picture, 100 does neither.
            for (int version : {100, 101}) {
                const std::string name = "Video::v" + std::to_string(version);
                Object(c, "Video", name.c_str(), "Clip", [&](FbxFieldContainer& b) {
                    Properties(b, [&](FbxFieldContainer& p) {
                        StartProperty(p, "Path", "KString", "");
                        p.PutString("/pictures/a.png");
                        p.FinishField();
                    });
                    b.WriteIntField("UseMipMap", 1);
                    b.WriteIntField("Version", version);
                    b.WriteIntField("OriginalFormat", 1);
                    b.WriteStringField("OriginalFilename", "/first/a.png");
                    // Ends in "b.png" while "Path" ends in "a.png", so a reader that took the
                    // wrong field would show up in the name checks.
                    b.WriteStringField("Filename", "/other/b.png");
                    b.WriteStringField("RelativeFilename", "pictures/a.png");
                    if (version == 101) b.WriteRawBytesField("Content", "PNG", 3);
                });
            }
            Object(c, "Container", "Container::box", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", 100);
                Properties(b, [&](FbxFieldContainer& p) {
                    StartProperty(p, "templateName", "KString", "");
                    // Becomes "templates/a/b/c.template": the parts before the last dot are
                    // folders, the last one is the file name.
                    p.PutString("a.b.c");
                    p.FinishField();
                });
                // The order matters. The first content belongs to the container's own template,
                // the second to "lib.first". Nothing is left for "lib.second", so no file is
                // expected for it.
                b.WriteRawBytesField("Content", mainTemplate.data(), int(mainTemplate.size()));
                b.WriteRawBytesField("Content", "first", 5);
            });
            Object(c, "BindingTable", "BindingTable::table", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", 100);
                for (const char* entry : {"color", "diffuse"}) {
                    c.StartField("Entry");
                    // An entry is four strings: source, source type, destination, destination
                    // type. For "diffuse" the destination is "shader.diffuse".
                    for (const std::string& text : {std::string(entry), std::string("FbxPropertyEntry"), "shader." + std::string(entry), std::string("FbxSemanticEntry")})
                        c.PutString(text.c_str());
                    c.FinishField();
                }
                for (const char* name : {"one.xml", "two.xml"}) {
                    readertest::StartBlockField(b, "File");
                    b.WriteStringField("Filename", (std::string("/shaders/") + name).c_str());
                    b.WriteStringField("RelativeFilename", (std::string("shaders/") + name).c_str());
                    b.WriteRawBytesField("Content", name, 3);
                    readertest::EndBlockField(b);
                }
            });
            Object(c, "BindingOperator", "BindingOperator::op", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", 100);
                c.StartField("Entry");
                for (const char* text : {"in", "FbxPropertyEntry", "out", "FbxOperatorEntry"}) c.PutString(text);
                c.FinishField();
            });
            Object(c, "Implementation", "Implementation::impl", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", 100);
                Properties(b, [&](FbxFieldContainer& p) {
                    StartProperty(p, "Language", "KString", "");
                    p.PutString("CGFX");
                    p.FinishField();
                });
            });
            readertest::EndBlockField(c);
        });
        readertest::KitSession session;
        session.Settings()->SetBoolProp(kExtractOption, extract);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(file, scene).mImported);
        const fs::path media = root / "scene.fbm";

        FbxVideo* old = Named<FbxVideo>(scene, "v100");
        FbxVideo* current = Named<FbxVideo>(scene, "v101");
        ASSERT_NE(old, nullptr);
        ASSERT_NE(current, nullptr);
        // The file name is the "Path" property, never "Filename"; below
        // version 101 the original name is not taken over.
        EXPECT_EQ(std::string(old->GetFileName().Buffer()), "/pictures/a.png");
        // The mipmap flag is read at version 100 too, unlike the original format and name checked
        // next.
        EXPECT_TRUE(old->UseMipMapFlag());
        EXPECT_FALSE(old->GetOriginalFormat());
        EXPECT_EQ(std::string(old->GetOriginalFileName().Buffer()), "");
        EXPECT_TRUE(current->GetOriginalFormat());
        EXPECT_EQ(std::string(current->GetOriginalFileName().Buffer()), "/first/a.png");
        // Only the video of version 101 has content, so only its names move to the media folder.
        // With extraction off it keeps the names stated in the file.
        if (extract) {
            EXPECT_EQ(fs::path(current->GetFileName().Buffer()), media / "a.png");
            EXPECT_EQ(std::string(current->GetRelativeFileName().Buffer()), "scene.fbm/a.png");
        } else {
            EXPECT_EQ(std::string(current->GetFileName().Buffer()), "/pictures/a.png");
            EXPECT_EQ(std::string(current->GetRelativeFileName().Buffer()), "pictures/a.png");
        }

        FbxContainer* box = Named<FbxContainer>(scene, "box");
        ASSERT_NE(box, nullptr);
        auto* table = Named<FbxBindingTable>(scene, "table");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetEntryCount(), 2u);
        // Index 1 is the entry written second, so this also checks that the order of the file is
        // kept.
        EXPECT_EQ(std::string(table->GetEntry(1).GetSource()), "diffuse");
        EXPECT_EQ(std::string(table->GetEntry(1).GetDestination()), "shader.diffuse");
        // The argument picks the side: true gives the type of the source, false that of the
        // destination.
        EXPECT_EQ(std::string(table->GetEntry(1).GetEntryType(true)), "FbxPropertyEntry");
        EXPECT_EQ(std::string(table->GetEntry(1).GetEntryType(false)), "FbxSemanticEntry");
        auto* op = Named<FbxBindingOperator>(scene, "op");
        ASSERT_NE(op, nullptr);
        ASSERT_EQ(op->GetEntryCount(), 1u);
        EXPECT_EQ(std::string(op->GetEntry(0).GetDestination()), "out");
        auto* implementation = Named<FbxImplementation>(scene, "impl");
        ASSERT_NE(implementation, nullptr);
        FbxString language;
        // The language is read back by property name, as a string value.
        implementation->FindProperty("Language").Get(&language, eFbxString);
        EXPECT_EQ(std::string(language.Buffer()), "CGFX");
        if (extract) {
            const fs::path own = media / "templates" / "a" / "b" / "c.template";
            EXPECT_EQ(fs::path(box->TemplatePath.Get().Buffer()), own);
            // The second extended template has no content of its own.
            EXPECT_EQ(FilesUnder(media), (std::vector<std::string>{"a.png", "one.xml", "templates/a/b/c.template",
                                                                   "templates/lib/first.template", "two.xml"}));
            EXPECT_EQ(Bytes(media / "templates" / "lib" / "first.template"), (std::vector<uint8_t>{'f', 'i', 'r', 's', 't'}));
            EXPECT_EQ(std::string(table->DescAbsoluteURL.Get().Buffer()),
                      (media / "one.xml").string() + "|" + (media / "two.xml").string());
            EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), "scene.fbm/one.xml|scene.fbm/two.xml");
        } else {
            // With extraction off no folder is made, and the table gets no absolute URL, because
            // its description files were not written anywhere.
            EXPECT_FALSE(fs::exists(media));
            EXPECT_EQ(std::string(table->DescAbsoluteURL.Get().Buffer()), "");
        }
    }
    fs::remove_all(root);
}

}  // namespace

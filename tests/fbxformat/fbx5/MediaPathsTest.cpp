// Media names through an import and an export, for every generation: the
// ways a file is opened (absolute, relative, bare name, with "..") times the
// forms a texture's name is stored in (a local absolute name, a Windows
// drive, a share) times where its picture is (beside the file, in a
// sub-folder, nowhere, embedded). The current folder is changed between
// opening and reading, so only names resolved at open can come out right.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathName.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Puts the current folder back however the test ends.
class CurrentFolder {
public:
    // Whatever folder is current at construction is what comes back, so the object has to exist
    // before the first change of folder.
    CurrentFolder() : mSaved(fs::current_path()) {}
    ~CurrentFolder() {
        // The error_code form keeps the destructor from throwing, which would end the whole test
        // program if the saved folder had gone.
        std::error_code error;
        fs::current_path(mSaved, error);
    }
    // A copy would put the folder back a second time, at the end of its own life.
    CurrentFolder(const CurrentFolder&) = delete;

private:
    fs::path mSaved;
};

enum class Generation { e7, e6, e5 };
enum class Media { eBeside, eSubfolder, eMissing, eEmbedded };
enum class Stored { eLocal, eDrive, eShare };
enum class Opened { eAbsolute, eRelative, eBare, eDotDot };

// The result goes into folder names and into the name of each test instance, so it has to stay
// unique and free of punctuation.
const char* Name(Generation p) { return p == Generation::e7 ? "fbx7" : p == Generation::e6 ? "fbx6" : "fbx5"; }
const char* Name(Media p) {
    // Indexed by the enumerator's value, so the strings keep the order of the enum: eMissing is 2
    // and gives "missing". An enumerator added without its string would read past the end.
    const char* names[] = {"beside", "subfolder", "missing", "embedded"};
    return names[int(p)];
}
const char* Name(Stored p) {
    const char* names[] = {"local", "drive", "share"};
    return names[int(p)];
}
const char* Name(Opened p) {
    const char* names[] = {"absolute", "relative", "bare", "dotdot"};
    return names[int(p)];
}

// Imported names pass through here before they are compared with an expected path, so a difference
// in spelling that FbxPathClean removes does not count as a failure.
std::string Clean(const std::string& pPath) { return FbxPathClean(pPath.c_str()).Buffer(); }
std::string Generic(const fs::path& pPath) { return Clean(pPath.generic_string()); }

// Writes pScene with the generation's own writer.
bool Write(readertest::KitSession& pSession, FbxScene* pScene, const std::string& pName, Generation pGeneration,
           bool pBinary, FbxStatus& pStatus) {
    switch (pGeneration) {
    case Generation::e7: {
        FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
        // The chain stops at the first step that fails, and the status copied below then tells
        // which one it was.
        const bool ok = exporter->Initialize(pName.c_str(), pBinary ? 0 : 1, pSession.Settings()) &&
                        exporter->SetFileExportVersion("FBX202000") && exporter->Export(pScene);
        // Copied while the exporter still exists, because the status belongs to it.
        pStatus = exporter->GetStatus();
        exporter->Destroy();
        return ok;
    }
    case Generation::e6: {
        FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
        bool ok = false;
        {
            // The inner block ends the writer's life before the exporter it was built on is
            // destroyed. The writer takes pStatus at construction, so nothing is copied
            // afterwards.
            const int mode = pBinary ? FbxWriterV6::eBinary : FbxWriterV6::eASCII;
            FbxWriterV6 writer(*pSession.Manager(), *exporter, 3 + mode, pStatus);
            writer.SetOptionSettings(pSession.Settings());
            writer.SetFileMode(mode);
            writer.SetTargetVersion("FBX200611");
            ok = writer.CreateByName(pName.c_str()) && writer.WriteDocument(pScene);
            writer.CloseFile();
        }
        exporter->Destroy();
        return ok;
    }
    case Generation::e5: {
        fixture5::Writer writer(pSession, pBinary ? FbxWriterV5::eBinary : FbxWriterV5::eASCII);
        bool ok = writer->CreateByName(pName.c_str());
        ok = ok && writer->WriteDocument(pScene);
        // CloseFile stands on the left of && so that it runs even after a failed create or write.
        // Its own failure also makes the result false.
        ok = writer->CloseFile() && ok;
        pStatus = writer.Status();
        return ok;
    }
    }
    return false;
}

// Every media name a written text file states, by field name.
std::map<std::string, std::set<std::string>> WrittenNames(const fs::path& pPath) {
    // A file that cannot be opened gives an empty text and so an empty map, which the callers
    // catch by asserting that the key is there.
    std::ifstream in(pPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sets, because a texture and its clip may state the same name. Comparing with a set of one
    // element then checks that all of them agree.
    std::map<std::string, std::set<std::string>> names;
    // RelativeFilename ends in "Filename", yet it is not counted twice: the search meets the
    // longer word first and goes on after its closing quote. Empty names match too, so a field
    // left blank shows up as an extra element in the set.
    const std::regex field("(FileName|Filename|RelativeFilename): \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it)
        names[(*it)[1] == "RelativeFilename" ? "relative" : "absolute"].insert((*it)[2]);
    return names;
}

// What one import produced, spelled as the scene holds it and not yet cleaned.
struct Names {
    std::string mFile, mRelative, mVideo;
    bool operator==(const Names&) const = default;
};

// Looks at the first texture and the first clip, which is enough because the source scene has at
// most one of each. A missing object leaves its fields empty.
Names TextureNames(FbxScene& pScene) {
    Names names;
    if (FbxFileTexture* texture = pScene.GetSrcObject<FbxFileTexture>(0)) {
        names.mFile = texture->GetFileName();
        names.mRelative = texture->GetRelativeFileName();
    }
    if (FbxVideo* video = pScene.GetSrcObject<FbxVideo>(0)) names.mVideo = video->GetFileName().Buffer();
    return names;
}

// The generation is the test parameter; the other choices are loops in the body, so one instance
// runs 4 x 3 x 4 = 48 combinations.
class MediaPaths : public ::testing::TestWithParam<Generation> {};

TEST_P(MediaPaths, OpenFormsTimesStoredFormsTimesMediaStates) {
    const Generation generation = GetParam();
    // Declared before any change of folder, so a failed ASSERT, which returns early, still
    // restores it.
    const CurrentFolder restore;
    const std::string picture = "PNGBYTES";
    for (Opened opened : {Opened::eAbsolute, Opened::eRelative, Opened::eBare, Opened::eDotDot})
        for (Stored stored : {Stored::eLocal, Stored::eDrive, Stored::eShare})
            for (Media media : {Media::eBeside, Media::eSubfolder, Media::eMissing, Media::eEmbedded}) {
                // Gives for example "fbx7_dotdot_share_embedded", used both in failure messages
                // and as the folder name, so that combinations do not share files.
                const std::string label = std::string(Name(generation)) + "_" + Name(opened) + "_" + Name(stored) +
                                          "_" + Name(media);
                SCOPED_TRACE(label);
                // Made absolute because the current folder changes many times below and the paths
                // built from root must go on meaning the same place.
                const fs::path root = fs::absolute(readertest::TempDir() / "paths" / label);
                // A picture or an in.fbm folder left by an earlier run could be found in cases
                // that expect none.
                fs::remove_all(root);
                const fs::path scene = root / "scene";
                fs::create_directories(scene);
                // Has to exist for the eDotDot form, whose path steps through it.
                fs::create_directories(root / "other");
                fs::create_directories(root / "elsewhere");
                fs::create_directories(root / "out");
                const bool beside = media == Media::eBeside;
                // The missing and embedded cases use the sub-folder place as well.
                const fs::path place = beside ? scene / "a.png" : scene / "textures" / "a.png";
                // Backslashes on every system, as a file written on Windows would have them.
                const std::string storedRelative = beside ? "a.png" : "textures\\a.png";
                const std::string tail = beside ? "\\a.png" : "\\textures\\a.png";
                // A drive with a sub-folder gives "D:\Dev\scene\textures\a.png" while the picture
                // lies at place, so the import can reach it only by way of the relative name.
                const std::string storedFile = stored == Stored::eLocal ? place.string()
                                               : stored == Stored::eDrive
                                                   ? "D:\\Dev\\scene" + tail
                                                   : "\\\\server\\share\\scene" + tail;
                // The embedded case needs the picture too, since the writer takes the bytes from
                // it.
                if (media != Media::eMissing) {
                    fs::create_directories(place.parent_path());
                    std::ofstream(place, std::ios::binary) << picture;
                }

                // The source file, as another machine left it.
                {
                    // The block ends this session before anything is read, so the import gets its
                    // names from the file and not from objects still in memory.
                    readertest::KitSession session;
                    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", media == Media::eEmbedded);
                    FbxScene* source = FbxScene::Create(session.Manager(), "");
                    FbxNode* node = FbxNode::Create(source, "Holder");
                    source->GetRootNode()->AddChild(node);
                    FbxSurfacePhong* material = FbxSurfacePhong::Create(source, "Shiny");
                    node->AddMaterial(material);
                    FbxFileTexture* texture = FbxFileTexture::Create(source, "Wood");
                    texture->SetFileName(storedFile.c_str());
                    texture->SetRelativeFileName(storedRelative.c_str());
                    material->Diffuse.ConnectSrcObject(texture);
                    // FBX 5 files carry the textures of meshes only.
                    FbxMesh* mesh = FbxMesh::Create(source, "mesh");
                    node->SetNodeAttribute(mesh);
                    mesh->InitControlPoints(3);
                    // The points are (0,0), (1,1) and (2,0), a triangle with an area.
                    for (int p = 0; p < 3; ++p) mesh->SetControlPointAt(FbxVector4(p, p % 2, 0), p);
                    mesh->BeginPolygon();
                    for (int p = 0; p < 3; ++p) mesh->AddPolygon(p);
                    mesh->EndPolygon();
                    mesh->CreateLayer();
                    auto* diffuse = FbxLayerElementTexture::Create(mesh, "");
                    diffuse->GetDirectArray().Add(texture);
                    mesh->GetLayer(0)->SetTextures(FbxLayerElement::eTextureDiffuse, diffuse);
                    // The clip holds the same two names as the texture, is connected to it and is
                    // also named by it, so the string given to AssignMediaName must match the
                    // clip's own name.
                    if (generation != Generation::e5) {
                        FbxVideo* video = FbxVideo::Create(source, "WoodClip");
                        video->SetFileName(storedFile.c_str());
                        video->SetRelativeFileName(storedRelative.c_str());
                        texture->ConnectSrcObject(video);
                        texture->AssignMediaName("WoodClip");
                    }
                    FbxStatus status;
                    ASSERT_TRUE(Write(session, source, (scene / "in.fbx").string(), generation, true, status))
                        << status.GetErrorString();
                }
                // The bytes inside the file are now the sole source of the picture. The parent is
                // the textures folder here; were it the scene folder, in.fbx would be deleted as
                // well.
                if (media == Media::eEmbedded) fs::remove_all(place.parent_path());

                // Opened one way, read after the current folder moved.
                std::string openName;
                switch (opened) {
                case Opened::eAbsolute: openName = (scene / "in.fbx").string(); break;
                case Opened::eRelative:
                    fs::current_path(root);
                    openName = "scene/in.fbx";
                    break;
                case Opened::eBare:
                    fs::current_path(scene);
                    openName = "in.fbx";
                    break;
                case Opened::eDotDot:
                    fs::current_path(root / "other");
                    // From root/other this leads up, into other, up again and down to
                    // scene/in.fbx, the same file as the other forms open.
                    openName = "../other/../scene/in.fbx";
                    break;
                }
                // The folder the embedded picture is expected in takes its name from the file:
                // in.fbx gives in.fbm beside it.
                const fs::path copy = scene / "in.fbm" / "a.png";
                // A share is never looked up: FBX 7 and FBX 6 keep its name as the
                // file states it; an FBX 5 clip takes the first of its names found.
                const bool found = media != Media::eMissing && (stored != Stored::eShare || media == Media::eEmbedded ||
                                                                generation == Generation::e5);
                // With a share and the picture beside the file, FBX 7 and FBX 6 are expected to
                // keep "\\server\share\scene\a.png", cleaned, while FBX 5 gives the real path of
                // a.png in the scene folder.
                const std::string expectedFile = media == Media::eEmbedded ? Generic(copy)
                                                 : found                   ? Generic(place)
                                                                           : Clean(storedFile);
                // Apart from embedding, the relative name is expected as stored, whether or not
                // the picture was found.
                const std::string expectedRelative = media == Media::eEmbedded ? "in.fbm/a.png" : Clean(storedRelative);

                Names first;
                // The second pass meets what the first one left on disk. For embedded media
                // in.fbm/a.png is already there, and the names must still come out the same.
                for (int pass = 0; pass < 2; ++pass) {
                    SCOPED_TRACE(pass == 0 ? "first import" : "second import");
                    readertest::KitSession session;
                    FbxScene* read = FbxScene::Create(session.Manager(), "");
                    // Each pass goes back to the opening folder, because the one before ended in
                    // another.
                    if (opened != Opened::eAbsolute) fs::current_path(opened == Opened::eRelative ? root
                                                                      : opened == Opened::eBare ? scene
                                                                                                : root / "other");
                    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
                    // The -1 leaves it to the importer to detect the file format.
                    ASSERT_TRUE(importer->Initialize(openName.c_str(), -1, session.Settings()));
                    // Nothing lies in this folder, so a relative name resolved from here on would
                    // miss the picture.
                    fs::current_path(root / "elsewhere");
                    const bool imported = importer->Import(read);
                    EXPECT_TRUE(imported) << importer->GetStatus().GetErrorString();
                    importer->Destroy();
                    const Names names = TextureNames(*read);
                    EXPECT_EQ(Clean(names.mFile), expectedFile);
                    EXPECT_EQ(Clean(names.mRelative), expectedRelative);
                    if (media == Media::eEmbedded) {
                        // A scene without a clip leaves mVideo empty, and the texture's name is
                        // checked in its place.
                        EXPECT_EQ(Clean(names.mVideo.empty() ? names.mFile : names.mVideo), Generic(copy));
                        std::ifstream in(copy, std::ios::binary);
                        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                                  picture);
                    }
                    if (pass == 0) {
                        first = names;
                    } else {
                        // Compared without cleaning, so even the spelling has to repeat from one
                        // import to the next.
                        EXPECT_EQ(names.mFile, first.mFile);
                        EXPECT_EQ(names.mRelative, first.mRelative);
                        EXPECT_EQ(names.mVideo, first.mVideo);
                        // Exported to another folder, named from there.
                        fs::current_path(root);
                        FbxStatus status;
                        // The name has a backslash on purpose: the file is looked for at
                        // out/out.fbx below, so the writer must treat it as a separator. Text mode
                        // lets WrittenNames search the result.
                        ASSERT_TRUE(Write(session, read, "out\\out.fbx", generation, false, status))
                            << status.GetErrorString();
                        fs::current_path(root / "elsewhere");
                        const auto written = WrittenNames(root / "out" / "out.fbx");
                        // The folders out and scene are neighbours, so a found picture is named by
                        // one step up and down again. One not found keeps its stored relative name
                        // with slashes, such as "textures/a.png".
                        const std::string writtenRelative =
                            media == Media::eEmbedded ? "../scene/in.fbm/a.png"
                            : found ? (beside ? "../scene/a.png" : "../scene/textures/a.png")
                                    : FbxPathWithSeparators(storedRelative.c_str(), '/').Buffer();
                        // Asserted first because at() throws on a key that is absent.
                        ASSERT_TRUE(written.count("relative"));
                        EXPECT_EQ(written.at("relative"), std::set<std::string>{writtenRelative});
                        ASSERT_TRUE(written.count("absolute"));
                        EXPECT_EQ(written.at("absolute"),
                                  std::set<std::string>{FbxPathWithSeparators(expectedFile.c_str(), '/').Buffer()});
                        // Read back from yet another folder: the same file. (A
                        // scene read from an FBX 5 file and written again keeps
                        // its clips but not its mesh's texture layer, so the
                        // clips' names above are what that generation shows.)
                        if (generation == Generation::e5) continue;
                        fs::current_path(root);
                        ASSERT_TRUE(Write(session, read, "out/back.fbx", generation, true, status))
                            << status.GetErrorString();
                        fs::current_path(root / "elsewhere");
                        // A fresh session, so the names come from back.fbx alone.
                        readertest::KitSession again;
                        FbxScene* back = FbxScene::Create(again.Manager(), "");
                        ASSERT_TRUE(again.Import(root / "out" / "back.fbx", back).mImported);
                        EXPECT_EQ(Clean(TextureNames(*back).mFile), expectedFile);
                    }
                }
            }
}

// Names with no stored relative name: one on a local disk is made relative
// to the written file's folder even when nothing is there; one on a drive or
// a share has no relative form and is written whole, never joined to a
// folder of this system.
TEST_P(MediaPaths, NamesWithoutARelativeOne) {
    const Generation generation = GetParam();
    const fs::path root = fs::absolute(readertest::TempDir() / "paths" / (std::string("whole_") + Name(generation)));
    fs::remove_all(root);
    fs::create_directories(root / "out");
    // The folder "gone" is never created, so this name has to be made relative without a file to
    // look at.
    const std::string local = Generic(root / "gone" / "c.png");
    // Each row pairs the name given to a texture with the relative name expected in the file. From
    // root/out, root/gone/c.png becomes "../gone/c.png".
    const struct {
        std::string mFile, mRelative;
    } rows[] = {
        {"D:\\Dev\\scene\\a.png", "D:/Dev/scene/a.png"},
        {"\\\\server\\share\\b.png", "//server/share/b.png"},
        {local, "../gone/c.png"},
    };
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "Holder");
    scene->GetRootNode()->AddChild(node);
    FbxMesh* mesh = FbxMesh::Create(scene, "mesh");
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    for (int p = 0; p < 3; ++p) mesh->SetControlPointAt(FbxVector4(p, p % 2, 0), p);
    mesh->BeginPolygon();
    for (int p = 0; p < 3; ++p) mesh->AddPolygon(p);
    mesh->EndPolygon();
    mesh->CreateLayer();
    auto* diffuse = FbxLayerElementTexture::Create(mesh, "");
    FbxSurfacePhong* material = FbxSurfacePhong::Create(scene, "Shiny");
    node->AddMaterial(material);
    std::set<std::string> expected;
    for (const auto& row : rows) {
        FbxFileTexture* texture = FbxFileTexture::Create(scene, FbxPathUtils::GetFileName(row.mRelative.c_str()));
        // No relative name is set, which leaves the writer to work one out.
        texture->SetFileName(row.mFile.c_str());
        material->Diffuse.ConnectSrcObject(texture);
        // Connected to the material and listed in the mesh's layer as well, since FBX 5 takes its
        // textures from the mesh.
        diffuse->GetDirectArray().Add(texture);
        expected.insert(row.mRelative);
    }
    mesh->GetLayer(0)->SetTextures(FbxLayerElement::eTextureDiffuse, diffuse);
    FbxStatus status;
    ASSERT_TRUE(Write(session, scene, (root / "out" / "out.fbx").string(), generation, false, status))
        << status.GetErrorString();
    const auto written = WrittenNames(root / "out" / "out.fbx");
    ASSERT_TRUE(written.count("relative"));
    // Whole sets are compared, so a name too many fails just as a missing one does.
    EXPECT_EQ(written.at("relative"), expected);
}

INSTANTIATE_TEST_SUITE_P(Generations, MediaPaths, ::testing::Values(Generation::e7, Generation::e6, Generation::e5),
                         [](const ::testing::TestParamInfo<Generation>& pInfo) { return std::string(Name(pInfo.param)); });

}  // namespace

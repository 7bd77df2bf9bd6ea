// Materials, textures, clips, thumbnails and layered textures written by the
// FBX 7 writer in every version and form, with embedding on and off, and
// read back by our reader; the written records are also read through the
// container, and the peer tool reads the materials and textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "StatedFbx.h"
#include "fbxformat/container/FbxPluginParameters.h"
#include "kit/io/FbxBase64.h"
#include "kit/io/FbxEmbeddedFileCallback.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;

// Builds one small scene with known values, exports it through the kit and compares what the file
// holds with what was put in. Media writes a picture and a sound to disk, BuildScene makes the
// objects that name them, and Export writes the scene for one Target. The result is examined as
// raw records by ReadWritten and ReadWrittenContent, and in some tests again as objects after an
// import. The last test starts from a corpus file instead and lets the peer tool judge the export.
// Every test empties its own folder under TempDir before it writes, so that files left by an
// earlier run cannot satisfy a check.
constexpr const char* kEmbed = "Export|AdvOptGrp|Fbx|EMBEDDED";

// mVersionName is what the exporter is given. mVersion is not passed on: the round trip test
// compares it to decide what a file of that age can hold.
struct Target {
    const char* mName;
    const char* mVersionName;
    int mVersion;
    bool mAscii;
};

// Two tests below take kTargets[6], the binary 7700 entry, by position, so a new entry belongs
// after it or those indexes must move too.
const Target kTargets[] = {
    {"binary7100", "FBX201100", 7100, false}, {"ascii7100", "FBX201100", 7100, true},
    {"binary7200", "FBX201200", 7200, false}, {"ascii7300", "FBX201300", 7300, true},
    {"binary7400", "FBX201400", 7400, false}, {"ascii7500", "FBX201600", 7500, true},
    {"binary7700", "FBX202000", 7700, false}, {"ascii7700", "FBX202000", 7700, true},
};

// A file that cannot be opened gives an empty string, which fails a comparison with the non-empty
// media bytes instead of stopping the test.
std::string Bytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// exporter can read the file at once.
void WriteBytes(const fs::path& pPath, const std::string& pBytes) {
    fs::create_directories(pPath.parent_path());
    std::ofstream(pPath, std::ios::binary) << pBytes;
}

// Media files of the scene, in a folder apart from the written file.
struct Media {
    fs::path mFolder, mImage, mSound;
    std::string mImageBytes, mSoundBytes;
    explicit Media(const fs::path& pFolder) : mFolder(pFolder) {
        mImage = pFolder / "maps" / "wood.png";
        mSound = pFolder / "beep.wav";
        mImageBytes = std::string("\x89PNG\r\n\x1a\n", 8);
        // Seven has no common factor with 256, so the pattern runs through every byte value, zero
        // and line ends included, and a text conversion or a cut at a zero byte would show. With
        // the 8 signature bytes the image is 7008 bytes long.
        for (int i = 0; i < 7000; ++i) mImageBytes += char(i * 7 % 256);
        // Sixteen bytes that only begin like a sound file; the tests compare them as bytes and
        // never play them.
        mSoundBytes = "RIFF....WAVEfmt ";
        WriteBytes(mImage, mImageBytes);
        WriteBytes(mSound, mSoundBytes);
    }
};

// Plain pointers to objects made under the session's manager. Nothing here destroys them, so they
// are of use only while that session lives.
struct Scene {
    FbxScene* mScene = nullptr;
    FbxSurfacePhong* mShiny = nullptr;
    FbxSurfaceLambert* mMatte = nullptr;
    FbxFileTexture* mWood = nullptr;
    FbxVideo* mClip = nullptr;
};

// The values set here are repeated as literals in the checks of the tests, so a change on one side
// needs the same change on the other.
Scene BuildScene(readertest::KitSession& pSession, const Media& pMedia, bool pWithAudio = true) {
    Scene s;
    s.mScene = FbxScene::Create(pSession.Manager(), "");
    FbxNode* node = FbxNode::Create(s.mScene, "Box");
    s.mScene->GetRootNode()->AddChild(node);

    s.mShiny = FbxSurfacePhong::Create(s.mScene, "Shiny");
    s.mShiny->Diffuse.Set(FbxDouble3(0.1, 0.2, 0.3));
    s.mShiny->Emissive.Set(FbxDouble3(1, 0.5, 0));
    // The factors are halves and quarters so that the products expected in the file are exact in
    // binary and can be compared with ==.
    s.mShiny->EmissiveFactor.Set(0.5);
    s.mShiny->Reflection.Set(FbxDouble3(1, 1, 1));
    s.mShiny->ReflectionFactor.Set(0.5);
    s.mShiny->TransparentColor.Set(FbxDouble3(1, 1, 1));
    s.mShiny->TransparencyFactor.Set(0.25);
    s.mShiny->Shininess.Set(33.0);
    s.mMatte = FbxSurfaceLambert::Create(s.mScene, "Matte");
    s.mMatte->Ambient.Set(FbxDouble3(0.4, 0.5, 0.6));
    // The host's own property under a name older readers know.
    FbxProperty hostEmissive = FbxProperty::Create(s.mMatte, FbxDouble3DT, "Emissive");
    hostEmissive.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    // Nines cannot come from a colour and factor set in this scene, so a writer that put its own
    // legacy value over the host's property would be noticed.
    hostEmissive.Set(FbxDouble3(9, 9, 9));
    // A material of the base class, neither Lambert nor Phong, and attached to no node: it has to
    // be written and read back without either.
    FbxSurfaceMaterial* toon = FbxSurfaceMaterial::Create(s.mScene, "Toon");
    toon->ShadingModel.Set(FbxString("Toon"));
    toon->MultiLayer.Set(true);

    s.mWood = FbxFileTexture::Create(s.mScene, "Wood");
    s.mWood->SetFileName(pMedia.mImage.generic_string().c_str());
    // Deliberately wrong for the real file place: the written file must hold a freshly worked out
    // relative name, while this text must stay in the host's scene.
    s.mWood->SetRelativeFileName("stale/wood.png");
    s.mWood->AssignMediaName("WoodClip");
    s.mWood->SetModelUVTranslation(FbxVector2(0.25, 0.5));
    s.mWood->SetModelUVScaling(FbxVector2(2, 3));
    s.mWood->SetAlphaSource(FbxTexture::eBlack);
    // Four different numbers, read back as left 1, top 3, right 2, bottom 4, so that two swapped
    // sides are caught.
    s.mWood->SetCropping(1, 3, 2, 4);
    s.mWood->SetBlendMode(FbxTexture::eOver);
    s.mShiny->Diffuse.ConnectSrcObject(s.mWood);
    node->AddMaterial(s.mShiny);
    node->AddMaterial(s.mMatte);

    s.mClip = FbxVideo::Create(s.mScene, "WoodClip");
    s.mClip->SetFileName(pMedia.mImage.generic_string().c_str());
    s.mClip->SetRelativeFileName("stale/wood.png");
    s.mWood->ConnectSrcObject(s.mClip);
    // A second clip of the same file: the file embeds it once.
    FbxVideo* again = FbxVideo::Create(s.mScene, "WoodAgain");
    // This clip comes after WoodClip and is joined to no texture. In the normal case WoodClip
    // carries the bytes; when WoodClip loses its file, this one must carry them.
    again->SetFileName(pMedia.mImage.generic_string().c_str());
    if (pWithAudio) {
        FbxAudio* beep = FbxAudio::Create(s.mScene, "Beep");
        beep->SetFileName(pMedia.mSound.generic_string().c_str());
    }

    FbxThumbnail* thumbnail = FbxThumbnail::Create(s.mScene, "Preview");
    // Format and size are set before the loop, which takes its bound from PixelByteCount(): 64 *
    // 64 * 4 = 16384 bytes.
    thumbnail->SetPixelFormatCode(FbxThumbnail::eRGBA_32);
    thumbnail->SetSizeCode(64);
    // A row is 256 bytes but the pattern repeats after 253, so neighbouring rows differ (byte 0 is
    // 0, byte 256 is 3) and a shift by a row is seen.
    for (int i = 0; i < thumbnail->PixelByteCount(); ++i) thumbnail->PixelData()[i] = uint8_t(i % 253);

    FbxLayeredTexture* layers = FbxLayeredTexture::Create(s.mScene, "Layers");
    layers->ConnectSrcObject(s.mWood);
    // Two entries for one connected texture. The second gets a blend mode but no alpha, so it is
    // expected to read back with 1.0.
    layers->ResizeEntries(2);
    layers->SetTextureBlendMode(0, FbxTexture::eAdditive);
    layers->SetTextureAlpha(0, 0.5);
    layers->SetTextureBlendMode(1, FbxTexture::eScreen);
    return s;
}

// Initialize, version and Export are chained with &&, so the first step that fails ends the work
// and its status is the one returned in pStatus.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Target& pTarget,
            FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pTarget.mAscii ? 1 : 0, pSession.Settings()) &&
              exporter->SetFileExportVersion(pTarget.mVersionName) && exporter->Export(pScene);
    // Copied out before Destroy, because the status belongs to the exporter.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// Looks through the objects of class T in order and returns the first with exactly this name, or
// null. Asking for a base class also finds derived objects: FbxSurfaceMaterial finds the Phong
// material "Shiny".
template <class T>
T* Named(FbxScene& pScene, const char* pName) {
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i)
        if (std::string(pScene.GetSrcObject<T>(i)->GetName()) == pName) return pScene.GetSrcObject<T>(i);
    return nullptr;
}

// The "P" values of a written record and its "Content" value count, read
// through the container.
struct WrittenRecord {
    // Keyed by property name; a colour has three numbers, a factor has one.
    std::map<std::string, std::vector<double>> mNumbers;
    int mContentBytes = -1;  // -1: no "Content" field
};

// Walks the file as a cursor: FindField moves to a record, the Next calls take its values in
// order, and EnterBlock must be matched by ExitBlock before CloseField leaves the record. The
// result is keyed by object name without its class prefix, so two objects of one type and name
// would share an entry.
std::map<std::string, WrittenRecord> ReadWritten(const fs::path& pPath, const char* pType) {
    std::map<std::string, WrittenRecord> records;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // A file without an Objects section gives an empty map, which the tests notice when they
        // look up a name.
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField(pType)) {
            // The object's id stands before its name and has to be taken first, as values are read
            // in order.
            c.NextLong();
            WrittenRecord& record = records[FbxObject::StripPrefixCopy(c.NextString()).Buffer()];
            if (c.EnterBlock()) {
                if (c.FindField("Properties70") && c.EnterBlock()) {
                    while (c.FindField("P")) {
                        const std::string name = c.NextString();
                        // A "P" record states its name and three more strings before its values;
                        // without skipping them the numbers would start too early.
                        for (int i = 0; i < 3; ++i) c.NextString();
                        std::vector<double>& values = record.mNumbers[name];
                        while (c.GetRemainingValueCount() > 0) values.push_back(c.NextDouble());
                        c.CloseField();
                    }
                    c.ExitBlock();
                    c.CloseField();
                }
                if (c.FindField("Content")) {
                    // From -1 to 0 as soon as the field is there, so an empty "Content" can be
                    // told from a missing one.
                    record.mContentBytes = 0;
                    // Content may be split over several values, so the sizes are added up. The
                    // same total, 7008 for the image, is expected from binary and ASCII files.
                    while (c.GetRemainingValueCount() > 0) {
                        int size = 0;
                        c.NextRawBytes(&size);
                        record.mContentBytes += size;
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
    return records;
}

// The distinct "Content" values of a file's video records.
std::set<std::string> ReadWrittenContent(const fs::path& pPath) {
    std::set<std::string> contents;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Video")) {
            if (c.EnterBlock()) {
                if (c.FindField("Content")) {
                    // The pieces of one record are joined before they go into the set, so a long
                    // image split into parts still compares equal to the whole.
                    std::string content;
                    while (c.GetRemainingValueCount() > 0) {
                        int size = 0;
                        const auto* bytes = static_cast<const char*>(c.NextRawBytes(&size));
                        if (bytes && size > 0) content.append(bytes, size_t(size));
                    }
                    // The empty field of a clip whose file was already embedded is left out, as it
                    // is no content of its own.
                    if (!content.empty()) contents.insert(content);
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
    return contents;
}

// One run of the round trip test: a target, with embedding on or off.
struct Case {
    Target mTarget;
    bool mEmbed;
};

// GoogleTest finds this by its name and uses it to show the parameter in messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const Case& pCase, std::ostream* pOut) { *pOut << pCase.mTarget.mName << (pCase.mEmbed ? "_embedded" : ""); }

class MediaRoundTrip : public ::testing::TestWithParam<Case> {};

// Checks in four stages: the host's scene after the export, the raw records in the file, the
// objects read back, and the media files on disk.
TEST_P(MediaRoundTrip, ReadsBackEqual) {
    const Case& at = GetParam();
    // Each case has a folder of its own, so cases run at the same time do not delete each other's
    // files.
    const fs::path root = readertest::TempDir() / (std::string("media_") + at.mTarget.mName + (at.mEmbed ? "_e" : ""));
    fs::remove_all(root);
    const Media media(root / "source");
    readertest::KitSession session;
    // The option tree is filled first and the embedding choice set in it afterwards, both before
    // Export passes the settings on.
    FillFbxExportOptions(*session.Settings());
    session.Settings()->SetBoolProp(kEmbed, at.mEmbed);
    const Scene written = BuildScene(session, media);
    const fs::path path = root / "out" / "scene.fbx";
    fs::create_directories(path.parent_path());
    FbxStatus status;
    ASSERT_TRUE(Export(session, written.mScene, path, at.mTarget, status)) << status.GetErrorString();
    // Audio clips go into files for targets after 2016 only.
    const bool audio = at.mTarget.mVersion >= 7700;

    // The host's scene is as it was: no legacy values left, its own kept,
    // the clip's and the texture's names untouched.
    EXPECT_FALSE(written.mShiny->FindProperty("Emissive").IsValid());
    EXPECT_FALSE(written.mShiny->FindProperty("Reflectivity").IsValid());
    FbxDouble3 hostEmissive;
    written.mMatte->FindProperty("Emissive").Get(&hostEmissive, eFbxDouble3);
    EXPECT_EQ(hostEmissive, FbxDouble3(9, 9, 9));
    EXPECT_STREQ(written.mClip->GetRelativeFileName().Buffer(), "stale/wood.png");
    EXPECT_STREQ(written.mWood->GetRelativeFileName(), "stale/wood.png");

    // The legacy values older readers take, as the file holds them.
    const auto materials = ReadWritten(path, "Material");
    // Stops here if the record is missing, since at() on the next line would throw.
    ASSERT_TRUE(materials.count("Shiny"));
    const auto& shiny = materials.at("Shiny").mNumbers;
    // Colour times factor: (1, 0.5, 0) * 0.5 = (0.5, 0.25, 0).
    EXPECT_EQ(shiny.at("Emissive"), (std::vector<double>{0.5, 0.25, 0}));
    // One less the transparency: 1 - 1 * 0.25 = 0.75. Reflectivity below is 1 * 0.5 = 0.5.
    EXPECT_EQ(shiny.at("Opacity"), std::vector<double>{0.75});
    EXPECT_EQ(shiny.at("Reflectivity"), std::vector<double>{0.5});
    EXPECT_EQ(materials.at("Matte").mNumbers.at("Emissive"), (std::vector<double>{9, 9, 9}));
    const auto videos = ReadWritten(path, "Video");
    if (at.mEmbed) {
        EXPECT_EQ(videos.at("WoodClip").mContentBytes, int(media.mImageBytes.size()));
        // Zero, not -1: the second clip's record still has the field, only without bytes.
        EXPECT_EQ(videos.at("WoodAgain").mContentBytes, 0) << "a file is embedded once";
        if (audio) { EXPECT_EQ(ReadWritten(path, "Audio").at("Beep").mContentBytes, int(media.mSoundBytes.size())); }
    } else {
        for (const auto& [name, record] : videos) EXPECT_EQ(record.mContentBytes, -1) << name;
    }

    // A second session, so nothing read back can come from objects or settings of the one that
    // wrote.
    readertest::KitSession readSession;
    FbxScene* read = FbxScene::Create(readSession.Manager(), "");
    const auto result = readSession.Import(path, read);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    // The cast gives null if the material came back as another class, which the ASSERT below turns
    // into a failure.
    auto* shinyRead = FbxCast<FbxSurfacePhong>(Named<FbxSurfaceMaterial>(*read, "Shiny"));
    auto* matteRead = Named<FbxSurfaceMaterial>(*read, "Matte");
    auto* toonRead = Named<FbxSurfaceMaterial>(*read, "Toon");
    ASSERT_TRUE(shinyRead && matteRead && toonRead);
    // Compared exactly, although 0.1 has no exact binary form, so ASCII files must hold enough
    // digits to restore the same double.
    EXPECT_EQ(shinyRead->Diffuse.Get(), FbxDouble3(0.1, 0.2, 0.3));
    EXPECT_EQ(shinyRead->Emissive.Get(), FbxDouble3(1, 0.5, 0));
    EXPECT_EQ(shinyRead->EmissiveFactor.Get(), 0.5);
    EXPECT_EQ(shinyRead->TransparencyFactor.Get(), 0.25);
    EXPECT_EQ(shinyRead->Shininess.Get(), 33.0);
    EXPECT_EQ(matteRead->GetClassId(), FbxSurfaceLambert::ClassId);
    EXPECT_EQ(static_cast<FbxSurfaceLambert*>(matteRead)->Ambient.Get(), FbxDouble3(0.4, 0.5, 0.6));
    // The exact class id is compared, because a cast to the base class would also succeed for a
    // Lambert or Phong material.
    EXPECT_EQ(toonRead->GetClassId(), FbxSurfaceMaterial::ClassId);
    EXPECT_STREQ(toonRead->ShadingModel.Get().Buffer(), "Toon");
    EXPECT_TRUE(toonRead->MultiLayer.Get());

    FbxFileTexture* wood = Named<FbxFileTexture>(*read, "Wood");
    ASSERT_TRUE(wood);
    EXPECT_STREQ(wood->GetFileName(), media.mImage.generic_string().c_str());
    // Counted from the folder of the written file: up out of "out", then down through source/maps.
    // The stale name of the scene must not appear, with embedding or without.
    EXPECT_EQ(std::string(wood->GetRelativeFileName()), "../source/maps/wood.png");
    EXPECT_STREQ(wood->MediaNameRef().Buffer(), "WoodClip");
    EXPECT_EQ(wood->UVTranslationData(), FbxVector2(0.25, 0.5));
    EXPECT_EQ(wood->UVScalingData(), FbxVector2(2, 3));
    EXPECT_EQ(wood->GetAlphaSource(), FbxTexture::eBlack);
    EXPECT_EQ(wood->GetCroppingLeft(), 1);
    EXPECT_EQ(wood->GetCroppingTop(), 3);
    EXPECT_EQ(wood->GetCroppingRight(), 2);
    EXPECT_EQ(wood->GetCroppingBottom(), 4);
    EXPECT_EQ(wood->GetBlendMode(), FbxTexture::eOver);
    EXPECT_EQ(shinyRead->Diffuse.GetSrcObject(0), wood);

    FbxVideo* clip = Named<FbxVideo>(*read, "WoodClip");
    FbxVideo* again = Named<FbxVideo>(*read, "WoodAgain");
    FbxAudio* beep = Named<FbxAudio>(*read, "Beep");
    ASSERT_TRUE(clip && again);
    // Holds both ways: the clip must be there for the 7700 targets and must be absent for the
    // older ones.
    EXPECT_EQ(beep != nullptr, audio);
    // The path the clip had when written is kept here, even when its file name now points to the
    // extracted copy.
    EXPECT_STREQ(clip->GetOriginalFileName().Buffer(), media.mImage.generic_string().c_str());
    if (at.mEmbed) {
        // Extracted beside the read file, byte for byte, once.
        const fs::path extracted = clip->GetFileName().Buffer();
        EXPECT_EQ(extracted.parent_path(), root / "out" / "scene.fbm");
        EXPECT_EQ(Bytes(extracted), media.mImageBytes);
        // The second record had no bytes of its own, yet the clip has to lead to the one extracted
        // file.
        EXPECT_EQ(again->GetFileName(), clip->GetFileName());
        if (beep) { EXPECT_EQ(Bytes(beep->GetFileName().Buffer()), media.mSoundBytes); }
    } else {
        EXPECT_STREQ(clip->GetFileName().Buffer(), media.mImage.generic_string().c_str());
        EXPECT_STREQ(clip->GetRelativeFileName().Buffer(), "../source/maps/wood.png");
        // With nothing embedded, the import must not leave an empty media folder behind.
        EXPECT_FALSE(fs::exists(root / "out" / "scene.fbm"));
    }

    FbxThumbnail* thumbnail = Named<FbxThumbnail>(*read, "Preview");
    ASSERT_TRUE(thumbnail);
    ASSERT_EQ(thumbnail->PixelByteCount(), 64 * 64 * 4);
    // Stops at the first wrong byte, as a shifted picture would otherwise report thousands of
    // failures.
    for (int i = 0; i < thumbnail->PixelByteCount(); ++i)
        if (thumbnail->PixelData()[i] != uint8_t(i % 253)) {
            ADD_FAILURE() << "pixel byte " << i;
            break;
        }

    FbxLayeredTexture* layers = Named<FbxLayeredTexture>(*read, "Layers");
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->GetEntryCount(), 2);
    // Files for the oldest target carry no alphas.
    const double alpha = at.mTarget.mVersion > 7100 ? 0.5 : 1.0;
    EXPECT_EQ(*layers->EntryAt(0), (FbxLayeredTexture::InputData{FbxTexture::eAdditive, alpha}));
    EXPECT_EQ(*layers->EntryAt(1), (FbxLayeredTexture::InputData{FbxTexture::eScreen, 1.0}));
    fs::remove_all(root);
}

// Eight targets, each without and with embedding, make 16 cases.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Target& target : kTargets)
        for (const bool embed : {false, true}) cases.push_back({target, embed});
    return cases;
}

// Test names may hold only letters, digits and underscores and must differ, hence the suffix, as
// in binary7100_embedded.
INSTANTIATE_TEST_SUITE_P(Targets, MediaRoundTrip, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.mTarget.mName) + (info.param.mEmbed ? "_embedded" : "");
});

// A media file that cannot be found (a path from another machine) does not
// stop an embedding write: its record goes out whole without content, the
// user is notified (kind 6, the file's name) and the other media are
// embedded.
TEST(MediaExport, AMissingMediaFileIsNotedAndTheWriteGoesOn) {
    const fs::path root = readertest::TempDir() / "media_missing";
    fs::remove_all(root);
    const Media media(root / "source");
    readertest::KitSession session;
    FbxUserNotificationLog log;
    FbxManagerPlugins::SetUserNotificationLog(*session.Manager(), &log);
    FillFbxExportOptions(*session.Settings());
    session.Settings()->SetBoolProp(kEmbed, true);
    const Scene written = BuildScene(session, media);
    const std::string gone = (root / "gone.png").generic_string();
    // Only WoodClip is moved away; WoodAgain and the texture still name the real image, so exactly
    // one notice is expected.
    written.mClip->SetFileName(gone.c_str());
    const fs::path path = root / "scene.fbx";
    FbxStatus status;
    // The binary 7700 target is needed here, because the sound clip checked below is not written
    // for older ones.
    EXPECT_TRUE(Export(session, written.mScene, path, kTargets[6], status)) << status.GetErrorString();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    // The log is taken off the manager before it is read, and before it goes out of scope ahead of
    // the session.
    FbxManagerPlugins::SetUserNotificationLog(*session.Manager(), nullptr);
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].kind, 6);
    EXPECT_EQ(log.GetEntries()[0].text, gone);

    const auto videos = ReadWritten(path, "Video");
    ASSERT_TRUE(videos.count("WoodClip"));
    // No field at all, unlike the 0 of a clip whose file is already embedded elsewhere.
    EXPECT_EQ(videos.at("WoodClip").mContentBytes, -1);
    // With WoodClip's file gone, this is the first clip that names the image, so the bytes go into
    // its record.
    EXPECT_EQ(videos.at("WoodAgain").mContentBytes, int(media.mImageBytes.size()));
    EXPECT_EQ(ReadWritten(path, "Audio").at("Beep").mContentBytes, int(media.mSoundBytes.size()));
    // The clip's record keeps its names.
    FbxScene* read = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, read).mImported);
    FbxVideo* clip = Named<FbxVideo>(*read, "WoodClip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(std::string(clip->GetFileName().Buffer()), gone);
    fs::remove_all(root);
}

// A handler that gives every media file from memory, and takes nothing.
class MemoryMedia : public FbxEmbeddedFileCallback {
public:
    std::string mContent = "from the host";
    std::vector<std::string> mAsked;
    // Notes each path asked for and hands out a pointer into mContent without a copy, so the
    // handler must outlive the export and mContent must not change during it.
    EState ProvideEmbeddedFile(void*, const char* pPath, const void*& pContent, size_t& pSize) override {
        mAsked.push_back(pPath);
        pContent = mContent.data();
        pSize = mContent.size();
        return eSuccess;
    }
    EState ReceiveEmbeddedFile(void*, const char*, const void*, size_t) override { return eFileNotHandled; }
};

TEST(MediaExport, TheHostsHandlerGivesTheContentOfMissingFiles) {
    const fs::path root = readertest::TempDir() / "media_handler";
    fs::remove_all(root);
    const Media media(root / "source");
    readertest::KitSession session;
    FillFbxExportOptions(*session.Settings());
    session.Settings()->SetBoolProp(kEmbed, true);
    const Scene written = BuildScene(session, media);
    // No such file exists, so content found in this clip's record can only have come from the
    // handler.
    written.mClip->SetFileName("/nowhere/held.png");
    written.mClip->ImageSequence.Set(true);
    MemoryMedia handler;
    const fs::path path = root / "scene.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    // The callback is set on the exporter itself, so this test makes its own instead of using
    // Export, which creates and destroys one inside.
    exporter->SetEmbeddedFileCallback(&handler);
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 0, session.Settings()));
    EXPECT_TRUE(exporter->Export(written.mScene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    // An image sequence goes in too when a handler gives it.
    EXPECT_NE(std::find(handler.mAsked.begin(), handler.mAsked.end(), "/nowhere/held.png"), handler.mAsked.end());
    // The 13 bytes of "from the host", and the next check makes sure they are the same bytes and
    // not just as many.
    EXPECT_EQ(ReadWritten(path, "Video").at("WoodClip").mContentBytes, int(handler.mContent.size()));
    EXPECT_TRUE(ReadWrittenContent(path).count(handler.mContent));
    fs::remove_all(root);
}

// Returns what the command prints to its standard output. The exit code is dropped and a pipe that
// cannot be opened gives an empty string, so callers judge by the text and add 2>&1 when they want
// error output too.
std::string Shell(const std::string& pCommand) {
    std::string out;
    if (FILE* pipe = popen(pCommand.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The peer shows materials and textures only on meshes: a corpus scene with
// a textured mesh goes through our import and our export with embedding.
TEST(MediaExport, PeerReadsMaterialsTexturesAndTheEmbeddedImages) {
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const fs::path root = readertest::TempDir() / "media_peer";
    fs::remove_all(root);
    const fs::path source = fs::path(VANTREL_CORPUS_DIR) / "a_textured_cube_7500_binary.fbx";
    readertest::KitSession session;
    FillFbxImportOptions(*session.Settings());
    FillFbxExportOptions(*session.Settings());
    // Pictures embedded in the corpus file are extracted under the test's own folder, which keeps
    // the corpus folder unchanged.
    session.Settings()->SetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", (root / "media").string().c_str());
    session.Settings()->SetBoolProp(kEmbed, true);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(source, scene).mImported);
    const fs::path path = root / "out" / "cube.fbx";
    fs::create_directories(path.parent_path());
    FbxStatus status;
    ASSERT_TRUE(Export(session, scene, path, kTargets[6], status)) << status.GetErrorString();
    // The peer shows a mesh's material (and the textures and images on it)
    // only through the mesh's material index array.
    bool indexed = false;
    stated::WithOpenFbx7(path, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Geometry")) {
            if (c.EnterBlock()) {
                if (c.FindField("LayerElementMaterial") && c.EnterBlock()) {
                    // Type 'i' is an array of 32-bit integers. One geometry with such an array is
                    // enough, and a later one without it does not undo the finding.
                    indexed = indexed || (c.FindField("Materials") && c.PeekValueType() == 'i');
                    c.ExitBlock();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
    // The peer reads the file with its clips and embedded images.
    const std::string info = Shell("assimp info '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Importing file ...                   OK"), std::string::npos) << info;
    // Without the index array the peer would list no materials, so the test ends here with only
    // the check that the file loads.
    if (!indexed) {
        fs::remove_all(root);
        return;
    }
    // Runs inside the output folder. The commands are joined with &&, so a failed export prints
    // nothing and the empty text is caught below.
    const std::string json = Shell("cd '" + path.parent_path().string() +
                                   "' && assimp export cube.fbx cube.json -fjson >/dev/null 2>&1 && cat cube.json");
    ASSERT_FALSE(json.empty());
    EXPECT_NE(json.find("\"phong1\""), std::string::npos);
    EXPECT_NE(json.find("checkerboard_diffuse.png\""), std::string::npos);
    // Each embedded image comes out of the peer with the bytes it went in with.
    const auto sources = ReadWrittenContent(source);
    size_t at = 0;
    int matched = 0;
    while ((at = json.find("\"data\": \"", at)) != std::string::npos) {
        // The searched text is 9 characters long, so this lands on the first character of the
        // base64 data.
        at += 9;
        const size_t end = json.find('"', at);
        // The peer breaks its base64 text with blanks.
        std::string text;
        for (size_t i = at; i < end; ++i)
            if (!std::isspace(static_cast<unsigned char>(json[i]))) text += json[i];
        std::vector<uint8_t> bytes;
        // A text that does not decode ends the test, as there would be no bytes to compare.
        ASSERT_TRUE(FbxBase64Decode(text.data(), text.size(), bytes));
        matched += sources.count(std::string(bytes.begin(), bytes.end())) != 0;
        at = end;
    }
    // The set holds each different source image once and the export embeds a file once, so the two
    // counts must agree; a lost or changed image makes matched too small.
    EXPECT_EQ(matched, int(sources.size()));
    // After a failed check the folder stays, so the exported file and the peer's JSON can be
    // looked at.
    if (!HasFailure()) fs::remove_all(root);
}

}  // namespace

// FBX 5 node attributes and cameras: corpus attributes against their FBX 6
// twins and the file's own records, camera blocks of every version as small
// files, attribute kinds written by our FBX 5 writer and read back, the
// switcher's renumbering, and a damaged camera block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// Exercises node attribute reading by bringing data in from a corpus file, from text built by
// CameraBlock, or from a scene that is written out and imported again. Each test makes its own
// KitSession, which creates the scenes and carries the import and export settings, so an option
// changed halfway through a test stays changed until it is set back. Results are looked up by node
// name with FindNode or CameraOf and compared with literals, with a second scene, or with raw
// records. Those raw records come straight from FbxFieldContainer, in ReadModelFields and in the
// limb node test, which gives an answer that does not depend on the reader under test.
const std::filesystem::path kCorpus(VANTREL_CORPUS_DIR);

using fixture5::FindNode;

// Looks a property up by name and returns its value as T. A missing property records a failure
// that names it and yields a default T, so the checks after it still run. It uses EXPECT and not
// ASSERT because the fatal macros of GoogleTest return without a value and so compile only in void
// functions. T must suit the stored type, as in the int read of "FocusSource".
template <class T>
T PropertyOf(const FbxObject& pObject, const char* pName) {
    const FbxProperty property = pObject.FindProperty(pName);
    EXPECT_TRUE(property.IsValid()) << pName;
    return property.IsValid() ? property.Get<T>() : T();
}

// Compares component by component, so a failure names the index, for example "position[2]". The
// tolerance is absolute: with the default, 0.3 matches 0.3000005 but not 0.300002. Callers widen
// it where coordinates come from different files.
void ExpectDouble3(const FbxDouble3& pActual, const FbxDouble3& pExpected, const char* pWhat, double pTolerance = 1e-6) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pActual[i], pExpected[i], pTolerance) << pWhat << "[" << i << "]";
}

// The values of every field of a top-level "Model" block of an FBX 5 file
// of the older layout, as the container gives them: model name (prefix
// removed), field name, then the values of each occurrence.
using ModelFields = std::map<std::string, std::map<std::string, std::vector<std::vector<std::string>>>>;

// Walks the top-level fields with the container alone and gathers their values as text. When the
// file cannot be opened it records a failure and returns an empty map, so callers should check
// that the model they want is present before using it. Only the direct fields of a "Model" block
// are collected; what lies in nested blocks such as "Properties" is not entered.
ModelFields ReadModelFields(const std::filesystem::path& pPath) {
    ModelFields models;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    FbxIOFileHeaderInfo info;
    if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) {
        ADD_FAILURE() << "cannot open " << pPath;
        return models;
    }
    // Each pass must end with CloseField, also for a model without a block, so that the next
    // FindField starts from the top level again and moves on to the following model. The name has
    // to be taken before EnterBlock, since it is a value of the field itself and not part of its
    // block.
    while (c.FindField("Model")) {
        const std::string name = FbxObject::StripPrefix(c.NextString()).Buffer();
        if (c.EnterBlock()) {
            // Two models with the same stripped name share one entry, and the occurrences of the
            // second are appended behind those of the first.
            auto& fields = models[name];
            for (int f = 0; f < c.GetFieldCount(); ++f) {
                const std::string field = c.GetFieldName(f);
                const int occurrences = c.CountFieldOccurrences(field.c_str());
                for (int o = 0; o < occurrences; ++o) {
                    c.FindFieldOccurrence(field.c_str(), o);
                    std::vector<std::string> values;
                    // The count is read once, before any value is taken, and then runs down as
                    // each turn consumes exactly one value. Peeking at the type first picks the
                    // matching call without moving on. Numbers pass through std::to_string and so
                    // carry six decimals: 20 becomes "20.000000", which is why numeric comparisons
                    // must parse the text and not compare strings.
                    for (int v = c.GetValueCount(); v > 0; --v) {
                        const char type = c.PeekValueType();
                        if (type == 'S') values.emplace_back(c.NextString());
                        else values.push_back(std::to_string(c.NextDouble()));
                    }
                    // A field without values, such as one that only opens a block, still adds an
                    // empty vector. The number of entries therefore equals the number of
                    // occurrences, but an entry may have no element 0.
                    fields[field].push_back(values);
                    c.CloseField();
                }
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
    c.CloseFile();
    return models;
}

// ---------------------------------------------------------------- corpus

TEST(Fbx5Attributes, CorpusLimbNodesHoldTheSizesAndColoursTheirBlocksState) {
    // The same file is read in two ways: ReadModelFields finds out which models are limb nodes,
    // and the import gives the skeletons to be checked. The raw map leads the loop, so a limb node
    // that the reader drops shows up as a missing node instead of going unnoticed.
    const std::filesystem::path path = kCorpus / "b_skin_5000_binary.fbx";
    const ModelFields models = ReadModelFields(path);
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    int limbNodes = 0;
    for (const auto& [name, fields] : models) {
        SCOPED_TRACE(name);
        const auto type = fields.find("Type");
        // Models without a "Type" field are skipped before the index is used. "[0][0]" is the
        // first value of the first occurrence.
        if (type == fields.end() || type->second[0][0] != "LimbNode") continue;
        ++limbNodes;
        FbxNode* node = FindNode(scene, name.c_str());
        ASSERT_NE(node, nullptr);
        FbxSkeleton* skeleton = node->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->GetSkeletonType(), FbxSkeleton::eLimbNode);
        // The size and colour sit in the block's "Properties"; the file's own
        // records give them without our reader.
        FbxStatus status;
        // The file is opened anew for every limb node, so each search starts at the first model
        // and does not depend on the order in which the sorted map hands out the names.
        FbxFieldContainer c(&status, false);
        FbxIOFileHeaderInfo info;
        ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true, &info));
        bool found = false;
        while (!found && c.FindField("Model")) {
            // NextString takes the model's name, and only on a match is the block entered;
            // otherwise the field is closed and the search goes on. Setting the flag inside the
            // branch ends the loop after the first match, so a later model of the same name is not
            // looked at.
            if (FbxObject::StripPrefix(c.NextString()) == name.c_str() && c.EnterBlock()) {
                found = true;
                ASSERT_TRUE(c.FindField("Properties") && c.EnterBlock());
                EXPECT_DOUBLE_EQ(skeleton->Size.Get(), c.ReadDoubleField("Size", -1));
                double color[3];
                c.ReadDouble3Field("Color", color);
                const FbxColor limbColor = skeleton->GetLimbNodeColor();
                EXPECT_DOUBLE_EQ(limbColor.mRed, color[0]);
                EXPECT_DOUBLE_EQ(limbColor.mGreen, color[1]);
                EXPECT_DOUBLE_EQ(limbColor.mBlue, color[2]);
                c.ExitBlock();
            }
            c.CloseField();
        }
        EXPECT_TRUE(found);
        c.CloseFile();
    }
    // A fixed count keeps the test from passing on nothing: if no "Type" matched, the loop above
    // would run without a single comparison.
    EXPECT_EQ(limbNodes, 4);
}

// The camera and lights of a scene by node name, as compared across files.
struct SceneLights {
    // Keyed by node name because two files may list their nodes in different orders. The pointers
    // are borrowed from the scene and hold only as long as it does.
    std::map<std::string, const FbxLight*> mLights;
    std::map<std::string, const FbxCamera*> mCameras;
};

// Goes through all nodes connected to the scene, not just the children of the root. A node without
// a light or camera adds nothing, and of two nodes with equal names the later one replaces the
// earlier, which would show as a smaller map.
SceneLights CollectLights(FbxScene* pScene) {
    SceneLights found;
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxNode>(); ++i) {
        const FbxNode* node = pScene->GetSrcObject<FbxNode>(i);
        if (const FbxLight* light = node->GetLight()) found.mLights[node->GetName()] = light;
        if (const FbxCamera* camera = node->GetCamera()) found.mCameras[node->GetName()] = camera;
    }
    return found;
}

// Equal sizes are asserted first and then every expected name is looked up in the actual map.
// Together these show that both scenes hold the same names, with no extra ones on the actual side.
// A failed ASSERT leaves only this helper, so the calling test carries on with its next statement.
void ExpectSameLightsAndCameras(FbxScene* pActual, FbxScene* pExpected) {
    const SceneLights actual = CollectLights(pActual);
    const SceneLights expected = CollectLights(pExpected);
    ASSERT_EQ(actual.mLights.size(), expected.mLights.size());
    ASSERT_EQ(actual.mCameras.size(), expected.mCameras.size());
    for (const auto& [name, light] : expected.mLights) {
        SCOPED_TRACE(name);
        ASSERT_EQ(actual.mLights.count(name), 1u);
        const FbxLight* got = actual.mLights.at(name);
        EXPECT_EQ(got->LightType.Get(), light->LightType.Get());
        ExpectDouble3(got->Color.Get(), light->Color.Get(), "colour");
        EXPECT_NEAR(got->Intensity.Get(), light->Intensity.Get(), 1e-6);
        EXPECT_NEAR(got->OuterAngle.Get(), light->OuterAngle.Get(), 1e-6);
    }
    for (const auto& [name, camera] : expected.mCameras) {
        SCOPED_TRACE(name);
        ASSERT_EQ(actual.mCameras.count(name), 1u);
        const FbxCamera* got = actual.mCameras.at(name);
        // Positions, interest points and focal length are allowed 1e-4, the remaining numbers
        // 1e-6, while the enumerated modes must agree exactly. A position of 100.00005 thus still
        // matches 100.
        ExpectDouble3(got->Position.Get(), camera->Position.Get(), "position", 1e-4);
        ExpectDouble3(got->UpVector.Get(), camera->UpVector.Get(), "up");
        ExpectDouble3(got->InterestPosition.Get(), camera->InterestPosition.Get(), "interest", 1e-4);
        EXPECT_NEAR(got->FocalLength.Get(), camera->FocalLength.Get(), 1e-4);
        EXPECT_NEAR(got->NearPlane.Get(), camera->NearPlane.Get(), 1e-6);
        EXPECT_NEAR(got->FarPlane.Get(), camera->FarPlane.Get(), 1e-6);
        EXPECT_NEAR(got->FilmWidth.Get(), camera->FilmWidth.Get(), 1e-6);
        EXPECT_NEAR(got->FilmHeight.Get(), camera->FilmHeight.Get(), 1e-6);
        EXPECT_EQ(got->ApertureMode.Get(), camera->ApertureMode.Get());
        EXPECT_EQ(got->ProjectionType.Get(), camera->ProjectionType.Get());
    }
}

TEST(Fbx5Attributes, CorpusCameraAndLightsMatchTheFbx6Twin) {
    readertest::KitSession session;
    FbxScene* fbx5 = FbxScene::Create(session.Manager(), "");
    FbxScene* fbx6 = FbxScene::Create(session.Manager(), "");
    const auto read5 = session.Import(kCorpus / "b_blob_5800_binary.fbx", fbx5);
    ASSERT_TRUE(read5.mImported) << read5.mStatus.GetErrorString();
    const auto read6 = session.Import(kCorpus / "b_blob_6100_ascii.fbx", fbx6);
    ASSERT_TRUE(read6.mImported) << read6.mStatus.GetErrorString();
    const SceneLights twin = CollectLights(fbx6);
    // The counts are checked on the FBX 6 side, which serves as the reference. Without them two
    // scenes that both lost their lights would compare as equal.
    EXPECT_EQ(twin.mLights.size(), 3u);
    EXPECT_EQ(twin.mCameras.size(), 1u);
    ExpectSameLightsAndCameras(fbx5, fbx6);

    // And on to an FBX 7 file of ours, read back by our FBX 7 reader.
    const std::filesystem::path copy = readertest::TempDir() / "b_blob_from_fbx5.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(copy.string().c_str(), 0, session.Settings()));
    EXPECT_TRUE(exporter->Export(fbx5)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    FbxScene* fbx7 = FbxScene::Create(session.Manager(), "");
    const auto read7 = session.Import(copy, fbx7);
    ASSERT_TRUE(read7.mImported) << read7.mStatus.GetErrorString();
    // The FBX 5 scene is now the expected side. As it has just been matched with the FBX 6 scene,
    // a difference here comes from the export or the second import and not from the first reading.
    ExpectSameLightsAndCameras(fbx7, fbx5);
}

// ------------------------------------------------------- camera blocks

// An older-layout file: models as top-level fields.
const std::string kAsciiHeader =
    "; FBX 5.0.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 5000\n}\n";

// Puts "Version: 194" in front of the given fields and closes the block right after them. The
// field text must therefore consist of whole lines, each ending in a newline, or the closing brace
// would land on the last field's line.
std::string ModelBlock(const std::string& pName, const std::string& pFields) {
    return "Model: \"Model::" + pName + "\" {\n\tVersion: 194\n" + pFields + "}\n";
}

// The type lines go between the model's version and the camera's fields. A camera that states its
// own version thus has two "Version" fields in one block: first 194 for the model, then for
// instance 210 for the camera.
std::string CameraBlock(const std::string& pName, const std::string& pFields) {
    return ModelBlock(pName, "\tType: \"Camera\"\n\tTypeFlags: \"Camera\"\n" + pFields);
}

// Returns null both for a missing node and for a node that has no camera, but records a failure
// only for the first. Callers that need the camera check the result themselves.
FbxCamera* CameraOf(FbxScene* pScene, const char* pName) {
    FbxNode* node = FindNode(pScene, pName);
    EXPECT_NE(node, nullptr) << pName;
    return node ? node->GetCamera() : nullptr;
}

// The same fields are given under different camera versions, so that only the version can explain
// a different result. The versions stand on both sides of the limits: 116 and 117 for the aspect,
// 150 and 200 for the background, 209 and 210 for the choice between angle and focal length.
TEST(Fbx5Attributes, CameraVersionsDecideAspectAngleAndBackground) {
    const std::string common =
        "\tAspectW: 320.5\n\tAspectH: 200.5\n\tAperture: 30\n\tFocalLength: 50\n"
        "\tBackgroundTexture: \"Sky\"\n\tMedia: \"Clip\"\n";
    std::string text = kAsciiHeader;
    for (const char* version : {"116", "117", "150", "200", "209", "210"})
        text += CameraBlock(std::string("V") + version, std::string("\tVersion: ") + version + "\n" + common);
    text += CameraBlock("V210Bare", "\tVersion: 210\n");
    // With no second "Version" the block still holds the model's 194, which must not be taken for
    // the camera's. At 194 the width would stay 320.5, but 320 is expected, as for the oldest
    // cameras. The block names both "Sky" and "Movie", and "VideoClipTexture" is the one that has
    // to win.
    text += CameraBlock("NoVersion", common + "\tVideoClipTexture: \"Movie\"\n");

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::ReadAscii(session, "camera_versions.fbx", text, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    // An untouched camera supplies the values that stand for a field the reader left alone, so the
    // table does not depend on what the defaults happen to be.
    FbxCamera* fresh = FbxCamera::Create(session.Manager(), "");
    const double keptFocal = fresh->FocalLength.Get();
    const double keptAngle = fresh->FieldOfView.Get();
    struct Case {
        const char* mName;
        double mAspectW, mAspectH, mAngle, mFocal;
        const char* mFileName;
        const char* mMedia;
    };
    // Taking V209 and V210 as the example: both blocks state "Aperture: 30" and "FocalLength: 50".
    // Below 210 the 30 becomes the field of view and the 50 is ignored; from 210 on the 50 is used
    // and the angle keeps its default. In the same way "Sky" is a file name below 200, while from
    // 200 on "Clip" is the media name. V210Bare shows what absent fields give: an aspect of 0 by 0
    // and a focal length of 35.
    const Case cases[] = {
        {"V116", 320, 200, 30, keptFocal, "Sky", ""},
        {"V117", 320.5, 200.5, 30, keptFocal, "Sky", ""},
        {"V150", 320.5, 200.5, 30, keptFocal, "Sky", ""},
        {"V200", 320.5, 200.5, 30, keptFocal, "", "Clip"},
        {"V209", 320.5, 200.5, 30, keptFocal, "", "Clip"},
        {"V210", 320.5, 200.5, keptAngle, 50, "", "Clip"},
        {"V210Bare", 0, 0, keptAngle, 35, "", ""},
        {"NoVersion", 320, 200, 30, keptFocal, "Movie", ""},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.mName);
        const FbxCamera* camera = CameraOf(scene, expected.mName);
        ASSERT_NE(camera, nullptr);
        EXPECT_DOUBLE_EQ(camera->AspectWidth.Get(), expected.mAspectW);
        EXPECT_DOUBLE_EQ(camera->AspectHeight.Get(), expected.mAspectH);
        EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), expected.mAngle);
        EXPECT_DOUBLE_EQ(camera->FocalLength.Get(), expected.mFocal);
        EXPECT_STREQ(camera->BackgroundFileName(), expected.mFileName);
        EXPECT_STREQ(camera->BackgroundMediaName(), expected.mMedia);
    }
}

// Each row pairs a format name with an aperture name, and the two are looked up independently, so
// F11 reads as format 0 and aperture 11. Names outside the list, "Wide" and "Cinerama", give 0,
// the same code as "Custom". A missing aperture field gives 4 instead, so absent and unknown must
// be kept apart. The "Prefixed" row shows that "Film::" is removed before the lookup.
TEST(Fbx5Attributes, CameraFormatApertureDisplayAndLensFields) {
    struct Case {
        const char* mName;
        const char* mFields;
        int mFormat, mAperture;
    };
    // The names as they stand in files, with the codes they read as.
    const Case cases[] = {
        {"F1", "\tFormatName: \"D1 NTSC\"\n\tApertureFormat: \"16mm Theatrical\"\n", 1, 1},
        {"F2", "\tFormatName: \"NTSC\"\n\tApertureFormat: \"Super 16mm\"\n", 2, 2},
        {"F3", "\tFormatName: \"PAL\"\n\tApertureFormat: \"35mm Academy\"\n", 3, 3},
        {"F4", "\tFormatName: \"D1 PAL\"\n\tApertureFormat: \"35mm TV Projection\"\n", 4, 4},
        {"F5", "\tFormatName: \"HD\"\n\tApertureFormat: \"35mm Full Aperture\"\n", 5, 5},
        {"F6", "\tFormatName: \"640x480\"\n\tApertureFormat: \"35mm 1.85 Projection\"\n", 6, 6},
        {"F7", "\tFormatName: \"320x200\"\n\tApertureFormat: \"35mm Anamorphic\"\n", 7, 7},
        {"F8", "\tFormatName: \"320x240\"\n\tApertureFormat: \"70mm Projection\"\n", 8, 8},
        {"F9", "\tFormatName: \"128x128\"\n\tApertureFormat: \"VistaVision\"\n", 9, 9},
        {"F10", "\tFormatName: \"Full Screen\"\n\tApertureFormat: \"Dynavision\"\n", 10, 10},
        {"F11", "\tFormatName: \"Custom\"\n\tApertureFormat: \"Imax\"\n", 0, 11},
        {"Prefixed", "\tFormatName: \"Wide\"\n\tApertureFormat: \"Film::Imax\"\n", 0, 11},
        {"CustomAperture", "\tApertureFormat: \"Custom\"\n", 0, 0},
        {"Unknown", "\tApertureFormat: \"Cinerama\"\n", 0, 0},
        {"Empty", "\tApertureFormat: \"\"\n", 0, 4},
        {"Absent", "", 0, 4},
    };
    std::string text = kAsciiHeader;
    // Version 220 lies above the highest limit tried in the version test, so none of the older
    // rules for aspect, angle or background come into play here.
    for (const Case& row : cases) text += CameraBlock(row.mName, std::string("\tVersion: 220\n") + row.mFields);
    // In "CameraAndLens" the meaning of a value depends on its place in the list. "DepthOfField:
    // 1, 2, 4.5, 300" gives the switch, the focus source 2, the angle 4.5 and the distance 300. In
    // "Antialiasing" the third value is the intensity, and "OverSampling: 5, 2, 1" holds the
    // count, the type and the accumulation switch.
    text += CameraBlock("Display", "\tVersion: 220\n\tDisplayMode: 9\n"
                                   "\tCameraAndLens: {\n\t\tDepthOfField: 1, 2, 4.5, 300\n"
                                   "\t\tAntialiasing: 1, 1, 0.5\n\t\tOverSampling: 5, 2, 1\n"
                                   "\t\tUseOverSamplingTime: 0\n\t}\n");
    text += CameraBlock("LensWithout", "\tVersion: 220\n\tCameraAndLens: {\n\t\tAntialiasing: 0, 0, 0.25\n\t}\n");
    text += CameraBlock("LensOn", "\tVersion: 220\n\tCameraAndLens: {\n\t\tUseOverSamplingTime: 1\n\t}\n");

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::ReadAscii(session, "camera_names.fbx", text, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mName);
        const FbxCamera* camera = CameraOf(scene, row.mName);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetFormat(), row.mFormat);
        EXPECT_EQ(camera->GetApertureFormat(), row.mAperture);
        // No "DisplayMode": centred and ratio kept.
        EXPECT_FALSE(PropertyOf<FbxBool>(*camera, "BackPlateFitImage"));
        EXPECT_TRUE(PropertyOf<FbxBool>(*camera, "BackPlateCenter"));
        EXPECT_TRUE(PropertyOf<FbxBool>(*camera, "BackPlateKeepRatio"));
        EXPECT_FALSE(PropertyOf<FbxBool>(*camera, "BackPlateCrop"));
    }

    const FbxCamera* display = CameraOf(scene, "Display");
    ASSERT_NE(display, nullptr);
    // Mode 9 turns on fitting and cropping and turns off centring and ratio, the opposite of all
    // four values checked for cameras without the field. Each flag is thereby shown to come from
    // the mode and not from a default.
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "BackPlateFitImage"));
    EXPECT_FALSE(PropertyOf<FbxBool>(*display, "BackPlateCenter"));
    EXPECT_FALSE(PropertyOf<FbxBool>(*display, "BackPlateKeepRatio"));
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "BackPlateCrop"));
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "UseDepthOfField"));
    EXPECT_EQ(PropertyOf<int>(*display, "FocusSource"), 2);
    EXPECT_DOUBLE_EQ(PropertyOf<double>(*display, "FocusAngle"), 4.5);
    EXPECT_DOUBLE_EQ(PropertyOf<double>(*display, "FocusDistance"), 300);
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "UseAntialiasing"));
    EXPECT_DOUBLE_EQ(PropertyOf<double>(*display, "AntialiasingIntensity"), 0.5);
    EXPECT_EQ(PropertyOf<int>(*display, "FrameSamplingCount"), 5);
    EXPECT_EQ(PropertyOf<int>(*display, "FrameSamplingType"), 2);
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "UseAccumulationBuffer"));
    // "UseOverSamplingTime" holds the inverse of the real-time flag; absent,
    // it counts as 1.
    EXPECT_TRUE(PropertyOf<FbxBool>(*display, "UseRealTimeDOFAndAA"));
    EXPECT_FALSE(PropertyOf<FbxBool>(*CameraOf(scene, "LensWithout"), "UseRealTimeDOFAndAA"));
    EXPECT_DOUBLE_EQ(PropertyOf<double>(*CameraOf(scene, "LensWithout"), "AntialiasingIntensity"), 0.25);
    EXPECT_FALSE(PropertyOf<FbxBool>(*CameraOf(scene, "LensOn"), "UseRealTimeDOFAndAA"));
}

// Sets a camera's values through both setters and named properties, sends it through the FBX 5
// writer and reader, and compares field by field. A field needs support on both sides to pass, so
// a failure alone does not tell which side lost it.
TEST(Fbx5Attributes, CameraWrittenAndReadBackKeepsItsFields) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(source, "Shot");
    source->GetRootNode()->AddChild(node);
    FbxCamera* camera = FbxCamera::Create(source, "");
    node->SetNodeAttribute(camera);
    camera->Position.Set(FbxDouble3(1, 2, 3));
    camera->UpVector.Set(FbxDouble3(0, 0, 1));
    camera->InterestPosition.Set(FbxDouble3(4, 5, 6));
    camera->Roll.Set(12.5);
    camera->ProjectionType.Set(FbxCamera::eOrthogonal);
    camera->SetFormat(FbxCamera::e128x128);
    camera->SetApertureFormat(FbxCamera::eIMAX);
    // The explicit sizes are set after the named format, and the aperture width and height after
    // the aperture format, so they are the values in force whatever size a format may imply. The
    // fractions matter too: read by the rule for cameras below version 117, 640.5 would come back
    // as 640.
    camera->SetAspect(FbxCamera::eFixedResolution, 640.5, 480.25);
    camera->SetPixelRatio(1.5);
    camera->SetNearPlane(2.5);
    camera->SetFarPlane(9000);
    camera->SetApertureMode(FbxCamera::eFocalLength);
    camera->SetApertureWidth(1.2);
    camera->SetApertureHeight(0.9);
    camera->SetSqueezeRatio(2);
    camera->FocalLength.Set(80);
    camera->SetBackgroundMediaName("Plate");
    camera->FindProperty("BackPlateFitImage").Set(true);
    camera->FindProperty("BackPlateCenter").Set(false);
    camera->FindProperty("BackPlateCrop").Set(true);
    camera->FindProperty("UseRealTimeDOFAndAA").Set(true);
    camera->FindProperty("FocusDistance").Set(321.0);
    camera->FindProperty("ShowGrid").Set(false);
    camera->FindProperty("SafeAreaDisplayStyle").Set(0);
    camera->FindProperty("BackgroundColor").Set(FbxDouble3(0.1, 0.2, 0.3));
    camera->FindProperty("FrameColor").Set(FbxDouble3(0.7, 0.6, 0.5));
    camera->FindProperty("AudioColor").Set(FbxDouble3(1, 0, 1));

    FbxScene* target = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::RoundTrip(session, source, target, "camera_round_trip.fbx");
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    const FbxCamera* read = CameraOf(target, "Shot");
    ASSERT_NE(read, nullptr);
    ExpectDouble3(read->Position.Get(), FbxDouble3(1, 2, 3), "position");
    ExpectDouble3(read->UpVector.Get(), FbxDouble3(0, 0, 1), "up");
    ExpectDouble3(read->InterestPosition.Get(), FbxDouble3(4, 5, 6), "interest");
    EXPECT_DOUBLE_EQ(read->Roll.Get(), 12.5);
    EXPECT_EQ(read->ProjectionType.Get(), FbxCamera::eOrthogonal);
    EXPECT_EQ(read->GetFormat(), FbxCamera::e128x128);
    EXPECT_EQ(read->GetApertureFormat(), FbxCamera::eIMAX);
    EXPECT_EQ(read->GetAspectRatioMode(), FbxCamera::eFixedResolution);
    EXPECT_DOUBLE_EQ(read->AspectWidth.Get(), 640.5);
    EXPECT_DOUBLE_EQ(read->AspectHeight.Get(), 480.25);
    EXPECT_DOUBLE_EQ(read->GetPixelRatio(), 1.5);
    EXPECT_DOUBLE_EQ(read->GetNearPlane(), 2.5);
    EXPECT_DOUBLE_EQ(read->GetFarPlane(), 9000);
    EXPECT_EQ(read->GetApertureMode(), FbxCamera::eFocalLength);
    EXPECT_DOUBLE_EQ(read->GetApertureWidth(), 1.2);
    EXPECT_DOUBLE_EQ(read->GetApertureHeight(), 0.9);
    EXPECT_DOUBLE_EQ(read->GetSqueezeRatio(), 2);
    EXPECT_DOUBLE_EQ(read->FocalLength.Get(), 80);
    EXPECT_STREQ(read->BackgroundMediaName(), "Plate");
    EXPECT_TRUE(PropertyOf<FbxBool>(*read, "BackPlateFitImage"));
    EXPECT_FALSE(PropertyOf<FbxBool>(*read, "BackPlateCenter"));
    // The source never sets this flag. It is checked so that writing its three neighbours, which
    // the source does set, cannot disturb it unnoticed.
    EXPECT_TRUE(PropertyOf<FbxBool>(*read, "BackPlateKeepRatio"));
    EXPECT_TRUE(PropertyOf<FbxBool>(*read, "BackPlateCrop"));
    EXPECT_TRUE(PropertyOf<FbxBool>(*read, "UseRealTimeDOFAndAA"));
    EXPECT_DOUBLE_EQ(PropertyOf<double>(*read, "FocusDistance"), 321.0);
    EXPECT_FALSE(PropertyOf<FbxBool>(*read, "ShowGrid"));
    EXPECT_EQ(PropertyOf<int>(*read, "SafeAreaDisplayStyle"), 0);
    ExpectDouble3(PropertyOf<FbxDouble3>(*read, "BackgroundColor"), FbxDouble3(0.1, 0.2, 0.3), "background");
    ExpectDouble3(PropertyOf<FbxDouble3>(*read, "FrameColor"), FbxDouble3(0.7, 0.6, 0.5), "frame");
    ExpectDouble3(PropertyOf<FbxDouble3>(*read, "AudioColor"), FbxDouble3(1, 0, 1), "audio");
}

// ------------------------------------------------------- attribute kinds

TEST(Fbx5Attributes, AttributeKindsWrittenAndReadBack) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    // Hangs a new node under the root and gives it the attribute. Null is accepted and leaves the
    // node bare, which is the case the first call needs. The names must be unique, because the
    // results are found again by name alone.
    auto add = [&](const char* pName, FbxNodeAttribute* pAttribute) {
        FbxNode* node = FbxNode::Create(source, pName);
        source->GetRootNode()->AddChild(node);
        if (pAttribute) node->SetNodeAttribute(pAttribute);
        return node;
    };
    add("Bare", nullptr);
    FbxNull* null = FbxNull::Create(source, "");
    null->Size.Set(42);
    add("Null", null);
    const FbxMarker::EType markerTypes[] = {FbxMarker::eStandard, FbxMarker::eOptical, FbxMarker::eEffectorFK,
                                            FbxMarker::eEffectorIK};
    const char* markerNames[] = {"Marker0", "Marker1", "Marker2", "Marker3"};
    for (int i = 0; i < 4; ++i) {
        FbxMarker* marker = FbxMarker::Create(source, "");
        marker->SetMarkerType(markerTypes[i]);
        // Sizes differ from marker to marker, 10 to 13, so attributes swapped between nodes would
        // be noticed. The skeletons below do the same with 3 to 6.
        marker->Size.Set(10 + i);
        marker->Color.Set(FbxDouble3(0.25, 0.5, 0.75));
        add(markerNames[i], marker);
    }
    // The fourth marker is the IK effector, the one kind of the four for which the two reach
    // defaults are set and compared.
    FbxMarker* ik = FindNode(source, "Marker3")->GetMarker();
    ASSERT_NE(ik, nullptr);
    ik->SetDefaultIKReachTranslation(30);
    ik->SetDefaultIKReachRotation(60);
    const FbxSkeleton::EType skeletonTypes[] = {FbxSkeleton::eRoot, FbxSkeleton::eLimb, FbxSkeleton::eLimbNode,
                                                FbxSkeleton::eEffector};
    const char* skeletonNames[] = {"Root", "Limb", "LimbNode", "Effector"};
    for (int i = 0; i < 4; ++i) {
        FbxSkeleton* skeleton = FbxSkeleton::Create(source, "");
        skeleton->SetSkeletonType(skeletonTypes[i]);
        skeleton->Size.Set(3 + i);
        skeleton->LimbLength.Set(7);
        skeleton->SetLimbNodeColor(FbxColor(0.1, 0.2, 0.3));
        add(skeletonNames[i], skeleton);
    }
    FbxLight* light = FbxLight::Create(source, "");
    light->LightType.Set(FbxLight::eSpot);
    light->Color.Set(FbxDouble3(0.5, 0.25, 1));
    light->Intensity.Set(75);
    light->OuterAngle.Set(33);
    light->Fog.Set(12);
    light->CastLight.Set(false);
    add("Light", light);
    add("Optical", FbxOpticalReference::Create(source, ""));
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(source, "");
    switcher->SetCameraIndex(2);
    add("Switcher", switcher);
    add("Stereo", FbxCameraStereo::Create(source, ""));
    add("Mesh", FbxMesh::Create(source, ""));

    for (const bool withModels : {true, false}) {
        SCOPED_TRACE(withModels ? "Model option on" : "Model option off");
        // The setting belongs to the session and outlives the pass. The first turn switches it on
        // explicitly, so it does not rely on the initial state, and the line after the loop
        // switches it back on.
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Model", withModels);
        FbxScene* target = FbxScene::Create(session.Manager(), "");
        const auto result = fixture5::RoundTrip(session, source, target, "attribute_kinds.fbx");
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        // Searches the scene of the current pass. A missing node records a failure with its name
        // before null is returned, so the log shows which node was lost.
        auto node = [&](const char* pName) {
            FbxNode* found = FindNode(target, pName);
            EXPECT_NE(found, nullptr) << pName;
            return found;
        };
        // Kinds the form cannot hold, and nodes without attribute, come back
        // as nulls of size 100; with the option off so do the geometries.
        for (const char* name : {"Bare", "Stereo"}) {
            SCOPED_TRACE(name);
            ASSERT_NE(node(name)->GetNull(), nullptr);
            EXPECT_DOUBLE_EQ(node(name)->GetNull()->Size.Get(), 100);
        }
        if (!withModels) { ASSERT_NE(node("Mesh")->GetNull(), nullptr); }
        ASSERT_NE(node("Null")->GetNull(), nullptr);
        EXPECT_DOUBLE_EQ(node("Null")->GetNull()->Size.Get(), 42);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(markerNames[i]);
            const FbxMarker* marker = node(markerNames[i])->GetMarker();
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->GetMarkerType(), markerTypes[i]);
            EXPECT_DOUBLE_EQ(marker->Size.Get(), 10 + i);
            ExpectDouble3(marker->Color.Get(), FbxDouble3(0.25, 0.5, 0.75), "colour");
        }
        const FbxMarker* readIk = node("Marker3")->GetMarker();
        EXPECT_DOUBLE_EQ(readIk->GetDefaultIKReachTranslation(), 30);
        EXPECT_DOUBLE_EQ(readIk->GetDefaultIKReachRotation(), 60);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(skeletonNames[i]);
            const FbxSkeleton* skeleton = node(skeletonNames[i])->GetSkeleton();
            ASSERT_NE(skeleton, nullptr);
            EXPECT_EQ(skeleton->GetSkeletonType(), skeletonTypes[i]);
            // What is compared depends on the skeleton kind: an effector only on its type, a root
            // also on its size, a limb or limb node on its colour as well, and the limb length for
            // a limb alone. Limb length and colour are set on all four in the source, so their
            // absence here means that the other kinds are not held to them.
            if (skeletonTypes[i] == FbxSkeleton::eEffector) continue;
            EXPECT_DOUBLE_EQ(skeleton->Size.Get(), 3 + i);
            if (skeletonTypes[i] == FbxSkeleton::eLimb) { EXPECT_DOUBLE_EQ(skeleton->LimbLength.Get(), 7); }
            if (skeletonTypes[i] != FbxSkeleton::eRoot) {
                const FbxColor color = skeleton->GetLimbNodeColor();
                EXPECT_DOUBLE_EQ(color.mRed, 0.1);
                EXPECT_DOUBLE_EQ(color.mBlue, 0.3);
            }
        }
        const FbxLight* readLight = node("Light")->GetLight();
        ASSERT_NE(readLight, nullptr);
        EXPECT_EQ(readLight->LightType.Get(), FbxLight::eSpot);
        ExpectDouble3(readLight->Color.Get(), FbxDouble3(0.5, 0.25, 1), "light colour");
        EXPECT_DOUBLE_EQ(readLight->Intensity.Get(), 75);
        EXPECT_DOUBLE_EQ(readLight->OuterAngle.Get(), 33);
        EXPECT_DOUBLE_EQ(readLight->Fog.Get(), 12);
        EXPECT_FALSE(readLight->CastLight.Get());
        const FbxNodeAttribute* optical = node("Optical")->GetNodeAttribute();
        ASSERT_NE(optical, nullptr);
        EXPECT_EQ(optical->GetAttributeType(), FbxNodeAttribute::eOpticalReference);
        const FbxCameraSwitcher* readSwitcher = node("Switcher")->GetCameraSwitcher();
        ASSERT_NE(readSwitcher, nullptr);
        EXPECT_EQ(readSwitcher->GetCameraIndex(), 2);
    }
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Model", true);
}

// Gives an IK marker both reach defaults but a curve only for the rotation. The model block must
// then state the translation and leave the rotation out. The raw records are examined instead of a
// second import, because a reader could fill in a missing field and hide the difference.
TEST(Fbx5Attributes, AnimatedIkReachIsLeftToTheTakes) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(source, "Reach");
    source->GetRootNode()->AddChild(node);
    FbxMarker* marker = FbxMarker::Create(source, "");
    marker->SetMarkerType(FbxMarker::eEffectorIK);
    node->SetNodeAttribute(marker);
    marker->SetDefaultIKReachTranslation(20);
    marker->SetDefaultIKReachRotation(40);
    FbxAnimStack* stack = FbxAnimStack::Create(source, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(source, "Layer0");
    stack->AddMember(layer);
    // The second argument asks for the curve to be created when the layer has none. Its single key
    // holds 50, unlike the default of 40.
    FbxAnimCurve* curve = marker->GetIKReachRotation().GetCurve(layer, true);
    ASSERT_NE(curve, nullptr);
    curve->KeyAdd(FbxTime(0));
    curve->KeySetValue(0, 50.0f);

    const std::filesystem::path path = readertest::TempDir() / "ik_reach.fbx";
    // Animation export is off for this file, and the rotation is still expected to be missing from
    // the block. The curve in the scene decides this, not whether takes are written. The setting
    // is restored right after the file is made.
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Animation", false);
    FbxStatus status;
    ASSERT_TRUE(fixture5::WriteWholeFile(session, source, path, FbxWriterV5::eBinary, &status))
        << status.GetErrorString();
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Animation", true);
    const ModelFields models = ReadModelFields(path);
    ASSERT_EQ(models.count("Reach"), 1u);
    const auto& fields = models.at("Reach");
    ASSERT_EQ(fields.count("IKReachTranslation"), 1u);
    // The value is kept as text with six decimals, so it is parsed before being compared with 20.
    EXPECT_EQ(std::stod(fields.at("IKReachTranslation")[0][0]), 20);
    EXPECT_EQ(fields.count("IKReachRotation"), 0u);
}

// ------------------------------------------------------------- switcher

TEST(Fbx5Attributes, SwitcherNumbersFollowTheSceneCamerasInTheFirstLayerOnly) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"A", "B"}) {
        FbxNode* node = FbxNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(FbxCamera::Create(scene, name));
    }
    FbxNode* switcherNode = FbxNode::Create(scene, "Camera Switcher");
    scene->GetRootNode()->AddChild(switcherNode);
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(scene, "");
    switcherNode->SetNodeAttribute(switcher);
    switcher->AppendCameraName("B");
    switcher->AppendCameraName("A");
    switcher->AppendCameraName("Gone");
    // LinkCameraSwitcherCameras is handed only the scene, so the switcher is registered in the
    // scene's producer camera settings beforehand.
    scene->GetProducerCameraSettings().AssignCameraSwitcher(switcher);

    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
    FbxAnimCurve* curves[2] = {};
    for (int l = 0; l < 2; ++l) {
        FbxAnimLayer* layer = FbxAnimLayer::Create(scene, l == 0 ? "Layer0" : "Layer1");
        stack->AddMember(layer);
        curves[l] = switcher->CameraIndex.GetCurve(layer, true);
        ASSERT_NE(curves[l], nullptr);
        // File numbers: 1 is B, 2 is A, 3 names no camera, 7 is out of range.
        for (int k = 0; k < 4; ++k) {
            curves[l]->KeyAdd(FbxTime(k * 1000));
            curves[l]->KeySetValue(k, static_cast<float>(k == 3 ? 7 : k + 1));
        }
        // The default is a camera number as well and must be renumbered with the keys: 2 means A
        // in the file and becomes 1 in the first layer.
        curves[l]->SetDefaultValue(2);
    }

    FbxStatus status;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    {
        // The reader is given the importer and the status by reference, so the inner scope ends
        // its life before the importer is destroyed.
        FbxReaderV5 reader(*session.Manager(), *importer, 0, status);
        reader.LinkCameraSwitcherCameras(*scene);
    }
    importer->Destroy();
    // Scene cameras: A is 1, B is 2.
    const float renumbered[] = {2, 1, 3, 7};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(curves[0]->KeyGetValue(k), renumbered[k]) << k;
        EXPECT_EQ(curves[1]->KeyGetValue(k), k == 3 ? 7 : k + 1) << k;
    }
    EXPECT_EQ(curves[0]->GetDefaultValue(), 1);
    EXPECT_EQ(curves[1]->GetDefaultValue(), 2);
}

// ------------------------------------------------------- damaged block

TEST(Fbx5Attributes, DamagedCameraBlockIsReportedWithTheRestRead) {
    const std::filesystem::path path = readertest::TempDir() / "damaged_camera.fbx";
    // A 5.8 file without "Definitions" keeps the older layout.
    readertest::WriteFbx(path, {true, false, 5800}, [](FbxFieldContainer& c) {
        for (const char* name : {"Model::Cam", "Model::Other"}) {
            c.StartField("Model");
            c.PutString(name);
            c.StartBlock();
            c.WriteIntField("Version", 194);
            if (std::strcmp(name, "Model::Cam") == 0) {
                c.WriteStringField("Type", "Camera");
                c.WriteIntField("Version", 220);
                // Written ahead of "CameraAndLens", so it is read before the damage is met, and
                // the 5 must survive in the camera.
                c.WriteDoubleField("NearPlane", 5);
                c.StartField("CameraAndLens");
                c.StartBlock();
                c.WriteIntField("UseOverSamplingTime", 0);
                c.FinishBlock();
                c.FinishField();
            } else {
                c.WriteStringField("Type", "Null");
            }
            c.FinishBlock();
            c.FinishField();
        }
    });
    // The record inside "CameraAndLens" claims to end far past its block.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The name occurs once, since only the first model gets the block, so the first hit is the
    // right one.
    const size_t lens = bytes.find("CameraAndLens");
    ASSERT_NE(lens, std::string::npos);
    // In a binary FBX record the name is followed by its values, and this field has none, so the
    // next byte already belongs to the first record inside the block. That record begins with its
    // end offset, four bytes wide in this version.
    const size_t child = lens + std::strlen("CameraAndLens");
    // The four bytes give an offset of 0x7f7f7f7f, about 2.1 billion, far beyond this small file.
    // They are overwritten in place, so the length of the file and all other offsets stay valid
    // and this is the only damage.
    for (int i = 0; i < 4; ++i) bytes[child + i] = '\x7f';
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import opens it. Binary mode keeps the bytes from being changed by newline
    // translation.
    std::ofstream(path, std::ios::binary) << bytes;

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    // The import as a whole counts as failed, yet the scene is examined afterwards, because
    // partial content is part of what is promised here.
    EXPECT_FALSE(result.mImported);
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidFile) << result.mStatus.GetErrorString();
    FbxNode* other = FindNode(scene, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetNull(), nullptr);
    const FbxCamera* camera = CameraOf(scene, "Cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 5);
}

}  // namespace

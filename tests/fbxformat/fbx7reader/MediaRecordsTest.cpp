// Material, texture, thumbnail and layered-texture records on read, the
// "Embedding" section with its hostile names and broken values, and the
// sinks that take binary values. Files are written field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/fbx7/reader/FbxBinaryChunkPort.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;
using readertest::WriteObjectRecord;
using readertest::WriteObjectTypes;

using Body = std::function<void(FbxFieldContainer&)>;

// Writes a file with pBody inside the "Objects" block and pAfterObjects behind it, then imports it
// into a new scene. The scene is made with the manager of mSession, so the two are kept together,
// and objects taken from the scene belong to the lifetime of the Read.
struct Read {
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;
    fs::path mPath;

    // The outcome is stored, not asserted, so that a test can also look at the status of an import
    // that reports an error.
    Read(const fs::path& pPath, bool pBinary, const Body& pBody, const Body& pAfterObjects = {}) : mPath(pPath) {
        readertest::FileForm form;
        form.mBinary = pBinary;
        readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
            // Declares the kinds the bodies of these tests write, whether or not this one writes
            // them all.
            WriteObjectTypes(c, {"Material", "Texture", "Thumbnail", "LayeredTexture", "Video", "Container"});
            StartBlockField(c, "Objects");
            pBody(c);
            EndBlockField(c);
            // A default-constructed function tests false, so a test without a section behind
            // "Objects" can leave the argument out.
            if (pAfterObjects) pAfterObjects(c);
        });
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(pPath, mScene);
    }
    // The index counts the objects of T and of classes derived from it: asked for
    // FbxSurfaceMaterial, it also finds lamberts and phongs. The tests rely on the order being
    // that of the records in the file.
    template <class T>
    T* Object(int pIndex = 0) const {
        return mScene->GetSrcObject<T>(pIndex);
    }
};

// Emptied on every call, because several tests compare the full listing of the folder; a test that
// calls it in its loop starts each form of the file from nothing.
fs::path Scratch(const char* pName) {
    const fs::path folder = readertest::TempDir() / pName;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A missing file reads as empty text, so a test that expects an empty file has to check separately
// that it exists.
std::string Text(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text is on disk before an
// import starts.
void WriteText(const fs::path& pPath, const std::string& pText) {
    std::ofstream(pPath, std::ios::binary) << pText;
}

// ---- materials

TEST(MediaRecords, AMaterialsClassFollowsItsShadingModel) {
    struct Case {
        const char* mSubClass;
        const char* mShadingModel;  // null: no field
        const FbxClassId* mClass;
        const char* mModelProperty;  // null: the class's own
    };
    // The sub class decides before the field: "Lambert" with the model "phong" gives a lambert.
    // Case does not matter, "BLINN" counts as a phong, and so does a material that states neither
    // text.
    const Case cases[] = {
        {"", nullptr, &FbxSurfacePhong::ClassId, nullptr},
        {"", "BLINN", &FbxSurfacePhong::ClassId, nullptr},
        {"", "phong", &FbxSurfacePhong::ClassId, nullptr},
        {"", "lambert", &FbxSurfaceLambert::ClassId, nullptr},
        {"Lambert", "phong", &FbxSurfaceLambert::ClassId, nullptr},
        // A model no class stands for keeps its name, from either text.
        {"Toon", nullptr, &FbxSurfaceMaterial::ClassId, "Toon"},
        {"", "Toon", &FbxSurfaceMaterial::ClassId, "Toon"},
    };
    for (const bool binary : {true, false}) {
        Read read(readertest::TempDir() / "materials.fbx", binary, [&](FbxFieldContainer& c) {
            int id = 100;
            for (const Case& at : cases) {
                const std::string name = "m" + std::to_string(id);
                WriteObjectRecord(c, "Material", id++, name.c_str(), at.mSubClass,
                                  [&](FbxFieldContainer& b) {
                                      b.WriteIntField("Version", 102);
                                      if (at.mShadingModel) b.WriteStringField("ShadingModel", at.mShadingModel);
                                      b.WriteIntField("MultiLayer", 1);
                                  });
            }
        });
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        // The loop below pairs objects and cases by index, which needs one material for each case.
        ASSERT_EQ(read.mScene->GetSrcObjectCount<FbxSurfaceMaterial>(), int(std::size(cases)));
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case& at = cases[i];
            FbxSurfaceMaterial* material = read.Object<FbxSurfaceMaterial>(i);
            SCOPED_TRACE(i);
            // Compares the exact class: a test with Is would let a phong pass for a lambert.
            EXPECT_EQ(material->GetClassId(), *at.mClass);
            EXPECT_TRUE(material->MultiLayer.Get());
            if (at.mModelProperty) {
                EXPECT_STREQ(material->ShadingModel.Get().Buffer(), at.mModelProperty);
            }
        }
    }
}

// Both rounds write the same two records and differ in the version number alone, so any difference
// in the values read comes from the conversion.
TEST(MediaRecords, LegacyMaterialPropertiesAreConvertedBelowVersion102) {
    for (const int version : {101, 102}) {
        Read read(readertest::TempDir() / "legacy.fbx", true, [&](FbxFieldContainer& c) {
            WriteObjectRecord(c, "Material", 100, "lambert", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", version);
                b.WriteStringField("ShadingModel", "lambert");
                StartBlockField(b, "Properties70");
                StartP(b, "Opacity", "double", "Number", "U");
                b.PutDouble(0.25);
                b.FinishField();
                // In this file "Diffuse" is a legacy name: at version 102 its value does not reach
                // the class's own Diffuse, while "DiffuseFactor" below is read under its own name.
                StartP(b, "Diffuse", "Vector3D", "Vector", "U");
                for (double v : {0.1, 0.2, 0.3}) b.PutDouble(v);
                b.FinishField();
                StartP(b, "DiffuseFactor", "Number", "", "A");
                b.PutDouble(0.5);
                b.FinishField();
                EndBlockField(b);
            });
            WriteObjectRecord(c, "Material", 101, "phong", "", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", version);
                StartBlockField(b, "Properties70");
                StartP(b, "Shininess", "double", "Number", "U");
                b.PutDouble(7.0);
                b.FinishField();
                StartP(b, "Reflectivity", "double", "Number", "U");
                b.PutDouble(0.4);
                b.FinishField();
                EndBlockField(b);
            });
        });
        ASSERT_TRUE(read.mResult.mImported);
        // The cast gives null for a material of another class, which the assertion after it
        // catches before the values are read.
        auto* lambert = FbxCast<FbxSurfaceLambert>(read.Object<FbxSurfaceMaterial>(0));
        auto* phong = FbxCast<FbxSurfacePhong>(read.Object<FbxSurfaceMaterial>(1));
        ASSERT_TRUE(lambert && phong);
        SCOPED_TRACE(version);
        if (version == 101) {
            // Opacity turns into its complement: 1 - 0.25 = 0.75.
            EXPECT_DOUBLE_EQ(lambert->TransparencyFactor.Get(), 0.75);
            EXPECT_DOUBLE_EQ(lambert->Diffuse.Get()[1], 0.2);
            // The stated factor of 0.5 gives way to 1.0, so the converted colour counts in full.
            EXPECT_DOUBLE_EQ(lambert->DiffuseFactor.Get(), 1.0);
            EXPECT_DOUBLE_EQ(phong->Shininess.Get(), 7.0);
            EXPECT_DOUBLE_EQ(phong->ReflectionFactor.Get(), 0.4);
        } else {
            // With no conversion the class's own values stand, 0.0 for the transparency, 0.8 for
            // the diffuse colour and 20 for the shininess; of the stated numbers checked here only
            // the factor 0.5 arrives.
            EXPECT_DOUBLE_EQ(lambert->TransparencyFactor.Get(), 0.0);
            EXPECT_DOUBLE_EQ(lambert->Diffuse.Get()[1], 0.8);
            EXPECT_DOUBLE_EQ(lambert->DiffuseFactor.Get(), 0.5);
            EXPECT_DOUBLE_EQ(phong->Shininess.Get(), 20.0);
        }
        // The legacy properties stay where the file put them.
        EXPECT_TRUE(lambert->FindProperty("Opacity").IsValid());
    }
}

// ---- textures, thumbnails, layered textures

TEST(MediaRecords, TextureFieldsBesideItsProperties) {
    const fs::path folder = Scratch("texture-beside");
    fs::create_directories(folder / "maps");
    // The image exists at the relative name alone, so finding it proves that the relative name was
    // tried.
    WriteText(folder / "maps" / "wood.png", "png");
    // A folder with the name of an image: a mere check for existence would accept it.
    fs::create_directories(folder / "maps" / "folder.png");
    for (const bool binary : {true, false}) {
        Read read(folder / "textures.fbx", binary, [&](FbxFieldContainer& c) {
            WriteObjectRecord(c, "Texture", 100, "t", "", [&](FbxFieldContainer& b) {
                // Both prefixes go, which leaves "wood", and this name replaces the "t" of the
                // record itself.
                b.WriteStringField("TextureName", "Texture::Lib::wood");
                b.WriteStringField("FileName", "/nowhere/wood.png");
                // The backslash has to work as a separator on every platform when the file is
                // looked for, while the stated text is kept as it is.
                b.WriteStringField("RelativeFilename", "maps\\wood.png");
                b.WriteStringField("Media", "Video::Lib::woodclip");
                b.StartField("ModelUVTranslation");
                b.PutDouble(0.25);
                b.PutDouble(0.5);
                b.FinishField();
                b.StartField("ModelUVScaling");
                b.PutDouble(2);
                b.PutDouble(3);
                b.FinishField();
                // Written in lower case on purpose: the alpha source is matched by exact case, so
                // this one reads as none.
                b.WriteStringField("Texture_Alpha_Source", "rgb_intensity");
                b.StartField("Cropping");
                for (int v : {1, 2, 3, 4}) b.PutInt(v);
                b.FinishField();
            });
            WriteObjectRecord(c, "Texture", 101, "u", "", [&](FbxFieldContainer& b) {
                b.WriteStringField("FileName", "/nowhere/folder.png");
                b.WriteStringField("RelativeFilename", "maps/folder.png");
                b.WriteStringField("Texture_Alpha_Source", "Alpha_Black");
            });
        });
        ASSERT_TRUE(read.mResult.mImported);
        FbxFileTexture* wood = read.Object<FbxFileTexture>(0);
        FbxFileTexture* other = read.Object<FbxFileTexture>(1);
        ASSERT_TRUE(wood && other);
        EXPECT_STREQ(wood->GetName(), "wood");
        // The stated absolute name leads nowhere, so the relative name, resolved against the
        // folder of the FBX file, takes its place.
        EXPECT_EQ(fs::path(wood->GetFileName()), folder / "maps" / "wood.png");
        EXPECT_STREQ(wood->GetRelativeFileName(), "maps\\wood.png");
        EXPECT_STREQ(wood->MediaNameRef().Buffer(), "woodclip");
        EXPECT_EQ(wood->UVTranslationData(), FbxVector2(0.25, 0.5));
        EXPECT_EQ(wood->UVScalingData(), FbxVector2(2, 3));
        EXPECT_EQ(wood->GetAlphaSource(), FbxTexture::eNone);
        EXPECT_EQ(wood->GetCroppingLeft(), 1);
        EXPECT_EQ(wood->GetCroppingRight(), 2);
        EXPECT_EQ(wood->GetCroppingTop(), 3);
        EXPECT_EQ(wood->GetCroppingBottom(), 4);
        // A folder at the relative name is no image.
        EXPECT_STREQ(other->GetFileName(), "/nowhere/folder.png");
        EXPECT_EQ(other->GetAlphaSource(), FbxTexture::eBlack);
    }
}

TEST(MediaRecords, ThumbnailPixelsBySizeAndFormat) {
    struct Case {
        // mData is the number of bytes written to the file, which may be fewer than the size and
        // format call for; mExpectedBytes below is the size of the pixel buffer after the read.
        int mFormat, mSize, mWidth, mHeight, mData;
        int mExpectedBytes;
    };
    // Format 1 has four bytes a pixel and format 0 three. In the first case 64 * 64 * 4 = 16384
    // bytes are expected of which the file gives 100, and the rest must be zero. A size of 32 is
    // not taken and leaves no pixels. The custom size gives 10 * 20 * 4 = 800.
    const Case cases[] = {
        {1, 64, 0, 0, 100, 64 * 64 * 4},
        {0, 128, 0, 0, 128 * 128 * 3, 128 * 128 * 3},
        {0, 32, 0, 0, 10, 0},
        // A custom size takes the width and height its own record states.
        {1, -1, 10, 20, 800, 800},
    };
    for (const bool binary : {true, false}) {
        Read read(readertest::TempDir() / "thumbnails.fbx", binary, [&](FbxFieldContainer& c) {
            int id = 100;
            for (const Case& at : cases)
                WriteObjectRecord(c, "Thumbnail", id++, "thumb", "", [&](FbxFieldContainer& b) {
                    b.WriteIntField("Version", 100);
                    b.WriteIntField("Format", at.mFormat);
                    b.WriteIntField("Size", at.mSize);
                    b.WriteIntField("ImageEncoding", 0);
                    std::vector<uint8_t> data(size_t(at.mData));
                    // The pattern runs from 1 to 251 and is never 0, so a byte lost to zero
                    // filling shows. As 251 is not a power of two, data shifted by a row or a
                    // block shows as well.
                    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251 + 1);
                    b.StartField("ImageData");
                    b.PutByteArray(int64_t(data.size()), data.data());
                    b.FinishField();
                    // These properties stand behind "ImageData" in the record, yet the size they
                    // state must already count when the pixels are taken.
                    if (at.mWidth) {
                        StartBlockField(b, "Properties70");
                        StartP(b, "CustomWidth", "int", "Integer", "");
                        b.PutInt(at.mWidth);
                        b.FinishField();
                        StartP(b, "CustomHeight", "int", "Integer", "");
                        b.PutInt(at.mHeight);
                        b.FinishField();
                        EndBlockField(b);
                    }
                });
        });
        ASSERT_TRUE(read.mResult.mImported);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case& at = cases[i];
            SCOPED_TRACE(i);
            FbxThumbnail* thumbnail = read.Object<FbxThumbnail>(i);
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->PixelByteCount(), at.mExpectedBytes);
            const uint8_t* pixels = thumbnail->PixelData();
            for (int b = 0; b < at.mExpectedBytes; ++b) {
                // Bytes past the end of the stated data must be zero, not left as they were in
                // memory.
                const uint8_t expected = b < at.mData ? uint8_t(b % 251 + 1) : 0;
                if (pixels[b] != expected) {
                    ADD_FAILURE() << "byte " << b << " is " << int(pixels[b]);
                    // Stops at the first wrong byte; a shifted image could otherwise report up to
                    // 49152 failures.
                    break;
                }
            }
        }
    }
}

TEST(MediaRecords, LayeredTextureBlendModesAndAlphas) {
    Read read(readertest::TempDir() / "layered.fbx", false, [&](FbxFieldContainer& c) {
        WriteObjectRecord(c, "LayeredTexture", 100, "layers", "", [&](FbxFieldContainer& b) {
            b.WriteIntField("LayeredTexture", 101);
            b.StartField("BlendModes");
            // The mode 3 is valid and 40 is out of range. Of the three alphas below, one is valid,
            // one is negative and one has no layer to go to.
            b.PutInt(3);
            b.PutInt(40);
            b.FinishField();
            b.StartField("Alphas");
            for (double v : {0.5, -1.0, 2.0}) b.PutDouble(v);
            b.FinishField();
        });
    });
    // A warning of the record: the file still reads.
    ASSERT_TRUE(read.mResult.mImported);
    auto* layered = read.Object<FbxLayeredTexture>();
    ASSERT_TRUE(layered);
    // The blend modes set the number of layers: two modes and three alphas give two entries, and
    // the alpha 2.0 is dropped.
    ASSERT_EQ(layered->GetEntryCount(), 2);
    EXPECT_EQ(*layered->EntryAt(0), (FbxLayeredTexture::InputData{3, 0.5}));
    // The unknown mode 40 falls back to normal, and the alpha -1.0 is raised to 0.0.
    EXPECT_EQ(*layered->EntryAt(1), (FbxLayeredTexture::InputData{FbxTexture::eNormal, 0.0}));
}

// ---- the "Embedding" section

void PutFile(FbxFieldContainer& c, const std::string& pName, int pTotal, const std::vector<std::string>& pPieces,
             bool pSubBlock = true, const Body& pConsumers = {}) {
    // Writes one "File" record: its name, then "Content" with the declared total and a sub-block
    // of data pieces, then the consumers if there are some. The total is written as given and not
    // worked out from the pieces, so that a test can make the two disagree.
    StartBlockField(c, "File");
    c.WriteStringField("Filename", pName.c_str());
    c.StartField("Content");
    c.PutInt(pTotal);
    if (pSubBlock) {
        c.StartBlock();
        // With no pieces the sub-block is still written, but has no "BinaryData" field in it.
        if (!pPieces.empty()) {
            c.StartField("BinaryData");
            // Each piece becomes a raw value of its own, and an empty string becomes a value of
            // length zero.
            for (const std::string& piece : pPieces) c.PutRawBytes(piece.data(), int(piece.size()));
            c.FinishField();
        }
        c.FinishBlock();
    }
    c.FinishField();
    if (pConsumers) {
        StartBlockField(c, "Consumers");
        pConsumers(c);
        EndBlockField(c);
    }
    EndBlockField(c);
}

// Gives relative paths, sorted because a directory iterator promises no order. A missing folder
// gives an empty list, so a test can ask without checking first.
std::vector<fs::path> FilesUnder(const fs::path& pFolder) {
    std::vector<fs::path> files;
    if (!fs::exists(pFolder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(pFolder))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(pFolder));
    std::sort(files.begin(), files.end());
    return files;
}

// Every name must end up below the media folder, whatever path it states, and must still be
// extracted and not dropped. The sentinel beside the folder is the target of two of the names and
// would be overwritten if either were followed.
TEST(MediaRecords, EmbeddedFilesStayInsideTheMediaFolder) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const fs::path root = Scratch("embedding");
        const fs::path sentinel = root / "outside.txt";
        WriteText(sentinel, "keep");
        const std::string absoluteName = fs::absolute(sentinel).generic_string();
        struct Case {
            std::string mName;
            // Relative to the media folder.
            fs::path mLandsAt;
        };
        // Roots and drive letters are dropped, and ".." steps are left out instead of being
        // resolved: "sub/../../../x.bin" lands at "sub/x.bin". The Windows device name "CON" gets
        // an underscore in front, the control character and the colon together leave one
        // underscore, and a name of which nothing remains becomes "media".
        const Case cases[] = {
            {"maps/wood.png", "maps/wood.png"},
            {"../outside.txt", "outside.txt"},
            {absoluteName, fs::path(absoluteName).relative_path()},
            {"C:\\Windows\\evil.dll", "Windows/evil.dll"},
            {"sub/../../../x.bin", "sub/x.bin"},
            {"CON", "_CON"},
            {std::string("a\x01:b.bin"), "a_b.bin"},
            {"..", "media"},
        };
        Read read(root / "scene.fbx", binary, [](FbxFieldContainer&) {}, [&](FbxFieldContainer& c) {
            StartBlockField(c, "Embedding");
            for (const Case& at : cases) PutFile(c, at.mName, 4, {"data"});
            EndBlockField(c);
        });
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        // With no folder set in the options, media goes beside the file into a folder with the
        // same stem and the ending .fbm.
        const fs::path media = root / "scene.fbm";
        std::vector<fs::path> expected;
        for (const Case& at : cases) expected.push_back(at.mLandsAt.lexically_normal());
        std::sort(expected.begin(), expected.end());
        // Names that land on one path make one file on disk, so they count once here.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // Compares the whole listing, so that a file too many fails as well as one that is
        // missing.
        EXPECT_EQ(FilesUnder(media), expected);
        for (const fs::path& file : FilesUnder(media)) EXPECT_EQ(Text(media / file), "data") << file;
        // Outside the media folder only what the test made.
        EXPECT_EQ(Text(sentinel), "keep");
        std::vector<fs::path> outside;
        for (const auto& entry : fs::directory_iterator(root)) outside.push_back(entry.path().filename());
        std::sort(outside.begin(), outside.end());
        EXPECT_EQ(outside, (std::vector<fs::path>{"outside.txt", "scene.fbm", "scene.fbx"}));
    }
}

// A clip's or a container's "Content" under a hostile name.
TEST(MediaRecords, ClipAndTemplateContentStaysInsideTheMediaFolder) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const fs::path root = Scratch("content-names");
        const fs::path sentinel = root / "keep.png";
        WriteText(sentinel, "keep");
        // A step out of the folder, the absolute path of a file that exists, and a drive path that
        // ends in a Windows device name.
        const std::string names[] = {"../keep.png", fs::absolute(sentinel).generic_string(), "C:\\x\\..\\NUL.png"};
        Read read(root / "scene.fbx", binary, [&](FbxFieldContainer& c) {
            int id = 100;
            for (const std::string& name : names)
                WriteObjectRecord(c, "Video", id++, "clip", "Clip", [&](FbxFieldContainer& b) {
                    StartBlockField(b, "Properties70");
                    // The "Path" property supplies the name for the clip's content, so this is
                    // where the outside path comes in.
                    StartP(b, "Path", "KString", "XRefUrl", "");
                    b.PutString(name.c_str());
                    b.FinishField();
                    EndBlockField(b);
                    b.StartField("Content");
                    b.PutRawBytes("data", 4);
                    b.FinishField();
                });
            WriteObjectRecord(c, "Container", id++, "box", "", [&](FbxFieldContainer& b) {
                StartBlockField(b, "Properties70");
                // A container takes the name for its content from this property instead. The value
                // mixes both separators, so splitting at one kind alone would leave some of the
                // ".." steps in place.
                StartP(b, "templateName", "KString", "", "");
                b.PutString("../..\\up./../keep");
                b.FinishField();
                EndBlockField(b);
                b.StartField("Content");
                b.PutRawBytes("tmpl", 4);
                b.FinishField();
            });
        });
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        EXPECT_EQ(Text(sentinel), "keep");
        std::vector<fs::path> outside;
        for (const auto& entry : fs::directory_iterator(root)) outside.push_back(entry.path().filename());
        std::sort(outside.begin(), outside.end());
        EXPECT_EQ(outside, (std::vector<fs::path>{"keep.png", "scene.fbm", "scene.fbx"}));
        const std::vector<fs::path> files = FilesUnder(root / "scene.fbm");
        // Three clips and one container make four files. The first two names both end in keep.png,
        // yet neither content may replace the other.
        EXPECT_EQ(files.size(), 4u);
        for (const fs::path& file : files) {
            // The test leaves the landing names open and checks just the number of files and that
            // each holds one of the two contents whole.
            const std::string text = Text(root / "scene.fbm" / file);
            EXPECT_TRUE(text == "data" || text == "tmpl") << file;
        }
    }
}

// The declared total is an upper limit and not a promise: less data is accepted, more is cut off,
// and only a piece that cannot be decoded is an error.
TEST(MediaRecords, EmbeddedContentThatCannotBeDecoded) {
    struct Case {
        const char* mWhat;
        int mTotal;
        std::vector<std::string> mPieces;
        bool mSubBlock;
        const char* mFileText;  // null: no file
        const char* mError;     // null: none
    };
    // Against a total of 10, the pieces give 3 + 3 = 6 bytes, which are written as they are.
    // Against a total of 4, "abc" goes in whole and one byte of "def" follows. An empty piece is
    // an error and leaves no file behind. A total of 0 makes an empty file, and without a
    // sub-block no file is made at all.
    const Case cases[] = {
        {"shorter than declared", 10, {"abc", "def"}, true, "abcdef", nullptr},
        {"cut at the total", 4, {"abc", "def"}, true, "abcd", nullptr},
        {"an empty piece", 10, {"abc", ""}, true, nullptr, "Error decoding binary data chunk. The file may be corrupted."},
        {"nothing declared", 0, {}, true, "", nullptr},
        {"no sub-block", 4, {}, false, nullptr, nullptr},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mWhat);
        const fs::path root = Scratch("embedding-broken");
        Read read(root / "scene.fbx", true, [](FbxFieldContainer&) {}, [&](FbxFieldContainer& c) {
            StartBlockField(c, "Embedding");
            PutFile(c, "file.bin", at.mTotal, at.mPieces, at.mSubBlock);
            EndBlockField(c);
        });
        const fs::path target = root / "scene.fbm" / "file.bin";
        // Checked apart from the text, because Text gives the same empty string for an empty file
        // and for a missing one.
        EXPECT_EQ(fs::exists(target), at.mFileText != nullptr);
        if (at.mFileText) {
            EXPECT_EQ(Text(target), at.mFileText);
        }
        // The status is compared just for the case that names an error; for the others the file on
        // disk decides.
        if (at.mError) {
            EXPECT_STREQ(read.mResult.mStatus.GetErrorString(), at.mError);
        }
    }
}

// After a failed decode the reader removes the partial file, but here the file was there before
// the import. The empty second piece makes the decode fail after two bytes. What is checked is
// that the file still exists, not that it still holds "before".
TEST(MediaRecords, AFailedDecodeTakesNoFileItDidNotMake) {
    const fs::path root = Scratch("embedding-keep");
    const fs::path media = root / "scene.fbm";
    fs::create_directories(media);
    WriteText(media / "present.bin", "before");
    Read read(root / "scene.fbx", true, [](FbxFieldContainer&) {}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "Embedding");
        PutFile(c, "present.bin", 10, {"ab", ""});
        EndBlockField(c);
    });
    EXPECT_TRUE(fs::exists(media / "present.bin"));
}

// A consumer names an object id, a property and an index into the list the property holds; the
// entry at that index is replaced by the name of the embedded file.
TEST(MediaRecords, ConsumersPointPropertiesAtTheEmbeddedName) {
    const fs::path root = Scratch("embedding-consumers");
    Read read(
        root / "scene.fbx", true,
        [](FbxFieldContainer& c) {
            WriteObjectRecord(c, "Texture", 100, "t", "", [](FbxFieldContainer& b) {
                StartBlockField(b, "Properties70");
                StartP(b, "Maps", "KString", "", "U");
                // The bar separates the names. The empty entry between the two bars does not
                // count, so second.png has index 1.
                b.PutString("first.png||second.png");
                b.FinishField();
                EndBlockField(b);
            });
        },
        [](FbxFieldContainer& c) {
            StartBlockField(c, "Embedding");
            PutFile(c, "maps/new.png", 3, {"png"}, true, [](FbxFieldContainer& b) {
                b.StartField("Consumer");
                // The id of the texture written above, which is how the consumer finds its object.
                b.PutLong(100);
                b.PutString("Maps");
                b.PutInt(1);
                b.FinishField();
                b.StartField("Consumer");
                // Points at a property that the file does not state; the import still has to
                // succeed and the first consumer to take effect.
                b.PutLong(0);
                b.PutString("Nowhere");
                b.PutInt(0);
                b.FinishField();
            });
            EndBlockField(c);
        });
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    FbxFileTexture* texture = read.Object<FbxFileTexture>();
    ASSERT_TRUE(texture);
    FbxString maps;
    texture->FindProperty("Maps").Get(&maps, eFbxString);
    // Index 1 was second.png and is replaced, and the list is put together again with single bars.
    // The property gets the name as the record states it, not the path of the extracted file.
    EXPECT_STREQ(maps.Buffer(), "first.png|maps/new.png");
    EXPECT_EQ(Text(root / "scene.fbm" / "maps" / "new.png"), "png");
}

// The status already holds a warning when the "Embedding" section is reached. Taking it for a
// failure of the section would stop the extraction, so two files are written to show that neither
// the first nor the one after it is lost.
TEST(MediaRecords, AnEarlierWarningDoesNotFailTheEmbeddedFiles) {
    const fs::path root = Scratch("embedding-warning");
    Read read(
        root / "scene.fbx", true,
        [](FbxFieldContainer& c) {
            // More alphas than layers: a warning of the read.
            WriteObjectRecord(c, "LayeredTexture", 100, "layers", "", [](FbxFieldContainer& b) {
                b.StartField("Alphas");
                b.PutDouble(0.5);
                b.FinishField();
            });
        },
        [](FbxFieldContainer& c) {
            StartBlockField(c, "Embedding");
            PutFile(c, "a.bin", 1, {"a"});
            PutFile(c, "b.bin", 1, {"b"});
            EndBlockField(c);
        });
    // A warning alone leaves the import successful.
    EXPECT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    EXPECT_EQ(Text(root / "scene.fbm" / "a.bin"), "a");
    EXPECT_EQ(Text(root / "scene.fbm" / "b.bin"), "b");
}

TEST(MediaRecords, WithExtractionOffNoMediaFolderIsMade) {
    const fs::path root = Scratch("embedding-off");
    readertest::FileForm form;
    // Written directly and not through Read, which imports in its constructor and leaves no moment
    // to change the option first.
    readertest::WriteFbx(root / "scene.fbx", form, [](FbxFieldContainer& c) {
        StartBlockField(c, "Embedding");
        PutFile(c, "a.bin", 1, {"a"});
        EndBlockField(c);
    });
    readertest::KitSession session;
    // Fills in the import options first, so that the one changed below exists when it is looked
    // up.
    FillFbxImportOptions(*session.Settings());
    // A path that matches no option would make the rest of the test meaningless, so it ends here
    // if the lookup fails.
    ASSERT_TRUE(session.Settings()->FindOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData"));
    session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    EXPECT_TRUE(session.Import(root / "scene.fbx", scene).mImported);
    // Not even an empty folder may be left, so the folder must not be made before the option is
    // looked at.
    EXPECT_FALSE(fs::exists(root / "scene.fbm"));
}

// ---- sinks

TEST(MediaRecords, BlobSinkTakesNoMoreThanReserved) {
    // Reserving nothing is valid and gives a sink that accepts empty pieces and refuses the first
    // real byte.
    FbxBlobChunkSink empty;
    EXPECT_TRUE(empty.Reserve(0));
    EXPECT_TRUE(empty.Append("", 0));
    EXPECT_FALSE(empty.Append("x", 1));
    FbxBlobChunkSink sink;
    // A negative size is refused, and the same sink can still be reserved properly afterwards.
    EXPECT_FALSE(sink.Reserve(-1));
    ASSERT_TRUE(sink.Reserve(5));
    EXPECT_TRUE(sink.Append("abc", 3));
    // 3 + 2 bytes fill the 5 reserved, so the next byte is refused and leaves the data as it was.
    EXPECT_TRUE(sink.Append("de", 2));
    EXPECT_FALSE(sink.Append("f", 1));
    EXPECT_EQ(std::string(sink.Data().begin(), sink.Data().end()), "abcde");
}

// Reserve opens the file and makes the folders above it; until then Append has nowhere to write
// and refuses.
TEST(MediaRecords, FileSinkMakesItsFoldersAndReopens) {
    const fs::path root = Scratch("file-sink");
    const fs::path target = root / "a" / "b" / "c.bin";
    FbxFileChunkSink sink(target.string().c_str());
    EXPECT_FALSE(sink.Append("x", 1));
    // Unlike in the blob sink, the reserved size is no limit here: 0 is reserved and five bytes
    // are accepted.
    ASSERT_TRUE(sink.Reserve(0));
    EXPECT_TRUE(sink.CreatedFile());
    EXPECT_TRUE(sink.Append("first", 5));
    // A second Reserve starts the file over, which is why "second" stands alone at the end and not
    // behind "first".
    ASSERT_TRUE(sink.Reserve(0));
    // The file was already there at this Reserve, so the sink did not make it this time, although
    // the first call did.
    EXPECT_FALSE(sink.CreatedFile());
    EXPECT_TRUE(sink.Append("second", 6));
    // Closed before the file is read back, so that bytes still in the stream's buffer reach the
    // disk.
    sink.Close();
    EXPECT_EQ(Text(target), "second");
    // A plain file stands where the sink needs a folder, so the folder cannot be made; Reserve
    // reports that, and Append goes on refusing.
    WriteText(root / "plain", "file");
    FbxFileChunkSink blocked((root / "plain" / "x.bin").string().c_str());
    EXPECT_FALSE(blocked.Reserve(0));
    EXPECT_FALSE(blocked.Append("x", 1));
}

}  // namespace

// Materials, file textures, media clips and skins of FBX 5 files: the
// older layout's material and texture blocks with their gates and name
// tables, the values a material is written with, the clips that name the
// media files (first of a name wins, unique names on writing, hostile
// names never looked up) and the clusters of "Link" fields.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "Fbx5Fixture.h"
#include "SharedInputs.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "PeerTool.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/FbxShadingFieldsV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/fbx6/FbxDeformerFields.h"
#include "fbxformat/fbx6/FbxShadingFields.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/core/FbxManager.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;
using namespace fbxshadingv5;

namespace {

using Body = std::function<void(FbxFieldContainer&)>;

// The header of an ASCII FBX 5 file of the given version.
std::string AsciiHeader(int pVersion) {
    // The version digits are cut out by integer arithmetic: 5800 gives 5 and 800 / 100 = 8, so the
    // comment line reads "FBX 5.8.0", while 2000 gives "2.0.0". The FBXVersion field carries the
    // whole number, which WithFixture compares with the version the container reports.
    return "; FBX " + std::to_string(pVersion / 1000) + "." + std::to_string(pVersion % 1000 / 100) +
           ".0 project file\nFBXHeaderExtension:  {\n FBXHeaderVersion: 1003\n FBXVersion: " +
           std::to_string(pVersion) + "\n}\n";
}

// A small ASCII file of the given version holding pText after its header,
// opened on its main section for pRead.
void WithFixture(const std::string& pName, int pVersion, const std::string& pText, const Body& pRead) {
    // pName may carry a folder, as in "clips/scene.fbx". The folder matters to tests of relative
    // names, since those are resolved against the place of the file read.
    const fs::path path = readertest::TempDir() / pName;
    fs::create_directories(path.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the container opens it. A named stream could leave the text in its buffer at
    // that point.
    std::ofstream(path) << AsciiHeader(pVersion) << pText;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // A failed ASSERT returns from this helper alone: pRead is then skipped and the test marked as
    // failed, but the caller's own code after WithFixture still runs.
    ASSERT_TRUE(c.OpenFile(path.string().c_str())) << status.GetErrorString();
    // The material reader depends on the section version, so a header read wrongly would show up
    // later as odd values. This stops the run before pRead in that case.
    ASSERT_EQ(c.GetSectionVersion(), pVersion);
    // An ASSERT inside pRead leaves just that function, so control comes back here and the file is
    // closed all the same.
    pRead(c);
    c.CloseFile();
}


// GoogleTest builds a new fixture object for every test, so each one gets its own manager. Objects
// created with mManager go with it in the destructor, which is why the tests do not destroy their
// materials and textures.
class Fbx5Shading : public ::testing::Test {
protected:
    FbxManager* mManager = FbxManager::Create();
    ~Fbx5Shading() override { mManager->Destroy(); }
};

// Reading and writing are checked by separate tables because they are not mirror images at the
// edges: an unknown mapping name reads as 0, the code of "None", while an unknown mapping code is
// written as "UV".
TEST(Fbx5TextureNames, ExactNamesReadAndEveryCodeWrites) {
    // A function pointer in each row lets one loop serve all three name tables.
    struct Row {
        int (*mRead)(const char*);
        const char* mName;
        int mCode;
    };
    // Besides the exact names, the rows hold the fallback to 0: wrong case ("uv", "z"), an empty
    // name, a null pointer, and "SphericalReflectionMap", whose spelling with "ct" differs from
    // the known "SphericalReflexionMap" by that one letter pair.
    const Row reads[] = {
        {MappingTypeFromName, "None", 0},        {MappingTypeFromName, "Planar", 1},
        {MappingTypeFromName, "Spherical", 2},   {MappingTypeFromName, "Cylindrical", 3},
        {MappingTypeFromName, "Box", 4},         {MappingTypeFromName, "Face", 5},
        {MappingTypeFromName, "UV", 6},          {MappingTypeFromName, "Environment", 7},
        {MappingTypeFromName, "uv", 0},          {MappingTypeFromName, "", 0},
        {MappingTypeFromName, nullptr, 0},       {PlanarNormalFromName, "X", 0},
        {PlanarNormalFromName, "Y", 1},          {PlanarNormalFromName, "Z", 2},
        {PlanarNormalFromName, "z", 0},          {TextureUseFromName, "Standard", 0},
        {TextureUseFromName, "ShadowMap", 1},    {TextureUseFromName, "LightMap", 2},
        {TextureUseFromName, "SphericalReflexionMap", 3}, {TextureUseFromName, "SphereReflexionMap", 4},
        {TextureUseFromName, "BumpNormalMap", 5}, {TextureUseFromName, "SphericalReflectionMap", 0},
    };
    for (const Row& row : reads) EXPECT_EQ(row.mRead(row.mName), row.mCode) << (row.mName ? row.mName : "(none)");

    struct Written {
        const char* (*mWrite)(int);
        int mCode;
        const char* mName;
    };
    // Codes on both sides of the range are tried. 8 and -1 give "UV" for the mapping type, 3 gives
    // "X" for the planar normal, and 6 and -3 give "Standard" for the texture use, so a bad code
    // still writes a valid name.
    const Written writes[] = {
        {MappingTypeName, 4, "Box"}, {MappingTypeName, 0, "None"}, {MappingTypeName, 8, "UV"},
        {MappingTypeName, -1, "UV"}, {PlanarNormalName, 2, "Z"},   {PlanarNormalName, 3, "X"},
        {TextureUseName, 5, "BumpNormalMap"}, {TextureUseName, 6, "Standard"}, {TextureUseName, -3, "Standard"},
    };
    // The writers return C strings, so the text is compared; EXPECT_EQ would compare the pointers.
    for (const Written& row : writes) EXPECT_STREQ(row.mWrite(row.mCode), row.mName) << row.mCode;
}

// The gates of an older-layout material: the shininess scale of early
// sections, alpha into transparency, reflectivity with a white colour.
TEST_F(Fbx5Shading, OlderLayoutMaterialGates) {
    // mShininess is what the file states and mExpectedShininess what the material must hold after
    // reading.
    struct Row {
        int mVersion;
        double mShininess;
        double mExpectedShininess;
    };
    // The same stated value, 128, is read from two versions. The 2000 section brings it down to
    // 100, the 5000 section leaves it alone, so the two rows stand on either side of the version
    // gate.
    for (const Row& row : {Row{2000, 128.0, 100.0}, Row{5000, 128.0, 128.0}}) {
        // The version is part of the file name, so the two cases write separate files in the
        // temporary folder.
        WithFixture("material_" + std::to_string(row.mVersion) + ".fbx", row.mVersion,
                    "Material: \"Material::Wood\" {\n ShadingModel: \"PHONG\"\n Ambient: 0.1,0.2,0.3\n"
                    " Diffuse: 0.4,0.5,0.6\n Emissive: 0.7,0.8,0.9\n Shininess: " +
                        std::to_string(row.mShininess) + "\n Reflectivity: 0.5\n Alpha: 0.25\n}\n",
                    [&](FbxFieldContainer& c) {
                        FbxSurfacePhong* material = FbxSurfacePhong::Create(mManager, "Wood");
                        // Both factors start at 0.5 as markers. The file states Ambient but no
                        // Specular, so after reading the first must have been reset to 1 and the
                        // second must be untouched.
                        material->AmbientFactor.Set(0.5);
                        material->SpecularFactor.Set(0.5);
                        // FindField must come first, as EnterBlock opens the block of the field
                        // just found. ReadOldLayoutMaterial works on the fields of an open block,
                        // and the ExitBlock after it closes what was entered here.
                        ASSERT_TRUE(c.FindField("Material") && c.EnterBlock());
                        ReadOldLayoutMaterial(c, *material);
                        c.ExitBlock();
                        // The file states "PHONG", so this holds the reader to turning the shading
                        // model into lower case.
                        EXPECT_EQ(material->ShadingModel.Get(), FbxString("phong"));
                        EXPECT_EQ(material->Ambient.Get(), FbxDouble3(0.1, 0.2, 0.3));
                        // A stated colour is taken as the final one: the factor goes from 0.5 to
                        // 1, otherwise the material would end up with half the ambient colour of
                        // the file.
                        EXPECT_EQ(material->AmbientFactor.Get(), 1.0);
                        EXPECT_EQ(material->Diffuse.Get(), FbxDouble3(0.4, 0.5, 0.6));
                        EXPECT_EQ(material->Emissive.Get(), FbxDouble3(0.7, 0.8, 0.9));
                        // No "Specular" field: its factor stays.
                        EXPECT_EQ(material->SpecularFactor.Get(), 0.5);
                        // This value goes through arithmetic in the 2000 case, so it is compared
                        // within a few units of rounding rather than exactly.
                        EXPECT_DOUBLE_EQ(material->Shininess.Get(), row.mExpectedShininess) << row.mVersion;
                        // Reflectivity is a single number in this layout. It goes into the factor
                        // and the colour becomes white, so colour times factor gives back the
                        // stated 0.5.
                        EXPECT_EQ(material->ReflectionFactor.Get(), 0.5);
                        EXPECT_EQ(material->Reflection.Get(), FbxDouble3(1, 1, 1));
                        // The file states opacity and the material keeps transparency: Alpha 0.25
                        // becomes 1 - 0.25 = 0.75, with a white colour so that the factor alone
                        // decides.
                        EXPECT_EQ(material->TransparencyFactor.Get(), 0.75);
                        EXPECT_EQ(material->TransparentColor.Get(), FbxDouble3(1, 1, 1));
                    });
    }
}

// Each field gets a value different from its neighbours where it can, so that swapped components
// or swapped fields would fail the comparison.
TEST_F(Fbx5Shading, OlderLayoutTextureFields) {
    WithFixture("texture.fbx", 5000,
                "Texture: \"Texture::Bark\" {\n"
                " Media: \"Video::bark\"\n Translation: 0.5,0.25\n Rotation: 10,20,30\n Scaling: 2,3\n"
                " TextureAlpha: 1.5\n ModelUVTranslation: 0.125,0.375\n ModelUVScaling: 4,5\n"
                " Texture_Alpha_Source: \"Alpha_Black\"\n Cropping: 1,2,3,4\n Texture_Mapping_Type: \"Box\"\n"
                " Texture_Planar_Mapping_Normal: \"Z\"\n SwapUV: 1\n MaterialMode: 1\n TextureUse: \"LightMap\"\n"
                " WrapU: 1\n WrapV: 0\n BlendMode: 3\n}\n",
                [&](FbxFieldContainer& c) {
                    FbxFileTexture* texture = FbxFileTexture::Create(mManager, "Bark");
                    // The file gives two numbers each for Translation and Scaling. The marker 9 in
                    // the third component shows whether the reader fills it in or leaves the old
                    // value behind.
                    texture->Translation.Set(FbxDouble3(9, 9, 9));
                    texture->Scaling.Set(FbxDouble3(9, 9, 9));
                    ASSERT_TRUE(c.FindField("Texture") && c.EnterBlock());
                    ReadOldLayoutTexture(c, *texture);
                    c.ExitBlock();
                    // The "Video::" prefix is cut, leaving the bare clip name by which a texture
                    // refers to its media.
                    EXPECT_EQ(texture->MediaNameRef(), FbxString("bark"));
                    // The missing third number becomes 0, the neutral value of a translation, in
                    // place of the marker 9.
                    EXPECT_EQ(texture->Translation.Get(), FbxDouble3(0.5, 0.25, 0));
                    EXPECT_EQ(texture->Rotation.Get(), FbxDouble3(10, 20, 30));
                    // For a scaling the neutral third number is 1; a 0 here would flatten the
                    // texture's transform.
                    EXPECT_EQ(texture->Scaling.Get(), FbxDouble3(2, 3, 1));
                    // The file states 1.5, which is above the range of an alpha, and the reader
                    // brings it down to 1.
                    EXPECT_EQ(texture->GetDefaultAlpha(), 1.0);
                    // The ModelUV fields have a pair of storage places of their own, apart from
                    // the Translation and Scaling properties, so (0.125, 0.375) must not be mixed
                    // with the (0.5, 0.25) checked above.
                    EXPECT_EQ(texture->UVTranslationData()[0], 0.125);
                    EXPECT_EQ(texture->UVTranslationData()[1], 0.375);
                    EXPECT_EQ(texture->UVScalingData()[0], 4);
                    EXPECT_EQ(texture->UVScalingData()[1], 5);
                    EXPECT_EQ(texture->GetAlphaSource(), FbxTexture::eBlack);
                    // The four cropping numbers 1,2,3,4 stand in the order left, right, top,
                    // bottom. Being all different, they fail if the reader takes another order.
                    EXPECT_EQ(texture->GetCroppingLeft(), 1);
                    EXPECT_EQ(texture->GetCroppingRight(), 2);
                    EXPECT_EQ(texture->GetCroppingTop(), 3);
                    EXPECT_EQ(texture->GetCroppingBottom(), 4);
                    EXPECT_EQ(texture->GetMappingType(), FbxTexture::eBox);
                    EXPECT_EQ(texture->GetPlanarMappingNormal(), FbxTexture::ePlanarNormalZ);
                    EXPECT_TRUE(texture->GetSwapUV());
                    EXPECT_EQ(texture->GetMaterialUse(), FbxFileTexture::eDefaultMaterial);
                    EXPECT_EQ(texture->GetTextureUse(), FbxTexture::eLightMap);
                    // A WrapU of 1 means clamping and a WrapV of 0 repeating; giving the two
                    // directions different values also shows that they are not swapped.
                    EXPECT_EQ(texture->GetWrapModeU(), FbxTexture::eClamp);
                    EXPECT_EQ(texture->GetWrapModeV(), FbxTexture::eRepeat);
                    EXPECT_EQ(texture->GetBlendMode(), FbxTexture::eModulate2);
                });
}

// The value table of written materials, by class; a plain material gives
// its values through properties of the colour names, each one optional.
TEST_F(Fbx5Shading, MaterialValuesOfEveryClass) {
    // Each written colour is the colour times its factor, so the numbers are chosen to make the
    // products easy to follow: ambient 0.2 * 0.5 = 0.1, specular 1 * 0.25 = 0.25.
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(mManager, "phong");
    phong->Ambient.Set(FbxDouble3(0.2, 0.4, 0.6)), phong->AmbientFactor.Set(0.5);
    // A factor above 1 is not cut: (1, 0.5, 0.25) times 2 is expected as (2, 1, 0.5) in the rows
    // below.
    phong->Diffuse.Set(FbxDouble3(1, 0.5, 0.25)), phong->DiffuseFactor.Set(2);
    phong->Specular.Set(FbxDouble3(1, 1, 1)), phong->SpecularFactor.Set(0.25);
    phong->Emissive.Set(FbxDouble3(0.5, 0, 0)), phong->EmissiveFactor.Set(1);
    phong->Shininess.Set(12), phong->ReflectionFactor.Set(0.375);
    // Opacity is what remains after transparency: 1 - 0.5 * 0.5 = 0.75, the mAlpha of the first
    // row.
    phong->TransparentColor.Set(FbxDouble3(0.5, 0.5, 0.5)), phong->TransparencyFactor.Set(0.5);
    phong->ShadingModel.Set("Phong");

    // The ambient colour is left at the class default, which the table expects as 0.2 in each
    // channel. Specular, shininess and reflectivity belong to the Phong class and come out as 0
    // for this one.
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(mManager, "lambert");
    lambert->Diffuse.Set(FbxDouble3(0.5, 0.5, 0.5)), lambert->DiffuseFactor.Set(1);
    // With white as the colour the factor alone counts: 1 - 1 * 0.25 = 0.75.
    lambert->TransparentColor.Set(FbxDouble3(1, 1, 1)), lambert->TransparencyFactor.Set(0.25);

    // Plain materials: only the properties they are given.
    auto plain = [&](const char* pName, const std::function<void(FbxSurfaceMaterial&)>& pFill) {
        // The base class is created directly, so the material has none of the colour properties of
        // the Lambert and Phong classes until pFill adds them.
        FbxSurfaceMaterial* material = FbxSurfaceMaterial::Create(mManager, pName);
        pFill(*material);
        return material;
    };
    auto addColour = [](FbxSurfaceMaterial& m, const char* pName, FbxDouble3 pValue) {
        // The property is made on the material under the given name, and ComputeMaterialValues has
        // to find it by that name. The value is passed by address together with its type tag,
        // which must match the data type the property was created with.
        FbxProperty::Create(&m, FbxDouble3DT, pName, "", false).Set(&pValue, eFbxDouble3);
    };
    auto addNumber = [](FbxSurfaceMaterial& m, const char* pName, double pValue) {
        FbxProperty::Create(&m, FbxDoubleDT, pName, "", false).Set(&pValue, eFbxDouble);
    };
    // A mix of complete and partial pairs: diffuse is 0.5 * 0.5 = 0.25, opacity 1 - 0.25 * 0.5 =
    // 0.875, and the ambient colour, having no factor property, is taken whole.
    FbxSurfaceMaterial* both = plain("both", [&](FbxSurfaceMaterial& m) {
        addColour(m, "AmbientColor", FbxDouble3(1, 1, 1));
        addColour(m, "DiffuseColor", FbxDouble3(0.5, 0.5, 0.5)), addNumber(m, "DiffuseFactor", 0.5);
        addColour(m, "TransparentColor", FbxDouble3(0.25, 0.25, 0.25)), addNumber(m, "TransparencyFactor", 0.5);
        addNumber(m, "ShininessExponent", 7), addNumber(m, "ReflectionFactor", 0.125);
    });
    // A transparency factor without a colour counts as if the colour were white, so the opacity is
    // 1 - 0.25 = 0.75.
    FbxSurfaceMaterial* factorOnly =
        plain("factor", [&](FbxSurfaceMaterial& m) { addNumber(m, "TransparencyFactor", 0.25); });
    // The reverse case: a colour without a factor counts with factor 1, so the opacity is 1 - 0.5
    // = 0.5.
    FbxSurfaceMaterial* colourOnly =
        plain("colour", [&](FbxSurfaceMaterial& m) { addColour(m, "TransparentColor", FbxDouble3(0.5, 0.5, 0.5)); });
    // With no properties at all the colours and numbers fall to 0, but the opacity must be 1, or
    // an empty material would be written as invisible.
    FbxSurfaceMaterial* bare = plain("bare", [](FbxSurfaceMaterial&) {});

    // The expected values are final ones, after the factors are multiplied in, in the form
    // ComputeMaterialValues returns them.
    struct Row {
        FbxSurfaceMaterial* mMaterial;
        FbxDouble3 mAmbient, mDiffuse, mSpecular, mEmissive;
        double mShininess, mAlpha, mReflectivity;
    };
    const Row rows[] = {
        {phong, {0.1, 0.2, 0.3}, {2, 1, 0.5}, {0.25, 0.25, 0.25}, {0.5, 0, 0}, 12, 0.75, 0.375},
        {lambert, {0.2, 0.2, 0.2}, {0.5, 0.5, 0.5}, {0, 0, 0}, {0, 0, 0}, 0, 0.75, 0},
        {both, {1, 1, 1}, {0.25, 0.25, 0.25}, {0, 0, 0}, {0, 0, 0}, 7, 0.875, 0.125},
        {factorOnly, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0.75, 0},
        {colourOnly, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0.5, 0},
        {bare, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 1, 0},
    };
    for (const Row& row : rows) {
        const FbxWriterV5::MaterialValues values = FbxWriterV5::ComputeMaterialValues(*row.mMaterial);
        const std::string name = row.mMaterial->GetName();
        for (int i = 0; i < 3; ++i) {
            // Products such as 0.6 * 0.5 need not be exact in binary, hence the comparison within
            // a few rounding units. The material's name tells the rows apart when one fails.
            EXPECT_DOUBLE_EQ(values.mAmbient[i], row.mAmbient[i]) << name;
            EXPECT_DOUBLE_EQ(values.mDiffuse[i], row.mDiffuse[i]) << name;
            EXPECT_DOUBLE_EQ(values.mSpecular[i], row.mSpecular[i]) << name;
            EXPECT_DOUBLE_EQ(values.mEmissive[i], row.mEmissive[i]) << name;
        }
        EXPECT_DOUBLE_EQ(values.mShininess, row.mShininess) << name;
        EXPECT_DOUBLE_EQ(values.mAlpha, row.mAlpha) << name;
        EXPECT_DOUBLE_EQ(values.mReflectivity, row.mReflectivity) << name;
    }
    // On the way out the shading model keeps the case it was set with, unlike
    // ReadOldLayoutMaterial, which lowers it.
    EXPECT_EQ(FbxWriterV5::ComputeMaterialValues(*phong).mShadingModel, FbxString("Phong"));
}

// Add returns the clip name for a path: a new unique one for a new file, the earlier one for a
// file already in the list. The calls build on each other, so their order decides the numbers in
// the names.
TEST(Fbx5Clips, NamesAreUniqueAndPathsShareTheirClip) {
    ClipList clips;
    EXPECT_EQ(clips.Add("/maps/a/wood.png", false), FbxString("wood"));
    EXPECT_EQ(clips.Add("/maps/b/wood.png", false), FbxString("wood1"));
    // The "./" step is dropped before paths are compared, so this is the first file again: it gets
    // "wood" back and adds no clip.
    EXPECT_EQ(clips.Add("/maps/a/./wood.png", false), FbxString("wood"));
    // The extension is not part of this kind of name, so a .jpg still collides with the two .png
    // files and takes the next number, 2.
    EXPECT_EQ(clips.Add("/maps/c/wood.jpg", false), FbxString("wood2"));
    // The second argument asks for the extension to stay in the name, the form that camera
    // backgrounds use.
    EXPECT_EQ(clips.Add("/sky/sky.jpg", true), FbxString("sky.jpg"));
    // An empty path and, on the next line, a path that ends in a slash have no file name. Both
    // return an empty name and leave the list as it is.
    EXPECT_EQ(clips.Add("", false), FbxString(""));
    EXPECT_EQ(clips.Add("/maps/", false), FbxString(""));
    // Seven calls leave four clips: wood, wood1, wood2 and sky.jpg. The index passed to PathAt
    // follows the order in which they were added, starting at 0.
    ASSERT_EQ(clips.Count(), 4);
    EXPECT_EQ(clips.PathAt(1), FbxString("/maps/b/wood.png"));
}

// Paths the library looked up, as told by the probe observer. The observers are lambdas without
// captures, so they need a global to write to. Entries add up across tests in one process, which
// is why ClipsPointTexturesAtTheirFiles clears the list before each import.
std::vector<std::string> gProbes;

// A clip's file: the first of its names that exists beside the file read;
// share and device names are never looked up, nor taken as relative names.
TEST(Fbx5Clips, FileNamesResolveBesideTheFileOnly) {
    const fs::path folder = readertest::TempDir() / "clips";
    fs::create_directories(folder / "maps");
    std::ofstream(folder / "maps" / "here.png") << "x";
    const std::string here = (folder / "maps" / "here.png").string();
    const std::string missing = (folder / "maps" / "gone.png").string();
    // The scene file lies in the same "clips" folder as maps, so "maps/here.png" is a valid name
    // relative to it. Its body is empty because only the place of the file matters here.
    WithFixture("clips/scene.fbx", 5000, "",
                [&](FbxFieldContainer& c) {
                    // The two names a clip states and the file name expected from them; an empty
                    // string means that the clip states no such name, or that nothing usable is
                    // left.
                    struct Row {
                        std::string mFile, mRelative, mExpected;
                    };
                    // An existing stated file wins, then an existing relative one. If neither
                    // exists the stated name stays, or without one the relative name joined to the
                    // folder. A share name given as the file is handed back unchanged, while a
                    // share or device name given as the relative one yields nothing.
                    const Row rows[] = {
                        {here, "maps/gone.png", here},
                        {missing, "maps/here.png", here},
                        {missing, "maps/other.png", missing},
                        {"", "maps/other.png", (folder / "maps" / "other.png").string()},
                        {"", "", ""},
                        {"maps/here.png", "", here},
                        {"", "//server/share/here.png", ""},
                        {"//server/share/here.png", "maps/gone.png", "//server/share/here.png"},
                        {"", "/dev/zero", ""},
                    };
                    // The observer is set only around the calls under test and taken off
                    // afterwards, so that lookups made by other tests do not reach gProbes through
                    // it.
                    FbxSetMediaProbeObserver([](const char* pPath) { gProbes.push_back(pPath); });
                    for (const Row& row : rows)
                        EXPECT_EQ(std::string(ResolveClipFileName(c, row.mFile.c_str(), row.mRelative.c_str()).Buffer()),
                                  row.mExpected)
                            << row.mFile << " | " << row.mRelative;
                    FbxSetMediaProbeObserver(nullptr);
                });
    // rfind with position 0 can match at the very start alone, so these are "does not begin with"
    // checks that do not search the rest of the path.
    for (const std::string& probe : gProbes) {
        EXPECT_NE(probe.rfind("//", 0), 0u) << probe;
        EXPECT_NE(probe.rfind("/dev/", 0), 0u) << probe;
    }
}

// The "Link" fields of the corpus skin, read as FBX 5 clusters: bare bone
// names, weights that add up to 1 at every point they reach, and the whole
// product of the two stated matrices as the cluster's transform.
TEST(Fbx5Links, CorpusSkinClustersTakeTheWholeProduct) {
    const fs::path file = sharedinputs::CorpusFile("b_skin_5000_binary.fbx");
    ASSERT_TRUE(sharedinputs::Present(file));
    FbxManager* manager = FbxManager::Create();
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    ASSERT_TRUE(c.OpenFile(file.string().c_str())) << status.GetErrorString();
    bool found = false;
    // The loop ends at the first model that matches. The count is taken once, before any block is
    // entered, since inside a model's block it would count other fields.
    for (int m = 0, models = c.CountFieldOccurrences("Model"); m < models && !found; ++m) {
        ASSERT_TRUE(c.FindFieldOccurrence("Model", m));
        // NextString takes the model's name from the field and the prefix is cut before comparing.
        // EnterBlock stands second so that a block is entered for the matching model alone, which
        // keeps it paired with the ExitBlock below.
        if (FbxObject::StripPrefixCopy(c.NextString()) == FbxString("Box01") && c.EnterBlock()) {
            found = true;
            std::vector<std::string> names;
            // Sum of weights per control point, gathered over all links, since one point may be
            // moved by several bones.
            std::map<int, double> sums;
            for (int l = 0, links = c.CountFieldOccurrences("Link"); l < links; ++l) {
                ASSERT_TRUE(c.FindFieldOccurrence("Link", l));
                // The stated matrices first, through a second look at the block.
                double transform[16] = {}, link[16] = {};
                // The block is entered and left again so that the field is back in the state in
                // which ReadLinkClusterFields expects it: found, with its block not yet entered.
                ASSERT_TRUE(c.EnterBlock());
                c.ReadDoublesField("Transform", transform, nullptr, 16);
                c.ReadDoublesField("TransformLink", link, nullptr, 16);
                c.ExitBlock();
                FbxCluster* cluster = FbxCluster::Create(manager, "");
                // eFull asks for all sixteen entries of the product, which is what the expected
                // matrix below is computed from; eAffine would drop the last column's share.
                fbxdeformerfields::ReadLinkClusterFields(c, *cluster, status, fbxdeformerfields::LinkProduct::eFull);
                // Closes the "Link" occurrence found at the top of the loop, so the next search
                // starts from the model's block again.
                c.CloseField();
                names.push_back(cluster->GetLegacyLinkName().Buffer());
                for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
                    sums[cluster->GetControlPointIndices()[i]] += cluster->GetControlPointWeights()[i];
                FbxAMatrix product;
                cluster->GetTransformMatrix(product);
                for (int row = 0; row < 4; ++row)
                    for (int col = 0; col < 4; ++col) {
                        // The product is computed by hand from the numbers in the file, as
                        // Transform times TransformLink with row vectors, and does not rely on the
                        // matrix class under test.
                        double expected = 0;
                        // Files keep row vectors: "Transform" applies first.
                        for (int k = 0; k < 4; ++k) expected += transform[row * 4 + k] * link[k * 4 + col];
                        EXPECT_NEAR(product.Get(row, col), expected, 1e-12) << names.back() << " " << row << col;
                    }
            }
            c.ExitBlock();
            // The names are compared as a list, so the order of the links in the file must be kept
            // too.
            EXPECT_EQ(names, (std::vector<std::string>{"Bone01", "Bone02", "Bone03", "Bone04"}));
            // Without this an empty map would let the loop over the sums pass with nothing
            // checked.
            ASSERT_FALSE(sums.empty());
            for (const auto& [point, sum] : sums) EXPECT_NEAR(sum, 1.0, 1e-5) << "point " << point;
        }
        // Every occurrence found is closed, whether or not its name matched.
        c.CloseField();
    }
    // If no model named "Box01" turned up, none of the checks in the loop would have run; this
    // makes that a failure.
    EXPECT_TRUE(found);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    c.CloseFile();
    manager->Destroy();
}

// One "Link" field with matrices that are not affine: the FBX 5 form keeps
// the whole product, the FBX 6 one the affine part; both cut the prefixes
// and take the associate model's transform as an affine product.
TEST(Fbx5Links, TheWholeProductAgainstTheAffineOne) {
    // The 0.5 at the end of Transform's first row is what makes it non-affine. Multiplied with the
    // link's last row (1, 2, 3, 1) it gives a full first row of (2 + 0.5, 0.5 * 2, 0.5 * 3, 0.5) =
    // (2.5, 1, 1.5, 0.5).
    const std::string text =
        "Link: \"Model::Bone\" {\n Mode: \"Total1\"\n Indexes: 0,3\n Weights: 0.5,1\n"
        " Transform: 1,0,0,0.5,0,1,0,0,0,0,1,0,0,0,0,1\n TransformLink: 2,0,0,0,0,2,0,0,0,0,2,0,1,2,3,1\n"
        " AssociateModel: \"Model::Root\" {\n  Transform: 1,0,0,0.25,0,1,0,0,0,0,1,0,4,5,6,1\n }\n}\n";
    // The first row of the product is enough to tell the two forms apart, because the non-affine
    // entry stands in that row.
    struct Row {
        fbxdeformerfields::LinkProduct mProduct;
        FbxVector4 mFirstRow;
    };
    FbxManager* manager = FbxManager::Create();
    // Taken as affine, the 0.5 is dropped before it can reach the other entries, so just the
    // link's scaling of 2 is left in the row.
    for (const Row& row : {Row{fbxdeformerfields::LinkProduct::eFull, FbxVector4(2.5, 1, 1.5, 0.5)},
                           Row{fbxdeformerfields::LinkProduct::eAffine, FbxVector4(2, 0, 0, 0)}}) {
        WithFixture("link.fbx", 5000, text, [&](FbxFieldContainer& c) {
            FbxStatus status;
            FbxCluster* cluster = FbxCluster::Create(manager, "");
            // The field is found but its block not entered, as ReadLinkClusterFields does that
            // itself. The CloseField after it matches this search.
            ASSERT_TRUE(c.FindField("Link"));
            fbxdeformerfields::ReadLinkClusterFields(c, *cluster, status, row.mProduct);
            c.CloseField();
            EXPECT_FALSE(status.Error());
            EXPECT_EQ(cluster->GetLegacyLinkName(), FbxString("Bone"));
            EXPECT_EQ(cluster->GetLegacyAssociateModelName(), FbxString("Root"));
            // The name "Total1" in the file stands for the mode whose weights are to add up to
            // one.
            EXPECT_EQ(cluster->GetLinkMode(), FbxCluster::eTotalOne);
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
            EXPECT_EQ(cluster->GetControlPointIndices()[1], 3);
            EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.5);
            FbxAMatrix transform, associate;
            cluster->GetTransformMatrix(transform);
            cluster->GetTransformAssociateModelMatrix(associate);
            for (int i = 0; i < 4; ++i) {
                EXPECT_DOUBLE_EQ(transform.Get(0, i), row.mFirstRow[i]) << i;
                // The associate model's 0.25 is dropped in both rows of the table, even with
                // eFull, so the first row is (2, 0, 0, 0) each time.
                EXPECT_DOUBLE_EQ(associate.Get(0, i), i == 0 ? 2.0 : 0.0) << i;
                // The last row shows the order of the product: (4, 5, 6) scaled by 2 and then
                // moved by (1, 2, 3) gives (9, 12, 15). Moving first would give other numbers.
                EXPECT_DOUBLE_EQ(associate.Get(3, i), FbxVector4(9, 12, 15, 1)[i]) << i;
            }
        });
    }
    manager->Destroy();
}

// Materials, textures and deformers as objects of a 5.8-layout file.
TEST(Fbx5Objects, MaterialsTexturesSkinsAndClusters) {
    const fs::path folder = readertest::TempDir() / "objects58";
    fs::create_directories(folder / "maps");
    // The texture's relative name names a file: FBX 5 textures keep the
    // file name they state all the same.
    std::ofstream(folder / "maps" / "bark.png") << "x";
    // Definitions counts two objects under "Deformer", the skin and the cluster, as both are
    // written as "Deformer" fields and differ in their class string. The header states 5800, so
    // this text goes through the layout with an "Objects" section.
    const std::string text = AsciiHeader(5800) + R"(Definitions:  {
    Version: 100
    ObjectType: "Material" {
        Count: 1
    }
    ObjectType: "Texture" {
        Count: 1
    }
    ObjectType: "Deformer" {
        Count: 2
    }
    ObjectType: "Video" {
        Count: 1
    }
}
Objects:  {
    Material: "Material::Wood", "" {
        Version: 100
        ShadingModel: "Lambert"
        MultiLayer: 1
    }
    Texture: "Texture::Bark", "" {
        TextureName: "Texture::BarkName"
        FileName: "/nowhere/bark.png"
        RelativeFilename: "maps/bark.png"
        Media: "Video::bark"
        ModelUVTranslation: 0.5,0.25
        Cropping: 1,2,3,4
    }
    Video: "Video::bark", "Clip" {
        UseMipMap: 1
        Version: 101
        OriginalFormat: 1
        OriginalFilename: "/elsewhere/bark.png"
        RelativeFilename: "maps/bark.png"
    }
    Deformer: "Deformer::Skin", "Skin" {
        Version: 100
        MultiLayer: 1
        Link_DeformAcuracy: 50
    }
    Deformer: "SubDeformer::Cluster Bone", "Cluster" {
        Version: 100
        MultiLayer: 1
        Mode: "Additive"
        Indexes: 0,2
        Weights: 0.25,0.75
        Transform: 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1
        TransformLink: 2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1
    }
}
)";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // The file goes into the "objects58" folder made above, so the relative name "maps/bark.png"
    // really leads to an existing picture beside it.
    const auto result = fixture5::ReadAscii(session, "objects58/objects.fbx", text, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    ASSERT_EQ(scene->GetSrcObjectCount<FbxSurfaceMaterial>(), 1);
    const auto* material = scene->GetSrcObject<FbxSurfaceMaterial>(0);
    // Materials are read into the Phong class even when the file calls them "Lambert"; the stated
    // model survives in lower case in ShadingModel.
    EXPECT_TRUE(material->Is<FbxSurfacePhong>());
    EXPECT_EQ(material->ShadingModel.Get(), FbxString("lambert"));
    EXPECT_TRUE(material->MultiLayer.Get());

    ASSERT_EQ(scene->GetSrcObjectCount<FbxFileTexture>(), 1);
    const auto* texture = scene->GetSrcObject<FbxFileTexture>(0);
    // The TextureName field decides the name: the object itself is headed "Bark", yet the texture
    // ends up as "BarkName".
    EXPECT_STREQ(texture->GetName(), "BarkName");
    // The stated file does not exist while the relative one does, and the stated name still has to
    // stay.
    EXPECT_STREQ(texture->GetFileName(), "/nowhere/bark.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "maps/bark.png");
    EXPECT_EQ(texture->MediaNameRef(), FbxString("bark"));
    EXPECT_EQ(texture->UVTranslationData()[0], 0.5);
    EXPECT_EQ(texture->GetCroppingRight(), 2);

    ASSERT_EQ(scene->GetSrcObjectCount<FbxVideo>(), 1);
    const auto* video = scene->GetSrcObject<FbxVideo>(0);
    EXPECT_TRUE(video->UseMipMapFlag());
    EXPECT_EQ(video->GetOriginalFileName(), FbxString("/elsewhere/bark.png"));
    EXPECT_EQ(video->GetRelativeFileName(), FbxString("maps/bark.png"));

    ASSERT_EQ(scene->GetSrcObjectCount<FbxSkin>(), 1);
    EXPECT_TRUE(scene->GetSrcObject<FbxSkin>(0)->GetMultiLayer());
    // The file's key is spelled "Link_DeformAcuracy", with a single c. The reader must look for
    // that spelling, or the 50 would be missed.
    EXPECT_EQ(scene->GetSrcObject<FbxSkin>(0)->GetDeformAccuracy(), 50);
    ASSERT_EQ(scene->GetSrcObjectCount<FbxCluster>(), 1);
    FbxCluster* cluster = scene->GetSrcObject<FbxCluster>(0);
    EXPECT_TRUE(cluster->GetMultiLayer());
    EXPECT_EQ(cluster->GetLinkMode(), FbxCluster::eAdditive);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndices()[1], 2);
    EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.75);
    FbxAMatrix transform;
    cluster->GetTransformMatrix(transform);
    // The stated transform applied before the link's scaling by 2.
    EXPECT_EQ(transform.Get(3, 0), 2);
    // 3 * 2 = 6. If the link were applied first, its scaling would not touch the last row and this
    // entry would be 3.
    EXPECT_EQ(transform.Get(3, 2), 6);
    EXPECT_EQ(transform.Get(0, 0), 2);
}

// A "Video" record as found in a file. The three flags tell whether fields are present at all,
// apart from their values, and mBytes stays empty when there is no content.
struct WrittenClip {
    std::string mName, mType, mFileName, mRelativeName;
    bool mVersion = false, mOriginal = false, mContent = false;
    std::string mBytes;
};

// The clips of a written file's "Media" section, as its records state them.
std::vector<WrittenClip> WrittenClips(const fs::path& pFile) {
    std::vector<WrittenClip> clips;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // A file that cannot be opened gives an empty list. The caller notices through its check of
    // the number of clips.
    if (!c.OpenFile(pFile.string().c_str())) return clips;
    if (c.FindField("Media") && c.EnterBlock()) {
        // Two levels share the name "Video": the first is the list inside "Media", and the ones
        // counted in the loop are the clips within that list.
        if (c.FindField("Video") && c.EnterBlock()) {
            for (int i = 0, count = c.CountFieldOccurrences("Video"); i < count; ++i) {
                c.FindFieldOccurrence("Video", i);
                WrittenClip clip;
                // The name stands on the field itself, so it is taken before the block is entered.
                // No prefix is cut here, so the comparison sees what the container returns.
                clip.mName = c.NextString();
                if (c.EnterBlock()) {
                    clip.mType = c.ReadStringField("Type", "");
                    clip.mFileName = c.ReadStringField("Filename", "");
                    clip.mRelativeName = c.ReadStringField("RelativeFilename", "");
                    clip.mVersion = c.FindField("Version");
                    // Either of the two fields is enough to set the flag, so when it is expected
                    // to be false both must be absent.
                    clip.mOriginal = c.FindField("OriginalFormat") || c.FindField("OriginalFilename");
                    clip.mContent = c.FindField("Content");
                    if (clip.mContent) {
                        int size = 0;
                        const void* bytes = c.NextRawBytes(&size);
                        // The size is passed on because picture data may contain zero bytes, which
                        // would end a plain C string early. A null result leaves mBytes empty.
                        if (bytes) clip.mBytes.assign(static_cast<const char*>(bytes), size_t(size));
                        // Closes the "Content" field found above before the block around it is
                        // left.
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
                clips.push_back(clip);
            }
            c.ExitBlock();
        }
    }
    c.CloseFile();
    return clips;
}

// Written clips: one per file, named after it and unique (wood, wood1),
// shared by the textures of one file, camera backgrounds with their
// extension; pictures embedded only in binary files that ask for it, and
// never one that is nowhere. The scene's textures and cameras take the
// clip names. Reading the file back extracts what it embeds.
TEST(Fbx5Media, WrittenClipsAndTheirContent) {
    const fs::path folder = readertest::TempDir() / "media";
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directories(folder / "sky");
    // Binary mode keeps the bytes the same on every platform. The two files named wood.png have
    // different contents and lengths, so embedding one in place of the other would be noticed.
    std::ofstream(folder / "a" / "wood.png", std::ios::binary) << "AAA";
    std::ofstream(folder / "b" / "wood.png", std::ios::binary) << "BBBB";
    std::ofstream(folder / "sky" / "sky.jpg", std::ios::binary) << "SKY";
    const std::string woodA = (folder / "a" / "wood.png").string();
    const std::string woodB = (folder / "b" / "wood.png").string();
    const std::string sky = (folder / "sky" / "sky.jpg").string();
    // This file is never created; it stands for a texture whose picture is nowhere.
    const std::string gone = (folder / "gone.png").string();
    // mEmbed is the export setting and mContent the outcome expected. They differ for ASCII, where
    // asking for embedding has no effect.
    struct Form {
        const char* mName;
        int mFileMode;
        bool mEmbed;
        bool mContent;
    };
    for (const Form& form : {Form{"binary_embedded", FbxWriterV5::eBinary, true, true},
                             Form{"ascii_embedded", FbxWriterV5::eASCII, true, false},
                             Form{"binary_named", FbxWriterV5::eBinary, false, false}}) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", form.mEmbed);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Holder"));
        std::vector<FbxFileTexture*> textures;
        // The first file is used twice, so the four textures need three clips, and the camera's
        // background brings the number to four.
        for (const std::string& file : {woodA, woodB, woodA, gone}) {
            textures.push_back(FbxFileTexture::Create(scene, "t"));
            textures.back()->SetFileName(file.c_str());
        }
        FbxCamera* camera = FbxCamera::Create(scene, "Cam");
        camera->SetBackgroundFileName(sky.c_str());
        // The file is written into the folder that holds the pictures, which makes the relative
        // names come out as short ones such as "a/wood.png".
        const fs::path path = folder / (std::string(form.mName) + ".fbx");
        FbxStatus status;
        ASSERT_TRUE(fixture5::WriteWholeFile(session, scene, path, form.mFileMode, &status)) << status.GetErrorString();

        // Writing changes the scene it is given: the names below were not set by the test but put
        // there by the writer, matching the clips in the file.
        EXPECT_EQ(textures[0]->MediaNameRef(), FbxString("wood"));
        EXPECT_EQ(textures[1]->MediaNameRef(), FbxString("wood1"));
        EXPECT_EQ(textures[2]->MediaNameRef(), FbxString("wood"));
        EXPECT_EQ(textures[3]->MediaNameRef(), FbxString("gone"));
        EXPECT_STREQ(camera->BackgroundMediaName(), "sky.jpg");

        const std::vector<WrittenClip> clips = WrittenClips(path);
        ASSERT_EQ(clips.size(), 4u);
        // The expected order is that of first use, textures before cameras, so "sky.jpg" comes
        // last although its clip is no less complete.
        const struct {
            const char* mName;
            std::string mFile, mRelative, mBytes;
            bool mFound;
        } expected[] = {{"wood", woodA, "a/wood.png", "AAA", true},
                        {"wood1", woodB, "b/wood.png", "BBBB", true},
                        {"gone", gone, "gone.png", "", false},
                        {"sky.jpg", sky, "sky/sky.jpg", "SKY", true}};
        for (size_t i = 0; i < clips.size(); ++i) {
            SCOPED_TRACE(expected[i].mName);
            EXPECT_EQ(clips[i].mName, expected[i].mName);
            EXPECT_EQ(clips[i].mType, "Clip");
            EXPECT_EQ(clips[i].mFileName, expected[i].mFile);
            EXPECT_EQ(clips[i].mRelativeName, expected[i].mRelative);
            // The version and original fields go with the embedding form as a whole, not with each
            // picture: in the embedded binary file the clip of the missing picture has them as
            // well.
            EXPECT_EQ(clips[i].mVersion, form.mContent);
            EXPECT_EQ(clips[i].mOriginal, form.mContent);
            // Content needs both an embedding file and a picture that could be found, so "gone"
            // has none in any form.
            EXPECT_EQ(clips[i].mContent, form.mContent && expected[i].mFound);
            if (clips[i].mContent) {
                EXPECT_EQ(clips[i].mBytes, expected[i].mBytes);
            }
        }

        // Read back: the embedded pictures land beside the file.
        const fs::path media = folder / (std::string(form.mName) + ".fbm");
        // Anything left by an earlier run is removed, otherwise the existence checks could pass
        // without this import having extracted a file.
        fs::remove_all(media);
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_EQ(fs::exists(media / "wood.png"), form.mContent);
        EXPECT_EQ(fs::exists(media / "sky.jpg"), form.mContent);
        // With extraction off nothing is written.
        fs::remove_all(media);
        // The setting belongs to the session and stays off from here on. That is harmless to the
        // next form, which makes a session of its own.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
        EXPECT_TRUE(session.Import(path, FbxScene::Create(session.Manager(), "")).mImported);
        // With extraction off not even the folder may appear.
        EXPECT_FALSE(fs::exists(media));
    }
}

// The corpus skin read whole: four clusters linked to the four bones, the
// weights of every point they reach adding up to 1; written by our FBX 7
// writer, the peer finds the same four bones.
TEST(Fbx5CorpusSkin, FourBonesAndWholeWeights) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(sharedinputs::CorpusFile("b_skin_5000_binary.fbx"), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetSrcObjectCount<FbxSkin>(), 1);
    FbxSkin* skin = scene->GetSrcObject<FbxSkin>(0);
    ASSERT_EQ(skin->GetClusterCount(), 4);
    std::map<int, double> sums;
    std::vector<std::string> links;
    for (int k = 0; k < skin->GetClusterCount(); ++k) {
        FbxCluster* cluster = skin->GetCluster(k);
        // A cluster without a link adds "(none)" to the list, so a broken connection fails the
        // comparison of names instead of dereferencing null.
        links.push_back(cluster->GetLink() ? cluster->GetLink()->GetName() : "(none)");
        for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            sums[cluster->GetControlPointIndices()[i]] += cluster->GetControlPointWeights()[i];
    }
    EXPECT_EQ(links, (std::vector<std::string>{"Bone01", "Bone02", "Bone03", "Bone04"}));
    ASSERT_FALSE(sums.empty());
    for (const auto& [point, sum] : sums) EXPECT_NEAR(sum, 1.0, 1e-5) << "point " << point;

    // The shell's result is 0 only if the tool can be started. Checking this first gives a clear
    // message in place of a puzzling failure at the dump further down.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const fs::path written = readertest::TempDir() / "skin5_as7.fbx";
    const fs::path dump = readertest::TempDir() / "skin5_as7.xml";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    // -1 leaves the choice of the file format to the library's default.
    ASSERT_TRUE(exporter->Initialize(written.string().c_str(), -1, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    // The exporter is destroyed before another process is started on the file it wrote.
    exporter->Destroy();
    // The paths are put in single quotes so that spaces in the temporary folder's name do not
    // split them into several arguments.
    ASSERT_EQ(std::system(("assimp dump '" + written.string() + "' '" + dump.string() + "' >/dev/null 2>&1").c_str()), 0);
    const auto bones = peertool::PeerBoneWeights(dump);
    std::vector<std::string> names;
    for (const auto& [name, weights] : bones) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bone01", "Bone02", "Bone03", "Bone04"}));
}

// The materials of the corpus blob in its FBX 5 form are those our FBX 6
// reader gives for its FBX 6 twin: colours times factors, shininess,
// opacity and reflection.
TEST(Fbx5CorpusMaterials, SameAsTheFbx6Twin) {
    // Colours are kept after multiplication with their factors, because two readers may divide the
    // same final colour differently between the two.
    struct Values {
        double mAmbient[3], mDiffuse[3], mSpecular[3], mEmissive[3];
        double mShininess, mOpacity, mReflection;
    };
    // The result goes out through pOut because ASSERT needs a function that returns void. If the
    // import fails the map stays empty and the check of its size stops the test.
    const auto valuesOf = [](const fs::path& pFile, std::map<std::string, Values>& pOut) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(pFile, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        for (int i = 0; i < scene->GetSrcObjectCount<FbxSurfacePhong>(); ++i) {
            const FbxSurfacePhong* m = scene->GetSrcObject<FbxSurfacePhong>(i);
            Values v{};
            const auto product = [](const FbxDouble3& pColour, double pFactor, double* pValue) {
                for (int k = 0; k < 3; ++k) pValue[k] = pColour[k] * pFactor;
            };
            product(m->Ambient.Get(), m->AmbientFactor.Get(), v.mAmbient);
            product(m->Diffuse.Get(), m->DiffuseFactor.Get(), v.mDiffuse);
            product(m->Specular.Get(), m->SpecularFactor.Get(), v.mSpecular);
            product(m->Emissive.Get(), m->EmissiveFactor.Get(), v.mEmissive);
            v.mShininess = m->Shininess.Get();
            const FbxDouble3 transparent = m->TransparentColor.Get();
            // The mean of the three channels times the factor is the transparency, and the opacity
            // is the rest: white with a factor of 0.25 gives 1 - 0.25 = 0.75.
            v.mOpacity = 1 - (transparent[0] + transparent[1] + transparent[2]) / 3 * m->TransparencyFactor.Get();
            v.mReflection = m->ReflectionFactor.Get();
            // Materials are keyed by name, so two of one name would fall together; the expected
            // count of seven would then not be reached.
            pOut[m->GetName()] = v;
        }
    };
    std::map<std::string, Values> five, six;
    valuesOf(sharedinputs::CorpusFile("b_blob_5800_binary.fbx"), five);
    valuesOf(sharedinputs::CorpusFile("b_blob_6100_ascii.fbx"), six);
    ASSERT_EQ(five.size(), 7u);
    ASSERT_EQ(five.size(), six.size());
    // Equal sizes together with every name of one map being present in the other mean that both
    // files hold the same set of materials.
    for (const auto& [name, a] : five) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(six.count(name));
        const Values& b = six[name];
        // One twin is binary and the other ASCII, so the values are compared with a small
        // tolerance that leaves room for decimal text.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a.mAmbient[k], b.mAmbient[k], 1e-6);
            EXPECT_NEAR(a.mDiffuse[k], b.mDiffuse[k], 1e-6);
            EXPECT_NEAR(a.mSpecular[k], b.mSpecular[k], 1e-6);
            EXPECT_NEAR(a.mEmissive[k], b.mEmissive[k], 1e-6);
        }
        EXPECT_NEAR(a.mShininess, b.mShininess, 1e-6);
        EXPECT_NEAR(a.mOpacity, b.mOpacity, 1e-6);
        EXPECT_NEAR(a.mReflection, b.mReflection, 1e-6);
    }
}

// An older-layout "Media" section: the first clip of a name wins, only
// clips of type "Clip" count, share and device names are never looked up
// nor taken from a relative name, and a missing file is looked for beside
// the file read only while extraction is on.
TEST(Fbx5Media, ClipsPointTexturesAtTheirFiles) {
    const fs::path folder = readertest::TempDir() / "mediaread";
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directories(folder / "maps");
    std::ofstream(folder / "a" / "wood.png") << "a";
    std::ofstream(folder / "b" / "wood.png") << "b";
    std::ofstream(folder / "maps" / "m.png") << "m";
    const std::string woodA = (folder / "a" / "wood.png").string();
    const std::string woodB = (folder / "b" / "wood.png").string();
    // The raw text is cut open twice to insert the two real paths. The clips cover a repeated
    // name, a wrong type, a share, a device given as relative name only, and a file that has
    // moved; each texture of the model refers to one of those names.
    const std::string text = AsciiHeader(5000) + R"(Media:  {
    Video:  {
        Video: "Video::wood" {
            Type: "Clip"
            Filename: ")" + woodA + R"("
        }
        Video: "Video::wood" {
            Type: "Clip"
            Filename: ")" + woodB + R"("
        }
        Video: "Video::still" {
            Type: "Image"
            Filename: "/nowhere/still.png"
        }
        Video: "Video::share" {
            Type: "Clip"
            Filename: "//server/share/s.png"
            RelativeFilename: "//server/share/s.png"
        }
        Video: "Video::device" {
            Type: "Clip"
            RelativeFilename: "/dev/zero"
        }
        Video: "Video::moved" {
            Type: "Clip"
            Filename: "/nowhere/m.png"
            RelativeFilename: "maps/m.png"
        }
    }
}
Model: "Model::Box" {
    Version: 194
    Texture: "Texture::Wood" {
        Media: "Video::wood"
    }
    Texture: "Texture::Still" {
        Media: "Video::still"
    }
    Texture: "Texture::Share" {
        Media: "Video::share"
    }
    Texture: "Texture::Device" {
        Media: "Video::device"
    }
    Texture: "Texture::Moved" {
        Media: "Video::moved"
    }
    GeometryVersion: 124
    Vertices: 0,0,0,1,0,0,0,1,0
    PolygonVertexIndex: 0,1,-3
}
)";
    struct Row {
        bool mExtract;
        std::string mMoved;
    };
    // The extraction setting decides about the "moved" clip alone: with it on, the existing file
    // beside the scene replaces the missing one, with it off the stated name stays.
    for (const Row& row : {Row{true, (folder / "maps" / "m.png").string()}, Row{false, "/nowhere/m.png"}}) {
        SCOPED_TRACE(row.mExtract);
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", row.mExtract);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // Starts each import with an empty list, so that the prefix checks below speak about this
        // import and not the one before.
        gProbes.clear();
        FbxSetMediaProbeObserver([](const char* pPath) { gProbes.push_back(pPath); });
        const auto result = fixture5::ReadAscii(session, "mediaread/scene.fbx", text, scene);
        FbxSetMediaProbeObserver(nullptr);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        std::map<std::string, const FbxFileTexture*> textures;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxFileTexture>(); ++i)
            textures[scene->GetSrcObject<FbxFileTexture>(i)->GetName()] = scene->GetSrcObject<FbxFileTexture>(i);
        // Also protects the lines below, since looking up an absent name in the map with [] would
        // give a null pointer.
        ASSERT_EQ(textures.size(), 5u);
        // Both clips called "wood" name an existing file, so the order in the section alone
        // decides, and the first one wins.
        EXPECT_EQ(std::string(textures["Wood"]->GetFileName()), woodA);
        // The clip states no relative name; this one is worked out from the stated path and the
        // folder of the scene file.
        EXPECT_STREQ(textures["Wood"]->GetRelativeFileName(), "a/wood.png");
        // The clip is of type "Image" and therefore ignored, which leaves the texture without any
        // file name.
        EXPECT_STREQ(textures["Still"]->GetFileName(), "");
        // The share name stays on the texture as text even though it was never looked up. Just the
        // tail is compared, so the form of its leading slashes is left open.
        EXPECT_NE(std::string(textures["Share"]->GetFileName()).find("server/share/s.png"), std::string::npos);
        EXPECT_STREQ(textures["Device"]->GetFileName(), "");
        EXPECT_EQ(std::string(textures["Moved"]->GetFileName()), row.mMoved);
        for (const std::string& probe : gProbes) {
            EXPECT_NE(probe.rfind("//", 0), 0u) << probe;
            EXPECT_NE(probe.rfind("/dev/", 0), 0u) << probe;
        }
    }
}

// The scene's node of a name, or null.
FbxNode* FbxNodeNamed(FbxScene* pScene, const char* pName) {
    // Names need not be unique in a scene; the first node that matches is returned. The name is
    // wrapped in std::string so that the text is compared, not the pointers.
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxNode>(); ++i)
        if (std::string(pScene->GetSrcObject<FbxNode>(i)->GetName()) == pName) return pScene->GetSrcObject<FbxNode>(i);
    return nullptr;
}

// A mesh with materials of every class, textures of two files of one name,
// and a skin whose cluster without a link is left out, written as a whole
// 5800 file (binary and ASCII) and read back.
TEST(Fbx5RoundTrip, MaterialsTexturesClipsAndSkins) {
    const fs::path folder = readertest::TempDir() / "roundtrip";
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    std::ofstream(folder / "a" / "wood.png") << "a";
    std::ofstream(folder / "b" / "wood.png") << "b";
    const std::string woodA = (folder / "a" / "wood.png").string();
    const std::string woodB = (folder / "b" / "wood.png").string();
    // The same scene is built anew for each mode in a session of its own, so nothing the first
    // writing changed can carry over into the second.
    for (const int mode : {int(FbxWriterV5::eBinary), int(FbxWriterV5::eASCII)}) {
        SCOPED_TRACE(mode);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* body = FbxNode::Create(scene, "Body");
        FbxNode* bone1 = FbxNode::Create(scene, "Bone1");
        FbxNode* bone2 = FbxNode::Create(scene, "Bone2");
        for (FbxNode* node : {body, bone1, bone2}) scene->GetRootNode()->AddChild(node);
        FbxMesh* mesh = FbxMesh::Create(scene, "BodyMesh");
        // The points are allocated before they are set by index. A single triangle is enough, with
        // one corner for each point that the clusters below refer to.
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(FbxVector4(0, 0, 0), 0);
        mesh->SetControlPointAt(FbxVector4(1, 0, 0), 1);
        mesh->SetControlPointAt(FbxVector4(0, 1, 0), 2);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        body->SetNodeAttribute(mesh);

        FbxSurfacePhong* phong = FbxSurfacePhong::Create(scene, "Shiny");
        phong->Diffuse.Set(FbxDouble3(1, 0.5, 0.25)), phong->DiffuseFactor.Set(0.5);
        phong->Specular.Set(FbxDouble3(1, 1, 1)), phong->SpecularFactor.Set(0.25);
        phong->Shininess.Set(12), phong->ReflectionFactor.Set(0.375);
        phong->TransparencyFactor.Set(0.25);
        FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(scene, "Matte");
        lambert->Ambient.Set(FbxDouble3(0.5, 0.5, 0.5)), lambert->AmbientFactor.Set(1);
        FbxSurfaceMaterial* plain = FbxSurfaceMaterial::Create(scene, "Plain");
        const FbxDouble3 emissive(0, 0.5, 1);
        // A plain material has no emissive property of its own, so one is added under the name
        // that the value table looks for.
        FbxProperty::Create(plain, FbxDouble3DT, "EmissiveColor", "", false).Set(&emissive, eFbxDouble3);
        // The casts give the list a single element type, without which the range could not be
        // deduced from three different classes.
        for (FbxSurfaceMaterial* material : {static_cast<FbxSurfaceMaterial*>(phong),
                                             static_cast<FbxSurfaceMaterial*>(lambert), plain})
            body->AddMaterial(material);

        std::vector<FbxFileTexture*> textures;
        // First and Third share a file and Second has another one of the same base name, so the
        // round trip needs both a shared clip and a numbered one to restore the paths.
        for (const auto& [name, file] : {std::pair{"First", woodA}, std::pair{"Second", woodB}, std::pair{"Third", woodA}}) {
            FbxFileTexture* texture = FbxFileTexture::Create(scene, name);
            texture->SetFileName(file.c_str());
            mesh->AddTextureToLayer(texture);
            textures.push_back(texture);
        }
        // Only Second gets settings away from the defaults; it is the texture whose fields are
        // compared after reading back.
        textures[1]->SetMappingType(FbxTexture::eBox);
        textures[1]->SetPlanarMappingNormal(FbxTexture::ePlanarNormalZ);
        textures[1]->SetSwapUV(true);
        textures[1]->SetTextureUse(FbxTexture::eBumpNormalMap);
        textures[1]->SetWrapMode(FbxTexture::eClamp, FbxTexture::eRepeat);
        textures[1]->SetBlendMode(FbxTexture::eOver);
        textures[1]->SetDefaultAlpha(0.5);
        textures[1]->SetTranslation(0.25, 0.5);
        textures[1]->SetCropping(1, 2, 3, 4);

        FbxSkin* skin = FbxSkin::Create(scene, "Skin");
        mesh->AddDeformer(skin);
        struct ClusterRow {
            FbxNode* mLink;
            int mIndexes[2];
            double mWeights[2];
        };
        // The two linked clusters are complete on their own: point 0 has weight 1, point 1 has
        // 0.25 + 0.75 = 1 and point 2 has 1. The middle row has no link and must not come back.
        const ClusterRow clusters[] = {{bone1, {0, 1}, {1, 0.25}}, {nullptr, {1, 2}, {0.5, 0.5}}, {bone2, {1, 2}, {0.75, 1}}};
        for (const ClusterRow& row : clusters) {
            FbxCluster* cluster = FbxCluster::Create(scene, "");
            if (row.mLink) {
                cluster->SetLink(row.mLink);
                FbxAMatrix link;
                link.SetT(FbxVector4(1, 2, 3));
                // The link's matrix is set but the cluster's own transform is not, so the
                // transform stays the identity. The checks at the end expect both to come back in
                // that state.
                cluster->SetTransformLinkMatrix(link);
            }
            for (int i = 0; i < 2; ++i) cluster->AddControlPointIndex(row.mIndexes[i], row.mWeights[i]);
            // A cluster made here names no associate model: its node's name goes out.
            if (row.mLink == bone2) cluster->SetAssociateModel(body);
            skin->AddCluster(cluster);
        }

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        // The modes use different file names, so the ASCII run cannot read what the binary run
        // wrote.
        const auto result = fixture5::RoundTrip(session, scene, back, mode == FbxWriterV5::eBinary ? "rt5.fbx" : "rt5a.fbx", mode);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

        // Materials: every class through the value table, read as Phong.
        std::map<std::string, FbxSurfacePhong*> materials;
        for (int i = 0; i < back->GetSrcObjectCount<FbxSurfacePhong>(); ++i)
            materials[back->GetSrcObject<FbxSurfacePhong>(i)->GetName()] = back->GetSrcObject<FbxSurfacePhong>(i);
        ASSERT_EQ(materials.size(), 3u);
        for (FbxSurfaceMaterial* original : {static_cast<FbxSurfaceMaterial*>(phong),
                                             static_cast<FbxSurfaceMaterial*>(lambert), plain}) {
            SCOPED_TRACE(original->GetName());
            ASSERT_TRUE(materials.count(original->GetName()));
            // Both sides go through the value table because the file holds final values. The split
            // into colour and factor is lost, as with diffuse (1, 0.5, 0.25) times 0.5, but the
            // product has to agree.
            const FbxWriterV5::MaterialValues expected = FbxWriterV5::ComputeMaterialValues(*original);
            const FbxWriterV5::MaterialValues read = FbxWriterV5::ComputeMaterialValues(*materials[original->GetName()]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_DOUBLE_EQ(read.mAmbient[k], expected.mAmbient[k]);
                EXPECT_DOUBLE_EQ(read.mDiffuse[k], expected.mDiffuse[k]);
                EXPECT_DOUBLE_EQ(read.mSpecular[k], expected.mSpecular[k]);
                EXPECT_DOUBLE_EQ(read.mEmissive[k], expected.mEmissive[k]);
            }
            EXPECT_DOUBLE_EQ(read.mShininess, expected.mShininess);
            EXPECT_DOUBLE_EQ(read.mAlpha, expected.mAlpha);
            EXPECT_DOUBLE_EQ(read.mReflectivity, expected.mReflectivity);
        }

        // Textures: each file through its clip.
        std::map<std::string, FbxFileTexture*> read;
        for (int i = 0; i < back->GetSrcObjectCount<FbxFileTexture>(); ++i)
            read[back->GetSrcObject<FbxFileTexture>(i)->GetName()] = back->GetSrcObject<FbxFileTexture>(i);
        // Three textures come back although two clips were enough for them: sharing a clip must
        // not merge the textures themselves.
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(std::string(read["First"]->GetFileName()), woodA);
        EXPECT_EQ(std::string(read["Second"]->GetFileName()), woodB);
        EXPECT_EQ(std::string(read["Third"]->GetFileName()), woodA);
        const FbxFileTexture* second = read["Second"];
        EXPECT_EQ(second->GetMappingType(), FbxTexture::eBox);
        EXPECT_EQ(second->GetPlanarMappingNormal(), FbxTexture::ePlanarNormalZ);
        EXPECT_TRUE(second->GetSwapUV());
        EXPECT_EQ(second->GetTextureUse(), FbxTexture::eBumpNormalMap);
        EXPECT_EQ(second->GetWrapModeU(), FbxTexture::eClamp);
        EXPECT_EQ(second->GetBlendMode(), FbxTexture::eOver);
        EXPECT_EQ(second->GetDefaultAlpha(), 0.5);
        EXPECT_EQ(second->GetTranslationV(), 0.5);
        EXPECT_EQ(second->GetCroppingBottom(), 4);

        // Skins: the cluster without a link is left out.
        ASSERT_EQ(back->GetSrcObjectCount<FbxSkin>(), 1);
        FbxSkin* skinBack = back->GetSrcObject<FbxSkin>(0);
        ASSERT_EQ(skinBack->GetClusterCount(), 2);
        for (int k = 0; k < 2; ++k) {
            // Maps the clusters read back to the rows they came from: 0 to the first and 1 to the
            // third, as the row without a link was dropped in between.
            const ClusterRow& row = clusters[k == 0 ? 0 : 2];
            FbxCluster* cluster = skinBack->GetCluster(k);
            ASSERT_NE(cluster->GetLink(), nullptr);
            EXPECT_STREQ(cluster->GetLink()->GetName(), row.mLink->GetName());
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(cluster->GetControlPointIndices()[i], row.mIndexes[i]);
                EXPECT_EQ(cluster->GetControlPointWeights()[i], row.mWeights[i]);
            }
            FbxAMatrix link, transform;
            cluster->GetTransformLinkMatrix(link);
            cluster->GetTransformMatrix(transform);
            EXPECT_EQ(link.GetT()[1], 2);
            // Only the cluster of bone2 was given an associate model. The other must come back
            // with none, and the link must lead to the node of the new scene, found by its name
            // there.
            EXPECT_EQ(cluster->GetAssociateModel(), k == 1 ? FbxNodeNamed(back, "Body") : nullptr);
            // The identity has to be recovered although the link is moved by (1, 2, 3), so what is
            // read as the transform must not keep any of the link's translation.
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 4; ++col) EXPECT_NEAR(transform.Get(r, col), r == col ? 1 : 0, 1e-12);
        }
    }
}

}  // namespace

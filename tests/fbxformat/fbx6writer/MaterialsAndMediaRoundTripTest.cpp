// Materials, textures, layered textures, videos, containers, binding tables
// and implementations written by the FBX 6 writer in every form come back
// equal through our reader; the file carries the older material values and,
// in binary files with embedding on, the media; the scene is as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Builds one scene of materials, textures, clips, a container, a binding table and an
// implementation, writes it once per form in written6::kForms and checks the result from three
// sides. The source scene is searched for traces of the write, then the raw records of the file
// are examined, and last the file is imported into a second scene and compared with the source
// objects, which must still be alive then. Named finds an object of either scene by type and name,
// or gives null; LegacyNumber reads one number from a material record. Checks on embedded media
// depend on the binary flag.
template <class T>
T* Named(FbxScene* pScene, const std::string& pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i)
        if (pName == pScene->GetSrcObject<T>(i)->GetName()) return pScene->GetSrcObject<T>(i);
    return nullptr;
}

// Returns one component of a property entry, looking in whichever of the two blocks the material
// has. Values start at place 3 in a "Properties60" entry and at place 4 in a "Properties70" one;
// the character at index 10 of the block's name, '6' or '7', tells them apart. Component 1 of a
// colour is thus value 4 or value 5. A missing entry gives -1, which no check here expects.
double LegacyNumber(const written::Record& pMaterial, const std::string& pName, size_t pComponent = 0) {
    for (const char* block : {"Properties60", "Properties70"})
        if (const written::Record* properties = pMaterial.Child(block))
            for (const written::Record* entry : properties->Children("Property"))
                if (entry->Value(0) == pName) return std::stod(entry->Value((block[10] == '7' ? 4 : 3) + pComponent));
    return -1;
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs.
void WriteText(const fs::path& pPath, const std::string& pText) { std::ofstream(pPath, std::ios::binary) << pText; }

class MaterialsAndMedia : public ::testing::TestWithParam<written6::Form> {};

TEST_P(MaterialsAndMedia, ComeBackEqualAndLeaveTheSceneAsItWas) {
    const written6::Form& form = GetParam();
    // Enciphered files are binary files too.
    const bool binary = form.mMode != FbxWriterV6::eASCII;
    const fs::path folder = readertest::TempDir() / (std::string("media6_") + form.mName);
    // A failed run leaves its folder behind for a look at the files, so old maps and extracted
    // media have to go before this run.
    fs::remove_all(folder);
    fs::create_directories(folder / "maps");
    WriteText(folder / "maps" / "brick.png", "brick picture");
    WriteText(folder / "maps" / "one.xml", "<one/>");
    WriteText(folder / "maps" / "two.xml", "<two/>");
    // The name "lib.base" in the text fits the place where the second template is expected after
    // the import, templates/lib/base.template.
    WriteText(folder / "maps" / "own.template", "<template><extend name=\"lib.base\"/></template>");
    WriteText(folder / "maps" / "base.template", "<template/>");

    readertest::KitSession session;
    // Embedding is asked for in every form, ASCII too, so that the checks below show it taking
    // effect in the binary ones alone.
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", true);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "holder");
    scene->GetRootNode()->AddChild(node);

    // The factors differ from 1 so that the older values in the file can be told from the plain
    // colours: diffuse 0.5 * 0.5 gives 0.25, opacity 1 - 0.25 gives 0.75, and reflectivity 1 * 0.5
    // gives 0.5.
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(scene, "shiny");
    phong->Diffuse.Set(FbxDouble3(0.5, 0.5, 0.5));
    phong->DiffuseFactor.Set(0.5);
    phong->TransparentColor.Set(FbxDouble3(1, 1, 1));
    phong->TransparencyFactor.Set(0.25);
    phong->Reflection.Set(FbxDouble3(1, 1, 1));
    phong->ReflectionFactor.Set(0.5);
    phong->Shininess.Set(12);
    // The host's own property under an older name stays as it is.
    FbxProperty own = FbxProperty::Create(phong, FbxDouble3DT, "Ambient");
    own.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    // Three different numbers far from any colour in this scene, so a value computed by the writer
    // could not be mistaken for the host's.
    own.Set(FbxDouble3(9, 8, 7));
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(scene, "matte");
    lambert->Emissive.Set(FbxDouble3(0.1, 0.2, 0.3));
    lambert->MultiLayer.Set(true);
    FbxSurfaceMaterial* toon = FbxSurfaceMaterial::Create(scene, "toon");
    toon->ShadingModel.Set("Toon");
    // A reference clone takes its values from phong until it sets its own; below it sets
    // DiffuseFactor, so the file has to carry both inherited and overridden values.
    auto* instance = static_cast<FbxSurfacePhong*>(phong->MakeClone(FbxObject::eReferenceClone, scene));
    ASSERT_NE(instance, nullptr);
    instance->SetName("shinyCopy");
    instance->DiffuseFactor.Set(0.75);
    // The instance stands before its reference among the scene's objects.
    scene->RootProperty.DisconnectSrcObject(phong);
    // Connecting again puts phong at the end of the scene's list, behind its clone. Without this
    // the order check on the file's materials would pass even if the writer just kept the scene's
    // order.
    scene->RootProperty.ConnectSrcObject(phong);
    for (FbxSurfaceMaterial* material : {static_cast<FbxSurfaceMaterial*>(phong), static_cast<FbxSurfaceMaterial*>(lambert), toon,
                                         static_cast<FbxSurfaceMaterial*>(instance)})
        node->AddMaterial(material);

    FbxVideo* video = FbxVideo::Create(scene, "brickClip");
    video->SetFileName((folder / "maps" / "brick.png").string().c_str());
    // Deliberately not the true place of the picture: the file must say "maps/brick.png" while the
    // clip in the scene keeps this text.
    video->SetRelativeFileName("elsewhere/brick.png");
    video->AssignUseMipMap(true);
    FbxFileTexture* texture = FbxFileTexture::Create(scene, "brick");
    texture->SetFileName((folder / "maps" / "brick.png").string().c_str());
    // This texture names its clip, while the second one names none. The writer then has to make a
    // clip for the second and take it away again afterwards.
    texture->AssignMediaName("brickClip");
    texture->SetModelUVTranslation(FbxVector2(0.25, 0.5));
    texture->SetModelUVScaling(FbxVector2(2, 3));
    texture->SetAlphaSource(FbxTexture::eBlack);
    texture->SetCropping(1, 2, 3, 4);
    texture->Alpha.Set(0.5);
    FbxFileTexture* second = FbxFileTexture::Create(scene, "stone");
    // No such picture is needed on disk: the checks on this clip ask just for its record and its
    // file name.
    second->SetFileName("/nowhere/stone.png");
    second->Alpha.Set(0.25);
    texture->ConnectDstProperty(phong->FindProperty(FbxSurfaceMaterial::sDiffuse));
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(scene, "layers");
    layered->ConnectSrcObject(texture);
    // The order of connection sets the order of the entries: brick is entry 0 and stone entry 1,
    // as the blend modes below and the checks after the import assume.
    layered->ConnectSrcObject(second);
    ASSERT_TRUE(layered->ResizeEntries(2));
    // The test sets blend modes alone. The alphas expected after the import, 0.5 and 0.25, are
    // those given to the two textures above.
    layered->SetTextureBlendMode(0, FbxTexture::eScreen);
    layered->SetTextureBlendMode(1, FbxTexture::eOverlay);

    FbxContainer* container = FbxContainer::Create(scene, "box");
    // The part before the dot becomes a folder when the template is extracted: "lib.own" ends up
    // as templates/lib/own.template.
    container->TemplateName.Set("lib.own");
    container->TemplatePath.Set((folder / "maps" / "own.template").string().c_str());
    container->GetContainerTemplate()->AddExtendedTemplatePath((folder / "maps" / "base.template").string().c_str());
    FbxBindingTable* table = FbxBindingTable::Create(scene, "table");
    // Two files in one property, parted by '|'. In binary files they become two "File" records,
    // and the import joins the extracted paths again in the same order.
    table->DescAbsoluteURL.Set(((folder / "maps" / "one.xml").string() + "|" + (folder / "maps" / "two.xml").string()).c_str());
    FbxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource("color");
    // The flag picks the side of the entry: true for the source, false for the destination. The
    // two types differ so that a mix-up of the sides would show.
    entry.SetEntryType("FbxPropertyEntry", true);
    entry.SetDestination("shader.color");
    entry.SetEntryType("FbxSemanticEntry", false);
    FbxImplementation* implementation = FbxImplementation::Create(scene, "impl");
    FbxProperty language = FbxProperty::Create(implementation, FbxStringDT, "Language");
    language.Set(FbxString("CGFX"));

    const fs::path path = folder / "scene.fbx";
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    // The scene is as it was.
    for (const char* legacy : {"Emissive", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"}) {
        // "Ambient" is missing from this list because phong has a property of that name from the
        // host, which is checked on its own next.
        EXPECT_FALSE(phong->FindProperty(legacy).IsValid()) << legacy;
        EXPECT_FALSE(lambert->FindProperty(legacy).IsValid()) << legacy;
    }
    FbxDouble3 ownValue;
    phong->FindProperty("Ambient").Get(&ownValue, eFbxDouble3);
    EXPECT_EQ(ownValue, FbxDouble3(9, 8, 7));
    EXPECT_EQ(std::string(video->GetRelativeFileName().Buffer()), "elsewhere/brick.png");
    EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), "");
    // The clip made for the texture without one is gone again.
    EXPECT_EQ(Named<FbxVideo>(scene, "stone"), nullptr);
    // The writer also has to take back the media name it needed for the texture while writing.
    EXPECT_TRUE(second->MediaNameRef().IsEmpty());

    // What the file says.
    const written::Record file = written6::ReadFile(path);
    const written::Record* objects = file.Child("Objects");
    ASSERT_NE(objects, nullptr);
    std::vector<std::string> materialOrder;
    for (const written::Record* record : objects->Children("Material")) materialOrder.push_back(record->Value(0));
    // Gives the place of a material in the file. A name that is not there gives the size of the
    // list, so a missing "shiny" cannot pass the less-than check below.
    const auto at = [&](const std::string& pName) {
        return std::find(materialOrder.begin(), materialOrder.end(), pName) - materialOrder.begin();
    };
    EXPECT_LT(at("Material::shiny"), at("Material::shinyCopy"));
    const written::Record* shiny = written6::Object(file, "Material", "Material::shiny");
    ASSERT_NE(shiny, nullptr);
    EXPECT_EQ(shiny->Child("ShadingModel")->Value(0), "phong");
    // Component 1 is the green of the diffuse colour times its factor, 0.5 * 0.5.
    EXPECT_DOUBLE_EQ(LegacyNumber(*shiny, "Diffuse", 1), 0.25);
    EXPECT_DOUBLE_EQ(LegacyNumber(*shiny, "Opacity"), 0.75);
    // The reflection factor counts once.
    EXPECT_DOUBLE_EQ(LegacyNumber(*shiny, "Reflectivity"), 0.5);
    // The host's 9 stands in the file, so no older value was computed over it.
    EXPECT_DOUBLE_EQ(LegacyNumber(*shiny, "Ambient", 0), 9);
    const written::Record* videoRecord = written6::Object(file, "Video", "Video::brickClip");
    ASSERT_NE(videoRecord, nullptr);
    EXPECT_EQ(videoRecord->Child("Content") != nullptr, binary);
    // The path is taken from the folder of the written file, folder/scene.fbx, and not from the
    // clip's own relative name.
    EXPECT_EQ(videoRecord->Child("RelativeFilename")->Value(0), "maps/brick.png");
    const written::Record* stoneClip = written6::Object(file, "Video", "Video::stone");
    ASSERT_NE(stoneClip, nullptr);
    EXPECT_EQ(stoneClip->Child("Filename")->Value(0), "/nowhere/stone.png");
    // The file links the texture to the clip made for it, though the texture in the scene names
    // none.
    EXPECT_EQ(written6::Object(file, "Texture", "Texture::stone")->Child("Media")->Value(0), "Video::stone");
    const written::Record* containerRecord = written6::Object(file, "Container", "Container::box");
    ASSERT_NE(containerRecord, nullptr);
    // One record for the container's own template and one for the extended template path.
    EXPECT_EQ(containerRecord->Children("Content").size(), binary ? 2u : 0u);
    const written::Record* tableRecord = written6::Object(file, "BindingTable", "BindingTable::table");
    ASSERT_NE(tableRecord, nullptr);
    EXPECT_EQ(tableRecord->Children("File").size(), binary ? 2u : 0u);
    const written::Record* layeredRecord = written6::Object(file, "LayeredTexture", layered->GetTypePrefixedName().Buffer());
    ASSERT_NE(layeredRecord, nullptr);
    // One value per entry, compared as text in the order of the entries: 12 for eScreen, then 30
    // for eOverlay.
    EXPECT_EQ(layeredRecord->Child("BlendModes")->mValues, (std::vector<std::string>{"12", "30"}));

    // Read back.
    FbxScene* back = FbxScene::Create(session.Manager(), "back");
    // The import goes into a second scene of the same session, so objects of both scenes can be
    // compared directly.
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    for (FbxSurfaceMaterial* material : {static_cast<FbxSurfaceMaterial*>(phong), static_cast<FbxSurfaceMaterial*>(lambert), toon,
                                         static_cast<FbxSurfaceMaterial*>(instance)}) {
        SCOPED_TRACE(material->GetName());
        FbxSurfaceMaterial* again = Named<FbxSurfaceMaterial>(back, material->GetName());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetClassId().GetName(), material->GetClassId().GetName());
        // Case is left out of the comparison, since the file holds the name in lower case, as
        // "phong" above shows.
        EXPECT_EQ(again->ShadingModel.Get().Lower(), material->ShadingModel.Get().Lower());
        EXPECT_EQ(again->MultiLayer.Get(), material->MultiLayer.Get());
        for (const char* name : {FbxSurfaceMaterial::sDiffuse, FbxSurfaceMaterial::sDiffuseFactor, FbxSurfaceMaterial::sEmissive,
                                 FbxSurfaceMaterial::sTransparencyFactor, FbxSurfaceMaterial::sReflectionFactor,
                                 FbxSurfaceMaterial::sShininess, "Ambient"}) {
            const FbxProperty p = material->FindProperty(name);
            // Not every material has each of these properties; those the source lacks, such as a
            // plain material's "Ambient", are passed over.
            if (!p.IsValid()) continue;
            EXPECT_TRUE(again->FindProperty(name).HasSameValueAs(p)) << name;
        }
    }
    FbxSurfaceMaterial* shinyBack = Named<FbxSurfaceMaterial>(back, "shiny");
    ASSERT_NE(shinyBack, nullptr);
    ASSERT_EQ(shinyBack->FindProperty(FbxSurfaceMaterial::sDiffuse).GetSrcObjectCount(), 1);
    EXPECT_EQ(std::string(shinyBack->FindProperty(FbxSurfaceMaterial::sDiffuse).GetSrcObject(0)->GetName()), "brick");

    FbxFileTexture* textureBack = Named<FbxFileTexture>(back, "brick");
    ASSERT_NE(textureBack, nullptr);
    EXPECT_EQ(std::string(textureBack->GetFileName()), texture->GetFileName());
    // Nothing in the test gives the source texture a relative name; the one read is the path from
    // the folder of the file.
    EXPECT_EQ(std::string(textureBack->GetRelativeFileName()), "maps/brick.png");
    EXPECT_EQ(std::string(textureBack->MediaNameRef().Buffer()), "brickClip");
    EXPECT_EQ(textureBack->UVTranslationData(), texture->UVTranslationData());
    EXPECT_EQ(textureBack->UVScalingData(), texture->UVScalingData());
    EXPECT_EQ(textureBack->GetAlphaSource(), FbxTexture::eBlack);
    EXPECT_EQ((std::vector<int>{textureBack->GetCroppingLeft(), textureBack->GetCroppingTop(), textureBack->GetCroppingRight(),
                                textureBack->GetCroppingBottom()}),
              (std::vector<int>{1, 2, 3, 4}));
    FbxLayeredTexture* layeredBack = Named<FbxLayeredTexture>(back, "layers");
    ASSERT_NE(layeredBack, nullptr);
    ASSERT_EQ(layeredBack->GetEntryCount(), 2);
    EXPECT_EQ(*layeredBack->EntryAt(0), (FbxLayeredTexture::InputData{FbxTexture::eScreen, 0.5}));
    EXPECT_EQ(*layeredBack->EntryAt(1), (FbxLayeredTexture::InputData{FbxTexture::eOverlay, 0.25}));

    FbxVideo* videoBack = Named<FbxVideo>(back, "brickClip");
    ASSERT_NE(videoBack, nullptr);
    EXPECT_TRUE(videoBack->UseMipMapFlag());
    if (binary) {
        // Extracted beside the file read.
        EXPECT_EQ(fs::path(videoBack->GetFileName().Buffer()), folder / "scene.fbm" / "brick.png");
    } else {
        // Without embedded media nothing is extracted, and the clip still points to the picture it
        // was made with.
        EXPECT_EQ(std::string(videoBack->GetFileName().Buffer()), video->GetFileName().Buffer());
    }
    FbxBindingTable* tableBack = Named<FbxBindingTable>(back, "table");
    ASSERT_NE(tableBack, nullptr);
    ASSERT_EQ(tableBack->GetEntryCount(), 1u);
    EXPECT_EQ(std::string(tableBack->GetEntry(0).GetDestination()), "shader.color");
    EXPECT_EQ(std::string(tableBack->GetEntry(0).GetEntryType(false)), "FbxSemanticEntry");
    if (binary) {
        EXPECT_EQ(std::string(tableBack->DescAbsoluteURL.Get().Buffer()),
                  (folder / "scene.fbm" / "one.xml").string() + "|" + (folder / "scene.fbm" / "two.xml").string());
    }
    FbxContainer* containerBack = Named<FbxContainer>(back, "box");
    ASSERT_NE(containerBack, nullptr);
    EXPECT_EQ(std::string(containerBack->TemplateName.Get().Buffer()), "lib.own");
    if (binary) {
        EXPECT_TRUE(fs::exists(folder / "scene.fbm" / "templates" / "lib" / "own.template"));
        EXPECT_TRUE(fs::exists(folder / "scene.fbm" / "templates" / "lib" / "base.template"));
    }
    FbxImplementation* implementationBack = Named<FbxImplementation>(back, "impl");
    ASSERT_NE(implementationBack, nullptr);
    // The property belongs to the source scene, so this needs that scene alive until here.
    EXPECT_TRUE(implementationBack->FindProperty("Language").HasSameValueAs(language));
    // A failed check keeps the folder with the written and extracted files for a look; the next
    // run clears it at its start.
    if (!HasFailure()) fs::remove_all(folder);
}

// The form's name becomes the suffix of the test's name. GoogleTest takes letters, digits and
// underscores there and wants the names to differ, which binds the names of new forms.
INSTANTIATE_TEST_SUITE_P(Forms, MaterialsAndMedia, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

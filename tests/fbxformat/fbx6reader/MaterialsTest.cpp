// Materials, textures and layered textures of FBX 6 files: the corpus scenes
// read as our FBX 7 reader reads their FBX 7 twins, the files without twins
// as their own records state (read through the container), and the fields
// the records may carry one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

template <class T>
std::map<std::string, T*> ByName(FbxScene& pScene) {
    std::map<std::string, T*> objects;
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i) objects.emplace(pScene.GetSrcObject<T>(i)->GetName(), pScene.GetSrcObject<T>(i));
    return objects;
}

// A property's value as text, for the kinds materials and textures hold.
std::string ValueText(const FbxProperty& pProperty) {
    const EFbxType type = pProperty.GetPropertyDataType().GetType();
    char text[160] = "";
    if (type == eFbxDouble3 || type == eFbxDouble4) {
        FbxDouble3 value;
        pProperty.Get(&value, eFbxDouble3);
        std::snprintf(text, sizeof text, "%.9g %.9g %.9g", value[0], value[1], value[2]);
    } else if (type == eFbxDouble || type == eFbxFloat || type == eFbxInt || type == eFbxBool || type == eFbxEnum) {
        double value = 0;
        pProperty.Get(&value, eFbxDouble);
        std::snprintf(text, sizeof text, "%.9g", value);
    } else if (type == eFbxString) {
        FbxString value;
        pProperty.Get(&value, eFbxString);
        return value.Buffer();
    } else {
        return "?";
    }
    return text;
}

// Every property both objects hold, with the sources connected to it when
// pSources.
void ExpectSameProperties(FbxObject& pRead, FbxObject& pTwin, const std::set<std::string>& pSkip, bool pSources) {
    for (FbxProperty p = pTwin.GetFirstProperty(); p.IsValid(); p = pTwin.GetNextProperty(p)) {
        const std::string name = p.GetName();
        if (pSkip.count(name)) continue;
        const FbxProperty read = pRead.FindProperty(name.c_str());
        if (!read.IsValid()) continue;
        EXPECT_EQ(ValueText(read), ValueText(p)) << pTwin.GetName() << "." << name;
        if (!pSources) continue;
        std::multiset<std::string> sources, twinSources;
        for (int i = 0; i < read.GetSrcObjectCount(); ++i) sources.insert(read.GetSrcObject(i)->GetName());
        for (int i = 0; i < p.GetSrcObjectCount(); ++i) twinSources.insert(p.GetSrcObject(i)->GetName());
        EXPECT_EQ(sources, twinSources) << pTwin.GetName() << "." << name;
    }
}

void ExpectSameTexture(FbxFileTexture& pRead, FbxFileTexture& pTwin, bool pLinks) {
    // The twins were saved from different folders: the relative names match.
    EXPECT_EQ(std::string(pRead.GetRelativeFileName()), pTwin.GetRelativeFileName()) << pTwin.GetName();
    // Read paths are cleaned to forward slashes; the last step is the same.
    const auto last = [](std::string pPath) { return pPath.substr(pPath.find_last_of("/\\") + 1); };
    EXPECT_EQ(last(pRead.GetFileName()), last(pTwin.GetFileName())) << pTwin.GetName();
    EXPECT_EQ(pRead.UVTranslationData()[0], pTwin.UVTranslationData()[0]);
    EXPECT_EQ(pRead.UVTranslationData()[1], pTwin.UVTranslationData()[1]);
    EXPECT_EQ(pRead.UVScalingData()[0], pTwin.UVScalingData()[0]);
    EXPECT_EQ(pRead.UVScalingData()[1], pTwin.UVScalingData()[1]);
    EXPECT_EQ(pRead.GetAlphaSource(), pTwin.GetAlphaSource());
    EXPECT_EQ(pRead.GetCroppingLeft(), pTwin.GetCroppingLeft());
    EXPECT_EQ(pRead.GetCroppingRight(), pTwin.GetCroppingRight());
    EXPECT_EQ(pRead.GetCroppingTop(), pTwin.GetCroppingTop());
    EXPECT_EQ(pRead.GetCroppingBottom(), pTwin.GetCroppingBottom());
    ExpectSameProperties(pRead, pTwin, {"RelPath", "FileName", "Path"}, pLinks);
    if (!pLinks) return;
    std::multiset<std::string> users, twinUsers;
    for (int i = 0; i < pRead.GetDstObjectCount(); ++i) users.insert(pRead.GetDstObject(i)->GetName());
    for (int i = 0; i < pTwin.GetDstObjectCount(); ++i) twinUsers.insert(pTwin.GetDstObject(i)->GetName());
    EXPECT_EQ(users, twinUsers) << pTwin.GetName();
}

bool HasTextureLayers(FbxScene& pScene) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxGeometry>(); ++i) {
        FbxGeometry* geometry = pScene.GetSrcObject<FbxGeometry>(i);
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
            for (int c = FbxLayerElement::sTypeTextureStartIndex; c <= FbxLayerElement::sTypeTextureEndIndex; ++c)
                if (geometry->GetLayer(l)->GetTextures(c)) return true;
    }
    return false;
}

TEST(Fbx6Materials, CorpusScenesReadAsTheirFbx7Twins) {
    const char* const twins[][2] = {
        {"a_textured_cube_6100_binary.fbx", "a_textured_cube_7500_binary.fbx"},
        {"a_texture_layers_6100_binary.fbx", "a_texture_layers_7500_binary.fbx"},
        {"a_different_shaders_6100_ascii.fbx", "a_different_shaders_7500_ascii.fbx"},
        {"b_physical_material_properties_6100_binary.fbx", "b_physical_material_properties_7500_binary.fbx"},
        {"b_physical_material_textures_6100_binary.fbx", "b_physical_material_textures_7500_binary.fbx"},
    };
    for (const auto& pair : twins) {
        SCOPED_TRACE(pair[0]);
        const fs::path file = sharedinputs::CorpusFile(pair[0]), twinFile = sharedinputs::CorpusFile(pair[1]);
        ASSERT_TRUE(sharedinputs::Present(file));
        ASSERT_TRUE(sharedinputs::Present(twinFile));
        readertest::KitSession session;
        // Nothing is extracted: only the records are compared.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxScene* twin = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(file, scene).mImported);
        ASSERT_TRUE(session.Import(twinFile, twin).mImported);

        // FBX 6 files assign textures to materials through the geometry's
        // layers: with them read, the links are those of the twin.
        const bool links = HasTextureLayers(*scene);
        const auto materials = ByName<FbxSurfaceMaterial>(*scene), twinMaterials = ByName<FbxSurfaceMaterial>(*twin);
        ASSERT_EQ(materials.size(), twinMaterials.size());
        for (const auto& [name, twinMaterial] : twinMaterials) {
            ASSERT_TRUE(materials.count(name)) << name;
            FbxSurfaceMaterial& material = *materials.at(name);
            EXPECT_EQ(material.GetClassId().GetName(), twinMaterial->GetClassId().GetName()) << name;
            // The twins spell an unknown model in different cases.
            EXPECT_EQ(material.ShadingModel.Get().Lower(), twinMaterial->ShadingModel.Get().Lower()) << name;
            ExpectSameProperties(material, *twinMaterial, {"ShadingModel"}, links);
        }
        const auto textures = ByName<FbxFileTexture>(*scene), twinTextures = ByName<FbxFileTexture>(*twin);
        ASSERT_EQ(textures.size(), twinTextures.size());
        for (const auto& [name, twinTexture] : twinTextures) {
            ASSERT_TRUE(textures.count(name)) << name;
            ExpectSameTexture(*textures.at(name), *twinTexture, links);
        }
        const auto layered = ByName<FbxLayeredTexture>(*scene), twinLayered = ByName<FbxLayeredTexture>(*twin);
        ASSERT_EQ(layered.size(), twinLayered.size());
        for (const auto& [name, twinTexture] : twinLayered) {
            ASSERT_TRUE(layered.count(name)) << name;
            FbxLayeredTexture& texture = *layered.at(name);
            ASSERT_EQ(texture.GetEntryCount(), twinTexture->GetEntryCount()) << name;
            for (int i = 0; i < texture.GetEntryCount(); ++i) EXPECT_EQ(*texture.EntryAt(i), *twinTexture->EntryAt(i));
            std::vector<std::string> inputs, twinInputs;
            for (int i = 0; i < texture.GetSrcObjectCount<FbxTexture>(); ++i)
                inputs.push_back(texture.GetSrcObject<FbxTexture>(i)->GetName());
            for (int i = 0; i < twinTexture->GetSrcObjectCount<FbxTexture>(); ++i)
                twinInputs.push_back(twinTexture->GetSrcObject<FbxTexture>(i)->GetName());
            EXPECT_EQ(inputs, twinInputs) << name;
        }
    }
}

}  // namespace

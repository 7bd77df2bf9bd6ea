// Materials, textures and layered textures of FBX 6 files: the corpus scenes
// read as our FBX 7 reader reads their FBX 7 twins, the files without twins
// as their own records state (read through the container), and the fields
// the records may carry one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Emplace keeps the first object of a name, so the map's size counts distinct names and not
// objects. The pointers belong to the scene and are valid only while it lives.
template <class T>
std::map<std::string, T*> ByName(FbxScene& pScene) {
    std::map<std::string, T*> objects;
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i) objects.emplace(pScene.GetSrcObject<T>(i)->GetName(), pScene.GetSrcObject<T>(i));
    return objects;
}

// A property's value as text, for the kinds materials and textures hold.
std::string ValueText(const FbxProperty& pProperty) {
    // The text carries the value and not the type: an integer 1, a true boolean and a double 1 all
    // give "1". Types outside these branches give "?", so two of them compare as equal.
    const EFbxType type = pProperty.GetPropertyDataType().GetType();
    // Three numbers of nine significant digits take at most 16 characters each, with sign and
    // exponent, so the buffer has ample room.
    char text[160] = "";
    if (type == eFbxDouble3 || type == eFbxDouble4) {
        // Four-component values are read as three, which leaves the fourth component out of the
        // comparison.
        FbxDouble3 value;
        pProperty.Get(&value, eFbxDouble3);
        std::snprintf(text, sizeof text, "%.9g %.9g %.9g", value[0], value[1], value[2]);
    } else if (type == eFbxDouble || type == eFbxFloat || type == eFbxInt || type == eFbxBool || type == eFbxEnum) {
        // Reading the number kinds as double lets one format serve them. Nine digits hide rounding
        // noise: 0.1 and 0.1000000000001 both print as "0.1".
        double value = 0;
        pProperty.Get(&value, eFbxDouble);
        std::snprintf(text, sizeof text, "%.9g", value);
    } else if (type == eFbxString) {
        FbxString value;
        pProperty.Get(&value, eFbxString);
        // The return builds a std::string from the buffer before the local FbxString is destroyed.
        return value.Buffer();
    } else {
        return "?";
    }
    return text;
}

// Every property both objects hold, with the sources connected to it when
// pSources.
void ExpectSameProperties(FbxObject& pRead, FbxObject& pTwin, const std::set<std::string>& pSkip, bool pSources) {
    // The walk follows the twin's properties, so one that only the read object has is not looked
    // at.
    for (FbxProperty p = pTwin.GetFirstProperty(); p.IsValid(); p = pTwin.GetNextProperty(p)) {
        const std::string name = p.GetName();
        if (pSkip.count(name)) continue;
        const FbxProperty read = pRead.FindProperty(name.c_str());
        if (!read.IsValid()) continue;
        EXPECT_EQ(ValueText(read), ValueText(p)) << pTwin.GetName() << "." << name;
        if (!pSources) continue;
        // Multisets ignore the order of the links but keep their number: a source linked twice
        // differs from the same source linked once.
        std::multiset<std::string> sources, twinSources;
        for (int i = 0; i < read.GetSrcObjectCount(); ++i) sources.insert(read.GetSrcObject(i)->GetName());
        for (int i = 0; i < p.GetSrcObjectCount(); ++i) twinSources.insert(p.GetSrcObject(i)->GetName());
        EXPECT_EQ(sources, twinSources) << pTwin.GetName() << "." << name;
    }
}

// Compares the texture settings reached through accessors first, then the remaining properties,
// and last, when pLinks is set, the names of the objects that use the texture.
void ExpectSameTexture(FbxFileTexture& pRead, FbxFileTexture& pTwin, bool pLinks) {
    // The twins were saved from different folders: the relative names match.
    EXPECT_EQ(std::string(pRead.GetRelativeFileName()), pTwin.GetRelativeFileName()) << pTwin.GetName();
    // Read paths are cleaned to forward slashes; the last step is the same.
    const auto last = [](std::string pPath) { return pPath.substr(pPath.find_last_of("/\\") + 1); };
    // The lambda cuts after the last separator of either kind: "maps/a.png" gives "a.png". Without
    // a separator find_last_of returns npos, and adding 1 wraps to 0, so the whole name stays.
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
    // The three skipped properties hold paths, which depend on the folder a file was saved from.
    // The names compared above stand in for them.
    ExpectSameProperties(pRead, pTwin, {"RelPath", "FileName", "Path"}, pLinks);
    if (!pLinks) return;
    // Users are the destinations of the texture's links. Their names are compared without order,
    // but a user that appears twice must appear twice in the twin as well.
    std::multiset<std::string> users, twinUsers;
    for (int i = 0; i < pRead.GetDstObjectCount(); ++i) users.insert(pRead.GetDstObject(i)->GetName());
    for (int i = 0; i < pTwin.GetDstObjectCount(); ++i) twinUsers.insert(pTwin.GetDstObject(i)->GetName());
    EXPECT_EQ(users, twinUsers) << pTwin.GetName();
}

// Both files of a pair are read into separate scenes of one session, and objects are matched by
// name. Materials, file textures and layered textures go through the same steps: equal number of
// names, then a lookup and a comparison for each name of the twin.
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

        // FBX 6 files assign textures to materials through the layers of
        // the geometry a node holds; read, the links are those of the twin.
        const bool links = true;
        const auto materials = ByName<FbxSurfaceMaterial>(*scene), twinMaterials = ByName<FbxSurfaceMaterial>(*twin);
        // The loop below looks up the twin's names only. Together with this equal count it proves
        // that the two sets of names are the same, so an extra material on the FBX 6 side fails
        // too.
        ASSERT_EQ(materials.size(), twinMaterials.size());
        for (const auto& [name, twinMaterial] : twinMaterials) {
            ASSERT_TRUE(materials.count(name)) << name;
            FbxSurfaceMaterial& material = *materials.at(name);
            EXPECT_EQ(material.GetClassId().GetName(), twinMaterial->GetClassId().GetName()) << name;
            // The twins spell an unknown model in different cases.
            EXPECT_EQ(material.ShadingModel.Get().Lower(), twinMaterial->ShadingModel.Get().Lower()) << name;
            // ShadingModel is skipped here because the line above has compared it with its case
            // removed; the exact comparison would fail on the spelling.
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
            // The entries are compared by value, through the pointers: blend mode and alpha must
            // both agree.
            for (int i = 0; i < texture.GetEntryCount(); ++i) EXPECT_EQ(*texture.EntryAt(i), *twinTexture->EntryAt(i));
            // Vectors keep the order of the inputs, unlike the multisets used for other links.
            // Entry i describes input i, so two swapped textures would change the picture even
            // with the same set of names.
            std::vector<std::string> inputs, twinInputs;
            for (int i = 0; i < texture.GetSrcObjectCount<FbxTexture>(); ++i)
                inputs.push_back(texture.GetSrcObject<FbxTexture>(i)->GetName());
            for (int i = 0; i < twinTexture->GetSrcObjectCount<FbxTexture>(); ++i)
                twinInputs.push_back(twinTexture->GetSrcObject<FbxTexture>(i)->GetName());
            EXPECT_EQ(inputs, twinInputs) << name;
        }
    }
}

// ---- texture links per material

// The values of every "Connect" of the main section, in file order.
std::vector<std::vector<std::string>> ReadConnects(FbxFieldContainer& c) {
    // The container must stand in the main section, at whatever field: the rewind makes the search
    // start from the beginning. A file without "Connections" gives an empty list.
    std::vector<std::vector<std::string>> connects;
    c.RewindBlock();
    if (!c.FindField("Connections") || !c.EnterBlock()) return connects;
    while (c.FindField("Connect")) {
        // Values are taken until none remain, so a link of three texts and one of four, which also
        // names a property, are both kept whole. Callers check the size before they index.
        std::vector<std::string> values;
        while (c.GetRemainingValueCount() > 0) values.push_back(c.NextString());
        connects.push_back(values);
        c.CloseField();
    }
    c.ExitBlock();
    return connects;
}

// The links from textures to a material's properties: one per texture and
// property, a layered texture counting each of its inputs.
int TextureLinks(const FbxSurfaceMaterial& pMaterial) {
    // The count is per property, so a texture linked to two properties of the material adds 2. A
    // layered texture with three inputs adds 3, and a layered texture without inputs adds 0.
    int links = 0;
    for (FbxProperty p = pMaterial.GetFirstProperty(); p.IsValid(); p = pMaterial.GetNextProperty(p)) {
        for (int i = 0; i < p.GetSrcObjectCount(); ++i) {
            // The layered cast comes first because a layered texture is itself a texture: in the
            // other order it would count as one link, whatever number of inputs it has.
            const FbxObject* source = p.GetSrcObject(i);
            if (const auto* layered = FbxCast<FbxLayeredTexture>(source))
                links += layered->GetSrcObjectCount<FbxTexture>();
            else if (FbxCast<FbxTexture>(source))
                links += 1;
        }
    }
    return links;
}

std::map<std::string, int> TextureLinksByMaterial(FbxScene& pScene) {
    // A material without texture links is entered with 0, so comparing two of these maps also
    // compares which materials exist.
    std::map<std::string, int> links;
    for (const auto& [name, material] : ByName<FbxSurfaceMaterial>(pScene)) links[name] = TextureLinks(*material);
    return links;
}

// The texture links per material that a file states: its "OP" links from a
// texture (a layered texture counting the textures linked to it) to a
// material, and the textures its models' layer elements give the one
// material of the model, one per element and texture.
std::map<std::string, int> StatedTextureLinks(const fs::path& pFile) {
    // The counts are taken from the file's records, without the scene reader, so they can serve as
    // an independent expectation. The first pass over "Objects" gathers the textures used by each
    // model's layer elements; the links, read afterwards, say which material receives them.
    std::vector<std::vector<std::string>> connects;
    // The key keeps the type prefix because the links name the model in full, and the lookups
    // below use the link's text as it stands.
    std::map<std::string, int> layerTextureCounts;  // under the model's full name
    stated6::WithOpenFbx6(pFile, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Objects") && c.EnterBlock()) {
            while (c.FindField("Model")) {
                const std::string model = c.NextString();
                if (c.EnterBlock()) {
                    // A model may repeat a field name once per layer. The set keeps one of each
                    // name, and the loop below then visits its occurrences; walking a list with
                    // repeats would count the same elements again.
                    std::set<std::string> elements;
                    for (int i = 0; i < c.GetFieldCount(); ++i) {
                        const std::string field = c.GetFieldName(i);
                        // rfind with position 0 is a test for a prefix. "LayerElementTexture"
                        // passes, while "LayerElementMaterial" fails the second condition.
                        if (field.rfind("LayerElement", 0) == 0 && field.find("Texture") != std::string::npos)
                            elements.insert(field);
                    }
                    for (const std::string& element : elements) {
                        for (int k = 0; k < c.CountFieldOccurrences(element.c_str()); ++k) {
                            if (!c.FindFieldOccurrence(element.c_str(), k)) continue;
                            // An element may give one id per polygon, yet it stands for one link
                            // per texture. Ids 0, 0, 1, -1 leave the set {0, 1} and add 2 to the
                            // model's count.
                            std::set<int> ids;
                            if (c.EnterBlock()) {
                                if (c.FindField("TextureId")) {
                                    while (c.GetRemainingValueCount() > 0) {
                                        const int id = c.NextInt();
                                        // A negative id states that no texture applies there, so
                                        // it makes no link.
                                        if (id >= 0) ids.insert(id);
                                    }
                                    c.CloseField();
                                }
                                c.ExitBlock();
                            }
                            // Elements of one model add up: a texture shown by two elements counts
                            // twice. An element without a "TextureId" field adds 0.
                            layerTextureCounts[model] += int(ids.size());
                            c.CloseField();
                        }
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
        // The links are read once "Objects" has been left, since ReadConnects searches the block
        // the container stands in. They are stored outside the lambda and used after the file is
        // done with.
        connects = ReadConnects(c);
    });
    const auto isA = [](const std::string& pName, const char* pType) { return pName.rfind(pType, 0) == 0; };
    std::map<std::string, int> links;
    // Two kinds of link matter here: "OO" from a material to a model passes on the model's layer
    // textures, and "OP" from a texture to a material counts directly.
    for (const auto& link : connects) {
        if (link.size() < 3) continue;
        if (link[0] == "OO" && isA(link[1], "Material::") && isA(link[2], "Model::")) {
            // A model's layer textures go to its one material.
            links[stated6::AfterPrefix(link[1])] += layerTextureCounts[link[2]];
            // Erasing hands the count out once. With 3 layer textures and two materials on the
            // model, the first link adds 3; the second finds a new entry of 0 and adds nothing.
            // What is left after the loop belongs to models that no material is linked to.
            layerTextureCounts.erase(link[2]);
        }
        // An "OP" link holds its kind, source, destination and property, hence four values.
        if (link[0] != "OP" || link.size() < 4 || !isA(link[2], "Material::")) continue;
        // A plain texture starts at 1 and a layered one at 0, which then grows by the "OO" links
        // that end at it: a layered texture with two textures behind it gives 2 for this property.
        int textures = isA(link[1], "Texture::") ? 1 : 0;
        if (isA(link[1], "LayeredTexture::"))
            for (const auto& input : connects)
                if (input.size() >= 3 && input[0] == "OO" && input[2] == link[1] && isA(input[1], "Texture::")) ++textures;
        // The sum runs over properties as well, in the same way as TextureLinks counts the scene,
        // so the two numbers can be compared directly.
        links[stated6::AfterPrefix(link[2])] += textures;
    }
    for (const auto& [model, count] : layerTextureCounts)
        EXPECT_EQ(count, 0) << model << ": layer textures on a model without one material";
    return links;
}

// Textures linked to properties the material declares itself (a property
// block naming "Maya|baseColor" or "3dsMax|Parameters|base_color_map"
// without their parents), textures of stacked layers and of layered
// textures: each file's materials hold every link the file states, and as
// many as our FBX 7 reader finds in the file's FBX 7 twin where there is one.
TEST(Fbx6Materials, MaterialsHoldEveryTextureLinkTheFileStates) {
    // The second name is the FBX 7 twin, null where there is none. The ASCII and binary forms of
    // the layered scene share one twin.
    const char* const files[][2] = {
        {"a_arnold_textures_6100_ascii.fbx", nullptr},
        {"b_physical_material_textures_6100_binary.fbx", "b_physical_material_textures_7500_binary.fbx"},
        {"a_texture_layers_6100_ascii.fbx", "a_texture_layers_7500_binary.fbx"},
        {"a_texture_layers_6100_binary.fbx", "a_texture_layers_7500_binary.fbx"},
        {"b_texture_mapping_6100_binary.fbx", nullptr},
    };
    for (const auto& [name, twinName] : files) {
        SCOPED_TRACE(name);
        const fs::path file = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(file));
        const std::map<std::string, int> stated = StatedTextureLinks(file);
        // An empty map would let the loop below pass without a single check.
        ASSERT_FALSE(stated.empty());
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(file, scene).mImported);
        const std::map<std::string, int> read = TextureLinksByMaterial(*scene);
        // Only materials that the file links textures to are visited here. A count of 0 fails as
        // well, since such a material would show nothing about links.
        for (const auto& [material, count] : stated) {
            ASSERT_TRUE(read.count(material)) << material;
            EXPECT_GT(count, 0) << material;
            EXPECT_EQ(read.at(material), count) << material;
        }
        if (!twinName) continue;
        const fs::path twinFile = sharedinputs::CorpusFile(twinName);
        ASSERT_TRUE(sharedinputs::Present(twinFile));
        FbxScene* twin = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(twinFile, twin).mImported);
        // This comparison covers the whole maps, so it also catches materials without links and
        // materials that exist on one side only, which the loop above passes over.
        EXPECT_EQ(read, TextureLinksByMaterial(*twin));
    }
}

// ---- files without twins, against their own records

struct StatedShading {
    // The name is kept with its type prefix, as the links spell it. The sub-type is the record's
    // second text and may be empty.
    std::string mType, mName, mSubType;
    // A field the record lacks has no entry, so looking for the key tells an absent field from one
    // with an empty text. The same holds for the numbers.
    std::map<std::string, std::string> mTexts;
    std::map<std::string, std::vector<double>> mNumbers;
    stated6::Values mProperties;
};

// Objects are grouped by type, first materials, then textures, then layered textures, and keep the
// file's order inside each group.
struct StatedShadingFile {
    std::vector<StatedShading> mObjects;
    std::vector<std::pair<std::string, std::string>> mLinks;  // "OO" links, full names
};

// Reads the shading records straight from the container, without the scene reader, so that the
// test has an expectation that does not depend on the code it checks.
StatedShadingFile ReadStatedShading(const fs::path& pFile) {
    StatedShadingFile stated;
    stated6::WithOpenFbx6(pFile, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Objects") && c.EnterBlock()) {
            for (const char* type : {"Material", "Texture", "LayeredTexture"}) {
                // The search for each type starts again at the first record, so the order in which
                // the file mixes the types does not matter.
                c.RewindBlock();
                while (c.FindField(type)) {
                    StatedShading object;
                    object.mType = type;
                    // The texts are consumed in order: the name has to be taken before the
                    // sub-type, and both before the block is entered.
                    object.mName = c.NextString();
                    object.mSubType = c.NextString();
                    if (c.EnterBlock()) {
                        for (const char* text : {"ShadingModel", "FileName", "RelativeFilename"}) {
                            // The fields are optional. A missing one is skipped without
                            // CloseField, as no field was opened.
                            if (!c.FindField(text)) continue;
                            object.mTexts[text] = c.NextString();
                            c.CloseField();
                        }
                        for (const char* numbers : {"Version", "BlendModes"}) {
                            if (!c.FindField(numbers)) continue;
                            while (c.GetRemainingValueCount() > 0) object.mNumbers[numbers].push_back(double(c.NextLong()));
                            c.CloseField();
                        }
                        // The property values are read while the container is still inside the
                        // object's block; after ExitBlock they would be out of reach.
                        stated6::ReadValues(c, object.mProperties);
                        c.ExitBlock();
                    }
                    stated.mObjects.push_back(object);
                    c.CloseField();
                }
            }
            c.ExitBlock();
            c.CloseField();
        }
        // Links with a property are left out, because the checks that use this list need only
        // object-to-object links: materials of a model and inputs of a layered texture.
        for (const std::vector<std::string>& link : ReadConnects(c))
            if (link.size() >= 3 && link[0] == "OO") stated.mLinks.emplace_back(link[1], link[2]);
    });
    return stated;
}

// Goes from the file to the scene: for each record stated, the object of the same kind and short
// name must exist and hold the stated values. Material classes, layer entries and the order of
// node materials follow from rules written out here, since there is no second file to compare
// with.
TEST(Fbx6Materials, FilesWithoutTwinsReadAsTheyState) {
    for (const char* name : {"a_texture_blend_modes_6100_ascii.fbx", "b_instanced_material_6100_ascii.fbx",
                             "b_instanced_material_6100_binary.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path file = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(file));
        const StatedShadingFile stated = ReadStatedShading(file);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(file, scene).mImported);
        const auto materials = ByName<FbxSurfaceMaterial>(*scene);
        const auto layered = ByName<FbxLayeredTexture>(*scene);
        const auto textures = ByName<FbxFileTexture>(*scene);
        int checked = 0;
        for (const StatedShading& object : stated.mObjects) {
            // Scene objects carry their names without the type prefix, so it is cut off before the
            // lookup.
            const std::string shortName = stated6::AfterPrefix(object.mName);
            // The maps hold three different pointer types; the casts bring the branches to
            // FbxObject. A name that is missing becomes null and stops the test at the next line,
            // before it is used.
            FbxObject* read = object.mType == "Material"   ? static_cast<FbxObject*>(materials.count(shortName) ? materials.at(shortName) : nullptr)
                              : object.mType == "Texture" ? static_cast<FbxObject*>(textures.count(shortName) ? textures.at(shortName) : nullptr)
                                                          : static_cast<FbxObject*>(layered.count(shortName) ? layered.at(shortName) : nullptr);
            ASSERT_NE(read, nullptr) << object.mName;
            for (const auto& [property, values] : object.mProperties) {
                const FbxProperty p = read->FindProperty(property.c_str());
                ASSERT_TRUE(p.IsValid()) << object.mName << "." << property;
                // Three or more values are checked as a vector by their first three, and a single
                // one as a number. For any other count, such as a property without numbers, only
                // its existence is checked.
                if (values.size() >= 3) {
                    FbxDouble3 value;
                    p.Get(&value, eFbxDouble3);
                    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(value[i], values[size_t(i)]) << property;
                } else if (values.size() == 1) {
                    double value = 0;
                    p.Get(&value, eFbxDouble);
                    // Both sides are narrowed to float first, so a property held in single
                    // precision still matches the longer number written in the file.
                    EXPECT_FLOAT_EQ(float(value), float(values[0])) << object.mName << "." << property;
                }
            }
            if (object.mType == "Material") {
                // The sub-type wins if it is not empty, then the "ShadingModel" field, then
                // "Phong". An empty sub-type with "Blinn" gives "blinn" after lowering, which
                // expects the Phong class.
                std::string model = object.mSubType.empty() ? object.mTexts.count("ShadingModel") ? object.mTexts.at("ShadingModel") : "Phong" : object.mSubType;
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values other than EOF, and plain char may be signed.
                for (char& ch : model) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                const bool phong = model == "phong" || model == "blinn";
                // "phong" and "blinn" share the Phong class.
                EXPECT_EQ(read->Is<FbxSurfacePhong>(), phong) << object.mName;
                // A Phong material is also a Lambert one, so this expectation includes it. A model
                // that is none of the three names must be neither class.
                EXPECT_EQ(read->Is<FbxSurfaceLambert>(), phong || model == "lambert") << object.mName;
            }
            if (object.mType == "LayeredTexture") {
                auto* texture = static_cast<FbxLayeredTexture*>(read);
                const std::vector<double> modes = object.mNumbers.count("BlendModes") ? object.mNumbers.at("BlendModes") : std::vector<double>();
                // The number of entries follows the blend modes, not the linked textures, so there
                // can be more entries than inputs.
                ASSERT_EQ(texture->GetEntryCount(), int(modes.size()));
                // The file links one texture to every input; a link is made
                // once, so input 0 alone has a texture to take the alpha of.
                std::vector<std::string> inputs;
                // Repeated links are dropped and the order of first appearance is kept, because
                // the position in this list is the input's index. Four links from one texture
                // leave a single input.
                for (const auto& [source, destination] : stated.mLinks)
                    if (destination == object.mName && std::find(inputs.begin(), inputs.end(), source) == inputs.end())
                        inputs.push_back(source);
                ASSERT_EQ(texture->GetSrcObjectCount<FbxTexture>(), int(inputs.size()));
                for (int i = 0; i < texture->GetEntryCount(); ++i) {
                    const int mode = int(modes[size_t(i)]);
                    // Modes from 0 to 30 are kept and anything outside becomes 5: 30 stays 30,
                    // while 31 and -1 both turn into 5.
                    EXPECT_EQ(texture->EntryAt(i)->mBlendMode, mode >= 0 && mode <= 30 ? mode : 5) << i;
                    // An entry past the last input has no texture to take its alpha from and keeps
                    // 1.0.
                    const double alpha = i < int(inputs.size()) ? textures.at(stated6::AfterPrefix(inputs[size_t(i)]))->Alpha.Get() : 1.0;
                    // A layer's alpha is kept in [0, 1].
                    EXPECT_DOUBLE_EQ(texture->EntryAt(i)->mAlpha, std::clamp(alpha, 0.0, 1.0)) << i;
                }
            }
            ++checked;
        }
        EXPECT_GT(checked, 0);
        // Every node holds the materials the file links to it, in link order.
        std::map<std::string, std::vector<std::string>> nodeMaterials;
        // Both ends are tested by prefix, so links from textures to models or between models do
        // not enter the lists.
        for (const auto& [source, destination] : stated.mLinks)
            if (source.rfind("Material::", 0) == 0 && destination.rfind("Model::", 0) == 0)
                nodeMaterials[stated6::AfterPrefix(destination)].push_back(stated6::AfterPrefix(source));
        for (const auto& [nodeName, expected] : nodeMaterials) {
            FbxNode* node = nullptr;
            for (int i = 0; i < scene->GetSrcObjectCount<FbxNode>(); ++i)
                if (nodeName == scene->GetSrcObject<FbxNode>(i)->GetName()) node = scene->GetSrcObject<FbxNode>(i);
            ASSERT_NE(node, nullptr) << nodeName;
            // Comparing vectors checks the order and the number of materials, which matters
            // because geometry refers to a node's materials by index.
            std::vector<std::string> read;
            for (int i = 0; i < node->GetMaterialCount(); ++i) read.push_back(node->GetMaterial(i)->GetName());
            EXPECT_EQ(read, expected) << nodeName;
        }
    }
}

// The peer's texture files of a written or found file: "semantic" with the
// file name after the last folder separator, from its JSON export.
std::multiset<std::string> PeerTextureFiles(const fs::path& pFile) {
    // The export goes to the temporary folder under the input's own name, so two inputs with
    // different names do not overwrite each other's result.
    const fs::path json = readertest::TempDir() / (pFile.filename().string() + ".json");
    const std::string command = "assimp export '" + pFile.string() + "' '" + json.string() + "' -fjson >/dev/null 2>&1";
    std::multiset<std::string> files;
    // A failed run returns an empty set. The test asserts that the twin's set is not empty, so two
    // failures cannot pass as a match.
    if (std::system(command.c_str()) != 0) return files;
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // The text is scanned without parsing the JSON. It relies on "semantic" and "value" following
    // the key within the same entry.
    while ((at = text.find("\"key\": \"$tex.file\"", at)) != std::string::npos) {
        const size_t semantic = text.find("\"semantic\": ", at);
        const size_t value = text.find("\"value\": \"", at);
        if (semantic == std::string::npos || value == std::string::npos) break;
        // The value's opening mark is 10 characters long, so the name starts at value + 10 and
        // ends before the next quote: a value of "maps/a.png" is then cut to "a.png".
        const size_t end = text.find('"', value + 10);
        std::string name = text.substr(value + 10, end - value - 10);
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        std::string slot;
        // The 12 characters of the "semantic" mark are skipped and the digits after it collected,
        // so number 1 with file a.png is stored as "1 a.png".
        for (size_t i = semantic + 12; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            slot += text[i];
        files.insert(slot + " " + name);
        // Going on from the end of the value moves past the key just handled; otherwise the search
        // would find it again without end.
        at = end;
    }
    return files;
}

// Converted to FBX 7 by our writer, the textured scenes give the peer the
// texture files, by material slot, that it finds in the FBX 7 twins other
// programs wrote.
TEST(Fbx6Materials, TexturedScenesConvertedToFbx7GiveThePeerTheTwinsTextureFiles) {
    // The check comes first so that a missing tool is reported as such and not as an empty set of
    // texture files.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const char* const twins[][2] = {
        {"a_textured_cube_6100_binary.fbx", "a_textured_cube_7500_binary.fbx"},
    };
    for (const auto& pair : twins) {
        SCOPED_TRACE(pair[0]);
        const fs::path file = sharedinputs::CorpusFile(pair[0]), twinFile = sharedinputs::CorpusFile(pair[1]);
        ASSERT_TRUE(sharedinputs::Present(file));
        // The twin goes to the peer directly, without our reader, so the expected set does not
        // depend on the code under test.
        const std::multiset<std::string> expected = PeerTextureFiles(twinFile);
        ASSERT_FALSE(expected.empty());

        readertest::KitSession session;
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(file, scene).mImported);
        const fs::path written = readertest::TempDir() / ("peer_textures_" + std::string(pair[0]));
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 0, session.Settings()));
        // This is an expectation and not an assertion, so a failed export still reaches Destroy.
        EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        // The multisets must agree in slot, file name and number, while the order in which the
        // peer lists its materials does not matter.
        EXPECT_EQ(PeerTextureFiles(written), expected);
    }
}

}  // namespace

// ---- the fields one by one

namespace {

using namespace fixture6;

// Writes a complete entry: StartProperty leaves the field open after the texts, so the value and
// FinishField must follow. It belongs inside the body given to Properties.
void DoubleProperty(FbxFieldContainer& p, const char* pName, double pValue) {
    StartProperty(p, pName, "double", "");
    p.PutDouble(pValue);
    p.FinishField();
}

// Same pattern as DoubleProperty, with three values written in the order red, green, blue.
void ColourProperty(FbxFieldContainer& p, const char* pName, double pR, double pG, double pB) {
    StartProperty(p, pName, "ColorRGB", "");
    p.PutDouble(pR), p.PutDouble(pG), p.PutDouble(pB);
    p.FinishField();
}

// One row of the table: what is written for a material and what must hold after the read. The name
// is the key that joins the two, so rows need distinct names. mProperties may be empty, which
// writes no property block; mCheck is called without a test and must be set.
struct MaterialCase {
    const char* mName;
    const char* mSubType;
    const char* mShadingModel;  // null: no field
    int mVersion;
    std::function<void(FbxFieldContainer&)> mProperties;
    std::function<void(FbxSurfaceMaterial&)> mCheck;
};

// Writes the table's materials, two textures and a layered texture into one file, imports it once
// and then checks object by object. The rows vary where the shading model comes from and the
// record version, which decides whether older property names are carried over to the current ones.
TEST(Fbx6Materials, ShadingModelsLegacyPropertiesAndTextureFields) {
    // Shared by the rows that must become Phong: no model given at all, a name in capitals, and
    // "Blinn".
    const auto phong = [](FbxSurfaceMaterial& m) { EXPECT_TRUE(m.Is<FbxSurfacePhong>()) << m.GetName(); };
    const std::vector<MaterialCase> materials = {
        {"empty", "", nullptr, 102, {}, phong},
        {"upper", "", "PHONG", 102, {}, phong},
        {"blinn", "", "Blinn", 102, {}, phong},
        {"subtype", "lambert", "Phong", 102, {},
         [](FbxSurfaceMaterial& m) {
             // The row gives "lambert" as sub-type and "Phong" as field, so this result shows that
             // the sub-type decides.
             EXPECT_TRUE(m.Is<FbxSurfaceLambert>());
             EXPECT_FALSE(m.Is<FbxSurfacePhong>());
         }},
        {"toon", "", "toon", 102, {},
         [](FbxSurfaceMaterial& m) {
             // An unknown model gets neither class but keeps its name, so that it is not lost.
             EXPECT_FALSE(m.Is<FbxSurfaceLambert>());
             EXPECT_EQ(std::string(m.ShadingModel.Get().Buffer()), "toon");
         }},
        {"old", "", "lambert", 101,
         [](FbxFieldContainer& p) {
             // The same three properties appear in the row "current" with version 102. Comparing
             // the two rows shows what the version changes.
             DoubleProperty(p, "Opacity", 0.25);
             ColourProperty(p, "Diffuse", 0.1, 0.2, 0.3);
             DoubleProperty(p, "DiffuseFactor", 0.5);
             ColourProperty(p, "Emissive", 0.4, 0.5, 0.6);
         },
         [](FbxSurfaceMaterial& m) {
             auto& lambert = static_cast<FbxSurfaceLambert&>(m);
             // Opacity is turned round into transparency: 1 - 0.25 = 0.75.
             EXPECT_DOUBLE_EQ(lambert.TransparencyFactor.Get(), 0.75);
             // The file says 0.5, but the older "Diffuse" colour is taken with its full strength,
             // so the factor reads as 1. The emissive factor below, which the file does not give,
             // is 1 as well.
             EXPECT_DOUBLE_EQ(lambert.DiffuseFactor.Get(), 1.0);
             EXPECT_EQ(lambert.Diffuse.Get(), FbxDouble3(0.1, 0.2, 0.3));
             EXPECT_EQ(lambert.Emissive.Get(), FbxDouble3(0.4, 0.5, 0.6));
             EXPECT_DOUBLE_EQ(lambert.EmissiveFactor.Get(), 1.0);
             // The older properties stay as the file gave them.
             EXPECT_TRUE(m.FindProperty("Opacity").IsValid());
         }},
        {"current", "", "lambert", 102,
         [](FbxFieldContainer& p) {
             DoubleProperty(p, "Opacity", 0.25);
             ColourProperty(p, "Diffuse", 0.1, 0.2, 0.3);
             DoubleProperty(p, "DiffuseFactor", 0.5);
         },
         [](FbxSurfaceMaterial& m) {
             auto& lambert = static_cast<FbxSurfaceLambert&>(m);
             // From version 102 on the factor is taken as written, and the older names are not
             // carried over: transparency stays 0 and the diffuse colour does not take the value
             // of "Diffuse".
             EXPECT_DOUBLE_EQ(lambert.DiffuseFactor.Get(), 0.5);
             EXPECT_DOUBLE_EQ(lambert.TransparencyFactor.Get(), 0.0);
             EXPECT_NE(lambert.Diffuse.Get(), FbxDouble3(0.1, 0.2, 0.3));
         }},
        {"lambertSpecular", "", "lambert", 100, [](FbxFieldContainer& p) { ColourProperty(p, "Specular", 1, 0, 0); },
         [](FbxSurfaceMaterial& m) {
             // A Lambert material has no specular colour to fill. The older property therefore
             // stays under its own name, and no "SpecularColor" is added for it.
             EXPECT_FALSE(m.Is<FbxSurfacePhong>());
             EXPECT_TRUE(m.FindProperty("Specular").IsValid());
             EXPECT_FALSE(m.FindProperty("SpecularColor").IsValid());
         }},
        {"oldPhong", "", "phong", 101,
         [](FbxFieldContainer& p) {
             ColourProperty(p, "Specular", 1, 0, 0);
             DoubleProperty(p, "Shininess", 7);
             DoubleProperty(p, "Reflectivity", 0.3);
         },
         [](FbxSurfaceMaterial& m) {
             auto& phongMaterial = static_cast<FbxSurfacePhong&>(m);
             // The Phong counterpart of the row "old": the colour is carried over with factor 1,
             // shininess keeps its number, and "Reflectivity" 0.3 becomes the reflection factor.
             EXPECT_EQ(phongMaterial.Specular.Get(), FbxDouble3(1, 0, 0));
             EXPECT_DOUBLE_EQ(phongMaterial.SpecularFactor.Get(), 1.0);
             EXPECT_DOUBLE_EQ(phongMaterial.Shininess.Get(), 7.0);
             EXPECT_DOUBLE_EQ(phongMaterial.ReflectionFactor.Get(), 0.3);
             // This row alone is written with a "MultiLayer" field of 1; the others get 0.
             EXPECT_TRUE(phongMaterial.MultiLayer.Get());
         }},
    };
    const fs::path file = readertest::TempDir() / "fbx6-shading.fbx";
    readertest::WriteFbx(file, kAscii, [&](FbxFieldContainer& c) {
        // Definitions writes a count of 1 per type although more materials and textures follow, so
        // the read must not take the counts as a limit.
        Definitions(c, {"Material", "Texture", "LayeredTexture"});
        readertest::StartBlockField(c, "Objects");
        for (const MaterialCase& m : materials) {
            const std::string full = std::string("Material::") + m.mName;
            Object(c, "Material", full.c_str(), m.mSubType, [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", m.mVersion);
                if (m.mShadingModel) b.WriteStringField("ShadingModel", m.mShadingModel);
                b.WriteIntField("MultiLayer", std::string(m.mName) == "oldPhong");
                if (m.mProperties) Properties(b, m.mProperties);
            });
        }
        // A second material under a name already read is passed over.
        Object(c, "Material", "Material::empty", "", [&](FbxFieldContainer& b) { b.WriteStringField("ShadingModel", "lambert"); });
        Object(c, "Texture", "Texture::t1", "", [&](FbxFieldContainer& b) {
            b.WriteStringField("TextureName", "Texture::t1");
            // The path holds "./" and "a/../", steps that cancel out, so that the read must clean
            // it to "/nowhere/maps/t1.png".
            b.WriteStringField("FileName", "/nowhere/maps/./a/../t1.png");
            b.WriteStringField("RelativeFilename", "");
            b.WriteStringField("Media", "Video::clip1");
            Properties(b, [](FbxFieldContainer& p) { DoubleProperty(p, "Texture alpha", 0.25); });
            // Object passes its own container to the body, so c and b are the same object here and
            // the fields land inside the texture's block.
            c.StartField("ModelUVTranslation");
            c.PutDouble(0.25), c.PutDouble(0.5);
            c.FinishField();
            c.StartField("ModelUVScaling");
            c.PutDouble(2), c.PutDouble(3);
            c.FinishField();
            b.WriteStringField("Texture_Alpha_Source", "Alpha_Black");
            c.StartField("Cropping");
            // The order is left, right, top, bottom. Four different values make a swapped pair
            // visible.
            c.PutInt(1), c.PutInt(2), c.PutInt(3), c.PutInt(4);
            c.FinishField();
        });
        Object(c, "Texture", "Texture::t2", "", [&](FbxFieldContainer& b) {
            b.WriteStringField("FileName", "t2.png");
            b.WriteStringField("RelativeFilename", "maps/t2.png");
            b.WriteStringField("Texture_Alpha_Source", "none");
            Properties(b, [](FbxFieldContainer& p) { DoubleProperty(p, "Texture alpha", 0.5); });
        });
        Object(c, "LayeredTexture", "LayeredTexture::layers", "", [&](FbxFieldContainer& b) {
            b.WriteIntField("Version", 100);
            c.StartField("BlendModes");
            // Five modes for two linked textures cover both ends of the accepted range, one value
            // above and one below it, and entries that have no texture.
            for (int mode : {0, 12, 30, 31, -1}) c.PutInt(mode);
            c.FinishField();
        });
        readertest::EndBlockField(c);
        // The order of these links gives the inputs their index: t1 becomes input 0 and t2 input
        // 1, which decides whose alpha each entry takes.
        Connections(c, {{"OO", "Texture::t1", "LayeredTexture::layers"}, {"OO", "Texture::t2", "LayeredTexture::layers"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(file, scene).mImported);
    const auto read = ByName<FbxSurfaceMaterial>(*scene);
    // ByName joins equal names, so the repeated "empty" counts once here. The row's check then
    // shows which of the two records is the one found: the first gives Phong, the second would
    // give Lambert.
    EXPECT_EQ(read.size(), materials.size());
    for (const MaterialCase& m : materials) {
        ASSERT_TRUE(read.count(m.mName)) << m.mName;
        m.mCheck(*read.at(m.mName));
    }
    const auto textures = ByName<FbxFileTexture>(*scene);
    ASSERT_EQ(textures.size(), 2u);
    FbxFileTexture& t1 = *textures.at("t1");
    EXPECT_EQ(std::string(t1.GetFileName()), "/nowhere/maps/t1.png");
    // The file leaves the relative name empty, so it is derived from the absolute one and the
    // folder of the FBX file. That folder differs between machines, so the expectation is worked
    // out at run time, with forward slashes.
    EXPECT_EQ(std::string(t1.GetRelativeFileName()),
              fs::path("/nowhere/maps/t1.png").lexically_relative(file.parent_path()).generic_string());
    // The "Video::" prefix of the "Media" text is removed, as with object names.
    EXPECT_EQ(std::string(t1.MediaNameRef().Buffer()), "clip1");
    EXPECT_EQ(t1.UVTranslationData()[0], 0.25);
    EXPECT_EQ(t1.UVTranslationData()[1], 0.5);
    EXPECT_EQ(t1.UVScalingData()[0], 2.0);
    EXPECT_EQ(t1.UVScalingData()[1], 3.0);
    EXPECT_EQ(t1.GetAlphaSource(), FbxTexture::eBlack);
    EXPECT_EQ((std::vector<int>{t1.GetCroppingLeft(), t1.GetCroppingRight(), t1.GetCroppingTop(), t1.GetCroppingBottom()}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(t1.Alpha.Get(), 0.25);
    FbxFileTexture& t2 = *textures.at("t2");
    EXPECT_EQ(t2.GetAlphaSource(), FbxTexture::eNone);
    EXPECT_EQ(std::string(t2.GetRelativeFileName()), "maps/t2.png");
    const auto layered = ByName<FbxLayeredTexture>(*scene);
    ASSERT_EQ(layered.size(), 1u);
    FbxLayeredTexture& layers = *layered.at("layers");
    // Entries 0 and 1 take the alphas of t1 and t2, 0.25 and 0.5. The other three have no input
    // and get 1.0. Mode 30 is still accepted, while 31 and -1 become 5.
    const std::vector<FbxLayeredTexture::InputData> expected = {{0, 0.25}, {12, 0.5}, {30, 1.0}, {5, 1.0}, {5, 1.0}};
    ASSERT_EQ(layers.GetEntryCount(), int(expected.size()));
    for (int i = 0; i < layers.GetEntryCount(); ++i) EXPECT_EQ(*layers.EntryAt(i), expected[size_t(i)]) << i;
}

// A mesh whose layer shows the node's second texture in the diffuse
// channel: after the read the texture is a source of the material's diffuse
// colour and no longer the node's, and the layer holds no texture element.
TEST(Fbx6Materials, LayerTexturesBecomeMaterialLinks) {
    const fs::path file = readertest::TempDir() / "fbx6-layer-links.fbx";
    readertest::WriteFbx(file, kBinary, [&](FbxFieldContainer& c) {
        Definitions(c, {"Geometry", "Model", "Material", "Texture"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "Geometry", "Geometry::g", "Mesh", [&](FbxFieldContainer& b) {
            b.StartField("Vertices");
            // Nine numbers make three points of x, y and z, enough for one triangle.
            for (double v : {0, 0, 0, 1, 0, 0, 1, 1, 0}) b.PutDouble(v);
            b.FinishField();
            b.StartField("PolygonVertexIndex");
            // A polygon's last index is stored as its bitwise complement to mark the end: vertex 2
            // becomes -2 - 1 = -3.
            for (int v : {0, 1, -3}) b.PutInt(v);
            b.FinishField();
            // Both elements share one form: a single value that holds for the whole mesh. They
            // differ in the name of the index field, and the texture element also has a blend
            // mode.
            for (const char* kind : {"LayerElementMaterial", "LayerElementTexture"}) {
                b.StartField(kind);
                b.PutInt(0);
                b.StartBlock();
                b.WriteIntField("Version", 101);
                b.WriteStringField("MappingInformationType", "AllSame");
                b.WriteStringField("ReferenceInformationType", "IndexToDirect");
                const bool texture = std::string(kind) == "LayerElementTexture";
                if (texture) b.WriteStringField("BlendMode", "Translucent");
                // Texture index 1 picks the second texture linked to the node, and material index
                // 0 its first material. Index 0 for both would not show whether the texture index
                // is followed.
                b.WriteIntField(texture ? "TextureId" : "Materials", texture ? 1 : 0);
                b.FinishBlock();
                b.FinishField();
            }
            // The layer names its elements by type and typed index, which ties the two elements
            // written above to layer 0.
            b.StartField("Layer");
            b.PutInt(0);
            b.StartBlock();
            b.WriteIntField("Version", 100);
            for (const char* kind : {"LayerElementMaterial", "LayerElementTexture"}) {
                b.StartField("LayerElement");
                b.StartBlock();
                b.WriteStringField("Type", kind);
                b.WriteIntField("TypedIndex", 0);
                b.FinishBlock();
                b.FinishField();
            }
            b.FinishBlock();
            b.FinishField();
        });
        Object(c, "Model", "Model::m", "Mesh", [&](FbxFieldContainer& b) {
            b.WriteIntField("Version", 232);
            // The model finds its geometry by this name; the connections below do not link the
            // two.
            b.WriteStringField("NodeAttributeName", "Geometry::g");
        });
        Object(c, "Material", "Material::mat", "", [&](FbxFieldContainer& b) { b.WriteStringField("ShadingModel", "lambert"); });
        // Both textures name the same image, so the checks can tell them apart only by object
        // name.
        for (const char* texture : {"Texture::t0", "Texture::t1"})
            Object(c, "Texture", texture, "", [&](FbxFieldContainer& b) { b.WriteStringField("FileName", "x.png"); });
        readertest::EndBlockField(c);
        // The order of the texture links to the model defines their indices: t0 is 0 and t1 is 1.
        Connections(c, {{"OO", "Model::m", "Model::Scene"},
                        {"OO", "Material::mat", "Model::m"},
                        {"OO", "Texture::t0", "Model::m"},
                        {"OO", "Texture::t1", "Model::m"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(file, scene).mImported);
    const auto materials = ByName<FbxSurfaceMaterial>(*scene);
    ASSERT_EQ(materials.size(), 1u);
    FbxSurfaceMaterial& material = *materials.begin()->second;
    const FbxProperty diffuse = material.FindProperty(FbxSurfaceMaterial::sDiffuse);
    // Exactly one source is expected: t0 is linked to the node but used by no layer, so it must
    // not reach the material.
    ASSERT_EQ(diffuse.GetSrcObjectCount(), 1);
    EXPECT_EQ(std::string(diffuse.GetSrcObject(0)->GetName()), "t1");
    // The node is reached through the material's own link, which also checks that the material is
    // still assigned to it.
    FbxNode* node = material.GetDstObject<FbxNode>(0);
    ASSERT_NE(node, nullptr);
    // The geometry is asserted before its layer is used, since a null pointer on the next line
    // would end the whole test program.
    ASSERT_NE(node->GetGeometry(), nullptr);
    EXPECT_EQ(node->GetGeometry()->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse), nullptr);
    // One texture left on the node means that t1 was moved to the material and not just linked a
    // second time; the last check names t0 as the one that stayed.
    ASSERT_EQ(node->GetSrcObjectCount<FbxTexture>(), 1);
    EXPECT_EQ(std::string(node->GetSrcObject<FbxTexture>(0)->GetName()), "t0");
}

}  // namespace

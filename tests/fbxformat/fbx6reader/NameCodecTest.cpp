// Names in FBX 6 files: clash suffixes and case marks come off after a
// read and only those; before a write repeated names and "Scene" become
// unique across the object kinds, and name spaces stay with their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/common/FbxSceneNameCodecV6.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"

namespace {

// Tests the name codec first on single names, then on whole scenes, then through imports of corpus
// files. The scene tests follow the order of a write: names are encoded in place, checked, and
// decoded again, so the scene ends with the names it began with. The corpus test takes its
// expected names from the file's text by regular expressions, independent of the reader it checks.
struct NameCase {
    const char* mName;
    const char* mDecoded;
    // What DecodeName must return. Where it is false, both names in the row are the same.
    bool mChanged;
};

TEST(Fbx6NameCodec, DecodingTakesOffOnlyClashSuffixesAndCaseMarks) {
    // The number after a case mark is a bit mask over the letters, lowest bit first; "lu" raises
    // the marked letters and "ul" lowers them. So "lu1" turns "abc" into "Abc", "ul6" (bits 1 and
    // 2) turns "ABC" into "Abc", and "ul2lu4" lowers the B and raises the c of "aBc", giving
    // "abC".
    const NameCase cases[] = {
        {"Cube_ncl1_3", "Cube", true},
        {"abc_ncl1_2_ncl2_lu1", "Abc", true},
        {"ABC_ncl2_ul6", "Abc", true},
        {"aBc_ncl2_ul2lu4", "abC", true},
        {"_ncl1_2", "", true},
        // Endings no encoder makes are the name's own.
        {"Box (2)", "Box (2)", false},
        {"Cube (12)", "Cube (12)", false},
        {"Cube()", "Cube()", false},
        {"Cube (a)", "Cube (a)", false},
        {"Cube", "Cube", false},
        {"ncl1_4", "ncl1_4", false},
        // A mask beyond 64 bits marks nothing; the mark still goes.
        {"abc_ncl2_ul99999999999999999999999", "abc", true},
    };
    for (const NameCase& c : cases) {
        FbxSceneNameCodecV6 codec;
        FbxNameRecord record(c.mName);
        // The record is changed in place, so its current name is read only after this call. Its
        // initial name must survive the decoding.
        EXPECT_EQ(codec.DecodeName(record), c.mChanged) << c.mName;
        EXPECT_STREQ(record.CurrentName().Buffer(), c.mDecoded) << c.mName;
        EXPECT_STREQ(record.InitialName().Buffer(), c.mName);
    }
}

TEST(Fbx6NameCodec, EncodingCountsNamesAcrossKindsAndSkipsShapes) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* first = FbxNode::Create(scene, "Box");
    FbxNode* second = FbxNode::Create(scene, "Box");
    FbxNode* spaced = FbxNode::Create(scene, "Char:Box");
    // Created before the attribute but numbered after it: the numbers below follow the kind of
    // object, not the order of creation.
    FbxSurfaceMaterial* material = FbxSurfaceMaterial::Create(scene, "Box");
    FbxNull* attribute = FbxNull::Create(scene, "Box");
    FbxShape* shape = FbxShape::Create(scene, "Box");
    FbxNode* other = FbxNode::Create(scene, "Sphere");
    // Only this node joins the tree. The others are linked to the scene alone, and the codec must
    // still reach them.
    scene->GetRootNode()->AddChild(first);

    FbxSceneNameCodecV6 codec;
    EXPECT_TRUE(codec.EncodeSceneNames(scene));
    EXPECT_STREQ(first->GetName(), "Box");
    EXPECT_STREQ(second->GetName(), "Box_ncl1_1");
    // The space is set aside for the count, so "Char:Box" is the third "Box" and takes the number
    // 2, yet it stays in front of the written name.
    EXPECT_STREQ(spaced->GetName(), "Char:Box_ncl1_2");
    EXPECT_STREQ(attribute->GetName(), "Box_ncl1_3");
    EXPECT_STREQ(material->GetName(), "Box_ncl1_4");
    EXPECT_STREQ(shape->GetName(), "Box");
    EXPECT_STREQ(other->GetName(), "Sphere");

    // Read back, every name is the one it had.
    FbxSceneNameCodecV6 decoder;
    // A second codec does the decoding, which shows that the suffix alone is enough and nothing
    // has to be remembered from the encoding.
    EXPECT_TRUE(decoder.DecodeSceneNames(scene));
    for (FbxObject* object : std::vector<FbxObject*>{first, second, material, attribute, shape})
        EXPECT_STREQ(object->GetName(), "Box");
    EXPECT_STREQ(spaced->GetName(), "Char:Box");
}

TEST(Fbx6NameCodec, SceneInAnyCaseTakesNumbersThatStartAfreshOnEveryWrite) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    std::vector<FbxNode*> nodes;
    for (const char* name : {"SCENE", "Scene", "scene", "sCeNe"}) nodes.push_back(FbxNode::Create(scene, name));
    // Even the first spelling gets a number, unlike the first "Box" above, because "Scene" counts
    // as taken from the start. The four spellings share one count, though they differ in case.
    const std::vector<std::string> expected = {"SCENE_ncl1_1", "Scene_ncl1_2", "scene_ncl1_3", "sCeNe_ncl1_4"};
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        FbxSceneNameCodecV6 codec;
        EXPECT_TRUE(codec.EncodeSceneNames(scene));
        std::vector<std::string> names;
        // The names are copied into strings here, before the decoding below changes them.
        for (FbxNode* node : nodes) names.push_back(node->GetName());
        EXPECT_EQ(names, expected) << "each write numbers from 1";
        // Puts the plain names back, so the second round starts from the same scene as the first.
        FbxSceneNameCodecV6().DecodeSceneNames(scene);
    }
    EXPECT_STREQ(nodes[1]->GetName(), "Scene");
}

// The attribute names corpus files give their models ("NodeAttributeName"),
// by model name, read straight from the text.
std::map<std::string, std::string> StatedAttributeNames(const std::filesystem::path& pPath) {
    std::ifstream file(pPath);
    // The raw strings need the delimiter "re" because the pattern itself contains a closing
    // bracket followed by a quote, which would end a plain raw string early.
    const std::regex model(R"re(^\s*Model: "Model::([^"]*)")re");
    const std::regex attribute(R"re(^\s*NodeAttributeName: "\w+::([^"]*)")re");
    std::map<std::string, std::string> names;
    std::string line, current;
    while (std::getline(file, line)) {
        std::smatch match;
        // The model stays current until the next "Model" line, so an attribute name further down
        // in its record is still credited to it. One that comes before any model is dropped.
        if (std::regex_search(line, match, model)) current = match[1];
        else if (std::regex_search(line, match, attribute) && !current.empty()) names[current] = match[1];
    }
    return names;
}

TEST(Fbx6NameCodec, CorpusClashSuffixesComeOffAttributeNames) {
    const std::regex clash(R"(_ncl1_\d+$)");
    for (const char* file : {"b_geometry_transform_instances_6100_ascii.fbx", "a_absolute_texture_6100_ascii.fbx",
                             "b_colon_name_6100_ascii.fbx"}) {
        const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / file;
        const auto stated = StatedAttributeNames(path);
        ASSERT_FALSE(stated.empty()) << file;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported) << file;
        std::map<std::string, FbxNode*> nodes;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxNode>(); ++i)
            nodes[scene->GetSrcObject<FbxNode>(i)->GetName()] = scene->GetSrcObject<FbxNode>(i);
        int suffixed = 0;
        for (const auto& [model, attribute] : stated) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Producer cameras are held by the scene's producer settings and are not looked
            // up among its nodes.
            if (model.rfind("Producer ", 0) == 0) continue;
            const auto node = nodes.find(model);
            ASSERT_NE(node, nodes.end()) << file << " " << model;
            ASSERT_NE(node->second->GetNodeAttribute(), nullptr) << file << " " << model;
            // Adds 1 for each stated name that carries a suffix and 0 for the others.
            suffixed += std::regex_search(attribute, clash);
            // One side is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(node->second->GetNodeAttribute()->GetName(), std::regex_replace(attribute, clash, ""))
                << file << " " << model;
        }
        // A file without suffixed names would pass the loop and prove nothing about their removal.
        EXPECT_GT(suffixed, 0) << file;
    }
}

}  // namespace

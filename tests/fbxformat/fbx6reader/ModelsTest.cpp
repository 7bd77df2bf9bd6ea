// Models and their node attributes read from FBX 6 files: corpus files hold
// the attribute kinds and values of their FBX 7 twins (read by the FBX 7
// reader) or of their own records; small files show each field's rule.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"

namespace {

// Checks what the FBX 6 reader makes of models by setting each imported scene against an
// independent source. NodesByName keys a scene's nodes by path and Numbers turns a property into
// doubles, so ExpectSameAttributes can compare two scenes, be it a file and its FBX 7 twin or a
// scene and its written copy. StatedModels takes another path: it walks the file's own records
// through the field container, and ExpectNumbers holds the imported properties to those values.
// The last test also runs an outside program, when one is installed, and compares the node names
// it lists.
std::string WithoutClash(const std::string& pName) {
    static const std::regex clash(R"(_ncl1_\d+$)");
    return std::regex_replace(pName, clash, "");
}

// The nodes of the tree under the root by their paths of names ("a/b/c"),
// each name without the clash suffix the name decoding drops: writers of
// the two versions may order siblings differently.
std::map<std::string, FbxNode*> NodesByName(FbxScene* pScene) {
    // The root itself gets no entry. Siblings whose names differ only by the suffix share one key,
    // so "Box" and "Box_ncl1_1" under one parent both land on "Box" and the later child stays.
    std::map<std::string, FbxNode*> nodes;
    std::vector<std::pair<FbxNode*, std::string>> work = {{pScene->GetRootNode(), ""}};
    while (!work.empty()) {
        // The pair is copied, not bound by reference: pop_back destroys the element, and
        // emplace_back below may move the whole vector while node and path are still in use.
        const auto [node, path] = work.back();
        work.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) {
            FbxNode* child = node->GetChild(i);
            // The empty path of the root adds no slash, so its child is "a" and the grandchild
            // "a/b".
            const std::string childPath = path + (path.empty() ? "" : "/") + WithoutClash(child->GetName());
            nodes[childPath] = child;
            work.emplace_back(child, childPath);
        }
    }
    return nodes;
}

// The numbers a property holds, or nothing for other kinds of value.
std::vector<double> Numbers(const FbxProperty& pProperty) {
    // Every kind becomes a list of doubles, so an enum can be compared with an int and a float
    // with a double. An empty list means "not a number" to the callers: ExpectSameAttributes skips
    // such a property, while ExpectNumbers fails on it as soon as values are wanted.
    switch (pProperty.GetPropertyDataType().GetType()) {
        case eFbxBool: return {pProperty.Get<bool>() ? 1.0 : 0.0};
        case eFbxInt:
        case eFbxEnum: return {double(pProperty.Get<int>())};
        case eFbxFloat:
        case eFbxDouble: return {pProperty.Get<double>()};
        case eFbxDouble3: {
            const FbxDouble3 v = pProperty.Get<FbxDouble3>();
            return {v[0], v[1], v[2]};
        }
        case eFbxDouble4: {
            const FbxDouble4 v = pProperty.Get<FbxDouble4>();
            return {v[0], v[1], v[2], v[3]};
        }
        default: return {};
    }
}

// Every node of pExpected has a node of its name in pRead carrying an
// attribute of the same type whose numbers equal the expected attribute's.
// With pGeometryMayLack, a geometry may lack the display properties FBX 7
// geometries carry and FBX 6 files keep on the model.
void ExpectSameAttributes(FbxScene* pRead, FbxScene* pExpected, const std::string& pWhat, bool pGeometryMayLack) {
    // A failed ASSERT in this helper leaves only the helper. The failure is recorded, but the
    // calling test goes on with its next file.
    const auto read = NodesByName(pRead), expected = NodesByName(pExpected);
    // Equal sizes here, together with the lookup of each expected path below, mean that both
    // scenes have the same set of paths.
    ASSERT_EQ(read.size(), expected.size()) << pWhat;
    for (const auto& [name, node] : expected) {
        ASSERT_TRUE(read.count(name)) << pWhat << " " << name;
        FbxNodeAttribute* attribute = read.at(name)->GetNodeAttribute();
        FbxNodeAttribute* want = node->GetNodeAttribute();
        // Both nodes have an attribute or neither has. After the check of want below, attribute
        // can therefore be used without a null check of its own.
        ASSERT_EQ(attribute != nullptr, want != nullptr) << pWhat << " " << name;
        if (!want) continue;
        EXPECT_EQ(attribute->GetAttributeType(), want->GetAttributeType()) << pWhat << " " << name;
        // The comparison runs one way, over the properties of the expected attribute. A property
        // that only the read attribute has goes unnoticed, so it matters which scene is passed as
        // pExpected.
        for (FbxProperty p = want->GetFirstProperty(); p.IsValid(); p = want->GetNextProperty(p)) {
            const std::vector<double> wanted = Numbers(p);
            if (wanted.empty()) continue;
            // The full path with "|" between its levels is looked up, so a nested property is
            // matched under the same parents and not merely by its last name.
            const FbxProperty own =
                attribute->RootProperty.FindDescendantByPath(p.GetHierarchicalName().Buffer(), true, "|");
            if (!own.IsValid()) {
                // A missing property is accepted for a mesh alone, and only when the caller allows
                // it. For any other attribute type it is a failure even with pGeometryMayLack set.
                EXPECT_TRUE(pGeometryMayLack && want->GetAttributeType() == FbxNodeAttribute::eMesh)
                    << pWhat << " " << name << " lacks " << p.GetHierarchicalName().Buffer();
                continue;
            }
            const std::vector<double> got = Numbers(own);
            ASSERT_EQ(got.size(), wanted.size()) << pWhat << " " << name << " " << p.GetName();
            // The tolerance is relative for values above 1 in size and absolute below: a wanted
            // 200 allows 2e-4, a wanted 0 still allows 1e-6.
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], wanted[i], 1e-6 * std::max(1.0, std::fabs(wanted[i])))
                    << pWhat << " " << name << " " << p.GetName() << " " << i;
        }
    }
}

TEST(Fbx6Models, CorpusAttributesReadAsTheirFbx7Twins) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const std::pair<const char*, const char*> twins[] = {
        {"a_camera_light_axes_y_up_6100_binary.fbx", "a_camera_light_axes_y_up_7700_ascii.fbx"},
        {"a_lod_group_6100_binary.fbx", "a_lod_group_7500_binary.fbx"},
        {"a_null_pivots_6100_ascii.fbx", "a_null_pivots_7700_binary.fbx"},
        {"a_null_pivots_6100_binary.fbx", "a_null_pivots_7700_binary.fbx"},
        {"d_edge_vertex_6100_ascii.fbx", "d_edge_vertex_7400_binary.fbx"},
    };
    for (const auto& [six, seven] : twins) {
        // Each pair gets a session of its own, so the objects of one pair don't mix with the next.
        // Both scenes of a pair share its manager.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxScene* twin = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(std::filesystem::path(VANTREL_CORPUS_DIR) / six, scene).mImported) << six;
        ASSERT_TRUE(session.Import(std::filesystem::path(VANTREL_CORPUS_DIR) / seven, twin).mImported) << seven;
        // The twin is the expected side, so the properties of the FBX 7 attributes decide what is
        // looked for in the FBX 6 scene.
        ExpectSameAttributes(scene, twin, six, true);
    }
}

// What a "Model" record of an FBX 6 file states about its attribute: the
// sub-type, the numbers of its property entries flagged "N", and the camera
// fields beside the property block.
struct StatedModel {
    std::string mName, mSubType;
    // Holds a subset of mValues: an entry flagged "N" is stored in both maps under the same name.
    std::map<std::string, std::vector<double>> mAttributeValues;
    // Every numeric entry, flagged or not.
    std::map<std::string, std::vector<double>> mValues;
    // Keyed by the field's name in the file, such as "LookAt", and not by the property it sets. A
    // field that the record lacks has no key.
    std::map<std::string, std::vector<double>> mCameraFields;
};

std::vector<StatedModel> StatedModels(const std::filesystem::path& pPath) {
    std::vector<StatedModel> models;
    // The container works as a cursor, so each field found is closed and each block entered is
    // left again before the search goes on at the level above.
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // Without an "Objects" block the list stays empty. The callers check for that, by an
        // assertion or by counting the models they matched.
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Model")) {
            StatedModel model;
            // Reading a value moves on to the next one, so the name has to be taken before the
            // sub-type.
            model.mName = stated6::AfterPrefix(c.NextString());
            model.mSubType = c.NextString();
            if (c.FieldHasBlock() && c.EnterBlock()) {
                if (c.FindField("Properties60")) {
                    if (c.EnterBlock()) {
                        while (c.FindField("Property")) {
                            // The three initialisers run from left to right, which is the order of
                            // the values in the entry. Swapping them would mix up name, type and
                            // flags.
                            const std::string name = c.NextString(), type = c.NextString(), flags = c.NextString();
                            if (!stated6::IsTextType(type)) {
                                // The reference creates the entry even when no numbers follow, and
                                // a name that occurs twice in one block has its numbers appended
                                // to the first ones.
                                std::vector<double>& numbers = model.mValues[name];
                                while (c.GetRemainingValueCount() > 0) numbers.push_back(c.NextDouble());
                                // The letter may stand anywhere among the flags: "AN" counts, "A+"
                                // does not. The list is copied once it is complete.
                                if (flags.find('N') != std::string::npos) model.mAttributeValues[name] = numbers;
                            }
                            // Text entries must be closed as well, so this stands outside the type
                            // check.
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                // These fields lie beside the property block, so they are looked for only after
                // that block has been left and its field closed.
                for (const char* field : {"Position", "Up", "LookAt", "CameraOrthoZoom", "AudioColor"}) {
                    if (!c.FindField(field)) continue;
                    while (c.GetRemainingValueCount() > 0) model.mCameraFields[field].push_back(c.NextDouble());
                    c.CloseField();
                }
                c.ExitBlock();
            }
            // A record without a block is kept too, with its name and sub-type but no values, so
            // the tests still see that the model exists.
            models.push_back(model);
            c.CloseField();
        }
        c.ExitBlock();
        c.CloseField();
    });
    return models;
}

void ExpectNumbers(const FbxProperty& pProperty, const std::vector<double>& pWanted, const std::string& pWhat) {
    ASSERT_TRUE(pProperty.IsValid()) << pWhat;
    const std::vector<double> got = Numbers(pProperty);
    // A property of a kind Numbers doesn't know yields no values and fails here, instead of
    // passing with nothing compared.
    ASSERT_EQ(got.size(), pWanted.size()) << pWhat;
    // The allowance is tighter than the one between two scenes: a stated 300 may differ by 3e-7 at
    // most, a stated 0 by 1e-9.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], pWanted[i], 1e-9 * std::max(1.0, std::fabs(pWanted[i]))) << pWhat << " " << i;
}

TEST(Fbx6Models, CorpusAttributesHoldWhatTheirModelsState) {
    // The table also acts as a gate: a model whose sub-type isn't listed fails the test below, so
    // a new corpus file may need a new row.
    const std::map<std::string, FbxNodeAttribute::EType> types = {
        {"Camera", FbxNodeAttribute::eCamera}, {"LimbNode", FbxNodeAttribute::eSkeleton},
        {"Mesh", FbxNodeAttribute::eMesh},     {"Null", FbxNodeAttribute::eNull},
        {"Light", FbxNodeAttribute::eLight}};
    // The camera fields and the properties they set.
    const std::pair<const char*, const char*> cameraFields[] = {
        {"Position", "Position"}, {"Up", "UpVector"}, {"LookAt", "InterestPosition"},
        {"CameraOrthoZoom", "OrthoZoom"}, {"AudioColor", "AudioColor"}};
    for (const char* file : {"a_ortho_camera_200x300_6100_ascii.fbx", "a_bone_radius_6100_ascii.fbx"}) {
        const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / file;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported) << file;
        std::map<std::string, FbxNode*> nodes;
        // Records give a name but no path, so the nodes are keyed again by name alone, with any
        // suffix they still have. This needs names that are unique within the file.
        for (const auto& [key, node] : NodesByName(scene)) nodes[node->GetName()] = node;
        const std::vector<StatedModel> models = StatedModels(path);
        // An empty list would let the loop below pass without checking a single model.
        ASSERT_FALSE(models.empty()) << file;
        for (const StatedModel& model : models) {
            const std::string what = std::string(file) + " " + model.mName;
            ASSERT_TRUE(nodes.count(model.mName)) << what;
            FbxNodeAttribute* attribute = nodes.at(model.mName)->GetNodeAttribute();
            ASSERT_NE(attribute, nullptr) << what;
            ASSERT_TRUE(types.count(model.mSubType)) << what << " " << model.mSubType;
            EXPECT_EQ(attribute->GetAttributeType(), types.at(model.mSubType)) << what;
            // The attribute type only says "skeleton", so the kind of skeleton is checked as well.
            if (model.mSubType == "LimbNode") {
                EXPECT_EQ(static_cast<FbxSkeleton*>(attribute)->GetSkeletonType(), FbxSkeleton::eLimbNode) << what;
            }
            for (const auto& [name, numbers] : model.mAttributeValues)
                ExpectNumbers(attribute->RootProperty.FindDescendantByPath(name.c_str(), true, "|"), numbers,
                              what + " " + name);
            // The table bridges the two names: the numbers of the field "Up" are expected in the
            // property "UpVector".
            for (const auto& [field, property] : cameraFields) {
                const auto stated = model.mCameraFields.find(field);
                // A field is skipped when the record lacks it, or when a flagged entry already
                // states the same property. With a flagged "Position" entry, that entry was
                // compared above and the "Position" field is not.
                if (stated == model.mCameraFields.end() || model.mAttributeValues.count(property)) continue;
                ExpectNumbers(attribute->FindProperty(property), stated->second, what + " " + field);
            }
        }
    }
}

// Producer cameras keep the vectors of their camera fields; the switcher
// holds no names and the camera index its property block gives after its
// "CameraId" field.
TEST(Fbx6Models, ProducerCamerasAndTheSwitcherHoldTheirFields) {
    const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / "d_edge_vertex_6100_ascii.fbx";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    const FbxProducerCameraSettings& producers = scene->GetProducerCameraSettings();
    const std::map<std::string, FbxCamera*> cameras = {
        {"Producer Perspective", producers.ProducerPerspective()}, {"Producer Top", producers.ProducerTop()},
        {"Producer Bottom", producers.ProducerBottom()},           {"Producer Front", producers.ProducerFront()},
        {"Producer Back", producers.ProducerBack()},               {"Producer Right", producers.ProducerRight()},
        {"Producer Left", producers.ProducerLeft()}};
    int checked = 0;
    std::vector<double> cameraIndex;
    for (const StatedModel& model : StatedModels(path)) {
        // Taken from mValues, which holds the entry whether or not it is flagged "N". If the entry
        // is missing, at() throws and the test fails.
        if (model.mName == "Camera Switcher") cameraIndex = model.mValues.at("Camera Index");
        const auto camera = cameras.find(model.mName);
        // Ordinary models and the switcher have no key in the table and end here.
        if (camera == cameras.end()) continue;
        ASSERT_NE(camera->second, nullptr) << model.mName;
        ++checked;
        ExpectNumbers(camera->second->Position, model.mCameraFields.at("Position"), model.mName + " Position");
        ExpectNumbers(camera->second->UpVector, model.mCameraFields.at("Up"), model.mName + " Up");
        ExpectNumbers(camera->second->InterestPosition, model.mCameraFields.at("LookAt"), model.mName + " LookAt");
    }
    // The table has seven cameras. The count shows that the loop really met their records, since a
    // camera without one would otherwise go unchecked.
    EXPECT_EQ(checked, 7);
    const FbxCameraSwitcher* switcher = producers.CameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    ASSERT_EQ(cameraIndex.size(), 1u);
    EXPECT_EQ(switcher->GetCameraIndex(), int(cameraIndex[0]));
    EXPECT_EQ(switcher->CameraNameCount(), 0);
}

std::string RunCommand(const std::string& pCommand) {
    std::string output;
    // Error output is joined to the normal output, so a failed run shows its reason in the test
    // message. The pointer closes the pipe with pclose on every way out, and doesn't call it when
    // popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// The node names of the peer's hierarchy listing under its root, without
// the tree drawing, the helper nodes it adds for pivots and the mesh
// numbers it shows after a name.
std::set<std::string> PeerNodeNames(const std::string& pInfo) {
    std::set<std::string> names;
    // Without the heading the set is empty, so the comparison with the expected names fails and
    // prints the whole listing.
    const size_t start = pInfo.find("Node hierarchy:");
    if (start == std::string::npos) return names;
    std::istringstream lines(pInfo.substr(start));
    std::string line;
    // Drops the heading line itself, which would otherwise be taken for a node.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // The tree is drawn with characters outside ASCII, whose UTF-8 bytes are all 0x80 or
        // above. The cast is needed where char is signed: there the byte 0xE2 is -30 and would
        // never pass the comparison.
        size_t at = 0;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) >= 0x80 || line[at] == ' ')) ++at;
        static const std::regex meshNumber(R"( \(mesh \d+\)$)");
        const std::string name = std::regex_replace(line.substr(at), meshNumber, "");
        // "RootNode" is left out because NodesByName has no entry for the root either.
        if (!name.empty() && name != "RootNode" && name.find("$AssimpFbx$") == std::string::npos) names.insert(name);
    }
    return names;
}

// The corpus scenes written by our FBX 7 writer read back with the same
// attributes, and the peer finds the same nodes.
TEST(Fbx6Models, CorpusScenesWrittenAsFbx7ReadBackAlike) {
    // The program is optional: without it the shell returns a non-zero status and only the name
    // comparison is skipped.
    const bool peer = std::system("assimp version >/dev/null 2>&1") == 0;
    for (const char* file : {"a_camera_light_axes_y_up_6100_binary.fbx", "a_lod_group_6100_binary.fbx",
                             "a_null_pivots_6100_ascii.fbx", "d_edge_vertex_6100_ascii.fbx",
                             "a_ortho_camera_200x300_6100_ascii.fbx", "a_bone_radius_6100_ascii.fbx"}) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(std::filesystem::path(VANTREL_CORPUS_DIR) / file, scene).mImported) << file;
        // The source name is part of the written name, so each corpus file gets its own output.
        const auto written = readertest::TempDir() / (std::string("fbx7_") + file);
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 0, session.Settings())) << file;
        ASSERT_TRUE(exporter->SetFileExportVersion("FBX201400")) << file;
        ASSERT_TRUE(exporter->Export(scene)) << file << ": " << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(written, back).mImported) << file;
        // The first scene is the expected one, and no missing property is excused this time, since
        // both sides come from the same source.
        ExpectSameAttributes(back, scene, std::string(file) + " written", false);
        if (!peer) continue;
        std::set<std::string> expected;
        // The nodes' own names are used and not the map's keys, which are paths with suffixes
        // removed. The other program reports names as the file has them.
        for (const auto& [name, node] : NodesByName(back)) expected.insert(node->GetName());
        // The single quotes keep the shell from splitting a path that contains spaces.
        const std::string info = RunCommand("assimp info '" + written.string() + "'");
        EXPECT_EQ(PeerNodeNames(info), expected) << file << "\n" << info;
    }
}

}  // namespace

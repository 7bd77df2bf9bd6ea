// The node tree of every FBX 5 file of the corpus as the host reads it
// through the exports: names, parents, local transforms and visibility,
// against what the file's own top-level "Model" records state (their
// "Children" lists, the defaults of their transform channels, "Hidden"),
// read through the field container linked into this program, with takes
// left out since they move the transforms. Read with their takes, files
// that have an FBX 6 twin give the twin's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ImportHost.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"

namespace {

using host::Handle;
using host::Text;

using importhost::Call;
using importhost::Lib;

using Node = importhost::HostNode;
using importhost::ReadTree;

// ---- what the file states

struct StatedModel {
    std::string mName;
    std::vector<std::string> mChildren;
    std::map<int, double> mTRS;  // index into Node::mTRS, from channel defaults
    bool mHidden = false;
};

// The "Default" of every X/Y/Z channel under "Transform" / T, R, S.
void ReadTransformChannels(FbxFieldContainer& c, std::map<int, double>& pTRS) {
    while (c.FindField("Channel")) {
        if (std::string(c.NextString()) == "Transform" && c.EnterBlock()) {
            while (c.FindField("Channel")) {
                const std::string kind = c.NextString();
                const size_t k = std::string("TRS").find(kind);
                if (kind.size() == 1 && k != std::string::npos && c.EnterBlock()) {
                    while (c.FindField("Channel")) {
                        const std::string axis = c.NextString();
                        const size_t a = std::string("XYZ").find(axis);
                        if (axis.size() == 1 && a != std::string::npos && c.EnterBlock()) {
                            if (c.FindField("Default")) {
                                pTRS[int(k * 3 + a)] = c.NextDouble();
                                c.CloseField();
                            }
                            c.ExitBlock();
                        }
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
}

std::vector<Node> StatedTree(const std::filesystem::path& pPath) {
    std::vector<StatedModel> models;
    const bool opened = stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        while (c.FindField("Model")) {
            StatedModel model;
            model.mName = stated6::AfterPrefix(c.NextString());
            if (c.EnterBlock()) {
                if (c.FindField("Children")) {
                    for (std::string child = c.NextString(); !child.empty(); child = c.NextString())
                        model.mChildren.push_back(stated6::AfterPrefix(child));
                    c.CloseField();
                }
                if (c.FindField("Hidden")) {
                    std::string hidden = c.NextString();
                    std::transform(hidden.begin(), hidden.end(), hidden.begin(), ::tolower);
                    model.mHidden = hidden == "true";
                    c.CloseField();
                }
                ReadTransformChannels(c, model.mTRS);
                c.ExitBlock();
            }
            models.push_back(model);
            c.CloseField();
        }
    });
    EXPECT_TRUE(opened);
    std::map<std::string, std::string> parents;
    for (const StatedModel& model : models)
        for (const std::string& child : model.mChildren) parents.emplace(child, model.mName);
    std::vector<Node> tree;
    for (const StatedModel& model : models) {
        Node node;
        node.mName = model.mName;
        node.mParent = parents.count(model.mName) ? parents[model.mName] : "";
        for (const auto& [index, value] : model.mTRS) node.mTRS[size_t(index)] = value;
        node.mVisible = !model.mHidden;
        tree.push_back(node);
    }
    return tree;
}

// ---- what the host reads

// Sorted lines: siblings may come in another order than the file lists them.
std::vector<std::string> Lines(const std::vector<Node>& pTree, bool pWithTransforms = true) {
    static const std::regex clash(R"(_ncl1_\d+$)");
    std::vector<std::string> lines;
    for (const Node& node : pTree) {
        std::string line = std::regex_replace(node.mName, clash, "") + " < " +
                           std::regex_replace(node.mParent, clash, "") + (node.mVisible ? "" : " hidden");
        for (double value : node.mTRS) {
            if (!pWithTransforms) break;
            char text[32];
            std::snprintf(text, sizeof text, " %.5g", std::fabs(value) < 5e-5 ? 0.0 : value);
            line += text;
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct Import {
    Handle* mManager = Call<Handle*>("FbxManager_Create");
    Handle* mSettings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", mManager, "IOSRoot");
    Handle* mImporter = Call<Handle*>("FbxImporter_Create__SWIG_0", mManager, "");
    Handle* mScene = Call<Handle*>("FbxScene_Create__SWIG_0", mManager, "");
    bool mImported = false;

    explicit Import(const std::filesystem::path& pPath, bool pAnimation = true) {
        Call<void>("FbxIOSettings_SetBoolProp", mSettings, "Import|IncludeGrp|Animation", int32_t(pAnimation));
        mImported = Call<int32_t>("FbxIOBase_Initialize__SWIG_0", mImporter, pPath.string().c_str(), -1, mSettings) &&
                    Call<int32_t>("FbxImporter_Import", mImporter, mScene);
    }
    ~Import() {
        Call<void>("FbxManager_Destroy", mManager);
        for (Handle* handle : {mScene, mImporter, mSettings, mManager}) Lib().Release(handle);
    }
};

TEST(Fbx5TreeHost, EveryCorpusFileReadsTheTreeItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS));
    struct File {
        const char* mName;
        const char* mTwin;  // the FBX 6 file of the same scene, or null
    };
    const File files[] = {{"b_blob_5800_binary.fbx", "b_blob_6100_ascii.fbx"},
                          {"b_cube_5000_binary.fbx", nullptr},
                          {"b_cube_anim_5800_ascii.fbx", "b_cube_anim_6100_binary.fbx"},
                          {"b_cube_normals_5000_binary.fbx", nullptr},
                          {"b_skin_5000_binary.fbx", nullptr}};
    const std::filesystem::path corpus = VANTREL_CORPUS;
    std::map<std::string, std::vector<std::string>> read;
    std::vector<std::string> skinParents;
    for (const File& file : files) {
        SCOPED_TRACE(file.mName);
        Import import(corpus / file.mName, false);
        ASSERT_TRUE(import.mImported);
        const std::vector<Node> tree = ReadTree(import.mScene);
        read[file.mName] = Lines(tree);
        if (std::string(file.mName) == "b_skin_5000_binary.fbx")
            for (const Node& node : tree) skinParents.push_back(node.mName + " < " + node.mParent);
        // Files whose models keep their placement in the current take
        // alone (those with twins here) give the take's values even without
        // animation import, as with it.
        EXPECT_EQ(Lines(tree, false), Lines(StatedTree(corpus / file.mName), false));
        if (!file.mTwin) {
            EXPECT_EQ(read[file.mName], Lines(StatedTree(corpus / file.mName)));
        }
        if (file.mTwin) {
            Import twin(corpus / file.mTwin);
            ASSERT_TRUE(twin.mImported);
            Import animated(corpus / file.mName);
            ASSERT_TRUE(animated.mImported);
            EXPECT_EQ(Lines(ReadTree(animated.mScene)), Lines(ReadTree(twin.mScene))) << file.mTwin;
            EXPECT_EQ(read[file.mName], Lines(ReadTree(twin.mScene))) << file.mTwin;
        }
    }
    // What the scenes are, by hand: a root null turned a quarter about X
    // over the box, and a chain of four bones beside the skinned box.
    EXPECT_EQ(read["b_cube_5000_binary.fbx"],
              (std::vector<std::string>{"Box01 < Fbx_Root 0 0 0 0 0 0 1 1 1", "Fbx_Root <  0 0 0 -90 0 0 1 1 1"}));
    std::sort(skinParents.begin(), skinParents.end());
    EXPECT_EQ(skinParents, (std::vector<std::string>{"Bone01 < Fbx_Root", "Bone02 < Bone01", "Bone03 < Bone02",
                                                     "Bone04 < Bone03", "Box01 < Fbx_Root", "Fbx_Root < "}));
}

}  // namespace

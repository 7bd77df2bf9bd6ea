// A node linked to a node attribute that is not its own (a curve lying on a
// surface, linked to the surface's geometry): the link is read as the file
// states it, without a warning, and it is no parent link. Each writer
// writes it back to the same attribute where its file has a record of that
// attribute, and never as a link between two nodes. What the files state is
// read through the field container alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../fbx5/EveryWriter.h"
#include "SharedInputs.h"
#include "StatedModels.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace fs = std::filesystem;

namespace {

// Where an attribute stands, told the same way for the file and the scene:
// its kind, then each object it is linked into (first link each time), up
// to and with the node that ends the chain.
using Chain = std::vector<std::string>;

// The kit class each record sub-class of the chain reads into.
struct KindOfClass {
    const char* mSubClass;
    FbxClassId mClass;
};

std::string KindInScene(const FbxObject& pObject) {
    const KindOfClass kinds[] = {
        {"TrimNurbsSurface", FbxTrimNurbsSurface::ClassId},
        {"NurbsSurface", FbxNurbsSurface::ClassId},
        {"NurbsCurve", FbxNurbsCurve::ClassId},
    };
    if (const auto* node = FbxCast<FbxNode>(&pObject)) return std::string("Model ") + node->GetName();
    for (const KindOfClass& kind : kinds)
        if (pObject.GetClassId() == kind.mClass) return kind.mSubClass;
    return std::string("class ") + pObject.GetClassId().GetName();
}

// The first node or node attribute the object is linked into (its scene
// and other containers aside), or null.
const FbxObject* LinkedInto(const FbxObject& pObject) {
    for (int i = 0; i < pObject.GetDstObjectCount(); ++i) {
        const FbxObject* destination = pObject.GetDstObject(i);
        if (FbxCast<FbxNode>(destination) || FbxCast<FbxNodeAttribute>(destination)) return destination;
    }
    return nullptr;
}

Chain SceneChain(const FbxObject& pAttribute) {
    Chain chain{KindInScene(pAttribute)};
    const FbxObject* at = &pAttribute;
    while (!FbxCast<FbxNode>(at) && (at = LinkedInto(*at)) && chain.size() < 8) chain.push_back(KindInScene(*at));
    return chain;
}

// A link the file states from a model to a node attribute or geometry.
struct StatedAttributeLink {
    std::string mNode;
    Chain mAttribute;
};

Chain StatedChain(const stated::StatedTree& pTree, int64_t pAttribute) {
    std::map<int64_t, std::string> models;
    for (const stated::StatedModel& model : pTree.mModels) models[model.mId] = model.mName;
    Chain chain{pTree.mAttributeSubClass.at(pAttribute)};
    int64_t at = pAttribute;
    while (chain.size() < 8) {
        int64_t next = -1;
        for (const auto& [source, destination] : pTree.mLinks)
            if (source == at) {
                next = destination;
                break;
            }
        if (next < 0) break;
        if (models.count(next)) {
            chain.push_back("Model " + models[next]);
            break;
        }
        if (!pTree.mAttributeSubClass.count(next)) break;
        chain.push_back(pTree.mAttributeSubClass.at(next));
        at = next;
    }
    return chain;
}

std::vector<StatedAttributeLink> StatedAttributeLinks(const fs::path& pPath) {
    stated::StatedTree tree;
    EXPECT_TRUE(stated::ReadStatedTree(pPath, tree)) << pPath;
    std::map<int64_t, std::string> models;
    for (const stated::StatedModel& model : tree.mModels) models[model.mId] = model.mName;
    std::vector<StatedAttributeLink> links;
    for (const auto& [source, destination] : tree.mLinks)
        if (models.count(source) && tree.mAttributeSubClass.count(destination))
            links.push_back({models[source], StatedChain(tree, destination)});
    return links;
}

// The same links as the scene holds them: every node attribute that holds
// a node as a source.
std::vector<StatedAttributeLink> SceneAttributeLinks(FbxScene& pScene) {
    std::vector<StatedAttributeLink> links;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNodeAttribute>(); ++i) {
        const FbxNodeAttribute* attribute = pScene.GetSrcObject<FbxNodeAttribute>(i);
        for (int n = 0; n < attribute->GetSrcObjectCount<FbxNode>(); ++n)
            links.push_back({attribute->GetSrcObject<FbxNode>(n)->GetName(), SceneChain(*attribute)});
    }
    return links;
}

std::string Describe(const std::vector<StatedAttributeLink>& pLinks) {
    std::string text;
    for (const StatedAttributeLink& link : pLinks) {
        text += link.mNode + " ->";
        for (const std::string& step : link.mAttribute) text += " " + step;
        text += "; ";
    }
    return text;
}

FbxNode* NodeNamed(FbxScene& pScene, const std::string& pName) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i)
        if (pName == pScene.GetSrcObject<FbxNode>(i)->GetName()) return pScene.GetSrcObject<FbxNode>(i);
    return nullptr;
}

// The "OO" links of an FBX 6 file whose source is pSource, by destination.
std::vector<std::string> Fbx6LinksFrom(const written::Record& pFile, const std::string& pSource) {
    std::vector<std::string> destinations;
    if (const written::Record* connections = pFile.Child("Connections"))
        for (const written::Record* connect : connections->Children("Connect"))
            if (connect->Value(0) == "OO" && connect->Value(1) == pSource) destinations.push_back(connect->Value(2));
    return destinations;
}

const char kZoo[] = "a_node_attribute_zoo_7500_binary.fbx";

TEST(NodeAttributeLinks, TheZooFilesCurveOnASurfaceKeepsItsLinkThroughEveryWriter) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const fs::path path = fs::path(VANTREL_CORPUS_DIR) / kZoo;
    ASSERT_TRUE(fs::exists(path)) << path << " is missing from the corpus";

    // What the file states: "curve1" linked to the surface geometry that
    // lies under the trimmed surface of "NurbsTrim", and under no node.
    const std::vector<StatedAttributeLink> stated = StatedAttributeLinks(path);
    ASSERT_EQ(stated.size(), 1u) << Describe(stated);
    EXPECT_EQ(stated[0].mNode, "curve1");
    EXPECT_EQ(stated[0].mAttribute, (Chain{"NurbsSurface", "TrimNurbsSurface", "Model NurbsTrim"}))
        << Describe(stated);

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
    EXPECT_EQ(Describe(SceneAttributeLinks(*scene)), Describe(stated));
    FbxNode* curve = NodeNamed(*scene, "curve1");
    ASSERT_NE(curve, nullptr);
    // The attribute is no parent: the node stays outside the tree, as the
    // file has it, and keeps its own curve.
    EXPECT_EQ(curve->GetParent(), nullptr);
    ASSERT_NE(curve->GetNurbsCurve(), nullptr);
    const FbxNode* trim = NodeNamed(*scene, "NurbsTrim");
    ASSERT_NE(trim, nullptr);

    const everywriter::Form forms[] = {
        {"FBX 7.7 binary", everywriter::Writer::eFbx7, true, "FBX202000"},
        {"FBX 7.4 ascii", everywriter::Writer::eFbx7, false, "FBX201400"},
        {"FBX 6 binary", everywriter::Writer::eFbx6, true, nullptr},
        {"FBX 6 ascii", everywriter::Writer::eFbx6, false, nullptr},
    };
    for (const everywriter::Form& form : forms) {
        SCOPED_TRACE(form.mName);
        const fs::path written = readertest::TempDir() / "zoo_written.fbx";
        FbxStatus status;
        ASSERT_TRUE(everywriter::Write(session, scene, written, form, status)) << status.GetErrorString();
        // The surface is a record of its own in every form: nothing is
        // left out.
        EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();

        if (form.mWriter == everywriter::Writer::eFbx7) {
            EXPECT_EQ(Describe(StatedAttributeLinks(written)), Describe(stated));
        } else {
            // FBX 6 files name objects: "curve1" links to the surface's
            // "Geometry" record and to no model at all.
            const written::Record file = written6::ReadFile(written);
            const std::vector<std::string> links = Fbx6LinksFrom(file, "Model::curve1");
            ASSERT_EQ(links.size(), 1u);
            const written::Record* objects = file.Child("Objects");
            ASSERT_NE(objects, nullptr);
            const written::Record* surface = nullptr;
            for (const written::Record* record : objects->Children("Geometry"))
                if (record->Value(0) == links[0]) surface = record;
            ASSERT_NE(surface, nullptr) << links[0] << " names no geometry record";
            EXPECT_EQ(surface->Value(1), "NurbsSurface");
            // That surface lies under the trimmed surface of "NurbsTrim".
            const std::vector<std::string> surfaceLinks = Fbx6LinksFrom(file, links[0]);
            ASSERT_EQ(surfaceLinks.size(), 1u);
            const std::vector<std::string> trimLinks = Fbx6LinksFrom(file, surfaceLinks[0]);
            EXPECT_EQ(trimLinks, std::vector<std::string>{"Model::NurbsTrim"});
        }

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto again = session.Import(written, back);
        ASSERT_TRUE(again.mImported) << again.mStatus.GetErrorString();
        EXPECT_EQ(again.mStatus.GetCode(), FbxStatus::eSuccess) << again.mStatus.GetErrorString();
        EXPECT_EQ(Describe(SceneAttributeLinks(*back)), Describe(stated));
        FbxNode* curveBack = NodeNamed(*back, "curve1");
        ASSERT_NE(curveBack, nullptr);
        EXPECT_EQ(curveBack->GetParent(), nullptr);
        back->Destroy();
    }
}

}  // namespace

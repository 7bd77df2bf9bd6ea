// Every FBX 6 file of the corpus, read, written again by our FBX 6 writer
// and read back, gives the first read's node tree, meshes, materials, skins
// and curves. One walk over the corpus: each file goes out in one of the
// three forms, a few files with skins and animation in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CorpusFiles.h"
#include "Fbx6Written.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"

namespace {

namespace fs = std::filesystem;

// One labelled list of numbers per thing compared; numbers are compared
// with a small relative tolerance, labels exactly.
struct Entry {
    // Names the thing and its owner. ExpectSame compares it before any number, so a renamed or
    // missing object is reported as such and not as a numeric difference.
    std::string mWhat;
    std::vector<double> mValues;
};
using Digest = std::vector<Entry>;

// Walks the tree depth first: a node's entry, then its mesh and skin entries, then its children.
// ExpectSame pairs entries by position, so child order is part of what is compared. The root has
// an empty path, which makes a child called Hip "/Hip".
void AddNode(Digest& pDigest, FbxNode& pNode, const std::string& pPath) {
    std::string label = "node " + pPath;
    // Material names go into the label, so their number, order and spelling must match exactly.
    for (int i = 0; i < pNode.GetMaterialCount(); ++i) label += std::string(" material '") + pNode.GetMaterial(i)->GetName() + "'";
    pDigest.push_back({label, {}});
    if (FbxMesh* mesh = pNode.GetMesh()) {
        Entry points{"points of " + pPath, {}};
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            for (int a = 0; a < 3; ++a) points.mValues.push_back(mesh->GetControlPointAt(i)[a]);
        Entry polygons{"polygons of " + pPath, {}};
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            // Marks the start of a polygon with a negative number, which cannot be mistaken for a
            // control point index. A triangle over points 0, 1, 2 is stored as -4, 0, 1, 2, so the
            // same indexes split into other polygons give a different list.
            polygons.mValues.push_back(-1 - mesh->GetPolygonSize(p));
            for (int v = 0; v < mesh->GetPolygonSize(p); ++v) polygons.mValues.push_back(mesh->GetPolygonVertex(p, v));
        }
        pDigest.push_back(std::move(points));
        pDigest.push_back(std::move(polygons));
        for (int s = 0; s < mesh->GetDeformerCount(FbxDeformer::eSkin); ++s) {
            auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin));
            for (int c = 0; c < skin->GetClusterCount(); ++c) {
                FbxCluster* cluster = skin->GetCluster(c);
                // A cluster without a link is labelled with an empty name, so losing the link on
                // the way changes the label.
                Entry weights{"skin of " + pPath + " linked to '" +
                                  (cluster->GetLink() ? cluster->GetLink()->GetName() : "") + "'",
                              {}};
                for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i) {
                    weights.mValues.push_back(cluster->GetControlPointIndices()[i]);
                    weights.mValues.push_back(cluster->GetControlPointWeights()[i]);
                }
                pDigest.push_back(std::move(weights));
            }
        }
    }
    for (int i = 0; i < pNode.GetChildCount(); ++i)
        AddNode(pDigest, *pNode.GetChild(i), pPath + "/" + pNode.GetChild(i)->GetName());
}

// Curves by take, layer, animated object and property, and channel; in a
// sorted order, as the takes need not list them as the scene did.
void AddCurves(Digest& pDigest, FbxScene& pScene) {
    // Curves are gathered apart from the main digest so that the sort below leaves the order of
    // nodes and characters alone.
    Digest curves;
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
            FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
            for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
                FbxAnimCurveNode* node = layer->GetMember<FbxAnimCurveNode>(n);
                for (int d = 0; d < node->GetDstPropertyCount(); ++d) {
                    const FbxProperty property = node->GetDstProperty(d);
                    // The layer goes in by its index, not its name. A curve node that drives
                    // several properties yields its curves once for each of them.
                    const std::string owner = std::string(stack->GetName()) + " layer " + std::to_string(l) + " " +
                                              property.GetFbxObject()->GetName() + "." +
                                              property.GetHierarchicalName().Buffer();
                    for (unsigned channel = 0; channel < node->GetChannelsCount(); ++channel) {
                        FbxAnimCurve* curve = node->GetCurve(static_cast<int>(channel));
                        if (!curve) continue;
                        Entry keys{owner + " channel " + std::to_string(channel), {}};
                        for (int k = 0; k < curve->KeyGetCount(); ++k) {
                            keys.mValues.push_back(curve->KeyGetTime(k).GetSecondDouble());
                            keys.mValues.push_back(curve->KeyGetValue(k));
                        }
                        curves.push_back(std::move(keys));
                    }
                }
            }
        }
    }
    std::sort(curves.begin(), curves.end(), [](const Entry& a, const Entry& b) { return a.mWhat < b.mWhat; });
    pDigest.insert(pDigest.end(), curves.begin(), curves.end());
}

// Puts the parts in a fixed order, nodes, characters, curves, because two digests are compared
// entry by entry.
Digest DigestOf(FbxScene& pScene) {
    Digest digest;
    AddNode(digest, *pScene.GetRootNode(), "");
    // Characters' limb roll modes: older files count them from the other end.
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxCharacter>(); ++i) {
        FbxCharacter* character = pScene.GetSrcObject<FbxCharacter>(i);
        Entry modes{std::string("roll modes of ") + character->GetName(), {}};
        for (const char* name : {"LeftUpLegRollMode", "RightUpLegRollMode", "LeftArmRollMode", "RightArmRollMode"}) {
            double value = -1;
            character->FindProperty(name).Get(&value, eFbxDouble);
            modes.mValues.push_back(value);
        }
        digest.push_back(std::move(modes));
    }
    AddCurves(digest, pScene);
    return digest;
}

// The size checks come first because the loops index both digests with the first read's sizes. An
// ASSERT in this helper leaves the helper alone; the calling test carries on with its next step.
void ExpectSame(const Digest& pRead, const Digest& pFirst) {
    ASSERT_EQ(pRead.size(), pFirst.size());
    for (size_t i = 0; i < pFirst.size(); ++i) {
        ASSERT_EQ(pRead[i].mWhat, pFirst[i].mWhat);
        ASSERT_EQ(pRead[i].mValues.size(), pFirst[i].mValues.size()) << pFirst[i].mWhat;
        for (size_t v = 0; v < pFirst[i].mValues.size(); ++v) {
            const double a = pRead[i].mValues[v], b = pFirst[i].mValues[v];
            // The tolerance is relative above 1 and absolute below it: 1000 may be off by 0.001,
            // while 0.01 may be off by 0.000001. A value that is not a number fails, even against
            // another one.
            ASSERT_LE(std::fabs(a - b), 1e-6 * std::max(1.0, std::fabs(b))) << pFirst[i].mWhat << " value " << v;
        }
    }
}

// Files with skins, characters and animation that go out in every form.
bool InEveryForm(const std::string& pName) {
    for (const char* name : {"a_character_6100_binary.fbx", "b_cube_anim_6100_binary.fbx",
                             "b_transformed_skin_6100_ascii.fbx", "a_interpolation_modes_6100_ascii.fbx"})
        if (pName == name) return true;
    return false;
}

TEST(Fbx6CorpusRoundTrip, EveryFileComesBackAsItWasRead) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const int modes[] = {FbxWriterV6::eBinary, FbxWriterV6::eASCII, FbxWriterV6::eEncrypted};
    int index = 0, compared = 0;
    for (const fs::path& path : stated6::Fbx6CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        if (corpusfiles::IsFailFile(name)) continue;
        readertest::KitSession session;
        FbxScene* first = FbxScene::Create(session.Manager(), "");
        if (!session.Import(path, first).mImported) continue;  // the reader's own tests answer for these
        // Taken before the first write, so anything a write did to the scene could not slip into
        // the expected values.
        const Digest expected = DigestOf(*first);
        for (const int mode : modes) {
            // Rotates the forms over the files: the first goes out as binary, the second as ASCII,
            // the third as encrypted, the fourth as binary again. Files named in InEveryForm
            // ignore the rotation and go through the three modes.
            if (!InEveryForm(name) && mode != modes[index % 3]) continue;
            SCOPED_TRACE(name + " mode " + std::to_string(mode));
            // The name leaves out the mode, so a file that goes out in several forms uses one path
            // again and again; the removal at the end of the pass clears it for the next.
            const fs::path copy = readertest::TempDir() / ("corpus6_" + name);
            const written6::Result written = written6::Write(session, first, copy, mode, "FBX201000");
            ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
            FbxScene* again = FbxScene::Create(session.Manager(), "");
            const auto read = session.Import(copy, again);
            ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
            ExpectSame(DigestOf(*again), expected);
            fs::remove(copy);
            ++compared;
        }
        // Reached just for files that were imported, since the skips above jump past it; skipped
        // files therefore do not shift the rotation.
        ++index;
    }
    // Keeps the test from passing when most files were skipped. It counts written copies, not
    // files, so a file that goes out in every form adds three.
    EXPECT_GT(compared, corpusfiles::kFbx6Files / 2);
}

}  // namespace

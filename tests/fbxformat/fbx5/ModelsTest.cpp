// FBX 5 model blocks and the tree built from them: small files show each
// field's rule and each way a scene graph can be malformed; scenes written
// by our FBX 5 writer read back the same; equal textures and materials
// merge with every reference moved; a corpus file goes on to FBX 7, which
// our reader and the peer tool read with the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "PeerTool.h"
#include "fbxformat/container/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/KFCurve.h"
#include "kit/core/FbxDataType.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;

FbxNode* Find(FbxScene* pScene, const char* pName) { return fixture5::FindNode(pScene, pName); }

// The tolerance is an absolute 1e-9, tight enough that a post-target rotation of 0.001 read back
// as 0 still fails, while the last digits lost in an ASCII file do not matter. The label is the
// one hint to which field went wrong, so give each call its own.
void ExpectXYZ(const FbxDouble3& pActual, double pX, double pY, double pZ, const char* pWhat) {
    EXPECT_NEAR(pActual[0], pX, 1e-9) << pWhat;
    EXPECT_NEAR(pActual[1], pY, 1e-9) << pWhat;
    EXPECT_NEAR(pActual[2], pZ, 1e-9) << pWhat;
}

// Narrows the vector to its first three components and hands them to the overload above; the
// fourth component is not compared, so a wrong one goes unnoticed here.
void ExpectXYZ(const FbxVector4& pActual, double pX, double pY, double pZ, const char* pWhat) {
    ExpectXYZ(FbxDouble3(pActual[0], pActual[1], pActual[2]), pX, pY, pZ, pWhat);
}

// Lists direct children in their stored order. Callers compare the whole list, so a changed
// sibling order fails just as a lost or additional child does; grandchildren do not show up.
std::vector<std::string> ChildNames(const FbxNode* pNode) {
    std::vector<std::string> names;
    for (int i = 0; i < pNode->GetChildCount(); ++i) names.push_back(pNode->GetChild(i)->GetName());
    return names;
}

// One model block per rule of the older layout.
const char* const kModelBlocks = R"(
Model: "Model::HiddenAnyCase" {
	Version: 194
	Hidden: "tRuE"
}
Model: "Model::HiddenOtherWord" {
	Hidden: "Yes"
}
Model: "Model::ShadingY" {
	Shading: Y
	Culling: "CullingOnCW"
}
Model: "Model::ShadingUnknown" {
	Shading: Q
	Culling: "cullingoncw"
}
Model: "Model::Limited" {
	Limits:  {
		TAuto: 0
		TEnable: 1
		TXDefault: 1
		TYDefault: 2
		TZDefault: 3
		TXMax: 10
		RAuto: 0
		REnable: 1
		RXDefault: 30
		RXMin: -45
		RYMin: -45
		RZMin: -45
		RXMax: 45
		RYMax: 45
		RZMax: 45
		RType: 0
		RXAxis: 5
	}
}
Model: "Model::ScalingWithoutDefault" {
	Limits:  {
		SAuto: 0
	}
}
Model: "Model::Parent" {
	Children: "Model::ChildA", "", "Model::ChildB"
}
Model: "Model::ChildA" {
}
Model: "Model::ChildB" {
}
Model: "Model::Aimer" {
	LookAtModel: "Model::Target"
	PostTargetRotation: 1,2,3
	UpVectorModel: "Model::Target"
}
Model: "Model::Target" {
}
Model: "Model::Pivoted" {
	Pivots:  {
		Version: 1
		Package:  {
			PivotEnabled: 0
			RotationPivot: 1,2,3
			PreRotation: 10,0,0
		}
		File:  {
			ScalingPivot: 4,5,6
		}
	}
}
Model: "Model::Channels" {
	Channel: "Transform" {
		Channel: "T" {
			Channel: "X" {
				Default: 5
			}
			Channel: "Y" {
				Default: 6
			}
			Channel: "Z" {
				Default: 7
			}
		}
	}
	Channel: "Visibility" {
		Default: 0
	}
}
)";

// All the blocks of kModelBlocks are read as one scene, so a block that breaks the parse fails
// every check at once. The models are found by name afterwards, which is why each carries a name
// telling its rule; a new rule needs a new block name, not a new file.
TEST(Fbx5Models, EachFieldOfTheOlderModelBlock) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::ReadAscii(session, "models.fbx", fixture5::AsciiHeader(5000) + kModelBlocks, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    struct Display {
        const char* mName;
        bool mVisible;
        FbxNode::EShadingMode mShading;
        FbxNode::ECullingType mCulling;
    };
    // What each row pins down: "tRuE" hides whatever its case, but "Yes" does not hide. Shading Y
    // gives light shading and an unknown letter such as Q falls back to hard shading. The culling
    // word is matched by exact case, so "cullingoncw" leaves culling off. "Channels" has no Hidden
    // field at all: its Visibility channel with Default 0 is what makes it invisible.
    for (const Display& d : {Display{"HiddenAnyCase", false, FbxNode::eHardShading, FbxNode::eCullingOff},
                             Display{"HiddenOtherWord", true, FbxNode::eHardShading, FbxNode::eCullingOff},
                             Display{"ShadingY", true, FbxNode::eLightShading, FbxNode::eCullingOnCW},
                             Display{"ShadingUnknown", true, FbxNode::eHardShading, FbxNode::eCullingOff},
                             Display{"Channels", false, FbxNode::eHardShading, FbxNode::eCullingOff}}) {
        FbxNode* node = Find(scene, d.mName);
        ASSERT_NE(node, nullptr) << d.mName;
        EXPECT_EQ(node->GetVisibility(), d.mVisible) << d.mName;
        EXPECT_EQ(node->GetShadingMode(), d.mShading) << d.mName;
        EXPECT_EQ(node->GetCullingType(), d.mCulling) << d.mName;
    }
    // Hiding has two effects on the node: the visibility checked in the table above and this
    // separate Show property, which must go false as well.
    EXPECT_FALSE(Find(scene, "HiddenAnyCase")->Show.Get());

    // Limits: each kind's bounds (an absent bound keeps the default), the
    // rotation default as pre-rotation, the axis as post-rotation.
    FbxNode* limited = Find(scene, "Limited");
    // The block gives defaults 1, 2, 3 and a single bound, TXMax 10. The minimum has no field, so
    // it becomes (1, 2, 3); the maximum takes 10 for X and the defaults 2 and 3 for Y and Z. The
    // bounds count as active on the axes without a field of their own too.
    const FbxLimits& t = limited->GetTranslationLimits();
    EXPECT_TRUE(t.GetActive());
    EXPECT_TRUE(t.GetMinXActive() && t.GetMaxZActive());
    ExpectXYZ(t.GetMin(), 1, 2, 3, "T min");
    ExpectXYZ(t.GetMax(), 10, 2, 3, "T max");
    const FbxLimits& r = limited->GetRotationLimits();
    EXPECT_TRUE(r.GetActive() && r.GetMinYActive() && r.GetMaxXActive());
    ExpectXYZ(r.GetMin(), -45, -45, -45, "R min");
    ExpectXYZ(r.GetMax(), 45, 45, 45, "R max");
    // The same Limits block has no scaling field, so the scaling limits must stay inactive; limits
    // of one kind must not switch on another.
    EXPECT_FALSE(limited->GetScalingLimits().GetActive());
    EXPECT_TRUE(limited->GetRotationSpaceForLimitOnly(FbxNode::eSourcePivot));
    // RXDefault is 30 and RXAxis is 5, with no Y or Z field for either, so the components left out
    // come out as 0. The rotation default must not end up in the bounds, which stay at -45 and 45.
    ExpectXYZ(limited->GetPreRotation(FbxNode::eSourcePivot), 30, 0, 0, "pre-rotation");
    ExpectXYZ(limited->GetPostRotation(FbxNode::eSourcePivot), 5, 0, 0, "post-rotation");
    EFbxRotationOrder order;
    limited->GetRotationOrder(FbxNode::eSourcePivot, order);
    // The limits block states RType 0, and the order expected on the source pivot set is the
    // spherical one, not plain Euler XYZ.
    EXPECT_EQ(order, eSphericXYZ);
    const FbxLimits& s = Find(scene, "ScalingWithoutDefault")->GetScalingLimits();
    // SAuto 0 is the sole field of this block and is enough to activate the scaling limits. With
    // neither defaults nor bounds stated, both bounds become 1, the neutral scale, rather than 0,
    // which would flatten the model.
    EXPECT_TRUE(s.GetActive());
    ExpectXYZ(s.GetMin(), 1, 1, 1, "S min");
    ExpectXYZ(s.GetMax(), 1, 1, 1, "S max");

    // Children up to the first empty name; the rest hang under the root.
    EXPECT_EQ(ChildNames(Find(scene, "Parent")), std::vector<std::string>{"ChildA"});
    EXPECT_EQ(Find(scene, "ChildB")->GetParent(), scene->GetRootNode());

    FbxNode* aimer = Find(scene, "Aimer");
    // The block of Target stands after that of Aimer in the file, so the name cannot be resolved
    // while Aimer is being read; the links have to be made once the models exist. One node serves
    // as both targets, so each link must be kept in its own right.
    EXPECT_EQ(aimer->FetchLookAtTarget(), Find(scene, "Target"));
    EXPECT_EQ(aimer->FetchUpVectorTarget(), Find(scene, "Target"));
    ExpectXYZ(aimer->FetchPostTargetRotation(), 1, 2, 3, "post-target rotation");

    FbxNode* pivoted = Find(scene, "Pivoted");
    // The two sub-blocks fill different pivot sets: Package goes to the source set and File to the
    // destination set. Swapping them would leave zeros where 1, 2, 3 and 4, 5, 6 are expected.
    ExpectXYZ(pivoted->GetRotationPivot(FbxNode::eSourcePivot), 1, 2, 3, "rotation pivot");
    ExpectXYZ(pivoted->GetPreRotation(FbxNode::eSourcePivot), 10, 0, 0, "package pre-rotation");
    ExpectXYZ(pivoted->GetScalingPivot(FbxNode::eDestinationPivot), 4, 5, 6, "file scaling pivot");
    FbxNode::EPivotState state;
    pivoted->GetPivotState(FbxNode::eSourcePivot, state);
    // PivotEnabled 0 turns the source set into a reference only, yet its values are still stored,
    // as the pivot and pre-rotation checks above show.
    EXPECT_EQ(state, FbxNode::ePivotReference);

    // The file has no take here: the values come from the Default fields of the nested channels
    // Transform, T and then X, Y and Z, inside the model block itself.
    ExpectXYZ(Find(scene, "Channels")->LclTranslation.Get(), 5, 6, 7, "translation from the channel defaults");
}

// A channel's sub-channel count decides the value it stores: none a
// number, 16 a matrix; a count no value type has leaves the property.
TEST(Fbx5Models, ChannelCountsGiveTheValueType) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "n");
    FbxProperty matrix = FbxProperty::Create(node, FbxDouble4x4DT, "Matrix");
    FbxProperty five = FbxProperty::Create(node, FbxDouble3DT, "Five");
    // A start value other than zero, so the check at the end can tell a property left alone from
    // one that was reset.
    five.Set(FbxDouble3(7, 8, 9));
    FbxProperty single = FbxProperty::Create(node, FbxDoubleDT, "Single");
    KeyCurveNode tree("temp");
    // Adds one channel to the tree under the name of a property. The name is the one thing that
    // joins the two, so it must equal the name the property was created with.
    auto channel = [&](const char* pName, int pComponents) {
        KeyCurveNode* parent = tree.AddChild(new KeyCurveNode(pName));
        auto curve = [](double pValue) {
            KFCurve* c = KFCurve::Create();
            c->SetValue(static_cast<float>(pValue));
            return c;
        };
        // Without components the curve sits on the channel node itself. Otherwise child i holds
        // the value i, so 16 components give 0 to 15 and each value tells its own position. These
        // whole numbers survive the cast to float exactly, which lets the checks compare without a
        // tolerance.
        if (pComponents == 0) parent->SetKeyCurve(curve(42));
        for (int i = 0; i < pComponents; ++i)
            parent->AddChild(new KeyCurveNode(std::to_string(i).c_str()))->SetKeyCurve(curve(i));
    };
    channel("Matrix", 16);
    channel("Five", 5);
    channel("Single", 0);

    FbxStatus status;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxReaderV5 reader(*session.Manager(), *importer, 0, status);
    // The reader works on the tree alone here: no file is opened, and the importer exists because
    // the constructor asks for one.
    for (FbxProperty* p : {&matrix, &five, &single}) reader.ApplyChannelToProperty(tree, *p, true);
    const FbxDouble4x4 m = matrix.Get<FbxDouble4x4>();
    // Child i lands in row i / 4, column i % 4: child 15 is m[3][3] and child 4 is m[1][0]. The
    // second check catches a transposed matrix, which would hold 1 there, while the corner alone
    // would not.
    EXPECT_EQ(m[3][3], 15.0);
    EXPECT_EQ(m[1][0], 4.0);
    ExpectXYZ(five.Get<FbxDouble3>(), 7, 8, 9, "five channels");
    EXPECT_EQ(single.Get<double>(), 42.0);
    importer->Destroy();
}

// Older-layout files whose tree cannot be built fail with code 7.
TEST(Fbx5Models, SceneGraphCases) {
    struct Case {
        const char* mName;
        const char* mModels;
        bool mRead;
        std::vector<std::string> mRootChildren;  // when read
    };
    // In the first case the file lists B before A, and the root children come out sorted. In the
    // second, A takes B first; B then names A, its own parent, and that link is dropped, so A
    // stays under the root and the file still reads. A model naming itself has no such way out and
    // fails the whole read, as does a file with no model.
    const Case cases[] = {
        {"orphans under the root, by name", "Model: \"Model::B\" {\n}\nModel: \"Model::A\" {\n}\n", true, {"A", "B"}},
        {"a child naming its parent is refused",
         "Model: \"Model::A\" {\n\tChildren: \"Model::B\"\n}\nModel: \"Model::B\" {\n\tChildren: \"Model::A\"\n}\n",
         true, {"A"}},
        {"unknown children are ignored", "Model: \"Model::A\" {\n\tChildren: \"Model::Nobody\"\n}\n", true, {"A"}},
        {"a model that is its own child", "Model: \"Model::A\" {\n\tChildren: \"Model::A\"\n}\n", false, {}},
        {"no model", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh session for each case keeps scenes and settings of an earlier case from reaching
        // a later one.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = fixture5::ReadAscii(session, "graph.fbx", fixture5::AsciiHeader(5000) + c.mModels, scene);
        EXPECT_EQ(result.mImported, c.mRead);
        if (!c.mRead) {
            // Both failures give the same code and the same text, so the message is part of what
            // callers can rely on; rewording it in the reader breaks this test.
            EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidFile);
            EXPECT_STREQ(result.mStatus.GetErrorString(), "Malformed scene graph");
            continue;
        }
        EXPECT_EQ(ChildNames(scene->GetRootNode()), c.mRootChildren);
    }
}

// Files of the 5.8 layout are parented by their connections: "Children"
// and "Limits" of a model block are not read there.
TEST(Fbx5Models, TheNewerLayoutReadsNeitherChildrenNorLimits) {
    // Model A carries the two fields the older layout would act on, Children and Limits, while the
    // connections put A and B side by side under the scene. The two sources disagree on purpose,
    // so the result shows which one was followed.
    const std::string text = fixture5::AsciiHeader(5800) + R"(
Definitions:  {
	Version: 100
	Count: 2
	ObjectType: "Model" {
		Count: 2
	}
}
Objects:  {
	Model: "Model::A", "Null" {
		Version: 194
		Children: "Model::B"
		Limits:  {
			TAuto: 0
		}
	}
	Model: "Model::B", "Null" {
		Version: 194
	}
}
Connections:  {
	Connect: "OO", "Model::A", "Model::Scene"
	Connect: "OO", "Model::B", "Model::Scene"
}
)";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::ReadAscii(session, "newer.fbx", text, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxNode* a = Find(scene, "A");
    ASSERT_NE(a, nullptr);
    // Had Children been read, B would hang under A and the count would be 1; had Limits been read,
    // the TAuto 0 field could have activated the translation limits.
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_FALSE(a->GetTranslationLimits().GetActive());
}

// Three equal file textures fold into the first, and two materials that
// become equal once their textures are one fold too; every layer element,
// connection and node that held a removed one holds the kept one.
TEST(Fbx5Models, MergesKeepEveryReference) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    auto texture = [&](const char* pName, const char* pFile) {
        FbxFileTexture* t = FbxFileTexture::Create(scene, pName);
        t->SetFileName(pFile);
        return t;
    };
    // The three wood textures agree in both name and file; stone differs in both and must come
    // through the merge untouched.
    FbxFileTexture* wood[] = {texture("wood", "wood.png"), texture("wood", "wood.png"), texture("wood", "wood.png")};
    FbxFileTexture* stone = texture("stone", "stone.png");
    FbxSurfacePhong* red[] = {FbxSurfacePhong::Create(scene, "red"), FbxSurfacePhong::Create(scene, "red")};
    // Each material points at a different copy, and neither at the one that is kept. Before the
    // texture merge the two materials therefore differ in what they hold, and each needs its
    // connection moved.
    red[0]->Diffuse.ConnectSrcObject(wood[1]);
    red[1]->Diffuse.ConnectSrcObject(wood[2]);

    FbxNode* node = FbxNode::Create(scene, "box");
    scene->GetRootNode()->AddChild(node);
    FbxMesh* mesh = FbxMesh::Create(scene, "mesh");
    node->SetNodeAttribute(mesh);
    node->AddMaterial(red[0]);
    node->AddMaterial(red[1]);
    mesh->CreateLayer();
    auto* diffuse = FbxLayerElementTexture::Create(mesh, "");
    // The order mixes removed copies, the unrelated texture and the kept one, so the check can see
    // that entries are replaced in place. Polygons refer to these entries by position, so dropping
    // or reordering one would change which texture they show. The casts give the list a single
    // element type.
    for (FbxTexture* t : {static_cast<FbxTexture*>(wood[1]), static_cast<FbxTexture*>(wood[2]),
                          static_cast<FbxTexture*>(stone), static_cast<FbxTexture*>(wood[0])})
        diffuse->GetDirectArray().Add(t);
    mesh->GetLayer(0)->SetTextures(FbxLayerElement::eTextureDiffuse, diffuse);
    auto* materials = FbxLayerElementMaterial::Create(mesh, "");
    materials->GetDirectArray().Add(red[1]);
    materials->GetDirectArray().Add(red[0]);
    mesh->GetLayer(0)->SetMaterials(materials);
    FbxNode* eye = FbxNode::Create(scene, "eye");
    scene->GetRootNode()->AddChild(eye);
    FbxCamera* camera = FbxCamera::Create(scene, "eye");
    eye->SetNodeAttribute(camera);
    const FbxProperty background = camera->FindProperty("Background Texture");
    // A reference from a camera property, outside the mesh and its materials, so a merge that
    // walks only geometry and materials would leave it without its texture.
    background.ConnectSrcObject(wood[2]);

    FbxStatus status;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxReaderV5 reader(*session.Manager(), *importer, 0, status);
    // Textures have to be merged first: until then red[0] holds wood[1] and red[1] holds wood[2],
    // so the materials do not compare as equal and both would stay.
    reader.MergeDuplicateTextures(*scene);
    reader.MergeDuplicateMaterials(*scene);

    // Four textures were made and two remain, wood[0] and stone; the two materials become one. The
    // first of the equal objects is the one that survives.
    EXPECT_EQ(scene->GetSrcObjectCount<FbxFileTexture>(), 2);
    EXPECT_EQ(scene->GetMaterialCount(), 1);
    std::vector<FbxTexture*> held;
    for (int i = 0; i < diffuse->GetDirectArray().GetCount(); ++i) held.push_back(diffuse->GetDirectArray().GetAt(i));
    EXPECT_EQ(held, (std::vector<FbxTexture*>{wood[0], wood[0], stone, wood[0]}));
    // The count of one shows that the connection was moved, not that a second one was added beside
    // the old.
    EXPECT_EQ(background.GetSrcObjectCount(), 1);
    EXPECT_EQ(background.GetSrcObject(0), wood[0]);
    EXPECT_EQ(red[0]->Diffuse.GetSrcObject(0), wood[0]);
    EXPECT_EQ(materials->GetDirectArray().GetAt(0), red[0]);
    EXPECT_EQ(materials->GetDirectArray().GetAt(1), red[0]);
    // The node lists the merged material once although both copies were added to it, whereas the
    // layer element above keeps its two entries, both now red[0], because its length must not
    // change.
    EXPECT_EQ(node->GetMaterialCount(), 1);
    EXPECT_EQ(node->GetMaterial(0), red[0]);
    importer->Destroy();
}

// A tree with transforms, display settings, user properties and limits
// written as a whole 5800 file, binary and ASCII, and read back.
TEST(Fbx5Models, WholeFileRoundTrip) {
    // Both encodings take the same scene through the same checks, so a field that only one of them
    // writes properly is named by the traced mode.
    for (const int mode : {FbxWriterV5::eBinary, FbxWriterV5::eASCII}) {
        SCOPED_TRACE(mode);
        readertest::KitSession session;
        FbxScene* source = FbxScene::Create(session.Manager(), "");
        FbxNode* arm = FbxNode::Create(source, "Arm");
        FbxNode* hand = FbxNode::Create(source, "Hand");
        FbxNode* eye = FbxNode::Create(source, "Eye");
        source->GetRootNode()->AddChild(arm);
        source->GetRootNode()->AddChild(eye);
        arm->AddChild(hand);
        arm->LclTranslation.Set(FbxDouble3(1, 2, 3));
        arm->LclRotation.Set(FbxDouble3(10, 20, 30));
        arm->LclScaling.Set(FbxDouble3(2, 2, 2));
        arm->SetShadingMode(FbxNode::eTextureShading);
        arm->SetCullingType(FbxNode::eCullingOnCW);
        hand->SetVisibility(false);
        hand->LclTranslation.Set(FbxDouble3(0, 5, 0));
        FbxLimits& limits = hand->GetRotationLimits();
        limits.SetActive(true);
        limits.SetMinActive(true, true, true);
        limits.SetMaxActive(true, true, true);
        limits.SetMin(FbxDouble3(-45, -45, -45));
        limits.SetMax(FbxDouble3(45, 45, 45));
        // The translation bounds differ by axis, -1 to 1 for Y and 0 to 4 for Z, so bounds put on
        // the wrong axis, or minimum and maximum swapped, would show. The even -45 to 45 of the
        // rotation could not reveal a mixed-up axis.
        FbxLimits& moves = hand->GetTranslationLimits();
        moves.SetActive(true);
        moves.SetMinActive(true, true, true);
        moves.SetMaxActive(true, true, true);
        moves.SetMin(FbxDouble3(0, -1, 0));
        moves.SetMax(FbxDouble3(0, 1, 4));
        // The post-target rotation is written only for a node with a look-at target, so this call
        // is what lets the next value reach the file. Its 0.001 is small but above what the writer
        // treats as zero.
        eye->AssignLookAtTarget(hand);
        eye->AssignPostTargetRotation(FbxVector4(0, 0, 0.001));
        // Readers name user properties with their type after them.
        FbxProperty weight = FbxProperty::Create(arm, FbxDoubleDT, "Weight (Number)");
        // The flag marks the property as one the user added; the check after reading expects both
        // the flag and the value 2.5 to come back.
        weight.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
        weight.Set(2.5);

        FbxScene* target = FbxScene::Create(session.Manager(), "");
        const auto result = fixture5::RoundTrip(session, source, target, "models_round_trip.fbx", mode);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_EQ(ChildNames(target->GetRootNode()), (std::vector<std::string>{"Arm", "Eye"}));
        FbxNode* readArm = Find(target, "Arm");
        FbxNode* readHand = Find(target, "Hand");
        ASSERT_TRUE(readArm && readHand);
        EXPECT_EQ(readHand->GetParent(), readArm);
        ExpectXYZ(readArm->LclTranslation.Get(), 1, 2, 3, "translation");
        ExpectXYZ(readArm->LclRotation.Get(), 10, 20, 30, "rotation");
        ExpectXYZ(readArm->LclScaling.Get(), 2, 2, 2, "scaling");
        EXPECT_EQ(readArm->GetShadingMode(), FbxNode::eTextureShading);
        EXPECT_EQ(readArm->GetCullingType(), FbxNode::eCullingOnCW);
        EXPECT_TRUE(readArm->GetVisibility());
        EXPECT_FALSE(readHand->GetVisibility());
        const FbxLimits& r = readHand->GetRotationLimits();
        EXPECT_TRUE(r.GetActive() && r.GetMinXActive() && r.GetMaxZActive());
        ExpectXYZ(r.GetMin(), -45, -45, -45, "rotation minimum");
        ExpectXYZ(r.GetMax(), 45, 45, 45, "rotation maximum");
        const FbxLimits& t = readHand->GetTranslationLimits();
        EXPECT_TRUE(t.GetActive());
        ExpectXYZ(t.GetMin(), 0, -1, 0, "translation minimum");
        ExpectXYZ(t.GetMax(), 0, 1, 4, "translation maximum");
        // Limits were set on Hand alone, so its parent must come back without them.
        EXPECT_FALSE(readArm->GetRotationLimits().GetActive());
        const FbxProperty readWeight = readArm->FindProperty("Weight (Number)");
        ASSERT_TRUE(readWeight.IsValid());
        EXPECT_TRUE(readWeight.GetFlag(FbxPropertyFlags::eUserDefined));
        EXPECT_EQ(readWeight.Get<double>(), 2.5);
        FbxNode* readEye = Find(target, "Eye");
        EXPECT_EQ(readEye->FetchLookAtTarget(), readHand);
        ExpectXYZ(readEye->FetchPostTargetRotation(), 0, 0, 0.001, "post-target rotation");
    }
}

// A corpus FBX 5 file goes on as FBX 7: our FBX 7 reader and the peer tool
// read the tree the FBX 5 file had.
TEST(Fbx5Models, CorpusTreeGoesOnToFbx7) {
    // The command's exit status tells whether the tool can be run at all. Its absence fails the
    // test at once instead of skipping it, so the peer comparison cannot drop out unnoticed.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(fs::path(VANTREL_CORPUS_DIR) / "b_skin_5000_binary.fbx", scene);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // Turns a scene into one text line per node, holding indentation for the depth, the name and
    // the local rotation. Comparing two such lists checks hierarchy, order, names and rotations
    // together.
    auto lines = [](FbxScene* pScene) {
        std::vector<std::string> out;
        // An explicit stack gives a parent-first walk. The root starts at depth -1, so it is not
        // printed and its children get depth 0.
        std::vector<std::pair<FbxNode*, int>> pending{{pScene->GetRootNode(), -1}};
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (depth >= 0) {
                const FbxDouble3 r = node->LclRotation.Get();
                char text[96];
                // An empty string padded to twice the depth makes the indentation: depth 2 gives
                // four blanks. Four significant digits keep tiny rounding differences of the
                // second format out of the comparison, and the size argument cuts a long name
                // rather than overrunning the buffer.
                std::snprintf(text, sizeof text, "%*s%s %.4g %.4g %.4g", depth * 2, "", node->GetName(), r[0], r[1], r[2]);
                out.push_back(text);
            }
            // The children are pushed last to first, so the first child is popped first and the
            // lines keep the sibling order.
            for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.emplace_back(node->GetChild(i), depth + 1);
        }
        return out;
    };
    const std::vector<std::string> before = lines(scene);
    // Fixes the size of the starting tree, as two empty lists would also compare equal further
    // down.
    ASSERT_EQ(before.size(), 6u);

    const fs::path path = readertest::TempDir() / "fbx5_corpus_as_fbx7.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 0, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    FbxScene* again = FbxScene::Create(session.Manager(), "");
    const auto reread = session.Import(path, again);
    ASSERT_TRUE(reread.mImported) << reread.mStatus.GetErrorString();
    EXPECT_EQ(lines(again), before);

    // The peer shows the same hierarchy under a root of its own.
    std::vector<std::string> names{"RootNode"};
    // Takes the name back out of a line: from the first character that is not a blank up to the
    // next blank. For "  Bone01 0 0 90" it starts at 2 and yields "Bone01". A node name holding a
    // blank would be cut short, so the corpus file must have none.
    for (const std::string& line : before) {
        const size_t start = line.find_first_not_of(' ');
        names.push_back(line.substr(start, line.find(' ', start) - start));
    }
    // It names a node that holds a mesh with the mesh's place after it.
    std::vector<std::string> peer = peertool::PeerNodeNames(peertool::RunCommand("assimp info '" + path.string() + "'"));
    for (std::string& name : peer)
        if (name.find(" (mesh ") != std::string::npos) name.erase(name.find(" (mesh "));
    EXPECT_EQ(peer, names);
}

// What the writer puts in each model block, read back through the
// container: the target rotations only with a look-at target and when not
// near zero, the animated-property lists with animated visibility and the
// user properties without their type suffix.
TEST(Fbx5Models, WrittenModelFields) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    auto node = [&](const char* pName) {
        FbxNode* n = FbxNode::Create(scene, pName);
        scene->GetRootNode()->AddChild(n);
        return n;
    };
    FbxNode* target = node("Target");
    FbxNode* tiny = node("Tiny");
    tiny->AssignLookAtTarget(target);
    // 0.0000005 lies under the writer's limit for a rotation near zero and must be left out, while
    // the up-target rotation of 0.001 on the same node is kept. One node thus shows both sides of
    // the limit.
    tiny->AssignPostTargetRotation(FbxVector4(0, 0, 0.0000005));
    tiny->AssignUpTargetRotation(FbxVector4(0, 0.001, 0));
    FbxNode* aimless = node("Aimless");
    // The same 0.001 that is written for Tiny, but on a node without a look-at target, so the
    // target alone decides the outcome.
    aimless->AssignUpTargetRotation(FbxVector4(0, 0.001, 0));
    FbxNode* listed = node("Listed");
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Layer0");
    stack->AddMember(layer);
    // Creating a curve, even one without keys, is enough for visibility to count as animated and
    // join the lists.
    listed->Visibility.GetCurveNode(layer, true)->CreateCurve(nullptr, 0);
    // The first letter picks the type, so the name starting with M becomes an integer and the
    // other two doubles. "Plain" has no suffix and checks that a name without one is written as it
    // stands.
    for (const char* name : {"Weight (Number)", "Mode (Integer)", "Plain"})
        FbxProperty::Create(listed, name[0] == 'M' ? FbxIntDT : FbxDoubleDT, name).ModifyFlag(FbxPropertyFlags::eUserDefined, true);

    const fs::path path = readertest::TempDir() / "written_models.fbx";
    FbxStatus status;
    ASSERT_TRUE(fixture5::WriteWholeFile(session, scene, path, FbxWriterV5::eASCII, &status)) << status.GetErrorString();

    // Maps model name to field name to values. A field enters the inner map only when the block
    // has it, so its presence can be tested apart from its content.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> models;
    FbxStatus readStatus;
    FbxFieldContainer c(&readStatus, false);
    ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true, nullptr));
    // Each search goes on to the next Model record. The name is a value of the record itself, so
    // it is taken before its block is entered, and the block and then the field must be closed
    // again before the next search.
    while (c.FindField("Model")) {
        auto& fields = models[c.NextString()];
        if (c.EnterBlock()) {
            for (const char* name : {"PostTargetRotation", "UpTargetRotation", "LookAtModel", "AnimatedProperty", "Animated"})
                if (c.FindField(name)) {
                    auto& values = fields[name];
                    // The count is taken once before the loop, so the bound does not depend on how
                    // reading a value changes the container's position.
                    for (int i = 0, count = c.GetValueCount(); i < count; ++i) values.push_back(c.NextString());
                    c.CloseField();
                }
            c.ExitBlock();
        }
        c.CloseField();
    }
    c.CloseFile();

    auto& tinyFields = models["Model::Tiny"];
    EXPECT_EQ(tinyFields["LookAtModel"], std::vector<std::string>{"Model::Target"});
    // Absence is tested with count, as indexing the map would insert an empty entry for the field.
    EXPECT_FALSE(tinyFields.count("PostTargetRotation"));
    EXPECT_TRUE(tinyFields.count("UpTargetRotation"));
    EXPECT_FALSE(models["Model::Aimless"].count("UpTargetRotation"));
    // The two lists run in step: the property member names first, then the display names in the
    // same order. The type suffix is gone from both, "Weight (Number)" becoming "Weight".
    EXPECT_EQ(models["Model::Listed"]["AnimatedProperty"],
              (std::vector<std::string>{"mTranslationProperty", "mRotationProperty", "mScalingProperty",
                                        "mVisibilityProperty", "Weight", "Mode", "Plain"}));
    EXPECT_EQ(models["Model::Listed"]["Animated"],
              (std::vector<std::string>{"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility", "Weight",
                                        "Mode", "Plain"}));
    // Translation, rotation and scaling are listed without any animation; visibility joins them
    // only where it is animated, so this node stops at three.
    EXPECT_EQ(models["Model::Target"]["Animated"].size(), 3u);
}

// With the link option on, each cluster of an older-layout skin is linked
// to the bone it names; with it off, no cluster has a link node.
TEST(Fbx5Models, ClusterLinksFollowTheLinkOption) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link);
        readertest::KitSession session;
        // The option must be set before the import, which is when links are read or passed over.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Link", link);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(fs::path(VANTREL_CORPUS_DIR) / "b_skin_5000_binary.fbx", scene);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const FbxNode* box = Find(scene, "Box01");
        ASSERT_TRUE(box && box->GetGeometry());
        // Without the option the links are not even read.
        const auto* skin = static_cast<FbxSkin*>(box->GetGeometry()->GetDeformer(0, FbxDeformer::eSkin));
        std::vector<std::string> links;
        // A null skin simply leaves the list empty, the result expected with the option off; with
        // it on, the empty list fails against the four bone names. Clusters without a link add
        // nothing.
        for (int i = 0; skin && i < skin->GetClusterCount(); ++i)
            if (const FbxNode* node = skin->GetCluster(i)->GetLink()) links.push_back(node->GetName());
        // The order of the clusters is not part of the rule, so the names are sorted before they
        // are compared.
        std::sort(links.begin(), links.end());
        const std::vector<std::string> expected =
            link ? std::vector<std::string>{"Bone01", "Bone02", "Bone03", "Bone04"} : std::vector<std::string>{};
        EXPECT_EQ(links, expected);
    }
}

}  // namespace

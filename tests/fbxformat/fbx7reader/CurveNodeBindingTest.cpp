// After the takes are read, every curve node that drives one property knows
// which part of a transform that property is.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// The expected kind is worked out here from the property's name, while the second test binds a
// node to properties of known data types, whose names say nothing. Imported curve nodes are thus
// checked by a rule that does not use the data type. The first test covers the binding made during
// an import, the second calls BindToPropertyType directly.
FbxAnimCurveNode::ETransformKind KindOfProperty(const FbxProperty& pProperty) {
    const std::string name = pProperty.GetName();
    if (name == "Lcl Translation") return FbxAnimCurveNode::eTranslation;
    if (name == "Lcl Rotation") return FbxAnimCurveNode::eRotation;
    if (name == "Lcl Scaling") return FbxAnimCurveNode::eScaling;
    return FbxAnimCurveNode::eNotTransform;
}

TEST(CurveNodeBinding, CurveNodesOfATakeRecordTheirTransformKind) {
    for (const char* name : {"a_anim_interpolation_7700_ascii.fbx", "a_anim_layers_7500_ascii.fbx"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(path));
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        std::map<FbxAnimCurveNode::ETransformKind, int> seen;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
            const FbxAnimCurveNode* node = scene->GetSrcObject<FbxAnimCurveNode>(i);
            // A kind belongs to a single driven property. A node that drives none or several must
            // have none, and is not counted below.
            if (node->RootProperty.GetDstPropertyCount() != 1) {
                EXPECT_EQ(node->GetTransformKind(), FbxAnimCurveNode::eNotTransform);
                continue;
            }
            const FbxAnimCurveNode::ETransformKind expected = KindOfProperty(node->RootProperty.GetDstProperty(0));
            EXPECT_EQ(node->GetTransformKind(), expected) << node->GetName();
            ++seen[expected];
        }
        // Both files must contain curve nodes for translation. Rotation and scaling are added
        // together, so either of them is enough.
        EXPECT_GT(seen[FbxAnimCurveNode::eTranslation], 0);
        EXPECT_GT(seen[FbxAnimCurveNode::eRotation] + seen[FbxAnimCurveNode::eScaling], 0);
    }
}

TEST(CurveNodeBinding, BindingFollowsThePropertyDataType) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxAnimCurveNode* node = FbxAnimCurveNode::Create(scene, "N");
    // The local types and their general counterparts lead to the same kind. Three doubles or a
    // colour have the same shape as a transform value but must not count as one.
    const struct {
        const FbxDataType* mType;
        FbxAnimCurveNode::ETransformKind mKind;
    } rows[] = {
        {&FbxLocalTranslationDT, FbxAnimCurveNode::eTranslation}, {&FbxTranslationDT, FbxAnimCurveNode::eTranslation},
        {&FbxLocalRotationDT, FbxAnimCurveNode::eRotation},       {&FbxRotationDT, FbxAnimCurveNode::eRotation},
        {&FbxLocalScalingDT, FbxAnimCurveNode::eScaling},         {&FbxScalingDT, FbxAnimCurveNode::eScaling},
        {&FbxDouble3DT, FbxAnimCurveNode::eNotTransform},         {&FbxColor3DT, FbxAnimCurveNode::eNotTransform},
    };
    int i = 0;
    for (const auto& row : rows) {
        // The counter gives the properties the names P0 to P7, so each row has a property of its
        // own in the scene.
        FbxProperty property = FbxProperty::Create(scene, *row.mType, ("P" + std::to_string(i++)).c_str());
        // One node is bound again for each row, so a new binding has to replace the kind left by
        // the row before.
        node->BindToPropertyType(property);
        EXPECT_EQ(node->GetTransformKind(), row.mKind) << row.mType->GetName();
    }
    // A property made by the default constructor belongs to no object, and binding to it must be
    // accepted.
    node->BindToPropertyType(FbxProperty());
    EXPECT_EQ(node->GetTransformKind(), FbxAnimCurveNode::eNotTransform);
}

}  // namespace

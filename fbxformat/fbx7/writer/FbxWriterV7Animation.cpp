// Records of animation objects, poses and selections: stacks, curves (with
// their keys), curve nodes and layers; bind and rest poses; selection nodes
// and selection sets.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxKeyCurveFields.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxSelectionNodeFields.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/scene/FbxNode.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"

namespace {

// The legacy key layout of 7.1 files has no clamped progressive tangent.
constexpr uint32_t kClampProgressive = FbxAnimCurveDef::eTangentGenericTimeIndependent | 0x4000;

bool HasClampProgressiveKey(const FbxAnimCurve& pCurve) {
    for (int i = 0; i < pCurve.KeyGetCount(); ++i)
        if ((static_cast<uint32_t>(pCurve.KeyGetTangentMode(i, true)) & kClampProgressive) == kClampProgressive)
            return true;
    return false;
}

}  // namespace

bool FbxWriterV7Engine::EmitPlainAnimationObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeaderWithTypeName(pObject, pObject.GetClassTag().FileTypeName(true))) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(pObject);
        // Files up to 7400 show the scene's preview image in every stack.
        const FbxDocumentInfo* info = mScene ? mScene->GetDocumentInfo() : nullptr;
        if (info && FileVersion() <= 7400 && pObject.Is(FbxAnimStack::ClassId))
            EmitThumbnail(info->GetSceneThumbnail());
    }
    return true;
}

bool FbxWriterV7Engine::EmitAnimationCurve(FbxObject& pObject) {
    auto& curve = static_cast<FbxAnimCurve&>(pObject);
    FbxFieldContainer& c = mContainer;
    // A curve without keys still goes out: its default value is what the
    // channel it drives answers, and its links would dangle without it.
    if (const auto field = EmitObjectHeader(curve, "AnimationCurve", "")) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(curve);
        const bool legacy = FileVersion() == 7100;
        if (legacy && HasClampProgressiveKey(curve)) {
            // Such keys go out as user keys with the slopes they have.
            FbxAnimCurve* copy = FbxAnimCurve::Create(Manager(), curve.GetName());
            copy->CopyKeysFrom(curve);
            for (int i = 0; i < copy->KeyGetCount(); ++i) {
                if ((static_cast<uint32_t>(copy->KeyGetTangentMode(i, true)) & kClampProgressive) != kClampProgressive)
                    continue;
                const FbxTime time = copy->KeyGetTime(i);
                const float left = curve.EvaluateLeftDerivative(time);
                const float right = curve.EvaluateRightDerivative(time);
                copy->KeySetTangentMode(i, FbxAnimCurveDef::eTangentUser);
                copy->KeySetLeftDerivative(i, left);
                copy->KeySetRightDerivative(i, right);
            }
            AnimCurveStore(copy, c, true);
            copy->Destroy();
        } else {
            AnimCurveStore(&curve, c, legacy);
        }
    }
    return true;
}

bool FbxWriterV7Engine::EmitPose(FbxObject& pObject) {
    auto& pose = static_cast<FbxPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pose, "Pose", pose.TypeNameText().Buffer());
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        c.WriteStringField("Type", pose.IsBindPose() ? "BindPose" : "RestPose");
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(pose);
        c.WriteIntField("NbPoseNodes", pose.GetCount());
        const FbxNode* root = mScene ? mScene->GetRootNode() : nullptr;
        for (int i = 0; i < pose.GetCount(); ++i) {
            FbxNode* node = pose.GetNode(i);
            FbxFieldWriteScope poseNodeField(c, "PoseNode");
            FbxBlockWriteScope poseNodeBlock(c);
            // The scene's root has id 0 in every file, which the reader maps
            // back to the root of the scene it reads into.
            c.WriteLongField("Node", node && node != root ? IdOf(node) : 0);
            const FbxMatrix& matrix = pose.GetMatrix(i);
            double values[16];
            for (int k = 0; k < 16; ++k) values[k] = matrix.Get(k / 4, k % 4);
            {
                FbxFieldWriteScope matrixField(c, "Matrix");
                c.PutDoubleArray(16, values);
            }
            if (!pose.IsBindPose()) c.WriteBoolField("Local", pose.IsLocalMatrix(i));
        }
    }
    return true;
}

bool FbxWriterV7Engine::EmitSelectionNode(FbxObject& pObject) {
    auto& selection = static_cast<FbxSelectionNode&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(selection, "SelectionNode", selection.TypeNameText().Buffer())) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("SelectionNode", 100);
        EmitObjectPropertiesWithProgress(selection);
        WriteSelectionNodeFields(c, selection);
    }
    return true;
}

bool FbxWriterV7Engine::EmitSelectionSet(FbxObject& pObject) {
    auto& set = static_cast<FbxSelectionSet&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(set, "Collection", "SelectionSet")) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(set);
        WriteSelectionSetFields(c, set);
    }
    return true;
}

// The map's sides, then per source element with relations its destination
// elements and weights.
bool FbxWriterV7Engine::EmitGeometryWeightedMap(FbxObject& pObject) {
    auto& map = static_cast<FbxGeometryWeightedMap&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeaderWithTypeName(map, "GeometryWeightedMap")) {
        FbxBlockWriteScope block(c);
        Step(map);
        fbxdeformerfields::WriteWeightedMapFields(c, map.MappingTable());
    }
    return true;
}

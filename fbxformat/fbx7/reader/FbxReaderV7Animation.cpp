// Animation objects of the "Objects" section: stacks, layers and curve nodes
// read as plain objects elsewhere; curves carry their keys in the block of
// the record. After the read, every stack has a layer and the stack the
// file names current drives evaluation.

#include <cmath>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxKeyCurveFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

// Keys whose times go backwards or whose values are no numbers cannot be
// evaluated as the file meant them; they stay as stored (a writer keeps
// them) and the read says so.
bool KeysAreSound(const FbxAnimCurve& pCurve) {
    const KFCurve& curve = *pCurve.GetKFCurve();
    const int count = curve.KeyGetCount();
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(curve.KeyGetValue(i))) return false;
        if (i > 0 && curve.KeyGetTime(i) <= curve.KeyGetTime(i - 1)) return false;
    }
    return std::isfinite(curve.GetValue());
}

FbxString NamedCurrentStack(FbxScene& pScene, FbxIOSettings* pSettings) {
    const FbxString name = pScene.GetGlobalSettings().ActiveAnimStackName.Get();
    if (!name.IsEmpty()) return name;
    return pSettings ? pSettings->GetStringProp(kCurrentTakeOption, "") : FbxString();
}

}  // namespace

bool FbxReaderV7Engine::ReadAnimationCurve(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* curve = pEngine.CreateTypedObject<FbxAnimCurve>(pRecord);
    if (!curve) return true;
    FbxFieldContainer& c = pEngine.Active();
    if (pEngine.ParseObjectProperties(curve)) {
        const FbxStatus before = pEngine.GetStatus();
        AnimCurveRetrieve(curve, c);
        if (!KeysAreSound(*curve)) ReportCorruptAnimation(c);
        if (pEngine.GetStatus().Error() && !before.Error())
            pEngine.GetStatus().SetCode(pEngine.GetStatus().GetCode(), "%s (curve %s)",
                                        pEngine.GetStatus().GetErrorString(), pRecord.mName.Buffer());
    }
    pEngine.RegisterObjectInDocument(pRecord.mId, curve, pRecord.mOwner);
    return true;
}

void FbxReaderV7Engine::FinishAnimationAfterRead(FbxScene& pScene) {
    const int stackCount = pScene.GetSrcObjectCount<FbxAnimStack>();
    for (int i = 0; i < stackCount; ++i) {
        FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(i);
        if (stack->GetLayerCount() > 0) continue;
        if (FbxAnimLayer* layer = FbxCreateObjectIn<FbxAnimLayer>(&pScene, "Base Layer")) stack->AddMember(layer);
    }
    const FbxString current = NamedCurrentStack(pScene, mIOSettings);
    for (int i = 0; i < stackCount; ++i) {
        FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(i);
        if (current == stack->GetName()) {
            pScene.SetCurrentAnimationStack(stack);
            return;
        }
    }
    if (stackCount > 0) pScene.SetCurrentAnimationStack(pScene.GetSrcObject<FbxAnimStack>(0));
}

void FbxReaderV7Engine::BindCurveNodesToPropertyTypes(FbxScene& pScene) {
    const int count = pScene.GetSrcObjectCount<FbxAnimCurveNode>();
    for (int i = 0; i < count; ++i) {
        FbxAnimCurveNode* curveNode = pScene.GetSrcObject<FbxAnimCurveNode>(i);
        if (!curveNode || curveNode->RootProperty.GetDstPropertyCount() != 1) continue;
        const FbxProperty driven = curveNode->RootProperty.GetDstProperty(0);
        if (driven.IsValid()) curveNode->BindToPropertyType(driven);
    }
}

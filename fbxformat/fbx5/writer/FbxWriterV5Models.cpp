// "Model" fields of FBX 5 files: one top-level field per node, depth first,
// each naming its children, with the node's display settings, limits,
// targets, animated-property lists and the defaults of its channels.

#include <cmath>
#include <string>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxModelFields.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/core/FbxDataType.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxLimitsAccessor.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"

namespace {

using Kind = FbxLimitsAccessor::EKind;
// kKinds, kKindLetters and the automatic array in EmitModelLimits share one index, so their orders
// must change together. Index 1 is rotation, which the rotation-only fields there rely on.
constexpr Kind kKinds[] = {FbxLimitsAccessor::eTranslation, FbxLimitsAccessor::eRotation, FbxLimitsAccessor::eScaling};
constexpr char kKindLetters[] = {'T', 'R', 'S'};

// Builds a name such as "RYMin" from 'R', axis 1 and "Min". pAxis must be 0 to 2, since it indexes
// the letters directly.
std::string LimitField(char pKind, int pAxis, const char* pSuffix) {
    return std::string(1, pKind) + "XYZ"[pAxis] + pSuffix;
}

// Unordered-or-different: a NaN component counts as different.
bool Differs(double pValue, double pFrom) { return !(pValue == pFrom); }

// Looks at the first three components only. A NaN fails its comparison, so such a vector does not
// count as near zero and still gets written.
bool IsNearZero(const FbxVector4& pVector) {
    return std::fabs(pVector[0]) <= 1e-6 && std::fabs(pVector[1]) <= 1e-6 && std::fabs(pVector[2]) <= 1e-6;
}

// Whether a channel of the property's first curve node has a curve.
bool HasCurve(const FbxProperty& pProperty) {
    const FbxAnimCurveNode* curveNode = pProperty.GetSrcObject<FbxAnimCurveNode>();
    if (!curveNode) return false;
    for (unsigned int c = 0; c < curveNode->GetChannelsCount(); ++c)
        if (curveNode->GetCurve(static_cast<int>(c))) return true;
    return false;
}

// The property of that name on the node or else on its attribute, animated
// on channel X, Y or Z.
bool IsColorAnimated(const FbxNode& pNode, const char* pName) {
    FbxProperty property = pNode.FindProperty(pName);
    // The attribute is asked only when the node lacks the property. A node property without curves
    // therefore hides an animated one of the same name on the attribute.
    if (!property.IsValid() && pNode.GetNodeAttribute()) property = pNode.GetNodeAttribute()->FindProperty(pName);
    return property.IsValid() && HasCurve(property);
}

}  // namespace

// Each node before its descendants, once, whatever the host linked.
bool FbxWriterV5::EmitModelTree(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    pNode.ForEachDescendant([&](FbxNode& pChild) {
        FbxFieldWriteScope modelField(c, "Model");
        // The name goes in before the block opens. At the end of the lambda the scopes unwind in
        // reverse, closing the block before its field.
        c.PutString(pChild.GetTypePrefixedName());
        FbxBlockWriteScope modelBlock(c);
        EmitModel(pChild);
        // Both results are ignored: a node without a scene gets no channels here, yet its settings
        // and children are still written.
        EmitModelChannels(pChild);
        if (pChild.GetChildCount() > 0) {
            // The scope sits inside the condition, so a leaf node gets no empty "Children" field
            // and the field closes before the model block does.
            FbxFieldWriteScope childrenField(c, "Children");
            for (int i = 0; i < pChild.GetChildCount(); ++i) c.PutString(pChild.GetChild(i)->GetTypePrefixedName());
        }
        return true;
    });
    return true;
}

// Expects the caller to have opened the node's "Model" block, as all fields go straight into the
// active container.
bool FbxWriterV5::EmitModel(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    c.WriteIntField("Version", 194);
    c.WriteBoolField("MultiLayer", false);
    c.WriteIntField("MultiTake", 0);
    EmitModelShading(pNode);
    EmitModelCulling(pNode);
    EmitModelLimits(pNode);
    if (FbxNode* target = pNode.FetchLookAtTarget()) {
        c.WriteStringField("LookAtModel", target->GetTypePrefixedName());
        for (const auto& [field, rotation] : {std::pair{"PostTargetRotation", pNode.FetchPostTargetRotation()},
                                              std::pair{"UpTargetRotation", pNode.FetchUpTargetRotation()}}) {
            // A rotation is left out only if all three components are within 1e-6 of zero; (0, 0,
            // 0.5) goes out with its zeros.
            if (IsNearZero(rotation)) continue;
            const double values[3] = {rotation[0], rotation[1], rotation[2]};
            c.WriteDoublesField(field, values, 3);
        }
    }
    if (FbxNode* target = pNode.FetchUpVectorTarget()) c.WriteStringField("UpVectorModel", target->GetTypePrefixedName());
    EmitAnimatedProperties(pNode);
    EmitNodeAttribute(pNode);
    if (!c.IsOldLayout()) {
        // This changes the node itself. It has to come before EmitProperties so that the property
        // list carries the pivots and limits just stored.
        pNode.StorePivotsAndLimitsInProperties();
        EmitProperties(pNode);
    }
    return true;
}

bool FbxWriterV5::EmitModelShading(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    // Only the hidden state is written; a visible node gets no field at all.
    if (!pNode.GetVisibility()) c.WriteStringField("Hidden", "True");
    // A zero letter means the mode has no letter here, and the field is then omitted.
    if (const char letter = ModelShadingLetter(pNode.GetShadingMode())) c.WriteCharField("Shading", letter);
    return true;
}

bool FbxWriterV5::EmitModelCulling(FbxNode& pNode) {
    Active()->WriteStringField("Culling", ModelCullingText(pNode.GetCullingType()));
    return true;
}

bool FbxWriterV5::EmitModelLimits(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    FbxLimitsAccessor limits(pNode);
    // Filled by the first loop and consulted by all later ones: a kind marked automatic writes its
    // "Auto" field and nothing more.
    bool automatic[3];
    FbxFieldWriteScope limitsField(c, "Limits");
    FbxBlockWriteScope limitsBlock(c);
    for (int k = 0; k < 3; ++k) {
        automatic[k] = limits.GetAuto(kKinds[k]);
        c.WriteIntField((std::string(1, kKindLetters[k]) + "Auto").c_str(), automatic[k] ? 1 : 0);
    }
    for (int k = 0; k < 3; ++k)
        if (!automatic[k])
            c.WriteIntField((std::string(1, kKindLetters[k]) + "Enable").c_str(), limits.GetEnable(kKinds[k]) ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
        if (automatic[k]) continue;
        // The resting value is 1 for scaling and 0 for the other kinds. A scaling default of (1,
        // 2, 1) thus writes only "SYDefault" with 2.
        const double plain = kKinds[k] == FbxLimitsAccessor::eScaling ? 1.0 : 0.0;
        const FbxVector4 value = limits.GetDefault(kKinds[k]);
        for (int axis = 0; axis < 3; ++axis)
            if (Differs(value[axis], plain))
                c.WriteDoubleField(LimitField(kKindLetters[k], axis, "Default").c_str(), value[axis]);
    }
    // Every bound of a limited kind, zeros included: a reader takes an
    // absent bound for the default, not for zero.
    for (const char* suffix : {"Min", "Max"})
        for (int k = 0; k < 3; ++k) {
            if (automatic[k]) continue;
            // The second letter tells the suffixes apart, 'i' in "Min" and 'a' in "Max". With the
            // suffix loop outermost, the minimums of all limited kinds precede the first maximum.
            const FbxVector4 value = suffix[1] == 'i' ? limits.GetMin(kKinds[k]) : limits.GetMax(kKinds[k]);
            for (int axis = 0; axis < 3; ++axis)
                c.WriteDoubleField(LimitField(kKindLetters[k], axis, suffix).c_str(), value[axis]);
        }
    if (!automatic[1]) {
        // From here on a field appears only when its value departs from the implied one: type 1,
        // clamp type 0, axis components 0 and axis length 1.
        if (limits.GetRotationType() != 1) c.WriteIntField("RType", limits.GetRotationType());
        if (limits.GetRotationClampType() != 0) c.WriteIntField("RClampType", limits.GetRotationClampType());
        const FbxVector4 axis = limits.GetRotationAxis();
        for (int a = 0; a < 3; ++a)
            if (Differs(axis[a], 0.0)) c.WriteDoubleField(LimitField('R', a, "Axis").c_str(), axis[a]);
        if (Differs(limits.GetAxisLength(), 1.0)) c.WriteDoubleField("AxisLen", limits.GetAxisLength());
    }
    return true;
}

bool FbxWriterV5::EmitAnimatedProperties(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    struct Entry {
        const char* mInternal;
        const char* mProperty;
    };
    // The three transforms are listed whether or not they have curves; the entries added below
    // must pass a curve check first.
    std::vector<Entry> entries = {{"mTranslationProperty", "Lcl Translation"},
                                  {"mRotationProperty", "Lcl Rotation"},
                                  {"mScalingProperty", "Lcl Scaling"}};
    // The text is matched against the property's data type name, not its own name, unlike the
    // lookups through IsColorAnimated.
    if (HasAnimatedPropertyOfType(pNode, "Visibility")) entries.push_back({"mVisibilityProperty", "Visibility"});
    const FbxMarker* marker = pNode.GetMarker();
    if (pNode.GetLight()) {
        if (IsColorAnimated(pNode, "Color")) entries.push_back({"mLightColor", "Color"});
    } else if (pNode.GetCameraSwitcher()) {
        // Its camera index is written among the attribute's channels.
    } else if (pNode.GetCamera()) {
        if (IsColorAnimated(pNode, "BackgroundColor")) entries.push_back({"mBackColorProperty", "BackgroundColor"});
    } else if (marker && marker->GetType() == FbxMarker::eOptical) {
        if (HasAnimatedPropertyOfType(pNode, "Occlusion")) entries.push_back({"Occlusion", "Occlusion"});
    } else if (marker && marker->GetType() == FbxMarker::eEffectorIK) {
        for (const char* reach : {"IK Reach Translation", "IK Reach Rotation"})
            if (HasAnimatedPropertyOfType(pNode, reach)) entries.push_back({reach, reach});
    }
    std::vector<FbxString> userNames;
    for (FbxProperty p = pNode.RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
        // User-defined properties are listed without a curve check, in tree order.
        if (!p.GetFlag(FbxPropertyFlags::eUserDefined)) continue;
        FbxString name = p.GetName();
        StripTypeSuffix(name);
        userNames.push_back(name);
    }
    // Two passes over the same entries keep the lists parallel: position 0 holds
    // "mTranslationProperty" in the first and "Lcl Translation" in the second. User names read the
    // same in both.
    for (const bool internal : {true, false}) {
        FbxFieldWriteScope field(c, internal ? "AnimatedProperty" : "Animated");
        for (const Entry& entry : entries) c.PutString(internal ? entry.mInternal : entry.mProperty);
        for (const FbxString& name : userNames) c.PutString(name);
    }
    EmitUserProperties(pNode);
    return true;
}

bool FbxWriterV5::HasAnimatedPropertyOfType(FbxObject& pObject, const char* pLegacyTypeName) {
    bool found = false;
    // The search ends through the loop condition rather than an early return, so the batch opened
    // here is closed on every path.
    pObject.RootProperty.BeginPropertyBatch();
    for (FbxProperty p = pObject.RootProperty.FirstInTree(); p.IsValid() && !found; p = p.NextInTree())
        found = std::string(p.GetPropertyDataType().GetName()) == pLegacyTypeName && HasCurve(p);
    pObject.RootProperty.EndPropertyBatch();
    return found;
}

// Removes at most one type suffix, and only at the very end. For a type named T the suffix is "
// (T)", so "Speed (T)", nine characters, keeps its first five and becomes "Speed". Names without a
// listed type stay unchanged.
void FbxWriterV5::StripTypeSuffix(FbxString& pName) {
    const std::string name = pName.Buffer();
    for (const FbxDataType* type : {&FbxBoolDT, &FbxDoubleDT, &FbxColor3DT, &FbxIntDT, &FbxDouble3DT}) {
        const std::string suffix = std::string(" (") + type->GetName() + ")";
        // The length test comes first because the unsigned subtraction would wrap for a name
        // shorter than the suffix.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            pName = name.substr(0, name.size() - suffix.size()).c_str();
            return;
        }
    }
}

bool FbxWriterV5::EmitModelChannels(FbxNode& pNode) {
    FbxScene* scene = pNode.GetScene();
    // The curve nodes made below are created with the scene, so without one there is nothing to
    // write and the caller gets false.
    if (!scene) return false;
    FbxFieldContainer& c = *Active();
    // A holder only: its children are stored, never "temp" itself. Translation, rotation and
    // scaling sit one level down under "Transform", while visibility and the attribute's
    // properties are its siblings.
    KeyCurveNode temp("temp");
    KeyCurveNode* transform = temp.AddChild(new KeyCurveNode("Transform"));
    std::vector<FbxAnimCurveNode*> typed;
    // The channels of a property as a legacy tree under pParent; properties
    // that hold no number have none.
    auto add = [&](FbxProperty pProperty, KeyCurveNode& pParent) {
        FbxAnimCurveNode* curveNode = FbxAnimCurveNode::CreateTypedCurveNode(pProperty, scene);
        if (!curveNode) return;
        // Recorded before the channel count is checked, so that a curve node without channels is
        // destroyed at the end too.
        typed.push_back(curveNode);
        if (curveNode->GetChannelsCount() > 0) pParent.AddChild(GetLegacyCurveNode(*curveNode));
    };
    add(pNode.LclTranslation, *transform);
    add(pNode.LclRotation, *transform);
    add(pNode.LclScaling, *transform);
    add(pNode.Visibility, temp);
    if (FbxNodeAttribute* attribute = pNode.GetNodeAttribute()) {
        attribute->RootProperty.BeginPropertyBatch();
        for (FbxProperty p = attribute->RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) add(p, temp);
        attribute->RootProperty.EndPropertyBatch();
    }
    // Key version 4004 goes with the old layout and 4005 with the other one.
    const int keyVersion = c.IsOldLayout() ? 4004 : 4005;
    for (int i = 0; i < temp.GetChildCount(); ++i)
        CurveNodeStore(*temp.GetChild(i), c, true, true, true, "Channel", false, keyVersion);
    // Kept until the loop above has stored the trees built from these curve nodes, then destroyed
    // so that writing does not leave them in the scene.
    for (FbxAnimCurveNode* curveNode : typed) curveNode->Destroy();
    return true;
}

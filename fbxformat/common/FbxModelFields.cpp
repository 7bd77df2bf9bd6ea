/*
 * Turns the leading fields of a model block into node settings, and shading and culling settings
 * back into their file letters and words. Shading, culling and the target rotations get a defined
 * value even when their field is absent: hard shading, culling off and zero angles. The two
 * writing helpers mirror the two parsing ones, so a new mode has to be added on both sides.
 */
#include "fbxformat/common/FbxModelFields.h"

#include <cstring>
#include <string_view>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/math/FbxVector4.h"
#include "kit/scene/FbxNode.h"

namespace {

// Files before this model version stored inherit types the legacy way.
constexpr int kFirstModelVersionWithCurrentInheritType = 232;

// A letter outside these five gives hard shading, the mode for which ModelShadingLetter has no
// letter, so the two directions agree.
FbxNode::EShadingMode ShadingModeOf(char pLetter) {
    switch (pLetter) {
        case 'W': return FbxNode::eWireFrame;
        case 'F': return FbxNode::eFlatShading;
        case 'Y': return FbxNode::eLightShading;
        case 'T': return FbxNode::eTextureShading;
        case 'U': return FbxNode::eFullShading;
        default: return FbxNode::eHardShading;
    }
}

// The text counts up to its first zero byte.
FbxNode::ECullingType CullingTypeOf(std::string_view pText) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    pText = pText.substr(0, pText.find('\0'));
    if (pText == "CullingOnCCW") return FbxNode::eCullingOnCCW;
    if (pText == "CullingOnCW") return FbxNode::eCullingOnCW;
    return FbxNode::eCullingOff;
}

}  // namespace

void ReadModelFields(FbxFieldContainer& c, FbxNode& pNode) {
    // A block without a version counts as 100, which is below 232, so its node is marked as well.
    if (c.ReadIntField("Version", 100) < kFirstModelVersionWithCurrentInheritType) pNode.SetLegacyInheritTypeMark(true);
    if (FbxFieldReadScope hiddenField{c, "Hidden"}) {
        c.NextString();
    }
    pNode.SetShadingMode(FbxNode::eHardShading);
    if (FbxFieldReadScope shadingField{c, "Shading"}) {
        pNode.SetShadingMode(ShadingModeOf(c.NextChar()));
    }
    FbxNode::ECullingType culling = FbxNode::eCullingOff;
    if (FbxFieldReadScope cullingField{c, "Culling"}) culling = CullingTypeOf(c.NextStringView());
    pNode.SetCullingType(culling);
    const double zero[3] = {0, 0, 0};
    double rotation[3];
    // What the node holds already is not assigned again: a node keeps
    // these in a block of its own, made only when they are set.
    c.ReadDouble3Field("PostTargetRotation", rotation, zero);
    // A missing field gives zeros here: a node that already holds zero is left alone, while one
    // holding another rotation is set back to zero.
    if (const FbxVector4 post(rotation[0], rotation[1], rotation[2]); post != pNode.FetchPostTargetRotation())
        pNode.AssignPostTargetRotation(post);
    c.ReadDouble3Field("UpTargetRotation", rotation, zero);
    if (const FbxVector4 up(rotation[0], rotation[1], rotation[2]); up != pNode.FetchUpTargetRotation())
        pNode.AssignUpTargetRotation(up);
}

char ModelShadingLetter(FbxNode::EShadingMode pMode) {
    switch (pMode) {
        case FbxNode::eWireFrame: return 'W';
        case FbxNode::eFlatShading: return 'F';
        case FbxNode::eLightShading: return 'Y';
        case FbxNode::eTextureShading: return 'T';
        case FbxNode::eFullShading: return 'U';
        default: return 0;
    }
}

const char* ModelCullingText(FbxNode::ECullingType pType) {
    switch (pType) {
        case FbxNode::eCullingOnCCW: return "CullingOnCCW";
        case FbxNode::eCullingOnCW: return "CullingOnCW";
        default: return "CullingOff";
    }
}

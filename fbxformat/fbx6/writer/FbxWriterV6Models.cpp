// "Model" blocks: one per node, with its properties followed by those of
// the attribute it holds, and the attribute's own fields.

#include <cmath>
#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxModelFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

bool FbxWriterV6Engine::EmitModel(FbxObject& pObject) {
    auto* node = FbxCast<FbxNode>(&pObject);
    if (!node || !node->GetObjectFlags(FbxObject::eSavable)) return true;
    FbxFieldContainer& c = Container();
    // The model's type is its attribute's, also for an attribute that
    // reached the node by a connection alone, without being made its own.
    const FbxNodeAttribute* typed = node->GetNodeAttribute();
    if (!typed && node->GetNodeAttributeCount() > 0) typed = node->GetNodeAttributeByIndex(0);
    const FbxString subType = typed ? typed->TypeNameText() : node->TypeNameText();
    const FbxFieldWriteScope field = EmitObjectHeader(*node, "Model", subType.Buffer());
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 232);
        node->StorePivotsAndLimitsInProperties();
        EmitObjectProperties(*node);
        c.WriteBoolField("MultiLayer", false);
        c.WriteIntField("MultiTake", 0);
        if (const char shading = ModelShadingLetter(node->GetShadingMode())) c.WriteCharField("Shading", shading);
        c.WriteStringField("Culling", ModelCullingText(node->GetCullingType()));
        // Readers take the target rotations from these fields alone: a node
        // that has them keeps them.
        for (const auto& [name, rotation] : {std::pair{"PostTargetRotation", node->FetchPostTargetRotation()},
                                             std::pair{"UpTargetRotation", node->FetchUpTargetRotation()}}) {
            if (std::fabs(rotation[0]) <= 1e-6 && std::fabs(rotation[1]) <= 1e-6 && std::fabs(rotation[2]) <= 1e-6)
                continue;
            const double values[3] = {rotation[0], rotation[1], rotation[2]};
            c.WriteDoublesField(name, values, 3);
        }
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute && !IsSeparateGeometry(*attribute)) {
            mCurrentNode = node;
            EmitNodeAttributeFields(*node);
            mCurrentNode = nullptr;
        }
    }
    return true;
}

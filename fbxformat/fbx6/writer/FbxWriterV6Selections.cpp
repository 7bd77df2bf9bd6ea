// Selection nodes and selection sets: their fields after the property
// block. What a set holds and what a node selects also go out as links.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxSelectionNodeFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"

namespace {

constexpr int kSelectionNodeVersion = 100;
constexpr int kSelectionSetVersion = 100;

}  // namespace

bool FbxWriterV6Engine::EmitSelectionNode(FbxObject& pObject) {
    auto& node = static_cast<FbxSelectionNode&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(node, "SelectionNode");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // The version field carries the kind's name.
        c.WriteIntField("SelectionNode", kSelectionNodeVersion);
        EmitObjectProperties(node);
        WriteSelectionNodeFields(c, node);
    }
    return true;
}

bool FbxWriterV6Engine::EmitSelectionSet(FbxObject& pObject) {
    auto& set = static_cast<FbxSelectionSet&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(set, "Collection", "SelectionSet");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", kSelectionSetVersion);
        EmitObjectProperties(set);
        WriteSelectionSetFields(c, set);
    }
    return true;
}

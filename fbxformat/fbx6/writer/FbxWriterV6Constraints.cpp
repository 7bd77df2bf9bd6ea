// Constraints (characters included) and geometry weighted maps.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"

namespace {

// Parent constraints of this version carry the offsets of their first
// source in "Offset".
constexpr int kParentOffsetVersion = 101;

}  // namespace

// Writes the fields all constraints share, then what the class adds: a character's flags and
// links, or a parent constraint's version and offsets. The cast is unchecked, so the object must
// be an FbxConstraint.
bool FbxWriterV6Engine::EmitConstraint(FbxObject& pObject) {
    auto& constraint = static_cast<FbxConstraint&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(constraint, "Constraint");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        c.WriteStringField("Type", constraint.TypeNameText());
        c.WriteIntField("MultiLayer", 0);
        EmitObjectProperties(constraint);
        if (auto* character = FbxCast<FbxCharacter>(&constraint)) EmitCharacterFields(*character);
        auto* parent = FbxCast<FbxConstraintParent>(&constraint);
        // Only source 0 is asked for. Other constraints, and a parent constraint without a source,
        // get neither "Version" nor "Offset".
        const FbxObject* source = parent ? parent->GetConstraintSource(0) : nullptr;
        if (source) {
            c.WriteIntField("Version", kParentOffsetVersion);
            const FbxVector4 rotation = parent->GetRotationOffset(source);
            const FbxVector4 translation = parent->GetTranslationOffset(source);
            // Rotation comes before translation and zeros fill the last triple: rotation (0, 90,
            // 0) with translation (1, 2, 3) gives 0, 90, 0, 1, 2, 3, 0, 0, 0.
            const double values[9] = {rotation[0],    rotation[1],    rotation[2], translation[0], translation[1],
                                      translation[2], 0,              0,           0};
            FbxFieldWriteScope offsetField(c, "Offset");
            // Three calls, at i = 0, 3 and 6, append to the same open field.
            for (int i = 0; i < 9; i += 3) c.PutDoubles(values + i, 3);
        }
    }
    return true;
}

bool FbxWriterV6Engine::EmitGeometryWeightedMap(FbxObject& pObject) {
    auto& map = static_cast<FbxGeometryWeightedMap&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(map, "GeometryWeightedMap");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // The mapping table is the whole body; no property block is written for a map.
        fbxdeformerfields::WriteWeightedMapFields(c, map.MappingTable());
    }
    return true;
}

// Constraints and geometry weighted maps of the "Objects" section.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxConstraintFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"

namespace {

constexpr const char* kConstraintOption = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";
// Parent constraints of this version carry the offsets of their first
// source in "Offset".
constexpr int kParentOffsetVersion = 101;

// The name holds the suffix first at its very end.
bool EndsWithFirstOccurrence(const char* pName, const char* pSuffix) {
    if (!pName) return false;
    const char* first = std::strstr(pName, pSuffix);
    return first && std::strlen(first) == std::strlen(pSuffix);
}

}  // namespace

// ---- rows

bool FbxReaderV6::ReadConstraintRow(const ObjectHeader& pHeader) {
    FbxManager& manager = GetManager();
    // The kinds the kit defines apart from the common ones, named here so
    // that every program with this reader has their classes registered.
    static const FbxClassId* const kKitKinds[] = {&FbxConstraintSingleChainIK::ClassId};
    FbxClassId kind = manager.FindClassTagByFbxType("Constraint", pHeader.mSubType);
    for (const FbxClassId* known : kKitKinds)
        if (!kind.IsValid() && pHeader.mSubType == known->GetFbxFileSubTypeName()) kind = *known;
    // What is no constraint of the kit reads as an object of its own.
    if (!kind.IsValid() || !kind.Is(FbxConstraint::ClassId)) return false;
    auto* constraint = FbxCast<FbxConstraint>(CreateObject(kind, pHeader));
    if (!constraint) return true;
    if (!ParseConstraint(*constraint)) {
        constraint->Destroy();
        return true;
    }
    Record(constraint, pHeader);
    return true;
}

bool FbxReaderV6::ReadGeometryWeightedMapRow(const ObjectHeader& pHeader) {
    auto* map = FbxCast<FbxGeometryWeightedMap>(CreateObject(FbxGeometryWeightedMap::ClassId, pHeader));
    if (!map) return true;
    ParseGeometryWeightedMap(*map);
    Record(map, pHeader);
    return true;
}

// ---- constraints

bool FbxReaderV6::ParseConstraint(FbxConstraint& pConstraint) {
    if (!ReadOption(kConstraintOption, true)) return false;
    FbxFieldContainer& c = *Active();
    ParseObjectProperties(&pConstraint, true);
    if (pConstraint.GetConstraintType() != FbxConstraint::eParent) return true;
    if (c.ReadIntField("Version", 0) != kParentOffsetVersion) return true;
    const char* rotationSuffix = FbxConstraintParent::sRotationOffsetSuffix;
    FbxProperty rotation;
    for (FbxProperty at = pConstraint.GetFirstProperty(); at.IsValid(); at = pConstraint.GetNextProperty(at)) {
        if (EndsWithFirstOccurrence(at.GetName(), rotationSuffix)) {
            rotation = at;
            break;
        }
    }
    if (!rotation.IsValid()) return true;
    FbxString name = rotation.GetName();
    name = name.Left(name.GetLen() - int(std::strlen(rotationSuffix))) + FbxConstraintParent::sTranslationOffsetSuffix;
    FbxProperty translation = pConstraint.RootProperty.FindChild(name.Buffer(), true);
    fbxconstraintfields::ReadParentOffsets(c, rotation, translation);
    return true;
}

// ---- geometry weighted maps

void FbxReaderV6::ParseGeometryWeightedMap(FbxGeometryWeightedMap& pMap) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pMap, true);
    FbxIndexWeightTable table(c.ReadIntField("SourceCount", 0), c.ReadIntField("DestinationCount", 0));
    while (FbxFieldReadScope indexMappingField{c, "IndexMapping"}) {
        const int source = c.NextInt();
        // A relation count beyond the values there are reads what is there.
        int count = c.NextInt();
        for (; count > 0 && c.GetRemainingValueCount() >= 2; --count) {
            const int destination = c.NextInt();
            // Relations outside either side are passed over.
            table.AddRelation(source, destination, c.NextDouble());
        }
    }
    pMap.SetMappingTable(&table);
}

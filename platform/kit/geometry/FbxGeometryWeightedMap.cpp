/*
 * Stores weighted relations from source to destination elements, and an object that owns at most
 * one such table. AddRelation checks both indices before it stores anything, and the lookups never
 * create an entry for a source they do not find.
 */
#include "kit/geometry/FbxGeometryWeightedMap.h"

FBXKIT_OBJECT_IMPLEMENT(FbxGeometryWeightedMap, "GeometryWeightedMap", "GeometryWeightedMap", "GeometryWeightedMap::")

FbxIndexWeightTable::FbxIndexWeightTable(int pSourceCount, int pDestinationCount)
    : mSourceCount(pSourceCount > 0 ? pSourceCount : 0), mDestinationCount(pDestinationCount > 0 ? pDestinationCount : 0) {}

int FbxIndexWeightTable::RelationCount(int pSource) const {
    const auto found = mRelations.find(pSource);
    return found == mRelations.end() ? 0 : int(found->second.size());
}

const FbxIndexWeightTable::Relation* FbxIndexWeightTable::RelationAt(int pSource, int pRelation) const {
    if (pRelation < 0 || pRelation >= RelationCount(pSource)) return nullptr;
    // at() cannot throw here: an unlisted source has a RelationCount of 0, so the check above has
    // already turned it away.
    return &mRelations.at(pSource)[size_t(pRelation)];
}

std::vector<int> FbxIndexWeightTable::SourcesWithRelations() const {
    std::vector<int> sources;
    // The map iterates by ascending key, which gives the result its order.
    for (const auto& [source, relations] : mRelations)
        if (!relations.empty()) sources.push_back(source);
    return sources;
}

bool FbxIndexWeightTable::AddRelation(int pSource, int pDestination, double pWeight) {
    if (pSource < 0 || pSource >= ElementCount(eSource) || pDestination < 0 || pDestination >= mDestinationCount)
        return false;
    // The first relation of a source creates its list. A repeated destination is appended as a
    // second entry; weights are not summed.
    mRelations[pSource].push_back({pDestination, pWeight});
    return true;
}

FbxGeometryWeightedMap::FbxGeometryWeightedMap(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

void FbxGeometryWeightedMap::SetMappingTable(const FbxIndexWeightTable* pTable) {
    if (!pTable) {
        mTable.reset();
    } else if (pTable != MappingTable()) {
        // A deep copy, so later changes to the caller's table do not reach this one.
        mTable = *pTable;
    }
}

bool FbxGeometryWeightedMap::CopyFrom(const FbxObject& pSource) {
    if (!FbxObject::CopyFrom(pSource)) return false;
    // A source without a table drops this object's table too, while a source of another class
    // leaves it as it is.
    if (const auto* other = FbxCast<FbxGeometryWeightedMap>(&pSource)) SetMappingTable(other->MappingTable());
    return true;
}

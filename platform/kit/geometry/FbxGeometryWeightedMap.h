// Weighted maps between the elements of two geometries: for each source
// element, the destination elements it relates to, each with a weight.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "kit/core/FbxObject.h"

// The relations of a map: a source side and a destination side of a given
// element count, and per source element an ordered list of relations. Only
// the elements with relations take room, so a large count costs nothing.
class FbxIndexWeightTable {
public:
    struct Relation {
        int mIndex;  // destination element
        double mWeight;
        bool operator==(const Relation&) const = default;
    };
    enum ESide { eSource = 0, eDestination = 1 };

    FbxIndexWeightTable(int pSourceCount, int pDestinationCount);

    int ElementCount(ESide pSide) const { return pSide == eSource ? mSourceCount : mDestinationCount; }
    // 0 outside the source elements.
    int RelationCount(int pSource) const;
    // Null outside the relations.
    const Relation* RelationAt(int pSource, int pRelation) const;
    // The source elements that have relations, in order.
    std::vector<int> SourcesWithRelations() const;
    // Appends a relation; false outside either side.
    bool AddRelation(int pSource, int pDestination, double pWeight);

    bool operator==(const FbxIndexWeightTable&) const = default;

private:
    std::map<int, std::vector<Relation>> mRelations;
    int mSourceCount;
    int mDestinationCount;
};

class FbxGeometryWeightedMap : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxGeometryWeightedMap, FbxObject)
public:
    FbxString TypeNameText() const override { return "GeometryWeightedMap"; }
    // Null until a table is set; the map owns its table.
    const FbxIndexWeightTable* MappingTable() const { return mTable ? &*mTable : nullptr; }
    FbxIndexWeightTable* MappingTable() { return mTable ? &*mTable : nullptr; }
    // Replaces the table with a copy (null drops it).
    void SetMappingTable(const FbxIndexWeightTable* pTable);

    bool CopyFrom(const FbxObject& pSource) override;

private:
    std::optional<FbxIndexWeightTable> mTable;
};

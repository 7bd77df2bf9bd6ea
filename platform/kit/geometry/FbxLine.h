// Lines: control points joined in the order of an index array; positions
// listed as end points close a segment, the next position starting another.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/geometry/FbxGeometry.h"

class FbxLine : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxLine, FbxGeometry)
public:
    FbxNodeAttribute::EType GetAttributeType() const override { return eLine; }

    // Sizes the index array; new positions hold -1 (no point yet). A
    // negative size empties it; end points past the new size go.
    void SetIndexArraySize(int pCount);
    int GetIndexArraySize() const { return mIndices.GetCount(); }
    // Stores a control-point index at a position (growing the array to reach
    // it) and, with pAsEndPoint, makes the position an end point. Refused
    // (false) for a negative position or an index outside the control points.
    bool SetPointIndexAt(int pPointIndex, int pPosition, bool pAsEndPoint = false);
    // -1 outside the array or where no index was stored.
    int GetPointIndexAt(int pPosition) const { return mIndices.IsValidIndex(pPosition) ? mIndices[pPosition] : -1; }
    const int* GetIndexArray() const { return mIndices.GetArray(); }

    // Positions are kept in ascending order, each once; false for a position
    // outside the index array.
    bool AddEndPoint(int pPosition);
    int GetEndPointCount() const { return mEndPoints.GetCount(); }
    // -1 outside.
    int GetEndPointAt(int pIndex) const { return mEndPoints.IsValidIndex(pIndex) ? mEndPoints[pIndex] : -1; }
    bool IsEndPoint(int pPosition) const;

    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxArray<int> mIndices;
    FbxArray<int> mEndPoints;
};

// The parts of one object that a selection set picks: vertices, edges and
// polygons by index, or the whole object when it is itself in the set. The
// object is the node's source.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxObject.h"

class FbxSelectionNode : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxSelectionNode, FbxObject)
public:
    enum ESelectType { eVertexLevel = 0, eEdgeLevel = 1, eFaceLevel = 2, eObjectLevel = 3 };

    bool SetSelectionObject(FbxObject* pObject);
    FbxObject* GetSelectionObject() const { return GetSrcObject(0); }

    FbxArray<int> mVertexIndexArray;
    FbxArray<int> mEdgeIndexArray;
    FbxArray<int> mPolygonIndexArray;
    bool mIsTheNodeInSet = false;

    // The index list of a level; null for the object level.
    FbxArray<int>* GetIndexArray(ESelectType pLevel);

    bool CopyFrom(const FbxObject& pSource) override;
};

// What a node carries: a camera, light, mesh, skeleton, null, ... Several
// nodes may share one attribute (instancing); the attribute is a source
// object of each node that uses it.
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/core/FbxTypes.h"

class FbxNode;

class FbxNodeAttribute : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxNodeAttribute, FbxObject)
public:
    // The codes files and hosts see for each attribute class.
    enum EType {
        eUnknown = 0,
        eNull = 1,
        eMarker = 2,
        eSkeleton = 3,
        eMesh = 4,
        eNurbs = 5,
        ePatch = 6,
        eCamera = 7,
        eCameraStereo = 8,
        eCameraSwitcher = 9,
        eLight = 10,
        eOpticalReference = 11,
        eOpticalMarker = 12,
        eNurbsCurve = 13,
        eTrimNurbsSurface = 14,
        eBoundary = 15,
        eNurbsSurface = 16,
        eShape = 17,
        eLODGroup = 18,
        eSubDiv = 19,
        eCachedEffect = 20,
        eLine = 21
    };

    virtual EType GetAttributeType() const { return eUnknown; }

    // The nodes that use this attribute, in connection order.
    int GetNodeCount() const;
    FbxNode* GetNode(int pIndex = 0) const;

    FbxPropertyT<FbxDouble3> Color;

    static const char* sColor;
    static const FbxDouble3 sDefaultColor;
};

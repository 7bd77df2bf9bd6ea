// Writes one scene into an open FBX 7 container: the file sections in the
// order readers expect them, the node tree as Model records with their
// attributes, and the links between them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kit/core/FbxProperty.h"

class FbxFieldContainer;
class FbxManager;
class FbxObject;
class FbxScene;
class FbxNode;
class FbxNodeAttribute;
class FbxStatus;

class FbxWriterV7Engine {
public:
    FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus);

    bool WriteScene(FbxScene& pScene);

    // The subclass text of an attribute's record ("LimbNode", "Camera").
    static const char* AttributeSubClass(const FbxNodeAttribute& pAttribute);

private:
    struct Link {
        int64_t mSource;
        int64_t mDestination;
    };
    void CollectNodes(FbxNode& pNode, int64_t pParentId);
    int64_t IdOf(const FbxObject* pObject);
    void WriteGlobalSettings(FbxScene& pScene);
    void WriteDefinitions();
    void WriteObjects();
    void WriteConnections();
    void WriteProperties(FbxObject& pObject);
    void WriteProperty(const FbxProperty& pProperty);

    FbxFieldContainer& mContainer;
    FbxStatus& mStatus;
    std::unordered_map<const FbxObject*, int64_t> mIds;
    int64_t mNextId = 1000000;
    std::vector<FbxNode*> mNodes;
    std::vector<FbxNodeAttribute*> mAttributes;
    std::vector<Link> mLinks;
};

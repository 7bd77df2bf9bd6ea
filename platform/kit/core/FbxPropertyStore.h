// The property tree of one object (or of one class's template): nodes kept
// by index, never reused, so that an FbxProperty value naming a destroyed
// node simply reads invalid. Node 0 is the root property; an object's
// connections to other objects are the root's connections.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/core/FbxPropertyValue.h"
#include "kit/core/FbxString.h"

class FbxObject;
class FbxPropertyStore;

// One end of a connection: a node of a store, with the connection type the
// caller gave (kept, not interpreted).
struct FbxConnectionLink {
    FbxPropertyStore* mStore;
    int mIndex;
    int mType;
    bool operator==(const FbxConnectionLink& pOther) const { return mStore == pOther.mStore && mIndex == pOther.mIndex; }
};

// What few properties have: kept apart so that the many plain ones stay small.
struct FbxPropertyNodeExtras {
    FBXKIT_ALLOCATED_CLASS

    FbxString mLabel;
    bool mHasLowerLimit = false, mHasUpperLimit = false;
    double mLowerLimit = 0.0, mUpperLimit = 0.0;
    FbxArray<FbxString> mEnumItems;
    // Objects are connected through their root nodes; the lists keep
    // connection order.
    FbxArray<FbxConnectionLink> mSrcObjects, mSrcProperties, mDstObjects, mDstProperties;
};

struct FbxPropertyNode {
    FBXKIT_ALLOCATED_CLASS

    FbxPropertyNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel)
        : mName(pName), mType(pType), mValue(pType.ToEnum()), mParent(pParent) {
        if (pLabel && *pLabel) Edit().mLabel = pLabel;
    }
    FbxPropertyNode(const FbxPropertyNode&) = delete;
    FbxPropertyNode& operator=(const FbxPropertyNode&) = delete;
    ~FbxPropertyNode() { delete mExtras; }

    const FbxPropertyNodeExtras& Extras() const;
    FbxPropertyNodeExtras& Edit() {
        if (!mExtras) mExtras = new FbxPropertyNodeExtras();
        return *mExtras;
    }

    FbxString mName;
    FbxDataType mType;
    // Empty while a declared value is inherited from the class's template.
    FbxPropertyValue mValue;
    int mParent;
    FbxArray<int> mChildren;  // in creation order
    bool mAlive = true;
    // Declared by the object's class: its flags and value come from the
    // class's template until the object sets its own.
    bool mDeclared = false;
    bool mValueInherited = false;
    uint32_t mFlags = 0;
    uint32_t mFlagsOverridden = 0;  // bits whose value is the node's own
    uint32_t mFlagsDeleted = 0;     // bits removed from the node
    FbxPropertyNodeExtras* mExtras = nullptr;
};

class FbxPropertyStore {
    FBXKIT_ALLOCATED_CLASS
public:
    // pOwner is null for a class's template store.
    explicit FbxPropertyStore(FbxObject* pOwner);
    FbxPropertyStore(const FbxPropertyStore&) = delete;
    FbxPropertyStore& operator=(const FbxPropertyStore&) = delete;
    ~FbxPropertyStore();

    FbxObject* Owner() const { return mOwner; }
    // Whether a store lives: property values kept beyond their object's
    // life name a store that is gone, and then read invalid.
    static bool IsLive(const FbxPropertyStore* pStore);
    // The live node of an index, or null.
    FbxPropertyNode* Node(int pIndex) const;
    int NodeCount() const { return mNodes.GetCount(); }

    int AddNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel);
    // Removes a node and everything below it, with their connections.
    void RemoveNode(int pIndex);
    void DisconnectAll(int pIndex);
    void DisconnectEverything();

    int FindChild(int pParent, const char* pName, bool pCaseSensitive) const;
    // While a batch is open, case-sensitive child look-ups go through an
    // index of the whole tree, kept up to date as nodes come and go.
    void BeginBatch();
    void EndBatch();
    // Pre-order successor within the tree, or -1.
    int NextInTree(int pIndex) const;

    // The template store whose declared nodes this store's declared nodes
    // inherit from; null while the object is being built.
    FbxPropertyStore* ClassRoot() const { return mClassRoot; }
    void SetClassRoot(FbxPropertyStore* pRoot) { mClassRoot = pRoot; }
    // The template node matching a declared node, or -1.
    int ClassRootIndex(int pIndex) const;
    // A template store holding copies of this store's declared nodes.
    FbxPropertyStore* CloneDeclared() const;
    // Drops the own values that the template now holds.
    void ShareInheritedValues();

    // Disconnects the last link of a list, and drops it from the list in any case.
    static void DropLast(FbxArray<FbxConnectionLink>& pLinks, const std::function<void(const FbxConnectionLink&)>& pDisconnect);

    // A link already present is not added again unless pRepeat: some file
    // layouts connect the same object twice (a texture used twice by one
    // layered texture), and the two links then count apart.
    static void Connect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst, int pType,
                        bool pRepeat = false);
    static bool Disconnect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst);

private:
    static std::string BatchKey(int pParent, const char* pName);
    int ScanChildren(int pParent, const char* pName, bool pCaseSensitive) const;

    FbxObject* mOwner;
    FbxPropertyStore* mClassRoot = nullptr;
    FbxArray<FbxPropertyNode*> mNodes;
    int mBatchDepth = 0;
    std::unordered_map<std::string, int> mBatchIndex;  // first child of a name under a parent
};

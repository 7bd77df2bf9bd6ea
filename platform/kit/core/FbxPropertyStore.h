// The property tree of one object (or of one class's template): nodes kept
// by index, never reused, so that an FbxProperty value naming a destroyed
// node simply reads invalid. Node 0 is the root property; an object's
// connections to other objects are the root's connections.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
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

// The links of one side of a node, in connection order. A short list keeps
// its links in place, inside the node's connections (most objects link to
// one or two others on a side), so that connecting them takes no block.
// Longer lists move to a block of their own; long ones (a document with its
// members, a root node with its children) answer membership through a hash
// index and the i-th object of a class through a per-class index, so that
// readers walking and filling them stay linear. Links of a long list leave
// by marking their slot; the list closes the gaps when it is read by
// position again.
class FbxLinkList {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxLinkList() : mInline{} {}
    FbxLinkList(const FbxLinkList&) = delete;
    FbxLinkList& operator=(const FbxLinkList&) = delete;
    ~FbxLinkList();

    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }
    bool IsValidIndex(int pIndex) const { return pIndex >= 0 && pIndex < mCount; }
    const FbxConnectionLink& operator[](int pIndex) const;
    const FbxConnectionLink& GetLast() const;

    void Add(const FbxConnectionLink& pLink);
    // Room for pCount links in all (and, for a long list, an index sized
    // for them), so that adding up to that many moves and rehashes nothing.
    void Reserve(int pCount);
    // Adds the link unless the list holds it already (true when added): a
    // long list answers and places it with one look-up of its index.
    bool AddIfAbsent(const FbxConnectionLink& pLink);
    // Removes the first link to that node; false when there is none.
    bool Remove(const FbxConnectionLink& pLink);
    void RemoveLast();
    bool Contains(const FbxConnectionLink& pLink) const;
    // Object lists: whether a link leads to the object, compared by address
    // (the object may be gone, and is then found nowhere).
    bool ContainsObject(const FbxObject* pObject) const;
    // Object lists: links to objects of a class or derived from it.
    int CountOfClass(const FbxClassIdInfo* pClass) const;
    FbxObject* NthOfClass(const FbxClassIdInfo* pClass, int pIndex) const;

private:
    struct Index;
    struct Spill;
    // Links kept in place.
    static constexpr int kInline = 2;
    static const void* KeyOf(const FbxConnectionLink& pLink);
    void SpillOut();
    void Compact() const;
    void DropGaps();
    void RemoveSlot(int pSlot);
    int FindSlot(const FbxConnectionLink& pLink) const;
    // Appends a link to a list that has moved out; pFree is the index entry
    // found free for it (-1: none looked up).
    void AddSpilled(const FbxConnectionLink& pLink, int pFree);
    Index* BuildIndex() const;
    int Live(int pSlot) const;

    union {
        FbxConnectionLink mInline[kInline];  // while the list is in place
        Spill* mSpill;                       // once it has moved out
    };
    int mCount = 0;
    bool mSpilled = false;
public:
    static const FbxLinkList& Empty();
};

// What few properties have: kept apart so that the many plain ones stay small.
struct FbxPropertyNodeExtras {
    FBXKIT_ALLOCATED_CLASS

    FbxString mLabel;
    bool mHasLowerLimit = false, mHasUpperLimit = false;
    double mLowerLimit = 0.0, mUpperLimit = 0.0;
    FbxArray<FbxString> mEnumItems;
};

// Connections of a node. Objects are connected through their root nodes;
// the lists keep connection order. The object lists, which nearly every
// object fills, are kept in place; the property lists, which few nodes use,
// are made when first linked.
struct FbxPropertyNodeLinks {
    FBXKIT_ALLOCATED_CLASS

    enum EList { eSrcObjects, eSrcProperties, eDstObjects, eDstProperties, eListCount };
    FbxPropertyNodeLinks() = default;
    FbxPropertyNodeLinks(const FbxPropertyNodeLinks&) = delete;
    FbxPropertyNodeLinks& operator=(const FbxPropertyNodeLinks&) = delete;
    ~FbxPropertyNodeLinks() {
        delete mSrcProperties;
        delete mDstProperties;
    }
    const FbxLinkList& Get(EList pList) const {
        const FbxLinkList* list = const_cast<FbxPropertyNodeLinks*>(this)->Find(pList);
        return list ? *list : FbxLinkList::Empty();
    }
    FbxLinkList& Edit(EList pList) {
        if (pList == eSrcObjects) return mSrcObjects;
        if (pList == eDstObjects) return mDstObjects;
        FbxLinkList*& list = pList == eSrcProperties ? mSrcProperties : mDstProperties;
        if (!list) list = new FbxLinkList();
        return *list;
    }
    // The list, or null when it was never made.
    FbxLinkList* Find(EList pList) {
        switch (pList) {
            case eSrcObjects: return &mSrcObjects;
            case eDstObjects: return &mDstObjects;
            case eSrcProperties: return mSrcProperties;
            default: return mDstProperties;
        }
    }
    const FbxLinkList& SrcObjects() const { return mSrcObjects; }
    const FbxLinkList& SrcProperties() const { return Get(eSrcProperties); }
    const FbxLinkList& DstObjects() const { return mDstObjects; }
    const FbxLinkList& DstProperties() const { return Get(eDstProperties); }

private:
    FbxLinkList mSrcObjects;
    FbxLinkList mDstObjects;
    FbxLinkList* mSrcProperties = nullptr;
    FbxLinkList* mDstProperties = nullptr;
};

struct FbxPropertyNode {
    FBXKIT_ALLOCATED_CLASS

    FbxPropertyNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel)
        : mName(pName), mType(pType), mValue(pType.ToEnum()), mParent(pParent) {
        if (pLabel && *pLabel) Edit().mLabel = pLabel;
    }
    // An object's own copy of a node its class lays out: the shape, not the value.
    explicit FbxPropertyNode(const FbxPropertyNode& pShared);
    // The same in one block with room behind the node for a plain value
    // of its code, so that setting the value takes no block of its own.
    static FbxPropertyNode* NewOwnCopy(const FbxPropertyNode& pShared);
    FbxPropertyNode& operator=(const FbxPropertyNode&) = delete;
    ~FbxPropertyNode() {
        delete mExtras;
        delete mLinks;
    }

    const FbxPropertyNodeExtras& Extras() const;
    FbxPropertyNodeExtras& Edit() {
        if (!mExtras) mExtras = new FbxPropertyNodeExtras();
        return *mExtras;
    }
    // Makes the value a fresh (zeroed) one of the code, in the node's room when it fits.
    void MakeValue(EFbxType pType);
    const FbxPropertyNodeLinks& Links() const;
    FbxPropertyNodeLinks& EditLinks() {
        if (!mLinks) mLinks = new FbxPropertyNodeLinks();
        return *mLinks;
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
    // A copy of a laid-out node reads its children from the layout until
    // the object adds or removes one.
    bool mSharedChildren = false;
    uint8_t mValueRoom = 0;  // bytes of room behind the node in its block
    uint32_t mFlags = 0;
    uint32_t mFlagsOverridden = 0;  // bits whose value is the node's own
    uint32_t mFlagsDeleted = 0;     // bits removed from the node
    FbxPropertyNodeExtras* mExtras = nullptr;
    FbxPropertyNodeLinks* mLinks = nullptr;
};

// The declared properties of a class, laid out once per manager from the
// first object made: the nodes (names, types, tree, labels, limits and
// items as that object's constructor left them) and the order in which the
// constructor declares them. Later objects of the class share these nodes
// until they change one.
struct FbxClassLayout {
    FBXKIT_ALLOCATED_CLASS

    // One declaration of the constructor: the node it made, and the name
    // text and type it was made with (a later object's constructor that
    // passes the very same ones is known to declare the same property
    // without comparing texts).
    struct Step {
        int mIndex;
        const char* mName;
        const FbxDataType* mType;
        // The laid-out node's parent (-2 once it is gone) and flags, kept
        // here so that a declaration is matched without reading the node.
        int mParent = -2;
        uint32_t mFlags = 0;
    };
    // The property members one constructor declared (see
    // FbxPropertyStore::AdoptMembers): its declarations' stretch of the
    // script, and where in the object each member lies with the node it names.
    struct MemberGroup {
        const void* mKey;  // the constructor's; null: its declarations are not adopted whole
        int mBegin;
        int mEnd;
        struct Member {
            uint32_t mOffset;
            int mIndex;
        };
        FbxArray<Member> mMembers;
    };
    // What the class's first object declared, recorded as its constructors run.
    struct Recording {
        FBXKIT_ALLOCATED_CLASS

        FbxArray<Step> mSteps;
        FbxArray<MemberGroup> mGroups;
        int mOpenGroup = -1;
        const char* mObject = nullptr;  // the open group's object and the size of its class
        size_t mObjectSize = 0;
    };
    explicit FbxClassLayout(FbxPropertyStore* pShape, Recording&& pRecording);
    FbxClassLayout(const FbxClassLayout&) = delete;
    FbxClassLayout& operator=(const FbxClassLayout&) = delete;
    ~FbxClassLayout();
    // The first laid-out child of that name under a laid-out parent, or -1.
    int FindChild(int pParent, const char* pName) const;

    FbxPropertyStore* mShape;
    FbxArray<Step> mScript;  // each declaration, in order
    FbxArray<MemberGroup> mGroups;

private:
    using Key = std::pair<int, std::string_view>;
    // Property names are short and tell apart by their length and ends:
    // those are mixed, word by word, rather than every byte.
    struct KeyHash {
        size_t operator()(const Key& pKey) const noexcept {
            const std::string_view name = pKey.second;
            uint64_t head = 0, tail = 0;
            if (name.size() >= sizeof head) {
                std::memcpy(&head, name.data(), sizeof head);
                std::memcpy(&tail, name.data() + name.size() - sizeof tail, sizeof tail);
            } else if (!name.empty()) {
                std::memcpy(&head, name.data(), name.size());
            }
            uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^
                             (static_cast<uint64_t>(name.size()) << 32) ^ static_cast<uint32_t>(pKey.first);
            mixed ^= mixed >> 29;
            return static_cast<size_t>(mixed * 0xBF58476D1CE4E5B9ull);
        }
    };
    std::unordered_map<Key, int, KeyHash, std::equal_to<Key>, FbxAllocator<std::pair<const Key, int>>> mNames;
};

class FbxPropertyStore {
    FBXKIT_ALLOCATED_CLASS
public:
    // pOwner is null for a class's template store. An object's store made
    // while its class is being created (FbxClassId::Create) takes the
    // class's layout, if the manager has one, and shares its nodes.
    explicit FbxPropertyStore(FbxObject* pOwner);
    FbxPropertyStore(const FbxPropertyStore&) = delete;
    FbxPropertyStore& operator=(const FbxPropertyStore&) = delete;
    ~FbxPropertyStore();

    // Set by FbxClassId::Create for the object it is about to build: the
    // layout its declarations follow, or none (the first object of the class,
    // whose declarations make the layout).
    // pArm false withdraws what was set and not taken.
    static void PrepareConstruction(const FbxClassLayout* pLayout, bool pArm = true);

    FbxObject* Owner() const { return mOwner; }
    // The store's number among the live stores, which FbxProperty values
    // keep: a number names one store only while it lives (a store gone
    // frees its number for a later one, under another generation), so that
    // values kept beyond their object's life read invalid.
    uint32_t Id() const { return mId; }
    // The slot part of a number: a small index, dense over the live stores.
    static uint32_t SlotOf(uint32_t pId) { return pId & ((1u << kIdSlotBits) - 1); }
    static constexpr uint32_t kIdSlotBits = 26;
    // The live store of a number, or null.
    static FbxPropertyStore* FromId(uint32_t pId);
    // The live node of an index (an object's own, or the layout's it shares), or null.
    const FbxPropertyNode* Node(int pIndex) const {
        if (pIndex < 0 || pIndex >= NodeCount()) return nullptr;
        const FbxPropertyNode* node = pIndex >= mShared ? mNodes[pIndex - mShared]
                                      : mEdited.IsEmpty() ? SharedAt(pIndex)
                                                          : SharedOrOwnAt(pIndex);
        return node->mAlive ? node : nullptr;
    }
    // The object's own node of an index, copied from the layout when it was
    // shared; null for an index without a live node.
    FbxPropertyNode* Edit(int pIndex);
    // Whether the index names a node the object still shares with its class.
    bool IsShared(int pIndex) const { return pIndex >= 0 && pIndex < mShared && !OwnAt(pIndex); }
    int NodeCount() const { return mShared + mNodes.GetCount(); }
    // The children of a live node, in creation order.
    const FbxArray<int>& Children(int pIndex) const;

    // The connections of a live node, or null while it has none. The
    // root's (the object's own connections) are kept by the store itself,
    // so that an object connects without a node of its own; another node's
    // are its own node's.
    const FbxPropertyNodeLinks* LinksAt(int pIndex) const;
    // The root's connections (the object's own), which live as long as the store.
    const FbxPropertyNodeLinks& RootLinks() const { return mRootLinks; }
    // The same, made when missing (a shared node is copied first); null for
    // an index without a live node.
    FbxPropertyNodeLinks* EditLinksAt(int pIndex);

    int AddNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel);
    // Removes a node and everything below it, with their connections.
    void RemoveNode(int pIndex);
    void DisconnectAll(int pIndex);
    void DisconnectEverything();

    // A declared property of the object's class, as its constructor declares
    // it: the node of that name under pParent (made when missing), or -1.
    int Declare(int pParent, const char* pName, const FbxDataType& pType, uint32_t pFlags) {
        const int laidOut = DeclareLaidOut(pParent, pName, pType, pFlags);
        return laidOut >= 0 ? laidOut : DeclareAnew(pParent, pName, pType, pFlags);
    }
    // The constructor declares what the class's first object declared, in
    // the same order: the next laid-out node is the one when the very same
    // name text and type come (-1 otherwise, nothing done).
    int DeclareLaidOut(int pParent, const char* pName, const FbxDataType& pType, uint32_t pFlags) {
        if (!mLayout || !mConstructing || !mLayout->mScript.IsValidIndex(mCursor)) return -1;
        const FbxClassLayout::Step& step = mLayout->mScript[mCursor];
        const uint32_t flags = FbxPropertyFlags::eStatic | pFlags;
        if (step.mName != pName || step.mType != &pType || step.mParent != pParent || (step.mFlags & flags) != flags)
            return -1;
        ++mCursor;
        return step.mIndex;
    }
    // While the object's constructor runs, values and flags it gives the
    // nodes it shares are its class's defaults already: they are not stored.
    bool IgnoresWrite(int pIndex) const {
        return mConstructing && pIndex >= 0 && pIndex < mShared && (mEdited.IsEmpty() || !OwnAt(pIndex));
    }
    // Whether every node laid out by the class is still shared while the
    // object is being built (its writes to them are then all ignored).
    bool IgnoresAllWrites() const { return mConstructing && mEdited.IsEmpty(); }
    bool Constructing() const { return mConstructing; }

    // A constructor's declarations of property members, made whole at once.
    // For a later object of a class whose first object recorded them (under
    // the constructor's key, at the same point of the script), every member
    // is set to its laid-out node and true is answered: the constructor then
    // declares nothing. False otherwise, nothing done.
    bool AdoptMembers(const void* pKey, void* pObject);
    // For the class's first object: the constructor's declarations between
    // these are recorded with the members (within pSize bytes of pObject)
    // they set.
    void BeginMembers(const void* pKey, const void* pObject, size_t pSize);
    void EndMembers();
    void NoteMember(const void* pMember, int pIndex);
    // A declaration that does more than name a node (a default that
    // connects): the open group is declared one by one by later objects.
    void KeepDeclaringMembers();

    // The first child of that name. Case-sensitive look-ups go through the
    // class's index for the children it lays out, and through an index of
    // the store for long lists of other children.
    int FindChild(int pParent, const char* pName, bool pCaseSensitive) const;
    // Batches of look-ups (they nest); look-ups answer alike in and out of them.
    void BeginBatch();
    void EndBatch();
    // Pre-order successor within the tree, or -1.
    int NextInTree(int pIndex) const;
    // Whether a node other than the root has sources (objects or properties).
    bool HasPropertySources() const;

    // The template store whose declared nodes this store's declared nodes
    // inherit from; null while the object is being built.
    FbxPropertyStore* ClassRoot() const { return mClassRoot; }
    void SetClassRoot(FbxPropertyStore* pRoot) { mClassRoot = pRoot; }
    // The template node matching a declared node, or -1.
    int ClassRootIndex(int pIndex) const { return ClassRootIndex(pIndex, Node(pIndex)); }
    // The same for the node already looked up (null: none).
    int ClassRootIndex(int pIndex, const FbxPropertyNode* pNode) const;
    // A template store holding copies of this store's declared nodes.
    FbxPropertyStore* CloneDeclared() const;
    // Ends construction: the object joins its class's template (pRoot), or,
    // with none yet, makes the template and the layout from its own nodes
    // (*pMadeRoot and *pMadeLayout, handed to the caller).
    void JoinClass(FbxPropertyStore* pRoot, FbxPropertyStore** pMadeRoot, FbxClassLayout** pMadeLayout);

    // Disconnects the last link of a list, and drops it from the list in any case.
    static void DropLast(FbxLinkList& pLinks, const std::function<void(const FbxConnectionLink&)>& pDisconnect);

    // A link already present is not added again unless pRepeat: some file
    // layouts connect the same object twice (a texture used twice by one
    // layered texture), and the two links then count apart.
    static void Connect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst, int pType,
                        bool pRepeat = false);
    static bool Disconnect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst);

private:
    static std::string BatchKey(int pParent, const char* pName);
    int ScanChildren(int pParent, const char* pName, bool pCaseSensitive) const;
    void BuildNameIndex() const;
    FbxArray<int>& EditChildren(int pIndex);
    // Copies every shared node, leaving the store on its own.
    void Unshare();
    // Drops the own values that the template now holds.
    void ShareInheritedValues();

    FbxObject* mOwner;
    FbxPropertyStore* mClassRoot = nullptr;
    const FbxClassLayout* mLayout = nullptr;
    uint32_t mId;
    int mShared = 0;                        // leading indices laid out by mLayout
    int mCursor = 0;                        // next declaration of the constructor
    int mBatchDepth = 0;
    bool mConstructing = false;
    int DeclareAnew(int pParent, const char* pName, const FbxDataType& pType, uint32_t pFlags);
    FbxClassLayout::Recording* mRecording = nullptr;  // declarations of a class's first object
    FbxPropertyNodeLinks mRootLinks;
    // The own node of an index, or null (a node shared with the layout).
    FbxPropertyNode* OwnAt(int pIndex) const;
    const FbxPropertyNode* SharedAt(int pIndex) const { return mLayout->mShape->mNodes[pIndex]; }
    // A laid-out index's node: the object's own copy, or the layout's.
    const FbxPropertyNode* SharedOrOwnAt(int pIndex) const;

    // Nodes from index mShared on (all of them for a store without a layout).
    FbxArray<FbxPropertyNode*> mNodes;
    // The object's own copies of laid-out nodes, by index.
    struct EditedNode {
        int mIndex;
        FbxPropertyNode* mNode;
    };
    // Sorted by index. Many objects set one laid-out property (a node read
    // from a file its translation): it is kept in place, a longer list in a block.
    class EditedNodes {
    public:
        EditedNodes() = default;
        EditedNodes(const EditedNodes&) = delete;
        EditedNodes& operator=(const EditedNodes&) = delete;
        ~EditedNodes() {
            if (mItems != mInline) FbxFree(mItems);
        }
        int GetCount() const { return mCount; }
        bool IsEmpty() const { return mCount == 0; }
        const EditedNode& operator[](int pIndex) const { return mItems[pIndex]; }
        const EditedNode* begin() const { return mItems; }
        const EditedNode* end() const { return mItems + mCount; }
        void InsertAt(int pAt, const EditedNode& pNode);
        void Clear() { mCount = 0; }

    private:
        static constexpr int kInPlace = 1;
        EditedNode mInline[kInPlace];
        EditedNode* mItems = mInline;
        int mCount = 0;
        int mCapacity = kInPlace;
    };
    EditedNodes mEdited;
    // First child of a name under a parent, made by the first look-up in a long list.
    mutable std::unordered_map<std::string, int>* mBatchIndex = nullptr;
};

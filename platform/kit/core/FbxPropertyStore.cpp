#include "kit/core/FbxPropertyStore.h"

#include <functional>
#include <unordered_set>

#include "kit/core/FbxObject.h"

namespace {
// An index of the process, not a block of any object: the ordinary heap, so
// that a manager's blocks are all gone with it. Never destroyed: stores may
// go while the process exits.
using StoreSet = std::unordered_set<const FbxPropertyStore*>;
StoreSet& LiveStores() {
    static StoreSet* stores = new StoreSet();
    return *stores;
}
}  // namespace

bool FbxPropertyStore::IsLive(const FbxPropertyStore* pStore) { return pStore && LiveStores().count(pStore) != 0; }

const FbxPropertyNodeExtras& FbxPropertyNode::Extras() const {
    static const FbxPropertyNodeExtras none;
    return mExtras ? *mExtras : none;
}

FbxPropertyStore::FbxPropertyStore(FbxObject* pOwner) : mOwner(pOwner) {
    LiveStores().insert(this);
    AddNode(-1, "", FbxCompoundDT, "");
}

FbxPropertyStore::~FbxPropertyStore() {
    LiveStores().erase(this);
    DisconnectEverything();
    for (FbxPropertyNode* node : mNodes) delete node;
}

FbxPropertyNode* FbxPropertyStore::Node(int pIndex) const {
    if (!mNodes.IsValidIndex(pIndex)) return nullptr;
    FbxPropertyNode* node = mNodes[pIndex];
    return node->mAlive ? node : nullptr;
}

int FbxPropertyStore::AddNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel) {
    FbxPropertyNode* parent = Node(pParent);
    if (pParent >= 0 && !parent) return -1;
    const int index = mNodes.Add(new FbxPropertyNode(pParent, pName ? pName : "", pType, pLabel ? pLabel : ""));
    if (parent) parent->mChildren.Add(index);
    if (mBatchDepth > 0) mBatchIndex.try_emplace(BatchKey(pParent, pName ? pName : ""), index);
    return index;
}

void FbxPropertyStore::RemoveNode(int pIndex) {
    FbxPropertyNode* node = Node(pIndex);
    if (!node) return;
    while (!node->mChildren.IsEmpty()) RemoveNode(node->mChildren.GetLast());
    DisconnectAll(pIndex);
    if (FbxPropertyNode* parent = Node(node->mParent)) parent->mChildren.RemoveIt(pIndex);
    node->mAlive = false;
    if (mBatchDepth > 0) {
        // Another child of the same name may stand in for the one gone.
        mBatchIndex.erase(BatchKey(node->mParent, node->mName.Buffer()));
        const int other = ScanChildren(node->mParent, node->mName.Buffer(), true);
        if (other >= 0) mBatchIndex.emplace(BatchKey(node->mParent, node->mName.Buffer()), other);
    }
    // Keep the slot, so that values naming it read invalid; drop the payload.
    node->mValue.Release();
    delete node->mExtras;
    node->mExtras = nullptr;
}

void FbxPropertyStore::DisconnectAll(int pIndex) {
    FbxPropertyNode* node = Node(pIndex);
    if (!node || !node->mExtras) return;
    FbxPropertyNodeExtras& links = *node->mExtras;
    for (auto* list : {&links.mSrcObjects, &links.mSrcProperties})
        while (!list->IsEmpty()) DropLast(*list, [&](const FbxConnectionLink& src) { Disconnect(src.mStore, src.mIndex, this, pIndex); });
    for (auto* list : {&links.mDstObjects, &links.mDstProperties})
        while (!list->IsEmpty()) DropLast(*list, [&](const FbxConnectionLink& dst) { Disconnect(this, pIndex, dst.mStore, dst.mIndex); });
}

void FbxPropertyStore::DropLast(FbxArray<FbxConnectionLink>& pLinks, const std::function<void(const FbxConnectionLink&)>& pDisconnect) {
    const int count = pLinks.GetCount();
    const FbxConnectionLink last = pLinks.GetLast();  // a copy: disconnecting erases it
    pDisconnect(last);
    // A link whose other end no longer knows it still goes, so loops over a list end.
    if (pLinks.GetCount() == count) pLinks.RemoveLast();
}

void FbxPropertyStore::DisconnectEverything() {
    for (int i = 0; i < mNodes.GetCount(); ++i) DisconnectAll(i);
}

std::string FbxPropertyStore::BatchKey(int pParent, const char* pName) {
    std::string key(reinterpret_cast<const char*>(&pParent), sizeof pParent);
    return key.append(pName);
}

void FbxPropertyStore::BeginBatch() {
    if (mBatchDepth++ > 0) return;
    mBatchIndex.clear();
    for (int i = 1; i < mNodes.GetCount(); ++i)
        if (const FbxPropertyNode* node = Node(i)) mBatchIndex.try_emplace(BatchKey(node->mParent, node->mName.Buffer()), i);
}

void FbxPropertyStore::EndBatch() {
    if (mBatchDepth == 0 || --mBatchDepth > 0) return;
    mBatchIndex = {};
}

int FbxPropertyStore::FindChild(int pParent, const char* pName, bool pCaseSensitive) const {
    const FbxPropertyNode* parent = Node(pParent);
    if (!parent || !pName) return -1;
    if (mBatchDepth > 0 && pCaseSensitive) {
        const auto found = mBatchIndex.find(BatchKey(pParent, pName));
        return found == mBatchIndex.end() ? -1 : found->second;
    }
    return ScanChildren(pParent, pName, pCaseSensitive);
}

int FbxPropertyStore::ScanChildren(int pParent, const char* pName, bool pCaseSensitive) const {
    const FbxPropertyNode* parent = Node(pParent);
    if (!parent || !pName) return -1;
    for (int child : parent->mChildren) {
        const FbxString& name = mNodes[child]->mName;
        if (pCaseSensitive ? name.Compare(pName) == 0 : name.CompareNoCase(pName) == 0) return child;
    }
    return -1;
}

int FbxPropertyStore::NextInTree(int pIndex) const {
    const FbxPropertyNode* node = Node(pIndex);
    if (!node) return -1;
    if (!node->mChildren.IsEmpty()) return node->mChildren[0];
    // Up until a parent has a later child.
    for (int at = pIndex; at >= 0;) {
        const FbxPropertyNode* parent = Node(mNodes[at]->mParent);
        if (!parent) return -1;
        const int position = parent->mChildren.Find(at);
        if (position + 1 < parent->mChildren.GetCount()) return parent->mChildren[position + 1];
        at = mNodes[at]->mParent;
    }
    return -1;
}

int FbxPropertyStore::ClassRootIndex(int pIndex) const {
    const FbxPropertyNode* node = Node(pIndex);
    if (!mClassRoot || !node || !node->mDeclared) return -1;
    // Objects of a class declare their members in one order, so the template
    // node normally sits at the same index.
    const FbxPropertyNode* same = mClassRoot->Node(pIndex);
    if (same && same->mParent == node->mParent && same->mName == node->mName) return pIndex;
    const int parent = node->mParent == 0 ? 0 : ClassRootIndex(node->mParent);
    return parent < 0 ? -1 : mClassRoot->FindChild(parent, node->mName.Buffer(), true);
}

FbxPropertyStore* FbxPropertyStore::CloneDeclared() const {
    auto* clone = new FbxPropertyStore(nullptr);
    for (int i = 1; i < mNodes.GetCount(); ++i) {
        const FbxPropertyNode& from = *mNodes[i];
        auto* copy = new FbxPropertyNode(from.mParent, from.mName.Buffer(), from.mType, from.Extras().mLabel.Buffer());
        copy->mAlive = from.mAlive && from.mDeclared;
        copy->mDeclared = true;
        copy->mValue = from.mValue;
        copy->mFlags = from.mFlags;
        if (from.mExtras) {
            FbxPropertyNodeExtras& extras = copy->Edit();
            extras.mHasLowerLimit = from.mExtras->mHasLowerLimit;
            extras.mHasUpperLimit = from.mExtras->mHasUpperLimit;
            extras.mLowerLimit = from.mExtras->mLowerLimit;
            extras.mUpperLimit = from.mExtras->mUpperLimit;
            extras.mEnumItems = from.mExtras->mEnumItems;
        }
        clone->mNodes.Add(copy);
        if (copy->mAlive)
            if (FbxPropertyNode* parent = clone->Node(copy->mParent)) parent->mChildren.Add(i);
    }
    return clone;
}

void FbxPropertyStore::ShareInheritedValues() {
    for (int i = 1; i < mNodes.GetCount(); ++i) {
        FbxPropertyNode* node = Node(i);
        if (node && node->mDeclared && node->mValueInherited && ClassRootIndex(i) >= 0) node->mValue.Release();
    }
}

namespace {
// An object connects through its root node; any other node is a property.
bool IsObjectEnd(const FbxPropertyStore* pStore, int pIndex) { return pIndex == 0 && pStore->Owner(); }
}  // namespace

void FbxPropertyStore::Connect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst, int pType,
                               bool pRepeat) {
    FbxPropertyNode* src = pSrcStore->Node(pSrc);
    FbxPropertyNode* dst = pDstStore->Node(pDst);
    if (!src || !dst) return;
    const FbxConnectionLink toSrc{pSrcStore, pSrc, pType}, toDst{pDstStore, pDst, pType};
    auto& dstSide = IsObjectEnd(pSrcStore, pSrc) ? dst->Edit().mSrcObjects : dst->Edit().mSrcProperties;
    auto& srcSide = IsObjectEnd(pDstStore, pDst) ? src->Edit().mDstObjects : src->Edit().mDstProperties;
    if (pRepeat || dstSide.Find(toSrc) < 0) dstSide.Add(toSrc);
    if (pRepeat || srcSide.Find(toDst) < 0) srcSide.Add(toDst);
}

bool FbxPropertyStore::Disconnect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst) {
    FbxPropertyNode* src = pSrcStore->Node(pSrc);
    FbxPropertyNode* dst = pDstStore->Node(pDst);
    if (!src || !dst || !src->mExtras || !dst->mExtras) return false;
    const FbxConnectionLink toSrc{pSrcStore, pSrc, 0}, toDst{pDstStore, pDst, 0};
    auto& dstSide = IsObjectEnd(pSrcStore, pSrc) ? dst->mExtras->mSrcObjects : dst->mExtras->mSrcProperties;
    auto& srcSide = IsObjectEnd(pDstStore, pDst) ? src->mExtras->mDstObjects : src->mExtras->mDstProperties;
    const bool removed = dstSide.RemoveIt(toSrc);
    return srcSide.RemoveIt(toDst) || removed;
}

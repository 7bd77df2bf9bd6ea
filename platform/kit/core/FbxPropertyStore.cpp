#include "kit/core/FbxPropertyStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <vector>

#include "kit/core/FbxObject.h"
#include "kit/core/FbxObjectMap.h"

namespace {
// The live stores by number: an index of the process, not a block of any
// object (the ordinary heap, so that a manager's blocks are all gone with
// it). A number is a slot and the generation of its use; a slot freed goes,
// after a while, to a later store under the next generation. Never
// destroyed: stores may go while the process exits.
constexpr uint32_t kSlotBits = FbxPropertyStore::kIdSlotBits;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// The store found last: look-ups come in runs on one object (its
// constructor declaring its members, a reader filling them). One word, so
// that threads reading stores side by side see a store or none.
std::atomic<FbxPropertyStore*> gLastFound{nullptr};
class StoreRegistry {
public:
    uint32_t Add(FbxPropertyStore* pStore) {
        uint32_t slot;
        if (mFree.size() - mFreeHead > kReuseDelay) {
            // The slot freed longest ago.
            slot = mFree[mFreeHead++];
            if (mFreeHead * 2 > mFree.size()) {
                mFree.erase(mFree.begin(), mFree.begin() + static_cast<std::ptrdiff_t>(mFreeHead));
                mFreeHead = 0;
            }
        } else {
            if (mSlots.size() > kSlotMask) throw std::bad_alloc();
            slot = static_cast<uint32_t>(mSlots.size());
            mSlots.push_back(nullptr);
            mGenerations.push_back(0);
        }
        mSlots[slot] = pStore;
        return (static_cast<uint32_t>(++mGenerations[slot]) << kSlotBits) | slot;
    }
    void Remove(uint32_t pId) {
        FbxPropertyStore* gone = mSlots[pId & kSlotMask];
        if (gLastFound.load(std::memory_order_relaxed) == gone) gLastFound.store(nullptr, std::memory_order_relaxed);
        mSlots[pId & kSlotMask] = nullptr;
        mFree.push_back(pId & kSlotMask);
    }
    uint32_t SlotCount() const { return static_cast<uint32_t>(mSlots.size()); }
    // A slot in use holds a live store, which knows its own number.
    FbxPropertyStore* Find(uint32_t pId) const {
        const uint32_t slot = pId & kSlotMask;
        FbxPropertyStore* store = slot < mSlots.size() ? mSlots[slot] : nullptr;
        return store && store->Id() == pId ? store : nullptr;
    }

private:
    // Slot 0 stays unused: number 0 names no store.
    std::vector<FbxPropertyStore*> mSlots{nullptr};
    std::vector<uint8_t> mGenerations{0};  // of each slot's latest use, in the number's top bits
    // Freed slots, oldest first from mFreeHead. A slot waits until this
    // many others were freed after it: a number comes back only after many
    // stores came and went.
    static constexpr size_t kReuseDelay = 1024;
    std::vector<uint32_t> mFree;
    size_t mFreeHead = 0;
};
// Made with the first store (a plain pointer: every property look-up reads it).
StoreRegistry* gStores = nullptr;
StoreRegistry& Stores() {
    if (!gStores) gStores = new StoreRegistry();
    return *gStores;
}

// What the next object's store takes from FbxClassId::Create.
struct PendingConstruction {
    bool mArmed = false;
    const FbxClassLayout* mLayout = nullptr;
};
thread_local PendingConstruction tPending;

// Lists this long or longer keep a hash index and class indices.
constexpr int kIndexedLength = 12;
// Children looked up by name through an index from this many on.
constexpr int kIndexedChildren = 24;
constexpr int kClassIndices = 4;

FbxObject* OwnerOf(const FbxConnectionLink& pLink) { return pLink.mStore->Owner(); }
bool OfClass(const FbxConnectionLink& pLink, const FbxClassIdInfo* pClass) {
    return OwnerOf(pLink)->GetClassId().Is(FbxClassId(pClass));
}
}  // namespace

uint32_t FbxLiveObjectSlotCount() { return gStores ? gStores->SlotCount() : 0; }

FbxPropertyStore* FbxPropertyStore::FromId(uint32_t pId) { return pId && gStores ? gStores->Find(pId) : nullptr; }

FbxPropertyStore* FbxProperty::Store() const {
    FbxPropertyStore* last = gLastFound.load(std::memory_order_relaxed);
    if (last && last->Id() == mStoreId) return last;
    FbxPropertyStore* found = mStoreId && gStores ? gStores->Find(mStoreId) : nullptr;
    if (found) gLastFound.store(found, std::memory_order_relaxed);
    return found;
}

uint32_t FbxProperty::IdOf(const FbxPropertyStore* pStore) { return pStore ? pStore->Id() : 0; }

// ---------------------------------------------------------------- link lists

struct FbxLinkList::Index {
    FBXKIT_ALLOCATED_CLASS

    // Sixteen bytes: the indexed lists are the longest (a scene's members,
    // a root's children). A link the list holds more than once is marked
    // repeated; its other slots are found by a walk when the first goes.
    struct Entry {
        const void* mKey;  // null: free
        int mNode;
        uint32_t mSlot : 31;     // first slot holding the link
        uint32_t mRepeated : 1;  // the link was added again after it
    };
    FbxArray<Entry> mTable;
    int mUsed = 0;
    struct ClassSlots {
        const FbxClassIdInfo* mClass;
        FbxArray<int> mSlots;
    };
    FbxArray<ClassSlots> mClasses;
    int mNextClass = 0;
    // The exact classes of the objects the list held since the index was
    // made (a class may stay after its last object left): a class none of
    // them is or derives from has no object in the list, which is then
    // answered without a walk over the list's objects.
    static constexpr int kHeldClasses = 16;
    FbxArray<const FbxClassIdInfo*> mHeld;
    bool mHeldOverflow = false;
    void NoteHeld(const FbxConnectionLink& pLink) {
        if (mHeldOverflow) return;
        const FbxClassIdInfo* held = OwnerOf(pLink)->GetClassId().GetInfo();
        for (const FbxClassIdInfo* known : mHeld)
            if (known == held) return;
        if (mHeld.GetCount() >= kHeldClasses) {
            mHeldOverflow = true;
            return;
        }
        mHeld.Add(held);
    }
    bool MayHold(const FbxClassIdInfo* pClass) const {
        if (mHeldOverflow) return true;
        // Either way round: an object's class is its runtime class only
        // once made, and it may have been linked while being made.
        const FbxClassId asked(pClass);
        for (const FbxClassIdInfo* known : mHeld)
            if (FbxClassId(known).Is(asked) || asked.Is(FbxClassId(known))) return true;
        return false;
    }

    // The slot a key starts its probe from, in a table of pMask + 1 slots.
    static size_t Home(const void* pKey, int pNode, int pMask) {
        // Keys are addresses of objects and stores, which lie apart by at
        // least 32 bytes. Within a stretch of addresses that maps onto an
        // eighth of the table their order is kept, each key on a slot of its
        // own, so that the links of objects made one after the other (a
        // document's members, a root node's children) walk the table front
        // to back instead of landing anywhere in it. Stretches are spread
        // by a multiplier, so that objects lying at a power-of-two stride
        // (whatever the allocator) do not pile up on the same slots. The
        // nodes of one object spread by a multiplier too.
        const uintptr_t address = reinterpret_cast<uintptr_t>(pKey) >> 5;
        const int stretchBits = std::max(static_cast<int>(std::bit_width(static_cast<unsigned>(pMask))) - 3, 0);
        const uint64_t stretch = static_cast<uint64_t>(address >> stretchBits) * 0x9E3779B97F4A7C15ull;
        const size_t hash = static_cast<size_t>((address & ((uintptr_t(1) << stretchBits) - 1)) + (stretch >> 24) +
                                                static_cast<uint64_t>(static_cast<uint32_t>(pNode)) * 0x9E3779B1ull);
        return hash & static_cast<size_t>(pMask);
    }
    int Mask() const { return mTable.GetCount() - 1; }
    int Probe(const void* pKey, int pNode) const {
        int at = static_cast<int>(Home(pKey, pNode, Mask()));
        while (mTable[at].mKey && !(mTable[at].mKey == pKey && mTable[at].mNode == pNode)) at = (at + 1) & Mask();
        return at;
    }
    const Entry* Find(const void* pKey, int pNode) const {
        const Entry& entry = mTable[Probe(pKey, pNode)];
        return entry.mKey ? &entry : nullptr;
    }
    // Objects made one after the other and linked in that order land at a
    // steady step through the table, or at two steps in turn (a node, then
    // its attribute): the entry the link after next will most likely take
    // is asked for now, while the objects in between are made.
    mutable int mTaken[2] = {0, 0};  // the entries the last two new links took
    void FetchAhead(int pTaken) const {
        __builtin_prefetch(&mTable[(2 * pTaken - mTaken[1]) & Mask()]);
        mTaken[1] = mTaken[0];
        mTaken[0] = pTaken;
    }
    void Resize(int pCapacity) {
        FbxArray<Entry> old;
        std::swap(old, mTable);
        mTable.Resize(pCapacity);  // every entry made free (null key)
        for (const Entry& entry : old)
            if (entry.mKey) mTable[Probe(entry.mKey, entry.mNode)] = entry;
    }
    // A new link in pSlot: counted, or entered as the first. pFree is the
    // entry its probe ended on when the caller made it (-1: not made).
    void Insert(const void* pKey, int pNode, int pSlot, int pFree = -1) {
        if ((mUsed + 1) * 10 > mTable.GetCount() * 7) {
            Resize(mTable.GetCount() * 2);
            pFree = -1;
        }
        Entry& entry = mTable[pFree >= 0 ? pFree : Probe(pKey, pNode)];
        if (entry.mKey) {
            entry.mRepeated = 1;
            return;
        }
        entry = {pKey, pNode, static_cast<uint32_t>(pSlot), 0};
        ++mUsed;
    }
    // Backward-shift deletion keeps every probe sequence unbroken.
    void Erase(int pAt) {
        int hole = pAt;
        for (int next = (hole + 1) & Mask(); mTable[next].mKey; next = (next + 1) & Mask()) {
            const int home = static_cast<int>(Home(mTable[next].mKey, mTable[next].mNode, Mask()));
            const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (stays) continue;
            mTable[hole] = mTable[next];
            hole = next;
        }
        mTable[hole] = {nullptr, 0, 0, 0};
        --mUsed;
    }
};

// What a list keeps once it outgrows its room in place.
struct FbxLinkList::Spill {
    FBXKIT_ALLOCATED_CLASS

    Spill() = default;
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    ~Spill() { delete mIndex; }

    FbxArray<FbxConnectionLink> mItems;  // slots; a gap has a null store
    int mHead = 0;                       // first live slot
    int mGaps = 0;                       // gaps after mHead
    Index* mIndex = nullptr;
};

int FbxLinkList::Live(int pSlot) const { return mSpill->mItems[pSlot].mStore != nullptr; }

FbxLinkList::~FbxLinkList() {
    if (mSpilled) delete mSpill;
}

const FbxLinkList& FbxLinkList::Empty() {
    static const FbxLinkList none;
    return none;
}

const void* FbxLinkList::KeyOf(const FbxConnectionLink& pLink) {
    // Object ends are told apart by object, so that an object gone (whose
    // store cannot be read) is still compared by its address.
    if (pLink.mIndex == 0 && pLink.mStore->Owner()) return pLink.mStore->Owner();
    return pLink.mStore;
}

const FbxConnectionLink& FbxLinkList::operator[](int pIndex) const {
    if (!mSpilled) return mInline[pIndex];
    if (mSpill->mGaps > 0) Compact();
    return mSpill->mItems[mSpill->mHead + pIndex];
}

const FbxConnectionLink& FbxLinkList::GetLast() const {
    // The last slot always holds a link.
    return mSpilled ? mSpill->mItems.GetLast() : mInline[mCount - 1];
}

void FbxLinkList::SpillOut() {
    auto* spill = new Spill();
    try {
        spill->mItems.Reserve(kInline * 2);
    } catch (...) {
        delete spill;
        throw;
    }
    for (int i = 0; i < mCount; ++i) spill->mItems.Add(mInline[i]);
    mSpill = spill;
    mSpilled = true;
}

void FbxLinkList::Compact() const {
    Spill& s = *mSpill;
    int to = 0;
    for (int from = s.mHead; from < s.mItems.GetCount(); ++from)
        if (Live(from)) s.mItems[to++] = s.mItems[from];
    s.mItems.Resize(to);
    s.mHead = 0;
    s.mGaps = 0;
    // Slots moved: the indices are made again when next asked for.
    delete s.mIndex;
    s.mIndex = nullptr;
}

FbxLinkList::Index* FbxLinkList::BuildIndex() const {
    Spill& s = *mSpill;
    if (s.mIndex) return s.mIndex;
    auto* index = new Index();
    int capacity = 16;
    while (capacity < mCount * 2 + 2) capacity *= 2;
    index->mTable.Resize(capacity);  // every entry made free (null key)
    for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
        if (Live(slot)) {
            index->Insert(KeyOf(s.mItems[slot]), s.mItems[slot].mIndex, slot);
            index->NoteHeld(s.mItems[slot]);
        }
    s.mIndex = index;
    return index;
}

int FbxLinkList::FindSlot(const FbxConnectionLink& pLink) const {
    if (!mSpilled) {
        for (int i = 0; i < mCount; ++i)
            if (mInline[i] == pLink) return i;
        return -1;
    }
    if (mCount >= kIndexedLength) {
        const Index::Entry* entry = BuildIndex()->Find(KeyOf(pLink), pLink.mIndex);
        return entry ? static_cast<int>(entry->mSlot) : -1;
    }
    const Spill& s = *mSpill;
    for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
        if (Live(slot) && s.mItems[slot] == pLink) return slot;
    return -1;
}

bool FbxLinkList::Contains(const FbxConnectionLink& pLink) const { return FindSlot(pLink) >= 0; }

bool FbxLinkList::ContainsObject(const FbxObject* pObject) const {
    if (!pObject) return false;
    if (!mSpilled) {
        for (int i = 0; i < mCount; ++i)
            if (mInline[i].mIndex == 0 && OwnerOf(mInline[i]) == pObject) return true;
        return false;
    }
    if (mCount >= kIndexedLength) return BuildIndex()->Find(pObject, 0) != nullptr;
    const Spill& s = *mSpill;
    for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
        if (Live(slot) && s.mItems[slot].mIndex == 0 && OwnerOf(s.mItems[slot]) == pObject) return true;
    return false;
}

void FbxLinkList::Reserve(int pCount) {
    if (pCount <= mCount || pCount <= kInline) return;
    if (!mSpilled) SpillOut();
    Spill& s = *mSpill;
    s.mItems.Reserve(int(std::min<int64_t>(int64_t(s.mItems.GetCount()) + pCount - mCount, INT32_MAX)));
    if (pCount < kIndexedLength) return;
    // The index keeps the load it grows at (7 in 10) with all of them in.
    Index* index = BuildIndex();
    int capacity = index->mTable.GetCount();
    while (capacity < (1 << 30) && int64_t(pCount) * 10 >= int64_t(capacity) * 7) capacity *= 2;
    if (capacity > index->mTable.GetCount()) index->Resize(capacity);
}

void FbxLinkList::Add(const FbxConnectionLink& pLink) {
    if (!mSpilled) {
        if (mCount < kInline) {
            mInline[mCount++] = pLink;
            return;
        }
        SpillOut();
    }
    AddSpilled(pLink, -1);
}

void FbxLinkList::AddSpilled(const FbxConnectionLink& pLink, int pFree) {
    Spill& s = *mSpill;
    const int slot = s.mItems.Add(pLink);
    ++mCount;
    if (!s.mIndex) return;
    s.mIndex->Insert(KeyOf(pLink), pLink.mIndex, slot, pFree);
    s.mIndex->NoteHeld(pLink);
    for (Index::ClassSlots& cls : s.mIndex->mClasses)
        if (OfClass(pLink, cls.mClass)) cls.mSlots.Add(slot);
}

bool FbxLinkList::AddIfAbsent(const FbxConnectionLink& pLink) {
    if (!mSpilled || mCount < kIndexedLength) {
        if (FindSlot(pLink) >= 0) return false;
        Add(pLink);
        return true;
    }
    const Index* index = BuildIndex();
    const int at = index->Probe(KeyOf(pLink), pLink.mIndex);
    if (index->mTable[at].mKey) return false;
    index->FetchAhead(at);
    AddSpilled(pLink, at);
    return true;
}

bool FbxLinkList::Remove(const FbxConnectionLink& pLink) {
    const int slot = FindSlot(pLink);
    if (slot < 0) return false;
    RemoveSlot(slot);
    return true;
}

void FbxLinkList::RemoveSlot(int pSlot) {
    if (!mSpilled) {
        for (int i = pSlot + 1; i < mCount; ++i) mInline[i - 1] = mInline[i];
        --mCount;
        return;
    }
    Spill& s = *mSpill;
    const int slot = pSlot;
    const FbxConnectionLink link = s.mItems[slot];
    if (Index* index = s.mIndex) {
        const int at = index->Probe(KeyOf(link), link.mIndex);
        Index::Entry& entry = index->mTable[at];
        if (static_cast<int>(entry.mSlot) != slot) {
            // A later repeat of the link goes; the first stays.
        } else {
            // The link's next occurrence, if it repeats, becomes the first.
            int next = -1;
            if (entry.mRepeated)
                for (int later = slot + 1; later < s.mItems.GetCount(); ++later)
                    if (Live(later) && s.mItems[later] == link) {
                        next = later;
                        break;
                    }
            if (next >= 0)
                entry.mSlot = static_cast<uint32_t>(next);
            else
                index->Erase(at);
        }
        for (int i = index->mClasses.GetCount() - 1; i >= 0; --i) {
            FbxArray<int>& slots = index->mClasses[i].mSlots;
            if (!slots.IsEmpty() && slots.GetLast() == slot)
                slots.RemoveLast();
            else if (std::binary_search(slots.begin(), slots.end(), slot))
                index->mClasses.RemoveAt(i);  // made again when next asked for
        }
    }
    s.mItems[slot].mStore = nullptr;
    --mCount;
    ++s.mGaps;
    DropGaps();
}

void FbxLinkList::RemoveLast() {
    if (mCount > 0) RemoveSlot(mSpilled ? mSpill->mItems.GetCount() - 1 : mCount - 1);
}

void FbxLinkList::DropGaps() {
    if (mCount == 0) {
        // Empty again: back to the room in place.
        delete mSpill;
        mSpilled = false;
        return;
    }
    Spill& s = *mSpill;
    while (!Live(s.mItems.GetCount() - 1)) {
        s.mItems.RemoveLast();
        --s.mGaps;
    }
    while (!Live(s.mHead)) {
        ++s.mHead;
        --s.mGaps;
    }
    // Slots freed at the front are given back once they outnumber the links.
    if (s.mHead > kIndexedLength && s.mHead > mCount) Compact();
}

int FbxLinkList::CountOfClass(const FbxClassIdInfo* pClass) const {
    if (!mSpilled) {
        int count = 0;
        for (int i = 0; i < mCount; ++i) count += OfClass(mInline[i], pClass);
        return count;
    }
    const Spill& s = *mSpill;
    if (mCount < kIndexedLength) {
        int count = 0;
        for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
            if (Live(slot) && OfClass(s.mItems[slot], pClass)) ++count;
        return count;
    }
    if (!BuildIndex()->MayHold(pClass)) return 0;
    NthOfClass(pClass, -1);
    for (const Index::ClassSlots& cls : s.mIndex->mClasses)
        if (cls.mClass == pClass) return cls.mSlots.GetCount();
    return 0;
}

FbxObject* FbxLinkList::NthOfClass(const FbxClassIdInfo* pClass, int pIndex) const {
    if (!mSpilled) {
        if (pIndex < 0) return nullptr;
        for (int i = 0; i < mCount; ++i)
            if (OfClass(mInline[i], pClass) && pIndex-- == 0) return OwnerOf(mInline[i]);
        return nullptr;
    }
    const Spill& s = *mSpill;
    if (mCount < kIndexedLength) {
        if (pIndex < 0) return nullptr;
        for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
            if (Live(slot) && OfClass(s.mItems[slot], pClass) && pIndex-- == 0)
                return OwnerOf(s.mItems[slot]);
        return nullptr;
    }
    Index* index = BuildIndex();
    if (!index->MayHold(pClass)) return nullptr;
    const Index::ClassSlots* found = nullptr;
    for (const Index::ClassSlots& cls : index->mClasses)
        if (cls.mClass == pClass) found = &cls;
    if (!found) {
        Index::ClassSlots made{pClass, {}};
        for (int slot = s.mHead; slot < s.mItems.GetCount(); ++slot)
            if (Live(slot) && OfClass(s.mItems[slot], pClass)) made.mSlots.Add(slot);
        if (index->mClasses.GetCount() < kClassIndices) {
            index->mClasses.Add(std::move(made));
            found = &index->mClasses.GetLast();
        } else {
            index->mNextClass = (index->mNextClass + 1) % kClassIndices;
            index->mClasses[index->mNextClass] = std::move(made);
            found = &index->mClasses[index->mNextClass];
        }
    }
    return found->mSlots.IsValidIndex(pIndex) ? OwnerOf(s.mItems[found->mSlots[pIndex]]) : nullptr;
}

// ---------------------------------------------------------------- nodes

const FbxPropertyNodeExtras& FbxPropertyNode::Extras() const {
    static const FbxPropertyNodeExtras none;
    return mExtras ? *mExtras : none;
}

const FbxPropertyNodeLinks& FbxPropertyNode::Links() const {
    static const FbxPropertyNodeLinks none;
    return mLinks ? *mLinks : none;
}

FbxPropertyNode::FbxPropertyNode(const FbxPropertyNode& pShared)
    : mName(pShared.mName),
      mType(pShared.mType),
      mValue(FbxPropertyValue::Empty(pShared.mValue.Type())),
      mParent(pShared.mParent),
      mAlive(pShared.mAlive),
      mDeclared(pShared.mDeclared),
      mValueInherited(pShared.mValueInherited),
      mSharedChildren(!pShared.mChildren.IsEmpty()),
      mFlags(pShared.mFlags),
      mFlagsOverridden(pShared.mFlagsOverridden),
      mFlagsDeleted(pShared.mFlagsDeleted) {
    if (pShared.mExtras) {
        FbxPropertyNodeExtras& extras = Edit();
        extras.mLabel = pShared.mExtras->mLabel;
        extras.mHasLowerLimit = pShared.mExtras->mHasLowerLimit;
        extras.mHasUpperLimit = pShared.mExtras->mHasUpperLimit;
        extras.mLowerLimit = pShared.mExtras->mLowerLimit;
        extras.mUpperLimit = pShared.mExtras->mUpperLimit;
        extras.mEnumItems = pShared.mExtras->mEnumItems;
    }
}

namespace {
// Where a node's room starts: past the node, kept as aligned as the block.
constexpr size_t kNodeSpan = (sizeof(FbxPropertyNode) + 15) & ~size_t(15);
}  // namespace

FbxPropertyNode* FbxPropertyNode::NewOwnCopy(const FbxPropertyNode& pShared) {
    const EFbxType type = pShared.mValue.Type();
    const size_t room = FbxPropertyValue::IsPlain(type) ? FbxTypeSizeOf(type) : 0;
    if (room == 0) return new FbxPropertyNode(pShared);
    void* block = FbxMalloc(kNodeSpan + room);
    FbxPropertyNode* node;
    try {
        node = new (block) FbxPropertyNode(pShared);
    } catch (...) {
        FbxFree(block);
        throw;
    }
    node->mValueRoom = static_cast<uint8_t>(room);
    return node;
}

void FbxPropertyNode::MakeValue(EFbxType pType) {
    if (mValueRoom && pType == mValue.Type() && FbxTypeSizeOf(pType) <= mValueRoom) {
        mValue.PlaceIn(reinterpret_cast<char*>(this) + kNodeSpan);
        return;
    }
    mValue = FbxPropertyValue(pType);
}

// ---------------------------------------------------------------- class layouts

FbxClassLayout::FbxClassLayout(FbxPropertyStore* pShape, Recording&& pRecording)
    : mShape(pShape), mScript(std::move(pRecording.mSteps)), mGroups(std::move(pRecording.mGroups)) {
    for (Step& step : mScript)
        if (const FbxPropertyNode* node = mShape->Node(step.mIndex)) {
            step.mParent = node->mParent;
            step.mFlags = node->mFlags;
        }
    for (int i = 1; i < mShape->NodeCount(); ++i)
        if (const FbxPropertyNode* node = mShape->Node(i)) mNames.try_emplace(Key(node->mParent, node->mName.View()), i);
}

FbxClassLayout::~FbxClassLayout() {
    mNames.clear();
    delete mShape;
}

int FbxClassLayout::FindChild(int pParent, const char* pName) const {
    const auto found = mNames.find(Key(pParent, std::string_view(pName)));
    return found == mNames.end() ? -1 : found->second;
}

// ---------------------------------------------------------------- stores

void FbxPropertyStore::PrepareConstruction(const FbxClassLayout* pLayout, bool pArm) { tPending = {pArm, pArm ? pLayout : nullptr}; }

FbxPropertyStore::FbxPropertyStore(FbxObject* pOwner) : mOwner(pOwner), mId(Stores().Add(this)) {
    if (pOwner && tPending.mArmed) {
        mConstructing = true;
        mLayout = tPending.mLayout;
        tPending = {};
        if (mLayout) {
            mShared = mLayout->mShape->NodeCount();
            return;
        }
    }
    try {
        if (mConstructing) mRecording = new FbxClassLayout::Recording();
        AddNode(-1, "", FbxCompoundDT, "");
    } catch (...) {
        // No destructor runs: the number must not outlive the store.
        delete mRecording;
        for (FbxPropertyNode* node : mNodes) delete node;
        Stores().Remove(mId);
        throw;
    }
}

FbxPropertyStore::~FbxPropertyStore() {
    Stores().Remove(mId);
    DisconnectEverything();
    for (FbxPropertyNode* node : mNodes) delete node;
    for (const EditedNode& edited : mEdited) delete edited.mNode;
    delete mRecording;
    delete mBatchIndex;
}

void FbxPropertyStore::EditedNodes::InsertAt(int pAt, const EditedNode& pNode) {
    if (mCount == mCapacity) {
        auto* grown = static_cast<EditedNode*>(FbxMalloc(sizeof(EditedNode) * static_cast<size_t>(mCapacity) * 2));
        std::memcpy(grown, mItems, sizeof(EditedNode) * static_cast<size_t>(mCount));
        if (mItems != mInline) FbxFree(mItems);
        mItems = grown;
        mCapacity *= 2;
    }
    std::memmove(mItems + pAt + 1, mItems + pAt, sizeof(EditedNode) * static_cast<size_t>(mCount - pAt));
    mItems[pAt] = pNode;
    ++mCount;
}

FbxPropertyNode* FbxPropertyStore::OwnAt(int pIndex) const {
    if (pIndex >= mShared) return pIndex - mShared < mNodes.GetCount() ? mNodes[pIndex - mShared] : nullptr;
    // Few nodes of a laid-out object are its own: a short sorted list.
    int low = 0, high = mEdited.GetCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (mEdited[middle].mIndex < pIndex) low = middle + 1;
        else high = middle;
    }
    return low < mEdited.GetCount() && mEdited[low].mIndex == pIndex ? mEdited[low].mNode : nullptr;
}

const FbxPropertyNode* FbxPropertyStore::SharedOrOwnAt(int pIndex) const {
    const FbxPropertyNode* own = OwnAt(pIndex);
    return own ? own : SharedAt(pIndex);
}

FbxPropertyNode* FbxPropertyStore::Edit(int pIndex) {
    if (pIndex < 0 || pIndex >= NodeCount()) return nullptr;
    FbxPropertyNode* node = OwnAt(pIndex);
    if (!node) {
        const FbxPropertyNode* shared = SharedAt(pIndex);
        if (!shared->mAlive) return nullptr;
        node = FbxPropertyNode::NewOwnCopy(*shared);
        int at = mEdited.GetCount();
        while (at > 0 && mEdited[at - 1].mIndex > pIndex) --at;
        mEdited.InsertAt(at, {pIndex, node});
    }
    return node->mAlive ? node : nullptr;
}

const FbxPropertyNodeLinks* FbxPropertyStore::LinksAt(int pIndex) const {
    if (pIndex == 0) return &mRootLinks;
    // Only own nodes hold links.
    const FbxPropertyNode* node = OwnAt(pIndex);
    return node && node->mAlive ? node->mLinks : nullptr;
}

FbxPropertyNodeLinks* FbxPropertyStore::EditLinksAt(int pIndex) {
    if (pIndex == 0) return &mRootLinks;
    FbxPropertyNode* node = Edit(pIndex);
    return node ? &node->EditLinks() : nullptr;
}

const FbxArray<int>& FbxPropertyStore::Children(int pIndex) const {
    const FbxPropertyNode* node = Node(pIndex);
    return node->mSharedChildren ? SharedAt(pIndex)->mChildren : node->mChildren;
}

FbxArray<int>& FbxPropertyStore::EditChildren(int pIndex) {
    FbxPropertyNode* node = Edit(pIndex);
    if (node->mSharedChildren) {
        node->mChildren = SharedAt(pIndex)->mChildren;
        node->mSharedChildren = false;
    }
    return node->mChildren;
}

void FbxPropertyStore::Unshare() {
    FbxArray<FbxPropertyNode*> nodes;
    nodes.Reserve(NodeCount());
    for (int i = 0; i < mShared; ++i) {
        FbxPropertyNode* own = OwnAt(i);
        if (own) {
            if (own->mSharedChildren) {
                own->mChildren = SharedAt(i)->mChildren;
                own->mSharedChildren = false;
            }
            nodes.Add(own);
            continue;
        }
        const FbxPropertyNode* shared = SharedAt(i);
        auto* copy = new FbxPropertyNode(*shared);
        copy->mValue = shared->mValue;
        copy->mChildren = shared->mChildren;
        copy->mSharedChildren = false;
        nodes.Add(copy);
    }
    for (FbxPropertyNode* node : mNodes) nodes.Add(node);
    std::swap(mNodes, nodes);
    mEdited.Clear();
    mLayout = nullptr;
    mShared = 0;
}

int FbxPropertyStore::AddNode(int pParent, const char* pName, const FbxDataType& pType, const char* pLabel) {
    if (pParent >= 0 && !Node(pParent)) return -1;
    const int index = mShared + mNodes.Add(new FbxPropertyNode(pParent, pName ? pName : "", pType, pLabel ? pLabel : ""));
    if (pParent >= 0) EditChildren(pParent).Add(index);
    if (mBatchIndex) mBatchIndex->try_emplace(BatchKey(pParent, pName ? pName : ""), index);
    return index;
}

void FbxPropertyStore::RemoveNode(int pIndex) {
    FbxPropertyNode* node = Edit(pIndex);
    if (!node) return;
    while (!Children(pIndex).IsEmpty()) RemoveNode(Children(pIndex).GetLast());
    DisconnectAll(pIndex);
    if (Node(node->mParent)) EditChildren(node->mParent).RemoveIt(pIndex);
    node->mAlive = false;
    if (mBatchIndex) {
        // Another child of the same name may stand in for the one gone.
        mBatchIndex->erase(BatchKey(node->mParent, node->mName.Buffer()));
        const int other = ScanChildren(node->mParent, node->mName.Buffer(), true);
        if (other >= 0) mBatchIndex->emplace(BatchKey(node->mParent, node->mName.Buffer()), other);
    }
    // Keep the slot, so that values naming it read invalid; drop the payload.
    node->mValue.Release();
    delete node->mExtras;
    node->mExtras = nullptr;
    delete node->mLinks;
    node->mLinks = nullptr;
}

void FbxPropertyStore::DisconnectAll(int pIndex) {
    if (pIndex < 0 || pIndex >= NodeCount()) return;
    const FbxPropertyNode* node = OwnAt(pIndex);
    FbxPropertyNodeLinks* found = pIndex == 0 ? &mRootLinks : node ? node->mLinks : nullptr;
    if (!found) return;
    FbxPropertyNodeLinks& links = *found;
    using L = FbxPropertyNodeLinks;
    for (FbxLinkList* list : {links.Find(L::eSrcObjects), links.Find(L::eSrcProperties)})
        while (list && !list->IsEmpty()) DropLast(*list, [&](const FbxConnectionLink& src) { Disconnect(src.mStore, src.mIndex, this, pIndex); });
    for (FbxLinkList* list : {links.Find(L::eDstObjects), links.Find(L::eDstProperties)})
        while (list && !list->IsEmpty()) DropLast(*list, [&](const FbxConnectionLink& dst) { Disconnect(this, pIndex, dst.mStore, dst.mIndex); });
}

void FbxPropertyStore::DropLast(FbxLinkList& pLinks, const std::function<void(const FbxConnectionLink&)>& pDisconnect) {
    const int count = pLinks.GetCount();
    const FbxConnectionLink last = pLinks.GetLast();  // a copy: disconnecting erases it
    pDisconnect(last);
    // A link whose other end no longer knows it still goes, so loops over a list end.
    if (pLinks.GetCount() == count) pLinks.RemoveLast();
}

void FbxPropertyStore::DisconnectEverything() {
    // Only the root and own nodes hold links.
    DisconnectAll(0);
    for (int i = 0; i < mEdited.GetCount(); ++i) DisconnectAll(mEdited[i].mIndex);
    for (int i = 0; i < mNodes.GetCount(); ++i) DisconnectAll(mShared + i);
}

// ---------------------------------------------------------------- declarations

int FbxPropertyStore::DeclareAnew(int pParent, const char* pName, const FbxDataType& pType, uint32_t pFlags) {
    const char* name = pName ? pName : "";
    if (mLayout && mConstructing) {
        // Declare found no step passing the very same name text and type:
        // the next step's node may still be the one.
        if (mLayout->mScript.IsValidIndex(mCursor)) {
            const FbxClassLayout::Step& step = mLayout->mScript[mCursor];
            const int index = step.mIndex;
            const FbxPropertyNode* node = SharedAt(index);
            const uint32_t flags = FbxPropertyFlags::eStatic | pFlags;
            if (node->mAlive && node->mParent == pParent && (node->mFlags & flags) == flags &&
                node->mName.Compare(name) == 0 && node->mType == pType) {
                ++mCursor;
                return index;
            }
        }
        // A constructor that declares otherwise makes its object's own nodes.
        Unshare();
    }
    // A class may declare again what its base declared; the name stays one property.
    int index = FindChild(pParent, name, true);
    if (index < 0) index = AddNode(pParent, name, pType, "");
    FbxPropertyNode* node = Edit(index);
    if (!node) return -1;
    node->mDeclared = true;
    node->mValueInherited = true;
    node->mFlags |= FbxPropertyFlags::eStatic | pFlags;
    if (mRecording) mRecording->mSteps.Add({index, name, &pType});
    return index;
}

void FbxPropertyStore::JoinClass(FbxPropertyStore* pRoot, FbxPropertyStore** pMadeRoot, FbxClassLayout** pMadeLayout) {
    *pMadeRoot = nullptr;
    *pMadeLayout = nullptr;
    mConstructing = false;
    if (mClassRoot) return;
    if (!pRoot) {
        pRoot = *pMadeRoot = CloneDeclared();
        if (mRecording) {
            // The layout's nodes are what a later object shows before it
            // sets anything: declared values inherited from the template.
            FbxPropertyStore* shape = CloneDeclared();
            for (FbxPropertyNode* node : shape->mNodes) node->mValueInherited = node->mDeclared;
            *pMadeLayout = new FbxClassLayout(shape, std::move(*mRecording));
        }
    }
    delete mRecording;
    mRecording = nullptr;
    mClassRoot = pRoot;
    ShareInheritedValues();
}

// ---------------------------------------------------------------- member groups

bool FbxPropertyStore::AdoptMembers(const void* pKey, void* pObject) {
    if (!mLayout || !IgnoresAllWrites()) return false;
    for (const FbxClassLayout::MemberGroup& group : mLayout->mGroups) {
        if (group.mKey != pKey || group.mBegin != mCursor) continue;
        char* object = static_cast<char*>(pObject);
        for (const FbxClassLayout::MemberGroup::Member& member : group.mMembers)
            *reinterpret_cast<FbxProperty*>(object + member.mOffset) = FbxProperty(this, member.mIndex);
        mCursor = group.mEnd;
        return true;
    }
    return false;
}

void FbxPropertyStore::BeginMembers(const void* pKey, const void* pObject, size_t pSize) {
    if (!mRecording || mRecording->mOpenGroup >= 0) return;
    const int at = mRecording->mSteps.GetCount();
    mRecording->mOpenGroup = mRecording->mGroups.Add({pKey, at, at, {}});
    mRecording->mObject = static_cast<const char*>(pObject);
    mRecording->mObjectSize = pSize;
}

void FbxPropertyStore::EndMembers() {
    if (!mRecording || mRecording->mOpenGroup < 0) return;
    mRecording->mGroups[mRecording->mOpenGroup].mEnd = mRecording->mSteps.GetCount();
    mRecording->mOpenGroup = -1;
}

void FbxPropertyStore::NoteMember(const void* pMember, int pIndex) {
    if (!mRecording || mRecording->mOpenGroup < 0) return;
    const char* member = static_cast<const char*>(pMember);
    const char* object = mRecording->mObject;
    // Only members of the object itself (not values the constructor keeps aside).
    if (member < object || member + sizeof(FbxProperty) > object + mRecording->mObjectSize) return;
    mRecording->mGroups[mRecording->mOpenGroup].mMembers.Add({static_cast<uint32_t>(member - object), pIndex});
}

void FbxPropertyStore::KeepDeclaringMembers() {
    if (mRecording && mRecording->mOpenGroup >= 0) mRecording->mGroups[mRecording->mOpenGroup].mKey = nullptr;
}

// ---------------------------------------------------------------- look-ups

std::string FbxPropertyStore::BatchKey(int pParent, const char* pName) {
    std::string key(reinterpret_cast<const char*>(&pParent), sizeof pParent);
    return key.append(pName);
}

// Batches only nest: look-ups are indexed whenever a list is long.
void FbxPropertyStore::BeginBatch() { ++mBatchDepth; }

void FbxPropertyStore::EndBatch() {
    if (mBatchDepth > 0) --mBatchDepth;
}

void FbxPropertyStore::BuildNameIndex() const {
    mBatchIndex = new std::unordered_map<std::string, int>();
    for (int i = 1; i < NodeCount(); ++i)
        if (const FbxPropertyNode* node = Node(i)) mBatchIndex->try_emplace(BatchKey(node->mParent, node->mName.Buffer()), i);
}

int FbxPropertyStore::FindChild(int pParent, const char* pName, bool pCaseSensitive) const {
    const FbxPropertyNode* parent = Node(pParent);
    if (!parent || !pName) return -1;
    if (!pCaseSensitive) return ScanChildren(pParent, pName, false);
    const FbxArray<int>& children = Children(pParent);
    int candidates = children.GetCount();
    if (pParent < mShared) {
        // Children the class lays out are found through its index; they
        // come before any child the object added, and cannot go.
        const int found = mLayout->FindChild(pParent, pName);
        if (found >= 0 && Node(found)) return found;
        if (IsShared(pParent) || parent->mSharedChildren) return -1;
        candidates = 0;
        for (int child : children) candidates += child >= mShared;
        if (candidates == 0) return -1;
    }
    if (candidates < kIndexedChildren && !mBatchIndex) {
        for (int child : children)
            if (child >= mShared || pParent >= mShared)
                if (Node(child)->mName.Compare(pName) == 0) return child;
        return -1;
    }
    // Long lists: the first child of each name under each parent, kept up
    // to date as nodes come and go once made.
    if (!mBatchIndex) BuildNameIndex();
    const auto found = mBatchIndex->find(BatchKey(pParent, pName));
    return found == mBatchIndex->end() ? -1 : found->second;
}

int FbxPropertyStore::ScanChildren(int pParent, const char* pName, bool pCaseSensitive) const {
    const FbxPropertyNode* parent = Node(pParent);
    if (!parent || !pName) return -1;
    for (int child : Children(pParent)) {
        const FbxString& name = Node(child)->mName;
        if (pCaseSensitive ? name.Compare(pName) == 0 : name.CompareNoCase(pName) == 0) return child;
    }
    return -1;
}

int FbxPropertyStore::NextInTree(int pIndex) const {
    const FbxPropertyNode* node = Node(pIndex);
    if (!node) return -1;
    // Each node on the way is looked up once.
    const auto childrenOf = [this](int pAt, const FbxPropertyNode* pNode) -> const FbxArray<int>& {
        return pNode->mSharedChildren ? SharedAt(pAt)->mChildren : pNode->mChildren;
    };
    if (const FbxArray<int>& children = childrenOf(pIndex, node); !children.IsEmpty()) return children[0];
    // Up until a parent has a later child.
    for (int at = pIndex; at >= 0;) {
        const int parentIndex = node->mParent;
        const FbxPropertyNode* parent = Node(parentIndex);
        if (!parent) return -1;
        const FbxArray<int>& siblings = childrenOf(parentIndex, parent);
        // Children are listed in creation order, which is the order of their
        // indices: the node is found by halving.
        const auto next = std::upper_bound(siblings.begin(), siblings.end(), at);
        if (next != siblings.end()) return *next;
        at = parentIndex;
        node = parent;
    }
    return -1;
}

bool FbxPropertyStore::HasPropertySources() const {
    // Only own nodes hold links.
    const auto hasSources = [](const FbxPropertyNode* pNode) {
        return pNode->mAlive && pNode->mLinks &&
               (!pNode->mLinks->SrcObjects().IsEmpty() || !pNode->mLinks->SrcProperties().IsEmpty());
    };
    for (const EditedNode& edited : mEdited)
        if (edited.mIndex > 0 && hasSources(edited.mNode)) return true;
    for (int i = 0; i < mNodes.GetCount(); ++i)
        if (mShared + i > 0 && hasSources(mNodes[i])) return true;
    return false;
}

// ---------------------------------------------------------------- templates

int FbxPropertyStore::ClassRootIndex(int pIndex, const FbxPropertyNode* pNode) const {
    const FbxPropertyNode* node = pNode;
    if (!mClassRoot || !node || !node->mDeclared) return -1;
    // A laid-out node sits at its own index in the template, made from the same object.
    if (pIndex < mShared) return pIndex;
    // Objects of a class declare their members in one order, so the template
    // node normally sits at the same index.
    const FbxPropertyNode* same = mClassRoot->Node(pIndex);
    if (same && same->mParent == node->mParent && same->mName == node->mName) return pIndex;
    const int parent = node->mParent == 0 ? 0 : ClassRootIndex(node->mParent);
    return parent < 0 ? -1 : mClassRoot->FindChild(parent, node->mName.Buffer(), true);
}

FbxPropertyStore* FbxPropertyStore::CloneDeclared() const {
    auto* clone = new FbxPropertyStore(nullptr);
    for (int i = 1; i < NodeCount(); ++i) {
        const FbxPropertyNode* own = OwnAt(i);
        const FbxPropertyNode& from = own ? *own : *SharedAt(i);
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
            if (FbxPropertyNode* parent = clone->Edit(copy->mParent)) parent->mChildren.Add(i);
    }
    return clone;
}

void FbxPropertyStore::ShareInheritedValues() {
    // Only own nodes hold values.
    const auto share = [this](int pIndex, FbxPropertyNode* pNode) {
        if (pIndex > 0 && pNode->mAlive && pNode->mDeclared && pNode->mValueInherited && ClassRootIndex(pIndex) >= 0)
            pNode->mValue.Release();
    };
    for (const EditedNode& edited : mEdited) share(edited.mIndex, edited.mNode);
    for (int i = 0; i < mNodes.GetCount(); ++i) share(mShared + i, mNodes[i]);
}

// ---------------------------------------------------------------- connections

namespace {
// An object connects through its root node; any other node is a property.
bool IsObjectEnd(const FbxPropertyStore* pStore, int pIndex) { return pIndex == 0 && pStore->Owner(); }
}  // namespace

void FbxPropertyStore::Connect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst, int pType,
                               bool pRepeat) {
    FbxPropertyNodeLinks* src = pSrcStore->EditLinksAt(pSrc);
    FbxPropertyNodeLinks* dst = src ? pDstStore->EditLinksAt(pDst) : nullptr;
    if (!src || !dst) return;
    const FbxConnectionLink toSrc{pSrcStore, pSrc, pType}, toDst{pDstStore, pDst, pType};
    using L = FbxPropertyNodeLinks;
    auto& dstSide = dst->Edit(IsObjectEnd(pSrcStore, pSrc) ? L::eSrcObjects : L::eSrcProperties);
    auto& srcSide = src->Edit(IsObjectEnd(pDstStore, pDst) ? L::eDstObjects : L::eDstProperties);
    if (pRepeat) {
        dstSide.Add(toSrc);
        srcSide.Add(toDst);
    } else {
        dstSide.AddIfAbsent(toSrc);
        srcSide.AddIfAbsent(toDst);
    }
    FbxNoteKitChange();
}

bool FbxPropertyStore::Disconnect(FbxPropertyStore* pSrcStore, int pSrc, FbxPropertyStore* pDstStore, int pDst) {
    // Only the root and own nodes hold links.
    if (pSrc < 0 || pDst < 0) return false;
    auto* src = const_cast<FbxPropertyNodeLinks*>(pSrcStore->LinksAt(pSrc));
    auto* dst = const_cast<FbxPropertyNodeLinks*>(pDstStore->LinksAt(pDst));
    if (!src || !dst) return false;
    const FbxConnectionLink toSrc{pSrcStore, pSrc, 0}, toDst{pDstStore, pDst, 0};
    using L = FbxPropertyNodeLinks;
    FbxLinkList* dstSide = dst->Find(IsObjectEnd(pSrcStore, pSrc) ? L::eSrcObjects : L::eSrcProperties);
    FbxLinkList* srcSide = src->Find(IsObjectEnd(pDstStore, pDst) ? L::eDstObjects : L::eDstProperties);
    // Both sides lose the link, whichever of them held it.
    const bool removedAtSource = srcSide && srcSide->Remove(toDst);
    const bool removedAtDestination = dstSide && dstSide->Remove(toSrc);
    const bool removed = removedAtSource || removedAtDestination;
    if (removed) FbxNoteKitChange();
    return removed;
}

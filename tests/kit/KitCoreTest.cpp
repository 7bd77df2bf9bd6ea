// The kit core: allocator routing, strings, objects in their manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "kit/fbxkit.h"

namespace {

// These tests check the kit's foundations: where its memory comes from, how the manager owns
// objects, and how strings, status values, class ids and emitters behave. The fixture routes the
// kit's allocations through a malloc and free pair that keeps the address of each block still held
// in one shared set. A test then asks whether an object or array starts at a recorded address, and
// whether the set is empty once the manager has been destroyed. The remaining tests need no
// fixture and use the kit as it stands.
std::set<void*> gLive;
void* CountingMalloc(size_t n) {
    void* p = std::malloc(n);
    gLive.insert(p);
    return p;
}
// Erasing an address the set does not hold does nothing, so a release without a recorded
// allocation passes through unnoticed; the tests see only blocks that stay behind.
void CountingFree(void* p) {
    gLive.erase(p);
    std::free(p);
}

struct CountingAllocator : ::testing::Test {
    void SetUp() override {
        // Clearing before the handlers go in makes each test start from zero, even if an earlier
        // one left entries behind.
        gLive.clear();
        FbxInstallAllocateHandler(&CountingMalloc);
        FbxInstallReleaseHandler(&CountingFree);
    }
    void TearDown() override {
        // A test body's locals are destroyed before TearDown runs, so their arrays are still
        // released through CountingFree.
        FbxInstallAllocateHandler(nullptr);
        FbxInstallReleaseHandler(nullptr);
    }
};

TEST_F(CountingAllocator, ObjectsAreBlocksOfTheKitAllocatorAtTheirOwnAddress) {
    FbxManager* manager = FbxManager::Create();
    EXPECT_TRUE(gLive.count(manager));
    FbxObject* object = FbxObject::Create(manager, "o");
    EXPECT_TRUE(gLive.count(object));
    // The object's root emitter lies one table pointer into the object.
    EXPECT_EQ(reinterpret_cast<char*>(static_cast<FbxEmitter*>(object)) - reinterpret_cast<char*>(object), 8);
    // A dynamic_cast to void* gives the start of the complete object, which must be the very
    // address the allocator returned; otherwise the lookups in gLive would miss.
    EXPECT_EQ(dynamic_cast<void*>(object), static_cast<void*>(object));
    object->Destroy();
    // Only the pointer's value is used as a key here; the object itself is gone.
    EXPECT_FALSE(gLive.count(object));
    manager->Destroy();
    EXPECT_TRUE(gLive.empty());
}

TEST_F(CountingAllocator, ManagerDestroysWhatItOwns) {
    FbxManager* manager = FbxManager::Create();
    FbxObject* a = FbxObject::Create(manager, "a");
    // Creating b inside a registers it with the manager as well and connects it as a source of a.
    FbxObject* b = FbxObject::Create(a, "b");
    FbxObject::Create(manager, "c");
    EXPECT_EQ(manager->GetObjectCount(), 3);
    EXPECT_EQ(manager->GetObject(0), a);
    EXPECT_EQ(manager->GetObject(1), b);
    EXPECT_EQ(a->GetSrcObject(0), b);
    EXPECT_EQ(b->GetDstObject(0), a);
    b->Destroy();
    EXPECT_EQ(a->GetSrcObjectCount(), 0);
    // Of the three objects a and c remain; they are never destroyed by hand, so the empty set at
    // the end shows that the manager released them.
    EXPECT_EQ(manager->GetObjectCount(), 2);
    manager->Destroy();
    EXPECT_TRUE(gLive.empty());
}

// Growing without filling keeps the items there, takes its room from the
// kit allocator, and shrinks as a plain resize does; large blocks too.
TEST_F(CountingAllocator, ArraysGrowWithoutFillingKeepTheirItems) {
    // The second size is 3 * 2^20 = 3145728 items, which takes the array through a large block as
    // well as a small one.
    for (int grown : {5, 3 << 20}) {
        FbxArray<int> items;
        for (int i = 0; i < 3; ++i) items.Add(i * 10);
        items.ResizeUninitialized(grown);
        ASSERT_EQ(items.GetCount(), grown);
        EXPECT_TRUE(gLive.count(items.GetArray()));
        EXPECT_EQ(items[0], 0);
        EXPECT_EQ(items[2], 20);
        // Items from index 3 on have no defined value after the growth, so they are written before
        // any of them is read.
        for (int i = 3; i < grown; ++i) items[i] = i;
        EXPECT_EQ(items[grown - 1], grown - 1);
        items.ResizeUninitialized(2);
        EXPECT_EQ(items.GetCount(), 2);
        EXPECT_EQ(items[1], 10);
        // A negative count empties the array instead of failing.
        items.ResizeUninitialized(-1);
        EXPECT_TRUE(items.IsEmpty());
    }
    FbxArray<FbxVector4> points;
    points.Add(FbxVector4(1, 2, 3, 4));
    points.ResizeUninitialized(2);
    // The item was grown without being built, so it is assigned before it is read.
    points[1] = FbxVector4(5, 6, 7, 8);
    EXPECT_EQ(points[0][3], 4.0);
    EXPECT_EQ(points[1][0], 5.0);
    // A plain resize still builds its new items.
    points.Resize(3);
    // The fourth component of a default vector is 1, so reading 1 here shows that the constructor
    // ran.
    EXPECT_EQ(points[2][3], 1.0);
}

TEST(KitCore, ContainerWithoutObjectGivesNull) {
    // The casts choose the overload; a bare nullptr would fit both the object and the manager
    // form.
    EXPECT_EQ(FbxObject::Create(static_cast<FbxObject*>(nullptr), "x"), nullptr);
    EXPECT_EQ(FbxObject::Create(static_cast<FbxManager*>(nullptr), "x"), nullptr);
}

TEST(KitCore, ClassTags) {
    EXPECT_TRUE(FbxObject::ClassId.Is(FbxObject::ClassId));
    // FbxObject is the root of the class tree, so its parent is an invalid id rather than itself.
    EXPECT_FALSE(FbxObject::ClassId.GetParent().IsValid());
    EXPECT_EQ(FbxClassId::FindByName("FbxObject"), FbxObject::ClassId);
    EXPECT_FALSE(FbxClassId::FindByName("NoSuchClass").IsValid());
}

TEST(KitCore, StringFormattingIsNeverCut) {
    std::string longText(5000, 'x');
    FbxString s = FbxString::Format("%s-%d", longText.c_str(), 42);
    // 5000 characters plus the three of "-42" make 5003.
    EXPECT_EQ(s.GetLen(), 5003u);
    EXPECT_EQ(s.Right(3), "-42");
    FbxString t("a.b.c");
    // The replacement contains the text searched for, so the replaced part must not be scanned
    // again, or the loop would never end.
    EXPECT_TRUE(t.ReplaceAll(".", ".."));
    EXPECT_EQ(t, "a..b..c");
    EXPECT_EQ(FbxString("  pad ").Trim(), "pad");
    EXPECT_EQ(FbxString("AbC").CompareNoCase("aBc"), 0);
    EXPECT_EQ(FbxString("abc").Mid(5), "");
}

TEST(KitCore, StatusCodesAndTexts) {
    struct Case {
        int code;
        int expectCode;
        const char* text;
    };
    const Case cases[] = {{0, 0, ""}, {1, 1, "Unknown error"}, {2, 2, "Insufficient memory"}, {3, 3, "Invalid parameter"},
                          {4, 4, "Index out of range"}, {5, 5, "Invalid password"}, {6, 6, "Unsupported file version"},
                          {7, 7, "Invalid file"}, {8, 8, "Malformed scene"}, {9, 0, ""}, {-1, 0, ""}};
    for (const auto& c : cases) {
        FbxStatus status;
        // A failure with its own text is set first, so each case also proves that the next SetCode
        // replaces both the old code and the old text.
        status.SetCode(FbxStatus::eFailure, "earlier");
        status.SetCode(c.code);
        // Codes outside the known range, here 9 and -1, read back as 0.
        EXPECT_EQ(status.GetCode(), c.expectCode) << c.code;
        EXPECT_STREQ(status.GetErrorString(), c.text) << c.code;
    }
    FbxStatus formatted;
    formatted.SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", "a.fbx");
    EXPECT_STREQ(formatted.GetErrorString(), "File is corrupted a.fbx");
    EXPECT_TRUE(formatted.Error());
    // The two statuses carry different texts, so equality goes by the code alone.
    EXPECT_EQ(formatted, FbxStatus(FbxStatus::eInvalidFile));
}

TEST(KitCore, EmitterCallsListenersInOrder) {
    FbxEmitter emitter;
    std::vector<int> calls;
    // The handler captures nothing and reaches the vector through the user pointer, so the same
    // function and pointer can be named again to remove it.
    auto handler = [](void* user, int id, const void*) { static_cast<std::vector<int>*>(user)->push_back(id); };
    emitter.AddListener(1, handler, &calls);
    emitter.AddListener(2, handler, &calls);
    emitter.Emit(2, nullptr);
    emitter.Emit(1, nullptr);
    emitter.RemoveListener(1, handler, &calls);
    emitter.Emit(1, nullptr);
    // The ids follow the order of the Emit calls, not that of registration, and the last Emit(1)
    // finds no listener left.
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

}  // namespace

// "Properties60" entries of every value type, with flags, limits,
// enumeration items and chunked blobs, read onto a node.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "Fbx6Fixture.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/scene/FbxNode.h"

namespace {

using fixture6::StartProperty;
using Flags = FbxPropertyFlags;

// Writes property entries onto one node, imports the file and checks what the node then holds. A
// row gives the name, type and flags, a callback that writes the values, and a check.
// ImportNodeWith turns the rows into one file in the order given, and Find fetches each property
// from the imported scene. The table lists a compound parent ahead of its child, since a child
// whose parent is not there becomes a plain property named by the whole path. The value rows and
// the blob cases run through both the ASCII and the binary form.
struct Entry {
    const char* mName;
    const char* mType;
    const char* mFlags;
    std::function<void(FbxFieldContainer&)> mValues;
    // What the node then holds: checked on the found property (or its
    // absence when null).
    std::function<void(const FbxProperty&)> mCheck;
};

// The scene comes back even when the import fails, because the check inside only records a
// failure. It is created with the session's manager, so pSession must outlive it. Callers that
// need the status pass pResult.
FbxScene* ImportNodeWith(readertest::KitSession& pSession, const std::vector<Entry>& pEntries,
                         const readertest::FileForm& pForm, readertest::KitSession::Result* pResult = nullptr) {
    const auto path = readertest::TempDir() / "properties.fbx";
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Model"});
        readertest::StartBlockField(c, "Objects");
        fixture6::Object(c, "Model", "Model::Holder", "Null", [&](FbxFieldContainer& b) {
            fixture6::Properties(b, [&](FbxFieldContainer& p) {
                for (const Entry& entry : pEntries) {
                    StartProperty(p, entry.mName, entry.mType, entry.mFlags);
                    // A "Compound" row has no values and leaves this function empty; calling an
                    // empty std::function would throw.
                    if (entry.mValues) entry.mValues(p);
                    p.FinishField();
                }
            });
        });
        readertest::EndBlockField(c);
        fixture6::Connections(c, {{"OO", "Model::Holder", "Model::Scene"}});
    });
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    if (pResult) *pResult = result;
    // This holds for broken blobs too: the import counts as done while the status carries an error
    // code.
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// The "|" makes the name a path, so "Parent|Child" leads to Child below Parent. A missing holder
// gives an invalid property instead of a null dereference.
FbxProperty Find(FbxScene* pScene, const char* pName) {
    FbxObject* holder = fixture6::Member(pScene, "Holder");
    return holder ? holder->RootProperty.FindDescendantByPath(pName, true, "|") : FbxProperty();
}

const std::vector<Entry>& ValueTable() {
    static const std::vector<Entry> entries = {
        {"Int", "int", "U", [](auto& p) { p.PutInt(5), p.PutInt(-2), p.PutInt(9); },
         [](const FbxProperty& q) {
             // The three integers are the value, the lower limit and the upper limit, in that
             // order: 5 within -2 to 9.
             EXPECT_EQ(q.Get<int>(), 5);
             EXPECT_EQ(q.GetLowerLimit(), -2);
             EXPECT_EQ(q.GetUpperLimit(), 9);
             EXPECT_TRUE(q.GetFlag(Flags::eUserDefined));
             // Set because the import created this property; the node's own "Lcl Translation"
             // further down stays without it.
             EXPECT_TRUE(q.GetFlag(Flags::eImported));
         }},
        // The writer leaves the limits out for user properties that are not
        // animatable: no limits are made up.
        {"IntNoLimits", "int", "U", [](auto& p) { p.PutInt(7); },
         [](const FbxProperty& q) {
             EXPECT_EQ(q.Get<int>(), 7);
             EXPECT_FALSE(q.HasLowerLimit());
             EXPECT_FALSE(q.HasUpperLimit());
         }},
        {"Number", "double", "AU", [](auto& p) { p.PutDouble(2.5), p.PutDouble(0.5), p.PutDouble(4.5); },
         [](const FbxProperty& q) {
             EXPECT_EQ(q.Get<double>(), 2.5);
             EXPECT_EQ(q.GetLowerLimit(), 0.5);
             EXPECT_EQ(q.GetUpperLimit(), 4.5);
             EXPECT_TRUE(q.GetFlag(Flags::eAnimatable));
         }},
        {"Switch", "bool", "+", [](auto& p) { p.PutInt(1); },
         [](const FbxProperty& q) {
             EXPECT_TRUE(q.Get<bool>());
             EXPECT_TRUE(q.GetFlag(Flags::eAnimated));
             // "+" and "A" are separate flags: a property can be marked animated without being
             // marked animatable.
             EXPECT_FALSE(q.GetFlag(Flags::eAnimatable));
         }},
        {"Small", "float", "H", [](auto& p) { p.PutFloat(1.25f); },
         [](const FbxProperty& q) {
             EXPECT_EQ(q.Get<float>(), 1.25f);
             EXPECT_TRUE(q.GetFlag(Flags::eHidden));
         }},
        {"Vector", "Vector3D", "AU+H", [](auto& p) { p.PutDouble(1), p.PutDouble(2), p.PutDouble(3); },
         [](const FbxProperty& q) {
             const FbxDouble3 v = q.Get<FbxDouble3>();
             EXPECT_EQ(v[0], 1);
             EXPECT_EQ(v[1], 2);
             EXPECT_EQ(v[2], 3);
             // Each character of "AU+H" sets its own flag, so all four must be present together.
             for (auto flag : {Flags::eAnimatable, Flags::eUserDefined, Flags::eAnimated, Flags::eHidden})
                 EXPECT_TRUE(q.GetFlag(flag));
         }},
        {"Choice", "enum", "U", [](auto& p) { p.PutInt(1), p.PutString("red~green~blue"); },
         [](const FbxProperty& q) {
             // Two "~" separate three items. The check is fatal because the lookups below need the
             // indexes 0 to 2 to exist.
             ASSERT_EQ(q.GetEnumCount(), 3);
             EXPECT_STREQ(q.GetEnumValue(0), "red");
             EXPECT_STREQ(q.GetEnumValue(2), "blue");
             // The value is an index into the items, so 1 stands for "green".
             EXPECT_EQ(q.Get<int>(), 1);
         }},
        {"Text", "KString", "", [](auto& p) { p.PutString("some text"); },
         [](const FbxProperty& q) { EXPECT_EQ(std::string(q.Get<FbxString>().Buffer()), "some text"); }},
        {"When", "KTime", "", [](auto& p) { p.PutTime(FbxTime(46186158000)); },
         [](const FbxProperty& q) { EXPECT_EQ(q.Get<FbxTime>().Get(), 46186158000); }},
        {"Big", "ULongLong", "", [](auto& p) { p.PutULong(1ull << 40); },
         [](const FbxProperty& q) { EXPECT_EQ(q.Get<FbxULongLong>(), 1ull << 40); }},
        // A property the node has keeps its own type; the value updates it.
        {"Lcl Translation", "Lcl Translation", "A", [](auto& p) { p.PutDouble(4), p.PutDouble(5), p.PutDouble(6); },
         [](const FbxProperty& q) {
             EXPECT_EQ(q.Get<FbxDouble3>()[1], 5);
             EXPECT_FALSE(q.GetFlag(Flags::eImported));
         }},
        // Entries flagged for the node's attribute are passed over for a
        // node read without one.
        {"AttributeOnly", "double", "N", [](auto& p) { p.PutDouble(1); },
         [](const FbxProperty& q) { EXPECT_FALSE(q.IsValid()); }},
        {"Unknown", "no such type", "", [](auto& p) { p.PutInt(1); },
         [](const FbxProperty& q) { EXPECT_FALSE(q.IsValid()); }},
        {"Parent", "Compound", "", {}, [](const FbxProperty& q) { EXPECT_TRUE(q.IsValid()); }},
        {"Parent|Child", "int", "", [](auto& p) { p.PutInt(3); },
         [](const FbxProperty& q) {
             ASSERT_TRUE(q.IsValid());
             // The name is only the last part of the path; the parent is not repeated in it.
             EXPECT_STREQ(q.GetName(), "Child");
             EXPECT_EQ(q.Get<int>(), 3);
         }},
        // Without its parent, a compound name is one property.
        {"Nobody|Child", "int", "", [](auto& p) { p.PutInt(4); },
         [](const FbxProperty& q) {
             ASSERT_TRUE(q.IsValid());
             // No "Nobody" entry was written, so the "|" stays an ordinary character of the name.
             EXPECT_STREQ(q.GetName(), "Nobody|Child");
         }},
    };
    return entries;
}

TEST(Fbx6Properties, EveryValueTypeWithItsFlagsAndLimits) {
    for (const auto& form : {fixture6::kAscii, fixture6::kBinary}) {
        SCOPED_TRACE(form.mBinary ? "binary" : "ascii");
        readertest::KitSession session;
        FbxScene* scene = ImportNodeWith(session, ValueTable(), form);
        for (const Entry& entry : ValueTable()) {
            SCOPED_TRACE(entry.mName);
            FbxProperty property = Find(scene, entry.mName);
            // Find would split this name at "|" and look for a parent that does not exist, so the
            // property is fetched by its whole name.
            if (std::strcmp(entry.mName, "Nobody|Child") == 0) {
                FbxObject* holder = fixture6::Member(scene, "Holder");
                property = holder->FindProperty("Nobody|Child");
            }
            entry.mCheck(property);
        }
    }
}

// ---- blobs

struct BlobCase {
    const char* mName;
    // The byte count written ahead of the chunks; it may differ from what the chunks add up to.
    int mCount;
    std::vector<std::string> mChunks;
    // False means the property exists but holds a blob of size 0.
    bool mStored;
    std::string mBytes;
    // Expected status code; the nonzero cases also check the error text.
    int mCode;
};

// The count caps what is kept and must be covered by the chunks: 6 takes "abc" and "def" whole, 2
// over "abcd" keeps "ab", and 10 over four bytes is an error that stores nothing.
TEST(Fbx6Properties, BlobsReadFromTheirChunks) {
    const BlobCase cases[] = {
        {"one chunk", 4, {"abcd"}, true, "abcd", 0},
        {"two chunks", 6, {"abc", "def"}, true, "abcdef", 0},
        {"chunks beyond the count are cut", 2, {"abcd"}, true, "ab", 0},
        {"count 0 stores nothing", 0, {"abcd"}, false, "", 0},
        // A count the chunks do not fill is a broken blob, never a buffer
        // of the size the file names.
        {"count of 2147483647 with one small chunk", 2147483647, {"abcd"}, false, "", 1},
        {"count above the bytes", 10, {"abcd"}, false, "", 1},
    };
    for (const auto& form : {fixture6::kAscii, fixture6::kBinary}) {
        for (const BlobCase& blob : cases) {
            SCOPED_TRACE(std::string(blob.mName) + (form.mBinary ? " binary" : " ascii"));
            // The checks stay empty since this test reads the properties itself. The writer
            // captures the case by reference, which holds because the entries live only within
            // this pass of the loop.
            const std::vector<Entry> entries = {
                {"Data", "Blob", "", [&](FbxFieldContainer& p) {
                     p.PutInt(blob.mCount);
                     p.StartBlock();
                     p.StartField("BinaryData");
                     // Each chunk is a raw value of its own within one "BinaryData" field, so the
                     // reader has to join them.
                     for (const std::string& chunk : blob.mChunks) p.PutRawBytes(chunk.data(), int(chunk.size()));
                     p.FinishField();
                     p.FinishBlock();
                 }, {}},
                {"After", "int", "", [](auto& p) { p.PutInt(11); }, {}},
            };
            readertest::KitSession session;
            readertest::KitSession::Result result;
            const auto start = std::chrono::steady_clock::now();
            FbxScene* scene = ImportNodeWith(session, entries, form, &result);
            // The limit covers writing and importing together. Work done for each of the
            // 2147483647 announced bytes would be likely to exceed it.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            const FbxProperty data = Find(scene, "Data");
            // A broken blob costs the property its bytes, not its existence.
            ASSERT_TRUE(data.IsValid());
            const FbxBlob value = data.Get<FbxBlob>();
            if (blob.mStored) {
                ASSERT_EQ(value.Size(), int(blob.mBytes.size()));
                // The string is built from pointer and size, because blob bytes carry no
                // terminating zero to rely on.
                EXPECT_EQ(std::string(static_cast<const char*>(value.Access()), size_t(value.Size())), blob.mBytes);
            } else {
                EXPECT_EQ(value.Size(), 0);
            }
            EXPECT_EQ(result.mStatus.GetCode(), blob.mCode);
            if (blob.mCode) {
                EXPECT_STREQ(result.mStatus.GetErrorString(), "Error decoding binary data chunk. The file may be corrupted.");
            }
            // Finding 11 here shows that the reader still reaches the start of the next entry
            // after it rejects a blob.
            EXPECT_EQ(Find(scene, "After").Get<int>(), 11) << "the entries after a broken blob are read";
        }
    }
}

}  // namespace

// What FBX 6 "Property" entries and FBX 7 "P" records read differently from
// the same values: the limits after a user property's value, the empty
// items of its enumeration, and a property template without a property
// block. Each case is written once in both generations' forms and read back
// through the importer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/scene/FbxNode.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using Body = std::function<void(FbxFieldContainer&)>;

constexpr int kFbx6 = 6100;
constexpr int kFbx7 = 7500;

// A property record of the generation's form: "Property" with name, type
// and flags, or "P" with a label between type and flags.
void StartRecord(FbxFieldContainer& c, int pVersion, const char* pName, const char* pType, const char* pFlags) {
    if (pVersion < 7000) {
        fixture6::StartProperty(c, pName, pType, pFlags);
        return;
    }
    readertest::StartP(c, pName, pType, "", pFlags);
}

void PropertyBlock(FbxFieldContainer& c, int pVersion, const Body& pRecords) {
    StartBlockField(c, pVersion < 7000 ? "Properties60" : "Properties70");
    pRecords(c);
    EndBlockField(c);
}

// The holder model under the scene's root, its "Definitions" type with
// whatever templates pTemplates writes into it, and its property block.
void WriteHolder(const std::filesystem::path& pPath, int pVersion, const Body& pTemplates, const Body& pRecords) {
    readertest::WriteFbx(pPath, {false, false, pVersion}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "Definitions");
        c.StartField("ObjectType");
        c.PutString("Model");
        c.StartBlock();
        pTemplates(c);
        EndBlockField(c);
        EndBlockField(c);
        StartBlockField(c, "Objects");
        const Body body = [&](FbxFieldContainer& b) { PropertyBlock(b, pVersion, pRecords); };
        if (pVersion < 7000)
            fixture6::Object(c, "Model", "Model::Holder", "Null", body);
        else
            readertest::WriteObjectRecord(c, "Model", 100, "Holder", "Null", body);
        EndBlockField(c);
        if (pVersion < 7000) {
            fixture6::Connections(c, {{"OO", "Model::Holder", "Model::Scene"}});
            return;
        }
        StartBlockField(c, "Connections");
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(100);
        c.PutLong(0);
        c.FinishField();
        EndBlockField(c);
    });
}

FbxObject* ImportHolder(readertest::KitSession& pSession, const std::filesystem::path& pPath) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(pPath, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxObject* holder = scene->FindSrcObject("Holder");
    EXPECT_NE(holder, nullptr) << pPath;
    return holder;
}

// What a user property holds after its record: its limits (none when
// absent) and its enumeration items.
struct Held {
    bool mLimits;
    double mLower, mUpper;
    std::vector<std::string> mItems;
};

struct UserCase {
    const char* mName;
    const char* mType;
    Body mValues;  // the value and what follows it
    Held mFbx6, mFbx7;
};

const std::vector<UserCase>& UserCases() {
    static const std::vector<UserCase> cases = {
        // 64-bit signed values: FBX 6 entries carry limits, FBX 7 records
        // carry none (the values after it are not read).
        {"Wide", "LongLong", [](auto& c) { c.PutLong(5), c.PutLong(1), c.PutLong(9); }, {true, 1, 9, {}},
         {false, 0, 0, {}}},
        // Bool limits: FBX 6 reads them as bools, FBX 7 as doubles.
        {"Switch", "bool", [](auto& c) { c.PutInt(1), c.PutDouble(0.25), c.PutDouble(0.75); }, {true, 0, 0, {}},
         {true, 0.25, 0.75, {}}},
        // Float limits: FBX 6 reads floats, FBX 7 doubles.
        {"Ratio", "float", [](auto& c) { c.PutFloat(1.5f), c.PutDouble(0.1), c.PutDouble(2.5); },
         {true, double(0.1f), 2.5, {}}, {true, 0.1, 2.5, {}}},
        // An empty item between two "~": an item in FBX 6, dropped in FBX 7.
        {"Choice", "enum", [](auto& c) { c.PutInt(1), c.PutString("a~~b"); }, {false, 0, 0, {"a", "", "b"}},
         {false, 0, 0, {"a", "b"}}},
    };
    return cases;
}

std::vector<std::string> ItemsOf(const FbxProperty& pProperty) {
    std::vector<std::string> items;
    for (int i = 0; i < pProperty.GetEnumCount(); ++i) items.emplace_back(pProperty.GetEnumValue(i));
    return items;
}

TEST(PropertyDialects, UserPropertyExtrasReadByGeneration) {
    for (const int version : {kFbx6, kFbx7}) {
        const auto path = readertest::TempDir() / ("user" + std::to_string(version) + ".fbx");
        WriteHolder(path, version, [](FbxFieldContainer&) {}, [&](FbxFieldContainer& c) {
            for (const UserCase& row : UserCases()) {
                StartRecord(c, version, row.mName, row.mType, "U");
                row.mValues(c);
                c.FinishField();
            }
        });
        readertest::KitSession session;
        FbxObject* holder = ImportHolder(session, path);
        ASSERT_NE(holder, nullptr);
        for (const UserCase& row : UserCases()) {
            SCOPED_TRACE(std::string(row.mName) + " in version " + std::to_string(version));
            const Held& expected = version < 7000 ? row.mFbx6 : row.mFbx7;
            const FbxProperty property = holder->FindProperty(row.mName);
            ASSERT_TRUE(property.IsValid());
            EXPECT_TRUE(property.GetFlag(FbxPropertyFlags::eUserDefined));
            EXPECT_EQ(property.HasLowerLimit(), expected.mLimits);
            EXPECT_EQ(property.HasUpperLimit(), expected.mLimits);
            if (expected.mLimits) {
                EXPECT_EQ(property.GetLowerLimit(), expected.mLower);
                EXPECT_EQ(property.GetUpperLimit(), expected.mUpper);
            }
            EXPECT_EQ(ItemsOf(property), expected.mItems);
        }
    }
}

// Two templates of the node class under "Model": the first has no property
// block, the second gives "fromTemplate". FBX 6 drops the first, so the
// second stands; FBX 7 keeps the first, and a class keeps its first
// template.
TEST(PropertyDialects, TemplateWithoutPropertyBlockByGeneration) {
    struct Row {
        int mVersion;
        bool mSecondApplies;
    };
    for (const Row& row : {Row{kFbx6, true}, Row{kFbx7, false}}) {
        SCOPED_TRACE("version " + std::to_string(row.mVersion));
        const auto path = readertest::TempDir() / ("template" + std::to_string(row.mVersion) + ".fbx");
        const auto templates = [&](FbxFieldContainer& c) {
            for (const bool withBlock : {false, true}) {
                c.StartField("PropertyTemplate");
                c.PutString("FbxNode");
                c.StartBlock();
                if (withBlock)
                    PropertyBlock(c, row.mVersion, [&](FbxFieldContainer& p) {
                        StartRecord(p, row.mVersion, "fromTemplate", "int", "U");
                        p.PutInt(11);
                        p.FinishField();
                    });
                EndBlockField(c);
            }
        };
        WriteHolder(path, row.mVersion, templates, [](FbxFieldContainer&) {});
        readertest::KitSession session;
        FbxObject* holder = ImportHolder(session, path);
        ASSERT_NE(holder, nullptr);
        const FbxProperty fromTemplate = holder->FindProperty("fromTemplate");
        EXPECT_EQ(fromTemplate.IsValid(), row.mSecondApplies);
        if (row.mSecondApplies) {
            EXPECT_EQ(fromTemplate.Get<int>(), 11);
        }
    }
}

}  // namespace

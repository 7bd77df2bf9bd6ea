// User properties of every value type, written by our FBX 6 writer in
// every form and for both targets, come back through our reader with their
// values, types, flags, the limits the format carries and enumeration items.
#include <gtest/gtest.h>

#include <string>

#include "Fbx6Written.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

// Builds a node with user properties of many value types, writes the scene as FBX 6, imports the
// file into a second scene and compares the two nodes property by property. AddProperties fills
// the node, and the test walks that same node's property tree, so the source scene serves as the
// expected result and must stay alive and unchanged until the comparison ends. The test runs once
// per entry of written6::kForms. kCarried masks the flags that are compared; a difference in
// another flag does not fail the test.
constexpr uint32_t kCarried = Flags::eAnimatable | Flags::eUserDefined | Flags::eHidden;

// A savable property added here also raises the count the test expects at its end, now 21. "Kept
// out" is not part of that count, because it must be missing from the file.
void AddProperties(FbxNode* pNode) {
    auto user = [&](const FbxDataType& pType, const char* pName) {
        FbxProperty p = FbxProperty::Create(pNode, pType, pName);
        p.ModifyFlag(Flags::eUserDefined, true);
        return p;
    };
    user(FbxCharDT, "Char").Set(int8_t(-7));
    // The unsigned values lie above the signed range of their width, so a wrong cast changes them:
    // 200 would turn into -56 and 60000 into -5536.
    user(FbxUCharDT, "UChar").Set(uint8_t(200));
    user(FbxShortDT, "Short").Set(int16_t(-3000));
    user(FbxUShortDT, "UShort").Set(uint16_t(60000));
    // 4000000000 is above the signed 32-bit maximum of 2147483647. The next two need 64 bits, and
    // the second of them is one more than the signed 64-bit maximum.
    user(FbxUIntDT, "UInt").Set(4000000000u);
    user(FbxLongLongDT, "LongLong").Set(int64_t(-1) << 40);
    user(FbxULongLongDT, "ULongLong").Set(uint64_t(1) << 63);
    user(FbxHalfFloatDT, "Half").Set(FbxHalfFloat(0.5f));
    user(FbxFloatDT, "Float").Set(0.75f);
    user(FbxDouble2DT, "Pair").Set(FbxDouble2(-1, 2));
    user(FbxDouble4DT, "Quad").Set(FbxDouble4(1, 2, 3, 4));
    FbxDouble4x4 matrix;
    // Sixteen different values from 0.5 to 15.5, so a transposed matrix shows: row 1, column 2
    // holds 6.5 while row 2, column 1 holds 9.5.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = r * 4 + c + 0.5;
    user(FbxDouble4x4DT, "Matrix").Set(matrix);
    FbxTime time;
    time.SetSecondDouble(2.5);
    user(FbxTimeDT, "When").Set(time);
    // Zero bytes at the start and inside would cut the data short if it were handled as a C
    // string; the length of 7 comes from sizeof.
    const char bytes[] = {0, 1, 2, 'x', char(0xff), 0, 7};
    user(FbxBlobDT, "Bytes").Set(FbxBlob(bytes, sizeof bytes));
    // Longer than one text line of binary data.
    std::string long_bytes(7000, '\0');
    // 31 shares no factor with 256, so the bytes run through all 256 values before the pattern
    // repeats.
    for (size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = char(i * 31);
    user(FbxBlobDT, "Long bytes").Set(FbxBlob(long_bytes.data(), static_cast<int>(long_bytes.size())));
    user(FbxDistanceDT, "Reach").Set(FbxDistance(2.5f, "m"));
    FbxDateTime date;
    date.mYear = 2024, date.mMonth = 2, date.mDay = 29, date.mHour = 23, date.mMinute = 59, date.mSecond = 58,
    date.mMillisecond = 7;
    user(FbxDateTimeDT, "Stamp").Set(date);
    user(FbxStringDT, "Text").Set(FbxString("a, \"quoted\" text"));
    FbxProperty items = user(FbxEnumDT, "Items");
    for (const char* item : {"Off", "Slow", "Fast"}) items.AddEnumValue(item);
    items.Set(1);
    // Animatable numbers carry limits; those with none go out with their
    // value as both.
    FbxProperty limited = user(FbxDoubleDT, "Limited");
    limited.ModifyFlag(Flags::eAnimatable, true);
    limited.Set(0.25);
    limited.SetLowerLimit(-1);
    limited.SetUpperLimit(1);
    FbxProperty counted = user(FbxIntDT, "Counted");
    counted.ModifyFlag(Flags::eAnimatable, true);
    counted.ModifyFlag(Flags::eHidden, true);
    counted.Set(12);
    FbxProperty kept = FbxProperty::Create(pNode, FbxIntDT, "Kept out");
    kept.ModifyFlag(Flags::eUserDefined, true);
    kept.ModifyFlag(Flags::eNotSavable, true);
}

class PropertyRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(PropertyRoundTrip, EveryValueTypeComesBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "Holder");
    scene->GetRootNode()->AddChild(node);
    AddProperties(node);
    const fs::path path = readertest::TempDir() / (std::string("properties_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // The limits written for a property without any stay out of the scene.
    EXPECT_FALSE(node->FindProperty("Counted").HasLowerLimit());
    EXPECT_FALSE(node->FindProperty("Counted").HasUpperLimit());

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    FbxNode* holder = back->GetRootNode()->FindChild("Holder");
    ASSERT_NE(holder, nullptr);
    int compared = 0;
    for (FbxProperty p = node->RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
        if (!p.GetFlag(Flags::eUserDefined)) continue;
        const FbxString name = p.GetHierarchicalName();
        SCOPED_TRACE(name.Buffer());
        const FbxProperty q = holder->FindProperty(name.Buffer());
        if (p.GetFlag(Flags::eNotSavable)) {
            EXPECT_FALSE(q.IsValid());
            continue;
        }
        ASSERT_TRUE(q.IsValid());
        ++compared;
        EXPECT_EQ(q.GetPropertyDataType().ToEnum(), p.GetPropertyDataType().ToEnum());
        EXPECT_TRUE(q.HasSameValueAs(p));
        EXPECT_EQ(static_cast<uint32_t>(q.GetFlags()) & kCarried, static_cast<uint32_t>(p.GetFlags()) & kCarried);
        // Limits are compared in one direction. "Counted" has none in the source but comes back
        // with 12 for both, so demanding equal limits both ways would fail.
        if (p.HasLowerLimit()) { EXPECT_EQ(q.GetLowerLimit(), p.GetLowerLimit()); }
        if (p.HasUpperLimit()) { EXPECT_EQ(q.GetUpperLimit(), p.GetUpperLimit()); }
        ASSERT_EQ(q.GetEnumCount(), p.GetEnumCount());
        for (int i = 0; i < p.GetEnumCount(); ++i) EXPECT_STREQ(q.GetEnumValue(i), p.GetEnumValue(i));
    }
    // Guards against a walk that silently skips properties, which would otherwise pass with
    // nothing compared.
    EXPECT_EQ(compared, 21);
    // What the file carries for a property without limits: its value.
    EXPECT_EQ(holder->FindProperty("Counted").GetLowerLimit(), 12);
    EXPECT_EQ(holder->FindProperty("Counted").GetUpperLimit(), 12);
}

// The form's name becomes part of the test name, and GoogleTest takes only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Forms, PropertyRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

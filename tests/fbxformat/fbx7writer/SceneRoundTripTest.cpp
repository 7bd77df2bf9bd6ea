// Scenes built through the kit, written by the FBX 7 writer in each version
// and form, and read back by our reader: names, hierarchy, attribute kinds,
// property values and flags come back as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include "PeerTool.h"
#include "ReaderTestSupport.h"
#include "SameProperties.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

// Builds one small scene in memory, exports it once per entry of a target table and checks what
// comes back. BuildScene fills the scene from the kNodes table and adds properties by hand; Export
// writes it. The first suite then imports the file into a second scene and compares it with the
// source, while the second hands the file to the external assimp tool and compares node names. The
// two tables drive both the writing and the checking, so a change to a row changes what is
// expected too. A last test exports to a folder that does not exist and expects a reported
// failure.
struct Target {
    const char* mName;
    const char* mVersionName;
    // Passed unchanged to the exporter's Initialize as the file format, and compared with 1 to
    // choose between the binary and the text way of finding the version.
    int mFormat;  // 0 binary, 1 ASCII, 2 enciphered binary
};

// The order matters: the peer suite takes the first six entries by pointer range, so the two
// enciphered ones must stay at the end and a new readable target belongs before them.
const Target kTargets[] = {
    {"binary7400", "FBX201400", 0}, {"ascii7400", "FBX201400", 1}, {"binary7500", "FBX201800", 0},
    {"ascii7500", "FBX201800", 1},  {"binary7700", "FBX202000", 0}, {"ascii7700", "FBX202000", 1},
    {"enciphered7400", "FBX201400", 2}, {"enciphered7700", "FBX202000", 2},
};

// The node tree the tests write: a name, its parent's name and what it is.
struct NodeRow {
    const char* mName;
    // The parent is looked up by name while the tree is being built, so its row has to come before
    // this one.
    const char* mParent;  // null: under the root
    const char* mKind;    // attribute's class name, or null for none
};

// Names are unique because both building and checking find nodes by name alone. "Dot" is listed
// late though it sits under "Spine", so table order differs from depth-first order.
const NodeRow kNodes[] = {
    {"Hips", nullptr, "FbxSkeleton"}, {"Spine", "Hips", "FbxSkeleton"}, {"Group", nullptr, "FbxNull"},
    {"Eye", "Group", "FbxCamera"},    {"Sun", "Group", "FbxLight"},     {"Dot", "Spine", "FbxMarker"},
    {"Bare node", "Group", nullptr},
};

// The kind strings are also compared with the class names read back, so they must match those
// exactly. A kind not handled here gives null, and the node would then be left without an
// attribute.
FbxNodeAttribute* MakeAttribute(FbxScene* pScene, const char* pKind, const char* pName) {
    const std::string kind = pKind;
    if (kind == "FbxSkeleton") {
        auto* skeleton = FbxSkeleton::Create(pScene, pName);
        // "Hips" becomes the root and another skeleton node a limb, so the file has to carry two
        // different skeleton types; the read-back test checks one of either.
        skeleton->SetSkeletonType(std::strcmp(pName, "Hips") == 0 ? FbxSkeleton::eRoot : FbxSkeleton::eLimbNode);
        return skeleton;
    }
    if (kind == "FbxNull") return FbxNull::Create(pScene, pName);
    if (kind == "FbxCamera") return FbxCamera::Create(pScene, pName);
    if (kind == "FbxLight") return FbxLight::Create(pScene, pName);
    if (kind == "FbxMarker") return FbxMarker::Create(pScene, pName);
    return nullptr;
}

// pEveryValueType: also the value types the peer cannot read (8-bit values).
void BuildScene(FbxScene* pScene, bool pEveryValueType = true) {
    for (const NodeRow& row : kNodes) {
        FbxNode* node = FbxNode::Create(pScene, row.mName);
        // The search goes through the whole tree built so far, which lets "Dot" find "Spine" two
        // levels down.
        FbxNode* parent = row.mParent ? pScene->GetRootNode()->FindChild(row.mParent, true) : pScene->GetRootNode();
        parent->AddChild(node);
        if (row.mKind) node->SetNodeAttribute(MakeAttribute(pScene, row.mKind, row.mName));
    }
    // Kept out of files, with what is below it.
    FbxNode* scratch = FbxNode::Create(pScene, "Scratch");
    // The flag is cleared on this node alone. Its child keeps its own flag, so the child's absence
    // from the file shows that leaving out a node leaves out its subtree.
    scratch->SetObjectFlags(FbxObject::eSavable, false);
    pScene->GetRootNode()->FindChild("Group", true)->AddChild(scratch);
    scratch->AddChild(FbxNode::Create(pScene, "Under scratch"));

    FbxNode* spine = pScene->GetRootNode()->FindChild("Spine", true);
    // The third value has no exact binary form and is compared for exact equality later, so the
    // text form must print enough digits to restore the same double.
    spine->LclTranslation.Set(FbxDouble3(1.5, -2.25, 1e-7));
    spine->LclRotation.Set(FbxDouble3(90, 0, 45));

    FbxNode* group = pScene->GetRootNode()->FindChild("Group", true);
    // Creates a property on the "Group" node and marks it as user defined. The returned object
    // still refers to that property, so values and flags set through it afterwards land on the
    // node.
    auto user = [&](const FbxDataType& pType, const char* pName) {
        FbxProperty p = FbxProperty::Create(group, pType, pName);
        p.ModifyFlag(Flags::eUserDefined, true);
        return p;
    };
    FbxProperty count = user(FbxIntDT, "Count");
    count.Set(42);
    // The limits enclose the value 42 and differ from it and from each other, so a mixed-up field
    // would show.
    count.SetLowerLimit(-5);
    count.SetUpperLimit(100);
    count.ModifyFlag(Flags::eAnimatable, true);
    FbxProperty weight = user(FbxDoubleDT, "Weight");
    weight.Set(0.125);
    weight.ModifyFlag(Flags::eHidden, true);
    FbxProperty on = user(FbxBoolDT, "On");
    on.Set(true);
    FbxProperty label = user(FbxStringDT, "Label");
    // The comma and the quotation marks would be taken for syntax in the text form unless the
    // writer protects them.
    label.Set(FbxString("a, \"quoted\" text"));
    FbxProperty mode = user(FbxEnumDT, "Mode");
    mode.AddEnumValue("Off");
    mode.AddEnumValue("Slow");
    mode.AddEnumValue("Fast");
    // The value is an index into the items just added: 0 is "Off", 1 is "Slow" and 2 is "Fast".
    mode.Set(2);
    FbxProperty offset = user(FbxDouble3DT, "Offset");
    offset.Set(FbxDouble3(1, 2, 3));
    // One locked member beside a fully muted property checks that per-member flags survive partly
    // set as well as wholly set.
    offset.ModifyFlag(Flags::eLockedMember1, true);
    offset.ModifyFlag(Flags::eMutedAll, true);
    FbxProperty ratio = user(FbxFloatDT, "Ratio");
    ratio.Set(0.75f);

    if (!pEveryValueType) return;
    // One user property of every other value type a record can hold, on
    // the attribute (the peer takes a model's user properties as metadata
    // and knows no time values there).
    FbxNodeAttribute* null = group->GetNodeAttribute();
    // Works like the helper above, but places the property on the attribute instead of the node.
    auto extra = [&](const FbxDataType& pType, const char* pName) {
        FbxProperty p = FbxProperty::Create(null, pType, pName);
        p.ModifyFlag(Flags::eUserDefined, true);
        return p;
    };
    extra(FbxCharDT, "Char").Set(int8_t(-7));
    // Above 127, so reading it back as a signed byte would change it. The 16-bit 60000 below does
    // the same for signed shorts.
    extra(FbxUCharDT, "UChar").Set(uint8_t(200));
    extra(FbxShortDT, "Short").Set(int16_t(-3000));
    extra(FbxUShortDT, "UShort").Set(uint16_t(60000));
    FbxProperty uintValue = extra(FbxUIntDT, "UInt");
    // Larger than 2147483647, the greatest signed 32-bit value, so a signed reading would turn it
    // negative.
    uintValue.Set(4000000000u);
    uintValue.ModifyFlag(Flags::eAnimatable, true);  // without limits, and read back so
    // This is -1099511627776, which does not fit in 32 bits. The unsigned value below has just its
    // top bit set, one more than the greatest signed 64-bit value.
    extra(FbxLongLongDT, "LongLong").Set(int64_t(-1) << 40);
    extra(FbxULongLongDT, "ULongLong").Set(uint64_t(1) << 63);
    extra(FbxHalfFloatDT, "Half").Set(FbxHalfFloat(0.5f));
    extra(FbxDouble2DT, "Pair").Set(FbxDouble2(-1, 2));
    extra(FbxDouble4DT, "Quad").Set(FbxDouble4(1, 2, 3, 4));
    FbxDouble4x4 matrix;
    // Fills the cells with 0.5 to 15.5, for example 6.5 at row 1, column 2. As no two are equal,
    // swapped rows and columns cannot go unnoticed.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = r * 4 + c + 0.5;
    extra(FbxDouble4x4DT, "Matrix").Set(matrix);
    FbxTime time;
    time.SetSecondDouble(2.5);
    extra(FbxTimeDT, "When").Set(time);
    // Zero bytes at the start and inside mean the length must come from the size, here 7, and not
    // from a terminator.
    const char bytes[] = {0, 1, 2, 'x', char(0xff), 0, 7};
    extra(FbxBlobDT, "Bytes").Set(FbxBlob(bytes, sizeof bytes));
    // Longer than one text line of binary data.
    std::string long_bytes(7000, '\0');
    // The cast keeps the low eight bits: index 1 gives 31, index 9 gives 279 - 256 = 23. Since 31
    // is odd, the pattern runs through all 256 byte values before it repeats.
    for (size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = char(i * 31);
    extra(FbxBlobDT, "Long bytes").Set(FbxBlob(long_bytes.data(), static_cast<int>(long_bytes.size())));
    extra(FbxDistanceDT, "Reach").Set(FbxDistance(2.5f, "m"));
    FbxDateTime date;
    // A leap day, with a one-digit millisecond count that would become 70 or 700 if padding were
    // lost.
    date.mYear = 2024, date.mMonth = 2, date.mDay = 29, date.mHour = 23, date.mMinute = 59, date.mSecond = 58,
    date.mMillisecond = 7;
    extra(FbxDateTimeDT, "Stamp").Set(date);
    FbxProperty url = extra(FbxUrlDT, "Where");
    url.Set(FbxString("file:///a/b.fbx"));
    // Back on the node: an enumeration without items, whose value 0 names no entry.
    FbxProperty empty = user(FbxEnumDT, "No items");
    empty.Set(0);
    FbxProperty all = user(FbxDoubleDT, "Everything");
    all.Set(-0.5);
    for (auto flag : {Flags::eAnimatable, Flags::eAnimated, Flags::eHidden, Flags::eLockedAll})
        all.ModifyFlag(flag, true);
}



// Runs the exporter's steps in order and stops at the first that fails. The version is set after
// Initialize and before Export. The caller owns neither the exporter nor its lifetime.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Target& pTarget,
            FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pTarget.mFormat, pSession.Settings());
    if (ok) ok = exporter->SetFileExportVersion(pTarget.mVersionName);
    if (ok) ok = exporter->Export(pScene);
    // Copied out before the exporter is destroyed, on success and failure alike, so the caller can
    // still print the message.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// Reads the version straight from the file's bytes, without the reader under test. Gives -1 if a
// binary file is too short or a text file lacks the field; a file that cannot be opened yields no
// bytes and so also -1.
int HeaderVersion(const fs::path& pPath, bool pBinary) {
    std::ifstream in(pPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (pBinary) {
        // The version occupies bytes 23 to 26 of the binary header, so 27 bytes are the least that
        // can be read.
        if (bytes.size() < 27) return -1;
        uint32_t version = 0;
        std::memcpy(&version, bytes.data() + 23, 4);
        return static_cast<int>(version);
    }
    const size_t at = bytes.find("FBXVersion: ");
    // The label is 12 characters long with its trailing space, so the number starts there; the
    // conversion stops at the first character that is not a digit.
    return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 12));
}

// GoogleTest finds this by argument type, so it must stay in the same namespace as the type.
// Failure output then names the target.
void PrintTo(const Target& pTarget, std::ostream* pOut) { *pOut << pTarget.mName; }

class WrittenScene : public ::testing::TestWithParam<Target> {};

TEST_P(WrittenScene, ReadsBackEqual) {
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    BuildScene(source);
    // The target's name is part of the file name, so the parameterized cases do not overwrite one
    // another's files.
    const fs::path path = readertest::TempDir() / (std::string("scene_") + target.mName + ".fbx");
    FbxStatus status;
    ASSERT_TRUE(Export(session, source, path, target, status)) << status.GetErrorString();
    const int expectedVersion = std::strcmp(target.mVersionName, "FBX201400") == 0   ? 7400
                                : std::strcmp(target.mVersionName, "FBX201800") == 0 ? 7500
                                                                                      : 7700;
    // Enciphered files count as binary here: their version is expected readable at the same place.
    EXPECT_EQ(HeaderVersion(path, target.mFormat != 1), expectedVersion);

    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

    for (const NodeRow& row : kNodes) {
        SCOPED_TRACE(row.mName);
        FbxNode* node = back->GetRootNode()->FindChild(row.mName, true);
        ASSERT_NE(node, nullptr);
        FbxNode* parent = node->GetParent();
        ASSERT_NE(parent, nullptr);
        if (row.mParent)
            EXPECT_STREQ(parent->GetName(), row.mParent);
        else
            EXPECT_EQ(parent, back->GetRootNode());
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!row.mKind) {
            EXPECT_EQ(attribute, nullptr);
            continue;
        }
        // Stops the test here, because the lines after it and the later skeleton checks go through
        // this pointer.
        ASSERT_NE(attribute, nullptr);
        EXPECT_STREQ(attribute->GetClassId().GetName(), row.mKind);
    }
    EXPECT_EQ(back->GetRootNode()->FindChild("Scratch", true), nullptr);
    EXPECT_EQ(back->GetRootNode()->FindChild("Under scratch", true), nullptr);
    EXPECT_EQ(FbxCast<FbxSkeleton>(back->GetRootNode()->FindChild("Hips", true)->GetNodeAttribute())
                  ->GetSkeletonType(),
              FbxSkeleton::eRoot);
    EXPECT_EQ(FbxCast<FbxSkeleton>(back->GetRootNode()->FindChild("Spine", true)->GetNodeAttribute())
                  ->GetSkeletonType(),
              FbxSkeleton::eLimbNode);
    FbxNode* spine = back->GetRootNode()->FindChild("Spine", true);
    EXPECT_EQ(spine->LclTranslation.Get(), FbxDouble3(1.5, -2.25, 1e-7));
    EXPECT_EQ(spine->LclRotation.Get(), FbxDouble3(90, 0, 45));

    FbxNode* group = back->GetRootNode()->FindChild("Group", true);
    FbxProperty count = group->FindProperty("Count");
    ASSERT_TRUE(count.IsValid());
    EXPECT_EQ(count.Get<int>(), 42);
    EXPECT_EQ(count.GetLowerLimit(), -5);
    EXPECT_EQ(count.GetUpperLimit(), 100);
    EXPECT_TRUE(count.GetFlag(Flags::eUserDefined));
    EXPECT_TRUE(count.GetFlag(Flags::eAnimatable));
    FbxProperty weight = group->FindProperty("Weight");
    EXPECT_EQ(weight.Get<double>(), 0.125);
    EXPECT_TRUE(weight.GetFlag(Flags::eHidden));
    EXPECT_EQ(group->FindProperty("On").Get<bool>(), true);
    EXPECT_STREQ(group->FindProperty("Label").Get<FbxString>().Buffer(), "a, \"quoted\" text");
    FbxProperty mode = group->FindProperty("Mode");
    EXPECT_EQ(mode.Get<int>(), 2);
    ASSERT_EQ(mode.GetEnumCount(), 3);
    EXPECT_STREQ(mode.GetEnumValue(1), "Slow");
    FbxProperty offset = group->FindProperty("Offset");
    EXPECT_EQ(offset.Get<FbxDouble3>(), FbxDouble3(1, 2, 3));
    // Masking with the full set of lock bits also proves that the other members did not come back
    // locked.
    EXPECT_EQ(static_cast<uint32_t>(offset.GetFlags()) & Flags::eLockedAll, uint32_t(Flags::eLockedMember1));
    EXPECT_EQ(static_cast<uint32_t>(offset.GetFlags()) & Flags::eMutedAll, uint32_t(Flags::eMutedAll));
    EXPECT_EQ(group->FindProperty("Ratio").Get<float>(), 0.75f);
    FbxProperty uintValue = group->GetNodeAttribute()->FindProperty("UInt");
    EXPECT_FALSE(uintValue.HasLowerLimit());
    EXPECT_FALSE(uintValue.HasUpperLimit());

    // The generic comparison covers what the checks above do not name, such as the blobs, the
    // matrix and the date on the attribute of "Group".
    for (const NodeRow& row : kNodes) {
        FbxNode* written = source->GetRootNode()->FindChild(row.mName, true);
        FbxNode* read = back->GetRootNode()->FindChild(row.mName, true);
        sameproperties::Expect(*written, *read);
        if (row.mKind) sameproperties::Expect(*written->GetNodeAttribute(), *read->GetNodeAttribute());
    }
    sameproperties::Expect(source->GetGlobalSettings(), back->GetGlobalSettings());
}

// The names become part of the test names, so they must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, WrittenScene, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.mName); });

using peertool::PeerNodeNames;
using peertool::RunCommand;

// A fixture of its own, so that it can be instantiated with a shorter list of targets.
class PeerReadsWrittenScene : public ::testing::TestWithParam<Target> {};

TEST_P(PeerReadsWrittenScene, WithTheSameNodes) {
    // A missing tool fails the test instead of skipping it.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene, false);
    const fs::path path = readertest::TempDir() / (std::string("peer_") + target.mName + ".fbx");
    FbxStatus status;
    ASSERT_TRUE(Export(session, scene, path, target, status)) << status.GetErrorString();
    const std::string info = RunCommand("assimp info '" + path.string() + "'");
    // Depth-first order with the root first, so "Dot" follows "Spine" here. The vectors are
    // compared whole: an extra name, such as an unsavable node, fails too.
    const std::vector<std::string> expected = {"RootNode", "Hips", "Spine", "Dot", "Group", "Eye", "Sun", "Bare node"};
    EXPECT_EQ(PeerNodeNames(info), expected) << info;
}

// The peer cannot read enciphered files, the last targets.
INSTANTIATE_TEST_SUITE_P(Targets, PeerReadsWrittenScene, ::testing::ValuesIn(kTargets, kTargets + 6),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(WriterFailure, AnUnwritableTargetIsReportedWithItsName) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene);
    // The parent folder is absent, so the file cannot be created whatever the format.
    const fs::path missing = readertest::TempDir() / "no such folder" / "scene.fbx";
    FbxStatus status;
    EXPECT_FALSE(Export(session, scene, missing, kTargets[0], status));
    EXPECT_TRUE(status.Error());
    EXPECT_NE(std::string(status.GetErrorString()).find("scene.fbx"), std::string::npos) << status.GetErrorString();
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace

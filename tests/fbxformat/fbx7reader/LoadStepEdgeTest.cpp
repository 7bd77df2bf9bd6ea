// Records that begin where a level's walk ends a step of the bytes it loads
// from a file on disk (see FbxFieldFile::LoadView): each is imported, its
// name and values read as stored, whatever the layout. The files are
// written through the container, then written again with padding that puts
// their records at the offsets wanted, found from the file's own record
// headers; each is imported from disk, as a host imports any file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;
using readertest::EndBlockField;
using readertest::StartBlockField;

std::vector<uint8_t> ReadBytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Word(const std::vector<uint8_t>& pBytes, size_t pAt) {
    uint32_t word = 0;
    if (pAt + 4 <= pBytes.size()) std::memcpy(&word, pBytes.data() + pAt, 4);
    return word;
}

// A record as the file states it (32-bit headers): where it starts and
// ends, its name, and where its nested level starts.
struct Stated {
    size_t mStart = 0;
    size_t mEnd = 0;
    std::string mName;
    size_t mLevel = 0;
};

// The records of the level that starts at pAt, up to its null record (or
// pEnd), read from their own headers.
std::vector<Stated> LevelRecords(const std::vector<uint8_t>& pBytes, size_t pAt, size_t pEnd) {
    std::vector<Stated> records;
    while (pAt + 13 <= pEnd) {
        const uint32_t end = Word(pBytes, pAt);
        if (end == 0 || end <= pAt || end > pEnd) break;
        Stated r;
        r.mStart = pAt;
        r.mEnd = end;
        const size_t nameLength = pBytes[pAt + 12];
        r.mName.assign(reinterpret_cast<const char*>(pBytes.data() + pAt + 13), nameLength);
        r.mLevel = pAt + 13 + nameLength + Word(pBytes, pAt + 8);
        records.push_back(r);
        pAt = end;
    }
    return records;
}

const Stated* Find(const std::vector<Stated>& pRecords, const std::string& pName) {
    for (const Stated& r : pRecords)
        if (r.mName == pName) return &r;
    return nullptr;
}

void WriteDefinitions(FbxFieldContainer& c, const std::vector<std::pair<const char*, int>>& pTypes) {
    StartBlockField(c, "Definitions");
    c.WriteIntField("Version", 100);
    for (const auto& [type, count] : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", count);
        EndBlockField(c);
    }
    EndBlockField(c);
}

void WriteSettings(FbxFieldContainer& c) {
    StartBlockField(c, "GlobalSettings");
    c.WriteIntField("Version", 1000);
    EndBlockField(c);
}

// A top-level record no reader asks for, of that many raw bytes.
void WritePadding(FbxFieldContainer& c, size_t pBytes) {
    const std::vector<uint8_t> bytes(pBytes, 0x5a);
    c.StartField("Padding");
    c.PutRawBytes(bytes.data(), int(bytes.size()));
    c.FinishField();
}

void WriteRootLinks(FbxFieldContainer& c, const std::vector<std::pair<int64_t, int64_t>>& pLinks) {
    StartBlockField(c, "Connections");
    for (const auto& [from, to] : pLinks) {
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(from);
        c.PutLong(to);
        c.FinishField();
    }
    EndBlockField(c);
}

// The models of the first layout: each with a "Version" child and a text
// child of its padding's length; the one at pTarget is named "Target".
struct ModelLayout {
    size_t mLead = 1000;              // the padding record before "Objects"
    std::vector<size_t> mPaddings;    // each model's text
    size_t mTarget = 0;
};

std::string ModelName(const ModelLayout& pLayout, size_t pIndex) {
    if (pIndex == pLayout.mTarget) return "Target";
    const std::string number = std::to_string(pIndex);
    return "Model" + std::string(4 - std::min<size_t>(number.size(), 4), '0') + number;
}

void WriteModels(const fs::path& pPath, const ModelLayout& pLayout) {
    readertest::FileForm form;
    form.mVersion = 7400;
    readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
        WriteSettings(c);
        WriteDefinitions(c, {{"Model", int(pLayout.mPaddings.size())}});
        WritePadding(c, pLayout.mLead);
        StartBlockField(c, "Objects");
        std::vector<std::pair<int64_t, int64_t>> links;
        for (size_t i = 0; i < pLayout.mPaddings.size(); ++i) {
            const int64_t id = 1000 + int64_t(i);
            readertest::WriteObjectRecord(c, "Model", id, ModelName(pLayout, i).c_str(), "Null", [&](FbxFieldContainer& m) {
                m.WriteIntField("Version", 232);
                m.WriteStringField("Padding", std::string(pLayout.mPaddings[i], 'x').c_str());
            });
            links.emplace_back(id, 0);
        }
        EndBlockField(c);
        WriteRootLinks(c, links);
    });
}

// The models the file states under "Objects", in file order.
std::vector<Stated> StatedModels(const fs::path& pPath, size_t* pLevel) {
    const std::vector<uint8_t> bytes = ReadBytes(pPath);
    const std::vector<Stated> top = LevelRecords(bytes, 27, bytes.size());
    const Stated* objects = Find(top, "Objects");
    if (!objects) return {};
    *pLevel = objects->mLevel;
    return LevelRecords(bytes, objects->mLevel, objects->mEnd);
}

// The first layout: "Objects" holds models of 2000 bytes from pLevel on,
// one of 2042 before "Target", which starts at pTarget, then 40 more.
::testing::AssertionResult WriteTargetLayout(const fs::path& pPath, size_t pLevel, size_t pTarget) {
    constexpr size_t kModels = 1086, kTarget = kModels - 41, kSize = 2000;
    ModelLayout layout;
    layout.mPaddings.assign(kModels, 1000);
    layout.mTarget = kTarget;
    WriteModels(pPath, layout);
    size_t level = 0;
    std::vector<Stated> models = StatedModels(pPath, &level);
    if (models.size() != kModels) return ::testing::AssertionFailure() << "the first file states " << models.size();
    // The sizes wanted: the first takes what the others leave.
    std::vector<size_t> wanted(kModels, kSize);
    wanted[kTarget - 1] = 2042;
    size_t before = pTarget - pLevel;
    for (size_t i = 1; i < kTarget; ++i) before -= wanted[i];
    wanted[0] = before;
    layout.mLead += pLevel - level;
    for (size_t i = 0; i < kModels; ++i) layout.mPaddings[i] += wanted[i] - (models[i].mEnd - models[i].mStart);
    WriteModels(pPath, layout);
    models = StatedModels(pPath, &level);
    if (level != pLevel || models.size() != kModels || models[kTarget].mStart != pTarget)
        return ::testing::AssertionFailure() << "the layout is not the one wanted: level at " << level;
    return ::testing::AssertionSuccess();
}

struct TargetCase {
    const char* mWhat;
    size_t mShift;
};

class TargetAtALargePageEnd : public ::testing::TestWithParam<TargetCase> {};

// "Objects" starts 6 bytes before a 4 KiB line (the walk's steps end where
// those before it do, 2 MiB on); "Target" starts 12 bytes before 2 MiB, its
// header across the end of the 2 MiB step (shifted, the header and name
// fall across it otherwise).
TEST_P(TargetAtALargePageEnd, EveryModelIsImported) {
    const TargetCase& c = GetParam();
    const fs::path path = readertest::TempDir() / (std::string("step-edge-models-") + c.mWhat + ".fbx");
    ASSERT_TRUE(WriteTargetLayout(path, 4090 + c.mShift, (size_t(2) << 20) - 12 + c.mShift));
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 1086);
    EXPECT_NE(scene->GetRootNode()->FindChild("Target", false), nullptr);
    EXPECT_NE(scene->GetRootNode()->FindChild("Model0000", false), nullptr);
    EXPECT_NE(scene->GetRootNode()->FindChild("Model1085", false), nullptr);
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TargetAtALargePageEnd,
                         ::testing::Values(TargetCase{"asStated", 0}, TargetCase{"by3", 3}, TargetCase{"by6", 6}),
                         [](const auto& pInfo) { return std::string(pInfo.param.mWhat); });

// The second layout: a top-level record larger than a step, ending at E,
// then 584 records of 3584 bytes, then "Objects" with one mesh, and more
// records after it.
struct MeshLayout {
    size_t mLarge = size_t(2) << 20;
    size_t mFill = 3000;
};

void WriteMesh(const fs::path& pPath, const MeshLayout& pLayout) {
    readertest::FileForm form;
    form.mVersion = 7400;
    readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
        WriteSettings(c);
        WriteDefinitions(c, {{"Geometry", 1}, {"Model", 1}});
        WritePadding(c, pLayout.mLarge);
        for (int i = 0; i < 584; ++i) WritePadding(c, pLayout.mFill);
        StartBlockField(c, "Objects");
        readertest::WriteObjectRecord(c, "Geometry", 10, "Triangle", "Mesh", [](FbxFieldContainer& g) {
            readertest::Doubles(g, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
            readertest::Ints(g, "PolygonVertexIndex", {0, 1, -3});
        });
        readertest::WriteObjectRecord(c, "Model", 20, "Triangle", "Mesh",
                                      [](FbxFieldContainer& m) { m.WriteIntField("Version", 232); });
        EndBlockField(c);
        WriteRootLinks(c, {{10, 20}, {20, 0}});
        // The file's end, which its open reads, lies pages away.
        WritePadding(c, 16 << 10);
    });
}

::testing::AssertionResult WriteObjectsLayout(const fs::path& pPath, size_t pLargeEnd) {
    MeshLayout layout;
    WriteMesh(pPath, layout);
    std::vector<uint8_t> bytes = ReadBytes(pPath);
    std::vector<Stated> top = LevelRecords(bytes, 27, bytes.size());
    const Stated* large = Find(top, "Padding");
    if (!large || top.size() < 586) return ::testing::AssertionFailure() << "the first file states no padding";
    const size_t fillSize = (large + 1)->mEnd - (large + 1)->mStart;
    layout.mLarge += pLargeEnd - large->mEnd;
    layout.mFill += 3584 - fillSize;
    WriteMesh(pPath, layout);
    bytes = ReadBytes(pPath);
    top = LevelRecords(bytes, 27, bytes.size());
    large = Find(top, "Padding");
    const Stated* objects = Find(top, "Objects");
    if (!large || !objects || large->mEnd != pLargeEnd || objects->mStart != pLargeEnd + 584 * 3584)
        return ::testing::AssertionFailure() << "the layout is not the one wanted";
    return ::testing::AssertionSuccess();
}

class ObjectsAtALargePageEnd : public ::testing::TestWithParam<size_t> {};

// "Objects" 18 to 3 bytes before 4 MiB, where the walk's 2 MiB step after
// the large record ends.
TEST_P(ObjectsAtALargePageEnd, TheMeshIsImported) {
    const size_t largeEnd = GetParam();
    const fs::path path = readertest::TempDir() / ("step-edge-mesh-" + std::to_string(largeEnd) + ".fbx");
    ASSERT_TRUE(WriteObjectsLayout(path, largeEnd));
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetMemberCount<FbxMesh>(), 1);
    EXPECT_EQ(scene->GetMember<FbxMesh>(0)->GetControlPointsCount(), 3);
    EXPECT_NE(scene->GetRootNode()->FindChild("Triangle", false), nullptr);
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(LargeRecordEnds, ObjectsAtALargePageEnd, ::testing::Values(2101230, 2101238, 2101245));

}  // namespace

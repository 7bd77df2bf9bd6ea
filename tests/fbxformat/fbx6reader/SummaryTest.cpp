// The header "Summary" an FBX 6 file keeps in a section after the main one:
// options, content counts merged into the statistics, scene information
// and the take list.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Fbx6Fixture.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObjectStatistics.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

// One row of the table: the first two inputs shape the file, the last two say what the reader must
// report. mStatistics is compared as a whole map, so a type that should not be counted makes the
// case fail just as a missing one does.
struct SummaryCase {
    const char* mName;
    std::vector<std::string> mDefinitions;  // object types, each counted 3
    int mVersion;                           // of the summary
    std::map<std::string, int> mStatistics;
    bool mSceneInfo;
};

// Writes a main section that holds definitions alone, then a second section with the summary.
// Apart from the definitions and the summary version, the content is the same for each case, so
// the literal values here are the ones the test checks below.
void WriteSummaryFile(const std::filesystem::path& pPath, const SummaryCase& pCase) {
    readertest::WriteFbx(pPath, fixture6::kBinary, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "Definitions");
        for (const std::string& type : pCase.mDefinitions) {
            c.StartField("ObjectType");
            c.PutString(type.c_str());
            c.StartBlock();
            c.WriteIntField("Count", 3);
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
        // The main section has to be finished before another can be appended.
        c.CloseSection();
        // A failure here returns from the lambda only: the summary is left out and the calling
        // test carries on with that file.
        ASSERT_TRUE(c.AppendSection(false));
        readertest::StartBlockField(c, "Summary");
        c.WriteIntField("Version", pCase.mVersion);
        c.WriteIntField("Template", 1);
        readertest::StartBlockField(c, "ContentCount");
        c.WriteIntField("Model", 5);
        c.WriteIntField("Media", 2);
        // No case expects a "Device" entry, so a zero count must not reach the statistics.
        c.WriteIntField("Device", 0);
        readertest::EndBlockField(c);
        c.StartField("SceneInfo");
        c.PutString("SceneInfo::GlobalInfo");
        c.StartBlock();
        c.WriteStringField("Type", "userdata");
        readertest::StartBlockField(c, "Thumbnail");
        c.WriteIntField("Format", 1);
        c.WriteIntField("Size", 64);
        c.StartField("ImageData");
        // Writes 16384 values from 0 to 252, each of which fits a byte. A row has 64 * 4 = 256
        // values, and since the pattern repeats after 253, neighbouring rows differ and shifted
        // data would show.
        for (int i = 0; i < 64 * 64 * 4; ++i) c.PutInt(i % 253);
        c.FinishField();
        readertest::EndBlockField(c);
        readertest::StartBlockField(c, "MetaData");
        c.WriteStringField("Title", "A title");
        c.WriteStringField("Author", "Someone");
        readertest::EndBlockField(c);
        c.FinishBlock();
        c.FinishField();
        readertest::StartBlockField(c, "Takes");
        // Names the take that is not first, so a reader that merely picked the first one would
        // fail.
        c.WriteStringField("Current", "Second");
        for (const char* take : {"First", "Second"}) {
            c.StartField("Take");
            c.PutString(take);
            c.StartBlock();
            c.WriteStringField("Comments", "said");
            c.StartField("LocalTime");
            c.PutTimeSpan(FbxTime(0), FbxTime(500));
            c.FinishField();
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
    });
}

TEST(Fbx6Summary, CountsOptionsSceneInformationAndTakes) {
    // In the first case the definitions give Model 3, so the summary's 5 is ignored, while Media 2
    // is added. In the third, Video 3 already stands for media, so Media 2 stays out but Model 5
    // comes in.
    const SummaryCase cases[] = {
        // Counts the definitions give stand; the summary adds those they lack.
        {"definitions count models", {"Model"}, 101, {{"Model", 3}, {"Media", 2}}, true},
        {"no model type", {"Material"}, 101, {{"Material", 3}, {"Model", 5}, {"Media", 2}}, true},
        {"videos stand for media", {"Video"}, 101, {{"Video", 3}, {"Model", 5}}, true},
        {"version 100 has no scene information", {"Model"}, 100, {{"Model", 3}, {"Media", 2}}, false},
    };
    for (const SummaryCase& s : cases) {
        SCOPED_TRACE(s.mName);
        // Each case writes to the same path, so the reader is closed at the end of each round.
        const auto path = readertest::TempDir() / "summary6.fbx";
        WriteSummaryFile(path, s);
        readertest::KitSession session;
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        // Connects the importer to the session's settings, where the options read from the summary
        // are looked up below.
        importer->SetIOSettings(session.Settings());
        FbxStatus status;
        FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
        ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), FbxFormatReader::eGatherStatisticsAtOpen))
            << status.GetErrorString();
        FbxObjectStatistics statistics;
        ASSERT_TRUE(reader.QueryStatistics(&statistics));
        // Collected into a map so that the comparison does not depend on the order of the items.
        std::map<std::string, int> read;
        for (int i = 0; i < statistics.GetItemCount(); ++i) {
            FbxString name;
            int count = 0;
            statistics.GetItem(i, name, count);
            read[name.Buffer()] = count;
        }
        EXPECT_EQ(read, s.mStatistics);
        EXPECT_TRUE(session.Settings()->GetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Template", false));
        // The option carries the summary's own count, 5, even in the cases where the statistics
        // keep the 3 of the definitions.
        EXPECT_EQ(session.Settings()->GetIntProp("Import|AdvOptGrp|FileFormat|Fbx|Model_Count", 0), 5);
        FbxDocumentInfo* info = reader.PeekSceneInfo();
        EXPECT_EQ(info != nullptr, s.mSceneInfo);
        // In the version 100 case a null pointer is the expected result, so the details are
        // checked only when there is something to look at.
        if (info) {
            EXPECT_EQ(std::string(info->mTitle.Buffer()), "A title");
            EXPECT_EQ(std::string(info->mAuthor.Buffer()), "Someone");
            const FbxThumbnail* thumbnail = info->GetSceneThumbnail();
            ASSERT_NE(thumbnail, nullptr) << "the header information carries its preview";
            EXPECT_EQ(thumbnail->PixelFormatCode(), 1);
            EXPECT_EQ(thumbnail->SizeCode(), 64);
            ASSERT_EQ(thumbnail->PixelByteCount(), 64 * 64 * 4);
            // Checks both ends and the point where the pattern wraps: index 252 holds 252, index
            // 253 holds 0 and the last one, 16383, holds 191. Values above 127 also show whether
            // bytes are treated as unsigned.
            for (int i : {0, 252, 253, 64 * 64 * 4 - 1}) EXPECT_EQ(thumbnail->PixelData()[i], i % 253) << i;
        }
        const FbxArray<FbxTakeDescriptor*>& takes = *reader.PeekTakeList();
        // Must stop the test on failure, because the lines below index the second take.
        ASSERT_EQ(takes.GetCount(), 2);
        EXPECT_EQ(std::string(takes[1]->mName.Buffer()), "Second");
        EXPECT_EQ(std::string(takes[1]->mDescription.Buffer()), "said");
        EXPECT_EQ(takes[1]->mLocalTimeSpan.GetStop().Get(), 500);
        EXPECT_EQ(std::string(session.Settings()->GetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name", "")),
                  "Second");
        EXPECT_TRUE(reader.LoadReadSettings(false)) << "the header summary serves the settings";
        reader.CloseFile();
        importer->Destroy();
    }
}

// The counterpart to the test above: the file has definitions but no summary, and the open asks
// for nothing. Statistics and time mode are then refused, while the axis and unit query still
// succeeds.
TEST(Fbx6Summary, FlagsZeroReadNothingAtOpen) {
    const auto path = readertest::TempDir() / "noflags6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) { fixture6::Definitions(c, {"Model"}); });
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxStatus status;
    FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
    ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), 0));
    FbxObjectStatistics statistics;
    EXPECT_FALSE(reader.QueryStatistics(&statistics));
    int mode = -1;
    EXPECT_FALSE(reader.QueryTimeMode(mode));
    FbxAxisSystem axis;
    FbxSystemUnit unit;
    EXPECT_TRUE(reader.QueryAxisAndUnit(&axis, &unit));
    EXPECT_FALSE(reader.LoadReadSettings(false)) << "no header summary and no leave to read the file";
    EXPECT_EQ(reader.GetFileForm(), 0);
    reader.CloseFile();
    importer->Destroy();
}

}  // namespace

namespace {

// Reads the global settings during the open and checks two things: the values can be queried, and
// the manager holds as many objects afterwards as before.
TEST(Fbx6Summary, GlobalSettingsReadAtOpenLeaveNoObjectBehind) {
    const auto path = readertest::TempDir() / "settings6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"GlobalSettings"});
        readertest::StartBlockField(c, "Objects");
        readertest::StartBlockField(c, "GlobalSettings");
        fixture6::Properties(c, [](FbxFieldContainer& p) {
            for (const auto& [name, value] : {std::pair{"UpAxis", 2}, {"FrontAxis", 1}, {"FrontAxisSign", -1}, {"CoordAxis", 0}}) {
                fixture6::StartProperty(p, name, "int", "");
                p.PutInt(value);
                p.FinishField();
            }
            fixture6::StartProperty(p, "UnitScaleFactor", "double", "");
            // The file is text, and the check below is for equality, so 2.54 must come back from
            // its written form as exactly the same double.
            p.PutDouble(2.54);
            p.FinishField();
            fixture6::StartProperty(p, "TimeMode", "enum", "");
            p.PutInt(6);
            p.FinishField();
        });
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxStatus status;
    FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
    // Taken after the importer and reader exist and right before the open, so only objects created
    // by the open can change the count.
    const int before = session.Manager()->GetObjectCount();
    ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), FbxFormatReader::eReadGlobalSettingsAtOpen));
    EXPECT_EQ(session.Manager()->GetObjectCount(), before);
    // Starts at a value other than the expected 6, so a query that succeeds without writing the
    // mode is caught.
    int mode = 0;
    EXPECT_TRUE(reader.QueryTimeMode(mode));
    EXPECT_EQ(mode, 6);
    FbxAxisSystem axis;
    FbxSystemUnit unit;
    ASSERT_TRUE(reader.QueryAxisAndUnit(&axis, &unit));
    EXPECT_EQ(unit.GetScaleFactor(), 2.54);
    int sign = 0;
    // The "UpAxis" value 2 written above stands for Z. The sign is only an output the call
    // requires and is not checked.
    EXPECT_EQ(axis.GetUpVector(sign), FbxAxisSystem::eZAxis);
    reader.CloseFile();
    importer->Destroy();
}

}  // namespace

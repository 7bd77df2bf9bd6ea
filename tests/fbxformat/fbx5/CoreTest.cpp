// The FBX 5 read and write sequences and the document sections: layouts,
// summaries, property blocks, user properties, connections, passwords,
// whole files and writes into another file's block.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace fs = std::filesystem;

namespace {

// The folder comes from a macro, so the build must define VANTREL_CORPUS_DIR as something a path
// can be built from, or this file does not compile.
const fs::path kCorpus(VANTREL_CORPUS_DIR);
// The prefix ends in a bar so that a helper can append a bare name: "Model_Count" becomes
// "Import|AdvOptGrp|FileFormat|Fbx|Model_Count".
constexpr const char* kOption = "Import|AdvOptGrp|FileFormat|Fbx|";

// The fallback of -1 keeps an option that was not set apart from a stored count of zero, which
// matters where a test expects 0, as for Actor_Count.
int IntOption(readertest::KitSession& pSession, const char* pName) {
    return pSession.Settings()->GetIntProp((std::string(kOption) + pName).c_str(), -1);
}
bool BoolOption(readertest::KitSession& pSession, const char* pName) {
    return pSession.Settings()->GetBoolProp((std::string(kOption) + pName).c_str(), false);
}
// The fallback "?" differs from the empty name expected of a file without takes, so an option that
// was not set cannot pass for an empty one.
FbxString StringOption(readertest::KitSession& pSession, const char* pName) {
    return pSession.Settings()->GetStringProp((std::string(kOption) + pName).c_str(), "?");
}

// A reader that opens the main section of the file it opened itself, so a
// test can run one block reader on it.
class BlockReader : public FbxReaderV5 {
public:
    using FbxReaderV5::FbxReaderV5;
    // The container is tested first, so a call with no container to open gives false instead of
    // going through a null pointer.
    bool OpenMain() { return GetContainer() && GetContainer()->OpenMainSection(); }
    // Lets a test reach the container the reader opened, as the user property test does to set the
    // old layout before it parses.
    FbxFieldContainer* Container() { return GetContainer(); }
};

struct BlockReaderSession {
    // The status is not in the initializer list, but it is still built before the reader, because
    // members are initialized in the order of their declaration.
    explicit BlockReaderSession(readertest::KitSession& pSession)
        : mImporter(FbxImporter::Create(pSession.Manager(), "")),
          mReader(*pSession.Manager(), *mImporter, 0, mStatus) {}
    // The reader's own destructor runs only after this body, when the importer has been destroyed.
    // The file is therefore closed here, while the importer the reader was given still exists.
    ~BlockReaderSession() {
        mReader.CloseFile();
        mImporter->Destroy();
    }
    // The order of these members matters: the reader's constructor takes the importer and the
    // status by reference, so both must be declared ahead of it. With the reader last it is also
    // the first member to be destroyed.
    FbxImporter* mImporter;
    FbxStatus mStatus;
    BlockReader mReader;
};

// ---- read sequence

TEST(Fbx5ReadSequence, CorpusFilesReadWithoutError) {
    for (const char* name : {"b_blob_5800_binary.fbx", "b_cube_5000_binary.fbx", "b_cube_anim_5800_ascii.fbx",
                             "b_cube_normals_5000_binary.fbx", "b_skin_5000_binary.fbx"}) {
        SCOPED_TRACE(name);
        // A new session for each file keeps the options set by one read from reaching the next.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(kCorpus / name, scene);
        // These are EXPECT checks, so a file that fails does not stop the loop and the remaining
        // files are still tried under their own trace name.
        EXPECT_TRUE(result.mInitialized) << result.mStatus.GetErrorString();
        EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_NE(scene->GetRootNode(), nullptr);
    }
}

// Files before 5.8 keep models at the top level; 5.8 files may list them in
// "Objects" after "Definitions", and from 5.9 on they always do.
TEST(Fbx5ReadSequence, TheLayoutFollowsTheVersionAndDefinitions) {
    // Each case names the model that must come in. Below 5800 the version decides alone: 5000 and
    // 5700 read the top level even with "Definitions" present. At 5800 the block decides, which is
    // why that version appears twice.
    const struct {
        int mVersion;
        bool mDefinitions;
        const char* mExpected;
    } kCases[] = {
        {5000, true, "TopLevel"}, {5700, true, "TopLevel"}, {5800, false, "TopLevel"},
        {5800, true, "Listed"},   {5900, true, "Listed"},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(std::to_string(test.mVersion) + (test.mDefinitions ? " with" : " without") + " Definitions");
        readertest::KitSession session;
        const fs::path path = fixture5::Write("layout.fbx", fixture5::Ascii(test.mVersion), [&](FbxFieldContainer& c) {
            // Every file holds both a top-level model and a listed one, so the node that turns up
            // in the scene shows which of the two places the reader took its models from.
            fixture5::StartBlockField(c, "Model", "Model::TopLevel");
            c.WriteIntField("Version", 196);
            fixture5::EndBlockField(c);
            if (test.mDefinitions) {
                fixture5::StartBlockField(c, "Definitions");
                fixture5::StartBlockField(c, "ObjectType", "Model");
                c.WriteIntField("Count", 1);
                fixture5::EndBlockField(c);
                fixture5::EndBlockField(c);
            }
            fixture5::StartBlockField(c, "Objects");
            // This field carries two values, a name and a type, ahead of its block, so it is
            // started by hand. EndBlockField closes it like the fields begun with StartBlockField.
            c.StartField("Model");
            c.PutString("Model::Listed");
            c.PutString("Null");
            c.StartBlock();
            c.WriteIntField("Version", 196);
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
        });
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_NE(fixture5::FindNode(scene, test.mExpected), nullptr);
        // The model from the other place must be missing: for an expected "Listed" this looks for
        // "TopLevel", and the reverse. Without this check a reader that took models from both
        // places would pass.
        EXPECT_EQ(fixture5::FindNode(scene, std::string(test.mExpected) == "Listed" ? "TopLevel" : "Listed"), nullptr);
    }
}

// A nested read takes the block its caller entered, in the layout the
// caller set, and leaves the caller there.
TEST(Fbx5ReadSequence, ANestedReadReadsTheCallersBlockInItsLayout) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("nested.fbx", fixture5::Binary(6100), [](FbxFieldContainer& c) {
        // This model lies outside the block handed to the reader, so it must not appear in the
        // scene. It would if the reader went back to the top of the file.
        fixture5::StartBlockField(c, "Model", "Model::Outside");
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "PoseScene");
        fixture5::StartBlockField(c, "Model", "Model::Posed");
        fixture5::EndBlockField(c);
        c.WriteIntField("After", 7);
        fixture5::EndBlockField(c);
    });
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // The last argument is true where a test goes on to look for fields at once, and false where
    // it opens a section itself, as the whole-file test does.
    ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true));
    ASSERT_TRUE(c.FindField("PoseScene"));
    ASSERT_TRUE(c.EnterBlock());
    // The file says 6100, but its model sits directly in the block and not under "Objects". The
    // layout must be set before the read, since the version alone would not point the reader to
    // the old one.
    c.SetOldLayout(true);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    {
        // The braces end the reading session before the checks, so its CloseFile has already run
        // by the time the caller's container is used again. That close must leave the borrowed
        // container open.
        BlockReaderSession reading(session);
        EXPECT_TRUE(reading.mReader.ReadDocumentFrom(scene, &c)) << reading.mStatus.GetErrorString();
    }
    EXPECT_NE(fixture5::FindNode(scene, "Posed"), nullptr);
    EXPECT_EQ(fixture5::FindNode(scene, "Outside"), nullptr);
    EXPECT_TRUE(c.IsOldLayout());
    // The field stands behind the model in the same block, so the written 7 is found only if the
    // container is still inside "PoseScene"; anywhere else the default 0 comes back.
    EXPECT_EQ(c.ReadIntField("After", 0), 7) << "still in the caller's block";
    c.ExitBlock();
    c.CloseField();
    c.CloseFile();
}

// ---- summaries

TEST(Fbx5Summary, TheMainSectionGivesCountsTemplateAndCurrentTake) {
    // A model named exactly "~fbxexport~" makes the file a template and still counts as a model,
    // giving 3 in the first case; the same text inside a longer name does nothing. "Jump" is no
    // take of the file, so the current take falls back to the first one, "Run", or to an empty
    // name when there are no takes.
    const struct {
        const char* mCase;
        std::vector<const char*> mModels;
        const char* mCurrent;
        std::vector<const char*> mTakes;
        bool mTemplate;
        const char* mExpectedCurrent;
    } kCases[] = {
        {"marker", {"Model::A", "Model::~fbxexport~", "Model::B"}, "Walk", {"Run", "Walk"}, true, "Walk"},
        {"longer name", {"Model::my~fbxexport~s"}, "Jump", {"Run", "Walk"}, false, "Run"},
        {"no takes", {"Model::A"}, "Jump", {}, false, ""},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.mCase);
        readertest::KitSession session;
        const fs::path path = fixture5::Write("summary.fbx", fixture5::Ascii(5000), [&](FbxFieldContainer& c) {
            for (const char* model : test.mModels) {
                fixture5::StartBlockField(c, "Model", model);
                fixture5::EndBlockField(c);
            }
            // The field name is in capitals here, and its two blocks are still expected under
            // Character_Count.
            for (int i = 0; i < 2; ++i) fixture5::StartBlockField(c, "CHARACTER", "Character::C"), fixture5::EndBlockField(c);
            c.StartField("Device"), c.PutString("Device::D"), c.FinishField();
            fixture5::StartBlockField(c, "Constraints");
            for (int group = 0; group < 2; ++group) {
                fixture5::StartBlockField(c, "Group", "Constraint Group");
                // Group 0 gets one constraint and group 1 gets two. The expected Constraint_Count
                // of 3 is therefore the sum over the groups, and not the number of groups, which
                // is 2.
                for (int i = 0; i <= group; ++i) c.StartField("Constraint"), c.PutString("C"), c.FinishField();
                fixture5::EndBlockField(c);
            }
            fixture5::EndBlockField(c);
            fixture5::StartBlockField(c, "Media");
            fixture5::StartBlockField(c, "Video");
            // Media_Count is expected to be 2 for these three videos, so only those of type "Clip"
            // count and the "Still" is left out.
            for (const char* type : {"Clip", "Still", "Clip"}) {
                fixture5::StartBlockField(c, "Video", "Video::V");
                c.WriteStringField("Type", type);
                fixture5::EndBlockField(c);
            }
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
            fixture5::StartBlockField(c, "Takes");
            c.WriteStringField("Current", test.mCurrent);
            for (const char* take : test.mTakes) {
                fixture5::StartBlockField(c, "Take", take);
                c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime::FromSecondDouble(1));
                fixture5::EndBlockField(c);
            }
            fixture5::EndBlockField(c);
        });
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_EQ(IntOption(session, "Model_Count"), static_cast<int>(test.mModels.size()));
        EXPECT_EQ(BoolOption(session, "Template"), test.mTemplate);
        EXPECT_EQ(IntOption(session, "Device_Count"), 1);
        EXPECT_EQ(IntOption(session, "Character_Count"), 2);
        // The file has no actors, yet the option must be stored as 0; the helper would return -1
        // if the reader had left it unset.
        EXPECT_EQ(IntOption(session, "Actor_Count"), 0);
        EXPECT_EQ(IntOption(session, "Constraint_Count"), 3);
        EXPECT_EQ(IntOption(session, "Media_Count"), 2);
        EXPECT_STREQ(StringOption(session, "Current_Take_Name").Buffer(), test.mExpectedCurrent);
    }
}

TEST(Fbx5Summary, AHeaderSummaryGivesItsCountsTakesAndSceneInformation) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("header summary.fbx", fixture5::Binary(5800), [](FbxFieldContainer& c) {
        fixture5::StartBlockField(c, "Model", "Model::A");
        fixture5::EndBlockField(c);
        // The summary goes into a further section of the file, so the main section has to be
        // closed before AppendSection can start the new one.
        c.CloseSection();
        // An ASSERT inside a lambda returns from the lambda only, not from the test, and compiles
        // only because the lambda returns nothing.
        ASSERT_TRUE(c.AppendSection(false));
        fixture5::StartBlockField(c, "Summary");
        c.WriteIntField("Version", 101);
        c.WriteBoolField("Template", true);
        fixture5::StartBlockField(c, "ContentCount");
        // The main section holds a single model, so a Model_Count of 7 can only have come from
        // this block. The numbers are made to disagree with the content on purpose, to show which
        // source was used.
        c.WriteIntField("Model", 7);
        // No "Device" count is written beside these two, and the test expects the option to read 0
        // in that case, not the helper's -1.
        c.WriteIntField("Media", 4);
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "SceneInfo", "SceneInfo::GlobalInfo");
        c.WriteStringField("Type", "userdata");
        fixture5::StartBlockField(c, "MetaData");
        c.WriteStringField("Title", "Boxes");
        fixture5::EndBlockField(c);
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "Takes");
        c.WriteStringField("Current", "Walk");
        for (const char* take : {"Run", "Walk"}) {
            fixture5::StartBlockField(c, "Take", take);
            c.WriteStringField("Comments", "fast");
            c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime::FromSecondDouble(1));
            fixture5::EndBlockField(c);
        }
        fixture5::EndBlockField(c);
        fixture5::EndBlockField(c);
        c.CloseSection();
    });
    // The importer is driven by hand because the checks below need its reader, for the take list
    // and the scene information.
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    ASSERT_TRUE(importer->Initialize(path.string().c_str(), -1, session.Settings()));
    FbxFormatReader* reader = importer->GetReader();
    ASSERT_NE(reader, nullptr);
    // No scene is read in this test. Initialize and this call have to fill the options, the take
    // list and the scene information between them, so it must come before the checks.
    ASSERT_TRUE(reader->LoadReadSettings(true));
    EXPECT_EQ(IntOption(session, "Model_Count"), 7);
    EXPECT_EQ(IntOption(session, "Media_Count"), 4);
    EXPECT_EQ(IntOption(session, "Device_Count"), 0);
    EXPECT_TRUE(BoolOption(session, "Template"));
    EXPECT_STREQ(StringOption(session, "Current_Take_Name").Buffer(), "Walk");
    // The count is asserted, not just expected, because the next line indexes entry 1. The list
    // keeps the order of the file, so "Walk" is the second entry.
    ASSERT_EQ(reader->PeekTakeList()->GetCount(), 2);
    const FbxTakeDescriptor& walk = *(*reader->PeekTakeList())[1];
    EXPECT_STREQ(walk.mName.Buffer(), "Walk");
    EXPECT_STREQ(walk.mDescription.Buffer(), "fast");
    EXPECT_EQ(walk.mLocalTimeSpan.GetStop(), FbxTime::FromSecondDouble(1));
    ASSERT_NE(reader->PeekSceneInfo(), nullptr);
    EXPECT_STREQ(reader->PeekSceneInfo()->mTitle.Buffer(), "Boxes");
    // The walk reference and the scene information were reached through the importer's reader, so
    // the importer is destroyed only after the last check on them.
    importer->Destroy();
}

// A take file is opened only when it is a bare file name beside the FBX
// file; any other name reads the take's times from the main file.
// A binary file read without a header summary gets one written into it,
// when it can take a further section: its flags, its takes and the current
// take, as the main section gives them.
TEST(Fbx5Summary, AFileWithoutOneGetsItRebuiltFromTheMainSection) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("no summary.fbx", fixture5::Binary(5800), [](FbxFieldContainer& c) {
        fixture5::StartBlockField(c, "Model", "Model::A");
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "Takes");
        c.WriteStringField("Current", "Walk");
        for (const char* take : {"Walk", "Run"}) {
            fixture5::StartBlockField(c, "Take", take);
            c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime::FromSecondDouble(1));
            fixture5::EndBlockField(c);
        }
        fixture5::EndBlockField(c);
    });
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    // Initialize is not called here, so the settings it would have been handed are set on the
    // importer directly, before the reader is used.
    importer->SetIOSettings(session.Settings());
    FbxStatus status;
    FbxReaderV5 reader(*session.Manager(), *importer, 0, status);
    ASSERT_TRUE(reader.OpenByName(path.string().c_str())) << status.GetErrorString();

    // The summary is rebuilt into a copy of the file held in memory.
    const auto [rebuilt, rebuiltSize] = readertest::LoadIntoWritableCopy(path, [&](FbxFieldContainer& c) {
        // The reader opened the file by name, but it loads its settings through the writable
        // container passed in, and that is where the new section has to land.
        const bool loaded = reader.LoadReadSettingsFrom(&c, true);
        // ASSERT cannot be used here, as it returns without a value and this lambda returns a
        // bool. The result is checked with EXPECT and handed back instead, and the test itself
        // stops below if no buffer came out.
        EXPECT_TRUE(loaded) << status.GetErrorString();
        return loaded;
    });
    ASSERT_NE(rebuilt, nullptr);
    reader.CloseFile();
    importer->Destroy();

    FbxStatus readStatus;
    FbxFieldContainer r(&readStatus, false);
    ASSERT_TRUE(r.OpenMemoryBuffer(rebuilt, rebuiltSize, nullptr, false, false)) << readStatus.GetErrorString();
    // The file was written with its main section alone, so the one further section found here is
    // the rebuilt summary.
    ASSERT_EQ(r.GetExtraSectionCount(), 1);
    ASSERT_TRUE(r.OpenExtraSection(0));
    ASSERT_TRUE(r.FindField("Summary"));
    ASSERT_TRUE(r.EnterBlock());
    EXPECT_EQ(r.ReadIntField("Version", 0), 101);
    // The default given is the opposite of the expected value, so this passes only if the flag was
    // really written. A missing field would come back as true. The next line works in the same
    // way.
    EXPECT_FALSE(r.ReadBoolField("Template", true));
    EXPECT_FALSE(r.ReadBoolField("PasswordProtection", true));
    // The main section held no scene information, so the summary must not contain an empty entry
    // for it.
    EXPECT_FALSE(r.FindField("SceneInfo"));
    ASSERT_TRUE(r.FindField("Takes"));
    ASSERT_TRUE(r.EnterBlock());
    EXPECT_EQ(r.ReadIntField("Version", 0), 101);
    EXPECT_STREQ(r.ReadStringField("Current", ""), "Walk");
    std::vector<std::string> takes;
    // Each pass goes on from the take closed before it, and the loop ends when no further "Take"
    // is found. The block must be left before its field is closed, and the field closed before the
    // next search.
    while (r.FindField("Take")) {
        takes.push_back(r.NextString());
        ASSERT_TRUE(r.EnterBlock());
        EXPECT_TRUE(r.FindField("LocalTime")) << takes.back();
        r.CloseField();
        // The source file gives each take a "LocalTime" only. The rebuilt summary must hold a
        // "ReferenceTime" as well, so the writer of the summary has to supply it.
        EXPECT_TRUE(r.FindField("ReferenceTime")) << takes.back();
        r.CloseField();
        r.ExitBlock();
        r.CloseField();
    }
    EXPECT_EQ(takes, (std::vector<std::string>{"Walk", "Run"}));
    // The nesting is undone from the inside out: the "Takes" block and its field, the "Summary"
    // block and its field, then the section and the file.
    r.ExitBlock();
    r.CloseField();
    r.ExitBlock();
    r.CloseField();
    r.CloseSection();
    r.CloseFile();
}

// The take files say five seconds and the main file says one, so the stop time alone shows which
// of them the reader used.
TEST(Fbx5Summary, OnlyBareTakeFileNamesAreOpened) {
    readertest::KitSession session;
    const fs::path folder = readertest::TempDir() / "takes";
    fs::create_directories(folder / "sub");
    // Both take files really exist, so "sub/below.tak" has to be turned down for the form of its
    // name and not because nothing is there.
    for (const fs::path& take : {folder / "beside.tak", folder / "sub" / "below.tak"}) {
        // The container names what it writes ".fbx".
        fs::path written = take;
        // The += appends to the name without a separator, so "beside.tak" becomes "beside.tak.fbx"
        // and keeps the ".tak" that replacing the extension would lose. The rename then takes the
        // added ending off again.
        written += ".fbx";
        readertest::WriteFbx(written, fixture5::Ascii(5800), [](FbxFieldContainer& c) {
            c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime::FromSecondDouble(5));
        });
        fs::rename(written, take);
    }
    // "../takes/beside.tak" leads back to the very file the first case opens, and it must still
    // give 1 and not 5: any folder part in the name is enough to send the reader to the main
    // file's times.
    const struct {
        const char* mFileName;
        double mStop;
    } kCases[] = {{"beside.tak", 5}, {"sub/below.tak", 1}, {"../takes/beside.tak", 1}, {"/tmp/beside.tak", 1}};
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.mFileName);
        // The main file goes into the same "takes" folder as "beside.tak", since the reader looks
        // for a take file beside the FBX file. It is written anew for each case, with only the
        // file name changed.
        const fs::path path = fixture5::Write("takes/main.fbx", fixture5::Ascii(5000), [&](FbxFieldContainer& c) {
            fixture5::StartBlockField(c, "Takes");
            c.WriteStringField("Current", "Walk");
            fixture5::StartBlockField(c, "Take", "Walk");
            c.WriteStringField("FileName", test.mFileName);
            c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime::FromSecondDouble(1));
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
        });
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        ASSERT_TRUE(importer->Initialize(path.string().c_str(), -1, session.Settings()));
        ASSERT_TRUE(importer->GetReader()->LoadReadSettings(true));
        const FbxArray<FbxTakeDescriptor*>& takes = *importer->GetReader()->PeekTakeList();
        // The next line indexes entry 0, so the test has to stop here if the take was not listed.
        ASSERT_EQ(takes.GetCount(), 1);
        EXPECT_EQ(takes[0]->mLocalTimeSpan.GetStop(), FbxTime::FromSecondDouble(test.mStop));
        importer->Destroy();
    }
}

// Scene information comes as a "SceneInfo" object or inside
// "SceneGenericPersistence"; the latter replaces the former only when it
// has some.
TEST(Fbx5Summary, SceneInformationFromObjectsAndPersistence) {
    for (const bool persisted : {false, true}) {
        SCOPED_TRACE(persisted ? "persisted" : "object only");
        readertest::KitSession session;
        const fs::path path = fixture5::Write("scene info.fbx", fixture5::Ascii(5800), [&](FbxFieldContainer& c) {
            // As in the layout test, a 5800 file has its "Objects" read only when "Definitions" is
            // there, so this block is needed for the object's title to arrive at all.
            fixture5::StartBlockField(c, "Definitions");
            fixture5::StartBlockField(c, "ObjectType", "SceneInfo");
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
            fixture5::StartBlockField(c, "Objects");
            c.StartField("SceneInfo"), c.PutString("SceneInfo::GlobalInfo"), c.PutString("UserData"), c.StartBlock();
            fixture5::StartBlockField(c, "MetaData");
            c.WriteStringField("Title", "From the object");
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
            fixture5::EndBlockField(c);
            // The block is written in both cases and is merely empty in the first. That covers the
            // case where the block exists but has nothing to put in place of the object's title.
            fixture5::StartBlockField(c, "SceneGenericPersistence");
            if (persisted) {
                fixture5::StartBlockField(c, "SceneInfo", "SceneInfo::GlobalInfo");
                c.WriteStringField("Type", "UserData");
                fixture5::StartBlockField(c, "MetaData");
                c.WriteStringField("Title", "Persisted");
                fixture5::EndBlockField(c);
                fixture5::EndBlockField(c);
            }
            fixture5::EndBlockField(c);
        });
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_NE(scene->GetDocumentInfo(), nullptr);
        EXPECT_STREQ(scene->GetDocumentInfo()->mTitle.Buffer(), persisted ? "Persisted" : "From the object");
    }
}

// ---- property blocks

TEST(Fbx5Properties, ValuesTravelByTheirValueCodes) {
    readertest::KitSession session;
    // The letter and the count describe the field as stored. A bool travels as an integer, a
    // matrix as 16 doubles, and a distance as a float followed by one more value. "Pair" shows a
    // type without a value code: its field is written, but with no values.
    const struct {
        const char* mName;
        EFbxType mType;
        char mLetter;  // of the first value in a binary file; 0: no value
        int mValueCount;
    } kCases[] = {
        {"Flag", eFbxBool, 'I', 1},      {"Count", eFbxInt, 'I', 1},         {"Ratio", eFbxFloat, 'F', 1},
        {"Length", eFbxDouble, 'D', 1},  {"Where", eFbxDouble3, 'D', 3},     {"Tint", eFbxDouble4, 'D', 4},
        {"Frame", eFbxDouble4x4, 'D', 16}, {"Label", eFbxString, 'S', 1},    {"When", eFbxTime, 'L', 1},
        {"Reach", eFbxDistance, 'F', 2}, {"Pair", eFbxDouble2, 0, 0},
    };
    // Source and target are built by the same lambda, so their properties match in name and type,
    // and the target starts without the values set on the source. Those values can then only reach
    // it through the file.
    auto makeObject = [&](const char* pName) {
        FbxObject* object = FbxGenericNode::Create(session.Manager(), pName);
        for (const auto& test : kCases) FbxProperty::Create(object, FbxDataType(test.mType), test.mName);
        FbxProperty mode = FbxProperty::Create(object, FbxEnumDT, "Mode");
        // The entries are numbered from 0 in the order they are added, so the value 2 set on the
        // source below stands for "auto". It travels as that integer and not as the text.
        mode.AddEnumValue("off"), mode.AddEnumValue("on"), mode.AddEnumValue("auto");
        FbxProperty animated = FbxProperty::Create(object, FbxDoubleDT, "Animated");
        animated.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
        return object;
    };
    FbxObject* source = makeObject("Source");
    source->FindProperty("Flag").Set(true);
    source->FindProperty("Count").Set(-7);
    source->FindProperty("Ratio").Set(0.25f);
    source->FindProperty("Length").Set(2.5);
    source->FindProperty("Where").Set(FbxDouble3(1, 2, 3));
    source->FindProperty("Tint").Set(FbxDouble4(0.1, 0.2, 0.3, 0.4));
    FbxDouble4x4 frame;
    // Each cell gets its own number, row times four plus column, so a matrix read back transposed
    // shows up: cell [3][2] holds 14, while [2][3] holds 11.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) frame[i][j] = i * 4 + j;
    source->FindProperty("Frame").Set(frame);
    source->FindProperty("Label").Set(FbxString(""));
    source->FindProperty("When").Set(FbxTime::FromSecondDouble(3));
    source->FindProperty("Reach").Set(FbxDistance(4.5f, "m"));
    source->FindProperty("Mode").Set(2);

    const fs::path path = readertest::TempDir() / "properties.fbx";
    {
        // The braces destroy the writer before the file is opened for reading. No mode is passed,
        // unlike in the user property test, because the letters checked below are those of a
        // binary file.
        fixture5::Writer writer(session);
        ASSERT_TRUE(writer->CreateByName(path.string().c_str()));
        EXPECT_TRUE(writer->EmitProperties(*source));
        // The file must be closed before it is read back, and the result is checked because a
        // failure can still be reported at this point.
        EXPECT_TRUE(writer->CloseFile());
    }
    // The block as written, read through the container.
    {
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true));
        ASSERT_TRUE(c.FindField("Properties"));
        ASSERT_TRUE(c.EnterBlock());
        EXPECT_EQ(c.ReadIntField("Version", 0), 100);
        EXPECT_EQ(c.CountFieldOccurrences("Animated"), 0) << "an animatable property is never in the block";
        for (const auto& test : kCases) {
            SCOPED_TRACE(test.mName);
            // The field must be found even for "Pair", which has no values: the name is written
            // whether or not the type can be stored.
            ASSERT_TRUE(c.FindField(test.mName));
            EXPECT_EQ(c.GetValueCount(), test.mValueCount);
            // With no value in the field there is no type to peek at, so the letter is checked
            // only where the table gives one.
            if (test.mLetter) {
                EXPECT_EQ(c.PeekValueType(), test.mLetter);
            }
            // The found field has to be closed before the next search, because each pass of the
            // loop looks for a neighbour at the same level.
            c.CloseField();
        }
        ASSERT_TRUE(c.FindField("Mode"));
        // Peeking leaves the value in place, so the NextInt that follows still reads the same one.
        EXPECT_EQ(c.PeekValueType(), 'I');
        EXPECT_EQ(c.NextInt(), 2);
        c.CloseField();
        c.ExitBlock();
        c.CloseFile();
    }
    FbxObject* target = makeObject("Target");
    {
        BlockReaderSession reading(session);
        ASSERT_TRUE(reading.mReader.OpenByName(path.string().c_str()));
        // ParseProperties is called with only the main section open and no field entered, so
        // finding and entering the "Properties" block is its own work.
        ASSERT_TRUE(reading.mReader.OpenMain());
        EXPECT_TRUE(reading.mReader.ParseProperties(*target));
    }
    EXPECT_EQ(target->FindProperty("Flag").Get<bool>(), true);
    EXPECT_EQ(target->FindProperty("Count").Get<int>(), -7);
    EXPECT_EQ(target->FindProperty("Ratio").Get<float>(), 0.25f);
    EXPECT_EQ(target->FindProperty("Length").Get<double>(), 2.5);
    EXPECT_EQ(target->FindProperty("Where").Get<FbxDouble3>(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(target->FindProperty("Tint").Get<FbxDouble4>(), FbxDouble4(0.1, 0.2, 0.3, 0.4));
    // Row 3, column 2 was set to 3 * 4 + 2 = 14.
    EXPECT_EQ(target->FindProperty("Frame").Get<FbxDouble4x4>()[3][2], 14.0);
    EXPECT_EQ(target->FindProperty("When").Get<FbxTime>(), FbxTime::FromSecondDouble(3));
    EXPECT_EQ(target->FindProperty("Reach").Get<FbxDistance>(), FbxDistance(4.5f, "m"));
    EXPECT_EQ(target->FindProperty("Mode").Get<int>(), 2);
}

// ---- user properties

TEST(Fbx5UserProperties, NamesTypesValuesAndLimits) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("user properties.fbx", fixture5::Ascii(5000), [](FbxFieldContainer& c) {
        // Writes one "UserProperty" block. A null name leaves the "Name" field out altogether, and
        // an empty callback, as passed for "Odd", leaves the block without a value.
        auto user = [&c](const char* pName, const char* pType, const std::function<void()>& pMore) {
            fixture5::StartBlockField(c, "UserProperty");
            if (pName) c.WriteStringField("Name", pName);
            c.WriteStringField("Type", pType);
            if (pMore) pMore();
            fixture5::EndBlockField(c);
        };
        user("Aim", "Vector", [&] {
            c.StartField("Value"), c.PutDouble(1), c.PutDouble(2), c.PutDouble(3), c.FinishField();
        });
        user("Speed", "double", [&] {
            c.WriteDoubleField("Value", 4.5);
            c.WriteDoubleField("Min", -1);
            c.WriteDoubleField("Max", 10);
        });
        user(nullptr, "int", [&] { c.WriteIntField("Value", 3); });
        user("Glow", "Color", [&] {
            c.StartField("Value"), c.PutDouble(1), c.PutDouble(0.5), c.PutDouble(0), c.FinishField();
        });
        user("Odd", "NoSuchType", {});
    });
    FbxNode* node = FbxNode::Create(session.Manager(), "Holder");
    {
        BlockReaderSession reading(session);
        ASSERT_TRUE(reading.mReader.OpenByName(path.string().c_str()));
        ASSERT_TRUE(reading.mReader.OpenMain());
        // The test calls the block reader directly and so skips the read sequence that would
        // choose the layout. It has to be set by hand, after the section is open and before the
        // parse.
        reading.mReader.Container()->SetOldLayout(true);
        // The parse must succeed although one block names an unknown type: that block is passed
        // over, and no property is made for it.
        EXPECT_TRUE(reading.mReader.ParseUserProperties(*node));
    }
    const FbxProperty aim = node->FindProperty("Aim");
    ASSERT_TRUE(aim.IsValid());
    EXPECT_EQ(aim.Get<FbxDouble3>(), FbxDouble3(1, 2, 3));
    EXPECT_TRUE(aim.GetFlag(FbxPropertyFlags::eUserDefined));
    EXPECT_TRUE(aim.GetFlag(FbxPropertyFlags::eAnimatable));
    // A property without "Min" and "Max" gets infinite limits, which stand for no limit. The
    // writing test below relies on the same rule in reverse, as an infinite limit is not written.
    EXPECT_EQ(aim.GetLowerLimit(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(aim.GetUpperLimit(), std::numeric_limits<double>::infinity());
    // The type is added to the name in brackets, so "Speed" of type "double" is found as "Speed
    // (double)". A "Vector" keeps its bare name, as "Aim" shows above.
    const FbxProperty speed = node->FindProperty("Speed (double)");
    ASSERT_TRUE(speed.IsValid());
    EXPECT_EQ(speed.Get<double>(), 4.5);
    EXPECT_EQ(speed.GetLowerLimit(), -1.0);
    EXPECT_EQ(speed.GetUpperLimit(), 10.0);
    // A block without a name gets the stand-by name "UserProp", and the type is added to it as for
    // the others.
    const FbxProperty unnamed = node->FindProperty("UserProp (int)");
    ASSERT_TRUE(unnamed.IsValid());
    EXPECT_EQ(unnamed.Get<int>(), 3);
    const FbxProperty glow = node->FindProperty("Glow (Color)");
    ASSERT_TRUE(glow.IsValid());
    EXPECT_EQ(glow.Get<FbxDouble3>(), FbxDouble3(1, 0.5, 0));
    EXPECT_FALSE(node->FindProperty("Odd (NoSuchType)").IsValid());
}

TEST(Fbx5UserProperties, WrittenBlocksNameTypeLabelAndOnlyFiniteLimits) {
    readertest::KitSession session;
    FbxNode* node = FbxNode::Create(session.Manager(), "Holder");
    FbxProperty speed = FbxProperty::Create(node, FbxDoubleDT, "Speed", "How fast");
    speed.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    // Only the lower limit is set, so the block must have a "Min" of -1 and no "Max" at all.
    speed.SetLowerLimit(-1);
    FbxProperty plain = FbxProperty::Create(node, FbxIntDT, "Plain");
    // The flag is cleared explicitly so that this property does not count as a user property. It
    // must be skipped, which leaves one block in the file for two properties on the node.
    plain.ModifyFlag(FbxPropertyFlags::eUserDefined, false);
    const fs::path path = readertest::TempDir() / "user written.fbx";
    {
        fixture5::Writer writer(session, FbxWriterV5::eASCII);
        ASSERT_TRUE(writer->CreateByName(path.string().c_str()));
        writer->EmitUserProperties(*node);
        EXPECT_TRUE(writer->CloseFile());
    }
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true));
    EXPECT_EQ(c.CountFieldOccurrences("UserProperty"), 1);
    ASSERT_TRUE(c.FindField("UserProperty"));
    ASSERT_TRUE(c.EnterBlock());
    EXPECT_STREQ(c.ReadStringField("Name", "?"), "Speed");
    EXPECT_STREQ(c.ReadStringField("Label", "?"), "How fast");
    // The test does not fix the spelling of the type name. It asks only that the lookup knows the
    // name, which is what turning it back into a type depends on.
    EXPECT_TRUE(FbxLookupDataType(c.ReadStringField("Type", "?")).Valid());
    EXPECT_EQ(c.ReadDoubleField("Min", 0), -1.0);
    EXPECT_EQ(c.CountFieldOccurrences("Max"), 0);
    c.ExitBlock();
    c.CloseFile();
}

// ---- connections

TEST(Fbx5Connections, ObjectAndPropertyLinksByFullName) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("connections.fbx", fixture5::Ascii(5800), [](FbxFieldContainer& c) {
        fixture5::StartBlockField(c, "Definitions");
        // Both types are listed under "Definitions" so that the reader of this 5800 file turns to
        // the "Objects" block.
        for (const char* type : {"GenericNode", "ControlSetPlug"}) {
            fixture5::StartBlockField(c, "ObjectType", type);
            fixture5::EndBlockField(c);
        }
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "Objects");
        for (const char* name : {"GenericNode::A", "GenericNode::B"}) {
            c.StartField("GenericNode"), c.PutString(name), c.PutString(""), c.StartBlock();
            fixture5::EndBlockField(c);
        }
        c.StartField("ControlSetPlug"), c.PutString("ControlSetPlug::Plug"), c.PutString("ControlSetPlug");
        c.StartBlock();
        fixture5::EndBlockField(c);
        fixture5::EndBlockField(c);
        fixture5::StartBlockField(c, "Connections");
        // The values are the kind of link, the source and the destination; a property name follows
        // the object it belongs to. Only the first "OO" and the first "OP" may leave a link. The
        // repeated pair, the unknown properties, the unknown kind "OX" and the missing object must
        // each be passed over without failing the read.
        const std::vector<std::vector<const char*>> links = {
            {"OO", "GenericNode::A", "GenericNode::B"},
            {"OO", "GenericNode::A", "GenericNode::B"},
            {"OP", "GenericNode::B", "ControlSetPlug::Plug", "Character"},
            {"OP", "GenericNode::A", "ControlSetPlug::Plug", "NoSuchProperty"},
            {"PO", "GenericNode::A", "NoSuchProperty", "ControlSetPlug::Plug"},
            {"OX", "GenericNode::B", "GenericNode::A"},
            {"OO", "GenericNode::Missing", "GenericNode::A"},
        };
        for (const auto& link : links) {
            c.StartField("Connect");
            for (const char* value : link) c.PutString(value);
            c.FinishField();
        }
        fixture5::EndBlockField(c);
    });
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxGenericNode* a = nullptr;
    FbxGenericNode* b = nullptr;
    for (int i = 0; i < scene->GetSrcObjectCount<FbxGenericNode>(); ++i) {
        // The conditional below is an lvalue, so the node is stored in a or b by its name,
        // whatever order the scene lists the two in.
        FbxGenericNode* node = scene->GetSrcObject<FbxGenericNode>(i);
        (std::string(node->GetName()) == "A" ? a : b) = node;
    }
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetSrcObjectCount(), 1) << "one link for the pair named twice";
    EXPECT_EQ(b->GetSrcObject(0), a);
    // A is the destination of the "OX" link and of the link from the missing object, so a count of
    // zero shows that neither left anything behind.
    EXPECT_EQ(a->GetSrcObjectCount(), 0);
    FbxControlSetPlug* plug = scene->GetSrcObject<FbxControlSetPlug>(0);
    ASSERT_NE(plug, nullptr);
    // The one source is B. The link from A that names an unknown property must not end up on this
    // one instead.
    EXPECT_EQ(plug->Character.GetSrcObjectCount(), 1);
    EXPECT_EQ(plug->Character.GetSrcObject(0), b);
    // A property link that cannot be made must not turn into a plain object link on the plug
    // either.
    EXPECT_EQ(plug->GetSrcObjectCount(), 0);
}

// ---- passwords and locale

TEST(Fbx5ReadSequence, AWrongPasswordEmptiesTheDocumentAndReadsNothing) {
    readertest::KitSession session;
    const fs::path path = fixture5::Write("locked.fbx", fixture5::Binary(5800), [](FbxFieldContainer& c) {
        // The password is written as a field of the main section, ahead of the model it is to keep
        // from being read.
        ASSERT_TRUE(c.WritePasswordField("secret"));
        fixture5::StartBlockField(c, "Model", "Model::Inside");
        fixture5::EndBlockField(c);
    });
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Kept"));
    // A read may switch the numeric locale while it runs, so the test picks one whose name differs
    // from "C" to see whether it is put back. The call gives null where the system lacks this
    // locale, and the check below is then skipped.
    const char* before = std::setlocale(LC_NUMERIC, "C.utf8");
    const auto result = session.Import(path, scene);
    EXPECT_FALSE(result.mImported);
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::ePasswordError);
    EXPECT_STREQ(result.mStatus.GetErrorString(), "Wrong password");
    EXPECT_EQ(fixture5::FindNode(scene, "Kept"), nullptr) << "the document is emptied all the same";
    EXPECT_EQ(fixture5::FindNode(scene, "Inside"), nullptr);
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
    if (before) { EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.utf8"); }
    // The locale belongs to the whole process, so it is put back to "C" for the tests that run
    // after this one.
    std::setlocale(LC_NUMERIC, "C");

    // The refused read already removed the first "Kept", so a new one is added to see what the
    // second read does with it.
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Kept"));
    // The session is the same as before, so the password set here is the only thing that changes
    // between the refused read and the one that goes through.
    session.Settings()->SetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Password", "secret");
    const auto unlocked = session.Import(path, scene);
    EXPECT_TRUE(unlocked.mImported) << unlocked.mStatus.GetErrorString();
    EXPECT_NE(fixture5::FindNode(scene, "Inside"), nullptr);
    EXPECT_EQ(fixture5::FindNode(scene, "Kept"), nullptr) << "a read that goes on clears the document";
}

// ---- whole files

TEST(Fbx5WholeFile, BinaryFilesGetASummaryAndAPasswordOnlyWithAPassword) {
    // The password option is switched on in all three cases, so the text and the mode decide: an
    // empty password locks nothing, and an ASCII file gets neither a lock nor a summary even when
    // a password is given.
    const struct {
        int mMode;
        const char* mPassword;
        int mExtraSections;
        bool mLocked;
    } kCases[] = {
        {FbxWriterV5::eBinary, "", 1, false},
        {FbxWriterV5::eBinary, "secret", 1, true},
        {FbxWriterV5::eASCII, "secret", 0, false},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(std::to_string(test.mMode) + " '" + test.mPassword + "'");
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Password_Enable", true);
        session.Settings()->SetStringProp("Export|AdvOptGrp|Fbx|Password", test.mPassword);
        // The file is read back at the end of the loop, and the locked one opens only with the
        // same password. In the other cases it is expected to make no difference.
        session.Settings()->SetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Password", test.mPassword);
        FbxScene* source = FbxScene::Create(session.Manager(), "");
        FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "");
        info->mAuthor = "Someone";
        FbxThumbnail* thumbnail = FbxThumbnail::Create(session.Manager(), "");
        thumbnail->SetDataFormat(FbxThumbnail::eRGB_24);
        thumbnail->SetSize(FbxThumbnail::e64x64);
        // The cast keeps the low eight bits, so the pattern wraps: byte 1000 is 7000 modulo 256,
        // which is 88. The check at the end of the loop repeats this sum.
        for (int i = 0; i < thumbnail->PixelByteCount(); ++i) thumbnail->PixelData()[i] = static_cast<uint8_t>(i * 7);
        info->AttachThumbnail(thumbnail);
        source->SetDocumentInfo(info);
        FbxNode* parent = FbxNode::Create(source, "Parent");
        source->GetRootNode()->AddChild(parent);
        parent->AddChild(FbxNode::Create(source, "Child"));
        const fs::path path = readertest::TempDir() / "whole.fbx";
        FbxStatus status;
        ASSERT_TRUE(fixture5::WriteWholeFile(session, source, path, test.mMode, &status)) << status.GetErrorString();

        FbxStatus readStatus;
        FbxFieldContainer c(&readStatus, false);
        // The last argument is false here because the test opens the sections itself, first the
        // summary and then the main one.
        ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, false));
        EXPECT_EQ(c.GetSectionVersionAt(0), 5800);
        EXPECT_EQ(c.GetExtraSectionCount(), test.mExtraSections);
        // An ASCII file has no further section, so there is nothing to open and the test goes
        // straight on to the main section.
        if (test.mExtraSections) {
            ASSERT_TRUE(c.OpenExtraSection(0));
            ASSERT_TRUE(c.FindField("Summary"));
            ASSERT_TRUE(c.EnterBlock());
            EXPECT_EQ(c.ReadIntField("Version", 0), 101);
            EXPECT_EQ(c.ReadBoolField("PasswordProtection", false), test.mLocked);
            ASSERT_TRUE(c.FindField("ContentCount"));
            ASSERT_TRUE(c.EnterBlock());
            // "Parent" and "Child" make two; the scene's root node is not counted.
            EXPECT_EQ(c.ReadIntField("Model", -1), 2);
            // A count of zero must be written and not left out, since a missing field would give
            // the default of -1.
            EXPECT_EQ(c.ReadIntField("Character", -1), 0);
            c.ExitBlock();
            c.CloseField();
            EXPECT_EQ(c.CountFieldOccurrences("SceneInfo"), 1);
            c.ExitBlock();
            c.CloseField();
            // The summary's section has to be closed before the main section can be opened on the
            // same container.
            c.CloseSection();
        }
        ASSERT_TRUE(c.OpenMainSection());
        // The lock is asked for only once the main section is open, because the password is kept
        // in that section.
        EXPECT_EQ(c.IsPasswordLocked(), test.mLocked);
        c.CloseFile();

        FbxScene* target = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, target);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_NE(target->GetDocumentInfo(), nullptr);
        EXPECT_STREQ(target->GetDocumentInfo()->mAuthor.Buffer(), "Someone");
        const FbxThumbnail* back = target->GetDocumentInfo()->GetSceneThumbnail();
        ASSERT_NE(back, nullptr);
        // The size is 64 * 64 pixels of three bytes, or 12288. It is asserted because the next
        // line indexes byte 1000.
        ASSERT_EQ(back->PixelByteCount(), 64 * 64 * 3);
        EXPECT_EQ(back->PixelData()[1000], static_cast<uint8_t>(7000));
    }
}

// A nested write goes into the block the caller has open and leaves it so.
TEST(Fbx5WholeFile, AWriteIntoAnotherFilesBlockLeavesTheBlockOpen) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "");
    info->mTitle = "Nested";
    scene->SetDocumentInfo(info);
    const fs::path path = fixture5::Write("outer.fbx", fixture5::Binary(6100), [&](FbxFieldContainer& c) {
        fixture5::StartBlockField(c, "Outer");
        // The writer lives until the lambda ends, while the caller goes on writing through the
        // same container. Neither the nested write nor the writer's destructor may close what it
        // was only lent.
        fixture5::Writer writer(session);
        EXPECT_TRUE(writer->WriteDocumentTo(scene, &c)) << writer.Status().GetErrorString();
        // If the nested write had closed "Outer", this field would land at the top level and the
        // search inside the block would give the default 0. "Top", written after the block ends,
        // shows in the same way that the nesting is still balanced.
        c.WriteIntField("After", 1);
        fixture5::EndBlockField(c);
        c.WriteIntField("Top", 2);
    });
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    ASSERT_TRUE(c.OpenFile(path.string().c_str(), nullptr, false, true));
    EXPECT_EQ(c.GetExtraSectionCount(), 0) << "no summary for a nested scene";
    EXPECT_EQ(c.ReadIntField("Top", 0), 2);
    // The count covers only the level the container is at. None here and one inside "Outer"
    // together place the scene's block where the caller had its own block open.
    EXPECT_EQ(c.CountFieldOccurrences("SceneGenericPersistence"), 0);
    ASSERT_TRUE(c.FindField("Outer"));
    ASSERT_TRUE(c.EnterBlock());
    EXPECT_EQ(c.ReadIntField("After", 0), 1);
    EXPECT_EQ(c.CountFieldOccurrences("SceneGenericPersistence"), 1);
    c.ExitBlock();
    c.CloseFile();
}

// A section the container refuses (here: blocks nested deeper than it
// allows, inside the caller's block) ends the write.
TEST(Fbx5WholeFile, AFailedSectionIsReportedAsOutOfDiskSpace) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // The document information gives the scene nested blocks to write, and these are what run into
    // the depth limit.
    scene->SetDocumentInfo(FbxDocumentInfo::Create(session.Manager(), ""));
    const fs::path path = readertest::TempDir() / "deep.fbx";
    // The outer writer's container reports on the status both share.
    fixture5::Writer writer(session);
    // The container points to the status held by the writer, so it is declared after the writer
    // and is destroyed before it.
    FbxFieldContainer c(&writer.Status(), false);
    FbxIOFileHeaderInfo header;
    header.mFileVersion = 6100;
    ASSERT_TRUE(c.CreateFile(path.string().c_str(), nullptr, true, false, &header));
    // The outer blocks stop three short of the limit, so opening them succeeds and the failure
    // comes only when the document's own blocks need more depth than is left.
    const int depth = FbxFieldContainerImpl::kRecordDepths - 3;
    for (int i = 0; i < depth; ++i) fixture5::StartBlockField(c, "Level");
    EXPECT_FALSE(writer->WriteDocumentTo(scene, &c));
    EXPECT_EQ(writer.Status().GetCode(), FbxStatus::eFailure);
    // The message is the same fixed text whatever made the section fail: here the cause is the
    // nesting depth, and it still speaks of disk space.
    EXPECT_STREQ(writer.Status().GetErrorString(), "Out of disk space");
    c.CloseFile();
}


}  // namespace

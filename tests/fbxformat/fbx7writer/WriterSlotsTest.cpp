// The FBX 7 writer's slots besides the file itself: the export events its
// listeners hear, the settings it loads, and the host's streams on both
// sides (a stream holds what the file would, and reads back the same).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/container/StringStream.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Exports a small two-node scene and checks what happens around the file: the events sent to
// listeners, the settings changed on loading, and the bytes sent to a stream in place of a path.
// The event callbacks reach a Heard through their untyped argument and append to it, so it has to
// live as long as the listeners are registered and be cleared between exports. The stream test
// writes one scene twice with the same creation time, compares the two results, then imports both
// and compares the scenes.
struct Heard {
    std::vector<std::string> mEvents;
    const FbxDocument* mDocument = nullptr;
};

// One body serves both kinds of event. The raw pointer is cast to the template's event type, so
// each instance must be registered under the id of that same type. An event about a document other
// than the expected one adds an extra entry, which makes the list differ from the expected pair;
// with no document set that check is left out.
template <class Event>
void Note(void* pHeard, int, const void* pEvent) {
    auto* heard = static_cast<Heard*>(pHeard);
    const auto* event = static_cast<const Event*>(pEvent);
    heard->mEvents.push_back(Event::Id == FbxEventPreExport::Id ? "pre" : "post");
    if (heard->mDocument && heard->mDocument != event->mDocument) heard->mEvents.push_back("another document");
}

// The child's parent and its translation of (1, 2, 3) are what the stream test looks for after an
// import.
void BuildScene(FbxScene* pScene) {
    FbxNode* group = FbxNode::Create(pScene, "Group");
    pScene->GetRootNode()->AddChild(group);
    group->SetNodeAttribute(FbxNull::Create(pScene, "Group"));
    FbxNode* child = FbxNode::Create(pScene, "Child");
    child->LclTranslation.Set(FbxDouble3(1, 2, 3));
    group->AddChild(child);
}

// A creation time the host fixes, so that two writes give the same bytes.
void FixCreationTime(FbxExporter& pExporter) {
    // The header information belongs to the exporter, so each of two exporters whose output is
    // compared needs its own call before it writes.
    FbxIOFileHeaderInfo* header = pExporter.GetFileHeaderInfo();
    header->mCreationTimeStampPresent = true;
    header->mCreationTimeStamp.mYear = 2024, header->mCreationTimeStamp.mMonth = 5, header->mCreationTimeStamp.mDay = 6;
    header->mCreationTimeStamp.mHour = 7, header->mCreationTimeStamp.mMinute = 8;
    header->mCreationTimeStamp.mSecond = 9, header->mCreationTimeStamp.mMillisecond = 10;
}

// Binary mode keeps line ends from being translated. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(WriterEvents, ListenersHearPreThenPostExportOfTheDocument) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene);
    Heard heard;
    heard.mDocument = scene;
    FbxEmitter& events = session.Manager()->GetEventEmitter();
    events.AddListener(FbxEventPreExport::Id, &Note<FbxEventPreExport>, &heard);
    events.AddListener(FbxEventPostExport::Id, &Note<FbxEventPostExport>, &heard);
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        // Starting empty for each format makes the comparison below count this export alone: a
        // missing, repeated or swapped event fails it.
        heard.mEvents.clear();
        const fs::path path = readertest::TempDir() / ("events_" + std::to_string(format) + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(path.string().c_str(), format, session.Settings()));
        ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        EXPECT_EQ(heard.mEvents, (std::vector<std::string>{"pre", "post"}));
    }
    // Removal names the same id, function and data as the registration. The data is a local that
    // is destroyed before the session, so the listeners must not outlast it.
    events.RemoveListener(FbxEventPreExport::Id, &Note<FbxEventPreExport>, &heard);
    events.RemoveListener(FbxEventPostExport::Id, &Note<FbxEventPostExport>, &heard);
}

TEST(WriterSettings, LoadWriteSettingsTurnsEmbeddingOnAndListsSkippedProperties) {
    readertest::KitSession session;
    FbxIOSettings* settings = session.Settings();
    // The three switches start off, so that a true value afterwards can come only from the load.
    settings->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", false);
    settings->SetBoolProp("Export|AdvOptGrp|Fbx|COLLAPSE EXTERNALS", false);
    settings->SetBoolProp("Export|AdvOptGrp|Fbx|Compress_Arrays", false);
    FbxIOOption* skipped = settings->FindOption("Export|AdvOptGrp|Fbx|Embedded_Skipped_Properties");
    ASSERT_NE(skipped, nullptr);
    // A leftover entry that has to be gone afterwards: a list merely added to would hold four
    // children, not three.
    settings->AddStringOption(skipped, "stale", "", "old");

    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    exporter->SetIOSettings(settings);
    FbxStatus status;
    // Built by hand instead of through an export, so that the effect of the one call on the
    // settings shows by itself.
    FbxWriterV7 writer(*session.Manager(), *exporter, FbxWriterV7::eBinary, 0, status);
    // The writer works on the exporter's own settings object, which is why the checks below can
    // read the result from it directly.
    EXPECT_EQ(writer.GetOptionSettings(), settings);
    EXPECT_TRUE(writer.LoadWriteSettings());
    // False as the fallback value makes an option that does not exist fail as well.
    EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", false));
    EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Fbx|COLLAPSE EXTERNALS", false));
    EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Fbx|Compress_Arrays", false));
    // The level and threshold stay what the host chose.
    EXPECT_EQ(settings->GetIntProp("Export|AdvOptGrp|Fbx|Compress_Level", -1), 1);
    // A fallback of -1 tells a missing option from one that holds the expected number.
    EXPECT_EQ(settings->GetIntProp("Export|AdvOptGrp|Fbx|Compress_Minsize", -1), 1024);
    ASSERT_EQ(skipped->GetChildCount(), 3);
    const char* const expected[][2] = {{"#0", "thumbnail"}, {"#1", "DescAbsoluteURL"}, {"#2", "DescRelativeURL"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(skipped->GetChild(i)->GetName(), expected[i][0]);
        EXPECT_EQ(skipped->GetChild(i)->GetType(), FbxIOOptionType::eString);
        EXPECT_STREQ(skipped->GetChild(i)->GetString().Buffer(), expected[i][1]);
    }
    exporter->Destroy();
}

struct StreamTarget {
    const char* mName;
    const char* mVersionName;
    int mFormat;  // 0 binary, 1 ASCII, 2 enciphered binary
    bool mSameBytes;  // an enciphered file draws a fresh key each time
};

// Both file versions are written in both plain forms, the enciphered form for 7700 alone. Where
// the bytes may differ from write to write, just their count is compared.
const StreamTarget kStreamTargets[] = {
    {"binary7400", "FBX201400", 0, true}, {"ascii7400", "FBX201400", 1, true},
    {"binary7700", "FBX202000", 0, true}, {"ascii7700", "FBX202000", 1, true},
    {"enciphered7700", "FBX202000", 2, false},
};

TEST(WriterStreams, AStreamGetsTheBytesOfTheFileAndReadsBackTheSame) {
    for (const StreamTarget& target : kStreamTargets) {
        SCOPED_TRACE(target.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene);

        const fs::path path = readertest::TempDir() / (std::string("stream_") + target.mName + ".fbx");
        FbxExporter* toFile = FbxExporter::Create(session.Manager(), "");
        FixCreationTime(*toFile);
        ASSERT_TRUE(toFile->Initialize(path.string().c_str(), target.mFormat, session.Settings()));
        ASSERT_TRUE(toFile->SetFileExportVersion(target.mVersionName));
        ASSERT_TRUE(toFile->Export(scene)) << toFile->GetStatus().GetErrorString();
        toFile->Destroy();

        testsupport::StringStream stream;
        FbxExporter* toStream = FbxExporter::Create(session.Manager(), "");
        FixCreationTime(*toStream);
        ASSERT_TRUE(toStream->Initialize(&stream, nullptr, target.mFormat, session.Settings()));
        ASSERT_TRUE(toStream->SetFileExportVersion(target.mVersionName));
        ASSERT_TRUE(toStream->Export(scene)) << toStream->GetStatus().GetErrorString();
        toStream->Destroy();

        const std::string bytes = FileBytes(path);
        // Two empty results would be equal, so emptiness is ruled out before the comparison.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(stream.mBytes.size(), bytes.size());
        if (target.mSameBytes) { EXPECT_TRUE(stream.mBytes == bytes); }

        // Read back from the stream: the same scene as from the file.
        stream.mPosition = 0;
        FbxScene* fromStream = FbxScene::Create(session.Manager(), "");
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        // A format of -1 leaves the choice of reader to the importer, which has no file extension
        // to go by here.
        ASSERT_TRUE(importer->Initialize(&stream, nullptr, -1, session.Settings()))
            << importer->GetStatus().GetErrorString();
        ASSERT_TRUE(importer->Import(fromStream)) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        FbxScene* fromFile = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, fromFile).mImported);
        for (FbxScene* back : {fromStream, fromFile}) {
            FbxNode* child = back->GetRootNode()->FindChild("Child", true);
            ASSERT_NE(child, nullptr);
            EXPECT_STREQ(child->GetParent()->GetName(), "Group");
            EXPECT_EQ(child->LclTranslation.Get(), FbxDouble3(1, 2, 3));
        }
        // An object that just one of the two imports brought in would show as a different count,
        // even when the nodes checked above agree.
        EXPECT_EQ(fromStream->GetSrcObjectCount(), fromFile->GetSrcObjectCount());
    }
}

}  // namespace

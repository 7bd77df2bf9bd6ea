// Kinds of objects with records of their own that no other round trip
// covers: audio layers, geometry weighted maps and scene references are
// written as their records and come back as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "WrittenRecords.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAudioLayer.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneReference.h"

namespace {

namespace fs = std::filesystem;

// Each step runs only if the one before succeeded, and the exporter is destroyed either way. The
// status text is read before that, as it belongs to the exporter. The result is returned so that
// callers can stop with ASSERT_TRUE.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, int pFormat,
            const char* pVersion) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pFormat, pSession.Settings());
    ok = ok && exporter->SetFileExportVersion(pVersion);
    ok = ok && exporter->Export(pScene);
    EXPECT_TRUE(ok) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return ok;
}

// Four sources and three destinations, with sources 1 and 2 left empty. Source 0 has two relations
// and source 3 has one, so the file is expected to state a SourceCount of 4 but only two
// "IndexMapping" records.
FbxIndexWeightTable MappingTable() {
    FbxIndexWeightTable table(4, 3);
    table.AddRelation(0, 1, 0.5);
    table.AddRelation(0, 2, 0.25);
    table.AddRelation(3, 0, 1.0);
    return table;
}

TEST(ObjectRows, AudioLayersWeightedMapsAndSceneReferencesRoundTrip) {
    // 0 writes binary and 1 writes ASCII; both have to give the same records and the same scene.
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        const fs::path path = readertest::TempDir() / ("object_rows_" + std::to_string(format) + ".fbx");
        {
            // The inner block ends the writing session before the file is read, so nothing below
            // can lean on its objects.
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
            stack->AddMember(FbxAnimLayer::Create(scene, "Base"));
            // The order matters: the layers are expected back as "Voices", then "Music".
            for (const char* name : {"Voices", "Music"}) {
                FbxAudioLayer* layer = FbxAudioLayer::Create(scene, name);
                stack->AddMember(layer);
            }
            FbxGeometryWeightedMap* map = FbxGeometryWeightedMap::Create(scene, "Map");
            const FbxIndexWeightTable table = MappingTable();
            map->SetMappingTable(&table);
            FbxSceneReference* reference = FbxSceneReference::Create(scene, "Wheel");
            reference->ReferenceFilePath.Set(FbxString("parts/wheel.fbx"));
            reference->ReferenceNodeName.Set(FbxString("Axle"));
            reference->IsLoaded.Set(true);
            // The manager refuses a reference it already lists, so the second call returns false
            // and the count stays at one.
            EXPECT_TRUE(session.Manager()->AddSceneReference(reference));
            EXPECT_FALSE(session.Manager()->AddSceneReference(reference));
            ASSERT_TRUE(Export(session, scene, path, format, "FBX202000"));
        }

        const written::Record file = written::ReadFile(path);
        const written::Record* objects = file.Child("Objects");
        ASSERT_NE(objects, nullptr);
        EXPECT_EQ(objects->Children("AudioLayer").size(), 2u);
        const written::Record* map = written::Object(file, "GeometryWeightedMap", "GeometryWeightedMap::Map");
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->Child("SourceCount"), nullptr);
        EXPECT_EQ(map->Child("SourceCount")->Value(0), "4");
        // One record for each source that has relations, here 0 and 3, not one for each of the
        // three relations.
        EXPECT_EQ(map->Children("IndexMapping").size(), 2u);
        EXPECT_NE(written::Object(file, "SceneReference", "SceneReference::Wheel"), nullptr);

        readertest::KitSession session;
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->GetSrcObjectCount<FbxAudioLayer>(), 2);
        // The count is checked first so that an empty scene gives a null stack and a plain
        // assertion failure.
        FbxAnimStack* stack = back->GetSrcObjectCount<FbxAnimStack>() > 0 ? back->GetSrcObject<FbxAnimStack>(0) : nullptr;
        ASSERT_NE(stack, nullptr);
        // The layers must be members of the stack again, not merely objects of the scene.
        EXPECT_EQ(stack->GetMemberCount<FbxAudioLayer>(), 2);
        EXPECT_STREQ(back->GetSrcObject<FbxAudioLayer>(0)->GetName(), "Voices");
        EXPECT_STREQ(back->GetSrcObject<FbxAudioLayer>(1)->GetName(), "Music");
        ASSERT_EQ(back->GetSrcObjectCount<FbxGeometryWeightedMap>(), 1);
        const FbxIndexWeightTable* table = back->GetSrcObject<FbxGeometryWeightedMap>(0)->MappingTable();
        ASSERT_NE(table, nullptr);
        // Compared with a freshly built table, so sizes, indices and weights are all held against
        // the same source.
        EXPECT_TRUE(*table == MappingTable());
        // This session never calls AddSceneReference itself; the import has to register the
        // reference with the manager.
        ASSERT_EQ(session.Manager()->GetSceneReferenceCount(), 1);
        FbxSceneReference* reference = session.Manager()->GetSceneReference(0);
        EXPECT_STREQ(reference->GetName(), "Wheel");
        EXPECT_STREQ(reference->ReferenceFilePath.Get().Buffer(), "parts/wheel.fbx");
        EXPECT_STREQ(reference->ReferenceNodeName.Get().Buffer(), "Axle");
        EXPECT_TRUE(reference->IsLoaded.Get());
        // The reference is listed by the manager and is also an object of the scene, so both
        // places are checked.
        EXPECT_EQ(back->GetSrcObjectCount<FbxSceneReference>(), 1);
        // A destroyed reference leaves the manager's list.
        reference->Destroy();
        EXPECT_EQ(session.Manager()->GetSceneReferenceCount(), 0);
    }
}

TEST(ObjectRows, CorpusAudioLayersAreWrittenAgain) {
    // Takes the layers from an existing file instead of building them, then compares the two files
    // record by record.
    const fs::path source = sharedinputs::CorpusFile("a_audio_clips_7700_ascii.fbx");
    ASSERT_TRUE(sharedinputs::Present(source));
    const written::Record stated = written::ReadFile(source);
    ASSERT_NE(stated.Child("Objects"), nullptr);
    const size_t layers = stated.Child("Objects")->Children("AudioLayer").size();
    // Pins the number in the source file; without it, a reader that found no layers would make the
    // comparison below pass with zero on both sides.
    ASSERT_EQ(layers, 2u);

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(source, scene).mImported);
    const fs::path path = readertest::TempDir() / "audio_layers_again.fbx";
    ASSERT_TRUE(Export(session, scene, path, 1, "FBX202000"));
    const written::Record file = written::ReadFile(path);
    ASSERT_NE(file.Child("Objects"), nullptr);
    // An equal count rules out added or doubled layers, while the loop below looks up each stated
    // name, so together they show the same set.
    EXPECT_EQ(file.Child("Objects")->Children("AudioLayer").size(), layers);
    for (const written::Record* layer : stated.Child("Objects")->Children("AudioLayer"))
        EXPECT_NE(written::Object(file, "AudioLayer", layer->Value(1)), nullptr) << layer->Value(1);
}

}  // namespace

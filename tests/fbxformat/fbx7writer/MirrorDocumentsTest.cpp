// Outside objects collapsed into the file: the mirror of their document
// says where they came from ("Original_" URLs) and takes the written
// document's URLs; their implementations go with them and come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxImplementation.h"

namespace {

namespace fs = std::filesystem;

// The value (fifth value) of a "P" record of the scene information.
std::string InfoProperty(const written::Record& pDocument, const std::string& pName) {
    // The two markers differ, so a failed comparison shows whether the block is absent or just the
    // property within it.
    const written::Record* info = pDocument.Child("SceneInfo");
    const written::Record* properties = info ? info->Child("Properties70") : nullptr;
    if (!properties) return "<no scene information>";
    // A record lists its name, type, subtype and flags before its value, which is why index 0 is
    // matched and index 4 returned.
    for (const written::Record* p : properties->Children("P"))
        if (p->Value(0) == pName) return p->Value(4);
    return "<none>";
}

// Takes two distinct paths because the file carries them separately: LastSavedUrl comes out as
// "SrcDocumentUrl" and Url as "DocumentUrl". The caller hands the result to SetDocumentInfo.
FbxDocumentInfo* Info(FbxManager* pManager, const char* pSource, const char* pDocument) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(pManager, "");
    info->LastSavedUrl.Set(FbxString(pSource));
    info->Url.Set(FbxString(pDocument));
    return info;
}

TEST(MirrorDocuments, MirrorsCarryTheirOriginalUrlsAndImplementationsFollow) {
    readertest::KitSession session;
    FbxDocument* library = FbxDocument::Create(session.Manager(), "Library");
    library->SetDocumentInfo(Info(session.Manager(), "/assets/library.fbx", "/assets/library-doc.fbx"));
    FbxObjectMetaData* base = FbxObjectMetaData::Create(library, "Shared");
    // Both objects belong to the library, so the scene can only reach them through the clone made
    // below.
    FbxImplementation* implementation = FbxImplementation::Create(library, "Look");
    ASSERT_TRUE(base->AddImplementation(implementation));
    ASSERT_TRUE(base->SetDefaultImplementation(implementation));
    FbxScene* scene = FbxScene::Create(session.Manager(), "Here");
    scene->SetDocumentInfo(Info(session.Manager(), "/out/here.fbx", "/out/here-doc.fbx"));
    // This reference clone ties the scene to the library. Renaming it "Local" keeps it apart from
    // its source "Shared".
    FbxObject* instance = base->MakeClone(FbxObject::eReferenceClone, scene);
    ASSERT_NE(instance, nullptr);
    instance->SetName("Local");

    const fs::path path = readertest::TempDir() / "mirror_urls.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    // Format 1 is the ASCII writer.
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 1, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    // The library is as it was, its information untouched.
    EXPECT_EQ(base->OwningDocument(), library);
    // Export collapses the library's objects into the written file, so ownership has to be handed
    // back afterwards, for the implementation as well as for the object using it.
    EXPECT_EQ(implementation->OwningDocument(), library);
    EXPECT_EQ(base->GetDefaultImplementation(), implementation);
    EXPECT_STREQ(library->GetDocumentInfo()->LastSavedUrl.Get().Buffer(), "/assets/library.fbx");
    // The "Original_" properties belong to the mirror in the file; one found here would mean the
    // export wrote into the library's own information.
    EXPECT_FALSE(library->GetDocumentInfo()->FindProperty("Original_SrcDocumentUrl").IsValid());
    EXPECT_EQ(scene->FindSrcObject("Externals"), nullptr);

    const written::Record file = written::ReadFile(path);
    const written::Record* documents = file.Child("Documents");
    ASSERT_NE(documents, nullptr);
    // Starts from the first document record and switches to the one named "Library"; the name
    // assertion below fails if the loop found none.
    const written::Record* mirror = documents->Child("Document");
    for (const written::Record* document : documents->Children("Document"))
        if (document->Value(1) == "Library") mirror = document;
    ASSERT_EQ(mirror->Value(1), "Library");
    // All four paths differ, so a swap between source and document URL, or between library and
    // scene, cannot pass.
    EXPECT_EQ(InfoProperty(*mirror, "Original_SrcDocumentUrl"), "/assets/library.fbx");
    EXPECT_EQ(InfoProperty(*mirror, "Original_DocumentUrl"), "/assets/library-doc.fbx");
    EXPECT_EQ(InfoProperty(*mirror, "SrcDocumentUrl"), "/out/here.fbx");
    EXPECT_EQ(InfoProperty(*mirror, "DocumentUrl"), "/out/here-doc.fbx");
    EXPECT_NE(written::Object(file, "Implementation", "Implementation::Look"), nullptr);

    // Read back: the mirror is a nested document whose information says so.
    readertest::KitSession reading;
    // A second session has its own manager, so the "Library" found below can only come from the
    // file.
    FbxScene* back = FbxScene::Create(reading.Manager(), "");
    const auto result = reading.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxDocument* mirrorBack = nullptr;
    for (int i = 0; i < reading.Manager()->GetDocumentCount(); ++i)
        if (std::string(reading.Manager()->GetDocument(i)->GetName()) == "Library")
            mirrorBack = reading.Manager()->GetDocument(i);
    ASSERT_NE(mirrorBack, nullptr);
    ASSERT_NE(mirrorBack->GetDocumentInfo(), nullptr);
    const FbxProperty original = mirrorBack->GetDocumentInfo()->FindProperty("Original_SrcDocumentUrl");
    ASSERT_TRUE(original.IsValid());
    EXPECT_STREQ(original.Get<FbxString>().Buffer(), "/assets/library.fbx");
    library->Destroy(true);
}

}  // namespace

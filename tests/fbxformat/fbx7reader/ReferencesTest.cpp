// References to objects of other documents: the documents a file names are
// announced to the read target's handlers before the references are
// resolved against the manager's documents; what stays unresolved is
// reported while the read goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxLibrary.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;

// A reference record as a file states it. A null path writes none; with
// mNested the path is written as nested "Document" fields.
struct ReferenceRecord {
    // Object records refer to a reference by this name, through their mReferenceName.
    const char* mName;
    const char* mKind;
    int64_t mObjectId;  // written for every kind but "External"
    const char* mObjectName;
    // The names run from the outermost document to the one that holds the object, as in Root, Lib,
    // Sub. An empty path has the same effect as the null path: nothing is written.
    std::vector<const char*> mPath;
    bool mNested = false;
};

struct FilePathUrl {
    const char* mFile;
    const char* mType;
    // The path says which document the file holds. A file is announced only when an external
    // reference has its object in that document.
    std::vector<const char*> mPath;
};

// A plain object record, an instance of a reference when one is named.
struct ObjectRecord {
    int64_t mId;
    const char* mName;
    const char* mReferenceName;  // null: no "ReferenceTo"
};

void WritePath(FbxFieldContainer& c, const std::vector<const char*>& pPath, bool pNested) {
    if (pPath.empty()) return;
    if (!pNested) {
        // The flat form is a single field with one text for each document name.
        c.StartField("DocumentPath");
        for (const char* name : pPath) c.PutString(name);
        c.FinishField();
        return;
    }
    // The nested form opens one "Document" block inside the other and closes none until the last
    // name is written. Root, Lib, Sub thus becomes Sub within Lib within Root, and the second loop
    // closes exactly as many blocks as the first one opened.
    for (const char* name : pPath) {
        c.StartField("Document");
        c.PutString(name);
        c.StartBlock();
    }
    for (size_t i = 0; i < pPath.size(); ++i) {
        c.FinishBlock();
        c.FinishField();
    }
}

void WriteReferenceFile(const std::filesystem::path& pPath, const std::vector<ReferenceRecord>& pReferences,
                        const std::vector<FilePathUrl>& pFiles, const std::vector<ObjectRecord>& pObjects) {
    // The file is written as text, not in the binary form that most of the read flow tests use.
    // References come before the objects, so a record can name a reference that has already been
    // stated.
    readertest::WriteFbx(pPath, {false, false, 7500}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "References");
        for (const ReferenceRecord& reference : pReferences) {
            c.StartField("Reference");
            c.PutString(reference.mName);
            c.PutString(reference.mKind);
            c.StartBlock();
            c.StartField("Object");
            // The comparison respects case, so "external" in small letters still gets an id.
            // KindsIdsAndReferencesWithoutPath relies on this.
            if (std::string(reference.mKind) != "External") c.PutLong(reference.mObjectId);
            c.PutString(reference.mObjectName);
            c.FinishField();
            WritePath(c, reference.mPath, reference.mNested);
            c.FinishBlock();
            c.FinishField();
        }
        for (const FilePathUrl& file : pFiles) {
            c.StartField("FilePathUrl");
            c.PutString(file.mFile);
            c.StartBlock();
            c.WriteStringField("ObjectType", file.mType);
            WritePath(c, file.mPath, false);
            c.FinishBlock();
            c.FinishField();
        }
        EndBlockField(c);
        StartBlockField(c, "Definitions");
        c.StartField("ObjectType");
        c.PutString("Collection");
        c.StartBlock();
        c.WriteIntField("Count", static_cast<int>(pObjects.size()));
        c.FinishBlock();
        c.FinishField();
        EndBlockField(c);
        StartBlockField(c, "Objects");
        for (const ObjectRecord& object : pObjects) {
            c.StartField("Collection");
            c.PutLong(object.mId);
            c.PutString((std::string("Collection::") + object.mName).c_str());
            c.PutString("FbxCollection");
            // The text "ReferenceTo" and the reference's name are added after the class, and they
            // turn an ordinary record into an instance of the referenced object.
            if (object.mReferenceName) {
                c.PutString("ReferenceTo");
                c.PutString(object.mReferenceName);
            }
            c.StartBlock();
            c.FinishBlock();
            c.FinishField();
        }
        EndBlockField(c);
    });
}

// What the handler of the read target saw, and when.
struct Seen {
    // The events are copied into the list, so their texts can be checked after the import has
    // finished. The size of the list tells how many documents were announced.
    std::vector<FbxEventReferencedDocument> mEvents;
    // Made by the handler on the first event, as a host loading the
    // referenced document would.
    FbxManager* mManager = nullptr;
    FbxCollection* mLoaded = nullptr;
};

void OnReferencedDocument(void* pSeen, int, const void* pEvent) {
    auto* seen = static_cast<Seen*>(pSeen);
    seen->mEvents.push_back(*static_cast<const FbxEventReferencedDocument*>(pEvent));
    // A test that leaves mManager null only listens. Otherwise the library is made once, on the
    // first event, and its names "Lib" and "Shared" have to match the path and the object name in
    // the test's reference for the resolution to find it.
    if (seen->mManager && !seen->mLoaded) {
        FbxLibrary* library = FbxLibrary::Create(seen->mManager, "Lib");
        seen->mLoaded = FbxCollection::Create(library, "Shared");
    }
}

// Null means either that the object is missing or that it refers to nothing. Tests that expect
// null therefore check separately that the object exists.
FbxObject* Referenced(FbxScene* pScene, const char* pName) {
    FbxObject* object = pScene->FindSrcObject(pName);
    return object ? object->GetReferencedObject() : nullptr;
}

TEST(References, ADocumentLoadedByTheHandlerResolvesTheReference) {
    const auto path = readertest::TempDir() / "reference-loaded.fbx";
    // Two files are named, but the reference lies in Lib only, so "other.fbx" must cause no event.
    // The path has a single name, which is why the event's parent path is empty.
    WriteReferenceFile(path, {{"Reference_1", "External", -1, "Collection::Shared", {"Lib"}}},
                       {{"lib.fbx", "Library", {"Lib"}}, {"other.fbx", "Library", {"Other"}}},
                       {{100, "Instance", "Reference_1"}});
    readertest::KitSession session;
    Seen seen;
    seen.mManager = session.Manager();
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // The listener sits on the scene that is read into, not on the manager, and has to be added
    // before the import, as the event is sent during the read.
    scene->AddListener(FbxEventReferencedDocument::Id, &OnReferencedDocument, &seen);
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
    ASSERT_EQ(seen.mEvents.size(), 1u) << "only the document that an external reference lies in";
    EXPECT_STREQ(seen.mEvents[0].mDocumentName.Buffer(), "Lib");
    EXPECT_STREQ(seen.mEvents[0].mObjectType.Buffer(), "Library");
    EXPECT_STREQ(seen.mEvents[0].mParentPath.Buffer(), "");
    EXPECT_STREQ(seen.mEvents[0].mFilePath.Buffer(), "lib.fbx");
    ASSERT_NE(seen.mLoaded, nullptr);
    EXPECT_EQ(Referenced(scene, "Instance"), seen.mLoaded) << "resolution runs after the handler";
}

TEST(References, AMissingDocumentIsReportedAndTheReadGoesOn) {
    const auto path = readertest::TempDir() / "reference-missing.fbx";
    WriteReferenceFile(path, {{"Reference_1", "External", -1, "Collection::Shared", {"Lib"}}},
                       {{"lib.fbx", "Library", {"Lib"}}}, {{100, "Instance", "Reference_1"}, {101, "After", nullptr}});
    readertest::KitSession session;
    Seen seen;  // listens, loads nothing
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    scene->AddListener(FbxEventReferencedDocument::Id, &OnReferencedDocument, &seen);
    const auto result = session.Import(path, scene);
    EXPECT_TRUE(result.mImported);
    // The import answers true and the status still holds an error. A caller that looks only at the
    // returned value would miss the unresolved reference.
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eFailure);
    EXPECT_STREQ(result.mStatus.GetErrorString(), "Unresolved external references");
    EXPECT_EQ(seen.mEvents.size(), 1u);
    ASSERT_NE(scene->FindSrcObject("Instance"), nullptr) << "a plain object stands for the record";
    EXPECT_EQ(Referenced(scene, "Instance"), nullptr);
    // The record after the unresolved one shows that the read went on to the end of the section.
    EXPECT_NE(scene->FindSrcObject("After"), nullptr);
}

// Documents the manager holds before the read: Root holding Lib holding
// Sub, which holds the shared object; the documents are also sources of one
// another the other way round, which the search must survive.
struct HeldDocuments {
    explicit HeldDocuments(FbxManager* pManager) {
        root = FbxDocument::Create(pManager, "Root");
        // Each document is created inside the one before it, which builds the chain Root, Lib, Sub
        // that the paths in the files spell out.
        lib = FbxLibrary::Create(root, "Lib");
        sub = FbxDocument::Create(lib, "Sub");
        shared = FbxCollection::Create(sub, "Shared");
        // This closes the circle: Root holds Lib, Lib holds Sub, and Sub now has Root as a source.
        // A search that follows sources without remembering where it has been would not end.
        sub->ConnectSrcObject(root);
    }
    // The pointers are only for comparison. The objects belong to the session's manager, so the
    // session has to be declared first and outlive this struct.
    FbxDocument* root;
    FbxLibrary* lib;
    FbxDocument* sub;
    FbxCollection* shared;
};

TEST(References, DocumentPathsInBothFormsAndTheEventsParentPath) {
    // Both rounds state the same path and differ only in how the reference writes it, so all
    // results must be equal. The path of the file record is flat in both.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested Document fields" : "DocumentPath");
        const auto path = readertest::TempDir() / "reference-paths.fbx";
        WriteReferenceFile(path, {{"Reference_1", "External", -1, "Collection::Shared", {"Root", "Lib", "Sub"}, nested}},
                           {{"sub.fbx", "Document", {"Root", "Lib", "Sub"}}}, {{100, "Instance", "Reference_1"}});
        readertest::KitSession session;
        // The documents exist before the import, and the handler here loads nothing. The reference
        // therefore has to be resolved against what the manager already holds.
        HeldDocuments held(session.Manager());
        Seen seen;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        scene->AddListener(FbxEventReferencedDocument::Id, &OnReferencedDocument, &seen);
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        ASSERT_EQ(seen.mEvents.size(), 1u);
        EXPECT_STREQ(seen.mEvents[0].mDocumentName.Buffer(), "Sub");
        // The path Root, Lib, Sub is split for the event: the last name is the document's own, and
        // the names before it are joined with "::".
        EXPECT_STREQ(seen.mEvents[0].mParentPath.Buffer(), "Root::Lib");
        EXPECT_EQ(Referenced(scene, "Instance"), held.shared);
    }
}

TEST(References, KindsIdsAndReferencesWithoutPath) {
    const auto path = readertest::TempDir() / "reference-kinds.fbx";
    WriteReferenceFile(path,
                       {{"Reference_1", "Internal", 42, "Collection::Base", {}},
                        // Any kind but "External" is read with an id.
                        {"Reference_2", "external", 42, "Collection::Base", {}},
                        {"Reference_3", "External", -1, "Collection::Shared", {"Root", "Lib", "Sub"}},
                        // Without a path of its own it lies in no document,
                        // not in the one of the record before it.
                        {"Reference_4", "External", -1, "Collection::Shared", {}}},
                       {}, {{42, "Base", nullptr}, {43, "First", "Reference_1"}, {44, "Second", "Reference_2"},
                            {45, "Third", "Reference_3"}, {46, "Fourth", "Reference_4"}, {47, "Fifth", "Reference_9"}});
    readertest::KitSession session;
    HeldDocuments held(session.Manager());
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    // The import succeeds with this status because Reference_4 is external and has no path to
    // search. The resolved references beside it do not clear the report.
    EXPECT_STREQ(result.mStatus.GetErrorString(), "Unresolved external references");
    FbxObject* base = scene->FindSrcObject("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(Referenced(scene, "First"), base);
    // The kind "external" is not "External", so this reference is resolved by its id 42 within the
    // file, just like the internal one.
    EXPECT_EQ(Referenced(scene, "Second"), base);
    EXPECT_EQ(Referenced(scene, "Third"), held.shared);
    // Reference_3, just before it, found an object of the same name in Sub. A path carried over
    // from that record would wrongly resolve this one as well.
    EXPECT_EQ(Referenced(scene, "Fourth"), nullptr);
    ASSERT_NE(scene->FindSrcObject("Fifth"), nullptr) << "an unknown reference name makes a plain object";
    EXPECT_EQ(Referenced(scene, "Fifth"), nullptr);
}

TEST(References, LibrariesUnderTheTargetsOwnDocumentAreSearchedOnlyFromALibrary) {
    const auto path = readertest::TempDir() / "reference-sibling.fbx";
    // The path leads through Top to its library Near. In both rounds Top holds Near and the target
    // side by side, so only the type of the target decides whether the search gets there.
    WriteReferenceFile(path, {{"Reference_1", "External", -1, "Collection::Shared", {"Top", "Near"}}}, {},
                       {{100, "Instance", "Reference_1"}});
    for (const bool fromLibrary : {false, true}) {
        SCOPED_TRACE(fromLibrary ? "read into a library" : "read into a document");
        readertest::KitSession session;
        FbxDocument* top = FbxDocument::Create(session.Manager(), "Top");
        FbxLibrary* near = FbxLibrary::Create(top, "Near");
        FbxCollection* shared = FbxCollection::Create(near, "Shared");
        FbxDocument* target = fromLibrary ? static_cast<FbxDocument*>(FbxLibrary::Create(top, "Target"))
                                          : FbxDocument::Create(top, "Target");
        // KitSession::Import takes a scene, and the target here is a plain document or a library,
        // so the test runs the importer itself.
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        ASSERT_TRUE(importer->Initialize(path.string().c_str(), -1, session.Settings()));
        EXPECT_TRUE(importer->Import(target));
        // The status is copied before the importer that owns it is destroyed.
        const FbxStatus status = importer->GetStatus();
        importer->Destroy();
        FbxObject* instance = target->FindSrcObject("Instance");
        ASSERT_NE(instance, nullptr);
        // Read into a library, the instance refers to the very object made above. Read into a
        // document it refers to nothing, and the error in the status reports that, although the
        // import succeeds in both rounds.
        EXPECT_EQ(instance->GetReferencedObject(), fromLibrary ? shared : nullptr);
        EXPECT_EQ(status.Error(), !fromLibrary);
    }
}

}  // namespace

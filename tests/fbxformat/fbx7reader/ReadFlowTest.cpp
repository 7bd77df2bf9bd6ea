// The read as a whole: the status a failed read reports, cancel, the
// numeric locale, documents, connections, takes and what the reader answers
// about a file before reading it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxObjectStatistics.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;

// The settings are addressed by these full option paths, and each test sets them on the session's
// settings before the import. A new session has no password set here, which is how the "no
// password" cases arise.
constexpr const char* kPasswordOption = "Import|AdvOptGrp|FileFormat|Fbx|Password";
constexpr const char* kRelaxedOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";

// Every listed type gets a Count of 1 however many records follow. WriteThreeObjects therefore
// lists "Collection" with 1 and then writes three records, and the statistics test relies on that
// difference to tell where the counts come from.
void WriteDefinitions(FbxFieldContainer& c, const std::vector<const char*>& pTypes) {
    StartBlockField(c, "Definitions");
    c.WriteIntField("Version", 100);
    for (const char* type : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", 1);
        c.FinishBlock();
        c.FinishField();
    }
    EndBlockField(c);
}

// A plain object record: "Collection" objects of class FbxCollection.
void WriteCollection(FbxFieldContainer& c, int64_t pId, const char* pName, int64_t pDocument = -1) {
    // The record's values go in a fixed order: id, name with its class prefix, class and, for a
    // member of a nested document, the text "Doc" followed by that document's id. The default of
    // -1 leaves the last pair out, so the object belongs to the document being read.
    c.StartField("Collection");
    c.PutLong(pId);
    c.PutString((std::string("Collection::") + pName).c_str());
    c.PutString("FbxCollection");
    if (pDocument >= 0) {
        c.PutString("Doc");
        c.PutLong(pDocument);
    }
    c.StartBlock();
    StartBlockField(c, "Properties70");
    StartP(c, "prop", "double", "Number", "U");
    // The property's value is the object's own id, so object 100 carries 100.0. The tests use
    // "prop" both as an end for property connections and as a sign that the record's block was
    // read.
    c.PutDouble(static_cast<double>(pId));
    c.FinishField();
    EndBlockField(c);
    c.FinishBlock();
    c.FinishField();
}

// Three plain objects, readable by every form of the file.
void WriteThreeObjects(FbxFieldContainer& c) {
    // The sections follow the order definitions, objects, connections. The damage cases depend on
    // it: with the connections last, a broken record there is met only after all three objects
    // have been read.
    WriteDefinitions(c, {"Collection"});
    StartBlockField(c, "Objects");
    WriteCollection(c, 100, "First");
    WriteCollection(c, 101, "Second");
    WriteCollection(c, 102, "Third");
    EndBlockField(c);
    StartBlockField(c, "Connections");
    c.StartField("C");
    // This is the only connection in the file: Second (101) becomes a source of First (100).
    // DamageConnectionRecord finds the record by the bytes of its name and this "OO" text, so
    // changing either one means changing the marker there too.
    c.PutString("OO");
    c.PutLong(101);
    c.PutLong(100);
    c.FinishField();
    EndBlockField(c);
}

// The lookup covers the scene's sources and answers null when none has the name, which lets the
// tests use it to check both presence and absence.
FbxObject* Member(FbxScene* pScene, const char* pName) { return pScene->FindSrcObject(pName); }

// ---- status table

struct StatusCase {
    const char* mName;
    readertest::FileForm mForm;
    const char* mLock;       // password written into the file, or null
    const char* mPassword;   // option at import, or null
    bool mDamage;            // a damaged record in "Connections"
    bool mRelaxed;
    bool mImported;
    // A zero means no error. The code is independent of mImported: the relaxed damaged case
    // imports successfully and still reports 7.
    int mCode;
    const char* mText;  // start of the status text
};

// A record of the connections, found by its bytes in a binary 7.5 file,
// gets an end offset past its parent's end.
void DamageConnectionRecord(const std::filesystem::path& pPath) {
    std::fstream file(pPath, std::ios::in | std::ios::out | std::ios::binary);
    // The whole file is loaded, patched in memory and written back from the start. Its length does
    // not change, so the other offsets stored in it stay valid.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The marker is the name length 1, the name "C", the type letter S, the text length 2 as four
    // little-endian bytes, and "OO": 1 + 1 + 1 + 4 + 2 = 9 bytes. The length is passed explicitly
    // because of the zero bytes inside, and the literal is split so that the hex escape does not
    // swallow the C.
    const std::string marker("\x01" "CS\x02\x00\x00\x00OO", 9);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // In a binary 7.5 file the name length follows three 8-byte numbers: end offset, value count
    // and value size. The end offset therefore starts 24 bytes before the marker. Older binary
    // versions use 4-byte numbers, so this distance holds only for the 7500 form that the damage
    // cases use.
    const size_t endOffset = at - 24;
    // An offset 1000 bytes beyond the file's end also lies beyond the end of the enclosing
    // "Connections" record, so no reading of the record can fit it into its parent.
    const uint64_t past = bytes.size() + 1000;
    std::memcpy(&bytes[endOffset], &past, sizeof past);
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each row writes its own file, sets the import options and compares three results: whether the
// import succeeded, the status code and the start of the status text. The rows pair the same file
// with different options, so that a change of outcome can be traced to the password or to the
// relaxed check.
TEST(ReadFlow, StatusTable) {
    const readertest::FileForm binary{true, false, 7500}, enciphered{true, true, 7500};
    const StatusCase cases[] = {
        {"plain", binary, nullptr, nullptr, false, false, true, 0, ""},
        {"locked, right password", binary, "secret", "secret", false, false, true, 0, ""},
        {"locked, wrong password", binary, "secret", "guess", false, false, false, 5, "Wrong password"},
        {"locked, no password", binary, "secret", nullptr, false, false, false, 5, "Wrong password"},
        {"enciphered, locked, right password", enciphered, "secret", "secret", false, false, true, 0, ""},
        {"enciphered, locked, no password", enciphered, "secret", nullptr, false, false, false, 5, "Wrong password"},
        {"damaged section, strict", binary, nullptr, nullptr, true, false, false, 7, "File is corrupted"},
        {"damaged section, relaxed", binary, nullptr, nullptr, true, true, true, 7, "File is corrupted"},
    };
    for (const StatusCase& s : cases) {
        SCOPED_TRACE(s.mName);
        const auto path = readertest::TempDir() / "status.fbx";
        readertest::WriteFbx(path, s.mForm, [&](FbxFieldContainer& c) {
            // The password is the first field of the body, ahead of the sections it guards. The
            // assertion inside the lambda leaves only the lambda, not the test.
            if (s.mLock) { ASSERT_TRUE(c.WritePasswordField(s.mLock)); }
            WriteThreeObjects(c);
        });
        if (s.mDamage) DamageConnectionRecord(path);
        // A new session for each row keeps the password and relaxed options of one row from
        // reaching the next. The file name is shared, but the file is written anew each time.
        readertest::KitSession session;
        if (s.mPassword) session.Settings()->SetStringProp(kPasswordOption, s.mPassword);
        session.Settings()->SetBoolProp(kRelaxedOption, s.mRelaxed);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        // Even with a wrong password or a damaged section the file opens; the refusal has to come
        // from the import itself. A failure here would mean that the row never reached the
        // behaviour it describes.
        ASSERT_TRUE(result.mInitialized) << result.mStatus.GetErrorString();
        EXPECT_EQ(result.mImported, s.mImported);
        EXPECT_EQ(result.mStatus.GetCode(), s.mCode) << result.mStatus.GetErrorString();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The empty text of the successful rows matches everything, and for them the code 0
        // is the real check.
        EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind(s.mText, 0), 0u) << result.mStatus.GetErrorString();
        if (!s.mImported && s.mCode == 5) {
            EXPECT_EQ(Member(scene, "First"), nullptr) << "a refused read reads no object";
            // The two sources counted here are what the scene still holds although no record was
            // read.
            EXPECT_EQ(scene->GetSrcObjectCount(), 2) << "the scene is emptied all the same";
        } else {
            // This branch also covers the strict damaged case, whose import fails. Third is
            // present all the same, because the objects come before the broken connections and are
            // not taken back.
            EXPECT_NE(Member(scene, "Third"), nullptr);
        }
    }
}

TEST(ReadFlow, AReaderWithoutAFileOrDocumentSaysSo) {
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxStatus status;
    // The reader is built directly, without KitSession::Import, and reports into the status passed
    // here. Each call below is followed by a Clear, so every text checked comes from the latest
    // call and not from an earlier error.
    FbxReaderV7 reader(*session.Manager(), *importer, 0, status);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    EXPECT_FALSE(reader.ReadDocument(scene));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    status.Clear();
    // No file is open at this point either, yet the text speaks of the document. The null document
    // is thus reported ahead of the missing file.
    EXPECT_FALSE(reader.ReadDocument(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    status.Clear();
    EXPECT_FALSE(reader.CloseFile());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    status.Clear();
    EXPECT_FALSE(reader.OpenByName((readertest::TempDir() / "no such file.fbx").string().c_str()));
    EXPECT_TRUE(status.Error());
    // Loading the read settings after the failed open answers false too, so no file is left half
    // open by the attempt.
    EXPECT_FALSE(reader.LoadReadSettings(true));
    importer->Destroy();
}

// ---- cancel

bool CancelAtFirstStep(void* pSteps, float, const char*) {
    // The count shows how often the callback was asked, and the false returned below is what
    // cancels the read. Both cancel tests share this function and pass their own counter.
    ++*static_cast<int*>(pSteps);
    return false;
}

TEST(ReadFlow, CancelFromTheProgressCallbackStopsAfterTheFirstObject) {
    const auto path = readertest::TempDir() / "cancel.fbx";
    readertest::WriteFbx(path, {}, WriteThreeObjects);
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    int steps = 0;
    // The callback is set between opening and importing, the point at which KitSession::Import
    // hands out its importer. The importer is destroyed before the call returns, so the pointer to
    // the local counter does not outlive it.
    const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
        pImporter.SetProgressCallback(&CancelAtFirstStep, &steps);
    });
    EXPECT_FALSE(result.mImported);
    // A count of one shows that the reader stops at the first refusal and does not ask again for
    // the remaining objects or sections.
    EXPECT_EQ(steps, 1);
    EXPECT_NE(Member(scene, "First"), nullptr) << "the object read so far stays";
    EXPECT_EQ(Member(scene, "Second"), nullptr);
    EXPECT_EQ(Member(scene, "Third"), nullptr);
    // A cancel is told apart from an error: the import answers false while the status stays at 0.
    EXPECT_EQ(result.mStatus.GetCode(), 0) << result.mStatus.GetErrorString();
}

TEST(ReadFlow, ACancelledReaderReadsAgainAfterANewOpen) {
    const auto path = readertest::TempDir() / "cancel-again.fbx";
    readertest::WriteFbx(path, {}, WriteThreeObjects);
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    importer->SetIOSettings(session.Settings());
    FbxStatus status;
    FbxReaderV7 reader(*session.Manager(), *importer, 0, status);
    FbxProgressTracker progress;
    int steps = 0;
    progress.SetCallback(&CancelAtFirstStep, &steps);
    ASSERT_TRUE(reader.OpenByName(path.string().c_str()));
    // The tracker is attached after the open and before the read, and the reader uses the test's
    // own object. It is detached again before the second read, since its callback would cancel
    // that one as well.
    reader.AttachProgress(&progress);
    FbxScene* first = FbxScene::Create(session.Manager(), "first");
    EXPECT_FALSE(reader.ReadDocument(first));
    reader.AttachProgress(nullptr);
    // The second open follows without a CloseFile in between. It has to replace the file still
    // held from the cancelled read and clear the cancelled state, or the read below would stop
    // early.
    ASSERT_TRUE(reader.OpenByName(path.string().c_str()));
    // A separate scene receives the second read, so finding Third in it cannot be owed to anything
    // the first read left behind.
    FbxScene* second = FbxScene::Create(session.Manager(), "second");
    EXPECT_TRUE(reader.ReadDocument(second)) << status.GetErrorString();
    EXPECT_NE(Member(second, "Third"), nullptr);
    reader.CloseFile();
    importer->Destroy();
}

// ---- locale

struct LocaleSeen {
    std::string mDuringRead;
};

void NoteLocale(void* pSeen, int, const void*) {
    // Passing null asks for the current locale without changing it. The listener runs on the
    // pre-import event, inside the read, and so sees the locale that the reader has set for
    // itself.
    static_cast<LocaleSeen*>(pSeen)->mDuringRead = std::setlocale(LC_NUMERIC, nullptr);
}

TEST(ReadFlow, NumbersAreReadInTheCLocaleWhichIsRestoredAfterwards) {
    // setlocale answers null when a locale is not installed, and then the second name is tried.
    // The test needs a locale set by itself, so that there is something to return to after the
    // read.
    const char* other = std::setlocale(LC_NUMERIC, "C.utf8");
    if (!other) other = std::setlocale(LC_NUMERIC, "POSIX");
    ASSERT_NE(other, nullptr);
    // The name is copied into a string because a later setlocale call may overwrite the text that
    // the returned pointer refers to.
    const std::string outside = std::setlocale(LC_NUMERIC, nullptr);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing read" : "read");
        const auto path = readertest::TempDir() / "locale.fbx";
        readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
            // The second round locks the file and gives no password at import, so the read is
            // refused. This checks that the locale is also restored on the way out of a failed
            // read.
            if (fails) c.WritePasswordField("secret");
            WriteThreeObjects(c);
        });
        readertest::KitSession session;
        LocaleSeen seen;
        session.Manager()->GetEventEmitter().AddListener(FbxEventPreImport::Id, &NoteLocale, &seen);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        EXPECT_EQ(result.mImported, !fails);
        // This holds in the failing round too, which shows that the event is sent, with the locale
        // already switched, before the password refuses the read.
        EXPECT_EQ(seen.mDuringRead, "C");
        EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), outside);
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, "C");
}

// ---- documents, connections, names

TEST(ReadFlow, ConnectionsOfEveryKind) {
    // One file holds valid links of each kind, a repeated one and several that cannot be resolved.
    // The import has to succeed and make only the valid links, so the checks look at what was
    // connected and also at what was not.
    const auto path = readertest::TempDir() / "connections.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
        WriteDefinitions(c, {"Collection"});
        StartBlockField(c, "Objects");
        for (int64_t id : {100, 101, 102, 103, 104, 105})
            WriteCollection(c, id, ("O" + std::to_string(id)).c_str());
        EndBlockField(c);
        StartBlockField(c, "Connections");
        // The source comes first and the destination second, each as an id that is followed by a
        // property name where the kind calls for one. In "PO" the name thus follows the source,
        // and in "OP" the destination.
        auto link = [&](const char* pKind, auto... pValues) {
            c.StartField("C");
            c.PutString(pKind);
            (
                [&] {
                    // The choice is made at compile time for each value, as PutString would not
                    // compile for a number. The id 0 of the root node arrives here as a deduced
                    // int, so it is written as a number and not taken for a null text.
                    if constexpr (std::is_convertible_v<decltype(pValues), const char*>) c.PutString(pValues);
                    else c.PutLong(pValues);
                }(),
                ...);
            c.FinishField();
        };
        link("OO", 101, 100);
        link("OO", 101, 100);  // repeated: one link
        link("OD", 102, 100);
        link("OP", 103, 100, "prop");
        link("PO", 104, "prop", 100);
        link("PP", 105, "prop", 101, "prop");
        // "EP" names no source id. The check below shows that the scene being read becomes the
        // source of the property.
        link("EP", 102, "prop");
        link("OO", 103, 0);     // the root node of the scene
        link("OOP", 104, 101);  // no kind of link
        link("O", 104, 102);
        link("OO", 999, 100);   // no such object
        // The destination object exists, but the property does not. The link is dropped and does
        // not fall back to the object, or object 100 would have three sources and not two.
        link("OP", 104, 100, "noSuchProperty");
        EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxObject* o[6];
    for (int i = 0; i < 6; ++i) {
        o[i] = Member(scene, ("O" + std::to_string(100 + i)).c_str());
        ASSERT_NE(o[i], nullptr) << i;
    }
    // Only the links between whole objects count here. 103 goes to a property of 100, 104 arrives
    // through its own property, and 999 does not exist, which leaves 101 and 102.
    EXPECT_EQ(o[0]->GetSrcObjectCount(), 2) << "101 once and 102";
    EXPECT_TRUE(o[0]->IsConnectedSrcObject(o[1]));
    EXPECT_TRUE(o[0]->IsConnectedSrcObject(o[2]));
    const FbxProperty prop0 = o[0]->FindProperty("prop");
    EXPECT_EQ(prop0.GetSrcObjectCount(), 1);
    EXPECT_EQ(prop0.GetSrcObject(0), o[3]);
    // A property connected to an object as a whole ends up as a source of that object's root
    // property, not among its source objects.
    EXPECT_TRUE(o[0]->RootProperty.IsConnectedSrcProperty(o[4]->FindProperty("prop")));
    EXPECT_TRUE(o[1]->FindProperty("prop").IsConnectedSrcProperty(o[5]->FindProperty("prop")));
    EXPECT_TRUE(o[2]->FindProperty("prop").IsConnectedSrcObject(scene));
    EXPECT_TRUE(scene->GetRootNode()->IsConnectedSrcObject(o[3]));
    // An unknown kind is not cut down to a known one: "OOP" does not act as "OO", and the lone "O"
    // below makes no link either.
    EXPECT_FALSE(o[1]->IsConnectedSrcObject(o[4]));
    EXPECT_FALSE(o[2]->IsConnectedSrcObject(o[4]));
}

// The file has two scenes, Main (1) with root node 10 and Sub (2) with root node 20. Neither root
// has a record among the objects; their ids are known only from the "RootNode" fields, and
// connections may still refer to them.
void WriteDocuments(FbxFieldContainer& c, bool pCyclic) {
    StartBlockField(c, "Documents");
    c.WriteIntField("Count", 2);
    c.StartField("Document");
    c.PutLong(1);
    c.PutString("Main");
    c.PutString("Scene");
    c.StartBlock();
    c.WriteLongField("RootNode", 10);
    c.FinishBlock();
    c.FinishField();
    c.StartField("Document");
    c.PutLong(2);
    c.PutString("Sub");
    c.PutString("Scene");
    c.StartBlock();
    c.WriteLongField("RootNode", 20);
    c.FinishBlock();
    c.FinishField();
    EndBlockField(c);
    WriteDefinitions(c, {"Collection"});
    StartBlockField(c, "Objects");
    // The two objects differ in one respect that matters: 100 states document 2 as its owner,
    // while 101 only has "Sub::" in its name. The first should lose the prefix as a member of Sub,
    // and the second should keep it as part of its name.
    WriteCollection(c, 100, "Sub::Thing", 2);
    WriteCollection(c, 101, "Sub::Here");
    EndBlockField(c);
    StartBlockField(c, "Connections");
    auto oo = [&](int64_t pSource, int64_t pDestination) {
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(pSource);
        c.PutLong(pDestination);
        c.FinishField();
    };
    // Sub becomes a source of Main, which makes it a nested document of the scene being read.
    oo(2, 1);
    if (pCyclic) {
        // The documents are sources of each other, and so are their roots.
        oo(1, 2);
        oo(10, 20);
        oo(20, 10);
    }
    EndBlockField(c);
}

// Definitions may name a type in another case than its records, or twice:
// each record is still read once, in the order of the types.
TEST(ReadFlow, ATypeNamedInAnotherCaseOrTwiceReadsItsRecordsOnce) {
    // The listings cover a matching name, another case, two spellings, an exact repeat and no type
    // at all. The last shows that a record is read even when the definitions do not mention its
    // type.
    const std::vector<std::vector<const char*>> listings = {
        {"Collection"}, {"collection"}, {"COLLECTION", "Collection"}, {"Collection", "Collection"}, {}};
    for (const auto& types : listings) {
        SCOPED_TRACE(std::to_string(types.size()) + " types, the first " + (types.size() ? *types.begin() : "none"));
        const auto path = readertest::TempDir() / "typeCases.fbx";
        readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
            WriteDefinitions(c, types);
            StartBlockField(c, "Objects");
            WriteCollection(c, 100, "First");
            WriteCollection(c, 101, "Second");
            WriteCollection(c, 102, "Third");
            EndBlockField(c);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported);
        // Reading the records once per listed type would give 6 for the listings with two entries,
        // and relying on the listing alone would give 0 for the empty one.
        EXPECT_EQ(scene->GetSrcObjectCount<FbxCollection>(), 3);
        for (const char* name : {"First", "Second", "Third"}) {
            FbxObject* object = Member(scene, name);
            ASSERT_NE(object, nullptr) << name;
            EXPECT_TRUE(object->FindProperty("prop").IsValid()) << name;
        }
    }
}

TEST(ReadFlow, DocumentsNestedDocumentsAndTheirMembersNames) {
    for (const bool cyclic : {false, true}) {
        SCOPED_TRACE(cyclic ? "cyclic" : "tree");
        const auto path = readertest::TempDir() / "documents.fbx";
        readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) { WriteDocuments(c, cyclic); });
        readertest::KitSession session;
        // The cyclic file passes only with the relaxed check, so the option follows the form of
        // the file. The names and nesting must then come out the same as for the plain tree,
        // without the search running in circles.
        session.Settings()->SetBoolProp(kRelaxedOption, cyclic);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        // The scene was created without a name and takes that of the file's first document.
        EXPECT_STREQ(scene->GetName(), "Main");
        FbxDocument* sub = FbxCast<FbxDocument>(scene->FindSrcObject("Sub"));
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->Is<FbxScene>());
        EXPECT_NE(sub->FindSrcObject("Thing"), nullptr) << "a member of Sub loses the Sub:: prefix";
        EXPECT_NE(scene->FindSrcObject("Sub::Here"), nullptr) << "members of the read target keep their names";
    }
}

TEST(ReadFlow, ANodeCycleFailsTheStrictCheckOnly) {
    const auto path = readertest::TempDir() / "node-cycle.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) { WriteDocuments(c, true); });
    // Both rounds read the same file into new sessions, so the relaxed option is the only
    // difference between failure and success.
    for (const bool relaxed : {false, true}) {
        readertest::KitSession session;
        session.Settings()->SetBoolProp(kRelaxedOption, relaxed);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        EXPECT_EQ(result.mImported, relaxed);
        if (!relaxed) { EXPECT_STREQ(result.mStatus.GetErrorString(), "Cycle(s) detected in the scene graph"); }
    }
}

TEST(ReadFlow, DocumentsCountedAsNoneAreACorruptFile) {
    const auto path = readertest::TempDir() / "no-documents.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "Documents");
        // The count of 0 contradicts the record that follows it. The read stops at this point,
        // which is why the scene keeps the name "kept" and does not become "Main".
        c.WriteIntField("Count", 0);
        c.StartField("Document");
        c.PutLong(1);
        c.PutString("Main");
        c.PutString("Scene");
        c.StartBlock();
        c.FinishBlock();
        c.FinishField();
        EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "kept");
    const auto result = session.Import(path, scene);
    EXPECT_FALSE(result.mImported);
    EXPECT_EQ(result.mStatus.GetCode(), 7);
    EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind("File is corrupted ", 0), 0u);
    EXPECT_STREQ(scene->GetName(), "kept");
}

// ---- takes and the summary

// Take files are files of the older layout. The container names what it
// writes "*.fbx": the take file is moved to its own name.
void WriteTakeFile(const std::filesystem::path& pPath, const char* pComment) {
    const std::filesystem::path written = pPath.string() + ".fbx";
    // With version 6100 WriteFbx leaves the FBX 7 mode off and uses the narrower offsets of files
    // before 7500. The time span 100 to 200 lies apart from every span in the main file, so the
    // source of a take's times can be recognised.
    readertest::WriteFbx(written, {true, false, 6100}, [&](FbxFieldContainer& c) {
        c.WriteStringField("Comments", pComment);
        c.WriteTimeSpanField("LocalTime", FbxTime(100), FbxTime(200));
        c.WriteTimeSpanField("ReferenceTime", FbxTime(100), FbxTime(200));
    });
    std::filesystem::rename(written, pPath);
}

TEST(ReadFlow, TakesTheirFilesAndTheCurrentTake) {
    const auto folder = readertest::TempDir() / "takes";
    const auto elsewhere = readertest::TempDir() / "elsewhere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(elsewhere);
    WriteTakeFile(folder / "beside.tak", "from the take file");
    // This take file exists and is written just like the one beside the FBX file. When its
    // contents do not show up later, the cause is its place and not a missing or unreadable file.
    WriteTakeFile(elsewhere / "outside.tak", "from a file outside");
    const std::string outsideAbsolute = (elsewhere / "outside.tak").string();
    const auto path = folder / "takes.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "Takes");
        c.WriteStringField("Current", "No such take");
        auto take = [&](const char* pName, const char* pFileName, int64_t pStart) {
            c.StartField("Take");
            c.PutString(pName);
            c.StartBlock();
            if (pFileName) c.WriteStringField("FileName", pFileName);
            c.WriteTimeSpanField("LocalTime", FbxTime(pStart), FbxTime(pStart + 10));
            c.WriteTimeSpanField("ReferenceTime", FbxTime(pStart), FbxTime(pStart + 20));
            // The comment repeats the take's name, so a description equal to the name shows that
            // the main file's values were kept, while any other text shows that a take file
            // replaced them.
            c.WriteStringField("Comments", pName);
            c.FinishBlock();
            c.FinishField();
        };
        take("Plain", nullptr, 1000);
        take("Beside", "beside.tak", 2000);
        take("Outside", outsideAbsolute.c_str(), 3000);
        // The relative path leads out of the folder to the same file that the take before it names
        // absolutely. Both ways of leaving the folder must be refused, and the take itself must
        // still be listed.
        take("Climbing", "../elsewhere/outside.tak", 4000);
        take("Missing", "missing.tak", 5000);
        EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxString current;
    const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) { (void)pImporter; });
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(session.Settings()->GetStringProp(IMP_FBX_CURRENT_TAKE_NAME, ""), "Plain")
        << "a current take the file does not list gives way to the first";
    struct Expected {
        const char* mName;
        const char* mComment;
        int64_t mStart, mStop;
    };
    const Expected expected[] = {
        {"Plain", "Plain", 1000, 1010},
        {"Beside", "from the take file", 100, 200},
        {"Outside", "Outside", 3000, 3010},  // never a file outside the FBX file's folder
        {"Climbing", "Climbing", 4000, 4010},
        {"Missing", "Missing", 5000, 5010},
    };
    ASSERT_EQ(scene->GetTakeDescriptorCount(), 5);
    for (const Expected& e : expected) {
        const FbxTakeDescriptor* take = scene->GetTakeDescriptor(e.mName);
        ASSERT_NE(take, nullptr) << e.mName;
        // For "Beside" the take file replaces both the description and the span: 2000 to 2010
        // becomes 100 to 200. A refused or missing file costs the take nothing, as "Missing" keeps
        // 5000 to 5010.
        EXPECT_EQ(take->mDescription, e.mComment) << e.mName;
        EXPECT_EQ(take->mLocalTimeSpan.GetStart().Get(), e.mStart) << e.mName;
        EXPECT_EQ(take->mLocalTimeSpan.GetStop().Get(), e.mStop) << e.mName;
    }
}

TEST(ReadFlow, StatisticsAndSettingsAtOpenAnswerFromTheFile) {
    const auto path = readertest::TempDir() / "open.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "GlobalSettings");
        c.WriteIntField("Version", 1000);
        StartBlockField(c, "Properties70");
        StartP(c, "UpAxis", "int", "Integer", "");
        c.PutInt(2);
        c.FinishField();
        StartP(c, "TimeMode", "enum", "", "");
        c.PutInt(6);
        c.FinishField();
        StartP(c, "UnitScaleFactor", "double", "Number", "");
        c.PutDouble(2.54);
        c.FinishField();
        EndBlockField(c);
        EndBlockField(c);
        WriteThreeObjects(c);
    });
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    importer->SetIOSettings(session.Settings());
    FbxStatus status;
    FbxReaderV7 reader(*session.Manager(), *importer, 0, status);
    // The same reader opens the file twice without closing it, and each query must give the same
    // answers both times. Counts gathered at the first open would otherwise be added to those of
    // the second.
    for (int open = 0; open < 2; ++open) {
        ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), 3));
        FbxObjectStatistics statistics;
        ASSERT_TRUE(reader.QueryStatistics(&statistics));
        EXPECT_EQ(statistics.GetItemCount(), 1) << "open " << open << ": counts are not added twice";
        // The file has three Collection records but defines the type with a Count of 1. The answer
        // of 1 shows that the statistics come from the definitions and not from counting records.
        EXPECT_EQ(statistics.FindCount("Collection"), 1);
        int mode = 0;
        EXPECT_TRUE(reader.QueryTimeMode(mode));
        EXPECT_EQ(mode, 6);
        FbxAxisSystem axis;
        FbxSystemUnit unit;
        ASSERT_TRUE(reader.QueryAxisAndUnit(&axis, &unit));
        EXPECT_DOUBLE_EQ(unit.GetScaleFactor(), 2.54);
        // Both outputs are required: a null axis makes the query fail even though the unit could
        // be filled.
        EXPECT_FALSE(reader.QueryAxisAndUnit(nullptr, &unit));
    }
    // The pre-reads leave the file as they found it for the read.
    ASSERT_TRUE(reader.LoadReadSettings(true));
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(reader.ReadDocument(scene)) << status.GetErrorString();
    // The value 2 was written as "UpAxis" in the file, so the read itself still finds the global
    // settings after the queries have already used them.
    EXPECT_EQ(scene->GetGlobalSettings().UpAxis.Get(), 2);
    EXPECT_NE(Member(scene, "Third"), nullptr);
    reader.CloseFile();
    importer->Destroy();
}

}  // namespace

namespace {

TEST(ReadFlow, TheSummaryPublishesTopLevelCountsTheTemplateMarkAndTheLock) {
    const auto path = readertest::TempDir() / "summary.fbx";
    readertest::WriteFbx(path, {}, [&](FbxFieldContainer& c) {
        ASSERT_TRUE(c.WritePasswordField("secret"));
        // These records stand directly in the main section, not inside "Objects", because the
        // counts published in the settings are those of top-level records. The second is still a
        // Model record whatever its name says, which gives 2 models.
        for (const char* name : {"Model::Cube", "Take::~fbxexport~"}) {
            c.StartField("Model");
            c.PutString(name);
            c.StartBlock();
            c.FinishBlock();
            c.FinishField();
        }
        c.StartField("Device");
        c.PutString("Device::Pad");
        c.StartBlock();
        c.FinishBlock();
        c.FinishField();
    });
    readertest::KitSession session;
    FbxIOSettings& settings = *session.Settings();
    settings.SetStringProp(kPasswordOption, "secret");
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    // The default passed to each of these lookups differs from the expected value, so a setting
    // that the read did not publish fails its check.
    EXPECT_TRUE(settings.GetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable", false));
    EXPECT_EQ(settings.GetIntProp("Import|AdvOptGrp|FileFormat|Fbx|Model_Count", -1), 2);
    EXPECT_EQ(settings.GetIntProp("Import|AdvOptGrp|FileFormat|Fbx|Device_Count", -1), 1);
    EXPECT_TRUE(settings.GetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Template", false));
    // The default "unset" separates a current take published as empty from one that was not
    // published at all.
    EXPECT_EQ(settings.GetStringProp(IMP_FBX_CURRENT_TAKE_NAME, "unset"), "") << "no takes, no current take";
}

}  // namespace

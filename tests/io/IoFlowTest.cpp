// The host's import and export flows, export by export, through the test
// format: what the host calls, what it gets back, and what reaches its
// callbacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostLibrary.h"
#include "VxtPlugin.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

namespace fs = std::filesystem;

// Drives the library through its exported functions as a host would, with handles and C strings,
// and compares return values, status texts, progress callbacks and the list in host::Reports()
// with fixed expectations. The fixture gives each test its own manager, settings handle and
// temporary folder, while the loaded library, the reports and the recorded progress are shared, so
// the last two are cleared before a test. A typical flow writes a small file or creates an object,
// makes an importer or exporter, initialises it with a path and settings, runs it, and then
// inspects the manager's objects or the written text. Initialising has to come before running.
struct ProgressReport {
    float percentage;
    std::string status;
};
// Filled in call order. Its size right after a push is the number of the current report, so
// clearing it also restarts the count that gStopAtReport is compared with.
std::vector<ProgressReport> gProgress;
int gStopAtReport = -1;  // the host answers 0 to this report (1-based)

// Goes on with 7 rather than 1, so the flows depend on any nonzero answer counting as true. With
// gStopAtReport = 2 the first call returns 7 and the second 0; with -1 no size can match and the
// host never stops.
int32_t HostProgress(float pPercentage, void* pStatus) {
    // Recorded before the comparison, so the report that is answered with 0 is itself in the list:
    // a stop at 2 leaves two entries.
    gProgress.push_back({pPercentage, Text(pStatus)});
    return static_cast<int>(gProgress.size()) == gStopAtReport ? 0 : 7;
}

// Handles passed to Keep are released in TearDown, as are manager and settings through their own
// fields. A test that destroys the manager itself must put a live one in its place before it ends.
class IoFlow : public ::testing::Test {
protected:
    // Built on the first call and kept until the program ends, so state inside the library can
    // outlast a test.
    static host::Vantrel& Lib() {
        static host::Vantrel lib(nullptr);
        return lib;
    }
    // The argument types are deduced and R is named by the caller, so both have to fit the export.
    // Truth values are therefore asked for as int32_t, and strings go in as const char*.
    template <class R, class... A>
    static R Call(const std::string& pShortName, A... pArgs) {
        return Lib().Call<R>(pShortName, pArgs...);
    }

    void SetUp() override {
        // The tests compare the whole report list, so a report left by an earlier test would fail
        // a later one.
        host::Reports().clear();
        gProgress.clear();
        gStopAtReport = -1;
        // The process id keeps simultaneous runs apart and the test name keeps the tests of one
        // run apart, so TearDown can remove the whole folder without touching files in use
        // elsewhere.
        folder = fs::temp_directory_path() / ("vantrel-io-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        manager = Call<Handle*>("FbxManager_Create");
        // The temporary string from Constant lives until the end of this statement, which covers
        // the call that reads its c_str().
        settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, Constant("IOSROOT_get").c_str());
        Call<void>("FbxManager_SetIOSettings", manager, settings);
    }
    void TearDown() override {
        // Destroying the manager ends the kit objects but not the handles that stand for them, so
        // those are released one by one afterwards.
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : handles) Lib().Release(handle);
        Lib().Release(settings);
        Lib().Release(manager);
        fs::remove_all(folder);
    }

    static std::string Constant(const char* pExport) { return Text(Call<void*>(pExport)); }
    // Steps past the exports to the C++ object behind the handle. The cast is unchecked and the
    // reference is good only while the manager lives, so don't use it after FbxManager_Destroy.
    FbxManager& Kit() { return *static_cast<FbxManager*>(manager->mObject); }
    // Returns its argument so that a create call can be wrapped in place. A kept handle must not
    // also be released by the test, or TearDown would release it a second time.
    Handle* Keep(Handle* pHandle) {
        handles.push_back(pHandle);
        return pHandle;
    }

    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed out.
    std::string WriteFile(const char* pName, const std::string& pContent) {
        fs::path path = folder / pName;
        std::ofstream(path) << pContent;
        return path.string();
    }
    // VxtFile("scene.vxt", {"Cube"}) writes the three lines "VXT 2100", "Creator: flow test" and
    // "Object: Cube". The version is written as given, and an empty list leaves just the two
    // header lines.
    std::string VxtFile(const char* pName, std::initializer_list<const char*> pObjects, int pVersion = 2100) {
        std::ostringstream text;
        text << "VXT " << pVersion << "\nCreator: flow test\n";
        for (const char* object : pObjects) text << "Object: " << object << "\n";
        return WriteFile(pName, text.str());
    }
    // A file that can't be opened reads as an empty string, so a missing output shows up as a text
    // mismatch rather than an error here.
    static std::string ReadFile(const std::string& pPath) {
        std::ifstream in(pPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Handle* NewImporter() { return Keep(Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "importer")); }
    Handle* NewExporter() { return Keep(Call<Handle*>("FbxExporter_Create__SWIG_0", manager, "exporter")); }
    // Dereferences the export's result without a null check, so pIO must be a live importer or
    // exporter. Read the status before the next call on the same object, which may change it.
    static const FbxStatus& Status(Handle* pIO) { return *Call<FbxStatus*>("FbxIOBase_GetStatus", pIO); }
    // A format of -1 leaves the choice to the library, which finds one for the .vxt paths used
    // here. An ID that names no format, such as 999 for an exporter, makes the call fail.
    bool Initialize(Handle* pIO, const std::string& pFile, int pFormat = -1) {
        return Call<int32_t>("FbxIOBase_Initialize__SWIG_0", pIO, pFile.c_str(), pFormat, settings) != 0;
    }
    // Gives -1 when no description matches. Since Initialize takes -1 as "choose for me", a
    // misspelled description passed straight on would not fail there, so check the ID first where
    // the exact writer matters.
    int WriterID(const char* pDescription) {
        void* registry = Call<void*>("FbxManager_GetIOPluginRegistry", manager);
        return Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", registry, pDescription);
    }
    // Adds one for each matching name among the manager's objects, so objects from repeated
    // imports and ones created directly are counted together. The name is wrapped in FbxString to
    // compare the text and not the pointers.
    int ObjectsNamed(const char* pName) {
        int count = 0;
        for (int i = 0; i < Kit().GetObjectCount(); ++i) count += FbxString(Kit().GetObject(i)->GetName()) == pName;
        return count;
    }

    fs::path folder;
    Handle* manager = nullptr;
    Handle* settings = nullptr;
    std::vector<Handle*> handles;
};

TEST_F(IoFlow, ImportReadsTheFileThroughItsReader) {
    const std::string file = VxtFile("scene.vxt", {"Cube", "Lamp"});
    Handle* importer = NewImporter();
    ASSERT_TRUE(Initialize(importer, file)) << Status(importer).GetErrorString();
    EXPECT_EQ(Text(Call<void*>("FbxIOBase_GetFileName", importer)), file);

    // The start values differ from the expected 2, 1 and 0, so an export that wrote nothing would
    // be noticed.
    int32_t major = -1, minor = -1, revision = -1;
    Call<void>("FbxImporter_GetFileVersion", importer, &major, &minor, &revision);
    // The file's 2100 splits into 2 thousands, 1 hundred and 00 as the last two digits.
    EXPECT_EQ(std::vector<int32_t>({major, minor, revision}), std::vector<int32_t>({2, 1, 0}));
    void* header = Call<void*>("FbxImporter_GetFileHeaderInfo", importer);
    EXPECT_EQ(Call<int32_t>("FbxIOFileHeaderInfo_mFileVersion_get", header), 2100);
    EXPECT_EQ(Text(Call<void*>("FbxIOFileHeaderInfo_mCreator_get", header)), "flow test");
    EXPECT_FALSE(Call<int32_t>("FbxImporter_IsFBX", importer));

    EXPECT_TRUE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    // The null document handle arrives at the plug-in as a null pointer, and the objects are then
    // found in the manager itself.
    EXPECT_EQ(vxt::Seen().mLastDocument, nullptr);
    EXPECT_EQ(ObjectsNamed("Cube"), 1);
    EXPECT_EQ(ObjectsNamed("Lamp"), 1);
    // One Initialize serves one Import. To read the file again, a caller has to initialise the
    // importer again.
    EXPECT_FALSE(Call<int32_t>("FbxImporter_Import", importer, nullptr)) << "the reader went with the first import";
    EXPECT_STREQ(Status(importer).GetErrorString(), "File not opened");
    // The failed second import is told by its return value and the status alone; it adds nothing
    // to the host's reports.
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(IoFlow, BooleanOptionsTheHostSetsReachTheReader) {
    const std::string file = VxtFile("scene.vxt", {"Cube"});
    // Set before Initialize. The reader then leaves out the file's one object, yet the import
    // still counts as successful.
    Call<void>("FbxIOSettings_SetBoolProp", settings, vxt::kImportObjects, 0);
    Call<void>("FbxIOSettings_SetBoolProp", settings, "Import|AdvOptGrp|FileFormat|Vxt|NoSuchOption", 1);
    Call<void>("FbxIOSettings_SetBoolProp", settings, nullptr, 1);
    // Three calls leave one report: the null path is reported, while the unknown path before it is
    // ignored in silence.
    EXPECT_EQ(host::Reports(), std::vector<Report>({{1, "char is null", "pName"}}));

    Handle* importer = NewImporter();
    ASSERT_TRUE(Initialize(importer, file));
    EXPECT_TRUE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    EXPECT_EQ(ObjectsNamed("Cube"), 0);
}

TEST_F(IoFlow, ExportWritesWithTheWriterChosenByDescription) {
    Keep(Call<Handle*>("FbxObject_Create__SWIG_0", manager, "Cube"));
    // Written in other letter cases than the registered description, which still has to match as a
    // whole.
    const int compact = WriterID("vxt COMPACT (*.VXT)");
    ASSERT_GE(compact, 0);
    EXPECT_EQ(WriterID("FBX binary (*.fbx) but not quite"), -1);

    Handle* exporter = NewExporter();
    EXPECT_EQ(Call<int32_t>("FbxExporter__getCurrentWritableVersionsLength", exporter), 0) << "no writer chosen yet";
    EXPECT_EQ(Call<void*>("FbxExporter__getCurrentWritableVersionByIndex", exporter, 0), nullptr);

    const std::string file = (folder / "out.vxt").string();
    ASSERT_TRUE(Initialize(exporter, file, WriterID(vxt::kTextWriterDescription)));
    ASSERT_EQ(Call<int32_t>("FbxExporter__getCurrentWritableVersionsLength", exporter), 2);
    EXPECT_EQ(Text(Call<void*>("FbxExporter__getCurrentWritableVersionByIndex", exporter, 0)), "VXT2");
    EXPECT_EQ(Text(Call<void*>("FbxExporter__getCurrentWritableVersionByIndex", exporter, 1)), "VXT1");
    // An index one past the last version answers null and adds no report, so a host can't tell it
    // from an exporter without a writer by this value alone.
    EXPECT_EQ(Call<void*>("FbxExporter__getCurrentWritableVersionByIndex", exporter, 2), nullptr);

    // This choice holds through the two refused calls that follow, as the export below shows by
    // writing VXT1.
    EXPECT_TRUE(Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, "VXT1"));
    EXPECT_FALSE(Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, "vxt1")) << "version names are exact";
    EXPECT_FALSE(Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, nullptr));
    EXPECT_EQ(host::Reports(), std::vector<Report>({{1, "null string", std::nullopt}}));

    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, nullptr)) << Status(exporter).GetErrorString();
    EXPECT_EQ(vxt::Seen().mLastTargetVersion, "VXT1");
    // The chosen version VXT1 appears as 1000 in the first line. An export with no chosen version
    // writes 2100 there instead.
    EXPECT_EQ(ReadFile(file), "VXT 1000\nCreator: vxt test writer\nObject: Cube\n");

    // The compact writer offers one version; the file it wrote reads back.
    ASSERT_TRUE(Initialize(exporter, file, compact));
    EXPECT_EQ(Call<int32_t>("FbxExporter__getCurrentWritableVersionsLength", exporter), 1);
    // VXT2 was valid for the text writer but is not in the compact writer's list, so it is refused
    // and no version is chosen.
    EXPECT_FALSE(Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, "VXT2"));
    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    EXPECT_EQ(vxt::Seen().mLastTargetVersion, "") << "a new writer starts without a chosen version";
    Handle* importer = NewImporter();
    ASSERT_TRUE(Initialize(importer, file));
    ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    // One Cube was created at the start and the other came in with the import, into the same
    // manager.
    EXPECT_EQ(ObjectsNamed("Cube"), 2);
}

TEST_F(IoFlow, ProgressReachesTheHostAndAFalseAnswerStops) {
    const std::string file = VxtFile("scene.vxt", {"a", "b", "c", "d"});
    void* callback = Call<void*>("new_FbxSharpProgressCallback");
    // The function has to be connected before the first report, because a callback object without
    // one throws when it is called.
    Call<void>("FbxSharpProgressCallback_director_connect", callback, &HostProgress);
    Handle* importer = NewImporter();
    Call<void>("FbxImporter_SetFbxSharpProgressCallback", importer, callback);

    ASSERT_TRUE(Initialize(importer, file));
    ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    ASSERT_EQ(gProgress.size(), 5u);  // one report per object, then completion
    // The first of four objects gives 1 / 4 = 25 percent. The fourth gives 100, and the completion
    // report repeats that value.
    EXPECT_EQ(gProgress[0].percentage, 25.0f);
    EXPECT_EQ(gProgress[0].status, "a");
    EXPECT_EQ(gProgress[3].percentage, 100.0f);
    EXPECT_EQ(gProgress[4].percentage, 100.0f);

    // Restarts the numbering for the second import, so report 2 is object b. With the five old
    // entries left in, the size could never equal 2 and the import would run to its end.
    gProgress.clear();
    gStopAtReport = 2;
    ASSERT_TRUE(Initialize(importer, file));
    EXPECT_FALSE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    EXPECT_EQ(gProgress.size(), 2u) << "no report after the host said stop";
    // Object b is created before its report goes out, so the stop comes too late to keep it from
    // being added a second time.
    EXPECT_EQ(ObjectsNamed("b"), 2);
    EXPECT_EQ(ObjectsNamed("c"), 1) << "the second read stopped after b";

    // Exports report the same way; a null callback object removes the function.
    gProgress.clear();
    // Without this the export's second report would be answered with 0, since the manager now
    // holds enough objects to send one.
    gStopAtReport = -1;
    Handle* exporter = NewExporter();
    Call<void>("FbxExporter_SetFbxSharpProgressCallback", exporter, callback);
    ASSERT_TRUE(Initialize(exporter, (folder / "out.vxt").string()));
    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    EXPECT_FALSE(gProgress.empty());
    gProgress.clear();
    Call<void>("FbxExporter_SetFbxSharpProgressCallback", exporter, nullptr);
    // Runs on the same Initialize as the export before it; unlike an importer, an exporter can be
    // run again without initialising.
    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    EXPECT_TRUE(gProgress.empty());
    // Deleted last because the importer was given this callback and never had it removed, so it
    // must not run again after this.
    Call<void>("delete_FbxSharpProgressCallback", callback);
}

TEST_F(IoFlow, AnUnconnectedDirectorsExceptionLeavesTheExport) {
    Keep(Call<Handle*>("FbxObject_Create__SWIG_0", manager, "Cube"));
    // Left unconnected on purpose: the first report then has no host function to reach and throws
    // instead.
    void* callback = Call<void*>("new_FbxSharpProgressCallback");
    Handle* exporter = NewExporter();
    Call<void>("FbxExporter_SetFbxSharpProgressCallback", exporter, callback);
    const std::string file = (folder / "out.vxt").string();
    ASSERT_TRUE(Initialize(exporter, file));
    try {
        Call<int32_t>("FbxExporter_Export", exporter, nullptr);
        // Reached only if the export returns normally, in which case the expected exception is
        // missing.
        FAIL() << "the export returned";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Attempt to invoke pure virtual method FbxSharpProgressCallback::Progress");
    }
    // The writer went with the exception and closed its file.
    EXPECT_EQ(ReadFile(file), "VXT 2100\nCreator: vxt test writer\nObject: Cube\n");
    // Connecting the same callback object is enough to make the same exporter work, with no second
    // Initialize.
    Call<void>("FbxSharpProgressCallback_director_connect", callback, &HostProgress);
    EXPECT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    Call<void>("delete_FbxSharpProgressCallback", callback);
}

TEST_F(IoFlow, TheDirectorAnswersForTheHost) {
    void* callback = Call<void*>("new_FbxSharpProgressCallback");
    // Throws before any function is connected, so nothing is recorded and the call with "half"
    // below is still report number 1.
    EXPECT_THROW(Call<int32_t>("FbxSharpProgressCallback_Progress", callback, 1.0f, "x"), std::exception);
    Call<void>("FbxSharpProgressCallback_director_connect", nullptr, &HostProgress);
    Call<void>("FbxSharpProgressCallback_director_connect", callback, &HostProgress);
    // HostProgress answers 7 here, and the export turns that into 1.
    EXPECT_EQ(Call<int32_t>("FbxSharpProgressCallback_Progress", callback, 50.0f, "half"), 1) << "any nonzero answer is true";
    gStopAtReport = 2;
    // This is the second recorded report, so the host answers 0 and the export passes it on as
    // false.
    EXPECT_EQ(Call<int32_t>("FbxSharpProgressCallback_Progress", callback, 60.0f, "more"), 0);
    ASSERT_EQ(gProgress.size(), 2u);
    EXPECT_EQ(gProgress[0].status, "half");
    EXPECT_EQ(Call<int32_t>("FbxSharpProgressCallback_Progress", nullptr, 1.0f, "x"), 0);
    Call<void>("delete_FbxSharpProgressCallback", nullptr);
    Call<void>("delete_FbxSharpProgressCallback", callback);
    const Report thisNull{1, "'this' is null (FbxSharpProgressCallback)", "this"};
    // Three calls above pass a null callback, but the list holds just two reports.
    EXPECT_EQ(host::Reports(), std::vector<Report>({thisNull, thisNull}));
}

TEST_F(IoFlow, FailedInitialisationsSayWhyInTheStatus) {
    struct Case {
        std::string file;
        const char* text;
    };
    // A null text marks the case whose expected code is eInvalidFile and whose message ends with
    // the file's path. The others expect eFailure and a fixed text.
    const Case cases[] = {
        {"", "Uninitialized filename"},
        {(folder / "missing.vxt").string(), "File not found"},
        {WriteFile("notes.txt", "hello"), "Unexpected file type"},
        {WriteFile("bad.vxt", "not a vxt file"), nullptr},
    };
    // The same importer goes through all four cases, so each failure has to replace the status
    // left by the one before.
    Handle* importer = NewImporter();
    for (const Case& c : cases) {
        EXPECT_FALSE(Initialize(importer, c.file)) << c.file;
        EXPECT_EQ(Status(importer).GetCode(), c.text ? FbxStatus::eFailure : FbxStatus::eInvalidFile) << c.file;
        const std::string expected = c.text ? c.text : "File is corrupted " + c.file;
        EXPECT_EQ(Status(importer).GetErrorString(), expected);
        EXPECT_FALSE(Call<int32_t>("FbxImporter_Import", importer, nullptr));
    }
    // A new importer, because the message for one that was never initialised must not be mixed up
    // with the status left by the last case.
    Handle* fresh = NewImporter();
    EXPECT_FALSE(Call<int32_t>("FbxImporter_Import", fresh, nullptr));
    EXPECT_STREQ(Status(fresh).GetErrorString(), "Uninitialized filename");

    Handle* exporter = NewExporter();
    EXPECT_FALSE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    EXPECT_STREQ(Status(exporter).GetErrorString(), "Uninitialized filename");
    EXPECT_FALSE(Initialize(exporter, (folder / "out.vxt").string(), 999));
    EXPECT_STREQ(Status(exporter).GetErrorString(), "Unexpected file type");
    // Initialising an export to a folder that doesn't exist succeeds and the failure comes with
    // Export, whereas a missing import file already fails in Initialize.
    ASSERT_TRUE(Initialize(exporter, (folder / "no-such-folder" / "out.vxt").string()));
    EXPECT_FALSE(Call<int32_t>("FbxExporter_Export", exporter, nullptr));
    EXPECT_STREQ(Status(exporter).GetErrorString(), "File not created");
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(IoFlow, HandleArgumentsAreCheckedInOrder) {
    Handle* importer = NewImporter();
    // Not passed to Keep, because it is released by hand below. The handle outlives the destroyed
    // object, which is what lets the exports recognise it as destroyed.
    Handle* gone = Call<Handle*>("FbxObject_Create__SWIG_0", manager, "gone");
    Call<void>("FbxObject_Destroy__SWIG_1", gone);
    // The object was a plain FbxObject, but the report calls it FbxDocument: the type named is the
    // one the parameter expects.
    EXPECT_FALSE(Call<int32_t>("FbxImporter_Import", importer, gone));
    EXPECT_FALSE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, "x.vxt", -1, gone));
    EXPECT_FALSE(Call<int32_t>("FbxIOBase_Initialize__SWIG_2", nullptr, "x.vxt"));
    // A null argument gives 0, not the -1 of a failed search. As 0 can also be a valid ID, the
    // host needs the report to tell the two apart.
    EXPECT_EQ(Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", nullptr, "x"), 0);
    void* registry = Call<void*>("FbxManager_GetIOPluginRegistry", manager);
    EXPECT_EQ(Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", registry, nullptr), 0);
    EXPECT_EQ(Call<Handle*>("FbxIOSettings_Create__SWIG_0", nullptr, "s"), nullptr);
    // The six reports stand in the order of the six failing calls. Those about destroyed objects
    // carry no parameter name in the third field, while those about null do.
    EXPECT_EQ(host::Reports(), std::vector<Report>({
                                   {1, "Attempt to use destroyed FbxDocument pDocument", std::nullopt},
                                   {1, "Attempt to use destroyed FbxIOSettings pIOSettings", std::nullopt},
                                   {1, "FbxIOBase is null", "self"},
                                   {1, "'this' is null (FbxIOPluginRegistry)", "this"},
                                   {1, "char is null", "pDesc"},
                                   {1, "FbxManager is null", "pManager"},
                               }));
    Lib().Release(gone);
}

TEST_F(IoFlow, ANullSettingsHandleInitialisesLikeTheShortOverload) {
    const std::string file = VxtFile("scene.vxt", {"Cube"});
    Handle* importer = NewImporter();
    // Calls the exports directly because the fixture's Initialize passes its own settings. The
    // three calls follow one another on one importer, so initialising again without an import in
    // between is allowed.
    EXPECT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, file.c_str(), -1, nullptr));
    EXPECT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_1", importer, file.c_str(), -1));
    EXPECT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_2", importer, file.c_str()));
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(IoFlow, DestroyingTheManagerDestroysItsImporters) {
    Handle* importer = NewImporter();
    // Asking for the settings again yields the same handle pointer, but this result is released on
    // its own, in addition to the release in TearDown.
    Handle* same = Call<Handle*>("FbxManager_GetIOSettings", manager);
    EXPECT_EQ(same, settings);
    Lib().Release(same);
    Call<void>("FbxManager_Destroy", manager);
    // A call on a destroyed importer answers 0 and adds a report, so the host gets a plain value
    // and no crash.
    EXPECT_EQ(Call<int32_t>("FbxImporter_GetAnimStackCount", importer), 0);
    EXPECT_EQ(host::Reports(), std::vector<Report>({{1, "Attempt to use destroyed FbxImporter self", std::nullopt}}));
    // Has to come before the next line overwrites the pointer, or the old handle could no longer
    // be released.
    Lib().Release(manager);
    manager = Call<Handle*>("FbxManager_Create");  // for TearDown
}

TEST_F(IoFlow, ManagerVersionsAndOptionPaths) {
    // A nonzero argument asks for the long text and 0 for the bare number. The overload without
    // arguments gives the long text.
    EXPECT_EQ(Text(Call<void*>("FbxManager_GetVersion__SWIG_0", 1)), "2020.0.1 Release (a950256aa)");
    EXPECT_EQ(Text(Call<void*>("FbxManager_GetVersion__SWIG_0", 0)), "2020.0.1");
    EXPECT_EQ(Text(Call<void*>("FbxManager_GetVersion__SWIG_1")), "2020.0.1 Release (a950256aa)");
    int32_t major = 0, minor = 0, revision = -1;
    Call<void>("FbxManager_GetFileFormatVersion", &major, &minor, &revision);
    EXPECT_EQ(std::vector<int32_t>({major, minor, revision}), std::vector<int32_t>({7, 7, 0}));
    // Null may stand for a number the host doesn't want; here just the minor one is fetched.
    Call<void>("FbxManager_GetFileFormatVersion", nullptr, &minor, nullptr);

    struct Case {
        const char* exportName;
        const char* path;
    };
    // Import paths have a FileFormat level that export paths lack. The texts are compared letter
    // for letter, including the capitals of EMBEDDED.
    const Case cases[] = {
        {"IMP_FBX_MATERIAL_get", "Import|AdvOptGrp|FileFormat|Fbx|Material"},
        {"IMP_FBX_TEXTURE_get", "Import|AdvOptGrp|FileFormat|Fbx|Texture"},
        {"IMP_FBX_ANIMATION_get", "Import|AdvOptGrp|FileFormat|Fbx|Animation"},
        {"IMP_FBX_GLOBAL_SETTINGS_get", "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings"},
        {"IMP_FBX_EXTRACT_EMBEDDED_DATA_get", "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData"},
        {"EXP_FBX_MATERIAL_get", "Export|AdvOptGrp|Fbx|Material"},
        {"EXP_FBX_TEXTURE_get", "Export|AdvOptGrp|Fbx|Texture"},
        {"EXP_FBX_EMBEDDED_get", "Export|AdvOptGrp|Fbx|EMBEDDED"},
        {"EXP_FBX_ANIMATION_get", "Export|AdvOptGrp|Fbx|Animation"},
        {"EXP_FBX_GLOBAL_SETTINGS_get", "Export|AdvOptGrp|Fbx|Global_Settings"},
        {"IOSROOT_get", "IOSRoot"},
    };
    for (const Case& c : cases) EXPECT_EQ(Constant(c.exportName), c.path);
}

TEST_F(IoFlow, HostOwnedHeaderRecords) {
    void* header = Call<void*>("new_FbxIOFileHeaderInfo");
    EXPECT_EQ(Call<int32_t>("FbxIOFileHeaderInfo_mFileVersion_get", header), 0);
    EXPECT_EQ(Text(Call<void*>("FbxIOFileHeaderInfo_mCreator_get", header)), "");
    // The record was made by the host and belongs to no importer, so it has to be deleted here.
    Call<void>("delete_FbxIOFileHeaderInfo", header);
    Call<void>("delete_FbxIOFileHeaderInfo", nullptr);
    // The one report comes from deleting null; creating, reading and deleting the real record
    // leaves none.
    EXPECT_EQ(host::Reports(), std::vector<Report>({{1, "'this' is null (FbxIOFileHeaderInfo)", "this"}}));
}

}  // namespace

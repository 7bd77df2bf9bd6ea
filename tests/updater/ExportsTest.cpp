// One table per export over the scripted package system's scenarios; every
// row runs with operations that have ended when handed out and with ones that
// end later on the platform's own thread.
#include <functional>

#include "tests/updater/UpdaterFixture.h"

namespace updater_test {
namespace {

using fakert::Completion;
using fakert::Scenario;
using Script = std::function<void(Scenario&)>;

// The literal is unsigned because 0x80070005 does not fit a signed 32-bit integer. The cast keeps
// the bits and gives a negative HRESULT, which COM treats as a failure.
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);
// Serves in the "refused with a reason" row both as the scripted result and as the expected
// extended error, which shows that the code comes through unchanged.
constexpr HRESULT kInstallBlocked = static_cast<HRESULT>(0x80073CF3u);
// The tables that loop over these play their rows in full for one mode before starting on the
// other.
constexpr Completion kCompletions[] = {Completion::AtOnce, Completion::Later};

// The completion mode is part of the label because the same row runs in both modes and may fail in
// just one of them.
std::string Describe(const std::string& pRow, Completion pCompletion) {
    return pRow + (pCompletion == Completion::AtOnce ? " (ended at once)" : " (ends later)");
}

// Steps are looked up by their text, so the spelling has to match what the package system uses. A
// plain method name makes the call itself fail, while the same name with ".Result" lets an
// operation start and then end in an error. One code serves for these failures because the exports
// under test answer them with fixed values, not with the code.
void Fail(Scenario& pScenario, const std::string& pStep) { pScenario.failures[pStep] = kAccessDenied; }

// A new installed app is built for each call, so what one row's script changes cannot leak into
// the next. The completion mode is set before the script runs, so a script sees the finished
// scenario and has the last word on it. The call at the end is qualified because the two functions
// share a name.
void Play(const Script& pScript, Completion pCompletion) {
    Scenario scenario = InstalledApp();
    scenario.completion = pCompletion;
    pScript(scenario);
    fakert::Play(std::move(scenario));
}

// The empty subclass gives these tests a suite name of their own in the test output.
class ExportsTest : public UpdaterTest {};

// The last two rows cross the limits: 2147483647 + 1 must give -2147483648, and -2147483648 + -1
// must give 2147483647. The minimum is spelled -2147483647 - 1 because 2147483648 is not an int
// before the minus sign applies.
TEST_F(ExportsTest, SumWrapsAroundAt32Bits) {
    struct Row {
        int32_t a, b, sum;
    };
    const Row rows[] = {{2, 3, 5}, {-7, 4, -3}, {2147483647, 1, -2147483647 - 1}, {-2147483647 - 1, -1, 2147483647}};
    for (const Row& row : rows) {
        // No row has a sum of 0, so a sum that is returned but not stored fails the second check.
        int32_t stored = 0;
        EXPECT_EQ(Sum(row.a, row.b, &stored), row.sum);
        EXPECT_EQ(stored, row.sum);
    }
    // The out-parameter is optional: with null the sum is still returned.
    EXPECT_EQ(Sum(1, 1, nullptr), 2);
}

TEST_F(ExportsTest, GetSomeTextGreets) { EXPECT_EQ(Take(GetSomeText()), u"Greetings from the native world!"); }

TEST_F(ExportsTest, GetApplicationVersion) {
    struct Row {
        std::string name;
        Script script;
        int32_t major, minor, build, revision;
    };
    // The 65535 and 32768 in the second row catch a sign extension, which would turn them into -1
    // and -32768. The later rows break the lookup at successive points, from a missing package to
    // an unregistered class, and expect four zeros whatever the cause, so a caller cannot tell
    // these cases apart by the numbers.
    const std::vector<Row> rows = {
        {"installed app", [](Scenario&) {}, 1, 2, 3, 4},
        {"parts are unsigned 16-bit",
         [](Scenario& s) { s.current->version = {65535, 32768, 0, 9}; }, 65535, 32768, 0, 9},
        {"no package identity", [](Scenario& s) { s.current.reset(); }, 0, 0, 0, 0},
        {"package without id", [](Scenario& s) { s.current->hasId = false; }, 0, 0, 0, 0},
        {"Current fails", [](Scenario& s) { Fail(s, "IPackageStatics.get_Current"); }, 0, 0, 0, 0},
        {"Id fails", [](Scenario& s) { Fail(s, "IPackage.get_Id"); }, 0, 0, 0, 0},
        {"Version fails", [](Scenario& s) { Fail(s, "IPackageId.get_Version"); }, 0, 0, 0, 0},
        {"class not registered",
         [](Scenario& s) { s.unregisteredClasses.insert("Windows.ApplicationModel.Package"); }, 0, 0, 0, 0},
    };
    for (Completion completion : kCompletions) {
        for (const Row& row : rows) {
            // Has to come before the row is played: a factory kept from an earlier row could
            // otherwise hide the class that the "class not registered" row takes away.
            harlune::ClearFactoryCacheForTesting();
            Play(row.script, completion);
            // No row expects -1, so the zeros of the failing rows must have been written by the
            // export and not merely left over.
            int32_t major = -1, minor = -1, build = -1, revision = -1;
            GetApplicationVersion(&major, &minor, &build, &revision);
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(major, row.major) << where;
            EXPECT_EQ(minor, row.minor) << where;
            EXPECT_EQ(build, row.build) << where;
            EXPECT_EQ(revision, row.revision) << where;
            // Checked inside the loop, so an object left unreleased on a failure path is reported
            // with the row that caused it.
            ExpectAllReleased(where);
        }
    }
}

// The returned text carries either the App Installer URI or a fixed message, and the number comes
// from the out-parameter. Both are compared because the text alone does not settle the number: "No
// app installer info" still comes with 2.
struct SearchRow {
    std::string name;
    Script script;
    std::u16string text;
    int32_t availability;
};

// Rows that hold for both searches: the package found by full name decides.
std::vector<SearchRow> SearchRowsForFoundPackage() {
    // The scenario keeps the running package in current and the ones a search can find in
    // installed; these rows mostly change installed[0]. Unchanged, it yields 2. A package that is
    // not found gives 0, while a failing or cancelled step gives "Exception" with 4, even where
    // the availability had already been read, as in the rows on App Installer info and URI.
    return {
        {"update available", [](Scenario&) {}, kAppInstallerUri, 2},
        {"update required", [](Scenario& s) { s.installed[0].availability = 3; }, kAppInstallerUri, 3},
        {"no updates", [](Scenario& s) { s.installed[0].availability = 1; }, kAppInstallerUri, 1},
        {"availability passed on unchanged", [](Scenario& s) { s.installed[0].availability = 0; }, kAppInstallerUri,
         0},
        {"found package replaces the current one",
         [](Scenario& s) {
             // Gives the running package a different answer from the found one: had the export
             // used it, the row would see 1 and the old address instead of 2 and the new one.
             s.current->availability = 1;
             s.current->appInstallerUri = u"https://elsewhere.test/old.appinstaller";
             s.installed[0].appInstallerUri = u"https://downloads.contoso.test/new.appinstaller";
         },
         u"https://downloads.contoso.test/new.appinstaller", 2},
        {"not installed from an App Installer file", [](Scenario& s) { s.installed[0].appInstallerUri.reset(); },
         u"No app installer info", 2},
        {"package not found", [](Scenario& s) { s.installed.clear(); }, u"No package", 0},
        {"package manager cannot be activated", [](Scenario& s) { Fail(s, "PackageManager.ActivateInstance"); },
         u"Exception", 4},
        {"search fails", [](Scenario& s) { Fail(s, "IPackageManager.FindPackageByUserSecurityIdPackageFullName"); },
         u"Exception", 4},
        {"check cannot start", [](Scenario& s) { Fail(s, "IPackage6.CheckUpdateAvailabilityAsync"); }, u"Exception",
         4},
        {"check ends in an error", [](Scenario& s) { Fail(s, "IPackage6.CheckUpdateAvailabilityAsync.Result"); },
         u"Exception", 4},
        {"check cancelled", [](Scenario& s) { s.cancelled.insert("IPackage6.CheckUpdateAvailabilityAsync"); },
         u"Exception", 4},
        {"availability unreadable",
         [](Scenario& s) { Fail(s, "IPackageUpdateAvailabilityResult.get_Availability"); }, u"Exception", 4},
        {"App Installer info fails", [](Scenario& s) { Fail(s, "IPackage6.GetAppInstallerInfo"); }, u"Exception", 4},
        {"App Installer URI fails", [](Scenario& s) { Fail(s, "IAppInstallerInfo.get_Uri"); }, u"Exception", 4},
        {"absolute URI fails", [](Scenario& s) { Fail(s, "IUriRuntimeClass.get_AbsoluteUri"); }, u"Exception", 4},
    };
}

TEST_F(ExportsTest, SearchUpdate) {
    std::vector<SearchRow> rows = SearchRowsForFoundPackage();
    // The added rows cover the steps SearchUpdate takes before the search, when it works out the
    // full name itself. Something absent gives its own message and 0; a step that fails gives
    // "Exception" and 4.
    rows.push_back({"no package identity", [](Scenario& s) { s.current.reset(); }, u"No current package", 0});
    rows.push_back({"package without id", [](Scenario& s) { s.current->hasId = false; }, u"No current package id", 0});
    rows.push_back({"Current fails", [](Scenario& s) { Fail(s, "IPackageStatics.get_Current"); }, u"Exception", 4});
    rows.push_back({"full name fails", [](Scenario& s) { Fail(s, "IPackageId.get_FullName"); }, u"Exception", 4});
    for (Completion completion : kCompletions) {
        for (const SearchRow& row : rows) {
            Play(row.script, completion);
            // Starts at a value no row expects, so the rows that expect 0 also prove that the
            // export wrote it.
            int32_t availability = -1;
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(Take(SearchUpdate(&availability)), row.text) << where;
            EXPECT_EQ(availability, row.availability) << where;
            ExpectAllReleased(where);
        }
    }
}

TEST_F(ExportsTest, SearchUpdateAsksForTheCurrentPackageOfTheCurrentUser) {
    fakert::Play(InstalledApp());
    int32_t availability = 0;
    // The text is taken just to dispose of it; this test looks at what the package system was
    // asked.
    Take(SearchUpdate(&availability));
    fakert::Statistics stats = fakert::Stats();
    // Comparing whole vectors also fixes the number of searches at one.
    EXPECT_EQ(stats.searchedFullNames, std::vector<std::u16string>{kFullName});
    EXPECT_EQ(stats.searchedUserSids, std::vector<std::u16string>{u""});
}

TEST_F(ExportsTest, SearchUpdateWithPackageFullName) {
    std::vector<SearchRow> rows = SearchRowsForFoundPackage();
    // The same script makes SearchUpdate answer "No current package". Here the caller supplies the
    // full name, so the search succeeds without a current package.
    rows.push_back({"no package identity needed", [](Scenario& s) { s.current.reset(); }, kAppInstallerUri, 2});
    for (Completion completion : kCompletions) {
        for (const SearchRow& row : rows) {
            Play(row.script, completion);
            int32_t availability = -1;
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(Take(SearchUpdateWithPackageFullName(kFullName, &availability)), row.text) << where;
            EXPECT_EQ(availability, row.availability) << where;
            ExpectAllReleased(where);
        }
    }
}

TEST_F(ExportsTest, SearchUpdateWithPackageFullNamePassesTheNameOn) {
    // Neither name belongs to an installed package, so both end in "No package" with 0 rather than
    // in an exception. The check on the statistics shows that the name still reached the search,
    // once and unaltered.
    const std::u16string names[] = {u"Other.App_2.0.0.0_x64__abc", u""};
    for (const std::u16string& name : names) {
        fakert::Play(InstalledApp());
        int32_t availability = -1;
        EXPECT_EQ(Take(SearchUpdateWithPackageFullName(name.c_str(), &availability)), u"No package");
        EXPECT_EQ(availability, 0);
        EXPECT_EQ(fakert::Stats().searchedFullNames, std::vector<std::u16string>{name});
    }
}

// An extended error of 0 goes with success or with something absent, 1 goes with "Exception", and
// a refused deployment brings its own HRESULT.
struct DeploymentRow {
    std::string name;
    Script script;
    std::u16string text;
    int32_t extendedError;
    bool requested;  // the package manager was asked to install
};

// Rows that hold for both installs, from the package manager on.
std::vector<DeploymentRow> DeploymentRows() {
    // The requested flag marks where a failure falls. Up to and including a refused request it is
    // false; once the deployment has started it stays true, even though the caller sees the same
    // "Exception" and 1.
    return {
        {"installed", [](Scenario&) {}, u"", 0, true},
        {"refused with a reason",
         [](Scenario& s) { s.deployment = {u"The package is blocked by policy.", kInstallBlocked}; },
         u"The package is blocked by policy.", kInstallBlocked, true},
        {"package manager cannot be activated", [](Scenario& s) { Fail(s, "PackageManager.ActivateInstance"); },
         u"Exception", 1, false},
        {"no default volume", [](Scenario& s) { Fail(s, "IPackageManager3.GetDefaultPackageVolume"); }, u"Exception",
         1, false},
        {"request refused", [](Scenario& s) { Fail(s, "IPackageManager6.RequestAddPackageByAppInstallerFileAsync"); },
         u"Exception", 1, false},
        {"deployment ends in an error",
         [](Scenario& s) { Fail(s, "IPackageManager6.RequestAddPackageByAppInstallerFileAsync.Result"); },
         u"Exception", 1, true},
        {"deployment cancelled",
         [](Scenario& s) { s.cancelled.insert("IPackageManager6.RequestAddPackageByAppInstallerFileAsync"); },
         u"Exception", 1, true},
        {"error text unreadable", [](Scenario& s) { Fail(s, "IDeploymentResult.get_ErrorText"); }, u"Exception", 1,
         true},
    };
}

void ExpectRequest(const fakert::Statistics& pStats, bool pRequested, const std::u16string& pUri,
                   const std::string& pWhere) {
    // An assertion, not an expectation, because the checks below index the first deployment. It
    // leaves just this function, so the calling test goes on to its remaining checks and rows.
    ASSERT_EQ(pStats.deployments.size(), pRequested ? 1u : 0u) << pWhere;
    if (!pRequested) return;
    EXPECT_EQ(pStats.deployments[0].uri, pUri) << pWhere;
    EXPECT_EQ(pStats.deployments[0].options, 0x40u) << pWhere;  // the app may be shut down first
    // The "no default volume" row fails before any request is made, so a request that does go out
    // must carry a volume.
    EXPECT_TRUE(pStats.deployments[0].withVolume) << pWhere;
}

TEST_F(ExportsTest, AddPackageByAppInstallerFile) {
    // The caller chooses this address, and ExpectRequest checks that it reaches the package
    // manager as given.
    constexpr char16_t kOther[] = u"https://apps.fabrikam.test/tool.appinstaller";
    std::vector<DeploymentRow> rows = DeploymentRows();
    for (DeploymentRow& row : rows) row.extendedError = 0;  // this export has no such out-parameter
    for (Completion completion : kCompletions) {
        for (const DeploymentRow& row : rows) {
            Play(row.script, completion);
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(Take(AddPackageByAppInstallerFile(kOther)), row.text) << where;
            ExpectRequest(fakert::Stats(), row.requested, kOther, where);
            ExpectAllReleased(where);
        }
    }
}

TEST_F(ExportsTest, AddPackageByAppInstallerFileNeedsAUri) {
    struct Row {
        std::string name;
        const char16_t* text;
    };
    // Null is handled like text that is not a URI: the answer is "Exception", not a crash.
    const Row rows[] = {{"not a URI", u"not a uri"}, {"empty", u""}, {"null", nullptr}, {"no scheme", u":/x"}};
    for (const Row& row : rows) {
        fakert::Play(InstalledApp());
        EXPECT_EQ(Take(AddPackageByAppInstallerFile(row.text)), u"Exception") << row.name;
        // The bad text has to be noticed before the package manager is asked to install anything.
        EXPECT_TRUE(fakert::Stats().deployments.empty()) << row.name;
        ExpectAllReleased(row.name);
    }
}

TEST_F(ExportsTest, Update) {
    // Update finds the package as the searches do and then installs from its URI, so the shared
    // deployment rows are joined by rows for the steps before them. There, something absent
    // reports its message with 0, while a failure reports "Exception" with 1; neither leads to a
    // request.
    std::vector<DeploymentRow> rows = DeploymentRows();
    rows.push_back({"no package identity", [](Scenario& s) { s.current.reset(); }, u"No current package", 0, false});
    rows.push_back(
        {"package without id", [](Scenario& s) { s.current->hasId = false; }, u"No current package id", 0, false});
    rows.push_back({"package not found", [](Scenario& s) { s.installed.clear(); }, u"No package", 0, false});
    rows.push_back({"not installed from an App Installer file",
                    [](Scenario& s) { s.installed[0].appInstallerUri.reset(); }, u"No app installer info", 0, false});
    rows.push_back({"Current fails", [](Scenario& s) { Fail(s, "IPackageStatics.get_Current"); }, u"Exception", 1,
                    false});
    rows.push_back(
        {"App Installer URI fails", [](Scenario& s) { Fail(s, "IAppInstallerInfo.get_Uri"); }, u"Exception", 1, false});
    // Belongs to this export because it has the out-parameter. The code is read from the
    // deployment's result, so the request has already been made when reading fails.
    rows.push_back({"extended error unreadable", [](Scenario& s) { Fail(s, "IDeploymentResult.get_ExtendedErrorCode"); },
                    u"Exception", 1, true});
    for (Completion completion : kCompletions) {
        for (const DeploymentRow& row : rows) {
            Play(row.script, completion);
            // No row expects -1, so an extended error of 0 must have been written.
            int32_t extendedError = -1;
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(Take(Update(&extendedError)), row.text) << where;
            EXPECT_EQ(extendedError, row.extendedError) << where;
            fakert::Statistics stats = fakert::Stats();
            // The caller passes no address here; the one requested must come from the package that
            // was found.
            ExpectRequest(stats, row.requested, kAppInstallerUri, where);
            ExpectAllReleased(where);
        }
    }
}

TEST_F(ExportsTest, GetVideoSize) {
    constexpr char16_t kVideo[] = u"C:\\Users\\viewer\\Videos\\turntable.mp4";
    struct Row {
        std::string name;
        Script script;
        int32_t ok, width, height;
    };
    // Widths and heights are unsigned on the platform side and signed in the export, so 0x80000000
    // must arrive as -2147483648 with ok still 1. The last row reads the width and then fails on
    // the height, and both must be 0: a half-read size is not handed out. The lambdas that use
    // kVideo capture by reference because indexing the map needs the array itself.
    const std::vector<Row> rows = {
        {"readable video", [](Scenario&) {}, 1, 1920, 1080},
        {"sizes stored unchanged", [&](Scenario& s) { s.files[kVideo] = {0x80000000u, 7}; }, 1, -2147483647 - 1, 7},
        {"no such file", [](Scenario& s) { s.files.clear(); }, 0, 0, 0},
        {"unreadable properties", [&](Scenario& s) { s.files[kVideo].readable = false; }, 0, 0, 0},
        {"opening cannot start", [](Scenario& s) { Fail(s, "IStorageFileStatics.GetFileFromPathAsync"); }, 0, 0, 0},
        {"opening cancelled", [](Scenario& s) { s.cancelled.insert("IStorageFileStatics.GetFileFromPathAsync"); }, 0,
         0, 0},
        {"properties fail", [](Scenario& s) { Fail(s, "IStorageItemProperties.get_Properties"); }, 0, 0, 0},
        {"reading cancelled",
         [](Scenario& s) { s.cancelled.insert("IStorageItemContentProperties.GetVideoPropertiesAsync"); }, 0, 0, 0},
        {"height fails after width", [](Scenario& s) { Fail(s, "IVideoProperties.get_Height"); }, 0, 0, 0},
    };
    for (Completion completion : kCompletions) {
        for (const Row& row : rows) {
            Play(
                [&](Scenario& s) {
                    // Added before the row's script runs, so the script can resize the file, make
                    // it unreadable or clear it away.
                    s.files[kVideo] = {1920, 1080};
                    row.script(s);
                },
                completion);
            int32_t ok = -1, width = -1, height = -1;
            GetVideoSize(kVideo, &ok, &width, &height);
            std::string where = Describe(row.name, completion);
            EXPECT_EQ(ok, row.ok) << where;
            EXPECT_EQ(width, row.width) << where;
            EXPECT_EQ(height, row.height) << where;
            ExpectAllReleased(where);
        }
    }
}

TEST_F(ExportsTest, GetVideoSizePassesThePathOn) {
    // An empty scenario has no files, so the calls below cannot succeed and what is left to see is
    // the path that was asked for.
    fakert::Play({});
    int32_t ok = -1, width = -1, height = -1;
    GetVideoSize(u"", &ok, &width, &height);
    EXPECT_EQ(ok, 0);
    // Checked before the next call, which could add a path of its own to the list.
    EXPECT_EQ(fakert::Stats().filePaths, std::vector<std::u16string>{u""});
    GetVideoSize(nullptr, &ok, &width, &height);
    EXPECT_EQ(ok, 0);
    ExpectAllReleased("null path");
}

TEST_F(ExportsTest, NullOutParametersAreNotWritten) {
    // One scenario serves the four calls, and the release check at the end covers them together.
    fakert::Play(InstalledApp());
    EXPECT_EQ(Take(SearchUpdate(nullptr)), kAppInstallerUri);
    // An empty text is Update's success, so the missing out-parameter does not stop the
    // installation.
    EXPECT_EQ(Take(Update(nullptr)), u"");
    GetApplicationVersion(nullptr, nullptr, nullptr, nullptr);
    GetVideoSize(u"missing.mp4", nullptr, nullptr, nullptr);
    ExpectAllReleased("null out-parameters");
}

}  // namespace
}  // namespace updater_test

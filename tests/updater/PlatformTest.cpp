// How the updater reaches the platform: the factory cache, the lookup when
// the thread has no apartment or the class no registration, and blocking
// waits completed from another thread.
#include <thread>

#include "tests/updater/UpdaterFixture.h"

namespace updater_test {
namespace {

using fakert::Completion;
using fakert::Scenario;

// Adds nothing to its base, which empties the factory cache and plays a blank scenario before each
// test, so a test has to play its own scenario before it calls an export.
class PlatformTest : public UpdaterTest {};

void ExpectVersion(int32_t pMajor) {
    int32_t major = -1, minor = -1, build = -1, revision = -1;
    GetApplicationVersion(&major, &minor, &build, &revision);
    EXPECT_EQ(major, pMajor);
}

TEST_F(PlatformTest, AnAgileFactoryIsLookedUpOnceAndKept) {
    fakert::Play(InstalledApp());
    ExpectVersion(1);
    ExpectVersion(1);
    fakert::Statistics stats = fakert::Stats();
    // Two calls but one factory made means that the second was answered from the cache. The one
    // still alive is the cache's own, which is why clearing the cache brings the count to 0.
    EXPECT_EQ(stats.factoriesMade, 1);
    EXPECT_EQ(stats.liveFactories, 1);
    harlune::ClearFactoryCacheForTesting();
    EXPECT_EQ(fakert::Stats().liveFactories, 0);
}

TEST_F(PlatformTest, AFactoryThatIsNotAgileServesOneCall) {
    Scenario scenario = InstalledApp();
    scenario.agileFactories = false;
    fakert::Play(std::move(scenario));
    ExpectVersion(1);
    ExpectVersion(1);
    fakert::Statistics stats = fakert::Stats();
    // Each call made a factory of its own and gave it up again, so nothing is left alive even
    // though the cache has not been cleared.
    EXPECT_EQ(stats.factoriesMade, 2);
    EXPECT_EQ(stats.liveFactories, 0);
}

TEST_F(PlatformTest, ConcurrentActivationPublishesOneFactoryAndReleasesTheOther) {
    Scenario scenario = InstalledApp();
    scenario.activationRendezvous = 2;  // both threads hold a factory before either publishes
    fakert::Play(std::move(scenario));
    int32_t majors[2] = {-1, -1};
    auto ask = [&](int32_t* pMajor) {
        int32_t minor, build, revision;
        GetApplicationVersion(pMajor, &minor, &build, &revision);
    };
    std::thread first(ask, &majors[0]);
    std::thread second(ask, &majors[1]);
    // Both threads must have ended before the results and the counts are read. Each wrote to its
    // own element of majors, so they share no output.
    first.join();
    second.join();
    EXPECT_EQ(majors[0], 1);
    EXPECT_EQ(majors[1], 1);
    fakert::Statistics stats = fakert::Stats();
    // Two made and one alive: the thread that published second dropped its own factory, and the
    // cache kept the first.
    EXPECT_EQ(stats.factoriesMade, 2);
    EXPECT_EQ(stats.liveFactories, 1);
    ExpectAllReleased("concurrent activation");
}

TEST_F(PlatformTest, AThreadWithoutApartmentJoinsTheMultithreadedOne) {
    Scenario scenario = InstalledApp();
    scenario.apartmentJoined = false;
    fakert::Play(std::move(scenario));
    ExpectVersion(1);
    EXPECT_EQ(fakert::Stats().mtaUsages, 1);
}

TEST_F(PlatformTest, WithoutCoIncrementMTAUsageTheLookupFails) {
    Scenario scenario = InstalledApp();
    scenario.apartmentJoined = false;
    scenario.combaseOffersMtaUsage = false;
    fakert::Play(std::move(scenario));
    // Expecting 0, not the starting -1, also shows that the export writes its outputs when it
    // finds no factory.
    ExpectVersion(0);
    EXPECT_EQ(fakert::Stats().mtaUsages, 0);
}

TEST_F(PlatformTest, AnUnregisteredClassIsFoundInTheModuleNamedAfterIt) {
    // The serving modules can supply the class; the silent ones load but do not offer it. In the
    // second row the longer name is tried first and freed, then Windows.dll answers: two loads,
    // one module kept. In the last row both are loaded and both freed, so none is kept and the
    // major version is 0.
    struct Row {
        std::string name;
        std::set<std::u16string> serving, silent;
        int32_t major;
        long loads, keptLoaded;
    };
    const Row rows[] = {
        {"longest prefix serves", {u"Windows.ApplicationModel.dll"}, {}, 1, 1, 1},
        {"silent module freed, shorter prefix serves", {u"Windows.dll"}, {u"Windows.ApplicationModel.dll"}, 1, 2, 1},
        {"nobody serves", {}, {u"Windows.ApplicationModel.dll", u"Windows.dll"}, 0, 2, 0},
    };
    for (const Row& row : rows) {
        // Without this, a factory cached by an earlier row would answer the call and no module
        // would be looked for.
        harlune::ClearFactoryCacheForTesting();
        Scenario scenario = InstalledApp();
        scenario.unregisteredClasses.insert("Windows.ApplicationModel.Package");
        scenario.servingModules = row.serving;
        scenario.silentModules = row.silent;
        // A module kept by an earlier row may still be counted as loaded, so the row is judged by
        // the increase over this number.
        long loadedBefore = fakert::Stats().loadedModules;
        fakert::Play(std::move(scenario));
        ExpectVersion(row.major);
        fakert::Statistics stats = fakert::Stats();
        EXPECT_EQ(stats.moduleLoads, row.loads) << row.name;
        EXPECT_EQ(stats.loadedModules - loadedBefore, row.keptLoaded) << row.name;
        ExpectAllReleased(row.name);
    }
}

TEST_F(PlatformTest, AWaitEndsWhenThePlatformThreadCompletesTheOperation) {
    Scenario scenario = InstalledApp();
    // The operation is still pending when the export asks for its result, so the export has to set
    // a handler and wait.
    scenario.completion = Completion::Later;
    fakert::Play(std::move(scenario));
    int32_t availability = -1;
    EXPECT_EQ(Take(SearchUpdate(&availability)), kAppInstallerUri);
    EXPECT_EQ(availability, 2);
    fakert::Statistics stats = fakert::Stats();
    EXPECT_EQ(stats.completionsOffThread, 1);
    // The platform may call the handler from any thread, and checks it may.
    EXPECT_EQ(stats.agileHandlers, 1);
    EXPECT_EQ(stats.marshalingHandlers, 1);
    ExpectAllReleased("wait completed from another thread");
}

TEST_F(PlatformTest, AnOperationThatHasEndedNeedsNoWait) {
    fakert::Play(InstalledApp());
    int32_t availability = -1;
    EXPECT_EQ(Take(SearchUpdate(&availability)), kAppInstallerUri);
    EXPECT_EQ(fakert::Stats().agileHandlers, 0);  // no handler was set
}

TEST_F(PlatformTest, AnEventThatCannotBeMadeIsAnError) {
    Scenario scenario = InstalledApp();
    scenario.completion = Completion::Later;
    // The failure matters because the operation completes later: an operation that has already
    // ended sets no handler and has nothing to wait for.
    scenario.eventsFail = true;
    fakert::Play(std::move(scenario));
    int32_t availability = -1;
    // The error comes back as an ordinary string that the caller must free, which Take does,
    // together with availability 4.
    EXPECT_EQ(Take(SearchUpdate(&availability)), u"Exception");
    EXPECT_EQ(availability, 4);
    ExpectAllReleased("no event");
}

}  // namespace
}  // namespace updater_test

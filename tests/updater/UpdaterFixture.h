// Shared by the updater tests: a fresh platform per test, the scenario of an
// app installed from an App Installer file, and checks that every platform
// object an export took was released.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "updater/FactoryCache.h"
#include "updater/Harlune.h"
#include "winrt/FakePackageSystem.h"

namespace updater_test {

constexpr char16_t kFullName[] = u"Harlune.Viewer_1.2.3.4_x64__4n2qk7x1h0t9p";
constexpr char16_t kAppInstallerUri[] = u"https://downloads.contoso.test/viewer.appinstaller";

inline fakert::PackageInfo ViewerPackage() {
    fakert::PackageInfo package;
    package.fullName = kFullName;
    package.version = {1, 2, 3, 4};
    package.availability = 2;  // Available
    package.appInstallerUri = kAppInstallerUri;
    return package;
}

// The app runs from a package that the package manager knows by its full name.
inline fakert::Scenario InstalledApp() {
    fakert::Scenario scenario;
    scenario.current = ViewerPackage();
    scenario.installed.push_back(ViewerPackage());
    return scenario;
}

// Takes an OLE Automation string back: its text, and frees it.
inline std::u16string Take(BSTR pText) {
    EXPECT_NE(pText, nullptr);
    std::u16string text(pText ? pText : u"", SysStringLen(pText));
    SysFreeString(pText);
    return text;
}

inline std::u16string U16(const std::string& pAscii) { return std::u16string(pAscii.begin(), pAscii.end()); }

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        harlune::ClearFactoryCacheForTesting();
        fakert::Play({});
    }
    void TearDown() override { harlune::ClearFactoryCacheForTesting(); }

    // Everything the last call took from the platform has been given back;
    // only the cached factories remain.
    static void ExpectAllReleased(const std::string& pWhere) {
        fakert::Statistics stats = fakert::Stats();
        EXPECT_EQ(stats.liveObjects, 0) << pWhere;
        EXPECT_EQ(stats.liveStrings, 0) << pWhere;
        EXPECT_EQ(stats.openEvents, 0) << pWhere;
    }
};

}  // namespace updater_test

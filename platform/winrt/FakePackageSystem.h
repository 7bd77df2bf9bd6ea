// Scripts the stand-in Windows Runtime: which package the process runs from,
// what the package system finds, offers and installs, which files hold
// videos, how asynchronous operations end, and which platform call fails.
// Tests play a scenario, call the updater, then read what the platform saw.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "winrt/WinRt.h"

namespace fakert {

struct PackageInfo {
    std::u16string fullName;
    bool hasId = true;
    ABI::Windows::ApplicationModel::PackageVersion version{};
    INT32 availability = ABI::Windows::ApplicationModel::PackageUpdateAvailability_NoUpdates;
    // Set for a package installed from an App Installer file.
    std::optional<std::u16string> appInstallerUri;
};

struct VideoFile {
    UINT32 width = 0;
    UINT32 height = 0;
    bool readable = true;  // false: the property system cannot read it
};

struct DeploymentOutcome {
    std::u16string errorText;
    HRESULT extendedError = S_OK;
};

enum class Completion {
    AtOnce,  // operations have ended when they are handed out
    Later,   // they end on the platform's own thread once a handler is set
};

struct Scenario {
    std::optional<PackageInfo> current;  // none: the process has no package identity
    std::vector<PackageInfo> installed;  // the current user's packages, by full name
    DeploymentOutcome deployment;
    std::map<std::u16string, VideoFile> files;
    Completion completion = Completion::AtOnce;
    // Platform calls that report a failure, as "Interface.Method"; an
    // operation's outcome is "Interface.Method.Result".
    std::map<std::string, HRESULT> failures;
    std::set<std::string> cancelled;  // operations, as "Interface.Method", that end Canceled
    bool apartmentJoined = true;      // false: activation needs CoIncrementMTAUsage first
    bool combaseOffersMtaUsage = true;
    std::set<std::string> unregisteredClasses;  // unknown to RoGetActivationFactory
    std::set<std::u16string> servingModules;    // DLLs whose DllGetActivationFactory answers
    std::set<std::u16string> silentModules;     // DLLs that load but serve nothing
    bool agileFactories = true;
    unsigned activationRendezvous = 0;  // activations wait until this many have arrived
    bool eventsFail = false;
};

struct DeploymentRequest {
    std::u16string uri;
    UINT32 options = 0;
    bool withVolume = false;
};

// What the platform saw and what is still alive.
struct Statistics {
    long liveObjects = 0;  // runtime objects other than factories
    long liveFactories = 0;
    long factoriesMade = 0;
    long liveStrings = 0;
    long openEvents = 0;
    long loadedModules = 0;
    long moduleLoads = 0;
    long mtaUsages = 0;
    std::vector<DeploymentRequest> deployments;
    std::vector<std::u16string> searchedFullNames;
    std::vector<std::u16string> searchedUserSids;
    std::vector<std::u16string> filePaths;
    long agileHandlers = 0;     // completion handlers that answered IAgileObject
    long marshalingHandlers = 0;  // ... and free-threaded marshalling
    long completionsOffThread = 0;  // handlers invoked on the platform's thread
};

// Starts a scenario and clears what the platform saw (not what is alive).
WINRT_STANDIN_API void Play(Scenario pScenario);
// Waits for the platform's thread to finish its work, then reports.
WINRT_STANDIN_API Statistics Stats();

}  // namespace fakert

// Harlune's exports: the running app's package version, whether the App
// Installer file it came from offers an update, installing that update or a
// package named by an App Installer URI, and a video file's frame size.
//
// Every export runs on the caller's thread and blocks until the platform's
// work is done. Failures the platform reports are caught in one place per
// export, which then hands back its fixed failure values.
#include <cstdint>

#include "updater/AsyncWait.h"
#include "updater/FactoryCache.h"
#include "updater/Harlune.h"
#include "updater/Text.h"

namespace harlune {
namespace {

using namespace ABI::Windows;
using ApplicationModel::IAppInstallerInfo;
using ApplicationModel::IPackage;
using ApplicationModel::IPackage6;
using ApplicationModel::IPackageId;
using ApplicationModel::IPackageStatics;
using ApplicationModel::IPackageUpdateAvailabilityResult;
using ApplicationModel::PackageUpdateAvailability;
using ApplicationModel::PackageVersion;
using Foundation::IAsyncOperation;
using Foundation::IUriRuntimeClass;
using Foundation::IUriRuntimeClassFactory;
using Management::Deployment::AddPackageByAppInstallerOptions_ForceTargetAppShutdown;
using Management::Deployment::DeploymentOperation;
using Management::Deployment::IDeploymentResult;
using Management::Deployment::IPackageManager;
using Management::Deployment::IPackageManager3;
using Management::Deployment::IPackageManager6;
using Management::Deployment::IPackageVolume;
using Storage::IStorageFile;
using Storage::IStorageFileStatics;
using Storage::IStorageItemProperties;
using Storage::FileProperties::IStorageItemContentProperties;
using Storage::FileProperties::IVideoProperties;

constinit RuntimeClass<IPackageStatics> gPackage{rt::classes::kPackage};
constinit RuntimeClass<IActivationFactory> gPackageManager{rt::classes::kPackageManager};
constinit RuntimeClass<IStorageFileStatics> gStorageFile{rt::classes::kStorageFile};
constinit RuntimeClass<IUriRuntimeClassFactory> gUri{rt::classes::kUri};

constexpr char kGreeting[] = "Greetings from the native world!";
constexpr char kNoCurrentPackage[] = "No current package";
constexpr char kNoCurrentPackageId[] = "No current package id";
constexpr char kNoPackage[] = "No package";
constexpr char kNoAppInstallerInfo[] = "No app installer info";
constexpr char kException[] = "Exception";

// Out-parameters are the caller's; one it left null is simply not written.
void Store(int32_t* pOut, int32_t pValue) {
    if (pOut) *pOut = pValue;
}

// ------------------------------------------------------------------ platform steps

ComPtr<IPackage> CurrentPackage() {
    return UseFactory(gPackage, [](IPackageStatics* pStatics) {
        ComPtr<IPackage> current;
        Check(pStatics->get_Current(current.Put()));
        return current;
    });
}

ComPtr<IPackageManager> NewPackageManager() {
    ComPtr<IInspectable> manager = UseFactory(gPackageManager, [](IActivationFactory* pFactory) {
        ComPtr<IInspectable> instance;
        Check(pFactory->ActivateInstance(instance.Put()));
        return instance;
    });
    return manager.As<IPackageManager>();
}

ComPtr<IUriRuntimeClass> NewUri(const RtString& pText) {
    ComPtr<IUriRuntimeClass> uri = UseFactory(gUri, [&](IUriRuntimeClassFactory* pFactory) {
        ComPtr<IUriRuntimeClass> made;
        Check(pFactory->CreateUri(pText.Get(), made.Put()));
        return made;
    });
    return std::move(Required(uri));
}

// The package to ask, or the fixed text that tells why there is none.
struct Search {
    ComPtr<IPackage> package;
    const char* missing = nullptr;
};

Search FindInstalled(IPackageManager* pManager, const RtString& pFullName) {
    Search search;
    // The empty user security identifier stands for the current user.
    Check(pManager->FindPackageByUserSecurityIdPackageFullName(nullptr, pFullName.Get(), search.package.Put()));
    if (!search.package) search.missing = kNoPackage;
    return search;
}

// The installed package of the app we run in, as the package manager knows it.
Search FindCurrentInstalled() {
    ComPtr<IPackage> current = CurrentPackage();
    if (!current) return {{}, kNoCurrentPackage};
    ComPtr<IPackageId> id;
    Check(current->get_Id(id.Put()));
    if (!id) return {{}, kNoCurrentPackageId};
    ComPtr<IPackageManager> manager = NewPackageManager();
    RtString fullName;
    Check(id->get_FullName(fullName.Put()));
    return FindInstalled(manager.Get(), fullName);
}

// The URI of the App Installer file the package came from; null for a package
// installed some other way.
ComPtr<IUriRuntimeClass> AppInstallerUri(IPackage6* pPackage) {
    ComPtr<IAppInstallerInfo> info;
    Check(pPackage->GetAppInstallerInfo(info.Put()));
    ComPtr<IUriRuntimeClass> uri;
    if (info) Check(info->get_Uri(uri.Put()));
    return uri;
}

// Asks whether the package's App Installer file offers an update, stores the
// answer and returns the file's URI.
BSTR SearchUpdateOf(const ComPtr<IPackage>& pPackage, int32_t* pAvailability) {
    ComPtr<IPackage6> package = pPackage.As<IPackage6>();
    ComPtr<IAsyncOperation<IPackageUpdateAvailabilityResult*>> check;
    Check(package->CheckUpdateAvailabilityAsync(check.Put()));
    ComPtr<IPackageUpdateAvailabilityResult> result = Await(check.Get());
    PackageUpdateAvailability availability{};
    Check(result->get_Availability(&availability));
    Store(pAvailability, availability);

    ComPtr<IUriRuntimeClass> uri = AppInstallerUri(package.Get());
    if (!uri) return ToBstr(kNoAppInstallerInfo);
    RtString absolute;
    Check(uri->get_AbsoluteUri(absolute.Put()));
    return ToBstr(absolute.Get());
}

// Has the package manager install from an App Installer file, letting it
// close this app first, and waits for the outcome.
ComPtr<IDeploymentResult> InstallFromAppInstaller(IUriRuntimeClass* pUri) {
    ComPtr<IPackageManager> installer = NewPackageManager();
    ComPtr<IPackageManager> volumes = NewPackageManager();
    ComPtr<IPackageVolume> volume;
    Check(volumes.As<IPackageManager3>()->GetDefaultPackageVolume(volume.Put()));
    ComPtr<DeploymentOperation> deployment;
    Check(installer.As<IPackageManager6>()->RequestAddPackageByAppInstallerFileAsync(
        pUri, AddPackageByAppInstallerOptions_ForceTargetAppShutdown, volume.Get(), deployment.Put()));
    return Await(deployment.Get());
}

ComPtr<IVideoProperties> VideoPropertiesOf(const RtString& pPath) {
    ComPtr<IAsyncOperation<IStorageFile*>> opening = UseFactory(gStorageFile, [&](IStorageFileStatics* pStatics) {
        ComPtr<IAsyncOperation<IStorageFile*>> operation;
        Check(pStatics->GetFileFromPathAsync(pPath.Get(), operation.Put()));
        return operation;
    });
    ComPtr<IStorageFile> file = Await(Required(opening).Get());
    ComPtr<IStorageItemContentProperties> properties;
    Check(file.As<IStorageItemProperties>()->get_Properties(properties.Put()));
    ComPtr<IAsyncOperation<IVideoProperties*>> reading;
    Check(Required(properties)->GetVideoPropertiesAsync(reading.Put()));
    return Await(Required(reading).Get());
}

}  // namespace
}  // namespace harlune

using namespace harlune;

extern "C" {

HARLUNE_API int32_t Sum(int32_t a, int32_t b, int32_t* result) {
    // Wraps around at 32 bits, as the host expects, without signed overflow.
    auto sum = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    Store(result, sum);
    return sum;
}

HARLUNE_API BSTR GetSomeText() { return ToBstr(kGreeting); }

HARLUNE_API void GetApplicationVersion(int32_t* major, int32_t* minor, int32_t* build, int32_t* revision) {
    auto storeVersion = [&](const PackageVersion& pVersion) {
        Store(major, pVersion.Major);
        Store(minor, pVersion.Minor);
        Store(build, pVersion.Build);
        Store(revision, pVersion.Revision);
    };
    storeVersion({});
    try {
        ComPtr<IPackage> current = CurrentPackage();
        if (!current) return;
        ComPtr<IPackageId> id;
        Check(current->get_Id(id.Put()));
        if (!id) return;
        PackageVersion version{};
        Check(id->get_Version(&version));
        storeVersion(version);
    } catch (...) {
        storeVersion({});
    }
}

HARLUNE_API BSTR SearchUpdate(int32_t* availability) {
    Store(availability, ApplicationModel::PackageUpdateAvailability_Unknown);
    try {
        Search search = FindCurrentInstalled();
        if (search.missing) return ToBstr(search.missing);
        return SearchUpdateOf(search.package, availability);
    } catch (...) {
        Store(availability, ApplicationModel::PackageUpdateAvailability_Error);
        return ToBstr(kException);
    }
}

HARLUNE_API BSTR SearchUpdateWithPackageFullName(const WCHAR* packageFullName, int32_t* availability) {
    Store(availability, ApplicationModel::PackageUpdateAvailability_Unknown);
    try {
        RtString fullName(packageFullName);
        ComPtr<IPackageManager> manager = NewPackageManager();
        Search search = FindInstalled(manager.Get(), fullName);
        if (search.missing) return ToBstr(search.missing);
        return SearchUpdateOf(search.package, availability);
    } catch (...) {
        Store(availability, ApplicationModel::PackageUpdateAvailability_Error);
        return ToBstr(kException);
    }
}

HARLUNE_API BSTR AddPackageByAppInstallerFile(const WCHAR* appInstallerUri) {
    try {
        RtString text(appInstallerUri);
        ComPtr<IUriRuntimeClass> uri = NewUri(text);
        ComPtr<IDeploymentResult> result = InstallFromAppInstaller(uri.Get());
        RtString errorText;
        Check(result->get_ErrorText(errorText.Put()));
        return ToBstr(errorText.Get());
    } catch (...) {
        return ToBstr(kException);
    }
}

HARLUNE_API BSTR Update(int32_t* extendedError) {
    Store(extendedError, 0);
    try {
        Search search = FindCurrentInstalled();
        if (search.missing) return ToBstr(search.missing);
        ComPtr<IUriRuntimeClass> uri = AppInstallerUri(search.package.As<IPackage6>().Get());
        if (!uri) return ToBstr(kNoAppInstallerInfo);
        ComPtr<IDeploymentResult> result = InstallFromAppInstaller(uri.Get());
        HRESULT code = S_OK;
        Check(result->get_ExtendedErrorCode(&code));
        Store(extendedError, code);
        RtString errorText;
        Check(result->get_ErrorText(errorText.Put()));
        return ToBstr(errorText.Get());
    } catch (...) {
        Store(extendedError, 1);
        return ToBstr(kException);
    }
}

HARLUNE_API void GetVideoSize(const WCHAR* path, int32_t* ok, int32_t* width, int32_t* height) {
    try {
        RtString text(path);
        ComPtr<IVideoProperties> video = VideoPropertiesOf(text);
        Store(ok, 1);
        UINT32 frameWidth = 0;
        Check(video->get_Width(&frameWidth));
        Store(width, static_cast<int32_t>(frameWidth));
        UINT32 frameHeight = 0;
        Check(video->get_Height(&frameHeight));
        Store(height, static_cast<int32_t>(frameHeight));
    } catch (...) {
        Store(ok, 0);
        Store(width, 0);
        Store(height, 0);
    }
}

}  // extern "C"

#if defined(_WIN32)
// The library keeps no per-process or per-thread state to set up or tear down.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif

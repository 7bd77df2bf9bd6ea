// The stand-in runtime classes: packages and their ids, the package manager,
// URIs, storage files and their video properties, each answering from the
// scenario in play.
#include <new>

#include "winrt/FakeRuntime.h"

namespace fakert {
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
using Management::Deployment::AddPackageByAppInstallerOptions;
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

// Returns a copy of the setting, so an operation keeps the completion mode that was in play when
// it started.
Completion CompletionInPlay() {
    return InWorld([](Scenario& scenario, Statistics&) { return scenario.completion; });
}

// Pairs a producer, which makes the result or returns a failure code, with the current completion
// mode. The call itself reports S_OK: a producer's failure belongs to the operation, not to the
// method that started it.
template <class Operation>
HRESULT StartOperation(const std::string& pStep, typename AsyncOperation<Operation>::Producer pProducer,
                       Operation** pOperation) {
    *pOperation = new AsyncOperation<Operation>(pStep, std::move(pProducer), CompletionInPlay());
    return S_OK;
}

// Lets the scenario fail a step by name. On a failure code the enclosing method returns at once,
// so whatever stands below the macro, output writes and statistics included, doesn't happen. The
// variable lives inside the if, so it can't clash with the method's own names.
#define SCRIPTED(step)                                   \
    if (HRESULT scripted = Scripted(step); FAILED(scripted)) \
    return scripted

// Gives back the text it was made from, unchanged and without normalising. UriFactory checks the
// text first; AppInstallerInfo passes the scenario's text straight in.
class Uri final : public Object<Kind::Object, IUriRuntimeClass> {
public:
    explicit Uri(std::u16string pText) : mText(std::move(pText)) {}
    // The string is made new for this call, and the caller frees it with WindowsDeleteString, as
    // the deployment request further down does.
    HRESULT STDMETHODCALLTYPE get_AbsoluteUri(HSTRING* pValue) override {
        SCRIPTED("IUriRuntimeClass.get_AbsoluteUri");
        *pValue = MakeString(mText);
        return S_OK;
    }
    const std::u16string& Text() const { return mText; }

private:
    std::u16string mText;
};

class PackageId final : public Object<Kind::Object, IPackageId> {
public:
    // Keeps its own copy of the package data, so the id stays valid after the Package that handed
    // it out is gone.
    explicit PackageId(PackageInfo pInfo) : mInfo(std::move(pInfo)) {}
    FAKE_UNUSED(get_Name)
    FAKE_UNUSED(get_Architecture)
    FAKE_UNUSED(get_ResourceId)
    FAKE_UNUSED(get_Publisher)
    FAKE_UNUSED(get_PublisherId)
    HRESULT STDMETHODCALLTYPE get_Version(PackageVersion* pValue) override {
        SCRIPTED("IPackageId.get_Version");
        *pValue = mInfo.version;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FullName(HSTRING* pValue) override {
        SCRIPTED("IPackageId.get_FullName");
        *pValue = MakeString(mInfo.fullName);
        return S_OK;
    }

private:
    PackageInfo mInfo;
};

// Made when the scenario's package has an installer URI; Package hands over null otherwise.
class AppInstallerInfo final : public Object<Kind::Object, IAppInstallerInfo> {
public:
    explicit AppInstallerInfo(std::u16string pUri) : mUri(std::move(pUri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(IUriRuntimeClass** pValue) override {
        SCRIPTED("IAppInstallerInfo.get_Uri");
        // A new Uri object for each call, so two calls give equal texts but different objects.
        return Give(new Uri(mUri), pValue);
    }

private:
    std::u16string mUri;
};

// The answer of an update check. The availability stays a plain number until it is read, and the
// cast does no range check, so the scenario's number reaches the caller as it is.
class UpdateAvailabilityResult final : public Object<Kind::Object, IPackageUpdateAvailabilityResult> {
public:
    explicit UpdateAvailabilityResult(INT32 pAvailability) : mAvailability(pAvailability) {}
    HRESULT STDMETHODCALLTYPE get_Availability(PackageUpdateAvailability* pValue) override {
        SCRIPTED("IPackageUpdateAvailabilityResult.get_Availability");
        *pValue = static_cast<PackageUpdateAvailability>(mAvailability);
        return S_OK;
    }
    // Fixed at S_OK and without a step name, so a scenario can't change this answer.
    HRESULT STDMETHODCALLTYPE get_ExtendedError(HRESULT* pValue) override {
        *pValue = S_OK;
        return S_OK;
    }

private:
    INT32 mAvailability;
};

// A package as the scenario describes it, working on a copy of the data. Ids, installer info and
// update checks are built from that copy, so later changes to the scenario don't show in a package
// already handed out.
class Package final : public Object<Kind::Object, IPackage, IPackage6> {
public:
    explicit Package(PackageInfo pInfo) : mInfo(std::move(pInfo)) {}
    HRESULT STDMETHODCALLTYPE get_Id(IPackageId** pValue) override {
        SCRIPTED("IPackage.get_Id");
        // With hasId false the package exists but Give receives null in place of an id.
        return Give(mInfo.hasId ? new PackageId(mInfo) : nullptr, pValue);
    }
    HRESULT STDMETHODCALLTYPE GetAppInstallerInfo(IAppInstallerInfo** pValue) override {
        SCRIPTED("IPackage6.GetAppInstallerInfo");
        // The URI is optional; without one, Give receives null.
        return Give(mInfo.appInstallerUri ? new AppInstallerInfo(*mInfo.appInstallerUri) : nullptr, pValue);
    }
    HRESULT STDMETHODCALLTYPE CheckUpdateAvailabilityAsync(
        IAsyncOperation<IPackageUpdateAvailabilityResult*>** pOperation) override {
        // A scripted failure here comes back from the method directly, and no operation is
        // created.
        SCRIPTED("IPackage6.CheckUpdateAvailabilityAsync");
        // Copied into a local so that the producer captures a number and not this object, which
        // may be released before the producer runs.
        INT32 availability = mInfo.availability;
        return StartOperation<IAsyncOperation<IPackageUpdateAvailabilityResult*>>(
            "IPackage6.CheckUpdateAvailabilityAsync",
            [availability](IPackageUpdateAvailabilityResult** pResult) {
                *pResult = new UpdateAvailabilityResult(availability);
                return S_OK;
            },
            pOperation);
    }

private:
    PackageInfo mInfo;
};

// Has no data of its own; the deployment request looks at whether a volume was passed and nothing
// more.
class PackageVolume final : public Object<Kind::Object, IPackageVolume> {};

// Carries a deployment's outcome. An operation can succeed and still deliver a result that reports
// an error, so callers have to look at both.
class DeploymentResult final : public Object<Kind::Object, IDeploymentResult> {
public:
    explicit DeploymentResult(DeploymentOutcome pOutcome) : mOutcome(std::move(pOutcome)) {}
    HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* pValue) override {
        SCRIPTED("IDeploymentResult.get_ErrorText");
        *pValue = MakeString(mOutcome.errorText);
        return S_OK;
    }
    // A zero GUID whatever the outcome, with no step to script.
    HRESULT STDMETHODCALLTYPE get_ActivityId(GUID* pValue) override {
        *pValue = GUID{};
        return S_OK;
    }
    // Two codes are in play: with an extendedError of E_FAIL the method returns S_OK and writes
    // E_FAIL to pValue. A scripted failure is the method's own return value instead.
    HRESULT STDMETHODCALLTYPE get_ExtendedErrorCode(HRESULT* pValue) override {
        SCRIPTED("IDeploymentResult.get_ExtendedErrorCode");
        *pValue = mOutcome.extendedError;
        return S_OK;
    }

private:
    DeploymentOutcome mOutcome;
};

// Answers from the scenario for three calls: finding a package by full name, getting the default
// volume and requesting an installer deployment. The searches and requests it receives are
// recorded in the statistics.
class PackageManager final : public Object<Kind::Object, IPackageManager, IPackageManager3, IPackageManager6> {
public:
    FAKE_UNUSED(AddPackageAsync)
    FAKE_UNUSED(UpdatePackageAsync)
    FAKE_UNUSED(RemovePackageAsync)
    FAKE_UNUSED(StagePackageAsync)
    FAKE_UNUSED(RegisterPackageAsync)
    FAKE_UNUSED(FindPackages)
    FAKE_UNUSED(FindPackagesByUserSecurityId)
    FAKE_UNUSED(FindPackagesByNamePublisher)
    FAKE_UNUSED(FindPackagesByUserSecurityIdNamePublisher)
    FAKE_UNUSED(FindUsers)
    FAKE_UNUSED(SetPackageState)
    FAKE_UNUSED(FindPackageByPackageFullName)
    FAKE_UNUSED(CleanupPackageForUserAsync)
    FAKE_UNUSED(FindPackagesByPackageFamilyName)
    FAKE_UNUSED(FindPackagesByUserSecurityIdPackageFamilyName)
    FAKE_UNUSED(AddPackageVolumeAsync)
    FAKE_UNUSED(AddPackageToVolumeAsync)
    FAKE_UNUSED(ClearPackageStatus)
    FAKE_UNUSED(RegisterPackageWithAppDataVolumeAsync)
    FAKE_UNUSED(FindPackageVolumeByName)
    FAKE_UNUSED(FindPackageVolumes)
    FAKE_UNUSED(ProvisionPackageForAllUsersAsync)
    FAKE_UNUSED(AddPackageByAppInstallerFileAsync)

    HRESULT STDMETHODCALLTYPE FindPackageByUserSecurityIdPackageFullName(HSTRING pUserSid, HSTRING pFullName,
                                                                         IPackage** pPackage) override {
        // Stands before the recording, so a search failed by script leaves no trace in the
        // statistics.
        SCRIPTED("IPackageManager.FindPackageByUserSecurityIdPackageFullName");
        std::u16string fullName = TextOf(pFullName);
        std::optional<PackageInfo> found = InWorld([&](Scenario& scenario, Statistics& seen) {
            // The user id is recorded but plays no part in the match. Both texts are recorded
            // whether or not a package is found.
            seen.searchedUserSids.push_back(TextOf(pUserSid));
            seen.searchedFullNames.push_back(fullName);
            // The full name must match exactly, and the first match wins if the list holds
            // duplicates. The package is copied out so the Package object can be made after
            // InWorld returns.
            for (const PackageInfo& info : scenario.installed)
                if (info.fullName == fullName) return std::optional<PackageInfo>(info);
            return std::optional<PackageInfo>();
        });
        return Give(found ? new Package(*found) : nullptr, pPackage);
    }

    HRESULT STDMETHODCALLTYPE GetDefaultPackageVolume(IPackageVolume** pVolume) override {
        SCRIPTED("IPackageManager3.GetDefaultPackageVolume");
        // A new volume for each call, so two results can't be matched by pointer.
        return Give(new PackageVolume, pVolume);
    }

    HRESULT STDMETHODCALLTYPE RequestAddPackageByAppInstallerFileAsync(IUriRuntimeClass* pUri,
                                                                       AddPackageByAppInstallerOptions pOptions,
                                                                       IPackageVolume* pVolume,
                                                                       DeploymentOperation** pOperation) override {
        SCRIPTED("IPackageManager6.RequestAddPackageByAppInstallerFileAsync");
        // Checked before the URI is read and before the request is recorded.
        if (!pUri) return E_POINTER;
        HSTRING uri = nullptr;
        // This goes through the URI's own scripted step, so a failure set for
        // "IUriRuntimeClass.get_AbsoluteUri" also ends the request here, unrecorded.
        if (HRESULT read = pUri->get_AbsoluteUri(&uri); FAILED(read)) return read;
        // The URI text is copied into the request, so the string can be freed on the next line. Of
        // the volume, just its presence is kept.
        DeploymentRequest request{TextOf(uri), static_cast<UINT32>(pOptions), pVolume != nullptr};
        WindowsDeleteString(uri);
        // Records the request and takes the outcome in one visit to the scenario, so the result is
        // settled when the deployment is requested, not when it completes.
        DeploymentOutcome outcome = InWorld([&](Scenario& scenario, Statistics& seen) {
            seen.deployments.push_back(request);
            return scenario.deployment;
        });
        return StartOperation<DeploymentOperation>(
            "IPackageManager6.RequestAddPackageByAppInstallerFileAsync",
            [outcome](IDeploymentResult** pResult) {
                *pResult = new DeploymentResult(outcome);
                return S_OK;
            },
            pOperation);
    }
};

// Holds a copy of the scenario's file entry and reports its width and height. ContentProperties
// makes it for files marked readable.
class VideoProperties final : public Object<Kind::Object, IVideoProperties> {
public:
    explicit VideoProperties(VideoFile pFile) : mFile(pFile) {}
    FAKE_UNUSED(get_Rating)
    FAKE_UNUSED(put_Rating)
    FAKE_UNUSED(get_Keywords)
    HRESULT STDMETHODCALLTYPE get_Width(UINT32* pValue) override {
        SCRIPTED("IVideoProperties.get_Width");
        *pValue = mFile.width;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(UINT32* pValue) override {
        SCRIPTED("IVideoProperties.get_Height");
        *pValue = mFile.height;
        return S_OK;
    }

private:
    VideoFile mFile;
};

class ContentProperties final : public Object<Kind::Object, IStorageItemContentProperties> {
public:
    explicit ContentProperties(VideoFile pFile) : mFile(pFile) {}
    FAKE_UNUSED(GetMusicPropertiesAsync)
    HRESULT STDMETHODCALLTYPE GetVideoPropertiesAsync(IAsyncOperation<IVideoProperties*>** pOperation) override {
        SCRIPTED("IStorageItemContentProperties.GetVideoPropertiesAsync");
        // The producer captures this copy, so it doesn't depend on this object still being alive.
        VideoFile file = mFile;
        return StartOperation<IAsyncOperation<IVideoProperties*>>(
            "IStorageItemContentProperties.GetVideoPropertiesAsync",
            [file](IVideoProperties** pResult) {
                // An unreadable file fails inside the operation: the caller gets S_OK and an
                // operation first, then E_FAIL as the outcome.
                if (!file.readable) return E_FAIL;
                *pResult = new VideoProperties(file);
                return S_OK;
            },
            pOperation);
    }

private:
    VideoFile mFile;
};

// Stands for a file found by path. Its video data is reached in steps: get_Properties here, then
// GetVideoPropertiesAsync, then the width and height, each with a step name of its own.
class StorageFile final : public Object<Kind::Object, IStorageFile, IStorageItemProperties> {
public:
    explicit StorageFile(VideoFile pFile) : mFile(pFile) {}
    FAKE_UNUSED(GetThumbnailAsyncOverloadDefaultSizeDefaultOptions)
    FAKE_UNUSED(GetThumbnailAsyncOverloadDefaultOptions)
    FAKE_UNUSED(GetThumbnailAsync)
    FAKE_UNUSED(get_DisplayName)
    FAKE_UNUSED(get_DisplayType)
    FAKE_UNUSED(get_FolderRelativeId)
    HRESULT STDMETHODCALLTYPE get_Properties(IStorageItemContentProperties** pValue) override {
        SCRIPTED("IStorageItemProperties.get_Properties");
        return Give(new ContentProperties(mFile), pValue);
    }

private:
    VideoFile mFile;
};

// Factories answer IActivationFactory and their class's statics; they are
// agile unless the scenario said otherwise when they were made.
template <class... Statics>
class Factory : public Object<Kind::Factory, IActivationFactory, Statics..., IAgileObject> {
public:
    explicit Factory(bool pAgile) : mAgile(pAgile) {}
    // The default for classes that can't be created without arguments; PackageManagerFactory
    // overrides it.
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** pInstance) override {
        *pInstance = nullptr;
        return E_NOTIMPL;
    }

protected:
    // Turns down IAgileObject for a factory that isn't agile and lets other ids through. COM
    // clients ask for that interface to learn whether a pointer may be used from other apartments.
    bool Answers(REFIID pIid) const override { return mAgile || !(pIid == rt::IidOf<IAgileObject>()); }

private:
    // Set once by the constructor, so changing the scenario later doesn't affect a factory already
    // made.
    bool mAgile;
};

class PackageFactory final : public Factory<IPackageStatics> {
public:
    using Factory::Factory;
    HRESULT STDMETHODCALLTYPE get_Current(IPackage** pValue) override {
        SCRIPTED("IPackageStatics.get_Current");
        // Copied out of the scenario first; the Package is then built from the copy. With no
        // current package, Give receives null.
        auto current = InWorld([](Scenario& scenario, Statistics&) { return scenario.current; });
        return Give(current ? new Package(*current) : nullptr, pValue);
    }
};

class PackageManagerFactory final : public Factory<> {
public:
    using Factory::Factory;
    // The output is cleared before the scripted check, so a failure leaves null there. The cast
    // picks one base on purpose: PackageManager has several interfaces that derive from
    // IInspectable, and a direct conversion would be ambiguous.
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** pInstance) override {
        *pInstance = nullptr;
        SCRIPTED("PackageManager.ActivateInstance");
        *pInstance = static_cast<IPackageManager*>(new PackageManager);
        return S_OK;
    }
};

class StorageFileFactory final : public Factory<IStorageFileStatics> {
public:
    using Factory::Factory;
    HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING pPath, IAsyncOperation<IStorageFile*>** pOperation) override {
        SCRIPTED("IStorageFileStatics.GetFileFromPathAsync");
        std::u16string path = TextOf(pPath);
        // The path is recorded whether or not the file exists, and the lookup needs an exact
        // match. The entry is copied now, so the answer reflects the scenario at the time of the
        // call.
        auto file = InWorld([&](Scenario& scenario, Statistics& seen) {
            seen.filePaths.push_back(path);
            auto found = scenario.files.find(path);
            return found == scenario.files.end() ? std::optional<VideoFile>() : std::optional<VideoFile>(found->second);
        });
        return StartOperation<IAsyncOperation<IStorageFile*>>(
            "IStorageFileStatics.GetFileFromPathAsync",
            [file](IStorageFile** pResult) {
                // A path the scenario doesn't list fails through the operation, not through the
                // call that started it.
                if (!file) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
                *pResult = new StorageFile(*file);
                return S_OK;
            },
            pOperation);
    }
};

// An absolute URI: a scheme (a letter, then letters, digits, '+', '-' or
// '.'), a colon and something after it.
bool IsAbsoluteUri(const std::u16string& pText) {
    auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto isSchemeChar = [&](char16_t c) { return isAlpha(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'; };
    size_t colon = pText.find(u':');
    // "http:" fails because nothing follows the colon, and ":x" because the scheme is empty.
    // "C:\a" passes, with "C" taken as the scheme.
    if (colon == std::u16string::npos || colon == 0 || colon + 1 >= pText.size() || !isAlpha(pText[0])) return false;
    // Starts at 1 because the first character has already been checked as a letter. "a/b:c" fails
    // here on the slash.
    for (size_t i = 1; i < colon; ++i)
        if (!isSchemeChar(pText[i])) return false;
    // Rejects spaces and control characters anywhere in the text, after the colon too.
    for (char16_t c : pText)
        if (c <= u' ') return false;
    return true;
}

class UriFactory final : public Factory<IUriRuntimeClassFactory> {
public:
    using Factory::Factory;
    HRESULT STDMETHODCALLTYPE CreateUri(HSTRING pText, IUriRuntimeClass** pInstance) override {
        *pInstance = nullptr;
        SCRIPTED("IUriRuntimeClassFactory.CreateUri");
        std::u16string text = TextOf(pText);
        // Text that isn't an absolute URI is refused at creation, so a Uri made by this factory
        // has passed the check.
        if (!IsAbsoluteUri(text)) return E_INVALIDARG;
        return Give(new Uri(text), pInstance);
    }
};

}  // namespace

// Maps a runtime class name to a new factory, or returns null for a name it doesn't know. It is
// the one function here outside the unnamed namespace, so the classes above are reached through
// it.
IActivationFactory* MakeFactory(const std::u16string& pClassName) {
    // The factory is counted in the same visit that reads the agile setting, before the name is
    // known to be valid.
    bool agile = InWorld([](Scenario& scenario, Statistics& seen) {
        ++seen.factoriesMade;
        return scenario.agileFactories;
    });
    // Narrows character by character, which is enough for plain ASCII class names.
    std::string name(pClassName.begin(), pClassName.end());
    if (name == rt::classes::kPackage) return new PackageFactory(agile);
    if (name == rt::classes::kPackageManager) return new PackageManagerFactory(agile);
    if (name == rt::classes::kStorageFile) return new StorageFileFactory(agile);
    if (name == rt::classes::kUri) return new UriFactory(agile);
    // Takes back the count made above, so an unknown name leaves the number as it was.
    InWorld([](Scenario&, Statistics& seen) { --seen.factoriesMade; });
    return nullptr;
}

}  // namespace fakert

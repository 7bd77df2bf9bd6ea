// The Windows Runtime interfaces the updater calls, declared from their
// documented shapes, because our Windows toolchain's SDK headers lack them.
// Both builds use these declarations: on Windows over the SDK's IUnknown and
// IInspectable, on Linux over our stand-in's.
//
// Only the slots up to the last one we call are declared. Slots we never call
// keep their place in the interface table under their own names, without
// their parameters.
#pragma once

namespace rt {

// Interface identifiers, kept beside the declarations instead of in the
// compiler's __uuidof machinery so both toolchains see the same values.
template <class Interface>
struct InterfaceId;

// Gives the id as a reference to static storage, so it can be passed straight to QueryInterface as
// a REFIID. The primary InterfaceId template has no body: asking for an interface that lacks an
// RT_INTERFACE_ID entry fails to compile instead of yielding a wrong id.
template <class Interface>
constexpr const IID& IidOf() {
    return InterfaceId<Interface>::value;
}

}  // namespace rt

// Use this at global scope only, since it specialises a template of namespace rt by its qualified
// name. The preprocessor splits arguments at commas even inside angle brackets, so an interface
// with two template arguments must be passed through an alias, as DeploymentOperation is below.
// The macro supplies its own semicolon.
#define RT_INTERFACE_ID(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)      \
    template <>                                                                     \
    struct rt::InterfaceId<Interface> {                                             \
        static constexpr IID value{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};   \
    };

// A slot we never call: its place in the table, under its documented name.
#define RT_UNUSED_SLOT(Name) virtual HRESULT STDMETHODCALLTYPE Name() = 0

// The last eight bytes are listed singly in the order of the written form: IInspectable below
// reads AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90. A wrong digit still compiles and only shows at run
// time, as E_NOINTERFACE.
RT_INTERFACE_ID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
RT_INTERFACE_ID(IInspectable, 0xAF86E2E0, 0xB12D, 0x4C6A, 0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90)
RT_INTERFACE_ID(IAgileObject, 0x94EA2B94, 0xE9CC, 0x49E0, 0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90)
RT_INTERFACE_ID(IMarshal, 0x00000003, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
RT_INTERFACE_ID(IActivationFactory, 0x00000035, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
RT_INTERFACE_ID(IAsyncInfo, 0x00000036, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

namespace ABI::Windows::Foundation {

// Declared ahead because operation and handler refer to each other: Invoke takes the operation,
// put_Completed takes the handler.
template <class TResult>
struct IAsyncOperation;
template <class TResult, class TProgress>
struct IAsyncOperationWithProgress;

// Runtime delegates derive from IUnknown, not IInspectable, so Invoke sits at slot 3, right after
// QueryInterface, AddRef and Release. Deriving from IInspectable would move it to slot 6 and
// callers would reach the wrong function.
template <class TResult>
struct IAsyncOperationCompletedHandler : IUnknown {
    // The operation is lent for the duration of the call; a handler that keeps it must AddRef.
    // AsyncOperation::Notify drops its own lock before calling this, so the handler may call
    // GetResults on asyncInfo.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<TResult>* asyncInfo, AsyncStatus status) = 0;
};

// IInspectable fills slots 0 to 5, so put_Completed is slot 6, get_Completed 7 and GetResults 8.
// Status and error code are not here; they need a QueryInterface for IAsyncInfo.
template <class TResult>
struct IAsyncOperation : IInspectable {
    // The handler can run before this returns: AsyncOperation invokes it on the calling thread if
    // the operation has already ended. A caller must therefore not hold a lock that its handler
    // also takes.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandler<TResult>* handler) = 0;
    // A non-null handler comes with a reference the caller has to release. AsyncOperation gives
    // null once it has begun notifying, because Notify takes the handler out first.
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<TResult>** handler) = 0;
    // Valid only after the operation has completed. AsyncOperation returns the stored error for a
    // failed operation and E_ILLEGAL_METHOD_CALL for one still running or cancelled. An interface
    // result carries its own reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetResults(TResult* results) = 0;
};

// Invoke never passes progress, yet TProgress is part of the type, so each pairing of result and
// progress has a handler id of its own.
template <class TResult, class TProgress>
struct IAsyncOperationWithProgressCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationWithProgress<TResult, TProgress>* asyncInfo,
                                             AsyncStatus status) = 0;
};

// The two progress slots come first, which moves put_Completed to slot 8, get_Completed to 9 and
// GetResults to 10. This layout cannot be used in place of IAsyncOperation.
template <class TResult, class TProgress>
struct IAsyncOperationWithProgress : IInspectable {
    RT_UNUSED_SLOT(put_Progress);
    RT_UNUSED_SLOT(get_Progress);
    virtual HRESULT STDMETHODCALLTYPE put_Completed(
        IAsyncOperationWithProgressCompletedHandler<TResult, TProgress>* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(
        IAsyncOperationWithProgressCompletedHandler<TResult, TProgress>** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(TResult* results) = 0;
};

}  // namespace ABI::Windows::Foundation

namespace rt {
// What an asynchronous operation yields and which completion handler it takes.
template <class Operation>
struct AsyncShape;
// Lets code templated on the operation alone, such as AsyncOperation, name its other types. For
// IAsyncOperation<IStorageFile*>, Result is IStorageFile*, already a pointer, so GetResults takes
// an IStorageFile**.
template <class TResult>
struct AsyncShape<ABI::Windows::Foundation::IAsyncOperation<TResult>> {
    using Handler = ABI::Windows::Foundation::IAsyncOperationCompletedHandler<TResult>;
    using Result = TResult;
};
// Matches DeploymentOperation: Result is IDeploymentResult*, and the progress type survives only
// inside Handler.
template <class TResult, class TProgress>
struct AsyncShape<ABI::Windows::Foundation::IAsyncOperationWithProgress<TResult, TProgress>> {
    using Handler = ABI::Windows::Foundation::IAsyncOperationWithProgressCompletedHandler<TResult, TProgress>;
    using Result = TResult;
};
}  // namespace rt

namespace ABI::Windows::Foundation {

// Windows.Foundation.Uri
struct IUriRuntimeClass : IInspectable {
    // The caller owns the returned string and frees it with WindowsDeleteString.
    virtual HRESULT STDMETHODCALLTYPE get_AbsoluteUri(HSTRING* value) = 0;
};

// Implemented by the activation factory of the Uri class. A Uri is made from text through this
// interface, not through ActivateInstance.
struct IUriRuntimeClassFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateUri(HSTRING uri, IUriRuntimeClass** instance) = 0;
};

}  // namespace ABI::Windows::Foundation

namespace ABI::Windows::Storage {

namespace FileProperties {

// Windows.Storage.FileProperties.VideoProperties
struct IVideoProperties : IInspectable {
    // Three placeholders take slots 6 to 8, putting get_Width at 9 and get_Height at 10. Removing
    // one would make get_Width call the keywords getter.
    RT_UNUSED_SLOT(get_Rating);
    RT_UNUSED_SLOT(put_Rating);
    RT_UNUSED_SLOT(get_Keywords);
    virtual HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) = 0;
};

struct IStorageItemContentProperties : IInspectable {
    RT_UNUSED_SLOT(GetMusicPropertiesAsync);
    // The returned HRESULT tells only whether the operation started. A failure while reading the
    // properties arrives later, through the operation's status and GetResults.
    virtual HRESULT STDMETHODCALLTYPE GetVideoPropertiesAsync(
        Foundation::IAsyncOperation<IVideoProperties*>** operation) = 0;
};

}  // namespace FileProperties

// Windows.Storage.StorageFile: its default interface, only passed along.
struct IStorageFile : IInspectable {};

// Not derived from IStorageFile, so a file object has to be asked for it with QueryInterface; a
// cast would use the wrong table. The six placeholders put get_Properties at slot 12.
struct IStorageItemProperties : IInspectable {
    RT_UNUSED_SLOT(GetThumbnailAsyncOverloadDefaultSizeDefaultOptions);
    RT_UNUSED_SLOT(GetThumbnailAsyncOverloadDefaultOptions);
    RT_UNUSED_SLOT(GetThumbnailAsync);
    RT_UNUSED_SLOT(get_DisplayName);
    RT_UNUSED_SLOT(get_DisplayType);
    RT_UNUSED_SLOT(get_FolderRelativeId);
    virtual HRESULT STDMETHODCALLTYPE get_Properties(FileProperties::IStorageItemContentProperties** value) = 0;
};

// Static members of a runtime class live on its activation factory, so no StorageFile instance is
// needed to call this.
struct IStorageFileStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path,
                                                           Foundation::IAsyncOperation<IStorageFile*>** operation) = 0;
};

}  // namespace ABI::Windows::Storage

namespace ABI::Windows::ApplicationModel {

struct PackageVersion {
    UINT16 Major;
    UINT16 Minor;
    UINT16 Build;
    UINT16 Revision;
};

// Not a scale: Error is 4, above Required at 3, so a test such as ">= Available" would take a
// failed check for an update. A zeroed variable reads as Unknown, not NoUpdates.
enum PackageUpdateAvailability : INT32 {
    PackageUpdateAvailability_Unknown = 0,
    PackageUpdateAvailability_NoUpdates = 1,
    PackageUpdateAvailability_Available = 2,
    PackageUpdateAvailability_Required = 3,
    PackageUpdateAvailability_Error = 4,
};

// get_Version is slot 7 and get_FullName slot 12, with the four placeholders between them filling
// 8 to 11.
struct IPackageId : IInspectable {
    RT_UNUSED_SLOT(get_Name);
    virtual HRESULT STDMETHODCALLTYPE get_Version(PackageVersion* value) = 0;
    RT_UNUSED_SLOT(get_Architecture);
    RT_UNUSED_SLOT(get_ResourceId);
    RT_UNUSED_SLOT(get_Publisher);
    RT_UNUSED_SLOT(get_PublisherId);
    virtual HRESULT STDMETHODCALLTYPE get_FullName(HSTRING* value) = 0;
};

struct IAppInstallerInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(Foundation::IUriRuntimeClass** value) = 0;
};

struct IPackageUpdateAvailabilityResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Availability(PackageUpdateAvailability* value) = 0;
    // Two HRESULTs are in play: the return value says whether the getter worked, and *value says
    // what went wrong in the update check. Both need testing.
    virtual HRESULT STDMETHODCALLTYPE get_ExtendedError(HRESULT* value) = 0;
};

// Windows.ApplicationModel.Package
struct IPackage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(IPackageId** value) = 0;
};

// A separate interface on the same package object, reached by QueryInterface from IPackage. A
// system that predates it answers E_NOINTERFACE.
struct IPackage6 : IInspectable {
    // A package not installed from an App Installer file has no such information, so test the
    // pointer as well as the HRESULT before using it.
    virtual HRESULT STDMETHODCALLTYPE GetAppInstallerInfo(IAppInstallerInfo** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckUpdateAvailabilityAsync(
        Foundation::IAsyncOperation<IPackageUpdateAvailabilityResult*>** operation) = 0;
};

struct IPackageStatics : IInspectable {
    // Fails when the process runs without package identity, so a failure here can simply mean an
    // unpackaged process.
    virtual HRESULT STDMETHODCALLTYPE get_Current(IPackage** value) = 0;
};

}  // namespace ABI::Windows::ApplicationModel

namespace ABI::Windows::Management::Deployment {

// Bit flags: ForceTargetAppShutdown with LimitToExistingPackages is 0x40 | 0x200 = 0x240.
// Combining them with | yields an integer, which needs a cast back to this type before the call.
enum AddPackageByAppInstallerOptions : UINT32 {
    AddPackageByAppInstallerOptions_None = 0,
    AddPackageByAppInstallerOptions_InstallAllResources = 0x20,
    AddPackageByAppInstallerOptions_ForceTargetAppShutdown = 0x40,
    AddPackageByAppInstallerOptions_RequiredContentGroupOnly = 0x100,
    AddPackageByAppInstallerOptions_LimitToExistingPackages = 0x200,
};

enum DeploymentProgressState : INT32 {
    DeploymentProgressState_Queued = 0,
    DeploymentProgressState_Processing = 1,
};

// Needed as a type argument even though the progress slots are never called: it selects the
// DeploymentOperation type and its id.
struct DeploymentProgress {
    DeploymentProgressState state;
    UINT32 percentage;
};

// get_ActivityId holds slot 7, keeping get_ExtendedErrorCode at slot 8.
struct IDeploymentResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ActivityId(GUID* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExtendedErrorCode(HRESULT* value) = 0;
};

// Windows.Management.Deployment.PackageVolume: only passed along.
struct IPackageVolume : IInspectable {};

using DeploymentOperation = Foundation::IAsyncOperationWithProgress<IDeploymentResult*, DeploymentProgress>;
using DeploymentCompletedHandler =
    Foundation::IAsyncOperationWithProgressCompletedHandler<IDeploymentResult*, DeploymentProgress>;

// Windows.Management.Deployment.PackageManager
struct IPackageManager : IInspectable {
    // Fifteen placeholders fill slots 6 to 20, so the lookup below is slot 21. Every name is
    // distinct because overloaded virtual functions may be laid out in a different order by the
    // Windows compiler.
    RT_UNUSED_SLOT(AddPackageAsync);
    RT_UNUSED_SLOT(UpdatePackageAsync);
    RT_UNUSED_SLOT(RemovePackageAsync);
    RT_UNUSED_SLOT(StagePackageAsync);
    RT_UNUSED_SLOT(RegisterPackageAsync);
    RT_UNUSED_SLOT(FindPackages);
    RT_UNUSED_SLOT(FindPackagesByUserSecurityId);
    RT_UNUSED_SLOT(FindPackagesByNamePublisher);
    RT_UNUSED_SLOT(FindPackagesByUserSecurityIdNamePublisher);
    RT_UNUSED_SLOT(FindUsers);
    RT_UNUSED_SLOT(SetPackageState);
    RT_UNUSED_SLOT(FindPackageByPackageFullName);
    RT_UNUSED_SLOT(CleanupPackageForUserAsync);
    RT_UNUSED_SLOT(FindPackagesByPackageFamilyName);
    RT_UNUSED_SLOT(FindPackagesByUserSecurityIdPackageFamilyName);
    // Both strings stay the caller's. Check the package pointer as well as the HRESULT, and
    // release the package after use.
    virtual HRESULT STDMETHODCALLTYPE FindPackageByUserSecurityIdPackageFullName(
        HSTRING userSecurityId, HSTRING packageFullName, ApplicationModel::IPackage** package) = 0;
};

// Obtained by QueryInterface from the package manager object. Six placeholders put
// GetDefaultPackageVolume at slot 12.
struct IPackageManager3 : IInspectable {
    RT_UNUSED_SLOT(AddPackageVolumeAsync);
    RT_UNUSED_SLOT(AddPackageToVolumeAsync);
    RT_UNUSED_SLOT(ClearPackageStatus);
    RT_UNUSED_SLOT(RegisterPackageWithAppDataVolumeAsync);
    RT_UNUSED_SLOT(FindPackageVolumeByName);
    RT_UNUSED_SLOT(FindPackageVolumes);
    virtual HRESULT STDMETHODCALLTYPE GetDefaultPackageVolume(IPackageVolume** volume) = 0;
};

struct IPackageManager6 : IInspectable {
    RT_UNUSED_SLOT(ProvisionPackageForAllUsersAsync);
    RT_UNUSED_SLOT(AddPackageByAppInstallerFileAsync);
    // Slot 8. The Uri must be a runtime object, made with CreateUri, not a string. The URI and
    // volume references remain the caller's to release, and the operation comes back with one
    // more.
    virtual HRESULT STDMETHODCALLTYPE RequestAddPackageByAppInstallerFileAsync(
        Foundation::IUriRuntimeClass* appInstallerFileUri, AddPackageByAppInstallerOptions options,
        IPackageVolume* targetVolume, DeploymentOperation** operation) = 0;
};

}  // namespace ABI::Windows::Management::Deployment

namespace rt::classes {
// Activatable class names as the Windows Runtime knows them.
inline constexpr char kPackage[] = "Windows.ApplicationModel.Package";
// This class can be created with ActivateInstance; its numbered interfaces are then queried from
// the instance.
inline constexpr char kPackageManager[] = "Windows.Management.Deployment.PackageManager";
inline constexpr char kStorageFile[] = "Windows.Storage.StorageFile";
// Names here are narrow ASCII while an HSTRING holds UTF-16, so widen each character and leave out
// the terminator: this array has 23 elements for a 22-character name.
inline constexpr char kUri[] = "Windows.Foundation.Uri";
}  // namespace rt::classes

// Interface identifiers. Those of parameterised interfaces are derived, as the
// Windows Runtime does, from the generic interface and its type arguments.
RT_INTERFACE_ID(ABI::Windows::Foundation::IUriRuntimeClass, 0x9E365E57, 0x48B2, 0x4160, 0x95, 0x6F, 0xC7, 0x38, 0x51,
                0x20, 0xBB, 0xFC)
RT_INTERFACE_ID(ABI::Windows::Foundation::IUriRuntimeClassFactory, 0x44A9796F, 0x723E, 0x4FDF, 0xA2, 0x18, 0x03, 0x3E,
                0x75, 0xB0, 0xC0, 0x84)
RT_INTERFACE_ID(ABI::Windows::Storage::IStorageFile, 0xFA3F6186, 0x4214, 0x428C, 0xA6, 0x4C, 0x14, 0xC9, 0xAC, 0x73,
                0x15, 0xEA)
RT_INTERFACE_ID(ABI::Windows::Storage::IStorageFileStatics, 0x5984C710, 0xDAF2, 0x43C8, 0x8B, 0xB4, 0xA4, 0xD3, 0xEA,
                0xCF, 0xD0, 0x3F)
RT_INTERFACE_ID(ABI::Windows::Storage::IStorageItemProperties, 0x86664478, 0x8029, 0x46FE, 0xA7, 0x89, 0x1C, 0x2F,
                0x3E, 0x2F, 0xFB, 0x5C)
RT_INTERFACE_ID(ABI::Windows::Storage::FileProperties::IStorageItemContentProperties, 0x05294BAD, 0xBC38, 0x48BF, 0x85,
                0xD7, 0x77, 0x0E, 0x0E, 0x2A, 0xE0, 0xBA)
RT_INTERFACE_ID(ABI::Windows::Storage::FileProperties::IVideoProperties, 0x719AE507, 0x68DE, 0x4DB8, 0x97, 0xDE, 0x49,
                0x99, 0x8C, 0x05, 0x9F, 0x2F)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IPackageStatics, 0x4E534BDF, 0x2960, 0x4878, 0x97, 0xA4, 0x96, 0x24,
                0xDE, 0xB7, 0x2F, 0x2D)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IPackage, 0x163C792F, 0xBD75, 0x413C, 0xBF, 0x23, 0xB1, 0xFE, 0x7B,
                0x95, 0xD8, 0x25)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IPackage6, 0x8B1AD942, 0x12D7, 0x4754, 0xAE, 0x4E, 0x63, 0x8C, 0xBC,
                0x0E, 0x3A, 0x2E)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IPackageId, 0x1ADB665E, 0x37C7, 0x4790, 0x99, 0x80, 0xDD, 0x7A, 0xE7,
                0x4E, 0x8B, 0xB2)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IAppInstallerInfo, 0x29AB2AC0, 0xD4F6, 0x42A3, 0xAD, 0xCD, 0xD6, 0x58,
                0x3C, 0x65, 0x95, 0x08)
RT_INTERFACE_ID(ABI::Windows::ApplicationModel::IPackageUpdateAvailabilityResult, 0x114E5009, 0x199A, 0x48A1, 0xA0,
                0x79, 0x31, 0x3C, 0x45, 0x63, 0x4A, 0x71)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::IPackageManager, 0x9A7D4B65, 0x5E8F, 0x4FC7, 0xA2, 0xE5, 0x7F,
                0x69, 0x25, 0xCB, 0x8B, 0x53)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::IPackageManager3, 0xDAAD9948, 0x36F1, 0x41A7, 0x91, 0x88, 0xBC,
                0x26, 0x3E, 0x0D, 0xCB, 0x72)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::IPackageManager6, 0x0847E909, 0x53CD, 0x4E4F, 0x83, 0x2E, 0x57,
                0xD1, 0x80, 0xF6, 0xE4, 0x47)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::IDeploymentResult, 0x2563B9AE, 0xB77D, 0x4C1F, 0x8A, 0x7B, 0x20,
                0xE6, 0xAD, 0x51, 0x5E, 0xF3)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::IPackageVolume, 0xCF2672C3, 0x1A40, 0x4450, 0x97, 0x39, 0x2A,
                0xCE, 0x2E, 0x89, 0x88, 0x53)

// IAsyncOperation<StorageFile> and its completion handler.
RT_INTERFACE_ID(ABI::Windows::Foundation::IAsyncOperation<ABI::Windows::Storage::IStorageFile*>, 0x5E52F8CE, 0xACED,
                0x5A42, 0x95, 0xB4, 0xF6, 0x74, 0xDD, 0x84, 0x88, 0x5E)
RT_INTERFACE_ID(ABI::Windows::Foundation::IAsyncOperationCompletedHandler<ABI::Windows::Storage::IStorageFile*>,
                0xE521C894, 0x2C26, 0x5946, 0x9E, 0x61, 0x2B, 0x5E, 0x18, 0x8D, 0x01, 0xED)
// IAsyncOperation<VideoProperties> and its completion handler.
RT_INTERFACE_ID(
    ABI::Windows::Foundation::IAsyncOperation<ABI::Windows::Storage::FileProperties::IVideoProperties*>, 0x447D4590,
    0xD3F9, 0x58BF, 0xAC, 0x58, 0x6F, 0x9A, 0x50, 0x83, 0x9E, 0xFE)
RT_INTERFACE_ID(ABI::Windows::Foundation::IAsyncOperationCompletedHandler<
                    ABI::Windows::Storage::FileProperties::IVideoProperties*>,
                0x43401D34, 0x61AB, 0x5CF2, 0x92, 0x1F, 0x55, 0xB6, 0x16, 0x63, 0x1D, 0x1D)
// IAsyncOperation<PackageUpdateAvailabilityResult> and its completion handler.
RT_INTERFACE_ID(
    ABI::Windows::Foundation::IAsyncOperation<ABI::Windows::ApplicationModel::IPackageUpdateAvailabilityResult*>,
    0x010BD015, 0x43EF, 0x576C, 0xBE, 0x1E, 0xBC, 0x38, 0xC5, 0xB6, 0xB6, 0x6B)
RT_INTERFACE_ID(ABI::Windows::Foundation::IAsyncOperationCompletedHandler<
                    ABI::Windows::ApplicationModel::IPackageUpdateAvailabilityResult*>,
                0x4020C034, 0xC762, 0x5152, 0xBE, 0xEF, 0xF0, 0x34, 0x71, 0xE8, 0x85, 0xB9)
// IAsyncOperationWithProgress<DeploymentResult, DeploymentProgress> and its completion handler.
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::DeploymentOperation, 0x5A97AAB7, 0xB6EA, 0x55AC, 0xA5, 0xDC,
                0xD5, 0xB1, 0x64, 0xD9, 0x4E, 0x94)
RT_INTERFACE_ID(ABI::Windows::Management::Deployment::DeploymentCompletedHandler, 0x6E1C7129, 0x61E0, 0x5D88, 0x9F, 0xD4, 0xF3, 0xCE, 0x65, 0xA0, 0x57, 0x19)

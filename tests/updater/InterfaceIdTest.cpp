// Every interface identifier the updater declares must be the one Windows
// publishes: an interface asked for by a wrong one is simply not there. The
// published values are written out here, apart from the declarations, and the
// identifiers of parameterised interfaces, which Windows derives rather than
// chooses (a name-based UUID, SHA-1, version 5, of the generic interface's
// identifier and its type arguments' signatures), are derived here again from
// the published generic identifiers.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "winrt/WinRt.h"

namespace {

using namespace ABI::Windows;
using Foundation::IAsyncOperation;
using Foundation::IAsyncOperationCompletedHandler;

// Published identifiers, as Windows writes them.
namespace published {
// Written in lower case and with braces, because these are compared as text with what Text prints
// and are also hashed as they stand in the signatures.
constexpr char kUnknown[] = "{00000000-0000-0000-c000-000000000046}";
constexpr char kInspectable[] = "{af86e2e0-b12d-4c6a-9c5a-d7aa65101e90}";
constexpr char kAgileObject[] = "{94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90}";
constexpr char kMarshal[] = "{00000003-0000-0000-c000-000000000046}";
constexpr char kActivationFactory[] = "{00000035-0000-0000-c000-000000000046}";
constexpr char kAsyncInfo[] = "{00000036-0000-0000-c000-000000000046}";

constexpr char kUriRuntimeClass[] = "{9e365e57-48b2-4160-956f-c7385120bbfc}";
constexpr char kUriRuntimeClassFactory[] = "{44a9796f-723e-4fdf-a218-033e75b0c084}";
// Used twice: as the expected identifier of IStorageFile, and as the default interface in the
// signature of the StorageFile class. The video properties, update availability and deployment
// result identifiers have the same double role, so a slip in one of them shows in both tests.
constexpr char kStorageFile[] = "{fa3f6186-4214-428c-a64c-14c9ac7315ea}";
constexpr char kStorageFileStatics[] = "{5984c710-daf2-43c8-8bb4-a4d3eacfd03f}";
constexpr char kStorageItemProperties[] = "{86664478-8029-46fe-a789-1c2f3e2ffb5c}";
constexpr char kStorageItemContentProperties[] = "{05294bad-bc38-48bf-85d7-770e0e2ae0ba}";
constexpr char kVideoProperties[] = "{719ae507-68de-4db8-97de-49998c059f2f}";
constexpr char kPackageStatics[] = "{4e534bdf-2960-4878-97a4-9624deb72f2d}";
constexpr char kPackage[] = "{163c792f-bd75-413c-bf23-b1fe7b95d825}";
constexpr char kPackage6[] = "{8b1ad942-12d7-4754-ae4e-638cbc0e3a2e}";
constexpr char kPackageId[] = "{1adb665e-37c7-4790-9980-dd7ae74e8bb2}";
constexpr char kAppInstallerInfo[] = "{29ab2ac0-d4f6-42a3-adcd-d6583c659508}";
constexpr char kPackageUpdateAvailabilityResult[] = "{114e5009-199a-48a1-a079-313c45634a71}";
constexpr char kPackageManager[] = "{9a7d4b65-5e8f-4fc7-a2e5-7f6925cb8b53}";
constexpr char kPackageManager3[] = "{daad9948-36f1-41a7-9188-bc263e0dcb72}";
constexpr char kPackageManager6[] = "{0847e909-53cd-4e4f-832e-57d180f6e447}";
constexpr char kDeploymentResult[] = "{2563b9ae-b77d-4c1f-8a7b-20e6ad515ef3}";
constexpr char kPackageVolume[] = "{cf2672c3-1a40-4450-9739-2ace2e898853}";

// Generic interfaces.
constexpr char kAsyncOperation[] = "{9fc2b0bb-e446-44e2-aa61-9cab8f636af2}";
// The handler is a generic interface in its own right, so a handler and its operation get
// unrelated identifiers even for the same type argument.
constexpr char kAsyncOperationCompletedHandler[] = "{fcdcf02c-e5d8-4478-915a-4d90b74b83a5}";
// Takes two type arguments, the result and the progress, where the plain operation takes one.
constexpr char kAsyncOperationWithProgress[] = "{b5d036d7-e297-498f-ba60-0289e76e23dd}";
constexpr char kAsyncOperationWithProgressCompletedHandler[] = "{e85df41d-6aa7-46e3-a8e2-f009d840c627}";

// Their instances the updater awaits.
constexpr char kStorageFileOperation[] = "{5e52f8ce-aced-5a42-95b4-f674dd84885e}";
// In these eight values the third group starts with 5 and the fourth with 8, 9, a or b. These are
// the version and variant marks that Derived sets, so a copied value without them cannot be right.
constexpr char kStorageFileHandler[] = "{e521c894-2c26-5946-9e61-2b5e188d01ed}";
constexpr char kVideoPropertiesOperation[] = "{447d4590-d3f9-58bf-ac58-6f9a50839efe}";
constexpr char kVideoPropertiesHandler[] = "{43401d34-61ab-5cf2-921f-55b616631d1d}";
constexpr char kAvailabilityOperation[] = "{010bd015-43ef-576c-be1e-bc38c5b6b66b}";
constexpr char kAvailabilityHandler[] = "{4020c034-c762-5152-beef-f03471e885b9}";
constexpr char kDeploymentOperation[] = "{5a97aab7-b6ea-55ac-a5dc-d5b164d94e94}";
constexpr char kDeploymentHandler[] = "{6e1c7129-61e0-5d88-9fd4-f3ce65a05719}";
}  // namespace published

// Keeps leading zeros, so that Data1 of IUnknown prints as eight zeros and not as one. The first
// two bytes of Data4 form a group of their own and the other six follow the last hyphen.
std::string Text(const IID& pIid) {
    // The text takes 38 characters, 32 digits with four hyphens and two braces, and the terminator
    // makes 39.
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", pIid.Data1, pIid.Data2,
                  pIid.Data3, pIid.Data4[0], pIid.Data4[1], pIid.Data4[2], pIid.Data4[3], pIid.Data4[4], pIid.Data4[5],
                  pIid.Data4[6], pIid.Data4[7]);
    return text;
}

// Hashes the namespace followed by the signature, keeps the first 16 of the 20 bytes, marks them
// as a version 5 UUID and sorts them into the fields of an IID. The result depends on the exact
// characters of the signature: an added space or a capital letter gives a different identifier.
IID Derived(const std::string& pSignature) {
    // Libgcrypt wants this call before its other functions are used. Being static, it runs once,
    // and null asks for no particular version.
    static const bool initialised = gcry_check_version(nullptr) != nullptr;
    // An expectation, because a GoogleTest assertion returns without a value and would not compile
    // in a function that returns an IID.
    EXPECT_TRUE(initialised);
    // The Windows Runtime's namespace for parameterised interface identifiers.
    const unsigned char space[16] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                     0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
    // The length is given because the array has no terminator; the constructor would otherwise
    // read past its end.
    std::string input(reinterpret_cast<const char*>(space), sizeof space);
    input += pSignature;
    unsigned char hash[20];
    gcry_md_hash_buffer(GCRY_MD_SHA1, hash, input.data(), input.size());
    // Puts the version, 5, in the upper half of byte 6 and keeps the lower half: 0xab becomes
    // 0x5b. This and the next step must come before the fields are filled, since Data3 and Data4
    // are read from these bytes.
    hash[6] = static_cast<unsigned char>((hash[6] & 0x0f) | 0x50);
    // Sets the top two bits to the UUID variant, binary 10, and keeps the other six: 0x12 becomes
    // 0x92 and 0xff becomes 0xbf.
    hash[8] = static_cast<unsigned char>((hash[8] & 0x3f) | 0x80);
    IID iid{};
    // The hash is read with the most significant byte first, whatever the machine's byte order: cd
    // b5 ef b3 becomes 0xcdb5efb3. The first byte is widened to unsigned before the shift, because
    // as an int a value of 0x80 or more would be shifted into the sign bit.
    iid.Data1 = static_cast<uint32_t>(hash[0]) << 24 | hash[1] << 16 | hash[2] << 8 | hash[3];
    iid.Data2 = static_cast<uint16_t>(hash[4] << 8 | hash[5]);
    iid.Data3 = static_cast<uint16_t>(hash[6] << 8 | hash[7]);
    // Data4 is an array of bytes, so bytes 8 to 15 are copied in order with nothing to assemble.
    for (int i = 0; i < 8; ++i) iid.Data4[i] = hash[8 + i];
    return iid;
}

// A class stands in a signature as its full name and the identifier of its default interface, for
// example rc(Windows.Storage.StorageFile;{fa3f6186-4214-428c-a64c-14c9ac7315ea}).
std::string RuntimeClass(const std::string& pName, const std::string& pDefaultInterface) {
    return "rc(" + pName + ";" + pDefaultInterface + ")";
}

// Several type arguments are passed as one string, already joined by semicolons, as the deployment
// signature does.
std::string Parameterised(const std::string& pGeneric, const std::string& pArguments) {
    return "pinterface(" + pGeneric + ";" + pArguments + ")";
}

TEST(InterfaceIds, EveryDeclaredIdIsThePublishedOne) {
    using namespace Storage;
    using namespace ApplicationModel;
    using namespace Management::Deployment;
    // The declared identifier is held as an IID and turned into text just for the comparison, so a
    // mismatch shows two readable identifiers.
    struct Row {
        const char* name;
        IID declared;
        const char* published;
    };
    // The declarations name a type argument by its interface pointer, such as IStorageFile*, while
    // the identifier belongs to the instance over the class StorageFile. The row names use the
    // class for that reason. An interface newly declared for the updater needs a row here, since
    // nothing collects them by itself.
    const Row rows[] = {
        {"IUnknown", rt::IidOf<IUnknown>(), published::kUnknown},
        {"IInspectable", rt::IidOf<IInspectable>(), published::kInspectable},
        {"IAgileObject", rt::IidOf<IAgileObject>(), published::kAgileObject},
        {"IMarshal", rt::IidOf<IMarshal>(), published::kMarshal},
        {"IActivationFactory", rt::IidOf<IActivationFactory>(), published::kActivationFactory},
        {"IAsyncInfo", rt::IidOf<IAsyncInfo>(), published::kAsyncInfo},
        {"IUriRuntimeClass", rt::IidOf<Foundation::IUriRuntimeClass>(), published::kUriRuntimeClass},
        {"IUriRuntimeClassFactory", rt::IidOf<Foundation::IUriRuntimeClassFactory>(),
         published::kUriRuntimeClassFactory},
        {"IStorageFile", rt::IidOf<IStorageFile>(), published::kStorageFile},
        {"IStorageFileStatics", rt::IidOf<IStorageFileStatics>(), published::kStorageFileStatics},
        {"IStorageItemProperties", rt::IidOf<IStorageItemProperties>(), published::kStorageItemProperties},
        {"IStorageItemContentProperties", rt::IidOf<FileProperties::IStorageItemContentProperties>(),
         published::kStorageItemContentProperties},
        {"IVideoProperties", rt::IidOf<FileProperties::IVideoProperties>(), published::kVideoProperties},
        {"IPackageStatics", rt::IidOf<IPackageStatics>(), published::kPackageStatics},
        {"IPackage", rt::IidOf<IPackage>(), published::kPackage},
        {"IPackage6", rt::IidOf<IPackage6>(), published::kPackage6},
        {"IPackageId", rt::IidOf<IPackageId>(), published::kPackageId},
        {"IAppInstallerInfo", rt::IidOf<IAppInstallerInfo>(), published::kAppInstallerInfo},
        {"IPackageUpdateAvailabilityResult", rt::IidOf<IPackageUpdateAvailabilityResult>(),
         published::kPackageUpdateAvailabilityResult},
        {"IPackageManager", rt::IidOf<IPackageManager>(), published::kPackageManager},
        {"IPackageManager3", rt::IidOf<IPackageManager3>(), published::kPackageManager3},
        {"IPackageManager6", rt::IidOf<IPackageManager6>(), published::kPackageManager6},
        {"IDeploymentResult", rt::IidOf<IDeploymentResult>(), published::kDeploymentResult},
        {"IPackageVolume", rt::IidOf<IPackageVolume>(), published::kPackageVolume},
        {"IAsyncOperation<StorageFile>", rt::IidOf<IAsyncOperation<IStorageFile*>>(),
         published::kStorageFileOperation},
        {"AsyncOperationCompletedHandler<StorageFile>", rt::IidOf<IAsyncOperationCompletedHandler<IStorageFile*>>(),
         published::kStorageFileHandler},
        {"IAsyncOperation<VideoProperties>", rt::IidOf<IAsyncOperation<FileProperties::IVideoProperties*>>(),
         published::kVideoPropertiesOperation},
        {"AsyncOperationCompletedHandler<VideoProperties>",
         rt::IidOf<IAsyncOperationCompletedHandler<FileProperties::IVideoProperties*>>(),
         published::kVideoPropertiesHandler},
        {"IAsyncOperation<PackageUpdateAvailabilityResult>",
         rt::IidOf<IAsyncOperation<IPackageUpdateAvailabilityResult*>>(), published::kAvailabilityOperation},
        {"AsyncOperationCompletedHandler<PackageUpdateAvailabilityResult>",
         rt::IidOf<IAsyncOperationCompletedHandler<IPackageUpdateAvailabilityResult*>>(),
         published::kAvailabilityHandler},
        {"IAsyncOperationWithProgress<DeploymentResult, DeploymentProgress>", rt::IidOf<DeploymentOperation>(),
         published::kDeploymentOperation},
        {"AsyncOperationWithProgressCompletedHandler<DeploymentResult, DeploymentProgress>",
         rt::IidOf<DeploymentCompletedHandler>(), published::kDeploymentHandler},
    };
    // An expectation lets the loop go on, so one run lists the mismatches in the whole table.
    for (const Row& row : rows) EXPECT_EQ(Text(row.declared), row.published) << row.name;
}

// From the published generic identifiers and the published default interfaces
// of the type arguments alone, so a slip in a written-out value shows too.
TEST(InterfaceIds, ParameterisedOnesDeriveFromThePublishedGenericIds) {
    // The class name is hashed along with the identifier, so the full runtime name with its
    // namespace is needed, not the C++ interface name.
    const std::string file = RuntimeClass("Windows.Storage.StorageFile", published::kStorageFile);
    const std::string video =
        RuntimeClass("Windows.Storage.FileProperties.VideoProperties", published::kVideoProperties);
    const std::string availability = RuntimeClass("Windows.ApplicationModel.PackageUpdateAvailabilityResult",
                                                  published::kPackageUpdateAvailabilityResult);
    // Two arguments joined by a semicolon. The progress is a structure, described by its name and
    // the types of its fields in order: an enumeration based on a signed 32-bit integer (i4), then
    // an unsigned 32-bit integer (u4). Swapping the fields or the arguments would change the hash.
    const std::string deployment =
        RuntimeClass("Windows.Management.Deployment.DeploymentResult", published::kDeploymentResult) +
        ";struct(Windows.Management.Deployment.DeploymentProgress;"
        "enum(Windows.Management.Deployment.DeploymentProgressState;i4);u4)";
    struct Row {
        std::string signature;
        const char* published;
    };
    // An operation and its handler share the same arguments and differ just in the generic
    // identifier, which is why the rows come in pairs.
    const Row rows[] = {
        {Parameterised(published::kAsyncOperation, file), published::kStorageFileOperation},
        {Parameterised(published::kAsyncOperationCompletedHandler, file), published::kStorageFileHandler},
        {Parameterised(published::kAsyncOperation, video), published::kVideoPropertiesOperation},
        {Parameterised(published::kAsyncOperationCompletedHandler, video), published::kVideoPropertiesHandler},
        {Parameterised(published::kAsyncOperation, availability), published::kAvailabilityOperation},
        {Parameterised(published::kAsyncOperationCompletedHandler, availability), published::kAvailabilityHandler},
        {Parameterised(published::kAsyncOperationWithProgress, deployment), published::kDeploymentOperation},
        {Parameterised(published::kAsyncOperationWithProgressCompletedHandler, deployment),
         published::kDeploymentHandler},
    };
    // The signature labels the row, so a failure shows the very text that was hashed.
    for (const Row& row : rows) EXPECT_EQ(Text(Derived(row.signature)), row.published) << row.signature;
}

// A value the platform publishes, so the derivation itself is checked too.
TEST(InterfaceIds, DerivationMatchesAKnownValue) {
    // The signature of a Boolean is b1, with no class name or default interface in it. If this
    // check passes while one above fails, the hashing is in order and the fault lies in that row's
    // signature or written-out value.
    EXPECT_EQ(Text(Derived(Parameterised(published::kAsyncOperation, "b1"))),
              "{cdb5efb3-5788-509d-9be1-71ccb8a3362a}");  // IAsyncOperation<Boolean>
}

}  // namespace

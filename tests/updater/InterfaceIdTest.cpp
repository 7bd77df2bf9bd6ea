// The identifiers of parameterised interfaces are not chosen but derived: a
// name-based UUID (SHA-1, version 5) of the generic interface's identifier and
// its type arguments' signatures. A slip in any hand-written value shows here.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "winrt/WinRt.h"

namespace {

using namespace ABI::Windows;

std::string Text(const IID& pIid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", pIid.Data1, pIid.Data2,
                  pIid.Data3, pIid.Data4[0], pIid.Data4[1], pIid.Data4[2], pIid.Data4[3], pIid.Data4[4], pIid.Data4[5],
                  pIid.Data4[6], pIid.Data4[7]);
    return text;
}

IID Derived(const std::string& pSignature) {
    static const bool initialised = gcry_check_version(nullptr) != nullptr;
    EXPECT_TRUE(initialised);
    // The Windows Runtime's namespace for parameterised interface identifiers.
    const unsigned char space[16] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                     0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
    std::string input(reinterpret_cast<const char*>(space), sizeof space);
    input += pSignature;
    unsigned char hash[20];
    gcry_md_hash_buffer(GCRY_MD_SHA1, hash, input.data(), input.size());
    hash[6] = static_cast<unsigned char>((hash[6] & 0x0f) | 0x50);
    hash[8] = static_cast<unsigned char>((hash[8] & 0x3f) | 0x80);
    IID iid{};
    iid.Data1 = static_cast<uint32_t>(hash[0]) << 24 | hash[1] << 16 | hash[2] << 8 | hash[3];
    iid.Data2 = static_cast<uint16_t>(hash[4] << 8 | hash[5]);
    iid.Data3 = static_cast<uint16_t>(hash[6] << 8 | hash[7]);
    for (int i = 0; i < 8; ++i) iid.Data4[i] = hash[8 + i];
    return iid;
}

std::string RuntimeClass(const std::string& pName, const IID& pDefaultInterface) {
    return "rc(" + pName + ";" + Text(pDefaultInterface) + ")";
}

std::string Parameterised(const std::string& pGeneric, const std::string& pArguments) {
    return "pinterface(" + pGeneric + ";" + pArguments + ")";
}

TEST(InterfaceIds, ParameterisedOnesDeriveFromTheirArguments) {
    const std::string operation = "{9fc2b0bb-e446-44e2-aa61-9cab8f636af2}";
    const std::string operationHandler = "{fcdcf02c-e5d8-4478-915a-4d90b74b83a5}";
    const std::string withProgress = "{b5d036d7-e297-498f-ba60-0289e76e23dd}";
    const std::string withProgressHandler = "{e85df41d-6aa7-46e3-a8e2-f009d840c627}";
    const std::string file = RuntimeClass("Windows.Storage.StorageFile", rt::IidOf<Storage::IStorageFile>());
    const std::string video = RuntimeClass("Windows.Storage.FileProperties.VideoProperties",
                                           rt::IidOf<Storage::FileProperties::IVideoProperties>());
    const std::string availability =
        RuntimeClass("Windows.ApplicationModel.PackageUpdateAvailabilityResult",
                     rt::IidOf<ApplicationModel::IPackageUpdateAvailabilityResult>());
    const std::string deployment =
        RuntimeClass("Windows.Management.Deployment.DeploymentResult",
                     rt::IidOf<Management::Deployment::IDeploymentResult>()) +
        ";struct(Windows.Management.Deployment.DeploymentProgress;"
        "enum(Windows.Management.Deployment.DeploymentProgressState;i4);u4)";

    using Foundation::IAsyncOperation;
    using Foundation::IAsyncOperationCompletedHandler;
    struct Row {
        std::string signature;
        IID declared;
    };
    const Row rows[] = {
        {Parameterised(operation, file), rt::IidOf<IAsyncOperation<Storage::IStorageFile*>>()},
        {Parameterised(operationHandler, file), rt::IidOf<IAsyncOperationCompletedHandler<Storage::IStorageFile*>>()},
        {Parameterised(operation, video), rt::IidOf<IAsyncOperation<Storage::FileProperties::IVideoProperties*>>()},
        {Parameterised(operationHandler, video),
         rt::IidOf<IAsyncOperationCompletedHandler<Storage::FileProperties::IVideoProperties*>>()},
        {Parameterised(operation, availability),
         rt::IidOf<IAsyncOperation<ApplicationModel::IPackageUpdateAvailabilityResult*>>()},
        {Parameterised(operationHandler, availability),
         rt::IidOf<IAsyncOperationCompletedHandler<ApplicationModel::IPackageUpdateAvailabilityResult*>>()},
        {Parameterised(withProgress, deployment), rt::IidOf<Management::Deployment::DeploymentOperation>()},
        {Parameterised(withProgressHandler, deployment),
         rt::IidOf<Management::Deployment::DeploymentCompletedHandler>()},
    };
    for (const Row& row : rows) EXPECT_EQ(Text(Derived(row.signature)), Text(row.declared)) << row.signature;
}

// A value the platform publishes, so the derivation itself is checked too.
TEST(InterfaceIds, DerivationMatchesAKnownValue) {
    EXPECT_EQ(Text(Derived("pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)")),
              "{cdb5efb3-5788-509d-9be1-71ccb8a3362a}");  // IAsyncOperation<Boolean>
}

}  // namespace

// Harlune as the host loads it: by name, binding its exports by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "HostLibrary.h"

#ifdef HARLUNE_EXPORT_LIST

namespace {

const host::Library& Harlune() {
    static host::Library lib(host::LibraryFile("Harlune"));
    return lib;
}

// The library that frees the OLE Automation strings Harlune hands out: on
// Windows the system's, elsewhere the stand-in Windows Runtime that Harlune
// loaded beside it.
const host::Library& Platform() {
#if defined(_WIN32)
    static host::Library lib("oleaut32.dll");
#else
    static host::Library lib(host::LibraryFile("WinRtStandIn"));
#endif
    return lib;
}

std::u16string TakeText(char16_t* pText) {
    EXPECT_NE(pText, nullptr);
    std::u16string text(pText ? pText : u"");
    Platform().Function<void(char16_t*)>("SysFreeString")(pText);
    return text;
}

TEST(HarluneHost, AllEightExportsResolve) {
    auto names = host::ReadExportList(HARLUNE_EXPORT_LIST);
    EXPECT_EQ(names.size(), 8u);
    for (const auto& name : names) EXPECT_NE(Harlune().Symbol(name), nullptr) << name;
}

TEST(HarluneHost, CallsCrossTheBoundary) {
    int32_t sum = 0;
    EXPECT_EQ(Harlune().Function<int32_t(int32_t, int32_t, int32_t*)>("Sum")(2147483647, 1, &sum), -2147483647 - 1);
    EXPECT_EQ(sum, -2147483647 - 1);
    EXPECT_EQ(TakeText(Harlune().Function<char16_t*()>("GetSomeText")()), u"Greetings from the native world!");
}

TEST(HarluneHost, ThePackageSystemAnswersAProcessWithoutPackageIdentity) {
#if defined(_WIN32)
    GTEST_SKIP() << "the scripted stand-in package system exists only off Windows; on Windows the platform's own "
                    "answers, checked by EveryExportFailsCleanlyWithoutThePlatformsPackageServices";
#endif
    // The stand-in starts as a process without package identity.
    int32_t version[4] = {-1, -1, -1, -1};
    Harlune().Function<void(int32_t*, int32_t*, int32_t*, int32_t*)>("GetApplicationVersion")(
        &version[0], &version[1], &version[2], &version[3]);
    for (int32_t part : version) EXPECT_EQ(part, 0);
    int32_t availability = -1;
    EXPECT_EQ(TakeText(Harlune().Function<char16_t*(int32_t*)>("SearchUpdate")(&availability)), u"No current package");
    EXPECT_EQ(availability, 0);
}

#if defined(_WIN32)
// Where the platform lacks the Windows Runtime's package, deployment and
// storage classes (as under wine), every export that needs them must answer
// with its failure values and never crash or hang: the test that runs this
// one has a time limit. The calls stay on this thread, as the host's do.
// Out-parameters start at a value no export writes, so each one written shows.
TEST(HarluneHost, EveryExportFailsCleanlyWithoutThePlatformsPackageServices) {
    // Wine's loader says who it is through an export of its own.
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Windows itself has the package services; their answers there are no failure values";
    constexpr int32_t kUnwritten = -77;
    struct Row {
        const char* name;
        std::function<std::u16string(int32_t*)> call;  // fills up to four out-parameters
        std::u16string text;
        int32_t out[4];
    };
    const Row rows[] = {
        {"Sum",
         [](int32_t* pOut) {
             Harlune().Function<int32_t(int32_t, int32_t, int32_t*)>("Sum")(40, 2, &pOut[0]);
             return std::u16string();
         },
         u"", {42, kUnwritten, kUnwritten, kUnwritten}},
        {"GetSomeText", [](int32_t*) { return TakeText(Harlune().Function<char16_t*()>("GetSomeText")()); },
         u"Greetings from the native world!", {kUnwritten, kUnwritten, kUnwritten, kUnwritten}},
        {"GetApplicationVersion",
         [](int32_t* pOut) {
             Harlune().Function<void(int32_t*, int32_t*, int32_t*, int32_t*)>("GetApplicationVersion")(
                 &pOut[0], &pOut[1], &pOut[2], &pOut[3]);
             return std::u16string();
         },
         u"", {0, 0, 0, 0}},
        {"SearchUpdate",
         [](int32_t* pOut) { return TakeText(Harlune().Function<char16_t*(int32_t*)>("SearchUpdate")(&pOut[0])); },
         u"Exception", {4, kUnwritten, kUnwritten, kUnwritten}},
        {"SearchUpdateWithPackageFullName",
         [](int32_t* pOut) {
             return TakeText(Harlune().Function<char16_t*(const char16_t*, int32_t*)>(
                 "SearchUpdateWithPackageFullName")(u"Vantrel.Viewer_1.0.0.0_x64__0123456789abc", &pOut[0]));
         },
         u"Exception", {4, kUnwritten, kUnwritten, kUnwritten}},
        {"AddPackageByAppInstallerFile",
         [](int32_t*) {
             return TakeText(Harlune().Function<char16_t*(const char16_t*)>("AddPackageByAppInstallerFile")(
                 u"http://127.0.0.1:9/Viewer.appinstaller"));
         },
         u"Exception", {kUnwritten, kUnwritten, kUnwritten, kUnwritten}},
        {"AddPackageByAppInstallerFile, no URI",
         [](int32_t*) {
             return TakeText(Harlune().Function<char16_t*(const char16_t*)>("AddPackageByAppInstallerFile")(
                 u"not a uri"));
         },
         u"Exception", {kUnwritten, kUnwritten, kUnwritten, kUnwritten}},
        {"Update", [](int32_t* pOut) { return TakeText(Harlune().Function<char16_t*(int32_t*)>("Update")(&pOut[0])); },
         u"Exception", {1, kUnwritten, kUnwritten, kUnwritten}},
        {"GetVideoSize",
         [](int32_t* pOut) {
             Harlune().Function<void(const char16_t*, int32_t*, int32_t*, int32_t*)>("GetVideoSize")(
                 u"C:\\windows\\system32\\no such video.mp4", &pOut[0], &pOut[1], &pOut[2]);
             return std::u16string();
         },
         u"", {0, 0, 0, kUnwritten}},
    };
    for (const Row& row : rows) {
        // Said before the call, so a run that the time limit ends shows where it stood.
        std::printf("calling %s\n", row.name);
        std::fflush(stdout);
        int32_t out[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
        EXPECT_EQ(row.call(out), row.text) << row.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], row.out[i]) << row.name << ", out-parameter " << i;
    }
}
#endif

}  // namespace

#endif

// Harlune as the host loads it: by name, binding its exports by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "HostLibrary.h"

#ifdef HARLUNE_EXPORT_LIST

namespace {

const host::Library& Harlune() {
    static host::Library lib("libHarlune.so");
    return lib;
}

// The stand-in Windows Runtime that Harlune loaded beside it; the host frees
// the OLE Automation strings it is handed with its SysFreeString.
const host::Library& Platform() {
    static host::Library lib("libWinRtStandIn.so");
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

    // The stand-in starts as a process without package identity.
    int32_t version[4] = {-1, -1, -1, -1};
    Harlune().Function<void(int32_t*, int32_t*, int32_t*, int32_t*)>("GetApplicationVersion")(
        &version[0], &version[1], &version[2], &version[3]);
    for (int32_t part : version) EXPECT_EQ(part, 0);
    int32_t availability = -1;
    EXPECT_EQ(TakeText(Harlune().Function<char16_t*(int32_t*)>("SearchUpdate")(&availability)), u"No current package");
    EXPECT_EQ(availability, 0);
}

}  // namespace

#endif

// Harlune's exports, as the host binds them by name.
#pragma once

#include <cstdint>

#include "winrt/WinRt.h"

#if defined(_WIN32)
#define HARLUNE_API
#else
// Keeps the exports visible to the host even when the library is built with hidden symbols by
// default.
#define HARLUNE_API __attribute__((visibility("default")))
#endif

extern "C" {
HARLUNE_API int32_t Sum(int32_t a, int32_t b, int32_t* result);
HARLUNE_API BSTR GetSomeText();
HARLUNE_API void GetApplicationVersion(int32_t* major, int32_t* minor, int32_t* build, int32_t* revision);
HARLUNE_API BSTR SearchUpdate(int32_t* availability);
HARLUNE_API BSTR SearchUpdateWithPackageFullName(const WCHAR* packageFullName, int32_t* availability);
HARLUNE_API BSTR AddPackageByAppInstallerFile(const WCHAR* appInstallerUri);
// On an exception extendedError is 1; it stays 0 when no package or App Installer file is found.
HARLUNE_API BSTR Update(int32_t* extendedError);
// Failure, even after ok was set, zeroes all three outputs.
HARLUNE_API void GetVideoSize(const WCHAR* path, int32_t* ok, int32_t* width, int32_t* height);
}

// The Windows Runtime as the updater sees it: the Windows SDK on Windows, our
// stand-in elsewhere, and in both cases our declarations of the runtime
// classes' interfaces.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <objidl.h>
#include <oleauto.h>
#include <asyncinfo.h>
#include <roapi.h>
#include <winstring.h>
#else
#include "winrt/WinRtBase.h"
#endif

#include "winrt/RuntimeInterfaces.h"

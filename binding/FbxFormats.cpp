// The library's managers know the FBX formats, ahead of every other format,
// from the moment the library is loaded. This object file always links in,
// so the registrar is installed before any export runs.
#include "fbxformat/entries/FbxPluginEntries.h"

namespace {
[[maybe_unused]] const bool gFbxFormatsInstalled = (InstallFbxPluginEntries(), true);
}

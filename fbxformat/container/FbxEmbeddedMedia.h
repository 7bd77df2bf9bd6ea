// Embedded media: what a container needs besides its own members to put
// media files into a file and take them out into a media folder.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/FbxString.h"
// The container asks the reference manager for "EmbeddedFileProject" and
// "TemporaryFileProject" when it places a media folder.
#include "kit/io/FbxReferenceManager.h"

// The file name under which a stored media path is written to disk: its last
// component (either slash), without control characters, characters Windows
// refuses, drive colons, trailing dots and blanks, and never empty, "." or
// "..", nor a Windows device name. The name is what the file being read
// says, so it must never steer a write out of the media folder.
std::string FbxSafeMediaFileName(std::string_view pStoredPath);

// Looking up paths that a file being read names. A path to a network share
// or a device is never looked at: the lookup could reach a host the file
// chose or touch hardware, and no scene needs either.
#pragma once

// True for a network path ("\\server\share", "//server/share", the "\\?\"
// and "\\.\" forms) and for a device: a component named like a Windows
// device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$,
// with any extension) or a path under /dev, /proc or /sys.
bool FbxPathIsNetworkOrDevice(const char* pPath);

// Whether something exists at a local path; false, without any lookup, for
// an empty, network or device path.
bool FbxPathExistsLocally(const char* pPath);

// Every path FbxPathExistsLocally actually looks up is passed to the
// observer first (one at a time; null removes it), so that a caller can
// log what reading a file made the program look at.
using FbxPathProbeObserver = void (*)(const char* pPath, void* pData);
void FbxSetPathProbeObserver(FbxPathProbeObserver pObserver, void* pData);

// What the Windows variants of the file calls share: Windows' errors as the error numbers the callers
// word, the sharing every file is opened with, and the C library's descriptors over Windows' handles.
#pragma once
#include <windows.h>

namespace platform::winfiles {

// Every sharing mode, delete included: another program (or run) may read, rename or remove the file
// while it is open here, as it may on Unix.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows' error as the error number platform/fileio.h's errorText words (EIO for one it does not know).
int errorNumberOf(DWORD error);

// The same for GetLastError().
int lastErrorNumber();

// A descriptor over the handle, which it then owns; -1 (the handle closed) when none is to be had.
int descriptorOf(HANDLE handle, int flags);

// The handle under a descriptor, or INVALID_HANDLE_VALUE.
HANDLE handleOf(int fd);

} // namespace platform::winfiles

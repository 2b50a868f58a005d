// Files: open, read, write, seek and close through handles, and the pieces of
// an atomic replacement (a temporary file beside the target, renamed over
// it). Depends on platform/types.h, platform/public/winvek_kernel.h (the
// opening constants and CreateFileA, which programs use too) and the
// standard library.
// Only regular files are opened: a folder, pipe or device is refused, so
// that no read can block or run on without end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/kernel.h"

namespace platform {


// CreateFileA (declared in winvek_kernel.h): INVALID_HANDLE_VALUE on
// failure, with the last error set. The share mode and the flags are
// accepted and have no effect. Close with CloseHandle.
using ::CreateFileA;
// Reads up to `bytes`; *read is 0 at the end of the file (and TRUE returned).
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* overlapped);
// Writes all `bytes` unless the device fails; *written says how many did.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* overlapped);
constexpr DWORD FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
// The position as a 64-bit value split into the result (low part) and
// *distance_high (high part, when given).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* size_high);
BOOL FlushFileBuffers(HANDLE file);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Renames in one step (both names in the same file system).
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL DeleteFileA(const char* name);

// Ours: creates and opens for writing a new, empty file with a unique name
// in the folder of `target` (which need not exist yet), named after it, and
// gives that name. The file takes the permissions that `target` has, or
// that a new file would get. INVALID_HANDLE_VALUE on failure.
HANDLE CreateTempFileBeside(const char* target, std::string* temp_name);
// Ours: the path a save to `name` should replace: the file a symbolic link
// points to (so that a save through a link keeps the link), else `name`.
std::string ResolveSaveTarget(const char* name);

}  // namespace platform

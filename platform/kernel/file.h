// Files: open, read, write, seek and close through handles, and the one
// atomic writer by which every file the library writes replaces its old
// contents only when complete. Depends on platform/types.h,
// platform/public/winvek_kernel.h (the opening constants and CreateFileA,
// which programs use too) and the standard library.
// Only regular files are opened: a folder, pipe or device is refused, so
// that no read can block or run on without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// ---- Files replaced only when complete (ours) ----------------------------------
// Every file the library writes (bitmap files, saved pictures, recordings,
// PDFs) goes through AtomicFile:
// - The bytes go to a file in the target's own folder that has no name while
//   it is written (O_TMPFILE; where the file system lacks it, a hidden name
//   ".<name>.vek-<pid>-<n>.tmp"), and Commit puts it in place with one
//   rename. Until then the old file stays whole; a process killed while
//   writing leaves nothing (named temporaries of dead processes are removed
//   at the next write into that folder).
// - A symbolic link is followed: its target is replaced and the link stays.
// - A file replaced keeps its permission bits, and its owner and group where
//   the process may set them; a new file gets 0666 less the umask.
// - A file with several hard links is replaced under this one name only:
//   the rename gives the name a new file and the other names keep the old
//   contents.
// - Any failure, and an AtomicFile destroyed without Commit, leaves no
//   temporary file. Failures set the last error with the system's words.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& path);
  bool Write(const void* data, std::size_t size);
  bool Commit();
  bool is_open() const { return fd_ >= 0; }

 private:
  void Discard();
  std::string target_;  // the file replaced: `path`, or where its link leads
  std::string named_;   // the temporary's name, when it has one
  int fd_ = -1;
};

// The whole of `bytes` as the new contents of `path`, as AtomicFile writes.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// Whether `path` could become a file written by AtomicFile, without creating
// anything: false, with the last error set, for a folder, a path through a
// file or a missing folder, and a folder the process may not write in.
bool CanWriteFile(const std::string& path);

}  // namespace platform

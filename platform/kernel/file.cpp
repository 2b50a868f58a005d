// Files on POSIX descriptors: open, read, write, seek, close, rename, delete,
// and the temporary file of an atomic save. Depends on platform/kernel.
#include "platform/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/kernel/kernel.h"
#include "platform/kernel/objects.h"

namespace platform {
namespace {

struct FileObject : KernelObject {
  explicit FileObject(int descriptor) : KernelObject(KernelKind::File), fd(descriptor) {}
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

FileObject* AsFile(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || handle->kind != KernelKind::File) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<FileObject*>(handle);
}

DWORD ErrorOf(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

HANDLE Fail(int err) {
  SetLastError(ErrorOf(err));
  return INVALID_HANDLE_VALUE;
}

// Wraps an open descriptor that must name a regular file; closes it otherwise.
HANDLE Adopt(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(EACCES);
  }
  // Opened without blocking (a pipe must not stall the open); regular files
  // never block, so the flag can go.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  try {
    return std::make_unique<FileObject>(fd).release();  // the handle's; CloseHandle frees it
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return Fail(ENOMEM);
  }
}

}  // namespace
}  // namespace platform

// Programs open files too, so CreateFileA is global (winvek_kernel.h).
HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t share, void* security,
                   std::uint32_t disposition, std::uint32_t flags, HANDLE template_file) {
  using platform::Fail;
  if (name == nullptr || *name == '\0') return Fail(ENOENT);
  int oflags = O_CLOEXEC | O_NONBLOCK;
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  oflags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      oflags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      oflags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      oflags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      oflags |= O_TRUNC;
      break;
    default:
      return Fail(EINVAL);
  }
  const int fd = ::open(name, oflags, 0666);
  if (fd < 0) return Fail(errno);
  return platform::Adopt(fd);
}

namespace platform {

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* read, void* overlapped) {
  if (read != nullptr) *read = 0;
  FileObject* file = AsFile(handle);
  if (file == nullptr || (buffer == nullptr && bytes != 0)) return FALSE;
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(file->fd, out + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ErrorOf(errno));
      if (read != nullptr) *read = done;
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytes, DWORD* written, void* overlapped) {
  if (written != nullptr) *written = 0;
  FileObject* file = AsFile(handle);
  if (file == nullptr || (buffer == nullptr && bytes != 0)) return FALSE;
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(file->fd, in + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(n < 0 ? ErrorOf(errno) : ERROR_DISK_FULL);
      if (written != nullptr) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return INVALID_SET_FILE_POINTER;
  std::int64_t offset = distance;
  if (distance_high != nullptr) {
    offset = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_high)) << 32) |
        static_cast<std::uint32_t>(distance));
  }
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t at = ::lseek(file->fd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorOf(errno));
    return INVALID_SET_FILE_POINTER;
  }
  const auto position = static_cast<std::uint64_t>(at);
  if (distance_high != nullptr) *distance_high = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE handle, DWORD* size_high) {
  FileObject* file = AsFile(handle);
  struct stat st {};
  if (file == nullptr || ::fstat(file->fd, &st) != 0) return INVALID_SET_FILE_POINTER;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size_high != nullptr) *size_high = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE handle) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  if (::fsync(file->fd) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
  if (from == nullptr || to == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
    struct stat st {};
    if (::lstat(to, &st) == 0) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
  }
  if (std::rename(from, to) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(const char* name) {
  if (name == nullptr || ::unlink(name) != 0) {
    SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

std::string ResolveSaveTarget(const char* name) {
  if (name == nullptr) return {};
  struct stat st {};
  if (::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(name, nullptr), &std::free);
    if (real != nullptr) return real.get();
  }
  return name;
}

HANDLE CreateTempFileBeside(const char* target, std::string* temp_name) {
  if (target == nullptr || *target == '\0' || temp_name == nullptr) return Fail(EINVAL);
  const std::string path = target;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A hidden name, so that a listing of the folder during the save does not
  // show a half-written picture as one of the user's files.
  std::random_device seed;
  std::mt19937_64 pick(seed());
  // A new file gets 0666 less the umask from open itself; a file replacing
  // another keeps that one's permissions.
  struct stat st {};
  const bool replaces = ::stat(target, &st) == 0 && S_ISREG(st.st_mode);
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08llx.tmp",
                  static_cast<unsigned long long>(pick() & 0xFFFFFFFFull));
    std::string name = folder + "." + base.substr(0, 200) + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(errno);
    // Best effort: a file system without permissions keeps its own.
    if (replaces) static_cast<void>(::fchmod(fd, st.st_mode & 07777));
    HANDLE file = Adopt(fd);
    if (file == INVALID_HANDLE_VALUE) {
      ::unlink(name.c_str());
      return file;
    }
    *temp_name = std::move(name);
    return file;
  }
  return Fail(EEXIST);
}

}  // namespace platform

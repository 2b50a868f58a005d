// Files on POSIX descriptors: open, read, write, seek, close, rename, delete,
// and the atomic writer (unnamed files linked into place). Depends on platform/kernel.
#include "platform/kernel/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/kernel/kernel.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/system_error.h"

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

HANDLE Fail(int err) {
  SetLastError(ErrorOfErrno(err));
  return INVALID_HANDLE_VALUE;
}

// Wraps an open descriptor that must name a regular file; closes it otherwise.
HANDLE Adopt(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) {
      FailWith(EISDIR);
    } else {
      SetLastErrorReason(ERROR_ACCESS_DENIED, "Not a regular file (a device, pipe or socket)");
    }
    return INVALID_HANDLE_VALUE;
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
      SetLastError(ErrorOfErrno(errno));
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
      SetLastError(n < 0 ? ErrorOfErrno(errno) : ERROR_DISK_FULL);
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
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorOfErrno(errno));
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
    SetLastError(ErrorOfErrno(errno));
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
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(const char* name) {
  if (name == nullptr || ::unlink(name) != 0) {
    SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// ---- The atomic writer --------------------------------------------------------

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where writing `path` must land: a symbolic link is followed, link by link,
// to the file it names (which need not exist yet), so that the rename
// replaces that file and leaves the link as it is. A loop of links is
// given back as it stands; the write then fails on it.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' || path.find('/') == std::string::npos ? target
                                                                   : FolderOf(path) + "/" + target;
  }
  return path;
}

// Temporaries with a name: ".<name>.vek-<pid>-<n>.tmp", hidden from a
// listing of the folder, and telling which process made them.
constexpr char kTempMark[] = ".vek-";
constexpr char kTempEnd[] = ".tmp";

std::string TempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  std::string name = NameOf(target).substr(0, 200);
  return FolderOf(target) + "/." + name + kTempMark + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + kTempEnd;
}

// The process id in a name of our temporaries' pattern, else 0.
pid_t TempOwner(std::string_view name) {
  const std::size_t end_len = sizeof kTempEnd - 1;
  if (name.size() <= end_len || name.substr(name.size() - end_len) != kTempEnd) return 0;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos) return 0;
  std::string_view rest = name.substr(mark + sizeof kTempMark - 1);
  rest.remove_suffix(end_len);
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return 0;
    if (i < dash && pid < 1'000'000'000) pid = pid * 10 + (rest[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

// Removes the named temporaries that processes now gone left in `folder`
// (killed between naming a temporary and renaming it, or on a file system
// without unnamed files).
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') continue;
    const pid_t owner = TempOwner(entry->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// An unnamed file in `folder`, or -1 with errno set. ENOTSUP, EISDIR (the
// flag unknown to the kernel) and EINVAL say the file system cannot.
int OpenUnnamed(const std::string& folder, mode_t mode) {
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}
bool NoUnnamedFiles(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// The target, if it exists, must be something a file can replace: a
// regular file. A folder is refused, and so is a device, a pipe or a
// socket: renaming over one would put a plain file where the system
// keeps its node (a save as root to /dev/null would replace it).
bool CheckTarget(const std::string& target, struct stat* st, bool* exists) {
  *exists = ::stat(target.c_str(), st) == 0;
  if (*exists && S_ISDIR(st->st_mode)) return FailWith(EISDIR);
  if (*exists && !S_ISREG(st->st_mode)) {
    SetLastErrorReason(ErrorOfErrno(EINVAL),
                       "Not a regular file (a device, pipe or socket is not replaced)");
    return false;
  }
  return true;
}

}  // namespace

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
}

bool AtomicFile::Open(const std::string& path) {
  Discard();
  if (path.empty()) return FailWith(ENOENT);
  target_ = FollowLinks(path);
  struct stat old {};
  bool replaces = false;
  if (!CheckTarget(target_, &old, &replaces)) return false;
  const std::string folder = FolderOf(target_);
  RemoveStaleTemporaries(folder);
  fd_ = OpenUnnamed(folder, 0666);
  if (fd_ < 0 && !NoUnnamedFiles(errno)) return FailWith(errno);
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    named_ = TempName(target_);
    fd_ = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int err = errno;
      named_.clear();
      if (err != EEXIST) return FailWith(err);
    }
  }
  if (fd_ < 0) return FailWith(EEXIST);
  if (replaces && S_ISREG(old.st_mode)) {
    // Owner first: a change of owner clears the set-id bits that the mode
    // then restores. Best effort: only root may give a file away, and a
    // file system without owners keeps its own.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), old.st_gid));
    }
    static_cast<void>(::fchmod(fd_, old.st_mode & 07777));
  }
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return FailWith(EBADF);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      Discard();
      return FailWith(err);
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An unnamed file is given a temporary name first (link cannot replace an
// existing name), then renamed over the target, so that the replacement
// stays one step. close() can report a failed delayed write (NFS, a full
// disk), so it is checked before the old file is given up.
bool AtomicFile::Commit() {
  if (fd_ < 0) return FailWith(EBADF);
  for (int attempt = 0; named_.empty() && attempt < 100; ++attempt) {
    std::string name = TempName(target_);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {  // no /proc: needs CAP_DAC_READ_SEARCH
      linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      named_ = std::move(name);
    } else if (errno != EEXIST) {
      const int err = errno;
      Discard();
      return FailWith(err);
    }
  }
  if (named_.empty()) {
    Discard();
    return FailWith(EEXIST);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(named_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    Discard();
    return FailWith(err);
  }
  named_.clear();
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFile file;
  return file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

bool CanWriteFile(const std::string& path) {
  if (path.empty()) return FailWith(ENOENT);
  const std::string target = FollowLinks(path);
  struct stat st {};
  bool exists = false;
  if (!CheckTarget(target, &st, &exists)) return false;
  const std::string folder = FolderOf(target);
  if (::stat(folder.c_str(), &st) != 0) return FailWith(errno);
  if (!S_ISDIR(st.st_mode)) return FailWith(ENOTDIR);
  // An unnamed file made and dropped at once is the surest test (a
  // read-only file system, access lists); access() where there are none.
  const int probe = OpenUnnamed(folder, 0600);
  if (probe >= 0) {
    ::close(probe);
    return true;
  }
  if (!NoUnnamedFiles(errno)) return FailWith(errno);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return FailWith(errno);
  return true;
}

}  // namespace platform

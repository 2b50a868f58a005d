// Files replaced only when complete: written under a temporary name in the
// target's own folder (so that the rename cannot cross file systems), then
// renamed over the target. Depends on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/print/atomic_file.h"

namespace platform::print {

std::string ErrnoText(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text;
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

// The temporary is made with O_EXCL and the usual 0666 less the umask, so
// that the finished file has the permissions a plain create would give.
bool AtomicFile::Open(const std::string& path, std::string* error) {
  static std::atomic<unsigned> counter{0};
  Discard();
  path_ = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".vek-%ld-%u.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    std::string temp = path + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      return true;
    }
    if (errno != EEXIST) {
      *error = ErrnoText(errno);
      return false;
    }
  }
  *error = ErrnoText(EEXIST);
  return false;
}

bool AtomicFile::Write(const void* data, std::size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = ErrnoText(errno);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// close() can report a failed delayed write (NFS, a full disk), so it is
// checked before the old file is given up.
bool AtomicFile::Commit(std::string* error) {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = ErrnoText(errno);
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = ErrnoText(errno);
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  AtomicFile file;
  return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Commit(error);
}

}  // namespace platform::print

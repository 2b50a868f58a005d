// Files replaced only when complete: written beside their final name and
// renamed over it. Depends on the standard library only (so that the codec
// files, whose headers define TRUE and FALSE, can include it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::print {

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed over it when complete: a failed write leaves the old file
// whole and no temporary behind. False with `error` set to the reason.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error);

// A file written beside its final name and renamed over it by Commit; a
// file never committed is removed.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  bool Open(const std::string& path, std::string* error);
  int fd() const { return fd_; }
  bool Write(const void* data, std::size_t size, std::string* error);
  bool Commit(std::string* error);

 private:
  void Discard();
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// The system's text for an errno value.
std::string ErrnoText(int code);

}  // namespace platform::print

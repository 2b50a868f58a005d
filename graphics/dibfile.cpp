// Bitmap files: a packed DIB saved as a bitmap file (by the one bitmap-file
// writer, which replaces the old file only when complete), read back from an
// open file or by name, and freed.
// Depends on winvek.h, the hub (the library's error box), dibutil (the
// colour-table rules) and the platform layer (the DIB reader, files and
// memory, cursors, the picture writers).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/dibutil_internal.h"
#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "platform/gdi/dib.h"
#include "platform/kernel/file.h"
#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"
#include "platform/user/user.h"

namespace {

namespace p = platform;

constexpr int kWritten = 0, kCannotLock = 3, kCannotWrite = 4, kNoDib = 20;
constexpr const char* kWaitCursor = "IDC_WAIT";

// An open file handle, closed on scope exit.
class OpenFile {
 public:
  explicit OpenFile(HANDLE file) : file_(file) {}
  ~OpenFile() {
    if (ok()) p::CloseHandle(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return file_ != nullptr && file_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return file_; }
  void close() {
    if (ok()) p::CloseHandle(file_);
    file_ = nullptr;
  }

 private:
  HANDLE file_;
};

// The bytes of a bitmap file, read at any offset from where the file header
// begins.
class FileSource : public p::DibByteSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {
    LONG high = 0;
    const p::DWORD low = p::SetFilePointer(file, 0, &high, p::FILE_CURRENT);
    ok_ = !(low == p::INVALID_SET_FILE_POINTER && p::GetLastError() != p::ERROR_SUCCESS);
    base_ = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
  }
  bool read_at(std::uint64_t offset, void* out, std::size_t n) override {
    if (!ok_ || offset > (std::uint64_t{1} << 62)) return false;
    const std::uint64_t at = base_ + offset;
    LONG high = static_cast<LONG>(at >> 32);
    const p::DWORD low =
        p::SetFilePointer(file_, static_cast<LONG>(at & 0xFFFFFFFFu), &high, p::FILE_BEGIN);
    if (low == p::INVALID_SET_FILE_POINTER && p::GetLastError() != p::ERROR_SUCCESS) return false;
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < n) {
      const auto piece = static_cast<p::DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      p::DWORD read = 0;
      if (!p::ReadFile(file_, bytes + done, piece, &read, nullptr) || read == 0) return false;
      done += read;
    }
    return true;
  }

 private:
  using LONG = p::LONG;
  HANDLE file_;
  std::uint64_t base_ = 0;
  bool ok_ = false;
};

}  // namespace

int SaveDIB(HANDLE dib, const char* file_name) {
  if (dib == nullptr) return kNoDib;
  // The DIB is checked before the file is touched: a DIB that cannot be
  // written leaves any file of that name as it was.
  char* bytes = static_cast<char*>(p::GlobalLock(dib));
  if (bytes == nullptr) return kCannotLock;
  struct Unlock {
    HANDLE dib;
    ~Unlock() { p::GlobalUnlock(dib); }
  } unlock{dib};
  const std::uint64_t block = p::GlobalSize(dib);
  if (block < sizeof(BITMAPINFOHEADER)) return kCannotLock;
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.biSize != sizeof h) return kWritten;  // nothing written, as for any such header

  // The table's size must be exact as a 16-bit value, and every byte the
  // header describes must lie in the block.
  if (4ull * vek::DibColors(bytes) > 0xFFFF) return kCannotLock;
  const std::uint64_t table = vek::DibTableBytes(bytes);
  std::uint64_t dib_size = table + h.biSize;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    dib_size += h.biSizeImage;
  } else {
    if (h.biWidth < 0) return kCannotLock;
    const std::uint64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::uint64_t image =
        (static_cast<std::uint64_t>(h.biBitCount) * static_cast<std::uint32_t>(h.biWidth) + 31) /
        32 * 4 * rows;
    if (image > 0xFFFFFFFFu) return kCannotLock;
    if (dib_size + image <= block) {
      h.biSizeImage = static_cast<p::DWORD>(image);
      std::memcpy(bytes, &h, sizeof h);  // brought up to date in the DIB too
    }
    dib_size += image;
  }
  if (dib_size > block) return kCannotLock;

  if (dib_size + sizeof(BITMAPFILEHEADER) > 0xFFFFFFFFu) return kCannotLock;

  if (file_name == nullptr || *file_name == '\0') return kCannotWrite;
  const std::uint64_t head = h.biSize + table;
  const auto write_bits = [&](p::AtomicFile& file) {
    return file.Write(bytes + head, static_cast<std::size_t>(dib_size - head));
  };
  if (!p::encode::WriteBitmapFile(file_name,
                                  std::string_view(bytes, static_cast<std::size_t>(head)),
                                  dib_size - head, write_bits)) {
    return kCannotWrite;
  }
  return kWritten;
}

HANDLE ReadDIBFile(HANDLE file) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return nullptr;
  FileSource source(file);
  return p::ReadDIB(source);
}

HANDLE LoadDIB(const char* file_name) {
  p::SetCursor(p::LoadCursorA(nullptr, kWaitCursor));
  OpenFile file(p::CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.ok()) {
    vek::ShowErrorBox("File not found");
    p::SetCursor(p::LoadCursorA(nullptr, p::IDC_ARROW));
    return nullptr;
  }
  HANDLE dib = ReadDIBFile(file.get());
  file.close();
  p::SetCursor(p::LoadCursorA(nullptr, p::IDC_ARROW));
  return dib;
}

int DestroyDIB(HANDLE dib) {
  p::GlobalFree(dib);
  return 0;
}

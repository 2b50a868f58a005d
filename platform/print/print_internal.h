// Shared by the files of platform/print: what a printer reports, the CUPS
// job, and the temporary file that replaces a file only when complete.
// Depends on the standard library only.
#pragma once

#include <string>
#include <string_view>

namespace platform::print {

// A printer's page in points (1/72 inch) and its resolution.
struct PageSetup {
  double width_pt = 0;
  double height_pt = 0;
  int dpi_x = 0;
  int dpi_y = 0;
};

// The printer's default resolution (printer-resolution-default) and page
// size (media-col-default). False with `error` set when it cannot be asked.
bool QueryPrinter(const std::string& printer, PageSetup* page, std::string* error);
// The page of a document that goes to a file: the system's paper size
// (/etc/papersize, else A4) at 600 dpi.
PageSetup SystemPaper();
// One PDF job. False with `error` set to CUPS's reason.
bool SubmitPdf(const std::string& printer, std::string_view pdf, const std::string& job_name,
               std::string* error);

// As in print.h (which the codec files cannot include: jpeglib.h defines
// TRUE and FALSE as macros).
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

}  // namespace platform::print

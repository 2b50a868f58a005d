// cups_server.h: a private CUPS server for one test: its own folders under
// /tmp, its own socket (CUPS_SERVER points the library at it), PDF queues
// through the cups-pdf backend writing into a folder of the test, stopped
// and removed at the end. Only the per-queue cups-pdf settings file has to
// live in /etc/cups (the backend looks nowhere else); it is removed too.
// Depends on GoogleTest, libcups and POSIX.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace printtest {

class PrivateCups {
 public:
  PrivateCups() = default;
  ~PrivateCups() { Stop(); }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts the server with one queue (the default) at `dpi`. Empty on
  // success, else why the server cannot run here.
  std::string Start(int dpi = 600);
  // Another PDF queue on the same server. `dpi_y` other than `dpi`: a
  // printer whose resolution differs across and down (its own PPD).
  bool AddQueue(const std::string& name, int dpi, int dpi_y = 0);
  void Stop();

  const std::string& queue() const { return queue_; }
  const std::string& out_dir() const { return out_; }
  // Waits until `count` jobs exist and all have ended; their titles in
  // order, or nothing on time-out or when one did not complete.
  std::optional<std::vector<std::string>> WaitForJobs(int count, int timeout_ms = 30000);
  // The newest PDF the queue wrote.
  std::string NewestPdf() const;
  int JobCount() const;
  // The destination of every job, in the order of the jobs.
  std::vector<std::string> JobPrinters() const;
  // A queue's default resolution as CUPS reports it ("600x300"), or "".
  static std::string Resolution(const std::string& queue);

 private:
  std::string base_;
  std::string out_;
  std::string queue_;
  std::vector<std::string> confs_;
  int pid_ = -1;
};

// A command's exit code, standard output and standard error.
struct CommandRun {
  int rc = -1;
  std::string out;
  std::string err;
};
CommandRun RunCommand(const std::string& command);

}  // namespace printtest

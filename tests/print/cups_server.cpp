// cups_server.cpp: the private CUPS server of the printing tests (see
// cups_server.h). Depends on libcups and POSIX.
#include "tests/print/cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a throwaway cupsd out of a folder under /tmp and reads back what it printed. Start builds
// the folder and settings, spawns the server, waits for its socket and adds the first queue
// through AddQueue. From then on CUPS_SERVER in the environment steers both the libcups calls here
// and the lpadmin children to that socket, so job and queue queries come after Start. Stop undoes
// it all from base_, pid_ and confs_, which are filled in as each thing comes into being, so a
// Start that failed halfway is cleaned up too.
extern char** environ;

namespace printtest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";

// The stream is a temporary, so the file is flushed and closed when the statement ends, before
// cupsd or the backend can read it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Connects rather than looking for the socket file: only a listening server accepts. The path must
// fit sun_path; "/tmp/vek-cups-XXXXXX/cups.sock" has 30 characters.
bool SocketAnswers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Settings files of queues whose test process was killed before it could
// remove them (their names end in the process id).
void RemoveStaleQueueFiles() {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator("/etc/cups", ignored)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("cups-pdf-vek", 0) != 0 || name.size() < 5) continue;
    const std::string stem = name.substr(0, name.size() - 5);  // less ".conf"
    // For "cups-pdf-vek4711.conf" the stem is "cups-pdf-vek4711", its last non-digit is at 11, so
    // digits is 12 and the process id 4711. A name without trailing digits is left alone.
    const std::size_t digits = stem.find_last_not_of("0123456789") + 1;
    if (digits == stem.size()) continue;
    const long pid = std::atol(stem.c_str() + digits);
    // Signal 0 delivers nothing and only asks whether the process exists. Any error but ESRCH,
    // such as EPERM, means it does, so the file of a test still running stays.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove(e.path(), ignored);
    }
  }
}

}  // namespace

// popen hands back one stream, so standard error goes through a temporary file read after the
// command ends. rc stays -1 if the file or the pipe cannot be made, or if the shell did not exit
// normally.
CommandRun RunCommand(const std::string& command) {
  CommandRun r;
  char err_path[] = "/tmp/vek-print-err-XXXXXX";
  const int fd = ::mkstemp(err_path);
  if (fd < 0) return r;
  ::close(fd);
  FILE* pipe = ::popen((command + " 2>" + err_path).c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(err_path);
  std::stringstream err;
  err << in.rdbuf();
  r.err = err.str();
  ::unlink(err_path);
  return r;
}

std::string PrivateCups::Start(int dpi) {
  if (::access(kCupsd, X_OK) != 0) return "no CUPS scheduler (install cups)";
  if (::access(kBackend, F_OK) != 0) return "no cups-pdf backend (install printer-driver-cups-pdf)";
  if (::geteuid() != 0) return "the cups-pdf backend and its settings file need root";
  if (::access("/etc/cups", W_OK) != 0) return "/etc/cups is not writable";
  RemoveStaleQueueFiles();
  char pattern[] = "/tmp/vek-cups-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return "no temporary folder";
  // Recorded at once so that Stop removes the folder whichever later step fails. mkdtemp makes it
  // with mode 0700, which would shut out other users.
  base_ = pattern;
  ::chmod(base_.c_str(), 0755);  // the filters run as lp
  for (const char* d : {"etc", "spool", "spool/tmp", "cache", "run", "log", "out"}) {
    fs::create_directories(base_ + "/" + d);
  }
  out_ = base_ + "/out";
  WriteFile(base_ + "/etc/cups-files.conf",
            "ServerRoot " + base_ + "/etc\nRequestRoot " + base_ + "/spool\nTempDir " + base_ +
                "/spool/tmp\nCacheDir " + base_ + "/cache\nStateDir " + base_ + "/run\nAccessLog " +
                base_ + "/log/access_log\nErrorLog " + base_ + "/log/error_log\nPageLog " + base_ +
                "/log/page_log\nSystemGroup root\nUser lp\nGroup lp\nLogFileGroup root\n");
  const std::string socket = base_ + "/cups.sock";
  // The server listens on this socket alone, so it takes no network port. The policy asks for no
  // authentication, which lets lpadmin run unattended.
  WriteFile(base_ + "/etc/cupsd.conf",
            "Listen " + socket +
                "\nBrowsing No\nWebInterface No\nLogLevel warn\n"
                "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");

  const std::string conf = base_ + "/etc/cupsd.conf";
  const std::string files = base_ + "/etc/cups-files.conf";
  // -f keeps cupsd in the foreground: the spawned process is then the server itself, and Stop can
  // signal it and wait for it.
  const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, kCupsd, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "cupsd did not start";
  // Set before the wait below, so a server that never answers is still ended by Stop.
  pid_ = pid;
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!SocketAnswers(socket)) {
    if (std::chrono::steady_clock::now() > give_up) return "cupsd did not answer";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The process id keeps queues of parallel test processes apart in the shared /etc/cups, and
  // RemoveStaleQueueFiles reads it back from the end of the file name.
  queue_ = "vek" + std::to_string(::getpid());
  if (!AddQueue(queue_, dpi)) return "lpadmin could not make the PDF queue";
  if (RunCommand("lpadmin -d " + queue_).rc != 0) return "lpadmin -d failed";
  return {};
}

// cups-pdf reads /etc/cups/cups-pdf-<queue>.conf for a device URI
// cups-pdf:/<queue>: the output folder, and Ghostscript told to keep every
// picture as it is (no downsampling, lossless).
bool PrivateCups::AddQueue(const std::string& name, int dpi, int dpi_y) {
  const std::string conf = "/etc/cups/cups-pdf-" + name + ".conf";
  // Noted before the file is written, so Stop removes it even when lpadmin fails.
  confs_.push_back(conf);
  // The %s marks reach the file unchanged; cups-pdf fills them in.
  WriteFile(conf, "Out " + out_ + "\nAnonDirName " + out_ +
                      "\nGrp root\nUserUMask 0022\nGSCall %s -q -dCompatibilityLevel=%s "
                      "-dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=\"%s\" "
                      "-dAutoRotatePages=/None -dAutoFilterColorImages=false "
                      "-dColorImageFilter=/FlateEncode -dDownsampleColorImages=false "
                      "-dPDFSETTINGS=/prepress -c -f %s\n");
  std::string resolution = std::to_string(dpi) + "dpi";
  std::string model = std::string("-m ") + kPpd;
  // 600 with 0 or 600 keeps the stock model and "600dpi"; 600 with 300 writes a PPD of its own and
  // asks for "600x300dpi".
  if (dpi_y != 0 && dpi_y != dpi) {
    // The stock PPD with one more resolution, made the default.
    resolution = std::to_string(dpi) + "x" + std::to_string(dpi_y) + "dpi";
    const std::string ppd = base_ + "/" + name + ".ppd";
    std::ifstream in("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    std::ofstream out(ppd);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("*DefaultResolution:", 0) == 0) line = "*DefaultResolution: " + resolution;
      out << line << "\n";
      // The new choice goes right after this line to land inside the PPD's Resolution group. Its
      // name must equal the default set above and the Resolution option given to lpadmin.
      if (line.rfind("*OrderDependency: 100 AnySetup *Resolution", 0) == 0) {
        out << "*Resolution " << resolution << "/Uneven: \"<</HWResolution[" << dpi << " " << dpi_y
            << "]>>setpagedevice\"\n";
      }
    }
    model = "-P " + ppd;
  }
  // -E must follow -p: there it enables the queue and lets it accept jobs, while before it the
  // option asks for encryption.
  return RunCommand("lpadmin -p " + name + " -v cups-pdf:/" + name + " -E " + model +
                    " -o TitlePref=1 -o Resolution=" + resolution)
             .rc == 0;
}

// May be called again, as the destructor does after an explicit call: each part resets its own
// state. The server is waited for before its folder goes, so it no longer writes there.
void PrivateCups::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  for (const std::string& conf : confs_) ::unlink(conf.c_str());
  confs_.clear();
  if (!base_.empty()) {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
    base_.clear();
  }
}

int PrivateCups::JobCount() const {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, jobs);
  // A failed query gives -1 and is reported as 0, the same as a server without jobs.
  return n < 0 ? 0 : n;
}

std::vector<std::string> PrivateCups::JobPrinters() const {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::vector<std::string> names;
  // After a failed query n is -1, so the loop is skipped and the list is empty.
  for (int i = 0; i < n; ++i) names.push_back(jobs[i].dest != nullptr ? jobs[i].dest : "");
  cupsFreeJobs(n, jobs);
  return names;
}

std::optional<std::vector<std::string>> PrivateCups::WaitForJobs(int count, int timeout_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < give_up) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    // All jobs on the server count, not just the newest. A failed query (-1) falls short of a
    // count of 0 or more and is tried again.
    bool ended = n >= count;
    bool completed = true;
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i) {
      // The states from canceled up (canceled, aborted, completed) are final; pending, held,
      // processing and stopped lie below and keep the wait going.
      ended = ended && jobs[i].state >= IPP_JSTATE_CANCELED;
      completed = completed && jobs[i].state == IPP_JSTATE_COMPLETED;
      titles.push_back(jobs[i].title != nullptr ? jobs[i].title : "");
    }
    cupsFreeJobs(n, jobs);
    if (ended) {
      // A canceled or aborted job ends the wait here, without using up the time-out, once the
      // others have ended too.
      if (!completed) return std::nullopt;
      return titles;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string PrivateCups::Resolution(const std::string& queue) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (dest == nullptr) return "";
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  std::string text;
  if (ipp_attribute_t* a =
          cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    int y = 0;
    ipp_res_t units;
    const int x = ippGetResolution(a, 0, &y, &units);
    // The units are not part of the text: 600 across and 300 down gives "600x300".
    text = std::to_string(x) + "x" + std::to_string(y);
  }
  cupsFreeDestInfo(info);
  cupsFreeDests(1, dest);
  return text;
}

std::string PrivateCups::NewestPdf() const {
  std::string newest;
  fs::file_time_type when{};
  for (const auto& e : fs::directory_iterator(out_)) {
    if (e.path().extension() != ".pdf") continue;
    // The folder is listed in no particular order, so times decide; on equal times the first one
    // met stays. Without a PDF the result is empty.
    if (newest.empty() || e.last_write_time() > when) {
      newest = e.path().string();
      when = e.last_write_time();
    }
  }
  return newest;
}

}  // namespace printtest

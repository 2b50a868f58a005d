// The desktop's dialog programs: finding zenity and kdialog, their
// arguments, running one as a child process and reading how it ended.
// A child is started with fork and exec and an argument vector, so no file
// name, title or printer name can change what runs; it ends with the
// thread that waits for it. Depends on POSIX process control.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/dialog/dialog_internal.h"

extern char** environ;

namespace platform::dialog {
namespace {

constexpr std::size_t kMaxOut = 64 * 1024, kMaxErr = 8 * 1024;
constexpr int kGraceMs = 2000;  // after SIGTERM, before SIGKILL

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// zenity splits a filter at '|' and its patterns at blanks.
std::string ZenityFilter(const FileFilter& f) {
  std::string description = f.description;
  std::replace(description.begin(), description.end(), '|', '/');
  std::string line = description + " |";
  for (const std::string& p : BothCases(f.patterns)) {
    if (p.find_first_of(" \t|") == std::string::npos) line += " " + p;
  }
  return line;
}

// Qt takes the patterns from the last parentheses: "Bitmap files (*.bmp) (*.BMP)".
std::string QtFilters(const std::vector<FileFilter>& filters) {
  std::string all;
  for (const FileFilter& f : filters) {
    std::string line = f.description;
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += " (";
    bool first = true;
    for (const std::string& p : f.patterns) {
      if (p.find_first_of(" ()\n") != std::string::npos) continue;
      line += (first ? "" : " ") + p;
      first = false;
    }
    line += ")";
    all += (all.empty() ? "" : "\n") + line;
  }
  return all;
}

// Strips the one line break a dialog program ends its answer with.
std::string OneLine(const std::string& out) {
  if (!out.empty() && out.back() == '\n') return out.substr(0, out.size() - 1);
  return out;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The environment of a dialog program: ours, with the accessibility bus
// (which the programs only warn about) turned off.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  bool have_bridge = false;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    env.emplace_back(*e);
    have_bridge |= std::strncmp(*e, "NO_AT_BRIDGE=", 13) == 0;
  }
  if (!have_bridge) env.emplace_back("NO_AT_BRIDGE=1");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

void Append(std::string& to, const char* data, std::size_t n, std::size_t cap) {
  if (to.size() < cap) to.append(data, std::min(n, cap - to.size()));
}

// Ended by someone on purpose (a kill, a hang-up, an interrupt) rather than
// crashed: that is the user's cancel, not a reason to ask another way.
bool Stopped(const ProgramRun& run) {
  const int signal = run.status - 128;
  return signal == SIGTERM || signal == SIGKILL || signal == SIGINT || signal == SIGHUP;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

std::vector<std::string> BothCases(const std::vector<std::string>& patterns) {
  std::vector<std::string> out;
  auto add = [&](const std::string& p) {
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  for (const std::string& p : patterns) {
    add(Lower(p));
    add(Upper(p));
    add(p);
  }
  return out;
}

std::vector<std::string> ZenityFileArgs(const FileRequest& request) {
  std::vector<std::string> args{"--file-selection", "--title=" + FileTitle(request)};
  if (request.mode == FileMode::Save) {
    args.emplace_back("--save");
    if (request.confirm_overwrite) args.emplace_back("--confirm-overwrite");
  }
  for (const FileFilter& f : request.filters) args.push_back("--file-filter=" + ZenityFilter(f));
  return args;
}

std::vector<std::string> KdialogFileArgs(const FileRequest& request, const std::string& folder) {
  // kdialog confirms an overwrite itself; Qt's filters ignore letter case.
  std::vector<std::string> args{
      "--title", FileTitle(request),
      request.mode == FileMode::Save ? "--getsavefilename" : "--getopenfilename", folder};
  if (!request.filters.empty()) args.push_back(QtFilters(request.filters));
  return args;
}

// The rows carry their index in a hidden column, and the index is what the
// program prints, so the names are only shown. A name that starts with a
// dash would be read as an option (zenity then shows its help and answers
// 0); shown with a blank before it, it stays a name.
static std::string Label(const std::string& item) {
  return !item.empty() && item[0] == '-' ? " " + item : item;
}

std::string RowLabel(const PrinterRow& row) {
  return row.state.empty() ? row.name : row.name + " (" + row.state + ")";
}

std::vector<std::string> ZenityListArgs(const std::string& title, const std::string& prompt,
                                        const std::vector<PrinterRow>& rows, int preselected) {
  std::vector<std::string> args{
      "--list",           "--radiolist",      "--title=" + title, "--text=" + prompt,
      "--column= ",       "--column=id",      "--column=Printer", "--column=State",
      "--hide-column=2",  "--print-column=2", "--width=480",      "--height=320"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    args.emplace_back(static_cast<int>(i) == preselected ? "TRUE" : "FALSE");
    args.push_back(std::to_string(i));
    args.push_back(Label(rows[i].name));
    args.push_back(Label(rows[i].state));
  }
  return args;
}

std::vector<std::string> KdialogListArgs(const std::string& title, const std::string& prompt,
                                         const std::vector<PrinterRow>& rows, int preselected) {
  std::vector<std::string> args{"--title", title, "--radiolist", prompt};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    args.push_back(std::to_string(i));
    args.push_back(Label(RowLabel(rows[i])));
    args.emplace_back(static_cast<int>(i) == preselected ? "on" : "off");
  }
  return args;
}

// The question names a file: no markup, so that '&' or '<' in the name shows.
std::vector<std::string> ZenityQuestionArgs(const std::string& title, const std::string& text) {
  return {"--question", "--title=" + title, "--text=" + text, "--no-markup"};
}

std::vector<std::string> KdialogQuestionArgs(const std::string& title, const std::string& text) {
  return {"--title", title, "--warningyesno", text};
}

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      int cancel_fd) {
  ProgramRun run;
  int out[2], err[2], report[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run.exec_error = errno, run;
  Fd out_r{out[0]}, out_w{out[1]};
  if (::pipe2(err, O_CLOEXEC) != 0) return run.exec_error = errno, run;
  Fd err_r{err[0]}, err_w{err[1]};
  if (::pipe2(report, O_CLOEXEC) != 0) return run.exec_error = errno, run;
  Fd report_r{report[0]}, report_w{report[1]};
  Fd null_in{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  if (null_in.fd < 0) return run.exec_error = errno, run;

  // Everything the child needs is made before the fork: after it, the child
  // of a threaded process may only make async-signal-safe calls.
  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<std::string> env_s = ChildEnvironment();
  std::vector<char*> envp = Pointers(env_s);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return run.exec_error = errno, run;
  if (pid == 0) {
    // Ends with the thread that waits for it, also when the process dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(null_in.fd, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The program's own descriptors stay with the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path.c_str(), argv.data(), envp.data());
    const int e = errno;
    [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  out_w.reset();
  err_w.reset();
  report_w.reset();
  null_in.reset();

  // The report pipe closes on exec, or carries the errno of a failed one.
  int e = 0;
  ssize_t got;
  do got = ::read(report_r.fd, &e, sizeof e);
  while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof e)) run.exec_error = e;

  // The child's end is watched through a pidfd: a helper it started may
  // keep its pipes open after it has gone.
  Fd ended{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
  ::fcntl(out_r.fd, F_SETFL, O_NONBLOCK);
  ::fcntl(err_r.fd, F_SETFL, O_NONBLOCK);
  std::int64_t kill_at = -1;
  bool out_open = true, err_open = true, exited = false;
  char buffer[4096];
  auto drain = [&](int i) {
    for (;;) {
      const ssize_t n = ::read(i == 0 ? out_r.fd : err_r.fd, buffer, sizeof buffer);
      if (n > 0) {
        Append(i == 0 ? run.out : run.err, buffer, static_cast<std::size_t>(n),
               i == 0 ? kMaxOut : kMaxErr);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        (i == 0 ? out_open : err_open) = false;
      return;
    }
  };
  while (!exited && (out_open || err_open || ended.fd >= 0)) {
    pollfd fds[4] = {{out_open ? out_r.fd : -1, POLLIN, 0},
                     {err_open ? err_r.fd : -1, POLLIN, 0},
                     {run.abandoned ? -1 : cancel_fd, POLLIN, 0},
                     {ended.fd, POLLIN, 0}};
    const int timeout =
        kill_at < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, kill_at - NowMs()));
    const int ready = ::poll(fds, 4, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (kill_at >= 0 && NowMs() >= kill_at) {
      ::kill(pid, SIGKILL);
      kill_at = -1;
    }
    if (ready <= 0) continue;
    if (fds[2].revents != 0) {
      run.abandoned = true;
      ::kill(pid, SIGTERM);
      kill_at = NowMs() + kGraceMs;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents != 0) drain(i);
    }
    exited = fds[3].revents != 0;
  }
  if (out_open) drain(0);
  if (err_open) drain(1);
  int status = 0;
  pid_t waited;
  do waited = ::waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  if (waited == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return run;
}

Outcome ZenityOutcome(const ProgramRun& run, std::string* answer) {
  if (run.exec_error != 0) return Outcome::kFailed;
  if (run.abandoned) return Outcome::kCancelled;
  // Without a display zenity ends with 1, as on a cancel: only stderr tells.
  if (run.err.find("cannot open display") != std::string::npos) return Outcome::kNoDisplay;
  if (run.status == 0) {
    *answer = OneLine(run.out);
    return answer->empty() ? Outcome::kCancelled : Outcome::kChosen;
  }
  return run.status == 1 || run.status == 5 || Stopped(run) ? Outcome::kCancelled
                                                            : Outcome::kFailed;
}

Outcome KdialogOutcome(const ProgramRun& run, std::string* answer) {
  if (run.exec_error != 0) return Outcome::kFailed;
  if (run.abandoned) return Outcome::kCancelled;
  // Qt aborts without a display (status 134), naming it on stderr.
  if (run.err.find("could not connect to display") != std::string::npos) {
    return Outcome::kNoDisplay;
  }
  if (run.status == 0) {
    *answer = OneLine(run.out);
    return answer->empty() ? Outcome::kCancelled : Outcome::kChosen;
  }
  return run.status == 1 || Stopped(run) ? Outcome::kCancelled : Outcome::kFailed;
}

}  // namespace platform::dialog

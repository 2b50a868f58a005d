// Test helper: runs lifetime_program (or any program) as a child process
// with arguments and extra environment variables, its stdout read line by
// line, its stderr kept, and a time limit after which it is killed, so that
// a program that hangs fails its test instead of stalling the suite.
// Depends on POSIX process control only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lifetime {

class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    char err_path[] = "/tmp/vek_lifetime_stderr_XXXXXX";
    const int err_fd = mkstemp(err_path);
    err_path_ = err_path;
    int out[2];
    if (err_fd < 0 || pipe(out) != 0) return;
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      bool replaced = false;
      for (const auto& set : env) replaced |= v.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
      if (!replaced) vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp, argv;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err_fd, 2);
      close(out[0]);
      const int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd >= 0) dup2(null_fd, 0);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(out[1]);
    close(err_fd);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    unlink(err_path_.c_str());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of stdout; false on time-out or end.
  bool read_line(std::string& line, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Exit status (0..255), 128 + the signal when a signal ended it, or -1
  // when it was still running after `timeout_ms` (it is killed then).
  int wait(int timeout_ms) {
    if (status_ != kRunning) return status_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int ws = 0;
    for (;;) {
      if (waitpid(pid_, &ws, WNOHANG) == pid_) break;
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &ws, 0);
        status_ = -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return status_;
  }

  // What it wrote on stderr (complete once wait() has returned).
  std::string err() const {
    std::ifstream in(err_path_);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  static constexpr int kRunning = -2;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string err_path_;
  int status_ = kRunning;
};

// A sanitizer's report in a child's stderr.
inline bool SanitizerSpoke(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos ||
         err.find("runtime error:") != std::string::npos;
}

}  // namespace lifetime

// Test helper: runs a program with extra environment variables, its stderr
// kept, and a time limit after which it is killed (so a program that hangs
// fails its test instead of stalling the suite).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vektest_run {

struct Result {
  int status = -1;  // exit status; -1 when killed or not started
  bool timed_out = false;
  std::chrono::milliseconds elapsed{0};
  std::string err;  // what it wrote on stderr
};

inline Result Run(const std::string& program,
                  const std::vector<std::pair<std::string, std::string>>& env,
                  std::chrono::seconds limit = std::chrono::seconds(60)) {
  Result r;
  char err_path[] = "/tmp/vek_run_stderr_XXXXXX";
  const int err_fd = mkstemp(err_path);
  if (err_fd < 0) return r;

  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const auto& [name, value] : env) replaced |= v.rfind(name + "=", 0) == 0;
    if (!replaced) vars.push_back(v);
  }
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string prog = program;
  char* argv[] = {prog.data(), nullptr};

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_fd, 2);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(err_fd);
  int wstatus = 0;
  while (true) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - start > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (!r.timed_out && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  std::ifstream in(err_path);
  std::ostringstream all;
  all << in.rdbuf();
  r.err = all.str();
  unlink(err_path);
  return r;
}

}  // namespace vektest_run

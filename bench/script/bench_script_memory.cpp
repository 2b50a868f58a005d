// The peak memory of parsing a 10 MB VEK_SCRIPT file, for scripts of the
// kinds that cost most per byte, printed beside the script's own size (the
// reference: the parsed form should stay within a small multiple of it).
// Each script is parsed in a child process of its own, whose peak resident
// size less the size before parsing is the figure.
// Depends on the script parser.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/user/headless/script.h"

namespace {

constexpr std::size_t kSize = 10u << 20;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

std::string Repeat(const std::string& first, const std::string& piece) {
  std::string text = first;
  text.reserve(kSize + piece.size());
  while (text.size() < kSize) text += piece;
  return text;
}

void Measure(const char* name, const std::string& first, const std::string& piece) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::string text = Repeat(first, piece);
    const long before = ResidentKb();
    const auto script = platform::headless::ParseScript(std::move(text));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double parsed_mb = static_cast<double>(usage.ru_maxrss - before) / 1024.0;
    std::printf("%-22s %6.1f MB script  %7.1f MB to parse (%5.1f x)  %zu steps\n", name,
                kSize / 1048576.0, parsed_mb + kSize / 1048576.0,
                (parsed_mb + kSize / 1048576.0) / (kSize / 1048576.0),
                script ? script->steps.size() : 0);
    std::fflush(stdout);
    std::_Exit(script ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main() {
  std::printf("peak memory of a parsed script (the script's text included)\n");
  Measure("empty steps ';'", "", ";");
  Measure("keys 'key a;'", "", "key a;");
  Measure("clicks 'click 1 2;'", "", "click 1 2;");
  Measure("waits 'wait 1\\n'", "", "wait 1\n");
  Measure("one 'type' step", "type ", "x");
  return 0;
}

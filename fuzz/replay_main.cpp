// Runs a fuzz target over stored inputs, outside libFuzzer: each argument is
// a file or a folder whose files (not those starting with '.') are fed to
// LLVMFuzzerTestOneInput one by one. A crash or sanitizer report fails the
// test; the file being replayed is named on stderr first.
// Depends on the standard library only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
  // A copy of exactly the input's size, so reads past its end are caught.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  static const uint8_t kNothing = 0;  // libFuzzer never passes a null pointer
  LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  bool ok = true;
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
          files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else if (std::filesystem::exists(arg)) {
      files.push_back(arg);
    }
    // A missing folder is an empty one: git keeps no empty folders.
    for (const auto& f : files) {
      ok = Replay(f) && ok;
      ++replayed;
    }
  }
  std::fprintf(stderr, "replay: %d input(s)\n", replayed);
  return ok ? 0 : 1;
}

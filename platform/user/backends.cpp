// The table of backends and the choice among them, made once per process.
// Depends on backend.h; the backends themselves are known only by the table
// entries they define.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/no_destructor.h"
#include "platform/user/backend.h"

namespace platform {

#if defined(__EMSCRIPTEN__)
extern const BackendEntry kWebBackend;  // web/web_backend.cpp
#else
extern const BackendEntry kX11Backend;       // x11/x11_backend.cpp
extern const BackendEntry kHeadlessBackend;  // headless/session.cpp
#endif

namespace {

// In order of preference; the last one always starts. A page has only
// its canvases.
#if defined(__EMSCRIPTEN__)
constexpr const BackendEntry* kTable[] = {&kWebBackend};
#else
constexpr const BackendEntry* kTable[] = {&kX11Backend, &kHeadlessBackend};
#endif

const BackendEntry* Named(const char* name) {
  for (const BackendEntry* entry : kTable)
    if (std::strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}

std::string Names() {
  std::string names;
  for (const BackendEntry* entry : kTable)
    names += (names.empty() ? "" : " or ") + std::string(entry->name);
  return names;
}

std::unique_ptr<Backend> Start(const BackendEntry& entry) {
  return entry.available() ? entry.create() : nullptr;
}

std::unique_ptr<Backend> Choose() {
  const BackendEntry& fallback = *kTable[std::size(kTable) - 1];
  if (const char* wanted = std::getenv("VEK_BACKEND"); wanted != nullptr && *wanted != '\0') {
    if (const BackendEntry* named = Named(wanted)) {
      if (auto backend = Start(*named)) return backend;
      std::fprintf(stderr, "vek: VEK_BACKEND=%s but %s; drawing goes off-screen (%s)\n", wanted,
                   named->absent, fallback.name);
      return fallback.create();
    }
    std::fprintf(stderr, "vek: VEK_BACKEND=%s is unknown (%s); choosing as without it\n", wanted,
                 Names().c_str());
  }
  const BackendEntry* passed_over = nullptr;
  for (const BackendEntry* entry : kTable) {
    if (entry == &fallback) break;
    if (auto backend = Start(*entry)) return backend;
    if (passed_over == nullptr) passed_over = entry;
  }
  if (passed_over != nullptr) {
    std::fprintf(stderr, "vek: %s; drawing goes off-screen (%s)\n", passed_over->absent,
                 fallback.name);
  }
  return fallback.create();
}

}  // namespace

Backend& ActiveBackend() {
  static NoDestructor<std::unique_ptr<Backend>> chosen(Choose());
  return **chosen;
}

}  // namespace platform

// The table of backends and the choice among them, made once per process
// (or a backend installed by UseBackend before that).
// Depends on backend.h and the build's choices; the backends themselves are
// known only by the table entries they define.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/build_config.h"
#include "platform/gdi/font/code_page.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/backend.h"

namespace platform {

#if VEK_HAVE_WEB
extern const BackendEntry kWebBackend;  // web/web_backend.cpp
#else
#if VEK_HAVE_X11
extern const BackendEntry kX11Backend;  // x11/x11_backend.cpp
#endif
extern const BackendEntry kHeadlessBackend;  // headless/session.cpp
#endif

namespace {

// The backends this build has, in order of preference; the last one always
// starts. A page has only its canvases.
constexpr const BackendEntry* kTable[] = {
#if VEK_HAVE_WEB
    &kWebBackend,
#else
#if VEK_HAVE_X11
    &kX11Backend,
#endif
    &kHeadlessBackend,
#endif
};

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

struct Chosen {
  std::once_flag once;
  std::unique_ptr<Backend> backend;
};
Chosen& TheBackend() {
  static NoDestructor<Chosen> chosen;  // used by window threads at exit
  return *chosen;
}

}  // namespace

Backend& ActiveBackend() {
  Chosen& c = TheBackend();
  std::call_once(c.once, [&] { c.backend = Choose(); });
  return *c.backend;
}

bool UseBackend(std::unique_ptr<Backend> backend) {
  Chosen& c = TheBackend();
  bool used = false;
  std::call_once(c.once, [&] {
    c.backend = std::move(backend);
    used = true;
  });
  return used;
}

void WriteMessageLine(const char* text, const char* caption) {
  // A terminal reads UTF-8, whichever way the program wrote its text.
  std::fprintf(stderr, "%s: %s\n", TextToUtf8(caption).c_str(), TextToUtf8(text).c_str());
  std::fflush(stderr);
}

void SleepingThreadLink::pump(int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  if (timeout_ms < 0) {
    woken_changed_.wait(hold, [&] { return woken_; });
  } else {
    woken_changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return woken_; });
  }
  woken_ = false;
}

void SleepingThreadLink::wake() {
  std::lock_guard<std::mutex> hold(lock_);
  woken_ = true;
  woken_changed_.notify_one();
}

}  // namespace platform

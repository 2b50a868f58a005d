// The window scale of the X11 backend: VEK_SCALE when it names one, else
// what the server's Xft.dpi resource asks for. Chosen once per process,
// before the first window thread starts.
// Depends on Xlib's resource manager and the other files of platform/user/x11.
#include "platform/user/x11/x11_scale.h"

#include <X11/Xresource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/x11/x11_internal.h"

namespace platform::x11 {

namespace {

std::atomic<int> g_scale{1};

}  // namespace

std::optional<int> ParseScaleSetting(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > kMaxScale) return std::nullopt;
  return static_cast<int>(value);
}

int ScaleForResources(const char* resources) {
  if (resources == nullptr) return 1;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (db == nullptr) return 1;
  char* type = nullptr;
  XrmValue value{};
  std::string dpi;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi.assign(value.addr, strnlen(value.addr, value.size));
  }
  XrmDestroyDatabase(db);
  char* end = nullptr;
  const double dots = std::strtod(dpi.c_str(), &end);
  if (dpi.empty() || end == dpi.c_str() || !std::isfinite(dots)) return 1;
  const double steps = std::floor(dots / 96.0);
  return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kMaxScale)));
}

int Scale() {
  return g_scale.load(std::memory_order_relaxed);
}

void SetScale(int scale) {
  g_scale.store(std::clamp(scale, 1, kMaxScale), std::memory_order_relaxed);
}

void ChooseScale(Display* dpy) {
  if (const char* text = std::getenv("VEK_SCALE"); text != nullptr && *text != '\0') {
    if (std::optional<int> scale = ParseScaleSetting(text)) {
      SetScale(*scale);
      return;
    }
    std::fprintf(stderr,
                 "vek: VEK_SCALE=%s is not a whole number from 1 to %d; choosing as without it\n",
                 text, kMaxScale);
  }
  SetScale(ScaleForResources(XResourceManagerString(dpy)));
}

}  // namespace platform::x11

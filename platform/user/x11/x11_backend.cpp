// Placeholder until the X11 backend lands: reports it unavailable, so the
// headless backend is chosen.
#include "platform/user/backend.h"

namespace platform {
std::unique_ptr<Backend> CreateX11Backend() { return nullptr; }
}  // namespace platform

// The headless backend's hooks: an observer that sees every window made,
// every frame shown and every window gone (for recording sessions), and the
// start of a headless session (for scripted input). Depends on backend.h.
#pragma once

#include <memory>

#include "platform/user/backend.h"

namespace platform {

struct HeadlessObserver {
  virtual ~HeadlessObserver();
  // On the window's thread.
  virtual void on_create(HWND hwnd, int width, int height);
  // On the window's thread, with the screen surface just painted; `changed`
  // is the part of it that the paint copied.
  virtual void on_present(HWND hwnd, const PixelView& screen, const RECT& changed);
  virtual void on_destroy(HWND hwnd);
};

// Null removes the observer. The observer must outlive every window.
void SetHeadlessObserver(HeadlessObserver* observer);

// The backend itself (headless_backend.cpp), without the session.
std::unique_ptr<Backend> CreateHeadlessBackend();

// Called once, when the headless backend starts for the process
// (session.cpp, which also defines the backend's table entry).
void HeadlessSessionStart();

}  // namespace platform

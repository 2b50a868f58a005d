// The hub of the graphics layer: the registry of windows, the lookup of the
// current window and its error, the library's error box, the drawing lock
// with the refresh policy, and the palette. Depends on the platform layer
// only, never on another graphics module.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/winvek_internal.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/inspect.h"

using namespace platform;

namespace vek {

std::atomic<COLORREF> VEK__Colors[16];
HINSTANCE VEK__hInstance = nullptr;

namespace {

// Entry n holds window n's record while it is open, null after. The
// generation changes with every change of the table or the current window,
// so that a thread can tell whether the record it looked up last is still
// the current one without taking the lock.
struct Registry {
  std::mutex lock;
  std::vector<std::shared_ptr<WindowData>> table;
  int current = WINDOW_NONE;
  std::atomic<std::uint64_t> generation{1};
  // Apart from `lock`: the registration may show an error box.
  std::mutex class_lock;
  bool class_tried = false;
};
Registry& Reg() {
  static NoDestructor<Registry> registry;
  return *registry;
}

// Under the registry lock.
void Changed(Registry& r) {
  r.generation.fetch_add(1, std::memory_order_release);
}

// Each thread keeps the record it looked up last, with a reference that
// keeps it alive until its next lookup: a call in progress never meets a
// freed record, whatever other threads close meanwhile. The slot is plain
// data so that it can still be read (as "gone") after the thread's
// thread-local objects have been destroyed, as they are when the thread
// ends the process with exit().
struct CurrentSlot {
  std::uint64_t generation;
  WindowData* record;
  bool gone;
};
thread_local CurrentSlot slot{0, nullptr, false};
struct CurrentHold {
  std::shared_ptr<WindowData> record;
  ~CurrentHold() { slot = CurrentSlot{0, nullptr, true}; }
};
thread_local CurrentHold hold;

WindowData* LookUpCurrent() {
  Registry& r = Reg();
  if (!slot.gone && slot.generation == r.generation.load(std::memory_order_acquire)) {
    if (slot.record == nullptr) NoCurrentWindow();
    return slot.record;
  }
  std::shared_ptr<WindowData> now;
  std::uint64_t at;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    at = r.generation.load(std::memory_order_relaxed);
    if (r.current >= 0) now = r.table[static_cast<std::size_t>(r.current)];
  }
  if (slot.gone) {
    // The thread is ending; the registry keeps the record alive.
    if (now == nullptr) NoCurrentWindow();
    return now.get();
  }
  hold.record = std::move(now);
  slot = CurrentSlot{at, hold.record.get(), false};
  if (slot.record == nullptr) NoCurrentWindow();
  return slot.record;
}

}  // namespace

WindowData::~WindowData() {
  if (keyEvent != nullptr) CloseHandle(keyEvent);
  if (readyEvent != nullptr) CloseHandle(readyEvent);
  if (dcMutex != nullptr) CloseHandle(dcMutex);
}

// ---- Registry -------------------------------------------------------------------------

int RegisterWindow(std::shared_ptr<WindowData> record) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  const int n = static_cast<int>(r.table.size());
  r.table.push_back(std::move(record));
  r.current = n;
  Changed(r);
  return n;
}

std::shared_ptr<WindowData> UnregisterWindow(int number) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  if (number < 0 || static_cast<std::size_t>(number) >= r.table.size()) return nullptr;
  std::shared_ptr<WindowData> record = std::move(r.table[static_cast<std::size_t>(number)]);
  if (record == nullptr) return nullptr;
  if (r.current == number) r.current = WINDOW_NONE;
  Changed(r);
  return record;
}

void UnregisterClosed(WindowData& w) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  for (std::size_t n = 0; n < r.table.size(); ++n) {
    if (r.table[n].get() != &w) continue;
    r.table[n].reset();
    if (r.current == static_cast<int>(n)) r.current = WINDOW_NONE;
  }
  Changed(r);
}

int WindowCount() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.table.size());
}

int CurrentWindowNumber() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.current;
}

void SetCurrentWindow(int number) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  if (number < 0 || static_cast<std::size_t>(number) >= r.table.size()) return;
  if (r.table[static_cast<std::size_t>(number)] == nullptr) return;
  r.current = number;
  Changed(r);
}

std::shared_ptr<WindowData> WindowRecord(int number) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  if (number < 0 || static_cast<std::size_t>(number) >= r.table.size()) return nullptr;
  return r.table[static_cast<std::size_t>(number)];
}

HWND WindowHandle(int number) {
  std::shared_ptr<WindowData> record = WindowRecord(number);
  return record != nullptr ? record->hwnd : nullptr;
}

bool OnFirstClassRegistration(const std::function<bool()>& first) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.class_lock);
  if (r.class_tried) return true;
  r.class_tried = true;
  return first();
}

// ---- Lookup and errors -------------------------------------------------------------------

// Only the lookup of the current window stops a thread while the process
// ends: the window threads look up by window, and must still paint then.
WindowData* VEK__GetWindowDataPtr(HWND hwnd) {
  if (hwnd != nullptr) {
    return reinterpret_cast<WindowData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  ParkIfExiting();
  return LookUpCurrent();
}

void ShowErrorBox(const char* message) {
  if (message != nullptr) {
    MessageBoxA(nullptr, message, "Error", MB_ICONERROR);
    return;
  }
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<char*>(&text), 0, nullptr);
  MessageBoxA(nullptr, text != nullptr ? text : "", "Error", MB_ICONERROR);
  LocalFree(text);
}

void NoCurrentWindow() {
  ShowErrorBox("Drawing operation was attempted when there was no current window.");
  std::exit(0);
}

// ---- Palette ----------------------------------------------------------------------------

int VEK__PaletteMatch(COLORREF rgb) {
  for (int i = 0; i < 16; ++i) {
    if (VEK__Colors[i].load(std::memory_order_relaxed) == rgb) return i;
  }
  return static_cast<int>(rgb | 0x03000000u);
}

// ---- The drawing lock and the refresh policy ----------------------------------------------

void PageLock::wait_on() const {
  std::fprintf(stderr,
               "vek: the drawing lock of window \"%s\" has been held for %u ms; still waiting\n",
               w_.title.c_str(), static_cast<unsigned>(kFirstWait));
  WaitForSingleObject(w_.dcMutex, INFINITE);
}

void PageLock::refresh_device_box(const RECT& device) const {
  if (!open() || !w_.refreshing.load(std::memory_order_relaxed)) return;
  if (w_.visualPage == w_.activePage) invalidate(&device);
}

void PageLock::show_box(const RECT& box) const {
  if (!open() || w_.visualPage != w_.activePage) return;
  const RECT device = device_box(box);
  invalidate(&device);
}

void PageLock::refresh_whole() const {
  if (open() && w_.visualPage == w_.activePage) invalidate(nullptr);
}

void PageLock::repaint_whole() const {
  if (open()) invalidate(nullptr);
}

// The window's update region is one bounding box too, so the union kept
// here never claims a pixel that the coming paint will not copy. Boxes are
// cut to the page first: a box beyond it would widen the union over pixels
// that were never invalidated. The whole window is always invalidated.
void PageLock::invalidate(const RECT* device) const {
  const RECT page{0, 0, w_.width, w_.height};
  if (device == nullptr) {
    InvalidateRect(w_.hwnd, nullptr, FALSE);
    w_.pendingRefresh = page;
    return;
  }
  const RECT box{std::max(page.left, device->left), std::max(page.top, device->top),
                 std::min(page.right, device->right), std::min(page.bottom, device->bottom)};
  if (box.left >= box.right || box.top >= box.bottom) return;
  RECT& pending = w_.pendingRefresh;
  const bool none = pending.left >= pending.right || pending.top >= pending.bottom;
  if (!none && box.left >= pending.left && box.top >= pending.top && box.right <= pending.right &&
      box.bottom <= pending.bottom) {
    return;
  }
  InvalidateRect(w_.hwnd, &box, FALSE);
  pending = none ? box
                 : RECT{std::min(box.left, pending.left), std::min(box.top, pending.top),
                        std::max(box.right, pending.right), std::max(box.bottom, pending.bottom)};
}

void RefreshWindow(WindowData& w, const RECT* rect) {
  PageLock lock(w);
  if (!lock.open()) return;
  if (rect != nullptr) {
    lock.refresh_box(*rect);
  } else {
    lock.refresh_whole();
  }
}

}  // namespace vek

// Window classes, windows and their user-data slot, show and update, system
// menus, metrics, message boxes and cursors.
// Depends on the core (core.h), the gdi surface core and the kernel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/core.h"

namespace platform {
namespace {

// Keeps the process's window classes and windows in one locked registry and carries out the calls
// that create, show, query and end a window. CreateWindowExA copies the class, records the window
// in the registry, gets a native window from the thread's link, lists it in the thread's queue and
// then sends WM_CREATE. Ending takes two steps: ReleaseWindow marks the window dead and drops its
// native part, while the object itself stays until FreeWindows takes it out of the registry.
// Showing, painting and destroying are left to the owning thread, and metrics and message boxes go
// to the active backend.
struct ClassInfo {
  UINT style;
  WNDPROC proc;
  HINSTANCE instance;
};

// The lock guards both maps. The window map owns each object through a shared_ptr, so a handle can
// be looked up by address without being dereferenced.
struct Registry {
  std::mutex lock;
  std::map<std::string, ClassInfo> classes;
  // Every window whose thread has not ended yet (see core.h).
  std::unordered_map<const Window*, std::shared_ptr<Window>> windows;
};
Registry& Windows() {
  static NoDestructor<Registry> registry;
  return *registry;
}

// A window belongs to the thread whose queue it was given at creation, so comparing queue
// addresses identifies the owner.
bool IsOwner(const Window* w) {
  return w->queue.get() == &CurrentQueue();
}

}  // namespace

// ---- Classes ------------------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& r = Windows();
  std::lock_guard<std::mutex> hold(r.lock);
  // try_emplace leaves an existing entry untouched, so registering a name twice fails and the
  // first procedure stays in force.
  auto [it, added] = r.classes.try_emplace(wc->lpszClassName,
                                           ClassInfo{wc->style, wc->lpfnWndProc, wc->hInstance});
  if (!added) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return static_cast<ATOM>(0xC000 + r.classes.size());
}

BOOL UnregisterClassA(const char* class_name, HINSTANCE instance) {
  if (class_name == nullptr) return FALSE;
  Registry& r = Windows();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.classes.find(class_name);
  // The instance must match the one given at registration, or the class counts as not found.
  if (it == r.classes.end() || it->second.instance != instance) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  r.classes.erase(it);
  return TRUE;
}

// ---- Windows --------------------------------------------------------------------

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
  // A copy, so the registry lock need not be held while the native window is made and WM_CREATE
  // runs, and the class may be unregistered meanwhile.
  ClassInfo info{};
  Registry& r = Windows();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = class_name ? r.classes.find(class_name) : r.classes.end();
    if (it == r.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    info = it->second;
  }
  ThreadLink* link = CurrentLink();
  if (link == nullptr) return nullptr;
  // Without a screen to place it on, a window stands at the origin.
  if (!ActiveBackend().capabilities().screen_coordinates) x = y = 0;

  auto owned = std::make_shared<Window>();
  Window* w = owned.get();
  w->proc = info.proc;
  w->class_style = info.style;
  w->title = title ? title : "";
  w->style = style;
  w->queue = CurrentQueueShared();
  w->frame_x = GetSystemMetrics(SM_CXDLGFRAME);
  w->frame_y = GetSystemMetrics(SM_CYDLGFRAME);
  // Every bit of WS_CAPTION must be set for a caption to be counted.
  w->caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  // The caller gives outer sizes. With frames of 3 and a caption of 20, 300 by 200 leaves a client
  // area of 294 by 174; a window smaller than its frame gets 0, not a negative size.
  w->client_width = std::max(0, width - 2 * w->frame_x);
  w->client_height = std::max(0, height - 2 * w->frame_y - w->caption);
  w->outer = RECT{x, y, ScreenAdd(x, width), ScreenAdd(y, height)};
  {
    std::lock_guard<std::mutex> hold(r.lock);
    r.windows.emplace(w, std::move(owned));
  }
  CurrentQueue().made.push_back(w);

  NativeWindowRequest request{
      w, w->title, style, x, y, w->client_width, w->client_height, (info.style & CS_DBLCLKS) != 0};
  std::unique_ptr<NativeWindow> native = link->create_window(request);
  if (!native) {
    // The object is already in the registry and in the thread's made list, so it is marked dead
    // here instead of being deleted.
    w->alive = false;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(w->native_lock);
    w->native = std::move(native);
  }
  {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.windows.push_back(w);
  }
  // Called last, so that the handler already finds the native window and the queue entry in place.
  w->proc(w, WM_CREATE, 0, 0);
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  if (hwnd == nullptr || !hwnd->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!IsOwner(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The handler runs before the release, while the window is still alive and its user data and
  // native window can still be used.
  hwnd->proc(hwnd, WM_DESTROY, 0, 0);
  ReleaseWindow(hwnd);
  return TRUE;
}

void ReleaseWindow(Window* w) {
  // The exchange lets one caller through; a repeated release does nothing.
  if (!w->alive.exchange(false)) return;
  w->user_data = 0;
  {
    ThreadQueue& q = *w->queue;
    std::lock_guard<std::mutex> hold(q.lock);
    w->invalid = false;
    std::erase(q.windows, w);
    q.changed.notify_all();
  }
  // Declared outside the block so that the native window is destroyed after native_lock has been
  // let go.
  std::unique_ptr<NativeWindow> gone;
  {
    std::lock_guard<std::mutex> hold(w->native_lock);
    gone = std::move(w->native);
  }
}

// Also finds a destroyed window until FreeWindows removes it, so callers check alive themselves.
// The returned pointer keeps the object valid even if it is removed meanwhile.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  Registry& r = Windows();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.windows.find(hwnd);
  return it != r.windows.end() ? it->second : nullptr;
}

// Locals are destroyed in reverse order: the lock is released first, then the windows. Handles no
// longer registered are skipped.
void FreeWindows(const std::vector<Window*>& windows) {
  std::vector<std::shared_ptr<Window>> gone;  // freed outside the lock
  Registry& r = Windows();
  std::lock_guard<std::mutex> hold(r.lock);
  for (Window* w : windows) {
    auto it = r.windows.find(w);
    if (it == r.windows.end()) continue;
    gone.push_back(std::move(it->second));
    r.windows.erase(it);
  }
}

BOOL IsWindow(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindow(hwnd);
  return w != nullptr && w->alive ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  if (hwnd == nullptr || !hwnd->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Returns the previous value, so 0 can mean either an error or a slot that held 0.
  return hwnd->user_data.exchange(value);
}

// Alive is not checked: a destroyed window that is not yet freed reads 0, because ReleaseWindow
// cleared the slot.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  if (hwnd == nullptr || index != GWLP_USERDATA) {
    SetLastError(hwnd == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  return hwnd->user_data.load();
}

BOOL ShowWindow(HWND hwnd, int command) {
  if (hwnd == nullptr || !hwnd->alive || !IsOwner(hwnd)) return FALSE;
  if (command == SW_HIDE) return TRUE;
  bool was_visible;
  {
    std::lock_guard<std::mutex> hold(hwnd->queue->lock);
    was_visible = hwnd->visible;
    hwnd->visible = true;
  }
  // Only the first show reaches the native window and invalidates the whole client area. The
  // result tells whether the window was visible before.
  if (!was_visible) {
    hwnd->native->show();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (hwnd == nullptr || !hwnd->alive || !IsOwner(hwnd)) return FALSE;
  bool due;
  {
    std::lock_guard<std::mutex> hold(hwnd->queue->lock);
    due = hwnd->invalid && hwnd->visible;
  }
  // Calls the procedure directly instead of going through the queue, and after the lock is
  // released, so the handler can take that lock itself.
  if (due) hwnd->proc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (keep == nullptr || rect == nullptr || !hwnd->alive) return FALSE;
  // Only the owning thread asks the native window for its position; other threads get the
  // rectangle computed at creation.
  if (IsOwner(hwnd) && hwnd->native && ActiveBackend().capabilities().screen_coordinates) {
    *rect = hwnd->native->outer_rect();
  } else {
    *rect = hwnd->outer;
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (keep == nullptr || rect == nullptr || !hwnd->alive) return FALSE;
  *rect = RECT{0, 0, hwnd->client_width, hwnd->client_height};
  return TRUE;
}

// GetDC and ReleaseDC: screen_dc.cpp.

// ---- System menu ------------------------------------------------------------------

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (hwnd == nullptr || !hwnd->alive) return nullptr;
  // Reverting removes the appended entries and returns null, so a caller that wants to append must
  // call again without it.
  if (revert) {
    std::lock_guard<std::mutex> hold(hwnd->menu.lock);
    hwnd->menu.items.clear();
    return nullptr;
  }
  return &hwnd->menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  if (menu == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(menu->lock);
  menu->items.push_back(MenuItem{flags, id, text ? text : ""});
  return TRUE;
}

// Returns a copy made under the lock, so a popup built from it is unaffected by later appends.
std::vector<MenuItem> SystemMenuItems(HWND hwnd) {
  if (hwnd == nullptr) return {};
  std::lock_guard<std::mutex> hold(hwnd->menu.lock);
  return hwnd->menu.items;
}

std::string WindowTitle(HWND hwnd) {
  return hwnd == nullptr ? std::string() : hwnd->title;
}

// ---- Message boxes, metrics, cursors --------------------------------------------------

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  Backend& backend = ActiveBackend();
  // A backend without message boxes gets the text written as a line instead; the answer is IDOK
  // either way.
  if (backend.capabilities().message_boxes) {
    backend.message_box(text ? text : "", caption ? caption : "Error");
  } else {
    WriteMessageLine(text ? text : "", caption ? caption : "Error");
  }
  return IDOK;
}

int GetSystemMetrics(int index) {
  return ActiveBackend().metric(index);
}

const char* const IDC_ARROW = "IDC_ARROW";

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
  static Cursor arrow{32512};
  return &arrow;
}

// The current cursor is kept per thread, so a thread's first call returns null.
HCURSOR SetCursor(HCURSOR cursor) {
  thread_local HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  return previous;
}

}  // namespace platform

// input_internal.h: the window thread's side of input: keys into the key
// queue, mouse messages into the mouse queues and handlers (input.cpp).
// Depends on the hub.
#pragma once

#include "graphics/winvek_internal.h"

namespace vek {

// A character message: one byte into the key queue.
void cls_OnChar(platform::HWND hwnd, char ch, int repeat);
// A key-down: keys without a character go in as 0 and their scan code.
void OnKeyDown(platform::HWND hwnd, WindowData& w, platform::WPARAM vk, platform::LPARAM lparam);
// A mouse message (WM_MOUSEFIRST to WM_MOUSELAST): recorded, then its
// handler, if any, is called.
void RecordMouse(WindowData& w, platform::UINT message, platform::LPARAM lparam);

}  // namespace vek

// Services of the window core for driving windows from other threads: used
// by the library's testing interface (input injection, idle waits, screen
// read-back), and the stop of program threads at process exit.
// Depends on platform/user/user.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/user/user.h"

namespace platform {

// Queues an input message on the queue of msg.hwnd's thread, as the window
// system would deliver it (MSG::character kept for TranslateMessage).
BOOL PostInputMessageTo(const MSG& msg);
// Waits until the window's thread is blocked waiting for messages with none
// posted or sent and no paint due. False on time-out or for a dead window.
bool WaitWindowIdle(HWND hwnd, int timeout_ms);
// A copy of the client area as the screen shows it (0x00RRGGBB rows).
bool ReadWindowScreen(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height);
// Paints (BeginPaint calls) the window has made.
long WindowPaintCount(HWND hwnd);

// Once some thread has begun to end the process (exit() or a return from
// main), every other thread that comes here blocks for good, so that none
// goes on using the library while the process tears it down. Cheap when the
// process is not ending.
void ParkIfExiting();

// While a recording is on: SIGTERM, SIGINT and SIGHUP (those the program
// leaves at their default) end the process as exit() would end it (every
// window shows its last picture, the window threads stop), then run
// `finish` and end the process with the signal's usual status. Once per
// process; later calls do nothing.
void EndOnSignals(void (*finish)());

}  // namespace platform

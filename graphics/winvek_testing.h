// winvek_testing.h: drive windows without a screen. For tests of the library
// and of programs written with it: inject input into a window as if a user
// had typed or clicked, wait until the window has caught up, and read back
// what the window shows on its (virtual) screen.
//
// Windows are named by the numbers initwindow returned. Every function may be
// called from any thread. Injection works on every backend; the screen read
// back is the headless backend's in-memory screen (on X11 it reads the last
// frame the library sent to the server).
#ifndef WINVEK_TESTING_H
#define WINVEK_TESTING_H

#include <vector>

#ifndef VEK_API
#define VEK_API __attribute__((visibility("default")))
#endif

namespace vektest {

// A character message carrying one Windows-1252 byte (233 is e-acute).
VEK_API bool inject_char(int window, int ch);
// A key-down by virtual-key number (0x25 Left, 0x70 F1, 0x10 Shift ...);
// `ch` is the character the key produces (13 for Enter), or -1 for none.
VEK_API bool inject_keydown(int window, int vk, int ch = -1);
// A mouse message (WM_MOUSEMOVE ... WM_XBUTTONDBLCLK) at client (x, y); for
// WM_MOUSEWHEEL, x and y are screen coordinates and `keys` carries the delta
// in its high 16 bits, as the window system sends it.
VEK_API bool inject_mouse(int window, unsigned message, int x, int y, unsigned keys = 0);
// A close request, as the close box sends it.
VEK_API bool inject_close(int window);
// A window-menu command (1 to 4 are the library's own entries).
VEK_API bool inject_syscommand(int window, int id);

// Waits until the window has no pending message and no pending paint.
// False on time-out or when the window is gone.
VEK_API bool wait_idle(int window, int timeout_ms = 5000);
// The RGB value (red in bits 0..7) the screen shows at client (x, y), or
// 0xFFFFFFFF outside the client area or for a closed window.
VEK_API unsigned screen_pixel(int window, int x, int y);
// Rows of RGB values of a client rectangle; false when it leaves the window.
VEK_API bool screen_rect(int window, int x, int y, int width, int height, std::vector<unsigned>& out);
// Paints the window has made so far.
VEK_API long paint_count(int window);

// ---- Dialogs without a screen ------------------------------------------------
// On the headless backend the file and print dialogs take their answers from
// a queue, in order: these calls and the VEK_SCRIPT steps answer, printer
// and cancel add to it. A dialog that finds the queue empty (and no script
// step still to give an answer) is cancelled with one line on stderr.

// The next dialog gets `path`: a file dialog returns it; a print dialog
// saves as PDF to it. (A null name or printer cancels the next dialog.)
VEK_API void answer_dialog(const char* path);
// The next print dialog chooses printer `name`; "Save as PDF..." chooses that
// entry, whose save dialog then takes the next answer.
VEK_API void choose_printer(const char* name);
// The next dialog is cancelled.
VEK_API void cancel_dialog();
// Answers queued and not yet taken by a dialog.
VEK_API int dialog_answers_waiting();

}  // namespace vektest

#endif  // WINVEK_TESTING_H

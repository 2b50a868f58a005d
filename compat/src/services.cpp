// The DOS and BIOS services of dos.h and bios.h (int86 for the mouse,
// 0x33, and the keyboard, 0x16; bioskey) and the Win32 names of windows.h,
// answered from the current window's keys and mouse and from the table of
// keys held down.
// Depends on the library's internal header, the platform's key-state table
// and the compatibility headers.
#include <mutex>

#include "graphics/winvek_internal.h"
#include "platform/user/key_state.h"

#include "compat/bios.h"
#include "compat/dos.h"
#include "compat/graphics.h"
#include "compat/windows.h"

namespace {

using vek::VEK__GetWindowDataPtr;
using vek::WindowData;

constexpr unsigned short kZeroFlag = 0x40, kCarryFlag = 0x01;

// The scan code of the key that types an ASCII character on a US keyboard
// (0 for none): what the keyboard service reports beside the character.
int ScanCode(int ch) {
  static const char* const kRows[] = {
      "\x01"
      "1234567890-=",  // from scan code 0x01: Esc, then the digit row
      "qwertyuiop[]",  // from 0x10
      "asdfghjkl;'`",  // from 0x1E
      "\\zxcvbnm,./",  // from 0x2B
  };
  static const int kFirst[] = {0x01, 0x10, 0x1E, 0x2B};
  static const char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  static const char kPlain[] = "1234567890-=[];'`\\,./";
  if (ch == '\b') return 0x0E;
  if (ch == '\t') return 0x0F;
  if (ch == '\r' || ch == '\n') return 0x1C;
  if (ch == ' ') return 0x39;
  if (ch >= 1 && ch <= 26) ch += 'a' - 1;  // Ctrl with a letter
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (int i = 0; kShifted[i] != '\0'; ++i) {
    if (kShifted[i] == ch) ch = kPlain[i];
  }
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      if (kRows[r][i] == ch) return kFirst[r] + i;
    }
  }
  return 0;
}

// A key as the keyboard service gives it: scan code high, character low;
// special keys (a 0 then their code in the library's key queue) have the
// code high and 0 low.
int ServiceKey(int first, int second) {
  if (first == 0) return (second & 0xFF) << 8;
  return (ScanCode(first & 0xFF) << 8) | (first & 0xFF);
}

int ReadKey() {
  const int first = getch();
  return ServiceKey(first, first == 0 ? getch() : 0);
}

// The key waiting in the current window's queue, without taking it; -1
// when none.
int PeekKey() {
  WindowData* data = VEK__GetWindowDataPtr();
  std::lock_guard<std::mutex> hold(data->keyLock);
  if (data->keyQueue.empty()) return -1;
  const int first = data->keyQueue[0];
  const int second = data->keyQueue.size() > 1 ? data->keyQueue[1] : 0;
  return ServiceKey(first, second);
}

int ShiftState() {
  using platform::PeekKeyState;
  int state = 0;
  if (PeekKeyState(VK_SHIFT).down) state |= 0x02;
  if (PeekKeyState(VK_CONTROL).down) state |= 0x04;
  if (PeekKeyState(VK_MENU).down) state |= 0x08;
  if (PeekKeyState(VK_SCROLL).toggled) state |= 0x10;
  if (PeekKeyState(VK_NUMLOCK).toggled) state |= 0x20;
  if (PeekKeyState(VK_CAPITAL).toggled) state |= 0x40;
  if (PeekKeyState(VK_INSERT).toggled) state |= 0x80;
  return state;
}

// Mouse services 5 and 6: the presses (or releases) of a button recorded
// since the last call, and where the last of them was. Takes them.
void ButtonEvents(union REGS& r, bool press) {
  static const unsigned kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const unsigned kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  const unsigned button = r.x.bx;
  WindowData* data = VEK__GetWindowDataPtr();
  std::lock_guard<std::mutex> hold(data->mouseLock);
  r.x.ax = data->mouseButtons;
  r.x.bx = r.x.cx = r.x.dx = 0;
  if (button > 2) return;
  const unsigned kind = (press ? kDown : kUp)[button] - platform::WM_MOUSEFIRST;
  auto& queue = data->mouseQueue[kind];
  if (queue.empty()) return;
  r.x.bx = static_cast<unsigned short>(queue.size());
  r.x.cx = static_cast<unsigned short>(queue.back().x);
  r.x.dx = static_cast<unsigned short>(queue.back().y);
  queue.clear();
}

bool MouseService(union REGS& r) {
  switch (r.x.ax) {
    case 0:  // reset: installed, three buttons
      r.x.ax = 0xFFFF;
      r.x.bx = 3;
      return true;
    case 1:  // show and hide: the pointer is the window system's, always shown
    case 2:
    case 7:  // ranges: the pointer stays within the screen anyway
    case 8:
      return true;
    case 3: {
      // Buttons and position from one recorded message, never the buttons
      // of a press together with the position from before it.
      WindowData* data = VEK__GetWindowDataPtr();
      std::lock_guard<std::mutex> hold(data->mouseLock);
      r.x.bx = data->mouseButtons;
      r.x.cx = static_cast<unsigned short>(data->mouseX);
      r.x.dx = static_cast<unsigned short>(data->mouseY);
      return true;
    }
    case 4: {
      // The pointer itself cannot be moved; the position the program reads
      // is the one it set, until the pointer moves.
      WindowData* data = VEK__GetWindowDataPtr();
      std::lock_guard<std::mutex> hold(data->mouseLock);
      data->mouseX = static_cast<std::int16_t>(r.x.cx);
      data->mouseY = static_cast<std::int16_t>(r.x.dx);
      return true;
    }
    case 5:
    case 6:
      ButtonEvents(r, r.x.ax == 5);
      return true;
    default:
      return false;
  }
}

bool KeyboardService(union REGS& r) {
  switch (r.h.ah) {
    case 0x00:
    case 0x10:
      r.x.ax = static_cast<unsigned short>(ReadKey());
      return true;
    case 0x01:
    case 0x11: {
      const int key = PeekKey();
      r.x.ax = static_cast<unsigned short>(key < 0 ? 0 : key);
      if (key < 0) {
        r.x.flags |= kZeroFlag;
      } else {
        r.x.flags &= static_cast<unsigned short>(~kZeroFlag);
      }
      return true;
    }
    case 0x02:
    case 0x12:
      r.h.al = static_cast<unsigned char>(ShiftState());
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- dos.h and bios.h -------------------------------------------------------------
int int86(int number, union REGS* in, union REGS* out) {
  if (in == nullptr || out == nullptr) return 0;
  union REGS r = *in;
  r.x.cflag = 0;
  bool served = false;
  if (number == 0x33) served = MouseService(r);
  if (number == 0x16) served = KeyboardService(r);
  if (!served) {
    r = *in;
    r.x.cflag = 1;
    r.x.flags |= kCarryFlag;
  }
  *out = r;
  platform::NoteInputRead();
  return out->x.ax;
}

int int86x(int number, union REGS* in, union REGS* out, struct SREGS*) {
  return int86(number, in, out);
}

namespace {

int BiosKey(int command) {
  switch (command & 0xEF) {  // 0x10 to 0x12: the same on the extended keyboard
    case 0:
      return ReadKey();
    case 1: {
      const int key = PeekKey();
      return key < 0 ? 0 : (key == 0 ? -1 : key);
    }
    case 2:
      return ShiftState();
    default:
      return 0;
  }
}

}  // namespace

int bioskey(int command) {
  const int answer = BiosKey(command);
  platform::NoteInputRead();
  return answer;
}

// ---- windows.h ------------------------------------------------------------------------
short GetAsyncKeyState(int key) {
  const platform::KeyState s = platform::TakeKeyState(key);
  platform::NoteInputRead();
  return static_cast<short>((s.down ? 0x8000 : 0) | (s.pressed ? 1 : 0));
}

short GetKeyState(int key) {
  const platform::KeyState s = platform::PeekKeyState(key);
  platform::NoteInputRead();
  return static_cast<short>((s.down ? 0x8000 : 0) | (s.toggled ? 1 : 0));
}

int GetSystemMetrics(int index) {
  return platform::GetSystemMetrics(index);
}

int GetCursorPos(POINT* point) {
  if (point == nullptr || getcurrentwindow() == WINDOW_NONE) return 0;
  WindowData* data = VEK__GetWindowDataPtr();
  platform::RECT outer{0, 0, 0, 0};
  platform::GetWindowRect(data->hwnd, &outer);
  const int caption = data->title.empty() ? 0 : platform::GetSystemMetrics(platform::SM_CYCAPTION);
  std::lock_guard<std::mutex> hold(data->mouseLock);
  point->x = outer.left + platform::GetSystemMetrics(platform::SM_CXDLGFRAME) + data->mouseX;
  point->y =
      outer.top + platform::GetSystemMetrics(platform::SM_CYDLGFRAME) + caption + data->mouseY;
  platform::NoteInputRead();
  return 1;
}

void Sleep(unsigned long milliseconds) {
  delay(milliseconds > 0x7FFFFFFFul ? 0x7FFFFFFF : static_cast<int>(milliseconds));
}

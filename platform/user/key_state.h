// The keys and mouse buttons held down, process-wide, by virtual key: the
// table behind GetAsyncKeyState and GetKeyState. Fed with every input
// message as its window's thread dispatches it, in the order the window
// handles them.
// Depends on user.h.
#pragma once

#include "platform/user/user.h"

namespace platform {

// Notes the key or button a key-down/up or mouse-button message carries;
// WM_KILLFOCUS forgets every key and button held (when the windows lose the
// keyboard, releases that happen elsewhere would never reach the table);
// other messages are ignored. Any thread.
void NoteInputState(const MSG& msg);

struct KeyState {
  bool down;     // held now
  bool pressed;  // went down since the previous TakeKeyState for the key
  bool toggled;  // an odd number of presses so far (Caps Lock and the like)
};
// The state of a virtual key (0 to 255); the left and right Shift, Ctrl
// and Alt keys answer with the state of the key they share. TakeKeyState
// clears `pressed`; PeekKeyState leaves it.
KeyState TakeKeyState(int vk);
KeyState PeekKeyState(int vk);

// Every function through which a program reads input (keys, the mouse, the
// keys held) notes it after reading; a getch notes when it blocks on an
// empty key queue and when that ends (a key queued, the window closed). A
// script waits on these to know that the program has seen what was sent,
// whatever its speed. Any thread.
void NoteInputRead();
void NoteInputWaitBegins();
void NoteInputWaitEnds();
struct InputReads {
  unsigned long long reads;  // input reads so far
  int waiting;               // getch calls blocked on an empty key queue now
};
InputReads CountInputReads();

}  // namespace platform

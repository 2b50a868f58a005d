// The keys and mouse buttons held down, process-wide, by virtual key: the
// table behind GetAsyncKeyState and GetKeyState. Fed with every input
// message a backend or a test driver delivers, as it is queued.
// Depends on user.h.
#pragma once

#include "platform/user/user.h"

namespace platform {

// Notes the key or button a key-down/up or mouse-button message carries;
// other messages are ignored. Any thread.
void NoteInputState(const MSG& msg);

// Forgets every key and button held: when the windows lose the keyboard,
// releases that happen elsewhere would never reach the table.
void ReleaseAllKeys();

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

}  // namespace platform

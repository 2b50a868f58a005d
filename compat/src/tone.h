// The tone of dos.h's sound(): a square wave played through the desktop's
// sound server until it is stopped. Depends on the standard library only;
// the sound server's client library stays inside tone.cpp.
#pragma once

namespace vek::compat {

// Plays a square wave of `hertz` until the next call; 0 stops it. Returns
// at once: the sound server is asked on a thread of the player's own, and
// without one that answers the tone is silent, with no message.
void PlayTone(unsigned hertz);

}  // namespace vek::compat

// The keyboard and the X server at program start: whether the X server that
// DISPLAY names can be reached, and which of the start-up keys are held, read
// once, before any window exists, over a connection of our own to it. The X key map tells left from right Shift. With
// no X server to ask (a Wayland session without XWayland, the offscreen
// platform) no key counts as held.
#pragma once
#include <cstdint>

namespace pf {

// Bits of the keys the start-up repairs look at.
enum : uint32_t {
  keyLeftShift = 1u << 0,
  keyRightShift = 1u << 1,
  keyEscape = 1u << 2,
  keyDigit1 = 1u << 3,
  keyF7 = 1u << 4,
  keyF8 = 1u << 5,
  keyCtrl = 1u << 6,   // either Ctrl key
  keyAlt = 1u << 7,    // either Alt key
  keySpace = 1u << 8,
};

// The keys held now as bits of the set above into *held; false (nothing
// held) when no X server could be reached.
bool keyProbeRead(uint32_t* held);

// Whether the X server that DISPLAY names accepts a connection (one opened
// and closed at once); false when DISPLAY is unset or empty.
bool xServerReachable();

}  // namespace pf

// The X server and the start-up keys over Xlib: one connection each, closed at once.
#include "platform/keyProbe.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace pf {

namespace {

struct keyBit {
  KeySym sym;
  uint32_t bit;
};

// Left and right Ctrl share one bit, as do the Alt and Meta entries, so either key sets it; the
// two Shift keys keep bits of their own.
constexpr keyBit kKeys[] = {
    {XK_Shift_L, keyLeftShift}, {XK_Shift_R, keyRightShift}, {XK_Escape, keyEscape},
    {XK_1, keyDigit1},          {XK_F7, keyF7},              {XK_F8, keyF8},
    {XK_Control_L, keyCtrl},    {XK_Control_R, keyCtrl},     {XK_Alt_L, keyAlt},
    {XK_Alt_R, keyAlt},         {XK_Meta_L, keyAlt},         {XK_space, keySpace},
};

}  // namespace

bool xServerReachable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Display* d = XOpenDisplay(display);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

bool keyProbeRead(uint32_t* held) {
  // Cleared first, so that every failure below reads as no key held.
  if (held) *held = 0;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Display* d = XOpenDisplay(display);
  if (!d) return false;
  char map[32] = {};
  XQueryKeymap(d, map);
  uint32_t bits = 0;
  for (const keyBit& k : kKeys) {
    KeyCode code = XKeysymToKeycode(d, k.sym);
    // The map holds one bit per keycode: keycode 50 is byte 6, bit 2. A keycode of 0 means that
    // the keyboard has no key for the symbol, which then counts as not held.
    if (code && (map[code / 8] & (1 << (code % 8)))) bits |= k.bit;
  }
  XCloseDisplay(d);
  if (held) *held = bits;
  return true;
}

}  // namespace pf

// ispControlObserver: how the view hears of the inspector's controls. The
// model's control pool reports every control it makes, moves, fills, hides
// and destroys; the view keeps one widget per handle and mirrors them.
#pragma once
#include <cstdint>

#include "inspector/ispRecords.h"

struct ispControl;

class ispControlObserver {
 public:
  virtual ~ispControlObserver() = default;
  // A new control (shown, with its rectangle, text or picture).
  virtual void made(ispHandle h, const ispControl& c) = 0;
  // A pooled control taken again: its rectangle, text, control id and
  // styles may have changed; it is shown.
  virtual void reused(ispHandle h, const ispControl& c) = 0;
  // Its rectangle changed (moved or resized, shown state kept).
  virtual void moved(ispHandle h, const ispControl& c) = 0;
  // Its text, entries, selection, date or enabled state changed.
  virtual void changed(ispHandle h, const ispControl& c) = 0;
  virtual void hidden(ispHandle h) = 0;
  virtual void destroyed(ispHandle h) = 0;
};

// The key tracker: an application-wide event filter that keeps which keys
// are held now, the modifiers told apart left and right by their X key
// codes (where the platform gives none, as offscreen, a modifier counts as
// the left one). Any thread may ask; modifierKeys of the UI services reads
// it. A mouse click sets the modifiers to those it reports held (a Shift+Click
// counts whatever window took the key). Losing the application's focus
// clears what is held.
#pragma once
#include <QObject>

#include <cstdint>

enum : uint32_t {
  keyHeldLeftShift = 0x01,
  keyHeldRightShift = 0x02,
  keyHeldLeftControl = 0x04,
  keyHeldRightControl = 0x08,
  keyHeldLeftAlt = 0x10,
  keyHeldRightAlt = 0x20,
  keyHeldLeftMeta = 0x40,
  keyHeldRightMeta = 0x80,
};

class keyTracker final : public QObject {
 public:
  explicit keyTracker(QObject* parent = nullptr) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// Installs the tracker on the application object (once).
void keyTrackerInstall();
// The modifiers held (keyHeld*).
uint32_t keyTrackerModifiers();
// True while the key (a Qt::Key) is held.
bool keyTrackerIsDown(int key);
// Forgets every held key.
void keyTrackerClear();

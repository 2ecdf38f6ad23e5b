#include "uiservices/keyTracker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<uint32_t> g_modifiers{0};
std::mutex g_lock;
std::vector<int> g_down;  // the other keys held, under g_lock
std::atomic<bool> g_installed{false};

// X key codes of the right-hand modifiers (evdev code + 8).
enum : uint32_t { xRightShift = 62, xRightControl = 105, xRightAlt = 108, xRightMeta = 134 };

uint32_t modifierBit(int key, uint32_t scanCode) {
  switch (key) {
    case Qt::Key_Shift: return scanCode == xRightShift ? keyHeldRightShift : keyHeldLeftShift;
    case Qt::Key_Control: return scanCode == xRightControl ? keyHeldRightControl : keyHeldLeftControl;
    case Qt::Key_Alt: return keyHeldLeftAlt;
    case Qt::Key_AltGr: return keyHeldRightAlt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return scanCode == xRightMeta ? keyHeldRightMeta : keyHeldLeftMeta;
    case Qt::Key_Super_R: return keyHeldRightMeta;
    default: return 0;
  }
}

// The modifiers an event reports as not held are not held, whatever was missed.
void dropReleased(Qt::KeyboardModifiers m) {
  uint32_t keep = ~0u;
  if (!(m & Qt::ShiftModifier)) keep &= ~uint32_t(keyHeldLeftShift | keyHeldRightShift);
  if (!(m & Qt::ControlModifier)) keep &= ~uint32_t(keyHeldLeftControl | keyHeldRightControl);
  if (!(m & Qt::AltModifier)) keep &= ~uint32_t(keyHeldLeftAlt | keyHeldRightAlt);
  if (!(m & Qt::MetaModifier)) keep &= ~uint32_t(keyHeldLeftMeta | keyHeldRightMeta);
  g_modifiers.fetch_and(keep);
}

// The modifiers an event reports as held are held (as the left key when
// none of the pair was seen going down), as after a Shift+Click whose key
// press went to another window.
void addHeld(Qt::KeyboardModifiers m) {
  struct pair {
    Qt::KeyboardModifier modifier;
    uint32_t left, right;
  };
  const pair pairs[] = {{Qt::ShiftModifier, keyHeldLeftShift, keyHeldRightShift},
                        {Qt::ControlModifier, keyHeldLeftControl, keyHeldRightControl},
                        {Qt::AltModifier, keyHeldLeftAlt, keyHeldRightAlt},
                        {Qt::MetaModifier, keyHeldLeftMeta, keyHeldRightMeta}};
  for (const pair& p : pairs)
    if ((m & p.modifier) && !(g_modifiers.load() & (p.left | p.right))) g_modifiers.fetch_or(p.left);
}

}  // namespace

bool keyTracker::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  // A key that a shortcut takes comes as its shortcut override alone, not
  // as a press: the override counts as the press, so that the shortcut's
  // command sees the key held.
  if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // An event reaches the filter once per object it travels through; the
    // held set does not mind counting it again.
    const bool press = t != QEvent::KeyRelease;
    const uint32_t bit = modifierBit(k->key(), k->nativeScanCode());
    // A modifier key always comes as its press too; the override that the
    // shortcut map makes of it carries no scan code, which would name the
    // left key of the pair.
    if (bit && t == QEvent::ShortcutOverride) return QObject::eventFilter(watched, e);
    if (bit) {
      if (press) g_modifiers.fetch_or(bit);
      else g_modifiers.fetch_and(~bit);
    } else {
      dropReleased(k->modifiers());
      if (!k->isAutoRepeat()) {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = std::find(g_down.begin(), g_down.end(), k->key());
        if (press && it == g_down.end()) g_down.push_back(k->key());
        if (!press && it != g_down.end()) g_down.erase(it);
      }
    }
  } else if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
    // A click tells which modifiers are held at it.
    const Qt::KeyboardModifiers m = static_cast<QMouseEvent*>(e)->modifiers();
    dropReleased(m);
    addHeld(m);
  } else if (t == QEvent::ApplicationDeactivate) {
    keyTrackerClear();
  }
  return QObject::eventFilter(watched, e);
}

void keyTrackerInstall() {
  if (g_installed.exchange(true)) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new keyTracker(app));
}

uint32_t keyTrackerModifiers() { return g_modifiers.load(); }

bool keyTrackerIsDown(int key) {
  std::lock_guard<std::mutex> hold(g_lock);
  return std::find(g_down.begin(), g_down.end(), key) != g_down.end();
}

void keyTrackerClear() {
  g_modifiers.store(0);
  std::lock_guard<std::mutex> hold(g_lock);
  g_down.clear();
}

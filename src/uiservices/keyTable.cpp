/*
 * Turns accelerator entries into Qt key sequences and replaces combinations that Linux desktops
 * commonly take for themselves. uiDesignedKey builds the sequence from an entry, and uiLinuxKey
 * takes such a sequence and returns either a substitute or the same one.
 */
#include "uiservices/keyTable.h"

namespace {

Qt::Key keyOf(uint16_t key) {
  // Qt's codes for capital letters and digits equal their ASCII codes; a lower-case letter ends as
  // Key_unknown.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return Qt::Key(key);
  if (key >= accelKeyF1 && key < accelKeyF1 + 12) return Qt::Key(Qt::Key_F1 + (key - accelKeyF1));
  switch (key) {
    case accelKeyEnter: return Qt::Key_Return;
    case accelKeySpace: return Qt::Key_Space;
    case accelKeyLeft: return Qt::Key_Left;
    case accelKeyUp: return Qt::Key_Up;
    case accelKeyRight: return Qt::Key_Right;
    case accelKeyDelete: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

}  // namespace

QKeySequence uiDesignedKey(const accelEntry& e) {
  Qt::KeyboardModifiers m;
  if (e.modifiers & accelShift) m |= Qt::ShiftModifier;
  if (e.modifiers & accelControl) m |= Qt::ControlModifier;
  if (e.modifiers & accelAlt) m |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(m, keyOf(e.key)));
}

QKeySequence uiLinuxKey(const QKeySequence& designed) {
  // Guards the access to the first combination, the only one looked at.
  if (designed.isEmpty()) return designed;
  const QKeyCombination k = designed[0];
  const Qt::Key key = k.key();
  const Qt::KeyboardModifiers m = k.keyboardModifiers();
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const bool fkey = key >= Qt::Key_F1 && key <= Qt::Key_F12;
  // The mask ignores further modifiers: Ctrl+Alt+F5 and Ctrl+Alt+Shift+F5 both become
  // Ctrl+Shift+F5.
  if (fkey && (m & kCtrlAlt) == kCtrlAlt) return QKeySequence(QKeyCombination(ctrlShift, key));
  // Here the modifiers must match exactly, so Ctrl+Alt+Shift+L stays unchanged.
  if (m == kCtrlAlt && (key == Qt::Key_L || key == Qt::Key_Delete || key == Qt::Key_T))
    return QKeySequence(QKeyCombination(ctrlShift, key));
  if (m == Qt::AltModifier && key == Qt::Key_Space) return QKeySequence(QKeyCombination(ctrlShift, key));
  if (m == Qt::AltModifier && (key == Qt::Key_F4 || key == Qt::Key_Tab || key == Qt::Key_F7 || key == Qt::Key_F8))
    return QKeySequence(key);
  return designed;
}

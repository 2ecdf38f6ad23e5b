// The commands of the inspector's menus: the content tools menu of a row or
// a section header and the edit-field menu of a row's value edit. Each
// command is registered once in the action registry's inspector context
// with its own handler; the menus grey what has no handler there. A command
// runs on the row its menu was opened on (ispCommandScope): a copy of the
// row, because a refresh may take the row away while the menu is open.
//
// The find-similar commands of the content tools menu belong to the shell,
// which registers them in the same context. The web look-ups (40138, 40159
// to 40162) have no handler yet and stay grey. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "inspector/ispRecords.h"

class QWidget;

struct ispCommandScope {
  ispHandle clicked = 0;  // the control right-clicked (a picture, a label, a value, a header)
  bool hasRow = false;    // false: a section header
  ispRow row{};           // the row as it was when its menu opened
  QWidget* edit = nullptr;  // the edit-field menu's value edit, else null
};

// Registers the inspector's commands (once; the window's creation does it).
void ispRegisterCommands();
// Whether the command has a handler in the inspector context.
bool ispCommandCarried(uint32_t command);
// Runs the command on the scope (the modifier keys held as it was chosen in
// keys): the handler's answer, 0 when it has none.
uint8_t ispRunCommand(uint32_t command, const ispCommandScope& scope, uint32_t keys);
// The scope of the command running now (empty outside a command); handlers
// of other modules registered in the inspector context read it.
const ispCommandScope& ispCurrentCommandScope();
// The selected text of a value edit, line breaks as line feeds; empty
// without a selection or for a widget that is no text edit.
std::u16string ispSelectedText(QWidget* edit);

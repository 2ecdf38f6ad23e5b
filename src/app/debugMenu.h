// The debug menu: the maintenance and test popup "Debug" (menu 186) between
// "&View" and "Window" of the menu bar while option 89 is on. Its check items
// switch boolean options (one table serves the set-up and the commands), four
// choice groups set integer options, the "Media Frameworks" items show which
// outside tools and generator abilities are there, and its commands reach
// the engine's maintenance routines.
//
// The menu's marks are set once when it is inserted and afterwards by its
// commands and by the generator's state (app event 32891); they are not read
// again from the options before it opens. UI thread only.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "core/token.h"

class QMenu;
class QMenuBar;

// The menu bar's placeholder of the debug popup.
constexpr uint32_t dbgPlaceholder = 65111;

// Inserts the popup before the placeholder when option 89 is on (then sets
// its marks), and always removes the placeholder. 0.
int dbgMenuInsert(QMenuBar* bar);
// The marks, the enable states and the keyword item's text. 0.
int dbgMenuSetup();
// The generator's items and the two catalog-format items (also without the
// popup: then nothing changes). 0.
int dbgMenuGeneratorState();
// A command of 47000 to 47500: true when carried out here; false for ids
// outside, and for those the main window carries out itself.
bool dbgOnCommand(uint32_t command);
// Registers the menu's own commands (and 43000) with the action registry,
// in the main window's context.
void dbgRegisterCommands();
// Ctrl+Alt+Shift+F8 (43000): with the right Shift key held and option 89
// off, the menu is switched on and inserted, and the catalog folder root is
// shown in the list and the inspector.
void dbgShowMenuByKey();
// Sets the boolean option of the check item (the table) and its mark.
void dbgToggleOption(uint32_t command, uint8_t value);
// The popup while it is in the menu bar, else null.
QMenu* dbgMenu();
// The keys held now (platform/keyProbe.h bits); tests script it, null
// restores the key tracker's answer.
using dbgKeyProbe = bool (*)(uint32_t* held);
void dbgSetKeyProbe(dbgKeyProbe probe);

// The keys held now (platform/keyProbe.h bits): the key tracker's, or the probe set.
bool dbgKeysHeld(uint32_t* held);
// The first selected token of the active view (pane 0), normalised when asked.
Token dbgSelectedToken(bool normalise);
// The file behind an item token (its medium asked for); empty when it
// cannot be reached.
strBlock dbgItemFile(Token t);
// Shows the text in a message box and logs it at level 2 under the line
// (a text over 2,048 characters has its last 1,024 logged once more under
// line + 2); an empty text beeps. Frees the text.
void dbgShowText(strBlock text, int line);

// The inspector's two menus on screen. The content tools menu of a row or a
// section header: the entries that ispContentMenu builds as a popup at the
// click, the chosen command run on the row (ispCommands). The edit-field
// menu of a row's value edit while editing: the inspector's own entries
// (ispEditFieldEntries) above the edit items of menu 175, greyed by the
// edit's state. Entries whose command has no handler are grey.
#pragma once
#include <cstdint>
#include <vector>

#include "inspector/ispContentMenus.h"
#include "inspector/ispRecords.h"

class QMenu;
class QWidget;

// The menu of the entries, its actions holding their command ids; commands
// the inspector cannot carry out are grey.
QMenu* ispBuildToolsMenu(const std::vector<ispMenuEntry>& entries, QWidget* parent);
// The right click on a row (null: on a section header) at the screen point:
// the menu shown and the chosen command carried out.
void ispShowToolsMenu(ispHandle target, uint32_t controlId, int32_t x, int32_t y, uint16_t viewKind, bool list,
                      bool persons, bool iptc, const ispRow* row);
// The edit-field menu of the row (keywords: a keyword row; iptc: a field of
// 2000 to 2200) over its value edit, shown at the cursor, the chosen command
// carried out: -1 without a row; 1 after a paste into the edit that
// succeeded ("Paste" into a tall edit, "Paste plain text"); else 0.
int32_t ispEditFieldMenu(const ispRow* row, bool keywords, bool iptc, QWidget* edit);

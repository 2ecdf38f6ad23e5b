// The content tools menu of an inspector row on screen: the entries that
// ispContentMenu builds as a popup at the click, and what the inspector
// itself carries out of them (copying the value, the size or the XMP
// records, the settings, starting, saving and discarding edits). Entries
// whose commands run through other parts of the program are shown grey.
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
// Whether the inspector carries the command out here.
bool ispToolsMenuCarries(uint32_t command);
// The right click on a row (null: on a section header) at the screen point:
// the menu shown and the chosen command carried out.
void ispShowToolsMenu(ispHandle target, uint32_t controlId, int32_t x, int32_t y, uint16_t viewKind, bool list,
                      bool persons, bool iptc, const ispRow* row);

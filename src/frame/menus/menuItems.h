// The helpers with which every dynamic menu adds its string items and
// separators, over the foundation's menu model (uiservices/menus.h): an item
// appended (with a separator before it when asked) or inserted before a
// reference item given by command or by position. At most 255 characters of
// a text reach the menu; a text carrying the temporary mark is freed, any
// other stays the caller's. A refused insertion is logged and leaves the menu
// as it was. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

class QMenu;

// The reference item that appends.
constexpr uint16_t dspMenuAppend = 0xFFFF;
constexpr uint32_t dspMenuTextMax = 255;

// Adds one string item with the command: appended for reference 0xFFFF (a
// separator first with separatorFirst), else inserted before the item whose
// command (byCommand) or position is the reference (separatorFirst
// ignored). 0; -1 when there is no menu or no such reference (logged).
statusCode dspMenuAddItem(QMenu* menu, strBlock text, uint32_t command, uint16_t reference, bool byCommand,
                          bool separatorFirst);
// Inserts a separator at position 0: 0, or -1 without a menu (logged).
statusCode dspMenuAddSeparator(QMenu* menu, uint32_t ignored = 0);

// The menu resources and the accelerator table as data: each menu is a list
// of entries {command id, text or string id, kind}, popups opened and closed
// by entries of their own, the way the resource files of the design list
// them. The user interface builds them into QMenu and QMenuBar
// (uiservices/menus.h). Texts mark the mnemonic with '&' and may show the
// accelerator after a tab.
#pragma once
#include <cstddef>
#include <cstdint>

enum class menuEntryKind : uint8_t { item, separator, popup, popupEnd };

struct menuEntry {
  menuEntryKind kind;
  uint32_t command;      // items; 0 otherwise
  const char16_t* text;  // null: the string table's text of textId
  uint16_t textId;
};

struct menuResource {
  uint32_t id;
  const char* name;  // the name of its first popup, as the design calls it
  const menuEntry* entries;
  size_t count;
};

// The main window's menu bar ("IDR_TRVQ_Hauptmenu", a named resource in the
// design; its number here is ours).
enum : uint32_t { menuMainMenu = 128 };
// The context menus of the catalog tree and item lists, of found items and
// FileCheck differences, and of collections.
enum : uint32_t { menuItemContext = 103, menuFoundContext = 104, menuSmartFolderContext = 179 };
// The map pane's context menu.
enum : uint32_t { menuMapInspectorTools = 187 };
// The inspector's content tools menu.
enum : uint32_t { menuInspectorContentTools = 188 };
// The debug menu (shown while option 89 is on).
enum : uint32_t { menuDebug = 186 };

// The menu resource of the id, or null.
const menuResource* menuResourceById(uint32_t id);

// Modifiers of an accelerator key (combined).
enum : uint8_t { accelShift = 1, accelControl = 2, accelAlt = 4 };

// One key of an accelerator table: the modifiers, the key (a letter or digit
// as its upper-case character, else an accelKey* code) and the command.
struct accelEntry {
  uint8_t modifiers;
  uint16_t key;
  uint32_t command;
};
enum : uint16_t {
  accelKeyEnter = 0x0D,
  accelKeySpace = 0x20,
  accelKeyLeft = 0x25,
  accelKeyUp = 0x26,
  accelKeyRight = 0x27,
  accelKeyDelete = 0x2E,
  accelKeyF1 = 0x70,  // F1 .. F12 follow
};
struct accelTable {
  uint32_t id;
  const accelEntry* entries;
  size_t count;
};
// The accelerator table of the id (126: the main window's), or null.
const accelTable* accelTableById(uint32_t id);

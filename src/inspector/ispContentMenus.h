// The inspector's content tools menus as data: entries of the menu model
// (kind, command, text, check mark, grey, submenu) that the window builds
// into its popup. The "Settings" submenu is shared with the edit-field
// menu; "Change item dates..." is the submenu of several selected items.
//
// On Linux a file's creation time cannot be set, so no entry sets it: the
// several-items submenu offers the modification date and the XMP recording
// date as targets only. User-interface thread only (the builders read the
// options and the inspector's state).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "inspector/ispRecords.h"
#include "resources/menuTables.h"

struct ispMenuEntry {
  menuEntryKind kind = menuEntryKind::item;
  uint32_t command = 0;
  std::u16string text;
  bool checked = false;
  bool grey = false;
  uint32_t iconId = 0;                 // drawn 13 by 13 beside the text; 0 none
  std::vector<ispMenuEntry> submenu;   // kind popup
  bool operator==(const ispMenuEntry&) const = default;
};

// What the content tools menu needs from above the model: the panes shown,
// the global lists' state, the clipboard, the main menu and the find phrases.
struct ispMenuContext {
  // A find phrase of the string table with "@f@" replaced ("Find all").
  std::u16string (*findLabel)(uint16_t stringId) = nullptr;
  bool keywordPaneShown = false, peoplePaneShown = false, annotationsPaneShown = false;
  bool keywordsReadOnly = false, peopleReadOnly = false;
  bool clipboardHasBitmap = false;
  bool shownKindHasXmp = false;   // the shown item's file kind can carry XMP
  std::u16string editTagsText;    // the main menu's "Edit XMP/IPTC tags"
  // The "Metadata Presets" submenu (a preset's item, then "Edit Metadata
  // Presets..." and "Use as new Metadata Preset"); empty: the two alone.
  std::vector<ispMenuEntry> presets;
  // The edit-field menu: the value edit's selected text, and what the
  // clipboard holds.
  std::u16string editSelection;
  bool clipboardHasText = false, clipboardHasRecord = false;
};

// Commands of the content tools menu that the settings submenu does not hold.
enum : uint32_t {
  ispCmdCopy = 44103,
  ispCmdPasteThumbnail = 44104,
  ispCmdSaveChanges = 3779,
  ispCmdEditValues = 3780,  // "Discard Changes" while editing
  ispCmdCopySizeInBytes = 40176,
  ispCmdCopyXmpRecord = 44017,
  ispCmdCopyAnnotationsRecord = 40156,
  ispCmdCopyContactRecord = 40158,
  ispCmdEditTags = 40122,
  ispCmdShowStoredPreview = 40100,
  ispCmdShowKeywords = 40119,
  ispCmdAddKeywords = 40120,
  ispCmdFindKeywords = 40133,
  ispCmdFindTag = 40138,  // "Find #@@ on Instagram"
  ispCmdExtendedCatalogs = 40139,
  ispCmdFindPeople = 40140,
  ispCmdAddPeople = 40141,
  ispCmdShowPeople = 40142,
  ispCmdEditPresets = 40146,
  ispCmdShowAnnotations = 40154,
  ispCmdPasteAnnotationsRecord = 40157,
  ispCmdFindOnBandcamp = 40159,
  ispCmdFindOnWikipedia = 40160,
  ispCmdFindOnMovieDb = 40161,
  ispCmdFindOnImdb = 40162,
  ispCmdFindAnyAnnotation = 40166,
  ispCmdFindAnnotation = 40173,
  ispCmdPasteXmpRecord = 44018,
  ispCmdFindExifValue = 45165,
  ispCmdFindIptcValue = 45170,
  ispCmdUseAsPreset = 49001,
  ispCmdPresetFirst = 49200,  // + the preset's id
  ispCmdPresetLast = 49999,
};

// The content tools menu of the row (null: a section header, which gives the
// settings submenu alone) in the section, for its view kind and the keyword,
// people and IPTC switches, from the inspector's state; empty when the menu
// resource is missing. The "Settings" item carries icon 889, "Edit Values"
// icon 900.
std::vector<ispMenuEntry> ispContentMenu(uint16_t viewKind, bool list, bool persons, bool iptc, const ispRow* row,
                                         uint32_t sectionId, const ispMenuContext& context);

// The inspector's own entries of the edit-field menu of the row, from the
// top: "Save Changes" and "Discard Changes", the annotation finds, the IPTC/
// XMP tools with the row's finds, the annotation tools, the people and the
// keyword tools (keywords: the keyword rows; iptc: a field of 2000 to 2200),
// then "Settings" (icon 889) and a separator, above which the edit items of
// menu 175 follow.
std::vector<ispMenuEntry> ispEditFieldEntries(const ispRow& row, bool keywords, bool iptc,
                                              const ispMenuContext& context);
// The tag of "Find #@@ on Instagram" from the value edit's text (or its
// selection): blanks removed, then '#' and then '@' stripped at both ends.
std::u16string ispTagText(std::u16string_view text);

// Commands of the settings submenu.
enum : uint32_t {
  ispCmdConfirmMultiItemEdits = 40153,
  ispCmdShowTooltips = 40168,
  ispCmdShowEditTooltips = 40169,
  ispCmdPreserveModificationDate = 40170,
  ispCmdSelectVisibleElements = 40171,
};

// "Select visible elements...", the tooltip switches (options 475 and 476,
// the second grey while the first is off), "Preserve file modification
// date" (477) and "Confirm Multi-Item Edits" (472), checked as the options
// stand.
std::vector<ispMenuEntry> ispSettingsMenu();
// "Set <target> to <source>" for several items: the modification date from
// the creation date, the EXIF recording and modification dates and the XMP
// recording date (40960, 40962 to 40964), then the XMP recording date from
// the EXIF recording date, the modification and the creation date (40956,
// 40958, 40957).
std::vector<ispMenuEntry> ispDateChangeMenu();

// The metadata presets: named sets of IPTC and XMP values that the user
// keeps for reuse. The inspector offers them in its "Metadata Presets"
// submenu and fills its edit fields from one; the presets window creates,
// renames, edits, copies and deletes them.
//
// The store is one FDA for the whole run: entry id = the preset id, type 1
// the name shown, type 5 the file name in the preset folder (absent until
// the preset was saved once), type 9 the preset text. Ids come from a
// counter that is never reset while the program runs, so a reload gives
// every preset a new id and tokens held from before no longer match.
//
// Preset tokens are {55, 0, 0, id, 0}.
//
// Each preset is one file "<name>.xmpPreset" in the preset folder, either
// the local one ("XMPMetaDataPresets/" in the data folder) or the global
// one ("XMPMetaDataPresets/" in the catalog folder's shared folder), chosen
// by option 465 (prfStorePresetsLocally); when the global folder cannot be
// used the run falls back to the local one. A file is UTF-8 without a mark:
//   <?xml version="1.0" encoding="UTF-8"?> CR LF
//   <presetsName>the name, & < > encoded</presetsName> LF
//   <presetsDate>rwTime of the save</presetsDate> LF
//   <program-id>Orvisto 7.8.7.714 (64bit)</program-id> LF
//   the preset text
// The preset text is one element, XMPPreset (as the presets editor writes
// it) or IPTC (the inspector's XMP record), holding one element per field,
// named by the field's column key, values & < > encoded. A reader keeps
// only what follows the header elements as the preset text, so a preset
// saved again holds one declaration and one header; names are decoded once
// (old files without entities read as they always did).
//
// Threads: the user-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "resources/menuTables.h"

struct xppStoreRecord {
  FDA presets;         // id = preset id; types xppName, xppFile, xppText
  uint32_t idCounter;  // the last id handed out
  uint8_t local;       // the storage mode in use: 1 local, 0 global
  uint8_t loaded;      // the start-up load read the folder (never cleared)
};
xppStoreRecord& xppStore();

enum : uint32_t { xppName = 1, xppFile = 5, xppText = 9 };
// Token text fields besides the entry types.
enum : uint32_t {
  xppFieldXmpRecord = 91,   // the XMPPreset element's content as an IPTC element
  xppFieldName = 101,       // the name (as 1)
  xppFieldNameOnly = 102,   // set: the name without touching the file
  xppFieldFileOnly = 103,   // set: the file name without moving the file
  xppFieldFileSize = 114,   // the preset file's size as a size text
  xppFieldFileDate = 118,   // the preset file's last write as a date text
};
// The menu's commands: a preset's item is xppCmdPresetBase + its id.
enum : uint32_t { xppCmdEditPresets = 40146, xppCmdUseAsNew = 49001, xppCmdPresetBase = 49200 };

inline constexpr char16_t xppExtension[] = u".xmpPreset";

// ---- the fields a preset holds --------------------------------------------------------

struct xppFieldDef {
  uint32_t fieldId;
  const char16_t* element;  // the column key
  const char16_t* label;    // null: the editor has no row for it
};
// The presets' fields in the editor's order (the first xppEditorRows rows),
// then those without an editor row.
const std::vector<xppFieldDef>& xppFields();
constexpr size_t xppEditorRows = 18;
// The definition of a field id or element name; null when unknown.
const xppFieldDef* xppFieldById(uint32_t fieldId);

// ---- storage, start-up and reload -----------------------------------------------------

// The preset folder of the mode with a trailing '/' (made when create is
// set); empty (with a log line) when it does not exist and could not be made.
strBlock xppGlbDbInfo(bool local, bool create);
// 0 when the folder of the mode exists or was made; 22101 otherwise (logged).
statusCode xppEnsureStorage(bool local);
// The start-up load (after the keyword list): the mode from option 465,
// falling back to local when the global folder cannot be used; 0 or the
// folder read's status; -1 when no folder could be ensured.
statusCode xppInitPresets();
// Empties the store and reads the folder of the mode from option 465 again
// (falling back as the start does): the read's status. *fellBack tells
// whether the global folder could not be used.
statusCode xppReloadPresets(bool* fellBack = nullptr);
// Adds every "*.xmpPreset" of the folder (names in byte order, "._" names
// and empty or unreadable files skipped): 0, -1 for an empty folder path.
statusCode xppReadFolder(const strBlock& folder);
// The preset text of a file's whole text: what follows the declaration and
// the header elements, with every "xmpCation" (any case) as "xmpCaption".
// *name gets the first presetsName element decoded, empty when there is none.
std::u16string xppPresetTextOfFile(std::u16string_view file, std::u16string* name);
// The file's bytes as xppSp writes them.
std::string xppFileBytes(std::u16string_view name, std::u16string_view presetText, uint32_t date);

// ---- presets ------------------------------------------------------------------------

// The texts of a preset token (fields above; any other id the entry of that
// type); empty for other kinds and missing entries. maxLength limits what is
// taken from the store (0: no limit).
strBlock xppTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength = 0);
// Changes a preset: field 1/101 renames it and its file, 5 moves the file
// only, 102 the name only, 103 the file name only, any other the entry of
// that type (-1 for an empty text). 22003 for a token of another kind.
statusCode xppSetText(const Token& t, uint32_t fieldId, const strBlock& text);
// Moves the preset's file to the name (made a file name with the ending):
// the move's status (0 when nothing moved, 22101 when there is no file);
// *name gets the final name without its ending. 22003 without a name.
statusCode xppRenameFile(const Token& t, strBlock* name);
// The preset's file in the folder of the mode; without a file name one is
// made from the name (numbered when taken) and kept. Empty when the folder
// does not exist or the preset has neither file name nor name.
strBlock xppPresetPath(const Token& t, bool local);
// A new preset in the store, not saved.
Token xppNew(const strBlock& name, const strBlock& presetText);
// "Use as new Metadata Preset": a preset named "New Preset" (9079) of the
// text, saved, added to the presets window and selected: 0.
statusCode xppAdd(const strBlock& presetText);
// Writes the preset's file whole (a new file renamed over the old one): 0;
// without a path, or when the write fails, the path and the error are
// logged with an error sound, and the status is returned.
statusCode xppSp(const Token& t);
// Moves the preset's file to the trash and removes the preset: 0; a file
// already missing counts as deleted; when the trash refuses the file the
// preset stays (logged) and the trash's status is returned. -1 for another kind.
statusCode xppDelete(const Token& t);
// Copies every preset's file between the folders: backup copies the global
// ones into the local folder, publish (backup false) the local ones into
// the global folder; a target in the way is asked about with "File Exists"
// (Apply to All with more than one preset). Cancel ends the run. The number
// of files copied.
uint32_t xppCopyPresets(bool backup);
// The presets' tokens in ascending id order.
std::vector<Token> xppListTokens();
// The number of presets while the store was loaded at start-up, else 0.
uint32_t xppCount();
// Whether the text holds an element the editor has no row for.
bool xppHasHiddenFields(std::u16string_view text);
// Whether files of the four-character kind can carry XMP.
bool xppKindHasXmp(uint32_t kind);
// Empties the store (the window is closed first by its owner).
void xppFreePresets();

// The presets menu: with presets one item per preset (49200 + id, its name)
// and a separator, then "Edit Metadata Presets..." (40146), a separator and
// "Use as new Metadata Preset" (49001).
struct xppMenuItem {
  menuEntryKind kind;
  uint32_t command;
  std::u16string text;
};
std::vector<xppMenuItem> xppPresetsMenu(bool withPresets);

// ---- the presets window, which registers itself ----------------------------------------

struct xppWindowHooks {
  // A preset was added (xppAdd): list it and select it. Default: nothing.
  void (*added)(const Token& t);
  // At exit: close the window, saving a pending edit. Default: nothing.
  void (*close)();
  static constexpr auto members() { return std::tuple{&xppWindowHooks::added, &xppWindowHooks::close}; }
};
const xppWindowHooks& xppWindowUp();
void xppSetWindowHooks(const xppWindowHooks* t);

// Registers kind 55 with the token engine (texts, description, rename) and
// xppKindHasXmp with the write-back.
void xppInstall();

// The entries of a criteria row's lists: the field list (what to test), the
// operators of each field kind (how to test it, which value editor the row
// shows, the unit or list the editor holds and the value class a row read
// into a criterion carries), as data. Texts are string ids of the string
// table; an entry without one carries its own text.
#pragma once
#include <cstdint>
#include <span>

// Separators carry -1 in the field list and, in the operator lists, -1 or
// a code that no operator of the kind uses.
constexpr int64_t findSeparatorData = -1;

struct findFieldEntry {
  uint16_t stringId;  // 0 for a separator "-"
  int16_t kind;       // -1 for a separator
};
std::span<const findFieldEntry> findFieldList();

// The lists an editor holds (filled when the editor is chosen).
enum findEditorList : uint8_t {
  listNone = 0,
  listFlash,        // "did fire", "did not fire"
  listIso,          // ISO speeds
  listSeasons,      // the four seasons, item data 5347 to 5350
  listDayUnits,     // days, weeks, months, years
  listExposure,     // exposure times
  listFocal,        // focal lengths
  listFStops,       // f-stops
  listSizeUnits,    // bytes and the units of 1000 or 1024
  listLabels,       // "n.a." and the 15 label names
  listAnnotations,  // the annotation fields
  listLocations,    // the location sources of operators 41 and 42
  listItemKinds,    // the item kinds, item data the kind ("-" rows -1)
  listRatings,      // the ratings 0 to 5 as stars
};

struct findOperatorEntry {
  int16_t kind;
  int16_t code;
  uint16_t stringId;     // 0: the entry's own text, or a separator
  const char16_t* text;  // its own text; with a string id a pattern "@@" the string goes into
  const char* name;      // the operator's name in query files; null for a separator
  uint8_t formatNumber;  // with a string id holding "%lu": the number put in
  int8_t editor;         // editor class 0 to 11; -1 for a separator
  int16_t valueClass;    // 234 to 241; 0 for a separator
  uint16_t unitId;       // the unit label's string id, 0 none
  const char16_t* unitText;  // a unit label text of its own
  findEditorList list;
};
inline bool findIsSeparator(const findOperatorEntry& e) { return e.editor < 0; }

// Every operator row of every kind, in list order per kind.
std::span<const findOperatorEntry> findOperatorRows();
// The rows of one kind in list order (empty for kinds 3, 12, 24 and unknown ones).
std::span<const findOperatorEntry> findOperatorsOf(int16_t kind);
// The row of a kind and code (a separator's too); null when none.
const findOperatorEntry* findOperatorRow(int16_t kind, int16_t code);

// The Video entry "Has no subtitles" (code 16) is offered only while option
// 89 or option 83 is on.
constexpr int16_t findVideoDebugCode = 16;
// The older EXIF codes a criterion may carry: 100 is "Date is" (13), 5347 to
// 5350 the seasons of "Date is in season" (20).
int16_t findExifCodeOfOlder(int16_t code);

// The inspector's records: the shown sections (ispSection) with their field
// rows (ispRow), the view, edit and control kinds, and the table of the
// fifteen sections. Section builders fill the records through the appenders
// (ispRowAppend.h), the layout gives the rows controls of the control pool
// (ispControls.h), capturing and saving read them back.
//
// A row's windows are control handles of the pool, never widgets: the view
// keeps one widget per handle. A picture row's picture is an opaque handle
// that the view resolves. Texts are kept as UTF-16 strings with CR LF line
// breaks, the form in which they cross to the controls.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/conversion.h"

// A control of the pool (ispControls.h); 0 is none.
using ispHandle = uint32_t;

// The row number of differing values in a multi-item selection.
constexpr int32_t ispNumberVarious = -2;

// View and edit kinds of a row.
enum : uint16_t {
  ispKindText = 1486,         // label and value static
  ispKindTextAlt = 1487,      // shown as 1486 (the appenders' kind flag)
  ispKindPicture = 1488,      // picture over the full width, no label
  ispKindFullText = 1489,     // static text over the full width, no label
  ispKindPlainText = 1490,    // text in the value column without label (group headers)
  ispKindValueOnly = 1491,    // not laid out: the row only carries a value
  ispKindEdit = 1492,         // label and single-line edit
  ispKindMultiEdit = 1493,    // label and multi-line edit, at least 20 high
  ispKindTallEdit = 1494,     // as 1493, at least 64 high
  ispKindNothing = 1495,
  ispKindList = 1496,         // label and drop-down list with images
  ispKindCombo = 1497,        // label and combo box with an edit
  ispKindDate = 1498,         // label, date picker and time picker
  ispKindValueOnly2 = 1499,   // as 1491
  ispKindNothing2 = 1500,
  ispKindPicture2 = 1501,     // picture (only through ispRowControlKind)
  ispKindToolFirst = 3777,    // the header tool buttons keep their kind
  ispKindToolLast = 3781,
};

// Control kinds: what the factory makes.
enum : uint16_t {
  ispCtlHeader = 3764,      // section header button, control id = section id
  ispCtlLabel = 3765,       // label static (running label ids)
  ispCtlValue = 3766,       // value static
  ispCtlPicture = 3767,     // picture static
  ispCtlEdit = 3768,        // single-line edit
  ispCtlLabelEdit = 3769,   // single-line edit as the label of an annotation row
  ispCtlMultiEdit = 3770,   // multi-line edit
  ispCtlList = 3772,        // drop-down list with images
  ispCtlCombo = 3773,       // combo box with an edit
  ispCtlNoControl = 3774,   // rows that carry only a value
  ispCtlDate = 3775,        // date picker with a check box for no date
  ispCtlTime = 3776,        // time picker
  ispCtlCancelEditing = 3778,  // "Cancel Editing", icon 901, tool tip 8782
  ispCtlEditValues = 3780,     // "Edit Values", icon 900, tool tip 8781
  ispCtlPopOut = 3781,         // "PopOut/Dock Inspector", icon 903, tool tip 8784
  ispCtlToolTip = 3782,        // a tool tip (kept apart, only destroyed)
};

// Section ids (the index of a section's expanded flag is id - 65222).
enum : uint32_t {
  ispSecInformation = 65222,
  ispSecDatabase = 65223,
  ispSecId3 = 65224,
  ispSecPreview = 65225,
  ispSecPhoto = 65226,
  ispSecExif = 65227,
  ispSecIptc = 65228,
  ispSecAnnotations = 65229,
  ispSecVideo = 65230,
  ispSecCatalog = 65231,
  ispSecContent = 65232,
  ispSecDocument = 65233,
  ispSecAudio = 65234,
  ispSecAutoTags = 65235,
  ispSecStatistics = 65236,
  ispSecFirst = ispSecInformation,
  ispSecLast = ispSecStatistics,
  ispSectionCount = ispSecLast - ispSecFirst + 1,
  ispCreatorContactGroup = 64223,  // the group of the creator contact fields
};

// Inspector field ids of the editable catalog and item fields.
enum : uint32_t {
  ispFieldName = 64237,
  ispFieldComment = 64238,
  ispFieldTags = 64239,
  ispFieldPersons = 2135,   // the IPTC/XMP people
  ispFieldKeywords = 2139,  // the IPTC/XMP keywords
  ispFieldXmpDate = 2117,   // the XMP recording date
  ispFieldColorLabel = 64240,
  ispFieldSerial = 64242,
  ispFieldLocation = 64243,
  ispFieldMediumKind = 64244,
  ispFieldFileSystem = 64245,
  ispFieldYear = 64246,
  ispFieldGenre = 64247,
  ispFieldUser1 = 64248,  // to 64252, the five user fields
  ispFieldUser5 = 64252,
  ispFieldIptcFirst = 2000,
  ispFieldIptcLast = 2200,
  ispFieldRating = 2127,
  ispFieldAnnotationFirst = 63000,  // an annotation row: 63000 + its place in the field list
  ispFieldAnnotationLast = 64000,
};

// Label string ids with a meaning of their own.
enum : uint32_t {
  ispLabelUserFirst = 8487,  // 8487 to 8491: the user field names of option 353
  ispLabelUserLast = 8491,
  ispLabelAnnotationFirst = 63000,  // 63000 to 64000: an annotation row
  ispLabelAnnotationLast = 64000,
};

// What an editable control held when its row lost it to a fold: put back
// when the section unfolds, read by the save while the section is folded.
struct ispPending {
  std::u16string text;       // edits (CR LF line breaks)
  std::u16string labelText;  // the label edit of an annotation row
  int32_t selectedData = 0;  // lists: the selected entry's data
  int32_t selectedIndex = -1;
  bool hasDate = false;      // date rows: the date picker and the time picker
  dateRecord date{};
  bool timeEnabled = false;
  dateRecord time{};
};

struct ispRow {
  uint16_t viewKind = 0;    // how the row shows while editing is not active
  uint16_t editKind = 0;    // how it shows while editing is active; 0: as the view kind
  uint32_t fieldId = 0;     // inspector field id, annotation row id, or the database field shown
  uint16_t labelId = 0;     // string id of the label (see ispLabel* above); 0: the label " "
  std::u16string valueText;  // the shown text (for an annotation row "name=value")
  ispHandle labelWindow = 0;   // the label static, or the label edit of an annotation row
  ispHandle valueWindow = 0;   // the value static, edit, combo box or date picker
  uint64_t picture = 0;        // a picture row's picture (opaque to the model)
  ispHandle secondWindow = 0;  // time picker, picture static or full-width static
  int32_t height = 0;          // a picture row's height
  uint16_t spacing = 0;        // 1: 4 pixels above; 2: 4 below; 3: both
  int32_t number = 0;          // rating, label, kinds, the rwTime of a date row; -2 various
  uint8_t editingOnly = 0;     // view kind 1490: laid out only while editing is on
  std::optional<ispPending> pending;  // content kept over a fold
};

struct ispSection {
  uint32_t id = 0;
  uint16_t titleId = 0;
  int32_t contentHeight = 0;  // the laid-out rows' height, 0 folded
  int32_t contentTop = 0;     // header top + 22
  uint8_t expanded = 1;
  uint8_t editingOnly = 0;
  uint8_t toolButtonsPlaced = 0;
  ispHandle headerWindow = 0;
  std::vector<ispRow> rows;
};

// The title string id of a section id; 0 for an id that is no section.
uint16_t ispSectionTitleId(uint32_t sectionId);

// The control kind the factory makes for a view or edit kind (0: none).
uint16_t ispControlKindOfViewKind(uint16_t kind);

// Row classes.
inline bool ispIsAnnotationRow(const ispRow& r) {
  return r.labelId >= ispLabelAnnotationFirst && r.labelId <= ispLabelAnnotationLast;
}
inline bool ispIsIptcField(uint32_t fieldId) { return fieldId >= ispFieldIptcFirst && fieldId <= ispFieldIptcLast; }
inline bool ispIsEditKind(uint16_t k) { return k >= ispKindEdit && k <= ispKindTallEdit; }

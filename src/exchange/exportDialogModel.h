// What the Export dialog (dialog 152, "Export Catalog(s)") shows, without
// widgets: its control ids, its lists with the value each entry stands for,
// which controls a format shows and enables (expDlgLayout, expFillLevels),
// the record a change of the format or of the picture switches lays out,
// and the record OK stores. The dialog of the exchange folder's widget
// library applies these to its controls; tests read them directly.
#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "exchange/exportSettings.h"
#include "resources/commandIds.h"

// The controls of dialog 152 (also their object names in the dialog).
enum : uint32_t {
  expCtlOk = 1,
  expCtlCancel = 2,
  expCtlIntro = 1014,
  expCtlFormat = 1120,
  expCtlLevels = 1121,
  expCtlDateFormat = 1122,
  expCtlColumnHeaders = 1123,
  expCtlCatalogInfo = 1201,
  expCtlLabelColors = 1334,
  expCtlThumbnails = 1338,
  expCtlColumns = 1341,
  expCtlThumbnailSize = 1343,
  expCtlLinkedImages = 1344,
  expCtlImageSize = 1347,
  expCtlBarcodes = 1398,
  expCtlFolderInfo = 1402,
  expCtlFontSize = 1437,
  expCtlFieldButton = 1229,
  expCtlFieldsLabel = 2034,
  // The labels of the lists.
  expCtlLevelsLabel = 1336,
  expCtlColumnsLabel = 1340,
  expCtlThumbnailSizeLabel = 1342,
  expCtlImageSizeLabel = 1346,
  expCtlFontSizeLabel = 1436,
  // The field boxes that are not plain switches of their own.
  expCtlName = 1124,
  expCtlSize = 1131,
  expCtlSizeExact = 1141,
  expCtlPath = 1125,
  expCtlPathFull = 1142,
};

// The commands of the field menu: dspCmdEditSelectAll and
// dspCmdEditSelectNone (resources/commandIds.h).

// The 21 field boxes in the order Select All and Select None go through
// them: control id, English text, offset of the switch in exportSettings.
struct expFieldBox {
  uint32_t id;
  const char16_t* text;
  uint32_t offset;
};
std::span<const expFieldBox> expFieldBoxes();

// One entry of a list: the text (from the string table when stringId is
// not 0) and the value it stands for.
struct expListEntry {
  std::u16string text;
  int32_t value;
};
// The format list (7342, 7343, 7344, 7346, 7347, 7345).
std::vector<expListEntry> expFormatEntries();
// The date formats, each showing the time given (rwTime, local): the
// locale's short date and time followed by " (default local date format)"
// for -1, then 2893 to 2896.
std::vector<expListEntry> expDateEntries(uint32_t now);
// Columns 1 to 12; thumbnail sizes; image sizes ("Original" 0 last); font
// sizes.
std::vector<expListEntry> expColumnEntries();
std::vector<expListEntry> expThumbnailSizeEntries();
std::vector<expListEntry> expImageSizeEntries();
std::vector<expListEntry> expFontSizeEntries();
// The index of the entry of the value; -1 when no entry has it.
int32_t expListIndex(const std::vector<expListEntry>& entries, int32_t value);

// The levels list of the record's format and the index of its levels (the
// first entry when the list does not offer them).
std::vector<expListEntry> expFillLevels(const exportSettings& s, int32_t* selected);

// A control's state after the layout: each of shown, enabled and checked is
// -1 (left as it is), 0 or 1.
struct expCtlState {
  int8_t shown = -1;
  int8_t enabled = -1;
  int8_t checked = -1;
};
struct expDlgLayoutState {
  std::map<uint32_t, expCtlState> controls;  // by control id; a control not named keeps its state
  std::vector<expListEntry> levels;          // the refilled levels list
  int32_t levelIndex = -1;
  bool okEnabled = false;
};
// The layout of the record's format (7342 to 7347; any other code leaves
// every control as it is): what is shown, enabled and checked, the levels
// list, and whether OK is enabled (a record expSettingsValid accepts, with
// a format other than 0 and -1).
expDlgLayoutState expDlgLayout(const exportSettings& s);

// The record the layout runs with after a change of the format list or of
// the picture switches: the controls' format (and its chooser kind),
// thumbnails, linked images, levels, date format, "Size", "exact (bytes)",
// "Path" and "fully qualified"; every other field 0.
exportSettings expDlgTempRecord(int32_t format, bool thumbnails, bool linkedImages, int32_t levels, int32_t dateFormat,
                                bool size, bool sizeExact, bool path, bool pathFull);

// The value of a list without a selection.
constexpr int32_t expNoSelection = INT32_MIN;
// The controls' values as OK reads them (the font size as typed).
struct expDlgValues {
  int32_t format = expNoSelection, levels = expNoSelection, dateFormat = expNoSelection;
  int32_t columns = expNoSelection, thumbnailSize = expNoSelection, imageSize = expNoSelection;
  std::u16string fontSize;
  bool columnHeaders = false, catalogInfo = false, barcodes = false, folderInfo = false;
  bool labelColors = false, thumbnails = false, linkedImages = false;
  std::map<uint32_t, bool> fields;  // by field box id
};
// The record OK stores: a copy of the stored one with every field read from
// the controls (linked images only with thumbnails; 256 and 1600 for a size
// list without a selection when its switch is on; a font size that is not a
// number, 0 or -1 becomes 12; another list without a selection keeps the
// stored value).
exportSettings expDlgRecordOf(const exportSettings& stored, const expDlgValues& v);

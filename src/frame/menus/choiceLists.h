// The choice lists: the program's lists of values of one kind (colour
// labels, audio genres, item kinds, ratings, resolution classes, size and
// time units, photo values, seasons, drives, medium and file-system kinds,
// catalog folders) as rows of text and item data with the row selected by
// default, and the four conversions between a byte or day count and a
// number with its unit. Nothing here touches a widget: dspFillChoiceCombo
// (frame/menus/columnEditMenus.h) puts a list into a combo box, and the
// callers read a chosen row by its index, its item data or its text, as each
// list states. A combo filler of the design is the adapter over its list:
// the label combo is dspFillChoiceCombo(c, dspLabelChoices(...), reset), the
// genre combo dspFillChoiceCombo(c, dspGenreChoices(...)), and so on.
//
// Rows keep the design's indexes and item data: a "-" row is an ordinary
// row. A list that may stand for several objects with different values ends,
// when asked, with the various row "<various>" (item data -2 where the list
// carries data). A string the table does not hold gives an empty text: the
// label lists keep such a row, the genre, medium-kind and file-system lists
// leave it out.
//
// UI thread only (the lists read the options, the string table, the drive
// list and the catalog-folder list).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct dspChoiceRow {
  std::u16string text;
  int64_t data = 0;
  bool hasData = false;  // false: the row carries no item data
};

struct dspChoiceList {
  std::vector<dspChoiceRow> rows;
  int32_t selected = -1;  // -1: no row selected
};

// The item data of the various row.
constexpr int64_t dspVariousData = -2;

// "<" string 8730 ">".
std::u16string dspVariousText();

// The labels: with none "n.a." first (index n is label n), else index n is
// label n + 1; each name after "with label: " with prefix. The given index
// is selected; the various row follows with various or a selection of -2 or
// 16 and is then selected. No item data.
dspChoiceList dspLabelChoices(bool prefix, int32_t selection, bool various, bool none);
// The 126 genre names (string 18289 + n is genre n), in id order or, sorted,
// by the locale collator with case; the row equal to current ignoring case
// is selected, none when there is no such row. No item data. The fourth
// argument of the design is not used.
dspChoiceList dspGenreChoices(std::u16string_view current, bool sorted, uint32_t unused = 0);
// Eighteen item kinds, item data the row ("-" rows -1); row 0 selected.
dspChoiceList dspItemKindChoices();
// The ratings 0 to 5 as stars, item data the rating; the selection taken as
// a 16-bit value; the various row (-2) with various or a selection of -2.
dspChoiceList dspRatingChoices(int32_t selection, bool various);
// Seventeen resolution classes, item data base + position; position 0 selected.
dspChoiceList dspResolutionChoices(uint16_t base);
// "bytes" and the four byte units (the index is the divisor's power).
dspChoiceList dspSizeUnitChoices();
dspChoiceList dspIsoChoices();          // 25 to 25600, item data the speed; 50 selected
dspChoiceList dspFlashChoices();        // "did fire" 8406, "did not fire" 8407
dspChoiceList dspExposureChoices();     // shutter speeds, item data 0; "1/125" selected
dspChoiceList dspApertureChoices();     // f-numbers, item data 0; "2.8" selected
dspChoiceList dspFocalLengthChoices();  // focal lengths, item data 0; "35" selected
dspChoiceList dspTimeUnitChoices();     // days, weeks, months, years: item data 0 to 3
dspChoiceList dspSeasonChoices();       // the four seasons, item data 5347 to 5350
// The season's name (0 winter to 3 autumn), a blank and "(NH)".
std::u16string dspSeasonText(uint32_t season);
// The medium kinds (strings 16 to 46 but "Audio-CD"), item data the kind;
// each after "folder on " with folderPrefix. The kind of the selection is
// selected, else the first row; the various row (-2) with various or a
// selection of -1 or -2, and then selected.
dspChoiceList dspMediaKindChoices(bool folderPrefix, int32_t selection, bool various);
// The file-system kinds 0 to 15, item data the code; selection as above.
dspChoiceList dspFsKindChoices(int32_t selection, bool various);
// "Library" (item data 0), then every catalog folder in tree order, two
// blanks per level (two for a folder in the root), item data its id; the
// folder of the id is selected, else the first row.
dspChoiceList dspCatFolderChoices(uint32_t folderId);
// The drives of the drive list: "<letter>:  <share or volume name>, <medium
// kind>", the letter that of the drive's position (A for 0), item data the
// position, which callers read rather than the letter. removableOnly keeps
// the drives with a removable medium, driveA adds the floppy drives. Row 0
// is selected; without removableOnly and with preselect the first drive with
// a removable medium is. Nothing when the drive list cannot be made.
std::optional<dspChoiceList> dspDriveChoices(bool removableOnly, bool driveA, bool preselect);
// The letters of a drive position: "A" for 0 ... "Z" for 25, then "AA", "AB" ...
std::u16string dspDriveLetter(uint32_t position);

// ---- a count as number and unit ----------------------------------------------------------

struct dspNumberUnit {
  std::u16string number;  // plain decimal digits
  int32_t unit = 0;       // the unit index of the unit list
};

// The byte count in the largest unit (up to TB) it is an exact multiple of.
dspNumberUnit dspSizeToNumber(uint64_t bytes);
// The byte count of a number (the field's first 29 characters) in the unit
// (index 0 or -1: bytes); 0 for an empty field; -1 for a field that does not
// read as a number, and for a count that does not fit 63 bits.
int64_t dspSizeFromNumber(std::u16string_view number, int32_t unit);
// Days in years, months or weeks when an exact multiple (in that order).
dspNumberUnit dspDaysToNumber(uint64_t days);
// The day count of a number in the unit (1 weeks, 2 months, 3 years, else
// days); -1 for an empty or unreadable field or a count that does not fit.
int64_t dspDaysFromNumber(std::u16string_view number, int32_t unit);

// The choice lists as rows, and the byte and day counts as number and unit.
#include "frame/menus/choiceLists.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/stringSearch.h"
#include "core/token.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"

namespace {

// String ids. Some are the first of a run that the code reaches by adding an index: the seasons
// are 9276 to 9279, the time units 9281 to 9284 and the genres 18289 to 18414, so those strings
// must stay consecutive in the table.
enum : uint16_t {
  sLibrary = 2,
  sLabelPrefix = 8328,
  sFolderOn = 8350,
  sVarious = 8730,
  sMPOrMore = 9232,
  sSmall = 9229,
  sMedium = 9230,
  sLarge = 9231,
  sDidFire = 8406,
  sDidNotFire = 8407,
  sWinter = 9276,
  sNorthern = 9280,
  sDays = 9281,
  sGenreFirst = 18289,
  sMediumKindFirst = 16,
  sMediumKindLast = 46,
  sAudioCd = 21,
};
constexpr uint32_t kGenreCount = 126;
constexpr uint32_t kLabelCount = 15;
constexpr uint32_t kSeasonDataFirst = 5347;
constexpr uint32_t kFileSystemCodes = 16;
// The characters of a number field that are read.
constexpr size_t kNumberCharsRead = 29;

std::u16string res(uint16_t id) { return std::u16string(resStringText(id)); }

// Takes the string and frees it.
std::u16string take(strBlock s) {
  // The text is copied before the block is freed, since the view points into the block. The caller
  // gives up the block and must not use or free it afterwards.
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// The two overloads differ in hasData: without a third argument the row carries no item data,
// while an explicit 0 is real item data.
void add(dspChoiceList& l, std::u16string text) { l.rows.push_back({std::move(text), 0, false}); }
void add(dspChoiceList& l, std::u16string text, int64_t data) { l.rows.push_back({std::move(text), data, true}); }

std::u16string decimal(uint64_t v) {
  std::u16string s;
  // The loop runs once even for 0, which therefore gives "0" and not an empty text. Each digit
  // goes in front: 120 builds "0", "20", "120".
  do {
    s.insert(s.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v);
  return s;
}

// Plain rows from texts, item data 0 on each, the row at selected chosen.
template <size_t N>
dspChoiceList zeroDataRows(const std::array<const char16_t*, N>& texts, int32_t selected) {
  dspChoiceList l;
  for (const char16_t* t : texts) add(l, t, 0);
  l.selected = selected;
  return l;
}

// The medium-kind and file-system lists end alike: the row of the code, else
// the first; the various row for -1 and -2 too.
void selectCode(dspChoiceList& l, int32_t selection, bool various) {
  // Call this once all ordinary rows are in, because a row added later is not searched. A code
  // without a row falls back to row 0. A selection of -1 or -2 adds the various row even when the
  // caller did not ask for it.
  l.selected = l.rows.empty() ? -1 : 0;
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (l.rows[i].data == selection) {
      l.selected = int32_t(i);
      break;
    }
  if (various || selection == -1 || selection == -2) {
    add(l, dspVariousText(), dspVariousData);
    if (selection == -1 || selection == -2) l.selected = int32_t(l.rows.size() - 1);
  }
}

// A leading unsigned decimal number of the field (its first 29 characters,
// leading blanks skipped), up to 64 bits: false when the digits do not fit;
// *rest tells whether characters follow the digits.
bool leadingNumber(std::u16string_view field, uint64_t* value, bool* rest) {
  // The cut comes before the blanks are skipped, so leading blanks use up part of the 29
  // characters, and anything behind the cut does not count as rest.
  field = field.substr(0, std::min(field.size(), kNumberCharsRead));
  size_t i = 0;
  while (i < field.size() && (field[i] == u' ' || field[i] == u'\t')) ++i;
  uint64_t v = 0;
  for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i) {
    const uint64_t d = uint64_t(field[i] - u'0');
    // Tests before multiplying, so v never wraps. With v = 1844674407370955161 a next digit 5 just
    // reaches the 64-bit maximum and passes; a 6 is refused. On false neither output is written.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  *rest = i < field.size();
  // True does not mean that digits were found: "abc" gives 0 with rest set, an empty field 0
  // without rest, and "12 MB" gives 12 with rest set. The callers tell these cases apart.
  return true;
}

// The number times the factor, -1 when it does not fit a signed 64-bit value.
int64_t scaled(uint64_t v, uint64_t factor) {
  // Dividing the limit instead of multiplying first keeps the check itself from overflowing; the
  // test of factor avoids a division by zero.
  if (factor && v > uint64_t(INT64_MAX) / factor) return -1;
  return int64_t(v * factor);
}

}  // namespace

std::u16string dspVariousText() { return u"<" + res(sVarious) + u">"; }

dspChoiceList dspLabelChoices(bool prefix, int32_t selection, bool various, bool none) {
  dspChoiceList l;
  if (none) add(l, res(strIdNotAvailable));
  const std::u16string before = prefix ? res(sLabelPrefix) : std::u16string();
  for (uint32_t n = 1; n <= kLabelCount; ++n) add(l, before + take(optGetLabelName(n)));
  // The range is checked before the various row is added, so a plain index can't land on that row.
  // Index 15 is label 15 when the "n.a." row is present, but without it the rows end at 14 and
  // nothing is selected.
  l.selected = selection >= 0 && size_t(selection) < l.rows.size() ? selection : -1;
  const bool isVarious = selection == -2 || selection == 16;
  if (various || isVarious) {
    add(l, dspVariousText());
    if (isVarious) l.selected = int32_t(l.rows.size() - 1);
  }
  return l;
}

dspChoiceList dspGenreChoices(std::u16string_view current, bool sorted, uint32_t) {
  std::vector<std::u16string> names;
  names.reserve(kGenreCount);
  for (uint32_t n = 0; n < kGenreCount; ++n) {
    std::u16string name = res(uint16_t(sGenreFirst + n));
    // A left-out name moves the later ones up, so a row's index equals its genre number only in
    // the unsorted list and only while no earlier name is missing.
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (sorted) {
    std::vector<strBlock> keys;
    keys.reserve(names.size());
    for (const std::u16string& s : names) keys.push_back(strFromView(s));
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes rather than the names, so that keys[i] keeps belonging to names[i]. The stable
    // sort leaves names that compare equal in id order. The keys may be freed only after the sort,
    // as the comparison reads them.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return strCompare(keys[a], keys[b], 1) < 0; });
    std::vector<std::u16string> byName;
    byName.reserve(names.size());
    for (size_t i : order) byName.push_back(names[i]);
    for (strBlock& k : keys) memFreeDA(&k);
    names = std::move(byName);
  }
  dspChoiceList l;
  for (std::u16string& s : names) add(l, std::move(s));
  if (!current.empty()) {
    strBlock want = strFromView(current);
    for (size_t i = 0; i < l.rows.size() && l.selected < 0; ++i) {
      strBlock row = strFromView(l.rows[i].text);
      // The cheap length test comes first, so a match needs the same number of UTF-16 units. The
      // first match ends the loop through its condition, not through a break, so that row's block
      // is still freed below.
      if (l.rows[i].text.size() == current.size() && strCompare(row, want, 0) == 0) l.selected = int32_t(i);
      memFreeDA(&row);
    }
    memFreeDA(&want);
  }
  return l;
}

dspChoiceList dspItemKindChoices() {
  // String ids by row; 0 is a "-" row.
  constexpr uint16_t kRows[] = {8514, 8515, 8516, 8517, 8518, 8519, 8520, 0,    8509,
                                8510, 8512, 8523, 8513, 0,    8508, 8521, 8522, 8511};
  dspChoiceList l;
  // Item data is the position in the table, and the "-" rows at 7 and 13 use up a number too: the
  // row after the first one has data 8. Inserting an entry shifts the data of all that follow.
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i])
      add(l, res(kRows[i]), int64_t(i));
    else
      add(l, u"-", -1);
  }
  l.selected = 0;
  return l;
}

dspChoiceList dspRatingChoices(int32_t selection, bool various) {
  dspChoiceList l;
  for (int16_t n = 0; n <= 5; ++n) add(l, take(strFromRating(n, true, false)), n);
  // Only the low 16 bits count: 65534 becomes -2 and selects the various row, 65541 becomes 5.
  const int16_t shortSelection = int16_t(selection);
  l.selected = shortSelection >= 0 && shortSelection <= 5 ? shortSelection : -1;
  if (various || shortSelection == -2) {
    add(l, dspVariousText(), dspVariousData);
    if (shortSelection == -2) l.selected = int32_t(l.rows.size() - 1);
  }
  return l;
}

dspChoiceList dspResolutionChoices(uint16_t base) {
  constexpr uint32_t kMegapixels[] = {2, 4, 6, 8, 10, 12, 15, 20, 32};
  dspChoiceList l;
  // The counter runs on through all rows, the "-" row included. With base 100 the megapixel rows
  // get 100 to 108, "-" 109, the three small sizes 110 to 112 and the last four 113 to 116.
  int64_t data = base;
  const std::u16string pattern = res(sMPOrMore);
  for (uint32_t mp : kMegapixels) {
    std::u16string t = pattern;
    // A pattern without the placeholder is shown as it is, so a changed string costs the number
    // but not the row.
    if (const size_t at = t.find(u"%lu"); at != std::u16string::npos) t.replace(at, 3, decimal(mp));
    add(l, std::move(t), data++);
  }
  add(l, u"-", data++);
  add(l, res(sSmall) + u" (320x240)", data++);
  add(l, res(sMedium) + u" (640x480)", data++);
  add(l, res(sLarge) + u" (768x576)", data++);
  for (const char16_t* t : {u"HD (1280x720, 720p)", u"Full HD (1920x1080, 1080p)",
                            u"Ultra HD (3840x2160, 2160p UHD 4K)", u"8K UHD (7680x4320)"})
    add(l, t, data++);
  l.selected = 0;
  return l;
}

dspChoiceList dspSizeUnitChoices() {
  dspChoiceList l;
  add(l, u"bytes");
  // Row index and power of the divisor must agree, because dspSizeToNumber and dspSizeFromNumber
  // use the same number as their unit.
  for (uint32_t power = 1; power <= 4; ++power) {
    const char* name = cnvByteUnitName(power);
    add(l, std::u16string(name, name + std::char_traits<char>::length(name)));
  }
  l.selected = 0;
  return l;
}

dspChoiceList dspIsoChoices() {
  dspChoiceList l;
  for (uint32_t iso : {25u, 50u, 100u, 200u, 400u, 800u, 1600u, 3200u, 6400u, 12800u, 25600u})
    add(l, decimal(iso), iso);
  l.selected = 1;
  return l;
}

dspChoiceList dspFlashChoices() {
  dspChoiceList l;
  add(l, res(sDidFire), sDidFire);
  add(l, res(sDidNotFire), sDidNotFire);
  l.selected = 0;
  return l;
}

dspChoiceList dspExposureChoices() {
  // All rows carry the data 0, so only index or text tells them apart. The 12 below is the
  // zero-based place of "1/125" and must move when a speed is inserted before it; the two lists
  // that follow work the same way.
  return zeroDataRows(std::array{u"2",      u"1",      u"1/2",    u"1/4",    u"1/8",    u"1/10",   u"1/15",
                                 u"1/30",   u"1/45",   u"1/60",   u"1/80",   u"1/100",  u"1/125",  u"1/180",
                                 u"1/200",  u"1/250",  u"1/300",  u"1/350",  u"1/400",  u"1/500",  u"1/640",
                                 u"1/750",  u"1/800",  u"1/1000", u"1/1200", u"1/1250", u"1/1500", u"1/1600",
                                 u"1/1750", u"1/2000", u"1/3000", u"1/4000", u"1/8000"},
                      12);
}

dspChoiceList dspApertureChoices() {
  return zeroDataRows(std::array{u"1.0", u"1.2", u"1.4", u"1.7", u"2",   u"2.4", u"2.8", u"3.5",
                                 u"4",   u"4.5", u"5",   u"5.6", u"6.3", u"6.7", u"7.1", u"8",
                                 u"9",   u"11",  u"13",  u"15",  u"22",  u"27",  u"32"},
                      6);
}

dspChoiceList dspFocalLengthChoices() {
  return zeroDataRows(std::array{u"8",   u"10",  u"12",  u"17",  u"24",  u"28",  u"35",
                                 u"50",  u"70",  u"85",  u"100", u"115", u"135", u"200",
                                 u"300", u"400", u"600", u"800", u"1000", u"1200", u"1600"},
                      6);
}

dspChoiceList dspTimeUnitChoices() {
  dspChoiceList l;
  // The item data is the unit number that dspDaysToNumber returns and dspDaysFromNumber takes.
  for (uint16_t i = 0; i < 4; ++i) add(l, res(uint16_t(sDays + i)), i);
  l.selected = 0;
  return l;
}

std::u16string dspSeasonText(uint32_t season) {
  // A season above 3 is held at the last one; 4 would otherwise reach string 9280, which is the
  // hemisphere text.
  return res(uint16_t(sWinter + std::min<uint32_t>(season, 3))) + u" " + res(sNorthern);
}

dspChoiceList dspSeasonChoices() {
  dspChoiceList l;
  for (uint32_t s = 0; s < 4; ++s) add(l, dspSeasonText(s), kSeasonDataFirst + s);
  l.selected = 0;
  return l;
}

dspChoiceList dspMediaKindChoices(bool folderPrefix, int32_t selection, bool various) {
  dspChoiceList l;
  const std::u16string before = folderPrefix ? res(sFolderOn) : std::u16string();
  for (uint16_t id = sMediumKindFirst; id <= sMediumKindLast; ++id) {
    // The skipped id leaves a gap in the item data: 4 is followed by 6, so from there on index and
    // data differ. A selection of 5 finds no row and falls back to the first.
    if (id == sAudioCd) continue;
    std::u16string name = res(id);
    if (!name.empty()) add(l, before + name, id - sMediumKindFirst);
  }
  selectCode(l, selection, various);
  return l;
}

dspChoiceList dspFsKindChoices(int32_t selection, bool various) {
  dspChoiceList l;
  for (uint32_t code = 0; code < kFileSystemCodes; ++code) {
    std::u16string name = take(strFileSystemName(code, false));
    if (!name.empty()) add(l, std::move(name), code);
  }
  selectCode(l, selection, various);
  return l;
}

dspChoiceList dspCatFolderChoices(uint32_t folderId) {
  dspChoiceList l;
  add(l, res(sLibrary), 0);
  DA tokens{};
  dbListCatFldTokens(&tokens, true);
  const uint64_t n = tokens.data ? memCountDA(&tokens) : 0;
  // Entry 0 of the token list gets no row of its own; the "Library" row added above stands at the
  // top instead.
  for (uint64_t i = 1; i < n; ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&tokens, i));
    // A token with id2 0 is indented by two blanks, one with id2 2 by six.
    const std::u16string indent(size_t(2) * (size_t(t.id2) + 1), u' ');
    add(l, indent + take(dbTokenText(t, 1, 0, 0)), t.id1);
  }
  memFreeDA(&tokens);
  l.selected = 0;
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (l.rows[i].data == int64_t(folderId)) {
      l.selected = int32_t(i);
      break;
    }
  return l;
}

std::u16string dspDriveLetter(uint32_t position) {
  std::u16string s;
  // Counts from 1, as these letters have no zero digit: 25 becomes 26 and gives "Z", 26 becomes 27
  // and gives "AA", 701 gives "ZZ". The 64-bit type keeps the largest position from wrapping to 0,
  // which would give an empty text.
  uint64_t p = uint64_t(position) + 1;
  while (p) {
    s.insert(s.begin(), char16_t(u'A' + (p - 1) % 26));
    p = (p - 1) / 26;
  }
  return s;
}

std::optional<dspChoiceList> dspDriveChoices(bool removableOnly, bool driveA, bool preselect) {
  DA list{};
  drveListDrives(&list, false, nullptr, driveA, false);
  // A missing list is reported as no result, whereas a list in which no drive qualifies comes back
  // without rows and with selected -1.
  if (!list.data) return std::nullopt;
  dspChoiceList l;
  int32_t firstRemovable = -1;
  const uint64_t n = memCountDA(&list);
  for (uint64_t i = 0; i < n; ++i) {
    const drvInfo& d = *static_cast<const drvInfo*>(memAtDA(&list, i));
    // A skipped drive still counts in i. If only the third of three drives is removable, the
    // single row shows "C:" with item data 2 at row index 0.
    if (removableOnly && !d.removable) continue;
    // The letter (the drive's position), where it is mounted (or its device
    // node), its label or share, and its kind.
    std::u16string text = dspDriveLetter(uint32_t(i)) + u":  " + take(drveRootOf(d));
    const std::u16string_view name = d.uncPath[0] ? d.uncPath : d.volumeName;
    if (!name.empty()) text += u" (" + std::u16string(name) + u")";
    text += u", " + take(strFromMediaKind(d.mediaKind));
    // This holds a row index, not a drive position, because it becomes the selected row.
    if (d.removable && firstRemovable < 0) firstRemovable = int32_t(l.rows.size());
    add(l, std::move(text), int64_t(i));
  }
  memFreeDA(&list);
  l.selected = l.rows.empty() ? -1 : 0;
  if (!removableOnly && preselect && firstRemovable >= 0) l.selected = firstRemovable;
  return l;
}

// ---- a count as number and unit ----------------------------------------------------------

dspNumberUnit dspSizeToNumber(uint64_t bytes) {
  const uint64_t divisor = cnvByteDivisor();
  dspNumberUnit r;
  // Zero divides evenly without end, so the first test keeps it at "0" with unit 0. The limit on
  // the unit stops at the last name of the unit list, and larger counts just get a larger number.
  while (bytes && bytes % divisor == 0 && r.unit < 4) {
    bytes /= divisor;
    ++r.unit;
  }
  r.number = decimal(bytes);
  return r;
}

int64_t dspSizeFromNumber(std::u16string_view number, int32_t unit) {
  uint64_t v = 0;
  bool rest = false;
  if (!leadingNumber(number, &v, &rest)) return -1;
  // An empty field and "0" both give 0, while "abc" gives -1. After a nonzero number trailing text
  // is ignored, so "12 MB" counts as 12 in the chosen unit.
  if (v == 0) return rest ? -1 : 0;
  if (unit < 1 || unit > 4) return scaled(v, 1);
  const uint64_t divisor = cnvByteDivisor();
  uint64_t factor = 1;
  for (int32_t i = 0; i < unit; ++i) factor *= divisor;
  return scaled(v, factor);
}

dspNumberUnit dspDaysToNumber(uint64_t days) {
  dspNumberUnit r;
  // The order decides when several units fit: 2190 days are 6 years and not 73 months, 210 days
  // are 7 months and not 30 weeks. The tests for nonzero keep 0 as "0" days.
  if (days && days % 365 == 0) {
    r = {decimal(days / 365), 3};
  } else if (days && days % 30 == 0) {
    r = {decimal(days / 30), 2};
  } else if (days && days % 7 == 0) {
    r = {decimal(days / 7), 1};
  } else {
    r = {decimal(days), 0};
  }
  return r;
}

int64_t dspDaysFromNumber(std::u16string_view number, int32_t unit) {
  // Unlike in dspSizeFromNumber, an empty field is -1 here, so a caller can tell it from a typed
  // "0".
  if (number.empty()) return -1;
  uint64_t v = 0;
  bool rest = false;
  if (!leadingNumber(number, &v, &rest)) return -1;
  if (v == 0 && rest) return -1;
  // Uses the same 7, 30 and 365 as dspDaysToNumber, so a day count survives the round trip
  // although the unit may change: 73 months become 2190 days, which read back as 6 years.
  const uint64_t factor = unit == 1 ? 7 : unit == 2 ? 30 : unit == 3 ? 365 : 1;
  return scaled(v, factor);
}

// What the Export dialog shows.
#include "exchange/exportDialogModel.h"

#include <cstddef>
#include <string>

#include "core/conversion.h"
#include "core/stringEngine.h"

namespace {

// Order matters: "Size" comes before "exact (bytes)" and "Path" before "fully qualified", the
// boxes that depend on them. expDlgRecordOf writes one byte at each offset, so an entry must name
// a one-byte switch.
constexpr expFieldBox kFieldBoxes[] = {
    {1124, u"Name", offsetof(exportSettings, includeName)},
    {1132, u"Catalog Name", offsetof(exportSettings, includeCatalogName)},
    {1126, u"Filetype", offsetof(exportSettings, includeFiletype)},
    {1127, u"Created", offsetof(exportSettings, includeCreated)},
    {1128, u"Label", offsetof(exportSettings, includeLabel)},
    {1129, u"Comment", offsetof(exportSettings, includeComment)},
    {1143, u"Content", offsetof(exportSettings, includeContent)},
    {1131, u"Size", offsetof(exportSettings, includeSize)},
    {1141, u"exact (bytes)", offsetof(exportSettings, sizeExact)},
    {1125, u"Path", offsetof(exportSettings, includePath)},
    {1142, u"fully qualified", offsetof(exportSettings, pathFullyQualified)},
    {1133, u"Creator", offsetof(exportSettings, includeCreator)},
    {1134, u"Modified", offsetof(exportSettings, includeModified)},
    {1135, u"Kind", offsetof(exportSettings, includeKind)},
    {1136, u"Version", offsetof(exportSettings, includeVersion)},
    {1404, u"Tags", offsetof(exportSettings, includeTags)},
    {1140, u"Rating", offsetof(exportSettings, includeRating)},
    {1130, u"Media Info", offsetof(exportSettings, includeMediaInfo)},
    {1138, u"EXIF Info", offsetof(exportSettings, includeExif)},
    {1137, u"MP3 Tags", offsetof(exportSettings, includeMp3Tags)},
    {1139, u"IPTC Info", offsetof(exportSettings, includeIptc)},
};

// Field boxes of the HTML layouts: enabled in all three, in the report
// list only, never.
constexpr uint32_t kHtmlEnabled[] = {1124, 1127, 1128, 1404, 1130, 1131, 1134, 1140};
// A box in neither table, such as 1126 "Filetype", is still shown in the HTML formats but
// disabled. 1141 and 1142 never reach these tables; expDlgLayout handles them first.
constexpr uint32_t kReportOnly[] = {1125, 1129, 1132, 1135};

// Copies the text before the block is freed, since the view points into the block.
std::u16string resource(uint32_t id) {
  strBlock s = strFromResource(id);
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

std::u16string number(int32_t v) {
  const std::string d = std::to_string(v);
  return std::u16string(d.begin(), d.end());
}

std::vector<expListEntry> numbers(std::initializer_list<int32_t> values) {
  std::vector<expListEntry> out;
  for (int32_t v : values) out.push_back({number(v), v});
  return out;
}

bool isHtml(int32_t f) { return f == expFormatHtmlReport || f == expFormatHtmlSheet || f == expFormatHtmlStructured; }
// Together with isHtml this covers the six formats; a code in neither group gets no control states
// at all.
bool isLines(int32_t f) { return f == expFormatText || f == expFormatCsv || f == expFormatXml; }

// Gives 0 or 1 and never -1, which in expCtlState means "leave as it is".
int8_t b(bool v) { return v ? 1 : 0; }

template <size_t N>
bool among(const uint32_t (&ids)[N], uint32_t id) {
  for (uint32_t i : ids)
    if (i == id) return true;
  return false;
}

}  // namespace

std::span<const expFieldBox> expFieldBoxes() { return kFieldBoxes; }

std::vector<expListEntry> expFormatEntries() {
  return {{resource(8317), expFormatText},
          {resource(8329), expFormatCsv},
          {resource(8812), expFormatHtmlReport},
          {resource(8810), expFormatHtmlSheet},
          {resource(8811), expFormatHtmlStructured},
          {u"XML", expFormatXml}};
}

// The first entry shows the short date and time but stands for -1. For the others the code is both
// the format passed to strFromRwTime and the entry's value.
std::vector<expListEntry> expDateEntries(uint32_t now) {
  std::vector<expListEntry> out;
  strBlock first = strFromRwTime(now, cnvDateShortTime, false);
  out.push_back({std::u16string(strView(first)) + u" (" + resource(8827) + u")", -1});
  memFreeDA(&first);
  for (const int32_t code : {2893, 2894, 2895, 2896}) {
    strBlock t = strFromRwTime(now, uint32_t(code), false);
    out.push_back({std::u16string(strView(t)), code});
    memFreeDA(&t);
  }
  return out;
}

std::vector<expListEntry> expColumnEntries() { return numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); }
std::vector<expListEntry> expThumbnailSizeEntries() { return numbers({128, 256, 512, 640}); }
std::vector<expListEntry> expImageSizeEntries() {
  std::vector<expListEntry> out = numbers({640, 1024, 1600, 2048, 3200, 4096});
  // "Original" has the real value 0, so 0 can't be used to mean that nothing is selected.
  out.push_back({resource(8679), 0});
  return out;
}
std::vector<expListEntry> expFontSizeEntries() { return numbers({12, 14, 16, 18, 20, 22, 24}); }

int32_t expListIndex(const std::vector<expListEntry>& entries, int32_t value) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].value == value) return int32_t(i);
  return -1;
}

// CSV and text get nine entries, XML eight (no 5), the structured sheet five (no 1 and no special
// entries). A stored level that the new list lacks falls back to index 0: level 1 switched to the
// structured sheet selects 9999, "All". selected may be null.
std::vector<expListEntry> expFillLevels(const exportSettings& s, int32_t* selected) {
  const int32_t f = s.format;
  std::vector<expListEntry> out{{resource(8318), 9999}, {u"10", 10}};
  if (f != expFormatXml) out.push_back({u"5", 5});
  out.push_back({u"3", 3});
  out.push_back({u"2", 2});
  if (f != expFormatHtmlStructured) out.push_back({u"1", 1});
  if (isLines(f)) {
    out.push_back({resource(9057), 0});
    out.push_back({resource(8326), -1});
    out.push_back({resource(8748), -2});
  }
  if (selected) {
    const int32_t i = expListIndex(out, s.levels);
    *selected = i < 0 ? 0 : i;
  }
  return out;
}

// Computes states only and touches no widget. It reads the format, the picture switches, the size
// and path switches and the levels, then checks the whole record for OK.
expDlgLayoutState expDlgLayout(const exportSettings& s) {
  expDlgLayoutState st;
  auto& c = st.controls;
  const int32_t f = s.format;
  // Omitted arguments stay -1, so set(id, 0) hides a control without changing its enabled state or
  // its check.
  auto set = [&](uint32_t id, int8_t shown, int8_t enabled = -1, int8_t checked = -1) {
    c[id] = expCtlState{shown, enabled, checked};
  };
  if (isHtml(f)) {
    const bool report = f == expFormatHtmlReport;
    set(expCtlCatalogInfo, 0);
    set(expCtlColumnHeaders, 0);
    set(expCtlFolderInfo, 0);
    set(expCtlBarcodes, 1, 1);
    set(expCtlLabelColors, 1, 1);
    set(expCtlThumbnails, 1, 1);
    set(expCtlLinkedImages, 1, b(s.thumbnails));
    set(expCtlLevels, 1, b(f != expFormatHtmlSheet));
    set(expCtlLevelsLabel, 1, b(f != expFormatHtmlSheet));
    set(expCtlThumbnailSize, 1, b(s.thumbnails && !report));
    set(expCtlThumbnailSizeLabel, 1, 1);
    set(expCtlImageSize, 1, b(s.thumbnails && s.linkedImages));
    set(expCtlImageSizeLabel, 1, 1);
    for (uint32_t id : {expCtlColumns, expCtlColumnsLabel, expCtlFontSize, expCtlFontSizeLabel})
      set(id, b(!report), 1);
    for (const expFieldBox& box : kFieldBoxes) {
      // "fully qualified" appears only in the report list and follows "Path"; "exact (bytes)" is
      // hidden in all three HTML formats.
      if (box.id == expCtlSizeExact) set(box.id, 0);
      else if (box.id == expCtlPathFull) set(box.id, b(report), b(s.includePath));
      else set(box.id, 1, b(among(kHtmlEnabled, box.id) || (report && among(kReportOnly, box.id))));
    }
  } else if (isLines(f)) {
    const bool xml = f == expFormatXml;
    set(expCtlCatalogInfo, 1, 1);
    set(expCtlFolderInfo, 1, 1);
    set(expCtlLevels, 1, 1);
    set(expCtlLevelsLabel, 1, 1);
    set(expCtlBarcodes, b(xml), 1);
    set(expCtlThumbnails, b(xml), 1);
    set(expCtlColumnHeaders, b(!xml), 1);
    for (uint32_t id : {expCtlLabelColors, expCtlLinkedImages, expCtlThumbnailSize, expCtlThumbnailSizeLabel,
                        expCtlImageSize, expCtlImageSizeLabel, expCtlColumns, expCtlColumnsLabel, expCtlFontSize,
                        expCtlFontSizeLabel})
      set(id, 0);
    // XML shows "exact (bytes)" checked and locked, whatever the record says. Text and CSV take
    // the check from the record and enable the box only with "Size".
    for (const expFieldBox& box : kFieldBoxes) {
      if (box.id == expCtlSizeExact)
        set(box.id, 1, xml ? 0 : b(s.includeSize), xml ? 1 : b(s.sizeExact));
      else if (box.id == expCtlPathFull)
        set(box.id, 1, b(s.includePath));
      else
        set(box.id, 1, 1);
    }
  }
  // Runs for unknown formats too: format 0 changes no control, yet the list is refilled with six
  // entries and OK stays disabled.
  st.levels = expFillLevels(s, &st.levelIndex);
  uint8_t bytes[expSettingsSize];
  expSettingsToBytes(s, bytes);
  st.okEnabled = expSettingsValid(bytes) && f != 0 && f != -1;
  return st;
}

// Starts from an all-zero record, so it serves the layout only; storing it would lose the fields
// not passed in. expDlgRecordOf builds the one to store.
exportSettings expDlgTempRecord(int32_t format, bool thumbnails, bool linkedImages, int32_t levels, int32_t dateFormat,
                                bool size, bool sizeExact, bool path, bool pathFull) {
  exportSettings s{};
  s.format = format;
  s.chooserKind = expFormatDefault(format);
  s.thumbnails = thumbnails;
  s.linkedImages = linkedImages;
  s.levels = levels;
  s.dateFormat = dateFormat;
  s.includeSize = size;
  s.sizeExact = sizeExact;
  s.includePath = path;
  s.pathFullyQualified = pathFull;
  return s;
}

exportSettings expDlgRecordOf(const exportSettings& stored, const expDlgValues& v) {
  // Starting from the stored record keeps whatever no control shows, such as reserved41, and the
  // old value of a list without a selection.
  exportSettings s = stored;
  // The marker has to lie outside the lists' values, because 0, -1 and -2 are real entries for
  // levels, dates or image sizes.
  auto chosen = [](int32_t value) { return value != expNoSelection; };
  if (chosen(v.format)) s.format = v.format;
  s.chooserKind = expFormatDefault(s.format);
  s.folderInfo = v.folderInfo;
  if (chosen(v.levels)) s.levels = v.levels;
  if (chosen(v.dateFormat)) s.dateFormat = v.dateFormat;
  s.labelColors = v.labelColors;
  s.thumbnails = v.thumbnails;
  // Uses the effective state: with thumbnails off, linked images are stored as off even if their
  // disabled box is still checked. The 1600 default below tests this result, so it must be set
  // first.
  s.linkedImages = v.linkedImages && v.thumbnails;
  if (chosen(v.columns)) s.columns = int16_t(v.columns);
  if (chosen(v.thumbnailSize)) s.thumbnailSize = int16_t(v.thumbnailSize);
  else if (s.thumbnails) s.thumbnailSize = 256;
  if (chosen(v.imageSize)) s.imageSize = int16_t(v.imageSize);
  else if (s.linkedImages) s.imageSize = 1600;
  // Accepts plain digits only. The limit is tested before each multiplication, so the value can't
  // overflow: "9999999" reaches 999999, and the next digit resets it to 0. "large" stops at its
  // first letter.
  int32_t font = 0;
  for (char16_t ch : v.fontSize) {
    if (ch < u'0' || ch > u'9' || font > 100000) {
      font = 0;
      break;
    }
    font = font * 10 + (ch - u'0');
  }
  // Empty, zero, rejected or too large for int16_t all end as 12: "40000" parses but exceeds
  // 32767, while "18" stays 18.
  s.fontSize = int16_t(font > 0 && font <= 0x7FFF ? font : 12);
  s.columnHeaders = v.columnHeaders;
  s.catalogInfo = v.catalogInfo;
  s.catalogBarcodes = v.barcodes;
  auto* bytes = reinterpret_cast<uint8_t*>(&s);
  for (const expFieldBox& box : kFieldBoxes) {
    // A box missing from the map is stored as 0, not left at its stored value, so the caller must
    // supply each of the field boxes.
    const auto it = v.fields.find(box.id);
    bytes[box.offset] = it != v.fields.end() && it->second;
  }
  return s;
}

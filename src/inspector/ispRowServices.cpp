/*
 * Answers questions about a single inspector row and moves values between the row and its
 * controls. Field ids are mapped through one table, with the name row, IPTC and annotation ids
 * handled apart; the test for differing values by database field goes through that mapping to find
 * its row. Lists come from the frame hooks and are handed to the control pool. Dates pass between
 * the two pickers and minute counts by way of file times.
 */
#include "inspector/ispRowServices.h"

#include "core/stringEngine.h"
#include "database/tokenEngine.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"

namespace {

// Marks a field without a counterpart. It differs from 0, which ispRowDbField can return for a
// name row whose kind has no name field.
constexpr uint32_t noField = 0xFFFFFFFFu;

// The catalog and item fields of the inspector's editable rows.
struct fieldPair {
  uint32_t inspector;
  uint32_t db;
};
// Searched in both directions with the first match winning, so neither column may hold a value
// twice.
constexpr fieldPair fieldPairs[] = {
    {ispFieldName, 1},      {ispFieldComment, 2}, {ispFieldTags, 142},    {ispFieldSerial, 25},
    {ispFieldLocation, 24}, {ispFieldYear, 18},   {ispFieldGenre, 171},   {ispFieldUser1, 26},
    {64249, 27},            {64250, 28},          {64251, 29},            {ispFieldUser5, 30},
};

// The editable name field of the shown token's kind (option 449).
uint32_t shownNameField() {
  const uint16_t kind = isp().shown.kind;
  // Kinds count from 1 but tokenNameField takes an index from 0, so kind 3 asks for index 2. Kinds
  // outside 1 to 77 give 0 without a call.
  return kind >= 1 && kind <= 77 ? tokenNameField(kind - 1u) : 0;
}

bool renameLinked() { return optGetBool(prfAlwaysRenameLinkedFiles) != 0; }

}  // namespace

std::u16string ispVariousMark() {
  std::u16string s = u"<";
  s += resStringText(8730);
  s += u">";
  return s;
}

uint32_t ispRowDbField(const ispRow& row) {
  const uint32_t f = row.fieldId;
  // Tested ahead of the table, whose entry for the name would answer 1 even with the option on.
  if (f == ispFieldName) return renameLinked() ? shownNameField() : 1;
  if (ispIsIptcField(f)) return f;
  for (const fieldPair& p : fieldPairs)
    if (p.inspector == f) return p.db;
  return noField;
}

uint32_t ispRowIdOfField(uint32_t dbField) {
  if (ispIsIptcField(dbField)) return dbField;
  if (dbField >= ispFieldAnnotationFirst && dbField <= ispFieldAnnotationLast) return dbField;
  // These two inspector ids are accepted as input and come back unchanged, beside their database
  // fields 2 and 142.
  if (dbField == ispFieldComment || dbField == ispFieldTags) return dbField;
  for (const fieldPair& p : fieldPairs)
    if (p.db == dbField) return p.inspector;
  // With option 449 the name row writes the kind's own name field.
  if (dbField != 0 && renameLinked() && dbField == shownNameField()) return ispFieldName;
  return noField;
}

uint16_t ispRowShownKind(const ispRow& row) {
  return ispEditingActive() && row.editKind != 0 ? row.editKind : row.viewKind;
}

uint16_t ispRowControlKind(const ispRow& row) { return ispControlKindOfViewKind(ispRowShownKind(row)); }

bool ispRowIsEditable(const ispRow& row) {
  const ispInspector& s = isp();
  if (!ispEditingActive()) return false;
  // Writable metadata matters just for these two sorts of row; catalog fields stay editable
  // without it.
  if ((ispIsAnnotationRow(row) || ispIsIptcField(row.fieldId)) && !s.metadataWritable) return false;
  return ispIsEditKind(row.editKind) || row.editKind == ispKindList || row.editKind == ispKindCombo;
}

uint16_t ispLabelControlKind(const ispRow& row) {
  const ispInspector& s = isp();
  // Looks at the editing flag itself rather than ispEditingActive, so a read-only state does not
  // turn the label edit into a plain label.
  return ispIsAnnotationRow(row) && s.editing && s.metadataWritable ? ispCtlLabelEdit : ispCtlLabel;
}

bool ispRowIsVarious(const ispRow& row) {
  if (row.number == ispNumberVarious) return true;
  // A row without its control (a folded section) shows its stored text.
  const std::u16string text = row.valueWindow ? isp().controls.port().text(row.valueWindow) : row.valueText;
  return text == ispVariousMark();
}

bool ispFieldIsVarious(uint32_t dbField) {
  const uint32_t id = ispRowIdOfField(dbField);
  ispRow* row = nullptr;
  // The id test must come first, so that noField is not searched for; row is read only after a
  // successful search.
  if (id == noField || ispFindField(id, &row) != stOk) return false;
  return ispRowIsVarious(*row);
}

statusCode ispFillRowCombo(const ispRow& row) {
  ispInspector& s = isp();
  if (!row.valueWindow || !s.controls.find(row.valueWindow)) return -1;
  std::vector<ispComboEntry> entries;
  const ispFrameHooks& fill = ispFrame();
  bool byNumber = true;  // the entry whose data is the row's number is selected
  bool editText = false;
  switch (row.fieldId) {
    case ispFieldRating: fill.ratings(&entries); break;
    case ispFieldColorLabel:
      // Data 0 makes this the entry selected for a row whose number is 0.
      entries.push_back({std::u16string(resStringText(strIdNotAvailable)), 0, 0});
      fill.colorLabels(&entries);
      break;
    case ispFieldLocation:
      fill.fieldValues(&entries, 24, s.shown);
      // Location values are picked by text, not by data; otherwise number 0 would select an entry
      // whose data happens to be 0.
      byNumber = false;
      editText = true;
      break;
    case ispFieldMediumKind: fill.mediumKinds(&entries); break;
    case ispFieldFileSystem: fill.fileSystems(&entries); break;
    case ispFieldGenre:
      fill.genres(&entries);
      byNumber = false;
      editText = true;
      break;
    default:
      // Clears entries the control may hold from an earlier field.
      s.controls.setEntries(row.valueWindow, {}, -1);
      return stOk;
  }
  int32_t selected = -1;
  // Several items' label 16: no label they share, shown as the various mark.
  const bool variousLabel = s.multiSelection && row.fieldId == ispFieldColorLabel && row.number == 16;
  if (row.number == ispNumberVarious || variousLabel) {
    entries.push_back({ispVariousMark(), ispNumberVarious, 0});
    // The mark goes last, so the other entries keep their positions: after six ratings it has
    // index 6.
    selected = static_cast<int32_t>(entries.size() - 1);
  } else if (byNumber) {
    // The first entry with matching data is taken. Without a match selected stays -1, as for
    // rating 9 in a list of 0 to 5.
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].data == row.number) {
        selected = static_cast<int32_t>(i);
        break;
      }
  }
  s.controls.setEntries(row.valueWindow, std::move(entries), selected);
  if (editText) s.controls.setText(row.valueWindow, row.number == ispNumberVarious ? ispVariousMark() : row.valueText);
  return stOk;
}

rwTime ispGetRowDate(const ispRow& row) {
  if (!row.valueWindow) return 0;
  if (!row.secondWindow) {
    // A number other than 0 is already a time in minutes and takes precedence over the text.
    if (row.number != 0) return static_cast<rwTime>(row.number);
    return strToRwTime(strFromView(row.valueText), strBlock{}, true);
  }
  const ispControlPort& port = isp().controls.port();
  dateRecord d{}, tm{};
  const bool hasDate = port.date(row.valueWindow, &d);
  const bool enabled = port.timeEnabled(row.secondWindow);
  const bool hasTime = enabled && port.time(row.secondWindow, &tm);
  return ispPickerDate(hasDate, d, enabled, hasTime, tm);
}

rwTime ispPickerDate(bool hasDate, dateRecord d, bool timeEnabled, bool hasTime, const dateRecord& time) {
  if (!hasDate) return 0xFFFFFFFFu;
  // A leap second of 60 is lowered, so the conversion below gets an ordinary second and the day is
  // kept.
  if (d.second > 59) d.second = 59;
  uint64_t fileTime = 0;
  if (!cnvRecordToFileTime(d, &fileTime)) return 0xFFFFFFFFu;
  rwTime t = cnvRwTimeDayStart(cnvWinFileTime2RwTime(fileTime, false));
  // The date's own time was dropped above, so the time picker alone supplies it: day start
  // 33746400 plus 23 * 60 + 59 gives 33747839. An out-of-range hour or minute leaves the day
  // start.
  if (timeEnabled && hasTime && time.hour < 24 && time.minute < 60) t += time.hour * 60u + time.minute;
  return t;
}

statusCode ispSetRowDate(const ispRow& row, rwTime t) {
  ispInspector& s = isp();
  if (!row.valueWindow || !row.secondWindow) return -1;
  // Minutes since 1960 to 100-nanosecond units since 1601, in 64 bits.
  const uint64_t fileTime = (static_cast<uint64_t>(t) + cnvMinutes1601To1960) * cnvFileTimeMinute;
  dateRecord d{};
  cnvFileTimeToRecord(fileTime, &d);
  // For t = 0 the date is unset, so ispGetRowDate then gives 0xFFFFFFFF rather than 0.
  s.controls.setDate(row.valueWindow, t != 0, d);
  s.controls.setDate(row.secondWindow, true, d);
  s.controls.setEnabled(row.secondWindow, true);
  return stOk;
}

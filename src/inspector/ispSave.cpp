/*
 * Finds the rows whose controls differ from their stored values and writes the differences into
 * media files or the catalog. saveEditedValues first runs ispEditedRows, which also sets the
 * fileEdited and annotationsEdited flags that later steps read, then asks, checks access and walks
 * the sections with one helper per kind of row. Each helper compares again, writes, and on success
 * moves the new value into the row, so a save repeated after a failure resumes at the failing row.
 * The saving flag holds back refreshes and releases during the walk; afterSave runs them once the
 * flag is down.
 */
#include "inspector/ispSave.h"

#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "inspector/ispFolding.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "readers/image/iptcReader.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "search/findEngine.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t noField = 0xFFFFFFFFu;
constexpr uint32_t fieldAnnotations = 2137;
constexpr uint32_t fieldRecordingDate = 2117;
// The message of a record write that failed (dspMsgRecordWriteFailed of the
// message composer, which sits above this model).
constexpr uint32_t msgRecordWriteFailed = 22056;

const ispControlPort& port() { return isp().controls.port(); }

// Takes over the block: the text is copied out first and the block freed after, so the caller must
// not use or free it again.
std::u16string take(strBlock s) {
  std::u16string out(strView(s));
  memFreeDA(&s);
  return out;
}

// A row with neither a control nor pending content has nothing to compare, so the edit check and
// the save both pass it over.
bool hasContent(const ispRow& r) { return r.valueWindow != 0 || r.pending.has_value(); }

// Pending content wins over the control. Callers test hasContent first, so that one of the two
// sources exists.
std::u16string rowText(const ispRow& r) { return r.pending ? r.pending->text : port().text(r.valueWindow); }

// Falls back from pending content to the label control and then to the key part of the stored
// "name=value" text, so an annotation row without a label still yields its name.
std::u16string rowLabelText(const ispRow& r) {
  if (r.pending) return r.pending->labelText;
  if (r.labelWindow) return port().text(r.labelWindow);
  strBlock text = strFromView(r.valueText);
  strBlock key{};
  iptcKeyOfPair(&key, text, false);
  memFreeDA(&text);
  return take(key);
}

// The selected entry of a list row: its index and item data.
bool rowSelection(const ispRow& r, int32_t* index, int32_t* data) {
  if (r.pending) {
    *index = r.pending->selectedIndex;
    *data = r.pending->selectedData;
    // An index below 0 means that no entry is selected; the caller then leaves the row alone.
    return *index >= 0;
  }
  *index = port().selectedIndex(r.valueWindow);
  const ispControl* c = isp().controls.find(r.valueWindow);
  // The index comes from the port and the entries from the control list, so it is checked against
  // their count before it is used as a subscript.
  if (!c || *index < 0 || static_cast<size_t>(*index) >= c->entries.size()) return false;
  *data = c->entries[*index].data;
  return true;
}

rwTime rowDate(const ispRow& r) {
  if (!r.pending) return ispGetRowDate(r);
  const ispPending& p = *r.pending;
  return ispPickerDate(p.hasDate, p.date, p.timeEnabled, p.timeEnabled, p.time);
}

// Line breaks (CR LF, CR, LF) become one blank each.
std::u16string oneLine(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r' || s[i] == u'\n') {
      // Skips the LF of a CR LF pair so that the pair gives one blank: "a\r\nb" becomes "a b",
      // while "a\n\nb" keeps two blanks.
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      out += u' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
  strBlock x = strFromView(a), y = strFromView(b);
  const bool same = strCompare(x, y, 0) == 0;
  memFreeDA(&x);
  memFreeDA(&y);
  return same;
}

// Whether an edited row's value goes into the media file.
bool writesIntoFile(const ispRow& r) {
  // Annotation rows are not covered here; ispEditedRows sets fileEdited for them itself.
  const uint32_t db = ispRowDbField(r);
  return (db >= ispFieldIptcFirst && db <= ispFieldIptcLast) || r.fieldId == ispFieldRating ||
         r.fieldId == fieldRecordingDate;
}

// Tests the row's own field as well as the database field, because a name row can be mapped to a
// database field other than 1 and must still be refused when empty.
bool isNameRow(const ispRow& r) { return r.fieldId == ispFieldName || ispRowDbField(r) == 1; }

// Builds a token list from the current selection. The caller owns the list and frees it with
// memFreeDA.
DA selectionList() {
  const std::vector<Token>& sel = isp().selection.tokens;
  DA list{};
  memInitDAWith(&list, sizeof(Token), sel.size() + 1, sel.data(), sel.size());
  return list;
}

// A write into the media files: of the selected tokens, or of the shown one.
template <class Several, class One>
statusCode intoFiles(Several several, One one) {
  const ispInspector& st = isp();
  // With several items the writer gets the whole list in one call and returns one status for all
  // of them, unlike onTokens, which calls once per token.
  if (!st.multiSelection) return one(st.shown);
  DA list = selectionList();
  const statusCode s = several(&list);
  memFreeDA(&list);
  return s;
}

// A catalog write on the shown token, or on every selected token that may be
// changed; the first failure fails the row.
template <class F>
statusCode onTokens(F write) {
  const ispInspector& st = isp();
  if (!st.multiSelection) return write(st.shown);
  statusCode first = stOk;
  for (const Token& t : st.selection.tokens) {
    // A read-only token is skipped without an error, so a mixed selection still saves on the rest;
    // if all are read-only the result is stOk.
    if (tokenIsReadOnly(t)) continue;
    const statusCode s = write(t);
    // Later tokens are still written after a failure. With the results ok, 22102, ok the row fails
    // with 22102 although two tokens already hold the new value.
    if (s != stOk && first == stOk) first = s;
  }
  return first;
}

statusCode setIntOnTokens(uint32_t field, int32_t value) {
  return onTokens([&](const Token& t) {
    DA one{};
    // The setter takes a list, so each token is wrapped in a list of one. That keeps the read-only
    // check and the status of onTokens per token.
    memInitDAWith(&one, sizeof(Token), 1, &t, 1);
    const statusCode s = tokenListSetInt(&one, field, value);
    memFreeDA(&one);
    return s;
  });
}

// Does nothing when the current sections have no creator contact heading.
void setCreatorHeadingEditingOnly(bool on) {
  ispRow* heading = nullptr;
  if (ispFindField(ispCreatorContactGroup, &heading) == stOk) heading->editingOnly = on ? 1 : 0;
}

// What one save run carries from row to row: the two option values handed to the file writers, and
// what happened so far. count and changed differ on purpose: a color label raises count but leaves
// changed alone, so it can sound the beep without posting the change event.
struct saveRun {
  int32_t write = 0;  // the inverted option 434
  int32_t keepDates = 0;
  uint32_t count = 0;
  bool changed = false;
  bool nameChanged = false;
};

// All changed annotation lines of the section go out in a single write, so they succeed or fail
// together and no row is updated on failure.
statusCode saveAnnotations(ispSection& sec, saveRun& run) {
  const ispInspector& st = isp();
  // The flag was set by the edit check at the start of saveEditedValues. It is not recomputed
  // here, as ispEditedRows returns 0 while saving is on.
  if (!st.annotationsEdited) return stOk;
  // Remembers which row produced which line. The row pointers must stay valid across the write, so
  // the section's rows may not be rebuilt meanwhile.
  std::vector<std::pair<ispRow*, std::u16string>> sent;
  std::u16string text;
  for (ispRow& r : sec.rows) {
    if (!ispIsAnnotationRow(r) || !hasContent(r) || r.editKind == 0) continue;
    std::u16string line = ispAnnotationLine(r, true, true, true);
    // With keepEmpty on, a line has at least its "=", so an empty result can only mean that the
    // row is unchanged. A cleared value still goes out, as "Place=".
    if (line.empty()) continue;
    if (!text.empty()) text += u'\n';
    text += line;
    sent.emplace_back(&r, std::move(line));
  }
  if (text.empty()) return stOk;  // the writer is never handed an empty text
  strBlock block = strFromView(text);
  const ispWriteHooks& w = ispWrite();
  const statusCode s = intoFiles(
      [&](const DA* list) { return w.editAnnotations(list, fieldAnnotations, block, run.write, run.keepDates, true); },
      [&](const Token& t) { return w.editAnnotationsItem(t, fieldAnnotations, block, run.write, run.keepDates, true); });
  memFreeDA(&block);
  if (s != stOk) return s;
  // What was sent is what the file holds now.
  for (auto& [row, line] : sent) row->valueText = std::move(line);
  run.changed = true;
  ++run.count;
  return stOk;
}

statusCode saveText(ispRow& r, saveRun& run) {
  const ispInspector& st = isp();
  const std::u16string text = rowText(r);
  // The exact comparison makes the walk repeatable: rows written by an earlier save match their
  // stored text and are skipped.
  if (text == r.valueText) return stOk;
  if (text.empty() && isNameRow(r)) return stOk;  // a name is never cleared
  const uint32_t db = ispRowDbField(r);
  // A row without a database field to write to is passed over and not counted.
  if (db == noField || db == 0) return stOk;
  strBlock block = strFromView(text);
  statusCode s;
  // Fields in the IPTC range go to the media file writers; the other fields are set on the tokens
  // in the catalog.
  if (db >= ispFieldIptcFirst && db <= ispFieldIptcLast) {
    const ispWriteHooks& w = ispWrite();
    s = intoFiles([&](const DA* list) { return w.setXmp(list, db, block, run.write, run.keepDates, false); },
                  [&](const Token& t) { return w.setXmpItem(t, db, block, run.write, run.keepDates, false); });
  } else {
    s = onTokens([&](const Token& t) { return tokenSetText(t, db, block); });
  }
  memFreeDA(&block);
  if (s != stOk) return s;
  // Updated only after a successful write. On failure the old text stays, so the row still counts
  // as edited.
  r.valueText = text;
  // Shows the heading outside editing too, now that a creator value was written. The end of
  // saveEditedValues turns this back when the shown item holds no such value.
  if (ispRowIsCreatorField(r)) setCreatorHeadingEditingOnly(false);
  // A rename is reported only for a shown item written through field 1, not for a name row that
  // maps to another field.
  if (st.shown.kind == tokenKindItem && db == 1) run.nameChanged = true;
  run.changed = true;
  ++run.count;
  return stOk;
}

statusCode saveList(ispRow& r, saveRun& run) {
  const ispInspector& st = isp();
  int32_t index = -1, data = 0;
  if (!rowSelection(r, &index, &data)) return stOk;
  // Leaving this entry selected means "keep each item's own value", so nothing is written.
  if (data == ispNumberVarious) return stOk;  // the entry for differing values
  statusCode s = stOk;
  switch (r.fieldId) {
    case ispFieldRating: {
      // An entry with data -1 carries no value to write. With number 3 stored, choosing data 3 or
      // -1 does nothing and choosing data 4 writes.
      if (data == r.number || data == -1) return stOk;
      const ispWriteHooks& w = ispWrite();
      s = intoFiles([&](const DA* list) { return w.setRatingTokens(list, data, run.write, run.keepDates, false); },
                    [&](const Token& t) { return w.setRatingItem(t, data, run.write, run.keepDates, false); });
      if (s != stOk) return s;
      r.number = data;
      r.valueText = take(strFromRating(static_cast<int16_t>(data), false, false));
      run.changed = true;
      break;
    }
    case ispFieldColorLabel:
      // The label is compared and stored by its position in the list, whereas the other lists use
      // the entry's data.
      if (index == r.number) return stOk;
      s = st.multiSelection ? setIntOnTokens(14, index) : tokenSetLabel(st.shown, index);
      if (s != stOk) return s;
      r.number = index;
      r.valueText = take(optGetLabelName(static_cast<uint32_t>(index)));
      break;  // the label routines announce the change themselves
    case ispFieldMediumKind:
      if (data == r.number || data == -1) return stOk;
      // A single shown token goes through the catalog's own setter by id2; a selection goes token
      // by token, so read-only ones are skipped.
      s = st.multiSelection ? setIntOnTokens(103, data) : dbSetCatKind(st.shown.id2, static_cast<uint32_t>(data));
      if (s != stOk) return s;
      r.number = data;
      r.valueText = std::u16string(resStringText(static_cast<uint16_t>(strIdMediumKindBase + data)));
      run.changed = true;
      break;
    case ispFieldFileSystem:
      if (data == r.number || data == -1) return stOk;
      s = st.multiSelection ? setIntOnTokens(11, data) : dbSetCatFileSystem(st.shown.id2, static_cast<uint32_t>(data));
      if (s != stOk) return s;
      r.number = data;
      r.valueText = take(strFileSystemName(static_cast<uint32_t>(data), false));
      run.changed = true;
      break;
    default:
      return stOk;
  }
  ++run.count;
  return stOk;
}

statusCode saveDate(ispRow& r, saveRun& run) {
  if (r.fieldId != fieldRecordingDate) return stOk;
  rwTime t = rowDate(r);
  // A picker without a date reports 0xFFFFFFFF while the row stores 0 for "no date". Mapping one
  // to the other keeps an untouched empty date from being written, and makes a cleared date go out
  // as 0.
  if (t == 0xFFFFFFFFu) t = 0;
  if (static_cast<int32_t>(t) == r.number) return stOk;
  const ispWriteHooks& w = ispWrite();
  const statusCode s = intoFiles([&](const DA* list) { return w.setDate(list, t, run.write, run.keepDates, false); },
                                 [&](const Token& tk) { return w.setDateItem(tk, t, run.write, run.keepDates, false); });
  if (s != stOk) return s;
  r.number = static_cast<int32_t>(t);
  r.valueText = take(strFromRwTime(t, 4, false));
  run.changed = true;
  ++run.count;
  return stOk;
}

// The single shown file must be writable before anything goes into it.
bool shownFileWritable() {
  Token t = isp().shown;
  statusCode s = stOk;
  strBlock path = drveGtlfp(&t, false, false, 0, &s, nullptr, false, false);
  // Needs a resolved, non-empty path as well as write access; a file that cannot be located counts
  // as not writable.
  const bool ok = s == stOk && strLength(path) && feCanWrite(path, false);
  if (!ok) {
    std::u16string p(strView(path));
    // Passes on the folder of the file: "/a/b.jpg" gives "/a". A path without a slash is passed
    // whole.
    const size_t slash = p.rfind(u'/');
    fIFW(strFromView(slash == std::u16string::npos ? p : p.substr(0, slash), true));
  }
  memFreeDA(&path);
  return ok;
}

void afterSave(bool ok) {
  ispInspector& st = isp();
  // Both requests are copied and reset before anything runs. They are cleared after a failure as
  // well, so they cannot fire after some later save.
  const int8_t release = st.releaseAfterSave;
  const bool refresh = st.refreshAfterSave;
  st.releaseAfterSave = -1;
  st.refreshAfterSave = false;
  if (!ok) return;  // the failing row keeps what was typed
  // -1 means that no release was asked for; 0 and 1 are the argument it was asked with. The
  // release runs before the refresh.
  if (release >= 0) ispReleaseRows(release == 1);
  if (refresh) ispRefresh(false);
}

}  // namespace

std::u16string ispAnnotationLine(const ispRow& row, bool compare, bool keepEmpty, bool caseSensitive) {
  std::u16string name = oneLine(rowLabelText(row));
  // With every "=" gone from the name, the first "=" in the line is the separator. The name
  // "Pla=ce\r\nnow" with the value "Attic" gives "Place now=Attic".
  std::erase(name, u'=');
  std::u16string value = oneLine(rowText(row));
  while (!value.empty() && value.back() == u'=') value.pop_back();
  if (value.empty() && !keepEmpty) return {};
  std::u16string line = name + u"=" + value;
  // The comparison uses the cleaned line, so typing only a trailing "=" after the value is no
  // change.
  if (compare && (caseSensitive ? line == row.valueText : equalIgnoringCase(line, row.valueText))) return {};
  return line;
}

std::u16string ispAnnotationText(const ispSection& section, bool compare, bool keepEmpty) {
  std::u16string text;
  for (const ispRow& r : section.rows) {
    if (!ispIsAnnotationRow(r) || !hasContent(r)) continue;
    const std::u16string line = ispAnnotationLine(r, compare, keepEmpty, true);
    if (line.empty()) continue;
    if (!text.empty()) text += u'\n';
    text += line;
  }
  return text;
}

ispRow* ispFindRowByLabel(ispSection& section, std::u16string_view text) {
  for (ispRow& r : section.rows) {
    // Rows without a label control cannot match, whatever their stored text says.
    if (!r.labelWindow) continue;
    if (equalIgnoringCase(port().text(r.labelWindow), std::u16string(text))) return &r;
  }
  return nullptr;
}

bool ispHasEdits() { return ispEditedRows() > 0; }

uint32_t ispEditedRows() {
  ispInspector& st = isp();
  // Leaves the two edit flags as they are when it returns here, so during a save they keep the
  // result of the check made before it.
  if (!st.editing || st.readOnly || st.saving) return 0;
  st.fileEdited = st.annotationsEdited = false;
  uint32_t count = 0;
  for (const ispSection& sec : st.sections) {
    for (const ispRow& r : sec.rows) {
      if (r.editKind == 0 || !hasContent(r)) continue;
      bool edited = false;
      switch (r.editKind) {
        case ispKindEdit:
        case ispKindMultiEdit:
        case ispKindTallEdit:
        case ispKindCombo: {
          const std::u16string text = rowText(r);
          // An emptied name is not an edit, which matches saveText refusing to write it.
          if (text.empty() && isNameRow(r)) break;
          if (sec.id == ispSecAnnotations && ispIsAnnotationRow(r)) {
            // Built without the comparison and with keepEmpty, so the full line is compared:
            // "Mood=Calm" against a stored "Mood=calm" is an edit.
            if (ispAnnotationLine(r, false, true, true) != r.valueText) {
              edited = true;
              st.annotationsEdited = true;
              st.fileEdited = true;
            }
            break;
          }
          edited = text != r.valueText;
          break;
        }
        case ispKindList: {
          int32_t index = -1, data = 0;
          if (!rowSelection(r, &index, &data) || data == ispNumberVarious) break;
          if (r.fieldId == ispFieldRating || r.fieldId == ispFieldMediumKind || r.fieldId == ispFieldFileSystem)
            edited = data != r.number && data != -1;
          else if (r.fieldId == ispFieldColorLabel)
            edited = index != r.number;
          break;
        }
        case ispKindDate: {
          const rwTime t = rowDate(r);
          // The first part treats a picker without a date as equal to a stored 0, the same rule
          // saveDate applies.
          edited = !(t == 0xFFFFFFFFu && r.number == 0) && static_cast<int32_t>(t) != r.number;
          break;
        }
        default: break;
      }
      if (!edited) continue;
      ++count;
      if (writesIntoFile(r)) st.fileEdited = true;
    }
  }
  return count;
}

// nameChanged is set only at the successful end of the walk; every earlier return leaves the
// caller's value as it was.
statusCode saveEditedValues(uint8_t* nameChanged, bool announce) {
  ispInspector& st = isp();
  if (!st.editing || st.readOnly || st.saving) return stOk;
  const bool edits = ispHasEdits();
  if (edits && st.multiSelection && optGetBool(prfConfirmMultiItemEdits)) {
    const uint16_t answer = uiUp().ask(uiAskMultiItemEdits);
    // Cancel gives stOk without writing, so the caller may go on; any answer other than Yes or
    // Cancel gives stCancelled, and the typed text stays in the controls.
    if (answer == uiAnswerCancel) return stOk;
    if (answer != uiAnswerYes) return stCancelled;
  }
  // Checked before the first write, so that an unwritable file does not leave the catalog values
  // saved and the file values not. Edits to catalog values alone skip the check.
  if (edits && st.fileEdited && !st.multiSelection && !shownFileWritable()) {
    uiMessagesUp().couldNotSave(msgRecordWriteFailed, stAccessDenied, &st.shown);
    return stAccessDenied;
  }
  // Set before the first writer is called: from here on ispRefresh only records its request, and a
  // nested save returns at once.
  st.saving = true;
  saveRun run;
  run.write = optGetBool(prfSaveIPTCinFiles) ? 0 : 1;
  run.keepDates = optGetBool(prfPreserveModificationDate);
  statusCode failed = stOk;
  // By index: the lists are read again at every step.
  for (size_t si = 0; si < st.sections.size() && failed == stOk; ++si) {
    ispSection& sec = st.sections[si];
    if (sec.id == ispSecAnnotations) {
      failed = saveAnnotations(sec, run);
      continue;
    }
    for (size_t ri = 0; ri < sec.rows.size() && failed == stOk; ++ri) {
      ispRow& r = sec.rows[ri];
      if (r.editKind < ispKindEdit || !hasContent(r)) continue;
      switch (r.editKind) {
        case ispKindEdit:
        case ispKindMultiEdit:
        case ispKindTallEdit:
        case ispKindCombo: failed = saveText(r, run); break;
        case ispKindList: failed = saveList(r, run); break;
        case ispKindDate: failed = saveDate(r, run); break;
        default: break;
      }
    }
  }
  if (failed == stOk) {
    if ((run.changed || run.count > 0) && optGetBool(prfShowDebugMenu) && optGetBool(prfPlaySound)) uiUp().beep(0);
    // A selection's change is announced once for the shown token, not once per row.
    if (run.changed && announce) {
      Token shown = st.shown;
      shellUp().postMessage(appEventObjectChanged, &shown, 0);
    }
    // The creator contact heading is shown only while editing when the item
    // holds no creator contact values.
    bool creator = false;
    if (st.shown.kind == tokenKindItem)
      creator = dbItemHasSubValue(st.shown.id2, st.shown.id3, 11, 18);
    else if (st.shown.kind == tokenKindFoundItem)
      creator = fndeFindHitTag(st.shown.id2, st.shown.id3, 11, 18);
    if (!creator) setCreatorHeadingEditingOnly(true);
  }
  // Must be off before afterSave, since ispRefresh would otherwise record the request again
  // instead of running it.
  st.saving = false;
  afterSave(failed == stOk);
  if (failed != stOk) {
    uiMessagesUp().couldNotSave(msgRecordWriteFailed, failed, &st.shown);
    return failed;
  }
  if (nameChanged) *nameChanged = run.nameChanged ? 1 : 0;
  return stOk;
}

statusCode ispRefresh(bool save) {
  ispInspector& st = isp();
  if (st.saving) {
    st.refreshAfterSave = true;
    return stOk;
  }
  ispShow().refresh(save);
  return stOk;
}

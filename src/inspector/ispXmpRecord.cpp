/*
 * Turns the inspector's rows into one tagged text and puts such a text back into their controls.
 * On the way out rowValue reduces a row to a string, appendElement wraps it and finish encloses
 * the result; on the way in elementOf decodes one element at a time and hands it to applyText,
 * applyRating or applyDate. Annotations take a path of their own, since a paste may add rows and
 * so has to lay them out and move the sections below. Both directions work on the one inspector
 * behind isp(), whose rows need their controls before a text can be applied.
 */
#include "inspector/ispXmpRecord.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <set>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringList.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/windowTexts.h"
#include "inspector/ispFolding.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispSave.h"
#include "inspector/ispScrolling.h"
#include "prefs/optionsColumns.h"

namespace {

constexpr statusCode stSectionMissing = 22002;
// The field and label ranges of the contact rows hold eight numbers each and run in parallel:
// field 2175 goes with label 9156, the sixth of both.
constexpr uint32_t fieldByline = 2005, fieldBylineTitle = 2006, fieldRecordingDate = 2117;
constexpr uint32_t fieldContactFirst = 2170, fieldContactLast = 2177;
constexpr uint32_t labelContactFirst = 9151, labelContactLast = 9158;

// finish and ispPresetRecord spell this tag out in their literals, so a change here has to be made
// there too.
const char16_t* const kIptc = u"IPTC";
const char16_t* const kCustomFields = u"xmpCustomFields";

// What a row shows now: its control's content, or what a fold kept of it,
// or the stored text of a row without a control.
std::u16string shownText(const ispRow& r) {
  // What a fold kept is asked first, ahead of the control and the stored text.
  if (r.pending) return r.pending->text;
  if (r.valueWindow) return isp().controls.port().text(r.valueWindow);
  return r.valueText;
}

std::u16string decimal(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The date of a date row's pickers, or what a fold kept of them.
rwTime pickerDate(const ispRow& r) {
  if (!r.pending) return ispGetRowDate(r);
  const ispPending& p = *r.pending;
  return ispPickerDate(p.hasDate, p.date, p.timeEnabled, p.timeEnabled, p.time);
}

// Both 0 and 0xFFFFFFFF stand for no date, so neither reaches dateText.
bool isDate(rwTime t) { return t != 0 && t != rwTime(0xFFFFFFFFu); }

std::u16string dateText(rwTime t) {
  const dateRecord d = cnvRwTimeToRecord(t);
  char buf[40];
  // Day first and without seconds: midnight on 5 June 2021 gives "05.06.2021 00:00". applyDate has
  // to be able to read this form back.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%d %02d:%02d", d.day, d.month, d.year, d.hour, d.minute);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// The selected entry's data of a list row; false without a selection.
bool selectedData(const ispRow& r, int32_t* data) {
  if (r.pending) {
    *data = r.pending->selectedData;
    // The data is written even when nothing was selected, so a caller must look at the result
    // before using it.
    return r.pending->selectedIndex >= 0;
  }
  const ispControl* c = isp().controls.find(r.valueWindow);
  const int32_t i = r.valueWindow ? isp().controls.port().selectedIndex(r.valueWindow) : -1;
  // The index comes from the port and the entries from the pool's control, so the one is checked
  // against the other before it is used.
  if (!c || i < 0 || size_t(i) >= c->entries.size()) return false;
  *data = c->entries[size_t(i)].data;
  return true;
}

// The row's value in the record's form; empty for none. Rows standing for
// differing values give none.
std::u16string rowValue(const ispRow& r) {
  // Differing values are caught twice: here by the number, and at the end by the mark in the text,
  // for rows that carry the mark without the number.
  if (r.number == ispNumberVarious) return {};
  const ispInspector& st = isp();
  std::u16string value;
  switch (r.editKind) {
    case ispKindEdit:
    case ispKindMultiEdit:
    case ispKindTallEdit:
    case ispKindCombo: value = shownText(r); break;
    case ispKindList: {
      int32_t data = 0;
      // During editing the list's current selection counts, otherwise the stored number. Data 0
      // means no value in both cases, so a rating of 0 writes no element.
      if (ispEditingActive() && st.metadataWritable) {
        if (!selectedData(r, &data) || data == ispNumberVarious || data == 0) return {};
      } else {
        data = r.number;
      }
      return data != 0 ? decimal(data) : std::u16string();
    }
    case ispKindDate: {
      // A row with pickers or a fold's copy of them gives the edited date; without either the
      // stored number is the date.
      const rwTime t = r.pending || r.secondWindow ? pickerDate(r) : rwTime(r.number);
      return isDate(t) ? dateText(t) : std::u16string();
    }
    default:
      if (r.viewKind != ispKindText && r.viewKind != ispKindTextAlt) return {};
      // For the date and the rating the number goes out in place of the display text, so a rating
      // shown as "****" with number 4 becomes "4".
      if (r.fieldId == fieldRecordingDate && r.number != 0) return dateText(rwTime(r.number));
      if (r.fieldId == ispFieldRating && r.number != 0) return decimal(r.number);
      value = shownText(r);
  }
  return value == ispVariousMark() ? std::u16string() : value;
}

void appendElement(strBlock* out, std::u16string_view value, std::u16string_view tag) {
  // An empty tag is dropped as well, which lets callers pass fields that no list column shows.
  if (value.empty() || tag.empty()) return;
  strBlock v = strFromView(value), t = strFromView(tag);
  xmlWriteElementEncoded(out, v, t, true);
  memFreeDA(&t);
}

void appendAnnotations(strBlock* out) {
  ispSection* s = nullptr;
  if (ispFindSection(ispSecAnnotations, &s) != stOk || !s) return;
  // Lines of differing values are no values.
  std::u16string text;
  for (const ispRow& r : s->rows) {
    if (!ispIsAnnotationRow(r) || ispRowIsVarious(r)) continue;
    const std::u16string line = ispAnnotationLine(r, false, false, true);
    // Without a "=" find returns npos, and npos + 1 wraps to 0, so the whole line is then compared
    // with the mark.
    if (line.empty() || line.substr(line.find(u'=') + 1) == ispVariousMark()) continue;
    if (!text.empty()) text += u'\n';
    text += line;
  }
  appendElement(out, text, kCustomFields);
}

// "<IPTC>" before the elements and "</IPTC>" LF after them; nothing around
// no element.
strBlock finish(strBlock body) {
  // The callers hand their block over and do not touch it afterwards; an empty one is freed here.
  if (strIsEmpty(body)) {
    memFreeDA(&body);
    return strFromView(u"");
  }
  strBlock out = strFromView(u"<IPTC>");
  strAppend(&out, body, true);
  strAppendView(&out, u"</IPTC>\n");
  return out;
}

// The element's decoded text; false when the record has no such element.
bool elementOf(const strBlock& text, std::u16string_view tag, std::u16string* out) {
  bool found = false;
  strBlock t = strFromView(tag);
  strBlock v = xmlElementText(text, t, true, 0, nullptr, true, &found, entityDecoding::plain);
  memFreeDA(&t);
  *out = std::u16string(strView(v));
  memFreeDA(&v);
  // The writer puts a value that begins with "<" on a line of its own.
  if (out->starts_with(u"\n<")) out->erase(0, 1);
  else if (out->starts_with(u"\r\n<")) out->erase(0, 2);
  // The result tells a missing element from an empty one, which matters because an empty one
  // clears its field.
  return found;
}

// CR LF for every line break, the rows' own form.
std::u16string crlf(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r' || s[i] == u'\n') {
      out += u"\r\n";
      // The LF of a CR LF pair is skipped, or the pair would count as two breaks: "a\r\nb" stays
      // as it is, and "a\nb" becomes the same text.
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool mayEditTexts() { return ispEditingActive() && isp().metadataWritable; }

void applyText(uint32_t field, const std::u16string& value) {
  ispRow* r = nullptr;
  // Without a control there is nothing to change, so the value is passed over silently; an empty
  // value does go through and clears the text.
  if (!mayEditTexts() || ispFindField(field, &r) != stOk || !r || !ispIsEditKind(r->editKind) || !r->valueWindow) return;
  ispEditListField(strFromView(crlf(value)), field, strEditSet, strSepCRLF, true, false);
}

void applyRating(const std::u16string& value) {
  ispRow* r = nullptr;
  if (!mayEditTexts() || ispFindField(ispFieldRating, &r) != stOk || !r || !r->valueWindow) return;
  const ispControl* c = isp().controls.find(r->valueWindow);
  if (!c || c->kind != ispCtlList) return;
  const int32_t want = int32_t(strToUInt(strFromView(value), true));
  // The entry is sought by its data, not its position. If none matches, the list keeps its
  // selection.
  for (size_t i = 0; i < c->entries.size(); ++i)
    if (c->entries[i].data == want) {
      // Copied first, because c points at the very control whose entries setEntries replaces.
      std::vector<ispComboEntry> entries = c->entries;
      isp().controls.setEntries(r->valueWindow, std::move(entries), int32_t(i));
      return;
    }
}

void applyDate(const std::u16string& value) {
  ispRow* r = nullptr;
  // The pickers are what gets changed, so a date row without them is left alone. An empty value
  // goes in as time 0, which is no date.
  if (!mayEditTexts() || ispFindField(fieldRecordingDate, &r) != stOk || !r || !r->secondWindow) return;
  // No default time: a date at midnight stays at midnight.
  ispSetRowDate(*r, value.empty() ? rwTime(0) : cnvDateText2RwTime(strFromView(value, true)));
}

// The tags ispApplyXmpRecord applies, in its order.
constexpr uint32_t kApplyOrder[] = {2000, 2141, 2142, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008,
                                    2009, 2010, 2011, 2013, 2139, 2015, 2135, 2012, 2124, 2125, 2127,
                                    2117, 2170, 2171, 2172, 2173, 2174, 2175, 2176, 2177};

// The lowest annotation id no row of the section holds, 0 when all are taken.
uint32_t freeAnnotationId(const ispSection& s, std::set<uint32_t>& taken) {
  // The set is filled from the rows on the first call and then extended by the ids given out, so
  // one set has to serve a whole paste.
  if (taken.empty())
    for (const ispRow& r : s.rows)
      if (ispIsAnnotationRow(r)) taken.insert(r.labelId), taken.insert(r.fieldId);
  for (uint32_t id = ispPastedAnnotationFirst; id <= ispPastedAnnotationLast; ++id)
    if (!taken.count(id)) {
      taken.insert(id);
      return id;
    }
  return 0;
}

// A name for comparing ignoring case.
std::u16string folded(std::u16string_view name) {
  std::u16string out(name);
  // Only ASCII letters are lowered: "Client" equals "client", while accented capitals stay
  // different from their small forms.
  for (char16_t& c : out)
    if (c < 0x80) c = char16_t(std::tolower(int(c)));
  return out;
}

// An annotation name as the rows keep it: one line, without "=".
std::u16string cleanName(std::u16string_view name) {
  std::u16string out;
  for (char16_t c : name) {
    if (c == u'=') continue;
    // Each break character becomes one blank, so CR LF would leave two.
    out += c == u'\r' || c == u'\n' ? u' ' : c;
  }
  return out;
}

}  // namespace

std::u16string ispXmpTag(uint32_t fieldId) {
  // The range is checked before the id is cut to 16 bits; otherwise 67536 would turn into 2000 and
  // get the caption's tag.
  if (!ispIsIptcField(fieldId)) return {};
  const uint32_t column = optColumnResource(uint16_t(fieldId));
  if (!column) return {};
  return strTakeText(optColumnKey(column));
}

strBlock ispXmpRecord(bool withAnnotations) {
  strBlock body{};
  // Elements come in the order of the sections and rows, not in that of kApplyOrder; the
  // annotations follow last.
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows) {
      if (!ispIsIptcField(r.fieldId)) continue;
      appendElement(&body, rowValue(r), ispXmpTag(r.fieldId));
    }
  if (withAnnotations) appendAnnotations(&body);
  return finish(body);
}

strBlock ispAnnotationsRecord() {
  strBlock body{};
  appendAnnotations(&body);
  return finish(body);
}

strBlock ispContactRecord() {
  strBlock body{};
  ispSection* s = nullptr;
  if (ispFindSection(ispSecIptc, &s) == stOk && s)
    for (const ispRow& r : s->rows) {
      // A row counts by its label or by its field id. One that matches by label alone but has no
      // tag is still dropped in appendElement.
      const bool creator = (r.labelId >= labelContactFirst && r.labelId <= labelContactLast) ||
                           r.fieldId == fieldByline || r.fieldId == fieldBylineTitle ||
                           (r.fieldId >= fieldContactFirst && r.fieldId <= fieldContactLast);
      // shownText does not filter the mark of differing values as rowValue does, so such rows are
      // left out here.
      if (!creator || ispRowIsVarious(r)) continue;
      appendElement(&body, shownText(r), ispXmpTag(r.fieldId));
    }
  return finish(body);
}

strBlock ispPresetRecord() {
  strBlock text = ispXmpRecord(true);
  for (const char16_t* tag : {u"xmpPeople", u"xmpColorProfile", u"xmpUrgency", u"xmpTransmission"}) {
    strBlock t = strFromView(tag);
    int64_t start = -1, end = 0;
    // The element with the line feed that ends it.
    if (xmlElementSpan(text, t, 0, &start, &end) && end > start) {
      std::u16string s(strView(text));
      // The end is exclusive, so it points at the line feed. Left behind, that line feed would
      // make an emptied record differ from the literal compared below.
      if (size_t(end) < s.size() && s[size_t(end)] == u'\n') ++end;
      s.erase(size_t(start), size_t(end - start));
      memFreeDA(&text);
      text = strFromView(s);
    }
    memFreeDA(&t);
  }
  // Nothing left inside the IPTC element: no record.
  if (strView(text) == u"<IPTC></IPTC>\n") {
    memFreeDA(&text);
    text = strFromView(u"");
  }
  return text;
}

statusCode ispApplyXmpRecord(const strBlock& text) {
  if (strIsEmpty(text)) return -1;
  if (!isp().metadataWritable) return ispNotEditableNow;
  // Urgency (2116) and colour profile (2123) have tags but are not in this list, so a record that
  // carries them leaves those rows unchanged.
  for (uint32_t field : kApplyOrder) {
    std::u16string value;
    if (!elementOf(text, ispXmpTag(field), &value)) continue;
    if (field == ispFieldRating)
      applyRating(value);
    else if (field == fieldRecordingDate)
      applyDate(value);
    else
      applyText(field, value);
  }
  // The result is not passed on: a record applied without an Annotations section, or with editing
  // off, still returns 0.
  ispPasteAnnotations(text);
  return stOk;
}

statusCode ispApplyPresetBlock(const strBlock& block) {
  // The wrapping changes the text, so it works on a duplicate and the caller's block stays as it
  // was.
  strBlock text = strDuplicate(block);
  strBlock tag = strFromView(kIptc);
  xmlWrapElement(&text, tag);
  memFreeDA(&tag);
  const statusCode s = ispApplyXmpRecord(text);
  memFreeDA(&text);
  return s;
}

statusCode ispPasteAnnotations(const strBlock& text) {
  ispInspector& st = isp();
  if (!ispHasSection(ispSecAnnotations) || !mayEditTexts()) return -1;
  std::u16string element;
  // A record without annotations is no error; nothing is laid out then.
  if (!elementOf(text, kCustomFields, &element) || element.empty()) return stOk;
  ispSection* s = nullptr;
  uint32_t index = 0;
  if (ispFindSection(ispSecAnnotations, &s, &index) != stOk || !s) return stSectionMissing;
  ispRow* first = nullptr;
  if (ispFindField(ispFieldAnnotationFirst, &first) == stOk && first && first->valueWindow)
    ispShowControl(first->valueWindow, false);
  strBlock all = strFromView(element);
  strList lines = strSplitLines(all, false);
  memFreeDA(&all);
  std::set<uint32_t> taken;
  // The names this paste added (folded), so that a later line of the same
  // name replaces the row it added.
  std::unordered_map<std::u16string, size_t> added;
  // Fixed before the loop, so that the search by label covers the old rows and the added ones are
  // found through the map.
  const size_t existing = s->rows.size();
  uint64_t dropped = 0;
  int32_t grown = 0;
  const uint64_t count = lines.count;
  for (uint64_t i = 0; i < count; ++i) {
    const std::u16string line = strTakeText(strListGet(lines, i));
    const size_t eq = line.find(u'=');
    // The first "=" divides the line: "a=b=c" gives the name "a" and the value "b=c". A line
    // without one is a name with an empty value, and one without a name is skipped.
    const std::u16string name = cleanName(eq == std::u16string::npos ? line : line.substr(0, eq));
    const std::u16string value = eq == std::u16string::npos ? std::u16string() : line.substr(eq + 1);
    if (name.empty()) continue;
    ispRow* same = nullptr;
    if (auto it = added.find(folded(name)); it != added.end()) {
      // The map keeps indexes, because push_back may move the rows and would leave pointers
      // dangling.
      same = &s->rows[it->second];
    } else {
      // The rows the section had before this paste, by their labels' text.
      for (size_t k = 0; k < existing && !same; ++k)
        if (ispIsAnnotationRow(s->rows[k]) && s->rows[k].labelWindow &&
            folded(st.controls.port().text(s->rows[k].labelWindow)) == folded(name))
          same = &s->rows[k];
    }
    if (same && ispIsAnnotationRow(*same) && same->valueWindow) {
      st.controls.setText(same->valueWindow, crlf(value));
      continue;
    }
    const uint32_t id = freeAnnotationId(*s, taken);
    // The loop goes on after the ids run out, since later lines may still replace rows that exist.
    if (!id) {
      ++dropped;
      continue;
    }
    std::vector<ispRow> one(1);
    ispRow& r = one[0];
    r.viewKind = ispKindTextAlt;
    r.editKind = ispKindMultiEdit;
    r.fieldId = id;
    r.labelId = uint16_t(id);
    // The row's own text holds just the name; the pasted value goes into the control, as typed
    // text would.
    r.valueText = name + u"=";
    // The new row starts where the section's content ends, so contentHeight has to grow after each
    // row or the next would lie on top of it. The layout also makes the control that the following
    // line fills.
    const int32_t h = ispLayoutRows(s->contentTop + s->contentHeight, one);
    if (r.valueWindow) st.controls.setText(r.valueWindow, crlf(value));
    // Taken before push_back, the size is the index the new row is about to get.
    added.emplace(folded(name), s->rows.size());
    s->rows.push_back(std::move(r));
    s->contentHeight += h;
    grown += h;
  }
  st.contentHeight += grown;
  // The later sections move once, by the sum of the added heights.
  if (grown) ispShiftSections(index, grown);
  strListFree(&lines);
  if (dropped)
    logFmt(logNormal, LOGSRC, __LINE__, "%llu pasted annotation lines dropped: no free row id left",
           static_cast<unsigned long long>(dropped));
  st.controls.hidePooled();
  ispUpdateScrollBar(-1);
  return stOk;
}

bool ispIptcHasValues() {
  ispSection* s = nullptr;
  if (ispFindSection(ispSecIptc, &s) != stOk || !s) {
    logErr(stSectionMissing, LOGSRC, __LINE__);
    return false;
  }
  // Rows with neither a control nor a fold's copy do not count, even if their stored text is a
  // value.
  for (const ispRow& r : s->rows)
    if (ispIsIptcField(r.fieldId) && (r.valueWindow || r.pending) && !rowValue(r).empty()) return true;
  return false;
}

bool ispAnnotationsHaveValues() {
  ispSection* s = nullptr;
  if (ispFindSection(ispSecAnnotations, &s) != stOk || !s) {
    logErr(stSectionMissing, LOGSRC, __LINE__);
    return false;
  }
  // The shown text is tested directly, so unlike in the record the mark of differing values is not
  // filtered out here.
  for (const ispRow& r : s->rows)
    if (ispIsAnnotationRow(r) && (r.editKind == ispKindMultiEdit || r.editKind == ispKindTallEdit) &&
        (r.valueWindow || r.pending) && !shownText(r).empty())
      return true;
  return false;
}

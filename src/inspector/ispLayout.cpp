/*
 * Places the content of the shared inspector state from top to bottom, taking each control from
 * the state's pool and storing its handle in the row or section it belongs to. ispLayout gives
 * back the controls of the last pass, fits the label column, then walks the sections: header, tool
 * buttons, rows. Row heights add up to a running y, from which come the next header, the growth of
 * a floating window and the scroll range. The scroll position is found last, since it is clamped
 * by the final content and window heights.
 */
#include "inspector/ispLayout.h"

#include <algorithm>

#include "core/log.h"
#include "core/windowTexts.h"
#include "database/tokenEngine.h"
#include "inspector/ispFolding.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "prefs/optionsLabels.h"
#include "readers/image/iptcReader.h"
#include "resources/stringTable.h"

namespace {

constexpr int32_t headerHeight = 17;
constexpr int32_t rowsBelowHeader = 22;
constexpr int32_t lineHeight = 13;
constexpr int32_t controlHeight = 20;
constexpr int32_t comboListHeight = 330;

std::u16string viewOf(const strBlock& s) { return std::u16string(strView(s)); }

// The value part of an annotation row's "name=value".
std::u16string annotationValue(const std::u16string& text) {
  // Cuts at the first '=', so the value may hold more of them: "a=b=c" gives "b=c". A text without
  // '=' gives an empty value.
  const size_t eq = text.find(u'=');
  return eq == std::u16string::npos ? std::u16string() : text.substr(eq + 1);
}

// A user field's name comes from the options, an annotation's from the key in its own "name=value"
// text, the rest from the string table. ispFitLabelColumn measures this same text, so the column
// is fitted to what the rows then show.
std::u16string labelText(const ispRow& r) {
  if (r.labelId >= ispLabelUserFirst && r.labelId <= ispLabelUserLast) {
    strBlock name = optGetTextEntry(r.labelId - ispLabelUserFirst);
    std::u16string s = viewOf(name);
    memFreeDA(&name);
    return s;
  }
  if (ispIsAnnotationRow(r)) {
    strBlock text = strFromView(r.valueText);
    strBlock key{};
    iptcKeyOfPair(&key, text, false);
    std::u16string s = viewOf(key);
    memFreeDA(&key);
    memFreeDA(&text);
    return s;
  }
  if (r.labelId == 0) return u" ";
  return std::u16string(resStringText(r.labelId));
}

// A failed make is logged and gives handle 0. The layout goes on with the other controls, and the
// row still takes its height.
ispHandle make(uint16_t kind, uint32_t id, ispRect rect, uint32_t styles, std::u16string text, uint64_t picture = 0) {
  ispHandle h = 0;
  const statusCode s = isp().controls.make(kind, id, rect, styles, std::move(text), picture, &h);
  if (s != stOk) logErr(s, LOGSRC, __LINE__, kind);
  return h;
}

// Labels get the running control id.
ispHandle makeLabel(ispRect rect, uint32_t styles, std::u16string text) {
  ispInspector& st = isp();
  return make(ispCtlLabel, st.labelCounter++, rect, styles, std::move(text));
}

// The label of an edit, list or date row: a label edit for an annotation row
// while editing with writable metadata, else a static.
void editLabel(ispRow& r, int32_t y, int32_t L) {
  const ispInspector& st = isp();
  // The label edit is 20 high from 2 above the row's line, level with a one-line value edit; a
  // static is 13 high and starts on the line.
  if (ispIsAnnotationRow(r) && st.editing && st.metadataWritable)
    r.labelWindow = make(ispCtlLabelEdit, 0, {5, y - 2, L + 5, y + 18}, 0, labelText(r));
  else
    r.labelWindow = makeLabel({5, y, L + 5, y + lineHeight}, ispStyleRight | ispStyleNoPrefix | ispStylePathEllipsis,
                              labelText(r));
}

// Makes the controls of one row at y and returns the height it takes, or -1 for a row that gets
// none, which ispLayoutRows then passes over without a gap. The kind comes from ispRowShownKind,
// so the same row can be a static text when viewed and an edit while editing.
int32_t layoutRow(ispRow& r, int32_t y) {
  ispInspector& st = isp();
  const int32_t V = st.windowWidth;
  const int32_t C = st.clientWidth;
  const int32_t L = st.labelColumn > 0 ? st.labelColumn : ispLabelColumn(V);
  const ispColumns x = ispColumnsOf(L);
  const uint16_t kind = ispRowShownKind(r);
  switch (kind) {
    case ispKindText:
    case ispKindTextAlt: {
      if (r.valueText.empty()) return -1;
      const bool annotation = ispIsAnnotationRow(r);
      if (annotation && r.valueText.back() == u'=') return -1;
      r.labelWindow =
          makeLabel({x.labelLeft, y, x.labelRight, y + lineHeight}, ispStyleRight | ispStyleNoPrefix | ispStylePathEllipsis, labelText(r));
      std::u16string value = annotation ? annotationValue(r.valueText) : r.valueText;
      // A short value keeps one line of 13 pixels and ends in an ellipsis where it is cut. A long
      // one is measured at V - L - 25, exactly the width from valueLeft to valueRight, before the
      // text is moved into the control.
      const bool isLong = ispIsLongText(value, true);
      const int32_t h = isLong ? ispTextHeight(value, V - L - 25) : lineHeight;
      const uint32_t styles = isLong ? ispStyleNotify | ispStyleNoPrefix
                                     : ispStyleWordEllipsis | ispStyleNotify | ispStyleNoPrefix;
      r.valueWindow = make(ispCtlValue, r.fieldId, {x.valueLeft, y, x.valueRight, y + h}, styles, std::move(value));
      return h;
    }
    case ispKindPicture:
      r.secondWindow = make(ispCtlPicture, r.fieldId, {x.pictureLeft, y, x.wideRight, y + r.height}, 0, u"", r.picture);
      return r.height;
    case ispKindFullText: {
      const int32_t h = ispIsLongText(r.valueText, false) ? ispTextHeight(r.valueText, V - 32) : lineHeight;
      r.secondWindow = make(ispCtlValue, r.fieldId, {x.wideLeft, y, x.wideRight, y + h}, ispStyleNoPrefix, r.valueText);
      return h;
    }
    case ispKindPlainText: {
      if (!(st.editing || !r.editingOnly) || r.valueText.empty()) return -1;
      const int32_t h = ispIsLongText(r.valueText, false) ? ispTextHeight(r.valueText, V - L - 25) : lineHeight;
      r.valueWindow = makeLabel({x.valueLeft, y, x.valueRight, y + h}, ispStyleNoPrefix, r.valueText);
      return h;
    }
    case ispKindEdit:
    case ispKindMultiEdit:
    case ispKindTallEdit: {
      editLabel(r, y, L);
      const bool annotation = ispIsAnnotationRow(r);
      std::u16string value = annotation ? annotationValue(r.valueText) : r.valueText;
      int32_t h = controlHeight;
      if (kind != ispKindEdit) {
        const int32_t least = kind == ispKindTallEdit ? 64 : controlHeight;
        h = ispIsLongText(value, false) ? ispTextHeight(value, C - L - 25) : least;
        h = std::max(h, least);
        // The cap comes last and so wins over the least height: in a window 100 high a tall edit
        // gets 56, not 64. windowHeight is still the height from before this layout grows a
        // floating window.
        h = std::min(h, st.windowHeight - 44);
      }
      r.valueWindow = make(ispRowControlKind(r), annotation ? 0 : r.fieldId, {x.valueLeft, y - 2, x.editRight, y - 2 + h}, 0,
                           std::move(value));
      return h;
    }
    case ispKindList:
    case ispKindCombo:
      r.labelWindow = makeLabel({x.labelLeft, y + 2, x.labelRight, y + lineHeight}, ispStyleRight | ispStyleNoPrefix | ispStylePathEllipsis,
                                labelText(r));
      r.valueWindow = make(kind == ispKindList ? ispCtlList : ispCtlCombo, r.fieldId,
                           {x.valueLeft, y - 2, x.valueRight, y - 2 + comboListHeight}, 0, u"");
      // The fill is given nothing but the row, so the handle has to be stored first. The row
      // counts as 20 high although the rectangle reaches 330 down; the next row follows right
      // below the closed list.
      ispFillRowCombo(r);
      return controlHeight;
    case ispKindDate: {
      editLabel(r, y, L);
      r.valueWindow = make(ispCtlDate, r.fieldId, {x.valueLeft, y - 2, x.dateRight, y + 18}, 0, u"");
      r.secondWindow = make(ispCtlTime, r.fieldId, {x.timeLeft, y - 2, x.valueRight, y + 18}, 0, u"");
      // Neither 0 nor ispNumberVarious is a date to show: the date picker is left unset and the
      // time picker disabled. Both pickers exist by now, as either branch works on them.
      if (r.number != 0 && r.number != ispNumberVarious) {
        ispSetRowDate(r, static_cast<rwTime>(r.number));
      } else {
        st.controls.setDate(r.valueWindow, false, dateRecord{});
        st.controls.setEnabled(r.secondWindow, false);
      }
      return controlHeight;
    }
    default:
      return -1;  // rows that carry only a value, and the tool buttons' rows
  }
}

// What a row's controls held before its section was folded goes back.
void restorePending(ispRow& r) {
  if (!r.pending) return;
  // Runs after layoutRow has filled the controls from the row's value, so the kept state wins. The
  // kind of the new control decides what is put back, and the reset at the end makes it happen
  // once.
  ispControlPool& pool = isp().controls;
  const ispPending& p = *r.pending;
  if (const ispControl* c = pool.find(r.valueWindow)) {
    switch (c->kind) {
      case ispCtlList:
      case ispCtlCombo:
        pool.setEntries(r.valueWindow, c->entries, p.selectedIndex);
        if (c->kind == ispCtlCombo) pool.setText(r.valueWindow, p.text);
        break;
      case ispCtlDate:
        pool.setDate(r.valueWindow, p.hasDate, p.date);
        if (r.secondWindow) {
          pool.setDate(r.secondWindow, p.hasDate, p.time);
          pool.setEnabled(r.secondWindow, p.timeEnabled);
        }
        break;
      default: pool.setText(r.valueWindow, p.text);
    }
  }
  if (const ispControl* c = pool.find(r.labelWindow); c && c->kind == ispCtlLabelEdit) pool.setText(r.labelWindow, p.labelText);
  r.pending.reset();
}

bool laidOut(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

int32_t ispLabelColumn(int32_t windowWidth) { return windowWidth * 29 / 100 - 2; }

ispColumns ispColumnsOf(int32_t L) {
  const ispInspector& st = isp();
  const int32_t V = st.windowWidth;
  const int32_t C = st.clientWidth;
  ispColumns c;
  c.labelRight = L + 5;
  c.valueLeft = L + 12;
  c.valueRight = V - 13;
  c.editRight = C - 13;
  c.dateRight = L + 12 + (V - L - 25) * 55 / 100;
  c.timeLeft = c.dateRight + 7;
  c.wideRight = V - 16;
  c.headerRight = C - 5;
  c.toolLeft = C - 81;
  return c;
}

int32_t ispFitLabelColumn() {
  ispInspector& st = isp();
  // The width's share, wider where a label would be cut (up to 45 % of the
  // width, the values keeping the rest).
  st.labelColumn = ispLabelColumn(st.windowWidth);
  if (st.labelWidth) {
    int32_t widest = 0;
    for (const ispSection& s : st.sections)
      for (const ispRow& r : s.rows) widest = std::max(widest, st.labelWidth(labelText(r)) + 4);
    // At a width of 340 the share is 96 and the limit 153: a label 130 wide gets 134 with its
    // margin of 4, while one 200 wide stops at 153 and is cut.
    st.labelColumn = std::max(st.labelColumn, std::min(widest, st.windowWidth * 45 / 100));
  }
  return st.labelColumn;
}

int32_t ispTextHeight(std::u16string_view text, int32_t width) {
  if (auto fn = isp().textHeight) return fn(text, width);
  strBlock s = strFromView(text);
  const int32_t h = strTextHeight(s, width, 0);
  memFreeDA(&s);
  return h;
}

bool ispIsLongText(std::u16string_view text, bool anyBreak) {
  if (text.size() > 40) return true;
  return text.find(u'\r') != std::u16string_view::npos || (anyBreak && text.find(u'\n') != std::u16string_view::npos);
}

std::u16string ispHeaderText(const ispSection& s) {
  std::u16string t = s.expanded ? u"" : u"+";
  t += resStringText(s.titleId);
  return t;
}

int32_t ispScrollTo(int32_t position) {
  const ispInspector& st = isp();
  // Content shorter than the window gives 0, as std::clamp needs an upper bound not below the
  // lower. With 1740 of content in a window 1026 high the furthest position is 714.
  const int32_t most = std::max(0, st.contentHeight - st.windowHeight);
  return std::clamp(position, 0, most);
}

int32_t ispLayoutRows(int32_t top, std::vector<ispRow>& rows) {
  int32_t y = top;
  for (ispRow& r : rows) {
    // Spacing 1 adds 4 above the row, 2 adds 4 below, 3 does both. A one-line edit with spacing 3
    // at y = 27 is laid out at 31, and the next row starts at 27 + 4 + 20 + 4 + 4 = 59.
    const int32_t before = r.spacing == 1 || r.spacing == 3 ? 4 : 0;
    const int32_t h = layoutRow(r, y + before);
    // A row without controls leaves y alone and keeps its pending state for a layout that does
    // show it.
    if (h < 0) continue;
    restorePending(r);
    y += before + h + (r.spacing == 2 || r.spacing == 3 ? 4 : 0) + 4;
  }
  return y - top;
}

int32_t ispPlaceToolButtons(ispSection& section, int32_t headerTop) {
  ispInspector& st = isp();
  const int32_t top = section.id == ispSecInformation ? 3 : headerTop - 2;
  // toolLeft depends on the client width alone, so the unfitted label column serves here.
  const int32_t left = ispColumnsOf(ispLabelColumn(st.windowWidth)).toolLeft;
  struct button {
    uint16_t kind;
    uint16_t place;
    bool enabled, checked;
  };
  const button buttons[] = {
      {ispCtlPopOut, 2, true, !st.docked},
      {ispCtlEditValues, 1, st.readOnly == 0, st.editing},
      {ispCtlCancelEditing, 0, ispEditingActive(), false},
  };
  for (const button& b : buttons) {
    const int32_t x = left + ispToolButtonStep * b.place;
    const ispHandle h = make(b.kind, b.kind, {x, top, x + ispToolButtonWidth, top + 22}, 0, u"");
    st.controls.setEnabled(h, b.enabled);
    st.controls.setChecked(h, b.checked);
    // One row per button: a new layout replaces it.
    auto it = std::find_if(section.rows.begin(), section.rows.end(), [&](const ispRow& r) { return r.viewKind == b.kind; });
    if (it == section.rows.end()) it = section.rows.insert(section.rows.end(), ispRow{});
    *it = ispRow{};
    // The button rows live among the section's own rows, where a lookup by field id finds them.
    // layoutRow answers -1 for their kinds, so they take no height.
    it->viewKind = b.kind;
    it->fieldId = b.kind;
    it->labelId = b.place;
    it->valueWindow = h;
  }
  return ispToolButtonsWidth;
}

ispLayoutResult ispLayout() {
  ispInspector& st = isp();
  ispLayoutResult result;
  // Controls still held from an earlier layout go back first, so that the
  // same content laid out again takes the same controls.
  ispGiveBackControls();
  const bool active = ispEditingActive();
  const Token library = tokenSpecial(tokenSpecialLibrary);
  // A lone section shows its rows even when folded. Sections skipped below count here too.
  const bool single = st.sections.size() == 1;
  std::vector<uint32_t> placed;
  ispFitLabelColumn();
  int32_t y = 5;
  for (ispSection& s : st.sections) {
    s.toolButtonsPlaced = 0;
    // An editing-only section needs active editing, and a metadata section writable metadata as
    // well. A skipped one is not noted in placed, so the scroll at the end cannot pick it.
    if (s.editingOnly && !(active && (!ispIsMetadataSection(s.id) || st.metadataWritable))) {
      s.contentHeight = 0;
      continue;
    }
    placed.push_back(s.id);
    // Beside the tool buttons the header is 71 pixels narrower (made so at
    // once, so that a reused header is not moved twice).
    const bool tools = s.id == ispSecInformation || (ispIsMetadataSection(s.id) && st.metadataWritable);
    const ispColumns x = ispColumnsOf(st.labelColumn);
    const int32_t right = x.headerRight - (tools ? ispToolButtonsWidth : 0);
    s.headerWindow = make(ispCtlHeader, s.id, {x.headerLeft, y, right, y + headerHeight}, 0, ispHeaderText(s));
    s.contentHeight = 0;
    s.contentTop = y + rowsBelowHeader;
    int32_t rowsTop = s.contentTop;
    if (tools) {
      // Comes before ispLayoutRows, which walks the same vector that the button rows are inserted
      // into.
      ispPlaceToolButtons(s, y);
      s.toolButtonsPlaced = 1;
      if (st.editing && tokenCompare(st.shown, library) != 0) rowsTop += 1;
    }
    if (s.expanded || single) s.contentHeight = ispLayoutRows(rowsTop, s.rows);
    y = rowsTop + s.contentHeight + 5;
  }
  // A floating window grows to show everything, within the work area.
  if (!st.docked && st.windowRect.top + y > st.windowRect.bottom) {
    // With top 44 and y = 1732 the wanted bottom is 44 + 1732 + 24 = 1800; a work area ending at
    // 1080 makes it 1070. A window already at that bottom is left as it is and not reported as
    // resized.
    ispRect r = st.windowRect;
    r.bottom = r.top + y + 24;
    if (r.bottom > st.workArea.bottom) r.bottom = st.workArea.bottom - 10;
    if (!(r == st.windowRect)) {
      st.windowRect = r;
      result.resized = true;
    }
  }
  result.windowRect = st.windowRect;
  // Taken after the growth, because ispScrollTo derives its limit from this height and
  // contentHeight.
  st.windowHeight = st.windowRect.bottom - st.windowRect.top;
  st.contentHeight = y + 8;
  st.controls.hidePooled();
  st.scrollPos = 0;
  // Back to the section the user was reading, or its stand-in.
  const uint32_t remembered = st.rememberedSection;
  uint32_t target = 0;
  // Information needs no scroll back, and neither does a state that remembers nothing.
  if (remembered != 0 && remembered != ispSecInformation) {
    if (laidOut(placed, remembered))
      target = remembered;
    else if (remembered == ispSecExif && st.metadataWritable && laidOut(placed, ispSecIptc))
      target = ispSecIptc;
    else if (laidOut(placed, ispSecPreview))
      target = ispSecPreview;
  }
  if (target) st.scrollPos = ispScrollTo(ispSectionScrollY(target));
  result.contentHeight = st.contentHeight;
  result.scrollPos = st.scrollPos;
  return result;
}

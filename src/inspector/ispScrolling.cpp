/*
 * Moves the laid-out content up and down in its view, re-places controls sideways and hands the
 * focus from row to row, working on the shared state of isp() and reporting to the view through
 * the hook table. A vertical move ends in ispScroll, which clamps the new offset, has
 * ispMoveContent tell the view, then stores scrollPos and sets the bar. An offset here is the
 * content's top, so it is zero or negative, while scrollPos is the same distance as a positive
 * number. Focusing a field or editing its word list first checks that editing is possible, then
 * finds the row and brings it into view.
 */
#include "inspector/ispScrolling.h"

#include <algorithm>
#include <vector>

#include "core/serviceTable.h"
#include "core/windowTexts.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"

namespace {

// A control as a text control over the pool: what it holds now through the
// port, a new text into the pool (and so into the view); the caret at the
// end, no selection.
class pooledText final : public textControl {
 public:
  explicit pooledText(ispHandle h) : h_(h) {}
  std::u16string text() const override { return isp().controls.port().text(h_); }
  void setText(std::u16string_view t) override { isp().controls.setText(h_, std::u16string(t)); }
  void selection(uint32_t* start, uint32_t* end) const override {
    const auto n = uint32_t(text().size());
    if (start) *start = n;
    if (end) *end = n;
  }
  // With the caret fixed at the end, replacing the selection is appending: "Ann" with "Bob" gives
  // "AnnBob", so a separator has to come in with t.
  void replaceSelection(std::u16string_view t) override { setText(text() + std::u16string(t)); }
  void scrollToEnd() override {}

 private:
  ispHandle h_;
};

void noMove(int32_t) {}
void noBar(int32_t, int32_t, int32_t, bool) {}
void noFocus(ispHandle, uint8_t) {}
std::unique_ptr<textControl> pooled(ispHandle h) { return std::make_unique<pooledText>(h); }

// constinit sets these defaults before any constructor of a static object runs, so ispScrollUp()
// has callable hooks from the start.
constinit serviceTable<ispScrollHooks> g_scroll{{noMove, noBar, noFocus, pooled}};

int32_t lowestOffset() {
  const ispInspector& st = isp();
  // The most negative offset: client 360 and content 1000 give -640, content of 300 gives 0.
  return std::min(0, st.clientHeight - st.contentHeight);
}

bool fits() {
  const ispInspector& st = isp();
  // Short content that is still scrolled does not count as fitting; otherwise ispScroll would
  // return early and ispUpdateScrollBar could not pull it back to the start.
  return st.clientHeight >= st.contentHeight && st.scrollPos == 0;
}

void moveX(ispHandle h, int32_t left, int32_t width) {
  ispControlPool& pool = isp().controls;
  const ispControl* c = pool.find(h);
  if (!c) return;
  // Works on a copy so that top and bottom stay as laid out; a negative width becomes 0.
  ispRect r = c->rect;
  r.left = left;
  r.right = left + std::max(0, width);
  pool.move(h, r);
}

// The scroll bar over the content at the scrolled distance.
void setBar(int32_t position) {
  const ispInspector& st = isp();
  // Content 1000 in a view of 360 gives the range 0 to 640 with page 360; a client height of 0
  // still gives a page of 1.
  const int32_t page = std::max(1, st.clientHeight);
  const int32_t maximum = std::max(0, st.contentHeight - page);
  ispScrollUp().setScrollBar(maximum, page, std::clamp(position, 0, maximum), st.contentHeight > page);
}

bool isEditRow(const ispRow& r) { return ispIsEditKind(ispRowShownKind(r)); }

// The list fields whose append and remove work on lines.
bool isLineList(uint32_t field) { return field == 13 || field == 2135 || field == 2139 || field == ispFieldTags; }

// The row of a field given as a database field or an inspector field id.
statusCode rowOfField(uint32_t field, ispRow** out) {
  if (ispFindField(field, out) == stOk) return stOk;
  // The number is tried as it stands first, then as a database field; the second look-up is
  // skipped when the mapping fails or gives the same number.
  const uint32_t id = ispRowIdOfField(field);
  return id != 0xFFFFFFFFu && id != field ? ispFindField(id, out) : stNotFound;
}

// Annotation rows start with their label edit while it can be edited.
bool labelEditFirst(const ispRow& r) {
  const ispInspector& st = isp();
  return st.editing && st.metadataWritable && ispIsAnnotationRow(r) && ispLabelControlKind(r) == ispCtlLabelEdit &&
         r.labelWindow != 0;
}

void focusRow(const ispRow& r, ispHandle target) {
  const ispControl* c = isp().controls.find(target);
  if (!c) return;
  ispScrollTo(c->rect.top, true);
  const uint16_t kind = ispRowShownKind(r);
  uint8_t then = ispFocusOnly;
  if (target == r.labelWindow || ispIsEditKind(kind))
    then = ispFocusSelectAll;
  else if (kind == ispKindList || kind == ispKindCombo)
    then = ispFocusOpenList;
  ispScrollUp().focus(target, then);
}

}  // namespace

const ispScrollHooks& ispScrollUp() { return g_scroll.get(); }
void ispSetScrollHooks(const ispScrollHooks* t) { g_scroll.set(t); }

void ispLayoutWidths() {
  ispInspector& st = isp();
  const ispColumns x = ispColumnsOf(ispFitLabelColumn());
  for (ispSection& s : st.sections) {
    const int32_t headerRight = x.headerRight - (s.toolButtonsPlaced ? ispToolButtonsWidth : 0);
    moveX(s.headerWindow, x.headerLeft, headerRight - x.headerLeft);
    for (ispRow& r : s.rows) {
      // A tool row has one control to place, and its labelId serves as the button's place number
      // in the row of buttons.
      if (r.viewKind >= ispKindToolFirst && r.viewKind <= ispKindToolLast) {
        moveX(r.valueWindow, x.toolLeft + ispToolButtonStep * int32_t(r.labelId), ispToolButtonWidth);
        continue;
      }
      const uint16_t kind = ispRowShownKind(r);
      if (kind == ispKindFullText) {
        moveX(r.secondWindow, x.wideLeft, x.wideRight - x.wideLeft);
        continue;
      }
      if (kind == ispKindPicture) {
        moveX(r.secondWindow, x.pictureLeft, x.wideRight - x.pictureLeft);
        continue;
      }
      moveX(r.labelWindow, x.labelLeft, x.labelRight - x.labelLeft);
      if (kind == ispKindDate) {
        moveX(r.valueWindow, x.valueLeft, x.dateRight - x.valueLeft);
        moveX(r.secondWindow, x.timeLeft, x.valueRight - x.timeLeft);
      } else {
        const int32_t right = ispIsEditKind(kind) ? x.editRight : x.valueRight;
        moveX(r.valueWindow, x.valueLeft, right - x.valueLeft);
      }
    }
  }
}

void ispMoveContent(int32_t distance) {
  if (distance == 0) return;
  // Neither clamps nor stores: the caller passes a distance already limited and updates scrollPos
  // itself.
  ispScrollUp().moveContent(-isp().scrollPos + distance);
}

void ispUpdateScrollBar(int32_t position) {
  ispInspector& st = isp();
  setBar(position < 0 ? std::min(st.scrollPos, std::max(0, st.contentHeight)) : position);
  // The content got shorter than the scrolled view: down to the lowest offset.
  const int32_t lowest = lowestOffset();
  // The distance cannot be 0 here, so ispScroll does not read the code. Content 700, client 360,
  // scrolled 640: lowest is -340, the distance 300, and scrollPos ends at 340.
  if (st.scrollPos != 0 && -st.scrollPos < lowest) ispScroll(lowest + st.scrollPos, 0);
  ispLayoutWidths();
}

void ispScroll(int32_t distance, uint32_t code) {
  ispInspector& st = isp();
  if (fits()) return;
  const int32_t offset = -st.scrollPos;
  const int32_t lowest = lowestOffset();
  // A page leaves one line of the old view visible: 340 of 360 pixels.
  const int32_t page = st.clientHeight - ispScrollLine;
  int32_t next = offset;
  if (distance != 0) {
    next = offset + distance;
  } else {
    switch (code & 0xFFFF) {
      case ispScrollLineUp: next = offset + ispScrollLine; break;
      case ispScrollLineDown: next = offset - ispScrollLine; break;
      case ispScrollPageUp: next = offset + page; break;
      case ispScrollPageDown: next = offset - page; break;
      case ispScrollThumbPosition:
      // The thumb gives an absolute scrolled distance, so it is negated rather than added to the
      // offset.
      case ispScrollThumbTrack: next = -int32_t(code >> 16); break;
      case ispScrollTop: next = 0; break;
      case ispScrollBottom: next = lowest; break;
      default: return;
    }
  }
  next = std::clamp(next, lowest, 0);
  // Has to come before scrollPos changes, because ispMoveContent starts from the old value. When
  // the clamp leaves the offset as it was, the view hears of no move, yet the bar is still set.
  ispMoveContent(next - offset);
  st.scrollPos = -next;
  setBar(st.scrollPos);
}

void ispScrollTo(int32_t position, bool onlyWhenHidden) {
  const ispInspector& st = isp();
  if (fits()) return;
  const int32_t s = st.scrollPos;
  if (!onlyWhenHidden || position < s || position > s + st.clientHeight)
    ispScroll(s - std::max(0, std::min(st.contentHeight - st.clientHeight, position)), 0);
}

void ispResized(const ispRect& windowRect, int32_t windowWidth, int32_t clientWidth, int32_t clientHeight) {
  ispInspector& st = isp();
  // Kept before the state is overwritten; ispScroll below must already clamp with the new height.
  const int32_t oldHeight = st.clientHeight;
  const bool widthChanged = windowWidth != st.windowWidth || clientWidth != st.clientWidth;
  st.windowRect = windowRect;
  st.windowWidth = windowWidth;
  st.clientWidth = clientWidth;
  st.windowHeight = windowRect.bottom - windowRect.top;
  st.clientHeight = clientHeight;
  if (clientHeight == oldHeight) {
    if (widthChanged) ispLayoutWidths();
    return;
  }
  // Keeps the content's line at the view's lower edge in place: 100 pixels more height turn a
  // scrollPos of 640 into 540.
  if (st.scrollPos > 0) ispScroll(clientHeight - oldHeight, 0);
  // Ends in ispLayoutWidths, so a width that changed together with the height is covered too.
  ispUpdateScrollBar(-1);
}

void ispShowControl(ispHandle h, bool centre) {
  const ispInspector& st = isp();
  const ispControl* c = st.controls.find(h);
  if (!c) return;
  int32_t position = c->rect.top;  // content coordinates: the view's top plus the scrolled distance
  const int32_t height = c->rect.bottom - c->rect.top;
  // A control about as tall as the view is not centred; its own top stays the position asked for.
  if (centre && height < st.clientHeight - 4) {
    const int32_t top = position - st.scrollPos;
    if (top >= 0 && top + height <= st.clientHeight) return;
    // A control 20 high at 800 in a view of 360 has 170 above it, so the view is to start at 630.
    const int32_t half = (st.clientHeight - height) / 2;
    if (half < position) position -= half;
  }
  ispScrollTo(position, !centre);
}

statusCode ispShowField(uint32_t dbField, bool centre) {
  ispRow* r = nullptr;
  const statusCode s = ispFindField(ispRowIdOfField(dbField), &r);
  if (s != stOk) return s;
  ispShowControl(r->valueWindow, centre);
  return stOk;
}

statusCode ispFocusField(uint32_t fieldId) {
  if (!ispEditingActive()) return ispNotEditableNow;
  ispRow* r = nullptr;
  const statusCode s = ispFindField(fieldId, &r);
  if (s != stOk) return s;
  // Drop-down lists and dates are refused here although Tab can stop at a list; this takes text
  // edits alone.
  if (!isEditRow(*r) || !ispRowIsEditable(*r)) return ispNotEditableNow;
  ispShowControl(r->valueWindow, true);
  ispScrollUp().focus(r->valueWindow, ispFocusSelectAll);
  isp().lastFocusedField = r->fieldId;
  return stOk;
}

statusCode ispRefocusEditedField() {
  // The field is kept by id and its row looked up anew, so it can be found among the rows of
  // another item; 0 means none was focused yet.
  const uint32_t field = isp().lastFocusedField;
  return field ? ispFocusField(field) : statusCode{stFail};
}

statusCode ispFocusNext(ispHandle from, bool backwards) {
  ispInspector& st = isp();
  ispRow* row = nullptr;
  uint32_t sectionId = 0, rowIndex = 0;
  const statusCode found = ispFindRowOfWindow(from, &row, ispRoleEditable, &sectionId, &rowIndex);
  if (found != stOk || !row) return found;
  // From an annotation's label edit to its value.
  if (from == row->labelWindow && labelEditFirst(*row) && row->valueWindow) {
    focusRow(*row, row->valueWindow);
    return stOk;
  }
  // The rows in section order, wrapping around at both ends; one round at
  // most, the starting row last.
  std::vector<ispRow*> order;
  size_t at = 0;
  for (ispSection& s : st.sections)
    for (size_t i = 0; i < s.rows.size(); ++i) {
      if (s.id == sectionId && i == rowIndex) at = order.size();
      order.push_back(&s.rows[i]);
    }
  const size_t n = order.size();
  for (size_t step = 1; step <= n; ++step) {
    // Adding n before subtracting keeps the unsigned index from going below 0. With 5 rows and at
    // 0, backwards visits 4, 3, 2, 1 and, at step 5, row 0 itself.
    ispRow& r = *order[(backwards ? at + n - step % n : at + step) % n];
    if (!r.valueWindow || !ispRowIsEditable(r)) continue;
    focusRow(r, labelEditFirst(r) ? r.labelWindow : r.valueWindow);
    // A row without a field id leaves the remembered field as it was.
    if (r.fieldId) st.lastFocusedField = r.fieldId;
    return stOk;
  }
  return stOk;
}

statusCode ispEditListField(strBlock text, uint32_t dbField, uint32_t command, uint32_t separator, bool consume,
                            bool centre) {
  // Each early return goes through here, so that a text handed over with consume is freed on
  // refusal too; after that strEditWindowList gets the flag.
  auto refuse = [&] {
    if (consume) memFreeDA(&text);
    return ispNotEditableNow;
  };
  if (!ispEditingActive()) return refuse();
  ispRow* r = nullptr;
  if (rowOfField(dbField, &r) != stOk || !r || !isEditRow(*r) || !ispRowIsEditable(*r)) return refuse();
  ispShowControl(r->valueWindow, centre);
  // Both numbers are tested because the caller's may be a database field while the row carries an
  // inspector id; either one switches append and remove to their line forms.
  if (isLineList(dbField) || isLineList(r->fieldId)) {
    if (command == strEditAppend) command = strEditMergeLines;
    else if (command == strEditRemove) command = strEditRemoveLines;
  }
  std::unique_ptr<textControl> w = ispScrollUp().textControlOf(r->valueWindow);
  if (!w) return refuse();
  return strEditWindowList(text, w.get(), command, separator, consume, 0);
}

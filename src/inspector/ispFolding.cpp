/*
 * Folds and unfolds sections by passing their controls to and from the pool, and releases the
 * rows' controls altogether. A fold first reads what the editable controls hold into the row's
 * pending content, then gives the controls back; an unfold lays the rows out anew. Both change the
 * section's height, the total content height and the remembered expanded flag together and move
 * the later sections by the same distance, so these values must stay in step.
 */
#include "inspector/ispFolding.h"

#include <algorithm>

#include "core/log.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"

namespace {

// A control back into the pool under the kind it was made as.
void give(ispHandle* h) {
  // A handle of 0 means no control; it is cleared below, so giving the same one twice does
  // nothing.
  if (!*h) return;
  ispControlPool& pool = isp().controls;
  if (const ispControl* c = pool.find(*h)) pool.give(c->kind, *h);
  *h = 0;
}

bool isToolRow(const ispRow& r) { return r.viewKind >= ispKindToolFirst && r.viewKind <= ispKindToolLast; }

// Keeps what an editable control of the row holds now.
void keepPending(ispRow& r) {
  // Read through the port: what the user typed is in the widget, not in the pool's record of the
  // control.
  const ispControlPool& pool = isp().controls;
  const ispControlPort& port = pool.port();
  const ispControl* value = pool.find(r.valueWindow);
  const ispControl* label = pool.find(r.labelWindow);
  const bool labelEdit = label && label->kind == ispCtlLabelEdit;
  if (!value && !labelEdit) return;
  ispPending p;
  bool editable = labelEdit;
  if (value) {
    switch (value->kind) {
      case ispCtlEdit:
      case ispCtlMultiEdit:
        p.text = port.text(r.valueWindow);
        editable = true;
        break;
      case ispCtlList:
      case ispCtlCombo:
        p.selectedIndex = port.selectedIndex(r.valueWindow);
        // With nothing selected (-1) or an index past the entries, selectedData keeps its initial
        // value.
        if (p.selectedIndex >= 0 && static_cast<size_t>(p.selectedIndex) < value->entries.size())
          p.selectedData = value->entries[p.selectedIndex].data;
        if (value->kind == ispCtlCombo) p.text = port.text(r.valueWindow);
        editable = true;
        break;
      case ispCtlDate:
        p.hasDate = port.date(r.valueWindow, &p.date);
        if (r.secondWindow) {
          p.timeEnabled = port.timeEnabled(r.secondWindow);
          port.time(r.secondWindow, &p.time);
        }
        editable = true;
        break;
      default: break;
    }
  }
  if (label) p.labelText = port.text(r.labelWindow);
  // For a row without an editable control nothing is kept, and r.pending is left as it was.
  if (editable) r.pending = std::move(p);
}

void giveRow(ispRow& r, bool full) {
  give(&r.labelWindow);
  // A fold or a release that keeps the rows leaves the picture set; a full release clears it.
  if (r.viewKind == ispKindPicture && full) r.picture = 0;
  give(&r.secondWindow);
  give(&r.valueWindow);
}

// A release drops what was kept over a fold; a new layout keeps it for the
// rows of folded sections.
void giveSection(ispSection& s, bool full, bool dropPending) {
  give(&s.headerWindow);
  for (ispRow& r : s.rows) {
    giveRow(r, full);
    if (dropPending) r.pending.reset();
  }
}

statusCode findShown(uint32_t sectionId, ispSection** s, uint32_t* index) {
  // An empty section list answers -1, which keeps it apart from an id missing in a filled list.
  if (sectionId == 0xFFFFFFFFu || isp().sections.empty()) {
    logErr(-1, LOGSRC, __LINE__, sectionId);
    return -1;
  }
  if (ispFindSection(sectionId, s, index) != stOk) {
    logErr(stNotFound, LOGSRC, __LINE__, sectionId);
    return stNotFound;
  }
  return stOk;
}

}  // namespace

void ispGiveBackControls() {
  for (ispSection& s : isp().sections) giveSection(s, false, false);
}

void ispReleaseRows(bool full) {
  ispInspector& st = isp();
  // While edits are being saved the rows stay: the release runs afterwards.
  if (st.saving) {
    // The stronger wish wins: a full release (1) is not lowered by a later one that keeps the rows
    // (0).
    st.releaseAfterSave = std::max<int8_t>(st.releaseAfterSave, full ? 1 : 0);
    return;
  }
  ispFrame().closeQuickPreview();
  const uint16_t kind = st.shown.kind;
  // Done while the sections still have their headers. A remembered section that the present item
  // does not show is kept, for a later item that has it.
  if ((kind == tokenKindItem || kind == tokenKindFoundItem) && ispHasSection(st.rememberedSection)) {
    const uint32_t top = ispTopSection();
    if (top) st.rememberedSection = top;
  }
  for (ispSection& s : st.sections) {
    giveSection(s, full, true);
    if (full) s.rows.clear();
  }
  if (full) st.sections.clear();
  st.labelCounter = 0;
}

statusCode ispExpandSection(uint32_t sectionId) {
  ispInspector& st = isp();
  ispSection* s = nullptr;
  uint32_t index = 0;
  if (statusCode e = findShown(sectionId, &s, &index); e != stOk) return e;
  // An expanded section with height 0 does not count as open and is laid out below.
  if (s->expanded && s->contentHeight > 0) return stOk;
  const ispControl* header = st.controls.find(s->headerWindow);
  const int32_t top = (header ? header->rect.bottom : s->contentTop - 5) + 4;
  const int32_t h = ispLayoutRows(top, s->rows);
  st.contentHeight += h;
  s->contentTop = top;
  s->expanded = 1;
  st.setSectionExpanded(s->id, true);
  s->contentHeight = h;
  ispShiftSections(index, h);
  st.controls.hidePooled();
  // Comes after the flag is set, since the header text of a folded section starts with "+".
  st.controls.setText(s->headerWindow, ispHeaderText(*s));
  return stOk;
}

statusCode ispCollapseSection(uint32_t sectionId) {
  ispInspector& st = isp();
  ispSection* s = nullptr;
  uint32_t index = 0;
  if (statusCode e = findShown(sectionId, &s, &index); e != stOk) return e;
  if (!s->expanded) return stOk;
  for (ispRow& r : s->rows) {
    if (isToolRow(r)) continue;
    // Must come before giveRow, which clears the handles the typed content is read by.
    keepPending(r);
    giveRow(r, false);
  }
  st.controls.hidePooled();
  // Taken before it is zeroed: folding a section 120 high shortens the content by 120 and moves
  // the later ones by -120.
  const int32_t old = s->contentHeight;
  s->expanded = 0;
  st.setSectionExpanded(s->id, false);
  st.contentHeight -= old;
  s->contentHeight = 0;
  ispShiftSections(index, -old);
  st.controls.setText(s->headerWindow, ispHeaderText(*s));
  return stOk;
}

void ispShiftSections(uint32_t index, int32_t distance) {
  ispInspector& st = isp();
  std::vector<ispSection>& list = st.sections;
  // Also keeps list.size() - 1 below from wrapping on an empty list.
  if (index + 1 >= list.size() || distance == 0) return;
  ispControlPool& pool = st.controls;
  auto shiftRow = [&](ispRow& r) {
    // For these two kinds secondWindow is the one control to move.
    if (r.viewKind == ispKindPicture || r.viewKind == ispKindFullText) {
      pool.moveBy(r.secondWindow, distance);
      return;
    }
    pool.moveBy(r.labelWindow, distance);
    pool.moveBy(r.valueWindow, distance);
    pool.moveBy(r.secondWindow, distance);
  };
  auto shiftSection = [&](ispSection& s) {
    pool.moveBy(s.headerWindow, distance);
    s.contentTop += distance;
    if (distance > 0)
      for (auto it = s.rows.rbegin(); it != s.rows.rend(); ++it) shiftRow(*it);
    else
      for (ispRow& r : s.rows) shiftRow(r);
  };
  // Moving down, the last first, so that nothing moves over what has not moved yet.
  if (distance > 0)
    for (size_t i = list.size() - 1; i > index; --i) shiftSection(list[i]);
  else
    for (size_t i = index + 1; i < list.size(); ++i) shiftSection(list[i]);
}

// The tool-window frame: the values of the four windows, placement, keep on
// top, showing, closing, and the registration with the window manager.
#include "vocabularies/window/toolWindowFrame.h"

#include <QCloseEvent>
#include <QPointer>

#include <array>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "frame/mainMenu/mainMenuState.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/actions.h"
#include "uiservices/qtStrings.h"
#include "views/panes/viewPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

// The rows stand in the order of toolKind's values, because toolValues takes the kind as an index
// and never compares the row's kind field: keywords is row 0, presets row 3. A new kind needs its
// row at the matching place, and g_frames and g_panels the same length.
constexpr std::array<toolWindowValues, 4> kValues{{
    {toolKind::keywords, "OrvistoKeywordsWindow", 8953, false, prfKeywordsDlgRect, prfKeywordsIsOpen,
     prfKeywordsKeepOnTop, 2, 2, 387, 542, 31564, paneKeywords, vkKeywords, 40121},
    {toolKind::people, "OrvistoPeopleWindow", 9062, false, prfPeopleDlgRect, prfPeopleIsOpen, prfPeopleKeepOnTop, 22,
     22, 387, 542, 32664, panePeople, vkPeople, 40143},
    {toolKind::annotations, "OrvistoAnnotationsWindow", 9103, false, prfAnnotationsDlgRect, prfAnnotationsIsOpen,
     prfAnnotationsKeepOnTop, 44, 44, 287, 368, 32749, paneAnnotations, vkAnnotations, 40151},
    {toolKind::presets, "OrvistoPresetsWindow", 9075, true, prfPresetsDlgRect, prfPresetsIsOpen, prfPresetsKeepOnTop,
     66, 66, 687, 630, 30424, panePresets, vkPresets, 40146},
}};

// A slot is filled by toolOpenWindow and emptied by closeWindow before the widget is really
// deleted, so a kind can be opened afresh while its old frame still waits for deletion. The
// QPointer also turns null by itself when the frame is destroyed with its owner.
std::array<QPointer<toolWindowFrame>, 4> g_frames;
std::array<toolPanel, 4> g_panels;

size_t indexOf(toolKind k) { return static_cast<size_t>(k); }

// The stored rectangle corrected: edges of 0 or less become the origin, the
// size at least the minimum; then fitted onto the screen that holds it.
QRect startRect(const toolWindowValues& v) {
  // The right and bottom edges are exclusive. A stored rectangle of four zeros for keywords
  // becomes left 2, top 2, right 389, bottom 544, which is 387 by 542.
  optRect r = optGetRect(v.rectOption);
  if (r.left <= 0) r.left = v.originX;
  if (r.top <= 0) r.top = v.originY;
  if (r.right < r.left + v.minWidth) r.right = r.left + v.minWidth;
  if (r.bottom < r.top + v.minHeight) r.bottom = r.top + v.minHeight;
  // A fixed-size window ignores a larger stored size and keeps only the position: presets at 66,
  // 66 ends at 753, 696.
  if (v.fixedSize) {
    r.right = r.left + v.minWidth;
    r.bottom = r.top + v.minHeight;
  }
  return wmFitRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), nullptr, true);
}

void showFor(toolKind kind, bool show) {
  switch (kind) {
    case toolKind::keywords: dspShowKeywords(show); break;
    case toolKind::people: dspShowPeople(show); break;
    case toolKind::annotations: dspShowAnnotations(show); break;
    case toolKind::presets: dspShowPresets(show); break;
  }
}

// An id outside the table gives keywords, so callers pass only pane ids that toolRegisterWindow
// has registered.
toolKind kindOfPane(uint32_t paneId) {
  for (const toolWindowValues& v : kValues)
    if (v.paneId == paneId) return v.kind;
  return toolKind::keywords;
}

}  // namespace

const toolWindowValues& toolValues(toolKind kind) { return kValues[indexOf(kind)]; }

toolWindowFrame* toolWindowOf(toolKind kind) { return g_frames[indexOf(kind)].data(); }

toolWindowFrame::toolWindowFrame(toolKind kind, QWidget* owner) : QWidget(owner, Qt::Tool), kind_(kind) {
  const toolWindowValues& v = values();
  setObjectName(QString::fromLatin1(v.objectName));
  // Deletion belongs to closeWindow, which defers it; Qt must not delete the frame on its own at
  // the close.
  setAttribute(Qt::WA_DeleteOnClose, false);
  strBlock title = strFromResource(v.titleId);
  setWindowTitle(qtText(strView(title)));
  memFreeDA(&title);
  const QRect r = startRect(v);
  if (v.fixedSize)
    setFixedSize(r.size());
  else
    setMinimumSize(v.minWidth, v.minHeight);
  setGeometry(r);
  // QRect::right() is left + width - 1, while the option holds exclusive edges. With left 2 and
  // width 387, right() is 388 and 389 is stored; without the + 1 the window would lose a pixel at
  // every store and reload.
  optSetRect(v.rectOption, optRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  if (optGetBool(v.keepOnTopOption)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

toolWindowFrame::~toolWindowFrame() {
  // The comparison matters when an old frame is deleted after a new one of the same kind was
  // opened: the new frame's slot must stay.
  if (g_frames[indexOf(kind_)] == this) g_frames[indexOf(kind_)] = nullptr;
}

void toolWindowFrame::placeOnTop(bool on) { wmSetTopmost(this, on); }

void toolWindowFrame::showWindow(bool show) {
  visible_ = show;
  if (!show) {
    hide();
    return;
  }
  // Fitted while still hidden, so the window does not appear at one place and then jump. Hiding,
  // above, leaves the frame in its slot and the open option unchanged.
  wmFitOnScreen(this, nullptr);
  placeOnTop(optGetBool(values().keepOnTopOption));
  QWidget::show();
  raise();
  update();
}

void toolWindowFrame::storeRect() {
  // The geometry of a maximised window would overwrite the normal placement that the next start
  // should use.
  if (isMinimized() || isMaximized()) return;
  const QRect r = geometry();
  optSetRect(values().rectOption, optRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void toolWindowFrame::setKeepOnTop(bool on) {
  optSetBool(values().keepOnTopOption, on ? 1 : 0);
  placeOnTop(on);
}

void toolWindowFrame::closeWindow(bool clearOpen) {
  if (closed_) return;
  // Set before the signal, so that a handler of closing() that closes the window again returns at
  // the check above. During the signal the frame is still in its slot and its panel still exists.
  closed_ = true;
  emit closing();
  storeRect();
  if (clearOpen) optSetBool(values().openOption, 0);
  visible_ = false;
  if (g_frames[indexOf(kind_)] == this) g_frames[indexOf(kind_)] = nullptr;
  hide();
  // Deferred because this can run inside the frame's own closeEvent, which still uses the object
  // afterwards.
  deleteLater();
}

void toolWindowFrame::closeEvent(QCloseEvent* e) {
  const uint32_t instance = values().instanceId;
  closeWindow(true);
  e->accept();
  // The window manager drops the window's record and unchecks its command.
  shellUp().postMessage(appEventWindowClosed, nullptr, int64_t(instance));
}

void toolWindowFrame::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Placements made while hidden, by the constructor or by the fitting in showWindow, are not
  // stored here; toolOpenWindow stores the final one after showing.
  if (isVisible()) storeRect();
}

void toolWindowFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isVisible()) storeRect();
}

toolWindowFrame* toolOpenWindow(toolKind kind) {
  const toolWindowValues& v = toolValues(kind);
  toolWindowFrame* f = toolWindowOf(kind);
  if (f) {
    f->raise();
    f->activateWindow();
    // A hidden frame keeps its slot, so showing it again comes through here too and refreshes the
    // panel instead of building a second one.
    if (g_panels[indexOf(kind)].reopened) g_panels[indexOf(kind)].reopened(f);
  } else {
    f = new toolWindowFrame(kind, wmMainWindow());
    // Entered before build runs, so that panel code can already find its frame through
    // toolWindowOf.
    g_frames[indexOf(kind)] = f;
    if (g_panels[indexOf(kind)].build) g_panels[indexOf(kind)].build(f);
  }
  f->showWindow(true);
  f->activateWindow();
  f->storeRect();
  optSetBool(v.openOption, 1);
  return f;
}

void toolToggleWindow(toolKind kind) {
  const toolWindowFrame* f = toolWindowOf(kind);
  // Qt counts a minimised window as visible, so the toggle hides it.
  showFor(kind, !(f && f->isVisible()));
}

void toolRegisterWindow(toolKind kind, const toolPanel& panel) {
  g_panels[indexOf(kind)] = panel;
  const toolWindowValues& v = toolValues(kind);
  wmViewPane p;
  p.paneId = v.paneId;
  p.viewKind = v.viewKind;
  p.tableCommands = true;
  // The view id is the instance id that 32797 names at the close.
  switch (kind) {
    case toolKind::keywords:
      // The make callback receives no pane id, so each kind has its own lambda with the kind
      // written in. The parent and rectangle handed in are ignored: the frame takes the main
      // window and its own option.
      p.make = [](QWidget*, const QRect&, uint32_t* viewId, uint32_t* listViewId) -> QWidget* {
        *viewId = toolValues(toolKind::keywords).instanceId;
        *listViewId = 0;
        return toolOpenWindow(toolKind::keywords);
      };
      break;
    case toolKind::people:
      p.make = [](QWidget*, const QRect&, uint32_t* viewId, uint32_t* listViewId) -> QWidget* {
        *viewId = toolValues(toolKind::people).instanceId;
        *listViewId = 0;
        return toolOpenWindow(toolKind::people);
      };
      break;
    case toolKind::annotations:
      p.make = [](QWidget*, const QRect&, uint32_t* viewId, uint32_t* listViewId) -> QWidget* {
        *viewId = toolValues(toolKind::annotations).instanceId;
        *listViewId = 0;
        return toolOpenWindow(toolKind::annotations);
      };
      break;
    case toolKind::presets:
      p.make = [](QWidget*, const QRect&, uint32_t* viewId, uint32_t* listViewId) -> QWidget* {
        *viewId = toolValues(toolKind::presets).instanceId;
        *listViewId = 0;
        return toolOpenWindow(toolKind::presets);
      };
      break;
  }
  p.close = [](const wmWinInfo& r) -> statusCode {
    // The window manager's own destruction keeps the open option set.
    if (toolWindowFrame* f = toolWindowOf(kindOfPane(r.paneId))) f->closeWindow(false);
    return stOk;
  };
  p.show = [](const wmWinInfo& r, bool shown) -> statusCode {
    toolWindowFrame* f = toolWindowOf(kindOfPane(r.paneId));
    if (!f) return stFail;
    // Showing goes through toolOpenWindow, so the panel's reopened callback runs as well.
    if (shown)
      toolOpenWindow(f->kind());
    else
      f->showWindow(false);
    return stOk;
  };
  wmRegisterViewPane(p);
  static const struct {
    uint32_t command;
    const char* name;
    toolKind kind;
  } kToggles[] = {{40121, "vocabulary.keywordsWindow", toolKind::keywords},
                  {40143, "vocabulary.peopleWindow", toolKind::people},
                  {40146, "vocabulary.presetsWindow", toolKind::presets},
                  {40151, "vocabulary.annotationsWindow", toolKind::annotations}};
  for (const auto& t : kToggles) {
    // Only the row of this kind is registered, and only while the command has no handler, so
    // registering a window again adds no second one.
    if (t.kind != kind || actHandlerOf(t.command, actContext::mainWindow)) continue;
    actRegister(actContext::mainWindow,
                {{t.command, 0, t.name, [](uint32_t command, const actTarget&) -> uint8_t {
                    // The lambda captures nothing and finds the kind by its command, so the ids in
                    // kToggles must equal those in kValues.
                    for (const toolWindowValues& v : kValues)
                      if (v.command == command) toolToggleWindow(v.kind);
                    return 1;
                  }}});
  }
}

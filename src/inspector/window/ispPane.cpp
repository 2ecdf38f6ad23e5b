#include "inspector/window/ispPane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include "core/log.h"
#include "database/tokenEngine.h"
#include "generatorlink/writeback/writeBack.h"
#include "frame/menus/choiceLists.h"
#include "frame/tokenPreview.h"
#include "inspector/ispElements.h"
#include "inspector/ispEntry.h"
#include "inspector/ispFolding.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispMediaSections.h"
#include "inspector/ispSave.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispTextEdit.h"
#include "inspector/window/ispToolsMenu.h"
#include "inspector/window/ispWindow.h"
#include "prefs/options.h"
#include "uiservices/clipboard.h"
#include "views/panes/viewPanes.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"
#include "views/window/wmDispatch.h"
#include "resources/commandIds.h"

namespace {

ispRect ofQRect(const QRect& r) { return ispRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect toQRect(const ispRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The work area of the monitor that holds the rectangle.
ispRect workAreaOf(const QRect& r) {
  QScreen* s = QGuiApplication::screenAt(r.center());
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? ofQRect(s->availableGeometry()) : ispRect{0, 0, 1920, 1080};
}

// A floating window at the rectangle: its outer rectangle, the frame the
// window system adds included, is the one asked for.
void placeFloating(ispWindow* w, const ispRect& r) {
  const QRect want = toQRect(r);
  w->setGeometry(want);
  w->show();
  const QRect frame = w->frameGeometry(), inner = w->geometry();
  const int left = inner.left() - frame.left(), top = inner.top() - frame.top();
  const int right = frame.right() - inner.right(), bottom = frame.bottom() - inner.bottom();
  if (left || top || right || bottom)
    w->setGeometry(want.adjusted(left, top, -right, -bottom));
}

void currentToken(Token* t, tlvSelection* selected, uint32_t* source) {
  if (t) *t = Token{};
  if (selected) *selected = tlvSelection{};
  if (source) *source = 0;
  if (!wmMainWindow()) return;
  uint32_t viewId = 0;
  wmCurrentToken(nullptr, t, true, selected, &viewId);
  if (source) *source = viewId ? viewId : wmActiveList();
}

void laidOut(const ispLayoutResult& r) {
  if (ispWindow* w = ispWindowObject()) w->laidOut(r);
}

void refresh(bool save) { ispRefreshShown(save); }

// ---- the window manager -------------------------------------------------------------

QWidget* makeWindow(QWidget* host, const QRect& rect, uint32_t*, uint32_t*) { return ispCreate(host, rect); }

statusCode dock(const wmWinInfo&, bool docked, QWidget* host, const QRect& rect) {
  return ispSetDocked(!docked, rect, host);
}

void saveState(const wmWinInfo&, bool) { ispStoreLayout(); }

// Closing through the window manager (the View menu, Shift with "Show
// Inspector") follows the close button: the edits are saved first, and one
// the user went back from, or that failed, keeps the window with its edits.
// At shutdown the window cannot stay (ispClose logs what was not saved).
statusCode closeView(const wmWinInfo&) {
  if (!appEventsShuttingDown() && !ispMayClose()) return stCancelled;
  ispClose(false);
  return stOk;
}
statusCode showView(const wmWinInfo&, bool shown) { return ispShowWindow(shown); }
statusCode moveView(const wmWinInfo&, const QRect& rect) {
  ispDockPosition(rect);
  return stOk;
}
// The catalog model's changes reach the inspector while its pane is in the
// window table.
template <class F>
auto whileShown(F f) {
  return [f](auto&&... args) {
    if (wmPresent(wmGetWinInfo(0, paneInspector, nullptr, 0, 0))) f(args...);
  };
}

void connectEvents() {
  static bool connected = false;  // once, however often the pane registers
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::objectRemoved, s, whileShown([](const Token* t) { ispObjectGone(t); }));
  QObject::connect(s, &appSignals::catalogUnloaded, s, whileShown([](const Token& t, bool broadcast) {
                     if (broadcast) ispObjectGone(&t);
                   }));
  QObject::connect(s, &appSignals::objectsMoved, s,
                   whileShown([](const wmMoveRecord& m) { ispObjectGone(&m.dragged); }));
  QObject::connect(s, &appSignals::objectChanged, s, whileShown([](const Token& t) { ispObjectChanged(t); }));
  QObject::connect(s, &appSignals::catalogReplaced, s, whileShown([](const Token& t) { ispCatalogReplaced(t); }));
  QObject::connect(s, &appSignals::findResults, s, whileShown([](const Token& t) { ispFindResults(&t); }));
  QObject::connect(s, &appSignals::labelsChanged, s, whileShown([] { ispLabelsChanged(); }));
  // Shown again for a refresh of the views or of the inspector, and the
  // token of a field that is to be shown.
  QObject::connect(s, &appSignals::refreshViews, s, [](bool) { ispRefreshShown(true, nullptr); });
  QObject::connect(s, &appSignals::inspectorRefresh, s, [](const Token* t) { ispRefreshShown(true, t); });
  QObject::connect(s, &appSignals::inspectorShowField, s, [](const Token* t, uint16_t) {
    if (t) ispShowItem(*t, ispShowAlways);
  });
}

// What the write-back asks of the inspector after a file was written: the
// content position of a field's row, when that row has a widget, and a
// scroll that brings a position into view.
statusCode rowPosition(uint32_t fieldId, uint32_t* position) {
  ispWindow* w = ispWindowObject();
  ispRow* row = nullptr;
  if (!w || ispFindField(fieldId, &row) != stOk || !row) return stNotFound;
  QWidget* value = w->widgetOf(row->valueWindow);
  if (!value) value = w->widgetOf(row->labelWindow);
  if (!value || !value->isVisible()) return stNotFound;
  if (position) *position = uint32_t(std::max(0, value->mapTo(w->content(), QPoint(0, 0)).y()));
  return stOk;
}

void scrollIntoView(int32_t position, bool onlyWhenHidden) {
  if (ispWindowObject()) ispScrollTo(position, onlyWhenHidden);
}

}  // namespace

QWidget* ispCreate(QWidget* parent, const QRect& rect) {
  ispInspector& st = isp();
  if (ispWindow* w = ispWindowObject()) {
    st.visible = true;
    w->show();
    w->readGeometry();
    return w;
  }
  const bool docked = parent != nullptr;
  ispRect r = docked ? ofQRect(rect) : ispRect{};
  if (!docked) {
    const optRect o = optGetRect(prfInspectorWinRect);
    r = ispRect{o.left, o.top, o.right, o.bottom};
  }
  auto* w = new ispWindow(docked ? parent : wmMainWindow(), docked);
  // A rectangle that is no proper one becomes the default; a floating one is
  // fitted into the work area of its monitor (a docked one is in the slot
  // host's coordinates).
  if (!(r.right > r.left && r.bottom > r.top)) r = ispDefaultRect;
  if (docked) {
    w->setGeometry(toQRect(r));
    w->show();
  } else {
    placeFloating(w, ispOpeningRect(r, workAreaOf(toQRect(r))));
  }
  st.windowExists = true;
  st.visible = true;
  w->readGeometry();
  st.labelCounter = 24376;
  st.editing = true;
  ispLoadVisibleElements();
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (!tokenIsValidKind(t)) t = tokenSpecial(tokenSpecialLibrary);
  ispShowItem(t, ispShowAlways);
  return w;
}

void ispStoreLayout() {
  ispInspector& st = isp();
  ispWindow* w = ispWindowObject();
  if (w && !st.docked) {
    const QRect g = w->frameGeometry();
    optSetRect(prfInspectorWinRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  DA ids{};
  memInitDA(&ids, sizeof(uint32_t), st.visibleElements.size() + 1, false);
  for (uint32_t id : st.visibleElements) memAppendDA(&ids, &id);
  if (!st.visibleElements.empty()) optSetList(prfInspectorVisibleElements, ids);
  memFreeDA(&ids);
}

void ispClose(bool switchOff) {
  ispInspector& st = isp();
  if (switchOff) optSetBool(prfInspectorIsOpen, 0);
  ispWindow* w = ispWindowObject();
  if (!w) return;
  // A close asked for while a save walks the rows (from a question's event
  // loop) waits for the save: its controls are still being read.
  if (st.saving) {
    QTimer::singleShot(ispCloseRetryMs, w, [] { ispClose(false); });
    return;
  }
  ispStoreLayout();
  const uint32_t pending = ispEditedRows();
  const statusCode saved = saveEditedValues(nullptr, true);
  if (saved != stOk)
    logMsg(logNormal, "isp close: edits not saved (status, rows): ", saved, int64_t(pending), LOGSRC, __LINE__);
  ispReleaseRows(true);
  st.selection = tlvSelection{};
  st.multiSelection = false;
  st.controls.destroyAll();
  st.windowExists = false;
  st.visible = false;
  st.shown = Token{ispShownCleared, 0, 0, 0, 0};
  // The window is gone for the model at once; its widgets go with it.
  w->forget();
  w->hide();
  w->deleteLater();
}

statusCode ispSetDocked(bool toFloat, const QRect& slotRect, QWidget* parent) {
  ispWindow* w = ispWindowObject();
  if (!w) return stFail;
  const bool shown = w->isVisible();
  if (toFloat) {
    const QPoint corner = w->mapToGlobal(QPoint(0, 0));
    w->setDocked(false, wmMainWindow());
    const optRect o = optGetRect(prfInspectorWinRect);
    ispRect r{o.left, o.top, o.right, o.bottom};
    if (!(r.right > r.left && r.bottom > r.top)) {
      r = ispRect{corner.x() + 12, corner.y() + 12, corner.x() + 12 + w->width(), corner.y() + 12 + w->height()};
    }
    r.right = std::max(r.right, r.left + ispMinWidth);
    r.bottom = std::max(r.bottom, r.top + ispMinHeight);
    placeFloating(w, ispOpeningRect(r, workAreaOf(toQRect(r))));
  } else {
    const QRect g = w->frameGeometry();
    optSetRect(prfInspectorWinRect, optRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    w->setDocked(true, parent);
    w->setGeometry(slotRect);
    if (shown) w->show();
  }
  w->readGeometry();
  ispRelayout();
  return stOk;
}

QRect ispDockPosition(const QRect& rect) {
  ispWindow* w = ispWindowObject();
  if (!w) return rect;
  QRect r = rect;
  if (!isp().docked) r = toQRect(ispOpeningRect(ofQRect(rect), workAreaOf(rect)));
  w->setGeometry(r);
  w->readGeometry();
  return w->geometry();
}

statusCode ispShowWindow(bool show) {
  ispWindow* w = ispWindowObject();
  isp().visible = show;
  if (!w) return stFail;
  w->setVisible(show);
  w->readGeometry();
  return stOk;
}

statusCode ispPasteText(const ispRow& row, uint32_t command, bool insert) {
  (void)insert;  // the text always goes in at the caret: the clipboard is never written
  const QMimeData* data = amClipboardData();
  if (!data || !data->hasText()) return stFail;
  ispWindow* w = ispWindowObject();
  auto* edit = w ? dynamic_cast<ispTextEdit*>(w->widgetOf(row.valueWindow)) : nullptr;
  if (!edit) return stOk;
  const std::u16string text = data->text().toStdU16String();
  QString s = QString::fromStdU16String(command == dspCmdEditPaste ? ispPasteConvert(row.fieldId, text) : text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (edit->singleLine()) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  edit->textCursor().insertText(s);
  return stOk;
}

namespace {

// The choice lists of the frame as the inspector's list and combo entries.
void entriesOf(const dspChoiceList& list, std::vector<ispComboEntry>* out, int32_t dataOfRow(size_t)) {
  for (size_t i = 0; i < list.rows.size(); ++i)
    out->push_back({list.rows[i].text, list.rows[i].hasData ? int32_t(list.rows[i].data) : dataOfRow(i), 0});
}
int32_t noData(size_t) { return 0; }
int32_t labelOfRow(size_t row) { return int32_t(row) + 1; }  // the list without "n.a.": row n is label n + 1
void ratings(std::vector<ispComboEntry>* out) { entriesOf(dspRatingChoices(0, false), out, noData); }
void colorLabels(std::vector<ispComboEntry>* out) { entriesOf(dspLabelChoices(false, 0, false, false), out, labelOfRow); }
void mediumKinds(std::vector<ispComboEntry>* out) { entriesOf(dspMediaKindChoices(false, 0, false), out, noData); }
void fileSystems(std::vector<ispComboEntry>* out) { entriesOf(dspFsKindChoices(0, false), out, noData); }
void genres(std::vector<ispComboEntry>* out) { entriesOf(dspGenreChoices(u"", true), out, noData); }

}  // namespace

void ispRegisterPane() {
  static const ispFrameHooks frame{ratings, colorLabels, nullptr, mediumKinds, fileSystems, genres, dspCloseQuickPreview};
  ispSetFrameHooks(&frame);
  wmViewPane pane;
  pane.paneId = paneInspector;
  pane.viewKind = vkInspector;
  pane.make = makeWindow;
  pane.dock = dock;
  pane.saveState = saveState;
  pane.close = closeView;
  pane.show = showView;
  pane.move = moveView;
  pane.selection = [](uint32_t, tlvSelection* out) {
    ispCurrentSelection(out);
    return stOk;
  };
  pane.tableCommands = true;
  wmRegisterViewPane(pane);
  connectEvents();
  static const ispWindowHooks window{currentToken, nullptr, ispShowToolsMenu};
  ispSetWindowHooks(&window);
  static const ispViewHooks view{laidOut};
  ispSetViewHooks(&view);
  static const ispShowHooks show{refresh};
  ispSetShowHooks(&show);
  static const ispPreviewHooks preview{ispWindowPreview};
  ispSetPreviewHooks(&preview);
  ispRegisterWriteBackHooks();
}

void ispRegisterWriteBackHooks() {
  wbHooks wb{};
  wb.ispRefresh = [](int32_t save, int32_t, void*) { ispRefresh(save != 0); };
  wb.ispFindField = rowPosition;
  wb.ispScrollTo = scrollIntoView;
  mergeWbHooks(wb);
}

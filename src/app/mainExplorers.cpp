/*
 * Opens floating explorer windows around a hosted token list or tree and enters them in the window
 * table. Both opening paths keep one order: open the window, look up its view by id, connect the
 * owner, add the window record, then attach an explorerView to that record. Calls on the record
 * then reach the window itself for closing, showing and moving, and the hosted view for selections
 * and tokens. Registration at start-up supplies the functions that make, move and destroy the
 * hosted views, and the module that creates list explorers.
 */
#include "app/mainExplorers.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "frame/explorerWindows/explorerWindows.h"
#include "prefs/optionIds.h"
#include "uiservices/qtStrings.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

// Returns the new view's id, or 0 on failure. The drop setting reaches only a tree; a list is made
// without it.
uint32_t makeView(QWidget* window, const QRect& rect, bool tree, bool dropTarget) {
  if (tree) {
    treeRecord r{};
    r.treeKind = ttvKindDuplicates;
    r.parentWindow = window;
    r.rect = rect;
    r.dropsAccepted = dropTarget ? 1 : 0;
    const int64_t id = ttvCreate(&r);
    // Tested while still signed: a negative result cast to uint32_t would pass for a large, valid
    // id.
    if (id <= 0) return 0;
    ttvShow(uint32_t(id), true);
    return uint32_t(id);
  }
  uint32_t listId = 0;
  QWidget* list = nullptr;
  if (wmMakeContentsList(window, rect, &listId, &list) != stOk || !list) return 0;
  list->show();
  return listId;
}

// View ids name one view: only the list or the tree that owns the id acts.
void moveView(uint32_t viewId, const QRect& rect) {
  tlvMove(viewId, rect, 0);
  ttvMove(viewId, rect, 0);
}

void destroyView(uint32_t viewId) {
  tlvDestroy(viewId);
  ttvDestroy(viewId);
}

// The view of an explorer's record: the window closes, shows and moves as a
// whole; its hosted list or tree answers for its rows or nodes.
class explorerView final : public QObject, public wmView {
 public:
  // As a QObject child of the window it is deleted together with it, so the code that attaches it
  // never deletes it.
  explorerView(QWidget* window, uint32_t viewId, bool tree)
      : QObject(window), window_(window), viewId_(viewId), tree_(tree) {}
  // QWidget::close returns false when the window refuses to close, which is answered with stFail.
  statusCode closeView() override { return window_ && window_->close() ? stOk : stFail; }
  statusCode showView(bool shown) override {
    if (!window_) return stFail;
    window_->setVisible(shown);
    return stOk;
  }
  statusCode moveView(const QRect& rect) override {
    if (!window_) return stFail;
    window_->setGeometry(rect);
    return stOk;
  }
  statusCode selectionOf(tlvSelection* out) override { return hosted() ? hosted()->selectionOf(out) : stNotFound; }
  Token selectedToken() override { return hosted() ? hosted()->selectedToken() : Token{}; }
  statusCode addToken(const Token& parent, const Token& token, bool select) override {
    return hosted() ? hosted()->addToken(parent, token, select) : stFail;
  }
  statusCode selectToken(const Token& token) override { return hosted() ? hosted()->selectToken(token) : stFail; }
  statusCode dropChildren(const Token& token) override { return hosted() ? hosted()->dropChildren(token) : stFail; }
  statusCode removeToken(const Token& token) override { return hosted() ? hosted()->removeToken(token) : stFail; }

 private:
  // Looks the view up by id on every call instead of keeping a pointer. Once the id has no record
  // this gives null, and the callers answer with stNotFound, an empty token or stFail.
  wmView* hosted() const {
    if (tree_) {
      const treeRecord* r = ttvRecordOf(viewId_);
      return r ? static_cast<tokenTreeWidget*>(r->window) : nullptr;
    }
    const tlvRecord* r = tlvRecordOf(viewId_);
    return r ? r->window : nullptr;
  }
  // Turns null when the window is destroyed, which the window calls above test for.
  QPointer<QWidget> window_;
  uint32_t viewId_;
  bool tree_;
};

// A new window as wide as the centre slot and 20 pixels more, as high, at
// the screen's origin, fitted onto the screen.
QRect explorerPlace() {
  // A centre slot of 800 by 600 asks for 820 by 600 before the fitting.
  const QRect centre = wmSlotRect(slotCentre);
  return wmFitRect(QRect(0, 0, centre.width() + 20, centre.height()), wmMainWindow(), true);
}

statusCode createListExplorer(uint32_t paneId, uint32_t, viewOwnerConnect owner, uint32_t* outViewId) {
  QRect place = explorerPlace();
  QWidget* window = nullptr;
  uint32_t listId = 0;
  const uint32_t record = dspOpenListExplorer(&place, &window, &listId);
  // The list's record decides success. A window that came without one is closed here, before
  // anything has entered the window table.
  const tlvRecord* list = tlvRecordOf(listId);
  if (!list) {
    if (window) window->close();
    return stFail;
  }
  if (owner) owner(paneId, list->window);
  const uint32_t n = wmAddWindow(vkExplorer, paneId, slotOwnWindow, window, listId, wmPaneReceivesBroadcasts(paneId), record);
  wmSetView(n, new explorerView(window, listId, false));
  wmUpdateWindow(n, [](wmWinInfo& rec) {
    rec.columnLayoutOption = prfLvColsCF;
    rec.viewModeOption = prfMainListViewStyle;
  });
  // The caller may pass null when it does not need the id.
  if (outViewId) *outViewId = listId;
  return stOk;
}

}  // namespace

uint32_t mainOpenTreeExplorer(uint32_t paneId, const Token& t, uint32_t captionId, viewOwnerConnect owner) {
  QRect place = explorerPlace();
  QWidget* window = nullptr;
  uint32_t treeId = 0;
  const uint32_t record = dspOpenTreeExplorer(&place, &window, &treeId, owner != nullptr);
  const treeRecord* tree = ttvRecordOf(treeId);
  if (!tree) {
    if (window) window->close();
    return 0;
  }
  // The owner is optional, and is connected before the window has a record or any nodes.
  if (owner) owner(paneId, tree->window);
  const uint32_t n = wmAddWindow(vkExplorer, paneId, slotOwnWindow, window, treeId, wmPaneReceivesBroadcasts(paneId), record);
  wmSetView(n, new explorerView(window, treeId, true));
  wmUpdateWindow(n, [&](wmWinInfo& rec) { rec.token = t; });
  // The token gives the window its icon; the caption is the pane's own.
  dspExplorerSetToken(record, t);
  strBlock caption = strFromResource(captionId);
  window->setWindowTitle(qtText(caption));
  memFreeDA(&caption);
  return treeId;
}

void mainRegisterExplorers() {
  dspRegisterExplorerClass();
  dspExplorerHooks h{};
  h.makeView = makeView;
  h.moveView = moveView;
  h.destroyView = destroyView;
  setDspExplorerHooks(&h);
  // Static because the registration takes its address: the module must outlive this call, and it
  // is filled only once.
  static const wmPaneModule module = [] {
    wmPaneModule m{};
    m.create = createListExplorer;
    return m;
  }();
  wmRegisterPaneModule(paneListExplorer, &module);
}

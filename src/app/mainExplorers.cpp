#include "app/mainExplorers.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "frame/explorerWindows/explorerWindows.h"
#include "prefs/optionIds.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

uint32_t makeView(QWidget* window, const QRect& rect, bool tree, bool dropTarget) {
  if (tree) {
    treeRecord r{};
    r.treeKind = ttvKindDuplicates;
    r.parentWindow = window;
    r.rect = rect;
    r.dropsAccepted = dropTarget ? 1 : 0;
    const int64_t id = ttvCreate(&r);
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

// The view of an explorer's record: the window closes and shows as a whole,
// the list answers for its rows.
class explorerView final : public QObject, public wmView {
 public:
  explorerView(QWidget* window, uint32_t listId) : QObject(window), window_(window), listId_(listId) {}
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
  statusCode selectionOf(tlvSelection* out) override { return list() ? list()->selectionOf(out) : stNotFound; }
  statusCode addToken(const Token& parent, const Token& token, bool select) override {
    return list() ? list()->addToken(parent, token, select) : stFail;
  }
  statusCode selectToken(const Token& token) override { return list() ? list()->selectToken(token) : stFail; }
  statusCode removeToken(const Token& token) override { return list() ? list()->removeToken(token) : stFail; }

 private:
  tokenListWidget* list() const {
    const tlvRecord* r = tlvRecordOf(listId_);
    return r ? r->window : nullptr;
  }
  QPointer<QWidget> window_;
  uint32_t listId_;
};

// A new window as wide as the centre slot and 20 pixels more, as high, at
// the screen's origin, fitted onto the screen.
statusCode createListExplorer(uint32_t paneId, uint32_t, viewOwnerConnect owner, uint32_t* outViewId) {
  const QRect centre = wmSlotRect(slotCentre);
  QRect place = wmFitRect(QRect(0, 0, centre.width() + 20, centre.height()), wmMainWindow(), true);
  QWidget* window = nullptr;
  uint32_t listId = 0;
  const uint32_t record = dspOpenListExplorer(&place, &window, &listId);
  const tlvRecord* list = tlvRecordOf(listId);
  if (!list) {
    if (window) window->close();
    return stFail;
  }
  if (owner) owner(paneId, list->window);
  const uint32_t n = wmAddWindow(vkExplorer, paneId, slotOwnWindow, window, listId, wmPaneReceivesBroadcasts(paneId), record);
  wmSetView(n, new explorerView(window, listId));
  wmUpdateWindow(n, [](wmWinInfo& rec) {
    rec.columnLayoutOption = prfLvColsCF;
    rec.viewModeOption = prfMainListViewStyle;
  });
  if (outViewId) *outViewId = listId;
  return stOk;
}

}  // namespace

void mainRegisterExplorers() {
  dspExplorerHooks h{};
  h.makeView = makeView;
  h.moveView = moveView;
  h.destroyView = destroyView;
  setDspExplorerHooks(&h);
  static const wmPaneModule module = [] {
    wmPaneModule m{};
    m.create = createListExplorer;
    return m;
  }();
  wmRegisterPaneModule(paneListExplorer, &module);
}

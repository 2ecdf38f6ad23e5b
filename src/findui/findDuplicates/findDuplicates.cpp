// The duplicate finder's command and results pane (see findDuplicates.h).
#include "findui/findDuplicates/findDuplicates.h"

#include <QApplication>
#include <QTreeView>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "findui/findDuplicates/dupDialog.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "findui/findDuplicates/model/dupSearch.h"
#include "prefs/prefsHooks.h"
#include "system/uiServices.h"
#include "uiservices/progress.h"
#include "uiservices/progressDialog.h"
#include "views/panes/windowPanes.h"
#include "views/token/models/tokenNodeModel.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

// The duplicates pane's tree, made in the centre slot when missing, shown.
uint32_t defaultTree() { return fdShowResultPane(nullptr); }

// Starts out with defaultTree, so code that sets no hooks gets the real pane, and asking for the
// tree can create and show that pane.
serviceTable<fdPaneHooks> g_pane{{defaultTree}};

// Set on the user-interface thread before the worker starts and cleared in the last queued step of
// a run, not when the worker's function returns.
std::atomic<bool> g_running{false};

// Runs fn on the user-interface thread, after what is queued there.
template <class F>
void onUiThread(F fn) {
  // The queued connection posts even when the caller is already on the user-interface thread, so
  // calls from one thread run in the order they were made.
  QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

// One change of the results tree, as the worker asked for it.
struct treeOp {
  enum kind_t : uint8_t { clear, add, text, expand, select } kind;
  // Which members count depends on the kind: parent is read for add alone, s for text alone, and
  // clear and expand read none of them.
  Token t, parent;
  std::u16string s;
};

// Carries out the changes in the order given. The caller owns the set of token and parent pairs
// already added, and a clear empties it together with the tree so that the same heads can be added
// again.
void apply(uint32_t tree, const std::vector<treeOp>& ops, std::set<std::pair<std::string, std::string>>* added) {
  // The raw bytes of a token serve as its key, so two tokens are the same only when all their
  // bytes agree.
  const auto key = [](const Token& t) { return std::string(reinterpret_cast<const char*>(&t), sizeof t); };
  for (const treeOp& o : ops) {
    switch (o.kind) {
      case treeOp::clear:
        ttvClear(tree);
        added->clear();
        break;
      case treeOp::add:
        // A group's head comes once per pair: its node is made once.
        if (added->insert({key(o.t), key(o.parent)}).second) ttvAddToken(tree, o.t, o.parent, false, false, false, false);
        break;
      case treeOp::text: {
        strBlock s = strFromView(o.s);
        ttvSetNodeText(tree, o.t, s);
        memFreeDA(&s);
        break;
      }
      case treeOp::expand:
        // The pane's root node may not exist yet, or the tree may have no window; the expansion is
        // then skipped silently.
        if (treeRecord* r = ttvRecordOf(tree)) {
          const uint32_t node = ttvFindTokenNode(*r, fdNodeToken(tokenKindDupPane));
          if (node != ttvNoNode && r->window) r->window->expand(r->nodes->indexOfNode(node));
        }
        break;
      case treeOp::select:
        ttvSelectNode(tree, o.t);
        break;
    }
  }
}

// The worker's side of the tree and the progress window: tree changes go
// in batches of copied tokens to the user-interface thread.
class uiRunView final : public dupRunView {
 public:
  uiRunView(uint32_t progressId, uint32_t tree) : id_(progressId), tree_(tree) {}
  // Queues what is still pending, so a run's last changes are not lost when the view goes out of
  // scope.
  ~uiRunView() override { flush(); }

  void clear() override { push({treeOp::clear, {}, {}, {}}); }
  void add(const Token& t, const Token& parent) override {
    push({treeOp::add, t, parent, {}});
    // Of the tree changes, only add checks the batch size. Texts, clears and expansions wait for
    // the next flush, be it from a full batch, a selection, a count, a posted event or the
    // destructor.
    if (pending_.size() >= 512) flush();
  }
  void setText(const Token& t, const std::u16string& s) override { push({treeOp::text, t, {}, s}); }
  void expandRoot() override { push({treeOp::expand, {}, {}, {}}); }
  void select(const Token& t) override {
    push({treeOp::select, t, {}, {}});
    flush();
  }
  void progressText(uint32_t field, const std::u16string& text) override {
    dspPrgSetText(id_, strFromView(text), field, true);
  }
  bool progressCount(uint64_t count) override {
    // Flushing with each count keeps the tree in step with the number shown. The result is true
    // when the user has cancelled.
    flush();
    return dspPrgSetCount(id_, count) == stCancelled;
  }
  void progressRange(uint64_t total) override { dspPrgSetRange(id_, total); }
  bool progressPosition(uint64_t position) override { return dspPrgSetPos(id_, position) == stCancelled; }
  bool cancelled() override { return dspPrgEvent(id_, dspEventTest) != 0; }
  void post(uint32_t appEvent, int64_t value, const std::u16string* text) override {
    // The tree changes made so far are queued before the event is posted.
    flush();
    if (text) {
      strBlock report = strFromView(*text);
      shellUp().postMessage(appEvent, &report, value);
    } else {
      shellUp().postMessage(appEvent, nullptr, value);
    }
  }
  void flush() {
    if (pending_.empty()) return;
    // The batch moves into shared storage and the tree id is copied, so the queued call uses
    // nothing of this view, which may be gone by the time it runs.
    auto ops = std::make_shared<std::vector<treeOp>>(std::move(pending_));
    pending_.clear();
    const uint32_t tree = tree_;
    onUiThread([tree, ops] {
      // One set for all batches, because a head and its repetition can fall into different ones.
      // It needs no lock since only the user-interface thread runs this lambda.
      static std::set<std::pair<std::string, std::string>> added;
      apply(tree, *ops, &added);
    });
  }

 private:
  void push(treeOp o) { pending_.push_back(std::move(o)); }
  uint32_t id_, tree_;
  std::vector<treeOp> pending_;
};

// The tree the last query filled; when it recorded none, the hook decides, which by default makes
// and shows the pane.
uint32_t resultTree() { return lastDupQuery().resultWindow ? lastDupQuery().resultWindow : g_pane.get().resultTree(); }

// The running search's progress window brought to the front.
void raiseRunning() {
  const uint32_t id = activeDupProgressId();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = dynamic_cast<progressDialog*>(w);
    // Without a known id, each progress window is raised rather than none.
    if (d && (!id || d->recordId() == id)) {
      d->raise();
      d->activateWindow();
    }
  }
  QApplication::beep();
}

// The token layer's lists and removal.
statusCode uniquesList(DA* out) {
  *out = fdUniquesList();
  return stOk;
}
statusCode duplicatesList(bool originals, bool duplicates, DA* out) {
  *out = fdDuplicatesList(originals, duplicates);
  return stOk;
}
void removeToken(const Token* t) {
  if (!t) return;
  // The token's kind is not examined here, so the removal is tried in both lists.
  fdRemoveFromDuplicates(*t);
  fdRemoveFromUniques(*t);
}
strBlock lastPath() { return fdLastQueryPath(); }

}  // namespace

void fdSetPaneHooks(const fdPaneHooks* t) { g_pane.set(t); }

uint32_t fdShowResultPane(viewOwnerConnect owner) {
  if (!wmDuplicatesPaneExists()) wmCreatePane(paneDuplicates, slotCentre, owner, nullptr);
  wmShowPane(paneDuplicates, true, false);
  const int64_t v = wmPaneViewId(paneDuplicates);
  return v > 0 ? uint32_t(v) : 0;
}

bool fdSearchRuns() { return g_running.load(); }

void fdStopSearch() {
  // Only a request: fdSearchRuns stays true until the worker has stopped and its queued end has
  // run.
  if (const uint32_t id = activeDupProgressId()) dspPrgCancel(id);
}

// Works on its own copy of the last query, so Cancel in the dialog leaves that one as it was.
// After OK the choice is saved and the old results are cleared before the worker starts; from then
// on the worker fills its own record, and lastDupQuery is replaced only at the end.
int findDuplicates(QWidget* parent) {
  if (fdSearchRuns()) {
    raiseRunning();
    return -1;
  }
  dupQuery q;
  if (fdEnsureLastQuery()) {
    q = lastDupQuery().queryPart();
  } else {
    logMsg(logDetail, "findDuplicates: no previous duplicate query found. offering defaults...", -1, -1, LOGSRC,
           __LINE__);
    fdDefaults(&q);
  }
  q.queryId = nextDupQueryId();
  if (fdDialogProc(&q, parent) != 0) return -1;
  fdWriteLastQuery(q);
  fdClearResults(true);
  fdResetRunState(&q);
  const uint32_t tree = g_pane.get().resultTree();
  if (tree) ttvClear(tree);
  q.resultWindow = tree;
  // Shared by the worker and the progress record. From here q is moved from, and the record
  // belongs to the worker until the queued end takes it over.
  auto run = std::make_shared<dupQuery>(std::move(q));
  auto rec = std::make_shared<dspWndRec>();
  rec->ownerData = run;
  // Set before the start: set afterwards, it could overwrite the false of a run that had already
  // ended, and each later search would be refused.
  g_running = true;
  const statusCode st = dspRunWithProgress(
      rec,
      [run, tree](uint32_t id) {
        run->progressId = id;
        {
          // The inner block destroys the view, and so queues its last batch, before the end of the
          // run is queued below; the tree is complete when the results are adopted.
          uiRunView view(id, tree);
          fdRunSearch(run.get(), view);
        }
        // The finished record becomes the last query on the user-interface thread.
        onUiThread([run, id] {
          fdAdoptResults(std::move(*run));
          dspPrgEnd(id);
          if (wmDuplicatesPaneExists()) wmShowPane(paneDuplicates, true, false);
          // Cleared last, so whoever sees fdSearchRuns turn false finds the results already
          // adopted.
          g_running = false;
        });
      },
      8842, 8843, 8844);
  if (st != stOk) {
    // No worker will run the queued end, so the flag is taken back here. The old results are gone
    // and the query is saved even so.
    g_running = false;
    return -1;
  }
  return 0;
}

void fdRefreshNodeTexts() {
  const uint32_t tree = resultTree();
  if (!tree) return;
  const dupQuery& q = lastDupQuery();
  std::vector<treeOp> ops;
  // This text is set only when the query looked for duplicates; the other two are set in either
  // case.
  if (q.findDup) ops.push_back({treeOp::text, fdNodeToken(tokenKindDupResults), {}, fdDuplicatesNodeText(q, true)});
  ops.push_back({treeOp::text, fdNodeToken(tokenKindUniques), {}, fdUniquesNodeText(q)});
  ops.push_back({treeOp::text, fdNodeToken(tokenKindDupPane), {}, fdRootNodeText(q)});
  // Only texts are changed here, so the set stays empty. The changes are applied directly, not
  // queued, and show on return.
  std::set<std::pair<std::string, std::string>> none;
  apply(tree, ops, &none);
}

void fdPurgeResults() {
  fdClearResults(false);
  if (const uint32_t tree = resultTree()) ttvClear(tree);
}

void fdRegister() {
  tokenDuplicateHooks d{};
  d.uniquesList = uniquesList;
  d.duplicatesList = duplicatesList;
  d.removeToken = removeToken;
  tokenSetDuplicateHooks(&d);
  prefsFindHooks p{};
  p.lastDuplicateSearchPath = lastPath;
  setPrefsFindHooks(&p);
}

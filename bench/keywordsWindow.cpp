// The keywords window's tree on the offscreen platform: the keyword list of
// 50,000 keywords (500 groups of 99) filled into the keyword tree with its
// first paint, and one filter keystroke over them (the filter tree of at
// most 601 matches, painted), beside a QStandardItemModel in a QTreeView
// filled with the same names under the same groups, and the same matches
// put into one, in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchFolder.h"
#include "benchShot.h"
#include "database/tokenEngine.h"
#include "quietLog.h"
#include "ratios.h"
#include "views/token/tokenTreeView.h"
#include "vocabularies/keywords.h"
#include "vocabularies/window/keywordsWindow.h"

namespace {

// 50,000 keywords; 1,000 in a smoke run.
const uint32_t kKeywords = benchSize(50000u, 1000u);

// The list as the text list holds it: "Group g", then its 99 keywords, each
// tenth holding "Harbour".
void loadKeywords() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  quietLog();
  setenv("XDG_DATA_HOME", benchTempFolder("benchKeywordsWindow").c_str(), 1);
  kwInstall();
  std::string t;
  for (uint32_t g = 0; g < kKeywords / 100; ++g) {
    t += "Group " + std::to_string(g) + "\r\n";
    for (uint32_t k = 1; k < 100; ++k)
      t += "\tKeyword " + std::to_string(g * 100 + k) + (k % 10 ? "" : " Harbour") + "\r\n";
  }
  kwSave(false);
  kwReadTextBytes(reinterpret_cast<const uint8_t*>(t.data()), t.size(), nullptr);
  kwRebuild(keywordStore());
}

// The matches of the filter keystroke: one in ten keywords, at most 601.
uint64_t expectedMatches() { return std::min<uint64_t>(kKeywords / 100 * 9, 601); }

QString keywordText(const Token& t) {
  strBlock b = tokenGetText(t, 1);
  const QString s = QString::fromStdU16String(std::u16string(strView(b)));
  memFreeDA(&b);
  return s;
}

struct treeWindow {
  QWidget parent;
  uint32_t view = 0;
  treeWindow() {
    parent.resize(400, 600);
    treeRecord r{};
    r.parentWindow = &parent;
    r.sorted = 1;
    r.rect = QRect(0, 0, 400, 600);
    view = uint32_t(ttvCreate(&r));
    parent.show();
  }
  ~treeWindow() { ttvDestroy(view); }
  uint64_t nodes() const { return ttvRecordOf(view)->nodes->nodeCount(); }
};

// The reference's window: a standard model in a tree view of the same size.
struct standardTree {
  QWidget parent;
  QStandardItemModel model;
  QTreeView* view;
  standardTree() : view(new QTreeView(&parent)) {
    parent.resize(400, 600);
    view->setGeometry(0, 0, 400, 600);
    view->setModel(&model);
    parent.show();
  }
  ~standardTree() { delete view; }
};

void BM_keywordTreeFill(benchmark::State& state) {
  loadKeywords();
  if (kwCount() != kKeywords) state.SkipWithError("keywords lost");
  treeWindow w;
  for (auto _ : state) {
    kwFillTree(w.view);
    benchmark::DoNotOptimize(w.parent.grab());
    state.PauseTiming();
    if (w.nodes() != kKeywords + 1) state.SkipWithError("nodes missing");
    state.ResumeTiming();
  }
  benchScreenshot(&w.parent, "keywordTreeFill");
}

void BM_keywordFilterKeystroke(benchmark::State& state) {
  loadKeywords();
  treeWindow w;
  for (auto _ : state) {
    kwFillFilterTree(w.view, QStringLiteral("harbour"));
    benchmark::DoNotOptimize(w.parent.grab());
    state.PauseTiming();
    if (w.nodes() != expectedMatches()) state.SkipWithError("matches missing");
    kwFillFilterTree(w.view, QString());
    state.ResumeTiming();
  }
}

// The reference: the same names under the same groups in a standard model,
// the groups and keywords taken from the store's listing in one pass.
void BM_standardItemTree(benchmark::State& state) {
  loadKeywords();
  standardTree w;
  QStandardItemModel& m = w.model;
  for (auto _ : state) {
    m.clear();
    DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
    auto* root = new QStandardItem(QStringLiteral("Keywords"));
    std::unordered_map<uint32_t, QStandardItem*> items;
    std::vector<std::pair<uint32_t, QStandardItem*>> pending;
    for (uint64_t i = 0; i < memCountDA(&all); ++i) {
      const Token t = tokenListAt(&all, i);
      auto* item = new QStandardItem(keywordText(t));
      items[t.id3] = item;
      pending.emplace_back(t.id1, item);
    }
    for (auto& [p, item] : pending) {
      auto found = items.find(p);
      (p == 0 || found == items.end() ? root : found->second)->appendRow(item);
    }
    m.appendRow(root);
    memFreeDA(&all);
    w.view->expand(m.index(0, 0));
    benchmark::DoNotOptimize(w.parent.grab());
    state.PauseTiming();
    if (root->rowCount() != int(kKeywords / 100)) state.SkipWithError("groups missing");
    state.ResumeTiming();
  }
}

void BM_standardItemFilter(benchmark::State& state) {
  loadKeywords();
  standardTree w;
  QStandardItemModel& m = w.model;
  strBlock f = strFromView(u"harbour");
  for (auto _ : state) {
    m.clear();
    DA found = kwListEntries(keywordStore(), kwAllEntries, &f, 600);
    for (uint64_t i = 0; i < memCountDA(&found); ++i) m.appendRow(new QStandardItem(keywordText(tokenListAt(&found, i))));
    memFreeDA(&found);
    m.sort(0);
    benchmark::DoNotOptimize(w.parent.grab());
    state.PauseTiming();
    if (uint64_t(m.rowCount()) != expectedMatches()) state.SkipWithError("matches missing");
    state.ResumeTiming();
  }
  memFreeDA(&f);
}

}  // namespace

BENCHMARK(BM_keywordTreeFill)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_standardItemTree)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_keywordFilterKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_standardItemFilter)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"keywordTreeFill", "BM_keywordTreeFill", "BM_standardItemTree"},
                               {"keywordFilterKeystroke", "BM_keywordFilterKeystroke", "BM_standardItemFilter"}});
}

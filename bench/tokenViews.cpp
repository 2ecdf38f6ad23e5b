// The token views on the offscreen platform. The list: fills of 10,000,
// 100,000, 500,000 and 1,000,000 item tokens with the first paint of the
// details mode (with the time a row, which should not grow with the rows),
// and refreshes and removals of 1,000 tokens of a 100,000-row list, beside a
// bare table model over a vector of the same tokens (the same cell texts, a
// linear walk to find a token). The tree: the catalog tree of 20,000
// catalogs in 2,000 catalog folders (catalog files read by the header scan)
// filled sorted and unsorted, and every catalog's node found, beside a
// QStandardItemModel filled with the same names and a linear walk over the
// tokens.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchFolder.h"
#include "benchShot.h"
#include "benchCatalogFolder.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbItemData.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "quietLog.h"
#include "ratios.h"
#include "views/token/models/tokenViewTexts.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"

namespace fs = std::filesystem;

namespace {

// Lists of 10,000 to 1,000,000 rows and a tree of 20,000 catalogs; a few
// thousand rows and 30 catalogs in a smoke run.
const uint32_t kMaxRows = benchSize(1000000u, 4000u);

// The settings, the first root folder and, one level down, the tree's Library folder all lie under
// this folder.
std::string tempBase() { return benchTempFolder("benchViews"); }

// One catalog of 1,000,000 named items; their tokens.
const std::vector<Token>& itemTokens() {
  // Built on the first call and kept until the program ends, so the cost of making the items falls
  // on whichever benchmark asks first, before its timed loop.
  static const std::vector<Token> tokens = [] {
    quietLog();
    const std::string base = tempBase();
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(base);
    CatHeader h = dbTestHeader();
    const uint32_t cat = dbTestAdd(h, {{ceName, "Bench"}});
    CatHeader* c = dbGetCatPtr(cat);
    memInitDA(&c->itemTable, sizeof(itemInfo), kMaxRows, true);
    // Room for 24 bytes a row: the longest name, "picture 1000000.jpg", takes 19. The product is
    // made in 64 bits.
    memInitFDA(&c->itemData, uint64_t{kMaxRows} * 24, false);
    // Item ids start at 1 while the vector of tokens starts at 0, so all[100] is item 101, named
    // "picture 101.jpg".
    for (uint32_t i = 1; i <= kMaxRows; ++i) {
      const itemInfo it{i, 0, uint64_t{i} * 1000, 0, 0, 0, 0, 0};
      memAppendDA(&c->itemTable, &it);
      const std::string name = "picture " + std::to_string(i) + ".jpg";
      memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
    }
    // The rows were appended straight to the table, so the catalog's own count has to be set by
    // hand.
    c->itemCount = kMaxRows;
    std::vector<Token> t;
    for (uint32_t i = 1; i <= kMaxRows; ++i) t.push_back(tokenItem(cat, i));
    return t;
  }();
  return tokens;
}

// The reference: a table model over a vector of tokens with the same cells.
class bareModel : public QAbstractTableModel {
 public:
  std::vector<Token> rows;
  // A valid parent is a cell, and cells of a flat table have no children. Without the 0 a
  // QTreeView would find the whole table again below each row.
  int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : int(rows.size()); }
  int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Column 0 shows field 1 and the other column field 105, the same two that makeList gives the
    // real list, so both sides produce the same texts.
    return viewTokenText(rows[size_t(i.row())], i.column() == 0 ? 1 : 105, 0);
  }
  // Replaces all rows inside one model reset, so an attached view drops what it knew of the old
  // rows. A call with nullptr and 0 empties the model.
  void fill(const Token* t, size_t n) {
    beginResetModel();
    rows.assign(t, t + n);
    endResetModel();
  }
  void changed(int r) { emit dataChanged(index(r, 0), index(r, 1)); }
  // The view must hear of the removal before the vector changes, hence the erase between begin and
  // end. Every later row moves up by one, so row numbers found earlier no longer hold.
  void removeAt(int r) {
    beginRemoveRows(QModelIndex(), r, r);
    rows.erase(rows.begin() + r);
    endRemoveRows();
  }
  // Returns the row of the first equal token, or -1 when there is none. Neither changed() nor
  // removeAt() checks for -1, so callers must look for tokens that are present.
  int64_t find(const Token& t) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (tokenCompare(rows[i], t) == 0) return int64_t(i);
    return -1;
  }
};

// The time a row of a fill, reported beside the fill's.
void perRow(benchmark::State& state, size_t rows) {
  // The invariant rate is rows times iterations over the time, and the inversion turns it into
  // time over rows: 10,000 rows filled in 20 ms are reported as 2 microseconds a row.
  state.counters["per_row"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

// Makes an item list with two columns inside the parent and returns its id. The caller ends the
// list with tlvDestroy while the parent still lives.
uint32_t makeList(QWidget* parent) {
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = parent;
  columnEntry name = optColumnDef(optColumnResource(1)), size = optColumnDef(optColumnResource(105));
  // Puts the second column after the name, which keeps the position its definition gives.
  size.position = 1;
  memInitDA(&r.columns, sizeof(columnEntry), 2, false);
  memAppendDA(&r.columns, &name);
  memAppendDA(&r.columns, &size);
  tlvCreate(&r);
  memFreeDA(&r.columns);
  // The window and the id are read from the record only after tlvCreate has run. The size equals
  // that of the bare view, so both paint the same area.
  r.window->setGeometry(0, 0, 800, 600);
  return r.listId;
}

void BM_listFill(benchmark::State& state) {
  const std::vector<Token>& all = itemTokens();
  const size_t n = size_t(state.range(0));
  DA d{};
  memInitDAWith(&d, sizeof(Token), n, all.data(), n);
  QWidget parent;
  parent.resize(800, 600);
  const uint32_t list = makeList(&parent);
  parent.show();
  for (auto _ : state) {
    if (tlvSetItems(list, &d, nullptr, false, false) != stOk) state.SkipWithError("fill failed");
    // grab() renders the parent with its children at once, without waiting for the event loop, so
    // the paint falls inside the timed part.
    benchmark::DoNotOptimize(parent.grab());
    state.PauseTiming();
    // The check and the clearing are not timed, and each pass starts from an empty list.
    if (tlvTokenCount(list) != n) state.SkipWithError("rows missing");
    tlvClear(list, false, false, -1);
    state.ResumeTiming();
  }
  perRow(state, n);
  // A look at 500,000 rows in details mode, scrolled to the middle.
  if (n == 500000 && benchScreenshotsWanted()) {
    // The last timed pass left the list empty, so it is filled once more for the picture.
    tlvSetItems(list, &d, nullptr, false, false);
    if (auto* view = parent.findChild<QTreeView*>(QStringLiteral("tlvDetails"))) {
      view->scrollTo(view->model()->index(int(n / 2), 0), QAbstractItemView::PositionAtCenter);
      view->setCurrentIndex(view->model()->index(int(n / 2), 0));
    }
    benchScreenshot(&parent, "list500kDetailsMiddle");
  }
  tlvDestroy(list);
  memFreeDA(&d);
}

void BM_bareFill(benchmark::State& state) {
  const std::vector<Token>& all = itemTokens();
  const size_t n = size_t(state.range(0));
  QWidget parent;
  parent.resize(800, 600);
  bareModel m;
  auto* view = new QTreeView(&parent);
  view->setRootIsDecorated(false);
  // With uniform heights the view measures one row and applies the result to all, rather than
  // asking for the height of each row.
  view->setUniformRowHeights(true);
  view->setGeometry(0, 0, 800, 600);
  view->setModel(&m);
  parent.show();
  for (auto _ : state) {
    m.fill(all.data(), n);
    benchmark::DoNotOptimize(parent.grab());
    state.PauseTiming();
    if (size_t(m.rowCount()) != n) state.SkipWithError("rows missing");
    // Emptied off the clock, as the real list is, so that the next fill doesn't also pay for
    // dropping the old rows.
    m.fill(nullptr, 0);
    state.ResumeTiming();
  }
  perRow(state, n);
  // The model is declared after the parent and so is destroyed before it. Deleting the view here
  // ends it while its model still exists.
  delete view;
}

// Refreshes and removals of every hundredth of 1,000 tokens of 100,000 rows.
const size_t kListRows = benchSize<size_t>(100000, 1000), kChanged = benchSize<size_t>(1000, 10);

void BM_listRefreshRemove(benchmark::State& state) {
  const std::vector<Token>& all = itemTokens();
  DA d{};
  memInitDAWith(&d, sizeof(Token), kListRows, all.data(), kListRows);
  QWidget parent;
  parent.resize(800, 600);
  const uint32_t list = makeList(&parent);
  parent.show();
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass removes rows, so the full list is put back before the clock runs again.
    tlvSetItems(list, &d, nullptr, false, false);
    state.ResumeTiming();
    // The tokens touched are those at 0, 100, 200 and so on up to 99,900, which needs kChanged *
    // 100 to be no more than kListRows.
    for (size_t i = 0; i < kChanged; ++i)
      if (tlvRefreshToken(list, all[i * 100]) != stOk) state.SkipWithError("refresh failed");
    for (size_t i = 0; i < kChanged; ++i)
      if (tlvRemoveToken(list, all[i * 100]) != stOk) state.SkipWithError("removal failed");
    state.PauseTiming();
    // 100,000 rows less 1,000 leave 99,000; in a smoke run 1,000 less 10 leave 990.
    if (tlvTokenCount(list) != kListRows - kChanged) state.SkipWithError("wrong count");
    state.ResumeTiming();
  }
  tlvDestroy(list);
  memFreeDA(&d);
}

void BM_bareRefreshRemove(benchmark::State& state) {
  const std::vector<Token>& all = itemTokens();
  QWidget parent;
  parent.resize(800, 600);
  bareModel m;
  auto* view = new QTreeView(&parent);
  view->setGeometry(0, 0, 800, 600);
  view->setModel(&m);
  parent.show();
  for (auto _ : state) {
    state.PauseTiming();
    m.fill(all.data(), kListRows);
    state.ResumeTiming();
    // The walk starts at row 0 each time, so token i * 100 costs i * 100 + 1 comparisons, about 50
    // million for all 1,000.
    for (size_t i = 0; i < kChanged; ++i) {
      m.changed(int(m.find(all[i * 100])));
    }
    // The row must be looked up again for each removal, since the earlier ones moved it: all[200]
    // stands at row 198 once all[0] and all[100] are gone.
    for (size_t i = 0; i < kChanged; ++i) {
      m.removeAt(int(m.find(all[i * 100])));
    }
    state.PauseTiming();
    if (m.rows.size() != kListRows - kChanged) state.SkipWithError("wrong count");
    state.ResumeTiming();
  }
  delete view;
}

// ---- the tree ------------------------------------------------------------------------

const int kFolders = benchSize(2000, 10), kPerFolder = benchSize(10, 3);

// The catalog folder's tokens as the catalog tree shows them: every folder,
// then every catalog.
const std::vector<Token>& treeTokens() {
  static const std::vector<Token> tokens = [] {
    itemTokens();  // the storage and the settings are made there
    const std::string lib = tempBase() + "/Library";
    fs::create_directories(lib);
    lsRegisterHooks();
    // Emptying the lists drops the catalog that itemTokens made, which would otherwise be listed
    // among the tree's catalogs.
    dbFreeCatFldList();
    dbFreeCatList();
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(lib);
    benchFillCatalogFolder(lib, kFolders, kPerFolder);
    // The lists are emptied a second time once the catalog files are written, so that what is
    // listed below comes from loading the folder.
    dbFreeCatFldList();
    dbFreeCatList();
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(lib);
    strBlock r = strFromFileName(lib);
    catScanStats stats;
    loadCatFolders(r, 0, 0, false, &stats);
    memFreeDA(&r);
    DA all{};
    dbListCatalogTokens(&all, true);
    // The tokens are copied into the vector before the array that holds them is freed.
    std::vector<Token> t(reinterpret_cast<Token*>(all.data), reinterpret_cast<Token*>(all.data) + all.count);
    memFreeDA(&all);
    return t;
  }();
  return tokens;
}

size_t catalogCount(const std::vector<Token>& t) {
  size_t n = 0;
  for (const Token& x : t) n += x.kind == tokenKindCatalog;
  return n;
}

void BM_treeFill(benchmark::State& state) {
  const std::vector<Token>& all = treeTokens();
  // 2,000 folders of 10 catalogs make 20,000; a smoke run has 10 of 3, so 30.
  if (catalogCount(all) != size_t(kFolders) * kPerFolder) state.SkipWithError("catalogs missing");
  DA d{};
  memInitDAWith(&d, sizeof(Token), all.size(), all.data(), all.size());
  QWidget parent;
  parent.resize(400, 600);
  treeRecord r{};
  r.treeKind = ttvKindCatalogTree;
  r.parentWindow = &parent;
  // The benchmark's argument, 0 for unsorted and 1 for sorted.
  r.sorted = uint8_t(state.range(0));
  r.rect = QRect(0, 0, 400, 600);
  const uint32_t view = uint32_t(ttvCreate(&r));
  parent.show();
  for (auto _ : state) {
    if (ttvDspList(view, &d, true, true, false, false) != stOk) state.SkipWithError("fill failed");
    benchmark::DoNotOptimize(parent.grab());
    state.PauseTiming();
    // Only too few nodes count as an error, so the tree may hold nodes beyond the listed tokens.
    if (ttvRecordOf(view)->nodes->nodeCount() < all.size()) state.SkipWithError("nodes missing");
    state.ResumeTiming();
  }
  ttvDestroy(view);
  memFreeDA(&d);
}

void BM_standardItemFill(benchmark::State& state) {
  const std::vector<Token>& all = treeTokens();
  QWidget parent;
  parent.resize(400, 600);
  QStandardItemModel m;
  auto* view = new QTreeView(&parent);
  view->setGeometry(0, 0, 400, 600);
  view->setModel(&m);
  parent.show();
  for (auto _ : state) {
    m.clear();
    // Folder id to its item. The map is made anew in each pass because clear() deletes the items
    // that an older one would point to.
    std::unordered_map<uint32_t, QStandardItem*> folders;
    QStandardItem* root = new QStandardItem(viewTokenText(tokenCatFolder(0), 1, 255));
    m.appendRow(root);
    folders[0] = root;
    for (const Token& t : all) {
      auto* item = new QStandardItem(viewTokenText(t, 1, 255));
      // A folder token names its parent in id4, a catalog token its folder in id1. A parent not
      // yet in the map sends the item to the root, so folders have to come before what they
      // contain.
      const uint32_t parentId = t.kind == tokenKindCatFolder ? t.id4 : t.id1;
      auto p = folders.find(parentId);
      (p == folders.end() ? root : p->second)->appendRow(item);
      // For a folder token id1 is its own id, the key under which its children look it up.
      if (t.kind == tokenKindCatFolder) folders[t.id1] = item;
    }
    benchmark::DoNotOptimize(parent.grab());
  }
  delete view;
}

void BM_treeFind(benchmark::State& state) {
  const std::vector<Token>& all = treeTokens();
  DA d{};
  memInitDAWith(&d, sizeof(Token), all.size(), all.data(), all.size());
  // No parent window and no painting here: only the lookups are timed, after one fill outside the
  // loop.
  treeRecord r{};
  const uint32_t view = uint32_t(ttvCreate(&r));
  ttvDspList(view, &d, true, true, false, false);
  treeRecord& tree = *ttvRecordOf(view);
  for (auto _ : state) {
    size_t found = 0;
    for (const Token& t : all) found += ttvFindTokenNode(tree, t) != ttvNoNode;
    if (found != all.size()) state.SkipWithError("nodes not found");
  }
  ttvDestroy(view);
  memFreeDA(&d);
}

// The reference: the linear walk over the shown tokens the index replaces.
void BM_linearFind(benchmark::State& state) {
  const std::vector<Token>& all = treeTokens();
  for (auto _ : state) {
    // The walk stops at the first match, so n distinct tokens cost n * (n + 1) / 2 comparisons,
    // some 242 million for 22,000.
    size_t found = 0;
    for (const Token& t : all)
      for (const Token& n : all)
        if (tokenCompare(n, t) == 0) {
          ++found;
          break;
        }
    if (found != all.size()) state.SkipWithError("tokens not found");
  }
}

}  // namespace

// The list sizes: 10,000, 100,000, 500,000 and 1,000,000 (200, 1,000, 2,000
// and 4,000).
void listSizes(benchmark::internal::Benchmark* b) {
  // No size may exceed kMaxRows, because the fills take the first n of the item tokens.
  for (int64_t n : {benchSize<int64_t>(10000, 200), benchSize<int64_t>(100000, 1000), benchSize<int64_t>(500000, 2000),
                    int64_t(kMaxRows)})
    b->Arg(n);
}

BENCHMARK(BM_listFill)->Apply(listSizes)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_bareFill)->Apply(listSizes)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_listRefreshRemove)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_bareRefreshRemove)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_treeFill)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_standardItemFill)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_treeFind)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_linearFind)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  // Must be set before the QApplication is built, since its constructor chooses the platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Each entry gives a ratio's name, the measured benchmark and its reference. The benchmarks are
  // named by text, so a renamed function must be renamed here too.
  return bench::runWithRatios(argc, argv,
                              {{"listFill", "BM_listFill", "BM_bareFill"},
                               {"listRefreshRemove", "BM_listRefreshRemove", "BM_bareRefreshRemove"},
                               {"treeFill", "BM_treeFill", "BM_standardItemFill"},
                               {"treeFind", "BM_treeFind", "BM_linearFind"}});
}

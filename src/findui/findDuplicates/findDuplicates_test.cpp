// Dialog 195 by its controls' object names, and the search under a real
// progress window filling a duplicates tree.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "findui/findDuplicates/model/dupTesting_test.h"
#include "core/conversion.h"
#include "findui/findDuplicates/dupDialog.h"
#include "findui/findDuplicates/findDuplicates.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "prefs/optionIds.h"
#include "uiservices/appEvents.h"
#include "prefs/options.h"
#include "views/token/models/tokenNodeModel.h"
#include "views/token/tokenTreeView.h"

namespace {

template <class T = QWidget>
T* ctl(dupDialog& d, int id) {
  T* w = qobject_cast<T*>(d.control(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

void click(dupDialog& d, int id) { ctl<QAbstractButton>(d, id)->click(); }

// OK pressed: true when the dialog ended.
bool ok(dupDialog& d) {
  d.setResult(0);
  d.accept();
  return d.result() == QDialog::Accepted;
}

dupQuery withCatalogs() {
  dupQuery q;
  fdDefaults(&q);
  q.srcCats = {Token{tokenKindCatalog, 0, 1, tokenNoId, 0}};
  q.trgCats = q.srcCats;
  return q;
}

class Dialog195 : public ::testing::Test {
 protected:
  dbTestStorage storage;
};

TEST_F(Dialog195, FileCheckNeedsAnotherComparisonAndTheUniquesNeedNamesOrSizes) {
  dupQuery q = withCatalogs();
  dupDialog d(&q, nullptr);
  d.show();
  auto* sizes = ctl<QCheckBox>(d, 2009);
  ctl<QCheckBox>(d, 2010)->setChecked(false);
  click(d, 2010);  // dates back on through a click, then off
  click(d, 2010);
  click(d, 2011);  // names off
  click(d, 2009);  // sizes off: with names off too the uniques go
  auto* uniques = ctl<QCheckBox>(d, 2008);
  EXPECT_FALSE(uniques->isEnabled());
  EXPECT_FALSE(uniques->isChecked());
  EXPECT_FALSE(ctl<QPushButton>(d, 1)->isEnabled()) << "no comparison";
  click(d, 2012);  // FileCheck checks the sizes too
  EXPECT_TRUE(sizes->isChecked());
  EXPECT_TRUE(ctl<QPushButton>(d, 1)->isEnabled());
  click(d, 2009);  // sizes off again: FileCheck alone is refused
  EXPECT_FALSE(ok(d));
  click(d, 2011);  // names on: accepted, the uniques as they were
  EXPECT_TRUE(ok(d));
  EXPECT_EQ(q.cmpFileChk, 1);
  EXPECT_EQ(q.cmpNames, 1);
}

TEST_F(Dialog195, OkNeedsSourcesAndInTheTargetModeTargets) {
  dupQuery q;
  fdDefaults(&q);
  {
    dupDialog d(&q, nullptr);
    EXPECT_FALSE(ctl<QPushButton>(d, 1)->isEnabled()) << "no source";
  }
  q.srcCats = {Token{tokenKindCatalog, 0, 1, tokenNoId, 0}};
  {
    dupDialog d(&q, nullptr);
    EXPECT_FALSE(ctl<QPushButton>(d, 1)->isEnabled()) << "no target";
    EXPECT_TRUE(ctl(d, 2005)->isEnabled());
    click(d, 2002);
    EXPECT_TRUE(ctl<QPushButton>(d, 1)->isEnabled());
    EXPECT_FALSE(ctl(d, 2005)->isEnabled());
    EXPECT_FALSE(ctl(d, 2006)->isEnabled());
    EXPECT_EQ(q.trgSearchSource, 1);
  }
}

TEST_F(Dialog195, KindsDatesAndLevels) {
  struct row {
    const char* what;
    int kindIndex;  // into the kind list
    bool ignoreFolders;
    int dateIndex;
    const char* level;
    bool accepted;
  };
  const row rows[] = {
      {"the kind separator", 5, false, 0, "", false},
      {"folders while folders are ignored", 7, true, 0, "", false},
      {"folders", 7, false, 0, "", true},
      {"the date separator", 0, false, 3, "", true},
      {"level 0", 0, false, 0, "0", false},
      {"level 101", 0, false, 0, "101", false},
      {"level 100", 0, false, 0, "100", true},
      {"level 1", 0, false, 0, "1", true},
      {"level 7, not offered", 0, false, 0, "7", true},
  };
  for (const row& r : rows) {
    dupQuery q = withCatalogs();
    dupDialog d(&q, nullptr);
    ctl<QComboBox>(d, 2017)->setCurrentIndex(r.kindIndex);
    ctl<QCheckBox>(d, 2014)->setChecked(r.ignoreFolders);
    if (!ctl<QCheckBox>(d, 2022)->isChecked()) click(d, 2022);
    ctl<QComboBox>(d, 2023)->setCurrentIndex(r.dateIndex);
    ctl<QDateEdit>(d, 2024)->setDateTime(QDateTime(QDate(2024, 5, 17), QTime(15, 42)));
    if (*r.level) {
      click(d, 2031);
      ctl<QComboBox>(d, 2032)->setEditText(QString::fromLatin1(r.level));
    }
    EXPECT_EQ(ok(d), r.accepted) << r.what;
    if (!r.accepted) continue;
    EXPECT_EQ(q.date, cnvFields2RwTime(2024, 5, 17, 0, 0, 0)) << r.what;
    if (r.dateIndex == 3) {
      EXPECT_EQ(q.dateOperator, -1);
    }
    if (*r.level) {
      EXPECT_EQ(q.level, atoi(r.level));
    }
  }
  // Opened with no date and the limit off: today, stored at 00:00.
  dupQuery q = withCatalogs();
  q.date = 0;
  dupDialog d(&q, nullptr);
  EXPECT_EQ(ctl<QDateEdit>(d, 2024)->date(), QDate::currentDate());
  ASSERT_TRUE(ok(d));
  const QDate today = QDate::currentDate();
  EXPECT_EQ(q.date, cnvFields2RwTime(today.year(), today.month(), today.day(), 0, 0, 0));
}

// ---- the search under a progress window ------------------------------------------------------

uint32_t g_tree = 0;
uint32_t testTree() { return g_tree; }

class DuplicateRuns : public ::testing::Test {
 protected:
  dbTestStorage storage;
  QWidget host;
  void SetUp() override {
    appEventsInstall();  // the progress window's setters tell the worker from this thread
    treeRecord r{};
    r.treeKind = ttvKindDuplicates;
    r.parentWindow = &host;
    g_tree = uint32_t(ttvCreate(&r));
    fdPaneHooks h{testTree};
    fdSetPaneHooks(&h);
  }
  void TearDown() override {
    fdStopSearch();
    waitEnd(20000);
    fdSetPaneHooks(nullptr);
    ttvDestroy(g_tree);
    lastDupQuery() = dupQuery{};
  }
  static bool waitEnd(int ms) {
    QElapsedTimer t;
    t.start();
    while (fdSearchRuns() && t.elapsed() < ms) QTest::qWait(10);
    QTest::qWait(20);
    return !fdSearchRuns();
  }
  // The dialog confirmed as soon as it shows.
  static void confirmDialog() {
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<dupDialog*>(w)) d->accept();
    });
  }
  void lastQuery(uint32_t catId) {
    dupQuery q;
    fdDefaults(&q);
    q.limitSize = 0;
    q.limitKind = 0;
    q.queryId = 1;
    q.srcCats = q.trgCats = {dupCatToken(catId)};
    q.trgSearchSource = 1;
    lastDupQuery() = std::move(q);
  }
  // A search started over a catalog of many equal items, every one a
  // duplicate of every other: it runs until stopped.
  void startLongSearch() {
    std::vector<dupTestItem> items;
    for (uint32_t i = 1; i <= 3000; ++i) items.push_back({i, 0, 7, 0, 40000000, 40000000, "same.jpg"});
    lastQuery(dupTestCatalog(items, false));
    confirmDialog();
    ASSERT_EQ(findDuplicates(nullptr), 0);
    ASSERT_TRUE(fdSearchRuns());
  }
  std::vector<std::string> childTexts(const Token& parent) {
    treeRecord* r = ttvRecordOf(g_tree);
    std::vector<std::string> out;
    const uint32_t node = ttvFindTokenNode(*r, parent);
    const QModelIndex at = r->nodes->indexOfNode(node);
    for (int i = 0; i < r->nodes->rowCount(at); ++i)
      out.push_back(r->nodes->data(r->nodes->index(i, 0, at), Qt::DisplayRole).toString().toStdString());
    return out;
  }
};

TEST_F(DuplicateRuns, ASearchFillsTheTreeAndBecomesTheLastQuery) {
  const uint32_t T = 40000000;
  const uint32_t c = dupTestCatalog(
      {{1, 0, 7, 0, T, T, "a.jpg"}, {2, 0, 7, 0, T, T, "A.JPG"}, {3, 0, 9, 0, T, T, "u.jpg"}, {4, 0, 8, 0, T, T, "a.jpg"}},
      false);
  lastQuery(c);
  confirmDialog();
  ASSERT_EQ(findDuplicates(nullptr), 0);
  ASSERT_TRUE(waitEnd(20000));
  const dupQuery& q = lastDupQuery();
  EXPECT_EQ(q.dupItemCount, 1u);
  EXPECT_EQ(q.dupCount, 1u);
  EXPECT_EQ(q.uniqueCount, 2u);
  EXPECT_GE(q.queryId, 37647u);
  EXPECT_TRUE(fdHasResults());
  const auto root = childTexts(Token{});
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].rfind("Find Duplicates Results... (3 Items", 0), 0u) << root[0];
  const auto nodes = childTexts(fdNodeToken(tokenKindDupPane));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].rfind("Duplicates... (1 Items", 0), 0u) << nodes[0];
  EXPECT_EQ(nodes[1].rfind("Uniques... (2 Items", 0), 0u) << nodes[1];
  EXPECT_EQ(childTexts(fdNodeToken(tokenKindDupResults)).size(), 1u);
  EXPECT_TRUE(ttvRecordOf(g_tree)->window->isExpanded(ttvRecordOf(g_tree)->nodes->indexOfNode(
      ttvFindTokenNode(*ttvRecordOf(g_tree), fdNodeToken(tokenKindDupPane)))));
  fdPurgeResults();
  EXPECT_FALSE(fdHasResults());
  EXPECT_TRUE(childTexts(Token{}).empty());
  // The next search opens with the last query's catalogs, from memory.
  dupQuery shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<dupDialog*>(w)) {
        shown = d->query()->queryPart();
        d->reject();
      }
  });
  EXPECT_EQ(findDuplicates(nullptr), -1);
  ASSERT_EQ(shown.srcCats.size(), 1u);
  EXPECT_EQ(shown.srcCats[0].id2, c);
}

TEST_F(DuplicateRuns, StopEndsTheRunWithItsReportAndASecondSearchIsRefused) {
  startLongSearch();
  QTest::qWait(100);
  EXPECT_EQ(findDuplicates(nullptr), -1) << "a second search while one runs";
  QElapsedTimer t;
  t.start();
  fdStopSearch();
  ASSERT_TRUE(waitEnd(120000));
  EXPECT_LT(t.elapsed(), 10000);
  // The end of the run was made: the root's text and the last query.
  const auto root = childTexts(Token{});
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].rfind("Find Duplicates Results... (", 0), 0u);
  EXPECT_EQ(activeDupProgressId(), 0u);
}

// The results are read (the summary the inspector shows, the lists the
// menus take) while the next search runs on its worker: the new search freed
// the last one's lists at its start, so every reader sees no results, and
// the worker's own record takes their place at its end.
TEST_F(DuplicateRuns, ThePreviousResultsAreReadWhileTheNextSearchRuns) {
  startLongSearch();
  QTest::qWait(200);
  fdStopSearch();
  ASSERT_TRUE(waitEnd(120000));
  ASSERT_TRUE(fdHasResults());
  dupSummary before{};
  fdResultSummary(&before, nullptr);
  DA listed = fdDuplicatesList(true, true);
  const uint64_t listedBefore = memCountDA(&listed);
  memFreeDA(&listed);

  confirmDialog();
  ASSERT_EQ(findDuplicates(nullptr), 0);
  ASSERT_TRUE(fdSearchRuns());
  QElapsedTimer t;
  t.start();
  int reads = 0;
  while (fdSearchRuns() && t.elapsed() < 400) {
    dupSummary now{};
    std::u16string report;
    fdResultSummary(&now, &report);
    EXPECT_EQ(now.dupCount, 0u);
    DA l = fdDuplicatesList(true, true);
    EXPECT_EQ(memCountDA(&l), 0u);
    memFreeDA(&l);
    DA u = fdUniquesList();
    memFreeDA(&u);
    EXPECT_FALSE(fdHasResults());
    ++reads;
    QTest::qWait(5);
  }
  EXPECT_GT(reads, 5);
  fdStopSearch();
  ASSERT_TRUE(waitEnd(120000));
  dupSummary after{};
  fdResultSummary(&after, nullptr);
  EXPECT_NE(after.queryId, before.queryId) << "the ended search took over";
  EXPECT_TRUE(fdHasResults());
  DA l = fdDuplicatesList(true, true);
  EXPECT_GT(memCountDA(&l), 0u);
  EXPECT_GT(listedBefore, 0u);
  memFreeDA(&l);
}

}  // namespace

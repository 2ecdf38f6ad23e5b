#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"

namespace {

uint32_t catalogIn(uint32_t folder, const char* name) {
  CatHeader h = dbTestHeader();
  h.parentFolderId = folder;
  return dbTestAdd(h, {{ceName, name}});
}

// The library over "Top" with the folders "A" (catalogs a1, a2, a3) and
// "B" (catalog b1), every node shown, in a tree with check boxes whose
// window tells the count of checked catalogs.
class TreeChecks : public ::testing::Test {
 protected:
  dbTestStorage storage;
  uint32_t view = 0;
  Token top, a, b, a1, a2, a3, b1;
  void SetUp() override { dbTestRootFolder(testenv::freshDir("lib")); }
  void TearDown() override {
    if (view) ttvDestroy(view);
    optReleaseRecord();
  }
  void make(bool anyChild) {
    if (view) ttvDestroy(view);
    treeRecord r{};
    r.treeKind = ttvKindCatalogTree;
    r.checkBoxes = 1;
    r.reportChecked = 1;
    r.anyChildMode = anyChild;
    r.countedKind = tokenKindCatalog;
    view = uint32_t(ttvCreate(&r));
    const uint32_t topId = dbTestFolder(0, "Top");
    const uint32_t aId = dbTestFolder(topId, "A"), bId = dbTestFolder(topId, "B");
    top = tokenCatFolder(topId), a = tokenCatFolder(aId), b = tokenCatFolder(bId);
    a1 = dbCatToken(catalogIn(aId, "a1")), a2 = dbCatToken(catalogIn(aId, "a2")), a3 = dbCatToken(catalogIn(aId, "a3"));
    b1 = dbCatToken(catalogIn(bId, "b1"));
    DA d{};
    memInitDA(&d, sizeof(Token), 8, false);
    for (const Token& t : {top, a, b, a1, a2, a3, b1}) memAppendDA(&d, &t);
    ASSERT_EQ(ttvDspList(view, &d, true, false, false, false), stOk);
    memFreeDA(&d);
    tree().window->expandAll();
  }
  treeRecord& tree() { return *ttvRecordOf(view); }
  bool checked(const Token& t) {
    treeNode n = ttvNodeCopy(tree(), t);
    return n.checked;
  }
  QModelIndex indexOf(const Token& t) { return tree().nodes->indexOfNode(ttvFindTokenNode(tree(), t)); }
  // As the view does on a click on the node's box.
  void click(const Token& t, bool on) {
    tree().window->model()->setData(indexOf(t), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  std::string marks() {
    std::string s;
    for (const Token& t : {tokenCatFolder(0), top, a, b, a1, a2, a3, b1}) s += checked(t) ? 'x' : '.';
    return s;
  }
};

// The marks after each click, for the library, Top, A, B, a1, a2, a3, b1:
// with all children a parent follows only when every sibling is checked
// and an unchecked child unchecks only its parent; with any child a checked
// child checks its parent and stops there.
TEST_F(TreeChecks, ParentsFollowTheirChildrenByTheMode) {
  const struct {
    bool anyChild;
    std::vector<std::pair<int, bool>> clicks;  // index into the tokens, state
    std::string after;
  } cases[] = {
      {false, {{4, true}}, "....x..."},
      {false, {{4, true}, {5, true}}, "....xx.."},  // two of three: the folder stays unchecked
      {false, {{4, true}, {5, true}, {6, true}}, "..x.xxx."},
      {false, {{4, true}, {5, true}, {6, true}, {3, true}}, "xxxxxxxx"},
      {false, {{1, true}, {4, false}}, "xx.x.xxx"},  // the grandparent left as it was
      {true, {{4, true}}, "..x.x..."},
      {true, {{4, true}, {4, false}}, "........"},  // all unchecked up to the top
      {true, {{2, true}}, ".xx.xxx."},
  };
  for (const auto& c : cases) {
    make(c.anyChild);
    const Token tokens[] = {tokenCatFolder(0), top, a, b, a1, a2, a3, b1};
    std::string trace;
    for (const auto& [i, on] : c.clicks) {
      click(tokens[i], on);
      trace += std::to_string(i) + (on ? "+ " : "- ");
    }
    EXPECT_EQ(marks(), c.after) << (c.anyChild ? "any child: " : "all children: ") << trace;
  }
}

// A real click on a catalog's box in the shown tree marks it and tells the
// count of checked catalogs; counts by kind, the checked tokens, a whole
// level, a list of tokens and every node.
TEST_F(TreeChecks, ClicksLevelsListsAndCounts) {
  make(false);
  QTreeView* v = tree().window;
  new QAbstractItemModelTester(v->model(), QAbstractItemModelTester::FailureReportingMode::Warning, v);
  v->resize(300, 300);
  v->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
  QSignalSpy counts(static_cast<tokenTreeWidget*>(v), &tokenTreeWidget::checkedCount);
  EXPECT_EQ(v->model()->data(indexOf(a1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QStyleOptionViewItem o;
  o.initFrom(v->viewport());
  o.rect = v->visualRect(indexOf(a1));
  o.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, v);
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(checked(a1));
  ASSERT_EQ(counts.count(), 1);
  EXPECT_EQ(counts.at(0).at(0).toLongLong(), 1);

  EXPECT_EQ(ttvCheckLevel(view, a2, false), stOk) << "a2's level: a1 to a3";
  EXPECT_EQ(marks(), "..x.xxx.");
  EXPECT_EQ(counts.last().at(0).toLongLong(), 3);
  EXPECT_EQ(ttvCheckedCount(tree(), 0), 4) << "every kind";
  EXPECT_EQ(ttvCheckedCount(tree(), tokenKindCatFolder), 1);
  DA got = ttvCheckedTokens(view, tokenKindCatalog);
  ASSERT_EQ(got.count, 3u);
  for (uint64_t i = 0; i < got.count; ++i)
    EXPECT_EQ(static_cast<Token*>(memAtDA(&got, i))->kind, tokenKindCatalog);
  memFreeDA(&got);
  EXPECT_EQ(ttvCheckLevel(view, a3, true), stOk);
  EXPECT_EQ(marks(), "........");
  EXPECT_EQ(ttvCheckLevel(view, tokenCatFolder(0), false), stOk) << "the root's level is the whole tree";
  EXPECT_EQ(marks(), "xxxxxxxx");

  const int told = counts.count();
  ASSERT_EQ(ttvCheckAll(view, false), stOk);
  EXPECT_EQ(marks(), "........");
  EXPECT_EQ(counts.count(), told) << "checking all tells nothing";
  DA list{};
  memInitDA(&list, sizeof(Token), 2, false);
  for (const Token& t : {b1, a1}) memAppendDA(&list, &t);
  tree().window->collapseAll();
  EXPECT_EQ(ttvCheckTokens(view, &list, true), stOk);
  memFreeDA(&list);
  EXPECT_EQ(marks(), "...xx..x");
  EXPECT_TRUE(v->isExpanded(indexOf(a))) << "revealed";
  EXPECT_EQ(counts.last().at(0).toLongLong(), 2);
  DA none{};
  EXPECT_EQ(ttvCheckTokens(view, &none, false), stFail);

  // Two label colours and a rename editor beside the marks.
  optSetBool(prfUseColoredLabels, 1);
  ASSERT_EQ(tokenSetLabel(a2, 2), stOk);
  ASSERT_EQ(tokenSetLabel(b1, 5), stOk);
  ASSERT_EQ(ttvCheckLevel(view, a2, false), stOk);
  v->expandAll();
  ASSERT_EQ(ttvEditLabel(view, a3), stOk);
  testui::saveScreenshot(v, "catalogTreeCheckBoxesLabelsAndRename");

  ttvClear(view);
  EXPECT_EQ(ttvCheckedCount(tree(), 0), -1);
  EXPECT_EQ(ttvCheckAll(view, true), stFail);
  EXPECT_EQ(ttvCheckedTokens(view, -1).count, 0u);
}

}  // namespace

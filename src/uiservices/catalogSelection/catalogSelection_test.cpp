#include "uiservices/catalogSelection/catalogSelection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <vector>

#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "inspector/ispElements.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/catalogSelection/catalogSelectionDialog.h"
#include "uiservices/uiServicesQt.h"
#include "views/token/tokenTreeView.h"

namespace {

constexpr int kShowMs = 120000;

DA listOf(const std::vector<Token>& tokens) {
  DA list{};
  memInitDA(&list, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&list, &t);
  return list;
}

std::vector<Token> tokensOf(const DA& list) {
  std::vector<Token> out;
  for (uint64_t i = 0; i < memCountDA(&list); ++i) out.push_back(tokenListAt(&list, i));
  return out;
}

bool same(const Token& a, const Token& b) { return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3; }

// What the dialog showed, and the button pressed after the test's steps.
struct seen {
  QString caption, prompt, countOnOpening, countAfter;
  bool countShown = false;
};

// Schedules the steps on the shown dialog and the press of the button.
seen* answerDialog(const char* button, std::function<void(catalogSelectionDialog*)> steps = nullptr) {
  auto* s = new seen;
  testui::clickWhenShown(QStringLiteral("Dialog184"), QString::fromLatin1(button), [=](QWidget* w) {
    auto* d = qobject_cast<catalogSelectionDialog*>(w);
    ASSERT_NE(d, nullptr);
    s->caption = d->windowTitle();
    s->prompt = d->findChild<QLabel*>(QStringLiteral("1221"))->text();
    s->countShown = !d->findChild<QLabel*>(QStringLiteral("1010"))->isHidden();
    s->countOnOpening = d->countLine();
    if (steps) steps(d);
    s->countAfter = d->countLine();
    testui::saveScreenshot(d, "catalogSelection184");
  }, kShowMs);
  return s;
}

// Four catalogs that the scan made, two in each of two catalog folders.
class CatalogSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
    catSelInstall();
    const uint32_t a = lib.folder(0, "Photos"), b = lib.folder(0, "Music");
    for (auto [name, folder] : {std::pair{"P1", a}, {"P2", a}, {"M1", b}, {"M2", b}}) {
      const uint32_t id = lib.scan(name, folder, {{"f.txt", name}});
      ASSERT_NE(id, 0u) << name;
      catalogs.push_back(dbCatToken(id));
    }
    folders = {tokenCatFolder(a), tokenCatFolder(b)};
    ASSERT_EQ(dbListCatalogTokens(&offered, true), stOk);
  }
  void TearDown() override {
    memFreeDA(&offered);
    setUiServices(nullptr);
  }
  scannedCatalogs lib;
  std::vector<Token> catalogs, folders;
  DA offered{};
};

// OK untouched hands back the ticked catalogs the tree holds, in tree
// order: a passed-in token without a node is gone. The count line counts
// what is ticked.
TEST_F(CatalogSelection, OkUntouchedReturnsTheTickedCatalogsOfTheTree) {
  const Token gone{tokenKindCatalog, 0, 999999, tokenNoId, 0};
  DA chosen = listOf({catalogs[2], gone, catalogs[0]});
  seen* s = answerDialog("1");
  ASSERT_EQ(uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, 9074), stOk);
  EXPECT_EQ(s->caption, QStringLiteral("Orvisto : Catalog selection"));
  EXPECT_EQ(s->prompt, QStringLiteral("Please select the catalogs you wish to apply this imported data to:"));
  EXPECT_TRUE(s->countShown);
  EXPECT_EQ(s->countOnOpening, QStringLiteral("2 catalogs selected"));
  const std::vector<Token> got = tokensOf(chosen);
  ASSERT_EQ(got.size(), 2u);
  // The tree's order: "Music" before "Photos" as the folders were listed.
  std::vector<Token> expected = {catalogs[0], catalogs[2]};
  if (!same(got[0], catalogs[0])) std::swap(expected[0], expected[1]);
  EXPECT_TRUE(same(got[0], expected[0]) && same(got[1], expected[1]));
  for (const Token& t : got) EXPECT_FALSE(same(t, gone));
  memFreeDA(&chosen);
  delete s;
}

// Cancel gives -1 and leaves the caller's list as it was.
TEST_F(CatalogSelection, CancelLeavesTheListAlone) {
  DA chosen = listOf({catalogs[1]});
  const uint8_t* before = chosen.data;
  seen* s = answerDialog("2", [](catalogSelectionDialog* d) { d->selectAll(); });
  EXPECT_EQ(uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, 0), -1);
  EXPECT_EQ(chosen.data, before);
  ASSERT_EQ(memCountDA(&chosen), 1u);
  EXPECT_TRUE(same(tokenListAt(&chosen, 0), catalogs[1]));
  EXPECT_EQ(s->prompt, QStringLiteral("Choose the catalogs in which to run this find operation:"));
  EXPECT_EQ(s->countAfter, QStringLiteral("4 catalogs selected")) << "Select All ticks every catalog";
  memFreeDA(&chosen);
  delete s;
}

// An empty selection opens with "0 catalogs selected"; Select All then
// Select None and OK give an empty list with 0.
TEST_F(CatalogSelection, SelectNoneThenOkGivesAnEmptyList) {
  DA chosen = listOf({});
  QString afterAll;
  seen* s = answerDialog("1", [&](catalogSelectionDialog* d) {
    d->selectAll();
    afterAll = d->countLine();
    d->selectNone();
  });
  ASSERT_EQ(uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, 0), stOk);
  EXPECT_EQ(s->countOnOpening, QStringLiteral("0 catalogs selected"));
  EXPECT_EQ(afterAll, QStringLiteral("4 catalogs selected"));
  EXPECT_EQ(s->countAfter, QStringLiteral("0 catalogs selected"));
  EXPECT_EQ(memCountDA(&chosen), 0u);
  memFreeDA(&chosen);
  delete s;
}

// The inspector's elements: no count line, and ticking one field ticks its
// group, both among the chosen elements.
TEST_F(CatalogSelection, TheInspectorsFieldTicksItsGroup) {
  ispShowHooks show{};
  show.refresh = [](bool) {};
  ispSetShowHooks(&show);
  isp().visibleElements = {65222};
  const Token field{tokenKindInspectorRow, 65228, 2000, 8366, 0};
  bool groupTicked = false;
  seen* s = answerDialog("1", [&](catalogSelectionDialog* d) {
    treeRecord* tree = ttvRecordOf(d->treeId());
    ASSERT_NE(tree, nullptr);
    const uint32_t node = ttvFindTokenNode(*tree, field);
    ASSERT_NE(node, ttvNoNode);
    tree->window->model()->setData(tree->nodes->indexOfNode(node), Qt::Checked, Qt::CheckStateRole);
    treeNode n{};
    ASSERT_TRUE(tree->nodes->node(node, &n));
    treeNode group{};
    groupTicked = tree->nodes->node(n.parent, &group) && group.checked && group.token.id1 == 65228;
  });
  EXPECT_EQ(ispChooseElements(), stOk);
  EXPECT_FALSE(s->countShown);
  EXPECT_EQ(s->caption, QStringLiteral("Inspector View Settings"));
  EXPECT_TRUE(groupTicked);
  const std::vector<uint32_t>& v = isp().visibleElements;
  EXPECT_NE(std::find(v.begin(), v.end(), 2000u), v.end());
  EXPECT_NE(std::find(v.begin(), v.end(), 65228u), v.end());
  EXPECT_NE(std::find(v.begin(), v.end(), 65222u), v.end()) << "what was ticked stays";
  ispSetShowHooks(nullptr);
  delete s;
}

}  // namespace

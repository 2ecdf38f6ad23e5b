/*
 * Runs the item list's history against a window table whose item list is a fake view and shell
 * hooks that only log. SetUp empties the logs and resets the history, so each test begins with the
 * root folder as the sole entry at position 0. The tests then visit places, move, go up or free
 * the history, and check the logs together with the position, count and current token. The hooks
 * are lambdas without captures, so the logs they write to are globals shared by the whole suite.
 */
#include "views/window/wmHistory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "database/tokenEngine.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

// Reuses an application that already exists, since Qt allows one per process. argc and argv are
// static because QApplication keeps referring to them for as long as it lives, and the platform
// variable is set before construction because it is read then.
QCoreApplication& app() {
  if (QCoreApplication::instance()) return *QCoreApplication::instance();
  static int argc = 1;
  static char name[] = "wmHistory_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *a;
}

// Stricter than the history's own comparison, which ignores some ids for each kind: here the kind
// and all four ids must agree.
bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3 && a.id4 == b.id4;
}

// What the shell was asked to show (with its history flag), and which rows
// the item list was asked to select.
struct shown {
  Token t;
  bool history;
};
// Written by the showToken hook. The flag is false for moves through the history and true for
// going up.
std::vector<shown> g_shown;
std::vector<Token> g_selected;
int g_menus = 0;

class fakeList final : public QObject, public wmView {
 public:
  statusCode selectToken(const Token& t) override {
    g_selected.push_back(t);
    return stOk;
  }
};

// A catalog folder carries its parent in id4, while a catalog carries its folder in id1 and its
// own number in id2; the history compares just these ids.
Token folder(uint32_t id, uint32_t parent) { return Token{tokenKindCatFolder, id, tokenNoId, tokenNoId, parent}; }
Token catalog(uint32_t folderId, uint32_t id) { return Token{tokenKindCatalog, folderId, id, tokenNoId, 0}; }
Token album(uint32_t id) { return Token{tokenKindAlbum, 1, id, tokenNoId, 0}; }

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QWidget may only be created once a QApplication exists.
    app();
    window_ = std::make_unique<QWidget>();
    wmInit(window_.get());
    list_ = std::make_unique<fakeList>();
    // The history looks up its list by paneItemList, so the fake has to be registered there for
    // selections to reach it.
    wmSetView(wmAddWindow(vkTokenList, paneItemList, slotCentre, nullptr, 2231970, 1, 0), list_.get());
    wmShellHooks h{};
    h.showToken = [](const Token& t, bool, bool history) { g_shown.push_back({t, history}); };
    h.refreshMenusFor = [](const Token&) { ++g_menus; };
    wmSetShellHooks(&h);
    g_shown.clear();
    g_selected.clear();
    g_menus = 0;
    wmHistoryReset();
  }
  void TearDown() override {
    // The fixture's window and list are destroyed only after TearDown, so they still exist while
    // the window table is freed.
    wmSetShellHooks(nullptr);
    wmFree();
  }
  // Reads the whole history through its public calls, moving through it and returning to where it
  // stood. With position 2 of 4 entries it goes back twice, forward three times and back once.
  // These moves fill the logs, which are then emptied, so check the logs before calling this.
  std::vector<Token> entries() {
    int64_t position = 0, count = 0;
    wmHistoryState(&position, &count);
    std::vector<Token> out;
    // Walked forward from the start and back again to the position.
    for (int64_t i = position; i > 0; --i) wmHistoryBack();
    out.push_back(wmHistoryCurrent());
    for (int64_t i = 1; i < count; ++i) {
      wmHistoryForward();
      out.push_back(wmHistoryCurrent());
    }
    for (int64_t i = count - 1; i > position; --i) wmHistoryBack();
    g_shown.clear();
    g_selected.clear();
    return out;
  }
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<fakeList> list_;
};

// The same-place rules: which second visit records again.
TEST_F(History, ASecondVisitOfTheSamePlaceIsRecordedOnlyForKindsThatNeverAreTheSame) {
  const struct {
    const char* what;
    Token first, second;
    bool recordedTwice;
  } cases[] = {
      {"one catalog", catalog(0, 5), catalog(0, 5), false},
      {"two catalogs", catalog(0, 5), catalog(0, 6), true},
      {"a catalog folder under another parent", folder(3, 0), folder(3, 1), true},
      {"one catalog folder", folder(3, 0), folder(3, 0), false},
      {"one item", Token{tokenKindItem, 0, 5, 9, 0}, Token{tokenKindItem, 7, 5, 9, 1}, false},
      {"one find", Token{tokenKindFindResult, 1, 2, 3, 4}, Token{tokenKindFindResult, 9, 9, 9, 4}, false},
      {"one album", album(4), album(4), true},
  };
  for (const auto& c : cases) {
    wmHistoryReset();
    EXPECT_EQ(wmHistoryVisit(c.first), stOk) << c.what;
    EXPECT_EQ(wmHistoryVisit(c.second), stOk) << c.what;
    int64_t position = 0, count = 0;
    wmHistoryState(&position, &count);
    // The root entry from the reset counts too: 1 + 1 when the second visit is ignored, 1 + 2 when
    // it is recorded.
    EXPECT_EQ(count, c.recordedTwice ? 3 : 2) << c.what;
    EXPECT_EQ(position, count - 1) << c.what;
  }
}

TEST_F(History, BackAndForwardMoveAndShowWithoutRecordingAndANewVisitDropsWhatLayAhead) {
  // Right after the reset there is nowhere to go.
  EXPECT_EQ(wmHistoryBack(), stFail);
  EXPECT_EQ(wmHistoryForward(), stFail);
  EXPECT_TRUE(g_shown.empty());
  const Token root = wmHistoryCurrent();
  EXPECT_EQ(root.kind, tokenKindCatFolder);
  EXPECT_EQ(root.id1, 0u);

  const Token a = catalog(0, 1), b = catalog(0, 2), c = catalog(0, 3);
  // The entries are now root, a, b, c with the position at 3, so two steps back show b and then a.
  for (const Token& t : {a, b, c}) wmHistoryVisit(t);
  EXPECT_EQ(wmHistoryForward(), stFail);
  EXPECT_EQ(wmHistoryBack(), stOk);
  EXPECT_EQ(wmHistoryBack(), stOk);
  ASSERT_EQ(g_shown.size(), 2u);
  EXPECT_TRUE(same(g_shown[0].t, b));
  EXPECT_TRUE(same(g_shown[1].t, a));
  EXPECT_FALSE(g_shown[0].history || g_shown[1].history);
  EXPECT_EQ(g_menus, 2);
  EXPECT_EQ(wmHistoryForward(), stOk);
  EXPECT_TRUE(same(g_shown.back().t, b));

  // A new place from elsewhere cuts off c.
  const Token d = album(7);
  // The position is 2, at b. The visit cuts the entries to three and appends d at index 3, so the
  // count is 4 again.
  wmHistoryVisit(d);
  const std::vector<Token> now = entries();
  ASSERT_EQ(now.size(), 4u);
  EXPECT_TRUE(same(now[2], b));
  EXPECT_TRUE(same(now[3], d));
  EXPECT_EQ(wmHistoryForward(), stFail);
}

TEST_F(History, GoingBackSelectsThePlaceLeftWhenItLiesInsideTheOneShown) {
  const Token sub = folder(4, 0), cat = catalog(4, 8);
  wmHistoryVisit(sub);
  wmHistoryVisit(cat);
  ASSERT_EQ(wmHistoryBack(), stOk);
  ASSERT_EQ(g_selected.size(), 1u);
  EXPECT_TRUE(same(g_selected[0], cat));
  // Going back from a catalog folder to the root: the folder is inside too.
  g_selected.clear();
  ASSERT_EQ(wmHistoryBack(), stOk);
  ASSERT_EQ(g_selected.size(), 1u);
  EXPECT_TRUE(same(g_selected[0], sub));
  // An album left for a catalog is not inside it: nothing selected.
  wmHistoryVisit(cat);
  wmHistoryVisit(album(2));
  g_selected.clear();
  wmHistoryBack();
  EXPECT_TRUE(g_selected.empty());
}

TEST_F(History, GoingUpShowsTheLevelAboveRecordedAndSelectsThePlaceLeft) {
  // From the root catalog folder there is no level above.
  EXPECT_FALSE(wmHistoryCanGoUp());
  EXPECT_EQ(wmGoUp(), stFail);
  EXPECT_TRUE(g_shown.empty());

  const Token cat = catalog(0, 8);
  wmHistoryVisit(cat);
  EXPECT_TRUE(wmHistoryCanGoUp());
  // The hook only logs the request and records no visit, so the history flag is what shows that
  // the shell was asked to record it.
  ASSERT_EQ(wmGoUp(), stOk);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].t.kind, tokenKindCatFolder);
  EXPECT_EQ(g_shown[0].t.id1, 0u);
  EXPECT_TRUE(g_shown[0].history);
  ASSERT_EQ(g_selected.size(), 1u);
  EXPECT_TRUE(same(g_selected[0], cat));
}

TEST_F(History, WithoutAHistoryNothingIsRecordedOrShown) {
  wmHistoryFree();
  EXPECT_EQ(wmHistoryVisit(catalog(0, 1)), stNotFound);
  EXPECT_EQ(wmHistoryShow(), stNotFound);
  // Forward tests its bounds first, 0 + 1 >= 0, and so reports that there is nowhere to go, not
  // that the history is absent.
  EXPECT_EQ(wmHistoryForward(), stFail);
  EXPECT_TRUE(g_shown.empty());
  int64_t position = 1, count = 1;
  wmHistoryState(&position, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(wmHistoryCurrent().kind, 0);
}

}  // namespace

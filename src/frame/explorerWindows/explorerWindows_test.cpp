/*
 * Checks how the explorer windows open, size, close and follow their token, with fakeViews in
 * place of the window manager's lists and trees. The fixture installs the fake hooks and the fake
 * post function before a test and restores the defaults after it, so a window must be gone before
 * the test body ends or its closing steps would miss the fakes. The tests then compare what the
 * fakes recorded with the window record and with the window itself.
 */
#include "frame/explorerWindows/explorerWindows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "frame/explorerWindows/explorerWindow.h"
#include "qtAnswers.h"
#include "uiservices/progress.h"

namespace {

// Views that stand for the window manager's lists and trees: a child widget
// per view id, what was moved and what ended.
struct fakeViews {
  // Raised before use, so the first id is 2231971. It is not reset between tests, so entries left
  // in made by an earlier test cannot match a new id.
  static inline uint32_t next = 2231970;
  // A QPointer turns null when its widget dies, also when the window deletes it as a child;
  // destroy then deletes null, which does nothing.
  static inline std::map<uint32_t, QPointer<QWidget>> made;
  static inline std::vector<uint32_t> ended;
  static inline std::vector<int64_t> posted;  // values of app event 32797

  static uint32_t make(QWidget* window, const QRect& rect, bool tree, bool) {
    auto* v = new QWidget(window);
    v->setObjectName(tree ? "tree" : "list");
    v->setGeometry(rect);
    made[++next] = v;
    return next;
  }
  static void move(uint32_t id, const QRect& rect) {
    if (made.count(id) && made[id]) made[id]->setGeometry(rect);
  }
  static void destroy(uint32_t id) {
    ended.push_back(id);
    if (made.count(id)) delete made[id].data();
  }
  static uint16_t post(uint32_t event, void*, int64_t value) {
    if (event == appEventWindowClosed) posted.push_back(value);
    return 1;
  }
};

class Explorers : public ::testing::Test {
 protected:
  void SetUp() override {
    dspExplorerHooks h{};
    h.makeView = fakeViews::make;
    h.moveView = fakeViews::move;
    h.destroyView = fakeViews::destroy;
    setDspExplorerHooks(&h);
    shellUpcalls s{};
    s.postMessage = fakeViews::post;
    setShellUpcalls(&s);
    fakeViews::ended.clear();
    fakeViews::posted.clear();
  }
  void TearDown() override {
    setDspExplorerHooks(nullptr);
    setShellUpcalls(nullptr);
  }
  // The subscript adds a null entry for an unknown id, so the answer is null both for no view and
  // for one already deleted.
  static QWidget* viewOf(uint32_t id) { return fakeViews::made[id].data(); }
};

TEST_F(Explorers, AnEmptyRectangleOpensAtTheDefaultAndSizingStopsAtTheMinimum) {
  QRect rect;  // all zero
  QWidget* window = nullptr;
  uint32_t list = 0;
  const uint32_t record = dspOpenListExplorer(&rect, &window, &list);
  ASSERT_NE(record, 0u);
  ASSERT_NE(window, nullptr);
  QPointer<QWidget> w = window;
  EXPECT_EQ(rect, QRect(100, 100, 500, 400)) << "written back";
  EXPECT_EQ(w->geometry(), rect);
  EXPECT_EQ(w->objectName(), "HolmvaneTokenExplorer");
  EXPECT_EQ(w->windowTitle(), "HolmvaneTokenExplorer");
  EXPECT_TRUE(w->windowFlags() & Qt::Tool);
  EXPECT_TRUE(w->isVisible());
  ASSERT_NE(viewOf(list), nullptr);
  // Inset by 8 on each side: 500 - 16 = 484 wide and 400 - 16 = 384 high.
  EXPECT_EQ(viewOf(list)->geometry(), QRect(8, 8, 484, 384));
  // Sizing stops at 300 x 200, the view following inside.
  w->resize(120, 90);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->size(), QSize(300, 200));
  EXPECT_EQ(viewOf(list)->geometry(), QRect(8, 8, 284, 184));
  // A usable rectangle is kept; a tree explorer has its own title.
  QRect given(200, 150, 640, 480);
  uint32_t tree = 0;
  QWidget* second = nullptr;
  dspOpenTreeExplorer(&given, &second, &tree, false);
  EXPECT_EQ(given, QRect(200, 150, 640, 480));
  EXPECT_EQ(second->geometry().size(), QSize(640, 480));
  EXPECT_EQ(second->windowTitle(), "HolmvaneTokenTreeExplorer");
  EXPECT_EQ(viewOf(tree)->objectName(), "tree");
  delete w.data();
  delete second;
}

// Whichever comes first, the close or the destruction, ends the view,
// removes the record and tells the window manager once.
TEST_F(Explorers, ClosingPostsTheViewIdOnceAndASecondDestructionDoesNothing) {
  QRect rect;
  QWidget* window = nullptr;
  uint32_t list = 0;
  const uint32_t record = dspOpenListExplorer(&rect, &window, &list);
  QPointer<QWidget> w = window;
  ASSERT_NE(dspWndRecFind(record), nullptr);
  w->close();
  // The closing steps run inside close(), before the widget itself is deleted, so they can be
  // checked at once.
  EXPECT_EQ(fakeViews::posted, std::vector<int64_t>{int64_t(list)});
  EXPECT_EQ(fakeViews::ended, std::vector<uint32_t>{list});
  EXPECT_EQ(dspWndRecFind(record), nullptr);
  // A deferred delete normally waits for the event loop; this call carries it out now, so that the
  // destructor's part can be seen.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull()) << "it goes with its close";
  // Still one entry: the destruction did not repeat the closing steps.
  EXPECT_EQ(fakeViews::posted.size(), 1u);
  EXPECT_EQ(fakeViews::ended.size(), 1u);
  EXPECT_EQ(dspExplorerSetToken(record, tokenSpecial(tokenSpecialAlbums)), stNotFound);

  // Destroyed without a close (at shutdown): the same steps, once.
  uint32_t tree = 0;
  // rect now holds the default rectangle that the first opening wrote back, so this one opens with
  // a usable rectangle.
  const uint32_t second = dspOpenTreeExplorer(&rect, &window, &tree, true);
  delete window;
  EXPECT_EQ(fakeViews::posted, (std::vector<int64_t>{int64_t(list), int64_t(tree)}));
  EXPECT_EQ(dspWndRecFind(second), nullptr);
}

TEST_F(Explorers, ASecondTokenReplacesTitleAndIcon) {
  QRect rect;
  QWidget* window = nullptr;
  const uint32_t record = dspOpenListExplorer(&rect, &window, nullptr);
  QPointer<QWidget> w = window;
  dbTestStorage storage;
  const uint32_t folder = dbTestFolder(0, "Trips");
  const Token albums = dbCatToken(dbTestAdd(dbTestHeader(), {{1, "Holidays"}})), smart = tokenCatFolder(folder);
  ASSERT_EQ(dspExplorerSetToken(record, albums), stOk);
  const QString first = w->windowTitle();
  // Only the end is compared, so a prefix in the display text does not matter.
  EXPECT_TRUE(first.endsWith("Holidays")) << first.toStdString();
  // The cache key identifies a pixmap's content, which lets two icons be compared without looking
  // at pixels.
  const qint64 firstIcon = w->windowIcon().pixmap(32).cacheKey();
  EXPECT_NE(first, "HolmvaneTokenExplorer");
  EXPECT_FALSE(w->windowIcon().isNull());
  EXPECT_EQ(tokenCompare(dspExplorerToken(record), albums), 0);
  ASSERT_EQ(dspExplorerSetToken(record, smart), stOk);
  EXPECT_TRUE(w->windowTitle().endsWith("Trips")) << w->windowTitle().toStdString();
  EXPECT_NE(w->windowIcon().pixmap(32).cacheKey(), firstIcon);
  EXPECT_EQ(tokenCompare(dspExplorerToken(record), smart), 0);
  delete w.data();
}

}  // namespace

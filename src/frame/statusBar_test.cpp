/*
 * Tests the text and edge calculations on their own, then a real status bar inside a host widget.
 * The calculation tests pass fixed numbers and compare whole strings or edge lists, under a locale
 * guard where digit grouping matters. The bar tests share a fixture that sets the host's width and
 * the splitter option, from which the expected edges follow, and read the results back through
 * edges() and partText().
 */
#include "frame/statusBar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "core/stringEngine.h"
#include "dbCatalogs.h"
#include "localeGuard.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "testEnv.h"

namespace {

// Widens byte by byte, which is right for ASCII texts such as the expected ones here.
std::u16string u(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST(StatusParts, EdgesOfTheMainBarAndOfEqualParts) {
  const auto main = statusPartEdges(1100, 300);
  // The 800 pixels right of the splitter are split into four steps of 200; the last edge is -1 and
  // so runs to the border.
  EXPECT_EQ(std::vector<int>(main.begin(), main.end()), (std::vector<int>{300, 500, 700, 900, -1}));
  // The products come before the division: 2 * 301 / 4 = 150, not 2 * 75.
  const auto odd = statusPartEdges(601, 300);
  EXPECT_EQ(std::vector<int>(odd.begin(), odd.end()), (std::vector<int>{300, 375, 450, 525, -1}));
  EXPECT_EQ(statusEqualEdges(1000, 4), (std::vector<int>{250, 500, 750, 1000}));
  // 1000 / 3 is cut to 333 and then multiplied, so the last edge is 999 and one pixel is left over
  // at the right.
  EXPECT_EQ(statusEqualEdges(1000, 3), (std::vector<int>{333, 666, 999}));
  // Zero parts and more than 12 both give an empty list.
  EXPECT_TRUE(statusEqualEdges(1000, 0).empty());
  EXPECT_TRUE(statusEqualEdges(1000, 13).empty());
  const std::vector<int> e{300, 500, 700, 900, -1};
  EXPECT_EQ(statusPartAt(e, 0), 0);
  // An edge belongs to the part on its right: x = 299 is still part 0, x = 300 is part 1. A last
  // edge of -1 catches whatever lies beyond, while a list without one answers -1 there.
  EXPECT_EQ(statusPartAt(e, 300), 1);
  EXPECT_EQ(statusPartAt(e, 5000), 4);
  EXPECT_EQ(statusPartAt(e, -1), -1);
  EXPECT_EQ(statusPartAt({250, 500}, 600), -1);
}

TEST(StatusParts, CountAndSelectionTexts) {
  localeGuard en("en_US.UTF-8");
  EXPECT_EQ(statusCountsText(2, 1), u("2 Catalogs, 1 Catalog Folder"));
  const struct {
    uint32_t selected;
    uint64_t bytes;
    uint32_t total;
    const char* text;
  } cases[] = {
      {1, statusNoBytes, statusNoCount, "1 Item"},
      {0, statusNoBytes, statusNoCount, "0 Items"},
      {3, 0, statusNoCount, "3 Items"},  // no size part for 0 bytes
      {3, 4718592, 1250, "3 of 1,250 Items, Size: 4.5 MB"},
      {1, 4718592, statusNoCount, "1 Item, Size: 4.5 MB"},
      {12345, statusNoBytes, 1234567, "12,345 of 1,234,567 Items"},
      {statusNoCount, 4718592, 1250, ""},
  };
  // 4718592 bytes are 4.5 * 1048576, hence "4.5 MB". The total appears just when it has a value,
  // and a selection without a value gives an empty text even though bytes and total are set.
  for (const auto& c : cases)
    EXPECT_EQ(statusSelectionText(c.selected, c.bytes, c.total), u(c.text)) << c.text;
  // Grouping follows the user's locale; only that number does.
  localeGuard de("de_DE.UTF-8");
  EXPECT_EQ(statusSelectionText(1250, statusNoBytes, statusNoCount), u("1.250 Items"));
}

TEST(StatusParts, MemoryTextWithAndWithoutTheDebugOption) {
  memStatus m{};
  // The sizes count in steps of 1024: 1288490189 is 1.2 * 2^30 rounded. The allocated bytes appear
  // in the debug form alone.
  m.workingSet = 1288490189;     // 1.2 GB
  m.allocatedBytes = 851863142;  // 812.4 MB
  m.availPhysical = 5690831667;  // 5.3 GB
  EXPECT_EQ(statusMemoryText(m, false), u("1.2 GB RAM used, 5.3 GB free (64bit)"));
  EXPECT_EQ(statusMemoryText(m, true), u("1.2 GB/812.4 MB RAM, 5.3 GB free (64bit)"));
  m.workingSet = 0;
  // A working set of 0 stands for figures that could not be read; dspShowRamStatus takes the empty
  // text as nothing to write.
  EXPECT_TRUE(statusMemoryText(m, false).empty());
}

class StatusBar : public ::testing::Test {
 protected:
  // The option outlives a test, and the next one changes it to 200, so it is set afresh here
  // together with the width.
  void SetUp() override {
    host_.resize(1100, 400);
    optSetInt(prfMainWndVBarPos, 300);
  }
  QWidget host_;
  dbTestStorage storage_;
};

TEST_F(StatusBar, CreationAndLayout) {
  // Starts with a pointer that is not null and must not be followed, so that the null seen
  // afterwards can come only from the call.
  dspStatusBar* bar = reinterpret_cast<dspStatusBar*>(1);
  EXPECT_EQ(dspCreateStatusBar(nullptr, 0, &bar), stFail);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(dspCreateStatusBar(&host_, 13, &bar), stFail);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(dspLayoutStatusBar(nullptr, &host_), stFail);

  ASSERT_EQ(dspCreateStatusBar(&host_, 0, &bar), stOk);
  EXPECT_EQ(bar->objectName(), "223");
  EXPECT_EQ(bar->property("controlId").toInt(), 223);
  EXPECT_TRUE(bar->isSizeGripEnabled());
  EXPECT_EQ(bar->parts(), 5);
  EXPECT_EQ(bar->edges(), (std::vector<int>{300, 500, 700, 900, -1}));
  // A new splitter position and width reach the parts on the next layout.
  optSetInt(prfMainWndVBarPos, 200);
  host_.resize(1000, 400);
  EXPECT_EQ(dspLayoutStatusBar(bar, &host_), stOk);
  // (1000 - 200) / 4 gives steps of 200 from the new splitter position.
  EXPECT_EQ(bar->edges(), (std::vector<int>{200, 400, 600, 800, -1}));
  // The owner's layout stands until the next dspLayoutStatusBar.
  bar->setEdges({100, 200, 300, 400, -1});
  bar->resize(900, bar->height());
  EXPECT_EQ(bar->edges(), (std::vector<int>{100, 200, 300, 400, -1}));

  QWidget find;
  find.resize(1000, 300);
  // Qt holds back resize events for hidden widgets, so the window and the bar are both shown
  // before the resize that should move the edges.
  find.show();
  dspStatusBar* four = nullptr;
  ASSERT_EQ(dspCreateStatusBar(&find, 4, &four), stOk);
  EXPECT_EQ(four->edges(), (std::vector<int>{250, 500, 750, 1000}));
  four->show();
  four->resize(800, four->height());
  EXPECT_EQ(four->edges(), (std::vector<int>{200, 400, 600, 800}));
  // A bar of four parts has no memory part.
  EXPECT_EQ(dspShowRamStatus(four), stFail);
}

TEST_F(StatusBar, CountsSelectionNoticeAndMemory) {
  localeGuard en("en_US.UTF-8");
  dbTestRootFolder(testenv::freshDir("root"));
  dbTestAdd(dbTestHeader());
  dbTestAdd(dbTestHeader());
  dspStatusBar* bar = nullptr;
  ASSERT_EQ(dspCreateStatusBar(&host_, 0, &bar), stOk);

  EXPECT_EQ(dspSetStatusCounts(bar, 3, 4718592, 1250), stOk);
  EXPECT_EQ(bar->partText(0), "2 Catalogs, 1 Catalog Folder");
  EXPECT_EQ(bar->partText(1), "3 of 1,250 Items, Size: 4.5 MB");
  EXPECT_EQ(bar->findChild<QWidget*>("part1")->toolTip(), bar->partText(1));
  // The figures depend on the machine running the test, so just the fixed words around them are
  // compared.
  EXPECT_TRUE(bar->partText(4).endsWith(" free (64bit)")) << bar->partText(4).toStdString();
  EXPECT_TRUE(bar->partText(4).contains(" RAM used, "));

  // No value in all three: part 1 stays, parts 0 and 4 are written again.
  bar->setPartText(0, QString());
  bar->setPartText(4, QString());
  // Both parts were blanked first, so a text in them now proves a new write. Part 1 was not
  // blanked and must still hold the earlier selection.
  EXPECT_EQ(dspSetStatusCounts(bar, statusNoCount, statusNoBytes, statusNoCount), stOk);
  EXPECT_EQ(bar->partText(1), "3 of 1,250 Items, Size: 4.5 MB");
  EXPECT_EQ(bar->partText(0), "2 Catalogs, 1 Catalog Folder");
  EXPECT_FALSE(bar->partText(4).isEmpty());
  // Here 0 is a real count and gives "0 Items", unlike statusNoCount, which leaves the part alone.
  EXPECT_EQ(dspSetStatusCounts(bar, 0, 0, statusNoCount), stOk);
  EXPECT_EQ(bar->partText(1), "0 Items");

  optSetBool(prfShowDebugMenu, 1);
  EXPECT_EQ(dspShowRamStatus(bar), stOk);
  EXPECT_TRUE(bar->partText(4).contains("/")) << bar->partText(4).toStdString();
  EXPECT_FALSE(bar->partText(4).contains("used"));
  // Set back because the options are shared with the tests that follow.
  optSetBool(prfShowDebugMenu, 0);

  // Part 2: a marked text is freed, an empty one clears the part; no bar: -1.
  EXPECT_EQ(dspSetStatusPart2(bar, 3, strFromView(u"Saving catalog...", true), false), stOk);
  EXPECT_EQ(bar->partText(2), "Saving catalog...");
  EXPECT_EQ(dspSetStatusPart2(bar, 3, strFromView(u"", true), false), stOk);
  EXPECT_EQ(bar->partText(2), "");
  strBlock kept = strFromView(u"kept");
  // Unmarked and with freeFlag false, the block remains the caller's even when the call fails, so
  // it can still be read. The next call with freeFlag true gives it up, and kept must not be used
  // after that.
  EXPECT_EQ(dspSetStatusPart2(nullptr, 3, kept, false), stFail);
  EXPECT_EQ(strView(kept), u"kept");
  EXPECT_EQ(dspSetStatusPart2(nullptr, 3, kept, true), stFail);  // freed: no leak
  EXPECT_EQ(dspSetStatusCounts(nullptr, 1, 1, 1), stFail);
  EXPECT_EQ(dspShowRamStatus(nullptr), stFail);
}

TEST_F(StatusBar, ADoubleClickGoesToTheOwnerWithTheShiftState) {
  dspStatusBar* bar = nullptr;
  ASSERT_EQ(dspCreateStatusBar(&host_, 0, &bar), stOk);
  // Gives the bar the host's width, so that the x values clicked below lie inside it.
  bar->resize(1100, bar->height());
  std::vector<std::pair<int, bool>> got;
  bar->onPartDoubleClick([&](int part, bool shift) { got.emplace_back(part, shift); });
  auto click = [&](int x, Qt::KeyboardModifiers m) {
    const QPointF at(x, 5);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, m);
    // sendEvent delivers at once, so the callback has already filled got when click returns.
    QCoreApplication::sendEvent(bar, &e);
  };
  click(550, Qt::NoModifier);
  click(1000, Qt::ShiftModifier);
  click(10, Qt::NoModifier);
  // With the edges 300, 500, 700, 900, -1, x = 550 falls between 500 and 700 into part 2, x = 1000
  // lies past 900 in part 4, and x = 10 is in part 0.
  EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{{2, false}, {4, true}, {0, false}}));
}

}  // namespace

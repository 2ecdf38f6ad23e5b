/*
 * Tests the display services through what they leave behind: the texts a recording opener
 * received, the list of requested sounds, the fonts set on a label and Qt's override cursor. The
 * link tests run on a small catalog of six items, built anew for each test, whose names, flags and
 * targets cover the ways dspOpenLinkItem can go. The sound list is shared by the whole program, so
 * a test that compares it clears it first.
 */
#include "uiservices/display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "qtAnswers.h"
#include "recordingOpener.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"

namespace {

// Only the id and the flags differ between the test items; names and link targets are added as
// separate item data in SetUp.
itemInfo item(uint32_t id, uint32_t flags) { return itemInfo{id, 0, 10, flags, 0, 0, 0, 0}; }

// A volume catalog found at its preferred path (a folder of the test) with
// saved web links and plain files.
class LinkItems : public ::testing::Test {
 protected:
  // Only z.webloc is written to the folder, because item 3 is the one that is opened as a file;
  // the other items are decided by their stored names and targets.
  void SetUp() override {
    disk_ = testenv::freshDir("disk");
    testenv::writeFile(disk_ + "/z.webloc", "x");
    optSetBool(prfUseVolumeIDs, 0);
    optSetBool(prfIsOffline, 0);
    drveRegisterHooks();
    CatHeader h = dbTestHeader(40);
    dbTestAdd(h, {{ceName, "Links"}, {cePreferredPath, disk_}});
    // Items 1 and 2 are links with a web target, one for each name ending. Item 3 is a link
    // without the target's flag, item 4 no link at all. Items 5 and 6 have the flag but a target
    // that must be refused, and the ending of "j.URL" also tests that letter case does not matter.
    dbTestLoadItems(40,
                    {item(1, itemFlagDocText), item(2, itemFlagDocText), item(3, 0), item(4, 0),
                     item(5, itemFlagDocText), item(6, itemFlagDocText)},
                    {{1, ieName, "x.webloc"}, {1, ieDocText, "https://example.org/"}, {2, ieName, "y.url"},
                     {2, ieDocText, "https://example.org/"}, {3, ieName, "z.webloc"}, {4, ieName, "notes.txt"},
                     {5, ieName, "p.url"}, {5, ieDocText, "file:///etc/passwd"}, {6, ieName, "j.URL"},
                     {6, ieDocText, "javascript:alert(1)"}});
  }
  void TearDown() override { optReleaseRecord(); }
  std::string disk_;
  dbTestStorage storage_;
};

TEST_F(LinkItems, WebLinksOpenTheirTargetAndOtherItemsFallBack) {
  recordingOpener opener;
  dspClearBeeps();
  EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 1)), stOk);
  // Each open adds two lines to the record, a "1" and the text, so the number asked for is twice
  // the number of opens so far.
  EXPECT_EQ(opener.opened(2), "1\nhttps://example.org/\n");
  EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 2)), stOk);
  EXPECT_EQ(opener.opened(4), "1\nhttps://example.org/\n1\nhttps://example.org/\n");
  // Without the target's flag the item's file opens, by its access path.
  EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 3)), stOk);
  EXPECT_EQ(opener.opened(6), "1\nhttps://example.org/\n1\nhttps://example.org/\n1\n" + disk_ + "/z.webloc\n");
  // Not a link, or not an item: the caller opens it.
  EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 4)), stFail);
  EXPECT_EQ(dspOpenLinkItem(dbCatToken(40)), stFail);
  // Targets that are not web or mail addresses are refused with the failure sound.
  {
    logCapture log;
    EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 5)), stOk);
    EXPECT_EQ(dspOpenLinkItem(tokenItem(40, 6)), stOk);
    EXPECT_EQ(log.count("link target refused"), 2u);
  }
  EXPECT_EQ(dspBeepsRequested(), (std::vector<uint32_t>{dspSystemSoundAsterisk, dspSystemSoundAsterisk}));
  // Three opens leave six lines. Asking for eight and getting no more than for six shows that
  // neither refused target reached the opener.
  EXPECT_EQ(opener.opened(8, 300).size(), opener.opened(6).size());
}

TEST(DisplayServices, ShellOpenHandsTheWholeText) {
  recordingOpener opener;
  // "/media/" has 7 characters, so the whole path is 3000 long and a shortened one would show.
  const std::string longPath = "/media/" + std::string(3000 - 7, 'p');
  strBlock path = strFromFileName(longPath);
  dspShellOpen(path);
  // This string has no temporary mark, so dspShellOpen leaves it to the test to free.
  memFreeDA(&path);
  EXPECT_EQ(opener.opened(2), "1\n" + longPath + "\n");
  strBlock temp = strFromView(u"https://example.org/a b", true);
  dspShellOpen(temp);  // freed here
  EXPECT_EQ(opener.opened(4), "1\n" + longPath + "\n1\nhttps://example.org/a b\n");
}

TEST(DisplayServices, WebTargets) {
  const struct {
    std::u16string_view target;
    bool opens;
  } rows[] = {
      {u"https://example.org/", true}, {u"HTTP://example.org", true}, {u"ftp://host/f", true},
      {u"mailto:a@b.c", true},         {u"file:///etc/passwd", false}, {u"javascript:alert(1)", false},
      {u"smb://server/share", false},  {u"http:", false},             {u"https://a\nb", false},
      {u"", false},                    {u"example.org", false},
  };
  for (const auto& r : rows) EXPECT_EQ(dspIsWebTarget(r.target), r.opens) << strViewToUtf8(r.target);
}

TEST(DisplayServices, BeepsByKind) {
  dspClearBeeps();
  dspBeep(1);
  dspBeep(0);
  // 7 is no named kind; it must fall to the default beep like 0.
  dspBeep(7);
  EXPECT_EQ(dspBeepsRequested(),
            (std::vector<uint32_t>{dspSystemSoundAsterisk, dspSystemSoundDefault, dspSystemSoundDefault}));
}

TEST(DisplayServices, ControlFonts) {
  QLabel label;
  QFont italic = label.font();
  italic.setItalic(true);
  italic.setPointSize(17);
  label.setFont(italic);
  // A given font is only set.
  QFont given("Serif", 9);
  // The height of -30 and the bold flag must have no effect when a font is given.
  EXPECT_EQ(dspSetCtlFont(&label, &given, QString(), -30, true), given);
  EXPECT_EQ(label.font(), given);
  // Without one: from the control's, upright, |height| pixels, bold or normal.
  label.setFont(italic);
  // The face name must be ignored: the family checked below is still that of the label's own font,
  // and 14 pixels replace its 17 points.
  const QFont bold = dspSetCtlFont(&label, nullptr, QStringLiteral("Tahoma"), -14, true);
  EXPECT_FALSE(bold.italic());
  EXPECT_EQ(bold.pixelSize(), 14);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_EQ(bold.family(), italic.family());
  EXPECT_EQ(label.font(), bold);
  const QFont normal = dspSetCtlFont(&label, nullptr, QString(), 12, false);
  EXPECT_EQ(normal.pixelSize(), 12);
  EXPECT_EQ(normal.weight(), QFont::Normal);
}

TEST(DisplayServices, CursorsStayBalancedFromAnyThread) {
  appEventsInstall();
  appSendRestart();
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  dspSetWaitCursor();
  dspSetWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  dspSetArrowCursor();
  // One call is enough after two waits, because the second wait did not push another cursor; the
  // further arrow call below must find nothing to take off.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  dspSetArrowCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A worker's calls run on the UI thread.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    dspSetWaitCursor();
    dspSetWaitCursor();
    dspSetArrowCursor();
    dspSetWaitCursor();
    done = true;
  });
  // The UI thread has to go on handling events here, since the worker's cursor calls run on it;
  // joining at once would block the thread they need.
  ASSERT_TRUE(testui::pumpUntil([&] { return done.load(); }));
  worker.join();
  // Wait, wait, arrow, wait leaves one override on the stack, which the single arrow call below
  // removes.
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  dspSetArrowCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

// The info bar on Qt's offscreen platform, driven by object name: its bands
// and buttons, the fill by token kind, the title's ampersands and the
// filtered mark, and the find editor's check.
#include "frame/infoBar/infoBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "dbCatalogs.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/imageListSet.h"
#include "logCapture.h"
#include "qtAnswers.h"
#include "prefs/options.h"
#include "testEnv.h"
#include "uiservices/actions_test.h"
#include "uiservices/menus.h"

namespace {

// Each TEST_F gets a new bar inside a host of its own. bar_ belongs to the host, and the host is
// declared after the storage, so the widgets go first when the fixture is destroyed.
class InfoBar : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<QWidget>();
    host_->resize(600, 60);
    bar_ = dspCreateInfoBar(host_.get(), QRect(0, 0, 600, 26));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use bar_ without
    // a check.
    ASSERT_NE(bar_, nullptr);
    host_->show();
  }
  // The hooks are global to the program, so a test's change to them would otherwise reach the next
  // test.
  void TearDown() override { setDspInfoBarHooks(nullptr); }
  QWidget* band(const char* name) const { return bar_->findChild<QWidget*>(QString::fromLatin1(name)); }
  QToolButton* button(const char* command) const { return bar_->findChild<QToolButton*>(QString::fromLatin1(command)); }
  // isVisibleTo(bar_) tells whether the band would show if the bar did, so the result doesn't
  // depend on the host being on the screen.
  bool shown(const char* name) const { return band(name) && band(name)->isVisibleTo(bar_); }

  dbTestStorage storage_;
  std::unique_ptr<QWidget> host_;
  QWidget* bar_ = nullptr;
};

TEST_F(InfoBar, BandsAndButtonsAsMade) {
  EXPECT_EQ(bar_->objectName(), QStringLiteral("hlvInfoBar"));
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_EQ(dspInfoBarBandIndex(bar_, dspInfoBandTitle), 0);
  EXPECT_EQ(dspInfoBarBandIndex(bar_, dspInfoBandSmartFolder), 1);
  EXPECT_EQ(dspInfoBarBandIndex(bar_, dspInfoBandDuplicates), 2);
  EXPECT_EQ(dspInfoBarBandIndex(bar_, 0x246314), -1);
  EXPECT_EQ(dspInfoBarBandIndex(nullptr, dspInfoBandTitle), -1);
  EXPECT_EQ(band("infoBarTitle")->property("band").toUInt(), dspInfoBandTitle);
  EXPECT_EQ(dspInfoBarTitleBandText(bar_), QStringLiteral("infoBar"));
  EXPECT_EQ(dspInfoBarImage(bar_), 13);
  EXPECT_EQ(dspInfoBarBitmap(bar_), 182);
  // The smart-folder tools in their order, with their tooltips and the info
  // bar's icons; the find editor's button is a check.
  const struct {
    const char* command;
    const char* tip;
    bool check;
  } buttons[] = {{"40063", "Smart Folder Tools", false},
                 {"40065", "Show Find Editor", true},
                 {"40069", "Popout Find Window", false},
                 {"40064", "Stop Find", false}};
  auto* smart = bar_->findChild<QToolBar*>(QStringLiteral("infoBarSmartFolder"));
  ASSERT_NE(smart, nullptr);
  // Starts at -1 so that a first button at 0 passes; each further x must exceed the one before,
  // which checks the order from left to right.
  int x = -1;
  for (const auto& b : buttons) {
    QToolButton* w = button(b.command);
    ASSERT_NE(w, nullptr) << b.command;
    EXPECT_EQ(w->parent(), smart) << b.command;
    EXPECT_EQ(w->toolTip(), QString::fromLatin1(b.tip)) << b.command;
    EXPECT_EQ(w->isCheckable(), b.check) << b.command;
    EXPECT_FALSE(w->icon().isNull()) << b.command;
    EXPECT_GT(w->x(), x) << b.command;
    x = w->x();
  }
  auto* dup = bar_->findChild<QToolBar*>(QStringLiteral("infoBarDuplicates"));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(button("41163")->parent(), dup);
  EXPECT_EQ(button("41165")->parent(), dup);
  // A button runs its command through the shell's handler.
  static uint32_t ran = 0;
  // The variable written here is static, so the lambda can reach it without a capture.
  const actScopedCommands stop({40064}, [](uint32_t command, const actTarget&) -> uint8_t {
    ran = command;
    return 1;
  });
  button("40064")->click();
  EXPECT_EQ(ran, 40064u);
}

TEST_F(InfoBar, NoParentNoBar) {
  logCapture log;
  EXPECT_EQ(dspCreateInfoBar(nullptr, QRect(0, 0, 100, 20)), nullptr);
  EXPECT_EQ(log.count("223"), 1u);
}

// Which picture, title image and toolbar each kind of token gets; a smart
// folder's tools go again when an album follows.
TEST_F(InfoBar, FillByKind) {
  // All rows run on the same bar, so their order is part of the test: the duplicates row must take
  // away the smart-folder tools, the album after it the duplicate tools, and the last two must
  // bring back picture 180 and image 13 in place of the album's 182 and 26.
  const struct {
    uint16_t kind;
    uint16_t picture;
    int32_t image;
    bool smart, duplicates;
  } cases[] = {
      {tokenKindAlbumGroup, 182, 24, false, false}, {tokenKindAlbum, 182, 26, false, false},
      {tokenKindSmartGroup, 181, 24, false, false}, {tokenKindSmartFolder, 181, 25, true, false},
      {tokenKindDupPane, 196, 25, false, true},     {tokenKindAlbum, 182, 26, false, false},
      {tokenKindKeyword, 180, 13, false, false},    {0, 180, 13, false, false},
  };
  for (const auto& c : cases) {
    const Token t{c.kind, 1, 2, tokenNoId, 0};
    ASSERT_EQ(dspFillInfoBar(bar_, t), stOk) << c.kind;
    EXPECT_EQ(dspInfoBarBitmap(bar_), c.picture) << c.kind;
    EXPECT_EQ(dspInfoBarImage(bar_), c.image) << c.kind;
    EXPECT_EQ(shown("infoBarSmartFolderBand"), c.smart) << c.kind;
    EXPECT_EQ(shown("infoBarDuplicatesBand"), c.duplicates) << c.kind;
    EXPECT_TRUE(shown("infoBarTitle")) << c.kind;
  }
}

TEST_F(InfoBar, TitleOfACatalogWithItsIconAndAnAmpersand) {
  const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, "Tom & Jerry"}});
  const Token t{tokenKindCatalog, 0, cat, tokenNoId, 0};
  ASSERT_EQ(dspFillInfoBar(bar_, t), stOk);
  EXPECT_EQ(dspInfoBarBitmap(bar_), 180);
  // Worked out by the icon lookup itself, with the null set that dspFillInfoBar also passes, so no
  // image number is fixed here.
  EXPECT_EQ(dspInfoBarImage(bar_), dspTokenIconIndex(t, nullptr, false, false));
  // Doubled in the band, so that it shows as itself and underlines nothing.
  EXPECT_EQ(dspInfoBarTitleBandText(bar_), QStringLiteral("Catalog : Tom && Jerry"));
  EXPECT_EQ(dspInfoBarShownTitle(bar_), QStringLiteral("Catalog : Tom & Jerry"));
  EXPECT_FALSE(shown("infoBarSmartFolderBand"));
}

// Needs no fixture, as dspInfoBarBandText works on the string alone. The cases are a single
// ampersand, a pair, an odd run, a leading one and none.
TEST(InfoBarText, AmpersandsAndLength) {
  const struct {
    const char* title;
    const char* band;
  } cases[] = {
      {"a & b", "a && b"}, {"a && b", "a && b"}, {"&&&", "&&&&"}, {"&x", "&&x"}, {"plain", "plain"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dspInfoBarBandText(QString::fromLatin1(c.title)), QString::fromLatin1(c.band)) << c.title;
  EXPECT_EQ(dspInfoBarBandText(QString(300, u'x')).size(), 255);
}

TEST_F(InfoBar, FilteredWhileTheFilterHidesItemsOfTheToken) {
  ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  // Comes after the change of XDG_CONFIG_HOME, so that options held from before are let go ahead
  // of making the filter.
  optReleaseRecord();
  const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, "Holidays"}});
  const Token t{tokenKindCatalog, 0, cat, tokenNoId, 0};
  QWidget filterHost;
  QWidget* panel = dspFilterCreate(QRect(0, 0, 600, 30), &filterHost);
  ASSERT_NE(panel, nullptr);
  auto* sw = panel->findChild<QCheckBox*>(QStringLiteral("1400"));
  auto* text = panel->findChild<QLineEdit*>(QStringLiteral("1"));
  ASSERT_TRUE(sw && text);
  text->setText(QStringLiteral("beach"));
  sw->setChecked(true);
  // The title is worked out during a fill, so each change of the filter or the hook below is
  // followed by another one.
  dspFillInfoBar(bar_, t);
  EXPECT_EQ(dspInfoBarShownTitle(bar_), QStringLiteral("Catalog : Holidays (filtered)"));
  // Not while the pane is hidden, nor with the switch off.
  dspInfoBarHooks h{};
  h.filterPaneShown = [] { return false; };
  // The struct is local, so the defaults go back in before it goes out of scope. The filter is
  // still on here, which leaves the hook as the one cause of the missing mark.
  setDspInfoBarHooks(&h);
  dspFillInfoBar(bar_, t);
  EXPECT_EQ(dspInfoBarShownTitle(bar_), QStringLiteral("Catalog : Holidays"));
  setDspInfoBarHooks(nullptr);
  // The hook is at its default again and the text is still "beach", so the switch alone must take
  // the mark away.
  sw->setChecked(false);
  dspFillInfoBar(bar_, t);
  EXPECT_EQ(dspInfoBarShownTitle(bar_), QStringLiteral("Catalog : Holidays"));
  // Deleting a child takes it off its parent, so filterHost doesn't delete the panel a second
  // time.
  delete panel;
  optReleaseRecord();
}

TEST_F(InfoBar, FindEditorCheck) {
  QToolButton* editor = button("40065");
  ASSERT_NE(editor, nullptr);
  // Disabled first, so that the check below shows the call enabling the button rather than finding
  // it enabled.
  editor->defaultAction()->setEnabled(false);
  EXPECT_EQ(dspSetInfoBarButton(bar_, 40065, true), stOk);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_TRUE(editor->isChecked());
  EXPECT_EQ(dspSetInfoBarButton(bar_, 40065, false), stOk);
  EXPECT_FALSE(editor->isChecked());
  // Without the bar: logged, nothing changed.
  logCapture log;
  // Checked beforehand, so that a refused call that still applied its false would be noticed.
  editor->defaultAction()->setChecked(true);
  EXPECT_EQ(dspSetInfoBarButton(nullptr, 40065, false), -1);
  // A real widget that isn't the bar: the cast in barOf gives null, the same as for a null
  // pointer.
  EXPECT_EQ(dspSetInfoBarButton(host_.get(), 40065, false), -1);
  EXPECT_TRUE(editor->isChecked());
  EXPECT_EQ(log.count("infoBar"), 2u);
}

TEST_F(InfoBar, WithoutABarEveryRoutineRefuses) {
  logCapture log;
  const strBlock none{};
  EXPECT_EQ(dspSetInfoBarTitle(nullptr, 0, none), -1);
  EXPECT_EQ(dspSetInfoBarImage(nullptr, 0, 1), -1);
  EXPECT_EQ(dspSetInfoBarBitmap(nullptr, 180), -1);
  // Returns at its first check, before the picture and image calls, and so logs once.
  EXPECT_EQ(dspFillInfoBar(nullptr, Token{}), -1);
  EXPECT_EQ(dspSetInfoBarBitmap(bar_, 999), 22002);
  EXPECT_EQ(dspInfoBarBitmap(bar_), 182);  // the picture before stays
  EXPECT_EQ(dspSetInfoBarImage(bar_, 0, 5000), stFail);
  EXPECT_EQ(dspInfoBarImage(bar_), 13);
  // Six entries: the four calls without a bar, picture 999 and image 5000.
  EXPECT_EQ(log.count("infoBar"), 6u);
}

// Two bars as the main window shows them: a catalog's title with its
// ampersand, and a smart folder with its tools, the find editor checked
// (ORVISTO_SCREENSHOTS=1 under an X server).
TEST_F(InfoBar, Screenshot) {
  const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, "Photos & Videos 2024"}});
  QWidget shot;
  auto* column = new QVBoxLayout(&shot);
  column->setContentsMargins(4, 4, 4, 4);
  QWidget* catalogBar = dspCreateInfoBar(&shot, QRect(0, 0, 480, 26));
  QWidget* smartBar = dspCreateInfoBar(&shot, QRect(0, 0, 480, 26));
  ASSERT_TRUE(catalogBar && smartBar);
  // Held at 26 pixels because the column layout sets the geometry anew and the height given at
  // creation would not last.
  for (QWidget* b : {catalogBar, smartBar}) {
    b->setFixedHeight(26);
    column->addWidget(b);
  }
  dspFillInfoBar(catalogBar, Token{tokenKindCatalog, 0, cat, tokenNoId, 0});
  dspFillInfoBar(smartBar, Token{tokenKindSmartFolder, 2, 7, tokenNoId, 0});
  dspSetInfoBarButton(smartBar, 40065, true);
  // 488 is a bar's 480 with a 4-pixel margin at each side; two bars of 26 and the margins take 60
  // of the 64.
  shot.resize(488, 64);
  shot.show();
  // Lets Qt handle the pending show, layout and paint events before the band is checked and the
  // picture taken.
  QApplication::processEvents();
  EXPECT_TRUE(smartBar->findChild<QWidget*>(QStringLiteral("infoBarSmartFolderBand"))->isVisible());
  testui::saveScreenshot(&shot, "infoBar-catalog-and-smart-folder");
}

}  // namespace

// The display filter panel through its widget on Qt's offscreen platform,
// driven by object name: its rows, the per-view memory, the announcements
// of its changes (app event 32900 to the main window) and the events it
// takes.
#include "frame/filter/dspFilterManager.h"
#include "uiservices/appSignals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/appEvents.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "frame/filter/dspFilterWidget.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

std::vector<uint32_t> g_events;
int g_dialogs = 0;
int g_infoBar = 0;

int64_t record(appEvent& e) {
  g_events.push_back(e.number());
  return 0;
}

class FilterPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    g_events.clear();
    g_dialogs = g_infoBar = 0;
    setAppEventHandler(record);
    dspFilterHooks h{};
    h.openCustomSelection = [] { ++g_dialogs; };
    h.refreshInfoBar = [] { ++g_infoBar; };
    setDspFilterHooks(&h);
  }
  void TearDown() override {
    delete host;
    EXPECT_EQ(dspFilterPanel(), nullptr);
    setAppEventHandler(nullptr);
    setDspFilterHooks(nullptr);
    optReleaseRecord();
  }
  // The panel in a host window, as the window manager makes it.
  void make() {
    host = new QWidget;
    host->resize(700, 60);
    panel = static_cast<dspFilterWidget*>(dspFilterCreate(QRect(-5, -5, 600, 30), host));
    host->show();
    ASSERT_NE(panel, nullptr);
    sw = panel->findChild<QCheckBox*>("1400");
    text = panel->findChild<QLineEdit*>("1");
    kind = panel->findChild<QComboBox*>("2");
    labels = panel->findChild<QComboBox*>("3");
    ratings = panel->findChild<QComboBox*>("4");
    clear = panel->findChild<QPushButton*>("1401");
    ASSERT_TRUE(sw && text && kind && labels && ratings && clear);
  }
  // A row chosen by the user: the combo's current row and its activation.
  void choose(QComboBox* c, int32_t value, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const int at = c->findData(qlonglong(value));
    ASSERT_GE(at, 0) << value;
    c->setFocus();
    // Keys select from the current row: reach the row with Down or Up.
    if (at == c->currentIndex()) {
      emit c->activated(at);
      return;
    }
    const Qt::Key key = at > c->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    const int steps = std::abs(at - c->currentIndex());
    for (int i = 0; i < steps; ++i) {
      if (i + 1 < steps) {
        const QSignalBlocker b(c);
        c->setCurrentIndex(key == Qt::Key_Down ? c->currentIndex() + 1 : c->currentIndex() - 1);
      } else {
        QTest::keyClick(c, key, mods);
      }
    }
    ASSERT_EQ(c->currentIndex(), at);
  }
  void clickSwitch() { QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(8, sw->height() / 2)); }
  size_t announced() const {
    size_t n = 0;
    for (uint32_t e : g_events) n += e == appEventDisplayFilterChanged;
    return n;
  }
  std::vector<int32_t> rowsOf(QComboBox* c) const {
    std::vector<int32_t> v;
    for (int i = 0; i < c->count(); ++i) v.push_back(int32_t(c->itemData(i).toLongLong()));
    return v;
  }
  dspFilterManager& m() { return panel->manager(); }

  QWidget* host = nullptr;
  dspFilterWidget* panel = nullptr;
  QCheckBox* sw = nullptr;
  QLineEdit* text = nullptr;
  QComboBox *kind = nullptr, *labels = nullptr, *ratings = nullptr;
  QPushButton* clear = nullptr;
};

TEST_F(FilterPanel, RowsAndTheirTexts) {
  make();
  EXPECT_EQ(panel->objectName(), "OrvistoDisplayFilterWindow");
  EXPECT_EQ(panel->windowTitle(), "Find Items...");
  EXPECT_GE(panel->x(), 2);
  EXPECT_GE(panel->y(), 2);
  const std::vector<int32_t> kinds = {0,     12370, 12371, 12372, 12373, 12374, 12377, -1,    12378, 12379,
                                      12380, -1,    12382, 12383, 12384, 12385, -1,    12386, 12387, 12388,
                                      12389, 12390, 12391, 12393, 12394, 12395, 12396, 12397, 12398, 12399,
                                      -1,    12404, 12407, -1,    12408};
  EXPECT_EQ(rowsOf(kind), kinds);
  EXPECT_EQ(kind->itemText(0), "Kind - All Items");
  EXPECT_EQ(kind->itemText(7), "-");
  EXPECT_EQ(kind->itemText(kind->count() - 1), "Kind - Custom Selection...");
  std::vector<int32_t> labelRows = {0, 1100, 1118, -1};
  for (int n = 1; n <= 15; ++n) labelRows.push_back(1100 + n);
  EXPECT_EQ(rowsOf(labels), labelRows);
  strBlock first = optGetLabelName(1);
  EXPECT_EQ(labels->itemText(4), qtText(first));
  memFreeDA(&first);
  EXPECT_EQ(rowsOf(ratings),
            (std::vector<int32_t>{0, 45330, 45339, -1, 45333, 45334, 45335, 45336, 45337, 45338, -1, 45341, 45342,
                                  45343, 45344}));
  EXPECT_EQ(ratings->itemText(4), QString::fromUtf16(u"\u2606\u2606\u2606\u2606\u2606"));
  EXPECT_EQ(ratings->itemText(6), QString::fromUtf16(u"\u2605\u2605\u2606\u2606\u2606"));
  EXPECT_EQ(ratings->itemText(12), QString::fromUtf16(u"> \u2605\u2605\u2606\u2606\u2606"));
  for (QComboBox* c : {kind, labels, ratings}) EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_FALSE(sw->isChecked());
  EXPECT_EQ(m().viewKey(), 0u);
  EXPECT_EQ(m().total(), 0u);
  delete host;
  // With the performance statistics or the debug menu, the hierarchical keywords.
  optSetBool(prfShowDebugMenu, 1);
  make();
  EXPECT_GE(kind->findData(12392), 0);
  EXPECT_EQ(kind->findData(12392), kind->findData(12391) + 1);
}

TEST_F(FilterPanel, AlwaysUseAtCreationAndForANewView) {
  dspCstFilterSet s = dspCstFilterDefault();
  s.alwaysUse = 1;
  dspCstFilterSave(s);
  make();
  EXPECT_EQ(m().criteria().kind, dspFltCustom);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_GE(g_infoBar, 1);
  EXPECT_EQ(announced(), 0u);
  // The first view: its total uncounted; the user turns it off, then a new
  // view takes the always-use selection and the switch again.
  const Token a = tokenCatFolder(0);
  m().location(a, 501);
  EXPECT_EQ(m().total(), dspFilterUncounted);
  clickSwitch();
  ASSERT_FALSE(sw->isChecked());
  choose(kind, 0);
  m().location(a, 502);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(m().criteria().kind, dspFltCustom);
}

TEST_F(FilterPanel, AViewSeenFirstInheritsAndEachViewKeepsItsOwn) {
  make();
  const Token folder = tokenCatFolder(0), album = tokenAlbum(1, 4);
  // View A: text, a kind, a label, the switch on, a counted pass.
  m().location(folder, 11);
  clickSwitch();
  QTest::keyClicks(text, "abc");
  choose(kind, dspFltVideos);
  choose(labels, 1103);
  DA list{};
  memInitDA(&list, sizeof(Token), 4, false);
  for (int i = 0; i < 3; ++i) memAppendDA(&list, &folder);
  dspFilterApply(&list, &folder);
  EXPECT_EQ(m().total(), 3u);
  memFreeDA(&list);
  // View B, seen first: the same settings, an uncounted total.
  m().location(album, 22);
  EXPECT_EQ(m().viewKey(), 22u);
  EXPECT_EQ(m().total(), dspFilterUncounted);
  EXPECT_EQ(text->text(), "abc");
  EXPECT_EQ(m().criteria().kind, dspFltVideos);
  EXPECT_TRUE(sw->isChecked());
  // B changed: another text, no kind, a rating, the switch off.
  text->clear();
  QTest::keyClicks(text, "zz");
  choose(kind, 0);
  choose(ratings, 45335);
  clickSwitch();
  // Back to A: everything as left.
  m().location(folder, 11);
  EXPECT_EQ(text->text(), "abc");
  EXPECT_EQ(m().criteria().kind, dspFltVideos);
  EXPECT_EQ(m().criteria().labels, 1103);
  EXPECT_EQ(m().criteria().ratings, 0);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(tokenCompare(m().locationToken(), folder), 0);
  EXPECT_EQ(m().total(), 3u);
  // And B again.
  m().location(folder, 22);
  EXPECT_EQ(text->text(), "zz");
  EXPECT_EQ(m().criteria().ratings, 45335);
  EXPECT_FALSE(sw->isChecked());
  ASSERT_EQ(m().memory().size(), 2u);
  EXPECT_EQ(m().memory()[0].viewKey, 11u);
  // The current view's location changing uncounts the total.
  m().location(folder, 11);
  m().location(tokenCatFolder(0), 0);
  EXPECT_EQ(m().total(), 3u);
  m().location(album, 0);
  EXPECT_EQ(m().total(), dspFilterUncounted);
}

TEST_F(FilterPanel, TheCustomSelectionRowWithShiftAndTheRefreshFlag) {
  make();
  clickSwitch();
  g_events.clear();
  choose(kind, dspFltCustom, Qt::ShiftModifier);
  EXPECT_EQ(g_dialogs, 0);
  // The default selection after "Kind - All Items": nothing new to show.
  EXPECT_EQ(announced(), 0u);
  // Back to no criterion: the panel was not active either, nothing to show.
  choose(kind, 0);
  EXPECT_EQ(announced(), 0u);
  choose(kind, dspFltCustom);
  EXPECT_EQ(g_dialogs, 1);
  // With the switch off and the refresh flag on, the row turns it on.
  choose(kind, 0);
  clickSwitch();
  ASSERT_FALSE(sw->isChecked());
  dspCstFilterSet s = dspCstFilterDefault();
  s.kinds[0] = dspFltVideos;
  s.kinds[1] = 0;
  m().setCustom(s);
  g_events.clear();
  choose(kind, dspFltCustom, Qt::ShiftModifier);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(announced(), 1u);
  // Without the refresh flag the switch stays off and nothing is announced.
  choose(kind, 0);
  clickSwitch();
  s.refresh = 0;
  m().setCustom(s);
  g_events.clear();
  choose(kind, dspFltCustom, Qt::ShiftModifier);
  EXPECT_FALSE(sw->isChecked());
  EXPECT_EQ(announced(), 0u);
}

TEST_F(FilterPanel, WhatAnnouncesAndWhatDoesNot) {
  make();
  m().location(Token{tokenKindCatalog, 0, 7, tokenNoId, 0}, 5);
  // The switch off: choices announce nothing.
  choose(kind, dspFltImages);
  EXPECT_EQ(announced(), 0u);
  clickSwitch();
  EXPECT_EQ(announced(), 1u);  // on, with a criterion
  // The row already selected: nothing.
  choose(kind, dspFltImages);
  EXPECT_EQ(announced(), 1u);
  choose(kind, dspFltVideos);
  EXPECT_EQ(announced(), 2u);
  // Back to no criterion: announced once (the activity changed), then not.
  choose(kind, 0);
  EXPECT_EQ(announced(), 3u);
  choose(labels, -1);
  EXPECT_EQ(announced(), 3u);
  // The clear button: only when the panel was active and the switch is on.
  clear->click();
  EXPECT_EQ(announced(), 3u);
  choose(ratings, 45339);
  EXPECT_EQ(announced(), 4u);
  clear->click();
  EXPECT_EQ(announced(), 5u);
  EXPECT_EQ(m().criteria().ratings, 0);
  choose(ratings, 45339);
  clickSwitch();  // off: the clear announces nothing
  g_events.clear();
  clear->click();
  EXPECT_EQ(announced(), 0u);
  // 32772 and 32903 clear without announcing.
  clickSwitch();
  QTest::keyClicks(text, "q");
  choose(kind, dspFltAudios);
  g_events.clear();
  dspFilterConnectEvents();
  appSignals& hub = appSignals::hub();
  for (void (appSignals::*clears)() : {&appSignals::databaseReloaded, &appSignals::filterClear}) {
    text->setText("q");
    emit(hub.*clears)();
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(m().criteria().kind, 0);
  }
  EXPECT_EQ(announced(), 0u);
  // A kind chosen again after the clear is a change.
  choose(kind, dspFltAudios);
  EXPECT_EQ(announced(), 1u);
  // 32901 and 32902 set the switch without announcing; a notice for a
  // view (not 0) is not the panel's.
  emit hub.filterNotice(0);
  EXPECT_FALSE(sw->isChecked());
  emit hub.filterSwitchOn();
  EXPECT_TRUE(sw->isChecked());
  emit hub.filterNotice(7);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(announced(), 1u);
}

TEST_F(FilterPanel, GroupsOfAlbumsAndSmartFoldersIgnoreKindAndRating) {
  make();
  clickSwitch();
  for (uint16_t k : {tokenKindAlbumGroup, tokenKindSmartGroup}) {
    const Token group{k, 3, tokenNoId, tokenNoId, 1};
    m().location(group, 70 + k);
    g_events.clear();
    choose(kind, dspFltImages);
    choose(ratings, 45339);
    EXPECT_EQ(announced(), 0u) << k;
    EXPECT_FALSE(dspFilterActive(nullptr));
    choose(labels, 1118);
    EXPECT_EQ(announced(), 1u);
    EXPECT_TRUE(dspFilterActive(nullptr));
    EXPECT_TRUE(dspFilterInEffect());
    clear->click();
  }
  // The rating makes no criterion in a catalog folder either.
  const Token folder = tokenCatFolder(0);
  choose(ratings, 45339);
  EXPECT_FALSE(dspFilterActive(&folder));
  const Token item = tokenItem(1, 2);
  EXPECT_TRUE(dspFilterActive(&item));
}

TEST_F(FilterPanel, TypingPastingAndKeysThatChangeNothing) {
  make();
  clickSwitch();
  g_events.clear();
  text->setFocus();
  QTest::keyClick(text, Qt::Key_A);
  EXPECT_EQ(announced(), 1u);
  // Arrows, Home and a modifier change nothing: nothing announced.
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_Shift, Qt::Key_Control}) QTest::keyClick(text, k);
  EXPECT_EQ(announced(), 1u);
  // A paste announces once.
  QApplication::clipboard()->setText("pasted");
  text->paste();
  EXPECT_EQ(announced(), 2u);
  EXPECT_EQ(text->text(), "pasteda");
  // Undo is a change too; Enter announces.
  text->undo();
  EXPECT_EQ(announced(), 3u);
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(announced(), 4u);
  // With the switch off nothing is announced.
  clickSwitch();
  g_events.clear();
  QTest::keyClick(text, Qt::Key_B);
  EXPECT_EQ(announced(), 0u);
}

TEST_F(FilterPanel, RefilledLabelsKeepTheChoice) {
  make();
  choose(labels, 1105);
  auto* list = optRecord();
  (void)list;
  dspFilterConnectEvents();
  emit appSignals::hub().labelsChanged();
  EXPECT_EQ(m().criteria().labels, 1105);
  EXPECT_EQ(labels->count(), 19);
  choose(labels, 1118);
  emit appSignals::hub().labelsChanged();
  EXPECT_EQ(m().criteria().labels, 1118);
}

TEST_F(FilterPanel, RemovedRowsLowerTheirViewsTotal) {
  make();
  const Token folder = tokenCatFolder(0);
  DA list{};
  memInitDA(&list, sizeof(Token), 4, false);
  memAppendDA(&list, &folder);
  clickSwitch();
  choose(kind, -1);
  m().location(folder, 1);
  dspFilterApply(&list, &folder);
  EXPECT_EQ(m().total(), 1u);
  m().location(folder, 2);  // view 1 stored with total 1
  EXPECT_EQ(m().total(), dspFilterUncounted);
  dspFilterRowRemoved(2);  // uncounted stays
  EXPECT_EQ(m().total(), dspFilterUncounted);
  dspFilterRowRemoved(1);
  dspFilterRowRemoved(1);  // never below 0
  dspFilterRowRemoved(99);  // no such view
  ASSERT_EQ(m().memory().size(), 1u);
  EXPECT_EQ(m().memory()[0].total, 0u);
  dspFilterApply(&list, &folder);
  EXPECT_EQ(m().total(), 1u);
  dspFilterRowRemoved(2);
  EXPECT_EQ(m().total(), 0u);
  dspFilterRowRemoved(2);
  EXPECT_EQ(m().total(), 0u);
  memFreeDA(&list);
  // The status bar's total: only while on and active for the container.
  EXPECT_EQ(dspFilterTotalFor(folder), dspFilterUncounted);  // separators only: not active
  choose(labels, 1118);
  EXPECT_EQ(dspFilterTotalFor(folder), 0u);
  clickSwitch();
  EXPECT_EQ(dspFilterTotalFor(folder), dspFilterUncounted);
  // Hiding the panel: off here and in every stored entry.
  clickSwitch();
  dspFilterSwitchOffEverywhere();
  EXPECT_FALSE(sw->isChecked());
  EXPECT_FALSE(m().memory()[0].switchOn);
  dspFilterRelease();
  EXPECT_TRUE(m().memory().empty());
}

TEST_F(FilterPanel, AltOnTheKindListChoosesTheCustomSelection) {
  make();
  dspCstFilterSet s = dspCstFilterDefault();
  s.kinds[0] = dspFltVideos;
  s.kinds[1] = 0;
  dspCstFilterSave(s);
  delete host;
  make();
  m().location(tokenCatFolder(0), 3);
  EXPECT_EQ(m().kindDropDownWithAlt(), 1);
  EXPECT_EQ(g_dialogs, 1);
  EXPECT_EQ(m().criteria().kind, dspFltCustom);
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(announced(), 0u);
  // The posted choice runs as the user's once the loop turns.
  QTest::qWait(20);
  EXPECT_EQ(announced(), 1u);
  EXPECT_EQ(m().lastKind(), dspFltCustom);
  // (the posted choice brought the dialog up again, as a choice of the row does)
  EXPECT_EQ(g_dialogs, 2);
  // Alt+Down opens the list with Alt held: the dialog again, the list closed.
  choose(kind, 0);
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(g_dialogs, 3);
  EXPECT_EQ(m().criteria().kind, dspFltCustom);
  EXPECT_FALSE(kind->view()->isVisible());
  // The panel's controls go off and on together.
  dspFilterEnable(false);
  for (QWidget* w : std::initializer_list<QWidget*>{sw, text, kind, labels, ratings, clear}) EXPECT_FALSE(w->isEnabled());
  dspFilterEnable(true);
  EXPECT_TRUE(kind->isEnabled());
}

}  // namespace

namespace {

// The panel above a list that its text narrowed, the Kind list open: the
// host and the open list composed into one picture (ORVISTO_SCREENSHOTS=1,
// under an X server).
TEST_F(FilterPanel, Screenshot) {
  make();
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  auto* list = new QListWidget(host);
  layout->addWidget(list);
  host->resize(640, 420);
  const char* names[] = {"beach.jpg", "harbour.jpg", "tone.mp3", "clip.mp4", "notes.txt", "sunset.JPG", "pack.zip"};
  clickSwitch();
  QTest::keyClicks(text, "jpg");
  const strSearchPattern pattern(m().criteria().text, true);
  for (const char* n : names)
    if (pattern.find(qtView(QString::fromUtf8(n))) >= 0) list->addItem(n);
  EXPECT_EQ(list->count(), 3);
  choose(kind, dspFltImages);
  kind->showPopup();
  QTest::qWait(100);
  QWidget* popup = kind->view()->window();
  ASSERT_TRUE(popup->isVisible());
  const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - host->mapToGlobal(QPoint(0, 0));
  QPixmap picture(QSize(std::max(host->width(), at.x() + popup->width()), std::max(host->height(), at.y() + popup->height())));
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    p.drawPixmap(0, 0, host->grab());
    p.drawPixmap(at, popup->grab());
  }
  kind->hidePopup();
  QLabel shot;
  shot.setPixmap(picture);
  shot.resize(picture.size());
  testui::saveScreenshot(&shot, "dspFilter-panel-kind-open");
}

}  // namespace

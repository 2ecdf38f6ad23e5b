// The custom selection dialog offscreen, opened from the display filter's
// Kind row 12408 and driven by object name.
#include "frame/customSelection/customSelection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <vector>

#include "core/appEvents.h"
#include "database/tokenEngine.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/filter/dspFilterWidget.h"
#include "hexBytes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/menus.h"

namespace {

// At file level because the handler record() is a plain function; SetUp() clears it for each test.
size_t g_announced = 0;

int64_t record(appEvent& e) {
  if (e.number() == appEventDisplayFilterChanged) ++g_announced;
  return 0;
}

// Each test gets a fresh configuration directory and a live filter panel, whose hook opens the
// dialog; the helpers then act on the controls as a user would.
class CustomSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    g_announced = 0;
    setAppEventHandler(record);
    dspFilterHooks h{};
    h.openCustomSelection = [] { dspCstFilterOpen(); };
    setDspFilterHooks(&h);
    host = new QWidget;
    host->resize(700, 60);
    panel = static_cast<dspFilterWidget*>(dspFilterCreate(QRect(0, 0, 600, 30), host));
    host->show();
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override {
    // The dialog's destructor may still store its place in the options, so it runs before
    // optReleaseRecord(). With no dialog open this deletes null, which does nothing.
    delete dspCstFilterDialog();
    // A dialog that was closed is no longer returned above and may still wait for deleteLater();
    // with no event loop running, its deletion is delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete host;
    setAppEventHandler(nullptr);
    setDspFilterHooks(nullptr);
    optReleaseRecord();
  }
  // The user chooses the Kind combo's last row, the custom selection.
  QWidget* openFromKindRow() {
    auto* kind = panel->findChild<QComboBox*>("2");
    const int at = kind->findData(qlonglong(dspFltCustom));
    // setCurrentIndex() does not emit activated, the signal of a user's choice, so it is sent by
    // hand.
    kind->setCurrentIndex(at);
    emit kind->activated(at);
    return dspCstFilterDialog();
  }
  QCheckBox* box(uint32_t id) const { return dspCstFilterDialog()->findChild<QCheckBox*>(QString::number(id)); }
  QComboBox* combo(uint32_t id) const { return dspCstFilterDialog()->findChild<QComboBox*>(QString::number(id)); }
  QPushButton* button(uint32_t id) const {
    return dspCstFilterDialog()->findChild<QPushButton*>(QString::number(id));
  }
  // Six pixels from the left hits the indicator of a check box, whose widget can be wider than the
  // part that reacts to clicks.
  static void click(QAbstractButton* b, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseClick(b, Qt::LeftButton, keys, QPoint(6, b->height() / 2));
  }
  // The user picks a row of a combo by its value.
  static void choose(QComboBox* c, int32_t value) {
    const int at = c->findData(value);
    ASSERT_GE(at, 0) << value;
    c->setCurrentIndex(at);
    emit c->activated(at);
  }
  std::vector<uint32_t> ticked() const {
    std::vector<uint32_t> v;
    for (uint32_t id = dspCstFirstKindBox; id <= dspCstOnlineBox; ++id)
      if (box(id)->isChecked()) v.push_back(id);
    return v;
  }
  // Chooses the command in the icon button's menu once it pops up.
  void chooseInIconMenu(uint32_t command) {
    // Started before the click, because iconMenu() blocks in exec() until the menu closes; the
    // timer fires inside that nested loop.
    QTimer::singleShot(50, [command] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (uiActionCommand(a) == command) menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    click(button(dspCstIconButton));
  }
  dspFilterManager& m() { return *dspFilterPanel(); }

  QWidget* host = nullptr;
  dspFilterWidget* panel = nullptr;
};

TEST_F(CustomSelection, OpensOnceFromTheKindRowAndShowAllTicksEveryKind) {
  QWidget* d = openFromKindRow();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->objectName(), "Dialog215");
  EXPECT_EQ(d->windowTitle(), "Custom Selection...");
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(dspFilterInEffect()) << "the refresh flag turns the switch on";
  // Opening again brings up the same one.
  EXPECT_EQ(dspCstFilterOpen(), stOk);
  EXPECT_EQ(dspCstFilterDialog(), d);
  int dialogs = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) dialogs += w->objectName() == "Dialog215";
  EXPECT_EQ(dialogs, 1);
  // Each combo starts with its title row, value 0; the data are the codes.
  EXPECT_EQ(combo(2240)->itemText(0), "EXIF - All Items");
  EXPECT_EQ(combo(2241)->itemText(0), "XMP/IPTC - All Items");
  EXPECT_EQ(combo(2249)->itemText(1), "Format Is Landscape");
  EXPECT_EQ(combo(2250)->itemData(2).toInt(), dspFltNoPreview);
  // The title row plus 17 resolution choices.
  EXPECT_EQ(combo(2251)->count(), 18);
  EXPECT_EQ(combo(2245)->findData(int(dspFltHasHierarchicalKeywords)), -1) << "only with option 83 or 89";
  EXPECT_TRUE(button(dspCstIconButton) && !button(dspCstIconButton)->icon().isNull());
  // QRect::right() is left + width - 1: with "Show All" at 300 and 22 high, the icon button starts
  // at 300 - 2 - 22 = 276 and ends at 297.
  EXPECT_EQ(button(dspCstIconButton)->geometry().right(), button(dspCstShowAll)->geometry().left() - 3);

  // Gives "Show All" something to undo: the online box, two combos and one kind.
  click(box(2210));
  choose(combo(2240), dspFltHasExif);
  choose(combo(2251), dspFltMegapixelsFirst + 1);
  click(box(2202));
  EXPECT_EQ(m().custom().attributes[0], dspFltHasExif);
  // The choices above were announced too; from here only "Show All" counts.
  g_announced = 0;
  click(button(dspCstShowAll));
  EXPECT_EQ(ticked(), (std::vector<uint32_t>{2200, 2201, 2202, 2203, 2204, 2205, 2206, 2207, 2208, 2209}));
  for (uint32_t id = dspCstFirstCombo; id <= dspCstLastCombo; ++id) EXPECT_EQ(combo(id)->currentIndex(), 0) << id;
  EXPECT_EQ(g_announced, 1u);
  EXPECT_TRUE(dspCstFilterIsDefault(m().custom()));
  testui::saveScreenshot(d, "customSelectionDialog");
}

TEST_F(CustomSelection, ShiftTicksAllAltKeepsOneAndACatalogFolderWaits) {
  openFromKindRow();
  // Box 2203 alone is packed into slot 0, and the 0 in slot 1 shows that nothing follows.
  click(box(2203), Qt::AltModifier);
  EXPECT_EQ(ticked(), std::vector<uint32_t>{2203});
  EXPECT_EQ(m().custom().kinds[0], dspFltAudios);
  EXPECT_EQ(m().custom().kinds[1], 0);
  // Ten, not eleven: Shift leaves the online box alone. dspFltOthers, box 2209, therefore lands in
  // slot 9, the last one used.
  click(box(2205), Qt::ShiftModifier);
  EXPECT_EQ(ticked().size(), 10u);
  EXPECT_EQ(m().custom().kinds[9], dspFltOthers);
  // In a catalog folder boxes and combos wait; "only online items" does not.
  dspFilterLocation(tokenCatFolder(0), 7);
  click(box(2200));
  choose(combo(2242), dspFltHasTags);
  EXPECT_EQ(m().custom().kinds[0], dspFltImages) << "still ticked in the panel's selection";
  EXPECT_EQ(m().custom().attributes[0], 0);
  // read() now packs the dialog as it stands: images is unticked, so RAW moves from slot 1 to slot
  // 0, and the tags choice goes along.
  click(box(2210));
  EXPECT_EQ(m().custom().kinds[0], dspFltRaw) << "the online box took the dialog over";
  EXPECT_EQ(m().custom().attributes[0], dspFltHasTags);
  // The dialog shows a selection it is given, a code no row has leaving its combo.
  dspCstFilterSet s{};
  s.kinds[0] = dspFltBooks;
  // The hierarchical row is not offered here, so this code is skipped and portrait, given in slot
  // 1, comes back in slot 0.
  s.attributes[0] = dspFltHasHierarchicalKeywords;
  s.attributes[1] = dspFltPortrait;
  dspCstFilterShow(dspCstFilterDialog(), s, true);
  EXPECT_EQ(ticked(), std::vector<uint32_t>{2205});
  EXPECT_EQ(combo(2245)->currentIndex(), 0);
  EXPECT_EQ(combo(2249)->currentData().toInt(), dspFltPortrait);
  const dspCstFilterSet back = dspCstFilterRead(dspCstFilterDialog());
  EXPECT_EQ(back.kinds[0], dspFltBooks);
  EXPECT_EQ(back.attributes[0], dspFltPortrait);
  // s carries refresh 0, but read() takes the flags from the panel, where refresh is still on.
  EXPECT_EQ(back.refresh, 1);
}

// Refresh off: only "Close" takes the dialog over; it stores the selection
// (option 486) and the place (option 487). "Refresh while selecting" turned
// on again turns the filter's switch on.
TEST_F(CustomSelection, WithRefreshOffOnlyCloseTakesOverAndStoresTheOptions) {
  QPointer<QWidget> d = openFromKindRow();
  chooseInIconMenu(50100);
  EXPECT_EQ(m().custom().refresh, 0);
  g_announced = 0;
  click(box(2201), Qt::AltModifier);
  choose(combo(2240), dspFltHasExif);
  click(box(2210));
  // RAW is in slot 1 because images still fills slot 0; had the dialog been taken over, RAW would
  // have moved to slot 0.
  EXPECT_EQ(m().custom().kinds[1], dspFltRaw) << "unchanged";
  EXPECT_EQ(g_announced, 0u);
  d->move(140, 90);
  const QRect place = d->frameGeometry();
  click(button(dspCstClose));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
  EXPECT_EQ(dspCstFilterDialog(), nullptr);
  EXPECT_EQ(g_announced, 1u);
  EXPECT_EQ(m().custom().kinds[0], dspFltRaw);
  EXPECT_EQ(testenv::hex(optRecord()->prfDspCustomFilterSet, dspCstFilterSetSize),
            "0000" "5330" "7930" "0000000000000000000000000000000000000000"
            "5e30" "00000000000000000000000000000000000000000000");
  const optRect r = optGetRect(prfDspCstFilterDlgRect);
  // Stored edges lie one past the last pixel, while this QRect constructor takes corners inside
  // the rectangle, hence the - 1.
  EXPECT_EQ(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), place);

  // Opened again at its place; the switch off, 50100 turns refresh and the switch on.
  m().setSwitch(false);
  d = openFromKindRow();
  EXPECT_EQ(d->frameGeometry().topLeft(), place.topLeft());
  ASSERT_FALSE(dspFilterInEffect());
  // Refresh is still 0 from the first menu command, so the same command now turns it on.
  chooseInIconMenu(50100);
  EXPECT_EQ(m().custom().refresh, 1);
  EXPECT_TRUE(m().criteria().switchOn);
  chooseInIconMenu(50101);
  EXPECT_EQ(m().custom().alwaysUse, 1);
}

}  // namespace

// The Labels page offscreen: names and colours of the fifteen labels, the
// swatches, their menu and the colour chooser, the schemes, and the labels
// file written and read back.
#include "uiservices/labelsPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "prefs/optionsDefaults.h"
#include "prefs/optionsLabels.h"
#include "preferencesSheet_test.h"

namespace {

using Labels = sheetTest;

QColor shown(QWidget* swatch) {
  QApplication::processEvents();
  return swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2);
}

// Chooses the entry of the swatch menu (menu 191) that pops up next, noting
// whether "Paste Color" was enabled.
void chooseInMenu(const char* entry, bool* pasteEnabled) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != "191") return;
    timer->stop();
    timer->deleteLater();
    if (pasteEnabled) *pasteEnabled = menu->findChild<QAction*>("44104")->isEnabled();
    menu->findChild<QAction*>(entry)->trigger();
    menu->close();
  });
  timer->start(10);
}

void rightClick(QWidget* w) { QTest::mouseClick(w, Qt::RightButton, {}, w->rect().center()); }

// Names: an emptied edit keeps the old name; the reset gives the defaults;
// a renamed label is there after a restart and OK posts 32825 once.
TEST_F(Labels, NamesKeepTheOldOneWhenEmptiedAndSurviveARestart) {
  open(prefsPageLabels);
  EXPECT_EQ(control<QLineEdit>(1101)->text(), "Movie");
  control<QLineEdit>(1101)->clear();
  control<QLineEdit>(1115)->setText("Trash");
  ASSERT_TRUE(ok());
  EXPECT_EQ(rec_->posts, std::vector<uint32_t>{appEventLabelsChanged});
  EXPECT_EQ(rec_->saves, 1);
  restart();
  EXPECT_EQ(text(optGetLabelName(1)), u"Movie");
  EXPECT_EQ(text(optGetLabelName(15)), u"Trash");

  open(prefsPageLabels);
  control<QPushButton>(1117)->click();
  EXPECT_EQ(control<QLineEdit>(1115)->text(), "Junk");
  ASSERT_TRUE(ok());
  restart();
  EXPECT_EQ(text(optGetLabelName(15)), u"Junk");

  // Nothing changed: nothing posted, nothing saved.
  rec_->posts.clear();
  rec_->saves = 0;
  open(prefsPageLabels);
  ASSERT_TRUE(ok());
  EXPECT_TRUE(rec_->posts.empty());
  EXPECT_EQ(rec_->saves, 0);
}

// Swatches: a left click opens the chooser with the copy's colours as its
// custom colours; Copy then Paste through the menu (Paste greyed until a
// copy on this page); with "Use colored labels" off clicks do nothing and
// the swatches show their colours halved; the colours reach the live table
// with OK and the store with the next save.
TEST_F(Labels, SwatchesChooserMenuAndDimColours) {
  optionsRecord* live = optRecord();
  live->prfLabelColors[1] = 0x000000F0;  // red 240
  live->prfLabelColors[2] = 0x00C08040;  // blue 192, green 128, red 64
  open(prefsPageLabels);
  QFrame* first = control<QFrame>(11101);
  QFrame* second = control<QFrame>(11102);
  EXPECT_EQ(shown(first), QColor(240, 0, 0));

  // Copy the second's colour onto the first.
  bool paste = true;
  chooseInMenu("44103", &paste);
  rightClick(second);
  EXPECT_FALSE(paste) << "nothing copied yet";
  chooseInMenu("44104", &paste);
  rightClick(first);
  EXPECT_TRUE(paste);
  EXPECT_EQ(shown(first), QColor(64, 128, 192));

  // The chooser: its custom colours are the copy's, OK takes its colour.
  auto customs = std::make_shared<std::vector<QColor>>();
  testui::clickWhenShown("colorChooser", "", [customs](QWidget* w) {
    auto* d = static_cast<QColorDialog*>(w);
    for (int i = 0; i < 3; ++i) customs->push_back(QColorDialog::customColor(i));
    d->setCurrentColor(QColor(10, 20, 30));
    d->accept();
  });
  QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
  ASSERT_EQ(customs->size(), 3u);
  EXPECT_EQ((*customs)[1], QColor(64, 128, 192));
  EXPECT_EQ((*customs)[2], QColor(64, 128, 192));
  EXPECT_EQ(copy_->prfLabelColors[2], 0x001E140Au);

  // Off: halved, and clicks open nothing.
  control<QCheckBox>(11191)->click();
  EXPECT_FALSE(control<QToolButton>(1119)->isEnabled());
  EXPECT_EQ(shown(second), QColor(5, 10, 15));
  QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(testui::shownWindow("colorChooser"), nullptr);
  EXPECT_EQ(live->prfLabelColors[2], 0x00C08040u) << "nothing live before OK";
  ASSERT_TRUE(ok());
  EXPECT_EQ(live->prfLabelColors[1], 0x00C08040u);
  EXPECT_EQ(live->prfLabelColors[2], 0x001E140Au);
  EXPECT_EQ(live->prfUseColoredLabels, 0);
  EXPECT_EQ(rec_->posts, std::vector<uint32_t>{appEventLabelsChanged});
  EXPECT_EQ(rec_->saves, 0) << "colours alone wait for the next save";
  restart();
  EXPECT_EQ(optRecord()->prfLabelColors[2], 0x001E140Au);
  EXPECT_EQ(optRecord()->prfUseColoredLabels, 0);
}

// The schemes: one chosen from the drop-down part, then Cancel, leaves the
// live colours; the plain click takes scheme 0 and OK stores it.
TEST_F(Labels, SchemesAndCancel) {
  uint32_t scheme0[16] = {}, scheme3[16] = {};
  optColorTable(scheme0, 1, 0);
  optColorTable(scheme3, 1, 3);
  optRecord()->prfLabelColors[5] = 0x00123456;
  open(prefsPageLabels);
  control<QToolButton>(1119)->menu()->findChild<QAction*>("45447")->trigger();
  EXPECT_EQ(copy_->prfLabelColors[5], scheme3[5]);
  EXPECT_EQ(copy_->prfLabelColors[0], 0xFFFFFFFFu);
  cancel();
  EXPECT_EQ(optRecord()->prfLabelColors[5], 0x00123456u);
  open(prefsPageLabels);
  control<QToolButton>(1119)->click();
  ASSERT_TRUE(ok());
  EXPECT_EQ(std::memcmp(optRecord()->prfLabelColors + 1, scheme0 + 1, 15 * sizeof(uint32_t)), 0);
}

// "Save labels" writes a file xmllint accepts; "Load labels" reads the same
// names and colours back into the page.
TEST_F(Labels, SaveAndLoadTheLabelsFile) {
  const std::string file = testenv::freshDir("labels") + "/mine.xml";
  optRecord()->prfLabelColors[3] = 0x00112233;
  open(prefsPageLabels);
  control<QLineEdit>(1103)->setText("Clips & <Reels>");
  showPage(prefsPageExtras);  // the copy takes the names the page left
  showPage(prefsPageLabels);
  rec_->chosenFile = file;
  control<QPushButton>(11192)->click();
  ASSERT_TRUE(std::filesystem::exists(file));
  if (std::system("command -v xmllint >/dev/null") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  }
  cancel();

  optRecord()->prfLabelColors[3] = 0;
  open(prefsPageLabels);
  EXPECT_EQ(control<QLineEdit>(1103)->text(), "Other Video");
  control<QPushButton>(11193)->click();
  EXPECT_EQ(control<QLineEdit>(1103)->text(), "Clips & <Reels>");
  EXPECT_EQ(copy_->prfLabelColors[3], 0x00112233u);
  ASSERT_TRUE(ok());
  EXPECT_EQ(text(optGetLabelName(3)), u"Clips & <Reels>");
  EXPECT_EQ(rec_->posts, std::vector<uint32_t>{appEventLabelsChanged});
}

}  // namespace

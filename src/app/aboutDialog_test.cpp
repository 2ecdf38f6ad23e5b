// Help > About Orvisto... through the main window's menu: the box's text and
// colours, the larger picture on a double click (the other one with Shift
// held) and a click that closes it.
#include "app/aboutDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/aboutPictureDialog.h"
#include "shell_test.h"
#include "uiservices/controls.h"
#include "uiservices/keyTracker.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// Searches only the first top menu titled exactly "&Help"; without one the result is null, which
// the caller asserts against.
QAction* helpItem(QMainWindow* w, uint32_t command) {
  for (QAction* top : w->menuBar()->actions())
    if (top->menu() && top->text() == "&Help") return uiMenuFind(top->menu(), command);
  return nullptr;
}

// The picture dialog as it opens: its picture, then a click on it.
struct pictureSeen {
  uint16_t id = 0;
  bool sameAsResource = false;
};
// Must be called before the double click, because that click does not return until the picture
// dialog has closed. The lambda copies the pointer, not the struct, so the struct has to outlive
// the callback.
void clickPictureWhenShown(pictureSeen* seen, const char* screenshot) {
  testui::clickWhenShown("Dialog137", "", [=](QWidget* d) {
    auto* dialog = static_cast<aboutPictureDialog*>(d);
    seen->id = dialog->pictureId();
    const QPixmap shown = dialog->picture()->pixmap();
    // The null check keeps two missing pictures from comparing equal and passing as a match.
    seen->sameAsResource = !shown.isNull() && shown.toImage() == uResourcePicture(seen->id).toImage();
    if (screenshot) testui::saveScreenshot(d, screenshot);
    // The click ends with a left button release on the label, which is the event the dialog's
    // filter closes on.
    QTest::mouseClick(dialog->findChild<QLabel*>("1308"), Qt::LeftButton);
  });
}

TEST_F(shell, HelpAboutShowsTheBoxAndOpensItsPicture) {
  // The picture dialog asks the key tracker for Shift, so the tracker is installed before any key
  // is sent.
  keyTrackerInstall();
  auto w = started();
  QAction* about = helpItem(w.get(), 39961);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), "About Orvisto...");

  QString text, caption;
  QColor ground, ink;
  int picturesShown = 0;
  pictureSeen plain, shifted;
  // Set up before trigger(), which blocks while the box is open. The locals captured by reference
  // stay alive because the test body is waiting there.
  testui::clickWhenShown("Dialog112", "1", [&](QWidget* d) {
    auto* box = static_cast<aboutDialog*>(d);
    QObject::connect(box, &aboutDialog::pictureShown, [&] { ++picturesShown; });
    caption = box->windowTitle();
    auto* label = box->findChild<QLabel*>("1249");
    // A failed ASSERT in here leaves only the lambda; the checks after trigger() still run.
    ASSERT_NE(label, nullptr);
    text = label->text();
    ground = label->palette().color(QPalette::Window);
    ink = label->palette().color(QPalette::WindowText);
    ASSERT_NE(box->findChild<QPushButton*>("1"), nullptr);
    testui::saveScreenshot(box, "aboutBox");
    QLabel* picture = box->findChild<QLabel*>("1048");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    // Without Shift, then with it held.
    clickPictureWhenShown(&plain, "aboutPicture");
    QTest::mouseDClick(picture, Qt::LeftButton);
    // The modifier on the mouse event alone would not do, as the dialog's constructor looks at
    // tracked keys. Shift therefore stays down until the double click has returned.
    QTest::keyPress(box, Qt::Key_Shift);
    clickPictureWhenShown(&shifted, nullptr);
    QTest::mouseDClick(picture, Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(box, Qt::Key_Shift);
  });
  // Returns after the box has closed, so the values read below are filled in by then.
  about->trigger();

  EXPECT_EQ(caption, "About Orvisto");
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "Orvisto for Linux, version 7.8.7.64") << "string 8670 with .64 for its @";
  EXPECT_EQ(lines[1], qtResource(8671));
  EXPECT_EQ(ground, QColor(0x2C, 0x2C, 0x2C));
  EXPECT_EQ(ink, QColor(0xDE, 0xDE, 0xDE));
  EXPECT_EQ(picturesShown, 2) << "each double click opened the picture and a click closed it";
  EXPECT_EQ(plain.id, 135);
  EXPECT_EQ(shifted.id, 190) << "Shift held";
  EXPECT_TRUE(plain.sameAsResource);
  EXPECT_TRUE(shifted.sameAsResource);
  EXPECT_EQ(testui::shownWindow("Dialog112"), nullptr) << "OK closed the box";
}

}  // namespace

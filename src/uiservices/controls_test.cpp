/*
 * Exercises the control kit with real Qt widgets and synthetic input. Two helper widgets stand at
 * the receiving end: notifyWindow records each app event it is sent, and tipOwner counts how often
 * it is asked for a tip. Text blocks are handed over under the different freeing rules and
 * counted, so a leak fails a test as surely as a wrong text. The icon test swaps the global icon
 * theme for its own and puts the old one back at the end.
 */
#include "uiservices/controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <vector>

#include "strBlocks.h"
#include "testEnv.h"
#include "uiservices/appEvent.h"
#include "uiservices/qtStrings.h"

namespace {

// A notify window that records the app events sent to it.
class notifyWindow final : public QWidget {
 public:
  struct notice {
    uint32_t number;
    QWidget* about;
    int64_t value;
  };
  std::vector<notice> got;

 protected:
  bool event(QEvent* e) override {
    // Other events go to QWidget, so the window still behaves as a normal widget while it records.
    if (e->type() != appEvent::eventType()) return QWidget::event(e);
    auto& a = *static_cast<appEvent*>(e);
    auto* w = a.payloadAs<uiNoticeWidget>();
    // The payload is a QPointer: about is null if there is no payload or the widget has died, and
    // the entry is recorded all the same.
    got.push_back({a.number(), w ? w->data() : nullptr, a.value()});
    return true;
  }
};

TEST(Controls, CreatorsShareTheFontOfOneSlotAndCarryTheirIds) {
  QWidget parent;
  uiSetControlId(&parent, 700);
  uiFontSlot slot;
  QTextEdit* edit = nullptr;
  QCheckBox* box = nullptr;
  QPushButton* button = nullptr;
  QDateTimeEdit* date = nullptr;
  // Counting starts before the first text is made, so each block allocated below and not freed
  // shows in delta().
  liveBlocks live;
  // The literal block is freed through freeFlag; the test holds no copy of it and could not free
  // it.
  ASSERT_EQ(uCreateRichEdit(&parent, {10, 10, 210, 60}, strFromView(u"line one\nline two"), &edit, 701, &slot,
                            true, true),
            stOk);
  strBlock boxText = strFromView(u"Include subfolders");  // a plain string: the caller keeps it
  ASSERT_EQ(uCreateCheckBox(&parent, {10, 70, 210, 90}, boxText, &box, 702, &slot), stOk);
  ASSERT_EQ(uCreateDatePicker(&parent, {10, 100, 210, 120}, &date, 703, &slot), stOk);
  // The temp mark hands the label over: uCreateButton has no freeFlag, so the mark alone decides
  // that the block is freed.
  strBlock label = strFromView(u"OK");
  strSetTempMark(&label);
  ASSERT_EQ(uCreateButton(&parent, {10, 130, 90, 155}, label, &button, 1, nullptr), stOk);
  EXPECT_EQ(edit->toPlainText(), "line one\nline two");
  EXPECT_EQ(box->text(), "Include subfolders");
  EXPECT_EQ(button->text(), "OK");
  EXPECT_EQ(edit->geometry(), QRect(10, 10, 200, 50));
  EXPECT_EQ(uiControlId(box), 702);
  // The edit was made first with the empty slot and filled it; the check box and the date picker
  // then took that font over. The button was given no slot.
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->pixelSize(), 13);
  EXPECT_EQ(edit->font(), *slot);
  EXPECT_EQ(box->font(), *slot);
  EXPECT_EQ(date->font(), *slot);
  EXPECT_EQ(live.delta(), 1);  // only the check box's text, which is not freed
  memFreeDA(&boxText);
  strBlock keep{};
  // No parent means -1 and an untouched out, which may therefore be null here.
  EXPECT_EQ(uCreateCheckBox(nullptr, {}, keep, nullptr, 1, nullptr), -1);
  memFreeDA(&keep);

  QLabel other;
  // Starts from a font that differs in size, weight and slant, so the checks below show that each
  // is replaced and not inherited.
  other.setFont(QFont("Serif", 30, QFont::Light, true));
  const QFont bold = uSetDlgFont(&other, nullptr, true);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_EQ(bold.pixelSize(), 13);
  EXPECT_FALSE(other.font().italic());
}

TEST(Controls, TabEnterAndEscapeReachTheNotifyWindowWithTheirTarget) {
  notifyWindow notify;
  QWidget pane;
  uiSetControlId(&pane, 55);
  QLineEdit edit(&pane);
  uiSetControlId(&edit, 56);
  QComboBox combo(&pane);
  // Must come before the filter is installed, which looks for the combo box's edit only at that
  // moment.
  combo.setEditable(true);
  uiSetControlId(&combo, 57);
  uiInstallKeyFilter(&edit, &notify, true);
  uiInstallKeyFilter(&combo, &notify, true);
  pane.show();
  // keyClick sends a press and a release, so three clicks giving exactly three notices shows that
  // releases stay silent.
  QTest::keyClick(&edit, Qt::Key_Tab);
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClick(combo.lineEdit(), Qt::Key_Escape);
  ASSERT_EQ(notify.got.size(), 3u);
  EXPECT_EQ(notify.got[0].number, appEventKeyTab);
  // self was true, yet the line edit reports its parent pane, id 55, and not itself, id 56; the
  // combo box further down does report itself.
  EXPECT_EQ(notify.got[0].about, &pane);
  EXPECT_EQ(notify.got[0].value, 55);
  EXPECT_EQ(notify.got[1].number, appEventKeyReturn);
  EXPECT_EQ(notify.got[2].number, appEventKeyEscape);
  EXPECT_EQ(notify.got[2].about, &combo);
  EXPECT_EQ(notify.got[2].value, 57);
  EXPECT_EQ(edit.text(), "");  // the keys went no further
}

class tipOwner final : public QWidget, public uiToolTipOwner {
 public:
  int asked = 0;
  QString toolTipText(int32_t id, QWidget*) override {
    ++asked;
    return QString("tip %1").arg(id);
  }
};

TEST(Controls, APicturesRightClickGoesToItsNotifyWindowAndItsTipIsAskedOfIt) {
  QWidget parent;
  notifyWindow notify;
  QLabel* picture = nullptr;
  QPixmap pixels(32, 32);
  pixels.fill(Qt::red);
  ASSERT_EQ(uCreatePicture(&parent, {0, 0, 32, 32}, pixels, &picture, 9, &notify), stOk);
  parent.show();
  // The click consists of a press and a release, and the press alone makes the notice.
  QTest::mouseClick(picture, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(notify.got.size(), 1u);
  EXPECT_EQ(notify.got[0].number, appEventPictureRightClick);
  EXPECT_EQ(notify.got[0].about, picture);

  tipOwner owner;
  QPushButton tool(&owner);
  ASSERT_TRUE(uCreateToolTip(4, &tool, &owner));
  EXPECT_FALSE(uCreateToolTip(4, &tool, nullptr));
  // The help event is built by hand and sent directly, so the test need not wait for Qt's hover
  // delay.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), QPoint(2, 2));
  QCoreApplication::sendEvent(&tool, &help);
  EXPECT_EQ(owner.asked, 1);
}

TEST(Controls, ComboItemsByData) {
  QComboBox c;
  // A block made in the call is freed by the true freeFlag. The default insert policy is not
  // alphabetical, so items are appended and the returned indexes run 0, 1, 2.
  EXPECT_EQ(uCbxInsertItem(&c, strFromView(u"none"), uiNoItemData, true), 0);
  EXPECT_FALSE(c.itemData(0).isValid());
  EXPECT_EQ(uCbxInsertItem(&c, strFromView(u"five"), 5, true), 1);
  EXPECT_EQ(uCbxInsertItem(&c, strFromView(u"seven"), 7, true), 2);
  c.setCurrentIndex(0);
  // Found at index 2 with noSelect true, so only the index comes back.
  EXPECT_EQ(uCbxSelectByData(&c, 7, true), 2);
  EXPECT_EQ(c.currentIndex(), 0);  // left alone
  EXPECT_EQ(uCbxSelectByData(&c, 7, false), 2);
  EXPECT_EQ(uCbxGetSelData(&c), 7);
  // Data that no item has gives -1 and leaves the selection where it was.
  EXPECT_EQ(uCbxSelectByData(&c, 99, false), -1);
  EXPECT_EQ(uCbxSetItemTextByData(ownedBlock(u"five!").s, &c, 5), stOk);
  EXPECT_EQ(c.itemText(1), "five!");
  EXPECT_EQ(uCbxSetItemTextByData(ownedBlock(u"x").s, &c, 99), -1);

  // A mapped file-name unit survives (no ANSI round trip); 2,048 characters do not fit.
  uCbxInsertItem(&c, strFromView(u"caf\xDCE9"), 8, true);
  // uCbxItemText returns a new block, which ownedBlock takes over.
  ownedBlock mapped(uCbxItemText(&c, 3));
  EXPECT_EQ(mapped.text(), u"caf\xDCE9");
  c.addItem(QString(2048, QChar(u'a')), 9);  // uCbxInsertItem would cut it to 2,047
  EXPECT_EQ(uCbxItemText(&c, 4).data, nullptr);
  // Index 40 lies past the last item and gives an unallocated block rather than an error.
  EXPECT_EQ(uCbxItemText(&c, 40).data, nullptr);

  // Item 3 replaced by a new last item.
  EXPECT_EQ(strReplaceComboItem3(strFromView(u"recent"), &c), stOk);
  // Five items before and after: the one at index 3 went and the new one came in at index 4.
  EXPECT_EQ(c.count(), 5);
  EXPECT_EQ(c.itemText(4), "recent");

  QComboBox sorted;
  sorted.setInsertPolicy(QComboBox::InsertAlphabetically);
  // pear goes to 0, Apple before it, fig between them at 1, and banana also at 1, pushing fig on.
  // A comparison that minded case would not test the rule, hence the single capital.
  for (const char16_t* t : {u"pear", u"Apple", u"fig", u"banana"}) uCbxInsertItem(&sorted, strFromView(t), 1, true);
  QStringList order;
  for (int i = 0; i < sorted.count(); ++i) order << sorted.itemText(i);
  EXPECT_EQ(order, QStringList({"Apple", "banana", "fig", "pear"}));

  QLineEdit number;
  number.setText("4096 items");
  EXPECT_EQ(uGetWindowUInt(&number), 4096u);
  number.clear();
  EXPECT_EQ(uGetWindowUInt(&number), 0u);
}

TEST(Controls, FileKindIconsComeAt48Or256Pixels) {
  // A theme of our own with the JPEG icon at both sizes, each its own colour.
  const QString root = QString::fromStdString(testenv::freshDir("icons"));
  // A theme is found as a folder below the search path with an index.theme, and each size has its
  // own directory listed there.
  QDir().mkpath(root + "/orvtest/48x48/mimetypes");
  QDir().mkpath(root + "/orvtest/256x256/mimetypes");
  QFile index(root + "/orvtest/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("[Icon Theme]\nName=orvtest\nDirectories=48x48/mimetypes,256x256/mimetypes\n"
              "[48x48/mimetypes]\nSize=48\nType=Fixed\n[256x256/mimetypes]\nSize=256\nType=Fixed\n");
  index.close();
  QImage small(48, 48, QImage::Format_ARGB32);
  small.fill(Qt::green);
  ASSERT_TRUE(small.save(root + "/orvtest/48x48/mimetypes/image-jpeg.png"));
  QImage large(256, 256, QImage::Format_ARGB32);
  large.fill(Qt::blue);
  ASSERT_TRUE(large.save(root + "/orvtest/256x256/mimetypes/image-jpeg.png"));
  // The theme settings are static and shared by the whole process, so they are saved here and
  // restored below for the tests that follow.
  const QStringList paths = QIcon::themeSearchPaths();
  const QString name = QIcon::themeName();
  QIcon::setThemeSearchPaths({root});
  QIcon::setThemeName("orvtest");

  // 64 lies below the limit of 128 and gives the 48 pixel image; 128 is the first size to give the
  // large one. The colours prove that the right file was read and not the other one scaled.
  const QPixmap at48 = uSysImageListIcon("image/jpeg", 64);
  const QPixmap at256 = uSysImageListIcon("image/jpeg", 128);
  ASSERT_FALSE(at48.isNull());
  ASSERT_FALSE(at256.isNull());
  EXPECT_EQ(at48.width(), 48);
  EXPECT_EQ(at48.toImage().pixelColor(10, 10), QColor(Qt::green));
  EXPECT_EQ(at256.width(), 256);
  EXPECT_EQ(at256.toImage().pixelColor(10, 10), QColor(Qt::blue));

  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(name);
}

}  // namespace

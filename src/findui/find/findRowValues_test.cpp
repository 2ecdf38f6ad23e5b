// A criteria row's lists, editors and values, and queries in and out of a
// find window, on the offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "uiservices/appEvent.h"
#include "uiservices/appSignals.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "core/upcalls.h"
#include "findui/find/findWindows.h"
#include "findui/find/findWindows_test.h"
#include "uiservices/actions.h"
#include "findui/find/model/findFieldTables.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "uiservices/menus.h"
#include "search/findEngine.h"
#include "system/uiServices.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "testEnv.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEventRecords.h"
#include "uiservices/qtStrings.h"

namespace {

// An app event as it arrives on the user-interface thread: its signal,
// which the find windows hear (a notice by pointer; without one the value
// names the window).
int64_t arrive(uint32_t event, const Token* token, const void* record, uint32_t windowId = 0) {
  // With a record the event's value is 0 and windowId is dropped, since a notice names its window
  // itself; without one the value carries windowId.
  appEvent e(event, token, record ? 0 : windowId, nullptr, const_cast<void*>(record));
  return appSignals::hub().deliver(e);
}


// Shared by the whole suite and emptied in SetUp; a test that counts messages clears it again
// right before the read it checks.
std::vector<std::string> g_messages;
// Takes the place of the messageBox service, so a refused row is logged instead of opening a box
// that waits for a click. The text is copied into a std::string because the caller frees its block
// right after the call.
uint16_t recordBox(const strBlock& text, uint32_t, const strBlock&) {
  g_messages.push_back(qtText(text).toStdString());
  return 0;
}

// Gives each test a new find window that starts with one row, and the message log in place of real
// message boxes. Tests reach the row's controls through their object names and its data through
// findWndLocked.
class FindRowValues : public ::testing::Test {
 protected:
  void SetUp() override {
    findWndRegisterClass();
    findWndResetForTests();
    uiServices u{};
    u.messageBox = recordBox;
    setUiServices(&u);
    g_messages.clear();
    // The stored window rectangle gets a fixed value before the window is created, so one left by
    // another test cannot carry over.
    optSetRect(prfFindWinRect, optRect{2, 40, 789, 540});
    id = findWndCreate(QRect(), nullptr, nullptr);
  }
  void TearDown() override {
    for (uint32_t w : findWndIds()) findWndClose(w, false);
    // No event loop runs between tests, so widgets given to deleteLater would outlive this one.
    // Sending the DeferredDelete events here destroys them while the services are still set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setUiServices(nullptr);
  }
  static void TearDownTestSuite() { fndeFreeFindContexts(); }

  // Puts the criterion into row 0 and reads it back.
  statusCode roundTrip(const findCriterion& in, findCriterion* out, int16_t* shownClass = nullptr) {
    // One lock spans setting and reading, and only the status of the read is returned. Pass a
    // zeroed out, as findWndGetRow frees the old blocks of the criterion before it fills them; the
    // caller then frees value and, for annotation rows, value2.
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, in);
    // Taken between the two calls, so it is the class that setting the criterion produced. For
    // kind 11 with codes 10 to 16 that is the 3 which setNumber puts in.
    if (shownClass) *shownClass = r->rows[0].editorClass;
    return findWndGetRow(*r.get(), 0, out);
  }
  // Finds a control of the window by object name, such as "findRow0Text"; the result is null when
  // the name or the type T does not match.
  template <class T = QWidget>
  T* child(const char* name) {
    return findWndHwnd(id)->findChild<T*>(QLatin1String(name));
  }
  uint32_t id = 0;
};

// The value initialisation matters: fields the caller leaves alone are zero and the string blocks
// empty, so they can be freed or read as they are. valueClass decides which branch of
// findWndSetRow shows the value.
findCriterion criterion(int16_t kind, int16_t op, int16_t valueClass) {
  findCriterion c{};
  c.kind = kind;
  c.op = op;
  c.valueClass = valueClass;
  return c;
}

TEST_F(FindRowValues, TheListsOfARow) {
  auto* field = child<QComboBox>("findRow0Field");
  auto* ops = child<QComboBox>("findRow0Operator");
  // Separators are entries of the combo box and count here, so an index into this list is no
  // running number of the fields.
  EXPECT_EQ(field->count(), 28);
  EXPECT_EQ(field->currentText().toStdString(), "Any text field");
  EXPECT_EQ(ops->count(), 7);
  EXPECT_EQ(ops->currentText().toStdString(), "contains");
  EXPECT_TRUE(child("findRow0Text")->isVisibleTo(findWndHwnd(id)));
  // Setting the index in code does not emit the combo's activated signal, which stands for a
  // user's choice, so the window's command is called by hand. An index of -1, from a findData that
  // found nothing, would clear the choice.
  auto choose = [&](QComboBox* c, int index) {
    c->setCurrentIndex(index);
    findWndControlCommand(id, c);
  };
  // Video: 25 entries without option 89 or 83, 26 with one.
  choose(field, field->findData(8));
  EXPECT_EQ(ops->count(), 25);
  EXPECT_EQ(ops->findData(16), -1);
  optSetBool(prfShowDebugMenu, 1);
  // Choosing the same field again is enough: findFillOperatorList rebuilds the list on each call,
  // except when it goes from one date kind to the other, and asks for the debug options while it
  // does so.
  choose(field, field->findData(8));
  EXPECT_EQ(ops->count(), 26);
  // Options outlive the test and SetUp does not reset this one, so it is put back here.
  optSetBool(prfShowDebugMenu, 0);
  // From Modification Date to Creation Date the choice stays and only the
  // texts of 11 and 12 change.
  choose(field, field->findData(17));
  // Code 11 is chosen before the field changes, because the date branch of findFillOperatorList
  // keeps the list and its current index and rewrites two item texts. A rebuilt list would fall
  // back to its first entry.
  choose(ops, ops->findData(11));
  EXPECT_EQ(ops->currentText().toStdString(), "is Creation Date");
  choose(field, field->findData(16));
  EXPECT_EQ(ops->currentData().toInt(), 11);
  EXPECT_EQ(ops->currentText().toStdString(), "is Modified Date");
  EXPECT_EQ(ops->itemText(ops->findData(12)).toStdString(), "is not Modified Date");
  // Resolution: the 16 classes and a separator, no value control until a
  // size class is chosen, then the menu button.
  choose(field, field->findData(11));
  EXPECT_EQ(ops->count(), 17);
  // A fresh fill forces editor class 0 for kind 11, whatever the table says. Choosing an operator
  // goes through findRowChooseEditor, which takes the table's class, and then the button appears.
  EXPECT_FALSE(child("findRow0Menu")->isVisibleTo(findWndHwnd(id)));
  EXPECT_FALSE(child("findRow0Text")->isVisibleTo(findWndHwnd(id)));
  choose(ops, ops->findData(12));
  EXPECT_TRUE(child("findRow0Menu")->isVisibleTo(findWndHwnd(id)));
  // A separator of the field list: no operators, no value control.
  choose(field, 7);
  // A separator's kind has no operators, so the index becomes -1 and no first entry is found,
  // which leaves the editor class at 0.
  EXPECT_EQ(ops->count(), 0);
  findWndLocked r(id);
  EXPECT_EQ(r->rows[0].editorClass, 0);
  EXPECT_FALSE(child("findRow0Text")->isVisibleTo(findWndHwnd(id)));
}

// Two global annotation fields, "Mood" and "Place".
void useAnnotationFields() {
  // Static, so that the lambda below can use the names without a capture; a lambda with a capture
  // would not convert to a plain function pointer.
  static const char16_t* names[] = {u"Mood", u"Place"};
  findRowHooks h{};
  h.annotationFieldCount = [] { return 2u; };
  // A new block is made for each call because annotationName frees the one it gets.
  h.annotationFieldName = [](uint32_t i) { return strFromView(i < 2 ? names[i] : u""); };
  // The hooks are global and TearDown leaves them alone, so a test that calls this ends with
  // setFindRowHooks(nullptr).
  setFindRowHooks(&h);
}

// A criterion for every operator of the tables, with a value its editor
// holds, put into a row and read back.
findCriterion sampleOf(const findOperatorEntry& e) {
  // The result owns its string blocks, and the caller frees value and value2. Each value must be
  // one that the row's editor can hold, or the read returns something else.
  findCriterion in = criterion(e.kind, e.code, e.valueClass);
  const bool recent = (e.kind == 10 && e.code == 22) || ((e.kind == 16 || e.kind == 17) && e.code == 9);
  switch (e.valueClass) {
    case vcString:
      // An annotation row keeps the field's name in value. With no annotation hooks set, the
      // global list is empty and selectAnnotation appends "Mood" as an entry with a number of its
      // own.
      in.value = strFromView(e.kind == 23 && e.list == listAnnotations ? u"Mood" : u"abc");
      // Editor 10 has a list and a text field. The wanted text goes into value2, and findWndGetRow
      // refuses codes 4 to 9 when that text is empty.
      if (e.kind == 23 && e.editor == 10) in.value2 = strFromView(u"calm");
      break;
    case vcBoolean:
      // A season row never reads back as 20: readExif replaces the operator with the code of the
      // chosen season. The sample therefore starts from a season code, which findWndSetRow shows
      // as operator 20.
      if (e.kind == 10 && e.code == 20) in.op = 5348;
      break;
    case vcDate:
      // Codes from 18 hold minutes since midnight: 450 is 7 * 60 + 30, shown as "07:30". The other
      // dates are midnights, as the date picker keeps no time and readPickedDate fills in zeros.
      in.dateValue = (e.kind == 16 || e.kind == 17) && e.code >= 18 ? 450 : cnvFields2RwTime(2020, 5, 17, 0, 0, 0);
      break;
    case vcNumber:
      in.number = 42;
      // In little-endian memory these bytes are 4A 50 45 47, which is "JPEG" in reading order.
      // dateValue stays 0, so setNumber takes the code from number.
      if (e.kind == 26 || e.kind == 27) in.number = 0x4745504A;
      // The flash list stores just 1 or 0. A value of 42 would select the first entry too, but
      // would read back as 1.
      if (e.kind == 10 && e.code == 8) in.number = 1;
      // Must be an entry of the list: selectEqualValue leaves the default in place for a number
      // the list lacks, and the default would be read back. The 50 below has the same reason.
      if (e.kind == 10 && e.code >= 9 && e.code <= 11) in.number = 400;
      if (e.kind == 10 && e.code >= 31 && e.code <= 33) in.number = 50;
      // Fourteen days show as 2 weeks, so the trip through the unit list is covered as well.
      if (recent) in.number = 14;
      // This is the tools menu's choice, kept in the row and not in a text field; 0 would read
      // back as 45910.
      if (e.kind == 11) in.number = 45911;
      if (e.kind == 15) in.number = 4096;
      break;
    case vcRational:
      // Criteria hold both parts with their bytes swapped, hence the swap here. Codes up to 27
      // read "1/250" as 1 over 250, while the later ones read "2.8" in tenths, as 28 over 10.
      in.ratioNum = __builtin_bswap16(e.code <= 27 ? 1 : 28);
      in.ratioDen = __builtin_bswap16(e.code <= 27 ? 250 : 10);
      break;
    case vcCoordinate:
      if (e.code == 41) {
        // For code 41 the position is in radians and number is the distance around it; code 42
        // below takes its corners in degrees. The row stores the numbers unchanged, so the test
        // can compare them for equality.
        in.number = 5000, in.geoNorth = 0.8396, in.geoWest = 0.2007;
      } else {
        in.geoNorth = 48.2, in.geoWest = 11.4, in.geoSouth = 48.0, in.geoEast = 11.7;
      }
      break;
    case vcKindList:
      // A kind is selected by item data, so 4 has to be the data of an entry. The label value
      // below is an index and has to be smaller than the list's count.
      in.listValue = 4;
      break;
    case vcLabelList:
      in.listValue = 3;
      break;
    default:
      break;
  }
  return in;
}

// The same row takes each sample in turn, so a value left behind by the criterion before it would
// show up as a wrong read.
TEST_F(FindRowValues, EveryOperatorGoesIntoARowAndBack) {
  int checked = 0;
  for (const findOperatorEntry& e : findOperatorRows()) {
    if (findIsSeparator(e)) continue;
    // This operator is left out of the list while the debug options are off, so the row could not
    // select it.
    if (e.kind == 8 && e.code == findVideoDebugCode) continue;
    const std::string what = std::to_string(e.kind) + "/" + e.name;
    findCriterion in = sampleOf(e);
    findCriterion out{};
    int16_t shown = -1;
    const statusCode st = roundTrip(in, &out, &shown);
    EXPECT_EQ(st, stOk) << what;
    EXPECT_EQ(shown, e.editor) << what;
    EXPECT_EQ(out.kind, e.kind) << what;
    EXPECT_EQ(out.op, in.op) << what;
    // With editor 0, findWndGetRow starts from vcBoolean and a string entry of the table keeps
    // that class. The class is therefore compared for rows with a value control, and for code 20.
    if (e.editor != 0 || e.code == 20) {
      EXPECT_EQ(out.valueClass, e.valueClass) << what;
    }
    switch (e.valueClass) {
      case vcString:
        EXPECT_EQ(qtText(out.value), qtText(in.value)) << what;
        EXPECT_EQ(qtText(out.value2), qtText(in.value2)) << what;
        break;
      case vcDate:
        // Without a value control no date is taken from the row: code 21 of kind 10, for one,
        // fills in today. Likewise a number row with editor 0 reads as 0 and not as the sample's
        // 42.
        if (e.editor != 0) {
          EXPECT_EQ(out.dateValue, in.dateValue) << what;
        }
        break;
      case vcNumber:
        if (e.editor != 0) {
          EXPECT_EQ(out.number, in.number) << what;
        }
        break;
      case vcRational:
        // Both sides are still byte-swapped, so they are compared without swapping back.
        EXPECT_EQ(out.ratioNum, in.ratioNum) << what;
        EXPECT_EQ(out.ratioDen, in.ratioDen) << what;
        break;
      case vcCoordinate:
        EXPECT_EQ(out.number, in.number) << what;
        EXPECT_EQ(out.geoNorth, in.geoNorth) << what;
        EXPECT_EQ(out.geoWest, in.geoWest) << what;
        EXPECT_EQ(out.geoSouth, in.geoSouth) << what;
        EXPECT_EQ(out.geoEast, in.geoEast) << what;
        break;
      case vcKindList:
      case vcLabelList:
        EXPECT_EQ(out.listValue, in.listValue) << what;
        break;
      default:
        break;
    }
    memFreeDA(&in.value);
    memFreeDA(&in.value2);
    memFreeDA(&out.value);
    memFreeDA(&out.value2);
    ++checked;
  }
  // Keeps the test from passing when the tables come out empty or cut short and the loop checks
  // little or nothing.
  EXPECT_GT(checked, 250);
}

TEST_F(FindRowValues, TheMendedReadings) {
  // A Label row reads the index of its list's choice ("n.a." is 0).
  findCriterion label = criterion(20, 0, vcLabelList);
  label.listValue = 2;
  findCriterion out{};
  ASSERT_EQ(roundTrip(label, &out), stOk);
  EXPECT_EQ(out.valueClass, vcLabelList);
  // findWndSetRow uses listValue as the index of the list and findWndGetRow returns the current
  // index, so the entry's item data plays no part.
  EXPECT_EQ(out.listValue, 2);
  EXPECT_EQ(child<QComboBox>("findRow0ValueList")->itemText(0).toStdString(), "n.a.");
  // Filetype "jpeg" reads as items keep their Mac type, the four characters
  // in reading order in memory, and shows as the Filetype column does.
  {
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, criterion(26, 0, vcNumber));
    // The text is typed in lower case on purpose: the code is built from the 8-bit text, which is
    // upper-cased for plain ASCII.
    child<QLineEdit>("findRow0Number")->setText(QStringLiteral("jpeg"));
    findCriterion code{};
    ASSERT_EQ(findWndGetRow(*r.get(), 0, &code), stOk);
    EXPECT_EQ(code.dateValue, 0x4745504Au);
    // Compares the bytes in memory, which is what an item's stored code is matched by; the number
    // above is the same fact seen as a little-endian integer.
    EXPECT_EQ(std::memcmp(&code.dateValue, "JPEG", 4), 0);
    EXPECT_EQ(code.number, 0x4745504A);
    memFreeDA(&code.value);
    findCriterion jpeg = criterion(26, 0, vcNumber);
    // Only dateValue is set here. setNumber prefers it to number and falls back to number when it
    // is 0.
    jpeg.dateValue = 0x4745504A;
    findWndSetRow(*r.get(), 0, jpeg);
  }
  EXPECT_EQ(child<QLineEdit>("findRow0Number")->text().toStdString(), "JPEG");
  memFreeDA(&out.value);
}

TEST_F(FindRowValues, RowsThatCannotBeRead) {
  // expected is the status of findWndGetRow: 22423 comes from refuse(), which shows one message,
  // and -1 is stFail, which these rows return silently.
  struct Case {
    const char* what;
    int16_t kind, op;
    const char* text;
    statusCode expected;
    bool message;
  } cases[] = {
      {"an empty text", 0, 0, "", 22423, true},
      {"a separator of the Video list", 8, 2, "x", 22423, true},
      {"a folder depth of 3x", 19, 10, "3x", -1, false},
      {"a name with stars", 2, 0, "*abc*", 0, false},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    findWndLocked r(id);
    // The criterion is empty and serves to select the field and the operator; the text under test
    // is typed afterwards.
    findCriterion set = criterion(c.kind, c.op, vcString);
    findWndSetRow(*r.get(), 0, set);
    // A separator cannot be chosen by the user; the test puts it there.
    auto* ops = child<QComboBox>("findRow0Operator");
    ops->setCurrentIndex(ops->findData(c.op));
    // Run by hand because setting the index in code does not update the row's editor class, and
    // the class decides which field findWndGetRow reads.
    findRowChooseEditor(*r.get(), r->rows[0]);
    // Class 5 is read from the number field, the classes of the other cases from the text field.
    // setText is not checked by the validator, so "3x" gets in; readNumber takes it as 3 and the
    // digit check for folder depths then fails the row.
    child<QLineEdit>(r->rows[0].editorClass == 5 ? "findRow0Number" : "findRow0Text")->setText(QString::fromUtf8(c.text));
    findCriterion got{};
    EXPECT_EQ(findWndGetRow(*r.get(), 0, &got), c.expected) << c.what;
    EXPECT_EQ(g_messages.size(), c.message ? 1u : 0u) << c.what;
    if (c.message && !g_messages.empty()) {
      EXPECT_EQ(g_messages[0], "Please enter some valid find criteria !");
    }
    if (c.expected == 0) {
      // For "contains" the outer stars are cut from the 8-bit text alone; value keeps what was
      // typed.
      EXPECT_STREQ(got.text8, "ABC") << c.what;
      EXPECT_EQ(qtText(got.value).toStdString(), "*abc*");
    }
    memFreeDA(&got.value);
  }
}

// Chooses the field and operator as the user does, by item data.
void choose(uint32_t id, QComboBox* c, int64_t data) {
  // Takes item data instead of an index, so the tests do not depend on where separators stand in a
  // list.
  c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(data)));
  findWndControlCommand(id, c);
}

TEST_F(FindRowValues, TheEditorsReadWhatTheUserEnters) {
  auto* field = child<QComboBox>("findRow0Field");
  auto* ops = child<QComboBox>("findRow0Operator");
  auto* text = child<QLineEdit>("findRow0Text");
  auto* number = child<QLineEdit>("findRow0Number");
  auto* combo = child<QComboBox>("findRow0ValueCombo");
  auto* units = child<QComboBox>("findRow0UnitList");
  auto* values = child<QComboBox>("findRow0ValueList");
  // The lock is held for the read alone, and the choices and typing happen outside it.
  auto read = [&](findCriterion* c) {
    findWndLocked r(id);
    return findWndGetRow(*r.get(), 0, c);
  };
  // Times count in minutes, so the expected dates are this day's start less 1440 for each day: 2
  // weeks are 20160 and 3 days 4320.
  const rwTime midnight = cnvRwTimeDayStart(cnvNowRwTime(true));

  // The lists the editors hold, with their defaults.
  choose(id, field, 10);
  choose(id, ops, 28);
  EXPECT_EQ(combo->count(), 23);
  EXPECT_EQ(combo->currentText().toStdString(), "2.8");
  EXPECT_TRUE(combo->isVisibleTo(findWndHwnd(id)));
  choose(id, ops, 25);
  EXPECT_EQ(combo->currentText().toStdString(), "1/125");
  EXPECT_EQ(child<QLabel>("findRow0UnitLabel")->text().toStdString(), "sec.");
  choose(id, ops, 8);
  // The order matters to the reader: readExif stores 1 for entry 0 and 0 for another entry.
  EXPECT_EQ(values->itemText(0).toStdString(), "did fire");
  choose(id, field, 1);
  EXPECT_EQ(values->count(), 18);
  // The -1 keeps a dividing row from becoming a value: findWndGetRow refuses a kind whose item
  // data is negative.
  EXPECT_EQ(values->itemData(7).toLongLong(), -1);  // a "-" row
  choose(id, field, 4);
  EXPECT_EQ(values->count(), 6);
  choose(id, field, 15);
  EXPECT_EQ(units->count(), 5);
  EXPECT_TRUE(units->isVisibleTo(findWndHwnd(id)));

  // One row per entry typed by the user. A den of 0 means that no ratio is checked, and a message
  // is expected where the row is refused with 22423 or a time is invalid. The "ISO 0", size and
  // folder depth failures return -1 in silence.
  struct Case {
    const char* what;
    int16_t kind, op;
    const char* control;  // "Text", "Number" or "Combo": where the value goes
    const char* value;
    int unit;             // the unit list's entry, -1 none
    statusCode expected;
    bool message;
    int64_t number;
    uint16_t num, den;    // a ratio read
    uint32_t date;        // dateValue (0: not checked)
  } cases[] = {
      {"fStop 2.8", 10, 28, "Combo", "2.8", -1, 0, false, 0, 28, 10, 0},
      {"fStop 11", 10, 28, "Combo", "11", -1, 0, false, 0, 110, 10, 0},
      {"exposure 1/250", 10, 25, "Combo", "1/250", -1, 0, false, 0, 1, 250, 0},
      {"exposure 2", 10, 25, "Combo", "2", -1, 0, false, 0, 2, 1, 0},
      {"ISO 400", 10, 9, "Combo", "400", -1, 0, false, 400, 0, 0, 0},
      {"ISO 0", 10, 9, "Combo", "0", -1, -1, false, 0, 0, 0, 0},
      {"focal length 50", 10, 31, "Combo", "50", -1, 0, false, 50, 0, 0, 0},
      {"altitude above -20", 10, 39, "Number", "-20", -1, 0, false, 0, 0, 0, 0},
      {"altitude above the cap", 10, 39, "Number", "100000001", -1, 0, false, 0, 0, 0, 0},
      {"altitude above 1200", 10, 40, "Number", "1200", -1, 0, false, 1200, 0, 0, 0},
      {"time 00:00", 17, 20, "Text", "00:00", -1, -1, true, 0, 0, 0, 0},
      {"time 25:00", 17, 20, "Text", "25:00", -1, -1, true, 0, 0, 0, 0},
      {"time 07:30", 17, 20, "Text", "07:30", -1, 0, false, 0, 0, 0, 450},
      {"in the last 2 weeks", 16, 9, "Number", "2", 1, 0, false, 14, 0, 0, midnight - 20160},
      {"EXIF in the last 3 days", 10, 22, "Number", "3", 0, 0, false, 3, 0, 0, midnight - 4320},
      {"in the last nothing", 16, 9, "Number", "", 0, 22423, true, 0, 0, 0, 0},
      {"in the last 10^20 years", 16, 9, "Number", "99999999999999999999", 3, 22423, true, 0, 0, 0, 0},
      {"size 2 KB", 15, 2, "Number", "2", 1, 0, false, 2048, 0, 0, 0},
      {"size 12x", 15, 2, "Number", "x", 1, -1, false, 0, 0, 0, 0},
      {"folder depth 3x", 19, 10, "Number", "3x", -1, -1, false, 0, 0, 0, 0},
      {"creator code", 27, 0, "Number", "8BIM", -1, 0, false, 0x4D494238, 0, 0, 0x4D494238},
  };
  // The ratio cases follow two paths: "2.8" has a point and gives 2 * 10 + 8 over 10, while "11"
  // has none and is multiplied to 110 over 10. "1/250" splits at its slash, and an exposure of "2"
  // becomes 2 over 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_messages.clear();
    choose(id, field, c.kind);
    // The operator is chosen before the value is entered, since choosing it refills the lists of
    // the editor and would undo a selection made earlier.
    choose(id, ops, c.op);
    const QString v = QString::fromUtf8(c.value);
    if (!std::strcmp(c.control, "Combo")) {
      // The combo holds its list's entries; a value it lacks is added here.
      if (combo->findText(v) < 0) combo->addItem(v);
      // The list may hold the value or have just received it, so its index is looked up again.
      combo->setCurrentIndex(combo->findText(v));
    } else {
      (std::strcmp(c.control, "Text") ? number : text)->setText(v);
    }
    // Entry 1 is weeks in the day list and KB in the size list, and entry 3 of the day list is
    // years. So "2" reads as 14 days or 2048 bytes.
    if (c.unit >= 0) units->setCurrentIndex(c.unit);
    findCriterion got{};
    // A time of "00:00" fails like "25:00": the first gives 0 minutes, the second -1, and
    // findWndGetRow takes only values above 0. Altitudes behave otherwise, since "-20" and
    // 100000001 are accepted and stored as 0.
    EXPECT_EQ(read(&got), c.expected);
    EXPECT_EQ(g_messages.size(), c.message ? 1u : 0u);
    // Of the cases with a message, -1 marks those from invalidDate. The check is for the start of
    // the text, so words after the sentence do not matter.
    if (c.message && !g_messages.empty() && c.expected == -1) {
      EXPECT_EQ(g_messages[0].rfind("The given date is invalid.", 0), 0u);
    }
    if (c.expected == 0) {
      // Ratio and time rows do not write number, so for them this compares the 0 from the cleared
      // criterion.
      EXPECT_EQ(got.number, c.number);
      if (c.den) {
        EXPECT_EQ(got.valueClass, vcRational);
        EXPECT_EQ(__builtin_bswap16(got.ratioNum), c.num);
        EXPECT_EQ(__builtin_bswap16(got.ratioDen), c.den);
      }
      if (c.date) {
        EXPECT_EQ(got.dateValue, c.date);
      }
    }
    memFreeDA(&got.value);
  }
  // A negative altitude shows what was stored.
  choose(id, field, 10);
  choose(id, ops, 39);
  number->setText(QStringLiteral("-20"));
  findCriterion alt{};
  EXPECT_EQ(read(&alt), stOk);
  // readExif writes the stored number back into the field when the text contains a minus sign, so
  // the user sees 0 and not the -20 typed.
  EXPECT_EQ(number->text().toStdString(), "0");
  memFreeDA(&alt.value);

  // A name with a letter outside ASCII keeps its case in the 8-bit text.
  choose(id, field, 2);
  choose(id, ops, 0);
  text->setText(QString::fromUtf8("*straße*"));
  findCriterion name{};
  EXPECT_EQ(read(&name), stOk);
  // The other letters stay lower case too, unlike the "ABC" that plain ASCII gives: one such
  // letter leaves the whole text as typed. The outer stars are still removed.
  EXPECT_STREQ(name.text8, "straße");
  EXPECT_EQ(qtText(name.value).toStdString(), "*straße*");
  memFreeDA(&name.value);
}

TEST_F(FindRowValues, SettingRowsShowsTheirValues) {
  auto* combo = child<QComboBox>("findRow0ValueCombo");
  auto set = [&](const findCriterion& c) {
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, c);
  };
  // Takes the ratio in plain numbers, swaps the bytes as a criterion stores them, and returns the
  // text that the combo shows afterwards.
  auto ratio = [&](int16_t op, uint16_t num, uint16_t den) {
    findCriterion c = criterion(10, op, vcRational);
    c.ratioNum = __builtin_bswap16(num), c.ratioDen = __builtin_bswap16(den);
    set(c);
    return combo->currentText().toStdString();
  };
  EXPECT_EQ(ratio(25, 1, 250), "1/250");
  EXPECT_EQ(ratio(25, 2, 1), "2");
  // Values are compared by cross products: the entry "2" reads as 2 over 1, and 2 * 10 equals 20 *
  // 1.
  EXPECT_EQ(ratio(28, 20, 10), "2");    // the entry of equal value
  EXPECT_EQ(ratio(28, 56, 10), "5.6");
  // Setting the row has just refilled the list, so the choice left standing is the list's default
  // and not the 5.6 of the call before.
  EXPECT_EQ(ratio(28, 99, 10), "2.8");  // not in the list: the default stays
  EXPECT_EQ(ratio(25, 7, 0), "1/125");  // no ratio at all
  findCriterion iso = criterion(10, 10, vcNumber);
  iso.number = 1600;
  set(iso);
  EXPECT_EQ(combo->currentText().toStdString(), "1600");
  // An older season code selects "Date is in season" and that season; read
  // back, the row gives the code again.
  findCriterion season = criterion(10, 5348, vcBoolean);
  findCriterion back{};
  ASSERT_EQ(roundTrip(season, &back), stOk);
  // The criterion's code 5348 is not in the operator list. findExifCodeOfOlder maps it to 20 for
  // the display, while the season itself is selected in the value combo by its item data.
  EXPECT_EQ(child<QComboBox>("findRow0Operator")->currentData().toInt(), 20);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->currentText().toStdString(), "Spring (NH)");
  EXPECT_EQ(back.op, 5348);
  // Sizes and day counts in their largest exact unit, times of day as hh:mm.
  findCriterion size = criterion(15, 1, vcNumber);
  // Three times 1024 * 1024 divides evenly down to MB, which is entry 2 of the unit list.
  size.number = 3 * 1024 * 1024;
  set(size);
  EXPECT_EQ(child<QLineEdit>("findRow0Number")->text().toStdString(), "3");
  EXPECT_EQ(child<QComboBox>("findRow0UnitList")->currentIndex(), 2);
  findCriterion days = criterion(17, 9, vcNumber);
  // 730 is 2 * 365, so the count is shown as years.
  days.number = 730;
  set(days);
  EXPECT_EQ(child<QLineEdit>("findRow0Number")->text().toStdString(), "2");
  EXPECT_EQ(child<QComboBox>("findRow0UnitList")->currentText().toStdString(), "years");
  findCriterion time = criterion(16, 19, vcDate);
  // 1190 minutes are 19 hours, which take 1140, and 50 minutes.
  time.dateValue = 1190;
  set(time);
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "19:50");
  findCriterion flash = criterion(10, 8, vcNumber);
  set(flash);
  EXPECT_EQ(child<QComboBox>("findRow0ValueList")->currentText().toStdString(), "did not fire");
  memFreeDA(&back.value);
}

TEST_F(FindRowValues, TheLocationsOfTheGpsRows) {
  auto* values = child<QComboBox>("findRow0ValueList");
  findCriterion near = criterion(10, 41, vcCoordinate);
  near.number = 5000;
  // A position for code 41 is stored in radians, so the degrees are divided by 180 / pi.
  near.geoNorth = 48.125 / 57.29577951308232;
  near.geoWest = 11.5 / 57.29577951308232;
  findCriterion back{};
  ASSERT_EQ(roundTrip(near, &back), stOk);
  EXPECT_EQ(values->count(), 4);
  // Entry 3 is the stored location. findWndSetRow selects it after its text is built, and
  // readLocation accepts no other entry.
  EXPECT_EQ(values->currentIndex(), 3);
  EXPECT_EQ(values->itemText(0).toStdString(), "current mapInspector location");
  EXPECT_EQ(values->itemText(3).toStdString(), "5 km around N 48° 7' 30.000\" , E 11° 30' 0.000\"");
  // Shift with the stored location shows it on the map, in degrees.
  static double shownAt[2];
  // Zero means that the hook has not been called, which the check without Shift relies on.
  shownAt[0] = shownAt[1] = 0;
  findRowHooks h{};
  h.showPosition = [](double lat, double lon) { shownAt[0] = lat, shownAt[1] = lon; };
  setFindRowHooks(&h);
  findWndControlCommand(id, values);
  EXPECT_EQ(shownAt[0], 0.0);  // without Shift nothing
  // The key press goes through the test library so that QGuiApplication reports the modifier. The
  // assertion after it stops the test here if the platform does not track the key.
  QTest::keyPress(values, Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
  findWndControlCommand(id, values);
  // The row holds radians and the hook receives degrees; the small tolerance absorbs the rounding
  // of the two conversions.
  EXPECT_NEAR(shownAt[0], 48.125, 1e-9);
  EXPECT_NEAR(shownAt[1], 11.5, 1e-9);
  // The modifier state belongs to the application, so an unreleased Shift would reach later tests.
  QTest::keyRelease(values, Qt::Key_Shift);
  setFindRowHooks(nullptr);
  // The map windows do not exist: their entries read as a window not open.
  g_messages.clear();
  for (int entry : {0, 1}) {
    values->setCurrentIndex(entry);
    findCriterion c{};
    findWndLocked r(id);
    EXPECT_EQ(findWndGetRow(*r.get(), 0, &c), stFail) << entry;
    // The block is freed although the read failed, because findWndGetRow fills value before it
    // looks at the location.
    memFreeDA(&c.value);
  }
  EXPECT_TRUE(g_messages.empty());
  // An area: its two corners.
  findCriterion area = criterion(10, 42, vcCoordinate);
  // An area is given in degrees, unlike the single position above. A negative west value is shown
  // with a W: -11.25 becomes W 11° 15'.
  area.geoNorth = 48.5, area.geoWest = -11.25, area.geoSouth = 48.0, area.geoEast = -11.0;
  findCriterion areaBack{};
  ASSERT_EQ(roundTrip(area, &areaBack), stOk);
  EXPECT_EQ(values->itemText(3).toStdString(),
            "N 48° 30' 0.000\" , W 11° 15' 0.000\" - N 48° 0' 0.000\" , W 11° 0' 0.000\"");
  EXPECT_EQ(areaBack.geoEast, -11.0);
  // A location at (0, 0) is none: the row reads -1.
  findCriterion none = criterion(10, 41, vcCoordinate);
  findCriterion noneBack{};
  EXPECT_EQ(roundTrip(none, &noneBack), stFail);
  // No stored location was selected, so the list stays on its first entry, which readLocation
  // answers with stFail.
  EXPECT_EQ(values->currentIndex(), 0);
  memFreeDA(&back.value);
  memFreeDA(&areaBack.value);
  memFreeDA(&noneBack.value);
}

TEST_F(FindRowValues, TheRowToolsMenu) {
  auto* field = child<QComboBox>("findRow0Field");
  auto* ops = child<QComboBox>("findRow0Operator");
  // Builds the tools menu anew for each call, so the checks reflect the row as it is now. Returns
  // the commands in menu order and, on request, those that are checked.
  auto commands = [&](std::vector<uint32_t>* checked = nullptr) {
    findWndLocked r(id);
    std::unique_ptr<QMenu> m(findRowToolsMenuFor(r->rows[0], nullptr));
    std::vector<uint32_t> out;
    for (QAction* a : m->actions()) {
      out.push_back(uiActionCommand(a));
      if (checked && a->isChecked()) checked->push_back(uiActionCommand(a));
    }
    return out;
  };
  choose(id, field, 11);
  choose(id, ops, 12);
  std::vector<uint32_t> checked;
  EXPECT_EQ(commands(&checked), (std::vector<uint32_t>{45910, 45911, 45912}));
  // The row has no choice yet, and the menu marks 45910, the same value that findWndGetRow uses
  // when neither a choice nor a number is present.
  EXPECT_EQ(checked, std::vector<uint32_t>{45910});
  // The chosen command runs through the registry on the target's row; a
  // target without a row's widget changes nothing.
  findRegisterRowTools();
  actTarget target;
  target.context = actContext::findWindow;
  target.viewId = id;
  // actRun gives 0 here because the target names the window but no row; with the row's widget set
  // it gives 1.
  EXPECT_EQ(actRun(45912, target), 0);
  {
    findWndLocked r(id);
    target.widget = r->rows[0].rowWidget;
  }
  EXPECT_EQ(actRun(45912, target), 1);
  checked.clear();
  commands(&checked);
  EXPECT_EQ(checked, std::vector<uint32_t>{45912});
  findCriterion res{};
  {
    findWndLocked r(id);
    ASSERT_EQ(findWndGetRow(*r.get(), 0, &res), stOk);
  }
  // The menu's choice wins over the field's text: findWndGetRow reads a number from the text only
  // while the choice is 0.
  EXPECT_EQ(res.number, 45912);
  memFreeDA(&res.value);
  choose(id, field, 5);
  choose(id, ops, 30);
  EXPECT_EQ(commands(), std::vector<uint32_t>{45901});
  choose(id, ops, 1);
  EXPECT_EQ(commands(), (std::vector<uint32_t>{45900, 45901}));
  // The menu button runs the menu; its choice goes into the text field.
  QTimer::singleShot(20, [] {
    // Runs from the timer started before the menu opens. The menu call below does not return until
    // the menu closes, so code placed after it could not operate the menu.
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (QAction* a = m ? uiMenuFind(m, 45900) : nullptr) {
      m->setActiveAction(a);
      QTest::keyClick(m, Qt::Key_Return);
    } else if (m) {
      // Closes a menu that lacks the command, so the test fails at its check instead of waiting
      // for ever.
      m->close();
    }
  });
  findWndControlCommand(id, child("findRow0Menu"));
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "##");
}

TEST_F(FindRowValues, AnnotationRows) {
  useAnnotationFields();
  auto* values = child<QComboBox>("findRow0ValueList");
  // A name of the global list: its index.
  findCriterion place = criterion(23, 6, vcString);
  place.value = strFromView(u"Place");
  place.value2 = strFromView(u"Rome");
  findCriterion back{};
  ASSERT_EQ(roundTrip(place, &back), stOk);
  // Still two entries: "Place" was found in the global list, so selectAnnotation appended nothing.
  EXPECT_EQ(values->count(), 2);
  EXPECT_EQ(back.number, 1);
  EXPECT_EQ(qtText(back.value).toStdString(), "Place");
  EXPECT_EQ(qtText(back.value2).toStdString(), "Rome");
  // The text field shows value2, the wanted text, while value went to the list as the field's
  // name.
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "Rome");
  // Names the list lacks get numbers of their own, one after the other.
  findCriterion other = criterion(23, 4, vcString);
  other.value = strFromView(u"Weather");
  other.value2 = strFromView(u"rain");
  findCriterion otherBack{};
  ASSERT_EQ(roundTrip(other, &otherBack), stOk);
  EXPECT_GE(otherBack.number, findFirstOwnAnnotation);
  EXPECT_EQ(qtText(otherBack.value).toStdString(), "Weather");
  // The old name is released before the criterion is used again; value2 stays and serves the
  // second round.
  memFreeDA(&other.value);
  other.value = strFromView(u"Season");
  findCriterion secondBack{};
  ASSERT_EQ(roundTrip(other, &secondBack), stOk);
  // Each set refills the list and drops names added before, but the counter behind the numbers is
  // global and goes on rising, so "Season" gets the next one.
  EXPECT_EQ(secondBack.number, otherBack.number + 1);
  // Empty or not: the field's index and name.
  findCriterion empty = criterion(23, 11, vcString);
  empty.value = strFromView(u"Mood");
  findCriterion emptyBack{};
  ASSERT_EQ(roundTrip(empty, &emptyBack), stOk);
  // Codes 11 and 12 need no wanted text: listValue takes the list's index, 0 for "Mood", and
  // number is left alone.
  EXPECT_EQ(emptyBack.listValue, 0);
  EXPECT_EQ(qtText(emptyBack.value).toStdString(), "Mood");
  // Without a wanted text the row is refused.
  child<QLineEdit>("findRow0Text")->clear();
  {
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, place);
    // Cleared again after the set, which has just put "Rome" into the field.
    child<QLineEdit>("findRow0Text")->clear();
    findCriterion none{};
    g_messages.clear();
    EXPECT_EQ(findWndGetRow(*r.get(), 0, &none), 22423);
    EXPECT_EQ(g_messages.size(), 1u);
    memFreeDA(&none.value);
  }
  // The names come from hooks that are global, so they are removed before the next test.
  setFindRowHooks(nullptr);
  for (findCriterion* c : {&place, &back, &other, &otherBack, &secondBack, &empty, &emptyBack}) {
    memFreeDA(&c->value);
    memFreeDA(&c->value2);
  }
}

TEST_F(FindRowValues, ChangedLabelsRefillTheScopeListKeepingItsChoice) {
  auto* scope = child<QComboBox>("findScopeList");
  scope->setCurrentIndex(8);
  // Writing the label into the option record does not reach the window by itself; the event sent
  // below makes it refill the list.
  FDA* labels = &optRecord()->labels;
  fdaSetString(strFromView(u"Urgent"), labels, 2, optLabelType, -1, 0, true);
  arrive(32825, nullptr, nullptr, id);
  EXPECT_EQ(scope->currentIndex(), 8);
  EXPECT_EQ(scope->itemText(8).toStdString(), "with label: Urgent");
}

// A window of twelve rows, one per editor, each showing its value controls
// and unit (saved with ORVISTO_SCREENSHOTS=1).
TEST_F(FindRowValues, ScreenshotOfTwelveEditors) {
  useAnnotationFields();
  // The order carries meaning: criterion i has editor class i, and the loops below compare the
  // row's index with its class and its visible controls.
  findCriterion rows[12] = {criterion(7, 0, vcBoolean),    criterion(2, 0, vcString),  criterion(5, 1, vcString),
                            criterion(11, 12, vcNumber),   criterion(16, 18, vcDate),  criterion(5, 14, vcNumber),
                            criterion(15, 2, vcNumber),    criterion(20, 0, vcLabelList), criterion(10, 28, vcRational),
                            criterion(10, 25, vcRational), criterion(23, 4, vcString), criterion(16, 2, vcDate)};
  rows[1].value = strFromView(u"holiday");
  rows[2].value = strFromView(u"Blue");
  rows[3].number = 45911;
  rows[4].dateValue = 450;
  rows[5].number = 320;
  rows[6].number = 10240;
  rows[7].listValue = 2;
  rows[8].ratioNum = __builtin_bswap16(56), rows[8].ratioDen = __builtin_bswap16(10);
  rows[9].ratioNum = __builtin_bswap16(1), rows[9].ratioDen = __builtin_bswap16(250);
  rows[10].value = strFromView(u"Place");
  rows[10].value2 = strFromView(u"Rome");
  rows[11].dateValue = cnvFields2RwTime(2024, 7, 14, 0, 0, 0);
  QWidget* w = findWndHwnd(id);
  w->resize(1000, 560);
  w->show();
  {
    findWndLocked r(id);
    // The window already has row 0, so eleven more make twelve.
    for (int i = 1; i < 12; ++i) findWndAddRow(*r.get(), 0, 0);
    for (int i = 0; i < 12; ++i) {
      findWndSetRow(*r.get(), i, rows[i]);
      EXPECT_EQ(r->rows[size_t(i)].editorClass, i);
    }
    findWndLayout(*r.get());
  }
  QApplication::processEvents();
  // Each row shows the controls of its class and no others.
  const char* shown[12] = {"", "Text", "Menu Text", "Menu", "Text UnitLabel", "Number UnitLabel",
                           "Number UnitList", "ValueList", "ValueCombo", "UnitLabel ValueCombo", "Text ValueList", "Date"};
  for (int i = 0; i < 12; ++i) {
    QStringList visible;
    for (const char* part : {"Text", "ValueList", "ValueCombo", "Date", "Number", "Menu", "UnitLabel", "UnitList"}) {
      QWidget* c = w->findChild<QWidget*>(QStringLiteral("findRow%1%2").arg(i).arg(QLatin1String(part)));
      if (c && c->isVisibleTo(w)) visible << QLatin1String(part);
    }
    // The expected texts name the controls alphabetically, so the order in which the loop finds
    // them does not matter.
    visible.sort();
    EXPECT_EQ(visible.join(u' ').toStdString(), shown[i]) << i;
  }
  EXPECT_EQ(child<QLabel>("findRow5UnitLabel")->text().toStdString(), " kbps");
  // 10240 bytes divide into 10 KB but not into whole MB, so KB is the unit shown.
  EXPECT_EQ(child<QComboBox>("findRow6UnitList")->currentText().toStdString(), "KB");
  EXPECT_EQ(child<QComboBox>("findRow9ValueCombo")->currentText().toStdString(), "1/250");
  testui::saveScreenshot(w, "findui-find-twelve-editors");
  setFindRowHooks(nullptr);
  for (findCriterion& c : rows) {
    memFreeDA(&c.value);
    memFreeDA(&c.value2);
  }
}

TEST_F(FindRowValues, AQueryGoesFromAWindowToAFileAndIntoAnother) {
  findQuery* q = queryNew(findScopeSelected, 0, 0, 1, 0);
  queryAddString(q, 2, 1, strFromView(u"holiday", true));
  queryAddNumber(q, 15, 2, 4096);  // lists of units are the frame's: read back as a number below
  queryAddDate(q, 16, 2, cnvFields2RwTime(2021, 3, 4, 0, 0, 0), 0);
  queryAddBool(q, 7, 0);
  queryAddKind(q, 20, 0, 4);
  queryAddKind(q, 1, 1, 4);
  queryAddRational(q, 10, 26, 1, 250);
  queryAddRational(q, 10, 29, 56, 10);
  queryAddCoordinate(q, 48.125, 11.5, 5000);
  queryAddGeoRange(q, 48.5, 11.25, 48.0, 11.75);
  queryAddStrings(q, 23, 6, strFromView(u"Weather", true), strFromView(u"rain", true));
  queryAddNumber(q, 10, 9, 800);
  queryAddNumber(q, 11, 14, 45911);
  uint32_t catalogs[] = {11, 12};
  DA ids{};
  memInitDAWith(&ids, 4, 2, catalogs, 2);
  querySetCatalogs(q, &ids);
  // One row for each add call above; the catalogs are set on the query and add none.
  ASSERT_EQ(q->rowCount, 13);
  ASSERT_EQ(findWndSetQuery(id, *q), stOk);
  EXPECT_EQ(child<QComboBox>("findAndOrList")->currentIndex(), 1);
  EXPECT_EQ(child<QComboBox>("findScopeList")->currentIndex(), findScopeSelected);
  EXPECT_TRUE(child("findChooseCatalogs")->isEnabled());

  const std::string path = testenv::freshDir("query") + "/saved.query";
  strBlock p = strFromView(qtView(QString::fromStdString(path)));
  ASSERT_EQ(findWndSaveQuery(id, p), stOk);
  findQuery* back = queryReadXML(p, 0);
  ASSERT_NE(back, nullptr);
  const uint32_t second = findWndCreate(QRect(), nullptr, nullptr);
  ASSERT_EQ(findWndSetQuery(second, *back), stOk);
  findQuery again = findWndGetQuery(second);
  findQuery first = findWndGetQuery(id);
  EXPECT_EQ(again.scope, first.scope);
  EXPECT_EQ(again.isAND, first.isAND);
  EXPECT_EQ(again.append, first.append);
  // The catalogs travel as the UUIDs of catalogs of the catalog folder; none
  // is loaded here.
  ASSERT_EQ(again.rowCount, 13);
  strBlock a = queryXMLText(&first), b = queryXMLText(&again), original = queryXMLText(q);
  EXPECT_EQ(qtText(a).toStdString(), qtText(b).toStdString());
  // The rows hold what the query held (its catalogs are not loaded here).
  auto rowsOf = [](const strBlock& xml) {
    // Drops what stands before the first row, where the two texts may differ because the catalogs
    // are not loaded.
    const QString t = qtText(xml);
    return t.mid(t.indexOf(QLatin1String("<row>")));
  };
  EXPECT_EQ(rowsOf(a).toStdString(), rowsOf(original).toStdString());
  memFreeDA(&original);
  memFreeDA(&a);
  memFreeDA(&b);
  // The second argument is 0 for the two queries held by value and 1 for those that came as
  // pointers.
  queryFree(&again, 0);
  queryFree(&first, 0);
  queryFree(back, 1);
  queryFree(q, 1);

  // A save that the file layer refuses leaves the old file whole.
  const std::string before = testenv::readFile(path);
  ::chmod(path.c_str(), 0444);
  EXPECT_NE(findWndSaveQuery(id, p), stOk);
  // A refused save must neither empty nor replace the file, so its bytes are compared with those
  // read before the write was barred.
  EXPECT_EQ(testenv::readFile(path), before);
  memFreeDA(&p);
}

TEST_F(FindRowValues, TheCatalogChoiceOfScopeOne) {
  {
    findWndLocked r(id);
    const uint32_t seven = 7;
    memAppendDA(&r->catalogIds, &seven);
  }
  // Headless the choice is cancelled and the catalogs stay.
  EXPECT_NE(findWndChooseCatalogs(id), stOk);
  // Static for the same reason as the message log: the service below is a lambda without a
  // capture.
  static std::vector<uint32_t> preselected;
  preselected.clear();
  uiServices u{};
  u.messageBox = recordBox;
  // Answers like a user who picks catalogs 9 and 11. The list chosen works both ways: it arrives
  // with the window's present catalogs, which are recorded, and is then freed and rebuilt with the
  // answer.
  u.selectTokens = [](uint32_t kind, const DA*, DA* chosen, uint32_t, uint32_t) -> statusCode {
    EXPECT_EQ(kind, uint32_t(tokenKindCatalog));
    for (uint64_t i = 0; i < memCountDA(chosen); ++i) preselected.push_back(tokenOwnId(tokenListAt(chosen, i)));
    memFreeDA(chosen);
    memInitDA(chosen, sizeof(Token), 2, false);
    for (uint32_t c : {9u, 11u}) {
      const Token t = tokenMake(tokenKindCatalog, c, 0);
      memAppendDA(chosen, &t);
    }
    return stOk;
  };
  setUiServices(&u);
  EXPECT_EQ(findWndChooseCatalogs(id), stOk);
  EXPECT_EQ(preselected, std::vector<uint32_t>{7});
  findWndLocked r(id);
  // Two and not three: the answer replaces catalog 7 instead of joining it.
  ASSERT_EQ(memCountDA(&r->catalogIds), 2u);
  EXPECT_EQ(*static_cast<const uint32_t*>(memAtDA(&r->catalogIds, 1)), 11u);
}

TEST_F(FindRowValues, PreparedCriteriaAreReadWhole) {
  {
    findWndLocked r(id);
    for (int i = 0; i < 20; ++i) {
      findCriterion c = criterion(2, 0, vcString);
      c.value = strFromView(u"x");
      memAppendDA(&r->preparedCriteria, &c);
    }
  }
  findQuery q = findWndGetQuery(id);
  // The criteria come from the prepared list and the window's own empty row is passed over, so the
  // count is 20 and the read is not refused.
  EXPECT_EQ(q.rowCount, 20);
  EXPECT_EQ(memCountDA(&q.rows), 20u);
  queryFree(&q, 0);
}

TEST_F(FindRowValues, DroppedQueryFiles) {
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  queryAddString(q, 2, 0, strFromView(u"dropped", true));
  queryAddString(q, 13, 0, strFromView(u"second", true));
  q->rowCount = 2;
  const std::string dir = testenv::freshDir("drops");
  // The same query is written under three names, so whether a file is taken can depend on its name
  // alone, not on its content.
  for (const char* name : {"Smart.QUERY", "a.txt", "a.q"}) {
    strBlock p = strFromView(qtView(QString::fromStdString(dir + "/" + name)));
    queryWriteXML(q, p);
    memFreeDA(&p);
  }
  queryFree(q, 1);
  struct Case {
    const char* name;
    bool taken;
  } cases[] = {{"a.txt", false}, {"a.q", false}, {"Smart.QUERY", true}};
  // The accepted file comes last because it changes the window to two rows; the refused ones must
  // leave the single row in place. "Smart.QUERY" also shows that the extension's case is ignored.
  for (const Case& c : cases) {
    EXPECT_EQ(findWndDropQueryFile(id, QString::fromStdString(dir + "/" + c.name)), c.taken) << c.name;
    findWndLocked r(id);
    EXPECT_EQ(r->rows.size(), c.taken ? 2u : 1u) << c.name;
  }
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "dropped");
  // Through a drop event with a uri list: the first local file.
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("https://example.org/x.query")),
                QUrl::fromLocalFile(QString::fromStdString(dir + "/Smart.QUERY"))});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Emptied so that "dropped" can return only through the drop event.
  child<QLineEdit>("findRow0Text")->setText(QString());
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(findWndHwnd(id), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QApplication::sendEvent(findWndHwnd(id), &drop);
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "dropped");
}

}  // namespace

// ---- finds over a scanned catalog -------------------------------------------------------------------

namespace scanned {

// Hands the find threads' notices to the window on the user-interface
// thread, as the program's poster does.
uint16_t deliver(uint32_t event, void* payload, int64_t value) {
  // The listed events carry a notice in their payload. One of them that arrives without a payload
  // is no notice and is not passed on.
  const bool notice = ((event >= 32799 && event <= 32804) || event == 32807 || event == 32808) && payload;
  wmFindNotice n{};
  uint32_t windowId = uint32_t(value);
  if (notice) {
    // The fields are copied out at offsets 0, 8, 16 and 20, because the queued call below runs
    // after this function has returned, when the payload may be gone.
    const auto* b = static_cast<const uint8_t*>(payload);
    std::memcpy(&n.word1, b, 8);
    std::memcpy(&n.word2, b + 8, 8);
    std::memcpy(&n.word3, b + 16, 4);
    std::memcpy(&n.word4, b + 20, 2);
    windowId = n.findWindowId();
  }
  if (notice || event == 32805 || event == 32806)
    QMetaObject::invokeMethod(
        qApp, [event, n, notice, windowId] { arrive(event, nullptr, notice ? &n : nullptr, windowId); },
        Qt::QueuedConnection);
  // Returns at once to the find's thread; the notice is handled when the event loop of the
  // user-interface thread next runs.
  return 0;
}

std::string convertTool() { return testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert"; }

// Returns the bytes of the picture, or an empty string when the tool fails, which the caller
// checks through the size.
std::string madeJpeg(const std::string& name, const std::string& size, const std::string& pattern) {
  const std::string file = testenv::freshDir("made") + "/" + name;
  if (testenv::run({convertTool(), "-size", size, pattern, "-quality", "95", file}) != 0) return {};
  return testenv::readFile(file);
}

// The window's find, run to its end.
std::set<std::string> findNow(uint32_t id) {
  // The names in angle brackets are markers: they match no expected set and show in the failure
  // text which step went wrong.
  if (findWndStartFind(nullptr, id) != stOk) return {"<no start>"};
  const bool ended = testui::pumpUntil(
      [id] {
        // Locked anew for each check and released between them, so the notices that end the run
        // can reach the window. A window that is gone does not count as ended.
        findWndLocked r(id);
        return r && r->runs.empty();
      },
      30000);
  // Handles what is still queued, so the window's list is up to date before its names are read.
  QApplication::processEvents();
  return ended ? findWindowFoundNames(id) : std::set<std::string>{"<no end>"};
}

}  // namespace scanned

// A window over a catalog the scan made of files ImageMagick wrote: rows of
// several editors find their items, and the query saved from the window and
// loaded into another gives the same rows and the same items.
TEST(FindRowsScanned, RowsOfSeveralEditorsFindTheirItems) {
  if (!testenv::haveTool(scanned::convertTool())) GTEST_SKIP() << "ImageMagick missing";
  const std::string small = scanned::madeJpeg("small.jpg", "32x24", "gradient:red-blue");
  const std::string big = scanned::madeJpeg("big.jpg", "400x400", "plasma:fractal");
  ASSERT_FALSE(small.empty());
  // The sizes are checked because the search below divides at 10 KB, which is 10240 bytes: the
  // large picture has to lie above it and the small one below.
  ASSERT_GT(big.size(), 20000u);
  ASSERT_LT(small.size(), 10000u);
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t cat = lib.scan("Holiday", photos,
                                {{"beach.jpg", big},
                                 {"dune.JPG", small},
                                 {"notes.txt", std::string(30000, 'n')},
                                 {"trip/harbour.jpg", big}});
  ASSERT_NE(cat, 0u);
  findWndRegisterClass();
  findWndResetForTests();
  fndeRegisterHooks();
  shellUpcalls s{};
  s.postMessage = scanned::deliver;
  setShellUpcalls(&s);
  findUiRegister();
  optSetBool(prfPlaySound, 0);
  // A label on one of the large pictures.
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  for (uint64_t i = 0; i < items.count; ++i) {
    const Token t = tokenListAt(&items, i);
    strBlock name = tokenGetText(t, 1);
    if (strViewToUtf8(strView(name)) == "beach.jpg") {
      // The harbour picture has the same bytes but no label, so the later search by label has to
      // tell the two apart.
      EXPECT_EQ(tokenSetLabel(t, 2), stOk);
    }
    memFreeDA(&name);
  }
  memFreeDA(&items);

  optSetRect(prfFindWinRect, optRect{2, 40, 1000, 640});
  const uint32_t id = findWndCreate(QRect(), nullptr, nullptr);
  QWidget* w = findWndHwnd(id);
  w->show();
  auto row = [&](int n, const char* part) {
    return w->findChild<QWidget*>(QStringLiteral("findRow%1%2").arg(n).arg(QLatin1String(part)));
  };
  auto chooseIn = [&](int n, const char* part, int64_t data) {
    auto* c = qobject_cast<QComboBox*>(row(n, part));
    c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(data)));
    findWndControlCommand(id, c);
  };
  // Filetype is "jpeg", Size is more than 10 KB, Modification date is in the
  // last 1 week: the two large pictures.
  chooseIn(0, "Field", 26);
  chooseIn(0, "Operator", 0);
  qobject_cast<QLineEdit*>(row(0, "Number"))->setText(QStringLiteral("jpeg"));
  // The Add button of row 0 creates row 1, whose controls are then found by their own names.
  findWndControlCommand(id, row(0, "Add"));
  chooseIn(1, "Field", 15);
  chooseIn(1, "Operator", 2);
  qobject_cast<QLineEdit*>(row(1, "Number"))->setText(QStringLiteral("10"));
  qobject_cast<QComboBox*>(row(1, "UnitList"))->setCurrentIndex(1);
  findWndControlCommand(id, row(1, "Add"));
  chooseIn(2, "Field", 16);
  chooseIn(2, "Operator", 9);
  qobject_cast<QLineEdit*>(row(2, "Number"))->setText(QStringLiteral("1"));
  qobject_cast<QComboBox*>(row(2, "UnitList"))->setCurrentIndex(1);
  // The small picture falls out by its size. The text file is larger than 10 KB and just as new,
  // so it is the Filetype row that excludes it.
  EXPECT_EQ(scanned::findNow(id), (std::set<std::string>{"beach.jpg", "harbour.jpg"}));
  // Every JPEG, whatever the case of its name.
  findWndControlCommand(id, row(2, "Remove"));
  // Row 2 was removed first, so row 1 still had its place when its own button was used.
  findWndControlCommand(id, row(1, "Remove"));
  EXPECT_EQ(scanned::findNow(id), (std::set<std::string>{"beach.jpg", "dune.JPG", "harbour.jpg"}));
  // Label is the second label, with Item kind is Picture.
  chooseIn(0, "Field", 20);
  // Set by index, as a label row reads the index of its list. The item kind below is chosen by
  // item data, which is what a kind row reads.
  qobject_cast<QComboBox*>(row(0, "ValueList"))->setCurrentIndex(2);
  findWndControlCommand(id, row(0, "Add"));
  chooseIn(1, "Field", 1);
  chooseIn(1, "ValueList", 4);
  EXPECT_EQ(scanned::findNow(id), std::set<std::string>{"beach.jpg"});

  // Saved and loaded into a second window: the same rows, the same items.
  const std::string path = testenv::freshDir("queries") + "/label.query";
  strBlock p = strFromView(qtView(QString::fromStdString(path)));
  ASSERT_EQ(findWndSaveQuery(id, p), stOk);
  findQuery* loaded = queryReadXML(p, 0);
  memFreeDA(&p);
  ASSERT_NE(loaded, nullptr);
  const uint32_t second = findWndCreate(QRect(), nullptr, nullptr);
  findWndHwnd(second)->show();
  ASSERT_EQ(findWndSetQuery(second, *loaded), stOk);
  // The loaded query is released before the second window is read and searched, so the window has
  // to work from its own rows.
  queryFree(loaded, 1);
  findQuery a = findWndGetQuery(id), b = findWndGetQuery(second);
  strBlock ta = queryXMLText(&a), tb = queryXMLText(&b);
  EXPECT_EQ(qtText(ta).toStdString(), qtText(tb).toStdString());
  memFreeDA(&ta);
  memFreeDA(&tb);
  queryFree(&a, 0);
  queryFree(&b, 0);
  EXPECT_EQ(scanned::findNow(second), std::set<std::string>{"beach.jpg"});

  for (uint32_t w2 : findWndIds()) findWndClose(w2, false);
  // The order of the end matters: the windows and their widgets go first, then the finds are
  // stopped. Notices still queued are handled before the find contexts are freed, and the poster
  // is taken away last.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  fndeShutdownFinds(10000);
  QCoreApplication::processEvents();
  fndeFreeFindContexts();
  setShellUpcalls(nullptr);
}

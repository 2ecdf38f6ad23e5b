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

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/upcalls.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findFieldTables.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/qtStrings.h"

namespace {

std::vector<std::string> g_messages;
uint16_t recordBox(const strBlock& text, uint32_t, const strBlock&) {
  g_messages.push_back(qtText(text).toStdString());
  return 0;
}

class FindRowValues : public ::testing::Test {
 protected:
  void SetUp() override {
    findWndRegisterClass();
    findWndResetForTests();
    uiServices u{};
    u.messageBox = recordBox;
    setUiServices(&u);
    g_messages.clear();
    optSetRect(prfFindWinRect, optRect{2, 40, 789, 540});
    id = findWndCreate(QRect(), nullptr, nullptr);
  }
  void TearDown() override {
    for (uint32_t w : findWndIds()) findWndClose(w, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setUiServices(nullptr);
  }
  static void TearDownTestSuite() { fndeFreeFindContexts(); }

  // Puts the criterion into row 0 and reads it back.
  statusCode roundTrip(const findCriterion& in, findCriterion* out, int16_t* shownClass = nullptr) {
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, in);
    if (shownClass) *shownClass = r->rows[0].editorClass;
    return findWndGetRow(*r.get(), 0, out);
  }
  template <class T = QWidget>
  T* child(const char* name) {
    return findWndHwnd(id)->findChild<T*>(QLatin1String(name));
  }
  uint32_t id = 0;
};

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
  EXPECT_EQ(field->count(), 28);
  EXPECT_EQ(field->currentText().toStdString(), "Any text field");
  EXPECT_EQ(ops->count(), 7);
  EXPECT_EQ(ops->currentText().toStdString(), "contains");
  EXPECT_TRUE(child("findRow0Text")->isVisibleTo(findWndHwnd(id)));
  auto choose = [&](QComboBox* c, int index) {
    c->setCurrentIndex(index);
    findWndControlCommand(id, c);
  };
  // Video: 25 entries without option 89 or 83, 26 with one.
  choose(field, field->findData(8));
  EXPECT_EQ(ops->count(), 25);
  EXPECT_EQ(ops->findData(16), -1);
  optSetBool(prfShowDebugMenu, 1);
  choose(field, field->findData(8));
  EXPECT_EQ(ops->count(), 26);
  optSetBool(prfShowDebugMenu, 0);
  // From Modification Date to Creation Date the choice stays and only the
  // texts of 11 and 12 change.
  choose(field, field->findData(17));
  choose(ops, ops->findData(11));
  EXPECT_EQ(ops->currentText().toStdString(), "is Creation Date");
  choose(field, field->findData(16));
  EXPECT_EQ(ops->currentData().toInt(), 11);
  EXPECT_EQ(ops->currentText().toStdString(), "is Modified Date");
  EXPECT_EQ(ops->itemText(ops->findData(12)).toStdString(), "is not Modified Date");
  // A separator of the field list: no operators, no value control.
  choose(field, 7);
  EXPECT_EQ(ops->count(), 0);
  findWndLocked r(id);
  EXPECT_EQ(r->rows[0].editorClass, 0);
  EXPECT_FALSE(child("findRow0Text")->isVisibleTo(findWndHwnd(id)));
}

TEST_F(FindRowValues, EveryOperatorGoesIntoARowAndBack) {
  int checked = 0;
  for (const findOperatorEntry& e : findOperatorRows()) {
    if (findIsSeparator(e)) continue;
    // The rows whose lists come with the frame's choice lists, and the
    // classes read from maps, are left to those.
    if (e.valueClass == vcRational || e.valueClass == vcCoordinate || e.valueClass == vcKindList) continue;
    if (e.editor == 6 || e.editor == 8 || e.editor == 9 || (e.editor == 7 && e.list != listLabels) ||
        e.editor == 10 || e.editor == 3)
      continue;
    if ((e.kind == 16 || e.kind == 17) && e.code >= 18) continue;  // times of day
    if (e.kind == 8 && e.code == findVideoDebugCode) continue;
    findCriterion in = criterion(e.kind, e.code, e.valueClass);
    if (e.valueClass == vcString) in.value = strFromView(u"abc");
    if (e.valueClass == vcNumber) in.number = e.kind == 26 || e.kind == 27 ? 0x2E4A5047 : 42;
    if (e.valueClass == vcDate) in.dateValue = cnvFields2RwTime(2020, 5, 17, 0, 0, 0);
    if (e.valueClass == vcLabelList) in.listValue = 3;
    findCriterion out{};
    int16_t shown = -1;
    const statusCode st = roundTrip(in, &out, &shown);
    EXPECT_EQ(st, stOk) << e.kind << "/" << e.name;
    EXPECT_EQ(shown, e.editor) << e.kind << "/" << e.name;
    EXPECT_EQ(out.kind, e.kind) << e.name;
    EXPECT_EQ(out.op, e.code) << e.name;
    if (e.editor != 0) {
      EXPECT_EQ(out.valueClass, e.valueClass) << e.kind << "/" << e.name;
    }
    if (e.valueClass == vcString) {
      EXPECT_EQ(qtText(out.value).toStdString(), "abc") << e.name;
    }
    if (e.valueClass == vcNumber && e.editor != 0) {
      EXPECT_EQ(out.number, in.number) << e.kind << "/" << e.name;
    }
    if (e.valueClass == vcDate && e.editor == 11) {
      EXPECT_EQ(out.dateValue, in.dateValue) << e.name;
    }
    if (e.valueClass == vcLabelList) {
      EXPECT_EQ(out.listValue, 3) << e.name;
    }
    memFreeDA(&in.value);
    memFreeDA(&out.value);
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST_F(FindRowValues, TheMendedReadings) {
  // A Label row reads the index of its list's choice ("n.a." is 0).
  findCriterion label = criterion(20, 0, vcLabelList);
  label.listValue = 2;
  findCriterion out{};
  ASSERT_EQ(roundTrip(label, &out), stOk);
  EXPECT_EQ(out.valueClass, vcLabelList);
  EXPECT_EQ(out.listValue, 2);
  EXPECT_EQ(child<QComboBox>("findRow0ValueList")->itemText(0).toStdString(), "n.a.");
  // Filetype ".jpg" reads as type codes hold it and shows as ".JPG".
  {
    findWndLocked r(id);
    findWndSetRow(*r.get(), 0, criterion(26, 0, vcNumber));
    child<QLineEdit>("findRow0Number")->setText(QStringLiteral(".jpg"));
    findCriterion code{};
    ASSERT_EQ(findWndGetRow(*r.get(), 0, &code), stOk);
    EXPECT_EQ(code.dateValue, 0x2E4A5047u);
    EXPECT_EQ(code.number, 0x2E4A5047);
    memFreeDA(&code.value);
    findCriterion jpeg = criterion(26, 0, vcNumber);
    jpeg.dateValue = 0x2E4A5047;
    findWndSetRow(*r.get(), 0, jpeg);
  }
  EXPECT_EQ(child<QLineEdit>("findRow0Number")->text().toStdString(), ".JPG");
  memFreeDA(&out.value);
}

TEST_F(FindRowValues, RowsThatCannotBeRead) {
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
    findCriterion set = criterion(c.kind, c.op, vcString);
    findWndSetRow(*r.get(), 0, set);
    // A separator cannot be chosen by the user; the test puts it there.
    auto* ops = child<QComboBox>("findRow0Operator");
    ops->setCurrentIndex(ops->findData(c.op));
    findRowChooseEditor(*r.get(), r->rows[0]);
    child<QLineEdit>(r->rows[0].editorClass == 5 ? "findRow0Number" : "findRow0Text")->setText(QString::fromUtf8(c.text));
    findCriterion got{};
    EXPECT_EQ(findWndGetRow(*r.get(), 0, &got), c.expected) << c.what;
    EXPECT_EQ(g_messages.size(), c.message ? 1u : 0u) << c.what;
    if (c.message && !g_messages.empty()) {
      EXPECT_EQ(g_messages[0], "Please enter some valid find criteria !");
    }
    if (c.expected == 0) {
      EXPECT_STREQ(got.text8, "ABC") << c.what;
      EXPECT_EQ(qtText(got.value).toStdString(), "*abc*");
    }
    memFreeDA(&got.value);
  }
}

TEST_F(FindRowValues, AQueryGoesFromAWindowToAFileAndIntoAnother) {
  findQuery* q = queryNew(findScopeSelected, 0, 0, 1, 0);
  queryAddString(q, 2, 1, strFromView(u"holiday", true));
  queryAddNumber(q, 15, 2, 4096);  // lists of units are the frame's: read back as a number below
  queryAddDate(q, 16, 2, cnvFields2RwTime(2021, 3, 4, 0, 0, 0), 0);
  queryAddBool(q, 7, 0);
  queryAddKind(q, 20, 0, 4);
  uint32_t catalogs[] = {11, 12};
  DA ids{};
  memInitDAWith(&ids, 4, 2, catalogs, 2);
  querySetCatalogs(q, &ids);
  q->rowCount = 5;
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
  ASSERT_EQ(again.rowCount, 5);
  strBlock a = queryXMLText(&first), b = queryXMLText(&again);
  EXPECT_EQ(qtText(a).toStdString(), qtText(b).toStdString());
  memFreeDA(&a);
  memFreeDA(&b);
  queryFree(&again, 0);
  queryFree(&first, 0);
  queryFree(back, 1);
  queryFree(q, 1);

  // A save that the file layer refuses leaves the old file whole.
  const std::string before = testenv::readFile(path);
  ::chmod(path.c_str(), 0444);
  EXPECT_NE(findWndSaveQuery(id, p), stOk);
  EXPECT_EQ(testenv::readFile(path), before);
  memFreeDA(&p);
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
  child<QLineEdit>("findRow0Text")->setText(QString());
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(findWndHwnd(id), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QApplication::sendEvent(findWndHwnd(id), &drop);
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text().toStdString(), "dropped");
}

}  // namespace

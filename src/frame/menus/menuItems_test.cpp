// The menu item helpers on a QMenu: appended with and without a separator,
// inserted before a reference by command (also in a submenu) or position,
// texts cut to 255 characters, refused insertions logged with the menu left
// as it was.
#include "frame/menus/menuItems.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "logCapture.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// The menu as "command:text" (a separator "-").
std::vector<std::string> items(QMenu& m) {
  std::vector<std::string> v;
  for (QAction* a : m.actions())
    v.push_back(a->isSeparator() ? "-" : std::to_string(uiActionCommand(a)) + ":" + a->text().toStdString());
  return v;
}

using list = std::vector<std::string>;

TEST(MenuItems, AppendAndInsert) {
  QMenu m;
  // Appended on an empty popup, a separator first.
  ASSERT_EQ(dspMenuAddItem(&m, strFromView(u"One", true), 101, dspMenuAppend, false, true), stOk);
  EXPECT_EQ(items(m), (list{"-", "101:One"}));
  ASSERT_EQ(dspMenuAddItem(&m, strFromView(u"Two", true), 102, dspMenuAppend, false, false), stOk);
  // Before a command: the flag adds nothing.
  ASSERT_EQ(dspMenuAddItem(&m, strFromView(u"Half", true), 103, 102, true, true), stOk);
  EXPECT_EQ(items(m), (list{"-", "101:One", "103:Half", "102:Two"}));
  // Before a position.
  ASSERT_EQ(dspMenuAddItem(&m, strFromView(u"Zero", true), 104, 0, false, true), stOk);
  EXPECT_EQ(items(m), (list{"104:Zero", "-", "101:One", "103:Half", "102:Two"}));
  // Before a command of a submenu: into that submenu.
  QMenu* sub = m.addMenu(QStringLiteral("Sub"));
  uMenuInsert(sub, -1, 201, strFromView(u"Inner", true), true);
  ASSERT_EQ(dspMenuAddItem(&m, strFromView(u"Before inner", true), 202, 201, true, false), stOk);
  EXPECT_EQ(items(*sub), (list{"202:Before inner", "201:Inner"}));
  // The separator at the top.
  ASSERT_EQ(dspMenuAddSeparator(&m, 77), stOk);
  EXPECT_EQ(items(m).front(), "-");
}

TEST(MenuItems, TextsAndRefusals) {
  QMenu m;
  // 300 characters: the first 255 reach the menu; a text without the
  // temporary mark stays the caller's.
  std::u16string longText;
  for (int i = 0; i < 300; ++i) longText += char16_t(u'a' + i % 26);
  strBlock text = strFromView(longText);
  ASSERT_EQ(dspMenuAddItem(&m, text, 301, dspMenuAppend, false, false), stOk);
  EXPECT_EQ(m.actions().back()->text(), qtText(longText.substr(0, 255)));
  EXPECT_EQ(strLength(text), 300u);
  memFreeDA(&text);
  // A missing reference: logged, nothing changed (a temporary text still freed).
  const list before = items(m);
  logCapture log(2);
  EXPECT_EQ(dspMenuAddItem(&m, strFromView(u"Lost", true), 302, 999, true, true), stFail);
  EXPECT_EQ(dspMenuAddItem(&m, strFromView(u"Lost", true), 303, 7, false, false), stFail);
  EXPECT_EQ(items(m), before);
  EXPECT_EQ(log.count("menuItems"), 2u);
  EXPECT_EQ(dspMenuAddItem(nullptr, strFromView(u"None", true), 304, dspMenuAppend, false, false), stFail);
  EXPECT_EQ(dspMenuAddSeparator(nullptr), stFail);
}

}  // namespace

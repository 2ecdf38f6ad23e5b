#include "uiservices/actions.h"

#include <gtest/gtest.h>

#include <QAction>

#include "logCapture.h"
#include "uiservices/actions_test.h"
#include "uiservices/menus.h"

namespace {

uint32_t g_last = 0;
actContext g_context = actContext::mainWindow;
uint8_t remember(uint32_t command, const actTarget& t) {
  g_last = command;
  g_context = t.context;
  return 1;
}

// Ranges and single commands are found by any number inside them, each
// context apart; an overlap is refused whole and the first row stays; a
// command without a handler answers 0 with its line in the log.
TEST(Actions, RowsAreFoundByContextAndOverlapsRefused) {
  ASSERT_TRUE(actRegister(actContext::tree, {{60010, 60019, "test.range", remember}, {60030, 0, "test.one", remember}}));
  EXPECT_EQ(actHandlerOf(60015, actContext::tree), &remember);
  EXPECT_EQ(actHandlerOf(60019, actContext::tree), &remember);
  EXPECT_EQ(actHandlerOf(60020, actContext::tree), nullptr);
  EXPECT_EQ(actHandlerOf(60015, actContext::list), nullptr);
  EXPECT_STREQ(actName(60030), "test.one");
  EXPECT_FALSE(actRegister(actContext::tree, {{60005, 60010, "test.overlap", remember}}));
  EXPECT_EQ(actHandlerOf(60005, actContext::tree), nullptr);
  actTarget t{};
  t.context = actContext::tree;
  EXPECT_EQ(actRun(60012, t), 1);
  EXPECT_EQ(g_last, 60012u);
  EXPECT_EQ(g_context, actContext::tree);
  logCapture log(2);
  EXPECT_EQ(actRun(60012), 0) << "not in the main window";
  EXPECT_TRUE(log.has("command not handled yet"));
  actUnregister(actContext::tree, 60017);
  actUnregister(actContext::tree, 60030);
  EXPECT_EQ(actHandlerOf(60010, actContext::tree), nullptr);
  EXPECT_EQ(actHandlerOf(60030, actContext::tree), nullptr);
}

// A shared action runs its command in the main window's context; the
// resources give its text and its keys (a desktop's key replaced).
TEST(Actions, SharedActionsAndTheResources) {
  const actScopedCommands update({40020}, remember);
  g_last = 0;
  uiCommandAction(40020)->trigger();
  EXPECT_EQ(g_last, 40020u);
  EXPECT_EQ(g_context, actContext::mainWindow);
  EXPECT_EQ(actResourceText(40020), "&Update Catalog");
  EXPECT_EQ(actResourceText(44358), "Remove from AutoUpdates");
  EXPECT_TRUE(actResourceText(1).isEmpty());
  EXPECT_EQ(actResourceKeys(40020), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_U)});
  EXPECT_EQ(actResourceKeys(40075), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space)});
  EXPECT_NE(actComing(40005), nullptr);
  EXPECT_EQ(actComing(40020), nullptr);
  EXPECT_EQ(actComing(39923), nullptr);
}

}  // namespace

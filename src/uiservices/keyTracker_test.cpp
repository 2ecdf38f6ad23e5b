/*
 * Sends synthetic key events to a line edit and checks that the held modifiers reach modifierKeys
 * of the UI services, from a worker thread too.
 */
#include "uiservices/keyTracker.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <thread>

#include "system/uiServices.h"
#include "uiservices/uiServicesQt.h"

namespace {

TEST(KeyTracker, HeldKeysFeedTheModifierKeysOfTheUiServicesOnAnyThread) {
  keyTrackerInstall();
  uiRegisterQtServices();
  QLineEdit edit;
  edit.show();
  QTest::keyPress(&edit, Qt::Key_Shift);
  EXPECT_EQ(keyTrackerModifiers(), uint32_t(keyHeldLeftShift));
  std::atomic<uint32_t> fromWorker{0};
  std::thread([&] { fromWorker = uiUp().modifierKeys(); }).join();
  EXPECT_EQ(fromWorker.load(), uint32_t(uiKeyShift));
  // The event has to carry ShiftModifier: a press of an ordinary key that reports no Shift would
  // drop the Shift held since the first press.
  QTest::keyPress(&edit, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_TRUE(keyTrackerIsDown(Qt::Key_A));
  QTest::keyRelease(&edit, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_FALSE(keyTrackerIsDown(Qt::Key_A));
  // Alt only adds its own bit, so Shift stays and both are reported.
  QTest::keyPress(&edit, Qt::Key_Alt, Qt::ShiftModifier);
  EXPECT_EQ(uiUp().modifierKeys(), uint32_t(uiKeyShift | uiKeyAlt));
  // A key event that reports no modifier held clears what a lost release left.
  QTest::keyClick(&edit, Qt::Key_B);
  EXPECT_EQ(keyTrackerModifiers(), 0u);
  keyTrackerClear();
  setUiServices(nullptr);
}

}  // namespace

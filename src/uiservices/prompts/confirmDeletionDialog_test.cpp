/*
 * Checks the deletion question both through uiConfirmDeletion, with a helper clicking in the shown
 * dialog, and on dialogs built directly. The cases cover the result codes, the storing of the box,
 * the texts, the delay before Delete, and a real catalog deletion that is cancelled. The option
 * and the delay outlive a single dialog, so the fixture sets the one before each test and restores
 * the other after it.
 */
#include "uiservices/prompts/confirmDeletionDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "qtAnswers.h"
#include "uiservices/prompts/promptsFixture_test.h"

namespace {

class ConfirmDeletion : public ::testing::Test {
 protected:
  // With the option off the question is answered at once, and the tests waiting for a dialog would
  // see none.
  void SetUp() override { optSetBool(prfConfirmDeletion, 1); }
  void TearDown() override {
    // The delay is global to the program, so a test's 300 ms would otherwise carry over to the
    // next one.
    dspSetDeleteDelay(1000);
    optReleaseRecord();
  }
  prompttest::installed ui_;
  static Token item() { return Token{tokenKindItem, 0, 7, 12, 0}; }
};

TEST_F(ConfirmDeletion, OptionOffAnswersWithoutADialog) {
  optSetBool(prfConfirmDeletion, 0);
  // The first four values are items, physical, list and hideAlways. This request would wait before
  // Delete, but the option is tested before a dialog is built.
  uiDeletionRequest r{1, 1, 1, 0, item()};
  EXPECT_EQ(uiConfirmDeletion(r), uiAnswerOk);
  EXPECT_EQ(testui::shownWindow("Dialog199"), nullptr);
}

// Delete and Cancel give their results; a cleared box turns the question off.
TEST_F(ConfirmDeletion, ResultsAndTheAlwaysBox) {
  {
    confirmDeletionDialog d(uiDeletionRequest{1, 0, 0, 0, item()}, nullptr);
    // The dialog need not be shown: click() calls finish directly, and done() leaves its code in
    // result(). Nothing physical is deleted, so Delete is enabled from the start.
    d.findChild<QPushButton*>("delete")->click();
    EXPECT_EQ(d.result(), dspDeleteConfirmed);
  }
  {
    confirmDeletionDialog d(uiDeletionRequest{1, 0, 0, 0, item()}, nullptr);
    d.findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(d.result(), dspDeleteCancelled);
  }
  testui::clickWhenShown("Dialog199", "delete", [](QWidget* w) {
    auto* box = w->findChild<QCheckBox*>("1373");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    // The box is cleared before Delete is clicked, so finish writes 0 and the second question
    // below is answered without a dialog.
    box->setChecked(false);
  });
  uiDeletionRequest r{1, 0, 0, 0, item()};
  EXPECT_EQ(uiConfirmDeletion(r), uiAnswerOk);
  EXPECT_EQ(optGetBool(prfConfirmDeletion), 0);
  EXPECT_EQ(uiConfirmDeletion(r), uiAnswerOk) << "no longer asked";
  // A hidden box leaves the option alone.
  optSetBool(prfConfirmDeletion, 1);
  confirmDeletionDialog hidden(uiDeletionRequest{1, 0, 0, 1, item()}, nullptr);
  // Clearing the hidden box would turn the option off if finish stored it; the 1 expected below
  // shows that it does not.
  hidden.findChild<QCheckBox*>("1373")->setChecked(false);
  hidden.findChild<QPushButton*>("cancel")->click();
  EXPECT_EQ(optGetBool(prfConfirmDeletion), 1);
}

TEST_F(ConfirmDeletion, TextsByWhatGoes) {
  const QString trash = "The respective file(s) will be moved from the associated volume to the trash, from where "
                        "they can be restored.";
  confirmDeletionDialog items(uiDeletionRequest{1, 0, 0, 0, item()}, nullptr);
  const QString t = items.findChild<QLabel*>("1372")->text();
  EXPECT_TRUE(t.startsWith("You are about to delete one or more files from their catalog(s).\n\nTheir catalog entries can not"));
  EXPECT_FALSE(t.contains("@@"));
  confirmDeletionDialog files(uiDeletionRequest{1, 1, 0, 0, item()}, nullptr);
  // The trash sentence has to stand where the marker was, directly before the paragraph on the
  // catalog entries.
  EXPECT_TRUE(files.findChild<QLabel*>("1372")->text().contains(trash + "\n\nTheir catalog entries"));
  confirmDeletionDialog catalogs(uiDeletionRequest{0, 0, 0, 0, Token{tokenKindCatalog, 0, 3, 0xFFFFFFFFu, 0}}, nullptr);
  EXPECT_TRUE(catalogs.findChild<QLabel*>("1372")->text().contains("catalogs"));
  EXPECT_FALSE(catalogs.findChild<QLabel*>("icon")->pixmap().isNull());
}

// Found files that go from their volume: Delete waits, the focus is on Cancel.
TEST_F(ConfirmDeletion, PhysicalDeletionOfAListWaits) {
  // Set before the dialogs are built, because the constructor reads the delay.
  dspSetDeleteDelay(300);
  // Delete starts greyed and comes on by itself (checked before any event
  // runs, so no clock decides the outcome).
  {
    confirmDeletionDialog waiting(uiDeletionRequest{1, 1, 1, 0, item()}, nullptr);
    auto* del = waiting.findChild<QPushButton*>("delete");
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isEnabled());
    waiting.show();
    // The timer fires only while events are processed, hence the pumping here.
    EXPECT_TRUE(testui::pumpUntil([&] { return del->isEnabled(); }, 10000));
  }
  bool later = false;
  testui::clickWhenShown("Dialog199", "delete", [&](QWidget* w) {
    auto* del = w->findChild<QPushButton*>("delete");
    EXPECT_EQ(w->focusWidget(), w->findChild<QPushButton*>("cancel"));
    testui::saveScreenshot(w, "Dialog199-confirmDeletion");
    // A click on a disabled button does nothing, so the helper's click must come after Delete is
    // enabled.
    EXPECT_TRUE(testui::pumpUntil([&] { return del->isEnabled(); }, 10000));
    later = del->isEnabled();
  });
  uiDeletionRequest r{1, 1, 1, 0, item()};
  EXPECT_EQ(uiConfirmDeletion(r), uiAnswerOk);
  EXPECT_TRUE(later);
  // One selected item with a token: no wait.
  confirmDeletionDialog one(uiDeletionRequest{1, 1, 0, 0, item()}, nullptr);
  EXPECT_TRUE(one.findChild<QPushButton*>("delete")->isEnabled());
  // An empty token has kind 0, so even a single file waits, unlike the request above with its
  // token.
  confirmDeletionDialog noToken(uiDeletionRequest{1, 1, 0, 0, Token{}}, nullptr);
  EXPECT_FALSE(noToken.findChild<QPushButton*>("delete")->isEnabled());
}

// The catalog deletion asks with the catalogs' text.
TEST_F(ConfirmDeletion, DeletingACatalogAsksFirst) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader(), {{ceName, "Old Disc"}});
  QString shownText;
  testui::clickWhenShown("Dialog199", "cancel",
                         [&](QWidget* w) { shownText = w->findChild<QLabel*>("1372")->text(); });
  // Cancel in the dialog must come back as stCancelled, and the catalog must still be found
  // afterwards.
  EXPECT_EQ(dbDeleteCatalog(id, false, false), stCancelled);
  EXPECT_TRUE(shownText.startsWith("You are about to delete one or more catalogs."));
  EXPECT_NE(dbGetCatPtr(id), nullptr);
}

}  // namespace

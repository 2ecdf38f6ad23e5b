// The Extras page offscreen: the custom field names and the serial number of
// new catalogs, as stored and as the next serial number draws them.
#include "uiservices/extrasPage.h"

#include <QLineEdit>

#include "core/stringStores.h"
#include "prefs/optionsLabels.h"
#include "preferencesSheet_test.h"

namespace {

using Extras = sheetTest;

std::u16string entry(uint32_t n) { return text(optGetTextEntry(n)); }

void setEntry(uint32_t n, const char16_t* t) {
  fdaSetString(strFromView(t), &optRecord()->textEntries, n, optTextEntryType, -1, 0, true);
}

// The edits' rules: a field name emptied keeps its name, a letter-case
// change counts; the prefix and the suffix may be emptied (a prefix that
// could never be removed otherwise); the next number must be an unsigned
// decimal (refused with the failure sound). Stored across a restart, and the
// next serial number drawn carries the new prefix.
TEST_F(Extras, TheEditsRulesAndTheNextSerialNumber) {
  setEntry(optTextSerialPrefix, u"CD-");
  setEntry(optTextSerialSuffix, u"/x");
  open(prefsPageExtras);
  EXPECT_EQ(control<QLineEdit>(7900)->text(), "Status");
  EXPECT_EQ(control<QLineEdit>(7906)->text(), "1");
  control<QLineEdit>(7900)->setText("status");
  control<QLineEdit>(7901)->clear();
  control<QLineEdit>(7905)->clear();
  control<QLineEdit>(7906)->setText("x7");
  control<QLineEdit>(7907)->clear();
  ASSERT_TRUE(ok());
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
  EXPECT_EQ(rec_->saves, 1);
  EXPECT_EQ(entry(0), u"status");
  EXPECT_EQ(entry(1), u"Genre");
  EXPECT_EQ(entry(optTextSerialPrefix), u"");
  EXPECT_EQ(entry(optTextSerialCounter), u"1");
  EXPECT_EQ(entry(optTextSerialSuffix), u"");

  open(prefsPageExtras);
  control<QLineEdit>(7905)->setText("Disc ");
  control<QLineEdit>(7906)->setText("41");
  ASSERT_TRUE(ok());
  restart();
  EXPECT_EQ(entry(0), u"status");
  EXPECT_EQ(entry(optTextSerialPrefix), u"Disc ");
  EXPECT_EQ(text(optNextTextNumber()), u"Disc 41");
  EXPECT_EQ(entry(optTextSerialCounter), u"42");
}

// OK without a change saves nothing from the page; Cancel after an edit
// leaves the live list as it was.
TEST_F(Extras, NoChangeSavesNothingAndCancelKeepsTheList) {
  open(prefsPageExtras);
  ASSERT_TRUE(ok());
  EXPECT_EQ(rec_->saves, 0);
  open(prefsPageExtras);
  control<QLineEdit>(7902)->setText("Lent to");
  showPage(prefsPageGeneral);  // leaving takes the edit into the copy
  cancel();
  EXPECT_EQ(entry(2), u"Borrowed");
  EXPECT_EQ(rec_->saves, 0);
}

}  // namespace

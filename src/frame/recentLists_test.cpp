/*
 * Checks the recent lists from the add routine through to the combo boxes and the XML export.
 * Texts go in through dspRecentListAdd or the preferences' hook and are read back with
 * recentListTexts, or from a QComboBox after a fill. Lists 101 and 102 live in the shared options
 * record, so the fixture empties them before a test; a list of another number is a local FDA that
 * the test frees itself. The export test answers the save chooser from a handler set up
 * beforehand, then looks at what is on disk.
 */
#include "frame/recentLists.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>

#include <cstring>
#include <filesystem>

#include "core/stringStores.h"
#include "database/dbCatNames.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsCatFolder.h"
#include "prefs/prefsHooks.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"

namespace {

// The block stays the caller's after the add, so it is freed here.
void add(const char16_t* text, uint32_t list) {
  strBlock s = strFromView(text);
  dspRecentListAdd(s, list);
  memFreeDA(&s);
}

// Asks for 100 texts, far above the 21 that the default cut leaves, so a list that was not cut
// shows up as too long.
std::vector<std::u16string> quickFinds() {
  return recentListTexts(&optRecord()->prfRecentQuickFinds, recentQuickFinds, 100);
}

QStringList items(const QComboBox& box) {
  QStringList l;
  for (int i = 0; i < box.count(); ++i) l << box.itemText(i);
  return l;
}

class RecentLists : public ::testing::Test {
 protected:
  // Without storage the lists are in the state of a first start, which the first add has to cope
  // with. The cut goes back to index 20 because a test below lowers it to 2.
  void SetUp() override {
    memFreeFDA(&optRecord()->prfRecentQuickFinds);
    memFreeFDA(&optRecord()->prfRecentRCFs);
    optRecord()->quickFindHistory = 20;
  }
};

TEST_F(RecentLists, AnEqualTextMovesFirstInItsNewSpellingAndTheOldestGo) {
  for (const char16_t* t : {u"sunset", u"Beach", u"harbour", u"dog"}) add(t, recentQuickFinds);
  ASSERT_EQ(quickFinds(), (std::vector<std::u16string>{u"dog", u"harbour", u"Beach", u"sunset"}));
  add(u"beach", recentQuickFinds);  // in third place, written in other case
  EXPECT_EQ(quickFinds(), (std::vector<std::u16string>{u"beach", u"dog", u"harbour", u"sunset"}));
  add(u"", recentQuickFinds);  // an empty text adds nothing
  EXPECT_EQ(quickFinds().size(), 4u);

  memFreeFDA(&optRecord()->prfRecentQuickFinds);
  // u'@' + 1 is 'A' and u'@' + 22 is 'V', so the loop adds "text A" to "text V", 22 texts that
  // differ in more than case. The cut behind index 20 leaves 21 of them, V down to B.
  for (int i = 1; i <= 22; ++i) add(std::u16string(u"text " + std::u16string(1, char16_t(u'@' + i))).c_str(), recentQuickFinds);
  const auto kept = quickFinds();
  ASSERT_EQ(kept.size(), 21u);
  EXPECT_EQ(kept.front(), u"text V");  // the 22nd
  EXPECT_EQ(kept.back(), u"text B");   // the first one went
  QComboBox box;
  box.setEditable(true);
  EXPECT_EQ(dspFillQuickFindCombo(&box, 101, 20, 255, 1, 1), stOk);
  // The list holds 21 texts but the box shows 20, so "text B" stays in the list without being
  // offered.
  EXPECT_EQ(box.count(), 20);
  EXPECT_EQ(box.itemText(0), "text V");
  EXPECT_EQ(box.currentIndex(), -1);

  // Option 404 sets the cut of list 101.
  optRecord()->quickFindHistory = 2;
  // Index 2 is the last one kept, so a single add shortens the list from 21 texts to 3.
  add(u"newest", recentQuickFinds);
  EXPECT_EQ(quickFinds(), (std::vector<std::u16string>{u"newest", u"text V", u"text U"}));
}

TEST_F(RecentLists, CatalogFoldersCompareExactlyAndOtherListsNeedTheirList) {
  // Through the preferences' hook, as the options load and the catalog-folder choice add.
  dspRegisterRecentLists();
  strBlock a = strFromView(u"/data/Photos"), b = strFromView(u"/data/photos");
  prefsFrame().recentListAdd(a, recentCatalogFolders);
  prefsFrame().recentListAdd(b, recentCatalogFolders);
  // The second add of a removes its exact equal and goes first, while b stays although it differs
  // just in case. Compared as QuickFind texts are, the list would end with one entry.
  prefsFrame().recentListAdd(a, recentCatalogFolders);
  memFreeDA(&a);
  memFreeDA(&b);
  EXPECT_EQ(recentListTexts(&optRecord()->prfRecentRCFs, recentCatalogFolders, 20),
            (std::vector<std::u16string>{u"/data/Photos", u"/data/photos"}));
  // A name that is not UTF-8 comes back whole.
  strBlock odd = strFromFileName("/data/caf\xE9");
  // The lone byte E9 is not valid UTF-8. The name is therefore compared as bytes through
  // strToFileName, where a lossy conversion on the way in or out would show.
  dspRecentListAdd(odd, recentCatalogFolders);
  strBlock first = optRecentCatFolderAt(&optRecord()->prfRecentRCFs, 0);
  EXPECT_EQ(strToFileName(first), "/data/caf\xE9");
  memFreeDA(&first);
  memFreeDA(&odd);

  // Another number: the caller's list with its type, cut behind index 20.
  FDA own{};
  strBlock t = strFromView(u"Shelf");
  dspRecentListAdd(t, 7, nullptr, 7);  // no list: nothing
  // With "Shelf" added afterwards, 26 texts go in and 21 stay: "Shelf", then "value 24" down to
  // "value 5".
  for (int i = 0; i < 25; ++i) {
    strBlock n = strFromUtf8("value " + std::to_string(i));
    dspRecentListAdd(n, 7, &own, 7);
    memFreeDA(&n);
  }
  dspRecentListAdd(t, 7, &own, 7);
  const auto texts = recentListTexts(&own, 7, 100);
  EXPECT_EQ(texts.size(), 21u);
  EXPECT_EQ(texts.front(), u"Shelf");
  EXPECT_TRUE(recentListTexts(&own, 8, 100).empty()) << "another type";
  memFreeDA(&t);
  memFreeFDA(&own);
  // Takes the hooks out again, so that the registration above does not reach into later tests.
  setPrefsFrameHooks(nullptr);
}

TEST_F(RecentLists, FillingTheComboBox) {
  QComboBox box;
  // An old item makes the empty-list case meaningful: the box must be cleared even when there is
  // nothing to fill it with.
  box.addItem("left over");
  // An empty or absent list leaves the box empty with nothing selected.
  FDA none{};
  EXPECT_EQ(dspFillRecentCombo(&box, &none, 102, 0, 20, true), -1);
  EXPECT_EQ(box.count(), 0);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(dspFillRecentCombo(&box, nullptr, 102, 0, 20, true), -1);
  EXPECT_EQ(box.count(), 0);

  // Stops at the first entry of another type; a text equal but for its case
  // is left out; the index is selected.
  FDA list{};
  memInitFDA(&list, 256, false);
  // These entries are appended, so "Alpha" is index 0 and the box shows them in the order written
  // here. The length leaves out the terminating zero.
  for (const char* t : {"Alpha", "beta", "ALPHA", "gamma"}) memAFDae(&list, 0, 101, uint32_t(strlen(t)), t);
  memAFDae(&list, 0, 5, 5, "other");
  memAFDae(&list, 0, 101, 5, "after");
  // "ALPHA" is dropped as a repeat of "Alpha", "other" has type 5 and ends the walk, and "after"
  // is not reached although its type fits. Index 1 counts the box's items, so it selects "beta".
  EXPECT_EQ(dspFillRecentCombo(&box, &list, 101, 1, 20, true), 1);
  EXPECT_EQ(items(box), (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(box.currentText(), "beta");
  EXPECT_EQ(dspFillRecentCombo(&box, &list, 101, 0, 2, false), 0);
  EXPECT_EQ(items(box), (QStringList{"Alpha", "beta"}));
  memFreeFDA(&list);
}

TEST_F(RecentLists, TheValuesComboShowsTheLocationsAroundTheCurrentCatalog) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("root"));
  // Parent folder 0 puts the catalog into the scope that the fill is given below.
  auto catalog = [](uint32_t created, const char* location) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = 0;
    h.created = created;
    return dbTestAdd(h, {{ceLocation, location}});
  };
  catalog(100, "Box 1");
  const uint32_t current = catalog(50, "Desk");
  catalog(200, "box 1");
  catalog(300, "Attic");
  QComboBox box;
  EXPECT_EQ(dspFillValuesCombo(&box, tokenCatFolder(0), dbCatToken(current)), stOk);
  // "Desk" leads although it was added second, because it is the current catalog's own location.
  // "box 1" falls away against "Box 1", and "Attic" at the end shows that the rest is not sorted
  // by name.
  EXPECT_EQ(items(box), (QStringList{"Desk", "Box 1", "Attic"}));
  EXPECT_EQ(box.currentText(), "Desk");
}

class QuickFindExport : public RecentLists {
 protected:
  // This override replaces the base one, so it has to call it; otherwise a QuickFind list left by
  // an earlier test would still be there for the check that expects none.
  void SetUp() override {
    RecentLists::SetUp();
    appEventsInstall();
  }
  // Runs the export; act gets the shown save dialog.
  statusCode run(std::function<void(QFileDialog*)> act) {
    bool shown = false;
    // The handler is set up before the export starts, since the export does not return until the
    // chooser is closed. The flag catches an export that returns without having shown it.
    testui::clickWhenShown("chooseFile", "none", [&](QWidget* w) {
      shown = true;
      auto* d = static_cast<QFileDialog*>(w);
      EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(d->nameFilters(), QStringList{"XML (*.xml)"});
      EXPECT_EQ(d->defaultSuffix(), "xml");
      act(d);
    });
    const statusCode st = dspExportQuickFindHistory(101, 0);
    EXPECT_TRUE(shown);
    return st;
  }
};

TEST_F(QuickFindExport, ThreeTextsAsTheGoldenFileAndACancelWritesNothing) {
  // Called directly and not through run(), which expects a chooser: without storage the export
  // fails before one is needed.
  EXPECT_EQ(dspExportQuickFindHistory(101, 0), stFail) << "no list yet";
  for (const char16_t* t : {u"first", u"Tom & Jerry", u"caf\u00e9 noir"}) add(t, recentQuickFinds);
  const std::string dir = testenv::freshDir("export");
  EXPECT_EQ(run([&](QFileDialog* d) {
              d->setDirectory(QString::fromStdString(dir));
              d->selectFile("history");
              // Queued, so the dialog closes from its event loop after the handler has returned.
              // The name chosen has no extension; the default suffix turns it into history.xml.
              QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
            }),
            stOk);
  const std::string written = testenv::readFile(dir + "/history.xml");
  // Compares the whole file byte for byte, which covers the encoded ampersand, the UTF-8 form of
  // the accented letter and the line ends.
  EXPECT_EQ(written, testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/recentLists_export.golden"));
  if (testenv::haveTool("xmllint")) {
    EXPECT_EQ(testenv::run({"xmllint", "--noout", dir + "/history.xml"}), 0);
  }

  const std::string cancelled = dir + "/cancelled.xml";
  EXPECT_EQ(run([&](QFileDialog* d) {
              d->selectFile(QString::fromStdString(cancelled));
              QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            }),
            stOk);
  EXPECT_FALSE(std::filesystem::exists(cancelled));
}

}  // namespace

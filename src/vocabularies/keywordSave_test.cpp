#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "system/uiServices.h"
#include "vocabularies/keywords_test.h"

namespace {

using namespace kwtest;

std::string golden(const char* name) { return testenv::readFile(std::string(ORV_TEST_SOURCE_DIR) + "/" + name); }

struct errorBox {
  int shown = 0;
  std::string path;
};
errorBox& box() {
  static errorBox b;
  return b;
}

class KeywordSave : public Keywords {
 protected:
  void SetUp() override {
    Keywords::SetUp();
    box() = {};
    uiServices u{};
    u.showSysError = [](uint32_t, uint32_t, const strBlock& path) {
      ++box().shown;
      box().path = strToFileName(path);
    };
    setUiServices(&u);
    fs::create_directories(shared());
  }
  void TearDown() override {
    for (const std::string& f : {sharedText(), xml()})
      if (fs::exists(f)) ::chmod(f.c_str(), 0644);
    setUiServices(nullptr);
    Keywords::TearDown();
  }
  std::string sharedText() const { return shared() + "/Keywords.txt"; }
  static std::string xml() { return dataFolder() + "/qestKeywordsList.xml"; }
  static std::string data(const char* name) { return dataFolder() + "/" + name; }
  static void addText(const char16_t* text) {
    strBlock t = strFromView(text);
    kwAdd(t);
    memFreeDA(&t);
  }
  static std::string read(const std::string& f) { return fs::exists(f) ? testenv::readFile(f) : "(none)"; }
};

// The exit (kwSave with writing) in its cases: which files it writes and the
// backup copies it leaves in the data folder.
TEST_F(KeywordSave, TheExitWritesBothListsThenTheBackup) {
  // A changed list: the shared text list backed up and written, the XML
  // list written, then copied to ".bkp.xml".
  testenv::writeFile(sharedText(), golden("keywords_example.txt"));
  ASSERT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().sharedText, 1);
  const std::string before = read(sharedText());
  addText(u"Yak");
  kwSave(true);
  EXPECT_EQ(read(data("Keywords.bkp.txt")), before);
  std::string expected = before;
  expected.insert(expected.find("Zebra"), "Yak\r\n");
  EXPECT_EQ(read(sharedText()), expected);
  EXPECT_NE(read(xml()).find("<kwd>Yak</kwd>\n<kwd>Zebra</kwd>"), std::string::npos);
  EXPECT_EQ(read(data("qestKeywordsList.bkp.xml")), read(xml()));
  EXPECT_EQ(kwCount(), 0u) << "released";

  // The next start reads the shared list; an unchanged exit writes neither
  // list but refreshes the XML backup.
  ASSERT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().changed, 0);
  testenv::writeFile(data("qestKeywordsList.bkp.xml"), "stale");
  const std::string text = read(sharedText()), list = read(xml());
  fs::remove(data("Keywords.bkp.txt"));
  kwSave(true);
  EXPECT_EQ(read(sharedText()), text);
  EXPECT_EQ(read(xml()), list);
  EXPECT_EQ(read(data("qestKeywordsList.bkp.xml")), list);
  EXPECT_EQ(read(data("Keywords.bkp.txt")), "(none)");

  // Every keyword deleted from a loaded list: both files written empty.
  ASSERT_EQ(kwLoad(nullptr), stOk);
  while (kwCount()) {
    DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
    kwDelete(tokenListAt(&all, 0));
    memFreeDA(&all);
    kwRebuild(keywordStore());
  }
  kwSave(true);
  EXPECT_EQ(read(sharedText()), "");
  EXPECT_NE(read(xml()).find("<keywordCount>0</keywordCount>"), std::string::npos);
}

TEST_F(KeywordSave, AFreshInstallationWritesNothingUntilAKeywordIsAdded) {
  ASSERT_NE(kwLoad(nullptr), stOk);
  kwSave(true);
  EXPECT_FALSE(fs::exists(sharedText()));
  EXPECT_FALSE(fs::exists(xml()));
  // The first save of a changed list makes the shared list, without a
  // backup of a file that was not there; the next load reads it.
  addText(u"first");
  kwSave(true);
  EXPECT_EQ(read(sharedText()), "first\r\n");
  EXPECT_FALSE(fs::exists(data("Keywords.bkp.txt")));
  ASSERT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().sharedText, 1);
  EXPECT_EQ(outline(), "first\n");

  // A flush writes nothing and numbers on from 1.
  addText(u"second");
  kwSave(false);
  EXPECT_EQ(read(sharedText()), "first\r\n");
  strBlock t = strFromView(u"x");
  EXPECT_EQ(kwNew(t).id3, 1u);
  memFreeDA(&t);
}

TEST_F(KeywordSave, SavingToAChosenFile) {
  loadText("b\r\na\r\n");
  struct row {
    const char* name;
    uint32_t format;
    bool text;
  };
  for (const row& r : {row{"list.TXT", kwFormatText, true}, row{"list.xml", kwFormatXml, false},
                       row{"list", kwFormatXml, false}}) {
    SCOPED_TRACE(r.name);
    strBlock p = path(home_ + "/" + r.name);
    EXPECT_EQ(kwSaveTo(false, &p, r.format), stOk) << "an unchanged list is written to a chosen file";
    memFreeDA(&p);
    const std::string got = read(home_ + "/" + r.name);
    EXPECT_EQ(got == "a\r\nb\r\n", r.text) << got;
    EXPECT_EQ(keywordStore().changed, 0);
  }
  // Without a path an unchanged list has nothing to write.
  EXPECT_EQ(kwSaveTo(true, nullptr, kwFormatXml), stFail);
  kwSave(false);
  EXPECT_EQ(kwSaveTo(false, nullptr, kwFormatXml), stFail) << "an empty list never loaded";
}

// A list file without a write bit (by its mode, as for root) refuses the
// save: the user sees the path, the list stays changed and in memory.
TEST_F(KeywordSave, AReadOnlySharedListKeepsTheEditsAndSaysSo) {
  testenv::writeFile(sharedText(), "a\r\n");
  ::chmod(sharedText().c_str(), 0444);
  ASSERT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(keywordStore().readOnly, 1);
  addText(u"b");
  kwSave(true);
  EXPECT_EQ(box().shown, 1);
  EXPECT_EQ(box().path, sharedText());
  EXPECT_EQ(keywordStore().changed, 1);
  EXPECT_EQ(kwCount(), 2u);
  EXPECT_EQ(read(sharedText()), "a\r\n");
  // "Save Keywords List" says so too and keeps the flag.
  EXPECT_NE(kwSaveCommand(), stOk);
  EXPECT_EQ(box().shown, 2);
  EXPECT_EQ(keywordStore().changed, 1);
  ::chmod(sharedText().c_str(), 0644);
  EXPECT_EQ(kwSaveCommand(), stOk);
  EXPECT_EQ(keywordStore().changed, 0);
  EXPECT_EQ(read(sharedText()), "a\r\nb\r\n");
}

TEST_F(KeywordSave, AMissingSourceKeepsTheLastBackup) {
  testenv::writeFile(data("qestKeywordsList.bkp.xml"), "last backup");
  testenv::writeFile(data("Keywords.bkp.txt"), "last text backup");
  EXPECT_EQ(kwBackupXml(false), stFileNotFound);
  EXPECT_EQ(kwBackupText(), stFileNotFound);
  EXPECT_EQ(read(data("qestKeywordsList.bkp.xml")), "last backup");
  EXPECT_EQ(read(data("Keywords.bkp.txt")), "last text backup");
  testenv::writeFile(xml(), "new");
  EXPECT_EQ(kwBackupXml(false), stOk);
  EXPECT_EQ(read(data("qestKeywordsList.bkp.xml")), "new");
}

// Before the catalog folder is reloaded the list is written for the old
// folder and released: the exit then leaves the new folder's list alone, and
// the new folder's list is the one loaded.
TEST_F(KeywordSave, AFolderReloadWritesTheOldFolderAndLoadsTheNew) {
  testenv::writeFile(sharedText(), "old\r\n");
  ASSERT_EQ(kwLoad(nullptr), stOk);
  addText(u"edit");
  kwBeforeFolderReload();
  EXPECT_EQ(read(sharedText()), "edit\r\nold\r\n");
  const std::string second = home_ + "/second";
  fs::create_directories(second + "/Shared.Database.Information");
  testenv::writeFile(second + "/Shared.Database.Information/Keywords.txt", "new folder\r\n");
  setCatalogFolder(second);
  kwSave(true);
  EXPECT_EQ(read(second + "/Shared.Database.Information/Keywords.txt"), "new folder\r\n");
  // The next use loads the new folder's list.
  addText(u"more");
  EXPECT_EQ(outline(), "more\nnew folder\n");
  kwSave(true);
  EXPECT_EQ(read(second + "/Shared.Database.Information/Keywords.txt"), "more\r\nnew folder\r\n");
}

TEST_F(KeywordSave, TheArchiveWritesAChangedListAndKeepsIt) {
  addText(u"k");
  prefsVocabularies().saveKeywords();
  EXPECT_EQ(read(sharedText()), "k\r\n");
  EXPECT_EQ(kwCount(), 1u);
  EXPECT_EQ(keywordStore().changed, 1) << "written again at the exit";
}

}  // namespace

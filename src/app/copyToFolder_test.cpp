#include "app/copyToFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tokenCommands.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "scannedCatalogs.h"
#include "system/fileExistsChoice.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The answers the test gives: the folder chosen, the "File Exists" button.
std::string g_folder;
uint16_t g_existsChoice = fileExistsCancel;
int g_asked = 0, g_chosen = 0;

bool chooseFolder(strBlock* out, uint32_t, const strBlock&) {
  ++g_chosen;
  if (g_folder.empty()) return false;
  *out = strFromFileName(g_folder);
  return true;
}
uint16_t dialog(uint32_t id, void* request) {
  if (id != uiDlgFileExists) return 0;
  ++g_asked;
  static_cast<uiFileExistsRequest*>(request)->choice = g_existsChoice;
  return g_existsChoice;
}

std::string contents(const std::string& path) { return testenv::readFile(path); }

class copyToFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    uiServices ui{};
    ui.chooseFolder = chooseFolder;
    ui.dialog = dialog;
    setUiServices(&ui);
    g_asked = g_chosen = 0;
    g_existsChoice = fileExistsCancel;
    cat_ = lib_.scan("Card", lib_.folder(0, "Cards"),
                     {{"a.txt", "first"}, {"b.txt", "second"}, {"Trip/c.txt", "third"}});
    ASSERT_NE(cat_, 0u);
    DA top = scannedCatalogs::topItems(cat_);
    for (uint64_t i = 0; i < memCountDA(&top); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&top, i));
      strBlock name = tokenGetText(t, 5);
      names_[strViewToUtf8(strView(name))] = t;
      memFreeDA(&name);
    }
    memFreeDA(&top);
    ASSERT_EQ(names_.size(), 3u);
    g_folder = testenv::freshDir("target");
  }
  void TearDown() override { setUiServices(nullptr); }

  statusCode copy(const std::vector<Token>& tokens, const Token& t, int32_t* choice = nullptr) {
    DA list = amTokenList(tokens);
    strBlock destination{};
    const statusCode st = dspCopyTokensToFolder(tokens.empty() ? nullptr : &list, t, &destination, choice, false);
    memFreeDA(&destination);
    memFreeDA(&list);
    return st;
  }

  scannedCatalogs lib_;
  uint32_t cat_ = 0;
  std::map<std::string, Token> names_;
};

TEST_F(copyToFolder, OneFileAFolderTreeAndNoChosenFolder) {
  ASSERT_EQ(copy({}, names_["a.txt"]), stOk);
  EXPECT_EQ(g_chosen, 1) << "the folder is asked for";
  EXPECT_EQ(contents(g_folder + "/a.txt"), "first");
  EXPECT_EQ(contents(lib_.lastRoot() + "/a.txt"), "first") << "the source stays";

  ASSERT_EQ(copy({names_["Trip"]}, Token{}), stOk) << "the list's one token when none is given";
  EXPECT_EQ(contents(g_folder + "/Trip/c.txt"), "third");

  // No folder chosen: nothing copied, -1.
  const std::string kept = g_folder;
  g_folder.clear();
  EXPECT_EQ(copy({}, names_["b.txt"]), stFail);
  EXPECT_FALSE(fs::exists(kept + "/b.txt"));

  // Collections and other kinds are not copied.
  g_folder = kept;
  EXPECT_EQ(copy({}, Token{tokenKindAlbum, 1, 1, tokenNoId, 0}), stOk);
}

// A name already taken asks "File Exists": Cancel and Skip keep the old
// file, Rename numbers the copy, Replace puts the old one in the trash.
TEST_F(copyToFolder, ATakenNameAsksAndNeverOverwritesInPlace) {
  testenv::writeFile(g_folder + "/a.txt", "old");
  for (const uint16_t answer : {fileExistsCancel, fileExistsSkip}) {
    SCOPED_TRACE(answer);
    g_existsChoice = answer;
    int32_t choice = -1;
    EXPECT_EQ(copy({}, names_["a.txt"], &choice), stOk);
    EXPECT_EQ(choice, answer);
    EXPECT_EQ(contents(g_folder + "/a.txt"), "old");
  }
  g_existsChoice = fileExistsRename;
  ASSERT_EQ(copy({}, names_["a.txt"]), stOk);
  EXPECT_EQ(contents(g_folder + "/a.txt"), "old");
  EXPECT_EQ(contents(g_folder + "/a1.txt"), "first");
  g_existsChoice = fileExistsReplace;
  ASSERT_EQ(copy({}, names_["a.txt"]), stOk);
  EXPECT_EQ(contents(g_folder + "/a.txt"), "first");
  EXPECT_EQ(g_asked, 4);
}

// Several tokens go through the worker (headless: it runs to its end before
// the call returns); a carried "Skip All" is not asked again.
TEST_F(copyToFolder, SeveralTokensRunAsOneCopyWithTheChoiceCarried) {
  testenv::writeFile(g_folder + "/a.txt", "old");
  testenv::writeFile(g_folder + "/b.txt", "old");
  g_existsChoice = fileExistsSkipAll;
  ASSERT_EQ(copy({names_["a.txt"], names_["b.txt"], names_["Trip"]}, names_["a.txt"]), stOk);
  EXPECT_EQ(g_asked, 1) << "Skip All answers the second conflict";
  EXPECT_EQ(contents(g_folder + "/a.txt"), "old");
  EXPECT_EQ(contents(g_folder + "/b.txt"), "old");
  EXPECT_EQ(contents(g_folder + "/Trip/c.txt"), "third");
}

}  // namespace

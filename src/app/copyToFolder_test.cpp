#include "app/copyToFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tokenCommands.h"
#include "archives/sevenZipEngine.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "scan/driveEngine.h"
#include "scannedCatalogs.h"
#include "system/fileExistsChoice.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/photoConvert.h"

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

// The catalog's top items by name.
std::map<std::string, Token> topByName(uint32_t cat) {
  std::map<std::string, Token> out;
  DA top = scannedCatalogs::topItems(cat);
  for (uint64_t i = 0; i < memCountDA(&top); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&top, i));
    strBlock name = tokenGetText(t, 5);
    out[strViewToUtf8(strView(name))] = t;
    memFreeDA(&name);
  }
  memFreeDA(&top);
  return out;
}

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
    names_ = topByName(cat_);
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

// A folder tree goes to the worker as a run of one, a single file does not;
// neither offers "Apply to All". A run with failures names how many of how
// many could not be copied.
int g_runs = 0;
std::vector<uint8_t> g_offeredAll;
std::vector<std::string> g_messages;
TEST_F(copyToFolder, AFolderIsARunOfOneAndARunWithFailuresCountsThem) {
  uiServices ui{};
  ui.chooseFolder = chooseFolder;
  ui.dialog = [](uint32_t id, void* request) -> uint16_t {
    if (id == uiDlgFileExists) g_offeredAll.push_back(static_cast<uiFileExistsRequest*>(request)->offerApplyToAll);
    return dialog(id, request);
  };
  ui.runWithProgress = [](uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) -> statusCode {
    ++g_runs;
    worker(1, arg);
    return stOk;
  };
  ui.messageBox = [](const strBlock& text, uint32_t, const strBlock&) -> uint16_t {
    g_messages.push_back(strViewToUtf8(strView(text)));
    return uiAnswerOk;
  };
  setUiServices(&ui);
  g_runs = 0;
  g_offeredAll.clear();
  g_messages.clear();
  g_existsChoice = fileExistsSkip;
  testenv::writeFile(g_folder + "/a.txt", "old");
  fs::create_directories(g_folder + "/Trip");
  ASSERT_EQ(copy({}, names_["a.txt"]), stOk);
  EXPECT_EQ(g_runs, 0) << "a single file is copied at once";
  ASSERT_EQ(copy({names_["Trip"]}, Token{}), stOk);
  EXPECT_EQ(g_runs, 1) << "a folder tree runs behind the progress window";
  EXPECT_EQ(g_offeredAll, (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(g_messages.empty()) << "skipped is not failed";

  // The volume gone: every token fails, and the end says so with the counts.
  const std::string root = lib_.lastRoot();
  fs::rename(root, root + ".away");
  g_folder = testenv::freshDir("target");
  EXPECT_EQ(copy({names_["a.txt"], names_["b.txt"]}, Token{}), stOk);
  fs::rename(root + ".away", root);
  EXPECT_EQ(g_runs, 2);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("2 of the 2 items could not be copied", 0), 0u) << g_messages[0];
  EXPECT_FALSE(fs::exists(g_folder + "/a.txt"));
}

// A run of several tokens goes catalog by catalog, the lowest id first; its
// Skip All holds to the end of that run only, and Cancel in the progress
// window ends it where it stands.
TEST_F(copyToFolder, ARunGoesByCatalogAndEndsWithItsChoiceOrCancel) {
  const uint32_t later = lib_.scan("Five", lib_.folder(0, "More"),
                                   {{"a.txt", "later"}, {"f2.txt", "2"}, {"f3.txt", "3"}, {"f4.txt", "4"}, {"f5.txt", "5"}});
  ASSERT_GT(later, cat_);
  const std::map<std::string, Token> byName = topByName(later);
  ASSERT_EQ(byName.size(), 5u);
  std::vector<Token> five;
  for (const auto& [name, t] : byName) five.push_back(t);  // a.txt, f2.txt ... f5.txt
  // Listed first, the later catalog's a.txt still comes second: Skip keeps
  // the earlier one's copy.
  g_existsChoice = fileExistsSkip;
  ASSERT_EQ(copy({five[0], names_["a.txt"]}, Token{}), stOk);
  EXPECT_EQ(contents(g_folder + "/a.txt"), "first");
  EXPECT_EQ(g_asked, 1);

  for (const char* n : {"f2.txt", "f3.txt", "f4.txt", "f5.txt"}) testenv::writeFile(g_folder + "/" + n, "old");
  g_existsChoice = fileExistsSkipAll;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(copy(five, Token{}), stOk);
    EXPECT_EQ(g_asked, 1 + run) << "asked once a run";
    EXPECT_EQ(contents(g_folder + "/a.txt"), "first");
    EXPECT_EQ(contents(g_folder + "/f5.txt"), "old");
  }

  uiServices ui{};
  ui.chooseFolder = chooseFolder;
  ui.dialog = dialog;
  ui.runWithProgress = [](uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) -> statusCode {
    worker(1, arg);
    return stOk;
  };
  ui.progressCount = [](uint32_t, uint64_t n) -> int32_t { return n == 3 ? stCancelled : stOk; };
  setUiServices(&ui);
  g_folder = testenv::freshDir("target");
  ASSERT_EQ(copy(five, Token{}), stOk);
  for (const char* n : {"a.txt", "f2.txt", "f3.txt"}) EXPECT_TRUE(fs::exists(g_folder + "/" + n)) << n;
  for (const char* n : {"f4.txt", "f5.txt"}) EXPECT_FALSE(fs::exists(g_folder + "/" + n)) << n;
}

// A ZIP shown as a folder is copied as the one file it is; a member of an
// archive has no file of its own and is left out.
TEST_F(copyToFolder, AnArchiveIsCopiedAsOneFileAndItsMembersNotAtAll) {
  const std::string zipDir = testenv::freshDir("zip");
  testenv::writeFile(zipDir + "/inside.txt", "inside\n");
  if (testenv::run({"sh", "-c", "cd '" + zipDir + "' && zip -q pack.zip inside.txt"}) != 0) GTEST_SKIP() << "no zip";
  const uint32_t cat = lib_.scan("Packs", lib_.folder(0, "Packs"), {{"pack.zip", testenv::readFile(zipDir + "/pack.zip")}});
  ASSERT_NE(cat, 0u);
  DA top = scannedCatalogs::topItems(cat);
  ASSERT_EQ(memCountDA(&top), 1u);
  const Token pack = *static_cast<const Token*>(memAtDA(&top, 0));
  memFreeDA(&top);
  ASSERT_TRUE(dbItemFlags(pack.id2, pack.id3) & itemFlagArchive) << "the scan shows the ZIP as a folder";
  ASSERT_EQ(copy({}, pack), stOk);
  EXPECT_TRUE(fs::is_regular_file(g_folder + "/pack.zip"));
  EXPECT_EQ(testenv::run({"cmp", lib_.lastRoot() + "/pack.zip", g_folder + "/pack.zip"}), 0);

  // b.txt taken for a member of an archive.
  const Token b = names_["b.txt"];
  itemSummary s{};
  ASSERT_EQ(dbItemRecord(b.id2, b.id3, &s), stOk);
  s.flags |= itemFlagInArchive;
  ASSERT_EQ(dbSetItemRecord(s), stOk);
  EXPECT_EQ(copy({}, b), stOk);
  EXPECT_FALSE(fs::exists(g_folder + "/b.txt"));
}

// Copies equal their sources byte for byte, down a folder tree whose copy
// lies more than 300 characters deep.
TEST_F(copyToFolder, CopiesEqualTheirSourcesAlongALongPath) {
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 3);
  const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
  const uint32_t cat = lib_.scan("Deep", lib_.folder(0, "Deep"), {{deep + "/blob.bin", bytes}, {"top.bin", bytes.substr(9)}});
  ASSERT_NE(cat, 0u);
  DA top = scannedCatalogs::topItems(cat);
  std::vector<Token> tokens;
  for (uint64_t i = 0; i < memCountDA(&top); ++i) tokens.push_back(*static_cast<const Token*>(memAtDA(&top, i)));
  memFreeDA(&top);
  ASSERT_EQ(tokens.size(), 2u);
  ASSERT_EQ(copy(tokens, Token{}), stOk);
  const std::string copied = g_folder + "/" + deep + "/blob.bin";
  ASSERT_GT(copied.size(), 300u);
  for (const auto& [from, to] : {std::pair{lib_.lastRoot() + "/" + deep + "/blob.bin", copied},
                                 {lib_.lastRoot() + "/top.bin", g_folder + "/top.bin"}})
    EXPECT_EQ(testenv::run({"cmp", from, to}), 0) << to;
}

}  // namespace

// Names a catalog holds as an archive (or a catalog made elsewhere) gave
// them: the catalog keeps them, and no place that joins catalog names into
// a path on disk takes them: the copy to a folder, the item's path on its
// volume (opening), the photo export's output name and the extraction of a
// member.
TEST_F(copyToFolder, NamesThatLeadOutOfTheirFolderAreRefusedEverywhere) {
  CatHeader* h = dbGetCatPtr(cat_);
  ASSERT_NE(h, nullptr);
  const std::pair<const char*, const char*> renamed[] = {{"a.txt", ".."}, {"b.txt", "/etc"}, {"Trip", "."}};
  for (const auto& [from, to] : renamed)
    ASSERT_EQ(memChFDA(&h->itemData, names_[from].id3, ieName, uint32_t(std::strlen(to)), to), stOk);
  const std::string outside = fs::path(g_folder).parent_path().string();
  const auto before = std::distance(fs::directory_iterator(outside), fs::directory_iterator{});
  for (const auto& [from, to] : renamed) {
    SCOPED_TRACE(to);
    const Token t = names_[from];
    strBlock kept = tokenGetText(t, 5);
    EXPECT_EQ(strViewToUtf8(strView(kept)), to) << "the catalog keeps the name";
    memFreeDA(&kept);
    // A folder is handed to a run of one, which counts the refusal.
    if (std::string(from) == "Trip")
      EXPECT_EQ(copy({}, t), stOk);
    else
      EXPECT_NE(copy({}, t), stOk);
    Token where = t;
    statusCode st = stOk;
    strBlock path = drveGtlfp(&where, false, false, 0, &st, nullptr, false, false);
    EXPECT_EQ(strLength(path), 0u);
    EXPECT_EQ(st, stPathNotMatched);
    memFreeDA(&path);
    strBlock name = strFromUtf8(to), destination = strFromFileName(g_folder);
    // The photo export names its file after the last part only, and makes
    // none for "." and "..".
    strBlock out = piCnvOutputPath(name, destination, piFmtJpeg, nullptr);
    const std::string o = strToFileName(out);
    EXPECT_TRUE(std::string(to) == "/etc" ? fs::path(o).parent_path() == g_folder : o.empty()) << o;
    memFreeDA(&out);
    if (szeAvailable()) {
      strBlock archive = strFromFileName(lib_.lastRoot() + "/none.zip");
      EXPECT_NE(szeExtract(archive, name, destination), stOk);
      memFreeDA(&archive);
    }
    memFreeDA(&name);
    memFreeDA(&destination);
  }
  EXPECT_TRUE(fs::is_empty(g_folder));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator{}), before);
  EXPECT_EQ(contents(lib_.lastRoot() + "/a.txt"), "first") << "the files stay";
}

/*
 * Runs the output path function against real files in a fresh folder, with a scripted user in
 * place of the dialogs. The fixture registers hooks that answer from one shared record and note
 * there what they were asked; a test sets the answers, calls the silent or interactive helper,
 * then checks the returned path, the disk and the notes. The record outlives each test, so it is
 * reset before every one. The function makes folders and trashes old targets but writes no output
 * file, so within a test the order of the calls decides what the next one finds.
 */
#include "exchange/exportPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "database/dbMove.h"
#include "dbCatalogs.h"
#include "platform/thisProcess.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The user, as a test scripts them: the chooser's answer, the "File Exists"
// choice, and what they were shown.
struct scriptedUser {
  // The hooks are lambdas without captures and so cannot reach the fixture; a single static record
  // is how they and the tests share answers and notes.
  static scriptedUser& get() {
    static scriptedUser u;
    return u;
  }
  std::string chosen;                 // the chooser's answer; empty: cancel
  uint16_t choice = fileExistsCancel;  // the "File Exists" answer
  std::vector<std::string> proposed;  // names the chooser proposed
  std::vector<uint32_t> kinds;        // its file kinds
  std::vector<uint32_t> buttons;      // the buttons of each "File Exists" question
  std::vector<std::string> asked;     // its targets
  std::vector<std::string> errors;    // paths of system errors shown
};

std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }
// Takes over the block: the text is copied out before the block is freed, so the caller must not
// use or free it again.
std::string take(strBlock s) {
  std::string t = utf8(s);
  memFreeDA(&s);
  return t;
}

class OutputPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is static, so answers and notes of the previous test would still be in it.
    scriptedUser::get() = scriptedUser{};
    uiServices u{};
    u.chooseFile = [](strBlock* out, const strBlock& initial, bool save, uint32_t kind) {
      auto& user = scriptedUser::get();
      EXPECT_TRUE(save);
      user.proposed.push_back(utf8(initial));
      user.kinds.push_back(kind);
      // An empty answer plays the cancelled chooser and leaves the output block untouched.
      if (user.chosen.empty()) return false;
      *out = strFromUtf8(user.chosen);
      return true;
    };
    u.showSysError = [](uint32_t, uint32_t, const strBlock& path) {
      scriptedUser::get().errors.push_back(utf8(path));
    };
    setUiServices(&u);
    exportUiHooks e{};
    // The exportDialog entry stays null and so keeps its cancelling default; none of these tests
    // opens that dialog.
    e.fileExists = [](const expFileExistsRequest& r) -> uint16_t {
      auto& user = scriptedUser::get();
      user.asked.push_back(utf8(*r.path));
      user.buttons.push_back(r.buttons);
      return user.choice;
    };
    setExportUiHooks(&e);
    dir_ = testenv::freshDir("out");
  }
  // The tables are global to the process, so the scripted hooks are taken out again after each
  // test.
  void TearDown() override {
    setUiServices(nullptr);
    setExportUiHooks(nullptr);
  }

  // With the default of 9999 levels a report list gets a folder of its own; tests that want it as
  // a single file pass 1.
  static exportSettings settings(int32_t format, bool thumbnails = false, int32_t levels = 9999) {
    exportSettings s{};
    s.format = format;
    s.chooserKind = expFormatDefault(format);
    s.thumbnails = thumbnails;
    s.levels = levels;
    return s;
  }
  // An empty given path counts as none and leads to the generated desktop name. The token array
  // may be empty, because a silent export does not look at it.
  std::string silent(const exportSettings& s, const std::string& given) {
    strBlock g = strFromUtf8(given);
    std::string p = take(expOutputPath(DA{}, s, true, &g));
    memFreeDA(&g);
    return p;
  }
  // Passes no given path: the scripted chooser supplies the name. The "File Exists" answer has to
  // be set beforehand.
  std::string interactive(const exportSettings& s, const std::string& chosen, bool* append = nullptr,
                          const DA& tokens = DA{}) {
    scriptedUser::get().chosen = chosen;
    return take(expOutputPath(tokens, s, false, nullptr, append));
  }

  std::string dir_;
};

TEST_F(OutputPath, SilentNamesGetTheFormatsExtension) {
  const exportSettings csv = settings(expFormatCsv);
  // The extension is matched without regard to case and the name keeps its own spelling: no second
  // ".csv" is added to "list.CSV".
  EXPECT_EQ(silent(csv, dir_ + "/list.CSV"), dir_ + "/list.CSV");
  EXPECT_EQ(silent(csv, dir_ + "/list"), dir_ + "/list.csv");
  EXPECT_EQ(silent(settings(expFormatHtmlReport, false, 1), dir_ + "/page"), dir_ + "/page.html");

  // No path: a generated name on the desktop, with this process's and this
  // thread's ids.
  const std::string desktop = std::string(std::getenv("HOME")) + "/Desktop/";
  const std::string made = silent(csv, "");
  // This check must be fatal: the substr below throws when the result is shorter than the desktop
  // path, as an empty one would be.
  ASSERT_EQ(made.compare(0, desktop.size(), desktop), 0) << made;
  const std::regex pattern("Orvisto-export-[0-9]+\\.[0-9]+-" + std::to_string(pf::processId()) + "\\." +
                           std::to_string(pf::threadId()) + "\\.csv");
  EXPECT_TRUE(std::regex_match(made.substr(desktop.size()), pattern)) << made;
  // The pattern above was built from the same two functions, so only a comparison with the
  // system's own ids can show a wrong value.
  EXPECT_EQ(pf::processId(), int64_t(::getpid()));
  EXPECT_EQ(pf::threadId(), int64_t(::gettid()));
}

TEST_F(OutputPath, PictureExportsGetAFolderOfTheirOwn) {
  const exportSettings xml = settings(expFormatXml, true);
  EXPECT_EQ(silent(xml, dir_ + "/photos.xml"), dir_ + "/photos/photos.xml");
  EXPECT_TRUE(fs::is_directory(dir_ + "/photos"));
  fs::create_directories(dir_ + "/b/photos");
  // The last folder is already named like the base, so the path comes back unchanged instead of as
  // "photos/photos/photos.xml".
  EXPECT_EQ(silent(xml, dir_ + "/b/photos/photos.xml"), dir_ + "/b/photos/photos.xml");
  // A folder whose name merely ends with the base name is the user's.
  fs::create_directories(dir_ + "/myphotos");
  EXPECT_EQ(silent(xml, dir_ + "/myphotos/photos.xml"), dir_ + "/myphotos/photos/photos.xml");
  // Without pictures XML is a single file.
  EXPECT_EQ(silent(settings(expFormatXml), dir_ + "/plain.xml"), dir_ + "/plain.xml");

  // The report list: one level is a single file, two levels get a folder.
  EXPECT_EQ(silent(settings(expFormatHtmlReport, false, 1), dir_ + "/r1.html"), dir_ + "/r1.html");
  EXPECT_EQ(silent(settings(expFormatHtmlReport, false, 2), dir_ + "/r2.html"), dir_ + "/r2/r2.html");
  // The structured sheet needs neither pictures nor levels to get its folder, which is why both
  // are off here.
  EXPECT_EQ(silent(settings(expFormatHtmlStructured, false, 0), dir_ + "/s.html"), dir_ + "/s/s.html");
  // The reverse case: thumbnails and many levels do not give a text export a folder.
  EXPECT_EQ(silent(settings(expFormatText, true, 9999), dir_ + "/t.txt"), dir_ + "/t.txt");
}

TEST_F(OutputPath, ASilentExportTrashesWhatIsThere) {
  testenv::writeFile(dir_ + "/old.csv", "old");
  EXPECT_EQ(silent(settings(expFormatCsv), dir_ + "/old.csv"), dir_ + "/old.csv");
  // The old file is gone and no new one has taken its place, because only the path is worked out
  // here.
  EXPECT_FALSE(fs::exists(dir_ + "/old.csv"));
  const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  EXPECT_EQ(testenv::readFile(trash + "/files/old.csv"), "old");
  EXPECT_TRUE(fs::exists(trash + "/info/old.csv.trashinfo"));
  EXPECT_TRUE(scriptedUser::get().asked.empty());

  // An old export folder goes the same way.
  testenv::writeFile(dir_ + "/pics/thumbs/a.jpg", "jpg");
  // The given path names "pics.xml", but what exists is the folder "pics" that the export would
  // use, so the whole folder goes to the trash and an empty one is made.
  EXPECT_EQ(silent(settings(expFormatXml, true), dir_ + "/pics.xml"), dir_ + "/pics/pics.xml");
  EXPECT_TRUE(fs::exists(trash + "/files/pics/thumbs/a.jpg"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/pics"));
  EXPECT_FALSE(fs::exists(dir_ + "/pics/thumbs"));
}

TEST_F(OutputPath, AnOldExportThatCannotBeTrashedStaysAndStopsTheExport) {
  // A trash that cannot be made: its place is taken by a file.
  const std::string data = std::getenv("XDG_DATA_HOME");
  const std::string blocked = testenv::freshDir("data");
  testenv::writeFile(blocked + "/Trash", "not a folder");
  ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  testenv::writeFile(dir_ + "/old.csv", "old");
  // These checks do not end the test when they fail, so the variable is put back below in that
  // case too and later tests find their usual trash.
  EXPECT_EQ(silent(settings(expFormatCsv), dir_ + "/old.csv"), "");
  scriptedUser::get().choice = fileExistsReplace;
  EXPECT_EQ(interactive(settings(expFormatCsv), dir_ + "/old.csv"), "");
  // Exactly one entry: the silent attempt only logs its failure, while the interactive one shows
  // it.
  EXPECT_EQ(scriptedUser::get().errors, std::vector<std::string>{dir_ + "/old.csv"});
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(testenv::readFile(dir_ + "/old.csv"), "old");
}

TEST_F(OutputPath, TheFileExistsQuestion) {
  auto& user = scriptedUser::get();
  const std::string file = dir_ + "/list.csv";
  testenv::writeFile(file, "1");
  struct {
    int32_t format;
    uint32_t buttons;
  } offers[] = {
      {expFormatText, expExistsReplace | expExistsAppend | expExistsRename},
      {expFormatCsv, expExistsReplace | expExistsAppend | expExistsRename},
      {expFormatXml, expExistsReplace | expExistsSkip | expExistsRename},
      {expFormatHtmlReport, expExistsReplace | expExistsSkip | expExistsRename},
      {expFormatHtmlSheet, expExistsReplace | expExistsSkip | expExistsRename},
  };
  // Skip ends the export without touching the file, so it still exists for the next format in the
  // loop. Text and CSV do not offer Skip, but the answer ends them the same way.
  user.choice = fileExistsSkip;
  for (const auto& o : offers) {
    user.buttons.clear();
    // One level and no thumbnails keep every format here a single file, so the question is about
    // the file and not about a folder. The ".csv" name serves all formats, as a chosen path is not
    // given an extension.
    EXPECT_EQ(interactive(settings(o.format, false, 1), file), "") << o.format;
    EXPECT_EQ(user.buttons, std::vector<uint32_t>{o.buttons}) << o.format;
  }
  bool append = false;
  user.choice = fileExistsAppend;
  EXPECT_EQ(interactive(settings(expFormatCsv), file, &append), file);
  EXPECT_TRUE(append);
  EXPECT_EQ(testenv::readFile(file), "1");
  // Append is not offered for XML: the answer counts as cancel.
  EXPECT_EQ(interactive(settings(expFormatXml), file, &append), "");
  // The flag was still true from the CSV call, so this also shows that each call clears it first.
  EXPECT_FALSE(append);

  user.choice = fileExistsRename;
  // Rename leaves "list.csv" where it is, so Replace can still be tried on it. Replace has to come
  // last, since it moves the file away.
  EXPECT_EQ(interactive(settings(expFormatCsv), file), dir_ + "/list1.csv");
  user.choice = fileExistsReplace;
  EXPECT_EQ(interactive(settings(expFormatCsv), file), file);
  EXPECT_FALSE(fs::exists(file));
  user.choice = fileExistsCancel;
  // With no chosen path the function returns before it looks for an existing file.
  EXPECT_EQ(interactive(settings(expFormatCsv), ""), "");  // the chooser cancelled
}

TEST_F(OutputPath, TheFileExistsQuestionForTheExportFolder) {
  auto& user = scriptedUser::get();
  const exportSettings xml = settings(expFormatXml, true);
  testenv::writeFile(dir_ + "/photos/keep.txt", "k");
  user.choice = fileExistsSkip;
  EXPECT_EQ(interactive(xml, dir_ + "/photos.xml"), "");
  // The question names the folder, with its closing slash, and not the file the user chose.
  EXPECT_EQ(user.asked, std::vector<std::string>{dir_ + "/photos/"});
  EXPECT_EQ(user.buttons, std::vector<uint32_t>{expExistsReplace | expExistsSkip | expExistsRename});
  user.choice = fileExistsRename;
  // The old folder survives a Rename and is there for the Replace below; only the new folder
  // carries the number.
  EXPECT_EQ(interactive(xml, dir_ + "/photos.xml"), dir_ + "/photos1/photos.xml");
  EXPECT_TRUE(fs::is_directory(dir_ + "/photos1"));
  EXPECT_TRUE(fs::exists(dir_ + "/photos/keep.txt"));
  user.choice = fileExistsReplace;
  EXPECT_EQ(interactive(xml, dir_ + "/photos.xml"), dir_ + "/photos/photos.xml");
  // The folder exists again, but as a new and empty one: its old content went to the trash.
  EXPECT_FALSE(fs::exists(dir_ + "/photos/keep.txt"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/photos"));
}

TEST_F(OutputPath, TheChooserProposesASingleCatalogsName) {
  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, "Disc: 1/2"}});
  DA one{};
  // The element size must be that of a Token, or no name would be proposed at all.
  memInitDA(&one, sizeof(Token), 2, false);
  Token t = dbCatToken(cat);
  memAppendDA(&one, &t);
  EXPECT_EQ(interactive(settings(expFormatXml), dir_ + "/a.xml", nullptr, one), dir_ + "/a.xml");
  // The same token a second time makes the count 2. Only the count matters, so no name is proposed
  // although both entries mean one catalog.
  memAppendDA(&one, &t);
  EXPECT_EQ(interactive(settings(expFormatCsv), dir_ + "/b.csv", nullptr, one), dir_ + "/b.csv");
  // The colon and the slash each became an underscore and the space stayed; the empty second entry
  // belongs to the array of two tokens.
  EXPECT_EQ(scriptedUser::get().proposed, (std::vector<std::string>{"Disc_ 1_2", ""}));
  EXPECT_EQ(scriptedUser::get().kinds, (std::vector<uint32_t>{uiFileKindXml, 1u}));
  memFreeDA(&one);
}

}  // namespace

#include "system/fileExistsChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// The scripted dialog: what it was asked, and the choice it gives.
struct scriptedDialog {
  static std::vector<uiFileExistsRequest>& asked() {
    static std::vector<uiFileExistsRequest> v;
    return v;
  }
  static uint16_t& answer() {
    static uint16_t a = fileExistsCancel;
    return a;
  }
  scriptedDialog() {
    asked().clear();
    uiServices u{};
    u.dialog = [](uint32_t id, void* request) -> uint16_t {
      if (id != uiDlgFileExists || !request) return uiAnswerCancel;
      asked().push_back(*static_cast<uiFileExistsRequest*>(request));
      return answer();
    };
    setUiServices(&u);
  }
  ~scriptedDialog() { setUiServices(nullptr); }
};

std::string dataHome() { return std::getenv("XDG_DATA_HOME"); }
bool exists(const std::string& p) { return pf::pathExists(p.c_str()); }
std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }

TEST(FileExistsChoice, ButtonsAndApplyToAll) {
  using B = fileExistsButton;
  const struct {
    B button;
    bool offered, ticked;
    uint16_t choice;
  } rows[] = {
      {B::cancel, true, true, 3},   {B::replace, false, false, 4}, {B::replace, false, true, 4},
      {B::replace, true, false, 4}, {B::replace, true, true, 8},   {B::rename, true, false, 5},
      {B::rename, true, true, 9},   {B::rename, false, true, 5},   {B::skip, true, false, 6},
      {B::skip, true, true, 10},    {B::skip, false, true, 6},     {B::append, true, true, 7},
      {B::append, false, false, 7},
  };
  for (const auto& r : rows)
    EXPECT_EQ(dspFileExistsChoice(r.button, r.offered, r.ticked), r.choice)
        << int(r.button) << " offered " << r.offered << " ticked " << r.ticked;
}

TEST(FileExistsChoice, ApplyCarriesTheChoiceOut) {
  const std::string dir = testenv::freshDir("apply");
  // Replace: into the trash of the data folder, with its record.
  testenv::writeFile(dir + "/photo.jpg", "old");
  strBlock p = strFromFileName(dir + "/photo.jpg");
  EXPECT_TRUE(dspFileExistsApply(&p, fileExistsReplace));
  EXPECT_FALSE(exists(dir + "/photo.jpg"));
  EXPECT_TRUE(exists(dataHome() + "/Trash/files/photo.jpg"));
  EXPECT_TRUE(exists(dataHome() + "/Trash/info/photo.jpg.trashinfo"));
  memFreeDA(&p);
  // Rename numbers the path; Append leaves it.
  testenv::writeFile(dir + "/name.ext", "x");
  p = strFromFileName(dir + "/name.ext");
  EXPECT_TRUE(dspFileExistsApply(&p, fileExistsAppend));
  EXPECT_EQ(utf8(p), dir + "/name.ext");
  EXPECT_TRUE(dspFileExistsApply(&p, fileExistsRename));
  EXPECT_EQ(utf8(p), dir + "/name1.ext");
  EXPECT_TRUE(exists(dir + "/name.ext"));
  memFreeDA(&p);
  // Cancel and Skip leave the file and free the path; codes outside the range do nothing.
  for (uint16_t c : {fileExistsCancel, fileExistsSkip, fileExistsSkipAll}) {
    p = strFromFileName(dir + "/name.ext");
    EXPECT_FALSE(dspFileExistsApply(&p, c)) << c;
    EXPECT_EQ(p.data, nullptr) << c;
  }
  for (uint16_t c : {0, 2, 11}) {
    p = strFromFileName(dir + "/name.ext");
    EXPECT_FALSE(dspFileExistsApply(&p, c)) << c;
    memFreeDA(&p);
  }
  EXPECT_TRUE(exists(dir + "/name.ext"));
}

// Where the trash cannot be used the file stays and the caller must not go on.
TEST(FileExistsChoice, ReplaceRefusedByTheTrashKeepsTheFile) {
  const std::string dir = testenv::freshDir("refused");
  testenv::writeFile(dir + "/keep.txt", "precious");
  const std::string trash = dataHome() + "/Trash";
  pf::removeTree(trash.c_str());
  testenv::writeFile(trash, "not a folder");
  strBlock p = strFromFileName(dir + "/keep.txt");
  EXPECT_FALSE(dspFileExistsApply(&p, fileExistsReplaceAll));
  EXPECT_EQ(testenv::readFile(dir + "/keep.txt"), "precious");
  memFreeDA(&p);
  pf::deleteFile(trash.c_str());
}

TEST(FileExistsChoice, AskRemembersTheChoiceOfOneRun) {
  scriptedDialog dialog;
  const std::string dir = testenv::freshDir("ask");
  testenv::writeFile(dir + "/a.jpg", "a");
  testenv::writeFile(dir + "/b.jpg", "b");
  strBlock from = strFromFileName("/src/a.jpg");
  int32_t remembered = -1;

  // Skip for all: asked once, later conflicts answered without the dialog.
  scriptedDialog::answer() = fileExistsSkipAll;
  strBlock e = strFromFileName(dir + "/a.jpg");
  EXPECT_TRUE(dspFileExistsAsk(from, &e, true, false, &remembered, true, true));
  EXPECT_EQ(remembered, fileExistsSkipAll);
  ASSERT_EQ(scriptedDialog::asked().size(), 1u);
  const uiFileExistsRequest& q = scriptedDialog::asked()[0];
  EXPECT_TRUE(q.offerApplyToAll);
  EXPECT_FALSE(q.offerAppend);
  EXPECT_TRUE(q.allowReplace);
  EXPECT_EQ(q.newPath, &from);
  e = strFromFileName(dir + "/b.jpg");
  EXPECT_TRUE(dspFileExistsAsk(from, &e, true, false, &remembered, true, true));
  EXPECT_EQ(scriptedDialog::asked().size(), 1u) << "answered by the remembered choice";
  EXPECT_TRUE(exists(dir + "/b.jpg"));

  // Rename, carried out: the operation goes on with the numbered path.
  remembered = -1;
  scriptedDialog::answer() = fileExistsRename;
  e = strFromFileName(dir + "/a.jpg");
  EXPECT_FALSE(dspFileExistsAsk(from, &e, false, false, &remembered, true, true));
  EXPECT_EQ(utf8(e), dir + "/a1.jpg");
  memFreeDA(&e);
  // Without apply the caller reads the choice: true after every choice.
  e = strFromFileName(dir + "/a.jpg");
  EXPECT_TRUE(dspFileExistsAsk(from, &e, false, false, &remembered, false, true));
  EXPECT_EQ(remembered, fileExistsRename);
  EXPECT_EQ(utf8(e), dir + "/a.jpg");

  // A path that names nothing is no conflict; a remembered Cancel for all asks no more.
  const size_t asked = scriptedDialog::asked().size();
  strBlock none = strFromFileName(dir + "/missing.jpg");
  EXPECT_FALSE(dspFileExistsAsk(from, &none, true, false, &remembered, true, true));
  remembered = fileExistsCancel;
  EXPECT_TRUE(dspFileExistsAsk(from, &e, true, false, &remembered, true, true));
  EXPECT_EQ(scriptedDialog::asked().size(), asked);
  EXPECT_TRUE(exists(dir + "/a.jpg"));
  memFreeDA(&none);
  memFreeDA(&e);
  memFreeDA(&from);
}

// Headless, the dialog answers no choice: nothing is carried out.
TEST(FileExistsChoice, HeadlessLeavesTheFileAlone) {
  const std::string dir = testenv::freshDir("headless");
  testenv::writeFile(dir + "/c.jpg", "c");
  strBlock from = strFromFileName("/src/c.jpg"), e = strFromFileName(dir + "/c.jpg");
  int32_t remembered = -1;
  EXPECT_TRUE(dspFileExistsAsk(from, &e, true, true, &remembered, true, true));
  EXPECT_TRUE(exists(dir + "/c.jpg"));
  memFreeDA(&e);
  memFreeDA(&from);
}

}  // namespace

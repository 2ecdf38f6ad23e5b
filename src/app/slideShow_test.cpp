/*
 * Checks which program and arguments a slide show would start, without starting one. The fixture
 * scans a small folder with awkward file names, maps the top items' names to their tokens and puts
 * a recording runner in place of the real one. Each test shows some names and then looks at the
 * recorded starts.
 */
#include "app/slideShow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tokenCommands.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

struct started {
  std::string program;
  std::vector<std::string> args;
};
// Global because the runner is a plain function pointer and can't carry state; cleared before each
// test.
std::vector<started> g_runs;

statusCode record(const strBlock& program, const std::vector<strBlock>& args) {
  started s{strToFileName(program), {}};
  for (const strBlock& a : args) s.args.push_back(strToFileName(a));
  g_runs.push_back(s);
  return stOk;
}

class slideShow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    setSlideShowRunner(record);
    // Names with a space, quotes and a semicolon would break if the arguments passed through a
    // shell. The file inside "Trip" makes that a folder item at the top.
    cat_ = lib_.scan("Pictures", lib_.folder(0, "Cards"),
                     {{"beach day.jpg", "a"}, {"say \"cheese\".jpg", "b"}, {"a;rm -rf x.jpg", "c"}, {"Trip/d.jpg", "d"}});
    ASSERT_NE(cat_, 0u);
    DA top = scannedCatalogs::topItems(cat_);
    for (uint64_t i = 0; i < memCountDA(&top); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&top, i));
      strBlock name = tokenGetText(t, 5);
      // Keyed by the item's displayed text, so tests name items as the scanned files are called.
      names_[strToFileName(name)] = t;
      memFreeDA(&name);
    }
    memFreeDA(&top);
    strBlock viewer = strFromUtf8("/usr/bin/display");
    optSetString(rtXnViewCommand, viewer, 0);
    memFreeDA(&viewer);
  }
  // The runner outlives the fixture, so the default is put back for tests that follow.
  void TearDown() override { setSlideShowRunner(nullptr); }

  void show(int32_t kind, const std::vector<std::string>& names) {
    std::vector<Token> tokens;
    // at() throws for a name that is not a top item, so a misspelt name fails the test instead of
    // showing less.
    for (const std::string& n : names) tokens.push_back(names_.at(n));
    DA list = amTokenList(tokens);
    dspSlideShow(kind, &list);
    memFreeDA(&list);
  }

  scannedCatalogs lib_;
  uint32_t cat_ = 0;
  std::map<std::string, Token> names_;
};

TEST_F(slideShow, ThePicturesGoToTheViewerEachAsOneArgument) {
  for (const int32_t kind : {slideShowXnView, slideShowIrfanView}) {
    // Cleared for each kind, so exactly one start is expected per pass.
    g_runs.clear();
    show(kind, {"beach day.jpg", "Trip", "say \"cheese\".jpg", "a;rm -rf x.jpg"});
    ASSERT_EQ(g_runs.size(), 1u) << kind;
    // Matches at the start of the file name only, so a name with a suffix after "display" passes
    // too.
    EXPECT_EQ(fs::path(g_runs[0].program).filename().string().rfind("display", 0), 0u) << g_runs[0].program;
    // Four names go in and three paths come out: "Trip" is a folder and is passed over, and the
    // rest keep their order.
    const std::vector<std::string> expected{"-delay", "5", "-loop", "0", "-backdrop", "-immutable",
                                            lib_.lastRoot() + "/beach day.jpg",
                                            lib_.lastRoot() + "/say \"cheese\".jpg",
                                            lib_.lastRoot() + "/a;rm -rf x.jpg"};
    EXPECT_EQ(g_runs[0].args, expected);
  }
}

TEST_F(slideShow, NothingStartsWithoutKindPicturesOrVolume) {
  // 0 is neither viewer kind, so the call ends before any token is looked at.
  show(0, {"beach day.jpg"});
  show(slideShowXnView, {"Trip"});  // folders only
  EXPECT_TRUE(g_runs.empty());
  // The volume is gone: nothing at hand.
  fs::remove_all(lib_.lastRoot());
  show(slideShowXnView, {"beach day.jpg"});
  EXPECT_TRUE(g_runs.empty());
  // No viewer found.
  optSetString(rtXnViewCommand, strBlock{}, 0);
  show(slideShowXnView, {"beach day.jpg"});
  EXPECT_TRUE(g_runs.empty());
}

}  // namespace

/*
 * Drives the edits of the global keyword list (batch add, delete, dissolve, rename, path text,
 * import and item search) against the process-wide keyword store. The tests bring the list to a
 * known state, run an edit and compare the outline of the tree, result codes, the changed flag or
 * log lines. File chooser, message box, clock and item search are replaced by captureless stubs,
 * which reach the test data through function-local statics. The fixture installs the services
 * before each test and takes every hook out again afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocabularies/vocabularyLists.h"
#include "system/uiServices.h"
#include "vocabularies/keywords_test.h"

namespace {

using namespace kwtest;

// What the user interface was asked: the chosen file, the boxes shown.
struct uiRecord {
  // Left empty, it makes the file chooser stub answer false, as if the dialog had been cancelled.
  std::string chosen;
  std::vector<std::string> boxes;
};
uiRecord& ui() {
  static uiRecord r;
  return r;
}

class KeywordEdit : public Keywords {
 protected:
  // The record is a static that outlives a test, so it is emptied here; otherwise boxes shown in
  // one test would be counted in the next.
  void SetUp() override {
    Keywords::SetUp();
    ui() = {};
    uiServices u{};
    u.chooseFile = [](strBlock* out, const strBlock&, bool, uint32_t kind) {
      // A wrong file kind is refused too, so an import that asks for anything but keyword files
      // gets no file and fails its test.
      if (ui().chosen.empty() || kind != uiFileKindKeywords) return false;
      *out = strFromFileName(ui().chosen);
      return true;
    };
    u.messageBox = [](const strBlock& text, uint32_t, const strBlock&) -> uint16_t {
      ui().boxes.push_back(strToFileName(text));
      return uiAnswerOk;
    };
    setUiServices(&u);
  }
  // Clears the find hooks and the clock as well, though only single tests set them: a test that
  // ends early on a failed ASSERT still leaves nothing behind.
  void TearDown() override {
    setUiServices(nullptr);
    setVocabularyFindHooks(nullptr);
    kwSetClockForTests(nullptr);
    Keywords::TearDown();
  }
  static statusCode add(const std::u16string& text) {
    strBlock t = strFromView(text);
    const statusCode st = kwAdd(t);
    memFreeDA(&t);
    return st;
  }
  // Builds the token of a keyword found by its text, with the parent's id in id1 and its own id in
  // id3. The parent is looked up at the call, so a token kept across a move goes stale.
  static Token token(const std::string& text) {
    const uint32_t id = idOf(text);
    uint32_t parent = 0;
    kwParentOf(id, &parent);
    return Token{tokenKindKeyword, parent, 0, id, 0};
  }
};

// The batch add's rules as a table: what the list held, what was added, the
// tree after it, the result and the counts logged.
TEST_F(KeywordEdit, AddingTextsInBatches) {
  struct row {
    const char* name;
    std::string list;
    std::u16string added;
    std::string tree;
    statusCode result;
    std::string counts;
  };
  // In the first row four lines arrive: the empty one is not counted, and "Cat" and "cat " repeat
  // "cat", which gives 1 of 3 and kwDuplicate although one keyword went in. The row with "IMG 010"
  // also holds a repeat, but its last line is new and stOk is expected.
  const row rows[] = {
      {"repeats ignoring case and a trailing blank", "dog\r\n", u"cat\r\nCat\r\n\r\ncat \r\n", "cat\ndog\n", kwDuplicate,
       "added 1 (of 3)"},
      {"a leading blank is kept", "cat\r\n", u" cat", " cat\ncat\n", stOk, "added 1 (of 1)"},
      {"NULs at both ends, then blanks at the end go", "", std::u16string(u"\0\0tag \0", 7), "tag\n", stOk, "added 1 (of 1)"},
      {"a path makes its missing levels", "Places\r\n", u"Places|Europe|Rome", "Places\n Europe\n  Rome\n", stOk,
       "added 1 (of 1)"},
      {"the same path again makes nothing and counts", "Places\r\n\tEurope\r\n\t\tRome\r\n", u"Places|Europe|Rome",
       "Places\n Europe\n  Rome\n", stOk, "added 1 (of 1)"},
      {"path parts respect case; empty parts are skipped", "Places\r\n\tEurope\r\n", u"|places||Europe|",
       "places\n Europe\nPlaces\n Europe\n", stOk, "added 1 (of 1)"},
      {"a plain text meets every level", "Places\r\n\tEurope\r\n\t\tRome\r\n", u"rome", "Places\n Europe\n  Rome\n",
       kwDuplicate, "added 0 (of 1)"},
      {"digits compare as numbers", "img 10\r\n", u"IMG 010\r\nimg 9", "img 9\nimg 10\n", stOk, "added 1 (of 2)"},
      {"no line at all", "a\r\n", u"\r\n\r\n", "a\n", stFail, "added 0 (of 0)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Saving with false leaves an empty list, as the count of 0 after the same call in a later
    // test shows.
    if (r.list.empty()) kwSave(false);
    else loadText(r.list);
    logCapture log(1);
    EXPECT_EQ(add(r.added), r.result);
    EXPECT_EQ(outline(), r.tree);
    EXPECT_EQ(log.count("kwAdd: " + r.counts + " keywords to the global list"), 1u);
    // The flag follows the count, not the tree: the repeated path makes no node, yet counts as 1
    // of 1 and is expected to set it.
    EXPECT_EQ(keywordStore().changed != 0, r.counts != "added 0 (of 1)" && r.counts != "added 0 (of 0)");
    EXPECT_FALSE(memDAHasElements(&kwEntryList())) << "the rebuild took the working list";
  }
}

TEST_F(KeywordEdit, AThousandsOfPartsPathStopsAtTheStoresDepth) {
  std::u16string path;
  // The letters run pa, pb up to pz and start over, so a part never equals the one directly above
  // it.
  for (int i = 0; i < 10000; ++i) path += u"p" + std::u16string(1, u'a' + i % 26) + u"|";
  logCapture log(1);
  EXPECT_EQ(add(path), stOk);
  // A path makes one node per level, so the number of keywords equals the depth reached.
  EXPECT_EQ(kwCount(), kwMaxDepth);
  EXPECT_EQ(log.count("nested deeper than the store holds"), 1u);
  EXPECT_EQ(kwTextBytes(keywordStore()).size() > 0, true);
}

TEST_F(KeywordEdit, DeletingAndDissolvingGroups) {
  loadText("Animals\r\n\tCats\r\n\t\tLion\r\n\tDog\r\nPlants\r\n");
  EXPECT_EQ(kwDelete(Token{tokenKindKeywordRoot, 0, 0, 0, 0}), stFail);
  EXPECT_EQ(kwDissolveGroup(Token{tokenKindKeywordRoot, 0, 0, 0, 0}), stFail);
  EXPECT_EQ(kwDelete(Token{tokenKindPerson, 0, 0, 1, 0}), stFail);
  // The refused calls must leave the list unmarked.
  EXPECT_EQ(keywordStore().changed, 0);

  // Dissolving a top-level group: its children come up, the grandchild stays.
  EXPECT_EQ(kwDissolveGroup(token("Animals")), stOk);
  kwRebuild(keywordStore());
  EXPECT_EQ(outline(), "Cats\n Lion\nDog\nPlants\n");

  // Deleting a group takes its whole subtree, for good.
  loadText("Animals\r\n\tCats\r\n\t\tLion\r\n\tDog\r\nPlants\r\n");
  EXPECT_EQ(kwDelete(token("Animals")), stOk);
  EXPECT_EQ(keywordStore().changed, 1);
  // The add rebuilds the list, so a descendant that the delete had left behind would show up in
  // the outline.
  EXPECT_EQ(add(u"Tree"), stOk);
  EXPECT_EQ(outline(), "Plants\nTree\n");

  // A group moved by a drop is dissolved into the parent it has now, not
  // into the one its old token names.
  loadText("A\r\nB\r\n\tG\r\n\t\tx\r\n");
  const Token stale = token("G");  // id1: B
  ASSERT_EQ(kwSetParent(stale.id3, idOf("A")), stOk);
  // G now sits under A while the token still says B, so x has to come up below A and B ends
  // without children.
  EXPECT_EQ(kwDissolveGroup(stale), stOk);
  kwRebuild(keywordStore());
  EXPECT_EQ(outline(), "A\n x\nB\n");
}

TEST_F(KeywordEdit, PathsTextsAndRenames) {
  loadText("Places\r\n\tEurope\r\n\t\tRome\r\nTop\r\n");
  EXPECT_EQ(utf8(kwPathText(token("Rome"))), "Places|Europe|Rome");
  EXPECT_EQ(utf8(kwTokenText(token("Rome"), 6)), "Places|Europe|Rome");
  EXPECT_EQ(utf8(kwTokenText(token("Rome"), 6, 6)), "Places");
  EXPECT_EQ(utf8(kwPathText(token("Top"))), "Top");
  // A parent without its node ends the walk with what was built.
  const Token rome = token("Rome");
  // Only the node goes. The walk from Rome still gets the name of Europe but finds no parent above
  // it, so "Places" is missing from the path.
  memDeleteDA(&keywordStore().nodes, idOf("Europe"), -1, 1);
  EXPECT_EQ(utf8(kwPathText(rome)), "Europe|Rome");

  loadText("Places\r\n\tEurope\r\nplaces\r\n");
  Token found{};
  strBlock t = strFromView(u"Europe");
  kwFindChild(&found, t, idOf("Places"));
  EXPECT_EQ(found.id3, idOf("Europe"));
  Token none{};
  // Parent 0 means the top level, where no Europe stands, so the token stays zeroed.
  kwFindChild(&none, t, 0);
  EXPECT_EQ(none.kind, 0);
  memFreeDA(&t);

  // A rename through the token engine's dispatch marks the list changed.
  strBlock name = strFromView(u"Roma");
  EXPECT_EQ(tokenSetText(token("Europe"), 1, name), stOk);
  memFreeDA(&name);
  EXPECT_EQ(keywordStore().changed, 1);
  EXPECT_EQ(utf8(tokenGetText(token("Roma"), 1)), "Roma");
  EXPECT_EQ(kwSetText(token("Roma"), 1, strBlock{}), stFail);

  // A new keyword is a top-level entry, numbered on.
  kwSave(false);
  EXPECT_EQ(kwCount(), 0u);
  strBlock fresh = strFromView(u"new Keyword");
  const Token made = kwNew(fresh);
  memFreeDA(&fresh);
  // Numbering starts at 1 again once the list has been emptied, and id1 of 0 marks a top-level
  // entry.
  EXPECT_EQ(made.id3, 1u);
  EXPECT_EQ(made.id1, 0u);
  EXPECT_EQ(kwCount(), 1u);
}

// A frozen clock makes the group name predictable: 2024-06-30 17:15 appears in it as 2406301715.
rwTime fixedNow() { return cnvFields2RwTime(2024, 6, 30, 17, 15, 0); }

TEST_F(KeywordEdit, ImportingAListIntoANewGroup) {
  loadText("Rome\r\n");
  const std::string file = home_ + "/Keywords.txt";
  testenv::writeFile(file, "Rome\r\nAnimals\r\n\tCat\r\n");
  ui().chosen = file;
  kwSetClockForTests(fixedNow);
  Token group{};
  EXPECT_EQ(kwImport(&group), stOk);
  const std::string name = "Imported Keywords - Keywords.txt - 2406301715";
  EXPECT_EQ(utf8(kwTokenText(group, 1)), name);
  // Rome stands twice afterwards, since the import does not leave out what the list already has.
  // Inside the group Animals comes before Rome, unlike in the file.
  EXPECT_EQ(outline(), name + "\n Animals\n  Cat\n Rome\nRome\n") << "every keyword of the file comes in";
  EXPECT_EQ(keywordStore().changed, 1);
  ASSERT_EQ(ui().boxes.size(), 1u);
  // The 3 are Rome, Animals and Cat; the new group itself is not counted.
  EXPECT_EQ(ui().boxes[0], "3 new keywords were found, and imported into a new keyword group named '" + name + "'.");

  // A file that cannot be read leaves its empty group.
  ui().chosen = home_ + "/missing.xml";
  EXPECT_EQ(kwImport(nullptr), stFail);
  EXPECT_NE(outline().find("Imported Keywords - missing.xml - 2406301715\n"), std::string::npos) << outline();
  // Nothing chosen: nothing changes.
  ui().chosen.clear();
  const std::string before = outline();
  // A cancelled dialog is a success, not a failure.
  EXPECT_EQ(kwImport(nullptr), stOk);
  EXPECT_EQ(outline(), before);
}

struct foundQuery {
  int runs = 0;
  std::vector<std::string> values;
  int16_t attribute = 0, op = 0;
};
foundQuery& found() {
  static foundQuery f;
  return f;
}

TEST_F(KeywordEdit, FindingItemsWithKeywords) {
  vocabularyFindHooks q{};
  q.findItems = [](int16_t attribute, int16_t op, const std::vector<std::u16string>& values) -> statusCode {
    found() = {};
    ++found().runs;
    for (const auto& v : values) found().values.push_back(strViewToUtf8(v));
    found().attribute = attribute;
    found().op = op;
    return stOk;
  };
  setVocabularyFindHooks(&q);
  std::u16string twenty;
  // Gives 20 lines from "kb" to "ku"; the first row below expects just 16 of them to reach the
  // query.
  for (int i = 1; i <= 20; ++i) twenty += u"k" + std::u16string(1, u'a' + i) + u"\r\n";
  struct row {
    std::u16string text;
    statusCode result;
    size_t rows;
    std::string first;
  };
  for (const row& r : {row{twenty, stOk, 16, "kb"}, row{u"a\n\n", stOk, 1, "a"}, row{u"Rome", stOk, 1, "Rome"},
                       row{u"\r\n", stFail, 0, ""}}) {
    // Emptied for each row, so that the failing row cannot pass or fail on values left by the one
    // before.
    found() = {};
    strBlock t = strFromView(r.text);
    EXPECT_EQ(kwFindItems(t), r.result);
    memFreeDA(&t);
    EXPECT_EQ(found().values.size(), r.rows);
    if (!r.rows) continue;
    EXPECT_EQ(found().values[0], r.first);
    EXPECT_EQ(found().attribute, 21);
    EXPECT_EQ(found().op, 1);
  }
}

}  // namespace

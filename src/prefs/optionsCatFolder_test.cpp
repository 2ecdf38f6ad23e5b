/*
 * Drives the check and the setter of the catalog folder against real folders, links and files
 * below a fresh test root. The fixture gives the live record a folder and a one-entry recent list,
 * then takes a flat copy as the page, so both start out sharing buffers. Choices run through the
 * check first and reach the setter only when it accepts. A recorder in place of the combo box
 * counts refills, and the teardown compares the live record with its state at the start.
 */
#include "prefs/optionsCatFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "prefs/prefsEnv_test.h"

namespace {

// Global because the showError callback is a plain function without a context argument; cleared in
// SetUp and again before each table case is judged.
std::vector<uint32_t> g_errors;
void recordError(uint32_t id) { g_errors.push_back(id); }

// The names of a recent list, in order.
std::vector<std::string> names(FDA* list) {
  // Asks for entry 0, 1, 2 and so on until an unallocated name comes back, so an entry of another
  // type would end the list early too.
  std::vector<std::string> out;
  for (uint64_t n = 0;; ++n) {
    strBlock s = optRecentCatFolderAt(list, n);
    if (!s.data) break;
    out.push_back(strToFileName(s));
    memFreeDA(&s);
  }
  return out;
}

// The raw used bytes, so a changed order, type or name shows up as well as a changed count.
std::string listBytes(const FDA& f) { return f.data ? std::string(reinterpret_cast<char*>(f.data), f.used) : ""; }
std::u16string folderOf(const optionsRecord& r) { return std::u16string(strView(r.RootCatFolder)); }

// Stands for the page's combo box: what the filler was given, read the way
// the recent-list filler reads it.
struct comboRecorder {
  int fills = 0;
  std::vector<std::string> shown;
  static void fill(void* combo, FDA* list, uint32_t type, int32_t select, uint32_t maxCount) {
    auto* c = static_cast<comboRecorder*>(combo);
    ++c->fills;
    c->shown.clear();
    EXPECT_EQ(type, optRecentCatFolderType);
    EXPECT_EQ(select, 0);
    std::vector<std::string> all = names(list);
    // Stops at maxCount as the real filler does: 21 entries with a limit of 20 leave the last one
    // out.
    for (uint64_t n = 0; n < all.size() && n < maxCount; ++n) c->shown.push_back(all[n]);
  }
};

class CatFolder : public prefsTest {
 public:
  void SetUp() override {
    prefsTest::SetUp();
    g_errors.clear();
    uiServices ui{};
    ui.showError = recordError;
    setUiServices(&ui);
    root_ = testenv::freshDir("folders");
    // The live record with a folder and a recent list of its own.
    optionsRecord* live = optRecord();
    strBlock f = strFromFileName(dir("live"));
    optSetString(RootCatFolder, f, 0);
    memFreeDA(&f);
    if (!live->prfRecentRCFs.data) memInitFDA(&live->prfRecentRCFs, 256, false);
    std::string l = dir("live");
    memAFDae(&live->prfRecentRCFs, 0, optRecentCatFolderType, static_cast<uint32_t>(l.size()), l.data());
    // Taken after the live record is complete and before the page exists; TearDown holds the live
    // record against these two values.
    liveFolder_ = folderOf(*live);
    liveList_ = listBytes(live->prfRecentRCFs);
    // The page's copy starts as the flat copy the dialog takes.
    optGetAll(&page_);
    filler_ = {&combo_, comboRecorder::fill};
  }
  void TearDown() override {
    const optionsRecord* live = optRecord();
    EXPECT_EQ(folderOf(*live), liveFolder_);
    EXPECT_EQ(listBytes(live->prfRecentRCFs), liveList_);
    // A pointer equal to the live record's is still the shared buffer of the flat copy and must
    // not be freed here; a different one belongs to the page.
    if (page_.RootCatFolder.data != live->RootCatFolder.data) memFreeDA(&page_.RootCatFolder);
    if (page_.prfRecentRCFs.data != live->prfRecentRCFs.data) memFreeFDA(&page_.prfRecentRCFs);
    prefsTest::TearDown();
  }

  // A folder made below the test's root (made once).
  std::string dir(const std::string& name) {
    // The result of mkdir is ignored, so a second call with the same name just returns the path of
    // the existing folder.
    std::string p = root_ + "/" + name;
    ::mkdir(p.c_str(), 0755);
    return p;
  }
  // The check, then, when it accepts, the setter: as the page calls them.
  statusCode choose(const std::string& path) {
    strBlock p = strFromFileName(path);
    statusCode st = optCheckCatFolder(p);
    if (st == stOk) st = optSetCatFolder(&filler_, &page_, p);
    // Freed on both outcomes, as the setter stores its own duplicate of the path.
    memFreeDA(&p);
    return st;
  }

  std::string root_;
  std::u16string liveFolder_;
  std::string liveList_;
  optionsRecord page_{};
  comboRecorder combo_;
  optRecentComboFiller filler_{};
};

// One row of the table. With a check of -1 the setter is not called and set goes unused; list may
// be null when changes is false, since it is called only for a change.
struct choice {
  const char* name;
  std::function<std::vector<std::string>(CatFolder&)> before;  // chosen first, all accepted
  std::function<std::string(CatFolder&)> path;                 // then this one
  statusCode check, set;  // the check's answer, the setter's (when the check gives 0)
  bool changes;           // whether the page's folder and list change
  std::function<std::vector<std::string>(CatFolder&)> list;    // the list afterwards (when it changes)
};

std::vector<std::string> none(CatFolder&) { return {}; }

TEST_F(CatFolder, ChoicesOnThePage) {
  // Expected lists are newest first and end with "live", the entry copied from the live record.
  // Choosing a, b, c gives c, b, a, live; choosing a again removes the old a and puts it in front:
  // a, c, b, live.
  const std::vector<choice> cases = {
      {"the folder already set",
       [](CatFolder& t) { return std::vector<std::string>{t.dir("a")}; },
       [](CatFolder& t) { return t.dir("a"); }, 0, 0, false, nullptr},
      {"a folder of the list moves to the top",
       [](CatFolder& t) { return std::vector<std::string>{t.dir("a"), t.dir("b"), t.dir("c")}; },
       [](CatFolder& t) { return t.dir("a"); }, 0, 0, true,
       [](CatFolder& t) { return std::vector<std::string>{t.dir("a"), t.dir("c"), t.dir("b"), t.dir("live")}; }},
      {"the same folder in other capitals is another entry",
       [](CatFolder& t) { return std::vector<std::string>{t.dir("Photos")}; },
       [](CatFolder& t) { return t.dir("photos"); }, 0, 0, true,
       [](CatFolder& t) {
         return std::vector<std::string>{t.dir("photos"), t.dir("Photos"), t.dir("live")};
       }},
      {"a recent folder that is gone",
       [](CatFolder& t) {
         // The folder has to exist while it is chosen; b follows so that "gone" is only a recent
         // entry, no longer the current folder, when the path step removes it.
         std::string gone = t.dir("gone");
         std::vector<std::string> v{gone, t.dir("b")};
         return v;
       },
       [](CatFolder& t) {
         ::rmdir((t.root_ + "/gone").c_str());
         return t.root_ + "/gone";
       },
       -1, 0, false, nullptr},
      {"a regular file", none,
       [](CatFolder& t) { return testenv::writeFile(t.root_ + "/file", "x"); }, -1, 0, false, nullptr},
      {"a dangling link", none,
       [](CatFolder& t) {
         std::string l = t.root_ + "/dangling";
         EXPECT_EQ(::symlink((t.root_ + "/nowhere").c_str(), l.c_str()), 0);
         return l;
       },
       -1, 0, false, nullptr},
      {"a link to a folder", none,
       [](CatFolder& t) {
         std::string l = t.root_ + "/linked";
         // The list is expected to hold the link's own path, not the folder it points to.
         EXPECT_EQ(::symlink(t.dir("target").c_str(), l.c_str()), 0);
         return l;
       },
       0, 0, true, [](CatFolder& t) { return std::vector<std::string>{t.root_ + "/linked", t.dir("live")}; }},
      {"a name that is not UTF-8", none, [](CatFolder& t) { return t.dir("caf\xE9"); }, 0, 0, true,
       [](CatFolder& t) { return std::vector<std::string>{t.dir("caf\xE9"), t.dir("live")}; }},
  };
  for (const choice& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the live record's flat copy.
    optionsRecord* live = optRecord();
    // Buffers the previous case left to the page go first, because optGetAll overwrites the
    // pointers to them.
    if (page_.RootCatFolder.data != live->RootCatFolder.data) memFreeDA(&page_.RootCatFolder);
    if (page_.prfRecentRCFs.data != live->prfRecentRCFs.data) memFreeFDA(&page_.prfRecentRCFs);
    optGetAll(&page_);
    for (const std::string& b : c.before(*this)) ASSERT_EQ(choose(b), stOk) << b;
    // Snapshots follow the preparing choices, so only the tested choice is measured; the fill
    // count is relative because the recorder runs on through all cases.
    const std::u16string folder = folderOf(page_);
    const std::string list = listBytes(page_.prfRecentRCFs);
    const int fills = combo_.fills;
    g_errors.clear();

    // Evaluated only now, since building the path may change the disk, such as removing the
    // folder.
    const std::string path = c.path(*this);
    strBlock p = strFromFileName(path);
    EXPECT_EQ(optCheckCatFolder(p), c.check);
    EXPECT_EQ(g_errors, c.check == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{22014});
    if (c.check == 0) {
      EXPECT_EQ(optSetCatFolder(&filler_, &page_, p), c.set);
    }
    memFreeDA(&p);

    if (!c.changes) {
      EXPECT_EQ(folderOf(page_), folder);
      EXPECT_EQ(listBytes(page_.prfRecentRCFs), list);
      EXPECT_EQ(combo_.fills, fills);
      continue;
    }
    EXPECT_EQ(strToFileName(page_.RootCatFolder), path);
    EXPECT_EQ(names(&page_.prfRecentRCFs), c.list(*this));
    EXPECT_EQ(combo_.fills, fills + 1);
    EXPECT_EQ(combo_.shown, c.list(*this));
    // The name read back equals itself: choosing it again changes nothing.
    strBlock again = optRecentCatFolderAt(&page_.prfRecentRCFs, 0);
    EXPECT_EQ(strView(again), strView(page_.RootCatFolder));
    EXPECT_EQ(optSetCatFolder(&filler_, &page_, again), stOk);
    // The setter returns on an equal path before it builds a list, hence no further refill.
    EXPECT_EQ(combo_.fills, fills + 1);
    memFreeDA(&again);
  }
}

TEST_F(CatFolder, TheListKeepsTwentyOneAndTheComboShowsTwenty) {
  std::vector<std::string> chosen;
  for (int i = 0; i < 25; ++i) {
    chosen.push_back(dir("f" + std::to_string(i)));
    ASSERT_EQ(choose(chosen.back()), stOk);
  }
  // With "live" there would be 26 entries; the cut to 21 leaves f24 down to f4, and the combo box
  // shows f24 down to f5.
  std::vector<std::string> newest(chosen.rbegin(), chosen.rbegin() + 21);
  EXPECT_EQ(names(&page_.prfRecentRCFs), newest);
  EXPECT_EQ(combo_.shown, std::vector<std::string>(newest.begin(), newest.begin() + 20));
  EXPECT_EQ(combo_.fills, 25);
}

TEST_F(CatFolder, AnEmptyPathIsNothingToCheckButCannotBeSet) {
  strBlock empty{};
  EXPECT_EQ(optCheckCatFolder(empty), stOk);
  EXPECT_TRUE(g_errors.empty());
  EXPECT_EQ(optSetCatFolder(&filler_, &page_, empty), stFail);
  // Allocated but of length zero: the setter goes by the length, so this is refused like the
  // unallocated block above.
  strBlock allocatedEmpty = strFromView(u"");
  EXPECT_EQ(optSetCatFolder(&filler_, &page_, allocatedEmpty), stFail);
  memFreeDA(&allocatedEmpty);
  EXPECT_EQ(combo_.fills, 0);
  // The live record itself is no page's copy.
  strBlock p = strFromFileName(dir("x"));
  // The folder exists and differs from the current one, so the refusal comes from the record being
  // the live one; TearDown confirms that it stayed unchanged.
  EXPECT_EQ(optSetCatFolder(&filler_, optRecord(), p), stFail);
  memFreeDA(&p);
}

}  // namespace

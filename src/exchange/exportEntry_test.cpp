/*
 * Runs whole exports through expExport and checks the files they leave behind. The fixture builds
 * two small catalogs, Alpha and Beta, in fresh folders; each test stores its settings in the
 * options, starts an export and reads the result back as text. With the headless services the
 * worker has ended when expExport returns, so the file can be read at once; the side-by-side test
 * swaps in a launcher with real threads and waits on the running counter instead. Dialogs,
 * progress and find hits are replaced through process-wide hooks, which the fixture resets after
 * each test.
 */
#include "exchange/exportEntry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "exchange/exportOutput_test.h"
#include "exchange/exportPaths.h"
#include "platform/files.h"
#include "system/uiServices.h"

namespace {

using exptest::item;

// The caller frees the list with memFreeDA.
DA listOf(const std::vector<Token>& tokens) {
  DA l{};
  memInitDA(&l, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&l, &t);
  return l;
}

// Counts the entries of the process's descriptor folder. The listing's own handle is included, but
// equally in each count, so two results can be compared.
size_t openDescriptors() {
  pf::waitBackgroundCloses();  // the replaced catalogs' last handles
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

// Joins byte pairs, low byte first, into UTF-16 units. The mark is kept: FF FE becomes U+FEFF,
// which is EF BB BF in the returned UTF-8.
std::string utf8Of(const std::string& path) {
  const std::string b = testenv::readFile(path);
  std::u16string t;
  for (size_t i = 0; i + 1 < b.size(); i += 2) t += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
  return strViewToUtf8(t);
}

// Counts matches that do not overlap. The text sought must not be empty, since the search advances
// by its length.
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The stand-in find: hits 1-3 of find 4 stand for items of two catalogs.
std::vector<Token> g_hits;

// Derived state is set up in the constructor body, after options_ and storage_ exist, and the
// hooks are reset in the destructor body, before those two are destroyed.
class Entry : public ::testing::Test {
 protected:
  Entry() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    dir_ = testenv::freshDir("out");
    // Each row gives id, parent, size, folder flag and name: a1 and a2 lie in the folder "dir" (id
    // 1), a3 to a5 at the top.
    a_ = exptest::catalogOf(0, "Alpha",
                            {{1, 0, 0, true, "dir"},
                             {2, 1, 10, false, "a1"},
                             {3, 1, 10, false, "a2"},
                             {4, 0, 10, false, "a3"},
                             {5, 0, 10, false, "a4"},
                             {6, 0, 10, false, "a5"}});
    b_ = exptest::catalogOf(0, "Beta", {{1, 0, 10, false, "b1"}, {2, 0, 10, false, "b2"}});
  }
  ~Entry() override {
    setExportUiHooks(nullptr);
    setUiServices(nullptr);
    dbSetFindHooks(nullptr);
  }
  // expExport takes no settings argument and reads them from the options, so they have to be
  // stored there before each export.
  static void settings(int32_t format, int32_t levels, bool catalogInfo, bool headers) {
    exportSettings s = exptest::settingsOf(format, levels);
    s.includeName = 1;
    s.catalogInfo = catalogInfo;
    s.columnHeaders = headers;
    uint8_t b[expSettingsSize];
    expSettingsToBytes(s, b);
    optSetExportSettings(b);
  }
  // A silent export of the tokens to the file: expExport's status.
  statusCode silent(const std::vector<Token>& tokens, int32_t format, const std::string& name) {
    DA l = listOf(tokens);
    strBlock p = strFromUtf8(dir_ + "/" + name);
    const statusCode st = expExport(&l, nullptr, format, true, &p);
    memFreeDA(&p);
    // The job works on its own copy, so the list can go as soon as expExport returns.
    memFreeDA(&l);
    return st;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  exptest::freshOptions options_;
  dbTestStorage storage_;
  std::string dir_;
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(Entry, ItemsOfOneCatalogStandInOneCatalogElement) {
  settings(expFormatXml, 9999, false, false);
  std::vector<Token> five;
  // Ids 2 to 6 are the files of Alpha, without its folder: five tokens and five items, the case
  // that expCatalogsThread encloses.
  for (uint32_t id = 2; id <= 6; ++id) five.push_back(tokenItem(a_, id));
  // Format 0 leaves the stored format, XML here, in force.
  ASSERT_EQ(silent(five, 0, "five.xml"), stOk);
  EXPECT_EQ(expRunningExports(), 0u);
  const std::string x = utf8Of(path("five.xml"));
  EXPECT_EQ(x.substr(0, 3), "\xEF\xBB\xBF");  // the byte-order mark
  EXPECT_NE(x.find("catalogs=\"1\" items=\"5\""), std::string::npos) << x;
  EXPECT_EQ(countOf(x, "<Catalog "), 1u);
  EXPECT_EQ(countOf(x, "<Item "), 5u);
  // The end tag and its line break are 17 characters, so this also shows that nothing follows the
  // root element.
  EXPECT_EQ(x.substr(x.size() - 17), "</OrvistoExport>\n");
  const size_t start = x.find("<Catalog "), first = x.find("<Item "), last = x.rfind("</Item>"),
               close = x.find("</Catalog>");
  EXPECT_LT(start, first);
  EXPECT_LT(last, close);

  // A folder in an item selection: levels 0 writes it as one item, 1 walks it.
  settings(expFormatXml, 0, false, false);
  ASSERT_EQ(silent({tokenItem(a_, 1), tokenItem(a_, 4)}, 0, "levels0.xml"), stOk);
  const std::string l0 = utf8Of(path("levels0.xml"));
  EXPECT_EQ(countOf(l0, "<Folder "), 0u);
  EXPECT_NE(l0.find("<name>dir</name>"), std::string::npos);
  settings(expFormatXml, 1, false, false);
  ASSERT_EQ(silent({tokenItem(a_, 1), tokenItem(a_, 4)}, 0, "levels1.xml"), stOk);
  const std::string l1 = utf8Of(path("levels1.xml"));
  EXPECT_EQ(countOf(l1, "<Folder ID=\"1\""), 1u);
  // The three items are a1 and a2 from inside the folder and a3 beside it; the folder is now an
  // element of its own.
  EXPECT_EQ(countOf(l1, "<Item "), 3u);
}

TEST_F(Entry, CsvSectionsAndHeaders) {
  const std::string header = "Name,,FileCheck";
  settings(expFormatCsv, 9999, true, true);
  ASSERT_EQ(silent({dbCatToken(a_), dbCatToken(b_)}, 0, "two.csv"), stOk);
  EXPECT_EQ(countOf(utf8Of(path("two.csv")), header), 2u);  // once per catalog section
  // Without catalog info the worker switches the headers off after the first token, so Beta's rows
  // follow without a second header.
  settings(expFormatCsv, 9999, false, true);
  ASSERT_EQ(silent({dbCatToken(a_), dbCatToken(b_)}, 0, "one.csv"), stOk);
  EXPECT_EQ(countOf(utf8Of(path("one.csv")), header), 1u);
  // A name that is not a format's, as the shell passes it: CSV.
  settings(expFormatXml, 9999, false, false);
  const int32_t format = expFormatFromName(strFromAnsi("PDF", 0, true));
  // The path has no extension; the check below expects the export to have added the one of its
  // format.
  ASSERT_EQ(silent({dbCatToken(b_)}, format ? format : expFormatCsv, "named"), stOk);
  EXPECT_TRUE(std::filesystem::exists(path("named.csv")));
}

// An interactive export appended to an earlier CSV: one byte-order mark,
// both parts read by Python's csv.
TEST_F(Entry, AppendingKeepsOneMark) {
  settings(expFormatCsv, 9999, false, true);
  // Static because the hooks are plain function pointers: their lambdas cannot capture a local.
  static std::string target;
  target = path("both.csv");
  uiServices ui{};
  ui.chooseFile = [](strBlock* out, const strBlock&, bool, uint32_t) {
    *out = strFromUtf8(target);
    return true;
  };
  setUiServices(&ui);
  exportUiHooks h{};
  h.exportDialog = [](int32_t) { return 1; };
  h.fileExists = [](const expFileExistsRequest&) { return uint16_t(7); };  // append
  setExportUiHooks(&h);
  DA l = listOf({dbCatToken(b_)});
  ASSERT_EQ(expExport(&l, nullptr, 0, false, nullptr), stOk);
  // The second run meets a file that already has content, which is what keeps writeMark from
  // adding another mark.
  ASSERT_EQ(expExport(&l, nullptr, 0, false, nullptr), stOk);
  memFreeDA(&l);
  // Counted in the raw bytes, as the mark is two bytes there.
  const std::string b = testenv::readFile(target);
  EXPECT_EQ(countOf(b, "\xFF\xFE"), 1u);
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "python3 is missing";
  std::string out;
  // The utf-16 decoder consumes the leading mark. A second one would stay in the text and show up
  // in the printed names.
  ASSERT_EQ(testenv::run({"python3", "-c",
                          "import csv,io,sys\n"
                          "t=open(sys.argv[1],'rb').read().decode('utf-16')\n"
                          "print([r[0] for r in csv.reader(io.StringIO(t,newline=''))])\n",
                          target},
                         &out),
            0)
      << out;
  EXPECT_EQ(out, "['Name', 'b1', 'b2', 'Name', 'b1', 'b2']\n");
}

// Every early return leaves the counter, the progress windows and the open
// descriptors as they were.
TEST_F(Entry, EveryReturnCleansUp) {
  settings(expFormatCsv, 9999, false, false);
  // Taken before the first export, as the baseline for the last check.
  const size_t fds = openDescriptors();
  DA empty{};
  EXPECT_EQ(expExport(nullptr, nullptr, 0, true, nullptr), stFail);
  EXPECT_EQ(expExport(&empty, nullptr, 0, true, nullptr), stFail);
  DA l = listOf({dbCatToken(b_)});
  // A cancelled dialog counts as a normal end, unlike the cancelled chooser below, which leaves no
  // path.
  EXPECT_EQ(expExport(&l, nullptr, 0, false, nullptr), stOk);  // the dialog cancelled (headless)
  exportUiHooks h{};
  h.exportDialog = [](int32_t) { return 1; };
  setExportUiHooks(&h);
  EXPECT_EQ(expExport(&l, nullptr, 0, false, nullptr), stFail);  // the chooser cancelled: no path
  strBlock missing = strFromUtf8(dir_ + "/no/such/folder/x.csv");
  const statusCode st = expExport(&l, nullptr, 0, true, &missing);
  // Neither 0 nor -1: the file layer's own status has to come through unchanged.
  EXPECT_NE(st, stOk);
  EXPECT_NE(st, stFail);
  memFreeDA(&missing);
  uiServices ui{};
  // Refuses without running the worker, so expExport itself has to finish the job. Its status, -7,
  // is handed to the caller.
  ui.runWithProgress = [](uiProgressWorker, void*, uint32_t, uint32_t, uint32_t) { return statusCode(-7); };
  setUiServices(&ui);
  strBlock p = strFromUtf8(path("never.csv"));
  EXPECT_EQ(expExport(&l, nullptr, 0, true, &p), -7);
  memFreeDA(&p);
  memFreeDA(&l);
  EXPECT_EQ(expRunningExports(), 0u);
  EXPECT_EQ(openDescriptors(), fds);
}

// A cancel after 100 items: the document still ends with the root's end tag.
TEST_F(Entry, ACancelEndsTheDocument) {
  std::vector<item> many;
  for (uint32_t id = 1; id <= 300; ++id) many.push_back({id, 0, 1, false, "n" + std::to_string(id)});
  const uint32_t big = exptest::catalogOf(0, "Big", many);
  settings(expFormatXml, 9999, true, false);
  uiServices ui{};
  // Answers with a cancel from the 100th item on. An item is written before its count is reported,
  // so exactly 100 end up in the file.
  ui.progressCount = [](uint32_t, uint64_t n) { return int32_t(n >= 100 ? stCancelled : stOk); };
  setUiServices(&ui);
  ASSERT_EQ(silent({dbCatToken(big), dbCatToken(b_)}, 0, "cancel.xml"), stOk);
  const std::string x = utf8Of(path("cancel.xml"));
  EXPECT_EQ(countOf(x, "<Item "), 100u);
  // The loop over the tokens stops at the cancel, so Beta is never begun.
  EXPECT_EQ(countOf(x, "<Catalog "), 1u);
  EXPECT_EQ(x.substr(x.size() - 17), "</OrvistoExport>\n");
  if (!testenv::haveTool("xmllint")) GTEST_SKIP() << "xmllint is missing";
  std::string lint;
  EXPECT_EQ(testenv::run({"xmllint", "--noout", path("cancel.xml")}, &lint), 0) << lint;
}

// Found items of two catalogs: an Items element with their catID, and the
// catalog info lines of the two catalogs in CSV.
TEST_F(Entry, FoundItems) {
  // Two hits in Alpha with one of Beta between them, to show that a catalog met again gets no
  // second info line.
  g_hits = {tokenItem(a_, 2), tokenItem(b_, 1), tokenItem(a_, 4)};
  dbFindHooks f{};
  f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
    // Hits count from 1, so hit 1 is g_hits[0] and hit 0 is not found.
    if (find != 4 || hit == 0 || hit > g_hits.size()) return stNotFound;
    *out = g_hits[hit - 1];
    return stOk;
  };
  f.columnValue = [](const Token* t, uint16_t field, uint32_t max, int32_t form) {
    return dbTokenText(g_hits[t->id3 - 1], field, max, form);
  };
  dbSetFindHooks(&f);
  std::vector<Token> found;
  // The third and fourth values are the find's number and the hit's, the pair that the hooks above
  // look up.
  for (uint32_t hit = 1; hit <= 3; ++hit) found.push_back(Token{tokenKindFoundItem, tokenNoId, 4, hit, 0});
  settings(expFormatXml, 9999, false, false);
  ASSERT_EQ(silent(found, 0, "found.xml"), stOk);
  const std::string x = utf8Of(path("found.xml"));
  // The ID follows the hits, not the catalog: the first hit is item 2 of Alpha, yet its element
  // has ID 1.
  EXPECT_NE(x.find("<Items>\n<Item ID=\"1\" catID=\"" + std::to_string(a_) + "\">"), std::string::npos) << x;
  EXPECT_NE(x.find("<Item ID=\"2\" catID=\"" + std::to_string(b_) + "\">"), std::string::npos);
  EXPECT_EQ(countOf(x, "<Item "), 3u);
  EXPECT_NE(x.find("</Item>\n</Items>\n</OrvistoExport>\n"), std::string::npos);
  settings(expFormatCsv, 9999, true, false);
  ASSERT_EQ(silent(found, 0, "found.csv"), stOk);
  const std::string c = utf8Of(path("found.csv"));
  EXPECT_EQ(countOf(c, "Alpha,"), 1u) << c;
  EXPECT_EQ(countOf(c, "Beta,"), 1u);
  EXPECT_NE(c.find("a1,"), std::string::npos);
}

// Two exports at once on threads of their own, and the shutdown's stop of
// two long ones: both end, every XML file still well formed.
std::atomic<int> g_started{0};
TEST_F(Entry, ExportsRunSideBySideAndStop) {
  std::vector<item> many;
  for (uint32_t id = 1; id <= 3000; ++id) many.push_back({id, 0, 1, false, "n" + std::to_string(id)});
  // At 200 microseconds or more for each reported item, 3000 items take at least 0.6 seconds, long
  // enough for the stop to arrive midway.
  const uint32_t big = exptest::catalogOf(0, "Big", many);
  settings(expFormatXml, 9999, false, false);
  uiServices ui{};
  ui.runWithProgress = [](uiProgressWorker w, void* arg, uint32_t, uint32_t, uint32_t) {
    // Nobody joins the thread; the running counter is the sign that its export has ended.
    std::thread([w, arg] { w(0, arg); }).detach();
    ++g_started;
    return stOk;
  };
  // Slow progress, so that the stop meets the walks in flight.
  ui.progressCount = [](uint32_t, uint64_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return int32_t(stOk);
  };
  setUiServices(&ui);
  ASSERT_EQ(silent({dbCatToken(a_)}, 0, "side1.xml"), stOk);
  ASSERT_EQ(silent({dbCatToken(b_)}, 0, "side2.xml"), stOk);
  // A time limit turns a stuck export into a failed check instead of a test that hangs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (expRunningExports() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(expRunningExports(), 0u);
  EXPECT_EQ(utf8Of(path("side1.xml")).substr(utf8Of(path("side1.xml")).size() - 17), "</OrvistoExport>\n");

  ASSERT_EQ(silent({dbCatToken(big)}, 0, "long1.xml"), stOk);
  ASSERT_EQ(silent({dbCatToken(big)}, 0, "long2.xml"), stOk);
  // True means that the counter reached 0 in time, and since it drops after the files are closed,
  // they can be read below.
  EXPECT_TRUE(expStopAll(20000));
  EXPECT_EQ(expRunningExports(), 0u);
  for (const char* name : {"long1.xml", "long2.xml"}) {
    const std::string x = utf8Of(path(name));
    // Fewer than 3000 items show that the stop cut the walk short, while the end tag shows that
    // the document was still completed.
    EXPECT_LT(countOf(x, "<Item "), 3000u) << name;
    EXPECT_EQ(x.substr(x.size() - 17), "</OrvistoExport>\n") << name;
    if (testenv::haveTool("xmllint")) {
      EXPECT_EQ(testenv::run({"xmllint", "--noout", path(name)}), 0) << name;
    }
  }
}

}  // namespace

#include "exchange/importXMLCatalogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "exchange/import_test.h"
#include "logCapture.h"

namespace {

using imptest::importEnv;
using imptest::writeFixture;

// The stand-in importers record what they were given.
struct calls {
  // One list for the whole process, since the recorders have no parameter through which a test
  // could pass its own. Lines from an earlier test or row stay until useStandIns or the test
  // clears them.
  static std::vector<std::string>& seen() {
    static std::vector<std::string> v;
    return v;
  }
  // Zero makes no call fail: recordBrokenX appends its line before it compares, so the smallest
  // number it can see is 1.
  static statusCode& failAt() {  // the BrokenX call of this number (from 1) fails
    static statusCode n = 0;
    return n;
  }
};

// Gets one disk element per call, whereas the WhereIsIt and iView recorders get the whole parsed
// document.
statusCode recordBrokenX(uint32_t, pf::xmlNode e, uint32_t) {
  calls::seen().push_back(std::string("BrokenX:") + e.name());
  // The number is the length of the shared list, so lines of other recorders count too. With
  // failAt at 2, disk A makes the length 1 and returns stOk, disk B makes it 2 and returns stFail.
  return int(calls::seen().size()) == calls::failAt() ? stFail : stOk;
}
statusCode recordWhereIsIt(uint32_t, const pf::xmlDocument* d, uint32_t folder) {
  calls::seen().push_back(std::string("WhereIsIt:") + d->root().name() + ":" + std::to_string(folder));
  return stOk;
}
statusCode recordIView(uint32_t, const pf::xmlDocument* d, uint32_t, const strBlock& path) {
  // Fixtures lie in fresh folders whose names a table cannot state, so just the first character of
  // the path is kept; for an absolute path that is "/".
  calls::seen().push_back(std::string("iView:") + d->root().name() + ":" + strToFileName(path).substr(0, 1));
  // Failing on purpose lets the table check that an importer's own failure comes back from the
  // dispatch and shows the message.
  return stFail;
}

// Needed again for each importEnv, because that object's destructor removes the importers. The
// list and failAt start afresh too, so a test sets failAt after this call.
void useStandIns(bool withIView = true) {
  calls::seen().clear();
  calls::failAt() = 0;
  // Importers not assigned below stay null; a test that needs winCatalog or ownData merges it in
  // afterwards.
  xmlImporters t{};
  t.brokenX = recordBrokenX;
  t.whereIsIt = recordWhereIsIt;
  if (withIView) t.iView = recordIView;
  setXmlImporters(&t);
}

TEST(XmlDispatch, RootsReachTheirImporters) {
  struct row {
    const char* what;
    std::string xml;
    std::vector<std::string> calls;
    statusCode result;
    bool message;
  };
  // Each row gives the document, the calls expected in order, the status and whether one message
  // appears. Comments and text between disks must not produce calls, so the mixed row yields just
  // A, B and C. The database without disks differs from an unidentified file by its status,
  // stNotFound instead of stFail.
  const row rows[] = {
      {"REPORT prefix", "<REPORTxyz><a/></REPORTxyz>", {"WhereIsIt:REPORTxyz:7"}, stOk, false},
      {"iView in lower case", "<catalogtype/>", {"iView:catalogtype:/"}, stFail, true},
      {"three disks and a comment",
       "<Broken_X_Database><A/><!-- x --><B/>text<C/></Broken_X_Database>",
       {"BrokenX:A", "BrokenX:B", "BrokenX:C"}, stOk, false},
      {"attributes Name, Date and Size", "<Disk Name=\"n\" Date=\"d\" Size=\"1\"/><!--c--><Next/>",
       {"BrokenX:Disk", "BrokenX:Next"}, stOk, false},
      {"a database without disks", "<Broken_X_Database> </Broken_X_Database>", {}, stNotFound, true},
      {"Size missing", "<Disk Name=\"n\" Date=\"d\"/>", {}, stFail, true},
      {"no attributes", "<Unknown/>", {}, stFail, true},
      {"ADC without records", "<DOC_Index/>", {}, stOk, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Built anew per row, so that the message count below belongs to this row alone.
    importEnv env;
    useStandIns();
    logCapture log(2);
    // Window 0 and folder 7; the folder is what ends the expected "WhereIsIt:REPORTxyz:7".
    EXPECT_EQ(imptest::dispatchFile(writeFixture("d.xml", r.xml), 0, 7), r.result);
    EXPECT_EQ(calls::seen(), r.calls);
    EXPECT_EQ(env.messages().size(), r.message ? 1u : 0u);
    // The start of the row's label selects the log counts expected here and two lines below, so
    // relabelling a row changes what is checked. The attribute row has two top-level elements and
    // expects two "trying" lines; the row of three disks expects three "using" lines.
    const bool attributePath = std::string(r.what).starts_with("attributes");
    EXPECT_EQ(log.count("trying BrokenX importer"), attributePath ? 2u : 0u);
    EXPECT_EQ(log.count("using BrokenX importer"), std::string(r.what).starts_with("three") ? 3u : 0u);
    // True for "Size missing" and "no attributes". The iView row also fails, but its importer was
    // called, and the database without disks ends in stNotFound.
    const bool unknown = r.calls.empty() && r.result == stFail;
    EXPECT_EQ(log.has("import failed - XML file not identified!"), unknown);
    for (const std::string& line : log.all()) EXPECT_NE(line.find("importXMLCatalogs"), std::string::npos) << line;
  }
}

TEST(XmlDispatch, AFailingDiskStopsTheNextAndShowsTheMessage) {
  importEnv env;
  useStandIns();
  // B is the second call, as the comment between A and B is not passed on; C is then never
  // reached. The progress must still be ended exactly once.
  calls::failAt() = 2;
  const std::string xml = "<Broken_X_Database><A/><!-- x --><B/><C/></Broken_X_Database>";
  EXPECT_EQ(imptest::dispatchFile(writeFixture("d.xml", xml)), stFail);
  EXPECT_EQ(calls::seen(), (std::vector<std::string>{"BrokenX:A", "BrokenX:B"}));
  EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgNotImported});
  EXPECT_EQ(imptest::rec().progressEnds, 1);
}

TEST(XmlDispatch, FilesTheParserRefuses) {
  std::string deep;
  // Opens F0 to F149 inside one another with no closing tags; the root put before them makes the
  // innermost element level 151.
  for (int i = 0; i < 150; ++i) deep += "<F" + std::to_string(i) + ">";
  struct row {
    const char* what;
    std::string path;
  };
  const std::string dir = testenv::freshDir("refused");
  const row rows[] = {
      {"truncated", writeFixture("t.xml", "<Broken_X_Database><Disk Name=\"a\"><File Na")},
      {"missing", dir + "/gone.xml"},
      {"150 levels deep", writeFixture("deep.xml", "<Broken_X_Database>" + deep)},
      {"empty", writeFixture("empty.xml", "")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    importEnv env;
    logCapture log(1);
    EXPECT_EQ(imptest::dispatchFile(r.path), stFail);
    EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgNotImported});
    EXPECT_TRUE(env.added().empty());
    // The parser's text with its line and error id.
    pf::xmlDocument doc;
    // The same file is parsed a second time directly, so the expected text, line and id come from
    // the parser itself and not from constants. The log line has to hold the first 40 characters
    // of the text and then the line number and id.
    const int id = doc.loadFile(r.path);
    ASSERT_NE(id, 0);
    const std::string want = doc.errorText();
    bool found = false;
    for (const std::string& line : log.all())
      found |= line.find(want.substr(0, 40)) != std::string::npos &&
               line.find(" : " + std::to_string(doc.errorLine()) + " : " + std::to_string(id)) != std::string::npos;
    EXPECT_TRUE(found) << want;
  }
}

// ---- the start --------------------------------------------------------------------------------

struct chooser {
  // An empty path plays the user's Cancel: choose then returns false and leaves both outputs
  // untouched.
  static std::string& path() {
    static std::string p;
    return p;
  }
  static uint32_t& templ() {
    static uint32_t t = 0;
    return t;
  }
  static bool choose(strBlock* out, uint32_t* t) {
    if (path().empty()) return false;
    *out = strFromFileName(path());
    *t = templ();
    return true;
  }
};

// Takes the path and not a parsed document, so the content of the fixture does not matter to it.
statusCode recordWinCatalog(uint32_t, const strBlock& path, uint32_t folder) {
  calls::seen().push_back("WinCatalog:" + strToFileName(path) + ":" + std::to_string(folder));
  return stOk;
}

TEST(XmlImportStart, TheChosenTemplateReachesTheRequestAndBigFilesAreRefused) {
  importEnv env;
  useStandIns();
  xmlImporters w{};
  w.winCatalog = recordWinCatalog;
  // Comes after useStandIns, which installs a table whose winCatalog is null.
  mergeXmlImporters(w);
  importUiHooks h{};
  h.chooseImportFile = chooser::choose;
  setImportUiHooks(&h);
  logCapture log(1);

  // Cancelled: nothing happens.
  chooser::path().clear();
  // A cancelled choice is no error: the start returns stOk, so the empty list and the log have to
  // show that nothing ran.
  EXPECT_EQ(xmlImpStart(strBlock{}, 0, 3), stOk);
  EXPECT_TRUE(calls::seen().empty());
  EXPECT_FALSE(log.has("importing catalog(s)"));

  // The template chosen routes the import (the headless launcher runs it to its end).
  chooser::path() = writeFixture("w.xml", "<whatever/>");
  chooser::templ() = xmlTemplateWinCatalog;
  EXPECT_EQ(xmlImpStart(strBlock{}, 0, 3), stOk);
  EXPECT_EQ(calls::seen(), std::vector<std::string>{"WinCatalog:" + chooser::path() + ":3"});
  EXPECT_TRUE(log.has("importing catalog(s)"));
  EXPECT_TRUE(log.has(chooser::path()));
  // The request must be gone once the import has ended, or the count of live requests would stay
  // above zero.
  EXPECT_EQ(xmlImpLiveRequests(), 0u);

  // A file of 167,772,161 bytes: message 22040 and no thread.
  calls::seen().clear();
  const std::string big = testenv::freshDir("big") + "/big.xml";
  FILE* f = std::fopen(big.c_str(), "wb");
  ASSERT_TRUE(f);
  // Extends the empty file to one byte over the limit without writing any data, so the test need
  // not produce 160 MiB of content.
  ASSERT_EQ(::ftruncate(fileno(f), off_t(xmlImpMaxFileBytes) + 1), 0);
  std::fclose(f);
  chooser::path() = big;
  // The log still holds the line of the import above, so the refusal is shown by an unchanged
  // count and not by the line's absence.
  const size_t starts = log.count("importing catalog(s)");
  EXPECT_EQ(xmlImpStart(strBlock{}, 0, 3), stOk);
  EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgTooBig});
  EXPECT_EQ(log.count("importing catalog(s)"), starts);
  EXPECT_TRUE(calls::seen().empty());
  // One byte less goes through.
  ASSERT_EQ(::truncate(big.c_str(), off_t(xmlImpMaxFileBytes)), 0);
  // The limit itself is allowed. The single message counted below is the one from the refused
  // file, as env keeps its messages across starts.
  EXPECT_EQ(xmlImpStart(strBlock{}, 0, 3), stOk);
  EXPECT_EQ(calls::seen().size(), 1u);
  EXPECT_EQ(env.messages().size(), 1u);
  // importEnv's destructor does not remove these hooks, so the test does it.
  setImportUiHooks(nullptr);
}

// Keeps the window and the catalogs in the order received, so a test can tell both which launcher
// ran the worker and whether the order of the choice survived.
statusCode recordOwnData(uint32_t window, const strBlock&, const std::vector<Token>& catalogs) {
  std::string s = "ownData:" + std::to_string(window);
  for (const Token& t : catalogs) s += ":" + std::to_string(t.id2);
  calls::seen().push_back(s);
  return stOk;
}

// What the start asked of the user interface beside the recorder.
struct startUi {
  static inline std::vector<Token> answer;  // the token choice's OK; empty: Cancel
  static inline std::vector<std::string> asked;
  // An empty answer returns -1 and leaves chosen as it was. Otherwise the block chosen holds is
  // freed before it is set up again with the answer. The recorded line reads kind, number of
  // tokens offered, prompt.
  static statusCode select(uint32_t kind, const DA* offered, DA* chosen, uint32_t, uint32_t prompt) {
    asked.push_back("select:" + std::to_string(kind) + ":" + std::to_string(memCountDA(offered)) + ":" +
                    std::to_string(prompt));
    if (answer.empty()) return -1;
    memFreeDA(chosen);
    memInitDAWith(chosen, sizeof(Token), answer.size() + 1, answer.data(), answer.size());
    return stOk;
  }
  // Runs the worker on the caller's thread, so the import is over when xmlImpStart returns and the
  // test can check at once. The window id passed on shows up in recordOwnData's line.
  static statusCode pauseRun(uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) {
    asked.push_back("pause window");
    worker(imptest::kWindow, arg);
    return stOk;
  }
  static void sysError(uint32_t error, uint32_t verb, const strBlock& path) {
    asked.push_back("sysError:" + std::to_string(error) + ":" + std::to_string(verb) + ":" + strToFileName(path));
  }
  // Has to follow importEnv, whose constructor installs its services with setUiServices. It clears
  // asked but not answer, which a test sets before a start that may ask.
  static void install() {
    asked.clear();
    uiServices u{};
    u.selectTokens = select;
    u.runWithPauseProgress = pauseRun;
    u.showSysError = sysError;
    mergeUiServices(u);
  }
};

// The template chosen last holds for a start with a path; the own data
// asks for its catalogs (Cancel: nothing starts, the request freed once)
// and runs in a window with Pause; a file that cannot be opened shows its
// system error and starts nothing, the debug menu's option notwithstanding.
TEST(XmlImportStart, TheTemplateLastsTheOwnDataAsksForCatalogsAndUnopenableFilesStop) {
  importEnv env;
  useStandIns();
  xmlImporters w{};
  w.winCatalog = recordWinCatalog;
  w.ownData = recordOwnData;
  mergeXmlImporters(w);
  importUiHooks h{};
  h.chooseImportFile = chooser::choose;
  setImportUiHooks(&h);
  startUi::install();
  // The root names BrokenX, yet the starts below expect WinCatalog and own data calls: a given
  // template decides, not the root.
  const std::string file = writeFixture("any.xml", "<Broken_X_Database/>");
  strBlock given = strFromFileName(file);

  chooser::path() = file;
  chooser::templ() = xmlTemplateWinCatalog;
  ASSERT_EQ(xmlImpStart(strBlock{}, 0, 3), stOk);
  // With the path empty a chooser that was asked would cancel, so the recorded call with folder 4
  // proves that the second start did not ask.
  chooser::path().clear();
  ASSERT_EQ(xmlImpStart(given, 0, 4), stOk) << "no chooser: the template chosen before";
  EXPECT_EQ(calls::seen(), (std::vector<std::string>{"WinCatalog:" + file + ":3", "WinCatalog:" + file + ":4"}));

  calls::seen().clear();
  const uint32_t a = dbTestAddIn(0, "A"), b = dbTestAddIn(0, "B");
  startUi::answer.clear();
  ASSERT_EQ(xmlImpStart(given, xmlTemplateOwnData, 0), stOk);
  EXPECT_EQ(startUi::asked, std::vector<std::string>{"select:2:3:9074"}) << "the catalogs with their folder";
  EXPECT_TRUE(calls::seen().empty());
  EXPECT_EQ(xmlImpLiveRequests(), 0u);

  startUi::asked.clear();
  // Chosen in the reverse of the order of creation, so the expected ids, b before a, show that the
  // order of the choice is kept.
  startUi::answer = {dbCatToken(b), dbCatToken(a)};
  ASSERT_EQ(xmlImpStart(given, xmlTemplateOwnData, 0), stOk);
  EXPECT_EQ(startUi::asked, (std::vector<std::string>{"select:2:3:9074", "pause window"}));
  EXPECT_EQ(calls::seen(), std::vector<std::string>{"ownData:" + std::to_string(imptest::kWindow) + ":" +
                                                    std::to_string(b) + ":" + std::to_string(a)});
  EXPECT_EQ(xmlImpLiveRequests(), 0u);

  // A dangling link: its open fails, with and without the debug menu.
  const std::string link = testenv::freshDir("dangling") + "/export.xml";
  // The link exists but its target does not, so opening it fails with ENOENT, the 2 in the
  // expected line.
  ASSERT_EQ(::symlink("/nonexistent/orvisto/export.xml", link.c_str()), 0);
  strBlock dangling = strFromFileName(link);
  for (const uint8_t debugMenu : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(debugMenu));
    optSetBool(prfShowDebugMenu, debugMenu);
    calls::seen().clear();
    startUi::asked.clear();
    ASSERT_EQ(xmlImpStart(dangling, xmlTemplateWinCatalog, 0), stOk);
    EXPECT_EQ(startUi::asked, std::vector<std::string>{"sysError:2:" + std::to_string(verbImporting) + ":" + link});
    EXPECT_TRUE(env.messages().empty()) << "not the size message";
    EXPECT_TRUE(calls::seen().empty());
  }
  optSetBool(prfShowDebugMenu, 0);
  // A start leaves its path block to the caller: given has served three starts and dangling two
  // before they are freed here.
  memFreeDA(&dangling);
  memFreeDA(&given);
  setImportUiHooks(nullptr);
}

// ---- the stop ---------------------------------------------------------------------------------

// A disk of n files in one BrokenX document.
std::string bigDisk(const std::vector<int>& files) {
  // Each number in files is the file count of one disk: {3, 3} gives disk0 and disk1, each holding
  // f0, f1 and f2.
  std::string xml = "<Broken_X_Database>\n";
  for (size_t d = 0; d < files.size(); ++d) {
    xml += "<Disk Name=\"disk" + std::to_string(d) + "\">\n";
    for (int i = 0; i < files[d]; ++i) xml += "<File Name=\"f" + std::to_string(i) + "\" Size=\"1\"/>\n";
    xml += "</Disk>\n";
  }
  return xml + "</Broken_X_Database>\n";
}

// Polls every 2 ms and tests the condition before the deadline, so a condition that already holds
// returns true at once. The condition runs on the test thread while the import works on another,
// so it must read atomics or take the recorder's lock.
bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A failed ASSERT_EQ leaves just this helper, not the calling test. The path block is freed when
// the start returns, while the worker may still be running, so the import must not depend on it.
void startImport(const std::string& path, uint32_t templateId = xmlTemplateBrokenX) {
  strBlock p = strFromFileName(path);
  ASSERT_EQ(xmlImpStart(p, templateId, 0), stOk);
  memFreeDA(&p);
}

// Collects the three closing lines in the order logged and ignores the rest. The exact comparison
// also fails when one is missing or appears twice.
void expectEndLines(const logCapture& log) {
  std::vector<std::string> order;
  for (const std::string& l : log.all())
    for (const char* m : {"finishing XML import", "xml import completed.", "xmlImportThread ended."})
      if (l.find(m) != std::string::npos) order.push_back(m);
  EXPECT_EQ(order, (std::vector<std::string>{"finishing XML import", "xml import completed.", "xmlImportThread ended."}));
}

// The import of the file stopped once it has read past its first items:
// it ends within a second, adds no catalog and reports no failure (nor,
// with noSummary, any text), and its thread ends in order.
void expectAStopAddsNothing(const std::string& path, uint32_t templateId, bool noSummary) {
  // With true the worker runs on its own thread; the synchronous launcher would finish the import
  // before xmlImpEnd could be called.
  importEnv env(true);
  logCapture log(2);
  startImport(path, templateId);
  ASSERT_TRUE(waitFor([] { return imptest::rec().lastPosition.load() > 100; }, 20000));
  const auto t0 = std::chrono::steady_clock::now();
  // The import is named by its window, and kWindow is the id the launcher handed to the worker.
  EXPECT_EQ(xmlImpEnd(imptest::kWindow), stOk);
  EXPECT_TRUE(waitFor([] { return xmlImpLiveRequests() == 0; }, 1000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_TRUE(env.added().empty());
  EXPECT_TRUE(env.messages().empty());
  EXPECT_EQ(dbCatCount(), 0u);
  if (noSummary) {
    // Texts are appended by the import's side under this lock, so reading them takes it as well.
    std::lock_guard g(imptest::rec().lock);
    EXPECT_TRUE(imptest::rec().texts.empty());
  }
  expectEndLines(log);
}

TEST(XmlImportStop, StopWhileImportingDropsTheDiskAndEndsTheThread) {
  const std::string path = writeFixture("big.xml", bigDisk({100000}));
  importEnv env(true);
  logCapture log(2);
  startImport(path);
  // A recorded range shows that the worker has begun to report progress, so the stop meets a
  // running import.
  ASSERT_TRUE(waitFor(
      [] {
        std::lock_guard g(imptest::rec().lock);
        return !imptest::rec().ranges.empty();
      },
      20000));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(xmlImpEnd(imptest::kWindow), stOk);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));  // returns at once
  EXPECT_TRUE(waitFor([] { return xmlImpLiveRequests() == 0; }, 1000));
  EXPECT_TRUE(env.added().empty());
  EXPECT_TRUE(env.messages().empty());  // a stop is no failure to report
  // Once the request is gone its window is no longer known, so a second stop finds nothing.
  EXPECT_EQ(xmlImpEnd(imptest::kWindow), stNotFound);
  expectEndLines(log);
}

TEST(XmlImportStop, TheWindowsCancelStopsTheImportToo) {
  const std::string path = writeFixture("big.xml", bigDisk({100000}));
  importEnv env(true);
  logCapture log(2);
  // Set after importEnv, which resets it to -1. From position 1000 on, progressPos answers
  // stCancelled, and the import has to end on that alone, as xmlImpEnd is not called here.
  imptest::rec().cancelAfter = 1000;
  startImport(path);
  EXPECT_TRUE(waitFor([] { return xmlImpLiveRequests() == 0; }, 20000));
  EXPECT_TRUE(env.added().empty());
  expectEndLines(log);
}

TEST(XmlImportStop, AStoppedWhereIsItReportAddsNoCatalog) {
  // Ten disks of 10,000 files each: the catalogs are handed over only after
  // the whole report was read, so a stop on the way adds none.
  std::string xml = "<REPORT>\n";
  for (int d = 0; d < 10; ++d) {
    xml += "<ITEM ItemType=\"Disk\"><DISK_NAME>d" + std::to_string(d) + "</DISK_NAME></ITEM>\n";
    for (int i = 0; i < 10000; ++i)
      xml += "<ITEM ItemType=\"File\"><NAME>f" + std::to_string(i) + "</NAME><DISK_NAME>d" + std::to_string(d) +
             "</DISK_NAME><SIZE>1</SIZE></ITEM>\n";
  }
  const std::string path = writeFixture("report.xml", xml + "</REPORT>\n");
  // The false leaves posted texts unchecked for this importer.
  expectAStopAddsNothing(path, xmlTemplateWhereIsIt, false);
}

TEST(XmlImportStop, AStoppedWinCatalogImportAddsNoCatalog) {
  // 100,000 items of ten volumes read as text: the catalogs are handed over
  // only after the whole file was read, so a stop adds none, and no summary
  // follows.
  std::string xml = "<WinCatalog>\n";
  // Item 12345 goes to volume v5 as d12\f12345. The volumes alternate item by item, so v0 gets its
  // last file with item 99990 and none is complete early in the file.
  for (int i = 0; i < 100000; ++i)
    xml += "<Item><Disk>v" + std::to_string(i % 10) + "</Disk><File_path>d" + std::to_string(i / 1000) + "\\f" +
           std::to_string(i) + "</File_path><Filename>f" + std::to_string(i) + "</Filename><Size>1</Size></Item>\n";
  const std::string path = writeFixture("winCatalog.xml", xml + "</WinCatalog>\n");
  expectAStopAddsNothing(path, xmlTemplateWinCatalog, true);
}

TEST(XmlImportStop, StopDuringADelayedHandOverEndsBeforeTheNextDisk) {
  const std::string path = writeFixture("two.xml", bigDisk({3, 3}));
  importEnv env(true);
  logCapture log(2);
  // Set after importEnv, which zeroes it. The first hand-over now sleeps 400 ms on the
  // user-interface thread while the worker waits for it, which gives the stop a window to fall
  // into.
  imptest::rec().handOverDelayMs = 400;
  startImport(path);
  ASSERT_TRUE(waitFor([] { return imptest::rec().inHandOver.load(); }, 20000));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(xmlImpEnd(imptest::kWindow), stOk);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  // Allows for the 400 ms of the delay and a further second for the import to end.
  EXPECT_TRUE(waitFor([] { return xmlImpLiveRequests() == 0; }, 1400));
  // The catalog whose hand-over was under way is complete and stays; the
  // second disk is not imported.
  EXPECT_EQ(env.added().size(), 1u);
  expectEndLines(log);
}

}  // namespace

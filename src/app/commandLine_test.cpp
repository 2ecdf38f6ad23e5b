// The command line in the main window: the exit timer with "/x:" and with a
// scan of "/c", the switches' values as whole arguments (a path with "/" and
// shell characters passes as data), the export switch's format and path, and
// "/files" before "/cmd".
#include "app/commandLine.h"

#include "app/handOver.h"
#include "app/urlCommands.h"
#include "exchange/dialog/exportDialog.h"
#include "platform/sysInfo.h"
#include "search/queryEngine.h"
#include "shell_test.h"

namespace {

class commandLine : public shell {
 protected:
  void TearDown() override {
    cmdLnReset();
    shell::TearDown();
  }
};

TEST_F(commandLine, XColonRunsAtLeastItsMinutes) {
  logCapture log(2);
  auto w = started();
  const uint32_t start = pf::tickCount();
  ASSERT_EQ(cmdLn({"/x:30"}), stOk);
  EXPECT_TRUE(log.has("cmdLn: (x) Orvisto will run for at least 30 minutes. "));
  EXPECT_TRUE(cmdLnTasks()) << "closing asks no question meanwhile";
  EXPECT_FALSE(cmdLineTick(start + 29 * 60000));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(cmdLineTick(start + 30 * 60000 + 6000));
  EXPECT_TRUE(log.has("cmdLine: tasks completed, shutting down & destroying window..."));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(cmdLnTasks());
}

// "/x" with "/c": the program ends at the first tick after the scan; the
// path is one argument, "/" and shell characters included, and only ever a
// path: the folder of that name is catalogued and nothing is run.
TEST_F(commandLine, XWithACataloguedPathEndsAfterTheScan) {
  logCapture log(2);
  auto w = started();
  const std::string work = testenv::freshDir("cmd");
  const std::string root = work + "/a; touch pwned $(touch pwned2) `touch pwned3`";
  std::filesystem::create_directories(root + "/inner");
  testenv::writeFile(root + "/inner/notes.txt", "text");
  ASSERT_EQ(cmdLn({"/c", root}), stOk);
  EXPECT_TRUE(log.has("cmdLn: starting cataloging for path given in command line. " + root + "/"));
  ASSERT_TRUE(until([] { return scnRunningScans() == 0 && dbCatCount() == 1; })) << "that folder catalogued";
  for (const char* f : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists(work + "/" + f)) << f;
  }
  EXPECT_FALSE(cmdLineTick(pf::tickCount())) << "no exit asked for";
  EXPECT_TRUE(w->isVisible());

  // With "/x" the exit waits for the scan.
  cmdLnReset();
  g->holdInWalk = true;
  ASSERT_EQ(cmdLn({"/x", "/c", root}), stOk);
  ASSERT_TRUE(until([] { return g->held > 0; }));
  EXPECT_FALSE(cmdLineTick(pf::tickCount())) << "the scan still runs";
  EXPECT_TRUE(log.has("cmdLine: exit delayed, since tasks are still running."));
  EXPECT_TRUE(cmdLnTasks()) << "closing asks no question meanwhile";
  scnStopAllScans(60000);
  ASSERT_EQ(scnRunningScans(), 0u);
  EXPECT_TRUE(cmdLineTick(pf::tickCount()));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(commandLine, TheExportSwitchTakesItsFormatAndPath) {
  auto w = started();
  const std::string cwd = std::filesystem::current_path().string();
  struct row {
    std::vector<std::string> args;
    std::string path;
    int format;
  } rows[] = {
      {{"/efi:CSV", "found.csv"}, cwd + "/found.csv", 7343},
      {{"/efi:html", "/tmp/out/found.html"}, "/tmp/out/found.html", 7344},
      {{"/efi:HTMLsh", "x"}, cwd + "/x", 7347},
      {{"/efi:WORD", "list"}, cwd + "/list", 7343},  // an unknown format exports as CSV
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    cmdLnReset();
    logCapture log(2);
    ASSERT_EQ(cmdLn(r.args), stOk);
    bool found = false;
    for (const std::string& l : log.all())
      if (l.find("cmdLine: will export foundItems to " + r.path) != std::string::npos &&
          l.find(" : " + std::to_string(r.format / 1000) + "." + std::to_string(r.format % 1000)) != std::string::npos)
        found = true;
    EXPECT_TRUE(found) << r.path;
    EXPECT_TRUE(cmdLnTasks());
  }
}

TEST_F(commandLine, FilesGoBeforeTheUrlCommand) {
  auto w = started();
  logCapture log(2);
  const std::string album = testenv::freshDir("files") + "/Trip.album";
  testenv::writeFile(album, "not an album");
  EXPECT_EQ(cmdLn({"/files", album, "/cmd", "orvisto://find/any?&any=x"}), stOk);
  EXPECT_TRUE(log.has("processing file..:"));
  EXPECT_FALSE(log.has("processing URL command..:"));
  cmdLnReset();
  EXPECT_EQ(cmdLn({"/cmd", "orvisto://find/any?&any=x"}), stOk);
  EXPECT_TRUE(log.has("processing URL command..:"));
  EXPECT_FALSE(cmdLnTasks()) << "a URL command asks nobody to quit";
}

// "/f" with a query file, "/efi:HTML" and a path: the find runs in the find
// pane over the catalog, its results are exported as HTML once it is done,
// and the program ends when the export is over; the query file is the
// switch's value, not a file to import.
TEST_F(commandLine, AFindFromAQueryFileIsExportedAsHtmlAndThenTheProgramEnds) {
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  exportDialogInstall();
  auto w = started();
  const std::string folder = writeTree();
  ASSERT_TRUE(catalogOf(w.get(), folder).isValid());
  const std::string dir = testenv::freshDir("cmdline");
  const std::string queryFile = dir + "/beach.query", out = dir + "/found.html";
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  ASSERT_NE(q, nullptr);
  queryAddString(q, faName, 1, strFromView(u"beach", true));
  strBlock qp = strFromFileName(queryFile);
  ASSERT_EQ(queryWriteXML(q, qp), stOk);
  memFreeDA(&qp);
  queryFree(q, 1);

  logCapture log(2);
  ASSERT_EQ(cmdLn({"/f", queryFile, "/efi:HTML", out}), stOk);
  EXPECT_TRUE(log.has("cmdLn: issuing Find with query "));
  EXPECT_FALSE(log.has("processing file..:")) << "the query file is the switch's";
  bool ended = false;
  ASSERT_TRUE(until([&] { return ended = ended || cmdLineTick(pf::tickCount()); }, 200000)) << "the program never ended";
  EXPECT_TRUE(log.has("cmdLine: exporting found items: "));
  EXPECT_TRUE(log.has("cmdLine: found items export completed."));
  EXPECT_FALSE(w->isVisible());
  // The HTML export makes a folder of its page with the thumbnails beside it.
  const std::string bytes = testenv::readFile(dir + "/found/found.html");  // UTF-16LE
  const std::string html =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2)).toStdString();
  std::string files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) files += " " + e.path().string();
  EXPECT_NE(html.find("beach.txt"), std::string::npos) << html.substr(0, 400) << " in" << files;
  EXPECT_EQ(html.find("notes.txt"), std::string::npos);
  endFinds(w);
}

// A hand-over text that begins with "/cmd " reaches the link's reader
// without the switch and undecoded: the reader cuts it at "&" first.
TEST_F(commandLine, AUrlCommandReachesTheLinkReaderWithoutTheSwitchAndUndecoded) {
  static std::vector<std::string> names;
  names.clear();
  urlHooks h{};
  h.runFind = [](const findQuery* q) -> statusCode {
    const auto* rows = reinterpret_cast<const findCriterion*>(q->rows.data);
    for (uint64_t i = 0; i < q->rows.count; ++i) names.push_back(QString::fromStdU16String(std::u16string(strView(rows[i].value))).toStdString());
    return stOk;
  };
  setUrlHooks(&h);
  strBlock text = strFromView(u"/CMD orvisto://find/file/&name=sea%26sand&begins");
  EXPECT_EQ(mainRunUrlCommand(text), stOk);
  memFreeDA(&text);
  EXPECT_EQ(names, std::vector<std::string>{"sea&sand"});
  names.clear();
  mainReceiveHandOver(hoCodeUrlCommand, {"/cmd", "orvisto://find/file/&name=x%2541"});
  EXPECT_EQ(names, std::vector<std::string>{"x%41"});
  setUrlHooks(nullptr);
}

}  // namespace

/*
 * Checks the PDF tools layer in three ways: fixed pdfinfo transcripts go straight to the parser,
 * installed poppler tools run on PDFs built here, and shell scripts record the arguments they are
 * started with. The fixture carries the state between these: useFolder fills the options record
 * and refreshes the pdfinfo flag, and the tools layer then keeps the folder it sees at its first
 * run. A test that changes the folder or the switch after a run therefore has to call xpdfRelease
 * first. Tests that need an installed tool skip themselves when it is absent.
 */
#include "readers/media/miXpdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "logCapture.h"
#include "pdfBuilder_test.h"
#include "platform/process.h"
#include "platform/tempFolder.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "testEnv.h"

namespace {

// Owns one strBlock and frees it at scope end, so results of the tools layer can be wrapped at the
// call. Do not copy a block: both copies would free the same memory.
struct block {
  explicit block(const std::string& utf8) : s(strFromFileName(utf8)) {}
  explicit block(strBlock b) : s(b) {}
  ~block() { memFreeDA(&s); }
  std::string utf8() const { return strViewToUtf8(strView(s)); }
  strBlock s;
};

// The options of the PDF tools (folder and the on switch of the options
// load) for one test, and a fresh state of the tools.
class pdfTools : public ::testing::Test {
 protected:
  void SetUp() override { xpdfRelease(); }
  // The hooks are reset as well because FindTools registers the real check, which would otherwise
  // stay in place for later tests.
  void TearDown() override {
    xpdfRelease();
    optReleaseRecord();
    setPrefsHelperHooks(nullptr);
  }
  // Call this before the first tool run of a test, since later changes to the record are not
  // picked up. With on = false the tools are still found in the folder, but the switch keeps them
  // from running.
  void useFolder(const std::string& folder, bool on = true) {
    optionsRecord* r = optRecord();
    r->xpdfFound = on;
    // The record owns its path, so the old block is freed before the new one replaces it.
    memFreeDA(&r->prfScnXpdfPath);
    r->prfScnXpdfPath = strFromFileName(folder);
    block f(folder);
    xpdfFindTools(f.s, true, true);
  }
  // A folder of shell scripts standing in for the tools: each writes its
  // arguments to calls.log; pdftotext writes "fake text" to its last
  // argument, pdfinfo prints the transcript, pdftoppm writes nothing.
  std::string fakeTools(const std::string& transcript = "Pages: 1\n") {
    std::string dir = testenv::freshDir("tools");
    auto script = [&](const std::string& name, const std::string& body) {
      // $* puts all arguments of a call on one line, so calls.log holds one line per run, in the
      // order of the runs. The folder is written into the script as text, which makes the log
      // independent of the working directory.
      std::string p = testenv::writeFile(dir + "/" + name, "#!/bin/sh\necho \"" + name + " $*\" >> \"" + dir +
                                                               "/calls.log\"\n" + body);
      chmod(p.c_str(), 0755);
    };
    // The loop walks the positional parameters and leaves the last one in $last, which is the
    // output file.
    script("pdftotext", "for a; do last=$a; done\nprintf 'fake text' > \"$last\"\n");
    // The quoted 'EOF' stops the shell from expanding anything in the transcript. The transcript
    // must end in a line feed, or the closing EOF would not stand on a line of its own and would
    // be printed too.
    script("pdfinfo", "cat <<'EOF'\n" + transcript + "EOF\n");
    // Success without an output file drives the preview code into its path for a picture that
    // cannot be read.
    script("pdftoppm", "exit 0\n");
    return dir;
  }
  std::string calls(const std::string& dir) { return testenv::readFile(dir + "/calls.log"); }
};

// The temp files of the tools left in the private temp folder.
size_t leftovers() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(pf::privateTempFolder())) {
    std::string name = e.path().filename().string();
    // rfind from position 0 is a prefix test, so other files in the folder are not counted.
    if (name.rfind("hlvPDFthumb", 0) == 0 || name.rfind("hlvTempText", 0) == 0) ++n;
  }
  return n;
}

// Widens byte by byte, which is right for ASCII only; UTF-8 sequences would not be decoded.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// ---- pdfinfo's output ----

const char kXpdfTranscript[] =
    "Producer:       test\r\n"
    "Encrypted:      no\r\n"
    "Page size:      612 x 792 pts (letter) (rotated 90 degrees)\r\n"
    "MediaBox:           0.00     0.00   612.00   792.00\r\n"
    "CropBox:            0.00     0.00   612.00   792.00\r\n"
    "File size:      5000000000 bytes\r\n"
    "Optimized:      no\r\n"
    "PDF version:    1.3\r\n"
    "Pages:          12\r\n";

// The 90 degree rotation swaps 612 x 792 to 792 x 612 points. At 72 points per inch that is 11 x
// 8.5 inches; in millimetres 279.4 and 215.9 are truncated, not rounded, to 279 and 215.
TEST(PdfInfo, Transcripts) {
  xpdfFileInfo x = xpdfParseInfo(u16(kXpdfTranscript));
  EXPECT_FLOAT_EQ(x.width, 792);
  EXPECT_FLOAT_EQ(x.height, 612);
  EXPECT_FLOAT_EQ(x.widthInches, 11);
  EXPECT_FLOAT_EQ(x.heightInches, 8.5);
  EXPECT_EQ(x.widthMm, 279);
  EXPECT_EQ(x.heightMm, 215);
  EXPECT_EQ(x.pages, 12u);
  EXPECT_EQ(x.fileSize, 5000000000ull);  // beyond 32 bits
  EXPECT_FLOAT_EQ(x.version, 1.3f);
  EXPECT_EQ(x.notEncrypted, 1);
  EXPECT_EQ(x.resolution, 0);

  // poppler's form: LF line ends, the rotation on a line of its own.
  std::string poppler =
      "Pages:           3\nEncrypted:       yes (print:yes copy:no change:no addNotes:no)\n"
      "Page size:       595.276 x 841.89 pts (A4)\nPage rot:        270\n"
      "MediaBox:            0.00     0.00   595.28   841.89\nFile size:       2048 bytes\nPDF version:     1.7\n";
  for (bool crlf : {false, true}) {
    std::string t = poppler;
    // After the insertion the CR is at i and the LF at i + 1, so the search goes on at i + 2; from
    // i + 1 it would find the same LF for ever.
    if (crlf)
      for (size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 2)) t.insert(i, "\r");
    xpdfFileInfo p = xpdfParseInfo(u16(t));
    EXPECT_EQ(p.pages, 3u) << crlf;
    EXPECT_EQ(p.notEncrypted, 0) << crlf;
    EXPECT_FLOAT_EQ(p.width, 841.89f) << crlf;
    // 595.276 comes from the page size line; the rounded 595.28 of the MediaBox line would fail
    // this comparison.
    EXPECT_FLOAT_EQ(p.height, 595.276f) << crlf;
    EXPECT_EQ(p.fileSize, 2048u) << crlf;
    EXPECT_FLOAT_EQ(p.version, 1.7f) << crlf;
  }

  // Without any line end nothing that runs to one is read.
  xpdfFileInfo none = xpdfParseInfo(u"Pages: 4");
  EXPECT_EQ(none.pages, 0u);
  xpdfFileInfo empty = xpdfParseInfo(u"");
  EXPECT_EQ(empty.width, 0);
}

// pdfinfo's own output of files written here, read back.
TEST_F(pdfTools, RealPdfinfo) {
  std::string bin = pf::findProgram("pdfinfo");
  if (bin.empty()) GTEST_SKIP() << "pdfinfo absent";
  useFolder(std::filesystem::path(bin).parent_path().string());
  struct row {
    pdftest::pdfSpec spec;
    float w, h;
    uint32_t pages;
    float version;
  } rows[] = {
      {{}, 595.276f, 841.89f, 1, 1.4f},
      {{.width = 612, .height = 792, .pages = 3, .rotate = 90, .header = "1.6"}, 792, 612, 3, 1.6f},
  };
  for (const row& r : rows) {
    std::string bytes = pdftest::build(r.spec);
    block file(testenv::writeFile(testenv::freshDir() + "/doc.pdf", bytes));
    xpdfFileInfo info = xpdfGetFileInfo(file.s);
    // The tolerance absorbs the rounding of the decimals that pdfinfo prints.
    EXPECT_NEAR(info.width, r.w, 0.01);
    EXPECT_NEAR(info.height, r.h, 0.01);
    EXPECT_EQ(info.pages, r.pages);
    EXPECT_FLOAT_EQ(info.version, r.version);
    EXPECT_EQ(info.fileSize, bytes.size());
    EXPECT_EQ(info.notEncrypted, 1);
    // The same text with CR LF line ends reads the same.
    block text(xpdfInfoText(file.s));
    std::string crlf = text.utf8();
    for (size_t i = crlf.find('\n'); i != std::string::npos; i = crlf.find('\n', i + 2)) crlf.insert(i, "\r");
    xpdfFileInfo again = xpdfParseInfo(u16(crlf));
    EXPECT_EQ(again.pages, info.pages);
    EXPECT_EQ(again.fileSize, info.fileSize);
    EXPECT_FLOAT_EQ(again.width, info.width);
  }
}

// ---- finding the tools ----

TEST_F(pdfTools, FindTools) {
  std::string dir = testenv::freshDir("only-text");
  // Empty files are enough here, because the check looks for the tools without running them.
  testenv::writeFile(dir + "/pdftotext", "");
  block folder(dir);
  EXPECT_EQ(xpdfFindTools(folder.s, true, true), 1u);
  // pdftotext is there but not asked for, and pdftoppm is asked for but not there, so neither bit
  // is set.
  EXPECT_EQ(xpdfFindTools(folder.s, false, true), 0u);
  EXPECT_EQ(xpdfFindTools(folder.s, true, false), 1u);
  testenv::writeFile(dir + "/pdftoppm", "");
  EXPECT_EQ(xpdfFindTools(folder.s, true, true), 3u);

  // No pdfinfo there: its output is not asked for.
  useFolder(dir);
  block pdf(testenv::writeFile(testenv::freshDir() + "/doc.pdf", pdftest::build({})));
  block info(xpdfInfoText(pdf.s));
  EXPECT_EQ(strLength(info.s), 0u);

  // The options load checks the tools through its hook.
  xpdfRegisterHooks();
  EXPECT_EQ(prefsHelpers().xpdfToolBits(folder.s, true, false), 1u);
  optionsRecord* r = optRecord();
  memFreeDA(&r->prfScnXpdfPath);
  r->prfScnXpdfPath = strFromFileName(dir);
  EXPECT_TRUE(xpdfToolsUsable(false, true));
  // Both tools lie in the folder by now; with no switch set the answer is still no.
  EXPECT_FALSE(xpdfToolsUsable(false, false));
}

// ---- the text ----

TEST_F(pdfTools, TextAsPdftotextGivesIt) {
  std::string bin = pf::findProgram("pdftotext");
  if (bin.empty()) GTEST_SKIP() << "pdftotext absent";
  useFolder(std::filesystem::path(bin).parent_path().string());
  // The literal is split before the e because a hex escape takes every hex digit that follows, so
  // \xDFe would be read as one escape.
  std::string bytes = pdftest::build({.pages = 2, .text = "Gr\xFC\xDF" "e"});
  std::string file = testenv::writeFile(testenv::freshDir() + "/doc.pdf", bytes), expected;
  // The reference text comes from running the same program directly, with "-" sending its output
  // to stdout.
  ASSERT_EQ(testenv::run({bin, "-q", "-enc", "UTF-8", file, "-"}, &expected), 0);
  ASSERT_NE(expected.find("Grüße"), std::string::npos);
  block path(file);
  block text(xpdfText(path.s, 5000));
  EXPECT_EQ(text.utf8(), expected);
  // Cut to the maximum in characters, never within one.
  block cut(xpdfText(path.s, 3));
  // The ü takes two bytes in UTF-8, so three characters are four bytes; a cut counted in bytes
  // would split it.
  EXPECT_EQ(text.utf8().substr(0, 4), "Grü");
  EXPECT_EQ(cut.utf8(), "Grü");
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(pdfTools, TextPagesAndSwitches) {
  std::string tools = fakeTools();
  useFolder(tools);
  block pdf(testenv::writeFile(testenv::freshDir() + "/doc.pdf", "%PDF-1.4"));
  // 1000 is the last maximum limited to pages 1 to 10 and 1001 the first without a limit. The
  // declarators run in order, so the first log line belongs to a.
  block a(xpdfText(pdf.s, 1000)), b(xpdfText(pdf.s, 1001));
  EXPECT_EQ(a.utf8(), "fake text");
  std::string log = calls(tools);
  size_t lineEnd = log.find('\n');
  EXPECT_EQ(log.rfind("pdftotext -f 1 -l 10 -q -enc UTF-8 -- ", 0), 0u);
  // The match must begin right behind the first line end, which shows that the second call carries
  // no page range.
  EXPECT_EQ(log.find("pdftotext -q -enc UTF-8 -- ", lineEnd), lineEnd + 1);
  EXPECT_EQ(leftovers(), 0u);

  // With the tools off nothing runs.
  xpdfRelease();
  useFolder(tools, false);
  block off(xpdfText(pdf.s, 1000));
  EXPECT_EQ(strLength(off.s), 0u);
  // An unchanged log proves that no tool was started, which the empty text alone would not.
  EXPECT_EQ(calls(tools), log);
}

// ---- the preview ----

TEST_F(pdfTools, Resolutions) {
  std::string tools = fakeTools();
  useFolder(tools);  // pdfinfo there
  auto inches = [](float w, float h) {
    xpdfFileInfo i{};
    // A version other than 0 is needed, or the sizes would be ignored and the edge alone would
    // decide.
    i.version = 1.4f;
    i.widthInches = w;
    i.heightInches = h;
    return i;
  };
  // Twice the edge over the longer side, truncated: 1280 / 11.69 = 109.5 gives 109. An edge of 300
  // on 11 inches gives 54, raised to 72, and 4096 gives 744, capped at 600.
  struct row {
    xpdfFileInfo info;
    uint32_t edge;
    int16_t dpi;
  } rows[] = {
      {inches(8.27f, 11.69f), 640, 109},  {inches(8.27f, 11.69f), 2400, 410}, {inches(8.5f, 11), 300, 72},
      {inches(8.5f, 11), 800, 145},       {inches(8.5f, 11), 4096, 600},      {inches(33.1f, 46.8f), 256, 72},
      {inches(8.5f, 11), 440, 100},  // 80 computed
  };
  for (const row& r : rows) EXPECT_EQ(xpdfResolution(r.edge, r.info), r.dpi) << r.edge;
  // The caller's record is used as it is (pdfinfo does not run) and gets the
  // resolution.
  block pdf(testenv::writeFile(testenv::freshDir() + "/doc.pdf", "%PDF-1.4"));
  xpdfFileInfo info = inches(8.27f, 11.69f);
  DA blob = XpdfThumbnail(pdf.s, 640, nullptr, 0, &info);
  memFreeDA(&blob);
  EXPECT_EQ(info.resolution, 109);
  EXPECT_EQ(calls(tools).find("pdfinfo"), std::string::npos);
  EXPECT_NE(calls(tools).find("pdftoppm -f 1 -l 1 -r 109 -q -singlefile -- "), std::string::npos);

  // Without pdfinfo, by the edge alone.
  std::string bare = testenv::freshDir("bare");
  block folder(bare);
  // This rewrites only the pdfinfo flag. The records below still hold a version and sizes, yet
  // they no longer count; 299 and 300 sit on either side of a step.
  xpdfFindTools(folder.s, true, true);
  for (auto [edge, dpi] : {std::pair{299u, 44}, {300u, 72}, {600u, 100}, {1200u, 150}})
    EXPECT_EQ(xpdfResolution(edge, inches(8.5f, 11)), dpi) << edge;
}

TEST_F(pdfTools, PreviewRetriesAtHalfTheEdge) {
  logCapture log;
  std::string tools = fakeTools(
      "Page size:      595.276 x 841.89 pts (A4)\nMediaBox: 0 0 595 842\nPDF version:    1.4\nPages: 1\n");
  useFolder(tools);
  block pdf(testenv::writeFile(testenv::freshDir() + "/doc.pdf", "%PDF-1.4"));
  imgSizeReport report{};
  // The null record makes the preview ask pdfinfo for the page size, and the size report is what
  // permits the retries.
  DA blob = XpdfThumbnail(pdf.s, 4096, &report, 0, nullptr);
  EXPECT_EQ(blob.capacity, 0u);
  memFreeDA(&blob);
  EXPECT_TRUE(log.has("adapting requested thumbnailsize, attempting XpdfThumbnail again! : 2.048 : 22.101"));
  EXPECT_TRUE(log.has("adapting requested thumbnailsize, attempting XpdfThumbnail again! : 1.024 : 22.101"));
  // The chain runs 4096, 2048, 1024 and ends there, since 1024 is below the 2048 needed for
  // another try.
  EXPECT_FALSE(log.has("again! : 512"));
  EXPECT_TRUE(log.has("loading preview from ppm failed."));
  EXPECT_EQ(leftovers(), 0u);
  std::string c = calls(tools);
  EXPECT_NE(c.find("-r 600 "), std::string::npos);  // 4096 and 2048 at 600 dpi
  EXPECT_NE(c.find("-r 175 "), std::string::npos);  // 1024 over 11.69 inches, twice
}

}  // namespace

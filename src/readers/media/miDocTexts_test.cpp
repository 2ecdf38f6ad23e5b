/*
 * Checks the texts made from document records and the PDF information text. The table tests build
 * each record in memory, pass it straight to one of the two kind text functions and compare the
 * whole string. The registration test reaches the same functions through process-wide tables,
 * which it fills first and clears at its end. The PDF tests share a fixture that points the
 * options at a folder of tools, once the installed ones and once shell scripts, and releases that
 * state around each test.
 */
#include "readers/media/miDocTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdfBuilder_test.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "readers/media/miXpdf.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

// Returns a string of its own, so the result outlives the temporary ownedBlock, which is gone when
// the return is done.
std::u16string take(strBlock s) { return ownedBlock(s).text(); }

mediaInfoRecord doc(uint16_t type, uint16_t count, uint16_t w, uint16_t h, uint32_t version) {
  mediaInfoRecord r = miNewRecord(type);
  r.setWord2(count);
  r.setSize(w, h);
  r.setWord8(version);
  return r;
}

TEST(miDocTexts, PageDocuments) {
  // The types are given as numbers, so a changed mt constant fails here too. Sizes are units times
  // 3.5: 170 x 240 gives 595 x 840, and 10 gives 35.
  struct row {
    mediaInfoRecord r;
    const char16_t* text;
  } rows[] = {
      {doc(3001, 12, 170, 240, 17), u"PDF 1.7, 12 pages, 595 mm x 840 mm"},
      {doc(3001, 0, 170, 240, 0), u"PDF, 595 mm x 840 mm"},
      {doc(3001, 1, 0, 0, 0), u"PDF, 1 pages"},
      // PowerPoint: its version, slides, never a size.
      {doc(3010, 20, 170, 240, 160), u"PPTx 16.0, 20 slides"},
      {doc(3004, 2, 10, 10, 17), u"AI (Adobe Illustrator), 2 pages, 35 mm x 35 mm"},
      // No kind name for Word: the text starts with the comma.
      {doc(3002, 3, 0, 0, 0), u", 3 pages"},
      {doc(3002, 0, 0, 0, 0), u""},
      // A half of 0x8000 and more reads as a negative number.
      {doc(3001, 0, 0xFFFF, 1, 0), u"PDF, -3 mm x 3 mm"},
  };
  for (const row& r : rows) EXPECT_EQ(take(miDocKindText(r.r)), r.text);
}

TEST(miDocTexts, OtherDocuments) {
  struct row {
    mediaInfoRecord r;
    const char16_t* text;
  } rows[] = {
      {doc(3005, 0, 0, 0, 0), u"Comic Book Archive (CBR)"},
      {doc(3006, 24, 1200, 1800, 0), u"Comic Book Archive (CBZ), 24 pages, 1200 px x 1800 px"},
      {doc(3007, 0, 0, 0, 0), u"Comic Book Archive (CBA)"},
      {doc(3008, 1, 0, 0, 0), u"Comic Book Archive (CB7), 1 pages"},
      {doc(3009, 0, 600, 800, 0), u"eBook (ePUB), 600 px x 800 px"},
      {doc(3011, 0, 0x8000, 2, 0), u"Microsoft Windows MetaFile (WMF), -32768 px x 2 px"},
      {doc(3001, 5, 0, 0, 0), u", 5 pages"},
      {doc(3010, 0, 0, 0, 0), u""},
  };
  for (const row& r : rows) EXPECT_EQ(take(miOtherDocKindText(r.r)), r.text);
}

TEST(miDocTexts, RegisteredForTheDocumentTypes) {
  miDocInstallTexts();
  EXPECT_EQ(take(miDocumentText(doc(3001, 2, 0, 0, 14))), u"PDF 1.4, 2 pages");
  EXPECT_EQ(take(miDocumentText(doc(3011, 0, 0, 0, 0))), u"Microsoft Windows MetaFile (WMF)");
  EXPECT_EQ(take(miDocumentText(doc(3007, 0, 0, 0, 0))), u"Comic Book Archive (CBA)");
  // Word's kind text is not one of the routines installed here: miDocKindText would give ", 2
  // pages", as the description in the next check does.
  EXPECT_EQ(take(miDocumentText(doc(3002, 2, 0, 0, 0))), u"Microsoft Word DOC/x");
  EXPECT_EQ(take(miDescription(doc(3002, 2, 0, 0, 0), false)), u", 2 pages");
  EXPECT_EQ(take(miDescription(doc(3010, 4, 0, 0, 0), false)), u"PPTx, 4 slides");
  EXPECT_EQ(take(miDescription(doc(3009, 3, 0, 0, 0), false)), u"eBook (ePUB), 3 pages");
  // Illustrator and metafiles have kind texts but no description.
  EXPECT_EQ(take(miDescription(doc(3004, 3, 0, 0, 0), false)), u"n.a.");
  EXPECT_EQ(take(miDescription(doc(3011, 3, 0, 0, 0), false)), u"n.a.");
  // The tables outlive the test; left filled, they would change what later tests in the same
  // process see.
  miClearTextRoutines();
}

class pdfInfoText : public ::testing::Test {
 protected:
  void SetUp() override { xpdfRelease(); }
  void TearDown() override {
    xpdfRelease();
    optReleaseRecord();
  }
  void useFolder(const std::string& folder) {
    optionsRecord* r = optRecord();
    r->xpdfFound = true;
    // The old path is freed before it is replaced. The name is then converted twice because the
    // record keeps one block, while f holds another only until this function returns.
    memFreeDA(&r->prfScnXpdfPath);
    r->prfScnXpdfPath = strFromFileName(folder);
    ownedBlock f(strFromFileName(folder));
    xpdfFindTools(f.s, true, true);
  }
};

TEST_F(pdfInfoText, InformationThenTheFirstCharacters) {
  const std::string info = pf::findProgram("pdfinfo"), text = pf::findProgram("pdftotext");
  if (info.empty() || text.empty()) GTEST_SKIP() << "poppler-utils absent";
  useFolder(std::filesystem::path(info).parent_path().string());
  std::string words;
  // At least 400 characters, so that the limit of 300 really cuts the text.
  for (int i = 0; words.size() < 400; ++i) words += "word" + std::to_string(i) + " ";
  const std::string file = testenv::writeFile(testenv::freshDir() + "/doc.pdf", pdftest::build({.pages = 2, .text = words}));
  std::string infoOut, textOut;
  ASSERT_EQ(testenv::run({info, "-box", file}, &infoOut), 0);
  ASSERT_EQ(testenv::run({text, "-q", "-enc", "UTF-8", "-l", "10", file, "-"}, &textOut), 0);
  ownedBlock path(strFromFileName(file));
  const std::string got = strViewToUtf8(strView(ownedBlock(miPdfInfoText(path.s)).s));
  ownedBlock expectedInfo(xpdfInfoText(path.s));
  const std::string head = strViewToUtf8(strView(expectedInfo.s));
  // With empty information miPdfInfoText stops early, and the comparisons below would have nothing
  // to compare.
  ASSERT_FALSE(head.empty());
  EXPECT_NE(head.find("Pages:"), std::string::npos);
  // The 4 are the two line breaks. This has to be an ASSERT: on a shorter result the substr in the
  // next check would throw.
  ASSERT_EQ(got.substr(0, head.size() + 4), head + "\r\n\r\n");
  // The expected text is the tool's own output, since pdftotext decides on spacing and line
  // breaks. The words are plain ASCII, so 300 bytes are 300 characters.
  EXPECT_EQ(got.substr(head.size() + 4), textOut.substr(0, 300));
}

TEST_F(pdfInfoText, NothingWithoutTheInformationTool) {
  // A folder of tools whose pdfinfo prints nothing: the text tool is not run.
  const std::string dir = testenv::freshDir("tools");
  testenv::writeFile(dir + "/pdfinfo", "#!/bin/sh\nexit 1\n");
  // Leaves a file named "ran" as the trace of a call; its absence is checked at the end.
  testenv::writeFile(dir + "/pdftotext", "#!/bin/sh\ntouch \"" + dir + "/ran\"\n");
  testenv::writeFile(dir + "/pdftoppm", "#!/bin/sh\nexit 0\n");
  for (const char* t : {"pdfinfo", "pdftotext", "pdftoppm"}) std::filesystem::permissions(dir + "/" + t,
      std::filesystem::perms::owner_all);
  useFolder(dir);
  ownedBlock path(strFromFileName(testenv::writeFile(testenv::freshDir() + "/not.pdf", "plain text")));
  EXPECT_EQ(ownedBlock(miPdfInfoText(path.s)).text(), u"");
  EXPECT_FALSE(std::filesystem::exists(dir + "/ran"));
}

}  // namespace

// The content texts of text-like files through the readers the programs
// register (the content reader in the readers' table, 7-Zip behind the
// archives' hooks): the text preview of the in-process reading, and a scan
// of a folder of such files by the real scan thread into a saved catalog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "archives/archiveFixtures_test.h"
#include "archives/sevenZipEngine.h"
#include "catalogfiles/catalogFile.h"
#include "core/stringStores.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "generatorlink/scanMetadata.h"
#include "logCapture.h"
#include "platform/zipWriter.h"
#include "prefs/options.h"
#include "readers/media/archivesHooks.h"
#include "scan/scanHooks.h"
#include "scannedCatalogs.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

// Writes a zip at path whose one member is word/document.xml, then hands back the file's bytes.
// One test reads the file where it lies and ignores the return value; the scan test passes the
// bytes on as the content of a file in the scanned folder.
std::string docxOf(const std::string& path, const std::string& documentXml) {
  pf::zipArchive* z = nullptr;
  EXPECT_EQ(pf::zipCreate(path.c_str(), 0644, &z), 0u);
  pf::zipAddMemory(z, documentXml.data(), documentXml.size(), "word/document.xml");
  EXPECT_EQ(pf::zipClose(z), 0u);
  return testenv::readFile(path);
}

// Calls the text preview directly, with no scan or catalog. The tests change the tasks member
// between calls, and each call of preview reads it afresh.
class programReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    szeRegisterHooks();
    const smdReaders readers = smdMediaReaders();
    setSmdReaders(&readers);
    tasks.scnTxtPreviews = 1;
    tasks.textPreviewSize = 2000;
  }
  void TearDown() override {
    // The reader table and the archive hooks outlive the fixture object, so both are reset here;
    // otherwise later tests in the same program would still run with these readers.
    setSmdReaders(nullptr);
    setMiArchivesHooks(nullptr);
  }
  // The text preview of the file: the text of entry (0, 9), and the flag.
  std::string preview(const std::string& file, uint32_t code, bool* flagged) {
    smdResult r;
    // The preview keeps an earlier text of the entry behind the new one, so the result has to
    // start with an empty store and a clear content flag.
    std::memset(&r, 0, sizeof r);
    strBlock p = strFromFileName(file);
    // stOk is expected even when text previews are switched off: a file that yields no text is not
    // a failure.
    EXPECT_EQ(smdTextPreviewInProcess(p, code, &r, tasks, nullptr), stOk);
    memFreeDA(&p);
    strBlock t = fdaGetString(&r.metadata, 0, fdaRunningText);
    std::string text = strViewToUtf8(strView(t));
    memFreeDA(&t);
    *flagged = r.facts.gotContent;
    smdFreeResult(&r);
    return text;
  }
  smdTasks tasks{};
  std::string dir = testenv::freshDir("content");
};

TEST_F(programReaders, TextFileAndDocxGetTheirEntry) {
  bool flagged = false;
  const std::string txt = testenv::writeFile(dir + "/notes.txt", "first line\nsecond line\n");
  EXPECT_EQ(preview(txt, ftCode(".TXT"), &flagged), "first line\nsecond line\n");
  EXPECT_TRUE(flagged);
  EXPECT_EQ(preview(txt, 0, &flagged), "first line\nsecond line\n");  // the code from the file

  // Placed after the plain text checks, which need no archive program, so those still run where
  // 7-Zip is absent.
  if (archivetest::sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
  const std::string docx = dir + "/letter.docx";
  docxOf(docx,
         "<w:document><w:body><w:p><w:r><w:t>Dear &amp; dearer</w:t></w:r></w:p><w:p><w:r><w:t>&#8364;9</w:t></w:r>"
         "</w:p></w:body></w:document>");
  // Each closed w:p gives a CR LF, and entities are decoded: &amp; becomes & and &#8364; becomes
  // U+20AC, the bytes E2 82 AC. The literal is split before the 9 because a hex escape takes every
  // hex digit that follows it.
  EXPECT_EQ(preview(docx, ftCode("DOCX"), &flagged), "Dear & dearer\r\n\xE2\x82\xAC" "9\r\n");
  EXPECT_TRUE(flagged);
  // The corpus's document through 7-Zip, as the programs read it.
  const std::string corpus = testenv::corpusDir() + "/exiftool-images/OOXML.docx";
  if (!testenv::corpusDir().empty() && std::filesystem::exists(corpus)) {
    const std::string text = preview(corpus, ftCode("DOCX"), &flagged);
    EXPECT_NE(text.find("HI Phil,\r\nExiftool is astounding.\r\nSincerely,\r\nJeff\r\n"), std::string::npos) << text;
    EXPECT_TRUE(flagged);
  }
  // Off: no text.
  tasks.scnTxtPreviews = 0;
  // The same file gave text above, so the empty result comes from the switch alone.
  EXPECT_EQ(preview(docx, ftCode("DOCX"), &flagged), "");
  EXPECT_FALSE(flagged);
}

// ---- the scan ----

// The real scan thread on the in-process road (no generator is looked for),
// with text previews on: the readers and archives as the programs register
// them.
class scanTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, with catalogs still null.
    if (archivetest::sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
    catalogs = std::make_unique<scannedCatalogs>();
    szeRegisterHooks();
    readers = smdMediaReaders();
    setSmdReaders(&readers);
    smdRegisterScanHooks();
    // Starts from the hooks as they stand after the registration and replaces only locate, so the
    // other slots keep their routines.
    scnGeneratorHooks g = scnGeneratorUp();
    g.locate = [] { return false; };
    scnSetGeneratorHooks(&g);
    ScanSettings& s = optRecord()->scan;
    s.prfScnTextPreviews = 1;
    s.prfScnTextPrvSize = 2000;
    // All bits set means no size limit.
    s.prfScnMaxFileSize = ~uint64_t{0};
  }
  void TearDown() override {
    catalogs.reset();
    scnSetGeneratorHooks(nullptr);
    scnSetReaderHooks(nullptr);
    setSmdReaders(nullptr);
    setMiArchivesHooks(nullptr);
  }
  // The stored texts by item name, and the names of the items with the text flag.
  std::map<std::string, std::string> texts(uint32_t catId, std::set<std::string>* flagged) {
    std::map<std::string, std::string> out;
    CatHeader* h = dbGetCatPtr(catId);
    EXPECT_NE(h, nullptr);
    // EXPECT_NE does not stop the function, and the ASSERT forms cannot be used where a value is
    // returned, so the null case leaves by hand.
    if (!h) return out;
    for (uint64_t i = 0; i < memCountDA(&h->itemTable); ++i) {
      const itemInfo* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      strBlock n = fdaGetString(&h->itemData, it->itemId, 1), t = fdaGetString(&h->itemData, it->itemId, 9);
      const std::string name = strViewToUtf8(strView(n));
      // Only items with a text enter the map, so its size counts them. The flag is collected
      // separately below, which lets a text without a flag, or a flag without a text, show up.
      if (strLength(t)) out[name] = strViewToUtf8(strView(t));
      if (it->flags & itemFlagDocText) flagged->insert(name);
      memFreeDA(&n);
      memFreeDA(&t);
    }
    return out;
  }
  std::unique_ptr<scannedCatalogs> catalogs;
  smdReaders readers{};
};

TEST_F(scanTexts, EveryItemGetsItsTextAndFlagSavedAndLoaded) {
  // Built in a directory of its own, so the scan meets the document only as letter.docx.
  const std::string docx = docxOf(testenv::freshDir("d") + "/x.docx",
                                  "<w:document><w:p><w:t>Minutes &amp; notes</w:t></w:p></w:document>");
  const std::string url = "[InternetShortcut]\r\nIDList=\r\nURL=https://example.org/\r\n";
  const std::string webloc = "<plist><dict><key>URL</key><string>https://example.com/</string></dict></plist>";
  const uint32_t id = catalogs->scan("texts", 0,
                                     {{"notes.txt", "Plain words\n"},
                                      {"site.url", url},
                                      {"page.webloc", webloc},
                                      {"letter.docx", docx},
                                      {"memo.rtf", "{\\rtf1\\ansi\\pard Memo text\\par}"},
                                      {"photo.dat", "no text kind"}});
  ASSERT_NE(id, 0u);
  const std::map<std::string, std::string> expected = {{"notes.txt", "Plain words\n"},
                                                       {"site.url", "https://example.org/"},
                                                       {"page.webloc", "https://example.com/"},
                                                       {"letter.docx", "Minutes & notes\r\n"},
                                                       {"memo.rtf", "Memo text"}};
  // A failed ASSERT leaves only this lambda, so the check after loading still runs.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    std::set<std::string> flagged;
    std::map<std::string, std::string> got = texts(id, &flagged);
    // Equal sizes rule out a text for photo.dat or any other extra item.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, text] : expected) {
      // Looks for the expected text inside the stored one, so surrounding characters are allowed.
      // A missing name gets an empty string from got[name], which fails the search and is reported
      // by name.
      EXPECT_NE(got[name].find(text), std::string::npos) << name << ": " << got[name];
      EXPECT_TRUE(flagged.count(name)) << name;
    }
    EXPECT_FALSE(flagged.count("photo.dat"));
  };
  check("scanned");
  // Unloading first makes the second check read what was saved, not what the scan left in memory.
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  check("loaded back");
  dbUnloadCatalog(id, false, false, nullptr);
}

TEST_F(scanTexts, AFailingAppendDialsTheTextSizeDown) {
  // Stands in for a store that cannot grow: every content read reports stNoMemory and adds
  // nothing.
  readers.contentText = [](const strBlock&, uint32_t, FDA*, miReadOptions*) -> statusCode { return stNoMemory; };
  setSmdReaders(&readers);
  logCapture log(1);
  const uint32_t id = catalogs->scan("full", 0, {{"a.txt", "one"}, {"b.txt", "two"}});
  ASSERT_NE(id, 0u);
  // The first figure is the 2000 characters set in SetUp, the second its half, both with a dot
  // between the thousands.
  EXPECT_TRUE(log.has("dialling down txtPreviewSize because of insufficient memory... : 2.000 : 1.000"));
  EXPECT_TRUE(log.has("22.001"));
  std::set<std::string> flagged;
  // The scan still yields a catalog, but neither file may carry a text or the flag that promises
  // one.
  EXPECT_TRUE(texts(id, &flagged).empty());
  EXPECT_TRUE(flagged.empty());
  dbUnloadCatalog(id, false, false, nullptr);
}

}  // namespace

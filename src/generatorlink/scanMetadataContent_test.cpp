// The content texts of text-like files through the readers the programs
// register (the content reader in the readers' table, 7-Zip behind the
// archives' hooks): the text preview of the in-process reading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archives/archiveFixtures_test.h"
#include "archives/sevenZipEngine.h"
#include "core/stringStores.h"
#include "generatorlink/scanMetadata.h"
#include "platform/zipWriter.h"
#include "readers/media/archivesHooks.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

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
    setSmdReaders(nullptr);
    setMiArchivesHooks(nullptr);
  }
  // The text preview of the file: the text of entry (0, 9), and the flag.
  std::string preview(const std::string& file, uint32_t code, bool* flagged) {
    smdResult r;
    std::memset(&r, 0, sizeof r);
    strBlock p = strFromFileName(file);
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

  if (archivetest::sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
  const std::string docx = dir + "/letter.docx";
  pf::zipArchive* z = nullptr;
  ASSERT_EQ(pf::zipCreate(docx.c_str(), 0644, &z), 0u);
  const std::string xml =
      "<w:document><w:body><w:p><w:r><w:t>Dear &amp; dearer</w:t></w:r></w:p><w:p><w:r><w:t>&#8364;9</w:t></w:r>"
      "</w:p></w:body></w:document>";
  pf::zipAddMemory(z, xml.data(), xml.size(), "word/document.xml");
  ASSERT_EQ(pf::zipClose(z), 0u);
  EXPECT_EQ(preview(docx, ftCode("DOCX"), &flagged), "Dear & dearer\r\n\xE2\x82\xAC" "9\r\n");
  EXPECT_TRUE(flagged);
  // Off: no text.
  tasks.scnTxtPreviews = 0;
  EXPECT_EQ(preview(docx, ftCode("DOCX"), &flagged), "");
  EXPECT_FALSE(flagged);
}

}  // namespace

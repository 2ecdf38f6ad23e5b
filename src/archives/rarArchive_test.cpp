// The kind test of RAR archives: signatures written here, files cut short,
// the log line, and the corpus's RAR archive.
#include "archives/rarArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "logCapture.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

const std::string kRar5("Rar!\x1A\x07\x01\x00", 8);
const std::string kRar4("Rar!\x1A\x07\x00", 7);

struct path {
  explicit path(const std::string& utf8) : s(strFromFileName(utf8)) {}
  ~path() { memFreeDA(&s); }
  strBlock s;
};

TEST(RarKind, SignaturesOfTheFirstBytes) {
  struct c {
    std::string bytes;
    uint16_t kind;
  } cases[] = {
      {kRar5 + std::string(300, 'x'), rarKind5}, {kRar4 + "\xCF\x90\x73", rarKind4},
      {kRar4, rarKind4},                         {kRar5.substr(0, 7) + "\x02", rarKindNone},
      {"PK\x03\x04", rarKindNone},               {"", rarKindNone},
      {kRar4.substr(0, 6), rarKindNone},
  };
  const std::string dir = testenv::freshDir("rar");
  for (const auto& x : cases) {
    EXPECT_EQ(rarKindOfBytes(reinterpret_cast<const uint8_t*>(x.bytes.data()), x.bytes.size()), x.kind);
    path p(testenv::writeFile(dir + "/a.rar", x.bytes));
    uint16_t kind = 99;
    EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &p.s), stOk);
    EXPECT_EQ(kind, x.kind);
  }
  EXPECT_EQ(rarKindOfBytes(nullptr, 8), rarKindNone);
}

TEST(RarKind, TheFindingIsLoggedWithThePathOrTheFile) {
  logCapture log(1);
  const std::string file = testenv::writeFile(testenv::freshDir("rar") + "/comic.cbr", kRar5 + "rest");
  path p(file);
  uint16_t kind = 0;
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &p.s), stOk);
  EXPECT_TRUE(log.has(file + " is in RAR5 format (v 5.x+)!"));
  // An open handle without a path: "the file".
  fileHandle h = pf::noFile;
  path rar4(testenv::writeFile(testenv::freshDir("rar") + "/old.rar", kRar4));
  ASSERT_EQ(feOpen(rar4.s, &h, false, 0, false), stOk);
  EXPECT_EQ(rarOpenKind(h, &kind, nullptr), stOk);
  EXPECT_EQ(kind, rarKind4);
  EXPECT_TRUE(log.has("the file is in RAR4 format (v 1.5-4.x)!"));
  feClose(h);
  // Neither kind: nothing logged.
  const size_t lines = log.all().size();
  path zip(testenv::writeFile(testenv::freshDir("rar") + "/a.rar", "PK\x03\x04"));
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &zip.s), stOk);
  EXPECT_EQ(log.all().size(), lines);
  // A file that cannot be opened.
  path missing(testenv::freshDir("rar") + "/missing.rar");
  kind = 7;
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &missing.s), stFail);
  EXPECT_EQ(kind, rarKindNone);
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, nullptr), stFail);
}

TEST(RarKind, TheCorpusArchive) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("file")) GTEST_SKIP() << "file is not installed";
  const std::string file = corpus + "/exiftool-images/ZIP.rar";
  // file(1) names the version; Debian's 7-Zip does not open RAR at all.
  std::string out;
  ASSERT_EQ(testenv::run({"file", "-b", "--", file}, &out), 0);
  ASSERT_NE(out.find("RAR archive data"), std::string::npos) << out;
  path p(file);
  uint16_t kind = 0;
  ASSERT_EQ(rarOpenKind(pf::noFile, &kind, &p.s), stOk);
  EXPECT_EQ(kind, out.find("v5") != std::string::npos ? rarKind5 : rarKind4);
}

}  // namespace

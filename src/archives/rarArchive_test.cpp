// The kind test of RAR archives: signatures written here, files cut short,
// the log line, and the corpus's RAR archive; the RAR 1.5-4.x lister over
// archives written here block by block, checked against bsdtar's listing.
#include "archives/rarArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveListing_test.h"
#include "rarFixtures.h"
#include "logCapture.h"
#include "platform/process.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// Runs the kind test and the lister over files whose bytes are put together in the tests, and over
// a corpus archive where there is one. The kind tests write a signature to a fresh folder, call
// rarOpenKind and look at the kind, the status and the captured log. The lister tests build
// archives from block helpers, pass rarScan to listedScan and compare sorted rows of name and
// size. bsdtar gives a second listing of the same archive, and checks that need an absent tool or
// corpus are skipped.
const std::string kRar5("Rar!\x1A\x07\x01\x00", 8);
// The length is given because the signature ends in a NUL, which the constructor from a plain C
// string would take as the end, leaving 6 bytes.
const std::string kRar4("Rar!\x1A\x07\x00", 7);

// Holds a file name as a strBlock and frees it at the end of the scope, also when a failing ASSERT
// leaves the test early.
struct path {
  explicit path(const std::string& utf8) : s(strFromFileName(utf8)) {}
  ~path() { memFreeDA(&s); }
  strBlock s;
};

// Each case is tested twice, as bytes in memory and as a file opened by path. Among them are a RAR
// 5 signature wrong only in its eighth byte and a RAR 4 signature one byte short, both of no kind.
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
    // Starting from 99 shows that rarKindNone was really written and not just left over.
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
  // The test opens this handle and closes it below, since rarOpenKind leaves a handle it was given
  // open.
  ASSERT_EQ(feOpen(rar4.s, &h, false, 0, false), stOk);
  EXPECT_EQ(rarOpenKind(h, &kind, nullptr), stOk);
  EXPECT_EQ(kind, rarKind4);
  EXPECT_TRUE(log.has("the file is in RAR4 format (v 1.5-4.x)!"));
  feClose(h);
  // Neither kind: nothing logged.
  const size_t lines = log.all().size();
  path zip(testenv::writeFile(testenv::freshDir("rar") + "/a.rar", "PK\x03\x04"));
  // A file of no RAR kind is a success, not an error; the unchanged number of log lines shows that
  // it passes silently.
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &zip.s), stOk);
  EXPECT_EQ(log.all().size(), lines);
  // A file that cannot be opened.
  path missing(testenv::freshDir("rar") + "/missing.rar");
  // The preset 7 must be gone after the failed open, which proves that the kind is reset before
  // the file is touched.
  kind = 7;
  EXPECT_EQ(rarOpenKind(pf::noFile, &kind, &missing.s), stFail);
  EXPECT_EQ(kind, rarKindNone);
  // With neither a handle nor a path there is nothing to open, and the call must fail without
  // using the null path.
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
  // Needed before the version is derived below: output that does not speak of RAR lacks "v5" as
  // well and would be taken for RAR 4.
  ASSERT_NE(out.find("RAR archive data"), std::string::npos) << out;
  path p(file);
  uint16_t kind = 0;
  ASSERT_EQ(rarOpenKind(pf::noFile, &kind, &p.s), stOk);
  EXPECT_EQ(kind, out.find("v5") != std::string::npos ? rarKind5 : rarKind4);
}

}  // namespace

// ---- the lister ---------------------------------------------------------------------------

using listingtest::kArchiveId;
using listingtest::listedScan;
using namespace rartest;

namespace {

using listingtest::listed;
using listingtest::sorted;

// Members without their times (bsdtar shows only the day of these).
std::vector<listed> namesAndSizes(listedScan& s) {
  std::vector<listed> rows = listingtest::membersOf(s);
  // Times are zeroed here and set to 0 in bsdtarListing, so that comparing the rows compares names
  // and sizes alone.
  for (listed& l : rows) l.modified = 0;
  return rows;
}

// Regular files of "bsdtar -tvf": size and name ('/' between folders).
std::vector<listed> bsdtarListing(const std::string& rar, std::string* dates) {
  // The fixed time zone and locale make the output independent of the machine: dates in UTC,
  // English month names and names in UTF-8.
  pf::runResult r = pf::run({.program = pf::findProgram("bsdtar"),
                             .args = {"-tvf", rar},
                             .timeoutMs = 30000,
                             .envAdd = {"TZ=UTC", "LC_ALL=C.UTF-8"}});
  EXPECT_TRUE(r.ok()) << r.out;
  std::vector<listed> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // The first letter of the permissions is '-' for a regular file; directories start with 'd'
    // and are left out, as rarScan lists none.
    if (line.empty() || line[0] != '-') continue;
    std::istringstream f(line);
    std::string perms, links, owner, group, size, month, day, yearOrTime, name;
    // Reading by >> swallows the padding between columns, so a day printed with two blanks before
    // it still ends up as "May 1 2020".
    f >> perms >> links >> owner >> group >> size >> month >> day >> yearOrTime;
    // The rest of the line is taken whole, so a name with blanks in it stays in one piece; the
    // blanks in front are cut off next.
    std::getline(f, name);
    name.erase(0, name.find_first_not_of(' '));
    rows.push_back({name, std::stoull(size), 0});
    *dates += month + " " + day + " " + yearOrTime + "\n";
  }
  return rows;
}

std::string writeRar(const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("rar") + "/t.rar", bytes);
}

// Six entries go in and five members come out, because "folder\\sub" is a directory. The names
// cover nested folders, a UTF-8 name and a file without data.
TEST(RarLister, ArchivesAgreeWithBsdtar) {
  const std::vector<rarFile> files = {
      {"folder\\file.txt", "12345"},  {"file2.txt", "ab"},     {"folder\\sub", "", true},
      {"deep\\er\\pic.jpg", "jjjj"}, {"Fot\xC3\xB3.txt", "o"}, {"zero.bin", ""},
  };
  const std::string rar = writeRar(rar4(files));
  listedScan s;
  logCapture log;
  ASSERT_EQ(s.list(rarScan, rar), stOk);
  EXPECT_EQ(s.count, 5u);
  EXPECT_TRUE(log.has("RAR: scanning archive "));
  EXPECT_TRUE(log.has("RAR: scanned archive "));
  s.expectSumsAddUp();
  const auto m = s.byPath(false);
  const auto folders = s.byPath(true);
  ASSERT_TRUE(m.count("folder/file.txt") && folders.count("folder"));
  // This folder is known only from the path of file.txt, so it has no time of its own.
  EXPECT_EQ(folders.at("folder").modified, 0u);
  EXPECT_EQ(folders.count("folder/sub"), 0u);  // directory blocks add nothing
  const rwTime t = cnvFields2RwTime(2020, 5, 1, 10, 20, 0);
  EXPECT_EQ(m.at("folder/file.txt").modified, t);
  EXPECT_EQ(m.at("folder/file.txt").created, t);
  EXPECT_EQ(m.at("folder/file.txt").flags, 0x1000000Au);
  EXPECT_EQ(m.at("file2.txt").parentId, kArchiveId);
  // The type code is compared by its four bytes in memory, so the check covers their order as
  // well.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.at("deep/er/pic.jpg").typeCode), 4), "JPEG");

  // The skip stands behind the checks of the lister's own results, which therefore run without
  // bsdtar too.
  if (!testenv::haveTool("bsdtar")) GTEST_SKIP() << "bsdtar absent";
  std::string dates;
  const std::vector<listed> want = bsdtarListing(rar, &dates);
  EXPECT_EQ(sorted(namesAndSizes(s)), sorted(want));
  // One expected line per row of bsdtar: it must read the same day from each block, which confirms
  // the date field of the fixture.
  std::string sameDay;
  for (size_t i = 0; i < want.size(); ++i) sameDay += "May 1 2020\n";
  EXPECT_EQ(dates, sameDay);
}

TEST(RarLister, BlocksThatEndOrRefuseTheListing) {
  // The byte E9 followed by '.' is not valid UTF-8, so the name is taken as Windows-1252 and comes
  // out as C3 A9.
  std::string cp1252 = rar4({{"caf\xE9.txt", "c"}});
  std::string wrapping = rar4({{"a.txt", "a"}});
  {
    // A subblock whose high packed size wraps the next offset behind it.
    std::string sub;
    // Both packed size words are 0xFFFFFFFF, together 2^64 - 1, so adding them to the block's
    // offset passes 64 bits. The walk must stop there, and a.txt behind the subblock stays
    // unlisted.
    sub.push_back(0x7A);
    put16(&sub, 0x8000 | 0x0100);
    put16(&sub, 40);
    put32(&sub, 0xFFFFFFFFu);
    put32(&sub, 0);
    sub += std::string(17, '\0');
    put32(&sub, 0xFFFFFFFFu);  // high packed size
    put32(&sub, 0);
    const size_t at = kMarker.size() + archiveHeader().size();
    wrapping.insert(at, block(sub));
  }
  std::string rar5("Rar!\x1A\x07\x01\x00", 8);
  rar5 += std::string(100, '\0');
  std::string corrupt = rar4({{"a.txt", "a"}});
  // Seven zero bytes read as a block of type 0 and size 0, which ends the walk; a.txt in front of
  // them has been added by then and stays.
  corrupt.insert(kMarker.size() + archiveHeader().size() + fileBlock({"a.txt", "a"}).size(), std::string(7, '\0'));
  corrupt += fileBlock({"lost.txt", "l"});
  std::string nameOverrun = rar4({{"x", "1"}, {"long-name.txt", "2"}});
  {
    const size_t second = kMarker.size() + archiveHeader().size() + fileBlock({"x", "1"}).size();
    // Bytes 26 and 27 of a file block hold the name length, low byte first, so the name now claims
    // 0x7FFF = 32767 bytes.
    nameOverrun[second + 26] = char(0xFF);  // name size far beyond the header
    nameOverrun[second + 27] = char(0x7F);
  }
  struct row {
    const char* what;
    std::string bytes;
    statusCode st;
    std::vector<listed> members;
  };
  // Damage inside the walk still gives stOk with the members found so far, while a wrong marker,
  // RAR 5 or encrypted headers give a status of their own and no members. The row without an end
  // block loses its last 7 bytes, the whole end block, so the walk ends at the end of the file.
  const row rows[] = {
      {"Windows-1252 name", cp1252, stOk, {{"caf\xC3\xA9.txt", 1}}},
      {"high sizes", rar4({{"big.bin", "b", false, 1, true}}), stOk, {{"big.bin", (1ull << 32) + 1}}},
      {"encrypted headers", rar4({{"a", "a"}}, 0x0080), stRarEncryptedHeaders, {}},
      {"RAR 5", rar5, stRarFormat5, {}},
      {"self-extracting stub in front", rar4({{"a", "a"}}, 0, "MZ stub of a program"), stFail, {}},
      {"not a RAR", std::string(50, 'x'), stFail, {}},
      {"wrapping size", wrapping, stOk, {}},
      {"corrupt header", corrupt, stOk, {{"a.txt", 1}}},
      {"no end block", rar4({{"a.txt", "a"}}).substr(0, rar4({{"a.txt", "a"}}).size() - 7), stOk, {{"a.txt", 1}}},
      {"name beyond its header", nameOverrun, stOk, {{"x", 1}, {"long-name.txt", 1}}},
  };
  for (const row& w : rows) {
    listedScan s;
    EXPECT_EQ(s.list(rarScan, writeRar(w.bytes)), w.st) << w.what;
    EXPECT_EQ(sorted(namesAndSizes(s)), sorted(w.members)) << w.what;
    // A refused archive must report no count, since rarScan fills it in only on stOk.
    if (w.st != stOk) {
      EXPECT_EQ(s.count, 0u) << w.what;
    }
  }
}

// The real archive is refused by its marker alone, so the log must hold both the finding and the
// closing line of the failed scan.
TEST(RarLister, TheCorpusRar5Archive) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  const std::string rar = corpus + "/exiftool-images/ZIP.rar";
  if (!std::filesystem::exists(rar)) GTEST_SKIP() << "ZIP.rar absent";
  listedScan s;
  logCapture log;
  EXPECT_EQ(s.list(rarScan, rar), stRarFormat5);
  EXPECT_TRUE(log.has("found a RAR5 header marker. aborting attempt."));
  EXPECT_TRUE(log.has("RAR: couldn't scan archive "));
  EXPECT_EQ(s.count, 0u);
}

}  // namespace

/*
 * Checks the ZIP lister against two sorts of archives: ones written and listed by Python's zipfile
 * or the Info-ZIP tools, and ones assembled here byte by byte for layouts and damage that need
 * exact control. An archive goes to disk, its path and zipScanArchive go to a new listedScan, and
 * the members, folders, count and total it gathered are then compared. The tools' listings are
 * parsed into the same rows of name, size and time that membersOf gives, and both sides are
 * sorted, so the order of listing is not tested. Tests that need an outside tool skip themselves
 * when it is absent.
 */
#include "archives/zipLister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveListing_test.h"
#include "database/dbItems.h"
#include "logCapture.h"
#include "platform/process.h"
#include "testEnv.h"

using listingtest::kArchiveId;
using listingtest::listed;
using listingtest::listedScan;
using listingtest::membersOf;
using listingtest::sorted;

namespace {

// ---- archives written here, byte by byte (only what the lister reads) -----------------

void put16(std::string* s, uint32_t v) {
  // The low byte goes first, as ZIP stores its numbers, whatever the byte order of the machine:
  // 0x6C40 becomes 40 6C. Bits above the 16th are dropped.
  s->push_back(char(v & 0xFF));
  s->push_back(char((v >> 8) & 0xFF));
}
// The low half goes first, so the signature 0x02014B50 comes out as the bytes 50 4B 01 02, "PK"
// and two numbers.
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put64(std::string* s, uint64_t v) {
  put32(s, uint32_t(v));
  put32(s, uint32_t(v >> 32));
}

// One record of the central directory. The tests fill it by position (name, size, flags, extra),
// so a new field belongs at the end. A size of 0xFFFFFFFF marks the 32-bit field as full and sends
// the lister to the ZIP64 block in extra.
struct cdEntry {
  std::string name;
  uint32_t size = 0;
  uint16_t flags = 0;
  std::string extra{};
  // DOS packing: 0x5A84 is 45 years after 1980 in the top 7 bits, then month 4 and day 4; 0x6C40
  // is hour 13 in the top 5 bits, minute 34 and second 0.
  uint16_t date = 0x5A84, time = 0x6C40;  // 2025-04-04 13:34
};

// Gives a whole block of the extra field: 4 bytes of id and length, then the data. Blocks can be
// joined with +, and cutting the result short leaves a length that promises more than is there.
std::string extraBlock(uint16_t id, const std::string& data) {
  std::string s;
  put16(&s, id);
  put16(&s, uint32_t(data.size()));
  return s + data;
}

// What surrounds the directory in a built archive. The tests name the fields they change, which
// C++ accepts only in the order of declaration.
struct zipLayout {
  std::string prefix = "local headers and data are never read";
  std::string comment{};
  bool zip64 = false;
  bool locatorOnly = false;  // a ZIP64 locator naming no ZIP64 end record
  // Goes into the ZIP64 end record in place of the true number, so the count can disagree with the
  // records that follow one another in the directory.
  uint64_t entries64 = 0;    // 0: the number of entries
};

// Lays out prefix, central directory, ZIP64 end record, locator, end record and comment in that
// order. The order matters: the lister finds the locator by its distance from the end record, and
// without ZIP64 takes the directory to end where the end record begins.
std::string buildZip(const std::vector<cdEntry>& entries, const zipLayout& z = {}) {
  std::string cd;
  for (const cdEntry& e : entries) {
    put32(&cd, 0x02014B50);
    put16(&cd, 20);
    put16(&cd, 20);
    put16(&cd, e.flags);
    put16(&cd, 0);
    put16(&cd, e.time);
    put16(&cd, e.date);
    put32(&cd, 0);
    put32(&cd, e.size);
    put32(&cd, e.size);
    // The name's length sits at offset 28 of the record and the fixed part is 46 bytes long; the
    // test that damages a name length counts on both numbers.
    put16(&cd, uint32_t(e.name.size()));
    put16(&cd, uint32_t(e.extra.size()));
    put16(&cd, 0);
    put16(&cd, 0);
    put16(&cd, 0);
    put32(&cd, 0);
    put32(&cd, 0);
    cd += e.name + e.extra;
  }
  std::string out = z.prefix;
  const uint64_t cdOffset = out.size();
  out += cd;
  if (z.zip64 || z.locatorOnly) {
    // Taken before anything is appended, so the locator can name the ZIP64 record. With
    // locatorOnly no record is written and this offset is that of the locator itself, where the
    // lister finds the wrong signature.
    const uint64_t end64 = out.size();
    if (!z.locatorOnly) {
      put32(&out, 0x06064B50);
      // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 x 8 = 44.
      put64(&out, 44);
      put16(&out, 45);
      put16(&out, 45);
      put32(&out, 0);
      put32(&out, 0);
      put64(&out, z.entries64 ? z.entries64 : entries.size());
      put64(&out, z.entries64 ? z.entries64 : entries.size());
      put64(&out, cd.size());
      put64(&out, cdOffset);
    }
    put32(&out, 0x07064B50);
    put32(&out, 0);
    put64(&out, end64);
    put32(&out, 1);
  }
  put32(&out, 0x06054B50);
  put16(&out, 0);
  put16(&out, 0);
  // Full 16-bit counts, together with the full offset below, make the lister take both values from
  // the ZIP64 record, even for an archive of two entries.
  const uint32_t n = z.zip64 ? 0xFFFF : uint32_t(entries.size());
  put16(&out, n);
  put16(&out, n);
  put32(&out, uint32_t(cd.size()));
  put32(&out, z.zip64 ? 0xFFFFFFFFu : uint32_t(cdOffset));
  put16(&out, uint32_t(z.comment.size()));
  return out + z.comment;
}

std::string writeZip(const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("zip") + "/t.zip", bytes);
}

// ---- archives of the tools -------------------------------------------------------------


// Writes an archive with Python's zipfile and returns its infolist as
// listed rows (folder entries left out, as the lister makes them folders).
std::vector<listed> pythonZip(const std::string& out, const std::string& kind, int commentBytes = 0,
                              int prefixBytes = 0) {
  // Any kind but "mixed" gives 65,540 small entries, more than the 65,535 a 16-bit count can hold,
  // so zipfile has to write the ZIP64 records. The prefix is written before the ZipFile is opened
  // on the same handle, which puts it in front of the first local header.
  static const char* script = R"PY(
import sys, zipfile
out, kind, comment, prefix = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
f = open(out, 'wb')
f.write(b'S' * prefix)
z = zipfile.ZipFile(f, 'w')
def w(name, data, comp=zipfile.ZIP_DEFLATED, dt=(2021, 3, 4, 5, 6, 8)):
    i = zipfile.ZipInfo(name, dt)
    i.compress_type = comp
    z.writestr(i, data)
if kind == 'mixed':
    w('a/', b'', zipfile.ZIP_STORED)
    w('a/b.txt', b'x' * 100, zipfile.ZIP_STORED)
    w('c.txt', b'hello' * 1000)
    w('x/y/z.txt', b'z' * 7, dt=(2020, 1, 2, 3, 4, 0))
    w('Fot\u00f3.txt', b'1')
    w('__MACOSX/._photo.jpg', b'mac')
    w('docs/__MACOSX/keep.txt', b'k')
    w('with space/-dash.jpg', b'j' * 33)
else:
    for i in range(65540):
        w('d%d/f%d.txt' % (i // 1000, i), b'q' * (i % 7), zipfile.ZIP_STORED)
z.comment = b'c' * comment
z.close()
f.close()
for i in zipfile.ZipFile(out).infolist():
    if not i.filename.endswith('/'):
        print('%s\t%d\t%04d%02d%02d.%02d%02d%02d' % ((i.filename, i.file_size) + i.date_time))
)PY";
  std::string text;
  EXPECT_EQ(testenv::run({"python3", "-c", script, out, kind, std::to_string(commentBytes), std::to_string(prefixBytes)},
                         &text),
            0)
      << text;
  std::vector<listed> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The size lies between the first and the last tab. Lines with fewer than two tabs, such as a
    // message of Python, are passed over.
    const size_t a = line.find('\t'), b = line.rfind('\t');
    if (a == std::string::npos || a == b) continue;
    rows.push_back({line.substr(0, a), std::stoull(line.substr(a + 1, b - a - 1)),
                    listingtest::timeOfStamp(line.substr(b + 1))});
  }
  return rows;
}

// The members of a zip file as "zipinfo -T -l" lists them (files only).
std::vector<listed> zipinfoListing(const std::string& zip) {
  pf::runResult res = pf::run({.program = pf::findProgram("zipinfo"),
                               .args = {"-T", "-l", "--", zip},
                               .timeoutMs = 30000,
                               .envAdd = {"LC_ALL=C.UTF-8"}});
  EXPECT_TRUE(res.ok()) << res.out;
  std::vector<listed> rows;
  std::istringstream in(res.out);
  for (std::string line; std::getline(in, line);) {
    // Entry lines begin with the permissions as ls shows them: '-' for a file, 'd' for a folder.
    // The test also drops the heading and the totals.
    if (line.empty() || line[0] != '-') continue;
    std::istringstream f(line);
    std::string perms, ver, os, size, kind, csize, method, stamp;
    f >> perms >> ver >> os >> size >> kind >> csize >> method >> stamp;
    std::string name;
    // The name is the rest of the line, since >> would stop at the blank in "photos/a b.txt". The
    // blanks that separate it from the time are then removed.
    std::getline(f, name);
    name.erase(0, name.find_first_not_of(' '));
    rows.push_back({name, std::stoull(size), listingtest::timeOfStamp(stamp)});
  }
  return rows;
}



bool havePython() { return testenv::haveTool("python3"); }

TEST(ZipLister, PythonArchivesAgreeWithTheirInfolist) {
  if (!havePython()) GTEST_SKIP() << "python3 absent";
  struct row {
    int comment, prefix;
  };
  for (const row w : {row{0, 0}, row{100, 0}, row{600, 0}, row{0, 5000}, row{100, 777}}) {
    SCOPED_TRACE(testing::Message() << "comment " << w.comment << " prefix " << w.prefix);
    const std::string zip = testenv::freshDir("py") + "/m.zip";
    std::vector<listed> want = pythonZip(zip, "mixed", w.comment, w.prefix);
    // The script writes eight entries and leaves "a/" out of its output. The check also stops the
    // test if Python failed, as pythonZip reports that without ending the caller.
    ASSERT_EQ(want.size(), 7u);
    listedScan s;
    ASSERT_EQ(s.list(zipScanArchive, zip), stOk);
    EXPECT_EQ(sorted(membersOf(s)), sorted(want));
    s.expectSumsAddUp();
    const itemInfo* archive = s.item(kArchiveId);
    EXPECT_EQ(bool(archive->flags & itemFlagComment), w.comment > 0);
    EXPECT_EQ(s.text(kArchiveId, ieComment), w.comment ? std::string(size_t(w.comment), 'c') : "<none>");
    // The folder entry's time is its own; x gets none, x/y that of z.txt.
    const auto folders = s.byPath(true);
    // Only "a" has an entry of its own; the other six must be made from the paths of members.
    ASSERT_EQ(folders.size(), 7u);  // a, x, x/y, docs, docs/__MACOSX, with space, __MACOSX
  }
}

// Either setting alone must drop the member under the leading "__MACOSX/", while the same folder
// name deeper in a path stays.
TEST(ZipLister, FoldersAndTheMacFolderSettings) {
  if (!havePython()) GTEST_SKIP() << "python3 absent";
  const std::string zip = testenv::freshDir("py") + "/m.zip";
  pythonZip(zip, "mixed");
  struct row {
    bool invisible, bundles, listed;
  };
  for (const row w : {row{false, false, true}, row{true, false, false}, row{false, true, false}}) {
    listedScan s;
    logCapture log;
    s.invisibleIgnored = w.invisible;
    s.packages = w.bundles;
    ASSERT_EQ(s.list(zipScanArchive, zip), stOk);
    const auto members = s.byPath(false);
    EXPECT_EQ(members.count("__MACOSX/._photo.jpg"), size_t(w.listed));
    EXPECT_EQ(members.count("docs/__MACOSX/keep.txt"), 1u);  // only at the start
    EXPECT_EQ(log.has("ZIP: 1 items ignored/skipped - hidden/macBundle"), !w.listed);
    EXPECT_TRUE(log.has("ZIP: archive processed - items/ms"));
    const auto folders = s.byPath(true);
    // Guards the at() calls below, which would throw for a missing folder.
    ASSERT_TRUE(folders.count("a") && folders.count("x") && folders.count("x/y"));
    EXPECT_EQ(folders.at("a").modified, listingtest::timeOfStamp("20210304.050608"));
    EXPECT_EQ(folders.at("x/y").modified, listingtest::timeOfStamp("20200102.030400"));
    EXPECT_EQ(folders.at("x").modified, 0u);
    EXPECT_EQ(folders.at("x").typeCode, 1u);
    // The 7 bytes of x/y/z.txt must count in x as well, two levels up.
    EXPECT_EQ(folders.at("x").size, 7u);
    EXPECT_EQ(folders.at("x/y").typeCode, 1u);
    EXPECT_EQ(folders.at("a").typeCode, 1u);
    EXPECT_EQ(folders.at("a").size, 100u);
    EXPECT_EQ(members.at("c.txt").parentId, kArchiveId);
    EXPECT_EQ(members.at("c.txt").flags, 0x10000004u);
    // The folder's flags are the file's with the top bit 0x80000000 added.
    EXPECT_EQ(folders.at("a").flags, 0x90000004u);
    s.expectSumsAddUp();
  }
}

TEST(ZipLister, InfoZipArchivesAgreeWithZipinfo) {
  if (!testenv::haveTool("zip") || !testenv::haveTool("zipinfo")) GTEST_SKIP() << "zip or zipinfo absent";
  namespace fs = std::filesystem;
  const std::string dir = testenv::freshDir("iz");
  const std::string src = dir + "/src";
  fs::create_directories(src + "/photos/2024");
  fs::create_directories(src + "/empty");
  testenv::writeFile(src + "/photos/2024/Fot\xC3\xB3.jpg", std::string(2048, 'p'));
  testenv::writeFile(src + "/photos/a b.txt", "text");
  testenv::writeFile(src + "/readme.md", std::string(70000, 'r'));  // deflated
  testenv::writeFile(src + "/stored.bin", "0123456789");
  // With -D zip writes no folder entries. "empty" then leaves no trace in the archive, while
  // "photos/2024" must still arise from the path of its file.
  for (const bool withFolders : {true, false}) {
    const std::string zip = dir + (withFolders ? "/f.zip" : "/nof.zip");
    std::vector<std::string> argv = {"zip", "-q", "-r", "-X"};
    if (!withFolders) argv.push_back("-D");
    argv.insert(argv.end(), {zip, "."});
    pf::runResult res = pf::run({.program = pf::findProgram("zip"),
                                 .args = std::vector<std::string>(argv.begin() + 1, argv.end()),
                                 .timeoutMs = 30000,
                                 .workDir = src,
                                 .envAdd = {"LC_ALL=C.UTF-8"}});
    ASSERT_TRUE(res.ok()) << res.out;
    listedScan s;
    ASSERT_EQ(s.list(zipScanArchive, zip), stOk);
    const std::vector<listed> want = zipinfoListing(zip);
    ASSERT_EQ(want.size(), 4u);
    EXPECT_EQ(sorted(membersOf(s)), sorted(want));
    EXPECT_EQ(s.byPath(true).count("empty"), size_t(withFolders));
    EXPECT_EQ(s.byPath(true).count("photos/2024"), 1u);
    s.expectSumsAddUp();
    // The JPEG's kind from its extension.
    const itemInfo jpeg = s.byPath(false).at("photos/2024/Fot\xC3\xB3.jpg");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&jpeg.typeCode), 4), "JPEG");
  }
}

// The entries hold at most 6 bytes each, so the count alone calls for ZIP64. The comment of 13
// bytes moves the end record, and the locator with it, away from the end of the file.
TEST(ZipLister, Zip64ArchivesOfPython) {
  if (!havePython()) GTEST_SKIP() << "python3 absent";
  for (const int comment : {0, 13}) {
    const std::string zip = testenv::freshDir("z64") + "/big.zip";
    const std::vector<listed> want = pythonZip(zip, "zip64", comment);
    ASSERT_EQ(want.size(), 65540u);
    listedScan s;
    logCapture log;
    ASSERT_EQ(s.list(zipScanArchive, zip), stOk) << comment;
    EXPECT_TRUE(log.has("ZIP64 information found"));
    EXPECT_EQ(s.count, 65540u);
    EXPECT_EQ(sorted(membersOf(s)), sorted(want));
    s.expectSumsAddUp();
  }
}

TEST(ZipLister, NamesAreUtf8ByFlagBit11) {
  struct row {
    uint16_t flags;
    const char* bytes;
    const char* name;
  };
  const row rows[] = {
      {0x0800, "Fot\xC3\xB3.txt", "Fot\xC3\xB3.txt"},
      {0x0008, "Fot\xF3.txt", "Fot\xC3\xB3.txt"},  // bit 3 is the data descriptor: Windows-1252
      {0x0000, "\x80uro.txt", "\xE2\x82\xACuro.txt"},
      {0x0800, "cut", "cut"},  // the name below ends at its NUL
  };
  std::vector<cdEntry> entries;
  for (const row& w : rows) entries.push_back({w.bytes, 3, w.flags});
  // The length is given because a string made from a plain literal would stop at the NUL: 3 + 1 +
  // 8 = 12 bytes.
  entries[3].name = std::string("cut\0here.txt", 12);
  listedScan s;
  ASSERT_EQ(s.list(zipScanArchive, writeZip(buildZip(entries))), stOk);
  const auto members = s.byPath(false);
  EXPECT_EQ(members.size(), 3u);  // the first two are the same name
  for (const row& w : rows) EXPECT_EQ(members.count(w.name), 1u) << w.name;
}

TEST(ZipLister, SizesFromTheZip64BlockAndTypesFromTheMacBlock) {
  std::string z64;
  put64(&z64, 5000000000ull);
  std::string mac = "sigsTEXTttxt";
  // In "d/mac.doc" the walk must step over a foreign block of 4 + 11 = 15 bytes to reach the Mac
  // block at an odd offset. In "d/cut.bin" 9 bytes remain: a header promising 8 bytes of data and
  // only 5 of them, so the walk ends without a size.
  std::vector<cdEntry> entries = {
      {"big.bin", 0xFFFFFFFFu, 0, extraBlock(0x0001, z64)},
      {"nob.bin", 0xFFFFFFFFu},                                              // no block: 0
      {"d/mac.doc", 12, 0, extraBlock(0x7875, "xxxxxxxxxxx") + extraBlock(0x2705, mac)},
      {"d/cut.bin", 0xFFFFFFFFu, 0, extraBlock(0x0001, z64).substr(0, 9)},  // block past its field
  };
  listedScan s;
  ASSERT_EQ(s.list(zipScanArchive, writeZip(buildZip(entries))), stOk);
  const auto m = s.byPath(false);
  EXPECT_EQ(m.at("big.bin").size, 5000000000ull);
  EXPECT_EQ(m.at("nob.bin").size, 0u);
  EXPECT_EQ(m.at("d/cut.bin").size, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.at("d/mac.doc").typeCode), 4), "TEXT");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.at("d/mac.doc").creator), 4), "ttxt");
  EXPECT_EQ(s.byPath(true).at("d").size, 12u);
  // 5,000,000,000 + 12: the two entries without a usable block add nothing, rather than the
  // 0xFFFFFFFF of their headers.
  EXPECT_EQ(s.total, 5000000012ull);
  s.expectSumsAddUp();
}

// Separates files that are simply no archive or list nothing (stOk) from directories without a
// usable member (stInvalid) and failed reads (stFail). Count and total must be 0 in all of these;
// a few rows that do list members mark the borders.
TEST(ZipLister, EndRecordsAndDirectoriesThatListNothing) {
  const std::vector<cdEntry> one = {{"a.txt", 5}};
  struct row {
    const char* what;
    std::string bytes;
    statusCode st;
    uint32_t count;
  };
  std::string fakeInComment = buildZip(one);
  {
    // A comment that holds an end record of its own: the one reaching the end wins.
    zipLayout z;
    // A bare end record of 22 bytes with an empty comment. With "tail" behind it, it ends 4 bytes
    // before the end of the file, so the search from the end meets it first; the outer record,
    // whose 26 comment bytes reach the end exactly, must still win and list its one member.
    std::string inner = buildZip({}, {.prefix = ""});
    z.comment = inner + "tail";
    fakeInComment = buildZip(one, z);
  }
  std::string cut = buildZip({{"a.txt", 5}, {"b.txt", 6}});
  // The first record takes 46 + 5 = 51 bytes, so this is the low byte of the second one's name
  // length, which becomes 65,535. The first member is sound, yet the count must stay 0 after the
  // failure.
  cut[zipLayout{}.prefix.size() + 51 + 28] = char(0xFF);  // the second name runs past the file
  cut[zipLayout{}.prefix.size() + 51 + 29] = char(0xFF);
  // The two rows of folders differ only in ZIP64: there the walk ends because the count of 2 is
  // reached, and the result is stOk instead of stInvalid. The 65,535-byte comment puts the end
  // record at the farthest point the search covers. An empty prefix lets replace(0, 4) hit the
  // first directory signature.
  const row rows[] = {
      {"not a zip", std::string(4000, 'n'), stOk, 0},
      {"tiny", "PK", stOk, 0},
      {"empty archive", buildZip({}), stOk, 0},
      {"locator without its record", buildZip(one, {.locatorOnly = true}), stOk, 0},
      {"only folders", buildZip({{"a/"}, {"a/b/"}}), stInvalid, 0},
      {"only folders, ZIP64 count reached", buildZip({{"a/"}, {"a/b/"}}, {.zip64 = true}), stOk, 0},
      {"all skipped", buildZip({{"__MACOSX/x"}, {""}}), stInvalid, 0},
      {"no central header first", buildZip(one, {.prefix = ""}).replace(0, 4, "XXXX"), stInvalid, 0},
      {"comment of 65535 bytes", buildZip(one, {.comment = std::string(65535, 'k')}), stOk, 1},
      {"comment with an end record", fakeInComment, stOk, 1},
      {"ZIP64 count below the records", buildZip({{"a"}, {"b"}, {"c"}}, {.zip64 = true, .entries64 = 2}), stOk, 2},
      {"name past the file", cut, stFail, 0},
  };
  for (const row& w : rows) {
    listedScan s;
    // Needed by the "all skipped" row, whose "__MACOSX/x" would otherwise be listed; no other row
    // has such a name.
    s.invisibleIgnored = true;
    EXPECT_EQ(s.list(zipScanArchive, writeZip(w.bytes)), w.st) << w.what;
    EXPECT_EQ(s.count, w.count) << w.what;
    if (!w.count) {
      EXPECT_EQ(s.total, 0u) << w.what;
    }
  }
}

}  // namespace

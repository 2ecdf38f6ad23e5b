/*
 * Checks the CAB lister against real cabinets that the gcab tool makes in fresh folders. One test
 * compares the members recorded by a listedScan with gcab's own verbose listing. The other changes
 * single bytes of a small cabinet, or cuts it short, and checks the status, member count and log
 * line that follow. Both are skipped when gcab is absent.
 */
#include "archives/cabLister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveListing_test.h"
#include "logCapture.h"
#include "platform/process.h"
#include "testEnv.h"

using listingtest::kArchiveId;
using listingtest::listed;
using listingtest::listedScan;
using listingtest::sorted;

namespace {



// Returns the members in the order the lister added them, which is record order, and checks on the
// way what holds for each CAB member: it lies directly below the archive item, has the member flag
// with format code 7, and carries one time as both created and modified. A folder item would fail
// the flags check.
std::vector<listed> cabMembersOf(listedScan& s) {
  std::vector<listed> rows;
  for (uint64_t i = 0; i < s.itemRows(); ++i) {
    const itemInfo& it = s.items()[i];
    if (it.itemId == kArchiveId) continue;
    EXPECT_EQ(it.parentId, kArchiveId);
    EXPECT_EQ(it.flags, 0x10000007u);
    EXPECT_EQ(it.created, it.modified);
    rows.push_back({s.text(it.itemId, 1), it.size, it.modified});
  }
  return rows;
}

// The time zone and locale are fixed so that the dates and names the tool stores and prints don't
// depend on the machine running the test.
const pf::runRequest tool(const std::string& program, std::vector<std::string> args, const std::string& dir = {}) {
  return {.program = pf::findProgram(program), .args = std::move(args), .timeoutMs = 60000, .workDir = dir,
          .envAdd = {"TZ=UTC", "LC_ALL=C.UTF-8"}};
}

// A cabinet of gcab made of the files (relative path, size).
std::string gcabArchive(const std::vector<std::pair<std::string, size_t>>& files) {
  namespace fs = std::filesystem;
  const std::string dir = testenv::freshDir("cab");
  std::vector<std::string> args = {"-c", dir + "/t.cab"};
  for (const auto& [name, size] : files) {
    fs::create_directories(fs::path(dir + "/src/" + name).parent_path());
    testenv::writeFile(dir + "/src/" + name, std::string(size, 'c'));
    args.push_back(name);
  }
  // Run inside src, so the relative names given as arguments are found there.
  pf::runResult r = pf::run(tool("gcab", args, dir + "/src"));
  EXPECT_TRUE(r.ok()) << r.out;
  return dir + "/t.cab";
}

// "gcab -l -v": name, size, date, time, attributes per line.
std::vector<listed> gcabListing(const std::string& cab) {
  pf::runResult r = pf::run(tool("gcab", {"-l", "-v", cab}));
  EXPECT_TRUE(r.ok()) << r.out;
  std::vector<listed> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream w(line);
    for (std::string x; w >> x;) f.push_back(x);
    // Five fields are the least a file's line can have: a name of one word, size, date, time and
    // attributes. Shorter lines are passed over.
    if (f.size() < 5) continue;
    const std::string& date = f[f.size() - 3];
    const std::string& time = f[f.size() - 2];
    std::string name;
    // A name may hold spaces, so the fields are counted from the end and all but the last four are
    // joined again. "my file.txt 5 2024-01-02 10:20:30 0x20" has six fields, of which the first
    // two form the name.
    for (size_t i = 0; i + 4 < f.size(); ++i) name += (i ? " " : "") + f[i];
    // Cuts the separators out by position: 2024-01-02 and 10:20:30 become 20240102.102030, the
    // form timeOfStamp reads.
    const std::string stamp = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "." + time.substr(0, 2) +
                              time.substr(3, 2) + time.substr(6, 2);
    rows.push_back({name, std::stoull(f[f.size() - 4]), listingtest::timeOfStamp(stamp)});
  }
  return rows;
}

bool haveGcab() { return testenv::haveTool("gcab"); }

TEST(CabLister, GcabCabinetsAgreeWithItsListing) {
  if (!haveGcab()) GTEST_SKIP() << "gcab absent";
  std::vector<std::vector<std::pair<std::string, size_t>>> sets = {
      {{"one.txt", 1}},
      {{"a.jpg", 100}, {"b.txt", 0}, {"c.bin", 70000}},
      {{"dir/file.txt", 12}},
      {{"sub/Fot\xC3\xB3.txt", 5}},
  };
  std::vector<std::pair<std::string, size_t>> many;
  // Sizes run from 0 to 12 over and over, so empty files occur throughout the long listing.
  for (int i = 0; i < 2000; ++i) many.push_back({"f" + std::to_string(i) + ".dat", size_t(i % 13)});
  sets.push_back(many);
  for (const auto& files : sets) {
    SCOPED_TRACE(files.front().first + " and " + std::to_string(files.size() - 1) + " more");
    const std::string cab = gcabArchive(files);
    const std::vector<listed> want = gcabListing(cab);
    // Guards the comparison below: if gcab's output were parsed wrongly, the test stops here
    // instead of blaming the lister.
    ASSERT_EQ(want.size(), files.size());
    listedScan s;
    s.total = 0;
    ASSERT_EQ(s.list(cabListArchive, cab), stOk);
    // Both sides are sorted by name, so record order doesn't matter here, but size and time must
    // agree as well.
    EXPECT_EQ(sorted(cabMembersOf(s)), sorted(want));
    EXPECT_EQ(s.byPath(true).size(), 0u);  // no folder items, "dir\file.txt" is one member
    s.expectSumsAddUp();
  }
  // The total grows from what the caller passes.
  listedScan s;
  s.total = 1000;
  ASSERT_EQ(s.list(cabListArchive, gcabArchive({{"x", 5}})), stOk);
  EXPECT_EQ(s.total, 1005u);
}

TEST(CabLister, PatchedCabinets) {
  if (!haveGcab()) GTEST_SKIP() << "gcab absent";
  const std::string original = testenv::readFile(gcabArchive({{"a.txt", 3}, {"b.jpg", 4}, {"c.txt", 5}}));
  // The low two bytes, little-endian, of the offset of the first file record; enough for a cabinet
  // this small. The patches below are placed relative to it.
  const uint32_t firstRecord = uint8_t(original[16]) | uint32_t(uint8_t(original[17])) << 8;
  struct row {
    const char* what;
    std::string bytes;
    statusCode st;
    uint32_t count;
    const char* line;
  };
  std::string v14 = original;
  // Byte 24 is the minor version; the major version in byte 25 stays as it was.
  v14[24] = 4;
  std::string reserve = original;
  reserve[30] = char(reserve[30] | 4);
  reserve[36] = char(0x70), reserve[37] = char(0xEA);  // 60,016 reserved bytes claimed
  std::string date0 = original;
  // Bytes 10 and 11 of a record are its DOS date. Zero means month 0 and day 0, which no calendar
  // has.
  date0[firstRecord + 10] = 0, date0[firstRecord + 11] = 0;
  std::string latin = original;
  latin[firstRecord + 14] = 0;                  // no UTF-8 flag
  // The name starts right after the 16 record bytes, so this replaces the "a" of "a.txt" and keeps
  // the length, leaving the later records in place.
  latin[firstRecord + 16] = char(0xE9);         // "\xE9.txt" in Windows-1252
  // The cut keeps the first record whole, 16 bytes and the 6 of "a.txt" with its NUL, and 10 of
  // the 16 bytes of the second, hence a count of 1 with a failure. The text that is no cabinet is
  // longer than 36 bytes, so the header read succeeds and the signature is what gets refused.
  const row rows[] = {
      {"version 1.4", v14, stOk, 3, "WARNING; cabinet format version > 1.3"},
      {"reserve flag", reserve, stOk, 3, "WARNING; header reserved space > 60000"},
      {"date 0", date0, stOk, 3, nullptr},
      {"cut inside the records", original.substr(0, firstRecord + 16 + 6 + 10), stFail, 1,
       "Error in readCache - perhaps corrupt cab-file"},
      {"not a cabinet", "PK\x03\x04 and more bytes than a header holds, surely enough", stInvalid, 0,
       "CAB: invalid signature found in header"},
      {"Windows-1252 name", latin, stOk, 3, nullptr},
  };
  for (const row& w : rows) {
    listedScan s;
    logCapture log;
    const std::string file = testenv::writeFile(testenv::freshDir("cab") + "/p.cab", w.bytes);
    EXPECT_EQ(s.list(cabListArchive, file), w.st) << w.what;
    EXPECT_EQ(s.count, w.count) << w.what;
    // A null line means that no log line is checked for the row, not that none may be written.
    if (w.line) {
      EXPECT_TRUE(log.has(w.line)) << w.what;
    }
  }
  listedScan s;
  ASSERT_EQ(s.list(cabListArchive, testenv::writeFile(testenv::freshDir("cab") + "/d.cab", date0)), stOk);
  const auto members = cabMembersOf(s);
  ASSERT_EQ(members.size(), 3u);
  // Relies on record order: the patched record is the first one, so it is members[0].
  EXPECT_EQ(members[0].modified, 0u);  // an impossible date gives 0; the rest is listed
  EXPECT_NE(members[1].modified, 0u);
  listedScan l;
  ASSERT_EQ(l.list(cabListArchive, testenv::writeFile(testenv::freshDir("cab") + "/l.cab", latin)), stOk);
  // The sink numbers members from the archive's id upwards, so the first one is kArchiveId + 1;
  // entry type 1 is its name.
  EXPECT_EQ(l.text(kArchiveId + 1, 1), "\xC3\xA9.txt");
}

}  // namespace

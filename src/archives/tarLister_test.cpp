/*
 * Checks the TAR lister in two ways: against archives made by Python's tarfile and by GNU tar,
 * whose own listings give the expected rows, and against header blocks put together byte by byte
 * here. Each expected file is a row of path, size and time in minutes since 1960; both sides are
 * sorted before they are compared, so the order of members is not tested. The comparisons with
 * tools are skipped where the tool is absent, while the handwritten cases need none. A last test
 * calls tarNumber directly.
 */
#include "archives/tarLister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveListing_test.h"
#include "platform/process.h"
#include "testEnv.h"

using listingtest::kArchiveId;
using listingtest::listed;
using listingtest::listedScan;
using listingtest::membersOf;
using listingtest::sorted;

namespace {


// Repeats the lister's conversion without its upper limit and without its special case for 0, so
// it suits ordinary times: 1,600,000,000 gives 31,926,986.
rwTime minutesOf(uint64_t unixSeconds) { return rwTime((unixSeconds + 315619200) / 60); }



// 276 bytes in levels of 120, 100 and 54. No slash splits it into a prefix of at most 155 and a
// name of at most 100 bytes, so a ustar header cannot hold it, and the archives need a long-name
// entry or a pax header.
const std::string longPath = std::string(120, 'd') + "/" + std::string(100, 'e') + "/" + std::string(50, 'f') + ".txt";

// An archive of Python's tarfile in the format, with its regular files as
// tarfile lists them (name, size, mtime).
std::vector<listed> pythonTar(const std::string& out, const std::string& format) {
  // The script writes the archive and then reads it back, so the rows are tarfile's view of the
  // finished file. Links, the FIFO and the bare directory are written but not printed, as the
  // lister must pass them over. The global pax header is written for "pax" alone, the long and the
  // non-ASCII name for all but "ustar".
  static const char* script = R"PY(
import io, sys, tarfile
out, fmt, longpath = sys.argv[1], sys.argv[2], sys.argv[3]
formats = {'ustar': tarfile.USTAR_FORMAT, 'gnu': tarfile.GNU_FORMAT, 'pax': tarfile.PAX_FORMAT}
extra = {'pax_headers': {'comment': 'global'}} if fmt == 'pax' else {}
with tarfile.open(out, 'w', format=formats[fmt], encoding='utf-8', **extra) as t:
    def add(name, data=b'', kind=tarfile.REGTYPE, link='', mtime=1600000000):
        i = tarfile.TarInfo(name)
        i.type, i.size, i.mtime, i.linkname = kind, len(data) if kind == tarfile.REGTYPE else 0, mtime, link
        t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
    add('dir/a.txt', b'a' * 700)
    add('dir/b.txt', b'b' * 3, mtime=1500000000)
    add('only', kind=tarfile.DIRTYPE)
    add('dir/link', kind=tarfile.SYMTYPE, link='a.txt')
    add('dir/hard', kind=tarfile.LNKTYPE, link='dir/a.txt')
    add('fifo', kind=tarfile.FIFOTYPE)
    add('zero.bin', b'')
    add('.DS_Store', b'ds' * 10)
    if fmt != 'ustar':
        add(longpath, b'L' * 1000)
        add('Fot\u00f3.txt', b'f' * 5)
for i in tarfile.open(out).getmembers():
    if i.isreg():
        print('%s\t%d\t%d' % (i.name, i.size, i.mtime))
)PY";
  std::string text;
  EXPECT_EQ(testenv::run({"python3", "-c", script, out, format, longPath}, &text), 0) << text;
  std::vector<listed> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The first and the last tab bound the size; a line without two tabs is no row.
    const size_t a = line.find('\t'), b = line.rfind('\t');
    if (a == std::string::npos || a == b) continue;
    rows.push_back({line.substr(0, a), std::stoull(line.substr(a + 1, b - a - 1)),
                    minutesOf(std::stoull(line.substr(b + 1)))});
  }
  return rows;
}

// Regular files of "tar -tv --full-time" (in UTC).
std::vector<listed> gnuListing(const std::string& tar) {
  // The time zone is fixed because the dates are read as text and compared with UTC minutes, and
  // the UTF-8 locale keeps non-ASCII names readable in the listing.
  pf::runResult res = pf::run({.program = pf::findProgram("tar"),
                               .args = {"-tv", "--full-time", "-f", tar},
                               .timeoutMs = 30000,
                               .envAdd = {"TZ=UTC", "LC_ALL=C.UTF-8"}});
  EXPECT_TRUE(res.ok()) << res.out;
  std::vector<listed> rows;
  std::istringstream in(res.out);
  for (std::string line; std::getline(in, line);) {
    // The first character of the mode string is the entry's type, and '-' is a regular file.
    if (line.empty() || line[0] != '-') continue;
    std::istringstream f(line);
    std::string perms, owner, size, date, time, name;
    f >> perms >> owner >> size >> date >> time;
    std::getline(f, name);
    name.erase(0, name.find_first_not_of(' '));  // tar widens its columns as it goes
    if (name.find(" link to ") != std::string::npos) continue;
    // "2020-09-13 12:26:40" becomes "20200913.122640"; a fraction of the seconds is cut off.
    const std::string stamp = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "." + time.substr(0, 2) +
                              time.substr(3, 2) + time.substr(6, 2);
    rows.push_back({name, std::stoull(size), listingtest::timeOfStamp(stamp)});
  }
  return rows;
}

TEST(TarLister, PythonArchivesAgreeWithTarfile) {
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "python3 absent";
  for (const char* format : {"ustar", "gnu", "pax"}) {
    SCOPED_TRACE(format);
    const std::string tar = testenv::freshDir("py") + "/t.tar";
    std::vector<listed> want = pythonTar(tar, format);
    // Guards against an empty comparison: ustar gives four regular files, the two in "dir",
    // zero.bin and .DS_Store.
    ASSERT_GE(want.size(), 4u);
    listedScan s;
    ASSERT_EQ(s.list(tarReadArchive, tar), stOk);
    EXPECT_EQ(sorted(membersOf(s)), sorted(want));
    s.expectSumsAddUp();
    const auto folders = s.byPath(true);
    ASSERT_TRUE(folders.count("dir"));
    // A tar folder arises from the paths of its files, and the lister passes 0 as its time.
    EXPECT_EQ(folders.at("dir").modified, 0u);
    EXPECT_EQ(folders.at("dir").typeCode, 2u);
    EXPECT_EQ(folders.count("only"), 0u);  // a directory entry alone adds nothing
    EXPECT_EQ(s.byPath(false).at("dir/a.txt").flags, 0x10000008u);
    EXPECT_EQ(s.byPath(false).at("dir/a.txt").typeCode, 0u);

    // Invisible names are passed over and not counted.
    listedScan hidden;
    hidden.invisibleIgnored = true;
    ASSERT_EQ(hidden.list(tarReadArchive, tar), stOk);
    // .DS_Store is the one name with a leading dot. It holds "ds" ten times, so the count falls by
    // 1 and the total by 20 bytes.
    EXPECT_EQ(hidden.count, want.size() - 1);
    EXPECT_EQ(hidden.total, s.total - 20);
    EXPECT_EQ(hidden.byPath(false).count(".DS_Store"), 0u);
  }
}

TEST(TarLister, GnuTarArchivesAgreeWithItsListing) {
  if (!testenv::haveTool("tar")) GTEST_SKIP() << "tar absent";
  namespace fs = std::filesystem;
  const std::string dir = testenv::freshDir("gt");
  const std::string src = dir + "/src";
  // The tree holds what the listing must treat differently: an empty folder and a symbolic link
  // that add nothing, a file without data, a name with a blank and a non-ASCII letter, and the
  // path too long for ustar.
  fs::create_directories(src + "/photos/empty");
  fs::create_directories(src + "/" + longPath.substr(0, longPath.rfind('/')));
  testenv::writeFile(src + "/" + longPath, std::string(3000, 'l'));
  testenv::writeFile(src + "/photos/Fot\xC3\xB3 1.jpg", std::string(1234, 'p'));
  testenv::writeFile(src + "/zero", "");
  fs::create_symlink("zero", src + "/link");
  for (const char* format : {"ustar", "gnu", "posix"}) {
    SCOPED_TRACE(format);
    const std::string tar = dir + "/" + format + ".tar";
    std::vector<std::string> args = {"-c", "-H", format, "-f", tar, "photos", "zero", "link"};
    if (std::string(format) != "ustar") args.push_back(longPath.substr(0, longPath.find('/')));  // ustar: too long
    // Run from within the source folder, so that the stored names are relative and equal the paths
    // the lister reports.
    pf::runResult res = pf::run(
        {.program = pf::findProgram("tar"), .args = args, .timeoutMs = 30000, .workDir = src, .envAdd = {"LC_ALL=C.UTF-8"}});
    ASSERT_TRUE(res.ok()) << res.out;
    listedScan s;
    ASSERT_EQ(s.list(tarReadArchive, tar), stOk);
    const std::vector<listed> want = gnuListing(tar);
    // Two files for ustar, the photo and "zero"; the other formats add the long path.
    ASSERT_GE(want.size(), 2u);
    EXPECT_EQ(sorted(membersOf(s)), sorted(want));
    s.expectSumsAddUp();
  }
}

// One header block: name, size field, type flag, magic.
std::string header(const std::string& name, const std::string& sizeField, char type, bool posix = true) {
  // Starts as 512 NULs, so fields not set here are empty. The checksum is among them, which does
  // no harm because the lister does not read it.
  std::string h(512, '\0');
  // A name of 100 bytes fills the field without a closing NUL, the case fieldText must handle.
  h.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
  h.replace(100, 7, "0000644");
  h.replace(124, sizeField.size(), sizeField);
  h.replace(136, 11, "14000000000");  // 1,610,612,736 s
  h[156] = type;
  // The literal is in two pieces because "\000" would be read as a single octal escape. The
  // explicit length 8 keeps the NUL and the version digits behind it.
  if (posix) h.replace(257, 8, std::string("ustar\0" "00", 8));
  return h;
}
std::string octal(uint64_t v) {
  char b[16];
  // Eleven digits reach just below 8 GiB; 3 GiB is "30000000000". Larger sizes need base256().
  std::snprintf(b, sizeof b, "%011llo", static_cast<unsigned long long>(v));
  return b;
}
std::string base256(uint64_t v) {
  std::string f(12, '\0');
  f[0] = char(0x80);
  // The number fills the last eight bytes, lowest byte last, and bytes 1 to 3 stay 0. 5 GiB sets
  // byte 7 to 1 and byte 8 to 0x40.
  for (int i = 11; i >= 4; --i, v >>= 8) f[size_t(i)] = char(v & 0xFF);
  return f;
}
std::string data(size_t n, char c = 'x') {
  std::string d(n, c);
  // Data fills whole blocks, as the lister's skip expects: 600 bytes take 1024, and 0 bytes take
  // none.
  d.resize((n + 511) / 512 * 512, '\0');
  return d;
}
std::string pax(const std::vector<std::string>& records) {
  std::string body;
  for (const std::string& r : records) {
    const size_t n = r.size() + 2;  // blank and LF
    size_t len = n + std::to_string(n).size();
    // The length counts its own digits, and adding them may bring one more: "size=12" has n = 9, 9
    // + 1 = 10 has two digits, so the record is "11 size=12\n".
    if (std::to_string(len).size() != std::to_string(n).size()) ++len;
    body += std::to_string(len) + " " + r + "\n";
  }
  // The outer remainder keeps a body that already fills its blocks from getting an extra empty
  // one.
  return header("././@PaxHeader", octal(body.size()), 'x') + data(0) + body + std::string((512 - body.size() % 512) % 512, '\0');
}
// Two empty blocks, the usual end of a tar file. They also keep the last header from ending at the
// end of the file, where the lister would not read it.
const std::string kEnd(1024, '\0');

TEST(TarLister, HeadersWrittenHere) {
  const std::string name100(100, 'n');
  struct row {
    const char* what;
    std::string bytes;
    std::vector<listed> members;
    statusCode st = stOk;
  };
  const rwTime t = minutesOf(1610612736);
  // Rows without a status expect stOk, so broken headers too must end the walk without an error.
  // The 5 GiB and 3 GiB members have no data in the file: they are listed before the walk finds
  // that it cannot go on. The row "data past the end" proves the stop, since "hidden" must not
  // appear.
  const row rows[] = {
      {"5 GiB in base-256, no data", header("big.bin", base256(5ull << 30), '0') + kEnd, {{"big.bin", 5ull << 30, t}}},
      {"3 GiB in octal", header("three.bin", octal(3ull << 30), '0') + kEnd, {{"three.bin", 3ull << 30, t}}},
      {"name of 100 bytes", header(name100, octal(1), '0') + data(1) + kEnd, {{name100, 1, t}}},
      {"data of other types skipped",
       header("g", octal(600), 'g') + data(600, '0') + header("K", octal(10), 'K') + data(10) +
           header("sparse", octal(513), 'S') + data(513) + header("ok", octal(2), '0') + data(2) + kEnd,
       {{"ok", 2, t}}},
      {"pax records", pax({"path=p/Fot\xC3\xB3.txt", "size=5", "mtime=1700000000.5"}) + header("Fot?.txt", octal(5), '0') +
                          data(5) + kEnd,
       {{"p/Fot\xC3\xB3.txt", 5, minutesOf(1700000000)}}},
      {"global pax header passed over", pax({"path=ignored"}).replace(156, 1, "g") + header("g.txt", octal(3), '0') +
                                            data(3) + kEnd,
       {{"g.txt", 3, t}}},
      {"long name", header("././@LongLink", octal(7), 'L') + data(0) + std::string("x/y/ln\0", 7) +
                        std::string(505, '\0') + header("short", octal(4), '0') + data(4) + kEnd,
       {{"x/y/ln", 4, t}}},
      {"long name over 64 KiB", header("././@LongLink", octal(70000), 'L') + data(70000, 'q') +
                                    header("short", octal(4), '0') + data(4) + kEnd,
       {{"short", 4, t}}},
      {"dots and slashes", header("/abs/./a", octal(1), '0') + data(1) + header("./b", octal(1), '0') + data(1) +
                               header("..", octal(1), '0') + data(1) + header(".", octal(0), '0') + kEnd,
       {{"abs/a", 1, t}, {"b", 1, t}}},
      {"GNU header: no prefix", [] {
         // Built as a GNU header: the digits at offset 345 would give "12345670123/name" if they
         // were taken for a prefix.
         std::string h = header("name", octal(1), '0', false);
         h.replace(257, 8, std::string("ustar  \0", 8));
         h.replace(345, 11, "12345670123");  // atime
         return h + data(1) + kEnd;
       }(), {{"name", 1, t}}},
      {"POSIX prefix", [] {
         std::string h = header("leaf", octal(1), '0');
         // Three bytes and no slash, so the lister has to add the '/' between prefix and name.
         h.replace(345, 3, "pre");
         return h + data(1) + kEnd;
       }(), {{"pre/leaf", 1, t}}},
      {"size 0 then the next header", header("z", octal(0), '0') + header("y", octal(1), '0') + data(1) + kEnd,
       {{"z", 0, t}, {"y", 1, t}}},
      {"last block at the end of the file is not read", header("a", octal(0), '0') + header("b", octal(0), '0'),
       {{"a", 0, t}}},
      {"hostile size", header("h", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", '0') + kEnd, {}},
      {"data past the end", header("cut", octal(100000), '0') + header("hidden", octal(1), '0') + kEnd,
       {{"cut", 100000, t}}},
  };
  for (const row& w : rows) {
    listedScan s;
    const std::string file = testenv::writeFile(testenv::freshDir("tar") + "/t.tar", w.bytes);
    EXPECT_EQ(s.list(tarReadArchive, file), w.st) << w.what;
    // Each row has a file of its own, and its title is printed with a failure, since the loop goes
    // on after one.
    EXPECT_EQ(sorted(membersOf(s)), sorted(w.members)) << w.what;
    s.expectSumsAddUp();
  }
}

TEST(TarLister, NumberFields) {
  struct row {
    std::string field;
    bool ok;
    uint64_t value;
  };
  // In the last row eight 0xFF bytes fill 64 bits and the ninth must be refused. In the row before
  // it, bit 6 of the first byte marks a negative number.
  const row rows[] = {
      {"00000000644 ", true, 0644},
      {std::string("  777\0\0\0\0\0\0\0", 12), true, 0777},
      {std::string(12, '\0'), true, 0},
      {base256(1ull << 40), true, 1ull << 40},
      {std::string("\xC0\0\0\0\0\0\0\0\0\0\0\1", 12), false, 0},  // negative
      {"\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false, 0},                 // beyond 64 bits
  };
  for (const row& w : rows) {
    // Starts at a value no row expects, so the row of NULs proves that 0 was really written.
    uint64_t v = 99;
    EXPECT_EQ(tarNumber(reinterpret_cast<const uint8_t*>(w.field.data()), 12, &v), w.ok) << w.field;
    if (w.ok) {
      EXPECT_EQ(v, w.value) << w.field;
    }
  }
}

}  // namespace

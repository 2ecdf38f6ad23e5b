// Listings of 7-Zip: the cover, the picture counts, the prevalent format and
// the metadata member, over listings laid out as 7-Zip lays them out (LF or
// CR LF line ends), cut short and hostile, and over 7-Zip's own listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveFixtures_test.h"
#include "archiveListing_test.h"
#include "archives/sevenZipEngine.h"
#include "logCapture.h"
#include "platform/process.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

// Checks the listing readers against text built here in 7-Zip's layout and against the output of a
// real 7-Zip. The first part builds listings with listing(), runs them through szeParseListing by
// way of parse() and compares cover, counts, format and metadata member. The second part reads
// listings and whole archives into a listedScan and compares the members and folders made. Tests
// that need 7-Zip skip themselves when it is absent.
struct row {
  std::string name;
  bool folder = false;
};

// A listing as 7-Zip writes it: property lines, the header, the rows with
// the name from character 53, the summary line.
std::string listing(const std::vector<row>& rows, const std::string& summary, const std::string& path = "/a/b.cbz",
                    const char* eol = "\n") {
  std::string t = std::string("7-Zip (z) 26.02 (x64)") + eol + eol + "Listing archive: " + path + eol + eol + "--" +
                  eol + "Path = " + path + eol + "Type = zip" + eol + "Physical Size = 1240" + eol + eol;
  // "Attr" ends at character 25, "Size" 13 further on and "Compressed" another 13, so with the two
  // blanks the names begin at 53. The rows below must keep to these widths.
  t += std::string("   Date      Time    Attr         Size   Compressed  Name") + eol;
  const std::string rule = "------------------- ----- ------------ ------------  ------------------------";
  t += rule + eol;
  for (const auto& r : rows)
    t += std::string("2020-05-01 10:20:30 ") + (r.folder ? "D...." : "....A") + "        12345         6789  " + r.name +
         eol;
  t += rule + eol;
  // An empty summary leaves the line out altogether, so no " files" is there to be found.
  if (!summary.empty()) t += "2020-05-01 10:20:30              12345         6789  " + summary + eol;
  return t;
}

// The numbers start at 0xEEEE, a value no case produces, so a test can tell an output left alone
// from one set to 0.
struct parsed {
  std::string cover;
  uint32_t count = 0xEEEE, format = 0xEEEE;
  std::string metadata;
};

// Runs one listing through szeParseListing and copies the results into std::strings, so all three
// blocks can be freed before returning. An empty metadataIn asks for the metadata member; any
// other text stands for one the caller already has.
parsed parse(const std::string& text, const std::string& metadataIn = "") {
  strBlock l = strFromUtf8(text);
  parsed p;
  strBlock meta = strFromUtf8(metadataIn);
  // Text without characters can come back as a block with no data; it is replaced by one made from
  // an empty view.
  if (!meta.data) meta = strFromView(u"");
  strBlock cover = szeParseListing(l, 0, &p.count, &p.format, &meta);
  p.cover = strViewToUtf8(strView(cover));
  p.metadata = strViewToUtf8(strView(meta));
  memFreeDA(&cover);
  memFreeDA(&meta);
  memFreeDA(&l);
  return p;
}

// Shorthand for rows that are all files; folders need a row with its flag set.
std::vector<row> names(std::initializer_list<const char*> n) {
  std::vector<row> r;
  for (const char* x : n) r.push_back({x});
  return r;
}

// Each case is listed in an order where simply taking the first or the last row would mostly give
// the wrong cover, so the comparison of names is what gets tested.
TEST(SevenZipListing, TheCoverIsTheFirstNameOrTheOneCalledCover) {
  struct c {
    std::vector<row> rows;
    const char* cover;
  } cases[] = {
      // Digits compare as numbers, case is ignored, the earlier of equals stays.
      {names({"010.jpg", "002.jpg", "1.jpg"}), "1.jpg"},
      {names({"b/Page10.png", "a/page9.PNG", "c/PAGE9.png"}), "a/page9.PNG"},
      {names({"010.jpg", "Cover.png", "000.jpg"}), "Cover.png"},
      {names({"pages/001.jpg", "pages/cover_front.webp"}), "pages/cover_front.webp"},
      // Pictures of every kind, RAW ones too; other members never.
      {names({"z.nef", "readme.txt", "y.heic"}), "y.heic"},
      {names({"info.xml", "a.txt"}), ""},
      // Hidden members are passed over, also when called cover.
      {names({"._001.jpg", ".cover.jpg", "002.jpg"}), "002.jpg"},
      // Folder rows are no members; backslashes separate folders too.
      {{{"001.jpg", true}, {"pages\\b.jpg"}, {"pages\\a.jpg"}}, "pages\\a.jpg"},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.cover);
    EXPECT_EQ(parse(listing(x.rows, "3 files")).cover, x.cover);
    // The cover is compared exactly, so a CR left on the end of a name would show here.
    EXPECT_EQ(parse(listing(x.rows, "3 files", "/a/b.cbz", "\r\n")).cover, x.cover);
  }
}

TEST(SevenZipListing, CountsAndThePrevalentFormat) {
  auto many = [](int jpg, int webp, int png) {
    std::vector<row> r;
    for (int i = 0; i < jpg; ++i) r.push_back({"j" + std::to_string(i) + ".jpeg"});
    for (int i = 0; i < webp; ++i) r.push_back({"w" + std::to_string(i) + ".webp"});
    for (int i = 0; i < png; ++i) r.push_back({"p" + std::to_string(i) + ".png"});
    // These two rows must not count: GIF is an image but not one of the counted kinds, and the
    // other name is hidden. So 3 + 3 + 2 pictures give 8, not 10.
    r.push_back({"x.gif"});
    r.push_back({"._hidden.jpg"});
    return r;
  };
  struct c {
    std::vector<row> rows;
    uint32_t count;
    const char* format;
  } cases[] = {
      {many(3, 3, 2), 8, "WEBP"},  // JPEG must outnumber WebP
      {many(3, 1, 3), 7, ".JPG"},  // PNG must outnumber the count taken
      {many(1, 2, 3), 6, ".PNG"},
      {many(0, 0, 0), 12, "WEBP"},  // no counted pictures: the summary's file count
  };
  // Must exist before the first parse, since the message checked at the end is written during the
  // loop.
  logCapture log(2);
  for (const auto& x : cases) {
    SCOPED_TRACE(x.format);
    // The summary says 12 in every case, so a count other than 12 proves that the pictures were
    // counted, and 12 shows up only where there are none.
    const parsed p = parse(listing(x.rows, "12 files, 3 folders"));
    EXPECT_EQ(p.count, x.count);
    EXPECT_EQ(p.format, ftCode(x.format));
  }
  EXPECT_TRUE(log.has("sze: image files in archive: 3 JPG, 3 WEBP, 2 PNG. prevalent: 0x57454250"));
}

// The only member is a text file, so no picture count hides what the summary gives. The limit is
// 20 characters from the end, with a lone LF counted as two: " files, 3 folders" comes to 19 and
// is read, " files, 123 folders" to 21 and is ignored. Both line ends must therefore agree.
TEST(SevenZipListing, TheSummaryLineCountsOnlyAtTheEnd) {
  const std::vector<row> none = names({"a.txt"});
  struct c {
    std::string summary;
    const char* eol;
    uint32_t count;
  } cases[] = {
      {"12 files, 3 folders", "\n", 12},      {"12 files, 3 folders", "\r\n", 12},
      {"12 files", "\n", 12},                 {"12 files", "\r\n", 12},
      {"12 files, 123 folders", "\n", 0xEEEE},  // too far from the end
      {"12 files, 123 folders", "\r\n", 0xEEEE},
      {"", "\n", 0xEEEE},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.summary);
    EXPECT_EQ(parse(listing(none, x.summary, "/a/b.cbz", x.eol)).count, x.count);
  }
}

// The first XML or ACBF row in listing order wins, whichever of the two kinds it is, and it is
// reported with its folder. Swapping the kinds between the two listings shows that neither is
// preferred.
TEST(SevenZipListing, TheMetadataMember) {
  const auto rows = names({"001.jpg", "sub/ComicInfo.xml", "other.xml", "book.acbf"});
  EXPECT_EQ(parse(listing(rows, "4 files")).metadata, "sub/ComicInfo.xml");
  EXPECT_EQ(parse(listing(names({"001.jpg", "book.acbf", "x.xml"}), "3 files")).metadata, "book.acbf");
  // A member the caller already has is kept.
  EXPECT_EQ(parse(listing(rows, "4 files"), "mine.xml").metadata, "mine.xml");
  EXPECT_EQ(parse(listing(names({"001.jpg"}), "1 files")).metadata, "");
}

TEST(SevenZipListing, ListingsCutShortOrWithoutATable) {
  const std::string whole = listing(names({"002.jpg", "001.jpg", "info.xml"}), "3 files");
  // Cut inside the table: the cover so far, no other output written.
  const size_t cut = whole.find("info.xml") + 4;
  // Two rows are whole and the third ends at "info" without a line end, so it is dropped. The
  // smaller of the two whole names is the cover, and without the closing dashes the other outputs
  // stay at 0xEEEE.
  parsed p = parse(whole.substr(0, cut));
  EXPECT_EQ(p.cover, "001.jpg");
  EXPECT_EQ(p.count, 0xEEEEu);
  EXPECT_EQ(p.format, 0xEEEEu);
  EXPECT_EQ(p.metadata, "");
  // Cut right behind a row: its cover too, still no count.
  p = parse(whole.substr(0, whole.find("info.xml")));
  EXPECT_EQ(p.cover, "001.jpg");
  EXPECT_EQ(p.count, 0xEEEEu);
  // No header, no separator, nothing: empty and no output.
  for (const std::string& t : {std::string(), std::string("Path = x\nType = zip\n\n"),
                               std::string("   Date      Time    Attr         Size   Compressed  Name\n"),
                               std::string("Attr Compressed\n-----")}) {
    // The last text has both headings and the dashes, but no line end behind them, so there is no
    // first row to start from.
    p = parse(t);
    EXPECT_EQ(p.cover, "");
    EXPECT_EQ(p.count, 0xEEEEu);
  }
  // Every cut of a listing is read safely.
  for (size_t n = 0; n <= whole.size(); ++n) parse(whole.substr(0, n));
}

// The planted words are in heading order and followed by dashes. If the search began at the start
// of the text it would match inside the path and take its column widths from there.
TEST(SevenZipListing, ColumnHeadsInThePropertiesAreNotTheTables) {
  const std::string t = listing(names({"b.jpg", "a.jpg"}), "2 files", "/home/Attr Size Compressed/-----/x.cbz");
  EXPECT_EQ(parse(t).cover, "a.jpg");
  // Rows shorter than the name's column have no name.
  std::string shortRows = listing(names({"a.jpg"}), "1 files");
  // The first date in the text belongs to the first row, so the short row lands directly ahead of
  // it. It has 25 characters, too few to reach 53, and must be passed over without ending the
  // walk.
  shortRows.insert(shortRows.find("2020-05-01"), "2020-05-01 10:20:30 ....A\n");
  EXPECT_EQ(parse(shortRows).cover, "a.jpg");
}

TEST(SevenZipListing, SevenZipsOwnListing) {
  const std::string sevenZip = pf::findProgram("7zz");
  if (sevenZip.empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
  const std::string dir = testenv::freshDir("list");
  // The "--" ends the switches, so whatever follows is taken as a name.
  std::vector<std::string> args = {"a", "-y", "-tzip", "-spd", "--", dir + "/c.cbz"};
  // Pages are named from 20 down to 1, so the expected cover is the last page passed and cannot
  // win by its place among the arguments.
  for (int i = 20; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "pages/%03d.jpg", i);
    testenv::writeFile(dir + "/" + name, "jpeg bytes");
    args.push_back(name);
  }
  testenv::writeFile(dir + "/ComicInfo.xml", "<ComicInfo/>");
  args.push_back("ComicInfo.xml");
  // Running inside the directory lets the names be relative, which is why the archive holds
  // "pages/001.jpg" without the directory's path.
  ASSERT_TRUE(pf::run({.program = sevenZip, .args = args, .timeoutMs = 20000, .workDir = dir}).ok());
  strBlock archive = strFromFileName(dir + "/c.cbz");
  // Starts as a value other than stOk, so the check below passes only if szeList really reports
  // success.
  statusCode st = -5;
  strBlock l = szeList(archive, 0, &st);
  ASSERT_EQ(st, stOk);
  const parsed p = parse(strViewToUtf8(strView(l)));
  memFreeDA(&l);
  memFreeDA(&archive);
  EXPECT_EQ(p.cover, "pages/001.jpg");
  // The archive has 21 files, but ComicInfo.xml is no picture.
  EXPECT_EQ(p.count, 20u);
  EXPECT_EQ(p.format, ftCode(".JPG"));
  EXPECT_EQ(p.metadata, "ComicInfo.xml");
}

}  // namespace

// ---- listings read into a catalog ------------------------------------------------------------

namespace {

using listingtest::listed;
using listingtest::sorted;

// The members made, whose two times are one.
std::vector<listed> membersWithOneTime(listingtest::listedScan& s) {
  // A row has a single date, and szeReadListing stores it as both times; other tests then need to
  // compare only one.
  for (const auto& [path, it] : s.byPath(false)) EXPECT_EQ(it.created, it.modified) << path;
  return listingtest::membersOf(s);
}

// Count and total go into the scan itself, next to the items it received, and the block is freed
// before the caller looks at the members.
bool readListing(listingtest::listedScan& s, const std::string& text, uint32_t format = 0x0C) {
  strBlock l = strFromUtf8(text);
  const bool ok = szeReadListing(&s, l, listingtest::kArchiveId, format, &s.count, &s.total);
  memFreeDA(&l);
  return ok;
}

TEST(readListing, RowsBecomeMembersAndFolders) {
  // The rows say 10:20:30, yet the expected time has 0 seconds: the comparison holds because both
  // convert to the same rwTime.
  const rwTime t = cnvFields2RwTime(2020, 5, 1, 10, 20, 0);
  for (const char* eol : {"\n", "\r\n"}) {
    listingtest::listedScan s;
    // "Attr" occurs in the archive's path and in a member's folder, and neither may be taken for
    // the heading. The row for "dir" follows a file inside it, so by then that folder already
    // exists.
    ASSERT_TRUE(readListing(s, listing({{"dir/sub/a.txt"}, {"dir", true}, {"top.jpg"}, {"Attr/x.txt"}}, "3 files",
                                       "/a/Attr.7z", eol)))
        << "eol " << int(eol[0]);
    EXPECT_EQ(sorted(membersWithOneTime(s)), sorted({{"dir/sub/a.txt", 12345, t}, {"top.jpg", 12345, t},
                                                    {"Attr/x.txt", 12345, t}}));
    const auto folders = s.byPath(true);
    EXPECT_EQ(folders.at("dir").modified, 0u);  // made first for dir/sub/a.txt: keeps time 0
    EXPECT_EQ(folders.at("dir/sub").flags, 0x9000000Cu);
    EXPECT_EQ(s.byPath(false).at("top.jpg").flags, 0x1000000Cu);
    // Compares the four bytes as they lie in memory, so the characters of the code must be stored
    // in reading order.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.byPath(false).at("top.jpg").typeCode), 4), "JPEG");
    s.expectSumsAddUp();
  }
  // A folder row before its files gives the folder its time.
  listingtest::listedScan s;
  // The opposite order to the listing above: here the folder's own row creates it, so the date is
  // kept.
  ASSERT_TRUE(readListing(s, listing({{"d", true}, {"d/f.txt"}}, "1 files")));
  EXPECT_EQ(s.byPath(true).at("d").modified, t);
}

TEST(readListing, ListingsThatGiveNoMembers) {
  std::string blank = listing({{"a.txt"}}, "1 files");
  // Thirteen blanks replace thirteen characters, so the name stays at 53. Only the first match is
  // changed, which is the file's row and not the summary.
  blank.replace(blank.find("        12345"), 13, std::string(13, ' '));
  const std::string whole = listing({{"a.txt"}, {"b.txt"}}, "2 files");
  // Hides the outer row type within this test, which is why the listings below are written with
  // bare braces.
  struct row {
    const char* what;
    std::string text;
    bool ok;
    uint32_t count;
  };
  // The two cuts differ in one thing: + 6 covers "b.txt" and its LF, so the row is whole and both
  // files count, while + 2 stops inside the name and fails the whole reading. Folders alone also
  // fail, since at least one file is required.
  const row rows[] = {
      {"blank size", blank, true, 1},
      {"cut after a row", whole.substr(0, whole.find("b.txt") + 6), true, 2},
      {"cut inside a row", whole.substr(0, whole.find("b.txt") + 2), false, 0},
      {"only folders", listing({{"d", true}}, "0 files"), false, 0},
      {"no table", "Path = x\nType = 7z\n\nnothing here\n", false, 0},
      {"nothing", "", false, 0},
  };
  for (const row& w : rows) {
    listingtest::listedScan s;
    EXPECT_EQ(readListing(s, w.text), w.ok) << w.what;
    // After a failure this must be 0, even where the row for "a.txt" had already been read.
    EXPECT_EQ(s.count, w.count) << w.what;
  }
}

// 7-Zip's archives read through the scan's reader, against "7z l -slt".
TEST(readArchive, SevenZipArchivesAgreeWithTheTechnicalListing) {
  if (!szeAvailable()) GTEST_SKIP() << "7-Zip absent";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"dir/with space/a b.txt", "hello"}, {"-dash.txt", "x"}, {"Fot\xC3\xB3.jpg", "jpeg"}, {"top.bin", "123456789"}};
  for (const char* kind : {"7z", "zip", "tar"}) {
    SCOPED_TRACE(kind);
    const std::string archive = archivetest::makeArchive(files, kind);
    pf::runResult slt = pf::run({.program = archivetest::sevenZip(),
                                 .args = {"l", "-slt", "-sccUTF-8", "--", archive},
                                 .timeoutMs = 20000,
                                 .envAdd = {"LC_ALL=C.UTF-8"}});
    ASSERT_TRUE(slt.ok()) << slt.out;
    std::vector<listed> want;
    // Skips to the dashes ahead of the members, because the archive's own block above them has a
    // "Path = " line too.
    std::istringstream in(slt.out.substr(slt.out.find("----------")));
    std::string path, size, modified;
    bool folder = false;
    for (std::string line; std::getline(in, line);) {
      // A new path starts a new member, so size and folder flag are reset and nothing carries over
      // when a member lacks one of those lines.
      if (line.rfind("Path = ", 0) == 0) path = line.substr(7), size = "0", folder = false;
      else if (line.rfind("Size = ", 0) == 0) size = line.substr(7);
      else if (line.rfind("Folder = +", 0) == 0) folder = true;
      else if (line.rfind("Modified = ", 0) == 0) modified = line.substr(11);
      else if (line.empty() && !path.empty()) {
        if (!folder) {
          // Rearranges "2020-05-01 10:20:30" into "20200501.102030"; anything behind the seconds
          // is ignored.
          const std::string stamp = modified.substr(0, 4) + modified.substr(5, 2) + modified.substr(8, 2) + "." +
                                    modified.substr(11, 2) + modified.substr(14, 2) + modified.substr(17, 2);
          want.push_back({path, size.empty() ? 0 : std::stoull(size), listingtest::timeOfStamp(stamp)});
        }
        path.clear();
      }
    }
    // Guards the expectation itself: if the parsing above lost a member, the test stops here
    // instead of comparing against a short list.
    ASSERT_EQ(want.size(), files.size());
    listingtest::listedScan s;
    strBlock p = strFromFileName(archive);
    // szeReadArchive asks the sink for the path, so it has to be in place before the call.
    strAppendView(&s.path, strView(p));
    memFreeDA(&p);
    pf::fileHandle fd = pf::noFile;
    ASSERT_EQ(pf::openFile(archive.c_str(), pf::openRead, &fd), 0u);
    // The handle is closed inside this call, so the test must not close it again.
    ASSERT_EQ(szeReadArchive(&s, fd, listingtest::kArchiveId, 0x0C, &s.count, &s.total), stOk);
    EXPECT_EQ(sorted(membersWithOneTime(s)), sorted(want));
    s.expectSumsAddUp();
  }
  // A file that is no archive: 7-Zip's error, nothing listed.
  const std::string junk = testenv::writeFile(testenv::freshDir("junk") + "/x.7z", std::string(300, 'j'));
  listingtest::listedScan s;
  strBlock j = strFromFileName(junk);
  strAppendView(&s.path, strView(j));
  memFreeDA(&j);
  // Without a handle the closing step is skipped. Unlike an archive that merely yields no members,
  // which returns stOk, text that 7-Zip rejects comes back as an error status.
  EXPECT_EQ(szeReadArchive(&s, pf::noFile, listingtest::kArchiveId, 0x0C, &s.count, &s.total), stToolNoResult);
  EXPECT_EQ(s.count, 0u);
}

}  // namespace

/*
 * Checks the type codes, kind tests, Mac type look-ups, content sniffing and kind descriptions
 * against expected values kept here as plain text tables. Small helpers pack those texts into
 * codes or sets on their own, and the tests compare the engine's answers with them, in many cases
 * also for near misses and overlaps. Two pieces of process-wide state are shared. The type table
 * must be built before a look-up and is built and freed around each test of the first fixture. The
 * description cache with its clock is emptied around each test of the last one. The sniffing tests
 * write files into fresh folders, and some depend on external tools or a media corpus being
 * present.
 */
#include "system/fileTypeEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stringEngine.h"
#include "logCapture.h"
#include "platform/mimeInfo.h"
#include "testEnv.h"

namespace {

// The code of a text as the tables write it, packed here on its own so that
// the engine's packing is checked too.
uint32_t code(const std::string& s) {
  // The zero fill supplies the padding at the low end, so ".C" gives 0x2E430000. Text beyond four
  // characters is cut without notice: ".TIFF" packs to the same code as ".TIF". Letters keep their
  // case, so the tables must be written in the case the engine produces.
  unsigned char b[4] = {0, 0, 0, 0};
  std::memcpy(b, s.data(), s.size() < 4 ? s.size() : 4);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Splits at runs of white space, so an empty text gives an empty list and double blanks in a table
// do no harm.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Owns one string block for the length of a scope, so a test that leaves early through an ASSERT
// still frees it. Copying is deleted because two owners would free the same block twice. Pass s
// only to functions that read the path, not to one that is told to free it.
struct block {
  strBlock s;
  explicit block(std::u16string_view v) : s(strFromView(v)) {}
  // The bytes go through the file-name conversion, which lets a test feed bytes that are not valid
  // UTF-8, such as a lone 0xFF.
  explicit block(const std::string& utf8) : s(strFromFileName(utf8)) {}
  ~block() { memFreeDA(&s); }
  block(const block&) = delete;
  block& operator=(const block&) = delete;
};

// Gives each test a freshly built type table. Tests that need no Mac type look-up use plain TEST
// instead.
class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ftInitTypeTable(), stOk); }
  // Frees the table directly instead of through ftRelease, which would also drop the description
  // cache and write log lines. It also runs after a test that has itself released and rebuilt the
  // table.
  void TearDown() override { memFreeDA(&ftTypeTable); }
};

// ---- codes of names ----------------------------------------------------------------------------------------

constexpr uint32_t kUnchanged = 0x5A5A5A5A;

// One name with the answers of both code functions, which differ for very short names, for names
// without an extension and for characters beyond ASCII.
struct nameCase {
  const char* path;   // UTF-8 (bytes of the file name)
  uint32_t wide;      // ftTypeCodeOfPath
  uint32_t name8;     // ftTypeCodeOfName
};

TEST_F(FileTypes, CodesOfNames) {
  // Worked examples: "/home/u/.bashrc" has a long extension, so its last four characters give
  // "SHRC". "disc.toast" first gives "OAST", which the remap turns into ".TOA". In "x.jp\xC3\xA9"
  // the wide rule sees three letters after the dot and keeps the dot, giving ".JP\xE9", while the
  // 8-bit rule counts four bytes and drops it, giving "JP\xC3\xA9".
  const nameCase cases[] = {
      {"/Photos/IMG_1.jpg", code(".JPG"), code(".JPG")},
      {"IMG_1.JPEG", code("JPEG"), code("JPEG")},
      {"movie.m2ts", code("M2TS"), code("M2TS")},
      {"song.flac", code("FLAC"), code("FLAC")},
      {"archive.tar.gz", 0x2E475A00, 0x2E475A00},
      {"clip.au", 0x2E415500, 0x2E415500},
      {"prog.c", 0x2E430000, 0x2E430000},
      {"x.7z", code(".7Z"), code(".7Z")},
      {"page.html", code("HTML"), code("HTML")},
      {"/home/u/.bashrc", code("SHRC"), code("SHRC")},
      // the only dot lies in a folder name
      {"/Data.old/README", ftNoCode, kUnchanged},
      {"/Data/README", ftNoCode, kUnchanged},
      {"name.", 0x2E000000, 0x2E000000},
      {"a.b", code(".B"), code(".B")},
      // one character after the separator, or two in all, is not a name to judge
      {"/x", kUnchanged, kUnchanged},
      {"/home/u/x", kUnchanged, kUnchanged},
      {"ab", kUnchanged, kUnchanged},
      {"x.", kUnchanged, 0x2E000000},
      {"/xy", ftNoCode, kUnchanged},
      {"a/.", kUnchanged, 0x2E000000},
      {".x", kUnchanged, code(".X")},
      {"/.x", code(".X"), code(".X")},
      // long extensions
      {"Notes.Orvisto7", code("ORV7"), code("ORV7")},
      {"notes.ORVISTO7", code("ORV7"), code("ORV7")},
      {"x.orv7", ftNoCode, ftNoCode},
      {"x.sto7", ftNoCode, ftNoCode},
      {"a.kestrune7", code("KES7"), code("KES7")},
      {"x.photo", ftNoCode, ftNoCode},
      {"x.afphoto", code("AFPH"), code("AFPH")},
      {"x.afdesign", code("AFDE"), code("AFDE")},
      {"x.AFPUB", code("AFPU"), code("AFPU")},
      {"x.ion", ftNoCode, ftNoCode},
      {"/a/DESCRIPT.ION", code(".ION"), code(".ION")},
      {"types.d.ts", ftNoCode, ftNoCode},
      {"clip.ts", code(".TS"), code(".TS")},
      {"x.webloc", code("BLOC"), code("BLOC")},
      {"x.bloc", ftNoCode, ftNoCode},
      {"shot_0001.sequence", code("WEQ7"), code("WEQ7")},
      {"x.weq7", ftNoCode, ftNoCode},
      {"disc.toast", code(".TOA"), code(".TOA")},
      {"x.mailtoloc", code("OLOC"), code("OLOC")},
      // beyond ASCII: the wide rule takes the ANSI form, the 8-bit rule the bytes
      {"x.jp\xC3\xA9", code(".JP\xE9"), code("JP\xC3\xA9")},
      {"x.a\xFF", code(".A?"), code(".A\xFF")},
  };
  for (const nameCase& c : cases) {
    block p{std::string(c.path)};
    // The start value reads as the code "ZZZZ", which no case here yields. If it is still there
    // after the call, the function did not write; starting from 0 could not tell that from a
    // written 0.
    uint32_t wide = kUnchanged, name8 = kUnchanged;
    ftTypeCodeOfPath(p.s, &wide);
    ftTypeCodeOfName(c.path, &name8);
    EXPECT_EQ(wide, c.wide) << c.path;
    EXPECT_EQ(name8, c.name8) << c.path;
    // a length cuts the name
    uint32_t cut = kUnchanged;
    // With the length ignored, the appended ending would win and the answer would be ".ZIP".
    // Getting the 8-bit answer of the bare name shows that nothing behind the given length is
    // looked at.
    std::string longer = std::string(c.path) + ".zip";
    ftTypeCodeOfName(longer.c_str(), &cut, int64_t(std::strlen(c.path)));
    EXPECT_EQ(cut, c.name8) << c.path;
  }
}

TEST_F(FileTypes, LongExtensionFreesOnRequest) {
  EXPECT_TRUE(ftNeedsLongExtension(code("HOTO")));
  EXPECT_TRUE(ftNeedsLongExtension(code(".TS")));
  EXPECT_FALSE(ftNeedsLongExtension(code(".JPG")));
  // A code outside the remap comes back as it was, even with an unallocated path.
  EXPECT_EQ(ftLongExtension(code(".JPG"), strBlock{}, false), code(".JPG"));
  memResetStatistics();
  // Both blocks below are handed over to ftLongExtension and not freed here, so the byte count
  // returns to this value only if the function frees them.
  uint64_t before = memGetStatistics().allocatedBytes;
  strBlock p = strFromView(u"/a/b.OrViStO7");
  // "STO7" is what the four-character rule makes of ".Orvisto7". The path ends with the whole long
  // extension, in mixed case, so the code becomes "ORV7". Here the set flag causes the freeing.
  EXPECT_EQ(ftLongExtension(code("STO7"), p, true), code("ORV7"));
  // This block is made as a temporary one, so it must be freed although the flag is false, and
  // also on the way that ends in ftNoCode.
  strBlock q = strFromView(u"/a/b.sto7", true);
  EXPECT_EQ(ftLongExtension(code("STO7"), q, false), ftNoCode);
  EXPECT_EQ(memGetStatistics().allocatedBytes, before);
}

// ---- the type table -----------------------------------------------------------------------------------------

struct macRow {
  // At most four characters in the form that code() packs, like the two fields after it. An empty
  // creator packs to 0.
  const char* ext;
  const char* type;
  const char* creator;
};
// The table as designed.
const macRow kMacRows[57] = {
    {".C", "TEXT", "CWIE"},
    {".H", "TEXT", "CWIE"},
    {".CDA", "auCD", "KRVZ"},
    {".HLV", "HLVN", "KRVZ"},
    {".MID", "Midi", "ttxt"},
    {".AIF", "AIFF", "SNDM"},
    {".WAV", "WAV", "SNDM"},
    {".AU", "ULAW", "SNDM"},
    {".MP3", "MPG3", "hook"},
    {".M4A", "M4A", "hook"},
    {"MOOV", "MooV", "TVOD"},
    {".MOV", "MooV", "TVOD"},
    {".MP4", "MooV", "TVOD"},
    {".M4V", "MooV", "TVOD"},
    {".MPG", "MPEG", "TVOD"},
    {"MPEG", "MPEG", "TVOD"},
    {".MPV", "MPV", "TVOD"},
    {".M2V", "MPEG", "TVOD"},
    {"M2TS", "MPEG", "TVOD"},
    {".TS", "MPEG", "TVOD"},
    {".AVI", "AVI", ""},
    {".FLV", "FLV", ""},
    {".TXT", "TEXT", "ttxt"},
    {"HTML", "TEXT", "MOS!"},
    {".HTM", "TEXT", "MOS!"},
    {".XML", "XML", ""},
    {".RTF", "TEXT", "MSWD"},
    {".EPS", "EPS", ""},
    {".PDF", "PDF", "CARO"},
    {".DOC", "W8BN", "MSWD"},
    {".PPT", "SLD8", "PPT3"},
    {".XLS", "XLS8", "XCEL"},
    {".BIN", "BINA", "MB2P"},
    {".ZIP", "ZIP", "ZIP"},
    {".TAR", "TARF", "TAR!"},
    {".GZ", "Gzip", "Gzip"},
    {".Z", "ZIVM", "LZIV"},
    {".SEA", "APPL", "SITx"},
    {".SIT", "SIT!", "SIT!"},
    {".HQX", "TEXT", "SITx"},
    {".RAR", "RAR", "RAR"},
    {".ARJ", "ARJ", "ARJ"},
    {".LHA", "LHA", "LHA"},
    {".CAB", "CAB", "CAB"},
    {".ISO", "ISO", "ISO"},
    {".DMG", "DMG", "DMG"},
    {".7Z", "7z", "7z"},
    {"TIFF", "TIFF", "GKON"},
    {".TIF", "TIFF", "GKON"},
    {".BMP", "BMPp", "GKON"},
    {".PCT", "PICT", "ttxt"},
    {"PICT", "PICT", "ttxt"},
    {"JPEG", "JPEG", "GKON"},
    {".JPG", "JPEG", "GKON"},
    {".GIF", "GIF", "GKON"},
    {".PNG", "PNGf", "GKON"},
    {".PSD", "PSD", "GKON"},
};

// Four characters as they lie in memory in reading order.
bool inReadingOrder(uint32_t stored, const char* chars) {
  // Comparing bytes in memory instead of numbers makes the check independent of the machine's byte
  // order. On a little-endian machine the stored "TEXT" is the number 0x54584554, whereas its
  // fileTypeCode is 0x54455854. The text must have at most four characters, or the copy would run
  // past the array.
  char want[4] = {0, 0, 0, 0};
  std::memcpy(want, chars, std::strlen(chars));
  return std::memcmp(&stored, want, 4) == 0;
}

// Covers the three ways to a text: a code that starts with a dot is used as it stands, one without
// gets a dot in front, and a remapped one yields its long extension in that extension's own case.
TEST_F(FileTypes, ExtensionsOfCodes) {
  const struct {
    uint32_t code;
    const char16_t* ext;
  } rows[] = {{code(".JPG"), u".JPG"}, {code("JPEG"), u".JPEG"}, {code(".AU"), u".AU"}, {code(".C"), u".C"},
              {code("AFDE"), u".afdesign"}, {code("ORV7"), u".Orvisto7"}, {code(".TOA"), u".toast"},
              {code(".ION"), u".ION"}, {0, u""}, {ftNoCode, u""}};
  for (const auto& r : rows) EXPECT_EQ(ftTypeCodeExtension(r.code), r.ext);
}

TEST_F(FileTypes, MacTypeTable) {
  // Fatal checks, because the loop below reads 57 elements of 12 bytes each and would leave the
  // table if either number were smaller.
  ASSERT_EQ(memCountDA(&ftTypeTable), 57u);
  ASSERT_EQ(ftTypeTable.elementSize, 12u);
  for (size_t i = 0; i < 57; ++i) {
    // Row i is compared with designed row i, so the order of the table is pinned as well as its
    // content. A new row has to go into both tables at the same place, and the count 57 has to
    // follow.
    const macRow& r = kMacRows[i];
    // Copied out as three numbers, since the rows hold code, type and creator in that order. Here
    // they are still in fileTypeCode form; only the look-up function below hands them out in
    // stored byte order.
    uint32_t row[3];
    std::memcpy(row, memAtDA(&ftTypeTable, i), 12);
    EXPECT_EQ(row[0], code(r.ext)) << i;
    EXPECT_EQ(row[1], code(r.type)) << i;
    EXPECT_EQ(row[2], code(r.creator)) << i;
    uint32_t type = 1, creator = 1;
    ASSERT_TRUE(ftMacTypeOfExt(code(r.ext), &type, &creator)) << r.ext;
    EXPECT_TRUE(inReadingOrder(type, r.type)) << r.ext;
    EXPECT_TRUE(inReadingOrder(creator, r.creator)) << r.ext;
    // Leaving out the type must not change the creator that comes back.
    uint32_t onlyCreator = 1;
    EXPECT_TRUE(ftMacTypeOfExt(code(r.ext), nullptr, &onlyCreator));
    EXPECT_EQ(onlyCreator, creator);
  }
  // Both outputs start at a value other than 0, so the zeros checked below must have been written
  // by the failing look-up.
  uint32_t type = 1, creator = 1;
  EXPECT_FALSE(ftMacTypeOfExt(code(".XYZ"), &type, &creator));
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(creator, 0u);
  EXPECT_FALSE(ftMacTypeOfExt(0, &type, nullptr));
  // False although ".JPG" has a row: with no output to fill, the result says nothing about the
  // table.
  EXPECT_FALSE(ftMacTypeOfExt(code(".JPG"), nullptr, nullptr));

  // The paths join the name rule and the table: "all.7z" gives ".7Z", whose type is written "7z"
  // in lower case, and "scan.tiff" gives "TIFF" without a dot. "README" has no extension, so no
  // row is found.
  block sevenZip{std::u16string(u"/backup/all.7z")}, tiff{std::u16string(u"scan.tiff")}, none{std::u16string(u"/x/README")};
  EXPECT_TRUE(inReadingOrder(ftMacTypeOfPath(sevenZip.s), "7z"));
  EXPECT_TRUE(inReadingOrder(ftMacTypeOfPath(tiff.s), "TIFF"));
  EXPECT_EQ(ftMacTypeOfPath(none.s), 0u);
}

TEST_F(FileTypes, ReleaseEmptiesTheTable) {
  // The capture has to exist before the release, as the lines checked below are written during
  // that call.
  logCapture log(2);
  ftRelease();
  EXPECT_EQ(memCountDA(&ftTypeTable), 0u);
  uint32_t type = 1;
  EXPECT_FALSE(ftMacTypeOfExt(code(".JPG"), &type, nullptr));
  EXPECT_TRUE(log.has("releasing winFiletypeString cache..."));
  EXPECT_TRUE(log.has("wfsStats: stored "));
  // Shows that the table can be built again after a release, and leaves the fixture's tear-down a
  // table to free.
  ASSERT_EQ(ftInitTypeTable(), stOk);
  EXPECT_TRUE(ftMacTypeOfExt(code(".JPG"), &type, nullptr));
}

// ---- content sniffing ---------------------------------------------------------------------------------------

TEST(Sniffing, Magic) {
  struct sniffCase {
    // Held as std::string with its own length, because several samples contain zero bytes.
    std::string bytes;
    uint32_t want;
  };
  // The explicit length is needed: built from the literal alone, the string would end at the first
  // zero byte and be empty.
  const std::string z4("\0\0\0\0", 4);
  // Many samples sit just at a limit. "%PDF-1" is the shortest PDF sign, and "%PDF-" is one byte
  // short. An AIFF needs all 12 bytes, so "FORM", four zeros and "AIF" make 11 and match nothing.
  // The eight bytes "MM\0\0moov" satisfy both the TIFF test and the QuickTime test at offset 4,
  // and TIFF is the answer.
  const sniffCase cases[] = {
      {"%PDF-1.7\n", code(".PDF")},
      {"%PDF-1", code(".PDF")},
      {"%PDF-", ftNoCode},
      {"%PDF-2.0", ftNoCode},
      {std::string("MM\0*", 4), code("TIFF")},
      {"MM", code("TIFF")},
      {std::string("II*\0", 4), ftNoCode},
      {"BM6\x04", code(".BMP")},
      {"8BPS", code(".PSD")},
      {"8BP", ftNoCode},
      {"%!PS-Adobe-3.0 EPSF-3.0", code(".EPS")},
      {"<HTML><BODY>", code("HTML")},
      {"<html><body>", ftNoCode},
      {"<XML", code(".XML")},
      {"<?xml version", ftNoCode},
      {"FLV\x01", code(".FLV")},
      {"\xFF\xD8\xFF\xE0", code(".JPG")},
      {"\xFF\xD8", code(".JPG")},
      {"\x89PNG\r\n\x1A\n", code(".PNG")},
      {"\x89PN", ftNoCode},
      {z4 + "wide", code(".MOV")},
      {z4 + "moov", code(".MOV")},
      {z4 + "moo", ftNoCode},
      {z4 + "ftypqt  ", ftNoCode},
      {"FORM" + z4 + "AIFF", code("AIFF")},
      {"FORM" + z4 + "AIFC", code("AIFF")},
      {"FORM" + z4 + "AIF", ftNoCode},
      {"FORM" + z4 + "WAVE", ftNoCode},
      {"RIFF" + z4 + "WAVE", ftNoCode},
      // first match wins
      {std::string("MM\0\0moov", 8), code("TIFF")},
      {"x", ftNoCode},
  };
  for (const sniffCase& c : cases) EXPECT_EQ(ftSniffMagic(c.bytes.data(), c.bytes.size()), c.want) << c.bytes;
  EXPECT_EQ(ftSniffMagic(nullptr, 12), 0u);
  EXPECT_EQ(ftSniffMagic("%PDF-1", 0), 0u);
  // the length bounds what is read, not the bytes behind it
  EXPECT_EQ(ftSniffMagic("%PDF-1", 5), ftNoCode);
}

// A tool that is not installed only drops its own fixtures, whereas an installed tool that fails
// counts as a test failure. The files written by hand are tested in either case.
TEST(Sniffing, FixturesMadeByTools) {
  std::string dir = testenv::freshDir("sniff");
  struct fixture {
    std::string name;  // no extension: the content alone decides
    uint32_t want;
    bool made;
  };
  std::vector<fixture> fx;
  // The tool runs while the arguments are evaluated, so the file has already been made, or has
  // failed, when its entry is stored. An rc of 0 counts as made, which is why hand-written files
  // pass 0.
  auto add = [&](const std::string& name, uint32_t want, int rc) {
    fx.push_back({dir + "/" + name, want, rc == 0});
  };
  if (testenv::haveTool("convert")) {
    // The output names have no extension, so the prefix "png:" tells the tool which format to
    // write. The same holds for the other image fixtures.
    add("png", code(".PNG"), testenv::run({"convert", "-size", "8x8", "xc:red", "png:" + dir + "/png"}));
    add("bmp", code(".BMP"), testenv::run({"convert", "-size", "8x8", "xc:red", "bmp:" + dir + "/bmp"}));
    add("psd", code(".PSD"), testenv::run({"convert", "-size", "8x8", "xc:red", "psd:" + dir + "/psd"}));
    add("jpeg", code(".JPG"), testenv::run({"convert", "-size", "8x8", "xc:red", "jpeg:" + dir + "/jpeg"}));
    add("tiff-be", code("TIFF"),
        testenv::run({"convert", "-size", "8x8", "xc:red", "-define", "tiff:endian=msb", "tiff:" + dir + "/tiff-be"}));
    // Same picture in the other byte order: a little-endian TIFF begins with "II", which the
    // sniffing does not recognise.
    add("tiff-le", ftNoCode,
        testenv::run({"convert", "-size", "8x8", "xc:red", "-define", "tiff:endian=lsb", "tiff:" + dir + "/tiff-le"}));
  }
  if (testenv::haveTool("ffmpeg")) {
    add("flv", code(".FLV"),
        testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.1", "-f", "flv", "-y",
                      dir + "/flv"}));
    add("aiff", code("AIFF"),
        testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=0.1:sample_rate=8000", "-f", "aiff", "-y",
                      dir + "/aiff"}));
    int rc = testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.1", "-c:v", "mpeg4",
                           "-f", "mov", "-y", dir + "/mov-ftyp"});
    // A branded movie starts with its "ftyp" atom, which the content rules
    // do not know; without it, as classic QuickTime files are laid out, the
    // "wide" atom comes first.
    add("mov-ftyp", ftNoCode, rc);
    if (rc == 0) {
      std::string movie = testenv::readFile(dir + "/mov-ftyp");
      // Guards the fixed offsets read below, up to byte 7 for the atom's name.
      ASSERT_GT(movie.size(), 28u);
      ASSERT_EQ(movie.substr(4, 4), "ftyp");
      // An atom starts with its size, a 32-bit big-endian number that includes the eight header
      // bytes. With the bytes 00 00 00 14 the size is 20, and cutting 20 bytes leaves the file
      // beginning at the next atom.
      uint32_t atom = uint32_t(uint8_t(movie[0])) << 24 | uint32_t(uint8_t(movie[1])) << 16 |
                      uint32_t(uint8_t(movie[2])) << 8 | uint8_t(movie[3]);
      testenv::writeFile(dir + "/mov", movie.substr(atom));
      add("mov", code(".MOV"), 0);
    }
  }
  // ImageMagick's policy usually refuses to write PDF, so the PDFs are
  // written here: one under 256 bytes and one above.
  std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  // The sniffing reads up to 256 bytes, so this file tests a short read. The check keeps a later,
  // longer sample from quietly losing that case; the 300 added blanks below make the full read.
  ASSERT_LT(pdf.size(), 256u);
  testenv::writeFile(dir + "/pdf-small", pdf);
  add("pdf-small", code(".PDF"), 0);
  testenv::writeFile(dir + "/pdf", pdf + std::string(300, ' '));
  add("pdf", code(".PDF"), 0);
  testenv::writeFile(dir + "/two-bytes", "BM");
  add("two-bytes", code(".BMP"), 0);
  testenv::writeFile(dir + "/text", "plain words");
  add("text", ftNoCode, 0);
  // An empty file gives 0, not determined, unlike the text file above, which was read and matched
  // nothing.
  testenv::writeFile(dir + "/empty", "");
  add("empty", 0, 0);

  for (const fixture& f : fx) {
    if (!f.made) {
      // Reports and goes on, so one failed tool does not hide the results of the other fixtures.
      ADD_FAILURE() << "could not make " << f.name;
      continue;
    }
    block p{f.name};
    EXPECT_EQ(ftSniffFile(p.s), f.want) << f.name;
  }
  // A path that does not exist, a folder and an empty path all count as not readable and give 0
  // rather than ftNoCode.
  block missing{dir + "/missing"}, folder{dir};
  EXPECT_EQ(ftSniffFile(missing.s), 0u);
  EXPECT_EQ(ftSniffFile(folder.s), 0u);
  EXPECT_EQ(ftSniffFile(strBlock{}), 0u);
}

// Files that cameras and other programs made, when the corpus is there.
TEST(Sniffing, Corpus) {
  std::string root = testenv::corpusDir();
  if (root.empty()) GTEST_SKIP() << "no media corpus";
  // Some expected codes differ from the extension's own, such as "TIFF" for a ".tif" and "AIFF"
  // for a ".aif", which shows that the answer comes from the content.
  const std::pair<const char*, uint32_t> files[] = {
      {"exiftool-images/PDF.pdf", code(".PDF")},       {"exiftool-images/BMP.bmp", code(".BMP")},
      {"exiftool-images/Photoshop.psd", code(".PSD")}, {"exiftool-images/Apple.jpg", code(".JPG")},
      {"exiftool-images/AIFF.aif", code("AIFF")},      {"exiftool-images/QuickTime.mov", code(".MOV")},
      {"exiftool-images/GeoTiff.tif", code("TIFF")},   {"exiftool-images/RTF.rtf", ftNoCode},
      {"exiftool-images/PICT.pict", ftNoCode},  // 150 bytes
  };
  int seen = 0;
  for (const auto& [name, want] : files) {
    std::string path = root + "/" + name;
    // Opened first only to see whether it exists. The sniffing gives 0 for an absent file, which
    // would look like a wrong answer in an incomplete corpus.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else continue;
    ++seen;
    block p{path};
    EXPECT_EQ(ftSniffFile(p.s), want) << name;
  }
  // Without this, a corpus folder holding none of the files would count as a pass although nothing
  // was compared.
  if (seen == 0) GTEST_SKIP() << "corpus files absent";
}

TEST_F(FileTypes, FileTypeCodeWithSniffing) {
  std::string dir = testenv::freshDir("code");
  std::string pdf = testenv::writeFile(dir + "/photo.xyz", "%PDF-1.3\n%%EOF\n");
  // A PDF under a picture's name, to show which of the two decides when the name already gives a
  // known kind.
  std::string jpgPdf = testenv::writeFile(dir + "/a.jpg", "%PDF-1.3\n");
  std::string noExt = testenv::writeFile(dir + "/README", "\x89PNG\r\n\x1A\n");
  std::string junk = testenv::writeFile(dir + "/b.xyz", "nothing known");
  struct codeCase {
    std::string path;
    bool sniff;
    uint32_t want;
    bool noKind;
  };
  // For "gone.xyz" the name gives ".XYZ", which is of no known kind, so the content is asked. The
  // file cannot be read, and that 0 replaces the name's code. For "b.xyz" the content was read but
  // shows nothing, so ".XYZ" stays.
  const codeCase cases[] = {
      {pdf, true, code(".PDF"), false},
      {pdf, false, code(".XYZ"), true},
      {jpgPdf, true, code(".JPG"), false},           // a known kind is not sniffed
      {noExt, true, code(".PNG"), false},            // no extension: the content decides
      {noExt, false, ftNoCode, true},
      {junk, true, code(".XYZ"), true},              // nothing recognised keeps the name's code
      {dir + "/gone.xyz", true, 0, true},            // unreadable: not determined
      {dir + "/x", true, 0, true},
  };
  for (const codeCase& c : cases) {
    block p{c.path};
    // Starts as the opposite of the expected answer, so the check fails if the function leaves the
    // flag alone.
    bool noKind = !c.noKind;
    EXPECT_EQ(ftFileTypeCode(p.s, c.sniff, &noKind), c.want) << c.path << " sniff " << c.sniff;
    EXPECT_EQ(noKind, c.noKind) << c.path;
  }
}

// ---- kind tests ------------------------------------------------------------------------------------------------

// The code sets, document flag groups, ending lists and kind-number
// endings as designed.
const std::pair<const char*, const char*> kSets[] = {
    {"Raw", ".3FR .ARI .ARW .BAY .CAP .CR2 .CR3 .CRW .DCR .DCS .DNG .DRF .ERF .FFF .IIQ .K25 .KDC .MEF .MOS .MRW .NEF .NRW .ORF .ORI .PEF .PTX .PXN .RAF .RAW .RW2 .RWL .RWZ .SR2 .SRF .SRW .TIF .X3F"},
    {"Image", ".BMP .COF .DCM .EPS .EXR .GIF .GPR .HIF .ICO .J2K .JP2 .JPF .JPG .JPM .JPS .JPX .JXL .MPO .PCT .PNG .PPM .PS .PSB .PSD .TGA .TIF AFDE AFPH AFPU AVIF HEIC HEIF INSP JPEG PICT TIFF WEBP"},
    {"Video", ".3GP .AVI .CRM .DV .FLV .M2V .M4V .MKV .MOV .MP4 .MPG .MPV .MTS .MXF .NEV .QT .R3D .TS .VOB .WMV BRAW DIVX GIFV INSV M2TS MOOV MPEG WEBM"},
    {"Audio", ".AAC .AIF .BWF .CDA .DFF .DSF .DSS .M4A .M4B .M4P .MP3 .OGG .WAV .WMA AIFF FLAC"},
    {"AvMedia", ".3GP .AAC .AIF .AU .AVI .DV .M2V .M4A .M4B .M4P .M4V .MOV .MP3 .MP4 .MPG .MPV .QT .WAV AIFF MOOV MPEG"},
    {"Document", ".AI .BAT .C .CPP .CSS .CSV .DIZ .DOC .EIT .EPS .GPX .H .HPP .HTM .ION .LOG .MD .ME .NFO .PDF .PPT .RC .RMD .RTF .SHS .SRT .SVG .TXT .URL .WMF .XLS .XML ACBF AFDE AFPU BLOC DOCX HTML INDD OLOC PPTX TEXT"},
    {"Book", ".CB7 .CBR .CBZ"},
    {"Archive", ".7Z .ARP .BIN .BZ2 .CAB .CB7 .CBR .CBZ .CDR .DMG .GZ .HQX .ISO .LHA .LZH .RAR .SEA .SIT .TAR .TOA .Z .ZAR .ZIP"},
    {"Executable", ".COM .DLL .EXE .SYS"},
    {"Model3d", ".3DM .FBX .MAT .MAX .MTL .OBJ LEND"},
    {"SystemFile", ".AL .BAK .BIN .CHM .COM .CPL .CS .DAT .DLL .DMP .EXE .ICO .IME .MRC .MSI .MST .NLR .OCX .OPC .PDB .PRX .QR .RDI .SLN .SUR .SYS .TLB .UCE .XMP FEST PROJ RESX"},
    {"ExtraImage", ".DCM .EPS .EXR .GPR .HIF .PSD .SVG AVIF HEIC HEIF WEBP"},
};
// The digits are the three flags in parameter order. Document codes not listed here are expected
// to give "010", so a new document kind with other flags needs an entry.
const std::pair<const char*, const char*> kDocFlagGroups[] = {
    {"111", ".PDF .EPS"},
    {"101", ".AI .SVG .WMF AFDE AFPU INDD PPTX"},
    {"000", ".PPT .XLS"},
};
// Some endings are written in upper case; endingsOf brings them to lower case before use.
const std::pair<const char*, const char*> kEndingLists[] = {
    {"RawExt", ".cr2 .cr3 .crw .raf .tif .k25 .kdc .dcs .dcr .drf .mrw .nef .nrw .orf .dng .ptx .pef .arw .srf .sr2 .srw .x3f .erf .mef .mos .raw .rw2 .cap .iiq .r3d .fff .pxn .bay .rwz .rwl"},
    {"ImageExt", ".jpg .jpeg .JP2 .J2K .JPF .JPX .JPM .tif .tiff .gif .png .eps .bmp .tga .ps .psd .pct .pict .ppm .heic .insp .webp .avif .afphoto"},
    {"VideoExt", ".avi .mov .moov .mp4 .m4v .mpg .mpeg .mpv .m2v .mts .m2ts .ts .mkv .dv .wmv .vob .divx .flv .f4v .3gp .qt .mxf .webm .r3d .insv .braw .crm .gifv"},
    {"MovieAudioExt", ".mov .mp4 .m4v .mpg .mpeg .m2v .mpv .3gp .avi .dv .m4a .m4b .m4p .mp3 .caf .aiff .aif .au .sd2 .wav .snd .amr"},
    {"AudioExt", ".wav .wave .mp3 .aiff .m4a .m4b .m4p .aac .dss .flac .ogg .dsf .dff"},
};
// Holds just the kind numbers with endings of their own. The numbers 8517, 8514 and 8518 take
// theirs from the image, RAW, audio and video lists above.
const std::pair<const char*, const char*> kKindEndings[] = {
    {"8512", ".txt .text .rtf .rtfd .log"},
    {"8520", ".url .webloc"},
    {"8513", ".ttf"},
    {"8515", ".mp3"},
    {"8519", ".zip .rar .sit .lha .arc .tar .jar .gz"},
    {"8509", ".exe .com .app .sh"},
    {"8510", ".doc .ppt .xls .mdb"},
};

// Looks a set up by its name in kSets and packs each word into a code.
std::set<uint32_t> setOf(const char* name) {
  for (const auto& [n, codes] : kSets)
    if (std::string(n) == name) {
      std::set<uint32_t> s;
      for (const std::string& w : words(codes)) s.insert(code(w));
      return s;
    }
  // A misspelt name has to fail here, because an empty set would otherwise be taken for the
  // expected one. The non-fatal form is used since GoogleTest's fatal checks work only in
  // functions that return void.
  ADD_FAILURE() << "no set " << name;
  return {};
}

// Builds the combined kinds from the basic sets, so a code in several sets, such as ".TIF" in both
// the RAW and image sets, appears once.
std::set<uint32_t> unite(std::initializer_list<std::set<uint32_t>> sets) {
  std::set<uint32_t> u;
  for (const auto& s : sets) u.insert(s.begin(), s.end());
  return u;
}

// Runs each kind test over the union of the sets, not just over its own members, so a code that
// slips into a wrong kind is found as well as a missing one.
TEST_F(FileTypes, EveryCodeSet) {
  auto raw = setOf("Raw"), image = setOf("Image"), video = setOf("Video"), audio = setOf("Audio"),
       av = setOf("AvMedia"), doc = setOf("Document"), book = setOf("Book"), archive = setOf("Archive"),
       exe = setOf("Executable"), model = setOf("Model3d"), sys = setOf("SystemFile"), extra = setOf("ExtraImage");
  std::set<uint32_t> pdf{code(".PDF")};
  // Books, executables and 3D models are not added as sets of their own. Their codes count here
  // only where another set holds them too, as ".CBZ" is also an archive and ".EXE" a system file,
  // while ".FBX" stays unknown.
  auto known = unite({image, raw, video, audio, doc, archive, sys});
  auto media = unite({image, raw, video, audio, doc, {code(".XMP")}});
  auto xmp = unite({image, raw, video, model, {code(".BWF"), code(".DNG"), code(".PDF"), code(".WAV")}});
  auto all = unite({known, av, book, exe, model, extra, xmp, media});
  // Mostly near misses: "MOV" and "TS" lack the dot and ".jpg" is in lower case, so none of them
  // may match. The packing cuts ".TIFF" and ".ORF " to ".TIF" and ".ORF", which are then judged as
  // those codes.
  for (const char* other : {".XYZ", "JPEG", ".JPE", "MOV", ".jpg", ".TIFF", ".ORF ", "TS"}) all.insert(code(other));
  all.insert(0);
  all.insert(ftNoCode);

  // The test is a plain function pointer, so that functions with different parameters can stand in
  // one table. Default arguments are not part of a pointer's type, hence the small lambdas; they
  // capture nothing and so convert to such a pointer.
  struct predicate {
    const char* name;
    bool (*test)(uint32_t);
    const std::set<uint32_t>* members;
  };
  const predicate preds[] = {
      {"ftIsRaw", [](uint32_t c) { return ftIsRaw(c); }, &raw},
      {"ftIsImage", [](uint32_t c) { return ftIsImage(c, nullptr, false); }, &image},
      {"ftIsVideo", [](uint32_t c) { return ftIsVideo(c); }, &video},
      {"ftIsAvMedia", ftIsAvMedia, &av},
      {"ftIsDocument", [](uint32_t c) { return ftIsDocument(c); }, &doc},
      {"ftIsBook", [](uint32_t c) { return ftIsBook(c, nullptr, false); }, &book},
      {"ftIsArchive", [](uint32_t c) { return ftIsArchive(c); }, &archive},
      {"ftExecutableType", ftExecutableType, &exe},
      {"ftIs3DModel", ftIs3DModel, &model},
      {"ftIsSystemFile", ftIsSystemFile, &sys},
      {"ftIsKnownKind", ftIsKnownKind, &known},
      {"ftIsMediaOrDocument", ftIsMediaOrDocument, &media},
      {"ftCanHaveXmp", ftCanHaveXmp, &xmp},
      {"ftIsExtraImageKind", ftIsExtraImageKind, &extra},
  };
  auto withRaw = unite({image, raw});
  auto bookOrPdf = unite({book, pdf});
  for (uint32_t c : all) {
    // The expectation is membership in the set, so one line checks the yes and the no answers.
    for (const predicate& p : preds) EXPECT_EQ(p.test(c), p.members->count(c) == 1) << p.name << " " << std::hex << c;
    EXPECT_EQ(ftIsImage(c, nullptr, true), withRaw.count(c) == 1) << std::hex << c;
    EXPECT_EQ(ftIsBook(c, nullptr, true), bookOrPdf.count(c) == 1) << std::hex << c;
  }
}

TEST_F(FileTypes, DocumentFlags) {
  std::map<uint32_t, std::string> groups;
  for (const auto& [flags, codes] : kDocFlagGroups)
    for (const std::string& w : words(codes)) groups[code(w)] = flags;
  for (uint32_t c : setOf("Document")) {
    // The test for presence comes first, because indexing the map with an unlisted code would add
    // an empty text.
    std::string want = groups.count(c) ? groups[c] : "010";
    // The 7 is neither of the flag values, so a flag the function did not set appears as "7" in
    // the text built below.
    uint8_t f[3] = {7, 7, 7};
    ASSERT_TRUE(ftIsDocument(c, nullptr, &f[0], &f[1], &f[2]));
    std::string got{char('0' + f[0]), char('0' + f[1]), char('0' + f[2])};
    EXPECT_EQ(got, want) << std::hex << c;
  }
  uint8_t f[3] = {7, 7, 7};
  EXPECT_FALSE(ftIsDocument(code(".JPG"), nullptr, &f[0], &f[1], &f[2]));
  EXPECT_EQ(f[0] + f[1] + f[2], 21);  // untouched
}

// The flags are checked through their sum, starting at 7 each: 21 means none was touched and 3
// means each was set to 1.
TEST_F(FileTypes, ImageFlagsAndPaths) {
  uint8_t f[3] = {7, 7, 7};
  EXPECT_TRUE(ftIsImage(code(".TIF"), nullptr, false, &f[0], &f[1], &f[2]));
  EXPECT_EQ(f[0] + f[1] + f[2], 3);
  f[0] = f[1] = f[2] = 7;
  // ".NEF" is RAW but not in the image set, so without includeRaw the answer is no and the flags
  // keep their values.
  EXPECT_FALSE(ftIsImage(code(".NEF"), nullptr, false, &f[0], &f[1], &f[2]));
  EXPECT_EQ(f[0] + f[1] + f[2], 21);
  EXPECT_TRUE(ftIsImage(code(".NEF"), nullptr, true, &f[0], nullptr, &f[2]));
  // The flag that was not passed keeps its 7, so the sum is 1 + 7 + 1 = 9.
  EXPECT_EQ(f[0] + f[1] + f[2], 9);
  f[0] = f[1] = f[2] = 7;
  // with RAW asked for the flags are set whatever the answer
  EXPECT_FALSE(ftIsImage(code(".MP4"), nullptr, true, &f[0], &f[1], &f[2]));
  EXPECT_EQ(f[0] + f[1] + f[2], 3);

  // a code of 0 or none is taken from the path; a given code wins
  block nef{std::u16string(u"/raw/DSC_0001.NEF")}, mov{std::u16string(u"/v/clip.mov")},
      cbz{std::u16string(u"/c/issue.cbz")}, pdfPath{std::u16string(u"/d/book.pdf")},
      zip{std::u16string(u"/a/b.zip")}, doc{std::u16string(u"/d/notes.pdf")};
  EXPECT_TRUE(ftIsRaw(0, &nef.s));
  EXPECT_TRUE(ftIsRaw(ftNoCode, &nef.s));
  // A real code is not replaced by the path's, even though this path ends in a RAW extension.
  EXPECT_FALSE(ftIsRaw(code(".JPG"), &nef.s));
  EXPECT_TRUE(ftIsImage(0, &nef.s, true));
  EXPECT_TRUE(ftIsVideo(ftNoCode, &mov.s));
  EXPECT_TRUE(ftIsBook(0, &cbz.s, false));
  // The same path gives both answers, here and in the next line, which shows that the switch also
  // acts on a code taken from the path.
  EXPECT_FALSE(ftIsBook(0, &pdfPath.s, false));
  EXPECT_TRUE(ftIsBook(0, &pdfPath.s, true));
  EXPECT_TRUE(ftIsArchive(0, &zip.s));
  f[0] = f[1] = f[2] = 7;
  EXPECT_TRUE(ftIsDocument(0, &doc.s, &f[0], &f[1], &f[2]));
  // The flags follow the code found through the path: ".PDF" sets 1, 1, 1.
  EXPECT_EQ(f[0] + f[1] + f[2], 3);
  // With neither a code nor a path there is nothing to judge, and the answer is no.
  EXPECT_FALSE(ftIsRaw(0, nullptr));
}

// Gives the named list in lower case, so that sets can be merged and compared. The tests make the
// upper-case forms themselves.
std::set<std::string> endingsOf(const char* name) {
  for (const auto& [n, list] : kEndingLists)
    if (std::string(n) == name) {
      std::set<std::string> s;
      for (std::string w : words(list)) {
        // The cast matters: std::tolower is undefined for a negative value, which a plain char may
        // hold.
        for (char& ch : w) ch = char(std::tolower(uint8_t(ch)));
        s.insert(w);
      }
      return s;
    }
  ADD_FAILURE() << "no list " << name;
  return {};
}

std::string upper(std::string s) {
  for (char& ch : s) ch = char(std::toupper(uint8_t(ch)));
  return s;
}

TEST_F(FileTypes, PathEndings) {
  auto raw = endingsOf("RawExt"), image = endingsOf("ImageExt"), video = endingsOf("VideoExt"),
       movieAudio = endingsOf("MovieAudioExt"), audio = endingsOf("AudioExt");
  // Mirrors the function, which accepts the RAW endings after its own. Without this, ".nef" would
  // be reported as a wrong yes.
  image.insert(raw.begin(), raw.end());
  struct list {
    const char* name;
    bool (*test)(const strBlock&);
    const std::set<std::string>* endings;
  };
  const list lists[] = {{"raw", ftIsRawExt, &raw},
                        {"image", ftIsImageExt, &image},
                        {"video", ftIsVideoExt, &video},
                        {"movie/audio", ftIsMovieAudioExt, &movieAudio},
                        {"audio", ftIsAudioExt, &audio}};
  std::set<std::string> all;
  for (const list& l : lists) all.insert(l.endings->begin(), l.endings->end());
  for (const auto& [n, e] : kKindEndings)
    for (const std::string& w : words(e)) all.insert(w);
  // Endings one letter off a real one, such as ".mp33" and ".jpe", catch a comparison that accepts
  // a mere beginning or a part.
  for (const char* other : {".jpe", ".mp", ".mp33", ".dvd", ".text"}) all.insert(other);
  // Each ending is tried in lower case, in upper case, behind another dot and as the whole path.
  for (const std::string& e : all)
    for (const std::string& path : {"/media/a" + e, "/media/a" + upper(e), "/media/x.y" + e, e}) {
      block p{path};
      for (const list& l : lists) EXPECT_EQ(l.test(p.s), l.endings->count(e) == 1) << l.name << " " << path;
    }
  // only the ending counts
  for (const char* path : {"/media/x.mov.part", "/media/xmov", "/media/x.mov/", "", "mov"}) {
    // In turn: the ending is followed by another one, lacks its dot, is followed by a separator,
    // or the path is empty or shorter than the ending.
    block p{std::string(path)};
    EXPECT_FALSE(ftIsVideoExt(p.s)) << path;
  }
  block folder{std::u16string(u"/media/Holiday.mov")};
  EXPECT_TRUE(ftIsVideoExt(folder.s));
}

TEST_F(FileTypes, KindNumbers) {
  // The rules in the order they are tried: image or RAW endings first, then
  // the designed endings and lists.
  std::vector<std::pair<int32_t, std::set<std::string>>> rules;
  // The order in which the rules are pushed is part of the expectation, since some endings belong
  // to several lists. ".r3d" is in the RAW and video lists and must give 8517; ".mp3" has its own
  // number 8515, which stands before the audio list's 8514.
  auto image = endingsOf("ImageExt"), raw = endingsOf("RawExt");
  image.insert(raw.begin(), raw.end());
  rules.push_back({8517, image});
  auto endingsOfNumber = [&](const char* n) {
    for (const auto& [num, e] : kKindEndings)
      if (std::string(num) == n) {
        auto w = words(e);
        return std::set<std::string>(w.begin(), w.end());
      }
    return std::set<std::string>{};
  };
  for (const char* n : {"8512", "8520", "8513", "8515"}) rules.push_back({std::stoi(n), endingsOfNumber(n)});
  rules.push_back({8514, endingsOf("AudioExt")});
  rules.push_back({8518, endingsOf("VideoExt")});
  for (const char* n : {"8519", "8509", "8510"}) rules.push_back({std::stoi(n), endingsOfNumber(n)});
  // These three are in none of the rules and must give 0.
  std::set<std::string> all{".xyz", ".jpe", ".d"};
  for (const auto& r : rules) all.insert(r.second.begin(), r.second.end());
  for (const std::string& e : all) {
    // Takes the first rule that holds the ending, which is how the overlaps are settled.
    int32_t want = 0;
    for (const auto& r : rules)
      if (r.second.count(e)) {
        want = r.first;
        break;
      }
    // The upper-case path checks that case is ignored here too; the names further down cover lower
    // case.
    block p{"/files/item" + upper(e)};
    EXPECT_EQ(ftKindNumber(p.s), want) << e;
  }
  const std::pair<const char*, int32_t> named[] = {{"song.mp3", 8515}, {"song.wav", 8514}, {"a.webloc", 8520},
                                                   {"b.tif", 8517},    {"c.nef", 8517},    {"d.r3d", 8517},
                                                   {"README", 0}};
  for (const auto& [n, want] : named) {
    block p{std::string(n)};
    EXPECT_EQ(ftKindNumber(p.s), want) << n;
  }
}

TEST(ExtensionTexts, Table) {
  // Tail codes such as "STO7", "SIGN" and "OAST" are what the four-character rule yields before
  // the remap. They must give the same text as the final code, as "STO7" and "ORV7" both do with
  // ".Orvisto7".
  const std::pair<uint32_t, const char*> cases[] = {
      {code("JPEG"), ".JPEG"},     {code(".JPG"), ".JPG"},       {code(".TS"), ".ts"},
      {code(".ION"), ""},          {code("ENCE"), ""},           {code("WEQ7"), ""},
      {code("ORV7"), ".Orvisto7"}, {code("STO7"), ".Orvisto7"},  {code("UNE7"), ".kestrune7"},
      {code("SIGN"), ".afdesign"}, {code("HOTO"), ".afphoto"},   {code("FPUB"), ".afpub"},
      {code("BLOC"), ".webloc"},   {code("OAST"), ".toast"},     {code("OLOC"), ".mailtoloc"},
      {code(".C"), ".C"},          {code(".AU"), ".AU"},         {code("FLAC"), ".FLAC"},
      {0, ""},                     {ftNoCode, ""},
  };
  for (const auto& [c, want] : cases) {
    char buf[ftExtensionTextSize];
    // Filled with visible characters, so a text written without its terminating zero would run on
    // into them and differ.
    std::memset(buf, 'x', sizeof buf);
    ftExtensionText(c, buf);
    EXPECT_STREQ(buf, want) << std::hex << c;
  }
}

// ---- kind descriptions ------------------------------------------------------------------------------------------

std::string utf8Of(strBlock s) {
  std::string out = strToFileName(s);
  memFreeDA(&s);
  return out;
}

// The numbers of the statistics line. They run on over the life of the process and are not reset
// by a release, so CacheAndExpiry compares differences against a base.
struct wfsStats {
  // The zeros stay when no statistics line is found.
  unsigned long stored = 0, caches = 0, hits = 0, requests = 0;
};

// Releases the cache with its statistics line and reads the line.
wfsStats releaseWithStats(int* releaseLines = nullptr) {
  logCapture log(2);
  wfsRelease(true);
  wfsStats s;
  for (const std::string& l : log.all()) {
    // Searched for inside the line, so text in front of it does not matter. The format below must
    // match the log's wording up to the last number; where it departs, the remaining fields keep
    // 0.
    size_t at = l.find("wfsStats: ");
    if (at != std::string::npos)
      std::sscanf(l.c_str() + at, "wfsStats: stored %lu ftStrings in %lu caches, %lu of %lu requests succesful.",
                  &s.stored, &s.caches, &s.hits, &s.requests);
  }
  if (releaseLines) *releaseLines = int(log.count("releasing winFiletypeString cache..."));
  return s;
}

// Atomic because EightThreads moves the clock on from several threads while the cache reads it.
std::atomic<uint32_t> g_now{1000};
// The engine takes a plain function pointer, which cannot carry state, so the time has to live in
// a global variable.
uint32_t fakeTick() { return g_now.load(); }

// Starts each test with an empty cache and a clock under the test's control.
class KindStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache goes before the clock changes, so none that was stamped with the real time is
    // later judged by the fake one.
    releaseWithStats();
    ftSetTickSourceForTests(fakeTick);
  }
  void TearDown() override {
    // The real clock comes back first and the cache filled under the fake one is dropped after it,
    // so later tests do not meet a cache with a made-up creation time.
    ftSetTickSourceForTests(nullptr);
    releaseWithStats();
  }
};

TEST_F(KindStrings, FromTheMimeDatabase) {
  const std::pair<const char*, const char*> known[] = {
      {".JPG", ".jpg"}, {"JPEG", ".jpeg"}, {".C", ".c"}, {".PDF", ".pdf"}, {"FLAC", ".flac"}};
  for (const auto& [c, ext] : known) {
    std::string want = pf::mimeDescriptionOfExtension(ext);
    // Needs an installed MIME database. Without this check two empty texts would compare equal and
    // prove nothing.
    ASSERT_FALSE(want.empty()) << ext;
    EXPECT_EQ(utf8Of(ftKindString(code(c))), want) << c;
  }
  // Both results are unallocated, so there is no block to free.
  EXPECT_EQ(strLength(ftKindString(0)), 0u);
  EXPECT_EQ(strLength(ftKindString(code("ZQXW"))), 0u);
}

TEST_F(KindStrings, CacheAndExpiry) {
  // The set-up has already emptied the cache; this release serves to read the totals from which
  // the differences below are taken.
  wfsStats base = releaseWithStats();
  logCapture log(2);
  g_now = 1000;
  std::string jpg = utf8Of(ftKindString(code(".JPG")));  // asked, stored: a new cache
  // 720000 ms is exactly 12 minutes after the creation at 1000. The limit itself still counts as
  // fresh, and only the next millisecond, tested below, expires the cache.
  g_now = 1000 + 720000;
  EXPECT_EQ(utf8Of(ftKindString(code(".JPG"))), jpg);  // from the cache
  EXPECT_EQ(strLength(ftKindString(code("ZQXW"))), 0u);  // unknown: asked, nothing stored
  EXPECT_EQ(strLength(ftKindString(code("ZQXW"))), 0u);
  EXPECT_EQ(log.count("releasing winFiletypeString cache..."), 0u);
  g_now = 1000 + 720001;  // older than 12 minutes: dropped and asked again
  EXPECT_EQ(utf8Of(ftKindString(code(".JPG"))), jpg);
  EXPECT_EQ(log.count("releasing winFiletypeString cache..."), 1u);
  EXPECT_TRUE(log.has("releasing winFiletypeString cache... : 1 : 1.000"));
  // Five milliseconds after the second cache was made, so this is a hit. It shows that the age
  // runs from the rebuild and not from the first creation.
  g_now = 1000 + 720001 + 5;
  EXPECT_EQ(utf8Of(ftKindString(code(".JPG"))), jpg);
  wfsStats s = releaseWithStats();
  // Two descriptions were stored, one in each of two caches. The hits are the request at exactly
  // 12 minutes and the last one; the unknown code adds none.
  EXPECT_EQ(s.stored - base.stored, 2u);
  EXPECT_EQ(s.caches - base.caches, 2u);
  EXPECT_EQ(s.hits - base.hits, 2u);
  // look-ups: 1st, 2nd, two unknown, 4th (the 3rd skips it); stores: 1st and 3rd
  EXPECT_EQ(s.requests - base.requests, 7u);
}

// Lets look-ups, expiry and explicit releases collide, and checks that each thread still gets the
// right text each time.
TEST_F(KindStrings, EightThreads) {
  const char* codes[] = {".JPG", ".PNG", ".PDF", "JPEG", ".C", "ZQXW", "TIFF", ".MP3", ".ZIP", "HTML"};
  std::map<uint32_t, std::string> want;
  // The expected texts are fetched before the threads start. "ZQXW" has no description, so the
  // path that stores nothing is exercised as well.
  for (const char* c : codes) want[code(c)] = utf8Of(ftKindString(code(c)));
  // Threads only count mismatches, and the main thread judges the sum once they have ended.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // The offset t makes neighbouring threads ask for different codes at the same step, so
        // storing and finding mix.
        uint32_t c = code(codes[(i + t) % 10]);
        if (utf8Of(ftKindString(c)) != want[c]) ++wrong;
        // the clock runs fast, so the cache expires and grows again all the time
        g_now += 40000;
        // Six releases from outside, at steps 0, 50 and so on up to 250, while the other threads
        // may be in the middle of a look-up.
        if (t == 0 && i % 50 == 0) wfsRelease(false);
      }
    });
  // The threads use locals of this test by reference, so they must have ended before the counts
  // are read and the test returns.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  wfsStats s = releaseWithStats();
  // The clock advances by 8 * 300 * 40000 = 96000000 ms, room for about 133 lifetimes of 12
  // minutes. The exact number of caches depends on how the threads interleave, so only a low bound
  // is asked for.
  EXPECT_GT(s.caches, 10u);
  // A hit is also a request, so the hits can never exceed the requests, even when counted from
  // several threads.
  EXPECT_GE(s.requests, s.hits);
}

}  // namespace

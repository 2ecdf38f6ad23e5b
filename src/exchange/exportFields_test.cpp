#include "exchange/exportFields.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stringMarkup.h"
#include "database/dbCatNames.h"
#include "dbCatalogs.h"
#include "exchange/exportOutput_test.h"
#include "exchange/exportTables.h"
#include "exchange/exportXml.h"
#include "imaging/barcodeEngine.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using exptest::settingsOf;

std::u16string field(int32_t format, std::u16string_view value, uint32_t column = 4276) {
  strBlock line{};
  strInit(&line, 8);
  expWriteField(&line, strFromView(value), settingsOf(format), column);
  std::u16string t(strView(line));
  memFreeDA(&line);
  return t;
}

TEST(Cells, TheRulesForTabAndComma) {
  struct {
    std::u16string in, text, csv;
  } cases[] = {
      {u"a,b", u"a,b", u"\"a,b\""},
      {u"a,\"b\"", u"a,\"b\"", u"\"a,'b'\""},
      {u"say \"hi\"", u"say \"hi\"", u"say \"hi\""},  // quotes inside, no separator: as it is
      {u"\"hi\" there", u"\"'hi' there\"", u"\"'hi' there\""},  // a leading quote would open a quoted cell
      {u"a\tb", u"\"a\tb\"", u"a\tb"},
      {u"l1\r\nl2", u"l1  l2", u"l1  l2"},  // a line break alone never quotes
      {u"x\ny,\"z\"", u"x y,\"z\"", u"\"x y,'z'\""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field(expFormatText, c.in), c.text) << strViewToUtf8(c.in);
    EXPECT_EQ(field(expFormatCsv, c.in), c.csv) << strViewToUtf8(c.in);
  }
  EXPECT_EQ(field(expFormatHtmlReport, u"a\r\nb,\"c\""), u"a  b,\"c\"");  // other formats: line breaks only
}

TEST(XmlFields, EscapingOfFieldText) {
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"\u00E9 \u20AC \u2014", u"<name>&#233; &#8364; &#8212;</name>\n"},
      {u"&copy; &x AT&T", u"<name>&amp;copy; &amp;x AT&amp;T</name>\n"},
      {u"a\tb\r\nc", u"<name>ab\r\nc</name>\n"},
      {u"<b>bold</b>", u"<name>\n&lt;b&gt;bold&lt;/b&gt;</name>\n"},
      {u"\"'", u"<name>&quot;&apos;</name>\n"},
      {u"\u00F6", u"<name>\u00F6</name>\n"},  // outside the set: as it is
      {u"", u""},                              // nothing for an empty field
  };
  for (const auto& c : cases) EXPECT_EQ(field(expFormatXml, c.in), c.out) << strViewToUtf8(c.in);
  EXPECT_EQ(field(expFormatXml, u"5|1|2", expColumnItemId), u"<itemID>5|1|2</itemID>\n");
  EXPECT_EQ(field(expFormatXml, u"x", 4277), u"<size>x</size>\n");
  EXPECT_EQ(field(expFormatXml, u"x", 12), u"");  // no key, no element
}

// Every row's tag is the column key of its id, and its header the string
// table's text, so the text, CSV and XML writers agree.
TEST(ColumnTables, TagsAndHeadersAgreeWithTheirTables) {
  struct {
    std::span<const expColumn> rows;
    size_t count, cells;
  } tables[] = {{expFixedColumns(), 15, 15}, {expMediaColumns(), 10, 10}, {expMp3Columns(), 17, 14},
                {expExifColumns(), 19, 19},  {expIptcColumns(), 33, 33}, {expCatalogInfoColumns(), 16, 11}};
  for (const auto& t : tables) {
    EXPECT_EQ(t.rows.size(), t.count);
    size_t cells = 0;
    for (const expColumn& c : t.rows) {
      strBlock key = optColumnKey(c.columnId);
      EXPECT_EQ(std::u16string(strView(key)), c.tag) << c.columnId;
      strFreeIfTemp(&key, true);
      if (!c.headerId) continue;
      ++cells;
      strBlock h = strFromResource(c.headerId);
      EXPECT_EQ(std::u16string(strView(h)), c.header) << c.headerId;
      memFreeDA(&h);
    }
    EXPECT_EQ(cells, t.cells);
  }
  EXPECT_EQ(expFixedColumns()[14].switchOffset, offsetof(exportSettings, includeVersion));
}

// An output file with the byte-order mark, as the workers open it.
class ExportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::freshDir("export");
    optReleaseRecord();
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  }
  void TearDown() override {
    if (file_ >= 0) feClose(file_);
    optReleaseRecord();
  }
  void open(const std::string& name) {
    path_ = dir_ + "/" + name;
    strBlock p = strFromUtf8(path_);
    ASSERT_EQ(feCreate(p, &file_, false, false), stOk);
    memFreeDA(&p);
    const uint8_t bom[2] = {0xFF, 0xFE};
    feA2f(file_, 2, bom);
  }
  // The file's text after the byte-order mark.
  std::u16string text() {
    const std::string b = testenv::readFile(path_);
    EXPECT_GE(b.size(), 2u);
    EXPECT_EQ(b.substr(0, 2), "\xFF\xFE");
    std::u16string t;
    for (size_t i = 2; i + 1 < b.size(); i += 2) t += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
    return t;
  }
  static void setExtraField(uint32_t n, const std::string& name) {
    memChFDA(&optRecord()->textEntries, n, optTextEntryType, uint32_t(name.size()), name.data());
  }
  static uint32_t catalog(std::initializer_list<std::pair<uint32_t, std::string>> texts) {
    return dbTestAdd(dbTestHeader(), texts);
  }
  static std::vector<std::u16string> lines(const std::u16string& t) { return exptest::linesOf(t); }
  static size_t cells(const std::u16string& line, char16_t sep) { return exptest::cellsOf(line, sep); }

  dbTestStorage storage_;
  std::string dir_, path_;
  pf::fileHandle file_ = -1;
};

TEST_F(ExportFile, ItemHeaderLines) {
  open("items.txt");
  exportSettings s = settingsOf(expFormatText);
  s.includeName = s.includeSize = 1;
  // The four combinations of a fixed column and a group: each header stands
  // above its column, and the line holds the cells an item line holds.
  for (int version = 0; version < 2; ++version)
    for (int media = 0; media < 2; ++media) {
      s.includeVersion = uint8_t(version);
      s.includeMediaInfo = uint8_t(media);
      ASSERT_EQ(expItemHeader(file_, s), stOk);
    }
  s = settingsOf(expFormatText);  // nothing on: a separator and FileCheck
  expItemHeader(file_, s);
  s.includeName = 1;
  s.includeMp3Tags = 1;  // an empty cell between the fixed part and the group
  expItemHeader(file_, s);

  const std::vector<std::u16string> l = lines(text());
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], u"Name\tSize\t\tFileCheck");
  EXPECT_EQ(l[1].substr(0, 22), u"Name\tSize\tMedia Info\tD");
  EXPECT_EQ(cells(l[1], u'\t'), 2u + 10 + 1);
  EXPECT_EQ(l[2], u"Name\tSize\tVersion\t\tFileCheck");
  EXPECT_EQ(cells(l[3], u'\t'), 3u + 10 + 1);
  EXPECT_EQ(l[3].substr(0, 25), u"Name\tSize\tVersion\tMedia I");
  EXPECT_NE(l[3].find(u"\tSamplesize\tChannels\tAudio Tracks\tSubtitles\tFramerate\tCapture fps\tFileCheck"),
            std::u16string::npos);
  EXPECT_EQ(l[4], u"\tFileCheck");
  EXPECT_EQ(l[5].substr(0, 16), u"Name\t\tMP3.Title\t");
  EXPECT_EQ(cells(l[5], u'\t'), 1u + 1 + 14 + 1);
}

TEST_F(ExportFile, HeaderLinesAreCutAt10237Characters) {
  open("long.csv");
  std::u16string t(10236, u'a');
  t += u"\U0001F600";  // a pair across the cut goes whole
  t += std::u16string(10300 - t.size(), u'b');
  ASSERT_EQ(expWriteHeaderLine(file_, strFromView(t)), stOk);
  expWriteHeaderLine(file_, strFromView(std::u16string(10300, u'c')));
  const std::vector<std::u16string> l = lines(text());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], std::u16string(10236, u'a'));
  EXPECT_EQ(l[1], std::u16string(10237, u'c'));
}

TEST_F(ExportFile, CatalogInfoLines) {
  open("cats.csv");
  const uint32_t with = catalog({{ceName, "With"}, {ceComment, "a comment"}, {ceLocation, "Shelf"}});
  const uint32_t without = catalog({{ceName, "Without"}});
  exportSettings s = settingsOf(expFormatCsv);
  expCatInfoHeader(file_, s);
  expCatInfoLine(file_, with, s, nullptr);
  expCatInfoLine(file_, without, s, nullptr);
  expCatInfoLine(file_, 987654, s, nullptr);  // not in the list: the name cell alone
  s.levels = -2;
  expCatInfoHeader(file_, s);
  expCatInfoLine(file_, with, s, nullptr);
  const std::vector<std::u16string> l = lines(text());
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].substr(0, 19), u"Name,Size,Unused,Fi");
  EXPECT_EQ(l[0].substr(l[0].size() - 9), u",Comment,");
  EXPECT_EQ(cells(l[0], u','), 17u);  // 16 cells, and the empty one behind the last separator
  EXPECT_EQ(cells(l[1], u','), 17u);
  EXPECT_EQ(l[1].substr(0, 5), u"With,");
  EXPECT_NE(l[1].find(u",Shelf,"), std::u16string::npos);
  EXPECT_EQ(l[1].substr(l[1].size() - 11), u",a comment,");
  EXPECT_EQ(cells(l[2], u','), 16u);  // one cell fewer, at its end
  EXPECT_EQ(l[3], u",");
  EXPECT_EQ(l[4], u"Name,");
  EXPECT_EQ(l[5], u"With,");
}

// Python's csv module reads as many cells in each catalog line as in the
// header, with a name that begins with a quote and an extra field's name
// holding the separator.
TEST_F(ExportFile, TextAndCsvReadBackWithPython) {
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "python3 is missing";
  const std::string check =
      "import csv,io,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "t=b.decode('utf-16')\n"
      "assert b[:2]==b'\\xff\\xfe' and '\\ufeff' not in t\n"
      "rows=list(csv.reader(io.StringIO(t,newline=''),delimiter=sys.argv[2]))\n"
      "o=' '.join(str(len(r)) for r in rows)+'\\n'+rows[0][11]+'|'+rows[1][0]+'|'+rows[2][0]+'\\n'\n"
      "sys.stdout.buffer.write(o.encode('utf-8'))\n";
  for (int32_t format : {expFormatText, expFormatCsv}) {
    const exportSettings s = settingsOf(format);
    const std::string sep = format == expFormatCsv ? "," : "\t";
    open(format == expFormatCsv ? "cats.csv" : "cats.txt");
    setExtraField(1, "Box" + sep + "Shelf");
    const uint32_t a = catalog({{ceName, "\"Best\" of"}, {ceComment, "c1"}});
    const uint32_t b = catalog({{ceName, "x" + sep + "y \xff"}, {ceComment, "line\r\nbreak"}});
    expCatInfoHeader(file_, s);
    expCatInfoLine(file_, a, s, nullptr);
    expCatInfoLine(file_, b, s, nullptr);
    feClose(file_);
    file_ = -1;
    std::string out;
    ASSERT_EQ(testenv::run({"python3", "-c", check, path_, sep}, &out), 0) << out;
    EXPECT_EQ(out, "17 17 17\nBox" + sep + "Shelf|'Best' of|x" + sep + "y \xEF\xBF\xBD\n");
  }
}

TEST_F(ExportFile, XmlCatalogInfoElements) {
  const uint32_t with = catalog({{ceName, "Disc"}, {ceComment, "note"}, {ceSerialNumber, "S1"}});
  const uint32_t without = catalog({{ceName, "Plain"}});
  auto elements = [&](uint32_t cat, int32_t levels) {
    strBlock line{};
    expCatInfoAppend(&line, cat, settingsOf(expFormatXml, levels), nullptr);
    std::u16string t(strView(line));
    memFreeDA(&line);
    return t;
  };
  EXPECT_EQ(elements(with, -2), u"<name>Disc</name>\n");
  const std::u16string all = elements(with, -1);
  EXPECT_EQ(all, elements(with, 9999));
  EXPECT_EQ(all.substr(0, 18), u"<name>Disc</name>\n");
  EXPECT_NE(all.find(u"<serialNo>S1</serialNo>\n"), std::u16string::npos);
  EXPECT_EQ(all.substr(all.size() - 24), u"<comment>note</comment>\n");
  EXPECT_EQ(all.find(u"\t"), std::u16string::npos);
  EXPECT_EQ(elements(without, -1).find(u"<comment>"), std::u16string::npos);
  EXPECT_EQ(elements(987654, 9999), u"");
}

// The frame, the root's attributes, the pictures folder, and the barcode
// element with a stand-in for the barcode tool.
TEST_F(ExportFile, XmlDocumentFrame) {
  const std::string bin = testenv::freshDir("bin");
  testenv::writeFile(bin + "/zint",
                     "#!/bin/sh\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then printf PNG > \"$2\"; fi; shift; done\n");
  ::chmod((bin + "/zint").c_str(), 0755);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  barcodeForget();

  open("doc.xml");
  exportJob job{};
  job.file = file_;
  job.outputPath = strFromUtf8(path_);
  job.settings = settingsOf(expFormatXml, -1);
  job.settings.catalogBarcodes = 1;  // barcodes alone prepare the folder too
  fs::create_directories(dir_ + "/thumbs");
  ASSERT_EQ(expXmlHeader(&job, 2, 7), stOk);
  EXPECT_TRUE(fs::is_directory(dir_ + "/thumbs"));
  const uint32_t cat = catalog({{ceName, "Disc #1"}});
  job.settings.levels = -2;
  expCatInfoLine(file_, cat, job.settings, &job);
  ASSERT_EQ(expXmlFooter(&job), stOk);
  ::setenv("PATH", path.c_str(), 1);
  barcodeForget();
  EXPECT_EQ(text(),
            u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
            u"<OrvistoExport version=\"7.8.7\" catalogs=\"2\" items=\"7\" levels=\"4294967295\">\n"
            u"<name>Disc #1</name>\n<barcodeimage>Disc -1.png</barcodeimage>\n"
            u"</OrvistoExport>\n");
  EXPECT_TRUE(fs::exists(dir_ + "/thumbs/Disc -1.png"));
  // Without an open file nothing is written; a pictures folder that holds
  // an earlier export's files stays with them.
  exportJob again = job;
  again.file = -1;
  EXPECT_EQ(expXmlHeader(&again, 0, 0), stFail);
  EXPECT_EQ(expXmlFooter(&again), stFail);
  feClose(file_);
  file_ = -1;
  open("doc2.xml");
  again.file = file_;
  EXPECT_EQ(expXmlHeader(&again, 0, 0), stOk);
  EXPECT_TRUE(fs::exists(dir_ + "/thumbs/Disc -1.png"));
  memFreeDA(&job.outputPath);
}

// A document of the frame and catalog info is XML that xmllint accepts, and
// ElementTree gives back every text: the old entity set, the markup
// characters, and a byte that is not UTF-8 (as U+FFFD).
TEST_F(ExportFile, XmlDocumentReadsBack) {
  if (!testenv::haveTool("xmllint") || !testenv::haveTool("python3")) GTEST_SKIP() << "xmllint or python3 is missing";
  std::u16string every = u"&<>\"'";
  for (char16_t c : std::u16string(u"\u00A1\u00A2\u00A3\u00A7\u00A9\u00AB\u00AE\u00B0\u00B1\u00B6\u00B7\u00BB\u00BC"
                                   u"\u00BD\u00BE\u00C9\u00E1\u00E9\u2013\u2014\u2018\u2019\u201A\u201C\u201D\u201E"
                                   u"\u2020\u2021\u2022\u2026\u2032\u2033\u20AC\u2122\u2153\u2248\u2260\u2264\u2265"))
    every += c;
  const std::string name = strViewToUtf8(every) + " \xff end";
  const uint32_t a = catalog({{ceName, name}, {ceComment, "two\nlines &amp; <tags>"}});
  const uint32_t b = catalog({{ceName, "<starts with markup>"}});
  open("doc.xml");
  exportJob job{};
  job.file = file_;
  job.outputPath = strFromUtf8(path_);
  job.settings = settingsOf(expFormatXml, 9999);
  expXmlHeader(&job, 2, 0);
  expCatInfoLine(file_, a, job.settings, &job);
  expCatInfoLine(file_, b, job.settings, &job);
  expXmlFooter(&job);
  memFreeDA(&job.outputPath);
  feClose(file_);
  file_ = -1;
  std::string lint;
  EXPECT_EQ(testenv::run({"xmllint", "--noout", path_}, &lint), 0) << lint;
  const std::string read =
      "import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "print(r.get('levels'))\n"
      "for e in r.iter('name'): print(e.text.encode('utf-8').hex())\n"
      "for e in r.iter('comment'): print(e.text.encode('utf-8').hex())\n";
  std::string out;
  ASSERT_EQ(testenv::run({"python3", "-c", read, path_}, &out), 0) << out;
  auto hex = [](const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) h += std::string{d[c >> 4], d[c & 15]};
    return h;
  };
  EXPECT_EQ(out, "9999\n" + hex(strViewToUtf8(every) + " \xEF\xBF\xBD end") + "\n" + hex("\n<starts with markup>") +
                     "\n" + hex("two\nlines &amp; <tags>") + "\n");
}

}  // namespace

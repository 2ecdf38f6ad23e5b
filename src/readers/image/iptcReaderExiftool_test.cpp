// The IIM parser against exiftool: the IPTC blocks exiftool extracts from the
// corpus and from pictures into which it wrote known texts, with and without
// the UTF-8 character set. Every slot, the creation date and the urgency must
// agree with exiftool's reading (lists as lines).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "byteReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/exiftoolCompare_test.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using namespace exiftoolCompare;

// Checks iptcParse against exiftool's reading of the same bytes. readWithExiftool runs the tool
// once over a list of files and keeps, for each file with an IPTC block, the tags and the raw
// block; parsed then runs the parser on that block and owns the texts. The corpus samples are read
// once and shared by two tests, one comparing values and one cutting the blocks short. The last
// test writes its own pictures and also checks fixed expected values. Without the tools or the
// corpus the tests skip.
struct sample {
  std::string path;
  QJsonObject tags;
  std::string block;
};

// exiftool's IPTC reading of the files that have an IPTC block, with the block.
std::vector<sample> readWithExiftool(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  // The paths go through an argument file, one a line, so that a large corpus does not run into
  // the length limit of a command line.
  std::string args = testenv::writeFile(testenv::freshDir("args") + "/files.txt", list);
  std::string json;
  testenv::run({"exiftool", "-q", "-q", "-j", "-n", "-G1", "-b", "-IPTC:all", "-IPTC", "-@", args}, &json);
  std::vector<sample> out;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
    sample s;
    s.tags = v.toObject();
    s.path = s.tags.value("SourceFile").toString().toStdString();
    QString b = s.tags.value("IPTC:IPTC").toString();
    // Files without an IPTC block have no such value and drop out here. The prefix is seven
    // characters long, which mid(7) skips below.
    if (!b.startsWith("base64:")) continue;
    s.block = QByteArray::fromBase64(b.mid(7).toLatin1()).toStdString();
    out.push_back(std::move(s));
  }
  return out;
}

struct parsed {
  explicit parsed(const std::string& block) {
    byteReader r(block);
    iptcParse(r.get(), 0, block.size(), &s);
  }
  ~parsed() {
    iptcFreeParsed(&s);
    // iptcFreeParsed leaves slots 19 and 21 to 24 alone; this loop covers them. The slots it did
    // release are unallocated by now, so passing them again does nothing.
    for (strBlock& b : s.texts) memFreeDA(&b);
  }
  std::u16string slot(uint32_t n) const { return std::u16string(strView(s.texts[n])); }
  // The zeroing happens before the constructor's body runs, and iptcParse needs it: it frees what
  // slots 0 to 15 hold and appends to the persons.
  iptcStrings s{};
};

// Each difference becomes a failure of its own with the file's path, so one run shows all
// disagreements of a sample.
void parseAndCompare(const sample& s) {
  parsed p(s.block);
  for (const std::string& m : iptcCompare(s.tags, p.s)) ADD_FAILURE() << s.path << ": " << m;
}

const std::vector<sample>& corpusSamples() {
  static const std::vector<sample> samples = [] {
    std::string root = testenv::corpusDir();
    if (root.empty() || !testenv::haveTool("exiftool")) return std::vector<sample>();
    std::vector<std::string> files;
    std::error_code ec;
    // The error code keeps an unreadable directory from throwing; if the root itself cannot be
    // opened, the loop has no rounds.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
    return readWithExiftool(files);
  }();
  return samples;
}

TEST(IptcAgainstExiftool, TheCorpus) {
  if (corpusSamples().empty()) GTEST_SKIP() << "no corpus or no exiftool";
  // Keeps the comparison from passing on a corpus that yields hardly any blocks.
  EXPECT_GE(corpusSamples().size(), 5u);
  for (const sample& s : corpusSamples()) parseAndCompare(s);
}

TEST(IptcAgainstExiftool, TruncatedBlocksEnd) {
  if (corpusSamples().empty()) GTEST_SKIP() << "no corpus or no exiftool";
  std::string path = testenv::freshDir("cut") + "/block.iim";
  for (const sample& s : corpusSamples()) {
    // Every length of the block named by the caller, and the file itself cut
    // at 64 places.
    {
      byteReader r(s.block);
      // The step is 1 below 512 bytes and grows with n, for instance to 3 at 1,024, which keeps
      // large blocks affordable. Nothing is compared; each call only has to return.
      for (size_t n = 0; n <= s.block.size(); n += 1 + n / 512) {
        iptcStrings t{};
        iptcParse(r.get(), 0, n, &t);
        iptcFreeParsed(&t);
      }
    }
    testenv::writeFile(path, s.block);
    // k runs from 63 down to 0, so a block of 640 bytes is cut to 630, 620 and so on to an empty
    // file. Going downwards matters: enlarging the file again would fill it with zeros instead of
    // the block's bytes.
    for (size_t k = 64; k-- > 0;) {
      fs::resize_file(path, s.block.size() * k / 64);
      pf::fileHandle fd = pf::noFile;
      ASSERT_EQ(pf::openFile(path.c_str(), pf::openRead, &fd), 0u);
      rbReader r{};
      // The file handle is closed here only when opening failed and left no reader handle;
      // otherwise rbClose below ends the reader.
      if (rbOpen(&r, fd, 65536) != stOk && !r.handle) pf::closeFile(fd);
      iptcStrings t{};
      // The length stays that of the whole block, so the scan meets the end of the file before the
      // end it was told.
      iptcParse(&r, 0, s.block.size(), &t);
      iptcFreeParsed(&t);
      if (r.handle) rbClose(&r);
    }
  }
}

TEST(IptcAgainstExiftool, WhatExiftoolWrote) {
  std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "magick";
  if (!testenv::haveTool("exiftool") || !testenv::haveTool(convert)) GTEST_SKIP() << "no exiftool or ImageMagick";
  std::string dir = testenv::freshDir("written");
  std::vector<std::string> files;
  for (bool utf8Set : {false, true}) {
    std::string path = dir + (utf8Set ? "/utf8.jpg" : "/latin.jpg");
    ASSERT_EQ(testenv::run({convert, "-size", "16x16", "xc:gray", path}), 0);
    // The first file gets an urgency but no character set, the second the reverse. The umlauts
    // thus pass once through the 8-bit code page and once through UTF-8, and must come out equal.
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", utf8Set ? "-IPTC:CodedCharacterSet=UTF8" : "-IPTC:Urgency=5",
                            "-Keywords=one", "-Keywords=two", "-Keywords=Köln", "-Caption-Abstract=first line\nsecond line",
                            "-By-line=Anna Müller", "-Contact=Ben", "-Contact=Cleo", "-Category=CAT",
                            "-SupplementalCategories=sup one", "-SupplementalCategories=sup two",
                            "-DateCreated=2024:02:29", "-TimeCreated=13:30:45+01:00", "-City=Zürich",
                            "-CopyrightNotice=© 2024", path}),
              0);
    files.push_back(path);
  }
  std::vector<sample> samples = readWithExiftool(files);
  ASSERT_EQ(samples.size(), 2u);
  for (const sample& s : samples) {
    SCOPED_TRACE(s.path);
    parseAndCompare(s);
    parsed p(s.block);
    EXPECT_EQ(p.slot(iptcKeywords), u"one\rtwo\rKöln");
    EXPECT_EQ(p.slot(iptcCaption), u"first line\rsecond line");
    EXPECT_EQ(p.slot(iptcByline), u"Anna Müller");
    EXPECT_EQ(p.slot(iptcPersons), u"Ben\r\nCleo");
    EXPECT_EQ(p.slot(iptcCategories), u"CAT\rsup one\rsup two");
    EXPECT_EQ(p.slot(iptcCity), u"Zürich");
    EXPECT_EQ(p.slot(iptcCopyright), u"© 2024");
    // The seconds and the zone of 13:30:45+01:00 are not kept.
    EXPECT_EQ(p.s.created, cnvFields2RwTime(2024, 2, 29, 13, 30, 0));
    EXPECT_EQ(p.s.urgency, s.path.ends_with("latin.jpg") ? 5 : 0);
    // The UTF-8 announcement as a whole dataset: marker, record 1, dataset 90, length 3, then ESC
    // % G. The explicit 8 is needed because the bytes include a zero.
    bool marked = s.block.find(std::string("\x1C\x01\x5A\x00\x03\x1B%G", 8)) != std::string::npos;
    EXPECT_EQ(marked, s.path.ends_with("utf8.jpg"));
  }
}

}  // namespace

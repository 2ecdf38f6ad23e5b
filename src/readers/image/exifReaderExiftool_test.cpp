// The walker against exiftool: the TIFF blocks of the corpus's JPEG files
// (as exiftool extracts them), its TIFF-structured files walked whole, and
// pictures into which exiftool wrote known values in both byte orders. Every
// field the walker keeps must agree with what exiftool reads, after the
// record's 16-bit scaling and the exposure-time rule.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "byteReader.h"
#include "readers/image/exifReader.h"
#include "readers/image/exiftoolCompare_test.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using namespace exiftoolCompare;

// Holds the record of one walk, zeroed at the start, and hands it to exifFreeInfo on scope exit,
// so a failed ASSERT that leaves the test early still releases it. Helpers take it by pointer,
// which keeps one destructor call per record.
struct walked {
  walked() = default;
  ~walked() { exifFreeInfo(&info); }
  std::string text(uint32_t slot) const { return strViewToUtf8(strView(info.texts[slot])); }
  exifInfoRecord info{};
};

// What one file gives: exiftool's fields and the bytes to walk.
struct sample {
  std::string path;
  QJsonObject tags;
  std::string block;  // the TIFF structure, walked at base 0
};

// A file that cannot be opened gives an empty string, which isTiff then rejects.
std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool isTiff(const std::string& head) {
  // The explicit length 4 keeps the NUL inside each signature. Built from the bare literal,
  // "MM\0*" would end after "MM" and no big-endian file would match.
  return head.size() >= 4 &&
         (head.compare(0, 4, std::string("II*\0", 4)) == 0 || head.compare(0, 4, std::string("MM\0*", 4)) == 0);
}

// exiftool's reading of the files (one run for all of them), with the EXIF
// block of each picture that has one, or the file itself for TIFF files.
std::vector<sample> readWithExiftool(const std::vector<std::string>& files) {
  std::vector<sample> out;
  std::string list;
  for (const auto& f : files) list += f + "\n";
  // The paths go into an argument file, one per line, so the size of the corpus does not run into
  // the limit on command-line length.
  std::string args = testenv::writeFile(testenv::freshDir("args") + "/files.txt", list);
  std::string json;
  // -n asks for plain numbers, -G1 puts the group before each tag name, and -b delivers the EXIF
  // block itself, as base64 inside the JSON. The exit status is not looked at: output that does
  // not parse gives an empty array and so an empty result.
  testenv::run({"exiftool", "-q", "-q", "-j", "-n", "-G1", "-b", "-EXIF:all", "-EXIF", "-@", args}, &json);
  QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
  for (const auto& v : all) {
    sample s;
    s.tags = v.toObject();
    s.path = s.tags.value("SourceFile").toString().toStdString();
    std::string whole = readAll(s.path);
    if (isTiff(whole)) {
      s.block = whole;
    } else {
      QString b = s.tags.value("EXIF:EXIF").toString();
      // A picture without an extracted block is dropped here, so the result can be shorter than
      // the list of files. The 7 below is the length of "base64:".
      if (!b.startsWith("base64:")) continue;
      s.block = QByteArray::fromBase64(b.mid(7).toLatin1()).toStdString();
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Walks the block from base 0, since it begins with its own TIFF header, and reports each
// disagreement as a non-fatal failure, so one run lists them all. The filled record stays with the
// caller for further checks.
void walkAndCompare(const sample& s, walked* w) {
  byteReader r(s.block);
  exifParseTiff(r.get(), 0, &w->info);
  for (const std::string& m : exifCompare(s.tags, w->info)) ADD_FAILURE() << s.path << ": " << m;
}

std::vector<std::string> corpusPictures(const std::string& root) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error_code forms, a directory that cannot be read ends the listing instead of
  // throwing.
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream f(it->path(), std::ios::binary);
    // Zeroed, because a file shorter than four bytes fills only part of it.
    char head[4] = {};
    f.read(head, 4);
    std::string h(head, 4);
    if (h.compare(0, 2, "\xFF\xD8") == 0 || isTiff(h)) files.push_back(it->path().string());
  }
  return files;
}

// The corpus's pictures as exiftool reads them, read once for all tests;
// empty without the corpus or exiftool.
const std::vector<sample>& corpusSamples() {
  static const std::vector<sample> samples = [] {
    std::string root = testenv::corpusDir();
    if (root.empty() || !testenv::haveTool("exiftool")) return std::vector<sample>();
    return readWithExiftool(corpusPictures(root));
  }();
  return samples;
}

TEST(ExifAgainstExiftool, TheCorpus) {
  const std::vector<sample>& samples = corpusSamples();
  if (samples.empty()) GTEST_SKIP() << "no corpus or no exiftool";
  // The comparison loop would pass on a handful of pictures without proving much, so a minimum is
  // demanded here and for GPS and dates below.
  ASSERT_GT(samples.size(), 20u);
  size_t withGps = 0, withDates = 0;
  for (const sample& s : samples) {
    walked w;
    walkAndCompare(s, &w);
    // dms[1] is the denominator of the degrees, 0 in the untouched record, so a latitude of 0
    // degrees still counts as present.
    withGps += w.info.latitude.dms[1] != 0;
    withDates += w.info.dateTimeOriginal != 0;
  }
  EXPECT_GT(withGps, 3u);
  EXPECT_GT(withDates, 20u);
}

// Checks no values: the test passes when each walk over a cut block returns and its record can be
// packed and freed. Unlike walkAndCompare, it reads through a real file and rbOpen.
TEST(ExifAgainstExiftool, TruncatedCorpusBlocksEnd) {
  if (corpusSamples().empty()) GTEST_SKIP() << "no corpus or no exiftool";
  std::string path = testenv::freshDir("cut") + "/block.tif";
  for (const sample& s : corpusSamples()) {
    // Cut from the end down to nothing: the first 64 lengths and 64 more
    // spread over the block.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(s.block.size(), 64); ++n) cuts.push_back(n);
    // A block of 6400 bytes gives the lengths 100, 200 and so on up to 6300. Short blocks produce
    // duplicates, which only repeat a walk.
    for (size_t k = 1; k < 64; ++k) cuts.push_back(s.block.size() * k / 64);
    // Longest first, because the file is written once and then only shrinks. In rising order
    // resize_file would fill the regained length with zeros instead of the block's bytes.
    std::sort(cuts.rbegin(), cuts.rend());
    testenv::writeFile(path, s.block);
    for (size_t n : cuts) {
      fs::resize_file(path, n);
      pf::fileHandle fd = pf::noFile;
      ASSERT_EQ(pf::openFile(path.c_str(), pf::openRead, &fd), 0u);
      rbReader r{};
      // If rbOpen fails and leaves no handle in the reader, the descriptor is still the test's to
      // close; otherwise rbClose below does it. The walk runs in both cases.
      if (rbOpen(&r, fd, 65536) != stOk && !r.handle) pf::closeFile(fd);
      walked w;
      exifParseTiff(&r, 0, &w.info);
      DA packed = exifPackRecord(w.info);
      memFreeDA(&packed);
      if (r.handle) rbClose(&r);
    }
  }
}

// Pictures that exiftool wrote: a JPEG in each byte order and a TIFF in each.
TEST(ExifAgainstExiftool, WhatExiftoolWrote) {
  std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "magick";
  if (!testenv::haveTool("exiftool") || !testenv::haveTool(convert)) GTEST_SKIP() << "no exiftool or ImageMagick";
  std::string dir = testenv::freshDir("written");
  struct picture {
    std::string name, make, order, distanceRef;
    double distance;
  } pictures[] = {
      {"ii.jpg", "ABC", "II", "K", 2.5},
      {"mm.jpg", "ABC", "MM", "M", 1},
      {"msb.tif", "DEFGH", "MM", "N", 1},
      {"lsb.tif", "Camera maker", "II", "K", 0.25},
  };
  std::vector<std::string> files;
  for (const picture& p : pictures) {
    std::string path = dir + "/" + p.name;
    bool tiff = p.name.ends_with(".tif");
    // The endian setting decides the order of the TIFF files, which exiftool keeps when it edits
    // them. The JPEG files get theirs from -ExifByteOrder, which applies when a new EXIF block is
    // created.
    ASSERT_EQ(testenv::run({convert, "-size", "16x16", "xc:gray", "-define",
                            p.order == "MM" ? "tiff:endian=msb" : "tiff:endian=lsb", path}),
              0);
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-ExifByteOrder=" + p.order,
                            "-Make=" + p.make, "-Model=Model T", "-ModifyDate=2023:01:02 03:04:05",
                            "-DateTimeOriginal=1999:12:31 23:59:58", "-CreateDate=2000:01:01 00:00:30",
                            tiff ? "-ExposureTime=0.005" : "-ExposureTime=0.004", "-FNumber=2.8", "-ISO=400",
                            "-EXIF:Flash=25", "-FocalLength=50", "-ExposureCompensation=-0.6666667",
                            "-UserComment=Grüße aus Köln", "-LensMake=LensCo", "-LensModel=50mm F1.8",
                            "-GPSLatitude=48.1333", "-GPSLatitudeRef=N", "-GPSLongitude=11.5", "-GPSLongitudeRef=W",
                            "-GPSAltitude=12.5", "-GPSAltitudeRef=1", "-GPSImgDirection=271.5",
                            "-GPSDestDistance=" + std::to_string(p.distance), "-GPSDestDistanceRef=" + p.distanceRef,
                            path}),
              0);
    files.push_back(path);
  }
  std::vector<sample> samples = readWithExiftool(files);
  // Fatal, since a picture that readWithExiftool dropped would leave its row unchecked.
  ASSERT_EQ(samples.size(), 4u);
  for (const picture& p : pictures) {
    // Matched by file name, so the order of exiftool's output does not matter; the slash makes the
    // whole name count.
    auto s = std::find_if(samples.begin(), samples.end(), [&](const sample& x) { return x.path.ends_with("/" + p.name); });
    ASSERT_NE(s, samples.end()) << p.name;
    walked w;
    walkAndCompare(*s, &w);
    const exifInfoRecord& i = w.info;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(i.bigEndian, p.order == "MM");
    EXPECT_EQ(w.text(exifMaker), p.make);
    EXPECT_EQ(w.text(exifUserComment), "Grüße aus Köln");
    EXPECT_EQ(w.text(exifLens), "LensCo 50mm F1.8");
    EXPECT_EQ(i.dateTimeOriginal, 0u + cnvFields2RwTime(1999, 12, 31, 23, 59, 58));
    // CreateDate was written as 2000, so 1999 shows that the original date was taken.
    EXPECT_EQ(i.captureDate.year, 1999);
    EXPECT_EQ(i.exposureTime.num, 1);
    EXPECT_EQ(i.exposureTime.den, p.name.ends_with(".tif") ? 200 : 250);
    EXPECT_EQ(i.iso, 400);
    // Flash was written as 25, an odd number, and the lowest bit says that the flash fired.
    EXPECT_EQ(i.flashFired, 1);
    EXPECT_EQ(i.focalLength, 50u);
    // rationalScale16 gives 3223 for a value this small, so one step is about 0.0003, well inside
    // the tolerance.
    EXPECT_NEAR(i.exposureBias, -2.0 / 3, 1e-3);
    EXPECT_EQ(i.latitude.dms[4], 59879);  // 48° 7' 59.879", cut at the thousandth
    EXPECT_EQ(i.longitude.ref, 'W');
    EXPECT_EQ(i.altitudeBelowSea, 1);
    EXPECT_NEAR(i.direction, 271.5, 1e-3);
    // The record holds whole metres with the fraction cut off: 2.5 km give 2500, one mile 1609,
    // one nautical mile 1852.
    EXPECT_EQ(i.distance, uint32_t(p.distance * (p.distanceRef == "M" ? 1609.344 : p.distanceRef == "N" ? 1852 : 1000)));
  }
}

}  // namespace

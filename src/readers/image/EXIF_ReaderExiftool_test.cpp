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
#include "readers/image/EXIF_Reader.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// Each check takes exiftool's tag values and the TIFF bytes of a picture, walks the bytes with
// exifParseTiff and compares the filled record with the tags. readWithExiftool builds the samples,
// compare collects mismatches as texts, and walkAndCompare reports each one as a non-fatal
// failure. The corpus samples are read once and shared by two tests, while a third writes its own
// pictures. A walked object owns the texts of its record and releases them at the end of its
// scope, so each walk gets a fresh one.
struct walked {
  walked() = default;
  ~walked() { exifFreeInfo(&info); }
  std::string text(uint32_t slot) const { return strViewToUtf8(strView(info.texts[slot])); }
  exifInfoRecord info{};
};

// What one file gives: exiftool's fields and the bytes to walk.
struct sample {
  std::string path;
  // Keys have the form group:name, such as "IFD0:Make", because exiftool runs with -G1.
  QJsonObject tags;
  std::string block;  // the TIFF structure, walked at base 0
};

// A file that cannot be opened gives an empty string, which isTiff then rejects by its size.
std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The literals hold a zero byte, so their length is passed explicitly; without it the string would
// end at that byte and the comparison would fail.
bool isTiff(const std::string& head) {
  return head.size() >= 4 &&
         (head.compare(0, 4, std::string("II*\0", 4)) == 0 || head.compare(0, 4, std::string("MM\0*", 4)) == 0);
}

// exiftool's reading of the files (one run for all of them), with the EXIF
// block of each picture that has one, or the file itself for TIFF files.
std::vector<sample> readWithExiftool(const std::vector<std::string>& files) {
  std::vector<sample> out;
  // The paths go through an argument file, one per line, so a large corpus does not run into the
  // limit on command-line length.
  std::string list;
  for (const auto& f : files) list += f + "\n";
  std::string args = testenv::writeFile(testenv::freshDir("args") + "/files.txt", list);
  std::string json;
  // -n asks for plain numbers instead of display texts, -b with -EXIF adds the raw block as
  // base64, and -j gives one JSON object per file. Output that is not a JSON array parses to an
  // empty one and so gives no samples.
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
      // The seven characters of "base64:" are cut off before decoding. A picture without such a
      // value has nothing to walk and is left out of the result.
      QString b = s.tags.value("EXIF:EXIF").toString();
      if (!b.startsWith("base64:")) continue;
      s.block = QByteArray::fromBase64(b.mid(7).toLatin1()).toStdString();
    }
    out.push_back(std::move(s));
  }
  return out;
}

// ---- what exiftool's values mean for the record --------------------------------------

bool has(const QJsonObject& t, const char* key) { return t.contains(key); }
// Going through QVariant also converts numbers that arrive as JSON strings. A missing key or a
// text that is no number reads 0, so callers that must tell these apart ask has() first.
double num(const QJsonObject& t, const char* key) { return t.value(key).toVariant().toDouble(); }
std::string str(const QJsonObject& t, const QString& key) { return t.value(key).toVariant().toString().toStdString(); }

// The text of the last directory that has the tag, in walk order: the main
// chain, then the EXIF directory.
bool lastText(const QJsonObject& t, const char* name, std::string* out) {
  // Later groups overwrite earlier ones: with both IFD0:Make and ExifIFD:Make present, *out ends
  // up with the ExifIFD text. Without any of them *out is left untouched.
  bool found = false;
  for (QString g : {"IFD0", "IFD1", "IFD2", "IFD3", "IFD4", "ExifIFD"}) {
    QString key = g + ":" + name;
    if (t.contains(key)) *out = str(t, key), found = true;
  }
  return found;
}

// A 16-bit rational against the value it stands for, within what the
// scaling to 16 bits loses.
bool near16(exifRational16 r, double v, bool isSigned = false) {
  // A zero denominator means that the record has no value, which agrees only with 0.
  if (!r.den) return v == 0;
  // Signed values are kept as the bits of int16, so 0xFFFE has to be read back as -2 before
  // dividing.
  double n = isSigned ? int16_t(r.num) : r.num, d = isSigned ? int16_t(r.den) : r.den;
  double ours = n / d;
  // The allowance is one part in the denominator plus small fixed terms: 28/10 against 2.8 may
  // differ by about 0.28. The absolute 1e-6 keeps a v of 0 from demanding exact equality.
  return std::fabs(ours - v) <= std::fabs(v) * (1.0 / std::fabs(d) + 1e-4) + 1e-6;
}

// A date text of exiftool as the record's rwTime (0 for what is none).
rwTime dateOf(const std::string& s) {
  int y, mo, d, h, mi, sec;
  // "YYYY:MM:DD HH:MM:SS" has 19 characters. Fractions of a second or a time zone behind them are
  // ignored.
  if (s.size() < 19 || std::sscanf(s.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return 0;
  return cnvFields2RwTime(y, mo, d, h, mi, sec >= 60 ? 59 : sec);
}

// Only the end is trimmed, since padding with blanks or zero bytes carries no meaning there;
// leading blanks still count as a difference.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Every field the walker keeps against exiftool's reading; the mismatches.
std::vector<std::string> compare(const QJsonObject& t, const exifInfoRecord& i, const walked& w) {
  // Mismatches are gathered instead of ending at the first, so one run shows all that is wrong
  // with a picture.
  std::vector<std::string> bad;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) bad.push_back(what);
  };
  // UserComment and the lens are missing from this table because they follow rules of their own
  // below.
  const std::pair<const char*, uint32_t> texts[] = {
      {"ImageDescription", exifImageDescription}, {"Make", exifMaker},         {"Model", exifModel},
      {"Software", exifSoftware},                 {"Artist", exifArtist},      {"Copyright", exifCopyright},
      {"ImageUniqueID", exifUniqueImageID}};
  for (auto [name, slot] : texts) {
    std::string want;
    if (!lastText(t, name, &want)) continue;
    // The numeric comparison below also demands that our text consist of number characters alone:
    // "1.00" agrees with 1, but "1.0 beta" does not, although strtod reads 1 from both.
    std::string ours = trimmed(w.text(slot));
    // exiftool gives texts that read as numbers as numbers ("1.00" as 1).
    bool same = ours == trimmed(want) || (!ours.empty() && std::strtod(ours.c_str(), nullptr) == std::strtod(want.c_str(), nullptr) &&
                                          std::strspn(ours.c_str(), "0123456789.+-e ") == ours.size());
    check(same, std::string(name) + ": " + ours + " <> " + want);
  }
  std::string comment;
  if (lastText(t, "UserComment", &comment))
    check(trimmed(w.text(exifUserComment)) == trimmed(comment), "UserComment: " + w.text(exifUserComment) + " <> " + comment);
  std::string make, model;
  bool lm = lastText(t, "LensMake", &make), lmo = lastText(t, "LensModel", &model);
  if (lm || lmo) {
    // The record has one lens slot for two tags: "LensCo" and "50mm F1.8" become "LensCo 50mm
    // F1.8", and a single tag stands alone without a blank.
    std::string want = make.empty() ? model : model.empty() ? make : make + " " + model;
    check(w.text(exifLens) == want, "Lens: " + w.text(exifLens) + " <> " + want);
  }
  std::string d;
  // exiftool's ModifyDate is the EXIF tag DateTime, and its CreateDate is DateTimeDigitized.
  if (lastText(t, "ModifyDate", &d)) check(i.dateTime == dateOf(d), "ModifyDate " + d);
  if (lastText(t, "DateTimeOriginal", &d)) check(i.dateTimeOriginal == dateOf(d), "DateTimeOriginal " + d);
  if (lastText(t, "CreateDate", &d)) check(i.dateTimeDigitized == dateOf(d), "CreateDate " + d);
  if (has(t, "ExifIFD:ExifVersion")) {
    std::string v = str(t, "ExifIFD:ExifVersion");
    uint32_t want = 0;
    // The characters are packed with the first one most significant: "0230" becomes 0x30323330.
    // Missing characters count as zero bytes.
    for (size_t k = 0; k < 4; ++k) want = want << 8 | uint8_t(k < v.size() ? v[k] : 0);
    check(i.version == want, "ExifVersion " + v);
  }
  if (has(t, "ExifIFD:ExposureTime")) {
    // For 0.3 s the reciprocal 3.33 is cut to 3 and 1/3 is expected. The 1e-6 keeps a reciprocal
    // such as 249.9999999 from being cut to 249.
    double v = num(t, "ExifIFD:ExposureTime");
    // 1/x for fractions of a second: 1 over the whole part of the reciprocal.
    double want = v > 0 && v < 1 ? 1.0 / std::floor(1.0 / v + 1e-6) : v;
    // The second condition allows 2 percent for any 1/x, because near16 grows strict as the
    // denominator rises.
    check(near16(i.exposureTime, want) || (i.exposureTime.num == 1 && std::fabs(1.0 / i.exposureTime.den - want) < want * 0.02),
          "ExposureTime " + std::to_string(v) + " " + std::to_string(i.exposureTime.num) + "/" +
              std::to_string(i.exposureTime.den));
  }
  if (has(t, "ExifIFD:FNumber")) check(near16(i.fNumber, num(t, "ExifIFD:FNumber")), "FNumber");
  // exiftool gives a text such as "inf" or "undef" for a rational without a usable denominator;
  // those are not compared.
  if (has(t, "ExifIFD:SubjectDistance") && t.value("ExifIFD:SubjectDistance").isDouble())
    check(near16(i.subjectDistance, num(t, "ExifIFD:SubjectDistance")), "SubjectDistance");
  if (has(t, "ExifIFD:ShutterSpeedValue") && i.shutterSpeed.den) {
    // The record keeps the APEX value while exiftool gives seconds, so the value is converted as 2
    // to the power of -apex: 8/1 stands for 1/256 s.
    double apex = double(int16_t(i.shutterSpeed.num)) / int16_t(i.shutterSpeed.den);
    double v = num(t, "ExifIFD:ShutterSpeedValue");
    check(std::fabs(std::pow(2, -apex) - v) <= v * 0.01, "ShutterSpeedValue " + std::to_string(v));
  }
  if (has(t, "ExifIFD:ISO")) {
    // exiftool may list several ISO values separated by blanks; the first one is compared.
    std::string v = str(t, "ExifIFD:ISO");
    check(i.iso == uint16_t(std::stoul(v.substr(0, v.find(' ')))), "ISO " + v);
  }
  // Bit 0 of the Flash value tells whether it fired; the other bits describe modes. 25 is binary
  // 11001, so it fired.
  if (has(t, "ExifIFD:Flash")) check(i.flashFired == (int(num(t, "ExifIFD:Flash")) & 1), "Flash");
  // Whole millimetres are cut, not rounded: 4.7 gives 4. The 1e-6 saves a 50 that arrives as
  // 49.9999999.
  if (has(t, "ExifIFD:FocalLength"))
    check(i.focalLength == uint32_t(num(t, "ExifIFD:FocalLength") + 1e-6), "FocalLength " + str(t, "ExifIFD:FocalLength"));
  if (has(t, "ExifIFD:ExposureCompensation"))
    check(std::fabs(i.exposureBias - num(t, "ExifIFD:ExposureCompensation")) < 0.01, "ExposureCompensation");
  if (has(t, "IFD0:Orientation")) {
    int want = int(num(t, "IFD0:Orientation"));
    // An orientation of 0 or 1 in the main directory yields to a larger one in IFD1: 1 and 6 give
    // 6, while 3 and 6 stay 3.
    if (want < 2 && has(t, "IFD1:Orientation") && num(t, "IFD1:Orientation") > want) want = int(num(t, "IFD1:Orientation"));
    check(i.orientation == want, "Orientation");
  }
  bool gps = false;
  for (auto it = t.begin(); it != t.end(); ++it) gps = gps || it.key().startsWith("GPS:");
  // This check works both ways: a GPS version without any GPS tag is a mismatch as well.
  check(gps == (i.gpsVersion != 0), "GPS group");
  struct coordinate {
    const char *value, *ref;
    const exifCoordinate& c;
  } coordinates[] = {{"GPS:GPSLatitude", "GPS:GPSLatitudeRef", i.latitude},
                     {"GPS:GPSLongitude", "GPS:GPSLongitudeRef", i.longitude}};
  for (const coordinate& c : coordinates) {
    if (has(t, c.value) && num(t, c.value) != 0) {
      // With the reference cleared, exifGpsDegreesD gives a value without the sign of S or W, to
      // be held against the magnitude. The reference has its own check below.
      exifCoordinate unsignedCopy = c.c;
      unsignedCopy.ref = 0;
      // Cutting the seconds at the thousandth loses less than 3e-7 degrees, far inside this limit.
      check(std::fabs(exifGpsDegreesD(unsignedCopy) - std::fabs(num(t, c.value))) < 1e-5,
            std::string(c.value) + " " + str(t, c.value));
    }
    if (has(t, c.ref)) check(c.c.ref == uint8_t(str(t, c.ref)[0]), c.ref);
  }
  if (has(t, "GPS:GPSAltitude")) check(near16(i.altitude, num(t, "GPS:GPSAltitude")), "GPSAltitude");
  if (has(t, "GPS:GPSAltitudeRef")) check(i.altitudeBelowSea == (num(t, "GPS:GPSAltitudeRef") != 0), "GPSAltitudeRef");
  if (has(t, "GPS:GPSImgDirection")) {
    // Directions above 360 are expected one turn lower: 400 becomes 40. The tolerance grows with
    // the value, from 0.02 upwards.
    double v = num(t, "GPS:GPSImgDirection");
    check(std::fabs(i.direction - (v > 360 ? v - 360 : v)) < 0.02 * std::max(1.0, v), "GPSImgDirection " + std::to_string(v));
  }
  if (has(t, "GPS:GPSDestDistance")) {
    std::string ref = has(t, "GPS:GPSDestDistanceRef") ? str(t, "GPS:GPSDestDistanceRef") : "";
    double v = num(t, "GPS:GPSDestDistance");
    // The factors turn miles, nautical miles and, for any other or no reference, kilometres into
    // the record's whole metres: 2.5 with "K" is 2500.
    double f = ref == "M" ? 1609.344 : ref == "N" ? 1852 : 1000;
    check(i.distance == uint32_t(v * f), "GPSDestDistance");
  }
  return bad;
}

// The record is handed back through w so that callers can go on checking it. The reader may end
// with this call because the texts belong to the record.
void walkAndCompare(const sample& s, walked* w) {
  byteReader r(s.block);
  exifParseTiff(r.get(), 0, &w->info);
  for (const std::string& m : compare(s.tags, w->info, *w)) ADD_FAILURE() << s.path << ": " << m;
}

std::vector<std::string> corpusPictures(const std::string& root) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code forms keep the walk from throwing: a root that cannot be opened gives the end
  // iterator at once and so an empty list.
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream f(it->path(), std::ios::binary);
    // The buffer starts as zeros, so a file shorter than four bytes is compared with defined
    // contents and matches no TIFF mark.
    char head[4] = {};
    f.read(head, 4);
    std::string h(head, 4);
    // Files are chosen by their first bytes, not by name: FF D8 starts a JPEG.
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
  // A minimum number of samples catches a run in which exiftool returned little or nothing for
  // most files.
  ASSERT_GT(samples.size(), 20u);
  // compare passes over tags that a picture lacks, so these counts prove that GPS data and dates
  // were really met.
  size_t withGps = 0, withDates = 0;
  for (const sample& s : samples) {
    walked w;
    walkAndCompare(s, &w);
    // dms[1] is the denominator of the degrees, so a latitude below one degree, stored as 0/10,
    // counts too.
    withGps += w.info.latitude.dms[1] != 0;
    withDates += w.info.dateTimeOriginal != 0;
  }
  EXPECT_GT(withGps, 3u);
  EXPECT_GT(withDates, 20u);
}

// No values are compared here: the test passes when walking, packing and closing come to an end at
// every cut length.
TEST(ExifAgainstExiftool, TruncatedCorpusBlocksEnd) {
  if (corpusSamples().empty()) GTEST_SKIP() << "no corpus or no exiftool";
  std::string path = testenv::freshDir("cut") + "/block.tif";
  for (const sample& s : corpusSamples()) {
    // Cut from the end down to nothing: the first 64 lengths and 64 more
    // spread over the block.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(s.block.size(), 64); ++n) cuts.push_back(n);
    // A block of 6400 bytes is cut at 100, 200 and so on up to 6300. Small blocks give duplicates,
    // which only repeat a walk.
    for (size_t k = 1; k < 64; ++k) cuts.push_back(s.block.size() * k / 64);
    // Longest first, because the file is written once per block and then only shrunk. Growing it
    // again would fill it with zeros instead of the block's bytes.
    std::sort(cuts.rbegin(), cuts.rend());
    testenv::writeFile(path, s.block);
    for (size_t n : cuts) {
      fs::resize_file(path, n);
      pf::fileHandle fd = pf::noFile;
      ASSERT_EQ(pf::openFile(path.c_str(), pf::openRead, &fd), 0u);
      rbReader r{};
      // The test closes the descriptor itself only when rbOpen failed and left no handle; with a
      // handle, rbClose ends the round. The walk runs in either case, so it also meets a reader
      // that did not open.
      if (rbOpen(&r, fd, 65536) != stOk && !r.handle) pf::closeFile(fd);
      walked w;
      exifParseTiff(&r, 0, &w.info);
      // Packing what a broken walk left behind tries the packer on half-filled records.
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
    // The makers differ in length on purpose of the layout: "ABC" with its terminator fills the
    // four bytes of the value field, while "DEFGH" needs six and is stored at an offset.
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
    // The define settles the byte order of the TIFF files; exiftool's ExifByteOrder applies where
    // it creates a new EXIF block, as in the JPEG files.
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
  // Pictures without an EXIF block are dropped while reading, so four samples mean that each was
  // written and read back.
  ASSERT_EQ(samples.size(), 4u);
  for (const picture& p : pictures) {
    // Samples are found by name rather than by position, so the order of exiftool's output does
    // not matter.
    auto s = std::find_if(samples.begin(), samples.end(), [&](const sample& x) { return x.path.ends_with("/" + p.name); });
    ASSERT_NE(s, samples.end()) << p.name;
    walked w;
    walkAndCompare(*s, &w);
    // compare judges only what exiftool reports; the fixed values below also fail when a tag was
    // never written.
    const exifInfoRecord& i = w.info;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(i.bigEndian, p.order == "MM");
    EXPECT_EQ(w.text(exifMaker), p.make);
    EXPECT_EQ(w.text(exifUserComment), "Grüße aus Köln");
    EXPECT_EQ(w.text(exifLens), "LensCo 50mm F1.8");
    EXPECT_EQ(i.dateTimeOriginal, 0u + cnvFields2RwTime(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(i.captureDate.year, 1999);
    EXPECT_EQ(i.exposureTime.num, 1);
    // 1/0.005 is 200 and 1/0.004 is 250, so the two kinds of file must give different
    // denominators.
    EXPECT_EQ(i.exposureTime.den, p.name.ends_with(".tif") ? 200 : 250);
    EXPECT_EQ(i.iso, 400);
    EXPECT_EQ(i.flashFired, 1);
    EXPECT_EQ(i.focalLength, 50u);
    EXPECT_NEAR(i.exposureBias, -2.0 / 3, 1e-3);
    EXPECT_EQ(i.latitude.dms[4], 59879);  // 48° 7' 59.879", cut at the thousandth
    EXPECT_EQ(i.longitude.ref, 'W');
    EXPECT_EQ(i.altitudeBelowSea, 1);
    EXPECT_NEAR(i.direction, 271.5, 1e-3);
    // The four distances come out as 2500, 1609, 1852 and 250 metres.
    EXPECT_EQ(i.distance, uint32_t(p.distance * (p.distanceRef == "M" ? 1609.344 : p.distanceRef == "N" ? 1852 : 1000)));
  }
}

}  // namespace

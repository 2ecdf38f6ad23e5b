// The JPEG reader against exiftool: every JPEG of the corpus and pictures
// into which exiftool wrote known EXIF and IPTC sets, a comment and each
// orientation. What the reader stores (the media-info record's size and
// bits, every field of the stored EXIF record with its tagged values, every
// IPTC slot, the comment) must agree with `exiftool -j -n -G1`. The damaged
// files of the corpus and every truncation at a segment boundary end with 0
// or 1.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exiftoolCompare_test.h"
#include "readers/media/jpegFixtures_test.h"
#include "readers/media/miJPEG.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

using namespace exiftoolCompare;

struct stored {
  explicit stored(const std::string& file) {
    memInitFDA(&store, 256, false);
    miReadOptions req{};
    req.scnImgInfos = 1;
    ownedBlock p(strFromFileName(file));
    result = miGetJPEGInfo(p.s, &store, nullptr, &req);
  }
  ~stored() { memFreeFDA(&store); }
  std::string entry(uint32_t type) {
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&store, 0, type, &n, &d) != stOk) return std::string();
    return std::string(reinterpret_cast<char*>(d), n);
  }
  uint8_t result = 0;
  FDA store{};
};

std::vector<QJsonObject> exiftoolReading(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  const std::string args = testenv::writeFile(testenv::freshDir("args") + "/files.txt", list);
  std::string json;
  testenv::run({"exiftool", "-q", "-q", "-j", "-n", "-G1", "-EXIF:all", "-IPTC:all", "-File:all", "-@", args}, &json);
  std::vector<QJsonObject> out;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) out.push_back(v.toObject());
  return out;
}

// What the reader stored for the file against exiftool's reading.
void compareStored(const QJsonObject& t) {
  const std::string file = t.value("SourceFile").toString().toStdString();
  SCOPED_TRACE(file);
  // The keyword lists as the file has them (the stored record sorts them
  // when the option says so).
  optSetBool(prfSortTags, 0);
  stored s(file);
  if (!t.contains("File:ImageWidth")) return;  // exiftool found no frame either
  ASSERT_EQ(s.result, 1);
  const std::string rec = s.entry(fdaMediaInfo);
  ASSERT_EQ(rec.size(), miRecordSize);
  mediaInfoRecord r{};
  std::memcpy(r.bytes, rec.data(), miRecordSize);
  EXPECT_EQ(r.width(), num(t, "File:ImageWidth"));
  EXPECT_EQ(r.height(), num(t, "File:ImageHeight"));
  EXPECT_EQ(r.word2(), num(t, "File:BitsPerSample") * num(t, "File:ColorComponents"));

  // The stored EXIF record, with the values that travel as tagged values.
  exifInfoRecord info{};
  const std::string exif = s.entry(exifEntryType);
  exifUnpackRecord(reinterpret_cast<const uint8_t*>(exif.data()), uint32_t(exif.size()), &info);
  const std::string tagged = s.entry(fdaTaggedValues);
  const uint8_t* v = nullptr;
  uint16_t n = 0;
  if (memFindTLV(tagged.data(), tagged.size(), tvLens, &v, &n) == stOk) info.texts[exifLens] = strFromUtf8(v, n);
  if (memFindTLV(tagged.data(), tagged.size(), tvExposureBias, &v, &n) == stOk && n == 4)
    std::memcpy(&info.exposureBias, v, 4);
  for (const std::string& m : exifCompare(t, info, true)) ADD_FAILURE() << m;
  exifFreeInfo(&info);

  iptcStrings iptc{};
  const std::string block = s.entry(0x10005);
  iptcGetHeader(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &iptc);
  for (const std::string& m : iptcCompare(t, iptc)) ADD_FAILURE() << m;
  for (strBlock& b : iptc.texts) memFreeDA(&b);

  EXPECT_EQ(s.entry(2), t.value("File:Comment").toVariant().toString().toStdString());
}

TEST(JpegAgainstExiftool, TheCorpus) {
  const std::string root = testenv::corpusDir();
  if (root.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or no exiftool";
  const std::vector<QJsonObject> all = exiftoolReading(jpegtest::jpegsBelow(root));
  ASSERT_GT(all.size(), 40u);
  for (const QJsonObject& t : all) compareStored(t);
}

TEST(JpegAgainstExiftool, WhatExiftoolWrote) {
  REQUIRE_IMAGEMAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  const std::string dir = testenv::freshDir("written");
  std::vector<std::string> files;
  auto write = [&](const std::string& name, const std::vector<std::string>& tags) {
    const std::string file = jpegtest::makeJpeg(dir + "/" + name, {"-size", "96x64", "gradient:red-blue"});
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original", "-n"};
    argv.insert(argv.end(), tags.begin(), tags.end());
    argv.push_back(file);
    EXPECT_EQ(testenv::run(argv), 0) << name;
    files.push_back(file);
  };
  write("exif.jpg", {"-Make=ABC", "-Model=Model T", "-ModifyDate=2023:01:02 03:04:05",
                     "-DateTimeOriginal=1999:12:31 23:59:58", "-CreateDate=2000:01:01 00:00:30", "-ExposureTime=0.004",
                     "-FNumber=2.8", "-ISO=400", "-EXIF:Flash=25", "-FocalLength=50",
                     "-ExposureCompensation=-0.6666667", "-UserComment=Grüße aus Köln", "-LensMake=LensCo",
                     "-LensModel=50mm F1.8", "-GPSLatitude=48.1333", "-GPSLatitudeRef=N", "-GPSLongitude=11.5",
                     "-GPSLongitudeRef=W", "-GPSAltitude=12.5", "-GPSAltitudeRef=1"});
  write("iptc.jpg", {"-IPTC:CodedCharacterSet=UTF8", "-Keywords=one", "-Keywords=Köln",
                     "-Caption-Abstract=first line\nsecond line", "-By-line=Anna Müller", "-Contact=Ben",
                     "-Category=CAT", "-SupplementalCategories=sup", "-DateCreated=2024:02:29",
                     "-TimeCreated=13:30:45+01:00", "-City=Zürich", "-Urgency=3", "-CopyrightNotice=© 2024"});
  write("comment.jpg", {"-Comment=Grüße, ½ €"});
  for (int o = 1; o <= 8; ++o) write("o" + std::to_string(o) + ".jpg", {"-Orientation=" + std::to_string(o)});
  const std::vector<QJsonObject> all = exiftoolReading(files);
  ASSERT_EQ(all.size(), files.size());
  for (const QJsonObject& t : all) compareStored(t);
  stored c(dir + "/comment.jpg");
  EXPECT_EQ(c.entry(2), "Grüße, ½ €");
}

// Every truncation at a segment boundary (and one byte on either side) of
// the corpus's JPEGs, and the damaged ones as they are.
TEST(JpegAgainstExiftool, DamagedAndTruncatedFilesEnd) {
  const std::string root = testenv::corpusDir();
  if (root.empty()) GTEST_SKIP() << "no corpus";
  const std::vector<std::string> files = jpegtest::jpegsBelow(root);
  ASSERT_FALSE(files.empty());
  const std::string cut = testenv::freshDir("cut") + "/cut.jpg";
  size_t runs = 0;
  for (const std::string& file : files) {
    {
      stored s(file);
      EXPECT_LE(s.result, 1);
    }
    const std::string bytes = jpegtest::readAll(file);
    std::vector<size_t> at;
    for (size_t pos = 2; pos + 4 <= bytes.size() && uint8_t(bytes[pos]) == 0xFF;) {
      at.push_back(pos);
      if (uint8_t(bytes[pos + 1]) == 0xDA) break;
      pos += 2 + (uint8_t(bytes[pos + 2]) << 8 | uint8_t(bytes[pos + 3]));
    }
    for (size_t p : at)
      for (size_t n : {p - 1, p, p + 1, p + 3, p + 5}) {
        if (n > bytes.size()) continue;
        testenv::writeFile(cut, bytes.substr(0, n));
        stored s(cut);
        EXPECT_LE(s.result, 1);
        ++runs;
      }
  }
  EXPECT_GT(runs, 100u);
}

}  // namespace

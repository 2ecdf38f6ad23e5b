// What a write keeps: a write into a JPEG changes its XMP segment and no
// other byte (the EXIF and IIM blocks stay as the user had them, also where
// they disagree with the XMP), a file whose XMP packet does not parse is
// left untouched with the error logged, and a JPEG beside a RAW of the same
// name writes into itself and leaves the RAW's sidecar alone. Files made by
// ImageMagick and exiftool, compared tag by tag with exiftool.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "logCapture.h"

using namespace xmptest;

namespace {

// exiftool's lines of every tag (-a -G1 -s), sorted, without the file
// system's and exiftool's own.
std::multiset<std::string> tagLines(const std::string& file) {
  std::string out;
  exiftool({"-a", "-G1", "-s", file}, &out);
  std::multiset<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[System]", 0) != 0 && line.rfind("[File]", 0) != 0 && line.rfind("[ExifTool]", 0) != 0 &&
        line.rfind("[Composite]", 0) != 0)
      lines.insert(line);
  return lines;
}

// The tags ("XMP-xmp:Rating") whose lines differ between the two lists.
std::set<std::string> changedTags(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  std::vector<std::string> diff;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
  std::set<std::string> tags;
  for (const std::string& l : diff) {
    std::istringstream in(l);
    std::string group, name;
    in >> group >> name;  // "[XMP-xmp]" "Rating"
    tags.insert(group.substr(1, group.size() - 2) + ":" + name);
  }
  return tags;
}

int rating(const std::string& file) { return exiftoolJson(file)["XMP-xmp:Rating"].toInt(-99); }

// The JPEG's bytes without its XMP segment.
std::string withoutXmp(const std::string& bytes) {
  xmpWJpegLayout at;
  if (!xmpWJpegFindXmp(bytes, &at)) return "<no JPEG>";
  return bytes.substr(0, at.start) + bytes.substr(at.end);
}

// A camera-like JPEG whose records disagree: IIM keywords, caption, time
// and category, an EXIF description, and XMP that says otherwise.
std::string disagreeingJpeg(const std::string& dir, const std::string& name) {
  const std::string file = makeFile(dir, name);
  if (file.empty()) return file;
  if (!exiftool({"-q", "-overwrite_original", "-IPTC:Keywords=IptcKw", "-IPTC:Caption-Abstract=IptcCaption",
                 "-IPTC:TimeCreated=10:11:12+01:00", "-IPTC:Category=ABC", "-IPTC:SupplementalCategories=Long supplemental",
                 "-EXIF:ImageDescription=ExifDescription", "-EXIF:Artist=", "-XMP-dc:Subject=XmpKw",
                 "-XMP-dc:Description=XmpCaption", "-XMP-photoshop:City=Bergen", file}))
    return {};
  return file;
}

TEST(xmpWriterKeeps, AJpegWriteChangesOnlyWhatItWrites) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  const std::string dir = testenv::freshDir("keeps");
  struct row {
    const char* what;
    std::function<int16_t(const strBlock&)> write;
    std::set<std::string> changes;  // besides the toolkit's own mark
  } rows[] = {
      {"rating", [](const strBlock& p) { return xmpWSetRating(p, 4, 0); }, {"XMP-xmp:Rating"}},
      {"caption",
       [](const strBlock& p) {
         path v("");
         v.s = strFromView(u"New caption");
         return xmpWSetField(p, v.s, xmpIdCaption, 0);
       },
       {"XMP-dc:Description"}},
      {"date", [](const strBlock& p) { return xmpWSetDateCreated(p, cnvFields2RwTime(2024, 5, 6, 7, 8, 0), 0); },
       {"XMP-photoshop:DateCreated"}},
      {"keywords",
       [](const strBlock& p) {
         strList k{};
         strListAppend(&k, strFromView(u"Fjord"), false);
         const int16_t st = xmpWSetKeywords(p, k, xmpWAdd, 0, nullptr, nullptr);
         strListFree(&k);
         return st;
       },
       {"XMP-dc:Subject", "XMP-xmp:CreatorTool", "XMP-iptcCore:Keywords", "XMP-lr:HierarchicalSubject"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string file = disagreeingJpeg(testenv::freshDir("keeps"), "photo.jpg");
    if (file.empty()) GTEST_SKIP() << "ImageMagick missing";
    const std::string before = testenv::readFile(file);
    const auto tags = tagLines(file);
    path p(file);
    ASSERT_EQ(r.write(p.s), 0);
    const std::string after = testenv::readFile(file);
    EXPECT_EQ(withoutXmp(after), withoutXmp(before)) << "every byte outside the XMP segment stays";
    std::set<std::string> changed = changedTags(tags, tagLines(file));
    changed.erase("XMP-x:XMPToolkit");
    for (const std::string& t : changed) EXPECT_TRUE(r.changes.count(t)) << "changed: " << t;
    EXPECT_FALSE(changed.empty());
    const QJsonObject j = exiftoolJson(file, {"-IPTC:all", "-EXIF:ImageDescription", "-XMP:all"});
    EXPECT_EQ(jsonText(j["IPTC:Keywords"]), "IptcKw");
    EXPECT_EQ(jsonText(j["IPTC:Category"]), "ABC");
    EXPECT_EQ(jsonText(j["IPTC:SupplementalCategories"]), "Long supplemental");
    EXPECT_EQ(jsonText(j["IPTC:TimeCreated"]), "10:11:12+01:00");
    EXPECT_EQ(jsonText(j["IFD0:ImageDescription"]), "ExifDescription");
    EXPECT_EQ(jsonText(j["XMP-photoshop:City"]), "Bergen");
  }
}

// A packet whose description's end tag is defaced, in a JPEG (the frame's
// own reading) and in a TIFF (the toolkit's handler, which would drop it and
// rebuild the XMP from the IIM block): the write stops with the toolkit's
// error, logged, and the file and its folder stay as they were.
TEST(xmpWriterKeeps, ADamagedPacketIsALoadError) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  for (const char* name : {"photo.jpg", "photo.tif"}) {
    SCOPED_TRACE(name);
    const std::string dir = testenv::freshDir("damaged");
    const std::string file = makeFile(dir, name);
    if (file.empty()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-IPTC:Keywords=IptcKw", "-XMP-dc:Subject=XmpKw",
                          "-XMP-xmp:Rating=2", file}));
    std::string bytes = testenv::readFile(file);
    const size_t end = bytes.find("</rdf:Description>");
    ASSERT_NE(end, std::string::npos);
    bytes.replace(end, 18, "</rdf:Descriptiom>");  // the same length: the file's offsets hold
    testenv::writeFile(file, bytes);
    logCapture log;
    path p(file);
    const int16_t st = xmpWSetRating(p.s, 5, 0);
    EXPECT_GT(st, 0) << "the toolkit's error number";
    EXPECT_TRUE(log.has("xmpw: Caught XMP_Error"));
    EXPECT_TRUE(log.has("xmpw: the XMP of the file cannot be read whole; nothing is written: "));
    EXPECT_EQ(testenv::readFile(file), bytes);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name}) << "no sidecar";
  }
}

// IMG_1.xmp beside IMG_1.CR2 and IMG_1.JPG is the RAW's: the JPEG's values
// go into the JPEG (or, asked for a sidecar, into IMG_1.JPG.xmp), the RAW's
// sidecar stays byte-equal. Without the RAW, IMG_1.xmp is the JPEG's.
TEST(xmpWriterKeeps, AJpegBesideARawOfItsNameWritesIntoItself) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  const std::string dir = testenv::freshDir("pair");
  const std::string jpg = makeFile(dir, "IMG_1.JPG");
  if (jpg.empty()) GTEST_SKIP() << "ImageMagick missing";
  testenv::writeFile(dir + "/IMG_1.CR2", "RAW bytes of a camera, not a picture");
  const std::string rawSidecar = testenv::writeFile(dir + "/IMG_1.xmp", packet(simple("xmp:Rating", "1")));
  strList k{};
  strListAppend(&k, strFromView(u"Fjord"), false);
  {
    path p(jpg);
    EXPECT_EQ(xmpWSetKeywords(p.s, k, xmpWReplace, 0, nullptr, nullptr), 0);
  }
  EXPECT_EQ(jsonText(exiftoolJson(jpg)["XMP-dc:Subject"]), "Fjord");
  EXPECT_EQ(testenv::readFile(rawSidecar), packet(simple("xmp:Rating", "1")));
  {
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 3, 1), 0);
  }
  EXPECT_EQ(rating(dir + "/IMG_1.JPG.xmp"), 3);
  EXPECT_EQ(testenv::readFile(rawSidecar), packet(simple("xmp:Rating", "1")));
  // The JPEG alone: its shared-name sidecar holds its XMP and takes the write.
  std::filesystem::remove(dir + "/IMG_1.CR2");
  std::filesystem::remove(dir + "/IMG_1.JPG.xmp");
  {
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 5, 0), 0);
  }
  EXPECT_EQ(rating(rawSidecar), 5);
  strListFree(&k);
}

}  // namespace

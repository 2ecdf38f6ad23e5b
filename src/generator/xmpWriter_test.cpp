// The write frame: writable kinds, sidecar names, lookup and ownership, the
// store into each kind of file or its sidecar (read back by exiftool), the
// failure cases that must leave the files as they were, modes and groups.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "logCapture.h"

using namespace xmptest;

namespace {

bool exists(const std::string& f) { return ::access(f.c_str(), F_OK) == 0; }

int rating(const std::string& file) { return exiftoolJson(file)["XMP-xmp:Rating"].toInt(-99); }

TEST(xmpWriter, WritableKinds) {
  struct row {
    const char* file;
    bool moviesIgnored, writable;
  } rows[] = {
      {"/p/a.JPG", true, true},   {"/p/a.jpeg", true, true}, {"/p/a.Tif", true, true},  {"/p/a.png", true, true},
      {"/p/a.gif", true, true},   {"/p/a.pdf", true, true},  {"/p/a.DNG", true, true},  {"/p/a.mov", true, true},
      {"/p/a.avi", true, true},   {"/p/a.indd", true, true}, {"/p/a.psd", true, true},  {"/p/a.ai", true, true},
      {"/p/a.wav", true, true},   {"/p/a.wave", true, true}, {"/p/a.bwf", true, true},  {"/p/a.mp4", true, false},
      {"/p/a.m4v", true, false},  {"/p/a.mp4", false, true}, {"/p/a.M4V", false, true}, {"/p/IMG_1.nef", false, false},
      {"/p/a.jpg.txt", true, false}, {"/p/jpg", true, false},
  };
  for (const row& r : rows) {
    fnkOptSetBool(r.moviesIgnored, prfScnIgnoreXMPinMOV);
    path p(r.file);
    EXPECT_EQ(xmpWCanWrite(p.s), r.writable) << r.file << " " << r.moviesIgnored;
  }
  fnkOptSetBool(1, prfScnIgnoreXMPinMOV);
}

TEST(xmpWriter, SidecarNamesAndLookup) {
  struct row {
    const char* file;
    const char* sidecar;
  } rows[] = {{"/p/a.jpg", "/p/a.xmp"},
              {"/p/a.tar.gz", "/p/a.tar.xmp"},
              {"/p/README", "/p/README.xmp"},
              {"/p.d/a", "/p.d/a.xmp"}};
  for (const row& r : rows) EXPECT_EQ(xmpWSidecarName(r.file), r.sidecar) << r.file;

  std::string dir = testenv::freshDir("names");
  std::string jpg = makeFile(dir, "a.jpg");
  if (jpg.empty()) GTEST_SKIP() << "ImageMagick missing";
  EXPECT_EQ(xmpWFindSidecar(jpg), "");
  // An empty a.xmp is not read, but it is the sidecar that is written.
  testenv::writeFile(dir + "/a.xmp", "");
  EXPECT_EQ(xmpWFindSidecar(jpg), dir + "/a.xmp");
  {
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 2, 1), 0);
  }
  EXPECT_EQ(rating(dir + "/a.xmp"), 2);
  // Beside a.jpg.xmp, that one is read and written.
  testenv::writeFile(dir + "/a.jpg.xmp", packet(simple("photoshop:City", "Oslo")));
  {
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 4, 0), 0);
  }
  QJsonObject j = exiftoolJson(dir + "/a.jpg.xmp");
  EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), 4);
  EXPECT_EQ(jsonText(j["XMP-photoshop:City"]), "Oslo");
  EXPECT_EQ(rating(dir + "/a.xmp"), 2);
  EXPECT_EQ(rating(jpg), -99);  // a sidecar holding the XMP takes every write
  // Each line of a sidecar ends in CR LF.
  std::string text = testenv::readFile(dir + "/a.jpg.xmp");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ASSERT_EQ(text[i - 1], '\r');
}

// Every writer on each kind, stored by the designed rule: into the file, or into IMG_1.xmp when the
// kind is not written in place or the toolkit cannot put it (a PDF without a
// packet: exempi has no PDF handler and updates only a packet it finds).
TEST(xmpWriter, StoreIntoEachKind) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  // The toolkit's JPEG and TIFF handlers bring the file's EXIF and IIM
  // blocks in line with the XMP. In a JPEG without an EXIF block they make
  // one that has the creator tool but not the resolution tags exiftool asks
  // for; in a TIFF they write the XMP, IIM and Photoshop tags as UNDEFINED
  // (which XMP allows beside BYTE). Nothing else may come.
  const std::vector<std::string> toolkitWarnings = {
      "Missing required JPEG IFD0 tag 0x011a XResolution", "Missing required JPEG IFD0 tag 0x011b YResolution",
      "Missing required JPEG IFD0 tag 0x0128 ResolutionUnit", "Missing required JPEG IFD0 tag 0x0213 YCbCrPositioning",
      "Non-standard format (undef) for IFD0 0x02bc ApplicationNotes", "Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
      "Non-standard format (undef) for IFD0 0x8649 PhotoshopSettings"};
  struct row {
    const char* name;
    bool moviesIgnored, tagged, intoFile;
  } rows[] = {
      {"IMG_1.jpg", true, false, true},  {"IMG_1.tif", true, false, true}, {"IMG_1.png", true, false, true},
      {"IMG_1.gif", true, false, true},  {"IMG_1.mov", true, false, true}, {"IMG_1.mp4", false, false, true},
      {"IMG_1.mp4", true, false, false}, {"IMG_1.pdf", true, false, false}, {"IMG_1.pdf", true, true, true},
      {"IMG_1.nef", true, false, false}, {"IMG_1.jpg", true, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.moviesIgnored ? "" : " (movies in place)") + (r.tagged ? " tagged" : ""));
    std::string dir = testenv::freshDir("kinds");
    std::string file = makeFile(dir, r.name);
    if (file.empty()) GTEST_SKIP() << "a fixture tool is missing";
    if (r.tagged) {
      ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP-dc:Title=Tagged", file}));
    }
    std::string before = testenv::readFile(file), warnings = validationWarnings(file);
    fnkOptSetBool(r.moviesIgnored, prfScnIgnoreXMPinMOV);
    path p(file), record(""), notes("");
    record.s = strFromView(u"<r><xmpCity>Rome</xmpCity></r>");
    notes.s = strFromView(u"K=V");
    strList keywords{}, people{};
    strListAppend(&keywords, strFromView(u"A|B"), false);
    strListAppend(&people, strFromView(u"Anna"), false);
    int16_t status = 9;
    path merged("");
    EXPECT_EQ(xmpWSetRating(p.s, 3, 0), 0);
    EXPECT_EQ(xmpWSetKeywords(p.s, keywords, xmpWAdd, 0, nullptr, nullptr), 0);
    EXPECT_EQ(xmpWSetPeople(p.s, people, xmpWReplace, 0, nullptr), 0);
    merged.s = xmpWSetAnnotations(p.s, notes.s, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xmpWSetFileXMPString(p.s, xmpIdRecord, record.s, 0), 0);
    strListFree(&keywords);
    strListFree(&people);
    std::string sidecar = file.substr(0, file.rfind('.')) + ".xmp";
    std::string stored = r.intoFile ? file : sidecar;
    QJsonObject j = exiftoolJson(stored);
    EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), 3);
    EXPECT_EQ(jsonText(j["XMP-dc:Subject"]), "A\rB");
    EXPECT_EQ(jsonText(j["XMP-lr:HierarchicalSubject"]), "A|B");
    EXPECT_EQ(jsonText(j["XMP-iptcExt:PersonInImage"]), "Anna");
    EXPECT_EQ(jsonText(j["XMP-mediapro:UserFields"]), "K=V");
    EXPECT_EQ(jsonText(j["XMP-photoshop:City"]), "Rome");
    if (r.tagged) {
      EXPECT_EQ(jsonText(j["XMP-dc:Title"]), "Tagged");
    }
    if (r.intoFile) {
      EXPECT_FALSE(exists(sidecar));
      for (const std::string& w : newWarnings(warnings, validationWarnings(file)))
        EXPECT_NE(std::find(toolkitWarnings.begin(), toolkitWarnings.end(), w), toolkitWarnings.end()) << w;
    } else {
      EXPECT_EQ(testenv::readFile(file), before);
    }
  }
  fnkOptSetBool(1, prfScnIgnoreXMPinMOV);
}

// A packet the handler cannot rewrite in place (a PDF's packet without room
// for the new value): the sidecar gets the complete XMP, the file stays.
TEST(xmpWriter, NoRoomInTheFileGoesToTheSidecar) {
  std::string dir = testenv::freshDir("room");
  std::string pdf = makeFile(dir, "doc.pdf");
  if (pdf.empty() || !haveExiftool()) GTEST_SKIP() << "exiftool missing";
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP-dc:Title=Tagged", pdf}));
  std::string before = testenv::readFile(pdf);
  path p(pdf), caption("");
  caption.s = strFromView(std::u16string(20000, u'c'));
  EXPECT_EQ(xmpWSetField(p.s, caption.s, xmpIdCaption, 0), 0);
  EXPECT_EQ(testenv::readFile(pdf), before);
  QJsonObject j = exiftoolJson(dir + "/doc.xmp");
  EXPECT_EQ(jsonText(j["XMP-dc:Title"]), "Tagged");
  EXPECT_EQ(jsonText(j["XMP-dc:Description"]).size(), 20000u);
}

TEST(xmpWriter, SidecarOfAnotherFileIsLeftAlone) {
  std::string dir = testenv::freshDir("owner");
  std::string jpg = makeFile(dir, "IMG_1.jpg");
  if (jpg.empty() || !haveExiftool()) GTEST_SKIP() << "a fixture tool is missing";
  std::string raws = testenv::writeFile(dir + "/IMG_1.xmp", packet(simple("crs:RawFileName", "IMG_1.CR2") +
                                                                   simple("xmp:Rating", "5")));
  path p(jpg);
  EXPECT_EQ(xmpWSetRating(p.s, 1, 0), 0);  // into the JPEG itself
  EXPECT_EQ(rating(jpg), 1);
  EXPECT_EQ(xmpWSetRating(p.s, 2, 1), 0);  // a sidecar of the JPEG's own
  EXPECT_EQ(rating(jpg + ".xmp"), 2);
  EXPECT_EQ(testenv::readFile(raws),
            packet(simple("crs:RawFileName", "IMG_1.CR2") + simple("xmp:Rating", "5")));
  // The JPEG's sidecar is found first from now on.
  EXPECT_EQ(xmpWSetRating(p.s, 4, 0), 0);
  EXPECT_EQ(rating(jpg + ".xmp"), 4);
}

TEST(xmpWriter, FailuresLeaveTheFilesAlone) {
  std::string dir = testenv::freshDir("fail");
  std::string jpg = makeFile(dir, "a.jpg");
  if (jpg.empty() || !haveExiftool()) GTEST_SKIP() << "a fixture tool is missing";
  std::string image = testenv::readFile(jpg);
  {  // A malformed sidecar: the toolkit's error, nothing touched.
    std::string bad = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
    testenv::writeFile(dir + "/a.xmp", bad);
    logCapture log;
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 3, 0), 201);
    EXPECT_TRUE(log.has("xmpw: Caught XMP_Error 201"));
    EXPECT_EQ(testenv::readFile(dir + "/a.xmp"), bad);
    EXPECT_EQ(testenv::readFile(jpg), image);
    ::unlink((dir + "/a.xmp").c_str());
  }
  {  // A read-only sidecar holding the XMP.
    std::string side = testenv::writeFile(dir + "/a.xmp", packet(simple("xmp:Rating", "1")));
    ::chmod(side.c_str(), 0444);
    path p(jpg);
    EXPECT_EQ(xmpWSetRating(p.s, 3, 0), xmpWNotStored);
    EXPECT_EQ(testenv::readFile(side), packet(simple("xmp:Rating", "1")));
    EXPECT_EQ(testenv::readFile(jpg), image);
    ::unlink(side.c_str());
  }
  {  // A read-only JPEG: its XMP and the change go into a sidecar.
    std::string ro = makeFile(dir, "ro.jpg");
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Kept", ro}), 0);
    std::string bytes = testenv::readFile(ro);
    ::chmod(ro.c_str(), 0444);
    path p(ro);
    EXPECT_EQ(xmpWSetRating(p.s, 3, 0), 0);
    EXPECT_EQ(testenv::readFile(ro), bytes);
    QJsonObject j = exiftoolJson(dir + "/ro.xmp");
    EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), 3);
    EXPECT_EQ(jsonText(j["XMP-dc:Title"]), "Kept");
  }
  {  // A read-only folder takes neither the update nor a sidecar.
    std::string locked = testenv::freshDir("locked");
    std::string raw = makeFile(locked, "IMG_1.nef"), pic = makeFile(locked, "b.jpg");
    std::string picture = testenv::readFile(pic);
    ::chmod(locked.c_str(), 0555);
    path r(raw), b(pic);
    EXPECT_EQ(xmpWSetRating(r.s, 3, 0), xmpWNotStored);
    EXPECT_EQ(xmpWSetRating(b.s, 3, 0), xmpWNotStored);
    ::chmod(locked.c_str(), 0755);
    EXPECT_FALSE(exists(locked + "/IMG_1.xmp"));
    EXPECT_FALSE(exists(locked + "/b.xmp"));
    EXPECT_EQ(testenv::readFile(pic), picture);
  }
}

TEST(xmpWriter, UpdateKeepsModeAndGroup) {
  std::string dir = testenv::freshDir("mode");
  std::string jpg = makeFile(dir, "a.jpg");
  if (jpg.empty() || !haveExiftool()) GTEST_SKIP() << "a fixture tool is missing";
  ::chmod(jpg.c_str(), 0640);
  struct stat before;
  ASSERT_EQ(::stat(jpg.c_str(), &before), 0);
  gid_t group = before.st_gid;
  if (::getuid() == 0 && ::chown(jpg.c_str(), static_cast<uid_t>(-1), 1) == 0) group = 1;
  path p(jpg);
  EXPECT_EQ(xmpWSetRating(p.s, 5, 0), 0);
  EXPECT_EQ(rating(jpg), 5);
  struct stat after;
  ASSERT_EQ(::stat(jpg.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_gid, group);
  // A sidecar rewritten keeps its own mode and group too.
  std::string side = testenv::writeFile(dir + "/a.jpg.xmp", packet(""));
  ::chmod(side.c_str(), 0600);
  if (::getuid() == 0) {
    EXPECT_EQ(::chown(side.c_str(), static_cast<uid_t>(-1), 1), 0);
  }
  EXPECT_EQ(xmpWSetRating(p.s, 2, 0), 0);
  ASSERT_EQ(::stat(side.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  if (::getuid() == 0) {
    EXPECT_EQ(after.st_gid, 1u);
  }
  EXPECT_EQ(rating(side), 2);
}

TEST(xmpWriter, ReplaceArrayCountsWhatItChanged) {
  pf::xmpMeta m = parsed(packet(array("dc:subject", {"a", "b", "c"}) + simple("photoshop:City", "x")));
  strList two{};
  strListAppend(&two, strFromView(u"N"), false);
  strListAppend(&two, strFromView(u"M"), false);
  EXPECT_EQ(xmpWReplaceArray(xmpNsDC, "subject", two, m), 5u);
  strList got = brnXMPArrayList(m, xmpNsDC, "subject");
  path joined("");
  joined.s = strJoinList(&got, strJoinCR, true, false);
  EXPECT_EQ(utf8(joined.s), "N\rM");
  strList none{};
  EXPECT_EQ(xmpWReplaceArray(xmpNsDC, "subject", none, m), 2u);
  EXPECT_TRUE(m.has(xmpNsDC, "subject"));  // the array stays, without items
  EXPECT_EQ(xmpWReplaceArray(xmpNsLightroom, "hierarchicalSubject", two, m), 2u);  // made ordered
  uint32_t bits = 0;
  m.get(xmpNsLightroom, "hierarchicalSubject", nullptr, &bits);
  EXPECT_TRUE(bits & pf::xmpPropArrayIsOrdered);
  // A property that is no array: nothing deleted, every append fails and is logged.
  logCapture log;
  EXPECT_EQ(xmpWReplaceArray(xmpNsPhotoshop, "City", two, m), 0u);
  EXPECT_EQ(log.count("xmpw: Caught XMP_Error"), 2u);
  strListFree(&two);
}

}  // namespace

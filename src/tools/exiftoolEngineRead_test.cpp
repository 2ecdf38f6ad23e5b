/*
 * Tests the metadata read and the preview extraction from three sides: canned documents, files
 * that exiftool and ffmpeg have just made, and camera files of a corpus. A canned document goes in
 * through the read's document holder, so no program has to run for it, and a store collects what
 * was kept. Where the exact command matters, a parent test writes a fake exiftool script and runs
 * a test of the exiftoolReadChild suite as a child, with the fake first on its search path. The
 * child finds its files through ORV_ environment variables and skips itself in a normal run. Tests
 * that lack a tool or the corpus skip instead of failing.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logCapture.h"
#include "platform/process.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"
#include "tools/exiftoolEngine.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers -------------------------------------------------------------------------------

using toolsTest::isChild;
using toolsTest::owned;
using toolsTest::tool;

using toolsTest::store;

using tags = std::vector<std::pair<std::string, std::string>>;

// The lines of a list field, whatever ends them.
std::set<std::string> lines(const std::string& text) {
  // A set drops order, duplicates and the kind of line end, so a list built with LF compares equal
  // to one with CRLF. In "a\r\nb" the search stops at 1 and stores "a", stops at 2 with nothing
  // between, then runs to the end at 4 and stores "b".
  std::set<std::string> out;
  size_t b = 0;
  // The test is <= because b becomes size + 1 after the last piece; that value ends the loop, also
  // for an empty text.
  while (b <= text.size()) {
    size_t e = text.find_first_of("\r\n", b);
    if (e == std::string::npos) e = text.size();
    if (e > b) out.insert(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

// Values go in as they are, without escaping. A test can therefore pass rdf:Bag markup as a value,
// but must write a literal < or & as an entity itself.
strBlock doc(const tags& t) {
  std::string x = "<rdf:Description rdf:about='a'>\n";
  for (const auto& [name, value] : t) x += " <" + name + ">" + value + "</" + name + ">\n";
  return strFromUtf8(x + "</rdf:Description>\n");
}

bool haveTools() { return testenv::haveTool("exiftool") && testenv::haveTool("ffmpeg"); }

// The reference reading: -n gives numbers instead of exiftool's wording, and -G1 puts the group
// into the key, as in "IFD0:Make". If the run yields no JSON the result is an empty object, whose
// keys then read as empty text or 0.
QJsonObject exiftoolJson(const std::string& file) {
  pf::runResult r = tool("exiftool", {"-j", "-n", "-G1", file});
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array().at(0).toObject();
}

// ---- metadata read on canned documents ------------------------------------------------------------

TEST(ReadMetadata, IptcStepAndLists) {
  // The capture has to exist before the read, since the read writes its summary line as its last
  // step.
  logCapture log(2);
  store st;
  // The keywords are one plain value with two kinds of separator, the categories a real rdf:Bag,
  // so both branches of xftListValue run. The document is not empty, so the path below is never
  // read.
  owned d(doc({{"IPTC:DateCreated", "2021:05:06"}, {"IPTC:TimeCreated", "10:30:00+02:00"},
               {"IPTC:City", "Berlin"}, {"IPTC:Keywords", "Berlin, Reichstag; night"},
               {"IPTC:Category", "<rdf:Bag>\n  <rdf:li>Washington, D.C.</rdf:li>\n  <rdf:li>A &amp; B</rdf:li>\n</rdf:Bag>"},
               {"IPTC:By-line", "Ann"}, {"IPTC:Caption-Abstract", "At &lt;night&gt;"}}));
  // 7 is a value the read does not write, so a flag left alone can be told from one set to 0 or 1.
  uint8_t exifStored = 7, iptcStored = 7, tagged = 0;
  ASSERT_EQ(xftReadMetadata(owned("/no/such.jpg").s, true, true, &st.f, &exifStored, &iptcStored, &tagged, &d.s,
                            nullptr),
            stOk);
  EXPECT_EQ(exifStored, 7);  // no EXIF tags: not stored, the flag untouched
  EXPECT_EQ(iptcStored, 1);
  EXPECT_FALSE(st.has(exifEntryType));
  // The date is counted in minutes: "10:30:00+02:00" adds 10 * 60 + 30 = 630 to it. Seconds and
  // zone leave no trace in the result.
  EXPECT_EQ(st.iptcCreated(), cnvFields2RwTime(2021, 5, 6, 10, 30, 0));
  EXPECT_EQ(st.iptc(iptcCity), "Berlin");
  EXPECT_EQ(lines(st.iptc(iptcKeywords)), (std::set<std::string>{"Berlin", "Reichstag", "night"}));
  // List items stay whole.
  EXPECT_EQ(lines(st.iptc(iptcCategories)), (std::set<std::string>{"Washington, D.C.", "A & B"}));
  EXPECT_EQ(st.iptc(iptcByline), "Ann");
  EXPECT_EQ(st.iptc(iptcCaption), "At <night>");
  // The logged number is 100 * EXIF stored + IPTC stored, so 1 means that only the IPTC record was
  // kept; both together would give 101.
  EXPECT_TRUE(log.has("XFT: read file metadata! : ") && log.has(" : 1 ; "));

  // A time without a date is no creation date (not 1960-01-01 10:30).
  store st2;
  // iptcStep looks at the time only after it found a date. The city is there so that a record is
  // stored at all and its creation date can be checked.
  owned d2(doc({{"IPTC:TimeCreated", "10:30:00"}, {"IPTC:City", "Paris"}}));
  xftReadMetadata(owned("/x").s, false, true, &st2.f, nullptr, nullptr, nullptr, &d2.s, nullptr);
  EXPECT_EQ(st2.iptcCreated(), 0u);
  EXPECT_EQ(st2.iptc(iptcCity), "Paris");
}

TEST(ReadMetadata, ExifStepStoresRecordAndTaggedValues) {
  store st;
  owned d(doc({{"IFD0:Make", "Acme"}, {"ExifIFD:LensModel", "50mm"}, {"ExifIFD:ExposureCompensation", "-1/3"},
               {"ExifIFD:DateTimeOriginal", "2021:05:06 07:08:09"}}));
  uint8_t exifStored = 0, iptcStored = 7, tagged = 0;
  ASSERT_EQ(xftReadMetadata(owned("/x.jpg").s, true, false, &st.f, &exifStored, &iptcStored, &tagged, &d.s, nullptr),
            stOk);
  EXPECT_EQ(exifStored, 1);
  EXPECT_EQ(iptcStored, 7);  // the IPTC step did not run
  // Lens and exposure compensation are kept as tagged values beside the EXIF record, and they have
  // a flag of their own.
  EXPECT_EQ(tagged, 1);
  exifInfoRecord r = st.exif();
  EXPECT_EQ(strToFileName(r.texts[exifMaker]), "Acme");
  // The 9 seconds are gone because these times count whole minutes.
  EXPECT_EQ(r.dateTimeOriginal, cnvFields2RwTime(2021, 5, 6, 7, 8, 0));
  exifFreeInfo(&r);
  std::string lens;
  EXPECT_TRUE(st.tagged(exifTagLens, &lens));
  // Only the start is compared, as the stored value may carry more bytes than the text, such as a
  // closing zero.
  EXPECT_EQ(lens.substr(0, 4), "50mm");
  EXPECT_TRUE(st.tagged(exifTagExposureBias));

  // An empty holder gets the document read (here: none, exiftool finds no file).
  owned holder(strBlock{});
  // An empty holder counts as no document: the read runs exiftool and puts the new document into
  // the holder, where the caller then owns it.
  store st2;
  statusCode s = xftReadMetadata(owned("/no/such/file.jpg").s, true, true, &st2.f, nullptr, nullptr, nullptr,
                                 &holder.s, nullptr);
  // exiftool reports the missing file inside its document, so the text is not empty and the IPTC
  // step ends with stOk. Without the program there is no such document, and the status is not
  // checked.
  if (testenv::haveTool("exiftool")) {
    EXPECT_EQ(s, stOk);
    EXPECT_NE(holder.text().find("Error"), std::string::npos) << holder.text();
  }
}

// The MXF block through a fake exiftool: it answers the block read with a
// document of its own and notes which tag it was asked for.
TEST(exiftoolReadChild, MxfBlock) {
  // The skip also protects the getenv calls below: ORV_MXF_FILE is set only by the parent test,
  // and a std::string cannot be built from a null pointer.
  if (!isChild()) GTEST_SKIP() << "runs as the child of ReadMetadata.MxfBlockThroughAFakeExiftool";
  xftKeepExiftool(false);  // the fake answers runs of their own only
  store st;
  // Both block tags are present, to show that XMLDocumentText is chosen before MXF_0x8104. Their
  // values are only placeholders for binary data, which is why the block has to be fetched by a
  // second run.
  owned d(doc({{"MXF:XMLDocumentText", "(Binary data 900 bytes)"}, {"MXF:MXF_0x8104", "(Binary data 9 bytes)"},
               {"IFD0:Make", "Sony"}, {"ExifIFD:DateTimeOriginal", "2020:01:01 00:00:01"}}));
  uint8_t exifStored = 0;
  ASSERT_EQ(xftReadMetadata(owned(std::getenv("ORV_MXF_FILE")).s, true, false, &st.f, &exifStored, nullptr, nullptr,
                            &d.s, nullptr),
            stOk);
  EXPECT_EQ(exifStored, 1);
  exifInfoRecord r = st.exif();
  EXPECT_EQ(strToFileName(r.texts[exifMaker]), "Sony");      // the tags named the camera first
  EXPECT_EQ(strToFileName(r.texts[exifModel]), "PXW-FS7");   // the block fills what is empty
  // Unlike maker and model, the recording date of the block replaces the one from the tags:
  // 2019-03-04T05:06:07+01:00 wins over 2020. Its zone is not applied and its seconds are dropped.
  EXPECT_EQ(r.dateTimeOriginal, cnvFields2RwTime(2019, 3, 4, 5, 6, 0));
  exifFreeInfo(&r);
  std::string fps;
  // 25 is tlvMxfCaptureFps, which is private to the engine's source file; the two numbers must
  // stay equal. The value is the raw bytes of a float, and "50p" is read up to its letter as 50.
  ASSERT_TRUE(st.tagged(25, &fps));
  float f = 0;
  std::memcpy(&f, fps.data(), 4);
  EXPECT_FLOAT_EQ(f, 50.0f);
  // The fake overwrites this note on each run, so it holds the arguments of the last one: the tag
  // that was picked must be there and the other must not.
  std::string asked = testenv::readFile(std::string(std::getenv("ORV_MXF_FILE")) + ".asked");
  EXPECT_NE(asked.find("-MXF:XMLDocumentText"), std::string::npos) << asked;
  EXPECT_EQ(asked.find("MXF_0x8104"), std::string::npos) << asked;
}

TEST(ReadMetadata, MxfBlockThroughAFakeExiftool) {
  std::string dir = testenv::freshDir("mxf");
  std::string file = testenv::writeFile(dir + "/clip.mxf", "mxf");
  // The fake takes its last argument as the file and writes its note beside it. The XML inside the
  // element is escaped, as mxfBlock decodes the entities before it looks for attributes. The
  // quoted 'EOF' keeps the shell from expanding anything in the answer.
  std::string fake = toolsTest::fakeTool("exiftool",
                     "for a in \"$@\"; do last=\"$a\"; done\n"
                     "echo \"$@\" > \"$last.asked\"\n"
                     "cat <<'EOF'\n"
                     "<MXF:XMLDocumentText>&lt;NonRealTimeMeta&gt;&lt;CreationDate value=\"2019-03-04T05:06:07+01:00\"/&gt;"
                     "&lt;VideoFrame videoCodec=\"AVC\" captureFps=\"50p\"/&gt;"
                     "&lt;Device manufacturer=\"Other\" modelName=\"PXW-FS7\"/&gt;&lt;/NonRealTimeMeta&gt;"
                     "</MXF:XMLDocumentText>\n"
                     "EOF\n");
  // The fake's directory comes first so that it is found before an installed exiftool; /usr/bin
  // and /bin stay on the path for the script's cat.
  toolsTest::runChild("exiftoolReadChild.MxfBlock", fake + ":/usr/bin:/bin", {"ORV_MXF_FILE=" + file});
}

// ---- pictures tagged with exiftool against exiftool's own JSON ------------------------------------------

struct exposureRow {
  // The file extension of the test picture, by which ffmpeg chooses the format it writes.
  const char* kind;
  const char* exposure;
  const char* flash;
};
// GoogleTest finds this by its name and the type's namespace, and prints the row readably in a
// failure instead of dumping the bytes of its pointers.
void PrintTo(const exposureRow& r, std::ostream* os) { *os << r.kind << " " << r.exposure; }

class taggedFile : public ::testing::TestWithParam<exposureRow> {};

// Writes known tags with exiftool, reads them through the engine and compares the stored records
// with exiftool's own numbers for the same file. The reference must be taken after the tags are
// written.
TEST_P(taggedFile, StoredRecordsDecodeToExiftoolsValues) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const exposureRow& row = GetParam();
  std::string file = testenv::freshDir("tagged") + "/p." + row.kind;
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              file})
                  .ok());
  // Without -n the flash and altitude reference are given in words. The repeated Keywords options
  // build a list, and its item "Washington, D.C." shows that a comma inside an item does not split
  // it.
  pf::runResult w = tool(
      "exiftool", {"-q", "-overwrite_original", "-Make=Acme", "-Model=Cam 1", "-LensModel=24-70mm", "-LensMake=Zeiss",
                   std::string("-ExposureTime=") + row.exposure, "-FNumber=2.8", "-ExposureCompensation=-1/3",
                   std::string("-EXIF:Flash=") + row.flash, "-GPSLatitude=33.8688", "-GPSLatitudeRef=S",
                   "-GPSLongitude=151.2093", "-GPSLongitudeRef=W", "-GPSAltitude=12", "-GPSAltitudeRef=Below Sea Level",
                   "-IPTC:City=Sydney", "-IPTC:By-line=Ann Lee", "-IPTC:Caption-Abstract=Harbour at night",
                   "-IPTC:DateCreated=2021:05:06", "-IPTC:TimeCreated=10:30:00+10:00", "-IPTC:Keywords=harbour",
                   "-IPTC:Keywords=Washington, D.C.", "-IPTC:Keywords=night", file});
  ASSERT_TRUE(w.ok()) << w.out;
  QJsonObject j = exiftoolJson(file);

  store st;
  uint8_t exifStored = 0, iptcStored = 0, tagged = 0;
  // With a null document the read fetches the XML itself and frees it before it returns.
  ASSERT_EQ(xftReadMetadata(owned(file).s, true, true, &st.f, &exifStored, &iptcStored, &tagged, nullptr, nullptr),
            stOk);
  EXPECT_EQ(exifStored, 1);
  EXPECT_EQ(iptcStored, 1);
  exifInfoRecord r = st.exif();
  EXPECT_EQ(strToFileName(r.texts[exifMaker]), j["IFD0:Make"].toString().toStdString());
  EXPECT_EQ(strToFileName(r.texts[exifModel]), j["IFD0:Model"].toString().toStdString());
  double exposure = double(r.exposureTime.num) / r.exposureTime.den;
  EXPECT_NEAR(exposure, j["ExifIFD:ExposureTime"].toDouble(), 1e-9);
  EXPECT_NEAR(double(r.fNumber.num) / r.fNumber.den, j["ExifIFD:FNumber"].toDouble(), 1e-9);
  // Bit 0 of the EXIF flash value says whether it fired; the other bits describe the mode. "Auto,
  // Fired" is 25, which gives 1, and "Off, Did not fire" is 16, which gives 0.
  EXPECT_EQ(r.flashFired, j["ExifIFD:Flash"].toInt() & 1);
  // exiftool gives the GPS group's latitude without a sign and the hemisphere apart, while
  // exifGpsDegreesD is expected to be negative in the south: 33.8688 S has to come out as
  // -33.8688.
  EXPECT_NEAR(exifGpsDegreesD(r.latitude), j["GPS:GPSLatitude"].toDouble() * (r.latitude.ref == 'S' ? -1 : 1), 1e-3);
  EXPECT_EQ(r.latitude.ref, 'S');
  EXPECT_EQ(r.longitude.ref, 'W');
  EXPECT_EQ(r.altitudeBelowSea, j["GPS:GPSAltitudeRef"].toInt());
  EXPECT_EQ(r.altitude.num, uint16_t(j["GPS:GPSAltitude"].toDouble()));
  exifFreeInfo(&r);
  std::string lens;
  ASSERT_TRUE(st.tagged(exifTagLens, &lens));
  // The lens make is put in front of the model. The text is cut at its first zero byte, since the
  // tagged value can include the terminator.
  EXPECT_EQ(lens.substr(0, lens.find('\0')), "Zeiss 24-70mm");
  std::string bias;
  ASSERT_TRUE(st.tagged(exifTagExposureBias, &bias));
  float b = 0;
  std::memcpy(&b, bias.data(), 4);
  EXPECT_NEAR(b, j["ExifIFD:ExposureCompensation"].toDouble(), 1e-6);

  EXPECT_EQ(st.iptc(iptcCity), "Sydney");
  EXPECT_EQ(st.iptc(iptcByline), "Ann Lee");
  EXPECT_EQ(st.iptc(iptcCaption), "Harbour at night");
  EXPECT_EQ(lines(st.iptc(iptcKeywords)), (std::set<std::string>{"harbour", "Washington, D.C.", "night"}));
  // The written zone of +10:00 does not shift the time: 10:30 stays 10:30.
  EXPECT_EQ(st.iptcCreated(), cnvFields2RwTime(2021, 5, 6, 10, 30, 0));
}

// Each format gets a short exposure written as a fraction and a longer one written as a decimal or
// whole number, with flash values that fired and that did not.
INSTANTIATE_TEST_SUITE_P(Pictures, taggedFile,
                         ::testing::Values(exposureRow{"jpg", "1/250", "Fired"}, exposureRow{"jpg", "0.5", "No Flash"},
                                           exposureRow{"tif", "2", "Auto, Fired"},
                                           exposureRow{"tif", "1/250", "Off, Did not fire"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "jpg_1/250" becomes "jpg_1_250". They must also be unique: a new row
                           // that differs from another only in its flash text would need the flash
                           // in its name.
                           std::string n = std::string(info.param.kind) + "_" + info.param.exposure;
                           for (char& c : n)
                             if (c == '/' || c == '.') c = '_';
                           return n;
                         });

// ---- the camera files of the corpus -------------------------------------------------------------------

TEST(Corpus, CameraFilesAgreeWithExiftool) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "corpus or exiftool absent";
  std::vector<std::string> files;
  // The directory iterator does not descend, so the gps folder is listed beside its parent. A
  // folder the corpus lacks is passed over.
  for (const char* sub : {"/exif-samples/jpg", "/exif-samples/jpg/gps", "/exiftool-images"}) {
    if (!fs::exists(corpus + sub)) continue;
    for (const auto& e : fs::directory_iterator(corpus + sub)) {
      std::string ext = e.path().extension().string();
      // Camera files often have upper-case extensions; lowering them lets ".JPG" match the list.
      for (char& c : ext) c = static_cast<char>(std::tolower(c));
      static const std::vector<std::string> kinds = {".jpg", ".cr2", ".cr3", ".nef", ".dng", ".raf", ".rw2",
                                                     ".mrw", ".x3f", ".orf", ".arw", ".pef", ".crw"};
      if (e.is_regular_file() && std::find(kinds.begin(), kinds.end(), ext) != kinds.end())
        files.push_back(e.path().string());
    }
  }
  // A corpus that is present but yields no file is a failure, as otherwise the test would pass
  // without comparing anything.
  ASSERT_FALSE(files.empty());
  // exiftool's own reading of every file in one run; ours one run per file,
  // as designed, on a few threads.
  std::vector<std::string> args = {"-j", "-n", "-G1"};
  args.insert(args.end(), files.begin(), files.end());
  pf::runResult all = pf::run({.program = pf::findProgram("exiftool"), .args = args, .timeoutMs = 120000});
  std::map<std::string, QJsonObject> reference;
  // SourceFile repeats the path as it was passed, so the strings in files also serve as keys here.
  // A file exiftool left out gets an empty object below, and no field of it is compared.
  for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(all.out)).array())
    reference[v.toObject()["SourceFile"].toString().toStdString()] = v.toObject();
  // One slot per file, made before the threads start. Each thread writes only the slots whose
  // index it drew, so no lock is needed as long as the vector is not resized.
  std::vector<strBlock> texts(files.size());
  std::vector<std::thread> workers;
  std::atomic<size_t> next{0};
  for (int t = 0; t < 6; ++t)
    workers.emplace_back([&] {
      // The atomic increment hands out each index once. A thread that draws an index past the end
      // stops, so slow files do not hold up the others.
      for (size_t i; (i = next++) < files.size();) texts[i] = xftReadXml(owned(files[i]).s, true);
    });
  // All texts must be complete before the comparison reads and frees them.
  for (std::thread& w : workers) w.join();
  int checked = 0;
  std::vector<std::string> differences;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    QJsonObject j = reference[f];
    exifInfoRecord r{};
    xftExifFromXml(texts[i], &r, true);
    memFreeDA(&texts[i]);
    auto note = [&](const char* field, const std::string& ours, const std::string& theirs) {
      if (ours != theirs) differences.push_back(fs::path(f).filename().string() + " " + field + ": " + ours + " / " + theirs);
    };
    auto str = [&](const char* key) { return j[key].isString() ? j[key].toString().toStdString() : std::string(); };
    if (j.contains("IFD0:Make")) note("make", strToFileName(r.texts[exifMaker]), str("IFD0:Make"));
    if (j.contains("IFD0:Model")) note("model", strToFileName(r.texts[exifModel]), str("IFD0:Model"));
    // The record's ISO value is expected to stop at 65535, so a camera's 102400 is compared as
    // 65535.
    if (j.contains("ExifIFD:ISO") && j["ExifIFD:ISO"].isDouble())
      note("iso", std::to_string(r.iso), std::to_string(std::min(65535, j["ExifIFD:ISO"].toInt())));
    // The numerator holds tenths, cut and not rounded: f/2.8 is 28. The tiny addition keeps a
    // product that lands just under a whole number from losing a tenth.
    if (j.contains("ExifIFD:FNumber") && j["ExifIFD:FNumber"].toDouble() > 0)
      note("fnumber", std::to_string(r.fNumber.num), std::to_string(int(j["ExifIFD:FNumber"].toDouble() * 10 + 1e-9)));
    if (j.contains("ExifIFD:ExposureTime") && r.exposureTime.den) {
      double theirs = j["ExifIFD:ExposureTime"].toDouble(), ours = double(r.exposureTime.num) / r.exposureTime.den;
      // The allowance is one percent plus a tenth of a millisecond: at 1/250 s, 0.00004 + 0.0001 =
      // 0.00014 s. The fixed part matters for very short exposures, where one percent is next to
      // nothing.
      if (std::fabs(ours - theirs) > theirs * 0.01 + 1e-4) note("exposure", std::to_string(ours), std::to_string(theirs));
    }
    // Focal lengths are compared as whole millimetres with the fraction cut off, so 5.8 counts as
    // 5.
    if (j.contains("ExifIFD:FocalLength"))
      note("focal", std::to_string(r.focalLength), std::to_string(int(j["ExifIFD:FocalLength"].toDouble())));
    if (j.contains("GPS:GPSLatitude") && j["GPS:GPSLatitude"].isDouble()) {
      double sign = r.latitude.ref == 'S' ? -1 : 1;
      double theirs = j["GPS:GPSLatitude"].toDouble() * (str("GPS:GPSLatitudeRef") == "S" ? -1 : 1);
      // A latitude agrees if it matches either as it is or with the sign of its hemisphere
      // applied. For 33.8 S the reference is -33.8, and both -33.8 and 33.8 are accepted.
      if (std::fabs(exifGpsDegreesD(r.latitude) * sign - theirs) > 1e-3 && std::fabs(exifGpsDegreesD(r.latitude) - theirs) > 1e-3)
        note("latitude", std::to_string(exifGpsDegreesD(r.latitude)), std::to_string(theirs));
    }
    exifFreeInfo(&r);
    ++checked;
  }
  // The list is printed before the limit is checked, so it is seen in a passing run too. The limit
  // counts fields, not files, and is a whole-number division: 100 files allow 5 differences, fewer
  // than 20 allow none.
  for (const std::string& d : differences) std::cout << "difference: " << d << "\n";
  RecordProperty("differences", int(differences.size()));
  // Differences are listed above; the fields agree on nearly every file.
  EXPECT_LE(differences.size(), size_t(checked) / 20) << checked << " files";
}

// ---- embedded previews ----------------------------------------------------------------------------

std::string coverPicture(const std::string& dir, int w, int h) {
  // The result of ffmpeg is not checked here; a missing cover shows up in the caller's next step.
  // The name is fixed, so a directory holds one cover at a time.
  std::string p = dir + "/cover.jpg";
  tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=green:size=" + std::to_string(w) + "x" +
                  std::to_string(h), "-frames:v", "1", p});
  return p;
}

// Frees the picture when the scope ends, also when a failed ASSERT leaves the test early.
struct preview {
  imgBlob b{};
  imgSizeReport size{};
  ~preview() { memFreeDA(&b); }
};

TEST(Preview, ThumbnailOfAJpegAndItsTurn) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("thumb");
  std::string thumb = coverPicture(dir, 64, 32);
  std::string jpg = dir + "/p.jpg";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=640x320", "-frames:v", "1",
                              jpg})
                  .ok());
  // "<=" makes exiftool take the thumbnail's bytes from the file. With -n the orientation is the
  // plain EXIF number, where 6 means a quarter turn is needed for display.
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-ThumbnailImage<=" + thumb, "-Orientation=6", "-n", jpg}).ok());
  logCapture log(2);
  preview p;
  p.b = xftThumbnail(owned(jpg).s, 160, &p.size, true, xftPreviewAuto, nullptr, false, nullptr);
  ASSERT_TRUE(imgBlobHasData(p.b));
  EXPECT_TRUE(log.has("-q -q -b -IFD1:ThumbnailImage " + jpg));
  EXPECT_EQ(p.size.width, 32);   // turned a quarter
  EXPECT_EQ(p.size.height, 64);
  EXPECT_EQ(p.size.rotated, 1);
  EXPECT_EQ(p.size.sourceWidth, 320u);  // the picture's own size, swapped with the turn
  EXPECT_EQ(p.size.sourceHeight, 640u);
  preview kept;
  kept.b = xftThumbnail(owned(jpg).s, 160, &kept.size, false, xftPreviewAuto, nullptr, true, nullptr);
  EXPECT_EQ(kept.size.width, 64);
  EXPECT_EQ(kept.size.height, 32);

  // Nothing listed: no extraction runs.
  std::string plain = dir + "/plain.png";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              plain})
                  .ok());
  preview none;
  none.b = xftThumbnail(owned(plain).s, 160, nullptr, true, xftPreviewAuto, nullptr, false, nullptr);
  EXPECT_FALSE(imgBlobHasData(none.b));
  EXPECT_TRUE(log.has("XFT: checked for preview, but nothing suitable found."));
  // A line that does not name the PNG is compared with itself and passes. For a line that does,
  // npos is expected, so any extraction command for that file fails the test; the JPEG's commands
  // above are in the same log.
  for (const std::string& l : log.all()) EXPECT_EQ(l.find("-q -q -b"), l.find(plain) == std::string::npos ? l.find("-q -q -b") : std::string::npos) << l;
}

TEST(Preview, CoverOfAMovieIsNotTurned) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("cover");
  std::string cover = coverPicture(dir, 64, 32);
  std::string mp4 = dir + "/m.mp4", rotated = dir + "/r.mp4";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:duration=1", "-i", cover,
                              "-map", "0", "-map", "1", "-c:v:0", "libx264", "-c:v:1", "copy", "-disposition:v:1",
                              "attached_pic", mp4})
                  .ok());
  // The rotation is written into a copy, which gives a movie that asks for a quarter turn while
  // its cover picture is upright. The cover must come out as 64x32, not 32x64.
  ASSERT_TRUE(tool("exiftool", {"-q", "-rotation=90", "-o", rotated, mp4}).ok());
  logCapture log(2);
  owned holder(strBlock{});
  double duration = 0;
  preview p;
  p.b = xftThumbnail(owned(rotated).s, 160, &p.size, true, xftPreviewCoverFirst, &holder.s, false, &duration);
  ASSERT_TRUE(imgBlobHasData(p.b));
  EXPECT_TRUE(log.has("-q -q -b -QuickTime:CoverArt " + rotated));
  EXPECT_EQ(p.size.width, 64);
  EXPECT_EQ(p.size.height, 32);
  EXPECT_NE(holder.text().find("Composite:Rotation>90<"), std::string::npos);  // handed back
  EXPECT_NEAR(duration, 1.0, 0.1);
}

TEST(Preview, Id3PicturesOfMp3AndWav) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("id3");
  std::string cover = coverPicture(dir, 48, 24);
  std::string tone = dir + "/t.mp3", mp3 = dir + "/c.mp3", wav = dir + "/c.wav";
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", tone}).ok());
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-i", tone, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                              "-id3v2_version", "3", "-disposition:v", "attached_pic", mp3})
                  .ok());
  // A WAVE file carrying the same ID3 tag in an "id3 " chunk.
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le", wav}).ok());
  std::string m = testenv::readFile(mp3), w = testenv::readFile(wav);
  ASSERT_EQ(m.substr(0, 3), "ID3");
  // An ID3v2 header is 10 bytes, the last four being the size of the rest with 7 bits in each
  // byte. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the whole tag is 267 bytes long.
  size_t tagSize = 10 + ((uint8_t(m[6]) & 0x7F) << 21 | (uint8_t(m[7]) & 0x7F) << 14 | (uint8_t(m[8]) & 0x7F) << 7 |
                         (uint8_t(m[9]) & 0x7F));
  std::string tag = m.substr(0, tagSize);
  uint32_t len = uint32_t(tag.size());
  // A RIFF chunk is its id, a 32-bit little-endian length and the data. An odd length is followed
  // by a padding byte that the length does not count. The length is copied in the machine's own
  // byte order, so this needs a little-endian host.
  w += "id3 " + std::string(reinterpret_cast<const char*>(&len), 4) + tag + (tag.size() % 2 ? std::string(1, '\0') : "");
  // The size at offset 4 covers everything after the first 8 bytes. It must be renewed after the
  // chunk is added, or readers would stop before the new chunk.
  uint32_t riff = uint32_t(w.size() - 8);
  w.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
  testenv::writeFile(wav, w);
  for (const std::string& f : {mp3, wav}) {
    logCapture log(2);
    preview p;
    p.b = xftThumbnail(owned(f).s, 160, &p.size, true, xftPreviewAuto, nullptr, false, nullptr);
    EXPECT_TRUE(imgBlobHasData(p.b)) << f;
    EXPECT_EQ(p.size.width, 48) << f;
    EXPECT_TRUE(log.has("-b -ID3v2_3:Picture " + f)) << f;
  }
}

TEST(Preview, CorpusRawsTakeTheFirstListedPicture) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "corpus or exiftool absent";
  // The order is what is tested: the expected tag is the first of this list that occurs in the
  // document, wherever it stands there. A change to the engine's order of preference needs the
  // same change here.
  const char* kTags[] = {"File:PreviewImage", "QuickTime:PreviewImage", "FLAC:Picture", "ASF:Picture", "IFD0:OtherImage",
                         "SubIFD2:JpgFromRaw", "Track1:JpgFromRaw", "IFD0:PreviewImage", "SubIFD1:PreviewImage",
                         "Canon:ThumbnailImage", "Nikon:PreviewImage", "Nikon:ThumbnailImage", "SigmaRaw:JpgFromRaw",
                         "Sigma:PreviewImage", "IFD1:PreviewTIFF", "IFD0:PreviewTIFF", "IFD1:ThumbnailTIFF",
                         "IFD0:ThumbnailTIFF", "Photoshop:PhotoshopThumbnail", "PreviewIFD:PreviewImage",
                         "SubIFD:ThumbnailImage", "Olympus:PreviewImage", "Olympus:ThumbnailImage", "IFD1:ThumbnailImage",
                         "RIFF:Unknown_DISP"};
  int checked = 0;
  for (const char* name : {"CanonRaw.cr3", "FujiFilm.raf", "Minolta.mrw", "Panasonic.rw2", "Sigma.x3f"}) {
    std::string f = corpus + "/exiftool-images/" + name;
    if (!fs::exists(f)) continue;
    owned holder(xftReadXml(owned(f).s, true));
    std::string x = holder.text(), expected;
    for (const char* t : kTags)
      if (x.find(t) != std::string::npos) {
        expected = t;
        break;
      }
    if (expected.empty()) continue;
    logCapture log(2);
    preview p;
    p.b = xftThumbnail(owned(f).s, 160, &p.size, true, xftPreviewAuto, &holder.s, false, nullptr);
    EXPECT_TRUE(log.has("-q -q -b -" + expected + " " + f)) << name;
    ++checked;
  }
  // If no file could be checked the test reports a skip, so that an incomplete corpus does not
  // look like a pass.
  if (!checked) GTEST_SKIP() << "no RAW of the corpus names a listed picture";
}

// Fake exiftools: one that warns on standard error while it extracts, one
// that fails every extraction (the retries then come in their order).
TEST(exiftoolReadChild, FakeExtractions) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of Preview.FakeExiftools";
  xftKeepExiftool(false);  // the fake answers runs of their own only
  std::string movie = std::getenv("ORV_MOVIE"), jpeg = std::getenv("ORV_JPEG");
  logCapture log(2);
  preview warned;
  // The fake sends a warning to standard error and the picture to standard output; the warning
  // must reach the log without spoiling the picture.
  warned.b = xftThumbnail(owned(jpeg).s, 160, &warned.size, true, xftPreviewThumbnail, nullptr, false, nullptr);
  EXPECT_TRUE(imgBlobHasData(warned.b));
  EXPECT_TRUE(log.has("uPrc: standard error: Warning: odd thumbnail"));
  preview failed;
  failed.b = xftThumbnail(owned(movie).s, 160, nullptr, false, xftPreviewAuto, nullptr, false, nullptr);
  EXPECT_FALSE(imgBlobHasData(failed.b));
  std::string asked = testenv::readFile(movie + ".asked");
  // The whole text is compared, so the number of runs and their order both count: one XML read,
  // the cover the document hints at, then two further tags after each failure. The fake notes its
  // third and fourth argument, which skips the leading "-q -q".
  EXPECT_EQ(asked, "-a -u -g -xmlFormat\n-b -QuickTime:CoverArt\n-b -ThumbnailImage\n-b -Preview:PreviewImage\n");
}

TEST(Preview, FakeExiftools) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("fakes");
  std::string picture = coverPicture(dir, 40, 20);
  // The contents do not matter, because the fake decides by the file name alone: it answers for
  // *.jpg and fails for the movie.
  std::string movie = testenv::writeFile(dir + "/m.mov", "moov");
  std::string jpeg = testenv::writeFile(dir + "/p.jpg", "jpeg");
  // Notes the options of each run beside the file; answers an XML read with
  // a cover element, an extraction of the JPEG with the picture (and a
  // warning on standard error), and fails every other extraction.
  std::string bin = toolsTest::fakeTool("exiftool",
                     "for a in \"$@\"; do last=\"$a\"; done\n"
                     "case \"$*\" in *-xmlFormat*) echo '-a -u -g -xmlFormat' >> \"$last.asked\";"
                     " echo '<QuickTime:Duration>1.00 s</QuickTime:Duration><Foo:PreviewImageLength>9</Foo:PreviewImageLength>';"
                     " exit 0;; esac\n"
                     "echo \"$3 $4\" >> \"$last.asked\"\n"
                     "case \"$last\" in *.jpg) echo 'Warning: odd thumbnail' >&2; cat '" + picture + "'; exit 0;; esac\n"
                     "echo 'Error: no picture' >&2; exit 1\n");
  toolsTest::runChild("exiftoolReadChild.FakeExtractions", bin + ":/usr/bin:/bin",
                      {"ORV_MOVIE=" + movie, "ORV_JPEG=" + jpeg});
}

}  // namespace

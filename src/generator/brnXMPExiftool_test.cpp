// The XMP reading checked against exiftool: pictures made by ImageMagick and
// tagged by exiftool, sidecars written by exiftool, and the XMP-bearing files
// of the shared corpus (skipped when it is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "generator/xmpFixtures_test.h"

using namespace xmptest;

namespace {

// The 64 is the preview size: the thumbnail test below gets its 128x96 thumbnail back as 64x48.
// The sidecar test passes open as 0 for a RAW file whose content is not a picture; the other calls
// leave it at 1.
void readFile(const std::string& file, reading* rd, uint8_t open = 1) {
  path p(file);
  brnXMPReadFile(p.s, &rd->iptc, &rd->exif, &rd->preview, &rd->result, &rd->tags, &rd->texts, 64, 1, open);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of UTF-8 letters become where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// exiftool's list as our field holds it: each item once, ignoring case, in
// its order; sorted for the lists the mapping sorts.
std::vector<std::string> items(const QJsonValue& v) {
  std::vector<std::string> out;
  if (v.isUndefined() || v.isNull()) return out;
  // exiftool's JSON writes a list with a single item as a plain value, so such a value becomes a
  // list of one here and callers need not tell the two apart.
  if (!v.isArray()) return {jsonText(v)};
  for (const auto& e : v.toArray()) out.push_back(jsonText(e));
  return out;
}
// Comparison runs on the lowered copies in seen, while kept holds the first spelling as it was
// written: Tree, tree, Sky give "Tree\rSky". Empty items are dropped.
std::string joined(std::vector<std::string> v, bool sortThem) {
  std::vector<std::string> seen, kept;
  for (const auto& s : v) {
    if (s.empty() || std::find(seen.begin(), seen.end(), lower(s)) != seen.end()) continue;
    seen.push_back(lower(s));
    kept.push_back(s);
  }
  // Sorting comes after the duplicates are gone, so the spelling that survives is the first in
  // exiftool's order, not the first in sorted order.
  if (sortThem) std::sort(kept.begin(), kept.end());
  std::string out;
  for (const auto& s : kept) out += (out.empty() ? "" : "\r") + s;
  return out;
}

// The people exiftool reports: persons shown and the names of the regions.
std::vector<std::string> people(const QJsonObject& j) {
  // PersonInImage goes in before the region names, the order brnXMPPeople uses too. It decides the
  // spelling: "Anna" from this list wins over the region "anna" once joined drops the duplicate.
  std::vector<std::string> out = items(j["XMP-iptcExt:PersonInImage"]);
  // A file without regions gives an empty object and then an empty array, so the loop does not
  // run.
  for (const auto& r : j["XMP-mwg-rs:RegionInfo"].toObject()["RegionList"].toArray()) {
    std::string name = jsonText(r.toObject()["Name"]);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

// South and west turn a positive value negative, to match exiftool's signed numbers: 2.2945 with
// 'W' gives -2.2945. The test for d > 0 keeps a value that is negative already from being turned
// back.
double degrees(const exifCoordinate& c) {
  double d = exifGpsDegreesD(c);
  return (c.ref == 'S' || c.ref == 'W') && d > 0 ? -d : d;
}

rwTime exiftoolDate(const QJsonValue& v) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The scan ends after the seconds, so a zone is ignored: "2021:03:04 05:06:07+02:00" is compared
  // as 05:06:07. Fields the text lacks stay 0.
  std::sscanf(jsonText(v).c_str(), "%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return cnvFields2RwTime(y, mo, d, h, mi, s);
}

// Every mapped field of the reading against exiftool's reading of the file.
// The toolkit's JPEG and TIFF handlers reconcile the exif: properties with
// the file's EXIF block, which has no user comment here: they drop it
// (withComment false).
void compareAll(const reading& rd, const QJsonObject& j, bool withComment = true) {
  // Pairs a key of exiftool's JSON, with its group prefix as -G1 writes it, with the slot that
  // must hold the same text.
  struct text {
    const char* tag;
    uint32_t slot;
  } texts[] = {
      {"XMP-dc:Title", iptcObjectName},          {"XMP-dc:Description", iptcCaption},
      {"XMP-dc:Rights", iptcCopyright},          {"XMP-xmpRights:UsageTerms", iptcUsageTerms},
      {"XMP-photoshop:Headline", iptcHeadline},  {"XMP-photoshop:City", iptcCity},
      {"XMP-photoshop:State", iptcState},        {"XMP-photoshop:Country", iptcCountry},
      {"XMP-photoshop:Credit", iptcCredit},      {"XMP-photoshop:Source", iptcSource},
      {"XMP-photoshop:CaptionWriter", iptcCaptionWriter},
      {"XMP-photoshop:Instructions", iptcInstructions},
      {"XMP-photoshop:AuthorsPosition", iptcBylineTitle},
      {"XMP-photoshop:TransmissionReference", iptcTransmission},
      {"XMP-iptcCore:Location", iptcLocation},
  };
  for (const text& t : texts) EXPECT_EQ(rd.text(t.slot), jsonText(j[t.tag])) << t.tag;
  std::vector<std::string> creators = items(j["XMP-dc:Creator"]);
  // The byline takes the first creator alone, as mapIptc reads just item 1: Ann and Ben give
  // "Ann".
  EXPECT_EQ(rd.text(iptcByline), creators.empty() ? "" : creators[0]);
  EXPECT_EQ(rd.text(iptcKeywords), joined(items(j["XMP-dc:Subject"]), false));
  EXPECT_EQ(rd.text(iptcHierarchicalKeywords), joined(items(j["XMP-lr:HierarchicalSubject"]), false));
  // Category first, then the supplemental ones in their order, neither sorted nor freed of
  // duplicates: SPO, Ski and Snow give "SPO\rSki\rSnow".
  std::vector<std::string> category = items(j["XMP-photoshop:Category"]);
  for (const auto& s : items(j["XMP-photoshop:SupplementalCategories"])) category.push_back(s);
  std::string cat;
  for (const auto& s : category) cat += (cat.empty() ? "" : "\r") + s;
  EXPECT_EQ(rd.text(iptcCategories), cat);
  EXPECT_EQ(rd.text(iptcPersons), joined(people(j), true));
  EXPECT_EQ(rd.iptc.rating, j["XMP-xmp:Rating"].toInt());
  // Checked only when exiftool has DateCreated, because mapCreated falls back to xmp:CreateDate
  // and may give a date without it.
  if (j.contains("XMP-photoshop:DateCreated")) {
    EXPECT_EQ(rd.iptc.created, exiftoolDate(j["XMP-photoshop:DateCreated"]));
  }
  if (j.contains("XMP-exif:GPSLatitude")) {
    // The tolerance leaves room for brnXMPParseGps, which cuts seconds to hundredths. An error
    // below 0.01 second is below 0.000003 degree.
    EXPECT_NEAR(degrees(rd.exif.latitude), j["XMP-exif:GPSLatitude"].toDouble(), 1e-5);
    EXPECT_NEAR(degrees(rd.exif.longitude), j["XMP-exif:GPSLongitude"].toDouble(), 1e-5);
  }
  if (withComment) {
    EXPECT_EQ(utf8(rd.exif.texts[exifUserComment]), jsonText(j["XMP-exif:UserComment"]));
  }
  QJsonObject contact = j["XMP-iptcCore:CreatorContactInfo"].toObject();
  const char* fields[] = {"CiAdrExtadr", "CiAdrCity", "CiAdrRegion", "CiAdrPcode",
                          "CiAdrCtry",   "CiTelWork", "CiEmailWork", "CiUrlWork"};
  // The order of fields is part of the check, since the reader stores field i under
  // xmpTagContactAddress + i. Index 1, CiAdrCity, is looked up as tag 12 and index 7, CiUrlWork,
  // as tag 18.
  for (uint16_t i = 0; i < 8; ++i) {
    std::vector<std::string> tag = rd.tag(uint16_t(11 + i));
    EXPECT_EQ(tag.empty() ? "" : tag[0], jsonText(contact[fields[i]])) << fields[i];
  }
  std::vector<std::string> alt = rd.tag(xmpTagAltText);
  EXPECT_EQ(alt.empty() ? "" : alt[0], jsonText(j["XMP-iptcCore:AltTextAccessibility"]));
}

// Each element is one exiftool argument, and a repeated tag adds an item to its list. Pairs such
// as Tree and tree, Anna and anna, or Places|Paris and places|paris differ only in case, to
// exercise the removal of duplicates. The neighbouring literals without a comma between them form
// a single argument, so a comma added there would break the structure apart.
const std::vector<std::string> kTags = {
    "-XMP-dc:Title=Zürich – 東京",
    "-XMP-dc:Description=A caption",
    "-XMP-dc:Subject=Tree",
    "-XMP-dc:Subject=tree",
    "-XMP-dc:Subject=Sky",
    "-XMP-dc:Creator=Ann",
    "-XMP-dc:Creator=Ben",
    "-XMP-dc:Rights=(c) Ann",
    "-XMP-xmpRights:UsageTerms=No reuse",
    "-XMP-photoshop:Headline=Head & line",
    "-XMP-photoshop:City=Paris",
    "-XMP-photoshop:State=IDF",
    "-XMP-photoshop:Country=France",
    "-XMP-photoshop:Credit=Cred",
    "-XMP-photoshop:Source=Src",
    "-XMP-photoshop:CaptionWriter=CW",
    "-XMP-photoshop:Instructions=Embargo",
    "-XMP-photoshop:AuthorsPosition=Staff",
    "-XMP-photoshop:TransmissionReference=TR-1",
    "-XMP-photoshop:Category=SPO",
    "-XMP-photoshop:SupplementalCategories=Ski",
    "-XMP-photoshop:SupplementalCategories=Snow",
    "-XMP-photoshop:DateCreated=2021:03:04 05:06:07+02:00",
    "-XMP-iptcCore:Location=Trocadero",
    "-XMP-iptcCore:AltTextAccessibility=Alt text",
    "-XMP-iptcExt:PersonInImage=Zoe",
    "-XMP-iptcExt:PersonInImage=Anna",
    "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Name=Carl,Type=Face,"
    "Area={X=0.5,Y=0.5,W=0.1,H=0.1,Unit=normalized}},{Name=anna,Type=Face,Area={X=0.2,Y=0.2,W=0.1,H=0.1,"
    "Unit=normalized}}]}",
    "-XMP-exif:GPSLatitude=48.858222",
    "-XMP-exif:GPSLongitude=-2.294500",
    "-XMP-exif:UserComment=User comment",
    "-XMP-xmp:Rating=3",
    "-XMP-iptcCore:CreatorContactInfo={CiAdrExtadr=Street 1,CiAdrCity=Lyon,CiAdrRegion=Rhone,CiAdrPcode=69000,"
    "CiAdrCtry=FR,CiTelWork=+33 1 23,CiEmailWork=ann@example.org,CiUrlWork=https://example.org}",
    "-XMP-lr:HierarchicalSubject=Places|Paris",
    "-XMP-lr:HierarchicalSubject=places|paris",
    "-XMP-lr:HierarchicalSubject=Nature|Tree",
};

// Answers the path of the finished picture, or an empty string when either tool fails. The
// extension in name picks the format that ImageMagick writes.
std::string tagged(const std::string& dir, const std::string& name) {
  std::string file = dir + "/" + name;
  if (testenv::run({"convert", "-size", "64x48", "xc:orange", file}) != 0) return {};
  // Without -overwrite_original exiftool would leave a backup copy of the picture in the
  // directory.
  std::vector<std::string> args = {"-q", "-overwrite_original"};
  args.insert(args.end(), kTags.begin(), kTags.end());
  args.push_back(file);
  return exiftool(args) ? file : std::string();
}

TEST(brnXMPExiftool, TaggedPicturesAgreeWithExiftool) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  std::string dir = testenv::freshDir("tagged");
  struct picture {
    const char* name;
    bool withComment;
  } pictures[] = {{"a.jpg", false}, {"b.tif", false}, {"c.png", true}};
  for (const picture& pic : pictures) {
    const char* name = pic.name;
    // Adds the picture's name to failures reported from inside compareAll, which does not know the
    // file.
    SCOPED_TRACE(name);
    std::string file = tagged(dir, name);
    ASSERT_FALSE(file.empty());
    reading rd;
    readFile(file, &rd);
    QJsonObject j = exiftoolJson(file);
    ASSERT_FALSE(j.isEmpty());
    // Fixed expectations beside the comparison: two readings that were both empty would agree with
    // each other but fail here.
    EXPECT_EQ(rd.text(iptcObjectName), "Zürich – 東京");
    EXPECT_EQ(rd.text(iptcKeywords), "Tree\rSky");
    EXPECT_EQ(rd.text(iptcPersons), "Anna\rCarl\rZoe");
    compareAll(rd, j, pic.withComment);
    EXPECT_TRUE(rd.result.iptcData && rd.result.exifData && rd.result.taggedValues);
  }
}

TEST(brnXMPExiftool, SidecarsWrittenByExiftool) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  std::string dir = testenv::freshDir("sidecars");
  // The RAW file is plain text, so the values compared below have to come from IMG_2.xmp beside
  // it.
  std::string raw = testenv::writeFile(dir + "/IMG_2.CR2", "not a picture");
  // With -o and no source picture, exiftool creates the sidecar from the tags alone. RawFileName
  // names the file it belongs to, on which the JPEG check further down relies.
  std::vector<std::string> args = {"-q", "-o", dir + "/IMG_2.xmp", "-XMP-crs:RawFileName=IMG_2.CR2"};
  args.insert(args.end(), kTags.begin(), kTags.end());
  ASSERT_TRUE(exiftool(args));
  reading rd;
  readFile(raw, &rd, 0);
  compareAll(rd, exiftoolJson(dir + "/IMG_2.xmp"));
  EXPECT_EQ(rd.text(iptcCity), "Paris");

  // The JPEG beside it keeps its own XMP: the sidecar names the RAW file.
  std::string jpg = dir + "/IMG_2.jpg";
  ASSERT_EQ(testenv::run({"convert", "-size", "16x16", "xc:blue", jpg}), 0);
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP-dc:Title=The JPEG's own", jpg}));
  reading own;
  readFile(jpg, &own);
  EXPECT_EQ(own.text(iptcObjectName), "The JPEG's own");
  // The sidecar holds the city Paris, so an empty city shows that nothing of it was mixed into the
  // JPEG's reading.
  EXPECT_EQ(own.text(iptcCity), "");
}

TEST(brnXMPExiftool, EmbeddedThumbnailWrittenByExiftool) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  std::string dir = testenv::freshDir("thumb");
  std::string thumb = dir + "/t.jpg", file = dir + "/p.jpg";
  ASSERT_EQ(testenv::run({"convert", "-size", "128x96", "xc:red", thumb}), 0);
  ASSERT_EQ(testenv::run({"convert", "-size", "640x480", "xc:white", file}), 0);
  // The <= form makes exiftool take the tag's value from the file t.jpg. The format must be
  // written as well, because mapThumbnail gives up on an item without one.
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP-xmp:ThumbnailFormat=JPEG", "-XMP-xmp:ThumbnailWidth=128",
                        "-XMP-xmp:ThumbnailHeight=96", "-XMP-xmp:ThumbnailImage<=" + thumb, file}));
  reading rd;
  readFile(file, &rd);
  // An assertion rather than an expectation, as the lines below decode the preview's bytes.
  ASSERT_TRUE(rd.result.preview);
  QImage out = QImage::fromData(rd.preview.data, int(rd.preview.count), "JPEG");
  EXPECT_EQ(out.width(), 64);
  EXPECT_EQ(out.height(), 48);
  // The centre of the 64x48 preview; a threshold is used because JPEG does not keep colours
  // exactly.
  EXPECT_GT(qRed(out.pixel(32, 24)), 200);
}

// The corpus: title, caption, keywords, people, rating and GPS of every
// file with XMP agree with exiftool's, apart from the files named here.
TEST(brnXMPExiftool, CorpusAgreesWithExiftool) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !haveExiftool()) GTEST_SKIP() << "no corpus or no exiftool";
  // One run for every file with XMP.
  std::string out;
  // -n gives ratings and coordinates as numbers, -struct keeps the regions nested as people()
  // walks them, and -G1 adds the group prefixes used as keys.
  exiftool({"-q", "-r", "-j", "-G1", "-n", "-struct", "-XMP:all", "-if", "$XMP:all", corpus}, &out);
  // Output that is not valid JSON gives an empty array, which then fails the check for more than
  // 10 files at the end.
  QJsonArray answers = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
  // Files where a field differs, and why.
  struct known {
    const char* file;
    const char* field;
  } differ[] = {
      // exempi's GIF handler fails on this packet (toolkit error 201): the read answers -1.
      {"GIF.gif", "title"},
      // The toolkit reads pdf:Title as its alias dc:title; exiftool shows it as pdf:Title.
      {"ExtendedXMP.jpg", "title"},
      // XMP.xmp lies beside them: it is their sidecar by name ("XMP.xmp"), read in place of the file.
      {"XMP.inx", "rating"},
      {"XMP.svg", "title"},
      {"XMP.svg", "caption"},
      {"XMP.svg", "rating"},
      // The packet is compressed inside the DjVu chunk: no handler and no scan reach it.
      {"DjVu.djvu", "title"},
      {"DjVu.djvu", "caption"},
      {"DjVu.djvu", "keywords"},
      // A caption of 31 blanks, which exiftool shows as empty.
      {"canon_hdr_NO.jpg", "caption"},
  };
  size_t files = 0, agreed = 0;
  std::string failures;
  for (const auto& answer : answers) {
    QJsonObject j = answer.toObject();
    std::string file = jsonText(j["SourceFile"]);
    ++files;
    reading rd;
    readFile(file, &rd);
    // Keywords are compared only when exiftool has dc:Subject, because mapKeywords may otherwise
    // fill the field from pdf:Keywords.
    std::vector<std::string> keywords = items(j["XMP-dc:Subject"]);
    std::string expectKeywords = joined(keywords, false);
    // Both sides as text, so that one loop compares them all. Coordinates are rounded to four
    // decimals, 48.858222 becoming 488582, and are empty on both sides when exiftool has no
    // latitude.
    struct check {
      const char* what;
      std::string ours, theirs;
    } checks[] = {
        {"title", rd.text(iptcObjectName), jsonText(j["XMP-dc:Title"])},
        {"caption", rd.text(iptcCaption), jsonText(j["XMP-dc:Description"])},
        {"keywords", keywords.empty() ? "" : rd.text(iptcKeywords), expectKeywords},
        {"people", rd.text(iptcPersons), joined(people(j), true)},
        {"rating", std::to_string(rd.iptc.rating), std::to_string(int16_t(j["XMP-xmp:Rating"].toInt()))},
        {"latitude", j.contains("XMP-exif:GPSLatitude") ? std::to_string(std::lround(degrees(rd.exif.latitude) * 1e4)) : "",
         j.contains("XMP-exif:GPSLatitude") ? std::to_string(std::lround(j["XMP-exif:GPSLatitude"].toDouble() * 1e4)) : ""},
    };
    std::string name = std::filesystem::path(file).filename().string();
    bool all = true;
    for (const check& c : checks) {
      if (c.ours == c.theirs) continue;
      all = false;
      bool expected = std::any_of(std::begin(differ), std::end(differ),
                                  [&](const known& k) { return name == k.file && std::string(c.what) == k.field; });
      if (!expected) failures += "\n" + file + ": " + c.what + ": ours '" + c.ours + "' exiftool '" + c.theirs + "'";
    }
    // Adds 1 for a file without any difference; a file with a listed difference does not count as
    // agreeing, though it does not fail the test.
    agreed += all;
  }
  EXPECT_TRUE(failures.empty()) << failures;
  EXPECT_GT(files, 10u);
  std::printf("corpus: %zu files with XMP, %zu agree\n", files, agreed);
}

}  // namespace

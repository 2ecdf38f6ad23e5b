// What a write keeps: a write into a JPEG changes its XMP segment and no
// other byte, one into a TIFF, DNG or Photoshop file only its packet (the
// EXIF and IIM blocks stay as the user had them, also where they disagree
// with the XMP, and so do empty EXIF strings and a DNG's XMP copies of its
// EXIF tags), one into a QuickTime or MP4 movie only its packet (not the
// movie's dates and duration), a file whose XMP packet does not parse is
// left untouched with the error logged, and a JPEG beside a RAW of the same
// name writes into itself and leaves the RAW's sidecar alone. Files made by
// ImageMagick and exiftool, compared tag by tag with exiftool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "generator/dngBuilder_test.h"
#include "generator/xmpFixtures_test.h"
#include "generator/fnkOptions.h"
#include "generator/xmpWriter.h"
#include "logCapture.h"
#include "prefs/optionIds.h"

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

// The picture's pixels as ImageMagick reads them (its signature); a DNG's
// raw image is left to the tag comparison.
std::string pixels(const std::string& file) {
  std::string out;
  if (file.ends_with(".dng") || testenv::run({"identify", "-quiet", "-format", "%#", file}, &out) != 0) return {};
  return out;
}

// A camera-like picture whose records disagree: IIM keywords, caption, time
// and category, an EXIF description and an empty EXIF string, and XMP that
// says otherwise; a DNG also with the XMP copies of its EXIF and TIFF tags
// that camera converters write. Made by ImageMagick (the DNG by the DNG
// builder), or copied from the corpus.
std::string disagreeingFile(const std::string& dir, const std::string& name, const std::string& corpus = "") {
  std::string file;
  if (!corpus.empty()) {
    file = dir + "/" + name;
    std::filesystem::copy_file(corpus, file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  } else if (name.ends_with(".dng")) {
    const std::string jpg = makeFile(dir, "preview.jpg");
    if (jpg.empty()) return {};
    file = testenv::writeFile(dir + "/" + name, dngtest::build(testenv::readFile(jpg), 64, 48, 96, 64));
    std::filesystem::remove(jpg);
  } else {
    file = makeFile(dir, name);
  }
  if (file.empty()) return file;
  std::vector<std::string> args = {"-q", "-overwrite_original", "-IPTC:Keywords=IptcKw", "-IPTC:Caption-Abstract=IptcCaption",
                                   "-IPTC:TimeCreated=10:11:12+01:00", "-IPTC:Category=ABC",
                                   "-IPTC:SupplementalCategories=Long supplemental", "-EXIF:ImageDescription=ExifDescription",
                                   "-EXIF:Artist=", "-XMP-dc:Subject=XmpKw", "-XMP-dc:Description=XmpCaption",
                                   "-XMP-photoshop:City=Bergen"};
  if (!name.ends_with(".psd")) args.push_back("-EXIF:Software^=");  // an empty string
  if (name.ends_with(".dng"))
    for (const char* t : {"-XMP-exif:ExposureTime=1/100", "-XMP-exif:FNumber=2.8", "-XMP-tiff:Make=Acme",
                          "-XMP-tiff:Model=R1", "-XMP-exif:DateTimeOriginal=2020:01:02 03:04:05"})
      args.push_back(t);
  args.push_back(file);
  return exiftool(args) ? file : std::string();
}

// One test a file, so that the files run side by side: the made kinds, then
// the corpus's TIFF and Photoshop files when present.
class xmpWriterKeepsFile : public ::testing::TestWithParam<const char*> {};

TEST_P(xmpWriterKeepsFile, AWriteChangesOnlyWhatItWrites) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  struct write {
    const char* what;
    std::function<int16_t(const strBlock&)> run;
    std::set<std::string> changes;  // besides the toolkit's own mark
  } writes[] = {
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
  std::vector<std::pair<std::string, std::string>> files;
  const std::string wanted = GetParam();
  if (wanted.rfind("photo.", 0) == 0) {
    files.emplace_back(wanted, "");
  } else {
    const std::string corpus = testenv::corpusDir();
    if (corpus.empty() || !std::filesystem::exists(corpus + wanted)) GTEST_SKIP() << "not in the corpus: " << wanted;
    files.emplace_back(std::string("corpus") + std::filesystem::path(wanted).extension().string(), corpus + wanted);
  }
  for (const auto& [name, source] : files) {
    for (const write& w : writes) {
      SCOPED_TRACE(name + " " + source + ": " + w.what);
      const std::string file = disagreeingFile(testenv::freshDir("keeps"), name, source);
      if (file.empty()) GTEST_SKIP() << "ImageMagick missing";
      const std::string before = testenv::readFile(file), picture = pixels(file), warnings = validationWarnings(file);
      const auto tags = tagLines(file);
      path p(file);
      ASSERT_EQ(w.run(p.s), 0);
      if (name.ends_with(".jpg")) {
        EXPECT_EQ(withoutXmp(testenv::readFile(file)), withoutXmp(before)) << "every byte outside the XMP segment stays";
      }
      EXPECT_EQ(pixels(file), picture);
      EXPECT_EQ(newWarnings(warnings, validationWarnings(file)), std::vector<std::string>{});
      std::set<std::string> changed = changedTags(tags, tagLines(file));
      changed.erase("XMP-x:XMPToolkit");
      // The toolkit moves the "uuid:" of an old packet's rdf:about into
      // xmpMM:InstanceID, the same value (the corpus's Photoshop file).
      if (changed.count("XMP-rdf:About")) {
        EXPECT_EQ(jsonText(exiftoolJson(file)["XMP-xmpMM:InstanceID"]).rfind("uuid:", 0), 0u);
        changed.erase("XMP-rdf:About");
        changed.erase("XMP-xmpMM:InstanceID");
      }
      for (const std::string& t : changed) EXPECT_TRUE(w.changes.count(t)) << "changed: " << t;
      EXPECT_FALSE(changed.empty());
      if (!source.empty()) continue;
      const QJsonObject j =
          exiftoolJson(file, {"-IPTC:all", "-EXIF:ImageDescription", "-EXIF:Software", "-XMP:all"});
      EXPECT_EQ(jsonText(j["IPTC:Keywords"]), "IptcKw");
      EXPECT_EQ(jsonText(j["IPTC:Category"]), "ABC");
      EXPECT_EQ(jsonText(j["IPTC:SupplementalCategories"]), "Long supplemental");
      EXPECT_EQ(jsonText(j["IPTC:TimeCreated"]), "10:11:12+01:00");
      EXPECT_EQ(jsonText(j["IFD0:ImageDescription"]), "ExifDescription");
      EXPECT_EQ(jsonText(j["XMP-photoshop:City"]), "Bergen");
      if (!name.ends_with(".psd")) {
        EXPECT_TRUE(j.contains("IFD0:Software")) << "the empty EXIF string stays";
      }
      if (name.ends_with(".dng")) {
        EXPECT_EQ(jsonText(j["XMP-exif:FNumber"]), "2.8");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachFile, xmpWriterKeepsFile,
                         ::testing::Values("photo.jpg", "photo.tif", "photo.psd", "photo.dng",
                                           "/exiftool-images/Photoshop.psd", "/exiftool-images/GeoTiff.tif",
                                           "/exif-samples/tiff/Arbitro.tiff"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n = std::filesystem::path(i.param).filename().string();
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A TIFF's packet in each of its places: a file without XMP gets tag 700
// in its first IFD written again at the end, a packet that fits the old
// one's length takes its place (the file keeps its size), and a larger one
// goes to the end with the old bytes blanked. Each time the pixels, the
// other tags and exiftool's judgement of the file stay, and the value reads
// back; no temporary stays beside it.
TEST(xmpWriterKeeps, ATiffTakesItsPacketInEachPlace) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  const std::string dir = testenv::freshDir("tiff");
  const std::string file = makeFile(dir, "photo.tif");
  if (file.empty()) GTEST_SKIP() << "ImageMagick missing";
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP:all=", "-EXIF:Artist=Anna", file}));
  const std::string picture = pixels(file), warnings = validationWarnings(file);
  auto tags = tagLines(file);
  ASSERT_EQ(std::count_if(tags.begin(), tags.end(), [](const std::string& l) { return l.rfind("[XMP", 0) == 0; }), 0);
  std::string caption(3000, 'c');
  struct step {
    const char* what;
    std::function<int16_t(const strBlock&)> run;
    bool sameSize;
  } steps[] = {
      {"no packet", [](const strBlock& p) { return xmpWSetRating(p, 2, 0); }, false},
      {"fits", [](const strBlock& p) { return xmpWSetRating(p, 5, 0); }, true},
      {"grows",
       [&](const strBlock& p) {
         path v(caption);
         return xmpWSetField(p, v.s, xmpIdCaption, 0);
       },
       false},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    const uint64_t size = std::filesystem::file_size(file);
    path p(file);
    ASSERT_EQ(s.run(p.s), 0);
    EXPECT_EQ(std::filesystem::file_size(file) == size, s.sameSize);
    EXPECT_EQ(pixels(file), picture);
    EXPECT_EQ(newWarnings(warnings, validationWarnings(file)), std::vector<std::string>{});
    auto now = tagLines(file);
    std::set<std::string> changed = changedTags(tags, now);
    for (const std::string& t : changed) EXPECT_TRUE(t.rfind("XMP", 0) == 0) << "changed: " << t;
    tags = now;
  }
  const QJsonObject j = exiftoolJson(file, {"-XMP:all", "-EXIF:Artist"});
  EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), 5);
  EXPECT_EQ(jsonText(j["XMP-dc:Description"]), caption);
  EXPECT_EQ(jsonText(j["IFD0:Artist"]), "Anna");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"photo.tif"});
}

// The movie's layout as the writers find it.
xmpWMovieLayout movieLayout(const std::string& file) {
  const std::string bytes = testenv::readFile(file);
  std::string_view b(bytes);
  xmpWMovieLayout at;
  xmpWMovieFindXmp(b.size(), [](void* c, uint64_t offset, size_t n, std::string* out) {
    const std::string_view all = *static_cast<const std::string_view*>(c);
    if (offset > all.size() || n > all.size() - offset) return false;
    out->assign(all.substr(offset, n));
    return true;
  }, &b, &at);
  return at;
}

// Each place of a movie's packet, with writes that fit, grow and start one:
// QuickTime's moov/udta/XMP_ with the movie box at the end, at the start
// with a free box behind it, and at the start with the data behind it (the
// movie box then goes to the end, its old place a free box); an MP4's
// top-level uuid box, new at the end and grown from before the data. The
// streams stay equal and decode, only XMP tags change (the movie's dates
// and duration stay), and the value reads back.
TEST(xmpWriterKeeps, AMovieTakesItsPacketInEachPlace) {
  if (!haveExiftool() || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg missing";
  fnkOptSetBool(0, prfScnIgnoreXMPinMOV);  // MP4s written in the file
  const std::string caption(3000, 'c');
  const auto rate = [](int r) { return [r](const strBlock& p) { return xmpWSetRating(p, int16_t(r), 0); }; };
  const auto describe = [&](const strBlock& p) {
    path v(caption);
    return xmpWSetField(p, v.s, xmpIdCaption, 0);
  };
  struct step {
    const char* what;
    std::function<int16_t(const strBlock&)> run;
    bool sameSize, inMovie, movieMoved;
  };
  struct movie {
    const char* name;
    std::vector<std::string> ffmpeg, exiftool;  // more arguments of the maker
    std::vector<step> steps;
    int rating;  // read back at the end, 0 for none
  } movies[] = {
      {"end.mov", {}, {}, {{"no packet", rate(2), false, true, false}, {"fits", rate(5), true, true, false},
                           {"grows", describe, false, true, false}}, 5},
      {"free.mov", {"-moov_size", "5000"}, {}, {{"into the free box", rate(2), true, true, false}}, 2},
      {"start.mov", {}, {"-XMP-dc:Title=Clip"}, {{"grows past the data", describe, false, true, true}}, 0},
      {"new.mp4", {}, {}, {{"no packet", rate(2), false, false, false}, {"grows", describe, false, false, false}}, 2},
      {"start.mp4", {}, {"-XMP-dc:Title=Clip"}, {{"grows past the data", describe, false, false, false}}, 0},
  };
  for (const movie& m : movies) {
    const std::string dir = testenv::freshDir("movie");
    const std::string file = dir + "/" + m.name;
    std::vector<std::string> make = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1",
                                     "-f", "lavfi", "-i", "sine=d=1", "-shortest", "-pix_fmt", "yuv420p"};
    make.insert(make.end(), m.ffmpeg.begin(), m.ffmpeg.end());
    make.push_back(file);
    ASSERT_EQ(testenv::run(make), 0);
    if (!m.exiftool.empty()) {
      std::vector<std::string> args = {"-q", "-overwrite_original"};
      args.insert(args.end(), m.exiftool.begin(), m.exiftool.end());
      args.push_back(file);
      ASSERT_TRUE(exiftool(args));
    }
    std::string streams;
    testenv::run({"ffmpeg", "-v", "error", "-i", file, "-map", "0", "-c", "copy", "-f", "streamhash", "-"}, &streams);
    auto tags = tagLines(file);
    for (const step& s : m.steps) {
      SCOPED_TRACE(std::string(m.name) + " " + s.what);
      const uint64_t size = std::filesystem::file_size(file);
      const uint64_t moovAt = movieLayout(file).moovAt;
      path p(file);
      ASSERT_EQ(s.run(p.s), 0);
      EXPECT_FALSE(std::filesystem::exists(xmpWSidecarName(file))) << "written in the file";
      EXPECT_EQ(std::filesystem::file_size(file) == size, s.sameSize);
      const xmpWMovieLayout at = movieLayout(file);
      ASSERT_TRUE(at.ok);
      EXPECT_EQ(at.inMovie, s.inMovie);
      EXPECT_EQ(at.moovAt != moovAt, s.movieMoved);
      std::string now, errors;
      testenv::run({"ffmpeg", "-v", "error", "-i", file, "-map", "0", "-c", "copy", "-f", "streamhash", "-"}, &now);
      EXPECT_EQ(now, streams);
      testenv::run({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, &errors);
      EXPECT_EQ(errors, "");
      auto after = tagLines(file);
      for (const std::string& t : changedTags(tags, after)) EXPECT_TRUE(t.rfind("XMP-", 0) == 0) << "changed: " << t;
      EXPECT_EQ(changedTags(tags, after).count("XMP-xmp:ModifyDate"), 0u);
      tags = after;
    }
    const QJsonObject j = exiftoolJson(file, {"-XMP:all"});
    EXPECT_EQ(j["XMP-xmp:Rating"].toInt(), m.rating);
    if (std::string(m.steps.back().what) != "into the free box") {
      EXPECT_EQ(jsonText(j["XMP-dc:Description"]), caption);
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{m.name});
  }
  fnkOptSetBool(1, prfScnIgnoreXMPinMOV);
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

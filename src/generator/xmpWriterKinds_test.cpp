// The table of file kinds and writes: every write the program makes into a
// user's file (the XMP writers' rating, keywords, caption and date; the
// exiftool writers' GPS position, GPS removal, rotation, IPTC recoding and
// repair) into a fresh copy of each kind (JPEG, TIFF, PNG, HEIF, a camera
// RAW, DNG, MOV, MP4, MP3), each judged against its original: the pixels or
// streams equal, every other tag exiftool lists kept, the value read back
// (from the file, or from the sidecar for the kinds that get one), the
// modification time of the writers that keep it kept whole. A write
// a kind does not take is refused with the file byte-equal. One line a cell
// is printed: the table of the note.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "generator/dngBuilder_test.h"
#include "generator/xmpFixtures_test.h"
#include "generator/xmpWriter.h"
#include "tools/exiftoolEngine.h"

using namespace xmptest;
namespace fs = std::filesystem;

namespace {

// exiftool's "group:name" tags with their values (-a -G1 -s), without the
// file system's, exiftool's own and the composite ones.
std::multiset<std::string> tagLines(const std::string& file) {
  std::string out;
  exiftool({"-a", "-G1", "-s", "-n", file}, &out);
  std::multiset<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[System]", 0) != 0 && line.rfind("[File]", 0) != 0 && line.rfind("[ExifTool]", 0) != 0 &&
        line.rfind("[Composite]", 0) != 0)
      lines.insert(line);
  return lines;
}

std::set<std::string> changedTags(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  std::vector<std::string> diff;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
  std::set<std::string> tags;
  for (const std::string& l : diff) {
    std::istringstream in(l);
    std::string group, name;
    in >> group >> name;
    tags.insert(group.substr(1, group.size() - 2) + ":" + name);
  }
  return tags;
}

// The picture's pixels (ImageMagick's signature) or the streams' hashes
// (ffmpeg); empty for a RAW, whose raw image the tag comparison covers.
std::string content(const std::string& file, bool movie) {
  std::string out;
  if (movie) testenv::run({"ffmpeg", "-v", "error", "-i", file, "-map", "0", "-c", "copy", "-f", "streamhash", "-"}, &out);
  else if (!file.ends_with(".dng") && !file.ends_with(".rw2"))
    testenv::run({"identify", "-quiet", "-format", "%#", file}, &out);
  return out;
}

struct timespec modified(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

struct kind {
  const char* name;
  bool movie;  // streams, not pixels
  std::function<std::string(const std::string& dir)> make;
};

// The kinds, each made with camera-like metadata: EXIF, IPTC, GPS and XMP.
std::vector<kind> kinds() {
  auto tagged = [](std::string file, std::vector<std::string> more) {
    if (file.empty()) return file;
    std::vector<std::string> args = {"-q", "-q", "-overwrite_original"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(file);
    return exiftool(args) ? file : std::string();
  };
  const std::vector<std::string> photo = {"-EXIF:Make=Testcam", "-EXIF:Model=T1", "-EXIF:DateTimeOriginal=2010:01:02 03:04:05",
                                          "-EXIF:Software^=", "-GPSLatitude=59.9", "-GPSLatitudeRef=N", "-GPSLongitude=10.7",
                                          "-GPSLongitudeRef=E", "-IPTC:Keywords=Fjell", "-IPTC:City=Tromsø",
                                          "-XMP-dc:Title=Picture", "-XMP-xmp:Rating=1"};
  const std::string corpus = testenv::corpusDir();
  return {
      {"JPEG", false, [=](const std::string& d) { return tagged(makeFile(d, "f.jpg"), photo); }},
      {"TIFF", false, [=](const std::string& d) { return tagged(makeFile(d, "f.tif"), photo); }},
      {"PNG", false, [=](const std::string& d) { return tagged(makeFile(d, "f.png"), photo); }},
      {"HEIF", false,
       [=](const std::string& d) {
         const std::string f = d + "/f.heic";
         if (testenv::run({"convert", "-size", "64x48", "gradient:red-blue", f}) != 0) return std::string();
         return tagged(f, {"-EXIF:Make=Testcam", "-GPSLatitude=59.9", "-GPSLatitudeRef=N", "-GPSLongitude=10.7",
                           "-GPSLongitudeRef=E", "-XMP-dc:Title=Picture"});
       }},
      {"RAW", false,
       [=](const std::string& d) {
         const std::string source = corpus + "/exiftool-images/Panasonic.rw2";
         if (corpus.empty() || !fs::exists(source)) return std::string();
         fs::copy_file(source, d + "/f.rw2");
         fs::permissions(d + "/f.rw2", fs::perms::owner_write, fs::perm_options::add);
         return d + "/f.rw2";
       }},
      {"DNG", false,
       [=](const std::string& d) {
         const std::string jpg = makeFile(d, "p.jpg");
         if (jpg.empty()) return std::string();
         const std::string f = testenv::writeFile(d + "/f.dng", dngtest::build(testenv::readFile(jpg), 64, 48, 96, 64));
         fs::remove(jpg);
         return tagged(f, photo);
       }},
      {"MOV", true, [=](const std::string& d) { return tagged(makeFile(d, "f.mov"), {"-XMP-dc:Title=Clip"}); }},
      {"MP4", true, [=](const std::string& d) { return tagged(makeFile(d, "f.mp4"), {"-XMP-dc:Title=Clip"}); }},
      {"MP3", true,
       [=](const std::string& d) {
         const std::string f = d + "/f.mp3";
         if (testenv::run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", "-metadata",
                           "title=Song", "-metadata", "artist=Band", f}) != 0)
           return std::string();
         return f;
       }},
  };
}

struct write {
  const char* name;
  bool exiftoolWrite;
  bool keepsTime;  // sets the modification time back itself (the others leave it to the host)
  std::function<int(const strBlock&)> run;
  std::function<bool(const std::string& tag)> mayChange;
  // The value in exiftool's JSON of the file (or the sidecar) after the write.
  std::function<bool(const QJsonObject& j)> readBack;
  std::vector<std::string> ask;  // exiftool's arguments for readBack
};

bool has(const std::string& tag, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (tag.find(p) != std::string::npos) return true;
  return false;
}

// Where exiftool's rewrite moved the data (offsets and sizes of blocks
// whose bytes the content comparison finds equal), and the handler a
// movie's new Keys atoms get.
bool layout(const std::string& tag) {
  return has(tag, {"Offset", "ImageStart", "MediaDataSize", "QuickTime:HandlerType"});
}

std::vector<write> writes() {
  auto strList1 = [](const char16_t* s) {
    strList k{};
    strListAppend(&k, strFromView(s), false);
    return k;
  };
  return {
      {"rating", false, false, [](const strBlock& p) { return int(xmpWSetRating(p, 4, 0)); },
       [](const std::string& t) { return has(t, {":Rating", "XMPToolkit"}); },
       [](const QJsonObject& j) { return j["XMP-xmp:Rating"].toInt() == 4; }, {"-XMP:all"}},
      {"keywords", false, false,
       [=](const strBlock& p) {
         strList k = strList1(u"Fjord");
         const int st = xmpWSetKeywords(p, k, xmpWAdd, 0, nullptr, nullptr);
         strListFree(&k);
         return st;
       },
       [](const std::string& t) { return has(t, {":Subject", "CreatorTool", "XMP-iptcCore:Keywords", "HierarchicalSubject", "XMPToolkit"}); },
       [](const QJsonObject& j) { return jsonText(j["XMP-dc:Subject"], "|").find("Fjord") != std::string::npos; },
       {"-XMP:all"}},
      {"caption", false, false,
       [](const strBlock& p) {
         path v("New caption");
         return int(xmpWSetField(p, v.s, xmpIdCaption, 0));
       },
       [](const std::string& t) { return has(t, {"XMP-dc:Description", "XMPToolkit"}); },
       [](const QJsonObject& j) { return jsonText(j["XMP-dc:Description"]) == "New caption"; }, {"-XMP:all"}},
      {"date", false, false, [](const strBlock& p) { return int(xmpWSetDateCreated(p, cnvFields2RwTime(2024, 5, 6, 7, 8, 0), 0)); },
       [](const std::string& t) { return has(t, {"XMP-photoshop:DateCreated", "XMPToolkit"}); },
       [](const QJsonObject& j) { return jsonText(j["XMP-photoshop:DateCreated"]).rfind("2024:05:06 07:08", 0) == 0; },
       {"-XMP:all"}},
      {"GPS set", true, true, [](const strBlock& p) { return int(xftGeotagFile(p, 11.5, 48.1, 520, 0, 0, 0, false)); },
       // A RAW's embedded JPEG carries the EXIF too, which exiftool writes as well.
       [](const std::string& t) { return has(t, {"GPS", "XMPToolkit", "JpgFromRaw"}); },
       [](const QJsonObject& j) {
         for (auto it = j.begin(); it != j.end(); ++it)
           if (it.key().endsWith("GPSLatitude") && std::abs(it.value().toDouble() - 48.1) < 1e-4) return true;
           else if (it.key().endsWith("GPSCoordinates") && it.value().toString().startsWith("48.1")) return true;
         return false;
       },
       {"-n", "-GPS*", "-GPSCoordinates"}},
      {"GPS removal", true, true, [](const strBlock& p) { return int(xftRemoveGpsFile(p, true)); },
       // A RAW's embedded JPEG carries the EXIF too, which exiftool writes as well.
       [](const std::string& t) { return has(t, {"GPS", "XMPToolkit", "JpgFromRaw"}); },
       [](const QJsonObject& j) {
         for (auto it = j.begin(); it != j.end(); ++it)
           if (it.key().contains("GPS")) return false;
         return true;
       },
       {"-n", "-GPS*", "-GPSCoordinates"}},
      {"rotation", true, false, [](const strBlock& p) { return int(xftSetOrientation(p, 6)); },
       [](const std::string& t) { return has(t, {"Orientation", "Rotation", "MatrixStructure", "JpgFromRaw"}); },
       [](const QJsonObject& j) {
         for (auto it = j.begin(); it != j.end(); ++it)
           if ((it.key().endsWith(":Orientation") && it.value().toInt() == 6) ||
               (it.key().endsWith(":Rotation") && it.value().toInt() == 90))
             return true;
         return false;
       },
       {"-n", "-Orientation", "-Rotation"}},
      {"IPTC recoding", true, false, [](const strBlock& p) { return int(xftIptcToUtf8(p, 0, false)); },
       [](const std::string& t) { return has(t, {"IPTC:", "IPTCDigest"}); },
       [](const QJsonObject& j) { return jsonText(j["IPTC:City"]) == "Tromsø" || !j.contains("IPTC:City"); },
       {"-IPTC:all"}},
      {"repair", true, false, [](const strBlock& p) { return int(xftRepairFile(p, false)); },
       [](const std::string&) { return false; }, [](const QJsonObject&) { return true; }, {"-XMP:all"}},
  };
}

// One test a kind, so that the kinds run side by side.
class xmpWriterKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(xmpWriterKinds, EveryWriteIntoTheKind) {
  if (!haveExiftool() || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg missing";
  const std::string originals = testenv::freshDir("originals");
  for (const kind& k : kinds()) {
    if (std::string(k.name) != GetParam()) continue;
    const std::string original = k.make(originals);
    if (original.empty()) {
      std::printf("%-5s (not made: a tool or the corpus is missing)\n", k.name);
      continue;
    }
    const std::string ext = fs::path(original).extension().string();
    const std::string picture = content(original, k.movie);
    const auto tags = tagLines(original);
    for (const write& w : writes()) {
      SCOPED_TRACE(std::string(k.name) + " " + w.name);
      if (std::string(w.name) == "repair" && std::string(k.name) != "JPEG") continue;  // JPEG only
      const std::string dir = testenv::freshDir("cell");
      const std::string file = dir + "/f" + ext;
      fs::copy_file(original, file);
      struct timespec times[2] = {{1577934245, 678901234}, {1577934245, 678901234}};  // 2020-01-02 03:04:05.678901234
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
      const std::string bytes = testenv::readFile(file);
      path p(file);
      const int st = w.run(p.s);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      const std::string sidecar = xmpWSidecarName(file);
      const bool toSidecar = !w.exiftoolWrite && fs::exists(sidecar);
      if (st != 0) {
        EXPECT_EQ(testenv::readFile(file), bytes) << "a refused write leaves the file as it was";
        EXPECT_EQ(names, std::vector<std::string>{"f" + ext}) << "and nothing beside it";
        // A removal or recoding that finds nothing to change says so; it has
        // not failed (exiftool writes no MP3 at all: that is a failure).
        if ((w.name == std::string("GPS removal") || w.name == std::string("IPTC recoding")) &&
            std::string(k.name) != "MP3") {
          EXPECT_EQ(st, stUnchanged);
        }
        std::printf("%-5s %-14s %s (%d), file byte-equal\n", k.name, w.name,
                    st == stUnchanged ? "nothing to change" : "refused", st);
        continue;
      }
      // The recoding keeps exiftool's copy of the old file, as it is meant to.
      const bool backup = std::string(w.name) == "IPTC recoding" && fs::exists(file + "_original");
      EXPECT_EQ(names.size(), toSidecar || backup ? 2u : 1u) << "no temporary beside the file";
      if (toSidecar) {
        EXPECT_EQ(testenv::readFile(file), bytes) << "the file stays as it was beside its sidecar";
      }
      const bool pixels = content(file, k.movie) == picture;
      EXPECT_TRUE(pixels);
      std::set<std::string> changed = changedTags(tags, tagLines(file)), others;
      for (const std::string& t : changed)
        if (!w.mayChange(t) && !(w.exiftoolWrite && layout(t))) others.insert(t);
      EXPECT_EQ(others, std::set<std::string>{});
      const bool value = w.readBack(exiftoolJson(toSidecar ? sidecar : file, w.ask));
      EXPECT_TRUE(value);
      const struct timespec m = modified(file);
      // The file layer keeps times in steps of 100 ns.
      const bool timeKept = m.tv_sec == times[1].tv_sec && m.tv_nsec / 100 == times[1].tv_nsec / 100;
      if (w.keepsTime) {
        EXPECT_TRUE(timeKept) << m.tv_sec << "." << m.tv_nsec;
      }
      std::string otherList;
      for (const std::string& t : others) otherList += " " + t;
      std::printf("%-5s %-14s %s, %s, %s, value %s%s\n", k.name, w.name, toSidecar ? "sidecar" : "in the file",
                  k.movie ? (pixels ? "streams equal" : "STREAMS CHANGED") : (pixels ? "pixels equal" : "PIXELS CHANGED"),
                  others.empty() ? ("other tags kept" + otherList).c_str() : ("OTHER TAGS CHANGED:" + otherList).c_str(),
                  value ? "read back" : "WRONG", w.keepsTime ? (timeKept ? ", time kept" : ", TIME CHANGED") : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachKind, xmpWriterKinds,
                         ::testing::Values("JPEG", "TIFF", "PNG", "HEIF", "RAW", "DNG", "MOV", "MP4", "MP3"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace

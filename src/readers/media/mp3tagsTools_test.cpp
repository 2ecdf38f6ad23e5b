// The ID3 reader against exiftool: MP3 files made here with ffmpeg, and the
// tagged MP3 and ID3 files of the shared corpus (skipped when absent).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "readers/media/mp3tags.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;

// What our reader gives for one file, read as the MP3 reader reads it: the
// ID3v2 tag at the start, the ID3v1 tag when that gave no title, artist,
// album or comment.
struct ours {
  // Keyed by exiftool's tag names, so that compare() can look up both sides with one key.
  std::map<std::string, std::string> fields;
  std::string picture;
  // Stays 0 when no tag was read; otherwise it picks the exiftool group in theirs().
  uint16_t kind = 0;
};

std::string utf8(const strBlock& s) { return QString::fromUtf16(strView(s).data(), qsizetype(strLength(s))).toStdString(); }

ours readOurs(const std::string& path) {
  ours o;
  pf::fileHandle fd;
  if (pf::openFile(path.c_str(), pf::openRead, &fd) != 0) return o;
  rbReader r{};
  if (rbOpen(&r, fd, 65536) != stOk) {
    // The file is closed here only while the reader has not taken over the handle.
    if (!r.handle) pf::closeFile(fd);
    return o;
  }
  audioTagHolder h{};
  char magic[3] = {};
  uint64_t at = 0;
  // The read comes first in the condition: when a file has fewer than three bytes, magic is not
  // looked at and the ID3v2 step is left out.
  if (rbRead(&r, 0, 3, magic) == stOk && !std::memcmp(magic, "ID3", 3)) id3ReadTag(&h, &at, &r);
  // Composer, genre, year and the other fields do not count here: a tag with nothing but these
  // still lets the ID3v1 tag be read into the same holder.
  if (!strLength(h.title) && !strLength(h.artist) && !strLength(h.album) && !strLength(h.comment)) id3ReadV1(&h, &r);
  rbClose(&r);
  o.kind = h.tagKind;
  // A number of 0 means absent and becomes an empty text, as a missing tag does in theirs(). Track
  // 3 of 12 gives "3/12", track 3 without a count "3", and a count without a track nothing.
  o.fields = {{"Title", utf8(h.title)},       {"Artist", utf8(h.artist)},   {"Album", utf8(h.album)},
              {"Composer", utf8(h.composer)}, {"Genre", utf8(h.genre)},     {"Comment", utf8(h.comment)},
              {"Lyrics", utf8(h.lyrics)},     {"ISRC", utf8(h.isrc)},       {"EncoderSettings", utf8(h.encoder)},
              {"Year", h.year ? std::to_string(h.year) : ""},
              {"Track", h.track ? std::to_string(h.track) + (h.trackCount ? "/" + std::to_string(h.trackCount) : "") : ""},
              {"BeatsPerMinute", h.bpm ? std::to_string(h.bpm) : ""}};
  // The bytes are copied because the holder, which owns the picture, is freed next.
  if (h.picture) o.picture.assign(reinterpret_cast<char*>(h.picture), h.pictureLength);
  audioTagHolderFree(&h);
  return o;
}

// exiftool's values of the tag group we read, in our forms: numbers as their
// leading digits (a track as track/count), the rest as exiftool shows them.
std::map<std::string, std::string> theirs(const QJsonObject& j, uint16_t kind, std::string* picture) {
  // Indexed by the tag kind, 1 to 4; the check below keeps other values from reading past the
  // array.
  static const char* groups[] = {"", "ID3v1", "ID3v2_2", "ID3v2_3", "ID3v2_4"};
  std::map<std::string, std::string> f;
  if (kind == 0 || kind > 4) return f;
  const QString g = QString(groups[kind]) + ":";
  // exiftool writes values that look like numbers as JSON numbers, so a title of "1999" arrives
  // without quotes and has to be turned back into text. A missing key gives an empty string.
  auto value = [&](const char* name) {
    QJsonValue v = j.value(g + name);
    return v.isDouble() ? QString::number(v.toInteger()).toStdString() : v.toString().toStdString();
  };
  // Keeps the digits at the start without leading zeros: "2004-03-01" gives "2004", "07" gives
  // "7". "0" gives an empty text, matching readOurs(), where 0 is absent.
  auto leading = [](const std::string& t) {
    size_t i = 0;
    while (i < t.size() && isdigit(static_cast<unsigned char>(t[i]))) ++i;
    std::string d = t.substr(0, i);
    while (d.size() > 1 && d[0] == '0') d.erase(0, 1);
    return d == "0" ? std::string() : d;
  };
  for (const char* name : {"Title", "Artist", "Album", "Composer", "Genre", "Comment", "Lyrics", "ISRC",
                           "EncoderSettings"})
    f[name] = value(name);
  // In ID3v2.4 the date is usually in the recording time, so that is used when the group has no
  // Year.
  f["Year"] = leading(value(kind == 4 && value("Year").empty() ? "RecordingTime" : "Year"));
  f["BeatsPerMinute"] = leading(value("BeatsPerMinute"));
  std::string track = value("Track");
  size_t slash = track.find('/');
  // Without a slash substr(0, npos) is the whole text. "03/12" becomes "3/12", and "3/0" becomes
  // "3", since a count of 0 is dropped.
  f["Track"] = leading(track.substr(0, slash));
  if (slash != std::string::npos && !f["Track"].empty() && !leading(track.substr(slash + 1)).empty())
    f["Track"] += "/" + leading(track.substr(slash + 1));
  if (f["Genre"] == "None") f["Genre"].clear();  // exiftool's name for genre 255
  QString pic = j.value(g + "Picture").toString();
  // With -b exiftool puts "base64:" before binary values; the seven characters are skipped before
  // decoding. Without that prefix the caller's picture stays empty.
  if (pic.startsWith("base64:")) *picture = QByteArray::fromBase64(pic.mid(7).toLatin1()).toStdString();
  return f;
}

// exiftool's JSON for the files, binary values in base64, by file name.
std::map<std::string, QJsonObject> exiftoolJson(const std::vector<std::string>& files) {
  // An argument file takes one argument per line, so paths with spaces need no quoting and a long
  // list does not meet the command line limit.
  std::string args = "-j\n-b\n-G1\n-a\n-charset\nUTF8\n";
  for (const auto& f : files) args += f + "\n";
  std::string argFile = testenv::writeFile(testenv::freshDir("xft") + "/args.txt", args);
  std::string out;
  std::map<std::string, QJsonObject> byFile;
  testenv::run({"exiftool", "-@", argFile}, &out);  // 1 when a file had errors
  for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(out)).array()) {
    QJsonObject o = v.toObject();
    // Keyed by the bare file name, so the names in one list must differ: two equal ones would
    // leave one entry and fail the size check in compare().
    byFile[fs::path(o.value("SourceFile").toString().toStdString()).filename().string()] = o;
  }
  return byFile;
}

// A field where our reader differs from exiftool on purpose: the value we give.
struct knownDifference {
  // The file name without its folder; field is a key of ours::fields.
  const char* file;
  const char* field;
  const char* ours;
};

void compare(const std::vector<std::string>& files, const std::vector<knownDifference>& known) {
  auto json = exiftoolJson(files);
  ASSERT_EQ(json.size(), files.size()) << "exiftool did not describe every file";
  for (const auto& path : files) {
    std::string name = fs::path(path).filename().string();
    ours o = readOurs(path);
    std::string theirPicture;
    auto t = theirs(json[name], o.kind, &theirPicture);
    // The loop runs over our fields, so tags that only exiftool knows are not compared. A field
    // absent there reads as empty through t[field].
    for (const auto& [field, value] : o.fields) {
      const knownDifference* d = nullptr;
      for (const auto& k : known)
        if (name == k.file && field == k.field) d = &k;
      // A listed difference is checked as well: our value must be the one given in the list, not
      // merely differ from exiftool's.
      if (d) EXPECT_EQ(value, d->ours) << name << " " << field << " (exiftool: " << t[field] << ")";
      else EXPECT_EQ(value, t[field]) << name << " " << field;
    }
    EXPECT_EQ(o.picture.size(), theirPicture.size()) << name;
    // Compared inside EXPECT_TRUE so that a failure does not print the whole picture; the sizes
    // above give the first hint.
    EXPECT_TRUE(o.picture == theirPicture) << name << " picture bytes";
  }
}

bool haveTools() { return testenv::haveTool("ffmpeg") && testenv::haveTool("exiftool"); }

TEST(Id3Conformance, FilesMadeByFfmpeg) {
  if (!haveTools()) GTEST_SKIP() << "ffmpeg or exiftool missing";
  std::string dir = testenv::freshDir("ff");
  const std::string audio = dir + "/a.mp3", jpeg = dir + "/cover.jpg", png = dir + "/cover.png";
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t",
                          "0.2", "-c:a", "libmp3lame", "-b:a", "64k", audio}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48", "-frames:v", "1",
                          jpeg}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=40x30", "-frames:v", "1",
                          png}),
            0);
  const std::string v24 = dir + "/v24.mp3", v23 = dir + "/v23.mp3", v1 = dir + "/v1.mp3",
                    coverJpeg = dir + "/coverJpeg.mp3", coverPng = dir + "/coverPng.mp3";
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-i", audio, "-c", "copy", "-metadata",
                          "title=Björk – Jóga", "-metadata", "artist=Sigur Rós", "-metadata", "album=Ágætis byrjun",
                          "-metadata", "composer=Jón Þór Birgisson", "-metadata", "genre=Post-Rock", "-metadata",
                          "track=3/12", "-metadata", "date=1999", "-metadata", "TBPM=120", "-metadata",
                          "TSRC=ISO000000001", "-metadata", "lyrics=Ég er kominn heim", v24}),
            0);
  // Made from the ID3v2.4 file, so ffmpeg carries the same texts over into ID3v2.3 frames.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-i", v24, "-c", "copy", "-id3v2_version", "3", v23}), 0);
  // ffmpeg writes ID3v1 only beside an ID3v2 tag: the copy without the latter.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-i", audio, "-c", "copy", "-write_id3v1", "1",
                          "-metadata", "title=Plain Title", "-metadata", "artist=An Artist", "-metadata",
                          "album=The Album", "-metadata", "date=2004", "-metadata", "track=7", "-metadata",
                          "genre=Rock", "-metadata", "comment=A comment", dir + "/both.mp3"}),
            0);
  std::string both = testenv::readFile(dir + "/both.mp3");
  // The size bytes 6 to 9 are read next and must exist.
  ASSERT_GT(both.size(), 10u);
  // The ten-byte header plus a size of seven bits per byte: 00 00 02 01 gives 10 + 257 = 267. The
  // casts keep a char of 0x80 or more from becoming negative.
  size_t v2Size = 10 + ((uint8_t(both[6]) << 21) | (uint8_t(both[7]) << 14) | (uint8_t(both[8]) << 7) | uint8_t(both[9]));
  testenv::writeFile(v1, both.substr(v2Size));
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-i", audio, "-i", jpeg, "-map", "0", "-map", "1", "-c",
                          "copy", "-metadata", "title=Cover", "-metadata:s:v", "comment=Cover (front)", v24 + "x.mp3"}),
            0);
  fs::rename(v24 + "x.mp3", coverJpeg);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-i", audio, "-i", png, "-map", "0", "-map", "1", "-c",
                          "copy", "-id3v2_version", "3", "-metadata", "title=Cover", "-metadata:s:v",
                          "title=Front of the sleeve", "-metadata:s:v", "comment=Other", coverPng}),
            0);
  // No differences are allowed for these files, so the list is empty.
  compare({v24, v23, v1, coverJpeg, coverPng}, {});
}

TEST(Id3Conformance, CorpusFiles) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !fs::is_directory(corpus + "/mutagen-audio")) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(corpus + "/mutagen-audio")) {
    std::string ext = e.path().extension().string();
    if (ext == ".mp3" || ext == ".id3") files.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting gives the same order of files on every run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  compare(files, {
                     // Comments iTunes keeps for itself are dropped; exiftool's JSON shows the last of four.
                     {"id3v1v2-combined.mp3", "Comment", "Waterbug Records, www.anaismitchell.com"},
                     {"too-short.mp3", "Comment", ""},
                     // TYER is read in ID3v2.4 tags too; exiftool refuses it there.
                     {"id3v1v2-combined.mp3", "Year", "2004"},
                     // Repeated frames are joined; exiftool's JSON shows the last one.
                     {"silence-44-s.mp3", "Artist", "piman jzig"},
                     // Unsynchronisation is not undone: the texts of this tag are lost.
                     {"id3v23_unsynch.id3", "Title", ""},
                     {"id3v23_unsynch.id3", "Artist", ""},
                     {"id3v23_unsynch.id3", "Album", ""},
                     {"id3v23_unsynch.id3", "Track", ""},
                 });
}

}  // namespace

// A folder of real media files made by the tools that users' files come
// from, scanned by the landed scan with the program's readers registered:
// two ImageMagick JPEGs (one tagged by exiftool with an IPTC caption and a
// GPS position), an ffmpeg MP3 with an ID3 title and one without tags, a
// WAV, an ffmpeg MP4 (video and audio, with a title), a ZIP made by zip with a
// text inside, a sub-folder and a text file. ffprobe's and exiftool's own
// readings of every file are kept to compare against.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"

struct mediaFolder {
  std::string root;                                // the scanned folder
  uint32_t catalog = 0;
  std::map<std::string, Token> items;              // the top-level items by name
  std::map<std::string, Token> inside;             // the items inside "docs.zip" by name
  std::map<std::string, QJsonObject> ffprobe;      // ffprobe -show_format -show_streams by file name
  std::map<std::string, QJsonObject> exiftool;     // exiftool -j -G1 by file name

  mediaFolder() = default;
  ~mediaFolder() {
    if (registered_) fnkOptionsRelease();  // read by the picture layer's start
  }
  mediaFolder(const mediaFolder&) = delete;
  mediaFolder& operator=(const mediaFolder&) = delete;

  static bool toolsPresent() {
    for (const char* tool : {"exiftool", "convert-im6.q16", "ffmpeg", "ffprobe", "zip"})
      if (!testenv::haveTool(tool)) return false;
    return true;
  }

  // Makes the files and scans them into a new catalog below the catalog
  // folder; false when a tool is missing or fails, or the scan failed.
  bool make(scannedCatalogs& lib, uint32_t catalogFolder, const std::string& name = "Media") {
    if (!toolsPresent()) return false;
    programRegister(programKind::orvisto);
    registered_ = true;
    optSetBool(prfScnImgInfos, 1);
    root = testenv::freshDir("media") + "/" + name;
    std::filesystem::create_directories(root + "/trip");
    const auto at = [&](const char* n) { return root + "/" + n; };
    const std::vector<std::vector<std::string>> steps{
        {"convert-im6.q16", "-size", "64x48", "xc:steelblue", at("tagged.jpg")},
        {"exiftool", "-q", "-overwrite_original", "-codedcharacterset=utf8", "-IPTC:Caption-Abstract=Harbour",
         "-GPSLatitude=43.4", "-GPSLatitudeRef=N", "-GPSLongitude=3.7", "-GPSLongitudeRef=E", at("tagged.jpg")},
        {"convert-im6.q16", "-size", "48x64", "xc:tan", at("plain.jpg")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame",
         "-b:a", "64k", "-metadata", "title=Tone", at("tone.mp3")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=1", "-c:a", "libmp3lame",
         "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0", "-map_metadata", "-1", at("bare.mp3")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=550:duration=1", at("chime.wav")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3", "-f", "lavfi",
         "-i", "sine=frequency=330:duration=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac", "-metadata",
         "title=Clip", at("clip.mp4")},
    };
    for (const auto& argv : steps)
      if (testenv::run(argv) != 0) return false;
    testenv::writeFile(at("notes.txt"), std::string(1500, 'n'));
    testenv::writeFile(at("trip/day1.txt"), "day one");
    // The archive holds one text, zipped from outside the scanned folder.
    const std::string source = testenv::freshDir("zipped") + "/inside.txt";
    testenv::writeFile(source, std::string(700, 'i'));
    if (testenv::run({"zip", "-q", "-j", at("docs.zip"), source}) != 0) return false;
    for (const char* f : {"tone.mp3", "bare.mp3", "chime.wav", "clip.mp4"}) {
      std::string json;
      if (testenv::run({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", at(f)}, &json) != 0)
        return false;
      ffprobe[f] = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    }
    {
      std::string json;
      std::vector<std::string> argv{"exiftool", "-j", "-G1"};
      for (const char* f : {"tagged.jpg", "plain.jpg", "tone.mp3", "bare.mp3", "chime.wav", "clip.mp4", "docs.zip"})
        argv.push_back(at(f));
      if (testenv::run(argv, &json) != 0) return false;
      for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
        const QJsonObject o = v.toObject();
        exiftool[std::filesystem::path(o["SourceFile"].toString().toStdString()).filename().string()] = o;
      }
    }
    catalog = lib.scanFolder(root, catalogFolder);
    if (!catalog) return false;
    readItems(0, &items);
    if (items.count("docs.zip")) readItems(items["docs.zip"].id3, &inside);
    return items.size() == 9;
  }

  // The file's size on disk.
  uint64_t size(const std::string& name) const { return std::filesystem::file_size(root + "/" + name); }
  // ffprobe's duration of the file in whole seconds (rounded).
  int32_t seconds(const std::string& name) const {
    const auto it = ffprobe.find(name);
    if (it == ffprobe.end()) return -1;
    return int32_t(it->second["format"].toObject()["duration"].toString().toDouble() + 0.5);
  }
  // Whether ffprobe reads a format tag of the file (title ...).
  bool hasTags(const std::string& name) const {
    const auto it = ffprobe.find(name);
    return it != ffprobe.end() && !it->second["format"].toObject()["tags"].toObject().isEmpty();
  }

 private:
  bool registered_ = false;

  void readItems(uint32_t parent, std::map<std::string, Token>* out) {
    DA list{};
    dbListItemChildren(catalog, parent, &list, childrenAll);
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock n = tokenGetText(t, 1);
      (*out)[strViewToUtf8(strView(n))] = t;
      memFreeDA(&n);
    }
    memFreeDA(&list);
  }
};

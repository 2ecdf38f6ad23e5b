// The inspector's tests over real tagged pictures: JPEGs made by ImageMagick,
// tagged by exiftool (IIM texts, XMP rating, persons and annotation fields)
// and scanned by the landed scan with the program's readers registered, so
// that their stored IPTC records are those a user's scan stores; with
// exiftool's own reading of each file to compare against.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "generator/readerStart.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/xmpHooks.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"

struct ispTaggedJpegs {
  std::map<std::string, std::string> records;   // the stored record by file name
  std::map<std::string, QJsonObject> exiftool;  // exiftool -j -G1 by file name
  std::map<std::string, Token> items;

  ispTaggedJpegs() = default;
  ~ispTaggedJpegs() {
    if (!registered_) return;
    setMiXmpHooks(nullptr);
    fnkOptionsRelease();  // read by the picture layer's start
  }
  ispTaggedJpegs(const ispTaggedJpegs&) = delete;
  ispTaggedJpegs& operator=(const ispTaggedJpegs&) = delete;

  // "tagged.jpg" with every text of the fixture, "midnight.jpg" with a
  // headline and a date at 00:00, "plain.jpg" untagged. False when a tool
  // is missing or the scan stored no record of a tagged file.
  bool scan(scannedCatalogs& lib) {
    if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert-im6.q16")) return false;
    programRegister(programKind::orvisto);
    registered_ = true;
    optSetBool(prfScnImgInfos, 1);
    optSetBool(prfSortTags, 0);
    const std::string root = testenv::freshDir("volumes") + "/Card";
    std::filesystem::create_directories(root);
    const std::vector<std::pair<std::string, std::vector<std::string>>> files{
        {"tagged.jpg",
         {"-IPTC:Caption-Abstract=Sea & sky at S\xc3\xa8te", "-IPTC:Writer-Editor=Ann", "-IPTC:ObjectName=Harbour",
          "-IPTC:Headline=Boats", "-IPTC:City=S\xc3\xa8te", "-IPTC:Province-State=H\xc3\xa9rault", "-IPTC:Keywords=sea",
          "-IPTC:Keywords=boat", "-IPTC:Keywords=sky", "-IPTC:CopyrightNotice=\xc2\xa9 2024 Ann", "-IPTC:Category=TRV",
          "-IPTC:Urgency=5", "-IPTC:By-line=Ann Lee", "-IPTC:By-lineTitle=Photographer", "-IPTC:DateCreated=2024:05:17",
          "-IPTC:TimeCreated=13:30:00", "-XMP-xmp:Rating=4", "-XMP-iptcExt:PersonInImage=Ann Lee",
          "-XMP-iptcExt:PersonInImage=Bo Dahl", "-XMP-mediapro:UserFields=Client=Acme",
          "-XMP-mediapro:UserFields=Project=X"}},
        {"midnight.jpg", {"-IPTC:Headline=Night", "-IPTC:DateCreated=2023:12:31", "-IPTC:TimeCreated=00:00:00"}},
        {"plain.jpg", {}},
    };
    std::vector<std::string> paths;
    for (const auto& [name, tags] : files) {
      const std::string p = root + "/" + name;
      if (testenv::run({"convert-im6.q16", "-size", "64x48", "xc:steelblue", p}) != 0) return false;
      paths.push_back(p);
      if (tags.empty()) continue;
      std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original", "-codedcharacterset=utf8"};
      argv.insert(argv.end(), tags.begin(), tags.end());
      argv.push_back(p);
      if (testenv::run(argv) != 0) return false;
    }
    std::string json;
    std::vector<std::string> argv{"exiftool", "-j", "-G1"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    if (testenv::run(argv, &json) != 0) return false;
    for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
      const QJsonObject o = v.toObject();
      exiftool[std::filesystem::path(o["SourceFile"].toString().toStdString()).filename().string()] = o;
    }
    const uint32_t cat = lib.scanFolder(root, lib.folder(0, "Cards"));
    if (!cat) return false;
    DA list{};
    dbListItemChildren(cat, 0, &list, childrenAll);
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock n = tokenGetText(t, 1);
      const std::string name = strViewToUtf8(strView(n));
      memFreeDA(&n);
      items[name] = t;
      uint8_t* data = nullptr;
      uint32_t length = 0;
      if (dbItemData(t.id2, t.id3, ieIptc, &data, &length) == stOk && data)
        records[name] = std::string(reinterpret_cast<const char*>(data), length);
      std::free(data);
    }
    memFreeDA(&list);
    return records.count("tagged.jpg") && records.count("midnight.jpg") && items.count("plain.jpg");
  }

 private:
  bool registered_ = false;
};

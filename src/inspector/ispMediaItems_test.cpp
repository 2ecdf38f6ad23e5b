// The sections an item gets by its stored records, over one folder of real
// files (ImageMagick JPEGs tagged by exiftool, ffmpeg MP3s and an MP4, a ZIP)
// scanned with the program's readers: what ffprobe and exiftool read in each
// file decides which media builders must run, in which order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/tokenEngine.h"
#include "inspector/ispElements.h"
#include "inspector/ispHooks.h"
#include "inspector/ispItemSections.h"
#include "inspector/ispInspector.h"
#include "inspector/ispShowing.h"
#include "mediaFolder.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scannedCatalogs.h"
#include "system/uiServices.h"

namespace {

struct probe {
  static inline std::vector<std::string> ran;
};

class MediaItems : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  mediaFolder media;

  void SetUp() override {
    if (!mediaFolder::toolsPresent()) GTEST_SKIP() << "exiftool, ImageMagick, ffmpeg or zip missing";
    ASSERT_TRUE(media.make(lib, lib.folder(0, "Cards")));
    ispResetState();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    ispBuilderHooks b{};
    b.file = [](const Token&) { probe::ran.push_back("file"); };
    b.preview = [](const Token&) { probe::ran.push_back("preview"); };
    b.photo = [](const Token&, const uint8_t*, uint32_t) { probe::ran.push_back("photo"); };
    b.document = [](const Token&, const uint8_t*, uint32_t) { probe::ran.push_back("document"); };
    b.video = [](const Token&, const uint8_t*, uint32_t) { probe::ran.push_back("video"); };
    b.audio = [](const Token&, const uint8_t*, uint32_t) { probe::ran.push_back("audio"); };
    b.tags = [](const Token&, const uint8_t*, uint32_t, const uint8_t*, uint32_t) { probe::ran.push_back("tags"); };
    b.exif = [](const Token&, const uint8_t*, uint32_t) { probe::ran.push_back("exif"); };
    b.iptc = [](const Token&, const uint8_t* record, uint32_t, bool writable) {
      probe::ran.push_back(std::string(record ? "iptc" : "iptc-empty") + (writable ? " writable" : ""));
    };
    b.autoTags = [](const Token&) { probe::ran.push_back("autoTags"); };
    b.content = [](const Token&) { probe::ran.push_back("content"); };
    b.itemCatalog = [](const Token&) { probe::ran.push_back("itemCatalog"); };
    ispSetBuilderHooks(&b);
    optSetBool(prfAllowEditIPTC, 1);
  }
  void TearDown() override { ispSetBuilderHooks(nullptr); }

  std::vector<std::string> built(const std::string& name) {
    probe::ran.clear();
    EXPECT_TRUE(media.items.count(name)) << name;
    ispBuildContent(media.items[name]);
    return probe::ran;
  }
  // Whether ffprobe finds a stream of the type in the file.
  bool hasStream(const std::string& name, const char* type) {
    for (const QJsonValue s : media.ffprobe[name]["streams"].toArray())
      if (s.toObject()["codec_type"].toString() == QLatin1String(type)) return true;
    return false;
  }
};

using list = std::vector<std::string>;

// The media order of each real file, by what the tools read in it.
TEST_F(MediaItems, SectionsInOrderByTheFilesRecords) {
  // The tagged JPEG: exiftool reads its EXIF (the GPS group) and the IPTC caption.
  ASSERT_TRUE(media.exiftool["tagged.jpg"].contains("IPTC:Caption-Abstract"));
  ASSERT_TRUE(media.exiftool["tagged.jpg"].contains("GPS:GPSLatitude"));
  EXPECT_EQ(built("tagged.jpg"), (list{"file", "preview", "photo", "exif", "iptc writable", "itemCatalog"}));
  EXPECT_TRUE(isp().iptcPresent);
  EXPECT_TRUE(isp().metadataWritable);
  // The plain one has neither: the empty IPTC/XMP rows to fill in.
  EXPECT_FALSE(media.exiftool["plain.jpg"].contains("IPTC:Caption-Abstract"));
  const list plain = built("plain.jpg");
  EXPECT_EQ(plain.front(), "file");
  EXPECT_EQ(plain[2], "photo");
  EXPECT_EQ(plain[plain.size() - 2], "iptc-empty writable");
  EXPECT_FALSE(isp().iptcPresent);
  // An MP3 keeps its stream's values in its tag record, with an ID3 title
  // (ffprobe reads one in tone.mp3) or without: the ID3 section, never the
  // audio one. A WAV has no tag record: the audio section.
  ASSERT_TRUE(media.hasTags("tone.mp3"));
  ASSERT_FALSE(media.hasTags("bare.mp3"));
  ASSERT_TRUE(media.exiftool["bare.mp3"].contains("MPEG:AudioBitrate"));
  for (const char* mp3 : {"tone.mp3", "bare.mp3"})
    EXPECT_EQ(list(built(mp3)), (list{"file", "preview", "tags", "itemCatalog"})) << mp3;
  ASSERT_TRUE(hasStream("chime.wav", "audio"));
  const list chime = built("chime.wav");
  ASSERT_GE(chime.size(), 4u);
  EXPECT_EQ(list(chime.begin(), chime.begin() + 3), (list{"file", "preview", "audio"}));
  EXPECT_EQ(std::count(chime.begin(), chime.end(), "tags"), 0);
  // The MP4 (a video and an audio stream for ffprobe): the video section,
  // then its tags when the scan stored any.
  ASSERT_TRUE(hasStream("clip.mp4", "video"));
  ASSERT_TRUE(hasStream("clip.mp4", "audio"));
  const list clip = built("clip.mp4");
  ASSERT_GE(clip.size(), 4u);
  EXPECT_EQ(list(clip.begin(), clip.begin() + 3), (list{"file", "preview", "video"}));
  EXPECT_EQ(std::count(clip.begin(), clip.end(), "audio"), 0);
  EXPECT_EQ(std::count(clip.begin(), clip.end(), "photo"), 0);
  EXPECT_EQ(clip.back(), "itemCatalog");
  // A ZIP and a text have no media record: no media sections; the text's
  // stored content gives the content section.
  EXPECT_EQ(built("docs.zip"), (list{"file", "preview", "itemCatalog"}));
  EXPECT_EQ(built("notes.txt"), (list{"file", "preview", "content", "itemCatalog"}));
  EXPECT_FALSE(isp().metadataWritable);
}

// The metadata is written only while the catalog's volume is online: moved
// away, the tagged JPEG's section is built read-only and the untagged one
// gets none; back in place, writable again.
TEST_F(MediaItems, WritableOnlyWhileTheVolumeIsOnline) {
  EXPECT_EQ(built("tagged.jpg")[4], "iptc writable");
  const std::string away = media.root + "-away";
  std::filesystem::rename(media.root, away);
  CatHeader* h = dbGetCatPtr(media.catalog);
  ASSERT_NE(h, nullptr);
  h->onlineState = -1;  // the last answer forgotten: the volume is looked for again
  const list tagged = built("tagged.jpg");
  EXPECT_EQ(std::count(tagged.begin(), tagged.end(), "iptc"), 1) << tagged.size();
  EXPECT_FALSE(isp().metadataWritable);
  const list plain = built("plain.jpg");
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "iptc-empty"), 0);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "iptc-empty writable"), 0);
  std::filesystem::rename(away, media.root);
  h->onlineState = -1;
  EXPECT_EQ(built("tagged.jpg")[4], "iptc writable");
  // Option 433 off: never writable.
  optSetBool(prfAllowEditIPTC, 0);
  EXPECT_EQ(built("tagged.jpg")[4], "iptc");
}

// The ZIP shows "Archive File" with its format, the text inside it "Inside
// Archive", neither both.
TEST_F(MediaItems, ArchiveFileAndInsideArchive) {
  ASSERT_TRUE(media.exiftool["docs.zip"].contains("ZIP:ZipFileName"));
  ASSERT_EQ(media.inside.count("inside.txt"), 1u) << "the scan lists the archive's contents";
  isp().visibleElements = ispDefaultElements();
  const auto labels = [](const Token& t) {
    isp().sections.clear();
    ispAddFileSection(t);
    std::vector<uint16_t> out;
    for (const ispSection& s : isp().sections)
      for (const ispRow& r : s.rows) out.push_back(r.labelId);
    return out;
  };
  const auto has = [](const std::vector<uint16_t>& v, uint16_t label) {
    return std::find(v.begin(), v.end(), label) != v.end();
  };
  const std::vector<uint16_t> zip = labels(media.items["docs.zip"]), inside = labels(media.inside["inside.txt"]);
  EXPECT_TRUE(has(zip, 89));
  EXPECT_FALSE(has(zip, 93));
  EXPECT_TRUE(has(inside, 93));
  EXPECT_FALSE(has(inside, 89));
  EXPECT_FALSE(has(labels(media.items["notes.txt"]), 89));
}

}  // namespace

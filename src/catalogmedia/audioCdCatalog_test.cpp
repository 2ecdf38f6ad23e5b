// The audio-CD step of a scan over a recorded drive and the loopback
// services (MusicBrainz, the Cover Art Archive, a CDDB server): the track
// items, their texts and records and the catalog texts, read back through
// the item table, the audio tag texts and the media-info records.
#include "catalogmedia/audioCdCatalog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "logCapture.h"
#include "loopbackHttp.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/audioCdLookup.h"
#include "readers/media/fakeCdDrive_test.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/mp3tags.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

using testenv::httpReply;

// The key of the catalog's own entries: SetUp puts it in the header, and text() looks up the
// catalog texts under it. Item entries live in another store, so item 2 does not clash with it.
constexpr uint32_t kCatId = 2;

// ---- the services ------------------------------------------------------------------------

struct services {
  // Left empty, an answer becomes a 404, so a test has to fill in only the services it wants to
  // succeed.
  std::string musicBrainz;                     // the discid answer; empty: 404
  std::map<std::string, std::string> pictures;  // path -> bytes
  std::string cddbQuery, cddbRead;             // empty: 404
  // Every request's full target with its query, also those answered with 404; an empty list
  // therefore proves that no service was asked.
  std::vector<std::string> targets;
};
// Points at the running test's answers, because route() is a plain function and has no fixture to
// look in. It must be set before the server can take a request.
services* g_services = nullptr;

httpReply route(const std::string& target, const std::string&) {
  services& s = *g_services;
  s.targets.push_back(target);
  // Without a query, find gives npos and substr keeps the whole target, so the path comparisons
  // work either way.
  const std::string path = target.substr(0, target.find('?'));
  if (path.rfind("/ws/2/discid/", 0) == 0) return s.musicBrainz.empty() ? httpReply{404, ""} : httpReply{200, s.musicBrainz};
  if (s.pictures.count(path)) return {200, s.pictures[path], {"Content-Type: image/png"}};
  if (path == "/cddb") {
    // Both CDDB commands arrive at the same path; only the command in the query tells a read from
    // a query, so the full target is searched here.
    const std::string& body = target.find("cmd=cddb+read") != std::string::npos ? s.cddbRead : s.cddbQuery;
    return body.empty() ? httpReply{404, ""} : httpReply{200, body};
  }
  return {404, ""};
}

// A PNG header of the size (all the tests' image engine reads).
std::string pngOf(uint32_t w, uint32_t h) {
  // The explicit length is needed because the literal contains zero bytes: 8 bytes of signature, 4
  // of chunk length and 4 of chunk name make 16. Width and height follow at offsets 16 and 20,
  // where pngSize reads them.
  std::string p("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) p.push_back(char(v >> s & 0xFF));
  return p + std::string(40, 'x');
}
// Bytes too short to hold both sizes report 0 by 0, so they are never read past the end; 24 bytes
// are the least that give a size.
void pngSize(const void* bytes, uint64_t length, int32_t* w, int32_t* h) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  *w = *h = 0;
  if (length < 24) return;
  *w = int32_t(getBE32(b + 16));
  *h = int32_t(getBE32(b + 20));
}

// The hooks are lambdas without captures, so what they see is kept in these globals; SetUp empties
// them for each test.
std::vector<std::pair<uint32_t, size_t>> g_previews;  // item id, bytes
std::vector<std::pair<uint32_t, std::string>> g_posted;  // app event, message text

// ---- the disc --------------------------------------------------------------------------------

// Twelve audio tracks of 245 seconds each from 00:02:00.
fakeDisc twelveTracks(std::vector<int> data = {}) {
  std::vector<uint32_t> starts;
  // Positions are in frames, 75 to the second, and begin at 150 (two seconds). Track 2 starts at
  // 150 + 18375 = 18525, and the lead-out below lies at 220650, which gives the last track 245
  // seconds as well.
  for (uint32_t i = 0; i < 12; ++i) starts.push_back(150 + i * 245 * 75);
  return makeDisc(starts, 150 + 12 * 245 * 75, data);
}

// The disc's CD-TEXT: performer and title, titles of tracks 1 to 12.
std::vector<uint8_t> cdText(const std::string& performer, const std::string& title) {
  packs p;
  p.add(0x81, 0, 0, z(performer));
  // A CD-TEXT pack carries 12 bytes of text, so a longer title goes on in a second pack that
  // states the character position it continues from. Track 0 stands for the whole disc.
  p.add(0x80, 0, 0, z(title.substr(0, 12)));
  if (title.size() > 12) p.add(0x80, 0, 12, z(title.substr(12)));
  for (int i = 1; i <= 12; ++i) p.add(0x80, uint8_t(i), 0, z("CD " + std::to_string(i)));
  return p.bytes;
}

// A MusicBrainz answer with a single release. The disc id also stands in the medium's disc list,
// which ties the disc to that medium. A track with an empty artist gets no artist credit at all,
// and an empty ASIN leaves its element out.
std::string mbAnswer(const std::string& disc, const std::vector<std::pair<std::string, std::string>>& tracks,
                     const std::string& asin = "") {
  std::string t = "<track-list count=\"" + std::to_string(tracks.size()) + "\">";
  int n = 0;
  for (const auto& [title, artist] : tracks) {
    t += "<track><position>" + std::to_string(++n) + "</position><recording><title>" + title + "</title>";
    if (!artist.empty()) t += "<artist-credit><name-credit><artist><name>" + artist + "</name></artist></name-credit></artist-credit>";
    t += "</recording></track>";
  }
  t += "</track-list>";
  return "<metadata><disc id=\"" + disc + "\"><release-list count=\"1\"><release id=\"REL1\"><title>MB Album</title>"
         "<artist-credit><name-credit><artist><name>The Band</name></artist></name-credit></artist-credit>" +
         (asin.empty() ? "" : "<asin>" + asin + "</asin>") +
         "<cover-art-archive><front>true</front></cover-art-archive><medium-list count=\"1\"><medium><disc-list>"
         "<disc id=\"" + disc + "\"/></disc-list>" + t + "</medium></medium-list></release></release-list></disc></metadata>";
}

// Stands in for the scan around the step: the scan record, header and stores are built by hand,
// the drive is a fake, the services run on the loopback server, and hooks catch previews and
// messages. Tests set the disc, the answers and the switches, call the step, then read the stores
// back.
class audioCdCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    // Set before the server starts, since route() uses the pointer without a check.
    g_services = &svc;
    g_previews.clear();
    g_posted.clear();
    http_ = std::make_unique<testenv::loopbackHttp>(route);
    // One server plays all the services. Each gets its own path, which is how route() and the
    // tests tell from a target which service was asked.
    setAddress(cdService::musicBrainz, http_->url(""));
    setAddress(cdService::coverArtArchive, http_->url("/caa/"));
    setAddress(cdService::shopImages, http_->url("/shop/"));
    setAddress(cdService::cddb, http_->url("/cddb"));
    miImagingHooks im{};
    im.imageSizeFromBytes = pngSize;
    // The thumbnail is simply a copy of the picture's bytes, so no decoder is needed and the fake
    // PNG header is enough.
    im.thumbBlobFromBytes = [](DA* out, const void* bytes, uint64_t length, uint16_t, uint8_t, imgSizeReport*) {
      memInitDAWith(out, 1, length, bytes, length);
    };
    setMiImagingHooks(&im);
    dbBlobHooks b{};
    b.append = [](blobWriter*, uint32_t id, uint32_t, uint32_t size, const void*) {
      g_previews.push_back({id, size});
      return statusCode(stOk);
    };
    dbSetBlobHooks(&b);
    shellUpcalls sh{};
    sh.postMessage = [](uint32_t ev, void* payload, int64_t v) -> uint16_t {
      // Only a message event has its text recorded; for another event the number is kept as
      // decimal text, which is why a status shows up as "22024" in the list.
      std::string text = ev == appEventMessage && payload ? strViewToUtf8(strView(*static_cast<strBlock*>(payload)))
                                                          : std::to_string(v);
      g_posted.push_back({ev, text});
      return 0;
    };
    setShellUpcalls(&sh);

    r.own = &own;
    ASSERT_EQ(memInitDA(&own.itemTable, sizeof(itemInfo), 100, false), stOk);
    ASSERT_EQ(memInitFDA(&own.itemData, 1000, false), stOk);
    ASSERT_EQ(memInitFDA(&texts, 1000, false), stOk);
    // The append hook above ignores its writer, so the address of an unrelated member serves as
    // one that is not null.
    own.previewWriter = reinterpret_cast<blobWriter*>(&writerStandIn_);
    r.startPath = strFromFileName("/dev/sr0");
    r.form.imgPreviewSize = 160;
    header.catalogId = kCatId;
    header.mediumKind = mkAudioCd;
    disc = twelveTracks();
    // Tests change the disc after this call and expect the drive to show the change, so they must
    // edit this member and not a copy.
    drives_.use(disc);
  }
  void TearDown() override {
    memFreeDA(&r.startPath);
    memFreeFDA(&texts);
    scanOwnedFree(&own);
    setShellUpcalls(nullptr);
    dbSetBlobHooks(nullptr);
    setMiImagingHooks(nullptr);
    // The server goes before the pointer is cleared, because a request still being answered would
    // use it.
    http_.reset();
    g_services = nullptr;
    optReleaseRecord();
  }
  static void setAddress(cdService s, const std::string& v) {
    strBlock b = strFromUtf8(v);
    cdSetServiceAddress(s, b);
    memFreeDA(&b);
  }
  // The order of the arguments is CD-TEXT, ISRC, MusicBrainz, CDDB: (true, false, true, true) asks
  // for everything but the ISRCs.
  void switches(bool cdTextOn, bool isrc, bool mb, bool freedb) {
    r.form.readCDTEXT = cdTextOn;
    r.form.readISRC = isrc;
    r.form.queryMusicBrainz = mb;
    r.form.queryFreedb = freedb;
  }
  // Works out the id from the fake disc's own table of contents, so that a prepared answer matches
  // the disc. EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns
  // a value.
  std::string mbDiscId() {
    cdTocRecord t{};
    EXPECT_EQ(ioctlToc(strFromView(u"/dev/sr0", true), &t), stOk);
    return strViewToUtf8(strTake(drveMbDiscId(t)));
  }

  void setItemName(uint32_t id, const std::string& name) {
    memChFDA(&own.itemData, id, ieName, uint32_t(name.size()), name.data());
  }

  // ---- reading back ----
  std::vector<itemInfo> items() const {
    // A copy of the table as it is now; call it again after a step to see the new flags and sizes.
    const auto* p = reinterpret_cast<const itemInfo*>(own.itemTable.data);
    return std::vector<itemInfo>(p, p + own.itemTable.count);
  }
  std::string entry(uint32_t id, uint32_t type) {
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&own.itemData, id, type, &n, &d) != stOk) return "<none>";
    return std::string(reinterpret_cast<char*>(d), n);
  }
  std::string tag(uint32_t id, uint32_t code) {
    const std::string rec = entry(id, fdaAudioTagRecord);
    return strViewToUtf8(strTake(audioTagText(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rec.data()), rec.size()), code)));
  }
  std::string text(uint32_t type) {
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&texts, kCatId, type, &n, &d) != stOk) return "<none>";
    return std::string(reinterpret_cast<char*>(d), n);
  }
  // The record is a row of big-endian 32-bit words: 24 bytes give six. Left-over bytes at the end
  // are dropped.
  std::vector<uint32_t> discRecord() {
    const std::string rec = text(ceDiscRecord);
    std::vector<uint32_t> w;
    for (size_t i = 0; i + 4 <= rec.size(); i += 4) w.push_back(getBE32(reinterpret_cast<const uint8_t*>(rec.data() + i)));
    return w;
  }
  std::vector<uint32_t> trackIds() {
    std::vector<uint32_t> ids;
    for (const itemInfo& it : items())
      if (it.typeCode == cdTrackType && it.creator == cdTrackCreator) ids.push_back(it.itemId);
    return ids;
  }

  services svc;
  fakeCdDrives drives_;
  fakeDisc disc;
  std::unique_ptr<testenv::loopbackHttp> http_;
  logCapture log_{2};
  ScanRecord r{};
  scanOwned own;
  CatHeader header{};
  FDA texts{};
  int writerStandIn_ = 0;
};

TEST_F(audioCdCatalogTest, CdTextDiscMakesTwelveTracks) {
  // The title is 16 characters and so spans two packs, "the band / A" and "lbum". It also begins
  // with the performer in other case: cutting that and the blank leaves "/ Album", which becomes
  // the album tag, and joined to the performer it gives "The Band - / Album".
  disc.cdText = cdText("The Band", "the band / Album");
  disc.mcn = "0123456789012";
  // Catalog number and MusicBrainz disc id are expected below although ISRC and MusicBrainz are
  // off: the number is read from the disc and the id is computed from the table of contents.
  switches(true, false, false, false);
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  const std::vector<itemInfo> all = items();
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(r.itemCount, 12u);
  EXPECT_EQ(r.folderCount, 0u);
  for (uint32_t i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const itemInfo& it = all[i - 1];
    EXPECT_EQ(it.itemId, i);
    EXPECT_EQ(it.parentId, 0u);
    EXPECT_EQ(it.typeCode, ftCode("auCD"));
    EXPECT_EQ(it.creator, ftCode("ZURO"));
    EXPECT_EQ(it.flags, uint32_t(itemFlagReadOnly | itemFlagMetadata));
    EXPECT_EQ(it.size, 0xF500u) << "245 seconds, bytes exchanged";
    EXPECT_EQ(entry(i, ieName), "CD " + std::to_string(i));
    const std::string m = entry(i, fdaMediaInfo);
    ASSERT_EQ(m.size(), 16u);
    const auto* rec = reinterpret_cast<const mediaInfoRecord*>(m.data());
    EXPECT_EQ(rec->type(), 5);
    EXPECT_EQ(rec->word2(), 245);
    EXPECT_EQ(rec->word4(), i);
    EXPECT_EQ(rec->word8(), 0u);
    EXPECT_EQ(tag(i, atTitle), "CD " + std::to_string(i));
    EXPECT_EQ(tag(i, atArtist), "The Band");
    EXPECT_EQ(tag(i, atAlbum), "/ Album");
  }
  // The performer cut from the title, the blank trimmed.
  EXPECT_EQ(text(ceName), "The Band - / Album");
  EXPECT_EQ(text(ceMcn), "0123456789012");
  EXPECT_EQ(text(ceMbDiscId), mbDiscId());
  const std::vector<uint32_t> rec = discRecord();
  ASSERT_EQ(rec.size(), 6u);
  // The lead-out in seconds: 220650 frames / 75 = 2942, the two seconds before track 1 plus twelve
  // times 245.
  EXPECT_EQ(rec[0], 2u + 12 * 245);
  // The top bit is set here and in the CDDB test, where a source named the disc; in the extended
  // test, where none did, the word is just 1.
  EXPECT_EQ(rec[5], 0x80000001u);
  EXPECT_EQ(r.foundCdText, 1);
  EXPECT_EQ(r.foundMcn, 1);
  EXPECT_EQ(r.foundFreedb, 0);
  EXPECT_EQ(r.audioCdMark, 1);
  EXPECT_TRUE(g_posted.empty()) << "no notice";
  EXPECT_TRUE(svc.targets.empty()) << "no service asked";
  EXPECT_TRUE(log_.has("found MCN!"));
  EXPECT_TRUE(log_.has("CD-TEXT information found."));
}

TEST_F(audioCdCatalogTest, ExtendedCdGetsAnAudioTracksFolder) {
  // The walk of the data session made a folder and a file.
  const itemInfo data[2] = {{1, 0, 10, itemFlagFolder, 1, 0, 0, 0}, {2, 1, 10, 0, 0, 0, 0, 0}};
  for (const itemInfo& it : data) memAppendDA(&own.itemTable, &it);
  memAFDae(&own.itemData, 1, ieName, 4, "DATA");
  memAFDae(&own.itemData, 2, ieName, 5, "a.txt");
  // The counters must agree with the rows added by hand, as the step numbers its new items on from
  // them: the folder becomes 3 and the tracks 4 to 15.
  r.itemCount = 2;
  r.folderCount = 1;
  header.mediumKind = mkExtendedAudioCd;
  switches(false, false, false, false);
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  EXPECT_EQ(r.itemCount, 15u);
  EXPECT_EQ(r.folderCount, 2u);
  EXPECT_EQ(r.trackParentId, 3u);
  const std::vector<itemInfo> all = items();
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(all[2].flags, uint32_t(itemFlagFolder));
  EXPECT_EQ(all[2].typeCode, 12u) << "a folder's word holds its children";
  EXPECT_EQ(entry(3, ieName), "AudioTracks");
  EXPECT_EQ(all[3].parentId, 3u);
  EXPECT_EQ(entry(4, ieName), "Track1.cda");
  // Track n has the id n + 3 here, after two data items and the folder, so track 10 is item 13.
  EXPECT_EQ(entry(13, ieName), "Track10.cda");
  EXPECT_EQ(entry(15, ieName), "Track12.cda");
  EXPECT_EQ(header.mediumKind, uint32_t(mkExtendedAudioCd));
  // All services off and no CD-TEXT: the CDDB step without the network.
  EXPECT_EQ(text(ceName).rfind("Audio-CD ", 0), 0u);
  EXPECT_EQ(text(ceName).size(), 17u);
  EXPECT_EQ(text(ceCddbQuery).rfind("cddb+query+", 0), 0u);
  EXPECT_EQ(discRecord()[5], 1u);
  EXPECT_EQ(entry(4, fdaMediaInfo).size(), 16u);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_TRUE(svc.targets.empty());
}

TEST_F(audioCdCatalogTest, MusicBrainzOverCdTextWithCovers) {
  disc.cdText = cdText("The Band", "Album");
  std::vector<std::pair<std::string, std::string>> tracks;
  // Eleven tracks for a disc of twelve, so the last one has to fall back to CD-TEXT. Track 2 has
  // the disc's artist in other case, track 3 an artist of its own, and the others none.
  for (int i = 1; i <= 11; ++i) tracks.push_back({"MB " + std::to_string(i), i == 2 ? "THE BAND" : i == 3 ? "Guest" : ""});
  svc.musicBrainz = mbAnswer(mbDiscId(), tracks, "B00ASIN");
  svc.pictures["/caa/release/REL1/front"] = pngOf(300, 300);
  // Both covers are on offer in the first run, so the missing shop request shows that the archive
  // comes first and not that the shop had nothing.
  svc.pictures["/shop/images/P/B00ASIN.00._SCRMZZZZZZ_.jpg"] = pngOf(300, 300);
  optSetBool(prfScnAucdReadCoverArt, 1);
  optSetBool(prfScnAucdReadCoverArtA, 1);
  switches(true, false, true, true);
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  EXPECT_EQ(entry(1, ieName), "MB 1");
  EXPECT_EQ(entry(12, ieName), "CD 12") << "a track only CD-TEXT names";
  EXPECT_EQ(tag(2, atArtist), "The Band") << "the disc's artist when only the case differs";
  EXPECT_EQ(tag(3, atArtist), "Guest");
  EXPECT_EQ(text(ceName), "The Band - MB Album");
  EXPECT_EQ(text(ceMbReleaseId), "REL1");
  EXPECT_EQ(text(ceProductNumber), "B00ASIN");
  // Every track carries the archive's cover; the shop was not asked.
  ASSERT_EQ(g_previews.size(), 12u);
  EXPECT_EQ(r.counters.previewsStored, 12u);
  for (const itemInfo& it : items()) EXPECT_TRUE(it.flags & itemFlagPreview);
  for (const std::string& t : svc.targets) EXPECT_EQ(t.find("/shop/"), std::string::npos);
  EXPECT_EQ(r.foundCover, 1);
  EXPECT_EQ(r.foundMusicBrainz, 1);
  EXPECT_EQ(r.foundCdText, 1);
  // The CDDB switch is on, but MusicBrainz has answered, so the server must not be asked.
  for (const std::string& t : svc.targets) EXPECT_EQ(t.find("/cddb"), std::string::npos);
  // Without an archive picture the ASIN cover is taken.
  svc.pictures.erase("/caa/release/REL1/front");
  memClearFDA(&own.itemData);
  // The second run has to start like a fresh scan: no rows, no item data and counters at 0, so the
  // tracks get the ids from 1 again. The list of requests is kept, since the first run added no
  // shop request to it.
  own.itemTable.count = 0;
  r.itemCount = 0;
  r.audioCdMark = 0;
  g_previews.clear();
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  EXPECT_EQ(g_previews.size(), 12u);
  EXPECT_TRUE(std::any_of(svc.targets.begin(), svc.targets.end(),
                          [](const std::string& t) { return t.find("/shop/") != std::string::npos; }));
}

TEST_F(audioCdCatalogTest, CddbNamesTheTracks) {
  // The index is the track number, so the code is expected at item 2.
  disc.isrcs[2] = "GBAYE0000002";
  switches(false, true, false, true);
  cdTocRecord pos{};
  ASSERT_EQ(drveMciToc(0, &pos), stOk);
  char id[16];
  // The server's answers must carry this disc's own id, as eight hex digits. The same digits, read
  // back as a number, are compared with the disc record further down.
  std::snprintf(id, sizeof id, "%08x", unsigned(cddbDiscId(&pos)));
  svc.cddbQuery = std::string("200 rock ") + id + " The Band / Album\r\n";
  // DGENRE is left empty, so the genre "Rock" expected below can only come from the category
  // "rock" in the answers.
  std::string read = std::string("210 rock ") + id + "\r\nDTITLE=The Band / Album\r\nDYEAR=1998\r\nDGENRE=\r\n"
                     "EXTD=Liner notes\r\n";
  // CDDB counts tracks from 0: TTITLE0 is the title of track 1, and EXTT4 below is the comment of
  // track 5. A line with a single dot ends the answer.
  for (int i = 0; i < 12; ++i) read += "TTITLE" + std::to_string(i) + "=Song " + std::to_string(i + 1) + "\r\n";
  read += "EXTT4=about five\r\n.\r\n";
  svc.cddbRead = read;
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  ASSERT_EQ(trackIds().size(), 12u);
  EXPECT_EQ(entry(1, ieName), "Song 1");
  EXPECT_EQ(entry(5, ieComment), "about five");
  EXPECT_TRUE(items()[4].flags & itemFlagComment);
  EXPECT_FALSE(items()[3].flags & itemFlagComment);
  EXPECT_EQ(entry(2, ieIsrc), "GBAYE0000002");
  // Read as big-endian 16-bit words, the record begins with 5 and 0x00F5, which is 245 seconds.
  // The length is given because the bytes contain zeros.
  EXPECT_EQ(entry(12, fdaMediaInfo).substr(0, 4), std::string("\0\x05\0\xF5", 4));
  EXPECT_EQ(items()[11].size, 0xF500u);
  EXPECT_EQ(text(ceName), "The Band / Album");
  EXPECT_EQ(text(ceComment), "Liner notes");
  EXPECT_EQ(text(ceGenre), "Rock");
  EXPECT_EQ(text(ceYear), "1998");
  const std::vector<uint32_t> rec = discRecord();
  EXPECT_EQ(rec[1], uint32_t(std::strtoul(id, nullptr, 16)));
  EXPECT_EQ(rec[2], rec[1]);
  EXPECT_EQ(rec[5], 0x80000001u);
  EXPECT_EQ(r.foundFreedb, 1);
  EXPECT_EQ(r.foundIsrc, 1);
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(audioCdCatalogTest, NothingAnswersAttendedAndUnattended) {
  switches(true, false, true, true);
  // A CDDB error status. MusicBrainz answers 404 and the disc has no CD-TEXT, so all three
  // services that are switched on come back with nothing.
  svc.cddbQuery = "403 broken\r\n";
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  ASSERT_EQ(g_posted.size(), 2u);
  // The CDDB failure is reported first and the closing notice after it; the notice names only the
  // services that were on, so ISRC is not among them.
  EXPECT_EQ(g_posted[0], std::make_pair(uint32_t(appEventCouldNotSave), std::string("22024")));
  EXPECT_EQ(g_posted[1].first, uint32_t(appEventMessage));
  EXPECT_NE(g_posted[1].second.find("(CD-TEXT, MusicBrainz, freeDB)"), std::string::npos);
  EXPECT_EQ(trackIds().size(), 12u);
  EXPECT_EQ(text(ceName).rfind("Audio-CD ", 0), 0u);

  // Unattended: nothing shown, the notice logged.
  memClearFDA(&own.itemData);
  own.itemTable.count = 0;
  r.itemCount = 0;
  r.audioCdMark = 0;
  g_posted.clear();
  r.unattended = 1;
  // With CD-TEXT off the notice lists two names instead of three. The logged text, with its
  // opening bracket, therefore cannot be mistaken for that of the attended run.
  r.form.readCDTEXT = 0;
  EXPECT_EQ(audioCD(&r, &header, &texts), stOk);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_TRUE(log_.has("(MusicBrainz, freeDB)"));
  EXPECT_EQ(trackIds().size(), 12u);
}

TEST_F(audioCdCatalogTest, OnlyTrackItemsGetTrackData) {
  cdTocRecord toc{};
  ASSERT_EQ(ioctlToc(strFromView(u"/dev/sr0", true), &toc), stOk);
  // A foreign item stands where track 1 would: it stays untouched, and the
  // tracks are made once, however often the step asks.
  const itemInfo foreign{1, 0, 77, 0, ftCode("TEXT"), 0, 0, 0};
  memAppendDA(&own.itemTable, &foreign);
  memAFDae(&own.itemData, 1, ieName, 9, "notes.txt");
  r.itemCount = 1;
  EXPECT_EQ(audioCDAddTracks(&r, toc), stOk);
  EXPECT_EQ(audioCDAddTracks(&r, toc), stOk);
  // The foreign item holds id 1, so track n is item n + 1 and the count ends at 13, although the
  // step was called twice.
  EXPECT_EQ(trackIds().size(), 12u);
  EXPECT_EQ(r.itemCount, 13u);
  FDA info{};
  memInitFDA(&info, 100, false);
  // In this store key 0 holds the disc's texts and key 1 those of track 1. Tracks 2 to 12 get no
  // title, so they keep the names they were made with.
  fdaSetString(strFromView(u"Tee", true), &info, 1, diTrackTitle, -1, 0, true);
  fdaSetString(strFromView(u"Band", true), &info, 0, diPerformer, -1, 0, true);
  fdaSetString(strFromView(u"Album", true), &info, 0, diTitle, -1, 0, true);
  audioCDCompile(&r, &texts, kCatId, toc, &info);
  memFreeFDA(&info);
  EXPECT_EQ(entry(1, ieName), "notes.txt");
  EXPECT_EQ(entry(1, fdaMediaInfo), "<none>");
  EXPECT_EQ(items()[0].size, 77u);
  EXPECT_EQ(entry(2, ieName), "Tee") << "track 1 is the first track item";
  EXPECT_EQ(entry(13, ieName), "Track12.cda");
  // A track item whose name gives no number takes its place among the tracks.
  setItemName(13, "Bonus.cda");
  // With the switch off, the CDDB path still writes the track records but leaves the network
  // alone; it is also called without any ISRCs.
  r.form.queryFreedb = 0;
  EXPECT_EQ(audioCDFreedb(&r, &header, &texts, nullptr), stOk);
  const std::string m = entry(13, fdaMediaInfo);
  ASSERT_EQ(m.size(), 16u);
  // Item 13 is the twelfth track item, as the foreign item does not count, so its number is 12 and
  // not 13.
  EXPECT_EQ(reinterpret_cast<const mediaInfoRecord*>(m.data())->word4(), 12u);
}

}  // namespace

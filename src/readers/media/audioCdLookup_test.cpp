// The MusicBrainz lookup and the cover pictures against the loopback HTTP
// server, with answers written here and covers made by ImageMagick.
#include "readers/media/audioCdLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "logCapture.h"
#include "loopbackHttp.h"
#include "readers/media/audioCd.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/discInfoLines_test.h"
#include "testEnv.h"

namespace {

using testenv::httpReply;

const std::string kDisc = "xUp1F2NkfP8s8jaeFn_Av3jNEI4-";

// ---- answers ------------------------------------------------------------------------------------

std::string track(int n, const std::string& title, const std::string& artist, const std::string& isrc = "") {
  std::string t = "<track id=\"t" + std::to_string(n) + "\"><position>" + std::to_string(n) + "</position><title>" +
                  title + "</title><recording id=\"r\"><title>" + title + "</title>";
  if (!isrc.empty()) t += "<isrc-list count=\"1\"><isrc id=\"" + isrc + "\"/></isrc-list>";
  if (!artist.empty())
    t += "<artist-credit><name-credit><artist id=\"a\"><name>" + artist + "</name></artist></name-credit></artist-credit>";
  return t + "</recording></track>";
}
std::string trackList(const std::vector<std::string>& tracks) {
  std::string s = "<track-list count=\"" + std::to_string(tracks.size()) + "\">";
  for (const auto& t : tracks) s += t;
  return s + "</track-list>";
}
std::string medium(const std::string& disc, const std::string& tracks) {
  return "<medium><position>1</position><disc-list count=\"1\"><disc id=\"" + disc + "\"/></disc-list>" + tracks +
         "</medium>";
}
std::string release(const std::string& id, const std::string& title, const std::string& body,
                    const std::string& asin = "", bool front = false) {
  std::string r = "<release id=\"" + id + "\"><title>" + title +
                  "</title><artist-credit><name-credit><artist id=\"x\"><name>Disc Artist</name></artist>"
                  "</name-credit></artist-credit>";
  if (!asin.empty()) r += "<asin>" + asin + "</asin>";
  r += std::string("<cover-art-archive><front>") + (front ? "true" : "false") + "</front></cover-art-archive>";
  return r + body + "</release>";
}
std::string answer(const std::vector<std::string>& releases) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata><disc id=\"" + kDisc +
                  "\"><release-list count=\"" + std::to_string(releases.size()) + "\">";
  for (const auto& r : releases) s += r;
  return s + "</release-list></disc></metadata>";
}
std::string mediumList(const std::string& media, int count = 1) {
  return "<medium-list count=\"" + std::to_string(count) + "\">" + media + "</medium-list>";
}

// ---- the server and the pictures ---------------------------------------------------------------

std::string g_reply;
int g_status = 200;
std::map<std::string, std::string> g_pictures;  // path -> PNG bytes

std::string png(int w, int h) {
  const std::string file = testenv::freshDir("png") + "/p.png";
  if (testenv::run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:red", "png:" + file}) != 0)
    return {};
  return testenv::readFile(file);
}

// The picture size from a PNG's header, as the image engine reads it.
void pngSize(const void* bytes, uint64_t length, int32_t* w, int32_t* h) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  *w = *h = 0;
  if (length < 24) return;
  *w = int32_t(b[16] << 24 | b[17] << 16 | b[18] << 8 | b[19]);
  *h = int32_t(b[20] << 24 | b[21] << 16 | b[22] << 8 | b[23]);
}

httpReply route(const std::string& target, const std::string&) {
  const std::string path = target.substr(0, target.find('?'));
  if (path.rfind("/ws/2/discid/", 0) == 0) return {g_status, g_reply};
  if (path.rfind("/caa/release/moved/", 0) == 0) return {302, "", {"Location: /caa/release/R170/front"}};
  auto it = g_pictures.find(path);
  if (it != g_pictures.end()) return {200, it->second, {"Content-Type: image/png"}};
  return {404, ""};
}

class lookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    server_ = std::make_unique<testenv::loopbackHttp>(route);
    set(cdService::musicBrainz, server_->url(""));
    set(cdService::coverArtArchive, server_->url("/caa/"));
    set(cdService::shopImages, server_->url("/shop/"));
    miImagingHooks h{};
    h.imageSizeFromBytes = pngSize;
    setMiImagingHooks(&h);
    g_status = 200;
  }
  void TearDown() override {
    setMiImagingHooks(nullptr);
    server_.reset();
  }
  static void set(cdService s, const std::string& v) {
    strBlock b = strFromUtf8(v);
    ASSERT_EQ(cdSetServiceAddress(s, b), stOk);
    memFreeDA(&b);
  }
  static FDA lookup(const std::string& reply) {
    g_reply = reply;
    strBlock id = strFromUtf8(kDisc);
    strSetTempMark(&id);
    return drveMbLookup(id);
  }
  std::unique_ptr<testenv::loopbackHttp> server_;
  logCapture log_{2};
};


// ---- tests ----------------------------------------------------------------------------------------

TEST_F(lookupTest, OneReleaseWithTheDisc) {
  const std::string tracks = trackList({track(1, "Fish &amp; Chips", "Singer", "GBAYE9900001"),
                                        track(2, "Instrumental", "")});
  FDA f = lookup(answer({release("R1", "The Album", mediumList(medium(kDisc, tracks)), "B000ASIN", true)}));
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/13=R1", "0/2=The Album", "0/1=Disc Artist", "0/14=B000ASIN",
                                                "1/3=Fish & Chips", "1/1=Singer", "1/10=GBAYE9900001",
                                                "2/3=Instrumental"}));
  EXPECT_NE(f.mutex, uHandle{});
  memFreeFDA(&f);
  EXPECT_TRUE(log_.has("found valid release. : 13.824"));  // 0x3000 + 0x100 + 0x300 + 0x200
  EXPECT_TRUE(log_.has("mBrainz result contains several releases... processing. "));
}

TEST_F(lookupTest, ReleaseScores) {
  const std::string tracks = trackList({track(1, "One", "A")});
  const std::string holds = mediumList(medium(kDisc, tracks));
  const struct {
    const char* what;
    std::string reply;
    const char* releaseId;  // null: none valid
  } rows[] = {
      {"the second release with an ASIN and a front cover wins",
       answer({release("R1", "A", holds), release("R2", "B", holds, "B0002", true)}), "R2"},
      {"equal scores keep the first", answer({release("R1", "A", holds), release("R2", "B", holds)}), "R1"},
      {"the disc only in a medium without track list is never valid",
       answer({release("R1", "A", mediumList("<medium><disc id=\"" + kDisc + "\"/></medium>"))}), nullptr},
      {"a release without medium list but with a track list", answer({release("R3", "C", "<!--" + kDisc + "-->" + tracks)}),
       "R3"},
      {"a medium of another disc", answer({release("R1", "A", mediumList(medium("other", tracks)))}), nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    FDA f = lookup(r.reply);
    ASSERT_NE(f.data, nullptr);
    strBlock id = fdaGetString(&f, 0, diReleaseId);
    EXPECT_EQ(strViewToUtf8(strView(id)), r.releaseId ? r.releaseId : "");
    memFreeDA(&id);
    memFreeFDA(&f);
  }
  // Without a release list the first release is taken unscored.
  FDA f = lookup("<metadata><release id=\"R9\"><title>Only</title></release></metadata>");
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/13=R9", "0/2=Only"}));
  memFreeFDA(&f);
}

TEST_F(lookupTest, FailedRequestsAndOddBodies) {
  g_status = 503;
  FDA f = lookup(answer({}));
  EXPECT_EQ(f.data, nullptr);
  g_status = 200;
  // Not UTF-8: decoded as UTF-8 all the same (U+FFFD for the stray byte).
  const std::string tracks = trackList({track(1, "Caf\xE9", "")});
  f = lookup(answer({release("R1", "X", mediumList(medium(kDisc, tracks)))}));
  strBlock t = fdaGetString(&f, 1, diTrackTitle);
  EXPECT_EQ(strViewToUtf8(strView(t)), "Caf\xEF\xBF\xBD");
  memFreeDA(&t);
  memFreeFDA(&f);
  // No service address: no request.
  set(cdService::musicBrainz, "");
  const size_t before = server_->requests().size();
  f = lookup(answer({}));
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(server_->requests().size(), before);
}

TEST_F(lookupTest, CoverPictures) {
  const std::string small = png(150, 150), large = png(170, 170);
  if (small.empty() || large.empty()) GTEST_SKIP() << "no ImageMagick";
  g_pictures = {{"/caa/release/R150/front", small},
                {"/caa/release/R170/front", large},
                {"/shop/images/P/B1.00.LZZZZZZZ.jpg", large},
                {"/shop/images/P/B1.00._SCRMZZZZZZ_.jpg", small}};
  DA p = drveCoverArtArchive(strFromView(u"R150", true));
  EXPECT_EQ(p.count, 0u);
  EXPECT_TRUE(log_.has("coverArt image NOT found at URL! 0/" + std::to_string(small.size()) + "/150x150"));
  p = drveCoverArtArchive(strFromView(u"R170", true));
  EXPECT_EQ(p.count, large.size());
  EXPECT_TRUE(log_.has("coverArt image fetched! 0/" + std::to_string(large.size()) + "/170x170"));
  memFreeDA(&p);
  // The archive's redirect is followed.
  p = drveCoverArtArchive(strFromView(u"moved", true));
  EXPECT_EQ(p.count, large.size());
  memFreeDA(&p);
  // The shop: the large size is too small here, the second is taken.
  p = drveAsinCover(strFromView(u"B1", true));
  EXPECT_EQ(p.count, large.size());
  memFreeDA(&p);
  p = drveAsinCover(strFromView(u"NONE", true));
  EXPECT_EQ(p.count, 0u);
  // Without an id, an ASIN or a shop address: no request.
  set(cdService::shopImages, "");
  const size_t before = server_->requests().size();
  p = drveAsinCover(strFromView(u"B1", true));
  EXPECT_EQ(p.count, 0u);
  p = drveCoverArtArchive(strFromView(u"", true));
  EXPECT_EQ(p.count, 0u);
  EXPECT_EQ(server_->requests().size(), before);
}

}  // namespace

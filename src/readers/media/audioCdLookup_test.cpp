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
#include "readers/media/fakeCdDrive_test.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "prefs/options.h"
#include "testEnv.h"

namespace {

using testenv::httpReply;

// lookup() asks for this id. answer() also writes it into the wrapper around the release list,
// outside every release, so the case of a medium of another disc shows that only the text of a
// release itself counts.
const std::string kDisc = "xUp1F2NkfP8s8jaeFn_Av3jNEI4-";

// ---- answers ------------------------------------------------------------------------------------

std::string track(int n, const std::string& title, const std::string& artist, const std::string& isrc = "") {
  // Texts go in unescaped, so a caller writes "&amp;" for an ampersand. An empty artist or ISRC
  // leaves out its whole element, and the lookup then stores no entry for it.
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
  // Without an ASIN the element is missing and its 0x300 is not scored. The front element is
  // always there, and "false" in it scores nothing, so the two arguments move the score
  // independently of each other.
  std::string r = "<release id=\"" + id + "\"><title>" + title +
                  "</title><artist-credit><name-credit><artist id=\"x\"><name>Disc Artist</name></artist>"
                  "</name-credit></artist-credit>";
  if (!asin.empty()) r += "<asin>" + asin + "</asin>";
  // The std::string is needed: adding a literal to the result of the conditional would be the sum
  // of two pointers, which does not compile.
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
// route() is a free function and cannot see the fixture, so the reply, its status and the pictures
// reach it through globals. SetUp puts only the status back to 200; lookup() sets the reply each
// time.
int g_status = 200;
std::map<std::string, std::string> g_pictures;  // path -> PNG bytes

// Makes a one-colour picture of the given size; the "png:" prefix fixes the format whatever the
// file name. Empty when the tool fails, which the cover test takes as a reason to skip.
std::string png(int w, int h) {
  const std::string file = testenv::freshDir("png") + "/p.png";
  if (testenv::run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:red", "png:" + file}) != 0)
    return {};
  return testenv::readFile(file);
}

// The picture size from a PNG's header, as the image engine reads it.
void pngSize(const void* bytes, uint64_t length, int32_t* w, int32_t* h) {
  // A PNG starts with an 8-byte signature and the 8 bytes of length and type of its first chunk,
  // so the width stands at byte 16 and the height at byte 20, high byte first: 00 00 00 AA is 170.
  // Fewer than 24 bytes leave 0x0, which is below the smallest side a cover may have.
  const auto* b = static_cast<const uint8_t*>(bytes);
  *w = *h = 0;
  if (length < 24) return;
  *w = int32_t(b[16] << 24 | b[17] << 16 | b[18] << 8 | b[19]);
  *h = int32_t(b[20] << 24 | b[21] << 16 | b[22] << 8 | b[23]);
}

httpReply route(const std::string& target, const std::string&) {
  // The query string is cut off first, so the picture paths compare as whole strings and the
  // parameters of a request do not matter here. The lookup path is matched by its prefix only: any
  // disc id gets the same reply.
  const std::string path = target.substr(0, target.find('?'));
  if (path.rfind("/ws/2/discid/", 0) == 0) return {g_status, g_reply};
  if (path.rfind("/caa/release/moved/", 0) == 0) return {302, "", {"Location: /caa/release/R170/front"}};
  auto it = g_pictures.find(path);
  if (it != g_pictures.end()) return {200, it->second, {"Content-Type: image/png"}};
  // A picture that is not in the map is a 404, which is how the tests play a missing cover.
  return {404, ""};
}

// Runs the real lookup code against a loopback server: SetUp points the three service addresses at
// it, lookup() sets the reply and asks, and the tests read the store, the log and the server's
// request list.
class lookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    // The server has to run before the addresses are stored, because they are built from its URL.
    // The config directory is set earlier still, so that the addresses are not written among the
    // user's own settings.
    server_ = std::make_unique<testenv::loopbackHttp>(route);
    set(cdService::musicBrainz, server_->url(""));
    set(cdService::coverArtArchive, server_->url("/caa/"));
    set(cdService::shopImages, server_->url("/shop/"));
    miImagingHooks h{};
    // The sides of a cover come from this hook. With a real PNG behind it, the 170-pixel rule is
    // tested on true sizes and no image engine is needed.
    h.imageSizeFromBytes = pngSize;
    setMiImagingHooks(&h);
    g_status = 200;
  }
  void TearDown() override {
    setMiImagingHooks(nullptr);
    server_.reset();
  }
  // Also used with an empty text to turn a service off. A failed ASSERT leaves only this helper,
  // so the test that called it goes on.
  static void set(cdService s, const std::string& v) {
    strBlock b = strFromUtf8(v);
    ASSERT_EQ(cdSetServiceAddress(s, b), stOk);
    memFreeDA(&b);
  }
  static FDA lookup(const std::string& reply) {
    g_reply = reply;
    strBlock id = strFromUtf8(kDisc);
    // drveMbLookup frees an id with the temp mark, so nothing is freed here and the id must not be
    // used after the call.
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
  // Each line is track/type=text, with track 0 for the disc itself. The entity in the title
  // arrives decoded, and track 2 has a single line because it has neither artist nor ISRC.
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/13=R1", "0/2=The Album", "0/1=Disc Artist", "0/14=B000ASIN",
                                                "1/3=Fish & Chips", "1/1=Singer", "1/10=GBAYE9900001",
                                                "2/3=Instrumental"}));
  EXPECT_NE(f.mutex, uHandle{});
  memFreeFDA(&f);
  // The dot groups the thousands of a decimal number: 12288 + 256 + 768 + 512 = 13824.
  EXPECT_TRUE(log_.has("found valid release. : 13.824"));  // 0x3000 + 0x100 + 0x300 + 0x200
  EXPECT_TRUE(log_.has("mBrainz result contains several releases... processing. "));
}

TEST_F(lookupTest, ReleaseScores) {
  const std::string tracks = trackList({track(1, "One", "A")});
  // Without ISRCs this body scores 0x1000 for the disc id and 0x2000 for the medium with its track
  // list, which is exactly the 0x3000 a valid release needs. In the first row R2 adds 0x300 and
  // 0x200 and wins with 0x3500 against 0x3000.
  const std::string holds = mediumList(medium(kDisc, tracks));
  // The third row reaches only 0x1000, as its medium has no tracks. The fourth is valid although
  // its disc id stands in an XML comment: the text is searched, not parsed, and the track list
  // directly in the release counts like a medium's.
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
    // With no valid release the store is still allocated, just empty. Only a failed request leaves
    // data null, so a caller can tell the two apart.
    ASSERT_NE(f.data, nullptr);
    strBlock id = fdaGetString(&f, 0, diReleaseId);
    // Reading an entry that was never stored gives an empty text, so a null releaseId in the table
    // is compared as "".
    EXPECT_EQ(strViewToUtf8(strView(id)), r.releaseId ? r.releaseId : "");
    memFreeDA(&id);
    memFreeFDA(&f);
  }
  // Without a release list the first release is taken unscored.
  FDA f = lookup("<metadata><release id=\"R9\"><title>Only</title></release></metadata>");
  // This release has neither the disc id nor a track list and would score nothing, yet its id and
  // title are stored.
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/13=R9", "0/2=Only"}));
  memFreeFDA(&f);
}

TEST_F(lookupTest, FailedRequestsAndOddBodies) {
  g_status = 503;
  FDA f = lookup(answer({}));
  // Unallocated, not merely empty, so there is nothing to free before f is used again.
  EXPECT_EQ(f.data, nullptr);
  g_status = 200;
  // Not UTF-8: decoded as UTF-8 all the same (U+FFFD for the stray byte).
  const std::string tracks = trackList({track(1, "Caf\xE9", "")});
  f = lookup(answer({release("R1", "X", mediumList(medium(kDisc, tracks)))}));
  strBlock t = fdaGetString(&f, 1, diTrackTitle);
  // 0xE9 opens a three-byte sequence but "<" follows it, so this one byte becomes U+FFFD, which is
  // EF BF BD in UTF-8, and the text after it is kept.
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
  // The server does send this picture, with status 200; it is dropped because 150 is less than
  // 170. The log line tells the byte count and the size found.
  EXPECT_EQ(p.count, 0u);
  EXPECT_TRUE(log_.has("coverArt image NOT found at URL! 0/" + std::to_string(small.size()) + "/150x150"));
  p = drveCoverArtArchive(strFromView(u"R170", true));
  // 170 by 170 passes: the limit itself is allowed.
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
  // The server knows no path with this ASIN, so every size asked for gets a 404 and the result is
  // an empty array.
  p = drveAsinCover(strFromView(u"NONE", true));
  EXPECT_EQ(p.count, 0u);
  // Without an id, an ASIN or a shop address: no request.
  set(cdService::shopImages, "");
  const size_t before = server_->requests().size();
  p = drveAsinCover(strFromView(u"B1", true));
  EXPECT_EQ(p.count, 0u);
  // The archive's address is still set here, so it is the empty id alone that stops this request.
  p = drveCoverArtArchive(strFromView(u"", true));
  EXPECT_EQ(p.count, 0u);
  EXPECT_EQ(server_->requests().size(), before);
}

// ---- CDDB ------------------------------------------------------------------------------------------

// The example disc: three tracks from 00:02:00, 03:05:10 and 06:29:40, the
// lead-out at 10:00:00.
fakeDisc exampleDisc() { return makeDisc({150, 13885, 29215}, 45000); }

// A position-form record of starts and a lead-out in frames.
cdTocRecord positionForm(const std::vector<uint32_t>& starts, uint32_t leadOut) {
  // Entry k is the start of track k + 1, and the entry behind the last track is the lead-out,
  // hence the "<=" in the loop. A second has 75 frames and a minute 4500: 13885 gives 3 minutes,
  // 185 % 60 = 5 seconds and 10 frames.
  cdTocRecord r{};
  r.trackCount = uint8_t(starts.size());
  for (size_t k = 0; k <= starts.size(); ++k) {
    const uint32_t f = k < starts.size() ? starts[k] : leadOut;
    r.entries[k].minute = uint8_t(f / 4500);
    r.entries[k].second = uint8_t(f / 75 % 60);
    r.entries[k].frame = uint8_t(f % 75);
    r.entries[k].offset = f;
  }
  return r;
}

TEST(cddbIds, TheExampleDiscsIdAndQuery) {
  cdTocRecord r = positionForm({150, 13885, 29215}, 45000);
  // The starts lie at 2, 185 and 389 whole seconds, whose digits add up to 2 + 14 + 20 = 36, or
  // 0x24. The playing time is 600 - 2 = 598 seconds, or 0x0256, and the last byte is the track
  // count, 3.
  EXPECT_EQ(cddbDiscId(&r), 0x24025603u);
  EXPECT_EQ(r.audioSeconds, 600u);
  EXPECT_EQ(r.totalSeconds, 598u);
  // The starts are sent in frames but the lead-out in whole seconds, and it is the 600 of the
  // lead-out, not the playing time of 598.
  EXPECT_EQ(cddbQueryText(r), "cddb+query+24025603+3+150+13885+29215+600");
  // 99 tracks stay within the query's 1,023 characters.
  std::vector<uint32_t> many;
  for (uint32_t i = 0; i < 99; ++i) many.push_back(150 + i * 4000);
  cdTocRecord big = positionForm(many, 150 + 99 * 4000);
  // The starts have three to six digits here, which makes a query of 691 characters, so the cap
  // cuts nothing off.
  EXPECT_LT(cddbQueryText(big).size(), 1024u);
  EXPECT_EQ(cddbQueryText(big).substr(0, 11), "cddb+query+");
}

TEST(cddbAnswers, DecodingAsUtf8ThenWindows1252) {
  EXPECT_EQ(cddbDecode("Bj\xC3\xB6rk"), "Bj\xC3\xB6rk");
  // 0xF6 is followed by "r" and cannot start a valid sequence, so it is read as the Windows-1252
  // letter; 0x80 is the euro sign in that code page and takes three bytes in UTF-8.
  EXPECT_EQ(cddbDecode("Bj\xF6rk \x80"), "Bj\xC3\xB6rk \xE2\x82\xAC");
  EXPECT_EQ(cddbDecode("\xE2\x82"), "\xC3\xA2\xE2\x80\x9A");  // a cut sequence: two 8-bit characters
  // The length is given because a string made from the bare literal would end at the zero byte. A
  // zero in an answer is kept as a character.
  EXPECT_EQ(cddbDecode(std::string("a\0b", 3)), std::string("a\0b", 3));
}

cddbResult readAnswer(const std::string& body, uint8_t tracks, statusCode* st) {
  // Stands in for the state after a chosen match: the parser checks track numbers against the
  // track count of the table, and the genre and title are already filled from the match.
  cddbResult r{};
  r.toc.trackCount = tracks;
  r.genre = "rock";
  r.title = "from the match";
  *st = cddbParseRead(body, &r);
  return r;
}

TEST(cddbAnswers, ReadEntries) {
  const std::string head = "210 rock 24025603 CD database entry follows (until terminating `.')\r\n# xmcd\r\n";
  statusCode st = stFail;
  // A field repeated on the next line is continued, not replaced, and joined with nothing between:
  // "Al" and "bum" make "Album", and the blank before "and two" is the server's own.
  cddbResult r = readAnswer(head + "DISCID=24025603\r\nDTITLE=Artist / Al\r\nDTITLE=bum\r\nDYEAR=1999\r\n"
                                   "DGENRE=\r\nTTITLE0=One\r\nTTITLE3=Part one\r\nTTITLE3= and two\r\n"
                                   "EXTD=Notes \xC3\xA9t\xC3\xA9\r\nEXTT1=second\r\n.\r\n",
                            10, &st);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(r.title, "Artist / Album");
  EXPECT_EQ(r.year, "1999");
  EXPECT_EQ(r.genre, "rock") << "an empty DGENRE keeps the category";
  EXPECT_EQ(r.trackTitles[0], "One");
  EXPECT_EQ(r.trackTitles[3], "Part one and two");
  EXPECT_EQ(r.extended, "Notes \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(r.trackExtended[1], "second");
  r = readAnswer(head + "DGENRE=Progressive Rock\r\n.\r\n", 10, &st);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(r.genre, "Progressive Rock");
  EXPECT_EQ(r.title, "") << "the match's title is cleared";

  // With ten tracks the valid indexes are 0 to 9, so TTITLE12 refuses the whole entry instead of
  // being skipped. An answer without its "." line counts as cut short.
  const struct {
    const char* what;
    std::string body;
  } refused[] = {
      {"a track index beyond the disc", head + "TTITLE12=Extra\r\n.\r\n"},
      {"no closing line", head + "TTITLE1=x\r\n"},
      {"another code", "401 rock 24025603 not found\r\n.\r\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    readAnswer(c.body, 10, &st);
    EXPECT_EQ(st, stFail);
  }
  // A 300 KB EXTD of two-byte characters and a long title are kept within
  // their caps, cut behind a whole character.
  std::string huge;
  for (int i = 0; i < 150000; ++i) huge += "\xC3\xA9";
  r = readAnswer(head + "EXTD=" + huge + "\r\nEXTD=" + huge + "\r\nDTITLE=" + huge + "\r\nTTITLE2=" + huge +
                     "\r\nEXTT2=" + huge + "\r\n.\r\n",
                 10, &st);
  EXPECT_EQ(st, stOk);
  // Each cap is an odd number of bytes and each character here takes two, so each text ends one
  // byte below its cap: 31998 of 31999, 62 of 63, 254 of 255 and 2046 of 2047.
  EXPECT_EQ(r.extended.size(), 31998u);
  EXPECT_EQ(r.title.size(), 62u);
  EXPECT_EQ(r.trackTitles[2].size(), 254u);
  EXPECT_EQ(r.trackExtended[2].size(), 2046u);
  // Half a character left at the end would be decoded as Windows-1252 and come out longer, so
  // equal texts prove that the cut fell between characters.
  EXPECT_EQ(cddbDecode(r.extended), r.extended) << "still valid UTF-8";
}

TEST(cddbAnswers, MatchesAndSites) {
  cddbMatchList list{};
  std::string many = "211 close matches found\r\n";
  // The "% 10" keeps each id at eight digits. A two-digit number would make nine, and the list
  // would be refused instead of being cut at ten matches.
  for (int i = 0; i < 12; ++i) many += "rock 0000000" + std::to_string(i % 10) + " Title " + std::to_string(i) + "\r\n";
  EXPECT_EQ(cddbParseMatches(many + ".\r\n", &list), stOk);
  EXPECT_EQ(list.count, 10);
  EXPECT_EQ(list.matches[9].title, "Title 9");
  // Each line breaks one rule: a sign in the category, letters that are not hexadecimal, seven
  // digits instead of eight, and an empty category.
  for (const char* bad : {"rock&x 24025603 T", "rock zz T", "rock 2402560 T", " 24025603 T"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(cddbParseMatches(std::string("210 found\r\n") + bad + "\r\n.\r\n", &list), stFail);
  }

  DA sites{};
  const std::string answer =
      "210 OK, site information follows (until terminating `.')\r\n"
      "gnudb.gnudb.org http 80 /~cddb/cddb.cgi N000.00 W000.00 Random gnudb server\r\n"
      "gnudb.gnudb.org cddbp 8880 - N000.00 W000.00 The CDDBP one\r\n.\r\n";
  ASSERT_EQ(cddbParseSites(answer, &sites), stOk);
  ASSERT_EQ(memCountDA(&sites), 2u);
  EXPECT_EQ(sites.elementSize, 197u);
  const auto* s = static_cast<const cddbSite*>(memAtDA(&sites, 0));
  // A site line holds host, protocol, port, path and two coordinates, and whatever follows is the
  // description, blanks included. The coordinates have no field in the record.
  EXPECT_STREQ(s[0].site, "gnudb.gnudb.org");
  EXPECT_STREQ(s[0].address, "/~cddb/cddb.cgi");
  EXPECT_EQ(s[0].port, 80);
  EXPECT_EQ(s[0].cddbp, 0);
  EXPECT_STREQ(s[0].description, "Random gnudb server");
  EXPECT_EQ(s[1].cddbp, 1) << "the list keeps the CDDBP site";
  EXPECT_EQ(s[1].port, 8880);
  EXPECT_STREQ(s[1].address, "-");
  EXPECT_EQ(cddbParseSites("500 no\r\n", &sites), stFail);
  EXPECT_EQ(memCountDA(&sites), 2u) << "a refused answer leaves the list";
  // A site name longer than its field is cut.
  ASSERT_EQ(cddbParseSites("210 ok\r\n" + std::string(100, 'h') + " http 80 /c 0 0 d\r\n.\r\n", &sites), stOk);
  // The field has 64 bytes and one of them is the end mark, so 63 of the 100 letters remain.
  EXPECT_EQ(std::string(static_cast<const cddbSite*>(memAtDA(&sites, 0))->site), std::string(63, 'h'));
  memFreeDA(&sites);
}

// The lookup against the loopback server and the recorded drive.
struct cddbServer {
  // A command without an entry here gets a 404, which is how the tests play a request that fails.
  std::map<std::string, std::string> answers;  // "query" / "read" / "sites"
  std::vector<std::string> commands;
};
// Points at the running test's server member, since cddbRoute is a free function. It has to stay
// set for as long as the HTTP server can still call the route.
cddbServer* g_cddb = nullptr;

std::string queryValue(const std::string& target, const std::string& key) {
  const size_t at = target.find(key + "=");
  if (at == std::string::npos) return {};
  const size_t end = target.find('&', at);
  // The value is returned as it stands in the URL, with its "+" signs. In "/x?cmd=sites&hello=a"
  // the key is found at 3 and the "&" at 12, so 12 - 3 - 3 - 1 = 5 characters are taken. The last
  // parameter runs to the end of the text.
  return target.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

httpReply cddbRoute(const std::string& target, const std::string&) {
  const std::string cmd = queryValue(target, "cmd");
  // The whole request target is kept, and before an answer is looked for, so requests that end in
  // a 404 are counted too.
  g_cddb->commands.push_back(target);
  for (const char* k : {"query", "read", "sites"})
    if (cmd.find(k) != std::string::npos && g_cddb->answers.count(k)) return {200, g_cddb->answers[k]};
  return {404, ""};
}

// The hooks below are plain function pointers, and a lambda that captures can't be one, so what
// they record and the choice they return are globals that SetUp resets.
std::vector<int64_t> g_boxes;
std::vector<size_t> g_matchCounts;
int32_t g_choice = 0;

// Plays a complete lookup: a fake drive supplies the table of contents, the loopback server the
// CDDB answers, and the two sets of hooks stand for the error box and the match dialog.
class cddbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    g_cddb = &server;
    http_ = std::make_unique<testenv::loopbackHttp>(cddbRoute);
    strBlock a = strFromUtf8(http_->url("/~cddb/cddb.cgi"));
    ASSERT_EQ(cdSetServiceAddress(cdService::cddb, a), stOk);
    memFreeDA(&a);
    g_boxes.clear();
    g_matchCounts.clear();
    g_choice = 0;
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void*, int64_t v) -> uint16_t {
      // Only the event of the error box is recorded, with the number of its message; other events
      // are ignored.
      if (ev == appEventCouldNotSave) g_boxes.push_back(v);
      return 0;
    };
    setShellUpcalls(&s);
    cddbUiHooks u{};
    u.chooseMatch = [](const cddbMatchList& l) {
      g_matchCounts.push_back(size_t(l.count));
      return g_choice;
    };
    setCddbUiHooks(&u);
    disc_ = exampleDisc();
    drives_.use(disc_);
  }
  void TearDown() override {
    setCddbUiHooks(nullptr);
    setShellUpcalls(nullptr);
    // The server stops before g_cddb is cleared, because its route writes through that pointer.
    http_.reset();
    g_cddb = nullptr;
    optReleaseRecord();
  }
  int32_t lookup(cddbResult* r, bool network = true, bool unattended = false) {
    return cddbLookup(strFromView(u"/dev/sr0", true), r, network, unattended);
  }
  size_t reads() const {
    size_t n = 0;
    // Adds 1 for each read command since the list was last cleared, whether the server answered it
    // or not.
    for (const auto& c : server.commands) n += c.find("cmd=cddb+read+") != std::string::npos;
    return n;
  }
  cddbServer server;
  fakeCdDrives drives_;
  fakeDisc disc_;
  std::unique_ptr<testenv::loopbackHttp> http_;
  logCapture log_{2};
};

// Title and genre differ from the "Singer / Songs" and "rock" of the query answer, so a test can
// see that the entry's texts have replaced those of the match.
const std::string kRead =
    "210 rock 24025603 CD database entry follows\r\nDTITLE=Sing\xC3\xA9r / Songs\r\nDYEAR=2001\r\nDGENRE=Pop\r\n"
    "TTITLE0=First\r\nTTITLE1=Second\r\nTTITLE2=Third\r\nEXTD=About\r\n.\r\n";

TEST_F(cddbTest, OneMatchIsReadAndTheHelloIsMasked) {
  std::strcpy(optRecord()->prfFreedbUserMail, "me@example.org");
  server.answers = {{"query", "200 rock 24025603 Singer / Songs\r\n"}, {"read", kRead}};
  auto r = std::make_unique<cddbResult>();
  ASSERT_EQ(lookup(r.get()), cddbFound);
  EXPECT_EQ(r->discId, "24025603");
  EXPECT_EQ(r->entryDiscId, "24025603");
  EXPECT_EQ(r->queryText, "cddb+query+24025603+3+150+13885+29215+600");
  EXPECT_EQ(r->title, "Sing\xC3\xA9r / Songs");
  EXPECT_EQ(r->genre, "Pop");
  EXPECT_EQ(r->year, "2001");
  EXPECT_EQ(r->trackTitles[2], "Third");
  EXPECT_EQ(r->toc.audioSeconds, 600u);
  ASSERT_EQ(server.commands.size(), 2u);
  EXPECT_EQ(queryValue(server.commands[0], "cmd"), "cddb+query+24025603+3+150+13885+29215+600");
  // The address is split at the "@" into user and host, two separate words of the hello part.
  EXPECT_EQ(queryValue(server.commands[0], "hello"), "me+example.org+Orvisto+7.8.7");
  EXPECT_EQ(queryValue(server.commands[0], "proto"), "6");
  EXPECT_EQ(queryValue(server.commands[1], "cmd"), "cddb+read+rock+24025603");
  EXPECT_FALSE(log_.has("example.org")) << "the e-mail is masked in the log";
  EXPECT_TRUE(log_.has("hello=(masked)+Orvisto+7.8.7"));
  EXPECT_TRUE(g_boxes.empty());

  // A setting without "@" sends the built-in pair, as an empty one does.
  for (const char* mail : {"nobody", ""}) {
    std::strcpy(optRecord()->prfFreedbUserMail, mail);
    server.commands.clear();
    ASSERT_EQ(lookup(r.get()), cddbFound);
    EXPECT_EQ(queryValue(server.commands[0], "hello"), "anonymous+localhost+Orvisto+7.8.7");
  }
}

TEST_F(cddbTest, SeveralMatchesGoToTheDialog) {
  std::string many = "211 close matches found\r\n";
  for (int i = 0; i < 12; ++i) many += "misc 0a0b0c0" + std::to_string(i % 10) + " Title " + std::to_string(i) + "\r\n";
  server.answers = {{"query", many + ".\r\n"}, {"read", kRead}};
  // The highest index the dialog can return, as ten of the twelve matches are kept. It selects the
  // id ending in 9.
  g_choice = 9;
  auto r = std::make_unique<cddbResult>();
  ASSERT_EQ(lookup(r.get()), cddbFound);
  EXPECT_EQ(g_matchCounts, std::vector<size_t>{10});
  EXPECT_EQ(queryValue(server.commands.back(), "cmd"), "cddb+read+misc+0a0b0c09");
  EXPECT_EQ(r->entryDiscId, "0a0b0c09");
  // Cancel: result 1, no read, no message.
  g_choice = -1;
  ASSERT_EQ(lookup(r.get()), cddbFailed);
  // The command list was not cleared, so this 1 is the read of the first lookup and Cancel has
  // added none.
  EXPECT_EQ(reads(), 1u);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(r->discId, "24025603") << "the caller can still name the disc";
  // Unattended: no dialog, no box, a log line.
  g_choice = 0;
  ASSERT_EQ(lookup(r.get(), true, true), cddbFailed);
  // One call from the choice and one from Cancel. The unattended lookup adds none, though g_choice
  // would now pick the first match.
  EXPECT_EQ(g_matchCounts.size(), 2u);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(log_.has("none chosen in an unattended scan"));
}

TEST_F(cddbTest, FailuresAndRefusedServerTexts) {
  auto r = std::make_unique<cddbResult>();
  // The row with a match list is refused as a whole, although its first match is good, and before
  // any read is sent. In the last two rows the read does go out, hence one read, and the failure
  // comes after it. No match is an ordinary result and shows no box.
  const struct {
    const char* what;
    std::map<std::string, std::string> answers;
    int32_t result;
    size_t boxes;
    size_t reads;
  } rows[] = {
      {"no match", {{"query", "202 No match found\r\n"}}, cddbNoMatch, 0, 0},
      {"an error code", {{"query", "403 Database entry is corrupt\r\n"}}, cddbFailed, 1, 0},
      {"the query cannot be fetched", {}, cddbFailed, 1, 0},
      {"a category that is not a word", {{"query", "200 rock&x 24025603 T\r\n"}, {"read", kRead}}, cddbFailed, 1, 0},
      {"a disc id that is not hexadecimal", {{"query", "200 rock zz T\r\n"}, {"read", kRead}}, cddbFailed, 1, 0},
      {"a match list naming a bad id", {{"query", "210 found\r\nrock 24025603 A\r\nrock 1/../x B\r\n.\r\n"}}, cddbFailed, 1, 0},
      {"a read entry beyond the disc",
       {{"query", "200 rock 24025603 T\r\n"}, {"read", "210 rock 24025603\r\nTTITLE12=x\r\n.\r\n"}}, cddbFailed, 1, 1},
      {"the read cannot be fetched", {{"query", "200 rock 24025603 T\r\n"}}, cddbFailed, 1, 1},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.what);
    server.answers = c.answers;
    server.commands.clear();
    g_boxes.clear();
    EXPECT_EQ(lookup(r.get()), c.result);
    EXPECT_EQ(g_boxes.size(), c.boxes);
    if (!g_boxes.empty()) {
      EXPECT_EQ(g_boxes[0], 22024);
    }
    EXPECT_EQ(reads(), c.reads);
    // The disc id and query text are made from the table before the first request, so they are
    // there however the lookup ends.
    EXPECT_EQ(r->queryText, "cddb+query+24025603+3+150+13885+29215+600");
  }
  // Unattended, a failure only logs.
  server.answers = {{"query", "403 no\r\n"}};
  g_boxes.clear();
  EXPECT_EQ(lookup(r.get(), true, true), cddbFailed);
  EXPECT_TRUE(g_boxes.empty());
  // The network switch off: no request, the id and the query text.
  server.commands.clear();
  EXPECT_EQ(lookup(r.get(), false), cddbOffline);
  EXPECT_TRUE(server.commands.empty());
  EXPECT_EQ(r->discId, "24025603");
  EXPECT_EQ(r->toc.trackCount, 3);
  // No disc: the table's status, nothing else, no request.
  g_disc = nullptr;
  // The status of the failed table read is passed on; being negative, it can't be mistaken for one
  // of the result codes 0 to 3.
  EXPECT_EQ(lookup(r.get()), stFail);
  // The result still held the id of the lookup before, so this also shows that a lookup clears
  // what it is given.
  EXPECT_TRUE(r->discId.empty());
  EXPECT_TRUE(server.commands.empty());
}

TEST_F(cddbTest, SitesAndTheChosenSite) {
  server.answers = {{"sites",
                     "210 OK\r\nsite.example http 80 /~cddb/cddb.cgi N0 W0 HTTP one\r\n"
                     "site.example cddbp 8880 - N0 W0 CDDBP one\r\n.\r\n"},
                    {"query", "202 none\r\n"}};
  DA* list = &optRecord()->prfFreedbSites;
  ASSERT_EQ(cddbGetSites(list), 0);
  ASSERT_EQ(memCountDA(list), 2u);
  EXPECT_EQ(queryValue(server.commands.back(), "cmd"), "sites");
  // A chosen site is asked instead of the server setting: our loopback
  // server named as the site, its port in the port field.
  auto* s = static_cast<cddbSite*>(memAtDA(list, 0));
  // The path of the fetched record stays; only host and port are changed to reach the loopback
  // server.
  std::strcpy(s->site, "127.0.0.1");
  s->port = http_->port();
  optRecord()->prfFreedbPrefSiteID = 0;
  // The server setting now leads away from the loopback server, so the request counted below can
  // only have come through the chosen site.
  strBlock none = strFromUtf8(std::string("http://127.0.0.1:1/nothing"));
  cdSetServiceAddress(cdService::cddb, none);
  memFreeDA(&none);
  auto r = std::make_unique<cddbResult>();
  server.commands.clear();
  EXPECT_EQ(lookup(r.get()), cddbNoMatch);
  // Just the query: without a match there is nothing to read.
  EXPECT_EQ(server.commands.size(), 1u);
  // An index outside the list: logged, the server setting is used.
  optRecord()->prfFreedbPrefSiteID = 5;
  std::string logged;
  // The list has two sites, so index 5 selects none and the URL starts with the stored address.
  // rfind from position 0 finds the text only at the very start.
  EXPECT_EQ(cddbBuildUrl("sites", &logged).rfind("http://127.0.0.1:1/nothing?cmd=sites&hello=", 0), 0u);
  optRecord()->prfFreedbPrefSiteID = -1;
}

}  // namespace

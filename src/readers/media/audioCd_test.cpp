// Audio CDs over a recorded drive: tables of contents, catalog numbers,
// ISRCs and CD-TEXT answered by a fake drive table, the disc ids against
// libdiscid on the same tables, and, with a real drive named in
// ORVISTO_TEST_CD, the real disc against libdiscid's own reading.
#include "readers/media/audioCd.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "logCapture.h"
#include "platform/sysError.h"
#include "platform/volumes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/discInfoLines_test.h"
#include "readers/media/fakeCdDrive_test.h"
#include "testEnv.h"

namespace {

// Installs the fake drive table for the disc; a drive list of two optical
// drives (sr0, sr1) holding audio discs; the logging level 2.
class audioCdTest : public ::testing::Test {
 protected:
  fakeCdDrives drives_;
  void use(fakeDisc& d) { g_disc = &d; }
  // A drive path that the reader frees.
  static strBlock drive(const char* node = "/dev/sr0") {
    strBlock s = strFromFileName(node);
    strSetTempMark(&s);
    return s;
  }
  static cdTocRecord read(fakeDisc& d, statusCode* st = nullptr) {
    g_disc = &d;
    cdTocRecord r;
    std::memset(&r, 0x5A, sizeof r);
    const statusCode s = ioctlToc(drive(), &r);
    if (st) *st = s;
    return r;
  }
  static bool zero(const cdTocRecord& r) {
    cdTocRecord z{};
    return std::memcmp(&r, &z, sizeof r) == 0;
  }
  logCapture log_{2};
};

std::string text(strBlock s) { return strViewToUtf8(strTake(s)); }

// ---- the table of contents ------------------------------------------------------------------------

TEST_F(audioCdTest, TenTrackAudioDisc) {
  fakeDisc d = makeDisc(tenTracks(), kTenLeadOut);
  statusCode st = -2;
  const cdTocRecord r = read(d, &st);
  ASSERT_EQ(st, stOk);
  EXPECT_EQ(d.opens, d.closes);
  EXPECT_EQ(r.firstTrack, 1);
  EXPECT_EQ(r.lastTrack, 10);
  EXPECT_EQ(r.lastAudioTrack, 10);
  EXPECT_EQ(r.trackCount, 10);
  EXPECT_EQ(r.audioTracks, 10);
  EXPECT_EQ(r.dataTracks, 0);
  EXPECT_EQ(r.hasAudio, 1);
  EXPECT_EQ(r.hasData, 0);
  EXPECT_EQ(r.tocLength, 0);
  // Entry 0: the first track's start.
  EXPECT_EQ(r.entries[0].minute, 0);
  EXPECT_EQ(r.entries[0].second, 2);
  EXPECT_EQ(r.entries[0].frame, 0);
  EXPECT_EQ(r.entries[0].offset, 150u);
  EXPECT_EQ(r.entries[0].duration, 2u);
  EXPECT_EQ(r.entries[0].isAudio, 0);
  // Entry i: the start of track i as offset, its end as position.
  uint32_t sum = 0;
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const uint32_t start = tenTracks()[i - 1], end = i < 10 ? tenTracks()[i] : kTenLeadOut;
    EXPECT_EQ(r.entries[i].offset, start);
    EXPECT_EQ(cdFrames(r.entries[i].minute, r.entries[i].second, r.entries[i].frame), end);
    EXPECT_EQ(r.entries[i].duration, end / 75 - start / 75);
    EXPECT_EQ(r.entries[i].isAudio, 1);
    sum += r.entries[i].duration;
  }
  EXPECT_EQ(r.entries[100].offset, kTenLeadOut);
  EXPECT_EQ(cdFrames(r.entries[100].minute, r.entries[100].second, r.entries[100].frame), kTenLeadOut);
  EXPECT_EQ(r.entries[100].duration, 0u);
  EXPECT_EQ(r.audioSeconds, 2 + sum);
  EXPECT_EQ(r.audioSeconds, kTenLeadOut / 75);
  EXPECT_EQ(r.totalSeconds, sum);
  EXPECT_TRUE(r.entries[11].offset == 0 && r.entries[99].offset == 0);
  // Each entry is logged, the lead-out as track 170.
  EXPECT_TRUE(log_.has("toc: trkNo 170, 30' 2\", nFrame 70, nOffset 135220, nDuration 0 (Adr: 1 Control: 0)"));
  EXPECT_TRUE(log_.has("toc: trkNo 0, 0' 2\", nFrame 0, nOffset 150, nDuration 2 (Adr: 1 Control: 0)"));
  EXPECT_TRUE(log_.has("toc: idx 1 trkNo 1, 3' 2\", nFrame 7, nOffset 150, nDuration 180 (Adr: 1 Control: 0)"));
}

// Whole seconds of each end, not rounded frames: 00:02:74 to 03:10:00 is
// 188 seconds.
TEST_F(audioCdTest, DurationsAreDifferencesOfWholeSeconds) {
  fakeDisc d = makeDisc({2 * 75 + 74, 190 * 75}, 300 * 75);
  const cdTocRecord r = read(d);
  EXPECT_EQ(r.entries[0].duration, 2u);
  EXPECT_EQ(r.entries[1].duration, 188u);
  EXPECT_EQ(r.entries[2].duration, 110u);
}

// An extended CD: ten audio tracks, then a data session with track 11.
TEST_F(audioCdTest, ExtendedCdAdaptsTheLeadOut) {
  std::vector<uint32_t> starts = tenTracks();
  const uint32_t dataStart = kTenLeadOut + 11400;
  starts.push_back(dataStart);
  const uint32_t leadOut = dataStart + 60 * 75;
  fakeDisc d = makeDisc(starts, leadOut, {11}, 1, dataStart - 150);
  statusCode st = -2;
  const cdTocRecord r = read(d, &st);
  ASSERT_EQ(st, stOk);
  EXPECT_EQ(r.lastTrack, 11);
  EXPECT_EQ(r.lastAudioTrack, 10);
  EXPECT_EQ(r.trackCount, 11);
  EXPECT_EQ(r.audioTracks, 10);
  EXPECT_EQ(r.dataTracks, 1);
  EXPECT_EQ(r.hasData, 1);
  EXPECT_EQ(r.entries[100].offset, dataStart - 11400);
  EXPECT_EQ(cdFrames(r.entries[10].minute, r.entries[10].second, r.entries[10].frame), dataStart - 11400);
  EXPECT_EQ(r.entries[11].offset, dataStart);
  EXPECT_EQ(r.entries[11].isAudio, 0);
  EXPECT_EQ(r.entries[11].duration, 0u);
  EXPECT_EQ(cdFrames(r.entries[11].minute, r.entries[11].second, r.entries[11].frame), leadOut);
  // Track 11's seconds (from the adapted lead-out on) count in the total.
  EXPECT_EQ(r.totalSeconds, leadOut / 75 - 2);
  EXPECT_EQ(r.audioSeconds, (dataStart - 11400) / 75);
  EXPECT_TRUE(log_.has("toc: multiple sessions found, adapting leadOut..."));
}

TEST_F(audioCdTest, DataFirstTrackAndFirstTrackTwo) {
  fakeDisc mixed = makeDisc({150, 20000, 40000}, 60000, {1});
  cdTocRecord r = read(mixed);
  EXPECT_EQ(r.entries[1].isAudio, 0);
  EXPECT_EQ(r.entries[1].duration, 0u);
  EXPECT_EQ(r.hasData, 1);
  EXPECT_EQ(r.hasAudio, 1);
  EXPECT_EQ(r.dataTracks, 1);
  EXPECT_EQ(r.audioTracks, 2);
  EXPECT_EQ(r.totalSeconds, 60000 / 75 - 2);

  // Entries by the drive's own track numbers: entry 1 stays empty.
  fakeDisc two = makeDisc({150, 20000, 40000}, 60000, {}, 2);
  r = read(two);
  EXPECT_EQ(r.firstTrack, 2);
  EXPECT_EQ(r.lastTrack, 4);
  EXPECT_EQ(r.trackCount, 3);
  EXPECT_EQ(r.entries[0].offset, 150u);
  EXPECT_EQ(r.entries[1].offset, 0u);
  EXPECT_EQ(r.entries[1].isAudio, 0);
  EXPECT_EQ(r.entries[2].offset, 150u);
  EXPECT_EQ(r.entries[2].duration, 20000 / 75 - 2);
  EXPECT_EQ(r.entries[4].offset, 40000u);
  EXPECT_EQ(r.entries[4].duration, 60000 / 75 - 40000 / 75);
  EXPECT_EQ(r.totalSeconds, 60000 / 75 - 2);
}

// Answers that would index outside the record: -1 and a zeroed record.
TEST_F(audioCdTest, UnusableAnswersAreRefused) {
  struct row {
    const char* what;
    fakeDisc disc;
    const char* line;
  };
  std::vector<uint32_t> hundred;
  for (uint32_t i = 0; i < 100; ++i) hundred.push_back(150 + i * 1000);
  std::vector<row> rows = {
      {"a last track of 100", makeDisc(hundred, 150 + 100 * 1000), "track numbers cannot be used"},
      {"first track 0", makeDisc({150, 2000}, 5000, {}, 0), "track numbers cannot be used"},
      {"a session behind every track", makeDisc({150, 20000}, 60000, {}, 1, 50000), "session data cannot be used"},
      {"a session at the first track", makeDisc({300, 20000}, 60000, {}, 1, 100), "session data cannot be used"},
  };
  rows.push_back({"first above last", makeDisc({150}, 5000), "track numbers cannot be used"});
  rows.back().disc.first = 5;
  for (row& r : rows) {
    SCOPED_TRACE(r.what);
    statusCode st = 0;
    EXPECT_TRUE(zero(read(r.disc, &st)));
    EXPECT_EQ(st, stFail);
    EXPECT_TRUE(log_.has(r.line));
    EXPECT_EQ(r.disc.opens, r.disc.closes);
  }
  // Failing requests, each with its line.
  fakeDisc d = makeDisc(tenTracks(), kTenLeadOut);
  d.failSession = true;
  statusCode st = 0;
  EXPECT_TRUE(zero(read(d, &st)));
  EXPECT_EQ(st, stFail);
  EXPECT_TRUE(log_.has("IOCTL_CDROM_GET_LAST_SESSION failed"));
  d.failSession = false;
  d.entries.erase(pf::cdLeadOutTrack);
  EXPECT_TRUE(zero(read(d, &st)));
  EXPECT_TRUE(log_.has("IOCTL_CDROM_READ_TOC failed"));
  EXPECT_EQ(d.opens, d.closes);
  // No drive at all.
  g_disc = nullptr;
  cdTocRecord r;
  EXPECT_EQ(ioctlToc(drive("/dev/sr1"), &r), stFail);
  EXPECT_TRUE(zero(r));
  EXPECT_TRUE(log_.has("ioctlToc: openDevice failed: /dev/sr1"));
}

// The CDDB form from the same read: entry k the start of track k + 1, the
// lead-out behind the last track; the drive form's own fields stay 0.
TEST_F(audioCdTest, PositionFormAndTheReadOrder) {
  std::vector<uint32_t> starts = tenTracks();
  const uint32_t dataStart = kTenLeadOut + 11400, leadOut = dataStart + 4500;
  starts.push_back(dataStart);
  fakeDisc d = makeDisc(starts, leadOut, {11}, 1, dataStart - 150);
  use(d);
  cdTocRecord r;
  ASSERT_EQ(drveMciToc(0, &r), stOk);
  EXPECT_EQ(r.trackCount, 11);
  EXPECT_EQ(r.firstTrack, 0);
  EXPECT_EQ(r.lastTrack, 0);
  EXPECT_EQ(r.lastAudioTrack, 0);
  EXPECT_EQ(r.totalSeconds, 0u);
  EXPECT_EQ(r.entries[100].offset, 0u);
  EXPECT_EQ(r.audioTracks, 10);
  EXPECT_EQ(r.dataTracks, 1);
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(r.entries[k].offset, starts[k]);
    EXPECT_EQ(cdFrames(r.entries[k].minute, r.entries[k].second, r.entries[k].frame), starts[k]);
    EXPECT_EQ(r.entries[k].isAudio, k < 10 ? 1 : 0);
  }
  EXPECT_EQ(r.entries[0].duration, 2u);
  EXPECT_EQ(r.entries[1].duration, starts[1] / 75 - 2);
  EXPECT_EQ(r.entries[11].offset, leadOut);
  EXPECT_EQ(r.entries[11].duration, leadOut / 75 - dataStart / 75);
  // The drive at position 1 is another one (no disc answers there).
  EXPECT_EQ(drveMciToc(1, &r), stFail);
  EXPECT_EQ(drveMciToc(7, &r), stFail);

  // drveReadToc: the device controls first when allowed.
  const auto readToc = [&](bool aspi, bool allow, uint32_t drive, std::vector<std::string>* lines) {
    optSetBool(prfScnUseAspi, aspi);
    logCapture c(2);
    cdTocRecord out;
    const statusCode st = drveReadToc(drive, &out, allow);
    *lines = c.all();
    optSetBool(prfScnUseAspi, 0);
    return std::make_pair(st, out);
  };
  const auto order = [](const std::vector<std::string>& lines, std::vector<std::string> wanted) {
    size_t at = 0;
    for (const std::string& l : lines)
      if (at < wanted.size() && l.find(wanted[at]) != std::string::npos) ++at;
    return at == wanted.size();
  };
  std::vector<std::string> lines;
  auto [st, out] = readToc(false, true, 0, &lines);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(out.lastAudioTrack, 10);
  EXPECT_TRUE(order(lines, {"used IOCTL for toc-generation..."}));
  EXPECT_FALSE(order(lines, {"reverting to MCI"}));
  // Without device controls: the position form, after the MCI line.
  std::tie(st, out) = readToc(false, false, 0, &lines);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(out.lastAudioTrack, 0);
  EXPECT_EQ(out.trackCount, 11);
  EXPECT_TRUE(order(lines, {"reverting to MCI interface for toc-generation...", "used MCI for toc-generation..."}));
  // The ASPI switch on: the ASPI path fails first (there is none), then the same.
  std::tie(st, out) = readToc(true, true, 0, &lines);
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(out.lastAudioTrack, 10);
  EXPECT_FALSE(order(lines, {"used ASPI"}));
  EXPECT_TRUE(order(lines, {"used IOCTL for toc-generation..."}));
  // No disc anywhere: both paths fail, -1 and a zeroed record.
  g_disc = nullptr;
  std::tie(st, out) = readToc(false, true, 0, &lines);
  EXPECT_EQ(st, stFail);
  EXPECT_TRUE(zero(out));
  EXPECT_TRUE(order(lines, {"reverting to MCI interface for toc-generation..."}));
  EXPECT_FALSE(drveAspiAvailable());
  optReleaseRecord();
}

TEST_F(audioCdTest, DrivePathsNameTheDeviceNode) {
  fakeDisc d = makeDisc(tenTracks(), kTenLeadOut);
  use(d);
  for (const char* p : {"/dev/sr0", "/dev/sr0/"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(drveTrackCount(drive(p), nullptr), 10u);
  }
  EXPECT_EQ(text(drveOpticalNode(0)), "/dev/sr0");
  EXPECT_EQ(text(drveOpticalNode(1)), "/dev/sr1");
  EXPECT_EQ(strLength(drveOpticalNode(2)), 0u);
  EXPECT_EQ(drveTrackCount(drive("/media/nothing"), nullptr), 0u);
  EXPECT_EQ(drveTrackCount(drive("/dev/sr1"), nullptr), 0u);
  EXPECT_TRUE(log_.has("openDevice failed: /dev/sr1"));
  EXPECT_EQ(d.opens, d.closes);
}

// ---- catalog number and ISRCs ---------------------------------------------------------------------

std::string storeText(FDA* f, uint32_t id, uint32_t type, int64_t n = -1) {
  if (n < 0) return text(fdaGetString(f, id, type));
  return text(fdaGetString(f, fdaNoId, type, n));
}

TEST_F(audioCdTest, CatalogNumberAndIsrcs) {
  fakeDisc d = makeDisc({150, 10000, 20000, 30000, 40000}, 50000);
  d.mcn = "0724349491427";
  d.isrcs = {{1, "GBAYE9900001"}, {2, "GBAYE9900002"}, {3, ""}};
  d.failingIsrc = 4;
  use(d);
  EXPECT_EQ(text(drveReadMcn(drive())), "0724349491427");
  FDA isrc = drveReadIsrc(drive());
  EXPECT_EQ(storeText(&isrc, 1, diIsrc), "GBAYE9900001");
  EXPECT_EQ(storeText(&isrc, 2, diIsrc), "GBAYE9900002");
  int64_t off = 0;
  EXPECT_NE(memFindFDA(&isrc, 3, diIsrc, &off), stOk);  // empty: no entry
  EXPECT_NE(memFindFDA(&isrc, 5, diIsrc, &off), stOk);  // behind the failing track
  EXPECT_NE(isrc.mutex, uHandle{});
  memFreeFDA(&isrc);
  EXPECT_EQ(log_.count("ISRC: "), 3u);
  EXPECT_TRUE(log_.has("IOCTL_CDROM_TRACK_ISRC failed : 4 : 5"));
  EXPECT_EQ(d.opens, d.closes);

  // A disc without one, a failing request, no drive.
  d.mcn.clear();
  EXPECT_EQ(text(drveReadMcn(drive())), "");
  d.failMcn = true;
  EXPECT_EQ(text(drveReadMcn(drive())), "");
  EXPECT_TRUE(log_.has("IOCTL_CDROM_MEDIA_CATALOG failed"));
  g_disc = nullptr;
  EXPECT_EQ(text(drveReadMcn(drive())), "");
  FDA none = drveReadIsrc(drive());
  EXPECT_EQ(none.data, nullptr);
  EXPECT_TRUE(log_.has("openDevice failed: /dev/sr0"));
}

// ---- CD-TEXT --------------------------------------------------------------------------------------

FDA walk(const std::vector<uint8_t>& answer) {
  FDA f{};
  memInitFDA(&f, 256, false);
  cdTextWalk(answer.data(), answer.size(), &f);
  return f;
}


TEST_F(audioCdTest, CdTextRuns) {
  const struct {
    const char* what;
    packs p;
    std::vector<std::string> want;
  } rows[] = {
      {"a disc title of two packs and a performer of one",
       packs().add(0x80, 0, 0, "The Long Alb").add(0x80, 0, 12, z("um")).add(0x81, 0, 0, z("Band")),
       {"0/2=The Long Album", "0/1=Band"}},
      {"track 4's title ends inside the pack in which track 5's begins",
       packs()
           .add(0x80, 4, 0, std::string("Fourth\0Fifth", 12))
           .add(0x80, 5, 5, z(" Song"))
           .add(0x81, 0, 0, z("X")),
       {"0/1=X", "4/3=Fourth", "5/3=Fifth Song"}},
      {"writers of track 2 in pack order",
       packs().add(0x82, 2, 0, z("Writer")).add(0x83, 2, 0, z("Composer")).add(0x84, 2, 0, z("Arranger")),
       {"2/7=Writer", "2/7=Composer", "2/7=Arranger"}},
      {"unused packs are skipped, the genre after them read",
       packs()
           .add(0x85, 0, 0, z("message"))
           .add(0x86, 0, 0, z("discid"))
           .add(0x88, 0, 0, z("\x01\x01"))
           .sizeInfo(0, 0)
           .add(0x87, 0, 0, z("Jazz")),
       {"0/5=Jazz"}},
      {"a genre code starting with a zero byte gives no text",
       packs().add(0x87, 0, 0, std::string("\0\x1C" "Rock\0\0\0\0\0\0", 12)), {}},
      {"short titles sharing a pack get the following tracks",
       packs().add(0x80, 1, 0, std::string("A\0Bee\0Sea\0De", 12)).add(0x80, 4, 2, z("lta")),
       {"1/3=A", "2/3=Bee", "3/3=Sea", "4/3=Delta"}},
      {"Windows-1252 texts", packs().add(0x81, 1, 0, z("Bj\xF6rk \x80")), {"1/1=Bj\xC3\xB6rk \xE2\x82\xAC"}},
      {"a double-byte pack holds six characters",
       packs().sizeInfo(0, 0x01).add(0x80, 0, 0, std::string("a\0b\0c\0d\0e\0f\0", 12), true)
           .add(0x80, 1, 0, std::string("g\0\0\0", 4), true),
       {"0/2=abcdef", "1/3=g"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    FDA f = walk(r.p.bytes);
    EXPECT_EQ(discInfoLines(&f), r.want);
    memFreeFDA(&f);
  }
}

// Block 1 in MS-JIS: its double-byte packs are Shift_JIS, 12 bytes a pack.
TEST_F(audioCdTest, CdTextJapaneseBlock) {
  // "日本語のタイトル" and "歌手" in Shift_JIS.
  const std::string title = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x5e\x83\x43\x83\x67\x83\x8b";
  const std::string singer = "\x89\xcc\x8e\xe8";
  packs p;
  p.add(0x80, 0, 0, z("English")).sizeInfo(0, 0x01);
  p.add(0x80, 0, 0, title.substr(0, 12), true, 1)
      .add(0x80, 0, 6, title.substr(12) + std::string(8, '\0'), true, 1)
      .add(0x81, 0, 0, singer + std::string(8, '\0'), true, 1)
      .sizeInfo(1, 0x80);
  FDA f = walk(p.bytes);
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/2=English", "0/2=日本語のタイトル", "0/1=歌手"}));
  memFreeFDA(&f);
}

// A buffer that ends inside a pack reads only the whole packs; hostile
// lengths never read past the buffer.
TEST_F(audioCdTest, CdTextCutAnswers) {
  packs p;
  p.add(0x80, 0, 0, z("Whole")).add(0x81, 0, 0, z("Cut off"));
  std::vector<uint8_t> cut(p.bytes.begin(), p.bytes.end() - 5);
  FDA f = walk(cut);
  EXPECT_EQ(discInfoLines(&f), std::vector<std::string>{"0/2=Whole"});
  memFreeFDA(&f);
  for (size_t n : {size_t(0), size_t(3), size_t(4), size_t(21)}) {
    std::vector<uint8_t> b(p.bytes.begin(), p.bytes.begin() + std::min(n, p.bytes.size()));
    FDA g = walk(b);
    EXPECT_EQ(g.used, 0u);
    memFreeFDA(&g);
  }
  // More packs than the buffer holds: only the first 133 are read.
  packs many;
  for (int i = 0; i < 140; ++i) many.add(0x80, uint8_t(i % 99 + 1), 0, z("T" + std::to_string(i)));
  FDA m = walk(many.bytes);
  EXPECT_EQ(discInfoLines(&m).size(), 133u);
  memFreeFDA(&m);
}

TEST_F(audioCdTest, CdTextFromTheDrive) {
  fakeDisc d = makeDisc(tenTracks(), kTenLeadOut);
  d.cdText = packs().add(0x80, 0, 0, z("Album")).add(0x80, 1, 0, z("One")).bytes;
  use(d);
  FDA f = drveReadCdText(drive());
  EXPECT_EQ(discInfoLines(&f), (std::vector<std::string>{"0/2=Album", "1/3=One"}));
  memFreeFDA(&f);
  EXPECT_TRUE(log_.has("seeking CD-TEXT information /dev/sr0"));
  // No CD-TEXT, no drive.
  d.cdText.clear();
  f = drveReadCdText(drive());
  EXPECT_EQ(f.used, 0u);
  memFreeFDA(&f);
  g_disc = nullptr;
  f = drveReadCdText(drive());
  EXPECT_EQ(f.data, nullptr);
  EXPECT_TRUE(log_.has("openDevice failed: /dev/sr0"));
  EXPECT_EQ(d.opens, d.closes);
}

// ---- the disc ids ----------------------------------------------------------------------------------

// libdiscid's ids of the same table: the tracks from the first to the last
// audio track with the (adapted) lead-out.
bool libdiscidIds(const cdTocRecord& r, std::string* mb, std::string* freedb) {
  int offsets[100] = {};
  offsets[0] = int(r.entries[100].offset);
  for (int i = r.firstTrack; i <= r.lastAudioTrack; ++i) offsets[i] = int(r.entries[i].offset);
  DiscId* d = discid_new();
  const bool ok = discid_put(d, r.firstTrack, r.lastAudioTrack, offsets) != 0;
  if (ok) {
    *mb = discid_get_id(d);
    *freedb = discid_get_freedb_id(d);
  }
  discid_free(d);
  return ok;
}

TEST_F(audioCdTest, DiscIdsAgainstLibdiscid) {
  std::vector<uint32_t> extra = tenTracks();
  extra.push_back(kTenLeadOut + 11400);
  std::vector<uint32_t> ninetyNine;
  for (uint32_t i = 0; i < 99; ++i) ninetyNine.push_back(150 + i * 3000 + i % 7);
  const struct {
    const char* what;
    fakeDisc disc;
  } rows[] = {
      {"single session", makeDisc(tenTracks(), kTenLeadOut)},
      {"extended CD", makeDisc(extra, kTenLeadOut + 11400 + 9000, {11}, 1, kTenLeadOut + 11400 - 150)},
      {"99 tracks", makeDisc(ninetyNine, 150 + 99 * 3000)},
      {"data track 1", makeDisc({150, 30000, 45000, 61000}, 80000, {1})},
      {"data track 3 of 10", makeDisc(tenTracks(), kTenLeadOut, {3})},
      {"first track 2", makeDisc({150, 30000, 45000}, 80000, {}, 2)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakeDisc d = row.disc;
    statusCode st = -2;
    const cdTocRecord r = read(d, &st);
    ASSERT_EQ(st, stOk);
    std::string mb, freedb;
    ASSERT_TRUE(libdiscidIds(r, &mb, &freedb));
    const std::string ours = text(drveMbDiscId(r));
    EXPECT_EQ(ours, mb);
    EXPECT_EQ(ours.size(), 28u);
    EXPECT_EQ(ours.back(), '-');
    EXPECT_EQ(text(drveFreedbId(r)), freedb);
  }
  // The extended CD: 10 tracks and the adapted lead-out in both.
  fakeDisc e = rows[1].disc;
  const cdTocRecord r = read(e);
  EXPECT_EQ(drveFreedbNumber(r) & 0xFF, 10u);
  EXPECT_EQ(drveFreedbNumber(r) >> 8 & 0xFFFF, (kTenLeadOut + 11400 - 11400) / 75 - 2);
}

TEST_F(audioCdTest, DiscIdEdgeCases) {
  // All zeros: eight zero digits, and the SHA-1 of 804 zero digits.
  cdTocRecord zero{};
  EXPECT_EQ(text(drveFreedbId(zero)), "00000000");
  EXPECT_EQ(text(drveMbDiscId(zero)), "qM31ZWhdSvSncwVPY6BUYl2Qtbs-");
  // Tracks at 2, 185 and 389 seconds: digit sums 2, 14 and 20.
  fakeDisc d = makeDisc({2 * 75, 185 * 75, 389 * 75}, 500 * 75);
  const cdTocRecord r = read(d);
  EXPECT_EQ(drveFreedbNumber(r), uint32_t((2 + 14 + 20) % 255) << 24 | (500 - 2) << 8 | 3);
  // The TOC text at level 2, not below.
  (void)text(drveMbDiscId(r));
  std::string want = "1 3 37500 150 13875 29175 ";
  for (int i = 4; i <= 99; ++i) want += "0 ";
  EXPECT_TRUE(log_.has(want));
  logCapture quiet(1);
  (void)text(drveMbDiscId(r));
  EXPECT_FALSE(quiet.has("1 3 37500 150"));
}

// ---- a real drive ----------------------------------------------------------------------------------

// With ORVISTO_TEST_CD naming a drive that holds an audio CD: our table,
// catalog number, ISRCs and ids against what libdiscid reads from it.
TEST(audioCdRealDrive, AgainstLibdiscid) {
  const char* node = std::getenv("ORVISTO_TEST_CD");
  if (!node || !*node) GTEST_SKIP() << "ORVISTO_TEST_CD names no drive";
  DiscId* disc = discid_new();
  ASSERT_TRUE(discid_read_sparse(disc, node, DISCID_FEATURE_MCN | DISCID_FEATURE_ISRC)) << discid_get_error_msg(disc);
  cdTocRecord r;
  strBlock path = strFromFileName(node);
  ASSERT_EQ(ioctlToc(path, &r), stOk);
  EXPECT_EQ(r.firstTrack, discid_get_first_track_num(disc));
  EXPECT_EQ(r.lastAudioTrack, discid_get_last_track_num(disc));
  EXPECT_EQ(text(drveMbDiscId(r)), discid_get_id(disc));
  EXPECT_EQ(text(drveFreedbId(r)), discid_get_freedb_id(disc));
  EXPECT_EQ(text(drveReadMcn(path)), discid_get_mcn(disc));
  FDA isrc = drveReadIsrc(path);
  for (int t = r.firstTrack; t <= r.lastAudioTrack; ++t) EXPECT_EQ(storeText(&isrc, t, diIsrc), discid_get_track_isrc(disc, t));
  memFreeFDA(&isrc);
  memFreeDA(&path);
  discid_free(disc);
}

}  // namespace

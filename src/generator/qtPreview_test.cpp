/*
 * Runs the generator's movie paths on two movies that ffmpeg makes once per program, and on atoms
 * put together byte by byte. The facts of the real movies are compared with ffprobe's, while the
 * built atoms cover header versions, track choice and broken sizes with values worked out by hand.
 * Frames, series, pictures and covers are judged by the size of the JPEG that comes back. Tests
 * that need missing tools are skipped. The options and preference answers are shared by the whole
 * process, so a test that changes them has to put them back before it ends.
 */
#include "generator/qtPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/upcalls.h"
#include "generator/fnkOptions.h"
#include "generator/movieFixtures_test.h"
#include "imaging/movieFrames.h"
#include "prefs/optionIds.h"
#include "testEnv.h"

using movietest::owned;

namespace {

// The two movies of the tests, made once per test program.
struct movies {
  std::string dir, mov, mp4;
};
// The function-local static runs the lambda at the first call only; later tests reuse the same
// files, so no test may change them. A movie that could not be made leaves an empty path.
const movies& fixtures() {
  static const movies m = [] {
    movies f;
    f.dir = testenv::freshDir("qt");
    // The movie gets a title, place, make and model but no description, which ItemsOfTheMovies
    // uses to show that a caption already there survives.
    f.mov = movietest::makeMovie(f.dir, "a.mov",
                                 {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-video_track_timescale", "600",
                                  "-metadata", "title=The Tower", "-metadata", "location=+48.8577+002.2950+035.0/",
                                  "-metadata", "make=Acme", "-metadata", "model=Cam 1"});
    movietest::tool("convert", {"-size", "96x64", "gradient:red-blue", f.dir + "/cover.jpg"});
    // The cover enters as a second input and is copied as an attached picture, so this file has
    // cover art and the .mov has none.
    f.mp4 = movietest::makeMovie(f.dir, "b.mp4",
                                 {"-i", f.dir + "/cover.jpg", "-map", "0", "-map", "1", "-c:v:0", "libx264", "-pix_fmt",
                                  "yuv420p", "-c:v:1", "copy", "-disposition:v:1", "attached_pic",
                                  "-video_track_timescale", "600", "-metadata", "title=Second"});
    return f;
  }();
  return m;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test itself. The tools are asked for first, so fixtures() is not run without them.
#define NEED_MOVIES()                                                      \
  if (!movietest::haveMovieTools() || fixtures().mov.empty() || fixtures().mp4.empty()) \
  GTEST_SKIP() << "ffmpeg and ffprobe are needed"

// ---- the atom walk over ffmpeg's files, against ffprobe ----

TEST(QtAtoms, FactsEqualFfprobe) {
  NEED_MOVIES();
  for (const std::string& path : {fixtures().mov, fixtures().mp4}) {
    SCOPED_TRACE(path);
    auto p = movietest::probe(path);
    // The temporary text lives until the end of the full expression, so it is still there while
    // the file is read.
    movAtomFacts f = qtReadMovieInfo(owned(path).s);
    EXPECT_EQ(f.kind, 2001u);
    EXPECT_EQ(f.valid, 1);
    EXPECT_EQ(f.width, uint32_t(std::stoul(p["width"])));
    EXPECT_EQ(f.height, uint32_t(std::stoul(p["height"])));
    EXPECT_NEAR(f.frameRate, 25.0, 0.01) << p["avg_frame_rate"];
    EXPECT_EQ(f.codec, movietest::fourCC(p["codec_tag_string"]));
    // ffprobe gives a fraction, and the cast drops it just as the walk's integer division does.
    EXPECT_EQ(f.duration, uint32_t(std::stod(p["duration"])));
    // Bytes 25 to 63 lie behind the fields the walk fills, and 39 zeros there show that nothing
    // else was written.
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(&f) + 25;
    EXPECT_EQ(std::count(tail, tail + 39, 0), 39) << "the rest of the record is zero";
  }
}

// Atoms as bytes: size, type, body.
std::string atom(const char* type, const std::string& body) {
  // The size counts its own 8 bytes of header: a body of 4 bytes is stored as size 12.
  std::string s(8, '\0');
  putBE32(reinterpret_cast<uint8_t*>(s.data()), uint32_t(8 + body.size()));
  std::memcpy(s.data() + 4, type, 4);
  return s + body;
}
std::string be32(uint32_t v) {
  std::string s(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}
// The high half goes first, as big-endian order needs.
std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }

// A movie header of either version (time scale, duration).
std::string mvhd(int version, uint32_t scale, uint64_t duration) {
  // Only the body is built; the caller adds the type. The same bytes serve as movie header and as
  // media header, because the walk reads scale and duration at the same offsets in both. The
  // version sits in the top byte of the first word.
  std::string b = be32(uint32_t(version) << 24);
  // With the 4 bytes above, version 1 puts the scale at 20 and the duration at 24, version 0 at 12
  // and 16. These have to agree with readHeaderTimes.
  b += version == 1 ? be64(0) + be64(0) + be32(scale) + be64(duration) : be32(0) + be32(0) + be32(scale) + be32(uint32_t(duration));
  return b + std::string(80, '\0');
}
std::string tkhd(int version, uint32_t width, uint32_t height) {
  // 4 + 72 bytes put the width at 76 and 4 + 84 put it at 88, the two places where walkTrack
  // looks.
  std::string b = be32(uint32_t(version) << 24) + std::string(version == 1 ? 84 : 72, '\0');
  // Sizes are 16.16 fixed point, so the whole pixels go into the upper 16 bits.
  return atom("tkhd", b + be32(width << 16) + be32(height << 16));
}
std::string videoTrack(int version, uint32_t scale, uint64_t duration, uint32_t samples, const char* handler = "vide",
                       const char* format = "avc1") {
  // Version, entry count 1, then the entry as a nested atom, whose type thereby lands at offset 12
  // as the format code.
  std::string stsd = atom("stsd", be32(0) + be32(1) + atom(format, std::string(70, '\0')));
  std::string stsz = atom("stsz", be32(0) + be32(0) + be32(samples));
  std::string minf = atom("minf", atom("stbl", stsd + stsz));
  std::string hdlr = atom("hdlr", be32(0) + be32(0) + handler + std::string(12, '\0'));
  std::string mdhd = atom("mdhd", mvhd(version, scale, duration));
  // Every track gets the size 640 × 360, even one with a sound handler, so only handler, format
  // and times tell the tracks apart.
  return atom("trak", tkhd(version, 640, 360) + atom("mdia", mdhd + hdlr + minf));
}
// Goes through a real file, so that opening, the windowed reader and closing are tested together
// with the walk.
movAtomFacts walk(const std::string& bytes) {
  std::string path = testenv::writeFile(testenv::freshDir("atoms") + "/m.mov", bytes);
  return qtReadMovieInfo(owned(path).s);
}

TEST(QtAtoms, VersionOneHeadersAndShortClips) {
  // 64-bit durations of version-1 headers; a half-second clip at 30 fps.
  std::string ftyp = atom("ftyp", "qt  " + be32(0));
  // The duration of 7,200,000,000 units does not fit in 32 bits, so reading only half of it would
  // show. The track holds 15 samples in 45000 / 90000 = 0.5 s, which is 30 a second.
  movAtomFacts f = walk(ftyp + atom("moov", atom("mvhd", mvhd(1, 1000, 7200000ull * 1000)) +
                                                videoTrack(1, 90000, 45000, 15)));
  EXPECT_EQ(f.kind, 2001u);
  EXPECT_EQ(f.duration, 7200000u);
  EXPECT_FLOAT_EQ(f.frameRate, 30.0f);
  EXPECT_EQ(f.codec, movietest::fourCC("avc1"));
  EXPECT_EQ(f.width, 640u);
  EXPECT_EQ(f.height, 360u);

  // A sound track ahead of the picture gives neither rate nor codec, nor does
  // a time-code track; a zero media duration divides by nothing.
  f = walk(atom("moov", atom("mvhd", mvhd(0, 600, 6000)) + videoTrack(0, 44100, 441000, 431, "soun", "mp4a") +
                            videoTrack(0, 600, 6000, 250, "tmcd", "tmcd") + videoTrack(0, 600, 0, 250) +
                            videoTrack(0, 600, 6000, 250)));
  EXPECT_EQ(f.duration, 10u);
  // Only the fourth track qualifies: 250 × 600 / 6000 = 25. Had the sound track counted, the rate
  // would be 431 × 44100 / 441000 = 43.1.
  EXPECT_FLOAT_EQ(f.frameRate, 25.0f);
  EXPECT_EQ(f.codec, movietest::fourCC("avc1"));
}

TEST(QtAtoms, HostileAndEmptyStructures) {
  // The broken variants below are mostly made from this one, whose first 4 bytes are the size of
  // moov and whose movie header stands ahead of the track.
  const std::string good = atom("moov", atom("mvhd", mvhd(0, 600, 6000)) + videoTrack(0, 600, 6000, 250));
  std::string oversized = good;
  putBE32(reinterpret_cast<uint8_t*>(oversized.data()), 0x7FFFFFF0);  // moov claims more than the file
  // The length 8 is given because the literal starts with zero bytes, at which a plain C string
  // would end. The empty atom stands ahead of mvhd, so the walk stops before the header.
  std::string zeroInside = atom("moov", std::string("\0\0\0\0trak", 8) + atom("mvhd", mvhd(0, 600, 6000)));
  std::string tiny = atom("moov", be32(4) + "trak" + std::string(40, '\0'));
  std::string wide = good;
  wide.replace(0, 4, be32(1));  // a 64-bit size that follows, smaller than its own header
  // The large size goes in behind the type. 9 is less than the 16 bytes such a header takes, so
  // the atom is refused.
  wide.insert(8, be64(9));
  // The largest 64-bit size would overflow if it were added to an offset; the walk has to cut it
  // at the end of the file instead.
  std::string huge64 = std::string("\0\0\0\1moov", 8) + be64(~0ull) + good.substr(8);
  // The missing 30 bytes take the whole 20-byte sample size table and the end of the one before
  // it. The movie header lies ahead of them, so the duration is still found.
  std::string cut = good.substr(0, good.size() - 30);
  std::string cmov = atom("moov", atom("cmov", atom("dcom", "zlib") + atom("cmvd", be32(100) + "xxxx")));
  // The track is sound, but a scale of 0 cannot turn the movie's duration into seconds, so the
  // whole record has to stay empty.
  std::string noScale = atom("moov", atom("mvhd", mvhd(0, 0, 6000)) + videoTrack(0, 600, 6000, 250));
  struct row {
    const char* what;
    std::string bytes;
    bool filled;
  } rows[] = {
      {"oversized moov, read up to the end of the file", oversized, true},
      {"zero-size atom ends its level", zeroInside, false},
      {"atom below 8 bytes ends its level", tiny, false},
      {"64-bit size below the header", wide, false},
      {"64-bit size beyond the file", huge64, true},
      {"truncated track", cut, true},
      {"compressed movie header", cmov, false},
      {"time scale 0", noScale, false},
      {"a lone byte", std::string(1, 'x'), false},
      {"only a header", be32(8) + "moov", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    movAtomFacts f = walk(r.bytes);
    EXPECT_EQ(f.kind, r.filled ? 2001u : 0u);
    if (!r.filled) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&f);
      // Every byte is checked, so a record that is only partly filled fails as well.
      EXPECT_EQ(std::count(b, b + sizeof f, 0), long(sizeof f));
    }
  }
  EXPECT_EQ(walk(cut).duration, 10u);
}

// ---- frames ----

TEST(QtFrames, PositionTable) {
  struct {
    int32_t percent;
    uint64_t time;
  } rows[] = {{0, 40}, {100, 9960}, {-5, 2200}, {150, 2200}, {50, 5000}, {1, 100}};
  // 10000 units are 10 s: position 0 gives 0.4 % or 40, position 100 gives 99.6 % or 9960, and -5
  // and 150 both fall back to 22 %.
  for (auto r : rows) EXPECT_EQ(qtFrameTime(10000, r.percent), r.time) << r.percent;
  EXPECT_EQ(qtFrameTime(99, 50), 0u);  // the hundredth first, as integers
  // The movie layer's own function has to follow the same rule for the edges, here in per cent
  // instead of time units.
  EXPECT_DOUBLE_EQ(gdiFramePercent(0), 0.4);
  EXPECT_DOUBLE_EQ(gdiFramePercent(100), 99.6);
  EXPECT_DOUBLE_EQ(gdiFramePercent(-5), 22);
  EXPECT_DOUBLE_EQ(gdiFramePercent(150), 22);
}

TEST(QtFrames, OneFrameScaledOnlyWhenBothSidesExceed) {
  NEED_MOVIES();
  owned mov(fixtures().mov);
  qtMovieFacts f{};
  uint64_t n = 0;
  uint8_t* jpeg = qtMovieFrame(&f, mov.s, 160, 50, &n);
  ASSERT_TRUE(jpeg);
  // Both 320 and 240 exceed 160, so the frame is scaled to 160 × 120.
  EXPECT_EQ(movietest::jpegSize(jpeg, n), std::make_pair(160, 120));
  std::free(jpeg);
  EXPECT_EQ(f.duration, 10);
  EXPECT_NEAR(f.rate, 25, 0.01);
  EXPECT_EQ(f.width, 320u);
  EXPECT_EQ(f.height, 240u);
  EXPECT_EQ(f.previewWidth, 160);
  EXPECT_EQ(f.previewHeight, 120);

  jpeg = qtMovieFrame(&f, mov.s, 280, 100, &n);  // 280 is below the width only
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(movietest::jpegSize(jpeg, n), std::make_pair(320, 240));
  std::free(jpeg);

  owned missing(fixtures().dir + "/none.mov");
  // The facts and the length still hold values of the previous frame, so the zeros below show that
  // they are cleared before the open fails.
  EXPECT_EQ(qtMovieFrame(&f, missing.s, 160, 50, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(f.width, 0u);
}

TEST(QtFrames, SeriesIdsAndLimits) {
  NEED_MOVIES();
  owned mov(fixtures().mov);
  qtMovieFacts f{};
  FDA frames = qtMoviePreview(mov.s, 100, 4, &f);
  std::vector<uint32_t> ids;
  // An entry is a header of three 32-bit values (id, length, type) followed by length bytes of
  // JPEG. The lengths are arbitrary, so later entries may be unaligned, and memcpy reads them
  // correctly.
  for (uint64_t at = 0; at + 12 <= frames.used;) {
    uint32_t id, length, type;
    std::memcpy(&id, frames.data + at, 4);
    std::memcpy(&length, frames.data + at + 4, 4);
    std::memcpy(&type, frames.data + at + 8, 4);
    ids.push_back(id);
    EXPECT_EQ(type, gdiFrameEntryType);
    EXPECT_EQ(movietest::jpegSize(frames.data + at + 12, length), std::make_pair(100, 75));
    at += 12 + length;
  }
  // 10 s in 4 steps are 2.5 s each, starting at half a step: 1.25, 3.75, 6.25 and 8.75 s. The ids
  // keep the whole seconds.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 6, 8}));
  EXPECT_EQ(f.previewWidth, 100);
  memFreeFDA(&frames);

  // The two counts just outside the accepted range of 1 to 999.
  for (uint32_t count : {0u, 1000u}) {
    frames = qtMoviePreview(mov.s, 100, count, &f);
    EXPECT_EQ(frames.used, 0u) << count;
    memFreeFDA(&frames);
  }
  // A clip shorter than the step goes in steps of one second, whose first
  // time (half a second) already lies past its end.
  std::string shortClip = movietest::makeMovie(fixtures().dir, "short.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
                                               "testsrc=size=160x120:rate=25", 0.4);
  ASSERT_FALSE(shortClip.empty());
  // 400 units divided by 500 give a step of 0, so the one-second step applies and its first time,
  // 500, is behind the end at 400.
  frames = qtMoviePreview(owned(shortClip).s, 0, 500, &f);
  EXPECT_EQ(frames.used, 0u);
  memFreeFDA(&frames);
  // With a single frame the step is 400 units and the time 200, which lies inside the clip.
  frames = qtMoviePreview(owned(shortClip).s, 0, 1, &f);
  EXPECT_GT(frames.used, 0u);
  memFreeFDA(&frames);
}

TEST(QtFrames, GeneratorSeriesRunsTheLayerOnce) {
  NEED_MOVIES();
  // No ffmpeg series is registered in this program, so the layer makes them.
  qtMovieFacts f{};
  FDA frames = gdiMoviePreviews(owned(fixtures().mp4).s, 120, 3, &f);
  EXPECT_GT(frames.used, 0u);
  EXPECT_EQ(f.width, 320u);
  EXPECT_EQ(f.previewWidth, 120);
  memFreeFDA(&frames);
}

// ---- pictures ----

TEST(QtPictures, FittedPreviews) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  std::string dir = testenv::freshDir("pic");
  struct {
    const char* name;
    const char* size;
    int16_t largest;
    std::pair<int, int> want;
  } rows[] = {{"big.png", "4000x3000", 640, {640, 480}},
              {"small.png", "300x200", 640, {300, 200}},
              {"tall.psd", "600x1200", 300, {150, 300}}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(movietest::tool("convert", {"-size", r.size, "gradient:red-blue", dir + "/" + r.name}));
    uint64_t n = 0;
    uint16_t w = 0, h = 0;
    uint8_t* jpeg = qtImagePreview(owned(dir + "/" + r.name).s, true, r.largest, &n, &w, &h);
    ASSERT_TRUE(jpeg);
    // The longer side decides: 600 × 1200 at 300 becomes 150 × 300, and the 300 × 200 picture is
    // not enlarged to 640.
    EXPECT_EQ(movietest::jpegSize(jpeg, n), r.want);
    std::string natural = std::string(r.size);
    // The natural size is that of the file, not of the scaled preview.
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), natural);
    std::free(jpeg);
  }
}

// ---- metadata ----

TEST(QtMetadata, ItemsOfTheMovies) {
  NEED_MOVIES();
  exifInfoRecord exif{};
  iptcStrings iptc{};
  iptc.texts[iptcCaption] = strFromView(u"kept");
  imgBlob cover{};
  miMovReadViaQt(&cover, &exif, owned(fixtures().mov).s, &iptc, nullptr);
  EXPECT_EQ(strView(iptc.texts[iptcObjectName]), u"The Tower");
  EXPECT_EQ(strView(iptc.texts[iptcCaption]), u"kept") << "what the movie lacks stays";
  EXPECT_EQ(strView(exif.texts[exifMaker]), u"Acme");
  EXPECT_EQ(strView(exif.texts[exifModel]), u"Cam 1");
  EXPECT_EQ(exif.latitude.ref, 'N');
  EXPECT_EQ(exif.longitude.ref, 'E');
  EXPECT_NEAR(exifGpsDegreesD(exif.latitude), 48.8577, 1e-3);
  EXPECT_NEAR(exifGpsDegreesD(exif.longitude), 2.295, 1e-3);
  EXPECT_EQ(exif.altitude.num, 35);
  EXPECT_EQ(exif.altitudeBelowSea, 0);
  EXPECT_EQ(exif.gpsVersion, 1u);
  // The .mov holds no cover, and the empty buffer passed in has to stay empty.
  EXPECT_FALSE(imgBlobHasData(cover));
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);

  miReadOptions options{};
  options.moviePreviewSize = 48;
  // The records were freed above and are used again. The 96 × 64 cover scaled to the option's 48
  // comes out as 48 × 32.
  miMovReadViaQt(&cover, &exif, owned(fixtures().mp4).s, &iptc, &options);
  EXPECT_EQ(strView(iptc.texts[iptcObjectName]), u"Second");
  ASSERT_TRUE(imgBlobHasData(cover));
  EXPECT_EQ(movietest::jpegSize(cover.data, cover.count), std::make_pair(48, 32));
  memFreeDA(&cover);
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);

  // South-west of Greenwich, without an altitude.
  std::string west = movietest::makeMovie(fixtures().dir, "w.mov",
                                          {"-c:v", "libx264", "-metadata", "location=+40.7128-074.0060/"},
                                          "testsrc=size=64x48:rate=5", 1);
  ASSERT_FALSE(west.empty());
  // A null cover is allowed and only skips the cover step.
  miMovReadViaQt(nullptr, &exif, owned(west).s, &iptc, nullptr);
  EXPECT_EQ(exif.latitude.ref, 'N');
  EXPECT_EQ(exif.longitude.ref, 'W');
  EXPECT_EQ(exif.altitude.num, 0);
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);
}

TEST(QtSwitch, DisarmedLayerOpensNothing) {
  NEED_MOVIES();
  ASSERT_TRUE(qtAvailable(true));
  EXPECT_NE(qtVersion(), 0u);
  // The switch holds for the whole process until it is reset at the end of the test. The checks in
  // between have to stay EXPECTs, because a failed ASSERT would leave at once and keep the layer
  // off for later tests.
  fnkOptSetBool(1, prfDisarmQT);
  EXPECT_FALSE(qtAvailable(true));
  EXPECT_TRUE(qtAvailable(false));
  EXPECT_EQ(qtVersion(), 0u);
  owned mov(fixtures().mov);
  // Starts at 1, so the 0 checked below must have been written by the call.
  uint64_t n = 1;
  EXPECT_EQ(qtMovieFrame(nullptr, mov.s, 100, 50, &n), nullptr);
  EXPECT_EQ(n, 0u);
  FDA frames = qtMoviePreview(mov.s, 100, 4, nullptr);
  // A capacity of 0 shows that nothing was allocated, which is why no free follows.
  EXPECT_EQ(frames.capacity, 0u);
  movAtomFacts f = qtReadMovieInfo(mov.s);
  EXPECT_EQ(f.kind, 0u);
  exifInfoRecord exif{};
  iptcStrings iptc{};
  miMovReadViaQt(nullptr, &exif, mov.s, &iptc, nullptr);
  EXPECT_FALSE(exifHasData(exif));
  EXPECT_FALSE(iptcHasContent(iptc));
  EXPECT_EQ(qtImagePreview(mov.s, true, 100, &n, nullptr, nullptr), nullptr);
  fnkOptSetBool(0, prfDisarmQT);
}

TEST(MovieFrames, ReadersGrabberAndItsSwitch) {
  NEED_MOVIES();
  owned mp4(fixtures().mp4);
  movieInfoRecord info{};
  uint64_t n = 0;
  uint8_t* jpeg = gdiMovieFrameDS(mp4.s, 1280, 0, &n, &info);
  // 1280 exceeds both sides of the movie, so the frame keeps its 320 × 240.
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(movietest::jpegSize(jpeg, n), std::make_pair(320, 240));
  std::free(jpeg);
  EXPECT_NEAR(info.duration, 10, 0.05);
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.previewWidth, 320);

  prefsUpcalls p{};
  // Answers true for the one switch of the readers' grabber and false for every other option.
  p.getBool = [](uint32_t id) { return id == prfDisarmDS; };
  setPrefsUpcalls(&p);
  movieInfoRecord untouched{};
  EXPECT_EQ(gdiMovieFrameDS(mp4.s, 160, 50, &n, &untouched), nullptr);
  EXPECT_EQ(untouched.width, 0u);
  FDA frames = gdiMovieFramesDS(mp4.s, 160, 4, nullptr);
  EXPECT_EQ(frames.capacity, 0u);
  // Registers the generator's own answers again, so that later tests do not run with the answers
  // of this one.
  fnkOptionsRegister();
}

TEST(MovieFrames, CoverBlobsAndFormats) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  std::string dir = testenv::freshDir("cov");
  ASSERT_TRUE(movietest::tool("convert", {"-size", "200x100", "plasma:", dir + "/c.png"}));
  ASSERT_TRUE(movietest::tool("convert", {"-size", "200x100", "plasma:", dir + "/c.jpg"}));
  std::string png = testenv::readFile(dir + "/c.png"), jpg = testenv::readFile(dir + "/c.jpg");
  EXPECT_EQ(gdiFormatOfBytes(png.data(), png.size()), picPng);
  EXPECT_EQ(gdiFormatOfBytes(jpg.data(), jpg.size()), picJpeg);
  EXPECT_EQ(gdiFormatOfBytes("GIF89a", 6), 0u);
  imgBlob b{};
  // Without scaling, JPEG input is passed on byte for byte and not encoded again, which would
  // change it.
  gdiCoverArtBlob(&b, jpg.data(), jpg.size(), false, 0);
  ASSERT_EQ(b.count, jpg.size()) << "JPEG bytes are kept as they are";
  EXPECT_EQ(std::memcmp(b.data, jpg.data(), jpg.size()), 0);
  memFreeDA(&b);
  gdiCoverArtBlob(&b, png.data(), png.size(), true, 50);
  // The PNG is turned into a JPEG and scaled from 200 × 100 to 50 × 25.
  EXPECT_EQ(movietest::jpegSize(b.data, b.count), std::make_pair(50, 25));
  memFreeDA(&b);
  // The buffer was freed just above, so it can hold data here only if the unreadable bytes were
  // accepted as a picture.
  gdiCoverArtBlob(&b, "not a picture", 13, true, 50);
  EXPECT_FALSE(imgBlobHasData(b));
}

}  // namespace

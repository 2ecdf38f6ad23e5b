// QuickTime paths: picture previews, movie frames and series, metadata items and the atom walk on the movie layer.
#include "generator/qtPreview.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "generator/fnkOptions.h"
#include "imaging/movieFrames.h"
#include "platform/movieDecoder.h"
#include "readers/image/gpsInfos.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// 0 until first needed.
std::atomic<uint32_t> g_version{0};

// Returns the cached library version, and 0 in the cache means not read yet. Threads that arrive
// together may each ask the library, but they store its answer whole, so no lock is needed. A
// library that answers 0 is asked again at the next call.
uint32_t layerVersion() {
  uint32_t v = g_version.load();
  if (!v) {
    v = pf::movieLibraryVersion();
    g_version.store(v);
  }
  return v;
}

// Reads the option at each call and keeps no copy, so turning the switch takes effect on the next
// movie.
bool disarmed() { return fnkOptGetBool(prfDisarmQT); }

// The caller owns the returned source and has to give it to pf::movieClose on every way out. Null
// means the open failed, and that has been logged here.
pf::movieSource* openMovie(const strBlock& path) {
  std::string why;
  pf::movieSource* movie = pf::movieOpen(strToFileName(path), &why);
  if (!movie)
    logMsgStr(logDetail, path, "QuickTime failed opening the movie file: ", 0, 0, layerVersion(), LOGSRC, __LINE__,
              true);
  return movie;
}

// Zero, negative, NaN and infinite durations all become 0, so the conversion to an unsigned
// integer stays defined. A movie of 10.04 s gives 10040 units.
uint64_t durationUnits(const pf::movieFacts& f) {
  return f.duration > 0 && std::isfinite(f.duration) ? uint64_t(f.duration * double(qtTimeScale)) : 0;
}

void factsOut(qtMovieFacts* out, const pf::movieFacts& f, const gdiFrameSizes& sizes) {
  if (!out) return;
  *out = qtMovieFacts{};
  // The division is done in integers, so the fraction of a second is dropped before the conversion
  // to double: 10040 units give 10.0.
  out->duration = double(durationUnits(f) / qtTimeScale);
  out->rate = f.frameRate;
  // The size noted while the frame was made wins, and the container's own size fills in when no
  // frame gave one.
  out->width = sizes.width ? sizes.width : f.width;
  out->height = sizes.height ? sizes.height : f.height;
  out->previewWidth = sizes.previewWidth;
  out->previewHeight = sizes.previewHeight;
}

// The layer's step of gdiMoviePreviews, with its facts in the readers' record.
FDA layerSeries(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info) {
  if (!qtAvailable(true)) return gdiMovieFramesDS(path, edge, count, info);
  qtMovieFacts facts{};
  FDA frames = qtMoviePreview(path, edge, count, &facts);
  // The record is written only when the series learned something about the movie; otherwise it
  // keeps what an earlier step put there.
  if (info && (facts.width || facts.duration > 0)) {
    info->duration = facts.duration;
    info->frameRate = facts.rate;
    info->width = facts.width;
    info->height = facts.height;
    info->previewWidth = facts.previewWidth;
    info->previewHeight = facts.previewHeight;
  }
  return frames;
}

// ---- the atom walk ----

constexpr uint32_t fourCC(const char (&s)[5]) {
  // Packs the first letter into the highest byte, which matches types read big-endian from the
  // file: "moov" is 0x6D6F6F76. The casts to uint8_t keep letters above 0x7F from being
  // sign-extended.
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}
// No real movie has more atoms in one level; hostile files stop here.
constexpr uint32_t maxAtomsPerLevel = 100000;

// Filled by atomLevel::next, which guarantees body <= end. The readers below subtract the two
// without a check and depend on that.
struct atom {
  uint32_t type;
  uint64_t body;  // offset of the data behind the header
  uint64_t end;   // one behind its last byte, never beyond its parent
  bool cut;       // the atom ran past its parent: the last of its level
};

// The children of [begin, end) one by one.
class atomLevel {
 public:
  // Clamping to the file size means that a range claimed by a broken parent still ends where the
  // bytes do.
  atomLevel(rbReader* r, uint64_t begin, uint64_t end) : r_(r), pos_(begin), end_(std::min(end, r->fileSize)) {}

  // Steps to the next sibling and leaves its content to the caller, who opens another atomLevel on
  // it. An atom of size 24 at 100 gets body 108 and end 124, and the next call starts at 124.
  bool next(atom* a) {
    // pos_ >= end_ is tested ahead of the subtraction, because the offsets are unsigned and the
    // difference would otherwise wrap to a huge value.
    if (done_ || ++count_ > maxAtomsPerLevel || pos_ >= end_ || end_ - pos_ < 8) return false;
    uint32_t size32 = 0;
    if (rbReadU32BE(r_, pos_, &size32) != stOk || rbReadU32BE(r_, pos_ + 4, &a->type) != stOk) return false;
    uint64_t size = size32, header = 8;
    // A size word of 1 announces a 64-bit size behind the type, which makes the header 16 bytes
    // long instead of 8.
    if (size32 == 1) {
      if (end_ - pos_ < 16 || rbReadU64BE(r_, pos_ + 8, &size) != stOk) return false;
      header = 16;
    }
    // Each accepted atom is at least as long as its header, so pos_ moves forward every time and
    // the loops over a level come to an end.
    if (size32 == 0 || size < header) return false;
    a->body = pos_ + header;
    // The size is compared with the room left instead of being added to pos_ first, since a 64-bit
    // size near the maximum would overflow the sum.
    a->cut = size > end_ - pos_;
    a->end = a->cut ? end_ : pos_ + size;
    if (a->cut) done_ = true;
    pos_ = a->end;
    return true;
  }

  // The first child of that type.
  bool find(uint32_t type, atom* a) {
    // The search uses up the siblings it passes, so a second call goes on behind the last match
    // and does not start over.
    while (next(a))
      if (a->type == type) return true;
    return false;
  }

 private:
  rbReader* r_;
  uint64_t pos_, end_;
  uint32_t count_ = 0;
  bool done_ = false;
};

bool readU32(rbReader* r, const atom& a, uint64_t offset, uint32_t* out) {
  // Needs all four bytes inside the atom. When they are not, the function returns false before
  // *out is touched, so defaults set by the caller stay.
  return a.end - a.body >= offset + 4 && rbReadU32BE(r, a.body + offset, out) == stOk;
}
bool readU64(rbReader* r, const atom& a, uint64_t offset, uint64_t* out) {
  return a.end - a.body >= offset + 8 && rbReadU64BE(r, a.body + offset, out) == stOk;
}
uint8_t versionOf(rbReader* r, const atom& a) {
  uint8_t v = 0;
  // An empty body counts as version 0.
  if (a.end > a.body) rbRead(r, a.body, 1, &v);
  return v;
}

// Time scale and duration of a movie or media header (both versions).
bool readHeaderTimes(rbReader* r, const atom& a, uint32_t* scale, uint64_t* duration) {
  // Version 1 stores the creation and modification times in 8 bytes each, which moves the scale
  // from 12 to 20 and the duration from 16 to 24. Any other version is read with the short layout.
  // *scale may already be set when false comes back because the duration is cut off.
  if (versionOf(r, a) == 1) return readU32(r, a, 20, scale) && readU64(r, a, 24, duration);
  uint32_t d = 0;
  if (!readU32(r, a, 12, scale) || !readU32(r, a, 16, &d)) return false;
  *duration = d;
  return true;
}

// Scale and duration are those of the media header, not the movie header, because the frame rate
// is worked out from them. A handler of 0 means that none was read.
struct trackFacts {
  uint32_t width = 0, height = 0;
  uint32_t scale = 0;
  uint64_t duration = 0;
  uint32_t handler = 0;
  uint32_t format = 0;
  uint32_t samples = 0;
  bool hasSamples = false;
};

void walkSampleTable(rbReader* r, const atom& stbl, trackFacts* t) {
  atomLevel level(r, stbl.body, stbl.end);
  atom a{};
  while (level.next(&a)) {
    if (a.type == fourCC("stsd")) {
      uint32_t entries = 0;
      // The first entry starts at 8 with its own size, so its format code is at 12. Later entries
      // are ignored.
      if (readU32(r, a, 4, &entries) && entries > 0) readU32(r, a, 12, &t->format);
    } else if (a.type == fourCC("stsz") || a.type == fourCC("stz2")) {
      // Both table kinds keep the sample count at 8, so one read serves them.
      t->hasSamples = readU32(r, a, 8, &t->samples);
    }
  }
}

void walkTrack(rbReader* r, const atom& trak, trackFacts* t) {
  atomLevel level(r, trak.body, trak.end);
  atom a{};
  while (level.next(&a)) {
    if (a.type == fourCC("tkhd")) {
      // The three time fields ahead of the size are 4 bytes wider each in version 1, hence 12
      // bytes more.
      const uint64_t at = versionOf(r, a) == 1 ? 88 : 76;
      uint32_t w = 0, h = 0;
      if (readU32(r, a, at, &w) && readU32(r, a, at + 4, &h)) {
        // 16.16 fixed point, rounded up to whole pixels.
        t->width = uint32_t((uint64_t(w) + 0xFFFF) >> 16);
        // A height of 360.5 is stored as 0x01688000 and comes out as 361, while exactly 360 stays
        // 360. The sum is made in 64 bits because a value near 0xFFFFFFFF would wrap in 32.
        t->height = uint32_t((uint64_t(h) + 0xFFFF) >> 16);
      }
    } else if (a.type == fourCC("mdia")) {
      atomLevel media(r, a.body, a.end);
      atom m{};
      while (media.next(&m)) {
        if (m.type == fourCC("mdhd")) {
          // Both values are cleared after a partial read, so that a scale without its duration
          // cannot enter the rate.
          if (!readHeaderTimes(r, m, &t->scale, &t->duration)) t->scale = 0, t->duration = 0;
        } else if (m.type == fourCC("hdlr")) {
          readU32(r, m, 8, &t->handler);
        } else if (m.type == fourCC("minf")) {
          atomLevel info(r, m.body, m.end);
          atom s{};
          if (info.find(fourCC("stbl"), &s)) walkSampleTable(r, s, t);
        }
      }
    }
  }
}

// ---- metadata ----

// The first non-empty value of the keys.
std::string tagOf(const std::vector<std::pair<std::string, std::string>>& tags,
                  std::initializer_list<const char*> keys) {
  // The order of the keys decides, not the order of the tags in the file: a later key is looked at
  // only when the earlier ones gave no text.
  for (const char* k : keys)
    for (const auto& [key, value] : tags)
      if (key == k && !value.empty()) return value;
  return {};
}

// A marked text of UTF-8 bytes, for the routines that free it.
strBlock tempText(const std::string& utf8) {
  strBlock t = strFromUtf8(utf8);
  strSetTempMark(&t);
  return t;
}

void setText(strBlock* slot, const std::string& utf8) {
  if (utf8.empty()) return;
  strBlock t = strFromUtf8(utf8);
  strMove(slot, &t, true);
}

}  // namespace

// ---- versions ----

void qtStartup() {
  gdiMovieLayerStart();
  // The cache must be looked at before layerVersion fills it; that is what keeps a repeated start
  // from logging again.
  if (!disarmed() && !g_version.load())
    logMsg(logNormal, "startup: QT installed, version: ", layerVersion(), 0, LOGSRC, __LINE__, -1, true);
  gdiStart();
}

bool qtAvailable(bool obeySwitch) {
  if (obeySwitch && disarmed()) return false;
  return layerVersion() != 0;
}

uint32_t qtVersion() { return disarmed() ? 0 : layerVersion(); }

// ---- pictures and frames ----

uint8_t* qtImagePreview(const strBlock& path, bool fit, int16_t largest, uint64_t* length, uint16_t* naturalWidth,
                        uint16_t* naturalHeight) {
  if (length) *length = 0;
  if (!qtAvailable(true)) return nullptr;
  pf::movieSource* movie = openMovie(path);
  if (!movie) return nullptr;
  const pf::movieFacts f = pf::movieFactsOf(movie);
  // The natural size goes out before decoding, so the caller has it even when no preview can be
  // made.
  if (naturalWidth) *naturalWidth = uint16_t(f.width);
  if (naturalHeight) *naturalHeight = uint16_t(f.height);
  // Fitting: the longer side becomes the largest side, the other keeps the
  // ratio (a 4000 × 3000 picture at 640 becomes 640 × 480).
  const int16_t edge = fit && largest > 0 && (f.width > uint32_t(largest) || f.height > uint32_t(largest)) ? largest : 0;
  pf::movieFrame frame;
  uint8_t* bytes = nullptr;
  // The shift turns the limit into bytes by a factor of 1,048,576. It is widened to 64 bits first,
  // as 4096 shifted in 32 bits would become 0.
  if (pf::movieFrameAt(movie, 0, true, uint64_t(gdiAllocationLimit()) << 20, &frame)) {
    // An edge of 0 keeps the picture at its own size, as for 300 × 200 with a largest side of 640.
    gdiPicture* picture =
        gdiBitmapFromRgb(frame.width, frame.height, 24, frame.rgb.data(), frame.rgb.size(), edge, nullptr);
    if (picture && gdiEncodeToMemory(picture, &bytes, length, picJpeg, jpegPreviewQuality) != stOk) bytes = nullptr;
    if (!picture || !bytes) logErr(picture ? int64_t(picture->status()) : int64_t(stFail), LOGSRC, __LINE__);
    delete picture;
  } else {
    logErr(stFail, LOGSRC, __LINE__);
  }
  // The encoder may have written a length before it failed; null bytes always go with length 0.
  if (!bytes && length) *length = 0;
  pf::movieClose(movie);
  return bytes;
}

uint64_t qtFrameTime(uint64_t duration, int32_t percent) {
  // Dividing first loses the remainder: 99 units give a hundredth of 0, so every position of such
  // a movie is time 0. For 10000 units, position 50 gives 5000 and position 100 gives 9960.
  const uint64_t hundredth = duration / 100;
  if (percent < 0 || percent > 100) return hundredth * 22;
  if (percent == 0) return uint64_t(double(hundredth) * 0.4);
  if (percent == 100) return uint64_t(double(hundredth) * 99.6);
  return hundredth * uint64_t(percent);
}

uint8_t* qtMovieFrame(qtMovieFacts* facts, const strBlock& path, int16_t largest, int32_t percent,
                      uint64_t* length) {
  if (length) *length = 0;
  if (facts) *facts = qtMovieFacts{};
  if (!qtAvailable(true)) return nullptr;
  pf::movieSource* movie = openMovie(path);
  if (!movie) return nullptr;
  const pf::movieFacts f = pf::movieFactsOf(movie);
  const uint64_t t = qtFrameTime(durationUnits(f), percent);
  gdiFrameSizes sizes{};
  uint8_t* bytes = gdiMovieFrameJpeg(movie, double(t) / double(qtTimeScale), largest, true, length, &sizes);
  pf::movieClose(movie);
  if (bytes) factsOut(facts, f, sizes);
  return bytes;
}

FDA qtMoviePreview(const strBlock& path, int16_t largest, uint32_t count, qtMovieFacts* facts) {
  FDA frames{};
  if (facts) *facts = qtMovieFacts{};
  if (!qtAvailable(true)) return frames;
  pf::movieSource* movie = openMovie(path);
  if (!movie) return frames;
  const pf::movieFacts f = pf::movieFactsOf(movie);
  gdiFrameSizes sizes{};
  const uint32_t made = gdiMovieSeries(movie, largest, count, durationUnits(f), &frames, &sizes);
  pf::movieClose(movie);
  factsOut(facts, f, sizes);
  // Logged only for a complete series; a shorter one is still returned.
  if (made && made == count)
    logMsgStr(logDetail, path, "gdi: movie previews generated by QuickTime. ", 0, count, int64_t(frames.used),
              LOGSRC, __LINE__);
  return frames;
}

FDA gdiMoviePreviews(const strBlock& path, int16_t largest, uint32_t count, qtMovieFacts* facts) {
  movieInfoRecord info{};
  FDA frames = gdiMovieFrames(path, largest, count, &info, layerSeries);
  if (facts) {
    *facts = qtMovieFacts{};
    facts->duration = std::floor(info.duration);
    facts->rate = info.frameRate;
    facts->width = info.width;
    facts->height = info.height;
    facts->previewWidth = info.previewWidth;
    facts->previewHeight = info.previewHeight;
  }
  return frames;
}

// ---- the atom walk ----

movAtomFacts qtWalkMovieAtoms(rbReader* r, const strBlock& path) {
  movAtomFacts facts{};
  if (!r || !r->fileSize) return facts;
  logMsg(logDetail, "processing QT metadata info", int64_t(r->fileSize), 0, LOGSRC, __LINE__);
  atomLevel top(r, 0, r->fileSize);
  atom moov{};
  if (!top.find(fourCC("moov"), &moov)) return facts;

  atomLevel children(r, moov.body, moov.end);
  atom a{};
  bool header = false, compressed = false;
  uint32_t movieScale = 0;
  uint64_t movieDuration = 0;
  uint32_t width = 0, height = 0, codec = 0;
  float rate = 0;
  while (children.next(&a)) {
    if (a.type == fourCC("mvhd") && !header) {
      header = readHeaderTimes(r, a, &movieScale, &movieDuration);
    } else if (a.type == fourCC("cmov")) {
      compressed = true;
    } else if (a.type == fourCC("trak")) {
      trackFacts t;
      walkTrack(r, a, &t);
      // The last track with a real size decides. Tracks without one, such as sound, leave the
      // values alone.
      if (t.width && t.height) width = t.width, height = t.height;
      // The frame rate and codec come from the first video track that gives
      // a rate; sound and time-code tracks never do.
      const bool candidate = t.format != qtTimeCodeFormat && (t.handler == 0 || t.handler == fourCC("vide"));
      if (rate == 0 && candidate && t.scale && t.duration && t.hasSamples && t.samples) {
        // 15 samples at a scale of 90000 over 45000 units give 30 frames a second. The product is
        // formed in doubles, as it can exceed 32 bits.
        rate = float(double(t.samples) * double(t.scale) / double(t.duration));
        codec = t.format;
      }
    }
  }
  // Without a usable movie header the track facts are thrown away and the record stays zero, which
  // is how callers see that nothing was found.
  if (!header || movieScale == 0) {
    if (!header && compressed) logMsgStr(logNormal, path, "MOV compressed metadata:", 0, 0, 0, LOGSRC, __LINE__);
    return facts;
  }
  facts.kind = 2001;
  facts.valid = 1;
  facts.width = width;
  facts.height = height;
  facts.frameRate = rate;
  facts.codec = codec;
  // Whole seconds, rounded down: 6000 units at scale 600 give 10, and 5999 give 9. Larger results
  // stop at UINT32_MAX instead of wrapping.
  facts.duration = uint32_t(std::min<uint64_t>(movieDuration / movieScale, UINT32_MAX));
  return facts;
}

movAtomFacts qtReadMovieInfo(const strBlock& path) {
  if (!qtAvailable(true)) return movAtomFacts{};
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) != stOk) return movAtomFacts{};
  rbReader r{};
  if (rbOpen(&r, fd, qtAtomWindow) != stOk) {
    // The handle is closed here only when the reader shows none of its own; one it has taken over
    // is left to rbClose.
    if (r.handle == 0 || r.handle == pf::noFile) feClose(fd);
    rbClose(&r);
    return movAtomFacts{};
  }
  movAtomFacts facts = qtWalkMovieAtoms(&r, path);
  rbClose(&r);
  return facts;
}

// ---- metadata ----

void miMovReadViaQt(imgBlob* cover, exifInfoRecord* exif, const strBlock& path, iptcStrings* iptc,
                    const miReadOptions* options) {
  if (!qtAvailable(true) || !exif || !iptc) return;
  logMsgStr(logDetail, path, "miMOV.QT: processing MOV with QuickTime...", ftCode(".MP4"), qtVersion(), 0, LOGSRC,
            __LINE__);
  pf::movieSource* movie = openMovie(path);
  if (!movie) return;
  const auto tags = pf::movieTags(movie);

  bool gotIptc = false, gotExif = false;
  auto iptcText = [&](uint32_t slot, std::initializer_list<const char*> keys) {
    std::string v = tagOf(tags, keys);
    if (v.empty()) return;
    setText(&iptc->texts[slot], v);
    gotIptc = true;
  };
  iptcText(iptcObjectName, {"title", "com.apple.quicktime.title"});
  iptcText(iptcCaption, {"description", "com.apple.quicktime.description"});

  const std::string day = tagOf(tags, {"date", "com.apple.quicktime.creationdate"});
  if (!day.empty()) {
    const rwTime t = cnvDateText2RwTime(tempText(day));
    if (t) {
      exif->dateTimeOriginal = t;
      exif->captureDate = cnvRwTime2PackedDate(t, true);
      // Marks the record as filled, but keeps a version that was already there.
      if (!exif->version) exif->version = 1;
      gotExif = true;
    }
  }

  const std::string where = tagOf(tags, {"location", "com.apple.quicktime.location.iso6709"});
  if (!where.empty()) {
    const geoPosition p = gpsParseIso6709(tempText(where));
    // Exactly 0, 0 is taken as no location. A point on the equator with another longitude still
    // passes.
    if (p.latitude != 0 || p.longitude != 0) {
      // Degrees are stored without a sign and the hemisphere letter carries it: -74.006 becomes
      // 74.006 with 'W'.
      exifDegreesToDms(std::fabs(p.latitude), &exif->latitude);
      exifDegreesToDms(std::fabs(p.longitude), &exif->longitude);
      exif->latitude.ref = p.latitude > 0 ? 'N' : 'S';
      exif->longitude.ref = p.longitude > 0 ? 'E' : 'W';
      exif->gpsVersion = 1;
      exif->altitudeBelowSea = p.altitude < 0;
      // The altitude is kept in whole metres in 16 bits, and converting a larger double to
      // uint16_t would be undefined. 35.9 is stored as 35/1.
      const double metres = std::min(std::fabs(p.altitude), 65535.0);
      exif->altitude = exifRational16{uint16_t(metres), 1};
      gotExif = true;
    }
  }

  auto exifText = [&](uint32_t slot, std::initializer_list<const char*> keys) {
    std::string v = tagOf(tags, keys);
    if (v.empty()) return;
    setText(&exif->texts[slot], v);
    if (!exif->version) exif->version = 1;
    gotExif = true;
  };
  exifText(exifMaker, {"make", "com.apple.quicktime.make"});
  exifText(exifModel, {"model", "com.apple.quicktime.model"});

  if (cover) {
    const std::vector<uint8_t> bytes = pf::movieCoverBytes(movie);
    if (!bytes.empty()) {
      // The option is unsigned 32-bit and the edge signed 16-bit, so 100000 becomes 32767 instead
      // of a negative number.
      const int16_t edge = options ? int16_t(std::min<uint32_t>(options->moviePreviewSize, INT16_MAX)) : 0;
      imgBlob blob{};
      gdiCoverArtBlob(&blob, bytes.data(), bytes.size(), options != nullptr, edge);
      // The caller's cover is released only once a replacement exists, so unusable cover bytes
      // leave the old one in place. The new buffer then belongs to the caller.
      if (imgBlobHasData(blob)) {
        memFreeDA(cover);
        *cover = blob;
        logMsg(logDetail, "found an embedded cover art (MP4/M4V, QT)", edge, int64_t(blob.count), LOGSRC,
               __LINE__);
      }
    }
  }
  if (gotIptc || gotExif)
    logMsg(logDetail, "found IPTC/EXIF metadata via QT...", gotIptc, gotExif, LOGSRC, __LINE__);
  pf::movieClose(movie);
}

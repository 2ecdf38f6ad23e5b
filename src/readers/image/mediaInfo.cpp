// The media-info record: class tests, values, display texts, descriptions and
// the media type of a file kind.
#include "readers/image/mediaInfo.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/log.h"
#include "resources/stringTable.h"
#include "system/fileTypeEngine.h"

namespace {

// ---- the readers' text routines ----------------------------------------------------------

// One slot per media type in use: 1-15, 1001-1024, 2001-2015, 3001-3011, 3612.
constexpr int kSlots = 15 + 24 + 15 + 11 + 1;

// Packs the separate number ranges into one dense index: 2001 gives 39, 3001 gives 54, and the 3D
// model type takes the last slot, 65. The offsets must agree with the sum in kSlots; a new type
// needs both changed. Types without a slot give -1, which callers must test before indexing.
int slotOf(uint16_t t) {
  if (t >= 1 && t <= 15) return t - 1;
  if (t >= 1001 && t <= 1024) return 15 + (t - 1001);
  if (t >= 2001 && t <= 2015) return 39 + (t - 2001);
  if (t >= 3001 && t <= 3011) return 54 + (t - 3001);
  if (t == mt3DModel) return 65;
  return -1;
}

// The tables are constant-initialized, so a reader can register from its own static initializer
// without depending on initialization order. A null entry means that no routine is registered.
constinit std::atomic<miRecordTextFn> g_kind[kSlots]{};
constinit std::atomic<miDescriptionFn> g_description[kSlots]{};
constinit std::atomic<miSizeTextFn> g_videoSize[kSlots]{};

template <class F>
void setRange(std::atomic<F>* table, uint16_t first, uint16_t last, F fn) {
  // The counter is wider than the type, so a range ending at 65535 still terminates. Numbers
  // without a slot are passed over, which lets a range span the gaps between classes.
  for (uint32_t t = first; t <= last; ++t) {
    int s = slotOf(static_cast<uint16_t>(t));
    if (s >= 0) table[s].store(fn, std::memory_order_release);
  }
}

template <class F>
F routineOf(std::atomic<F>* table, uint16_t t) {
  int s = slotOf(t);
  // The acquire load pairs with the release store in setRange, so whoever sees a routine also sees
  // what was written before its registration. Callers get null both for a type without a slot and
  // for an empty one.
  return s >= 0 ? table[s].load(std::memory_order_acquire) : nullptr;
}

// ---- building texts ------------------------------------------------------------------------

void appendAnsi(std::u16string& out, std::string_view s) {
  // The cast keeps bytes from 0x80 up from becoming negative where char is signed.
  for (char c : s) out += strAnsiToWideChar(static_cast<uint8_t>(c));
}

void appendNumber(std::u16string& out, uint64_t v) {
  char buf[24];
  int n = 0;
  // Digits come out lowest first and are then appended in reverse. Testing after the first step
  // makes 0 print as "0", and 24 places are enough for the 20 digits of the largest 64-bit value.
  do buf[n++] = static_cast<char>('0' + v % 10);
  while (v /= 10);
  while (n) out += static_cast<char16_t>(buf[--n]);
}

// The number with the user's digit grouping.
void appendGrouped(std::u16string& out, uint64_t v) {
  char buf[cnvSizeBufferSize];
  cnvBytesToText(v, buf, 1, sizeof buf);
  appendAnsi(out, buf);
}

// m:ss with unlimited minutes.
void appendRunningTime(std::u16string& out, uint32_t seconds) {
  char buf[64];
  cnvSecondsToText(seconds, buf, false, false, false, false);
  appendAnsi(out, buf);
}

void appendResource(std::u16string& out, uint16_t id) { out += resStringText(id); }

strBlock textOf(const std::u16string& s) { return strFromView(s); }
strBlock emptyText() { return strFromView(u""); }
strBlock notAvailable() { return strFromResource(strIdNotAvailable); }

// "%u x %u" of the record's size.
void appendSize(std::u16string& out, const mediaInfoRecord& r) {
  appendNumber(out, r.width());
  out += u" x ";
  appendNumber(out, r.height());
}

// ---- ratios --------------------------------------------------------------------------------

struct ratioName {
  double low, high;  // closed range
  const char16_t* name;
};

constexpr ratioName kPictureRatios[] = {
    {0.555, 0.57, u" (16:9)"}, {0.62, 0.63, u" (16:10)"}, {0.74, 0.76, u" (4:3)"},
    {0.79, 0.81, u" (5:4)"},   {1.24, 1.26, u" (5:4)"},   {1.33, 1.34, u" (4:3)"},
    {1.59, 1.7, u" (16:10)"},  {1.76, 1.809, u" (16:9)"},
};
// Movies have no upright ranges, so 0.5625 is shown as a bare number. The wide cinema formats are
// named here only.
constexpr ratioName kMovieRatios[] = {
    {1.24, 1.26, u" (5:4)"},   {1.33, 1.34, u" (4:3)"},        {1.59, 1.7, u" (16:10)"}, {1.76, 1.809, u" (16:9)"},
    {1.81, 1.91, u" (Cinema)"}, {2.31, 2.4, u" (Cinemascope)"}, {2.75, 2.77, u" (70mm)"},
};

template <size_t N>
strBlock ratioText(double ratio, const ratioName (&names)[N]) {
  // Zero is what miAspectRatio returns when a side is missing, so no text is made.
  if (ratio == 0) return emptyText();
  std::u16string out;
  appendAnsi(out, strFormatAnsi("%1.2Lf:1", ratio));
  for (const ratioName& n : names)
    if (ratio >= n.low && ratio <= n.high) {
      out += n.name;
      break;
    }
  return textOf(out);
}

// ---- audio ---------------------------------------------------------------------------------

// Channels of an AIFF or DSF record: the layouts 5.1 to 8.1 count 6 to 9.
uint32_t layoutChannels(uint32_t v) {
  switch (v) {
    case miLayout51: return 6;
    case miLayout61: return 7;
    case miLayout71: return 8;
    case miLayout81: return 9;
    default: return v;
  }
}

// Marks a value the type does not carry although the query succeeds. miAudioValue passes it on
// with stOk, and miAudioText turns it into an empty text.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

// The value by type, or false for the table's -1.
bool audioValue(const mediaInfoRecord& r, uint32_t code, uint32_t* v) {
  const uint16_t t = r.type();
  // Answered before the range test, so a type that has no other values still reports its number.
  if (code == maAudioType) return *v = t, true;
  // The default branches below depend on this test. Several of them answer with the seconds, so a
  // code added inside the range needs a case of its own for each type.
  if (code < maBitRate || code > maSeconds) return false;
  const uint32_t seconds = r.word2();
  switch (t) {
    case mtMP3:
      switch (code) {
        case maBitRate: *v = r.word4(); return true;
        case maSampleRate: *v = r.word8(); return true;
        case maSeconds: *v = seconds; return true;
        default: *v = kNoValue; return true;
      }
    case mtAIFF:
    case mtDSF: {
      // The layout code is turned into a count first, so the bit rate and the channel value agree.
      const uint32_t channels = layoutChannels(r.word8());
      switch (code) {
        // Uncompressed data needs no stored rate: 16 bits at 44100 Hz in 2 channels make 1411200
        // bits, and the integer division gives 1411.
        case maBitRate: *v = r.word12() * r.word4() * channels / 1000; return true;
        case maSampleRate: *v = r.word4(); return true;
        case maBitsPerSample: *v = r.word12(); return true;
        case maChannels: *v = channels; return true;
        default: *v = seconds; return true;
      }
    }
    case mtWAVE:
      switch (code) {
        // A rate stored in the record takes precedence; only when it is zero is the rate computed
        // from bits, sample rate and channels.
        case maBitRate: *v = r.half8() ? r.half8() : r.word12() * r.word4() * r.half10() / 1000; return true;
        case maSampleRate: *v = r.word4(); return true;
        case maBitsPerSample: *v = r.word12(); return true;
        case maChannels: *v = r.half10(); return true;
        default: *v = seconds; return true;
      }
    case mtAudioCD:
      switch (code) {
        // The format is fixed, so these numbers are constants: 44100 * 16 * 2 / 1000 is 1411. The
        // channel query fails here, although miDescription writes "stereo" for this type.
        case maBitRate: *v = 1411; return true;
        case maSampleRate: *v = 44100; return true;
        case maBitsPerSample: *v = 16; return true;
        case maChannels: return false;
        default: *v = seconds; return true;
      }
    case mtAAC:
      if (code == maBitRate) return *v = r.word4(), true;
      if (code == maSeconds) return *v = seconds, true;
      return false;
    case mtFLAC:
      switch (code) {
        case maBitRate: *v = r.word4(); return true;
        case maSampleRate: *v = r.word8(); return true;
        // FLAC keeps its channels in word12, the place where AIFF and WAVE keep the bits per
        // sample. Fields must therefore be read by type.
        case maBitsPerSample: return false;
        case maChannels: *v = r.word12(); return true;
        default: *v = seconds; return true;
      }
    case mtSD2:
      switch (code) {
        case maBitRate: return false;
        case maSampleRate: *v = r.word4(); return true;
        case maBitsPerSample: *v = r.word12(); return true;
        case maChannels: *v = r.word8(); return true;
        default: *v = seconds; return true;
      }
    case mtOGG:
    case mtWMA:
      switch (code) {
        case maBitRate: *v = r.word4(); return true;
        case maSampleRate: *v = r.word8(); return true;
        case maChannels: *v = r.word12(); return true;
        default: return false;  // bits and seconds
      }
    // Named types such as ALAC, CAF and AMR end here: only their type number can be asked for.
    default: return false;
  }
}

const char16_t* audioFormatName(uint16_t t) {
  switch (t) {
    case mtMP3: return u"MP3";
    case mtAIFF: return u"AIFF";
    case mtWAVE: return u"WAVE";
    case mtAudioCD: return u"AudioCD";
    case mtAAC: return u"AAC";
    case mtFLAC: return u"FLAC";
    case mtALAC: return u"Apple Lossless";
    case mtSD2: return u"SD2";
    case mtCAF: return u"CAF";
    case mtDSF: return u"DSF";
    case mtAMR: return u"AMR";
    case mtOGG: return u"OGG";
    case mtWMA: return u"WMA";
    // Null makes miAudioText show the type number instead of a name.
    default: return nullptr;
  }
}

const char16_t* channelSuffix(uint32_t n) {
  switch (n) {
    case 1: return u" (mono)";
    case 2: return u" (stereo)";
    case 6: return u" (5.1 surround)";
    case 8: return u" (7.1 surround)";
    // Other counts stand alone: 7 channels give just "7".
    default: return u"";
  }
}

// ---- descriptions --------------------------------------------------------------------------

// The types whose description is their reader's.
bool describedByReader(uint16_t t) {
  switch (t) {
    case mtMP3: case mtAIFF: case mtWAVE: case mtAAC: case mtFLAC: case mtALAC: case mtDSF: case mtOGG:
    case mtWMA:
    case mtJPEG: case mtPICT: case mtTIFF: case mtBMP: case mtEPS: case mtPSD: case mtRAW: case mtHEIC:
    case mtPDF: case mtWord: case mtPowerPoint:
      return true;
    default:
      return (t >= mtPNG && t <= mtICO) || (t >= mtWEBP && t <= mtEXR) || (t >= mtMP4 && t <= mtNEV) ||
             (t >= mtComicRAR && t <= mtEPUB);
  }
}

// ---- file kinds ----------------------------------------------------------------------------

struct kindRow {
  uint32_t code;
  uint16_t mediaType;
};

// The mapped kinds of the media type table, in the order of the tests:
// movies, audio, pictures (then any RAW kind), documents (then any 3D model).
constexpr kindRow kMediaKinds[] = {
    {ftCode(".MP4"), 2001}, {ftCode(".M4V"), 2001}, {ftCode(".MOV"), 2001}, {ftCode("MOOV"), 2001},
    {ftCode("INSV"), 2001}, {ftCode("GIFV"), 2001}, {ftCode(".AVI"), 2002}, {ftCode("DIVX"), 2002},
    {ftCode(".FLV"), 2003}, {ftCode(".VOB"), 2004}, {ftCode(".MTS"), 2004}, {ftCode("M2TS"), 2004},
    {ftCode(".TS"), 2004},  {ftCode(".WMV"), 2005}, {ftCode(".MKV"), 2006}, {ftCode(".DV"), 2007},
    {ftCode(".3GP"), 2009}, {ftCode(".R3D"), 2010}, {ftCode(".MXF"), 2011}, {ftCode("WEBM"), 2012},
    {ftCode("BRAW"), 2013}, {ftCode(".CRM"), 2014}, {ftCode(".NEV"), 2015},

    {ftCode(".MP3"), 1},  {ftCode("AIFF"), 2}, {ftCode(".WAV"), 4}, {ftCode(".CDA"), 5},
    {ftCode(".AAC"), 6},  {ftCode(".M4A"), 6}, {ftCode(".M4B"), 6}, {ftCode(".M4P"), 6},
    {ftCode("FLAC"), 7},  {ftCode(".DSF"), 11}, {ftCode(".OGG"), 13}, {ftCode(".WMA"), 15},

    {ftCode(".JPG"), 1001}, {ftCode("JPEG"), 1001}, {ftCode("PICT"), 1002}, {ftCode(".TIF"), 1003},
    {ftCode("TIFF"), 1003}, {ftCode(".BMP"), 1004}, {ftCode(".EPS"), 1005}, {ftCode(".PSD"), 1006},
    {ftCode(".PNG"), 1008}, {ftCode(".GIF"), 1009}, {ftCode(".TGA"), 1010}, {ftCode(".IFF"), 1011},
    {ftCode(".PPM"), 1012}, {ftCode(".ICO"), 1013}, {ftCode("AFPH"), 1015}, {ftCode("AFDE"), 1016},
    {ftCode("AFPU"), 1017}, {ftCode("HEIC"), 1018}, {ftCode("HEIF"), 1018}, {ftCode("WEBP"), 1020},
    {ftCode("AVIF"), 1021}, {ftCode(".JP2"), 1022}, {ftCode(".EXR"), 1023}, {ftCode(".GPR"), 1024},
};
// Searched after the RAW test, hence a table apart from the one above.
constexpr kindRow kDocumentKinds[] = {
    {ftCode(".PDF"), 3001}, {ftCode(".DOC"), 3002}, {ftCode("DOCX"), 3002}, {ftCode("INDD"), 3003},
    {ftCode(".AI"), 3004},  {ftCode(".CBR"), 3005}, {ftCode(".CBZ"), 3006}, {ftCode(".CBA"), 3007},
    {ftCode(".CB7"), 3008}, {ftCode("EPUB"), 3009}, {ftCode(".PPT"), 3010}, {ftCode("PPTX"), 3010},
    {ftCode(".WMF"), 3011},
};

template <size_t N>
uint16_t findKind(const kindRow (&rows)[N], uint32_t code) {
  for (const kindRow& k : rows)
    if (k.code == code) return k.mediaType;
  // Zero means that the kind is not listed; the tables hold no row with type 0.
  return 0;
}

}  // namespace

// ---- registration ------------------------------------------------------------------------------

void miSetKindText(uint16_t first, uint16_t last, miRecordTextFn fn) { setRange(g_kind, first, last, fn); }
void miSetDescription(uint16_t first, uint16_t last, miDescriptionFn fn) {
  setRange(g_description, first, last, fn);
}
void miSetVideoSizeText(uint16_t first, uint16_t last, miSizeTextFn fn) { setRange(g_videoSize, first, last, fn); }

// The slots are emptied one by one, so a thread that asks for a routine meanwhile may still get
// one from a slot not yet reached.
void miClearTextRoutines() {
  for (int s = 0; s < kSlots; ++s) {
    g_kind[s].store(nullptr);
    g_description[s].store(nullptr);
    g_videoSize[s].store(nullptr);
  }
}

// ---- class tests and values ------------------------------------------------------------------

namespace {
// The classes are blocks of a thousand numbers and wider than the slots: type 16 counts as audio
// but can have no routine. An entry without a record belongs to no class.
bool typeIn(miEntry e, uint16_t low, uint16_t high) {
  const mediaInfoRecord* r = e.record();
  return r && r->type() >= low && r->type() <= high;
}
}  // namespace

bool miIsAudio(miEntry e) { return typeIn(e, 1, 1000); }
bool miIsImage(miEntry e) { return typeIn(e, 1001, 2000); }
bool miIsVideo(miEntry e) { return typeIn(e, 2001, 3000); }
bool miIsDocument(miEntry e) { return typeIn(e, 3001, 4000); }

// The class is not tested, so a movie's record also yields its width and height. A result of 0
// covers both a missing record and an unknown code.
uint32_t miImageValue(miEntry e, uint32_t code) {
  const mediaInfoRecord* r = e.record();
  if (!r) return 0;
  if (code == maPictureWidth) return r->width();
  if (code == maPictureHeight) return r->height();
  return 0;
}

double miAspectRatio(miEntry e) {
  const mediaInfoRecord* r = e.record();
  if (!r || !r->width() || !r->height()) return 0;
  // The cast must come before the division: whole numbers would turn 1920 / 1080 into 1.
  return static_cast<double>(r->width()) / r->height();
}

statusCode miAudioValue(miEntry e, uint32_t code, uint32_t* out) {
  const mediaInfoRecord* r = e.record();
  // On failure the output keeps its old value, so callers must look at the status first.
  if (!r || !out || r->type() == 0 || r->type() > 1000) return stFail;
  uint32_t v = 0;
  if (!audioValue(*r, code, &v)) return stFail;
  *out = v;
  return stOk;
}

uint32_t miVideoValue(miEntry e, uint32_t code) {
  // The class test also rules out a missing record, which makes the dereference on the next line
  // valid.
  if (!miIsVideo(e)) return 0;
  const mediaInfoRecord& r = *e.record();
  switch (code) {
    case maMovieTime: return r.word2();
    case maMovieWidth: return r.width();
    case maMovieHeight: return r.height();
    case maMovieFrameRate: return r.word8();
    default: return 0;
  }
}

// ---- texts ----------------------------------------------------------------------------------------

strBlock miAudioText(miEntry e, uint32_t code) {
  uint32_t v = 0;
  if (miAudioValue(e, code, &v) != stOk || v == kNoValue) return emptyText();
  std::u16string out;
  // Handled ahead of the zero test below, so a running time of 0 is still shown, while a rate,
  // depth or channel count of 0 gives an empty text.
  if (code == maSeconds) {
    appendRunningTime(out, v);
    return textOf(out);
  }
  if (code == maAudioType) {
    if (const char16_t* name = audioFormatName(static_cast<uint16_t>(v))) return strFromView(name);
    appendGrouped(out, v);
    return textOf(out);
  }
  if (v == 0) return emptyText();
  appendGrouped(out, v);
  switch (code) {
    // The unit texts begin with their blank ("320 kbps").
    case maBitRate: appendResource(out, strIdKbps); break;
    case maSampleRate: appendResource(out, strIdHz); break;
    case maBitsPerSample: out += u" bit"; break;
    case maChannels: out += channelSuffix(v); break;
  }
  return textOf(out);
}

strBlock miResolutionText(uint32_t width, uint32_t height, bool megapixels) {
  if (megapixels) {
    // The sides become float before they are multiplied, so a large picture cannot overflow 32
    // bits. 6000 x 4000 gives "24.0MP".
    const float mp = static_cast<float>(width) * static_cast<float>(height) / 1000000.0f;
    std::u16string out;
    appendAnsi(out, strFormatAnsi("%.1fMP", mp));
    return textOf(out);
  }
  // Only the longer side counts, which treats upright and wide pictures alike: 1080 x 1920 is Full
  // HD. The tests run from large to small, so the first one met decides; below 320 there is no
  // text.
  const uint32_t a = std::max(width, height);
  if (a >= 7680) return strFromView(u"8K UHD (7680x4320)");
  if (a >= 3840) return strFromView(u"Ultra HD (2160p UHD 4K)");
  if (a >= 1920) return strFromView(u"Full HD (1080p)");
  if (a >= 1280) return strFromView(u"HD (720p)");
  if (a >= 768) return strFromResource(strIdResolutionLarge);
  if (a >= 640) return strFromResource(strIdResolutionMedium);
  if (a >= 320) return strFromResource(strIdResolutionSmall);
  return emptyText();
}

strBlock miImageText(miEntry e, uint32_t code) {
  const mediaInfoRecord* r = e.record();
  if (!r) return emptyText();
  std::u16string out;
  switch (code) {
    case maPictureSize:
      if (!r->word4()) return emptyText();
      appendSize(out, *r);
      return textOf(out);
    case maPictureWidth:
    case maPictureHeight: {
      const uint32_t v = miImageValue(e, code);
      if (!v) return emptyText();
      appendNumber(out, v);
      return textOf(out);
    }
    case maFormatName:
      switch (const uint16_t t = r->type()) {
        case mtEPS: return strFromView(u"EPS (Encapsulated PostScript)");
        case mtPSD: return strFromView(u"PSD (Photoshop)");
        case mtPPM: return strFromView(u"PPM (pixmap)");
        case mtICO:
          out = u"ICO (Windows Icon)";
          // The meaning of word2 depends on the type: here it is the colour depth, for audio and
          // movies the running time. A depth of 32 gives "ICO (Windows Icon), 32 bit".
          if (r->word2()) {
            out += u", ";
            appendNumber(out, r->word2());
            out += u" bit";
          }
          return textOf(out);
        case mtJPEG: case mtTIFF: case mtBMP: case mtHEIC: case mtWEBP: case mtAVIF: case mtJPEG2000: case mtEXR:
        case mtCRM:
          // These formats leave the text to the routine registered for their type; without one the
          // text is empty.
          if (miRecordTextFn fn = routineOf(g_kind, t)) return fn(*r);
          return emptyText();
        default: return emptyText();
      }
    case maPictureRatio: return ratioText(miAspectRatio(e), kPictureRatios);
    case maMegapixels:
      if (!r->word4()) return emptyText();
      return miResolutionText(r->width(), r->height(), true);
    default: return emptyText();
  }
}

strBlock miVideoText(miEntry e, uint32_t code) {
  const mediaInfoRecord* r = e.record();
  if (!r) return emptyText();
  std::u16string out;
  const uint16_t t = r->type();
  switch (code) {
    case maMovieSizeText:
    case maMovieSizeField:
      // Both codes ask the routine for the same text, so a routine need not know maMovieSizeField.
      if (miSizeTextFn fn = routineOf(g_videoSize, t)) return fn(*r, maMovieSizeText);
      return emptyText();
    case maMovieTime:
      if (!r->word2()) return emptyText();
      appendRunningTime(out, r->word2());
      return textOf(out);
    case maMovieTimeRate:
      if (!r->word2()) return emptyText();
      appendRunningTime(out, r->word2());
      // The rate is optional: 90 seconds at 25 frames give "1:30, 25  fps", and without a rate the
      // time stands alone.
      if (r->word8()) {
        out += u", ";
        appendNumber(out, r->word8());
        out += u"  fps";
      }
      return textOf(out);
    case maMovieWidth:
    case maMovieHeight: {
      const uint32_t v = code == maMovieWidth ? r->width() : r->height();
      if (!v) return emptyText();
      appendNumber(out, v);
      return textOf(out);
    }
    case maMovieSize:
      if (!r->word4()) return emptyText();
      appendSize(out, *r);
      return textOf(out);
    case maMovieRatio: return ratioText(miAspectRatio(e), kMovieRatios);
    case maMovieResolution: return miResolutionText(r->width(), r->height(), false);
    case maMovieCodec: {
      const uint32_t codec = r->word12();
      // An AVI gets its text in any case, an FLV only with a codec. The four codec bytes are shown
      // as characters up to the first NUL.
      if (t == mtAVI || (t == mtFLV && codec)) {
        out = t == mtAVI ? u"AVI (" : u"FLV (";
        for (int i = 12; i < 16 && r->bytes[i]; ++i) out += strAnsiToWideChar(r->bytes[i]);
        out += u')';
        return textOf(out);
      }
      if (t == mtMP4 || (t >= mtMPEG && t <= mtNEV)) {
        miSizeTextFn fn = routineOf(g_videoSize, t);
        // Checked before any text is requested, as both parts come from the same routine.
        if (!codec || !fn) return emptyText();
        strBlock s = fn(*r, maCodecText);
        // The text is copied before the block is released, since the view points into it. The
        // variable is then reused for the size, giving the form "codec (size)".
        out = strView(s);
        memFreeDA(&s);
        out += u" (";
        s = fn(*r, maMovieSizeText);
        out += strView(s);
        memFreeDA(&s);
        out += u')';
        return textOf(out);
      }
      return emptyText();
    }
    case maMovieFrameRate:
      if (!r->word8()) return emptyText();
      appendNumber(out, r->word8());
      return textOf(out);
    default: return emptyText();
  }
}

strBlock miAudioCodecName(uint32_t fourCC) {
  // The first letter sits in the top byte, so 0x666C6163 reads as "flac" on any machine. The array
  // has no closing NUL, which is why the comparisons below state their lengths.
  const char c[4] = {static_cast<char>(fourCC >> 24), static_cast<char>(fourCC >> 16),
                     static_cast<char>(fourCC >> 8), static_cast<char>(fourCC)};
  auto is = [&](const char* name) { return std::string_view(c, 4) == std::string_view(name, 4); };
  // Three letters, then a blank or a NUL.
  auto is3 = [&](const char* name) {
    return std::string_view(c, 3) == std::string_view(name, 3) && (c[3] == ' ' || c[3] == 0);
  };
  if (is3("aac")) return strFromView(u"AAC");
  // The four-letter names must match exactly and in lower case, while "ac3" may be followed by a
  // blank or a NUL.
  if (is("ac-3") || is3("ac3") || is("eac3")) return strFromView(u"AC-3");
  if (is("dts ")) return strFromView(u"DTS Audio");
  if (is("flac")) return strFromView(u"FLAC");
  if (is("lpcm")) return strFromView(u"LPCM");
  if (is3("mp2")) return strFromView(u"MP2");
  if (is3("mp3")) return strFromView(u"MP3");
  if (is("mpga")) return strFromView(u"MPGA");
  if (is("paac")) return strFromView(u"Protected AAC");
  if (is("true")) return strFromView(u"TrueHD");
  if (is("vorb")) return strFromView(u"VORBIS");
  std::u16string out;
  // An unknown code is shown as it is, up to the first NUL and without trailing blanks; a code of
  // 0 gives an empty text.
  for (int i = 0; i < 4 && c[i]; ++i) out += strAnsiToWideChar(static_cast<uint8_t>(c[i]));
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return textOf(out);
}

strBlock miDocumentText(miEntry e) {
  const mediaInfoRecord* r = e.record();
  if (!r) return emptyText();
  const uint16_t t = r->type();
  // These two names are fixed and come first, so a routine registered for either type has no
  // effect here.
  if (t == mtWord) return strFromView(u"Microsoft Word DOC/x");
  if (t == mtInDesign) return strFromView(u"Adobe InDesign");
  if (t >= mtPDF && t <= mtWMF)
    if (miRecordTextFn fn = routineOf(g_kind, t)) return fn(*r);
  return emptyText();
}

strBlock miSD2Text(miEntry e) {
  const mediaInfoRecord* r = e.record();
  if (!r) return emptyText();
  std::u16string out;
  appendRunningTime(out, r->word2());
  // The record is read in SD2's layout without testing the type, so the caller must know it. 185
  // seconds, 16 bits, 44100 Hz and 2 channels give "3:05 SD2 16 bit, 44100 Hz, 2 channels".
  appendAnsi(out, strFormatAnsi(" SD2 %i bit, %li Hz, %li ", r->word12(), r->word4(), r->word8()));
  out += r->word8() == 1 ? u"channel" : u"channels";
  return textOf(out);
}

strBlock miDescription(miEntry e, bool movie) {
  const mediaInfoRecord* r = e.record();
  // A missing record gives an empty text, whereas a record that nobody can describe ends at the
  // "not available" text below.
  if (!r) return emptyText();
  const uint16_t t = r->type();
  if (t == mtAudioCD) {
    std::u16string out;
    appendRunningTime(out, r->word2());
    out += u", AudioCD, 44.100";
    // The unit text brings its own leading blank, so none is added after the number.
    appendResource(out, strIdHz);
    out += u", stereo";
    return textOf(out);
  }
  if (t == mtSD2) return miSD2Text(e);
  if (describedByReader(t))
    if (miDescriptionFn fn = routineOf(g_description, t)) return fn(*r, movie);
  return notAvailable();
}

// ---- file kinds ------------------------------------------------------------------------------------

uint16_t miMediaTypeOfFile(uint32_t code, const strBlock* path) {
  // The path is consulted only when no code is given; a nonzero code wins even if the path would
  // say otherwise.
  if (code == 0 && path) code = ftFileTypeCode(*path, false);
  if (code == 0 || code == ftNoCode) return 0;
  if (code == miKindName8514) return mtUnnamed3;
  // The order decides: listed media kinds, then RAW, then documents, then 3D models. A kind that
  // fits several tests takes the type of the first, so moving a step can change the type of
  // existing files.
  if (uint16_t t = findKind(kMediaKinds, code)) return t;
  if (ftIsRaw(code)) return mtRAW;
  if (uint16_t t = findKind(kDocumentKinds, code)) return t;
  if (ftIs3DModel(code)) return mt3DModel;
  return 0;
}

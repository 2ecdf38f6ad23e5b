// The media-info record: the one 16-byte record per catalogued media file
// (item data entry 0x10002) that tells what kind of medium the file is and
// holds its main technical values, and every routine through which the rest
// of the system reads it: class tests, values by attribute code, display
// texts, the one-line description, and the media type of a file kind.
//
// The stored record, every number big-endian, in memory as on disk:
//   0 u16 media type code
//   2 u16 audio and movies: running time in seconds (0xFFFF: 65,535 s or
//         more, the exact value in tagged value 3); pictures: bit depth
//   4 u32 audio: by type (below); pictures and movies: u16 width, u16 height
//   8 u32 audio: by type; pictures: the reader's own (BMP: u16 horizontal and
//         u16 vertical dots per inch, JPEG 0); movies: frames per second,
//         integer part (a fraction travels as tagged value 1, an f32)
//   12 u32 audio: by type; pictures: the reader's own (JPEG: bit 0 CMYK);
//         movies: the codec, four characters in file order (AVI, FLV) or the
//         movie reader's own
// A document record holds its media type; the rest is the document reader's.
//
// Audio values (offsets 4, 8, 12) by media type:
//   1 MP3             bit rate kbit/s, sample rate Hz, 1 for variable bit rate
//   2 AIFF, 9 SD2,    sample rate Hz, channels, bits per sample (AIFF and DSF
//   11 DSF              channels may be the layouts 0x0501 .. 0x0801)
//   4 WAVE            sample rate Hz, u16 kbit/s (0: worked out) then u16
//                     channels, bits per sample
//   5 audio-CD track  track number, 0, 0
//   6 AAC             bit rate kbit/s, 0, 0
//   7 FLAC            bit rate kbit/s, sample rate Hz, channels
//   8 Apple Lossless  0, 0, 0
//   13 OGG, 15 WMA    bit rate kbit/s, sample rate Hz, channels
//
// Records come from catalog files made elsewhere and from the generator, so
// every routine takes the entry's bytes with their length (miEntry): an entry
// shorter than 16 bytes is an absent record and gets the routine's empty
// answer (false, 0, -1, an empty text). Every text is a new strBlock that the
// caller frees. The routines read only the record they are given and may run
// on any thread.
//
// The texts of the formats whose readers sit above this layer (the JPEG, BMP,
// TIFF, RAW, audio, movie and document readers) come from a table of text
// routines by media type that each reader module fills at start-up, before
// any thread reads records. A type whose reader has not registered answers as
// a type without a text: "n.a." for a description, an empty kind text.
#pragma once
#include <cstdint>

#include "core/byteOrder.h"
#include "core/stringEngine.h"

constexpr uint32_t fdaMediaInfo = 0x10002;
constexpr uint32_t miRecordSize = 16;

// ---- media type codes ------------------------------------------------------------
// Classes: 1-1000 audio, 1001-2000 picture, 2001-3000 movie, 3001-4000 document.
enum : uint16_t {
  mtMP3 = 1,
  mtAIFF = 2,
  mtUnnamed3 = 3,  // no name; the kind-name value 8514 maps to it
  mtWAVE = 4,
  mtAudioCD = 5,
  mtAAC = 6,
  mtFLAC = 7,
  mtALAC = 8,
  mtSD2 = 9,
  mtCAF = 10,
  mtDSF = 11,
  mtAMR = 12,
  mtOGG = 13,
  mtWMA = 15,

  mtJPEG = 1001,
  mtPICT = 1002,
  mtTIFF = 1003,
  mtBMP = 1004,
  mtEPS = 1005,
  mtPSD = 1006,
  mtRAW = 1007,
  mtPNG = 1008,
  mtGIF = 1009,
  mtTGA = 1010,
  mtIFF = 1011,
  mtPPM = 1012,
  mtICO = 1013,
  mtAFPH = 1015,
  mtAFDE = 1016,
  mtAFPU = 1017,
  mtHEIC = 1018,
  mtWEBP = 1020,
  mtAVIF = 1021,
  mtJPEG2000 = 1022,
  mtEXR = 1023,
  mtGPR = 1024,

  mtMP4 = 2001,  // MP4 and QuickTime movies
  mtAVI = 2002,
  mtFLV = 2003,
  mtMPEG = 2004,
  mtWMV = 2005,  // WMV and ASF
  mtMKV = 2006,
  mtDV = 2007,
  mt3GP = 2009,
  mtR3D = 2010,
  mtMXF = 2011,
  mtWEBM = 2012,
  mtBRAW = 2013,
  mtCRM = 2014,
  mtNEV = 2015,

  mtPDF = 3001,
  mtWord = 3002,
  mtInDesign = 3003,
  mtVectorDrawing = 3004,
  mtComicRAR = 3005,
  mtComicZIP = 3006,
  mtComicACE = 3007,
  mtComic7Z = 3008,
  mtEPUB = 3009,
  mtPowerPoint = 3010,
  mtWMF = 3011,
  mt3DModel = 3612,
};

// The kind-name value of the file-type layer that maps to media type 3.
constexpr uint32_t miKindName8514 = 8514;

// ---- attribute codes --------------------------------------------------------------
enum : uint16_t {
  maMovieSizeText = 15,  // the movie reader's size text (also 329)
  maCodecText = 17,      // the movie reader's codec text (asked by 327)
  maBitRate = 120,       // audio, kbit/s
  maSampleRate = 121,    // audio, Hz
  maBitsPerSample = 122,
  maChannels = 123,
  maSeconds = 124,       // audio running time
  maAudioType = 125,     // audio media type (its text: the format name)
  maPictureSize = 220,   // "w x h"
  maPictureWidth = 221,
  maPictureHeight = 222,
  maFormatName = 223,
  maPictureRatio = 224,
  maMegapixels = 225,
  maMovieTime = 320,
  maMovieTimeRate = 321,
  maMovieWidth = 322,
  maMovieHeight = 323,
  maMovieSize = 324,
  maMovieRatio = 325,
  maMovieResolution = 326,
  maMovieCodec = 327,
  maMovieFrameRate = 328,
  maMovieSizeField = 329,  // the same text, as field 1710 asks for it
};

// Channel layouts of AIFF and DSF records, read as 6, 7, 8 and 9 channels.
enum : uint32_t {
  miLayout51 = 0x0501,
  miLayout61 = 0x0601,
  miLayout71 = 0x0701,
  miLayout81 = 0x0801,
};

// Bit 0 of a JPEG record's word at 12.
constexpr uint32_t miFlagCmyk = 1;

// ---- the record -------------------------------------------------------------------

// The stored 16 bytes, with accessors in the stored (big-endian) order.
struct mediaInfoRecord {
  uint8_t bytes[miRecordSize];

  uint16_t type() const { return getBE16(bytes); }
  uint16_t word2() const { return getBE16(bytes + 2); }  // seconds, or bit depth
  uint32_t word4() const { return getBE32(bytes + 4); }
  uint16_t width() const { return getBE16(bytes + 4); }
  uint16_t height() const { return getBE16(bytes + 6); }
  uint32_t word8() const { return getBE32(bytes + 8); }
  uint16_t half8() const { return getBE16(bytes + 8); }   // WAVE: kbit/s
  uint16_t half10() const { return getBE16(bytes + 10); } // WAVE: channels
  uint32_t word12() const { return getBE32(bytes + 12); }

  void setType(uint16_t v) { putBE16(bytes, v); }
  void setWord2(uint16_t v) { putBE16(bytes + 2, v); }
  void setWord4(uint32_t v) { putBE32(bytes + 4, v); }
  void setSize(uint16_t w, uint16_t h) {
    putBE16(bytes + 4, w);
    putBE16(bytes + 6, h);
  }
  void setWord8(uint32_t v) { putBE32(bytes + 8, v); }
  void setHalves8(uint16_t hi, uint16_t lo) {
    putBE16(bytes + 8, hi);
    putBE16(bytes + 10, lo);
  }
  void setWord12(uint32_t v) { putBE32(bytes + 12, v); }
};
static_assert(sizeof(mediaInfoRecord) == miRecordSize, "the stored record is 16 bytes");

// A zeroed record of the media type.
inline mediaInfoRecord miNewRecord(uint16_t type) {
  mediaInfoRecord r{};
  r.setType(type);
  return r;
}

// An entry as a store hands it out: the record when it holds at least 16
// bytes, otherwise absent. Records are often handed over directly.
struct miEntry {
  const uint8_t* data = nullptr;
  uint64_t length = 0;

  constexpr miEntry() = default;
  constexpr miEntry(const void* bytes, uint64_t n) : data(static_cast<const uint8_t*>(bytes)), length(n) {}
  constexpr miEntry(const mediaInfoRecord& r) : data(r.bytes), length(miRecordSize) {}
  constexpr miEntry(const mediaInfoRecord* r) : data(r ? r->bytes : nullptr), length(r ? miRecordSize : 0) {}

  const mediaInfoRecord* record() const {
    return data && length >= miRecordSize ? reinterpret_cast<const mediaInfoRecord*>(data) : nullptr;
  }
};

// ---- class tests and values ------------------------------------------------------------

bool miIsAudio(miEntry e);
bool miIsImage(miEntry e);
bool miIsVideo(miEntry e);
bool miIsDocument(miEntry e);

// Width (221) or height (222); 0 for another code, an absent record or a
// zero size.
uint32_t miImageValue(miEntry e, uint32_t code);
// Width / height; 0 when either side is 0.
double miAspectRatio(miEntry e);
// 0 with the value in *out, or -1 (out untouched). An MP3 record answers 122
// and 123 with 0 and 0xFFFFFFFF. Worked-out bit rates are bits × rate ×
// channels / 1000 in 32-bit unsigned arithmetic.
statusCode miAudioValue(miEntry e, uint32_t code, uint32_t* out);
// Running time (320), width (322), height (323) or frame rate (328); 0 for
// another code and for a record that is no movie or is absent.
uint32_t miVideoValue(miEntry e, uint32_t code);

// ---- texts ----------------------------------------------------------------------------------
// Numbers of the kind "%1.2Lf" are written in the C locale; grouped numbers
// follow the user's locale.

strBlock miImageText(miEntry e, uint32_t code);  // 220 to 225
strBlock miAudioText(miEntry e, uint32_t code);  // 120 to 125
strBlock miVideoText(miEntry e, uint32_t code);  // 15, 320 to 329
// "2.1MP" with the megapixel flag, else the resolution name of the longer
// side (empty below 320).
strBlock miResolutionText(uint32_t width, uint32_t height, bool megapixels);
// The name of an audio codec's four-character code (first character most
// significant): "AAC", "AC-3" …, else its characters without trailing blanks.
strBlock miAudioCodecName(uint32_t fourCC);
strBlock miDocumentText(miEntry e);  // kind text of a document record
strBlock miSD2Text(miEntry e);       // description of an SD2 record
// The one-line description by media type; empty for an absent record,
// "n.a." for a type without one. movie is handed to the movie description.
strBlock miDescription(miEntry e, bool movie);

// The media type of a file kind (the path's when code is 0); 0 for none.
uint16_t miMediaTypeOfFile(uint32_t code, const strBlock* path);

// ---- the text routines of the readers -----------------------------------------------------

// A kind text (picture kind texts, picture format names, document kind texts).
using miRecordTextFn = strBlock (*)(const mediaInfoRecord& r);
// A one-line description; movie as miDescription was given it.
using miDescriptionFn = strBlock (*)(const mediaInfoRecord& r, bool movie);
// The movie reader's size (15) and codec (17) texts.
using miSizeTextFn = strBlock (*)(const mediaInfoRecord& r, uint32_t code);

// Registers the routine for every media type from first to last (null
// removes it). Types above 4000 other than 3612 are ignored. Call at start-up,
// before other threads read records.
void miSetKindText(uint16_t first, uint16_t last, miRecordTextFn fn);
void miSetDescription(uint16_t first, uint16_t last, miDescriptionFn fn);
void miSetVideoSizeText(uint16_t first, uint16_t last, miSizeTextFn fn);
// Removes every registered routine (tests).
void miClearTextRoutines();

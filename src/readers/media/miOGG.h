// The Ogg reader: Vorbis, Opus, FLAC and Speex streams in Ogg files (".ogg",
// ".oga", ".opus", ".spx"). The tags and the cover come from exiftool's XML
// text (through the readers' tools hooks), with ffmpeg's cover-art picture
// when exiftool names a picture it cannot hand out; the running time, the
// sample rate and the channels come from the stream itself: the
// identification header of the first page and the granule position of the
// last page of that logical stream.
//
// The page reader takes every number from the file: a page is used only
// when it lies wholly in the bytes read (a last page cut by the file's end
// is passed over, as ffprobe does), the last page is searched in the last
// 64 KiB only, a granule of all ones (no packet ends on that page) is passed
// over, and a granule of 0 (the header pages: no sound read yet), a running
// time that does not fit 32 bits or a rate of 0 counts as none. Where the
// pages give no running time, exiftool's Composite:Duration is taken.
//
// Media-info record of an Ogg file (type 13), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 kbit/s (the nominal
// bit rate of a Vorbis stream, else 0), 8 sample rate in Hz, 12 channels.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

// The window at the end of the file in which the last page is searched.
constexpr uint32_t oggLastPageWindow = 65536;
constexpr uint32_t oggOpusRate = 48000;

enum class oggCodec : uint8_t { none, vorbis, opus, flac, speex };

// What the pages tell of the first logical stream.
struct oggStreamValues {
  oggCodec codec;
  uint32_t serial;
  uint32_t sampleRate;  // Hz (Opus: 48,000, the rate of its granules)
  uint16_t channels;
  uint16_t preSkip;     // Opus
  uint32_t nominalBitrate;  // Vorbis, bits per second
  bool haveGranule;
  uint64_t lastGranule;
  bool haveTime;        // the pages gave a running time
  uint32_t seconds;     // whole seconds of it
};

// Reads the identification header of the first page (which must start the
// file) and the granule of the last page of its stream: true when the first
// page holds a header of the four codecs.
bool oggReadStreamValues(rbReader* r, oggStreamValues* v);
// The identification packet's facts (its first n bytes at p) into v: true
// for a header of the four codecs.
bool oggIdentify(const uint8_t* p, uint32_t n, oggStreamValues* v);

// Fills the zeroed holder (and the record when given: type 13, the values)
// from the pages and exiftool's XML text: true when exiftool answered or the
// pages gave a running time.
bool oggReadTags(const strBlock& path, mediaInfoRecord* record, audioTagHolder* holder);
// The reader entry (miReader): 1 when the records were stored.
uint8_t miGetOGGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "4:05 OGG, 2, channels, 160, kbps, 44100, Hz" (the zero values left out).
strBlock oggDescription(const mediaInfoRecord& r, bool movie);

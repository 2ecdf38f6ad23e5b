// The WAVE reader: RIFF WAVE, Broadcast Wave and RF64 files (".WAV",
// ".BWF"). One walk over the chunks takes the sound format ("fmt "), the
// sample count of compressed sound ("fact"), the data size ("data", or the
// 64-bit size of "ds64", which then holds), an ID3 tag with its cover
// ("ID3 "), the broadcast description ("bext") and an ISRC ("axml"); the
// XMP packet of "_PMX" goes to the XMP reading (readers/media/xmpHooks.h),
// which stores its IPTC and EXIF records for the item.
//
// Every size comes from the file: a chunk is read only inside the file, the
// "bext" fields at most (602 bytes), at most 1 MiB of "axml", the bytes of
// "_PMX" that lie in the file (a chunk claiming more than
// miXmpMaxPacketBytes is passed over with a log line); an RF64 "data" chunk, whose size field holds all ones, is stepped
// over by the ds64 size, so the chunks behind the sound are read too. A
// chunk header that cannot be read, or has size 0, ends the walk.
//
// Media-info record of a WAVE file (type 4), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 sample rate, 8 kbit/s
// (16 bits), 10 channels, 12 bits per sample (16 for ADPCM).
#pragma once
#include <cstdint>
#include <string>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

constexpr uint32_t wavMaxAxml = 1u << 20;
constexpr uint16_t wavFormatAdpcm = 2;

// What the chunk walk found.
struct wavFacts {
  uint16_t formatTag, channels, blockAlign, bitsPerSample;
  uint32_t samplesPerSecond, avgBytesPerSecond;
  uint32_t sampleCount;  // "fact"
  uint64_t dataSize;     // ds64, else "data", else the RIFF size
  bool hasDs64;
  bool tagDue;           // an ID3 tag, a description or an ISRC was read
  uint32_t pmxBytes;     // size the XMP chunk claims
  std::string xmp;       // the XMP chunk's bytes read
};

// Walks the chunks of the open file into the facts and the holder (ID3 tag,
// the "bext" lines as its comment, the ISRC); with a preview buffer and a
// request, the ID3 cover becomes the preview at the request's edge. -1 when
// the file is no RIFF or RF64 file; a form type other than "WAVE" walks
// nothing (0).
statusCode wavWalkChunks(rbReader* r, wavFacts* facts, audioTagHolder* holder, bool readXmp, DA* preview,
                         miReadOptions* request);
// The record of the facts, with the running time in whole seconds in
// *seconds (the record's field holds 0xFFFF above 65,535); *rate (may be
// null) gets the sample rate worked out.
mediaInfoRecord wavRecord(const wavFacts& f, uint32_t* seconds, uint32_t* rate);

// The reader entry (miReader): 1 when a record was stored.
uint8_t miGetWAVInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "0:10  WAV 2 channels 16 bit 44,100 Hz" ("WAV mono 16 bit" for one).
strBlock wavDescription(const mediaInfoRecord& r, bool movie);
// The numbers of a WAVE record (120 kbit/s, 121 rate, 122 bits, 123
// channels, 124 seconds): 0, or -1 for another record or code.
statusCode wavValue(uint32_t code, const mediaInfoRecord* r, uint32_t* out);
// Registers wavDescription for media type 4. At start-up.
void wavInstallTexts();

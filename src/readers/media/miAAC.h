// The MP4 audio reader: AAC and Apple Lossless in the MP4 container (".m4a",
// ".m4b", ".m4p", ".m4r", ".aac"), and ADTS streams named ".aac". No audio
// is decoded.
//
// MP4: the top-level atoms are walked to their end (the "mdat" bytes give the
// bit rate), "moov"/"mvhd" gives the running time (version 0 and 1 layouts),
// the first track's "stsd" tells Apple Lossless ("alac") from AAC and gives
// the channels and the sample rate, and "moov"/"udta"/"meta"/"ilst" holds the
// tags and the cover. ADTS: an ID3v2 tag in front, then frames of 1,024
// samples; the first header gives the rate and the channels.
//
// Every size comes from the file: an atom is read only inside its parent and
// the file, a 64-bit size is taken as such, a text above 1 MiB or a picture
// above 32 MiB (the ID3 reader's caps) is not read, and every walk moves
// forward.
//
// Media-info record (type 6 AAC, 8 Apple Lossless), big-endian: 2 seconds
// (0xFFFF above 65,535, the seconds then in tagged value 3 behind the
// record), 4 kbit/s (0 for Apple Lossless), 8 and 12 zero.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

// Files below this size are not read.
constexpr uint64_t aacMinFileSize = 6000;

// What a walk found beside the holder's values.
struct aacFacts {
  bool adts;
  bool lossless;
  uint64_t mdatBytes;  // of the top-level "mdat" atoms, or of the ADTS frames
  uint64_t frames;     // ADTS frames
};

// Walks the atoms of the open MP4 file into the holder: true once "mvhd"
// was read.
bool aacWalkAtoms(rbReader* r, audioTagHolder* holder, aacFacts* facts);
// Reads the ADTS stream (behind an optional ID3v2 tag) into the holder:
// true when the first frame header was found.
bool aacWalkAdts(rbReader* r, audioTagHolder* holder, aacFacts* facts);

// The reader entry (miReader): 1 when the file was read.
uint8_t miAacReadFile(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "4:05  AAC  128 kbps" (without the bit rate when it is 0).
strBlock miAACDescription(const mediaInfoRecord& r, bool movie);
// "4:05  Apple Lossless".
strBlock miALACDescription(const mediaInfoRecord& r, bool movie);

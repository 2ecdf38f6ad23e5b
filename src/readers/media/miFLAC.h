// The FLAC reader: FLAC files (".flac"), with an ID3v2 tag in front of the
// stream when there is one. The metadata blocks give the technical values
// (STREAMINFO), the tags (VORBIS_COMMENT) and the cover (PICTURE); no audio
// is decoded.
//
// Every length comes from the file: a block is read only inside the file,
// its fields only inside the block; a comment above 1 MiB or a picture above
// 32 MiB (the ID3 reader's caps) is stepped over, and the walk always moves
// forward. An empty block (PADDING of length 0) ends nothing but itself.
//
// Media-info record of a FLAC file (type 7), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 kbit/s, 8 sample rate
// in Hz, 12 channels.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

constexpr uint32_t flacMaxComment = id3MaxTextFrame;
constexpr uint32_t flacMaxPicture = id3MaxPictureFrame;

// Block types read.
enum : uint8_t { flacStreamInfo = 0, flacVorbisComment = 4, flacPicture = 6 };

// The leading decimal number of a value text (its first 255 bytes), kept in
// 16 bits: "3/12" gives 3, "2009-05-01" 2009, a text without digits 0.
uint16_t flacLeadingNumber(const char* text, uint64_t length);
// Reads the comments of a VORBIS_COMMENT body (from its vendor length) of
// length bytes at the offset into the holder by the comment table: the
// texts only where the holder has none yet, the numbers every time. Shared
// with the Ogg streams, whose comment packets hold the same body.
void flacReadComments(rbReader* r, uint64_t offset, uint64_t length, audioTagHolder* holder);
// Reads the file behind the optional ID3v2 tag into the holder: true when
// the "fLaC" signature was found.
bool flacReadStream(rbReader* r, audioTagHolder* holder);

// The reader entry (miReader): 1 when the file was read.
uint8_t flacScan(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "5:00 FLAC 2 channels, 1,411  kbps, 44,100  Hz".
strBlock flacInfoText(const mediaInfoRecord& r, bool movie);

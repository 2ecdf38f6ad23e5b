// Audio tags: the in-memory audioTagHolder that every audio reader fills, the
// stored audioTagRecord it becomes (item data entry 0x10001) with the
// operations that read it back, and the ID3 tag reader (ID3v2.2, 2.3, 2.4 and
// ID3v1) that fills a holder from a file.
//
// The stored record, all integers big-endian:
//   0  "BB"            2  u16 bytes of the string area
//   4  u32 bitrate     8  u32 sample rate
//   12 u16 seconds (0xFFFF above 65,535)
//   14 u8 channel mode, 15 u8 MPEG version bits, 16 u8 layer bits, 17 u8 VBR
//   18 u16 year, 20 u16 track, 22 u16 track count
//   24 eight u16 string lengths: title, artist, album, comment, genre,
//      encoder, composer, lyrics
//   40 u16 text encoding: 1 UTF-8 (always written), 0 Windows-1252
//   42 the eight strings back to back, without terminators
// The ISRC is stored beside it as text entry 11, the beats per minute as
// tagged value 23 (2 bytes, native order).
//
// Records come from catalogs made elsewhere, so the reading operations take
// the entry's bytes with their length, check every length against both the
// string-area field and the bytes really there, and never write: lists,
// search and the inspector read the same record from several threads. They
// allocate nothing but the string they return. A damaged or foreign record
// reads as empty texts and 0 numbers.
//
// The ID3 reader reads through a buffered reader at absolute offsets. Tags
// are outside bytes: every index is checked against the data read, a text
// frame above 1 MiB and a picture above 32 MiB are skipped, and no buffer is
// allocated before its length has been checked against the file.
#pragma once
#include <cstdint>
#include <span>

#include "core/memoryEngine.h"
#include "system/rbReader.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "resources/stringTable.h"

// ---- the holder ----------------------------------------------------------------------

// Four-character kinds of the cover picture, first character most significant.
enum : uint32_t {
  audioPictureJpeg = 0x4a504547,  // "JPEG"
  audioPicturePng = 0x504e4766,   // "PNGf"
  audioPictureBmp = 0x424d5066,   // "BMPf"
};

// Tag kinds.
enum : uint16_t { audioTagNone = 0, audioTagId3v1 = 1, audioTagId3v22 = 2, audioTagId3v23 = 3, audioTagId3v24 = 4 };

// One file's audio values and tags; made zeroed by the reader that fills it.
// Its texts and picture are released by audioTagRecordWrite or
// audioTagHolderFree.
struct audioTagHolder {
  uint32_t duration;    // seconds
  uint32_t bitrate;     // kbps
  uint32_t sampleRate;  // Hz
  uint8_t channelMode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  uint8_t mpegVersion;  // frame header bits: 0 MPEG 2.5, 2 MPEG-2, 3 MPEG-1
  uint8_t mpegLayer;    // frame header bits: 1 Layer III, 2 Layer II, 3 Layer I
  uint8_t protection;
  uint8_t vbr;          // 1: the bitrate is the average of a VBR header
  uint16_t tagKind;     // audioTagNone ... audioTagId3v24
  uint16_t lossless;    // Apple Lossless (holder only)
  uint16_t channels;    // where the reader knows it (holder only)
  uint16_t genreNumber; // genre byte of an ID3v1 tag (holder only)
  uint16_t year;
  uint16_t track;
  uint16_t trackCount;  // 0: not given
  strBlock title, artist, album, composer, comment, genre, lyrics, encoder, isrc;
  uint16_t bpm;         // 0: not given
  uint8_t* picture;     // the cover as stored in the file (malloc), or null
  uint32_t pictureLength;
  uint32_t pictureKind; // audioPictureJpeg, audioPicturePng, audioPictureBmp
};

// Frees the nine texts and the picture and clears them; harmless on a
// holder freed already.
void audioTagHolderFree(audioTagHolder* h);
// The UTF-8 bytes of the eight record texts, with those of the ISRC when
// withIsrc is set.
uint64_t audioTagHolderTextBytes(const audioTagHolder* h, bool withIsrc);

// ---- the stored record -----------------------------------------------------------------

constexpr uint32_t fdaAudioTagRecord = 0x10001;
constexpr uint32_t fdaIsrcText = 11;
constexpr uint16_t tlvBeatsPerMinute = 23;
constexpr uint32_t audioTagHeaderSize = 42;
constexpr uint16_t audioTagMagic = 0x4242;  // "BB"
// The largest string area (and string) the 16-bit fields can describe.
constexpr uint32_t audioTagMaxStrings = 0xFFFF;

// Codes of the reading operations; field id = audioTagFieldBase + code.
enum : uint32_t {
  atArtist = 1,
  atAlbum = 2,
  atTitle = 3,
  atComment = 4,
  atGenre = 5,
  atEncoder = 6,
  atComposer = 7,
  atLyrics = 8,
  atYear = 66,
  atDuration = 67,
  atTrack = 68,
  atBitrate = 69,
  atSampleRate = 70,
  atChannelMode = 71,
  atMpegKind = 72,
  atTextBytes = 73,  // a number only: the sum of the eight string lengths
};
constexpr uint32_t audioTagFieldBase = 2500;

// String-table ids of the record's texts.
enum : uint32_t {
  sidAudioKbps = strIdKbps,       // " kbps"
  sidAudioStereo = 8268,          // channel mode 0
  sidAudioJointStereo = 8269,     // 1
  sidAudioDualChannel = 8270,     // 2
  sidAudioSingleChannel = 8271,   // 3
  sidAudioTrackOfCount = 8605,    // "%i of %i"
  sidAudioMpeg1 = 8606,           // version bits 3
  sidAudioMpeg2 = 8607,           // version bits 2
  sidAudioMpeg3 = 8608,           // version bits 0 (MPEG 2.5)
  sidAudioLayer1 = 8609,          // layer bits 3
  sidAudioLayer2 = 8610,          // layer bits 2
  sidAudioLayer3 = 8611,          // layer bits 1
  sidAudioKbpsVbr = 8612,         // " kbps (VBR)"
  sidAudioHz = strIdHz,           // " Hz"
  sidGenreFirst = 18289,          // genre n is sidGenreFirst + n
};
constexpr uint32_t id3GenreCount = 126;  // genres 0 .. 125 have names

// The values of the record's header in host order.
struct audioTagInfo {
  uint32_t bitrate;
  uint32_t sampleRate;
  uint16_t seconds;
  uint16_t year;
  uint16_t track;
  uint16_t trackCount;
  uint8_t channelMode;
  uint8_t mpegVersion;
  uint8_t layer;
  uint8_t vbr;
};

// Builds the record from the holder and stores it for the item: with replace
// set it replaces the item's entry 0x10001 or inserts it in order (memChFDA),
// otherwise it appends it (memAFDae). No record is built when the holder has
// no text and both duration and bitrate are 0. Also stores a non-empty ISRC
// (entry 11: set in order with replace, appended otherwise) and a non-zero
// BPM (tagged value 23), whether or not a record was due. A text whose UTF-8
// form would push its length or the string total past 65,535 bytes is cut at
// a character boundary. Consumes the holder's texts and picture. Returns the
// store's status for the record (0 when none was due), or -108 when its
// buffer cannot be allocated; *totalBytes (may be null) gets the string bytes
// stored (0 without a record).
statusCode audioTagRecordWrite(audioTagHolder* h, uint32_t itemId, FDA* store, uint32_t* totalBytes,
                               bool replace);

// The text of a code: 1-8 the strings, 66-72 the numbers as display texts.
// Empty for a record without the magic, a code without a text, or a string
// that does not lie inside the string area and the entry.
strBlock audioTagText(std::span<const uint8_t> record, uint32_t code);
// The number of a code (66-73); 0xFFFFFFFF without a record (no data), 0
// when the magic is missing or the code has no number.
uint32_t audioTagNumber(std::span<const uint8_t> record, uint32_t code);
// -1 when the magic is missing, else 0 with the header in *out.
statusCode audioTagHeader(std::span<const uint8_t> record, audioTagInfo* out);
// Title, artist, album, genre and encoder, the non-empty ones joined by ", ".
strBlock audioTagSummary(std::span<const uint8_t> record);
// True when the encoding word says UTF-8 (1 or more).
bool audioTagIsUtf8(std::span<const uint8_t> record);

// ---- the ID3 reader -----------------------------------------------------------------------

constexpr uint32_t id3MaxTextFrame = 1u << 20;     // larger text frames are skipped
constexpr uint32_t id3MaxPictureFrame = 32u << 20; // larger picture frames are skipped
constexpr uint32_t id3v1Size = 128;

// Reads the ID3v2 tag whose "ID3" the caller found at *offset into the holder
// and moves *offset past it (header size + 10). Returns the status of a
// failing header read or of a failing read of a realigned frame header (the
// offset then stays), else that of the last frame header read (0 normally).
// The tag kind becomes 2, 4, or 3 for another version above 2; version bytes
// 0 and 1 read no frames.
statusCode id3ReadTag(audioTagHolder* h, uint64_t* offset, rbReader* r);
// Decodes the text frame data at the offset (from its encoding byte) and
// stores it in *text, or appends it behind a blank when *text holds text.
void id3ReadFrameText(rbReader* r, uint64_t offset, uint32_t length, strBlock* text);
// Takes the picture of picture frame data (APIC from its encoding byte, PIC
// from behind it) or of another cover container: 0 when a picture was taken
// or the holder has one already, -1 for data under 100 bytes or above
// id3MaxPictureFrame, -2 when no picture was recognised (or its bytes could
// not be read).
statusCode id3ReadPicture(audioTagHolder* h, uint64_t offset, uint32_t length, rbReader* r);
// "3/12" gives 3 and 12, "7" gives 7 and 0, an empty text 0 and 0.
void id3ParseTrack(const strBlock& text, uint16_t* track, uint16_t* count);
// The string-table name of an ID3v1 genre number; empty above 125.
strBlock id3GenreName(uint32_t n);
// Reads the ID3v1 tag in the last 128 bytes of the file: 0 when one was read
// (tag kind 1), stNotFound when the bytes do not start with "TAG", else the read's
// status.
statusCode id3ReadV1(audioTagHolder* h, rbReader* r);

// ---- the MP3 reader ------------------------------------------------------------------------
//
// The first MPEG audio frame (MPEG-1, 2 or 2.5, Layer II or III) gives the
// version, layer, channel mode, sample rate and bit rate; the running time
// comes from the file size, or, behind a "Xing" header with a frame count,
// from the frames (1,152 samples each, 576 for MPEG-2 and 2.5 Layer III) with
// the bit rate as the average over them. The search for the frame looks at
// every byte of the reader's window in memory; a file without a frame is
// searched to its end.
//
// Media-info record of an MP3 (type 1), big-endian: 2 seconds (0xFFFF above
// 65,535, the seconds then in tagged value 3), 4 kbit/s, 8 sample rate, 12
// flags (bit 0: the bit rate is a VBR average).

constexpr uint32_t mp3MinFileSize = 500;
constexpr uint32_t mp3FlagVbr = 1;

// A frame header's facts; valid is false for anything the reader does not
// take (no sync, reserved version, Layer I, a free or bad bit rate, a
// reserved sample rate).
struct mp3FrameHeader {
  bool valid;
  uint8_t version, layer, protection, channelMode;
  uint32_t sampleRate, bitrate;  // Hz, kbit/s
  uint32_t samplesPerFrame;
  uint32_t xingOffset;  // from the frame start
};
mp3FrameHeader mp3ParseHeader(uint32_t header);

// The offset of the first valid frame header at or behind from, found in the
// reader's window; -1 when there is none before the end or a read fails.
int64_t mp3FindFrame(rbReader* r, uint64_t from);

// True for the Mac types of MPEG audio and their creators, the type codes
// ".MP4" and ".M4V", and names ending in ".mp3" in any case.
bool mp3IsMpegAudio(const strBlock& path);
// Fills the zeroed holder from the file: the ID3v2 tag at the start, the
// frame, the Xing header and, when the ID3v2 tag gave no title, artist, album
// or comment, the ID3v1 tag. True when a frame header was found.
bool mp3Scan(const strBlock& path, audioTagHolder* h);
// The record of the holder's values.
void mp3FillRecord(const audioTagHolder& h, mediaInfoRecord* record);
// Appends the record for item 0; the store's status.
statusCode mp3MediaInfoWrite(const audioTagHolder& h, FDA* itemData);
// "4:05  MP3  192 kbps (VBR), 44,100 Hz".
strBlock mp3Description(const mediaInfoRecord& r, bool movie);
// The reader entry (miReader): 1 when a frame was found and the records were
// stored; the tag kind goes into the request's bitsPerPixel.
uint8_t miGetMP3Info(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// Registers mp3Description for media type 1. At start-up.
void mp3InstallTexts();

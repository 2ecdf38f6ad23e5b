// The EXIF code of the image readers.
//
// Every reader that finds EXIF data fills one in-memory exifInfoRecord; it is
// packed into the stored block exifRecord ("exi1"), the item data entry
// 0x10006 through which the rest of the system reads an item's EXIF and GPS
// data, with three values the block has no room for (lens text, capture date,
// exposure bias) in the item's tagged values. This header holds the record
// and the block, the walker that fills a record from a TIFF structure, and the
// display texts and numbers read from a stored block.
//
// The stored block, every number big-endian, 120-byte header:
//   0 "exi1"            4 u16 bytes of the texts behind the header
//   6 u16 120           8 version (its four characters in order; 00 00 00 01
//                         for the marker 1)
//   12 u32 focal length 16 u8 flash fired, 17 zero, 18 u16 ISO
//   20, 24, 28 u32 rwTime DateTime, DateTimeOriginal, DateTimeDigitized
//   32, 36, 40, 44 u16 pairs: exposure time, F-number, shutter speed,
//                  subject distance (numerator, denominator)
//   48..85 the GPS group: 48 u32 GPS version, 52 latitude (six u16: degrees,
//          minutes, seconds as numerator/denominator), 64 its reference byte,
//          66 longitude, 78 its reference, 80 below sea level, 82 altitude
//          pair
//   86 u16 text slots (8)  88 eight u16 slot lengths   104 zero
//   108 u16 view word: direction in whole degrees << 7 | tilt 0..127 (GPS)
//   110 u16 view distance in units of 10 m (GPS)       112 zero
//   120 the texts of slots 0 to 7, UTF-8, without terminators
// The GPS group (48..85 and 108..111) is written only when a latitude or
// longitude number is non-zero.
//
// Stored blocks come from catalogs made elsewhere: every reader of a block
// takes the entry's bytes with their length, reads nothing of a block shorter
// than its header, and reads no text unless 120 plus the slot lengths fits
// both the total at offset 4 and the entry (a block that fails gives no
// texts). The readers never write and allocate only the string they return,
// so lists and search may call them from any thread.
//
// The walker reads only through the buffered reader, at base + offset in
// 64-bit arithmetic, so a crafted offset or count cannot wrap; a text is read
// only when all its bytes are in the file and at most exifMaxTextBytes of it
// are taken. A directory is walked at most once and the walk stops after
// exifMaxDirectories directories or exifMaxEntries entries, so that pointer
// cycles and endless chains end.
#pragma once
#include <cstdint>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "system/rbReader.h"

// ---- the in-memory record ----------------------------------------------------------

// Text slots of the record; 0 to 7 are the stored slots, the lens travels as
// tagged value 2.
enum : uint32_t {
  exifImageDescription = 0,
  exifMaker = 1,
  exifModel = 2,
  exifSoftware = 3,
  exifArtist = 4,
  exifCopyright = 5,
  exifUserComment = 6,
  exifUniqueImageID = 7,
  exifLens = 8,
  exifTextSlots = 9,
  exifStoredSlots = 8,
};

// A rational of two 16-bit numbers (for signed values the bits of int16).
struct exifRational16 {
  uint16_t num, den;
};

// A coordinate: degrees, minutes and seconds as numerator/denominator pairs
// in native order, then the reference character ('N', 'S', 'E', 'W' or 0).
struct exifCoordinate {
  uint16_t dms[6];
  uint8_t ref;
};

// Zeroed by its maker before use; native byte order. The record owns its
// texts: exifStoreItem and exifFreeInfo release them.
struct exifInfoRecord {
  uint32_t version;          // four characters, first most significant; 1 = EXIF without a version tag
  uint8_t bigEndian;         // 1 for "MM" data; used while reading
  uint16_t orientation;      // 1..8, 0 when absent; not stored
  uint8_t flashFired;        // 0/1
  rwTime dateTime;           // DateTime
  rwTime dateTimeOriginal;   // DateTimeOriginal
  rwTime dateTimeDigitized;  // DateTimeDigitized
  packedDate captureDate;    // also for dates before 1960 that have no rwTime
  uint16_t iso;
  exifRational16 exposureTime;  // seconds
  exifRational16 fNumber;
  exifRational16 shutterSpeed;  // APEX
  exifRational16 subjectDistance;
  uint32_t focalLength;  // whole millimetres
  float exposureBias;    // EV
  uint32_t gpsVersion;   // non-zero: a GPS group; 1 = GPS data without a version tag
  exifCoordinate latitude;   // normalised by exifDegreesToDms
  exifCoordinate longitude;
  uint8_t altitudeBelowSea;
  exifRational16 altitude;  // metres
  int16_t distanceRef;      // the first two characters of the destination-distance reference
  double tilt;              // degrees
  uint32_t distance;        // view distance in metres
  float direction;          // azimuth in degrees, 0..360
  strBlock texts[exifTextSlots];
};

// Releases the nine texts and leaves them unallocated.
void exifFreeInfo(exifInfoRecord* info);

// True when the version or the GPS version is non-zero or one of the stored
// text slots 0..7 has a character (the lens does not count).
bool exifHasData(const exifInfoRecord& info);

// ---- the stored block ----------------------------------------------------------------

// Offsets of the stored block.
enum : uint32_t {
  exiTextTotal = 4,
  exiHeaderSizeField = 6,
  exiVersion = 8,
  exiFocalLength = 12,
  exiFlash = 16,
  exiIso = 18,
  exiDateTime = 20,
  exiDateTimeOriginal = 24,
  exiDateTimeDigitized = 28,
  exiExposureTime = 32,
  exiFNumber = 36,
  exiShutterSpeed = 40,
  exiSubjectDistance = 44,
  exiGpsVersion = 48,
  exiLatitude = 52,
  exiLatitudeRef = 64,
  exiLongitude = 66,
  exiLongitudeRef = 78,
  exiBelowSea = 80,
  exiAltitude = 82,
  exiSlotCount = 86,
  exiSlotLengths = 88,
  exiViewWord = 108,
  exiViewDistance = 110,
  exiHeaderSize = 120,
};
constexpr uint32_t exifMagic = 0x65786931;  // "exi1"

// Item data entry types and tagged-value keys written with the block.
enum : uint32_t { exifEntryType = 0x10006 };
enum : uint16_t { exifTagLens = 2, exifTagCaptureDate = 20, exifTagExposureBias = 31 };

// Modes of exifStoreItem.
enum : uint32_t { exifStoreMerge = 0, exifStoreAppend = 3 };

// The stored block as a byte block (element size 1, count = bytes), or an
// unallocated block when the version and the GPS version are 0 and the eight
// texts are empty, or when memory runs out. A text is cut at a character
// boundary so that every slot length and the total fit 16 bits; a view
// distance above 655,350 m is stored as 65,535.
DA exifPackRecord(const exifInfoRecord& info);
// Fills a zeroed record from a stored block of length bytes (nothing from a
// block shorter than its header; no texts from one whose lengths do not fit).
void exifUnpackRecord(const uint8_t* block, uint32_t length, exifInfoRecord* info);
// Merges the new record into the old one: old values win, the new record
// fills the gaps; a text that moves leaves the new record's slot unallocated.
void exifMergeRecords(exifInfoRecord* newer, exifInfoRecord* old);
// Packs and stores the record for one item: mode 0 merges it with the item's
// existing entry 0x10006 (or appends when there is none), mode 3 appends a
// new entry. stored (optional) gets 1 when a block was written, 0 when the
// record was empty; tagged (optional) gets 1 once the tagged values were
// handled; with tags given, the tagged values go into that list instead of
// the store (lens appended as key 2, key 20 replaced by the capture date, key
// 31 set to the exposure bias, each only when set; in mode 0 the lens and the
// bias only when the item or the list has none yet). Releases the record's
// nine texts in every case. Returns the status of the block's store (stInvalid
// without a store).
statusCode exifStoreItem(exifInfoRecord* info, uint32_t itemId, FDA* store, uint32_t mode, uint8_t* stored,
                         uint8_t* tagged, TLVBuffer* tags);
// Offset of text slot n behind the header: the sum of the lengths of slots 0
// to n - 1, or 0 for n at most 0 or above the slot count (offset 86, taken as
// 8 when it reads above 20 or as the little-endian 8). 0 for a block shorter
// than its header.
uint32_t exifStringOffset(const uint8_t* block, uint32_t length, int32_t n);
// True when the block's texts may be read: 120 plus the eight slot lengths
// fits the total at offset 4 and the total fits the entry.
bool exifTextsFit(const uint8_t* block, uint32_t length);
// Swaps each of the six u16 of a 12-byte coordinate group in place: between
// the stored and the in-memory form.
void exifSwapGps(uint16_t group[6]);

// ---- the walker ------------------------------------------------------------------------

enum : uint16_t {
  tiffByte = 1,
  tiffAscii = 2,
  tiffShort = 3,
  tiffLong = 4,
  tiffRational = 5,
  tiffUndefined = 7,
  tiffSRational = 10,
};
enum : uint16_t { tiffTagExifIfd = 34665, tiffTagGpsIfd = 34853 };

constexpr uint32_t exifMaxDirectories = 1024;
constexpr uint32_t exifMaxEntries = 1u << 18;
constexpr uint32_t exifMaxTextBytes = 65536;

// One 12-byte directory entry, converted from the file's byte order.
struct exifEntry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;  // the value field as a number
  uint8_t raw[4];  // the value field's bytes as they stand in the file
};

// What the entry handlers need of a walk: offsets count from base, numbers
// are in the byte order named. The rest is the walker's own position.
struct exifWalkState {
  uint64_t base;
  bool bigEndian;
  uint32_t directory;    // offset of the directory being walked
  uint32_t pendingExif;  // EXIF directory to walk at the end of the chain, 0 none
  uint32_t pendingGps;   // GPS directory to walk after that, 0 none
  bool gpsMode;          // the directories walked now are GPS data
};

// Walks the TIFF structure at base (header, the chain of directories, then
// the EXIF directory's chain, then the GPS directory's) and hands the filled
// record to info, whose texts are released first; with no record it only
// walks. A wrong byte-order mark gives an empty record, a wrong magic one with
// only the byte-order flag; a failed read ends the walk with what was found.
void exifParseTiff(rbReader* r, uint64_t base, exifInfoRecord* info);
// Reads the entry at the absolute offset: 0, or the read's status.
statusCode exifReadEntry(rbReader* r, uint64_t offset, bool bigEndian, exifEntry* e);
// The entry's short value: for BYTE with count 1 its first byte, for SHORT
// with count 1 or 2 its first SHORT, for LONG with count 1 the value; else 0.
uint32_t exifShortValue(const exifEntry& e, bool bigEndian);
// Applies one entry of a main or EXIF directory to the record.
void exifTag(const exifEntry& e, uint32_t shortValue, exifInfoRecord* info, rbReader* r, const exifWalkState& w);
// Applies one entry of a GPS directory to the record.
void exifGpsTag(const exifEntry& e, exifInfoRecord* info, rbReader* r, const exifWalkState& w);

// Text encodings of exifReadString. UTF-16 is read in the file's byte order
// unless a byte-order mark at the start says otherwise.
enum class exifText : uint8_t { utf8, utf16le, utf16be };
// The text of an ASCII or UNDEFINED value of count bytes: as UTF-8 from the
// value field when count is at most 4 and the field is given (control
// characters but CR and LF removed), otherwise read at the absolute offset in
// the encoding, up to its first zero, at most exifMaxTextBytes of it. Empty
// when the bytes are not all in the file.
strBlock exifReadString(rbReader* r, uint64_t offset, uint32_t count, const uint8_t* valueField, exifText enc);
// Reads a date text ("YYYY:MM:DD HH:MM:SS", at most 20 bytes, starting with 1
// or 2) into *date (0 when it is none or before 1960) and, when it has a
// month, a year not later than this one, an rwTime or a year before 1970, and
// the packed date is empty or overwrite is set, into *packed.
void exifReadDate(rbReader* r, uint64_t offset, uint32_t count, rwTime* date, packedDate* packed, bool overwrite);
// Numerator and denominator (u32 at offset and offset + 4) in 16 bits: 0/0
// for a zero denominator or a failed read; a numerator above 32512 (as a
// signed number) scales both so that it becomes 32512; a denominator still
// above 65535 (above 32767 in magnitude for signed values, or a signed
// numerator beyond 16 bits) scales both by magnitude into 16 bits. A non-zero
// number never becomes 0 by scaling.
exifRational16 exifReadRational16(rbReader* r, uint64_t offset, bool bigEndian, bool isSigned = false);
// Numerator / denominator as unsigned numbers; 0 for a zero denominator or a
// failed read.
double exifReadRationalD(rbReader* r, uint64_t offset, bool bigEndian);
// Degrees, minutes and seconds (three rationals) as one value, stored in the
// group by exifDegreesToDms, 0 too unless the degrees have no denominator
// (the reference is left alone).
void exifReadGpsCoordinate(rbReader* r, uint64_t offset, bool bigEndian, exifCoordinate* group);

// ---- texts and coordinates --------------------------------------------------------------

// Field numbers of exifFieldText beyond the text slots 0..8.
enum : uint32_t {
  exifFieldFStop = 100,
  exifFieldExposureTime = 101,
  exifFieldFocalLength = 102,
  exifFieldIso = 103,
  exifFieldVersion = 104,
  exifFieldDateTime = 105,
  exifFieldDateTimeOriginal = 106,
  exifFieldDateTimeDigitized = 107,
  exifFieldFlash = 108,
  exifFieldGpsPosition = 109,
  exifFieldGpsAltitude = 110,
  exifFieldGpsDecimal = 111,
  exifFieldGpsAzimuth = 112,
  exifFieldGpsTilt = 113,
  exifFieldBestDate = 1058,
  exifFieldBestDay = 1059,
  exifFieldOriginalDay = 1061,
  exifFieldDescriptionLine = 12234,
};
// String ids of the flash text.
enum : uint32_t { exifStrDidFire = 8406, exifStrDidNotFire = 8407 };

// The display text of one field of a stored block into *out (format: a date
// format code of strFromRwTime, -1 for the field's default): 0 with the text,
// -1 when there is none (out untouched; a number outside the table writes an
// empty string). -1 and nothing written for a block without data or shorter
// than its header.
int16_t exifFieldText(const uint8_t* block, uint32_t length, uint32_t field, strBlock* out, int32_t format);
// 102 focal length and 103 ISO (-1 when 0), 1058 and 1059 the best date's
// rwTime (may be 0); any other number writes 0 and returns 0; -1 for a block
// without data.
int16_t exifNumber(const uint8_t* block, uint32_t length, uint32_t field, uint32_t* out);
// Signed decimal degrees of a stored group (13 bytes: six big-endian u16 and
// the reference), in single precision.
float exifGpsDegrees(const uint8_t* storedGroup);
// The same of an in-memory group in double precision.
double exifGpsDegreesD(const exifCoordinate& group);
// Fills the six numbers of a group in the normalised form: whole degrees x10
// over 10, whole minutes x10 over 10, seconds cut at the thousandth x1000 over
// 1000, of |degrees|; the reference is the caller's. Numbers beyond 16 bits
// saturate; a value that is no number gives zeros.
void exifDegreesToDms(double degrees, exifCoordinate* group);
// The degree/minute/second text of a position in signed degrees: "N 48° 7'
// 30.000\" , W 11° 30' 0.000\"", or in the short form "N 48° 7', W 11° 30'";
// empty when both are 0.
void exifLatLongText(strBlock* out, double latitude, double longitude, bool shortForm);

// ---- value texts -----------------------------------------------------------------------
//
// Texts of other cataloguers' exports and coordinates typed by the user,
// turned into the record's rationals. Numbers are decimal, leading blanks
// skipped, read up to the first other character; a part without digits reads
// 0. A number beyond 16 bits makes a fraction 0/0 and leaves a coordinate
// group as it was.

// "1/125" as 1 over 125; 0/0 without a "/".
exifRational16 exifParseFraction(const strBlock& text);
// "f2,8" (a leading character, whole digits, a comma, the tenths) as 28 over
// 10; 0/0 without a ",". Only the first digit behind the comma counts.
exifRational16 exifParseFraction2(const strBlock& text);
// The form of exifLatLongText, reference first ("N 48° 7' 30.000\""), into
// the group: degrees and minutes over 1, the seconds by the fraction rule
// (two decimals or none over 100, one over 100, three over 1000, four or more
// over 10000 from the first four, falling back to 1000 and then 100 while the
// numerator does not fit 16 bits). Nothing for an empty text, no group or a
// text without the blanks of the form.
void exifParseDegreesText(const strBlock& text, exifCoordinate* group);
// The form with the reference last ("48°7'30.5\"N"); U+2032 and U+2033 serve
// as the minute and second marks as well.
void exifParseDegreesText2(const strBlock& text, exifCoordinate* group);
// A denominator for storing the value as a 16-bit rational: the larger |x|,
// the smaller, so that |x| times it stays below 65536 for |x| below 65536.
uint16_t rationalScale16(double x);

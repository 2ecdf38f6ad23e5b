// Conversions of numbers, sizes, dates and names into texts, and the byte
// tables they use.
//
// Two layers: the cnv routines write 8-bit text (the ANSI code page,
// Windows-1252) into the caller's buffer; the str routines return a new
// strBlock. Texts for the user (locale date styles 0-10, grouped numbers,
// weekday names) follow the user's locale; everything else is fixed and in
// the C locale, because files, logs and other programs read it.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"  // prfUseDecimalBytes, prfUseSIbyteUnits

// ---- MacRoman text ---------------------------------------------------------------
// Index a MacRoman byte, value the Windows-1252 byte of the same character.
// Characters that Windows-1252 lacks keep a stand-in byte. Read-only.
extern const uint8_t macRomanTo1252[256];

// Maps n bytes of MacRoman text to Windows-1252 in place.
void cnvMacRomanTo1252(uint8_t* text, uint64_t n);

// MacRoman text as text, and text as MacRoman (at most maxBytes bytes,
// whole characters; a character MacRoman lacks becomes '?').
std::u16string cnvMacRomanToText(const uint8_t* bytes, uint64_t n);
std::string cnvTextToMacRoman(std::u16string_view text, uint64_t maxBytes);

// ---- times -------------------------------------------------------------------------
//
// rwTime: unsigned minutes since 1960-01-01 00:00; 0 means not set. The value
// carries no zone: the caller decides whether it holds UTC or local time.
// Seconds are cut, never rounded. Times before 1960 give 0; times beyond the
// range give the last value below 0xFFFFFFFF (which itself reads as unset).
//
// Local time: every conversion uses the zone rule valid at the date being
// converted (in both directions), so stored times do not move by an hour
// between a summer and a winter scan.

using rwTime = uint32_t;

// FILETIME: 100-nanosecond units since 1601-01-01 00:00.
constexpr uint64_t cnvFileTime1960 = 0x01927B549E3DC000;  // 1960-01-01 00:00
constexpr uint64_t cnvFileTimeMinute = 600000000;
constexpr uint64_t cnvMinutes1601To1960 = 188814240;
// Classic Mac seconds (since 1904-01-01 00:00) at 1960-01-01 00:00.
constexpr uint32_t cnvMacSeconds1960 = 1767225600;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t cnvSeconds1601To1970 = 11644473600;

// The date record (the layout of the platform's date-time record): the
// parsers fill it, day of week and milliseconds stay 0 there.
struct dateRecord {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(dateRecord) == 16, "eight 16-bit fields");

// Compared on year, month, day, hour and minute only.
struct packedDate {
  uint16_t year;
  uint8_t month, day, hour, minute, second, zero;
};
static_assert(sizeof(packedDate) == 8, "stored as 8 bytes");

// Weekday index: 0 Sunday ... 6 Saturday.

// FILETIME to rwTime; with toLocal the UTC time is first turned into local
// time. 0 for 0, and (logged) for the all-ones FILETIME.
rwTime cnvWinFileTime2RwTime(uint64_t fileTime, bool toLocal);
// The Mac seconds as stored (big-endian); 0 for 0. No zone conversion.
rwTime cnvMacTime2RwTime(uint32_t macSecondsBigEndian);
// MS-DOS date and time words (local wall-clock time, the 2-second field not
// used); 0 for a date that is no calendar date.
rwTime cnvDosTime2RwTime(uint16_t dosDate, uint16_t dosTime);
// 0 when the record is no valid date. A second of 60 or more counts as 59 and
// is written back into the record.
rwTime cnvSystemTime2RwTime(dateRecord* r);
rwTime cnvFields2RwTime(int year, int month, int day, int hour, int minute, int second);
rwTime cnvRwTimeDayStart(rwTime t);
rwTime cnvRwTimeNoon(rwTime t);
// Local time to UTC; 0 when the platform cannot convert it.
rwTime cnvRwTimeLocal2Utc(rwTime t);
uint16_t cnvRwTimeYear(rwTime t);
int cnvRwTimeWeekday(rwTime t);
// The current local wall-clock time or UTC.
rwTime cnvNowRwTime(bool local);
// Milliseconds on the steady clock since the point, cut to 32 bits (the
// durations of log lines and statistics).
inline uint32_t msSince(std::chrono::steady_clock::time_point t) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// The conversions between FILETIME and the date record (the rules of the
// platform's own: years 1601 to 30827, fields in their calendar ranges).
bool cnvFileTimeToRecord(uint64_t fileTime, dateRecord* r);
bool cnvRecordToFileTime(const dateRecord& r, uint64_t* fileTime);
// The date record of an rwTime (no zone conversion).
dateRecord cnvRwTimeToRecord(rwTime t);

// The generator's extras: Unix seconds to a local FILETIME (0 when the
// platform cannot convert it), and the packing from a record or a FILETIME.
uint64_t cnvUnixTime2LocalFileTime(int64_t unixSeconds);
packedDate cnvSystemTime2PackedDate(const dateRecord& r);
packedDate cnvFileTime2PackedDate(uint64_t fileTime);

// ---- date texts ----------------------------------------------------------------------
//
// Format codes: 0 to 10 are the locale styles (strFromSystemTime), 2893 to
// 2903 the fixed pictures (cnvFormatDate):
//   0 day and month name, 1 month name and year, 2 month name, 3 short date,
//   4 short date with the time without seconds, 5 with seconds, 6 long date,
//   7 long date and time without seconds, 8 with seconds, 9 only the time
//   without seconds, 10 (and any other code) the default date with the time
//   with seconds (other codes without the time);
//   2893, 2902 (and any code not listed) dd.mm.yyyy, 2894 dd.mm.yyyy hh:mm,
//   2895 mm/dd/yyyy, 2896 mm/dd/yyyy hh:mm, 2897 yyyy-mm-ddThh:mm:ssZ,
//   2898 ddmmyyyy, 2899 ddmmyyhhmm, 2900 yyyymmdd, 2901 yymmddhhmm, 2903 yyyy.
enum : uint32_t {
  cnvDateDayMonth = 0,
  cnvDateMonthYear = 1,
  cnvDateMonth = 2,
  cnvDateShort = 3,
  cnvDateShortTime = 4,
  cnvDateShortTimeSec = 5,
  cnvDateLong = 6,
  cnvDateLongTime = 7,
  cnvDateLongTimeSec = 8,
  cnvDateTimeOnly = 9,
  cnvDateDefault = 10,
  cnvDateDots = 2893,
  cnvDateDotsTime = 2894,
  cnvDateSlashes = 2895,
  cnvDateSlashesTime = 2896,
  cnvDateIsoUtc = 2897,
  cnvDateDigitsDmy = 2898,
  cnvDateDigitsDmyhm = 2899,
  cnvDateDigitsYmd = 2900,
  cnvDateDigitsYmdhm = 2901,
  cnvDateDots2 = 2902,
  cnvDateYear = 2903,
};

// Room every fixed date text fits in.
constexpr uint32_t cnvDateBufferSize = 32;

// The weekday's name in the user's locale into a buffer of 255 characters
// (index taken modulo 7, so 7 is Sunday again). 0, or -1 when the name cannot
// be made (the buffer then holds an empty text).
statusCode cnvWeekdayName(int16_t index, char16_t* buf255, bool abbreviated);
strBlock strWeekdayName(int16_t index, bool abbreviated);

// The fixed picture of the format id (see above) into buf (cnvDateBufferSize).
statusCode cnvFormatDate(const dateRecord& r, char* buf, uint32_t formatId);
// The same for an rwTime (no zone conversion); "n.a." (string 3) for 0.
statusCode cnvRwTime2DateText(rwTime t, char* buf, uint32_t formatId);
// The text of the code; empty for 0 and 0xFFFFFFFF. toLocal converts from
// UTC first (a failure is logged and the UTC time shown).
strBlock strFromRwTime(rwTime t, uint32_t code, bool toLocal);
// strFromRwTime(t, code, false) as UTF-8 (log lines, file names).
std::string strRwTimeUtf8(rwTime t, uint32_t code);
// Appends strFromRwTime(t, code, false) at the end of the target.
void strAppendRwTime(strBlock* target, rwTime t, uint32_t code);
// The date and time text of the record by the code; unallocated for a
// month or day of 0; temp marks the result.
strBlock strFromSystemTime(const dateRecord& r, uint32_t code, bool temp);

// ---- reading date texts ---------------------------------------------------------------

// Default times of cnvParseDate for a date whose hour and minute are 0.
enum : int { cnvTimeAsIs = 0, cnvTimeFirstMinute = 1, cnvTimeNoon = 2, cnvTimeLastMinute = 3 };
// Marks a parse without a zone offset in the text.
constexpr int16_t cnvNoZone = INT16_MIN;

// Reads a date text of the orders day.month.year, month/day/year and
// year-month-day (also the EXIF form with colons, and day-month-year when a
// four-digit year stands last), with an optional time h:m[:s] and zone
// offset, into a zeroed record. The fields keep the wall-clock time as
// written; the zone offset (minutes east of UTC, "Z" giving 0) goes to
// *zoneMinutes when asked, cnvNoZone when the text has none. A text of four
// characters gives that year's 1 January. Two-digit years below 70 are 20yy,
// others 19yy. Any text is safe: no fixed buffers, fields saturate.
dateRecord cnvParseDate(std::string_view text, int mode, int16_t* zoneMinutes = nullptr);
inline dateRecord cnvParseDate(const char* text, int mode, int16_t* zoneMinutes = nullptr) {
  return cnvParseDate(text ? std::string_view(text) : std::string_view(), mode, zoneMinutes);
}

// The rwTime of the parsed text (no default time); 0 before 1960 or for no
// valid date. A marked string is freed.
rwTime cnvDateText2RwTime(strBlock s);
// The date text, a blank and the time text (when not empty), parsed with
// noon as the default time; 0 before 1960 or when no date is read. Each
// string is freed when marked or when freeFlag is set.
rwTime strToRwTime(strBlock date, strBlock time, bool freeFlag);
// strToRwTime of a date text in the ANSI code page without a time text (at
// most 255 bytes of it read), straight from its bytes.
rwTime cnvAnsiDateToRwTime(std::string_view date);
// ISO 8601 at fixed positions (year 0-3, month 5-6, day 8-9, with time also
// hour 11-12, minute 14-15, second 17-18); 0 below 8 characters or for no
// valid date. A marked string is freed.
rwTime strIsoToRwTime(strBlock text, bool withTime);
// Durations h:mm:ss, hh:mm:ss, mm:ss, m:ss (a fraction after the seconds is
// ignored) in seconds. The string is freed when marked or asked.
uint32_t cnvTextToSeconds(strBlock s, bool freeString);

packedDate cnvRwTime2PackedDate(rwTime t, bool zeroForUnset);
// Parsed as cnvDateText2RwTime does, without the 1960 limit. A marked string
// is freed.
packedDate cnvDateText2Packed(strBlock s);
// -1, 0 or 1 by year, month, day, hour and minute (seconds do not count).
int cnvComparePackedDates(const packedDate& a, const packedDate& b);

// ---- byte counts ----------------------------------------------------------------------
//
// Modes: 0 the plain number; 1 grouped for the user's locale; 2 grouped with
// " bytes"; 3 the unit text and, from one unit up, "  (" the grouped number
// " bytes)"; 4 and above the unit text alone. The unit text: "%llu bytes"
// below a tenth of a unit, else one decimal and a unit; units of 1,000 with
// the option prfUseDecimalBytes, else of 1,024, named KiB, MiB ... with
// prfUseSIbyteUnits and binary units, KB, MB ... otherwise. Both options are
// read on every call.
constexpr uint32_t cnvSizeBufferSize = 64;

// The divisor of the byte units (1,000 or 1,024, as above) and the name of
// its power 1 to 8 ("KB" or "KiB" for 1); an empty name for other powers.
uint64_t cnvByteDivisor();
const char* cnvByteUnitName(uint32_t power);
// The text within size bytes (terminated); 0.
statusCode cnvBytesToText(uint64_t bytes, char* buf, int mode, uint32_t size);
strBlock strFromSize(uint64_t bytes, int mode);
// Appends the text at the end of the target.
void strAppendSize(strBlock* target, uint64_t bytes, int mode);
// The byte count of a size text: every form cnvBytesToText writes ("1,234
// bytes", "1.5 KB", "2.0 GiB", "1.0 MB  (1,048,576 bytes)") and plain numbers;
// letter case does not count. Unit texts are read with a decimal point; the
// locale's grouping separator and blanks may group whole numbers. A marked
// string is freed.
uint64_t cnvTextToNumber(strBlock s);

// ---- distances and durations ----------------------------------------------------------

// Metres as "3 km", "2 mi", "1 nmi", "1000 ft", "1.5 km" or "999 m" (the
// first rule that fits); buf of at least 32 bytes, may be null.
statusCode cnvDistanceToText(uint64_t metres, char* buf);
strBlock strFromDistance(uint64_t metres);

// 1:02:05 (with hours), 62:05 (without), 1h02m05 (unit letters); pad writes
// hours below 10 and total minutes with leading zeros (005:00); buf of at
// least 64 bytes.
statusCode cnvSecondsToText(uint32_t seconds, char* buf, bool pad, bool withHours, bool unitLetters,
                            bool leadingMinus);
strBlock strFromDuration(uint32_t seconds, bool pad, bool withHours, bool unitLetters, bool leadingMinus);
// Compact units: 1w01d01h01m01s, 24h, 60m, 59s; empty for 0. buf of at
// least 64 bytes.
statusCode cnvSecondsToUnitsText(uint32_t seconds, char* buf);
strBlock strFromSecondsUnits(uint32_t seconds);
// m:ss, or h:mm:ss with hours; the milliseconds are dropped.
statusCode cnvMillisecondsToText(uint32_t milliseconds, char* buf, bool withHours);
strBlock strFromMilliseconds(uint32_t milliseconds, bool withHours);

// ---- file systems, media, archives, creators ---------------------------------------------

// File-system codes as stored in catalog headers: 0-15 the codes catalogs
// made on Windows and Mac carry, 16 and above our own for the Linux file
// systems. 0 is HFS, so a name without a code of its own gets fsOther,
// never 0.
enum : uint32_t {
  fsHfs = 0,
  fsHfsPlus = 1,
  fsIso9660 = 2,
  fsJoliet = 3,
  fsNtfs4 = 4,
  fsNtfs5 = 5,
  fsFat = 6,
  fsFat32 = 7,
  fsUfs = 8,
  fsNetwork = 9,
  fsUdf = 10,
  fsCdfs = 11,
  fsProDos = 12,
  fsExFat = 13,
  fsApfs = 14,
  fsLtfs = 15,
  fsExt4 = 16,
  fsExt3 = 17,  // also ext2
  fsBtrfs = 18,
  fsXfs = 19,
  fsZfs = 20,
  fsOther = 21,  // a file system without a code of its own
};
// Buffer size of the name routines below.
constexpr uint32_t cnvNameBufferSize = 256;

// The code of a file-system name as Windows ("NTFS", "FAT32") or Linux
// ("ext4", "vfat", "iso9660", "nfs4") names it; flags 0x20 (quotas) tell
// NTFS 5 from NTFS 4.
uint32_t cnvFileSystemCode(const char16_t* name, uint32_t flags);
// The code's name, "n.a." for a code without one.
statusCode cnvFileSystemName(uint32_t code, char* buf);
// shortForm cuts the name before " (": "NTFS".
strBlock strFileSystemName(uint32_t code, bool shortForm);

// Catalog medium kinds (their names are string-table entries 16 + kind).
enum : int {
  mkLocalDisk = 0,
  mkFloppyDisk = 1,
  mkZipDisk = 2,
  mkJazDisk = 3,
  mkCdRom = 4,
  mkAudioCd = 5,
  mkDvdRom = 6,
  mkDvdRam = 7,
  mkDvdVideo = 8,
  mkServerDisk = 9,
  mkRemovableDisk = 10,
  mkExtendedAudioCd = 11,
  mkIpod = 12,
  mkDiskImage = 13,
  mkDvdRw = 14,
  mkFlashDrive = 15,
  mkDvdPlusRw = 16,
  mkDvdPlusR = 17,
  mkMod = 18,
  mkBlueRay = 19,
  mkHdDvd = 20,
  mkDvdPlusRDl = 21,
  mkLtoTape = 22,
  mkBackBlazeB2 = 23,
  mkAmazonS3 = 24,
  mkDropbox = 25,
  mkOtherCatalog = 26,
  mkSdCard = 27,
  mkCfCard = 28,
  mkXdCard = 29,
  mkMicroSdCard = 30,
  mkKindMax = mkMicroSdCard,  // the highest kind a catalog may have
};

// Drive types as the design's drive records carry them.
enum : int {
  dtUnknown = 0,
  dtNoRoot = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,
  dtCdRom = 5,
  dtRamDisk = 6,
};

// Medium kind from the drive type (0-6: unknown, no root, removable, fixed,
// remote, CD-ROM, RAM disk) and the size; -1 for none.
int cnvMediaKind(int driveType, uint64_t totalBytes);
strBlock strFromMediaKind(int kind);
// Archive format names by code ("ZIP format" ...), "n.a." for others.
statusCode cnvMediaTypeName(uint32_t code, char* buf);
strBlock strFromMediaType(uint32_t code);

// versionStamp: bits 24-31 the platform letter ('W', 'M'), 16-23 major, 8-15
// minor, 0-7 patch.
constexpr uint32_t cnvOwnVersionStamp = 0x57070807;  // W 7.8.7
constexpr uint32_t cnvOwnBuild = 714;
// "Orvisto 7.8.7", "Orvisto 7.8", "Orvisto 7", "Brontal 5" with the name, "W
// 7.8.0" without; -1 and an empty text for a platform letter other than W and
// M. buf of at least 64 bytes.
statusCode cnvCreatorVersionText(uint32_t stamp, char* buf, bool withName);
strBlock strFromVersionStamp(uint32_t stamp, bool withName);

// ---- small value texts ----------------------------------------------------------------

// The 16 bytes in stored order as 32 lower-case hex digits.
strBlock cnvUuidToHex(const uint8_t* uuid16);
// "%08x", or "%#08x" (0x00001f) for the alternate form.
strBlock strFromHex32(uint32_t v, bool alternate);
void strAppendHex32(strBlock* target, uint32_t v, bool alternate);
strBlock strFromDouble(double v);  // "%.4f"
strBlock strFromShort(int16_t v);  // "%hd"
// The four bytes from the lowest as 8-bit characters; endAtBlank ends the
// text at the first blank.
strBlock strFromFourCC(uint32_t code, bool endAtBlank);
// Stars: filled U+2605 then empty U+2606 up to five; 0 gives nothing (five
// empty with showEmpty); negative (rejected) nothing, or an en dash with
// showEmpty. temp marks the result.
strBlock strFromRating(int16_t rating, bool showEmpty, bool temp);

// Conversion: dates and times, numbers, sizes and names as texts, and the byte tables.
#include "core/conversion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/log.h"
#include "core/upcalls.h"
#include "platform/hexDigits.h"
#include "platform/localTime.h"
#include "platform/localeFormat.h"
#include "resources/stringTable.h"

// ---- MacRoman text ---------------------------------------------------------------
// Stores written on a Mac carry their texts in MacRoman; these are the
// Windows-1252 bytes of the same characters. Where Windows-1252 has no such
// character (the math signs, the ligatures, the Apple logo ...) the MacRoman
// byte is kept as it is, except 0xC5 (approximately equal), which becomes
// 0xC2.
const uint8_t macRomanTo1252[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0x00
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  // 0x10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 0x20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 0x30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 0x40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // 0x50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 0x60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  // 0x70
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,  // 0x80
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,  // 0x90
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0xAD, 0xC6, 0xD8,  // 0xA0
    0xB0, 0xB1, 0xB2, 0xB3, 0xA5, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xAA, 0xBA, 0xBD, 0xE6, 0xF8,  // 0xB0
    0xBF, 0xA1, 0xAC, 0xC3, 0x83, 0xC2, 0xC6, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,  // 0xC0
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xD7, 0xFF, 0x9F, 0xDA, 0x80, 0x8B, 0x9B, 0xDE, 0xDF,  // 0xD0
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,  // 0xE0
    0xF0, 0xD2, 0xDA, 0xDB, 0xD9, 0xF5, 0x88, 0x98, 0xAF, 0xF9, 0xFA, 0xFB, 0xB8, 0xFD, 0xFE, 0xFF,  // 0xF0
};

namespace {
// The characters of the MacRoman bytes 0x80 to 0xFF (0xF0 the maker's logo, private use).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
    0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
    0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
    0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
    0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7};
}  // namespace

std::u16string cnvMacRomanToText(const uint8_t* bytes, uint64_t n) {
  std::u16string out;
  if (!bytes) return out;
  out.reserve(n);
  for (uint64_t i = 0; i < n; ++i) out += bytes[i] < 0x80 ? char16_t(bytes[i]) : kMacRomanHigh[bytes[i] - 0x80];
  return out;
}

std::string cnvTextToMacRoman(std::u16string_view text, uint64_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < maxBytes; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ++i;  // a pair: a character MacRoman lacks
    char b = '?';
    if (c < 0x80) {
      b = char(c);
    } else {
      for (int k = 0; k < 128; ++k)
        if (kMacRomanHigh[k] == c) b = char(0x80 + k);
    }
    out += b;
  }
  return out;
}

void cnvMacRomanTo1252(uint8_t* text, uint64_t n) {
  if (!text) return;
  for (uint64_t i = 0; i < n; ++i) text[i] = macRomanTo1252[text[i]];
}

// ---- shared helpers --------------------------------------------------------------------

namespace {

// Copies the text into the caller's buffer, cut to size - 1 bytes and
// terminated.
void putText(char* buf, uint32_t size, std::string_view text) {
  if (!buf || !size) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
}

// A new block with the 8-bit text that write puts into a buffer of N bytes.
template <size_t N, class W>
strBlock ansiBlock(W write) {
  char buf[N];
  buf[0] = 0;
  write(buf);
  return strFromAnsi(buf);
}


// The user's grouping of a number as 8-bit text. Separators the code page
// lacks (the narrow and thin no-break spaces of several locales) become the
// no-break space it has. False (logged) when the locale cannot format it.
bool groupedAnsi(uint64_t v, std::string* out, int line) {
  std::u16string t;
  if (!pf::formatGrouped(v, &t)) {
    logErr(stFail, LOGSRC, line);
    out->clear();
    return false;
  }
  for (char16_t& c : t)
    if (c == u'\u202F' || c == u'\u2009' || c == u'\u2007') c = u'\u00A0';
  *out = strViewToAnsi(t);
  return true;
}

// ASCII letters folded, for the unit and file-system names.
char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  if (suffix.size() > text.size()) return false;
  std::u16string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i)
    if (foldAscii(tail[i]) != foldAscii(suffix[i])) return false;
  return true;
}

bool containsNoCase(std::u16string_view text, std::u16string_view part) {
  for (size_t end = part.size(); end <= text.size(); ++end)
    if (endsWithNoCase(text.substr(0, end), part)) return true;
  return false;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009'; }

std::u16string_view trimmed(std::u16string_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

// ---- calendar arithmetic (proleptic Gregorian) ----

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(unsigned y, unsigned m) {
  static const unsigned n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : n[m - 1];
}

constexpr int64_t kDays1601To1970 = 134774;
constexpr int64_t kFileTimeSecond = 10000000;
constexpr int64_t kFileTime1970 = cnvSeconds1601To1970 * kFileTimeSecond;
constexpr int64_t kUnixSeconds1960 = -315619200;

// Milliseconds since 1970 of the record's fields read as UTC.
int64_t recordMillis(const dateRecord& r) {
  int64_t days = daysFromCivil(r.year, r.month, r.day);
  return ((days * 86400 + r.hour * 3600 + r.minute * 60 + r.second) * 1000) + r.milliseconds;
}

// The rwTime of a FILETIME without zone conversion: before 1960 (or at its
// first minute) 0, beyond the range the last value below 0xFFFFFFFF.
rwTime rwFromFileTime(uint64_t ft) {
  if (ft < cnvFileTime1960) return 0;
  uint64_t minutes = (ft - cnvFileTime1960) / kFileTimeSecond / 60;
  return minutes > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<rwTime>(minutes);
}

uint64_t fileTimeOfRw(rwTime t) { return (static_cast<uint64_t>(t) + cnvMinutes1601To1960) * cnvFileTimeMinute; }

// UTC FILETIME to local by the zone rule valid at that instant.
bool fileTimeToLocal(uint64_t ft, uint64_t* local) {
  if (ft >= 0x8000000000000000ull) return false;
  int64_t since1970 = static_cast<int64_t>(ft) - kFileTime1970;
  int64_t secs = since1970 >= 0 ? since1970 / kFileTimeSecond : -((-since1970 + kFileTimeSecond - 1) / kFileTimeSecond);
  int32_t offset = 0;
  if (!pf::zoneOffsetAtUtc(secs, &offset)) return false;
  int64_t v = static_cast<int64_t>(ft) + static_cast<int64_t>(offset) * kFileTimeSecond;
  if (v < 0) return false;
  *local = static_cast<uint64_t>(v);
  return true;
}

rwTime rwFromRecord(const dateRecord& r) {
  uint64_t ft = 0;
  return cnvRecordToFileTime(r, &ft) ? rwFromFileTime(ft) : 0;
}

dateRecord recordOf(int year, int month, int day, int hour, int minute, int second) {
  auto field = [](int v) { return static_cast<uint16_t>(v < 0 || v > 0xFFFF ? 0xFFFF : v); };
  dateRecord r{};
  r.year = field(year);
  r.month = field(month);
  r.day = field(day);
  r.hour = field(hour);
  r.minute = field(minute);
  r.second = field(second >= 60 ? 59 : second);
  return r;
}

packedDate packRecord(const dateRecord& r) {
  packedDate p{};
  p.year = r.year;
  p.month = static_cast<uint8_t>(r.month);
  p.day = static_cast<uint8_t>(r.day);
  p.hour = static_cast<uint8_t>(r.hour);
  p.minute = static_cast<uint8_t>(r.minute);
  p.second = static_cast<uint8_t>(r.second);
  return p;
}

}  // namespace

// ---- times -------------------------------------------------------------------------

bool cnvRecordToFileTime(const dateRecord& r, uint64_t* fileTime) {
  if (r.year < 1601 || r.year > 30827 || r.month < 1 || r.month > 12 || r.day < 1 ||
      r.day > daysInMonth(r.year, r.month) || r.hour > 23 || r.minute > 59 || r.second > 59 ||
      r.milliseconds > 999)
    return false;
  int64_t days = daysFromCivil(r.year, r.month, r.day) + kDays1601To1970;
  int64_t ms = ((days * 86400 + r.hour * 3600 + r.minute * 60 + r.second) * 1000) + r.milliseconds;
  if (fileTime) *fileTime = static_cast<uint64_t>(ms) * 10000;
  return true;
}

bool cnvFileTimeToRecord(uint64_t fileTime, dateRecord* r) {
  if (fileTime >= 0x8000000000000000ull || !r) return false;
  uint64_t ms = fileTime / 10000;
  uint64_t secs = ms / 1000;
  int64_t days = static_cast<int64_t>(secs / 86400);
  uint64_t rest = secs % 86400;
  int64_t y;
  unsigned m, d;
  civilFromDays(days - kDays1601To1970, &y, &m, &d);
  r->year = static_cast<uint16_t>(y);
  r->month = static_cast<uint16_t>(m);
  r->day = static_cast<uint16_t>(d);
  r->dayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  r->hour = static_cast<uint16_t>(rest / 3600);
  r->minute = static_cast<uint16_t>(rest / 60 % 60);
  r->second = static_cast<uint16_t>(rest % 60);
  r->milliseconds = static_cast<uint16_t>(ms % 1000);
  return true;
}

dateRecord cnvRwTimeToRecord(rwTime t) {
  dateRecord r{};
  cnvFileTimeToRecord(fileTimeOfRw(t), &r);
  return r;
}

rwTime cnvWinFileTime2RwTime(uint64_t fileTime, bool toLocal) {
  if (fileTime == 0) return 0;
  if (fileTime == ~0ull) {
    logMsg(logDetail, "cnvWinFileTime2RwTime: encountered invalid FILETIME!", -1, -1, LOGSRC, __LINE__);
    return 0;
  }
  if (toLocal && !fileTimeToLocal(fileTime, &fileTime)) return 0;
  return rwFromFileTime(fileTime);
}

rwTime cnvMacTime2RwTime(uint32_t macSecondsBigEndian) {
  if (macSecondsBigEndian == 0) return 0;
  uint32_t secs = __builtin_bswap32(macSecondsBigEndian);
  if (secs < cnvMacSeconds1960) return 0;  // before 1960: would wrap into the far future
  return (secs - cnvMacSeconds1960) / 60;
}

rwTime cnvDosTime2RwTime(uint16_t dosDate, uint16_t dosTime) {
  dateRecord r{};
  r.year = static_cast<uint16_t>(1980 + (dosDate >> 9));
  r.month = (dosDate >> 5) & 15;
  r.day = dosDate & 31;
  r.hour = dosTime >> 11;
  r.minute = (dosTime >> 5) & 63;
  return rwFromRecord(r);
}

rwTime cnvSystemTime2RwTime(dateRecord* r) {
  if (!r) return 0;
  if (r->second >= 60) r->second = 59;
  return rwFromRecord(*r);
}

rwTime cnvFields2RwTime(int year, int month, int day, int hour, int minute, int second) {
  return rwFromRecord(recordOf(year, month, day, hour, minute, second));
}

rwTime cnvRwTimeDayStart(rwTime t) { return t - t % 1440; }

rwTime cnvRwTimeNoon(rwTime t) {
  uint64_t noon = static_cast<uint64_t>(t - t % 1440) + 720;
  return noon > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<rwTime>(noon);
}

rwTime cnvRwTimeLocal2Utc(rwTime t) {
  int64_t local = static_cast<int64_t>(t) * 60 + kUnixSeconds1960;
  int32_t offset = 0;
  if (!pf::zoneOffsetAtLocal(local, &offset)) return 0;
  int64_t minutes = (local - offset - kUnixSeconds1960) / 60;
  if (minutes < 0) return 0;
  return minutes > 0xFFFFFFFE ? 0xFFFFFFFEu : static_cast<rwTime>(minutes);
}

uint16_t cnvRwTimeYear(rwTime t) { return cnvRwTimeToRecord(t).year; }

int cnvRwTimeWeekday(rwTime t) { return cnvRwTimeToRecord(t).dayOfWeek; }

rwTime cnvNowRwTime(bool local) {
  uint64_t ft = static_cast<uint64_t>(pf::nowUnix100ns() + kFileTime1970);
  return cnvWinFileTime2RwTime(ft, local);
}

uint64_t cnvUnixTime2LocalFileTime(int64_t unixSeconds) {
  int64_t secs1601 = unixSeconds + cnvSeconds1601To1970;
  if (secs1601 <= 0 || secs1601 > INT64_MAX / kFileTimeSecond) return 0;
  uint64_t local = 0;
  return fileTimeToLocal(static_cast<uint64_t>(secs1601 * kFileTimeSecond), &local) ? local : 0;
}

packedDate cnvSystemTime2PackedDate(const dateRecord& r) { return packRecord(r); }

packedDate cnvFileTime2PackedDate(uint64_t fileTime) {
  dateRecord r{};
  cnvFileTimeToRecord(fileTime, &r);
  return packRecord(r);
}

// ---- date texts ----------------------------------------------------------------------

statusCode cnvWeekdayName(int16_t index, char16_t* buf255, bool abbreviated) {
  if (!buf255) return stFail;
  buf255[0] = 0;
  // A Sunday at 10:00, far from any change of date.
  dateRecord r = cnvRwTimeToRecord(cnvFields2RwTime(1970, 3, 22, 10, 0, 0) + ((index % 7 + 7) % 7) * 1440);
  std::u16string name;
  if (!pf::formatDatePattern(recordMillis(r), abbreviated ? u"EEE" : u"EEEE", &name)) return stFail;
  size_t n = name.size() < 254 ? name.size() : 254;
  std::memcpy(buf255, name.data(), n * sizeof(char16_t));
  buf255[n] = 0;
  return stOk;
}

strBlock strWeekdayName(int16_t index, bool abbreviated) {
  char16_t buf[255];
  cnvWeekdayName(index, buf, abbreviated);
  return strFromWide(buf);
}

statusCode cnvFormatDate(const dateRecord& r, char* buf, uint32_t formatId) {
  if (!buf) return stFail;
  unsigned y = r.year, mo = r.month, d = r.day, h = r.hour, mi = r.minute, s = r.second, yy = r.year % 100;
  std::string t;
  switch (formatId) {
    case cnvDateDotsTime: t = strFormatAnsi("%02d.%02d.%d %02d:%02d", d, mo, y, h, mi); break;
    case cnvDateSlashes: t = strFormatAnsi("%02d/%02d/%d", mo, d, y); break;
    case cnvDateSlashesTime: t = strFormatAnsi("%02d/%02d/%d %02d:%02d", mo, d, y, h, mi); break;
    case cnvDateIsoUtc: t = strFormatAnsi("%d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, s); break;
    case cnvDateDigitsDmy: t = strFormatAnsi("%02d%02d%d", d, mo, y); break;
    case cnvDateDigitsDmyhm: t = strFormatAnsi("%02d%02d%02d%02d%02d", d, mo, yy, h, mi); break;
    case cnvDateDigitsYmd: t = strFormatAnsi("%d%02d%02d", y, mo, d); break;
    case cnvDateDigitsYmdhm: t = strFormatAnsi("%02d%02d%02d%02d%02d", yy, mo, d, h, mi); break;
    case cnvDateYear: t = strFormatAnsi("%d", y); break;
    default: t = strFormatAnsi("%02d.%02d.%d", d, mo, y); break;  // 2893, 2902 and every other id
  }
  putText(buf, cnvDateBufferSize, t);
  return stOk;
}

statusCode cnvRwTime2DateText(rwTime t, char* buf, uint32_t formatId) {
  if (!buf) return stFail;
  if (t == 0) {
    uLoadText(strIdNotAvailable, buf, 6);  // at most 5 characters
    return stOk;
  }
  return cnvFormatDate(cnvRwTimeToRecord(t), buf, formatId);
}

strBlock strFromSystemTime(const dateRecord& r, uint32_t code, bool temp) {
  strBlock out{};
  if (r.month == 0 || r.day == 0) {
    if (temp) strSetTempMark(&out);
    return out;
  }
  if (code >= cnvDateDots && code <= cnvDateYear) {
    char buf[cnvDateBufferSize];
    cnvFormatDate(r, buf, code);
    out = strFromAnsi(buf);
  } else if (!cnvRecordToFileTime(r, nullptr)) {
    // No calendar date (a 13th month, a 31 April): the locale would roll it on.
    logErr(stFail, LOGSRC, __LINE__, code);
    out = strFromView(u"");
  } else {
    int64_t ms = recordMillis(r);
    std::u16string date, time;
    bool ok = true;
    switch (code) {
      case cnvDateDayMonth: ok = pf::formatDatePattern(ms, u"d'. 'MMMM", &date); break;
      case cnvDateMonthYear: ok = pf::formatDatePattern(ms, u"MMMM' 'yyyy", &date); break;
      case cnvDateMonth: ok = pf::formatDatePattern(ms, u"MMMM", &date); break;
      case cnvDateLong:
      case cnvDateLongTime:
      case cnvDateLongTimeSec: ok = pf::formatDate(ms, pf::dateForm::longDate, &date); break;
      case cnvDateTimeOnly: break;
      default: ok = pf::formatDate(ms, pf::dateForm::shortDate, &date); break;  // 3 to 5, 10 and others
    }
    if (code == cnvDateShortTime || code == cnvDateLongTime || code == cnvDateTimeOnly)
      ok = pf::formatDate(ms, pf::dateForm::shortTime, &time) && ok;
    else if (code == cnvDateShortTimeSec || code == cnvDateLongTimeSec || code == cnvDateDefault)
      ok = pf::formatDate(ms, pf::dateForm::mediumTime, &time) && ok;
    if (!ok) logErr(stFail, LOGSRC, __LINE__, code);  // the part that failed stays empty
    if (!date.empty() && !time.empty()) date += u' ';
    out = strFromView(date + time);
  }
  if (temp) strSetTempMark(&out);
  return out;
}

strBlock strFromRwTime(rwTime t, uint32_t code, bool toLocal) {
  if (t == 0 || t == 0xFFFFFFFFu) return strFromView(u"");
  uint64_t ft = fileTimeOfRw(t);
  if (toLocal && !fileTimeToLocal(ft, &ft)) {
    logErr(stFail, LOGSRC, __LINE__, t);  // shown in UTC
    ft = fileTimeOfRw(t);
  }
  dateRecord r{};
  cnvFileTimeToRecord(ft, &r);
  return strFromSystemTime(r, code, false);
}

std::string strRwTimeUtf8(rwTime t, uint32_t code) {
  strBlock s = strFromRwTime(t, code, false);
  std::string out = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return out;
}

void strAppendRwTime(strBlock* target, rwTime t, uint32_t code) {
  strAppend(target, strFromRwTime(t, code, false), true);
}

// ---- reading date texts ---------------------------------------------------------------

namespace {

bool isSpace8(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit8(char c) { return c >= '0' && c <= '9'; }

struct number {
  uint32_t value = 0;   // saturates at 65535 (the fields are 16 bits)
  size_t digits = 0;
  size_t end = 0;       // position after the digits
};

// Leading blanks, then at most maxDigits digits of t[from, to).
number readNumber(std::string_view t, size_t from, size_t to, size_t maxDigits = SIZE_MAX) {
  number n;
  if (to > t.size()) to = t.size();
  size_t i = from;
  while (i < to && isSpace8(t[i])) ++i;
  while (i < to && n.digits < maxDigits && isDigit8(t[i])) {
    n.value = n.value * 10 + static_cast<uint32_t>(t[i] - '0');
    if (n.value > 0xFFFF) n.value = 0xFFFF;
    ++n.digits;
    ++i;
  }
  n.end = i;
  return n;
}

uint16_t field16(uint32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

dateRecord cnvParseDate(std::string_view t, int mode, int16_t* zoneMinutes) {
  dateRecord r{};
  if (zoneMinutes) *zoneMinutes = cnvNoZone;
  int n = 1;              // the field being read
  size_t s = 0;           // start of the current field
  bool yearSet = false;
  size_t firstDigits = 0; // digits of field 1 when it gave the year
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (n <= 2) {
      bool sep = c == '.' || c == '/' || c == '-' || c == ':';
      if (!sep || i < static_cast<size_t>(2 * n - 1)) continue;  // an early separator is an ordinary character
      number v = readNumber(t, s, i);
      if (n == 1) {
        if (c == '.') r.day = field16(v.value);
        else if (c == '/') r.month = field16(v.value);
        else r.year = field16(v.value), yearSet = true, firstDigits = v.digits;
      } else {
        if (c == '/') r.day = field16(v.value);
        else r.month = field16(v.value);
      }
      s = i + 1;
      if (++n < 3) continue;
      // Field 3 stands right behind the second separator.
      number f = readNumber(t, s, t.size(), 4);
      if (yearSet && firstDigits <= 2 && f.digits == 4) {
        // 31-12-2024: a four-digit year last means day-month-year.
        r.day = r.year;
        r.year = field16(f.value);
      } else if (yearSet) {
        f = readNumber(t, s, t.size(), 2);
        r.day = field16(f.value);
      } else {
        uint32_t y = f.value;
        if (f.digits && y < 100) y += y < 70 ? 2000 : 1900;
        r.year = field16(y);
      }
      // The time part begins behind the one character that follows the field.
      s = f.end + 1;
      n = 4;
      i = f.end;  // the loop steps on to s
      continue;
    }
    if (c == ':') {
      number left = readNumber(t, s, i);
      number right = readNumber(t, i + 1, i + 3);
      if (n == 4) r.hour = field16(left.value), r.minute = field16(right.value);
      else if (n == 5) r.minute = field16(left.value), r.second = field16(right.value);
      s = i + 1;
      ++n;
    } else if ((c == '+' || c == '-') && n >= 5) {
      number hh = readNumber(t, i + 1, i + 3, 2);
      size_t k = hh.end;
      if (k < t.size() && t[k] == ':') ++k;
      number mm = hh.digits == 2 ? readNumber(t, k, k + 2, 2) : number{};
      if (zoneMinutes && *zoneMinutes == cnvNoZone && hh.digits == 2 && hh.value <= 23 && mm.value <= 59) {
        int z = static_cast<int>(hh.value * 60 + mm.value);
        *zoneMinutes = static_cast<int16_t>(c == '-' ? -z : z);
      }
      i = (mm.digits ? mm.end : hh.end) - 1;
      s = i + 1;
      ++n;
    } else if ((c == 'Z' || c == 'z') && n >= 5) {
      if (zoneMinutes && *zoneMinutes == cnvNoZone) *zoneMinutes = 0;
    }
  }
  if (n == 1 && t.size() == 4) {
    r.year = field16(readNumber(t, 0, 4).value);
    r.month = 1;
    r.day = 1;
  }
  if (r.hour == 0 && r.minute == 0) {
    if (mode == cnvTimeFirstMinute) r.minute = 1;
    else if (mode == cnvTimeNoon) r.hour = 12;
    else if (mode == cnvTimeLastMinute) r.hour = 23, r.minute = 59;
  }
  return r;
}

namespace {

// The rwTime of a parsed record; 0 before 1960 or for no valid date (a
// second of 60 is no valid date here).
rwTime rwOfParsed(const dateRecord& r) { return r.year < 1960 ? 0 : rwFromRecord(r); }

// The ANSI form of the text, at most max bytes.
std::string ansiCut(std::u16string_view v, size_t max) {
  std::string a = strViewToAnsi(v.substr(0, max));
  if (a.size() > max) a.resize(max);
  return a;
}

}  // namespace

rwTime cnvDateText2RwTime(strBlock s) {
  rwTime t = rwOfParsed(cnvParseDate(ansiCut(strView(s), 254), cnvTimeAsIs));
  strFreeIfTemp(&s);
  return t;
}

rwTime cnvAnsiDateToRwTime(std::string_view date) {
  return date.empty() ? 0 : rwOfParsed(cnvParseDate(date.substr(0, 255), cnvTimeNoon));
}

rwTime strToRwTime(strBlock date, strBlock time, bool freeFlag) {
  rwTime t = 0;
  if (date.data && date.capacity) {
    std::u16string text(strView(date).substr(0, 255));
    if (strLength(time)) text += u' ', text += strView(time).substr(0, 255);
    t = rwOfParsed(cnvParseDate(ansiCut(text, 255), cnvTimeNoon));
  }
  strFreeIfTemp(&date, freeFlag);
  strFreeIfTemp(&time, freeFlag);
  return t;
}

namespace {

// The decimal value at a fixed position of a UTF-16 text (leading blanks,
// then digits); 0 when the position lies beyond the text.
uint32_t fixedField(std::u16string_view v, size_t pos, size_t len) {
  if (pos >= v.size()) return 0;
  std::u16string_view f = v.substr(pos, len);
  size_t i = 0;
  while (i < f.size() && f[i] == u' ') ++i;
  uint32_t n = 0;
  for (; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i) n = n * 10 + (f[i] - u'0');
  return n;
}

}  // namespace

rwTime strIsoToRwTime(strBlock text, bool withTime) {
  std::u16string_view v = strView(text);
  rwTime t = 0;
  if (v.size() >= 8) {
    bool time = withTime && v.size() > 10;
    t = cnvFields2RwTime(static_cast<int>(fixedField(v, 0, 4)), static_cast<int>(fixedField(v, 5, 2)),
                         static_cast<int>(fixedField(v, 8, 2)), time ? static_cast<int>(fixedField(v, 11, 2)) : 0,
                         time ? static_cast<int>(fixedField(v, 14, 2)) : 0,
                         time ? static_cast<int>(fixedField(v, 17, 2)) : 0);
  }
  strFreeIfTemp(&text);
  return t;
}

uint32_t cnvTextToSeconds(strBlock s, bool freeString) {
  std::string a = strViewToAnsi(strView(s).substr(0, 64));  // a duration is a few characters
  strFreeIfTemp(&s, freeString);
  if (a.empty()) return 0;
  size_t w = a.size() >= 2 && a[1] == ':' ? 1 : 2;
  size_t colons = 0;
  for (char c : a) colons += c == ':';
  uint32_t hours = 0;
  size_t minStart = 0, secStart = w + 1;
  if (colons == 2) {
    hours = readNumber(a, 0, w).value;
    minStart = w + 1;
    secStart = w + 4;
  }
  auto twoChars = [&](size_t start) -> uint32_t {
    if (a.size() < 2 || start >= a.size()) return 0;
    return readNumber(a, start, start + 2).value;
  };
  return hours * 3600 + twoChars(minStart) * 60 + twoChars(secStart);
}

packedDate cnvRwTime2PackedDate(rwTime t, bool zeroForUnset) {
  if (zeroForUnset && t == 0) return packedDate{};
  return packRecord(cnvRwTimeToRecord(t));
}

packedDate cnvDateText2Packed(strBlock s) {
  packedDate p = packRecord(cnvParseDate(ansiCut(strView(s), 254), cnvTimeAsIs));
  strFreeIfTemp(&s);
  return p;
}

int cnvComparePackedDates(const packedDate& a, const packedDate& b) {
  const unsigned x[] = {a.year, a.month, a.day, a.hour, a.minute};
  const unsigned y[] = {b.year, b.month, b.day, b.hour, b.minute};
  for (int i = 0; i < 5; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// ---- byte counts ----------------------------------------------------------------------

namespace {

const char* const kDecimalUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB", "RB", "QB"};
const char* const kBinaryUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};

struct unitStyle {
  bool decimal;
  bool si;
  uint64_t divisor;
};

unitStyle currentUnits() {
  bool decimal = prefsUp().getBool(prfUseDecimalBytes);
  bool si = !decimal && prefsUp().getBool(prfUseSIbyteUnits);
  return {decimal, si, decimal ? 1000u : 1024u};
}

// The unit text; *usesUnit tells whether it chose a unit over bytes.
std::string unitText(uint64_t bytes, bool* usesUnit) {
  unitStyle u = currentUnits();
  *usesUnit = bytes >= u.divisor / 10;
  if (!*usesUnit) return strFormatAnsi("%llu bytes", bytes);
  double q = static_cast<double>(bytes) / static_cast<double>(u.divisor);
  size_t k = 0;
  while (q >= static_cast<double>(u.divisor)) {
    q /= static_cast<double>(u.divisor);
    ++k;
  }
  return strFormatAnsi("%3.1Lf %s", q, u.si ? kBinaryUnits[k] : kDecimalUnits[k]);
}

}  // namespace

uint64_t cnvByteDivisor() { return currentUnits().divisor; }

const char* cnvByteUnitName(uint32_t power) {
  if (power < 1 || power > std::size(kBinaryUnits)) return "";
  return currentUnits().si ? kBinaryUnits[power - 1] : kDecimalUnits[power - 1];
}

statusCode cnvBytesToText(uint64_t bytes, char* buf, int mode, uint32_t size) {
  if (!buf || !size) return stFail;
  buf[0] = 0;
  std::string t;
  bool usesUnit = false;
  if (mode == 0) {
    t = strFormatAnsi("%llu", bytes);
  } else if (mode == 1) {
    groupedAnsi(bytes, &t, __LINE__);
  } else if (mode == 2) {
    groupedAnsi(bytes, &t, __LINE__);
    t += " bytes";
  } else {
    t = unitText(bytes, &usesUnit);
    if (mode == 3 && usesUnit) {
      std::string g;
      groupedAnsi(bytes, &g, __LINE__);
      t += "  (" + g + " bytes)";
    }
  }
  putText(buf, size, t);
  return stOk;
}

strBlock strFromSize(uint64_t bytes, int mode) {
  return ansiBlock<cnvSizeBufferSize>([&](char* b) { cnvBytesToText(bytes, b, mode, cnvSizeBufferSize); });
}

void strAppendSize(strBlock* target, uint64_t bytes, int mode) {
  // Mode 0 writes the whole 64-bit count (cutting it to its low 32 bits
  // printed wrong sizes for files of 4 GiB and more).
  char buf[256];
  cnvBytesToText(bytes, buf, mode, sizeof buf);
  strAppendAnsi(target, buf);
}

namespace {

// A decimal number with a point (an optional '+', digits, a fraction);
// what follows it is ignored.
double readDecimal(std::u16string_view v) {
  std::string a;
  for (char16_t c : v) {
    if (c > 0x7F) break;
    a += static_cast<char>(c);
  }
  size_t i = 0;
  if (i < a.size() && a[i] == '+') ++i;
  double d = 0;
  auto r = std::from_chars(a.data() + i, a.data() + a.size(), d, std::chars_format::fixed);
  return r.ec == std::errc() ? d : 0;
}

// Drops the characters that group a whole number.
std::u16string ungrouped(std::u16string_view v, std::u16string_view extra) {
  std::u16string sep = pf::groupingSeparator();
  std::u16string out;
  for (char16_t c : v) {
    if (isBlank(c) || (!sep.empty() && sep.find(c) != std::u16string::npos) ||
        extra.find(c) != std::u16string_view::npos)
      continue;
    out += c;
  }
  return out;
}

uint64_t toCount(double d) {
  if (!(d > 0)) return 0;
  if (d >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(d);
}

}  // namespace

uint64_t cnvTextToNumber(strBlock s) {
  std::u16string text(trimmed(strView(s)));
  strFreeIfTemp(&s);
  std::u16string_view v = text;
  // "1.0 MB  (1,048,576 bytes)": the exact count in the brackets.
  if (!v.empty() && v.back() == u')') {
    size_t open = v.rfind(u'(');
    if (open != std::u16string_view::npos) v = trimmed(v.substr(open + 1, v.size() - open - 2));
  }
  if (v.empty()) return 0;
  if (endsWithNoCase(v, u"bytes")) {
    // A byte count is whole: any group mark of any locale may stand in it.
    return toCount(readDecimal(ungrouped(v.substr(0, v.size() - 5), u",.'\u2019")));
  }
  unitStyle u = currentUnits();
  for (size_t k = 0; k < std::size(kBinaryUnits); ++k) {
    std::u16string name(kBinaryUnits[k], kBinaryUnits[k] + 3);
    if (endsWithNoCase(v, name))
      return toCount(readDecimal(trimmed(v.substr(0, v.size() - 3))) * std::pow(1024.0, static_cast<double>(k + 1)));
  }
  for (size_t k = 0; k < std::size(kDecimalUnits); ++k) {
    std::u16string name(kDecimalUnits[k], kDecimalUnits[k] + 2);
    if (endsWithNoCase(v, name))
      return toCount(readDecimal(trimmed(v.substr(0, v.size() - 2))) *
                     std::pow(static_cast<double>(u.divisor), static_cast<double>(k + 1)));
  }
  return toCount(readDecimal(ungrouped(v, u"")));
}

// ---- distances and durations ----------------------------------------------------------

statusCode cnvDistanceToText(uint64_t metres, char* buf) {
  std::string t;
  if (metres % 1000 == 0) {
    t = strFormatAnsi("%llu km", metres / 1000);
  } else if (metres % 1609 == 0) {
    t = strFormatAnsi("%llu mi", static_cast<uint64_t>(std::llround(static_cast<double>(metres) / 1609.344)));
  } else if (metres % 1852 == 0) {
    t = strFormatAnsi("%llu nmi", metres / 1852);
  } else if (metres % 305 == 0) {
    t = strFormatAnsi("%llu ft", toCount(static_cast<double>(metres) / 0.3048));
  } else if (metres > 1000) {
    t = strFormatAnsi("%.1f km", static_cast<double>(metres) / 1000.0);
  } else {
    t = strFormatAnsi("%llu m", metres);
  }
  putText(buf, 32, t);
  return stOk;
}

strBlock strFromDistance(uint64_t metres) {
  return ansiBlock<32>([&](char* b) { cnvDistanceToText(metres, b); });
}

namespace {

// Below 1,000 as digits, from 1,000 on grouped for the user's locale.
std::string countText(uint64_t v, int line) {
  if (v < 1000) return strFormatAnsi("%llu", v);
  std::string g;
  groupedAnsi(v, &g, line);
  return g;
}

std::string twoDigits(uint32_t v) { return strFormatAnsi("%02lu", v); }

}  // namespace

statusCode cnvSecondsToText(uint32_t seconds, char* buf, bool pad, bool withHours, bool unitLetters,
                            bool leadingMinus) {
  if (!buf) return stFail;
  std::string t = leadingMinus ? "-" : "";
  uint32_t minutes = seconds / 60;
  if (withHours) {
    uint32_t hours = seconds / 3600;
    if (pad && hours < 10) t += "0";
    t += countText(hours, __LINE__);
    t += unitLetters ? "h" : ":";
    t += twoDigits(minutes % 60);
  } else {
    if (pad && minutes < 100) t += minutes < 10 ? "00" : "0";
    t += seconds == 65535 ? strFormatAnsi("%lu", minutes) : countText(minutes, __LINE__);
  }
  t += unitLetters ? "m" : ":";
  t += twoDigits(seconds % 60);
  putText(buf, 64, t);
  return stOk;
}

strBlock strFromDuration(uint32_t seconds, bool pad, bool withHours, bool unitLetters, bool leadingMinus) {
  return ansiBlock<64>([&](char* b) { cnvSecondsToText(seconds, b, pad, withHours, unitLetters, leadingMinus); });
}

statusCode cnvSecondsToUnitsText(uint32_t seconds, char* buf) {
  if (!buf) return stFail;
  uint32_t s = seconds % 60, m = seconds / 60, h = 0, d = 0, w = 0;
  if (m >= 61) h = m / 60, m %= 60;
  if (h >= 25) d = h / 24, h %= 24;
  if (d >= 8) w = d / 7, d %= 7;
  const uint32_t values[] = {w, d, h, m, s};
  const char letters[] = {'w', 'd', 'h', 'm', 's'};
  std::string t;
  for (int i = 0; i < 5; ++i) {
    if (!values[i]) continue;
    if (values[i] < 10 && i > 0 && values[i - 1]) t += '0';
    t += strFormatAnsi("%lu", values[i]);
    t += letters[i];
  }
  putText(buf, 64, t);
  return stOk;
}

strBlock strFromSecondsUnits(uint32_t seconds) {
  return ansiBlock<64>([&](char* b) { cnvSecondsToUnitsText(seconds, b); });
}

statusCode cnvMillisecondsToText(uint32_t milliseconds, char* buf, bool withHours) {
  if (!buf) return stFail;
  uint32_t s = milliseconds / 1000;
  std::string t = withHours ? strFormatAnsi("%lu:%02lu:%02lu", s / 3600, s / 60 % 60, s % 60)
                            : strFormatAnsi("%lu:%02lu", s / 60, s % 60);
  putText(buf, 64, t);
  return stOk;
}

strBlock strFromMilliseconds(uint32_t milliseconds, bool withHours) {
  return ansiBlock<64>([&](char* b) { cnvMillisecondsToText(milliseconds, b, withHours); });
}

// ---- file systems, media, archives, creators ---------------------------------------------

namespace {

struct fsName {
  const char16_t* name;
  uint32_t code;
};

// The names Linux gives its file systems (libblkid, /proc/self/mountinfo),
// compared whole: as parts of words they would match the wrong ones
// ("squashfs" holds "hfs").
const fsName kLinuxNames[] = {
    {u"ext4", fsExt4},     {u"ext4dev", fsExt4}, {u"ext3", fsExt3},     {u"ext2", fsExt3},
    {u"btrfs", fsBtrfs},   {u"xfs", fsXfs},      {u"zfs", fsZfs},       {u"hfs", fsHfs},
    {u"hfsplus", fsHfsPlus}, {u"apfs", fsApfs},  {u"ufs", fsUfs},       {u"iso9660", fsIso9660},
    {u"msdos", fsFat},     {u"nfs", fsNetwork},  {u"nfs4", fsNetwork},  {u"cifs", fsNetwork},
    {u"smb3", fsNetwork},  {u"smbfs", fsNetwork}, {u"sshfs", fsNetwork}, {u"9p", fsNetwork},
    {u"afs", fsNetwork},   {u"ceph", fsNetwork}, {u"glusterfs", fsNetwork}, {u"davfs", fsNetwork},
};

bool sameNoCase(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && endsWithNoCase(a, b); }


struct archiveName {
  uint32_t code;
  uint16_t id;
};
const archiveName kArchiveNames[] = {{1, 80},  {2, 81},   {4, 83},    {5, 84},   {6, 85},  {8, 87}, {9, 88},
                                     {10, 94}, {11, 95},  {12, 8896}, {13, 9256}, {82, 82}, {86, 86}};

}  // namespace

uint32_t cnvFileSystemCode(const char16_t* name, uint32_t flags) {
  std::u16string_view v = name ? std::u16string_view(name) : std::u16string_view();
  if (containsNoCase(v, u"FAT32")) return fsFat32;
  if (containsNoCase(v, u"exFAT")) return fsExFat;
  if (containsNoCase(v, u"FAT")) return fsFat;
  if (containsNoCase(v, u"NTFS")) return flags & 0x20 ? fsNtfs5 : fsNtfs4;
  if (containsNoCase(v, u"UDF")) return fsUdf;
  if (containsNoCase(v, u"CDFS")) return fsCdfs;
  if (v.size() > 5 && sameNoCase(v.substr(0, 5), u"fuse.")) v.remove_prefix(5);  // fuse.sshfs
  for (const fsName& n : kLinuxNames)
    if (sameNoCase(v, n.name)) return n.code;
  return fsOther;
}

statusCode cnvFileSystemName(uint32_t code, char* buf) {
  if (!buf) return stFail;
  uLoadText(code <= fsOther ? static_cast<uint16_t>(strIdFileSystemBase + code) : uint16_t{strIdNotAvailable}, buf, cnvNameBufferSize);
  return stOk;
}

strBlock strFileSystemName(uint32_t code, bool shortForm) {
  return ansiBlock<cnvNameBufferSize>([&](char* b) {
    cnvFileSystemName(code, b);
    char* cut = shortForm ? std::strstr(b, " (") : nullptr;
    if (cut) *cut = 0;
  });
}

int cnvMediaKind(int driveType, uint64_t totalBytes) {
  switch (driveType) {
    case 2:
      if (totalBytes < 1500000) return 1;
      if ((totalBytes > 98000000 && totalBytes < 101000000) || (totalBytes > 248000000 && totalBytes < 251000000))
        return 2;
      return 10;
    case 3: return 0;
    case 4: return 9;
    case 5:
      if (totalBytes < 900000000) return 4;
      if (totalBytes < 4800000000ull) return 6;
      if (totalBytes < 8600000000ull) return 21;
      return 19;
    case 6: return 10;
    default: return -1;  // unknown, no root folder
  }
}

strBlock strFromMediaKind(int kind) {
  uint16_t id = kind >= 0 && kind <= mkKindMax ? static_cast<uint16_t>(strIdMediumKindBase + kind) : uint16_t{strIdNotAvailable};
  return ansiBlock<cnvNameBufferSize>([&](char* b) { uLoadText(id, b, cnvNameBufferSize); });
}

statusCode cnvMediaTypeName(uint32_t code, char* buf) {
  if (!buf) return stFail;
  uint16_t id = strIdNotAvailable;
  for (const archiveName& a : kArchiveNames)
    if (a.code == code) id = a.id;
  uLoadText(id, buf, cnvNameBufferSize);
  return stOk;
}

strBlock strFromMediaType(uint32_t code) {
  return ansiBlock<cnvNameBufferSize>([&](char* b) { cnvMediaTypeName(code, b); });
}

statusCode cnvCreatorVersionText(uint32_t stamp, char* buf, bool withName) {
  if (!buf) return stFail;
  buf[0] = 0;
  char platform = static_cast<char>(stamp >> 24);
  unsigned major = (stamp >> 16) & 0xFF, minor = (stamp >> 8) & 0xFF, patch = stamp & 0xFF;
  std::string t;
  if (platform == 'M') t = withName ? (major >= 6 ? "Kestrune " : "Brontal ") : "M ";
  else if (platform == 'W') t = withName ? (major >= 6 ? "Orvisto " : "Holmvane ") : "W ";
  else return stFail;
  // Parts of 10 and more are written in decimal.
  t += strFormatAnsi("%u", major);
  if (!withName || minor || patch) t += strFormatAnsi(".%u", minor);
  if (!withName || patch) t += strFormatAnsi(".%u", patch);
  putText(buf, 64, t);
  return stOk;
}

strBlock strFromVersionStamp(uint32_t stamp, bool withName) {
  return ansiBlock<64>([&](char* b) { cnvCreatorVersionText(stamp, b, withName); });
}

// ---- small value texts ----------------------------------------------------------------

strBlock cnvUuidToHex(const uint8_t* uuid16) {
  if (!uuid16) return strBlock{};
  std::u16string t;
  const auto& kHex = hexDigitsLower;
  for (int i = 0; i < 16; ++i) {
    t += kHex[uuid16[i] >> 4];
    t += kHex[uuid16[i] & 15];
  }
  return strFromView(t);
}

strBlock strFromHex32(uint32_t v, bool alternate) { return strFormat(alternate ? u"%#08x" : u"%08x", v); }

void strAppendHex32(strBlock* target, uint32_t v, bool alternate) { strAppend(target, strFromHex32(v, alternate), true); }

strBlock strFromDouble(double v) { return strFormat(u"%.4f", v); }

strBlock strFromShort(int16_t v) { return strFormat(u"%hd", v); }

strBlock strFromFourCC(uint32_t code, bool endAtBlank) {
  char b[5] = {static_cast<char>(code), static_cast<char>(code >> 8), static_cast<char>(code >> 16),
               static_cast<char>(code >> 24), 0};
  if (endAtBlank) {
    char* blank = std::strchr(b, ' ');
    if (blank) *blank = 0;
  }
  return strFromAnsi(b, 4);
}

strBlock strFromRating(int16_t rating, bool showEmpty, bool temp) {
  std::u16string t;
  if (rating > 0) {
    t.assign(static_cast<size_t>(rating), u'\u2605');
    if (rating < 5) t.append(static_cast<size_t>(5 - rating), u'\u2606');
  } else if (showEmpty) {
    t = rating == 0 ? std::u16string(5, u'\u2606') : std::u16string(1, strAnsiToWideChar(0x96));  // en dash
  }
  return strFromView(t, temp);
}

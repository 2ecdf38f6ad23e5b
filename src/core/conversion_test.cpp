/*
 * Checks the conversions between rwTime minutes, the time stamps of other systems, byte counts,
 * distances, durations and codes, and the texts shown for them. Many cases sit in tables of
 * literal inputs and expected results, and a loop often feeds one row to both the buffer function
 * and the block function, so the two must agree. Results depend on process-wide state, namely TZ,
 * LC_ALL and the unit options, which guard objects set for one scope. Text blocks follow an
 * ownership rule: a block with the temporary mark is given away to the function that receives it,
 * while an unmarked one is released by the test or by a call told to do so.
 */
#include "core/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "core/upcalls.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

// ---- helpers ----------------------------------------------------------------------

// The block's text; the block is freed.
std::u16string take(strBlock s) {
  // The text has to be copied before the block goes, because the view only points at the block's
  // characters.
  std::u16string t(strView(s));
  // Frees through the local handle, so the caller's own handle is stale afterwards. That is why
  // take() is the last use of a block in the append tests.
  memFreeDA(&s);
  return t;
}

// The second argument sets the temporary mark, which lets a test pass the block straight into a
// conversion and forget it. Such a block must not be used again after the call.
strBlock marked(std::u16string_view v) { return strFromView(v, true); }

// Fits functions that write a terminated text of at most 63 characters. The status is dropped, so
// a test that cares about it calls the function directly.
std::string cnvText(statusCode (*fn)(uint64_t, char*), uint64_t v) {
  char buf[64];
  fn(v, buf);
  return buf;
}

// Sets an environment variable for the lifetime of the guard.
class envGuard {
 public:
  // Keeps the old value, then overwrites it. The tzset() call makes the C library read TZ again;
  // without it local time could go on using the previous zone. Guards that overlap on one name
  // must end in reverse order, which scopes give by themselves.
  envGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied into a string, because the storage getenv() points at may be changed by the setenv()
    // below.
    if (had_) old_ = old;
    ::setenv(name, value, 1);
    ::tzset();
  }
  ~envGuard() {
    // A variable that was not set before is removed, not left empty, since an empty TZ or LC_ALL
    // is a different state from none at all.
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
    ::tzset();
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used here
  // do.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The unit options 407 and 408 as the tests set them.
struct unitOptions {
  // Static, so that the callback below can read them without capturing an object. Two guards alive
  // at once would therefore share one pair of values.
  static inline bool decimal = false;
  static inline bool si = false;
  unitOptions(bool d, bool s) {
    decimal = d;
    si = s;
    prefsUpcalls p{};
    // Any option other than the two byte-unit ones reads as false while the guard lives.
    p.getBool = [](uint32_t id) { return id == prfUseDecimalBytes ? decimal : id == prfUseSIbyteUnits ? si : false; };
    setPrefsUpcalls(&p);
  }
  // Removes the upcalls altogether and does not bring back an earlier set, so these guards are not
  // meant to be nested.
  ~unitOptions() { setPrefsUpcalls(nullptr); }
};

// ---- times in both zones ---------------------------------------------------------------
//
// Expected values computed with Python's datetime (minutes since 1960-01-01,
// FILETIME ticks since 1601-01-01).

class InZone : public ::testing::TestWithParam<const char*> {
 protected:
  // The zone is switched before the test body runs and restored in TearDown, so each test of this
  // fixture runs once per zone without leaving its zone to the next one.
  void SetUp() override { tz_ = std::make_unique<envGuard>("TZ", GetParam()); }
  void TearDown() override { tz_.reset(); }
  // Wrapped in a string because comparing two const char pointers would compare addresses, not
  // text.
  bool berlin() const { return std::string(GetParam()) == "Europe/Berlin"; }

 private:
  std::unique_ptr<envGuard> tz_;
};

INSTANTIATE_TEST_SUITE_P(Zones, InZone, ::testing::Values("Europe/Berlin", "America/New_York"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the slash of the zone name cannot be used as it is.
                           return std::string(i.param) == "Europe/Berlin" ? "Berlin" : "NewYork";
                         });

// The calls without zone conversion must give the same numbers under both zones. Running them in
// the zone fixture shows that TZ does not leak into them.
TEST_P(InZone, FileTimesMacAndDosTimes) {
  // FILETIME without zone conversion.
  EXPECT_EQ(cnvWinFileTime2RwTime(0, false), 0u);
  EXPECT_EQ(cnvWinFileTime2RwTime(cnvFileTime1960, false), 0u);  // indistinguishable from not set
  // One minute is 600,000,000 ticks of 100 ns. The next check adds 590,000,000 more, which is 59
  // s, and still expects 1 because seconds are cut and not rounded.
  EXPECT_EQ(cnvWinFileTime2RwTime(cnvFileTime1960 + cnvFileTimeMinute, false), 1u);
  EXPECT_EQ(cnvWinFileTime2RwTime(cnvFileTime1960 + cnvFileTimeMinute + 590000000, false), 1u);  // 59 s cut
  EXPECT_EQ(cnvWinFileTime2RwTime(133590423000000000, false), 33836465u);                        // 2024-05-01 13:05
  EXPECT_EQ(cnvWinFileTime2RwTime(157469184000000000, false), 73634400u);  // 2100-01-01, past the 32-bit seconds
  // Before 1960: clamped to 0, not wrapped into a date in the far future.
  EXPECT_EQ(cnvWinFileTime2RwTime(110263680000000000, false), 0u);  // 1950-06-01
  EXPECT_EQ(cnvWinFileTime2RwTime(110263680000000000, true), 0u);
  {
    // A scope of its own, so the capture covers just the one call that is expected to log.
    logCapture log;
    EXPECT_EQ(cnvWinFileTime2RwTime(~0ull, true), 0u);
    EXPECT_TRUE(log.has("cnvWinFileTime2RwTime: encountered invalid FILETIME!"));
  }

  // Classic Mac seconds, stored big-endian.
  EXPECT_EQ(cnvMacTime2RwTime(0), 0u);
  // The swap produces the stored byte order on a little-endian host. 1767225600 s separate 1904
  // from 1960, so 1767225660 is one minute past the start and gives 1.
  EXPECT_EQ(cnvMacTime2RwTime(__builtin_bswap32(1767225660)), 1u);
  EXPECT_EQ(cnvMacTime2RwTime(__builtin_bswap32(3797413542u)), 33836465u);  // 2024-05-01 13:05:42
  EXPECT_EQ(cnvMacTime2RwTime(__builtin_bswap32(1000)), 0u);                // 1904: before 1960

  // DOS words are local wall-clock times: no zone conversion.
  EXPECT_EQ(cnvDosTime2RwTime(0x5821, 0x5A62), 33662119u);  // 2024-01-01 11:19, the 2-second field ignored
  // The date word holds 7 bits of year since 1980, 4 of month and 5 of day: 0x58EF is 44, 7, 15.
  // The time word holds 5 bits of hour, 6 of minute and 5 of seconds halved: 0x645C is 12, 34, 28.
  EXPECT_EQ(cnvDosTime2RwTime(0x58EF, 0x645C), 33944434u);  // 2024-07-15 12:34:56
  // The word splits into year 44, month 2, day 30. A day the month does not have gives 0 instead
  // of rolling over into March.
  EXPECT_EQ(cnvDosTime2RwTime(0x585E, 0), 0u);              // 30 February
  EXPECT_EQ(cnvDosTime2RwTime(0x5800, 0), 0u);              // month 0, day 0
}

// The offset has to come from the date being converted and not from today's. Berlin is 120 minutes
// ahead in July and 60 in January, New York 240 and 300 behind; a fixed offset would fail one of
// the two rows whatever the season of the run.
TEST_P(InZone, SummerAndWinterUseTheRuleOfTheirDate) {
  struct {
    uint64_t fileTime;
    rwTime utc, berlin, newYork;
    const char* berlinText;
    const char* newYorkText;
  } cases[] = {
      {133655184000000000, 33944400, 33944520, 33944160, "15.07.2024 14:00", "15.07.2024 08:00"},  // summer
      {133497936000000000, 33682320, 33682380, 33682020, "15.01.2024 13:00", "15.01.2024 07:00"},  // winter
  };
  for (const auto& c : cases) {
    // Adds the UTC minute to a failure message, which tells the summer row from the winter row.
    SCOPED_TRACE(c.utc);
    rwTime local = cnvWinFileTime2RwTime(c.fileTime, true);
    EXPECT_EQ(cnvWinFileTime2RwTime(c.fileTime, false), c.utc);
    EXPECT_EQ(local, berlin() ? c.berlin : c.newYork);
    EXPECT_EQ(cnvRwTimeLocal2Utc(local), c.utc);  // and back by the same rule
    EXPECT_EQ(take(strFromRwTime(c.utc, cnvDateDotsTime, true)),
              take(strFromAnsi(berlin() ? c.berlinText : c.newYorkText)));
    // Goes from rwTime minutes to Unix seconds: times 60, less the 315619200 s (3653 days) from
    // 1960 to 1970. The result is already local, so the next line reads it back without zone
    // conversion.
    uint64_t localFt = cnvUnixTime2LocalFileTime(static_cast<int64_t>(c.utc) * 60 - 315619200);
    EXPECT_EQ(cnvWinFileTime2RwTime(localFt, false), local);
  }
  // Local midnight of 1960-01-01 lies before 1960 in UTC east of Greenwich.
  EXPECT_EQ(cnvRwTimeLocal2Utc(0), berlin() ? 0u : 300u);
}

TEST_P(InZone, NowLocalAndUtc) {
  // rwTime is unsigned, so the smaller value is taken from the larger; a plain difference would
  // wrap when the clock ticks between two calls.
  auto apart = [](rwTime a, rwTime b) { return a > b ? a - b : b - a; };
  rwTime utc = cnvNowRwTime(false);
  // One minute of slack, because the minute may change between the two readings of the clock.
  EXPECT_LE(apart(utc, static_cast<rwTime>((std::time(nullptr) + 315619200) / 60)), 1u);
  EXPECT_LE(apart(cnvRwTimeLocal2Utc(cnvNowRwTime(true)), utc), 1u);
}

// ---- date records and packed dates ---------------------------------------------------------

TEST(DateRecords, FieldsClampingAndDays) {
  // The record's order is year, month, day of week, day, hour, minute, second, milliseconds. The
  // third value is the weekday and stays 0 here.
  dateRecord r{2024, 5, 0, 1, 13, 5, 60, 0};
  EXPECT_EQ(cnvSystemTime2RwTime(&r), 33836465u);
  EXPECT_EQ(r.second, 59);  // clamped in the caller's record
  // Excess seconds are harmless since minutes are the finest unit, but an impossible month, day or
  // hour below makes the whole result 0.
  EXPECT_EQ(cnvFields2RwTime(2024, 5, 1, 13, 5, 75), 33836465u);
  EXPECT_EQ(cnvFields2RwTime(2024, 2, 30, 0, 0, 0), 0u);
  EXPECT_EQ(cnvFields2RwTime(2024, 13, 1, 0, 0, 0), 0u);
  EXPECT_EQ(cnvFields2RwTime(2024, 5, 1, 24, 0, 0), 0u);
  EXPECT_EQ(cnvFields2RwTime(1959, 12, 31, 23, 59, 0), 0u);
  // One day is 1440 minutes, so this holds only if 29 February exists in 2024 and is followed
  // directly by 1 March.
  EXPECT_EQ(cnvFields2RwTime(2024, 2, 29, 0, 0, 0), cnvFields2RwTime(2024, 3, 1, 0, 0, 0) - 1440);

  rwTime t = 33836465;  // Wednesday 2024-05-01 13:05
  EXPECT_EQ(cnvRwTimeDayStart(t), cnvFields2RwTime(2024, 5, 1, 0, 0, 0));
  EXPECT_EQ(cnvRwTimeNoon(t), cnvFields2RwTime(2024, 5, 1, 12, 0, 0));
  EXPECT_EQ(cnvRwTimeYear(t), 2024);
  // Days count from Sunday as 0. The value is 23497 full days after a Friday (5), and (23497 + 5)
  // % 7 is 3.
  EXPECT_EQ(cnvRwTimeWeekday(t), 3);
  EXPECT_EQ(cnvRwTimeWeekday(0), 5);  // 1960-01-01 was a Friday
  dateRecord back = cnvRwTimeToRecord(t);
  EXPECT_EQ(back.month, 5);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 5);
}

TEST(DateRecords, PackedDates) {
  // The flag decides what 0 means: with true it is "not set" and yields an all-zero date, with
  // false it is the real first minute, 1960-01-01.
  packedDate z = cnvRwTime2PackedDate(0, true);
  EXPECT_EQ(z.year, 0);
  EXPECT_EQ(z.month, 0);
  packedDate p = cnvRwTime2PackedDate(0, false);
  EXPECT_EQ(p.year, 1960);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 1);

  packedDate a = cnvDateText2Packed(marked(u"2024-05-01 10:22:33"));
  packedDate b = cnvDateText2Packed(marked(u"2024-05-01 10:22:59"));
  EXPECT_EQ(a.second, 33);
  EXPECT_EQ(a.zero, 0);
  // Equal although the seconds are 33 and 59. Code that needs to tell them apart cannot rely on
  // this comparison.
  EXPECT_EQ(cnvComparePackedDates(a, b), 0);  // seconds do not count
  packedDate c = cnvDateText2Packed(marked(u"2024-05-01 10:23"));
  EXPECT_EQ(cnvComparePackedDates(a, c), -1);
  EXPECT_EQ(cnvComparePackedDates(c, a), 1);
  EXPECT_EQ(cnvDateText2Packed(marked(u"1959-12-31")).year, 1959);  // no 1960 limit here
  packedDate f = cnvFileTime2PackedDate(133590423000000000);
  EXPECT_EQ(cnvComparePackedDates(f, cnvRwTime2PackedDate(33836465, true)), 0);
}

// ---- fixed date pictures ---------------------------------------------------------------

TEST(DateTexts, FixedPictures) {
  // The ids 2893 to 2903 pick fixed pictures; any other id falls back to the one of 2893, as the
  // last row shows.
  struct {
    uint32_t id;
    const char* text;
  } cases[] = {
      {2893, "01.05.2024"},        {2894, "01.05.2024 13:05"}, {2895, "05/01/2024"},
      {2896, "05/01/2024 13:05"},  {2897, "2024-05-01T13:05:00Z"}, {2898, "01052024"},
      {2899, "0105241305"},        {2900, "20240501"},         {2901, "2405011305"},
      {2902, "01.05.2024"},        {2903, "2024"},             {4, "01.05.2024"},  // any other id
  };
  for (const auto& c : cases) {
    char buf[cnvDateBufferSize];
    cnvRwTime2DateText(33836465, buf, c.id);
    EXPECT_STREQ(buf, c.text) << c.id;
    // Ids below 2893 mean locale styles to the block function (codes 0 to 11), so the fallback row
    // is sent there as 2893 instead of 4.
    EXPECT_EQ(take(strFromRwTime(33836465, c.id >= 2893 ? c.id : 2893, false)),
              take(strFromAnsi(c.id >= 2893 ? c.text : "01.05.2024")));
  }
  char buf[cnvDateBufferSize];
  cnvRwTime2DateText(0, buf, 2897);
  EXPECT_STREQ(buf, "n.a.");
  dateRecord early{805, 3, 0, 7, 1, 2, 3, 0};  // the year as it is, unpadded
  cnvFormatDate(early, buf, 2897);
  EXPECT_STREQ(buf, "805-03-07T01:02:03Z");

  // Neither the largest value nor 0 is shown as a date in a block: both give an empty text,
  // whereas the buffer function above writes "n.a." for 0.
  strBlock e = strFromRwTime(0xFFFFFFFF, 2893, false);
  EXPECT_EQ(strIsEmpty(e), 1);
  memFreeDA(&e);
  e = strFromRwTime(0, 3, true);
  EXPECT_EQ(strIsEmpty(e), 1);
  memFreeDA(&e);

  strBlock target = strFromView(u"at ");
  // Appends to what the block already holds and adds no separator; the space comes from the
  // starting text.
  strAppendRwTime(&target, 33836465, 2894);
  EXPECT_EQ(take(target), u"at 01.05.2024 13:05");
}

// ---- locale styles ------------------------------------------------------------------------

TEST(LocaleStyles, DatesTimesAndWeekdays) {
  // Used for both locales. Its weekday field is 0, yet the long styles must say Wednesday, so the
  // name has to be worked out from the date.
  dateRecord r{2024, 5, 0, 1, 13, 5, 33, 0};  // a Wednesday
  struct {
    const char* locale;
    const char16_t* texts[12];  // codes 0 to 11
    const char16_t* weekdays[4];  // Sunday short and long, Saturday long, index 7
  } cases[] = {
      {"en_US.UTF-8",
       {u"1. May", u"May 2024", u"May", u"5/1/2024", u"5/1/2024 1:05\u202FPM", u"5/1/2024 1:05:33\u202FPM",
        u"Wednesday, May 1, 2024", u"Wednesday, May 1, 2024 1:05\u202FPM",
        u"Wednesday, May 1, 2024 1:05:33\u202FPM", u"1:05\u202FPM", u"5/1/2024 1:05:33\u202FPM", u"5/1/2024"},
       {u"Sun", u"Sunday", u"Saturday", u"Sunday"}},
      {"de_DE.UTF-8",
       {u"1. Mai", u"Mai 2024", u"Mai", u"01.05.2024", u"01.05.2024 13:05", u"01.05.2024 13:05:33",
        u"Mittwoch, 1. Mai 2024", u"Mittwoch, 1. Mai 2024 13:05", u"Mittwoch, 1. Mai 2024 13:05:33", u"13:05",
        u"01.05.2024 13:05:33", u"01.05.2024"},
       {u"So.", u"Sonntag", u"Samstag", u"Sonntag"}},
  };
  for (const auto& c : cases) {
    // The locale changes while the process runs, so the formatting functions must notice a new
    // LC_ALL and not keep names or separators from the row before.
    envGuard lc("LC_ALL", c.locale);
    for (uint32_t code = 0; code < 12; ++code)
      EXPECT_EQ(take(strFromSystemTime(r, code, false)), c.texts[code]) << c.locale << " code " << code;
    EXPECT_EQ(take(strWeekdayName(0, true)), c.weekdays[0]);
    EXPECT_EQ(take(strWeekdayName(0, false)), c.weekdays[1]);
    EXPECT_EQ(take(strWeekdayName(6, false)), c.weekdays[2]);
    // Day numbers wrap around the week in both directions: 7 is Sunday again, and -1 on the next
    // line is Saturday.
    EXPECT_EQ(take(strWeekdayName(7, false)), c.weekdays[3]);
    EXPECT_EQ(take(strWeekdayName(-1, false)), c.weekdays[2]);
    // The fixed pictures do not follow the locale.
    EXPECT_EQ(take(strFromSystemTime(r, 2894, false)), u"01.05.2024 13:05");
  }
  {
    logCapture log;
    // A date that does not exist gives an empty text and exactly one log entry.
    dateRecord april31{2024, 4, 0, 31, 13, 5, 0, 0};
    EXPECT_EQ(take(strFromSystemTime(april31, 3, false)), u"");
    EXPECT_EQ(log.all().size(), 1u);
  }
  dateRecord noDay{2024, 5, 0, 0, 13, 5, 0, 0};
  strBlock none = strFromSystemTime(noDay, 3, true);
  // Day 0 is answered differently from 31 April: the state is -1 instead of 1, and the result is
  // not released here.
  EXPECT_EQ(strIsEmpty(none), -1);
  strBlock m = strFromSystemTime(r, 3, true);
  // The last argument asks for the temporary mark. No conversion takes this block over, so the
  // test frees it itself.
  EXPECT_TRUE(strHasTempMark(m));
  memFreeDA(&m);
}

TEST(LocaleStyles, GroupedNumbers) {
  // The French literals are split after \xA0 because a hex escape swallows all hex digits that
  // follow; "\xA0234" in one piece would be read as a single oversized character.
  struct {
    const char* locale;
    const char* grouped;
    const char* hours;
  } cases[] = {
      {"en_US.UTF-8", "1,234,567", "1,111:06:40"},
      {"de_DE.UTF-8", "1.234.567", "1.111:06:40"},
      {"fr_FR.UTF-8", "1\xA0" "234\xA0" "567", "1\xA0" "111:06:40"},  // the narrow no-break space the code page lacks
  };
  for (const auto& c : cases) {
    envGuard lc("LC_ALL", c.locale);
    char buf[cnvSizeBufferSize];
    cnvBytesToText(1234567, buf, 1, sizeof buf);
    EXPECT_STREQ(buf, c.grouped) << c.locale;
    cnvBytesToText(1234567, buf, 2, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(c.grouped) + " bytes");
    cnvBytesToText(1234, buf, 1, sizeof buf);
    // Five bytes are four digits and one separator, which must be a single byte in the buffer in
    // all three locales.
    EXPECT_EQ(std::string(buf).size(), 5u) << "four digits are grouped too";
    char d[64];
    // 4,000,000 s are 1111 hours, 6 minutes and 40 seconds. The hours are grouped like any other
    // count.
    cnvSecondsToText(4000000, d, false, true, false, false);
    EXPECT_STREQ(d, c.hours);
  }
}

// ---- reading date texts ---------------------------------------------------------------------

TEST(DateParser, OrdersTimesAndZones) {
  // The mode fills in the time only where the text has none. Two-digit years up to 69 fall in the
  // 2000s and 70 in the 1900s. Zones are signed minutes, so -05:30 is -(5 * 60 + 30) = -330.
  // Fields the text does not reach stay 0, as in "2024-", so a caller has to check the record
  // before using it as a date.
  struct {
    const char* text;
    int mode;
    uint16_t y, mo, d, h, mi, s;
    int16_t zone;
  } cases[] = {
      {"2024-05-01T10:22:33+02:00", 0, 2024, 5, 1, 10, 22, 33, 120},
      {"2024-05-01T10:22:33-05:30", 0, 2024, 5, 1, 10, 22, 33, -330},
      {"2024-05-01T10:22:33Z", 0, 2024, 5, 1, 10, 22, 33, 0},
      {"2024:05:01 10:22:33", 0, 2024, 5, 1, 10, 22, 33, cnvNoZone},
      {"01.05.2024 10:22", 0, 2024, 5, 1, 10, 22, 0, cnvNoZone},
      {"05/01/2024", cnvTimeNoon, 2024, 5, 1, 12, 0, 0, cnvNoZone},
      {"2024-05-01", cnvTimeFirstMinute, 2024, 5, 1, 0, 1, 0, cnvNoZone},
      {"2024-05-01", cnvTimeLastMinute, 2024, 5, 1, 23, 59, 0, cnvNoZone},
      {"1999", 0, 1999, 1, 1, 0, 0, 0, cnvNoZone},
      {"24.12.69", 0, 2069, 12, 24, 0, 0, 0, cnvNoZone},
      {"24.12.70", 0, 1970, 12, 24, 0, 0, 0, cnvNoZone},
      // Read as day-month-year: a four-digit year stands last.
      {"31-12-2024", 0, 2024, 12, 31, 0, 0, 0, cnvNoZone},
      // A two-digit year or a one-digit day before the time.
      {"24.12.69 10:22", 0, 2069, 12, 24, 10, 22, 0, cnvNoZone},
      {"2024-5-1 9:05", 0, 2024, 5, 1, 9, 5, 0, cnvNoZone},
      // Truncated and odd texts.
      {"", 0, 0, 0, 0, 0, 0, 0, cnvNoZone},
      {"2024-", 0, 2024, 0, 0, 0, 0, 0, cnvNoZone},
      {"2024-05-01T10:22+0", 0, 2024, 5, 1, 10, 22, 0, cnvNoZone},
      {"::::", 0, 0, 0, 0, 0, 0, 0, cnvNoZone},
  };
  for (const auto& c : cases) {
    // Starts at 0, the value for "Z", so a parser that left the variable alone would fail the rows
    // expecting cnvNoZone.
    int16_t zone = 0;
    dateRecord r = cnvParseDate(c.text, c.mode, &zone);
    EXPECT_EQ(r.year, c.y) << c.text;
    EXPECT_EQ(r.month, c.mo) << c.text;
    EXPECT_EQ(r.day, c.d) << c.text;
    EXPECT_EQ(r.hour, c.h) << c.text;
    EXPECT_EQ(r.minute, c.mi) << c.text;
    EXPECT_EQ(r.second, c.s) << c.text;
    EXPECT_EQ(zone, c.zone) << c.text;
    EXPECT_EQ(r.dayOfWeek + r.milliseconds, 0);
  }
}

// Covers very long, null and random input. A run of digits without separators is no date, and
// overlong fields stop at a limit instead of wrapping into a plausible value.
TEST(DateParser, SurvivesHostileInput) {
  std::string digits(100000, '9');
  EXPECT_EQ(cnvParseDate(digits, 0).year, 0);
  dateRecord r = cnvParseDate(digits + "." + digits + "." + digits + " " + digits + ":" + digits, 0);
  EXPECT_EQ(r.day, 65535);  // saturated, not overflowed
  EXPECT_EQ(r.year, 9999);
  EXPECT_EQ(cnvParseDate(std::string(50000, ':'), 0).year, 0);
  std::string zones = "2024-05-01T10:22:33";
  for (int i = 0; i < 1000; ++i) zones += "+99:99-";
  EXPECT_EQ(cnvParseDate(zones, 0).second, 33);
  // The cast names the type of the argument, since a bare nullptr does not say which kind of text
  // is meant.
  EXPECT_EQ(cnvParseDate(static_cast<const char*>(nullptr), 0).year, 0);

  // The fixed seed produces the same texts in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789.-/:+Z T\xFF";
  for (int n = 0; n < 3000; ++n) {
    std::string t(rng() % 40, ' ');
    // The size includes the terminating zero, which the -1 leaves out of the choice.
    for (char& ch : t) ch = alphabet[rng() % (sizeof alphabet - 1)];
    cnvParseDate(t, static_cast<int>(rng() % 4));
    // The results are not compared: these calls pass by returning. The block carries the mark, so
    // 3000 rounds need no free here.
    cnvDateText2RwTime(strFromAnsi(t.c_str(), 0, true));
  }
}

TEST(DateParser, TextsToRwTime) {
  EXPECT_EQ(cnvDateText2RwTime(marked(u"2024-05-01 13:05")), 33836465u);
  EXPECT_EQ(cnvDateText2RwTime(marked(u"1959-12-31")), 0u);
  // Stricter than the record function, which clamps a second of 60 to 59: in a text it rejects the
  // whole date.
  EXPECT_EQ(cnvDateText2RwTime(marked(u"2024-05-01 13:05:60")), 0u);  // a second of 60 is no time
  EXPECT_EQ(cnvDateText2RwTime(strBlock{}), 0u);

  // The unmarked blocks in this test go in with true as the last argument and the marked ones with
  // false, and the test frees none of them afterwards.
  EXPECT_EQ(strToRwTime(marked(u"1959-12-31"), strFromView(u""), true), 0u);
  // A date without a time is put at noon, so a date-only text does not give the start of its day.
  EXPECT_EQ(strToRwTime(marked(u"2020-05-01"), marked(u""), false), 31732560u);  // noon
  EXPECT_EQ(strToRwTime(marked(u"2024-05-01"), marked(u"13:05"), false), 33836465u);
  EXPECT_EQ(strToRwTime(strBlock{}, marked(u"13:05"), false), 0u);  // the time is freed all the same
  // The same reading straight from ANSI bytes.
  const std::string longText(300, '1');
  for (const char* t : {"1959-12-31", "2020-05-01", "2024-05-01 13:05", "01.05.2024 00:00", "31/12/99", "",
                        "\xE4\xF6 2024", longText.c_str()})
    EXPECT_EQ(cnvAnsiDateToRwTime(t), strToRwTime(strFromAnsi(t), strBlock{}, true)) << t;

  // The flag decides whether the time counts: 05:06 adds 5 * 60 + 6 = 306 minutes to 32173920, and
  // the seconds are dropped. Without a full, existing date the result is 0.
  EXPECT_EQ(strIsoToRwTime(marked(u"2021-03-04T05:06:07"), true), 32174226u);
  EXPECT_EQ(strIsoToRwTime(marked(u"2021-03-04T05:06:07"), false), 32173920u);
  EXPECT_EQ(strIsoToRwTime(marked(u"2021-03-04"), true), 32173920u);
  EXPECT_EQ(strIsoToRwTime(marked(u"2021-03"), true), 0u);
  EXPECT_EQ(strIsoToRwTime(marked(u"2021-02-30"), false), 0u);
}

// Fields are read from the right once there is a colon: 62:05 is 62 * 60 + 5 = 3725. A lone "5"
// gives 0, "12:" counts as 12 minutes, and a fraction is cut.
TEST(DateParser, Durations) {
  struct {
    const char16_t* text;
    uint32_t seconds;
  } cases[] = {{u"1:02:03", 3723}, {u"01:02:03", 3723}, {u"62:05", 3725}, {u"4:05", 245},
               {u"00:03:25.48", 205}, {u"", 0}, {u"5", 0}, {u"12:", 720}};
  for (const auto& c : cases) EXPECT_EQ(cnvTextToSeconds(marked(c.text), false), c.seconds) << c.seconds;
  strBlock s = strFromView(u"1:00:00");
  EXPECT_EQ(cnvTextToSeconds(s, true), 3600u);  // freed on request
  EXPECT_EQ(cnvTextToSeconds(strBlock{}, false), 0u);
}

// ---- byte counts ------------------------------------------------------------------------

TEST(ByteCounts, EveryModeAndUnitStyle) {
  // The locale is fixed because the expected texts contain commas as group separators and a point
  // as decimal sign.
  envGuard lc("LC_ALL", "en_US.UTF-8");
  // Mode 0 gives bare digits, 1 groups them, 2 adds the word, 3 shows the short form with the
  // exact count, 4 the short form alone. Units start at a tenth of a kilobyte in whole numbers:
  // 1024 / 10 is 102, so 101 stays in bytes and 102 becomes 0.1 KB; with decimal units the limit
  // is 100. The unit is picked before rounding, which is why 1048575 reads 1024.0 KB and not 1.0
  // MB.
  struct {
    uint64_t bytes;
    int mode;
    bool decimal, si;
    const char* text;
  } cases[] = {
      {1048576, 3, false, false, "1.0 MB  (1,048,576 bytes)"},
      {1048576, 3, false, true, "1.0 MiB  (1,048,576 bytes)"},
      {1000000, 3, true, false, "1.0 MB  (1,000,000 bytes)"},
      {1000000, 3, true, true, "1.0 MB  (1,000,000 bytes)"},  // SI names only with binary units
      {0, 3, false, false, "0 bytes"},
      {101, 3, false, false, "101 bytes"},
      {101, 4, false, false, "101 bytes"},
      {102, 4, false, false, "0.1 KB"},
      {99, 4, true, false, "99 bytes"},
      {100, 4, true, false, "0.1 KB"},
      {512, 4, false, false, "0.5 KB"},
      {1048575, 4, false, false, "1024.0 KB"},
      {1536, 5, false, true, "1.5 KiB"},
      {5ull << 40, 4, false, false, "5.0 TB"},
      {UINT64_MAX, 4, false, false, "16.0 EB"},
      {UINT64_MAX, 4, false, true, "16.0 EiB"},
      {UINT64_MAX, 4, true, false, "18.4 EB"},
      {UINT64_MAX, 0, false, false, "18446744073709551615"},
      {(1ull << 32) + 5, 0, false, false, "4294967301"},
      {1234567, 1, false, false, "1,234,567"},
      {1234567, 2, false, false, "1,234,567 bytes"},
      {UINT64_MAX, 3, false, false, "16.0 EB  (18,446,744,073,709,551,615 bytes)"},
  };
  for (const auto& c : cases) {
    unitOptions o(c.decimal, c.si);
    char buf[cnvSizeBufferSize];
    cnvBytesToText(c.bytes, buf, c.mode, sizeof buf);
    EXPECT_STREQ(buf, c.text) << c.bytes << " mode " << c.mode;
    EXPECT_EQ(take(strFromSize(c.bytes, c.mode)), take(strFromAnsi(c.text)));
  }
  // Room for seven characters and the terminator, so the cut falls after the first of the two
  // spaces.
  char small[8];
  cnvBytesToText(1048576, small, 3, sizeof small);
  EXPECT_STREQ(small, "1.0 MB ");  // cut to the buffer

  // Mode 0 appends the whole count (it used to print the low 32 bits only).
  strBlock t = strFromView(u"size ");
  strAppendSize(&t, (1ull << 32) + 5, 0);
  // No separator is added between appended texts, so 4294967301 and 1.5 KB run together.
  strAppendSize(&t, 1536, 4);
  EXPECT_EQ(take(t), u"size 42949673011.5 KB");
}

TEST(ByteCounts, SizeTextsParse) {
  envGuard lc("LC_ALL", "en_US.UTF-8");
  struct {
    const char16_t* text;
    bool decimal;
    uint64_t bytes;
  } cases[] = {
      {u"1.5 KB", false, 1536},
      {u"2 GB", false, 2147483648ull},
      {u"12 345", false, 12345},
      {u"1,234 bytes", false, 1234},  // the grouped count is read whole
      {u"1,234,567", false, 1234567},
      {u"1.0 MB  (1,048,576 bytes)", false, 1048576},
      {u"3 TiB", false, 3ull << 40},
      {u"2.5 kib", false, 2560},
      {u"1.5 KB", true, 1500},
      {u"1.5 KiB", true, 1536},
      {u"16.0 EB", false, UINT64_MAX},
      {u"", false, 0},
      {u"  ", false, 0},
      {u"-5 KB", false, 0},
      {u"KB", false, 0},
  };
  for (const auto& c : cases) {
    unitOptions o(c.decimal, false);
    // The iterator pair narrows the UTF-16 text for the failure message, which works because the
    // table holds plain ASCII.
    EXPECT_EQ(cnvTextToNumber(marked(c.text)), c.bytes) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

// Whatever the writer writes, in any mode, unit style and locale, the
// parser reads back: exactly where the text holds the whole count, within
// the rounding of the one decimal otherwise.
TEST(ByteCounts, ParserReadsWhatTheWriterWrites) {
  // The small values lie on both sides of the limits where the writer changes form: 101 and 102
  // for binary units, 1023 and 1024 for a whole unit.
  const uint64_t values[] = {0,       1,       101,        102,           999,           1023,
                             1024,    1536,    1048575,    1048576,       123456789,     5000000000000,
                             3ull << 40, UINT64_MAX / 3};
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    envGuard lc("LC_ALL", locale);
    for (int style = 0; style < 3; ++style) {
      // Style 0 is binary, 1 decimal, 2 binary with SI names. The guard must live through both
      // writing and reading, since a KB written under one setting means another number under the
      // other.
      unitOptions o(style == 1, style == 2);
      uint64_t divisor = style == 1 ? 1000 : 1024;
      for (uint64_t v : values) {
        for (int mode = 0; mode <= 4; ++mode) {
          strBlock text = strFromSize(v, mode);
          // A separate copy for the failure message. The block itself is unmarked, so it survives
          // the parsing and is freed at the end of the round.
          std::u16string shown(strView(text));
          uint64_t back = cnvTextToNumber(text);
          double unit = static_cast<double>(divisor);
          while (static_cast<double>(v) / unit >= static_cast<double>(divisor)) unit *= static_cast<double>(divisor);
          // One decimal is off by at most 0.05 of the unit, and 1 covers cutting to a whole byte.
          // For 123456789 in binary units the text is 117.7 MB, which reads back about 39394 too
          // low, within 1048576 * 0.05 + 1. The other modes, and counts below the unit limit,
          // carry the whole number and get no slack.
          double tolerance = mode == 4 && v >= divisor / 10 ? unit * 0.05 + 1 : 0;
          EXPECT_LE(std::fabs(static_cast<double>(back) - static_cast<double>(v)), tolerance)
              << locale << " style " << style << " mode " << mode << " value " << v << " text "
              << strToFileName(shown);
          memFreeDA(&text);
        }
      }
    }
  }
}

// ---- distances and durations -------------------------------------------------------------

TEST(Distances, FirstRuleThatFits) {
  // Whole kilometres win, then lengths that match a round number of miles, nautical miles or feet:
  // 1609 is 1 mi and 305 is 1000 ft. What fits none is given in metres below 1000 and in
  // kilometres with one decimal above. The last row shows the rounding of a double, which cannot
  // hold 18446744073709551.6 exactly.
  struct {
    uint64_t metres;
    const char* text;
  } cases[] = {{3000, "3 km"}, {1609, "1 mi"},     {3218, "2 mi"},  {1852, "1 nmi"},
               {305, "1000 ft"}, {1500, "1.5 km"}, {999, "999 m"},  {0, "0 km"},
               {UINT64_MAX, "18446744073709552.0 km"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cnvText(cnvDistanceToText, c.metres), c.text);
    EXPECT_EQ(take(strFromDistance(c.metres)), take(strFromAnsi(c.text)));
  }
  // A null buffer is accepted and still reported as success.
  EXPECT_EQ(cnvDistanceToText(5, nullptr), stOk);
}

// Without the hours flag the minutes run past 59, so 3725 s are 62:05 and not 1:02:05. Padding
// widens the leading field: three digits for minutes, two for hours.
TEST(Durations, ThreeStyles) {
  envGuard lc("LC_ALL", "en_US.UTF-8");
  struct {
    uint32_t seconds;
    bool pad, hours, letters, minus;
    const char* text;
  } cases[] = {
      {3725, false, true, false, false, "1:02:05"},  {3725, false, false, false, false, "62:05"},
      {3725, false, true, true, false, "1h02m05"},   {300, true, false, false, false, "005:00"},
      {3000, true, false, false, false, "050:00"},   {3725, true, true, false, true, "-01:02:05"},
      {65535, false, false, false, false, "1092:15"}, {60000, false, false, false, false, "1,000:00"},
      {5, false, false, true, false, "0m05"},
  };
  for (const auto& c : cases) {
    char buf[64];
    cnvSecondsToText(c.seconds, buf, c.pad, c.hours, c.letters, c.minus);
    EXPECT_STREQ(buf, c.text) << c.seconds;
    EXPECT_EQ(take(strFromDuration(c.seconds, c.pad, c.hours, c.letters, c.minus)), take(strFromAnsi(c.text)));
  }

  // Parts are written from the largest unit down, with two digits after the first. 694861 is
  // 604800 + 86400 + 3600 + 60 + 1, one of each unit. Exactly one hour or day stays in the smaller
  // unit (60m, 24h), and 0 gives an empty text.
  struct {
    uint32_t seconds;
    const char* text;
  } units[] = {{59, "59s"},       {60, "1m"},   {61, "1m01s"},  {3600, "60m"},
               {3661, "1h01m01s"}, {86400, "24h"}, {694861, "1w01d01h01m01s"}, {0, ""}};
  for (const auto& u : units) {
    char buf[64];
    cnvSecondsToUnitsText(u.seconds, buf);
    EXPECT_STREQ(buf, u.text) << u.seconds;
  }
  EXPECT_EQ(take(strFromSecondsUnits(3661)), u"1h01m01s");

  // Milliseconds are cut, not rounded: 3725999 counts as 3725 s.
  EXPECT_EQ(take(strFromMilliseconds(3725999, false)), u"62:05");
  EXPECT_EQ(take(strFromMilliseconds(3725999, true)), u"1:02:05");
  EXPECT_EQ(take(strFromMilliseconds(5000, false)), u"0:05");
}

// ---- names -----------------------------------------------------------------------------

TEST(Names, FileSystemCodes) {
  // The lookup accepts names in either case and the driver names of Linux. For NTFS the flags
  // choose between two codes; the other rows pass 0.
  struct {
    const char16_t* name;
    uint32_t flags, code;
  } cases[] = {
      {u"exFAT", 0, fsExFat}, {u"FAT32", 0, fsFat32},    {u"FAT", 0, fsFat},        {u"NTFS", 0x20, fsNtfs5},
      {u"NTFS", 0, fsNtfs4},  {u"UDF", 0, fsUdf},        {u"CDFS", 0, fsCdfs},      {u"vfat", 0, fsFat},
      {u"exfat", 0, fsExFat}, {u"ntfs3", 0, fsNtfs4},    {u"ext4", 0, fsExt4},      {u"EXT3", 0, fsExt3},
      {u"ext2", 0, fsExt3},   {u"btrfs", 0, fsBtrfs},    {u"xfs", 0, fsXfs},        {u"zfs", 0, fsZfs},
      {u"iso9660", 0, fsIso9660}, {u"hfsplus", 0, fsHfsPlus}, {u"hfs", 0, fsHfs}, {u"apfs", 0, fsApfs},
      {u"nfs4", 0, fsNetwork}, {u"fuse.sshfs", 0, fsNetwork}, {u"cifs", 0, fsNetwork},
      // No code of their own: never 0, which would call them HFS.
      {u"squashfs", 0, fsOther}, {u"tmpfs", 0, fsOther}, {u"f2fs", 0, fsOther}, {u"", 0, fsOther},
      {nullptr, 0, fsOther},
  };
  for (const auto& c : cases) EXPECT_EQ(cnvFileSystemCode(c.name, c.flags), c.code);

  EXPECT_EQ(take(strFileSystemName(fsNtfs4, false)), u"NTFS (Windows NT4)");
  EXPECT_EQ(take(strFileSystemName(fsNtfs4, true)), u"NTFS");
  EXPECT_EQ(take(strFileSystemName(fsHfs, false)), u"HFS (Macintosh Standard)");
  EXPECT_EQ(take(strFileSystemName(fsNetwork, true)), u"Network");
  EXPECT_EQ(take(strFileSystemName(fsExt4, true)), u"ext4");
  EXPECT_EQ(take(strFileSystemName(fsBtrfs, true)), u"Btrfs");
  EXPECT_EQ(take(strFileSystemName(fsOther, true)), u"Other");
  // fsOther is the last code, so one past it has no name. A code added after it would break this
  // line and escape the loop below.
  EXPECT_EQ(take(strFileSystemName(fsOther + 1, false)), u"n.a.");
  // Makes sure that a code inside the range cannot be left without a name.
  for (uint32_t code = 0; code <= fsOther; ++code) {
    char buf[cnvNameBufferSize];
    cnvFileSystemName(code, buf);
    EXPECT_STRNE(buf, "n.a.") << code;
  }
}

// Types 5 and 2 are divided by capacity: for type 5, 700 MB gives 4, 4.7 GB gives 6, 8.5 GB gives
// 21 and 25 GB gives 19. Types 0 and 1 have no kind and yield -1, which the name lookup turns into
// "n.a.".
TEST(Names, MediaKindsArchivesAndCreators) {
  struct {
    int driveType;
    uint64_t bytes;
    int kind;
  } kinds[] = {{5, 700000000, 4},   {5, 4700000000, 6},  {5, 8500000000, 21}, {5, 25000000000, 19},
               {2, 100000000, 2},   {2, 250000000, 2},   {2, 2000000000, 10}, {2, 1440000, 1},
               {3, 1, 0},           {4, 1, 9},           {6, 1, 10},          {0, 1, -1},
               {1, 1, -1}};
  for (const auto& k : kinds) EXPECT_EQ(cnvMediaKind(k.driveType, k.bytes), k.kind) << k.driveType << " " << k.bytes;
  EXPECT_EQ(take(strFromMediaKind(4)), u"CD-ROM");
  EXPECT_EQ(take(strFromMediaKind(0)), u"Local Disk");
  EXPECT_EQ(take(strFromMediaKind(30)), u"microSD-Card");
  // 30 is the last named kind, so 31 and negative numbers must fall through to the same
  // placeholder.
  EXPECT_EQ(take(strFromMediaKind(31)), u"n.a.");
  EXPECT_EQ(take(strFromMediaKind(-1)), u"n.a.");

  EXPECT_EQ(take(strFromMediaType(4)), u"ZIP format");
  EXPECT_EQ(take(strFromMediaType(12)), u"7-Zip (.7z)");
  EXPECT_EQ(take(strFromMediaType(13)), u"GNU zip (.gz)");
  EXPECT_EQ(take(strFromMediaType(86)), u"Windows Installer Cabinet format");
  EXPECT_EQ(take(strFromMediaType(3)), u"n.a.");

  // The top byte of a stamp is a letter, the other three are the version parts: 0x57070807 is W,
  // 7, 8, 7. With the name, trailing zero parts are dropped, but a zero in the middle stays, as in
  // 7.0.3. The name depends on letter and major version together. Without it the letter and all
  // three parts are written.
  struct {
    uint32_t stamp;
    bool withName;
    const char16_t* text;
  } creators[] = {{0x57070807, true, u"Orvisto 7.8.7"}, {0x57070800, true, u"Orvisto 7.8"},
                  {0x57070000, true, u"Orvisto 7"},     {0x57070003, true, u"Orvisto 7.0.3"},
                  {0x57050000, true, u"Holmvane 5"},    {0x4D050000, true, u"Brontal 5"},
                  {0x4D060100, true, u"Kestrune 6.1"},  {0x57070807, false, u"W 7.8.7"},
                  {0x4D050000, false, u"M 5.0.0"},      {0x570A0B0C, true, u"Orvisto 10.11.12"}};
  for (const auto& c : creators) EXPECT_EQ(take(strFromVersionStamp(c.stamp, c.withName)), c.text);
  // Filled beforehand, so the check two lines down proves that the failing call clears the buffer.
  char buf[64] = "x";
  EXPECT_EQ(cnvCreatorVersionText(0x41010000, buf, true), stFail);
  EXPECT_STREQ(buf, "");
}

TEST(Names, SmallValueTexts) {
  EXPECT_EQ(take(strFromHex32(31, false)), u"0000001f");
  EXPECT_EQ(take(strFromHex32(31, true)), u"0x00001f");  // the prefix counts into the eight
  EXPECT_EQ(take(strFromHex32(0xDEADBEEF, false)), u"deadbeef");
  // Appending also works on a block that holds nothing yet.
  strBlock t{};
  strAppendHex32(&t, 31, true);
  strAppendHex32(&t, 255, false);
  EXPECT_EQ(take(t), u"0x00001f000000ff");
  EXPECT_EQ(take(strFromDouble(1.5)), u"1.5000");
  EXPECT_EQ(take(strFromShort(-5)), u"-5");

  const uint8_t uuid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xAB, 0xCD, 0xEF, 0xFF};
  EXPECT_EQ(take(cnvUuidToHex(uuid)), u"000102030405060708090a0babcdefff");

  // Characters are taken from the lowest byte up: 0x4A, 0x50, 0x45, 0x47 read JPEG. The flag
  // strips trailing blanks, and zero bytes add no character.
  EXPECT_EQ(take(strFromFourCC(0x4745504A, false)), u"JPEG");
  EXPECT_EQ(take(strFromFourCC(0x20545854, false)), u"TXT ");
  EXPECT_EQ(take(strFromFourCC(0x20545854, true)), u"TXT");
  EXPECT_EQ(take(strFromFourCC(0x000000E9, false)), u"\u00E9");  // 8-bit characters of the code page

  // The first flag matters only without stars to fill: with it 0 shows five empty stars and -1 a
  // dash, without it both give an empty text. The second flag sets the temporary mark.
  EXPECT_EQ(take(strFromRating(3, false, false)), u"\u2605\u2605\u2605\u2606\u2606");
  EXPECT_EQ(take(strFromRating(5, true, false)), u"\u2605\u2605\u2605\u2605\u2605");
  EXPECT_EQ(take(strFromRating(0, true, false)), u"\u2606\u2606\u2606\u2606\u2606");
  EXPECT_EQ(take(strFromRating(0, false, false)), u"");
  EXPECT_EQ(take(strFromRating(-1, false, false)), u"");
  EXPECT_EQ(take(strFromRating(-1, true, false)), u"\u2013");
  strBlock r = strFromRating(2, false, true);
  EXPECT_TRUE(strHasTempMark(r));
  memFreeDA(&r);
}

// ---- MacRoman text ---------------------------------------------------------------

// iconv in one run: every byte on its own line; -c drops what it cannot map,
// which leaves that line empty.
TEST(MacRomanTable, AgreesWithIconvWhereBothMap) {
  if (!testenv::haveTool("iconv")) GTEST_SKIP() << "iconv not installed";
  std::string in;
  // The newline itself is left out because it separates the lines. That leaves 255 bytes, one per
  // line, so the position in the output identifies the byte.
  for (int b = 0; b < 256; ++b)
    if (b != '\n') in += {static_cast<char>(b), '\n'};
  std::string path = testenv::writeFile(testenv::freshDir("iconv") + "/macroman.txt", in);
  std::string out;
  testenv::run({"iconv", "-c", "-f", "MACINTOSH", "-t", "CP1252", path}, &out);
  int compared = 0;
  size_t pos = 0;
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    // An unmappable byte still leaves its newline, so lines and bytes stay in step; a missing one
    // would shift all later comparisons, hence the hard stop.
    size_t nl = out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos) << "iconv output ends before byte " << b;
    std::string line = out.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) continue;  // no Windows-1252 character for it
    ASSERT_EQ(line.size(), 1u) << b;
    EXPECT_EQ(macRomanTo1252[b], static_cast<uint8_t>(line[0])) << "MacRoman byte " << b;
    ++compared;
  }
  EXPECT_EQ(macRomanTo1252['\n'], '\n');
  // Guards against a run that compares little or nothing. Of the 255 bytes sent, 25 have no
  // counterpart and are skipped above.
  EXPECT_EQ(compared, 230);
}

// Covers bytes the comparison with iconv skips because Windows-1252 lacks the character: the table
// then holds a similar one or the byte unchanged.
TEST(MacRomanTable, StandInsAndInPlaceMapping) {
  EXPECT_EQ(macRomanTo1252[0xC5], 0xC2);  // approximately equal
  EXPECT_EQ(macRomanTo1252[0xB0], 0xB0);  // infinity
  EXPECT_EQ(macRomanTo1252[0xF0], 0xF0);  // the Apple logo
  uint8_t t[] = {'C', 'a', 'f', 0x8E, 0xD2, 0xD3};
  // Maps each byte to exactly one other, so the length stays the same and the buffer can be
  // overwritten. The array has no terminator; the size is what ends the run.
  cnvMacRomanTo1252(t, sizeof t);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t), sizeof t), "Caf\xE9\x93\x94");
  // A null pointer is ignored even with a length other than 0.
  cnvMacRomanTo1252(nullptr, 3);
}

}  // namespace

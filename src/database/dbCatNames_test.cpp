/*
 * Checks the catalog-name store through its public calls, on catalogs added for each test. A text
 * is written, then compared both as raw entry bytes and as the text read back, so that two
 * conversions with matching errors still show. Further tests feed the record readers short,
 * out-of-range and date-like bytes, check how missing, empty and odd-sized settings differ, and
 * run the start-path conversions in both directions. Text and array buffers that the calls return
 * are freed with memFreeDA.
 */
#include "database/dbCatNames.h"

#include <gtest/gtest.h>

#include "dbCatalogs.h"

namespace {

strBlock text(std::u16string_view v) { return strFromView(v, true); }

// readBack is held apart from written because Windows-1252 loses the characters it lacks: in an
// ANSI catalog U+65E5 is stored as '?' and comes back as '?'.
struct formCase {
  const char* what;
  uint32_t type;
  bool utf8Catalog;
  std::u16string written;
  std::string storedBytes;  // what the entry holds
  std::u16string readBack;
};

TEST(CatalogNames, TextsTakeTheFormOfTheirEntryAndCatalog) {
  const formCase cases[] = {
      {"name, UTF-8 catalog", ceName, true, u"Caf\u00E9 \u65E5\u672C", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
       u"Caf\u00E9 \u65E5\u672C"},
      {"name, ANSI catalog", ceName, false, u"Caf\u00E9 \u65E5\u672C \u20AC", "Caf\xE9 ?? \x80",
       u"Caf\u00E9 ?? \u20AC"},
      {"start path, ANSI catalog", ceStartPath, false, u"Fotos:\u00C4rger:", "Fotos:\xC4rger:", u"Fotos:\u00C4rger:"},
      {"genre is ANSI everywhere", ceGenre, true, u"M\u00FCsik", "M\xFCsik", u"M\u00FCsik"},
      {"location is UTF-8 everywhere", ceLocation, false, u"\u65E5", "\xE6\x97\xA5", u"\u65E5"},
      {"UUID is UTF-8", ceUuid, false, u"{AB}", "{AB}", u"{AB}"},
      {"empty text, empty entry", ceComment, true, u"", "", u""},
  };
  for (const formCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new storage and catalog for each row, so the changed flags tested at the end come from
    // this row's write alone.
    dbTestStorage storage;
    CatHeader h = dbTestHeader();
    if (!c.utf8Catalog) h.flags &= ~catFlagUtf8Texts;
    const uint32_t id = dbTestAdd(h);
    ASSERT_EQ(dbSetCatText(id, c.type, text(c.written)), stOk);
    bool found = false;
    EXPECT_EQ(dbCatEntry(id, c.type, &found), c.storedBytes);
    EXPECT_TRUE(found);
    strBlock back = dbCatText(id, c.type);
    EXPECT_EQ(std::u16string(strView(back)), c.readBack);
    memFreeDA(&back);
    EXPECT_EQ(dbCatChangedFlags(id), catChangedTexts);
  }
}

TEST(CatalogNames, EntriesAndRecords) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader(), {{ceVolumeSerial, std::string("\x78\x56\x34\x12", 4)}});
  uint32_t serial = 0;
  EXPECT_TRUE(dbCatVolumeSerial(id, &serial));
  EXPECT_EQ(serial, 0x12345678u);
  EXPECT_EQ(dbCatNameEntryLen(id, ceVolumeSerial), 4u);
  EXPECT_EQ(dbCatNameEntryLen(id, ceComment), 0xFFFFFFFFu);
  EXPECT_EQ(dbDeleteCatNameEntry(id, ceVolumeSerial), stOk);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedTexts);
  EXPECT_FALSE(dbCatVolumeSerial(id, &serial));
  EXPECT_NE(dbDeleteCatNameEntry(id, ceVolumeSerial), stOk);

  // Records shorter than the word read count as missing.
  uint32_t w = 0;
  uint64_t size = 0;
  EXPECT_TRUE(dbRecordWord(std::string("\0\0\0\x05", 4), 0, true, &w));
  EXPECT_EQ(w, 5u);
  // Bytes 20 to 23 are asked for, but the last one held is 22.
  EXPECT_FALSE(dbRecordWord(std::string(23, '\0'), 20, true, &w));
  EXPECT_FALSE(dbRecordWord(std::string(4, '\0'), 0xFFFFFFFEu, false, &w));
  // Eight bytes are enough for the reader, though the written record has 16. The low word 1 gives
  // year 1, below 1601, so it is no date.
  EXPECT_TRUE(dbUsedSizeOf(std::string("\x01\0\0\0\x01\0\0\0", 8), &size));
  EXPECT_EQ(size, 0x100000001ull);
  EXPECT_FALSE(dbUsedSizeOf(std::string(7, '\0'), &size));
  // The written record reads back; a date record (2026-12-20, a Sunday) is no size.
  uint8_t record[dbUsedSizeRecordSize];
  dbUsedSizeRecord(0x123456789ull, record);
  EXPECT_TRUE(dbUsedSizeOf(std::string(reinterpret_cast<char*>(record), sizeof record), &size));
  EXPECT_EQ(size, 0x123456789ull);
  // The words are 0x000C07EA and 0x00140000: year 0x07EA is 2026, the month 12, the weekday 0 and
  // the day 20, all in range.
  EXPECT_FALSE(dbUsedSizeOf(std::string("\xea\x07\x0c\0\0\0\x14\0\x0c\0\0\0\0\0\0\0", 16), &size));
}

TEST(CatalogNames, StoredScanSettingsAreWholePairs) {
  dbTestStorage storage;
  // The lengths are given because the bytes hold zeros, at which a plain literal would end. The
  // pairs are {1, 1} and {2, 0x0400}.
  const uint32_t good = dbTestAdd(dbTestHeader(), {{ceScanSettings, std::string("\x01\0\x01\0\x02\0\0\x04", 8)}});
  const uint32_t odd = dbTestAdd(dbTestHeader(), {{ceScanSettings, std::string(6, '\0')}});
  const uint32_t empty = dbTestAdd(dbTestHeader(), {{ceScanSettings, ""}});
  const uint32_t none = dbTestAdd(dbTestHeader());
  DA pairs{};
  ASSERT_EQ(dbCatStoredSettings(good, &pairs), stOk);
  ASSERT_EQ(pairs.count, 2u);
  EXPECT_EQ(pairs.elementSize, 4u);
  EXPECT_NE(pairs.mutex, 0u);
  EXPECT_EQ(static_cast<uint16_t*>(memAtDA(&pairs, 1))[1], 0x0400);
  memFreeDA(&pairs);
  EXPECT_EQ(dbCatStoredSettings(odd, &pairs), stInvalid);
  EXPECT_EQ(dbCatStoredSettings(empty, &pairs), stOk);
  // Still null from memFreeDA above: neither the odd nor the empty entry may fill the array.
  EXPECT_EQ(pairs.data, nullptr);
  EXPECT_EQ(dbCatStoredSettings(none, &pairs), stNotFound);
  // Presence alone counts here, even for an entry that dbCatStoredSettings rejects.
  EXPECT_TRUE(dbCatHasEntry37(odd));
  EXPECT_FALSE(dbCatHasEntry37(none));
}

TEST(CatalogNames, StartPathBetweenStoredFormAndPath) {
  struct row {
    std::u16string path, stored;
  };
  // Both directions.
  const row both[] = {
      {u"Photos/2019", u"Photos:2019:"},
      {u"a", u"a:"},
      {u"", u""},
      {u"Mix/a:b", u"Mix:a\uF03Ab:"},       // a ':' inside a name
      {u"Mix/a\\b/c", u"Mix:a\uF05Cb:c:"},  // a '\' inside a name
  };
  for (const row& r : both) {
    strBlock s = dbStartPathToStored(r.path);
    EXPECT_EQ(std::u16string(strView(s)), r.stored);
    memFreeDA(&s);
    strBlock p = dbStartPathFromStored(r.stored);
    EXPECT_EQ(std::u16string(strView(p)), r.path);
    memFreeDA(&p);
  }
  // Stored texts of other versions and systems, and paths with their separators.
  const row read[] = {
      {u"//server/share/x", u"::server:share:x:"},
      {u"Photos/2019", u"Photos\\2019\\"},
      {u"Photos/2019", u"Photos:2019"},
  };
  // Tested in the reading direction only, as writing gives another text: "Photos/2019" is stored
  // with ':' and a closing ':', whatever form it was read from.
  for (const row& r : read) {
    strBlock p = dbStartPathFromStored(r.stored);
    EXPECT_EQ(std::u16string(strView(p)), r.path);
    memFreeDA(&p);
  }
  // A slash at either end adds no empty name to the stored text.
  strBlock s = dbStartPathToStored(u"/Photos/2019/");
  EXPECT_EQ(std::u16string(strView(s)), u"Photos:2019:");
  memFreeDA(&s);
}

}  // namespace

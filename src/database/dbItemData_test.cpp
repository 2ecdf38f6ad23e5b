/*
 * Checks how per-item data entries are read and written, including the tagged values packed into a
 * single entry, against small catalogs built in memory. Each test first creates its dbTestStorage,
 * then a helper adds a catalog with items 1 to 3 and the given entries and returns the id that the
 * calls under test take. Tests that look at the changed flags set them to 0 first, so that
 * building the catalog cannot show up in the result.
 */
#include "database/dbItemData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// The four bytes of v in host order, used as the payload of a tagged value that holds an item id.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Items 1, 2 and 3 exist whatever the entries name, so a test can ask for an item that is there
// but has no data. With flags 0 the UTF-8 flag is off and texts are held in a single-byte form.
uint32_t catalogWith(std::initializer_list<dbTestEntry> entries, uint32_t flags = catFlagUtf8Texts) {
  CatHeader h = dbTestHeader();
  h.flags = flags;
  const uint32_t id = dbTestAdd(h);
  dbTestLoadItems(id, {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}}, entries);
  return id;
}

TEST(ItemData, TaggedValuesAreCopiedWithinTheDestination) {
  dbTestStorage storage;
  const std::string twelve = "abcdefghijkl";
  const uint32_t id = catalogWith({{1, ieTagged, dbTestTagged(2, "lens") + dbTestTagged(7, "eng") + dbTestTagged(7, "deu") + dbTestTagged(9, twelve)}});

  uint8_t buf[16] = {};
  uint8_t* dest = buf;
  // The length goes in as the room at dest and comes back as the bytes copied: 12 bytes into room
  // for 4 give "abcd". The fifth byte, still 0, shows that nothing was written past the room.
  uint16_t len = 4;
  EXPECT_EQ(dbItemSubValue(id, 1, 9, &dest, &len), stOk);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), std::string("abcd\0", 5));
  // A capacity of 0 copies nothing and reports the value's length.
  std::memset(buf, 0, sizeof buf);
  len = 0;
  EXPECT_EQ(dbItemSubValue(id, 1, 9, &dest, &len), stOk);
  EXPECT_EQ(len, 12);
  EXPECT_EQ(buf[0], 0);
  // Without a destination a buffer of the whole value is made.
  uint8_t* made = nullptr;
  // The buffer made here belongs to the caller, who frees it with std::free.
  EXPECT_EQ(dbItemSubValue(id, 1, 9, &made, &len), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(made), len), twelve);
  std::free(made);
  // The first of two values with one tag wins.
  EXPECT_EQ(dbTestUtf8(dbItemSubText(id, 1, 7)), "eng");
  // A stale length must not survive a miss: 7 goes in and 0 comes back.
  len = 7;
  EXPECT_EQ(dbItemSubValue(id, 1, 8, &dest, &len), stNotFound);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(dbTestUtf8(dbItemSubText(id, 2, 7)), "");

  DA arr{};
  // The element size divides the value: 12 bytes at 4 each make 3 elements. A size of 0 is refused
  // with its own status, apart from the one for a missing tag.
  EXPECT_EQ(dbItemSubArray(id, 1, 9, &arr, 4), stOk);
  EXPECT_EQ(arr.count, 3u);
  memFreeDA(&arr);
  EXPECT_EQ(dbItemSubArray(id, 1, 9, &arr, 0), -2);
  EXPECT_EQ(dbItemSubArray(id, 1, 8, &arr, 4), stFail);

  // The last two arguments are an inclusive range of tags. With 2, 7 and 9 stored, 3 to 7 meets
  // tag 7, while 3 to 6 lies in the gap.
  EXPECT_TRUE(dbItemHasSubValue(id, 1, 3, 7));
  EXPECT_FALSE(dbItemHasSubValue(id, 1, 3, 6));
  EXPECT_EQ(dbFindTaggedValue(nullptr, 0, 1, &dest, &len), -3);
}

TEST(ItemData, CorruptTaggedValuesEndTheWalk) {
  dbTestStorage storage;
  // A value claiming 200 bytes where 3 follow, and a header cut short.
  std::string runsPast = dbTestTagged(2, "ok") + std::string("\xC8\0\x05\0abc", 7);
  const uint32_t id = catalogWith({{1, ieTagged, runsPast}, {2, ieTagged, std::string("\x01\0", 2)}});
  uint8_t* v = nullptr;
  uint16_t len = 0;
  // The damaged value is treated as absent and no buffer is made, so v stays null and there is
  // nothing to free.
  EXPECT_EQ(dbItemSubValue(id, 1, 5, &v, &len), stNotFound);
  EXPECT_EQ(v, nullptr);
  // Values in front of the damage are still found.
  EXPECT_EQ(dbItemSubValue(id, 1, 2, &v, &len), stOk);
  EXPECT_EQ(len, 2);
  std::free(v);
  EXPECT_FALSE(dbItemHasSubValue(id, 1, 5, 5));
  // Even the widest range finds nothing in a list too short for one header.
  EXPECT_FALSE(dbItemHasSubValue(id, 2, 0, 0xFFFF));
  // Appending behind a broken tail keeps the value reachable.
  EXPECT_EQ(dbSetItemSubText(id, 1, 21, strFromView(u"alt", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemSubText(id, 1, 21)), "alt");
}

TEST(ItemData, SettingASubTextKeepsTheOthersInOrder) {
  dbTestStorage storage;
  const uint32_t id = catalogWith({{1, ieTagged, dbTestTagged(2, "lens") + dbTestTagged(21, "alt") + dbTestTagged(22, "ext")}});
  dbGetCatPtr(id)->changedFlags = 0;
  // An empty text removes the value: tags 2, 21, 22 become 2, 22, byte for byte as if 21 had never
  // been there.
  EXPECT_EQ(dbSetItemSubText(id, 1, 21, strFromView(u"", true)), stOk);
  uint32_t len = 0;
  uint8_t* copy = nullptr;
  ASSERT_EQ(dbItemData(id, 1, ieTagged, &copy, &len), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), len), dbTestTagged(2, "lens") + dbTestTagged(22, "ext"));
  std::free(copy);
  // The comparison is for equality, so marking the header or the item table as well would fail
  // here.
  EXPECT_EQ(dbCatChangedFlags(id), catChangedItemData);
  // An item without a list gets one.
  EXPECT_EQ(dbSetItemSubText(id, 2, 11, strFromView(u"Street 1", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemSubText(id, 2, 11)), "Street 1");
  // No change at all for a catalog not in the list.
  EXPECT_EQ(dbSetItemSubText(999, 1, 21, strFromView(u"x", true)), stOk);
}

TEST(ItemData, PreviewItemOfAToken) {
  dbTestStorage storage;
  // Item 1 names item 3 as its preview, item 2 has the tag with no bytes in it, and item 3 has no
  // list.
  const uint32_t id = catalogWith({{1, ieTagged, dbTestTagged(30, u32(3))}, {2, ieTagged, dbTestTagged(30, "")}});
  struct row {
    uint32_t item, preview;
  };
  // Without a usable id the item stands for itself: 2 gives 2, 3 gives 3, and 0 gives 0.
  for (const row& r : {row{1, 3}, row{2, 2}, row{3, 3}, row{0, 0}}) {
    Token t{tokenKindItem, 0, id, r.item, 0};
    EXPECT_EQ(dbTokenSubInt20(&t), r.preview) << r.item;
  }
  Token catalog{tokenKindCatalog, 0, id, 0, 0};
  EXPECT_EQ(dbTokenSubInt20(&catalog), dbNoItem);
  Token found{tokenKindFoundItem, dbNoItem, 1, 1, 0};  // no find engine: unresolved
  EXPECT_EQ(dbTokenSubInt20(&found), dbNoItem);

  packedDate d{2021, 6, 30, 12, 15, 0, 0};
  std::string date(reinterpret_cast<const char*>(&d), sizeof d);
  const uint32_t dated = catalogWith({{1, ieTagged, dbTestTagged(20, date)}});
  Token t{tokenKindItem, 0, dated, 1, 0};
  uint64_t packed = dbItemSub20(&t);
  // The date comes back as its eight raw bytes in an integer, so memory is compared and not a
  // number.
  EXPECT_EQ(std::memcmp(&packed, &d, 8), 0);
  t.id3 = 2;
  EXPECT_EQ(dbItemSub20(&t), 0u);
}

TEST(ItemData, EntriesNamesAndTypes) {
  dbTestStorage storage;
  std::string longName(300, 'x');
  // The two bytes of the letter take positions 254 and 255. Keeping 255 bytes would leave half a
  // letter, so the name has to end after 254.
  longName.replace(254, 2, "\xC3\xA9");  // an é across the 255-byte cut
  const uint32_t id = catalogWith({{1, ieName, "photo.jpg"}, {1, ieOriginalName, "IMG_1.CR2"},
                                   {2, ieName, longName}, {3, ieName, "notes"}});
  char name[256];
  EXPECT_EQ(dbItemName(id, 1, name), stOk);
  EXPECT_STREQ(name, "photo.jpg");
  EXPECT_EQ(dbItemName(id, 2, name), stOk);
  EXPECT_EQ(std::strlen(name), 254u);
  EXPECT_EQ(dbItemName(id, 9, name), stNotFound);
  // A miss also empties the caller's buffer, which still held the name of item 2.
  EXPECT_STREQ(name, "");
  // Item 1 has both names, and the extension of "photo.jpg" is passed over.
  EXPECT_EQ(dbItemTypeCode(id, 1), 0x2E435232u);  // ".CR2" from the original name
  EXPECT_EQ(dbItemTypeCode(id, 3), 0u);
  uint32_t len = 0;
  EXPECT_EQ(dbItemDataLen(id, 1, ieName, &len), stOk);
  EXPECT_EQ(len, 9u);
  EXPECT_EQ(dbItemDataLen(id, 1, ieComment, &len), stNotFound);
  const uint8_t* ref = nullptr;
  EXPECT_EQ(dbItemMediaInfoRef(id, 1, &len, &ref), stNotFound);

  // Texts in the catalog's form.
  const uint32_t ansi = catalogWith({{1, ieComment, "caf\xE9"}}, 0);
  EXPECT_EQ(dbTestUtf8(dbItemText(ansi, 1, ieComment)), "caf\xC3\xA9");
  EXPECT_EQ(dbSetItemText(ansi, 2, ieComment, strFromView(u"\u00C4", true)), stOk);
  EXPECT_EQ(dbItemDataLen(ansi, 2, ieComment, &len), stOk);
  // One byte shows the single-byte form, as the same letter takes two in UTF-8.
  EXPECT_EQ(len, 1u);

  // The oldest format has no store.
  const uint32_t oldest = catalogWith({{1, ieName, "a"}});
  // The entry was loaded before the format is switched, so the failures come from the format and
  // not from missing data.
  dbGetCatPtr(oldest)->format = catFormatOldest;
  EXPECT_EQ(dbItemDataLen(oldest, 1, ieName, &len), stFail);
  EXPECT_EQ(dbItemData(oldest, 1, ieName, nullptr, &len), stFail);
  uint8_t* v = nullptr;
  uint16_t n = 0;
  EXPECT_EQ(dbItemSubValue(oldest, 1, 2, &v, &n), stFail);
}

TEST(ItemData, ReplacingAndDigestRemovalUseAWorkingCopy) {
  dbTestStorage storage;
  logCapture log;
  const uint32_t id = catalogWith({{1, ieName, "old"}, {1, ieComment, "keep"}, {1, ieMediaInfo, "mi-old"},
                                   {1, ieMd5, std::string(16, '\x11')}, {2, ieName, "two"}});
  FDA source{};
  memInitFDA(&source, 64, false);
  // The source entries carry id 77 but end up under item 1: the id passed to the call decides.
  // Types missing from the source, here the comment, keep their old value.
  memAFDae(&source, 77, ieName, 3, "new");
  memAFDae(&source, 77, ieMediaInfo, 6, "mi-new");
  dbGetCatPtr(id)->changedFlags = 0;
  EXPECT_EQ(dbReplaceItemData(id, 1, &source), stOk);
  memFreeFDA(&source);
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 1, ieName)), "new");
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 1, ieComment)), "keep");
  EXPECT_EQ(dbTestUtf8(dbItemText(id, 2, ieName)), "two");
  uint32_t len = 0;
  uint8_t* copy = nullptr;
  ASSERT_EQ(dbItemData(id, 1, ieMediaInfo, &copy, &len), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), len), "mi-new");
  std::free(copy);
  EXPECT_EQ(dbCatChangedFlags(id), 13);
  // The use mark has to be given back once the call is done.
  EXPECT_FALSE(dbCatTestUse(id, catUseItemStore));
  EXPECT_TRUE(log.has("replaced catItemData"));

  dbGetCatPtr(id)->changedFlags = 0;
  EXPECT_EQ(dbRemoveItemMd5(id, 1), stOk);
  EXPECT_EQ(dbItemDataLen(id, 1, ieMd5, &len), stNotFound);
  EXPECT_EQ(dbCatChangedFlags(id), 13);
  EXPECT_FALSE(dbCatTestUse(id, catUseItemStore));
  // A missing catalog is reported here, whereas dbSetItemSubText answers stOk for one.
  EXPECT_EQ(dbRemoveItemMd5(999, 1), stNotFound);
}

}  // namespace

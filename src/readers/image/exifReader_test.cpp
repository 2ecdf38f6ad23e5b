/*
 * Checks how an EXIF record is packed into a block of 120 fixed bytes plus UTF-8 texts, read back,
 * merged with another record and stored in an FDA. The helpers packed, record and store each free
 * what they hold at the end of their scope, so tests that count live blocks depend on where those
 * scopes close. Records are filled by hand, so the walker plays no part here. Several tests patch
 * length fields in a copy of a good block to see that reading stays within the entry.
 */
#include "readers/image/exifReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "hexBytes.h"
#include "strBlocks.h"

namespace {

using testenv::hex;

// A packed block, freed at the end.
struct packed {
  // Pointers from data() lead into the block and are valid only while this object lives; bytes()
  // makes a copy that can be patched.
  explicit packed(const exifInfoRecord& info) : block(exifPackRecord(info)) {}
  ~packed() { memFreeDA(&block); }
  const uint8_t* data() const { return block.data; }
  uint32_t size() const { return uint32_t(block.count); }
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(block.data), block.count); }
  DA block;
};

struct record {
  record() = default;
  ~record() { exifFreeInfo(&info); }
  // Frees the old text first, so that a slot can be set again without losing its block.
  void text(uint32_t slot, std::u16string_view t) {
    memFreeDA(&info.texts[slot]);
    info.texts[slot] = strFromView(t);
  }
  std::u16string text(uint32_t slot) const { return std::u16string(strView(info.texts[slot])); }
  exifInfoRecord info{};
};

// The conversion stores the size of the angle and the letter carries the side: -11.5 with W
// becomes 11 degrees 30 minutes. The letter is set last so that the caller's choice stands.
void setCoordinate(exifCoordinate* c, double degrees, uint8_t ref) {
  exifDegreesToDms(degrees, c);
  c->ref = ref;
}

TEST(ExifRecord, PacksToTheStoredLayout) {
  record r;
  exifInfoRecord& i = r.info;
  i.version = 0x30323330;
  i.focalLength = 50;
  i.flashFired = 1;
  i.iso = 200;
  i.dateTime = 0x01020304;
  i.dateTimeOriginal = 0x05060708;
  i.dateTimeDigitized = 0x090A0B0C;
  i.exposureTime = {1, 250};
  i.fNumber = {28, 10};
  i.shutterSpeed = {8, 1};
  i.subjectDistance = {3, 2};
  i.gpsVersion = 0x02020000;
  setCoordinate(&i.latitude, 48.125, 'N');
  setCoordinate(&i.longitude, -11.5, 'W');
  i.altitudeBelowSea = 1;
  i.altitude = {1234, 10};
  i.tilt = 45.9;
  i.direction = 359.9f;
  i.distance = 12345;
  r.text(exifMaker, u"ABC");
  r.text(exifUserComment, u"é");
  r.text(exifLens, u"not stored");
  packed p(i);
  // ABC takes 3 bytes and é takes 2 in UTF-8; no terminators are stored. The lens has no slot in
  // the block and adds nothing.
  ASSERT_EQ(p.size(), 120u + 3 + 2);
  // Numbers are stored big-endian whatever the machine: iso 200 is 00c8, 1/250 is 000100fa.
  EXPECT_EQ(hex(p.data(), 48),
            "65786931" "0005" "0078" "30323330" "00000032" "01" "00" "00c8"
            "01020304" "05060708" "090a0b0c" "000100fa" "001c000a" "00080001" "00030002");
  // 48.125 degrees are 48 degrees, 7 minutes, 30 seconds, stored as 480/10, 70/10 and 30000/1000,
  // followed by the letter and a zero byte.
  EXPECT_EQ(hex(p.data() + 48, 38),
            "02020000" "01e0000a" "0046000a" "7530" "03e8" "4e" "00" "006e000a" "012c000a" "0000" "03e8" "57" "00"
            "01" "00" "04d2000a");
  // The slot count 8 comes first, then eight text lengths in slot order: 3 for the maker, 2 for
  // the user comment. Near the end the distance is kept in units of 10 m, so 12345 becomes 1234
  // (04d2).
  EXPECT_EQ(hex(p.data() + 86, 34),
            "0008" "0000" "0003" "0000" "0000" "0000" "0000" "0002" "0000" "00000000"
            "b3ad"  // 359 << 7 | 45
            "04d2" "0000000000000000");
  EXPECT_EQ(p.bytes().substr(120), "ABC\xc3\xa9");

  // Back again: every field the block holds; the others stay zero.
  record back;
  exifUnpackRecord(p.data(), p.size(), &back.info);
  const exifInfoRecord& b = back.info;
  EXPECT_EQ(b.version, i.version);
  EXPECT_EQ(b.iso, 200);
  EXPECT_EQ(b.dateTimeDigitized, i.dateTimeDigitized);
  EXPECT_EQ(b.fNumber.num, 28);
  EXPECT_EQ(b.gpsVersion, i.gpsVersion);
  EXPECT_EQ(std::memcmp(&b.latitude, &i.latitude, sizeof(exifCoordinate)), 0);
  EXPECT_EQ(b.longitude.ref, 'W');
  EXPECT_EQ(b.altitude.num, 1234);
  // Tilt and direction share one 16-bit word as whole numbers, so 45.9 and 359.9 come back as 45
  // and 359. The distance comes back as 1234 * 10 = 12340.
  EXPECT_EQ(b.tilt, 45);
  EXPECT_EQ(b.direction, 359);
  EXPECT_EQ(b.distance, 12340u);
  EXPECT_EQ(back.text(exifMaker), u"ABC");
  EXPECT_EQ(back.text(exifUserComment), u"é");
  EXPECT_EQ(strLength(b.texts[exifLens]), 0u);
  EXPECT_EQ(b.exposureBias, 0);
  EXPECT_EQ(b.captureDate.year, 0);
}

TEST(ExifRecord, WhatPacksAndWhatDoesNot) {
  {  // only the lens: nothing to store
    record r;
    r.text(exifLens, u"lens");
    EXPECT_FALSE(exifHasData(r.info));
    packed p(r.info);
    EXPECT_EQ(p.size(), 0u);
  }
  {  // a latitude without a GPS version: the group, with version 0
    record r;
    setCoordinate(&r.info.latitude, 10, 'N');
    r.info.version = 1;
    packed p(r.info);
    ASSERT_EQ(p.size(), 120u);
    EXPECT_EQ(getBE32(p.data() + exiGpsVersion), 0u);
    // The first number of the latitude is its degrees in tenths: 10 * 10 = 100.
    EXPECT_EQ(getBE16(p.data() + exiLatitude), 100);
  }
  {  // a GPS version without coordinates: no group, but data
    record r;
    r.info.gpsVersion = 1;
    r.info.tilt = 20;
    EXPECT_TRUE(exifHasData(r.info));
    packed p(r.info);
    ASSERT_EQ(p.size(), 120u);
    // 76 digits are the 38 bytes of the GPS group, all zero. Without a coordinate even the version
    // and the tilt are dropped, although the version alone made exifHasData true.
    EXPECT_EQ(hex(p.data() + 48, 38), std::string(76, '0'));
    EXPECT_EQ(getBE16(p.data() + exiViewWord), 0);
  }
  // The tilt has 7 bits and the direction sits above them. A tilt outside 0 to 127 is stored as
  // 127, negative ones too: direction 10 with tilt -5 gives 10 << 7 | 127. Distances are divided
  // by 10 and capped: 9 m gives 0, and 700000 m would be 70000 units and becomes 65535.
  struct view {
    double tilt;
    float direction;
    uint32_t distance;
    uint16_t word, stored;
  } views[] = {
      {200, 0, 0, 127, 0}, {-5, 10, 9, 10 << 7 | 127, 0}, {127.9, 359.9f, 655350, 359 << 7 | 127, 65535},
      {0, 0, 700000, 0, 65535},  // beyond 65,535 units of 10 m
  };
  for (const view& v : views) {
    record r;
    r.info.gpsVersion = 1;
    // The view word and distance are written only along with a coordinate, so each row needs one.
    setCoordinate(&r.info.longitude, 1, 'E');
    r.info.tilt = v.tilt, r.info.direction = v.direction, r.info.distance = v.distance;
    packed p(r.info);
    EXPECT_EQ(getBE16(p.data() + exiViewWord), v.word) << v.tilt;
    EXPECT_EQ(getBE16(p.data() + exiViewDistance), v.stored) << v.distance;
  }
}

TEST(ExifRecord, LongTextsAreCutAtACharacterSoTheLengthsFit) {
  record r;
  r.info.version = 1;
  r.text(exifImageDescription, std::u16string(40000, u'a'));
  r.text(exifArtist, std::u16string(20000, u'ü'));  // 40,000 bytes, only 25,535 fit
  r.text(exifCopyright, u"one byte of room");
  packed p(r.info);
  // The total is a 16-bit field, so the texts together may take 65,535 bytes. They are given room
  // in slot order, and earlier slots can starve later ones.
  uint16_t total = getBE16(p.data() + exiTextTotal);
  uint16_t artist = getBE16(p.data() + exiSlotLengths + 2 * exifArtist);
  EXPECT_EQ(getBE16(p.data() + exiSlotLengths), 40000);
  EXPECT_EQ(artist, 25534);  // an even number of bytes: whole characters
  EXPECT_EQ(getBE16(p.data() + exiSlotLengths + 2 * exifCopyright), 1);
  EXPECT_EQ(total, 65535);
  EXPECT_EQ(p.size(), 120u + total);
  record back;
  exifUnpackRecord(p.data(), p.size(), &back.info);
  EXPECT_EQ(back.text(exifArtist), std::u16string(12767, u'ü'));
}

TEST(ExifRecord, StringOffsets) {
  record r;
  r.info.version = 1;
  r.text(exifImageDescription, u"12345");
  r.text(exifMaker, u"abc");
  r.text(exifModel, u"xy");
  packed p(r.info);
  std::string b = p.bytes();
  // Patches the slot count in a copy, so one call does not affect the next. The offsets count from
  // the start of the texts, not of the block, and are sums of the lengths before slot n: with 5, 3
  // and 2, slot 1 starts at 5 and slot 3 at 10. n may equal the slot count, which gives the end of
  // the texts. 0 is also the answer for a bad n, so it cannot be told from slot 0.
  auto at = [&](int n, uint16_t count) {
    std::string c = b;
    putBE16(reinterpret_cast<uint8_t*>(c.data()) + exiSlotCount, count);
    return exifStringOffset(reinterpret_cast<const uint8_t*>(c.data()), uint32_t(c.size()), n);
  };
  EXPECT_EQ(at(0, 8), 0u);
  EXPECT_EQ(at(-1, 8), 0u);
  EXPECT_EQ(at(1, 8), 5u);
  EXPECT_EQ(at(3, 8), 10u);
  EXPECT_EQ(at(8, 8), 10u);
  EXPECT_EQ(at(9, 8), 0u);
  EXPECT_EQ(at(3, 2), 0u);        // beyond the slot count
  EXPECT_EQ(at(3, 0x0800), 10u);  // the little-endian 8
  EXPECT_EQ(at(3, 21), 10u);      // above 20 counts as 8
  EXPECT_EQ(exifStringOffset(p.data(), 119, 3), 0u);
}

TEST(ExifRecord, LengthsThatOverrunTheEntryGiveNoTexts) {
  record r;
  r.info.version = 0x30323230;
  r.info.iso = 100;
  r.text(exifMaker, u"Maker");
  packed p(r.info);
  // The good block has 125 bytes: 120 fixed and 5 of text. The rows break one bound each: a maker
  // longer than the total, an entry one byte short, a total smaller than the maker, and a total
  // beyond the entry.
  struct row {
    uint32_t entry;         // bytes the entry holds
    uint16_t total, maker;  // lengths written into the block
  } rows[] = {{125, 5, 6}, {124, 5, 5}, {125, 4, 5}, {125, 0xFFFF, 5}};
  for (const row& w : rows) {
    std::string c = p.bytes();
    uint8_t* b = reinterpret_cast<uint8_t*>(c.data());
    putBE16(b + exiTextTotal, w.total);
    putBE16(b + exiSlotLengths + 2, w.maker);
    record back;
    exifUnpackRecord(b, w.entry, &back.info);
    EXPECT_EQ(strLength(back.info.texts[exifMaker]), 0u) << w.entry << " " << w.total << " " << w.maker;
    EXPECT_EQ(back.info.iso, 100);  // the numbers still read
    // The output starts with a known text to show that a failed read returns -1 without clearing
    // or replacing it.
    ownedBlock out(strFromView(u"untouched"));
    EXPECT_EQ(exifFieldText(b, w.entry, exifMaker, &out.s, -1), -1);
    EXPECT_EQ(out.text(), u"untouched");
  }
  record none;
  exifUnpackRecord(p.data(), 100, &none.info);  // shorter than its header
  EXPECT_EQ(none.info.version, 0u);
}

// The first argument of exifMergeRecords is the source and the second the record that keeps its
// values. A zero iso, date or denominator counts as unset and is filled. The position is taken as
// a whole: with only one coordinate in the old record, both come from the new one together with
// version and distance, so that no mixed place arises.
TEST(ExifRecord, MergeLetsOldValuesWin) {
  record old, newer;
  old.info.version = 0x30323230;
  old.info.flashFired = 0;
  old.info.dateTime = 100;
  old.info.exposureTime = {1, 60};
  old.info.iso = 0;
  setCoordinate(&old.info.latitude, 5, 'N');  // a latitude only
  old.text(exifMaker, u"old maker");
  newer.info.version = 0x30323330;
  newer.info.flashFired = 1;
  newer.info.dateTime = 200;
  newer.info.dateTimeOriginal = 300;
  newer.info.captureDate = {2020, 1, 2, 3, 4, 5, 0};
  newer.info.exposureTime = {1, 250};
  newer.info.fNumber = {4, 1};
  newer.info.iso = 800;
  newer.info.gpsVersion = 7;
  setCoordinate(&newer.info.latitude, 40, 'S');
  setCoordinate(&newer.info.longitude, 3, 'E');
  newer.info.distance = 50;
  newer.text(exifMaker, u"new maker");
  newer.text(exifModel, u"new model");
  // Counting starts after both records have their texts, so the delta covers the merge alone.
  liveBlocks live;
  exifMergeRecords(&newer.info, &old.info);
  EXPECT_EQ(live.delta(), 0);  // texts move, none is copied or lost
  EXPECT_EQ(old.info.version, 0x30323230u);
  EXPECT_EQ(old.info.flashFired, 0);  // the new version is not the marker
  EXPECT_EQ(old.info.dateTime, 100u);
  EXPECT_EQ(old.info.dateTimeOriginal, 300u);
  EXPECT_EQ(old.info.captureDate.year, 2020);
  EXPECT_EQ(old.info.exposureTime.den, 60);
  EXPECT_EQ(old.info.fNumber.num, 4);
  EXPECT_EQ(old.info.iso, 800);
  EXPECT_EQ(old.info.gpsVersion, 7u);  // the half position gave way entirely
  EXPECT_EQ(old.info.latitude.ref, 'S');
  EXPECT_EQ(old.info.longitude.dms[0], 30);
  EXPECT_EQ(old.info.distance, 50u);
  EXPECT_EQ(old.text(exifMaker), u"old maker");
  EXPECT_EQ(old.text(exifModel), u"new model");
  // The moved text leaves an empty slot behind, so the two destructors do not free one block
  // twice. The maker was not needed and still belongs to newer.
  EXPECT_EQ(newer.info.texts[exifModel].capacity, 0u);
  EXPECT_EQ(newer.text(exifMaker), u"new maker");

  // The flash flag has no unset value, so 0 in the old record gives way only if the new record has
  // version 1, the marker for data without a version tag.
  record a, marker;
  marker.info.version = 1;
  marker.info.flashFired = 1;
  setCoordinate(&a.info.latitude, 1, 'N');
  setCoordinate(&a.info.longitude, 1, 'E');
  a.info.gpsVersion = 3;
  exifMergeRecords(&marker.info, &a.info);
  EXPECT_EQ(a.info.flashFired, 1);    // from a record of the marker version
  EXPECT_EQ(a.info.gpsVersion, 3u);   // a whole old position stays
}

// The tagged values of item 0 in the store, or of the list.
std::string tagged(const uint8_t* list, uint64_t used, uint16_t key) {
  // Returns a copy of the value, or "-" if the key is absent, which keeps a missing value apart
  // from an empty one.
  const uint8_t* data = nullptr;
  uint16_t len = 0;
  if (memFindTLV(list, used, key, &data, &len) != stOk) return "-";
  return std::string(reinterpret_cast<const char*>(data), len);
}
std::string tagged(FDA* f, uint16_t key) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(f, 0, fdaTaggedValues, &length, &data) != stOk) return "-";
  return tagged(data, length, key);
}

// Declared first in a test, it is destroyed last, after the records and blocks that were used with
// it.
struct store {
  store() { memInitFDA(&f, 256, false); }
  ~store() { memFreeFDA(&f); }
  FDA f{};
};

TEST(ExifRecord, StoreAppendsMergesAndWritesTaggedValues) {
  store s;
  liveBlocks live;
  {
    record r;
    r.info.version = 1;
    r.info.iso = 100;
    r.info.captureDate = {2024, 2, 29, 13, 30, 45, 0};
    r.info.exposureBias = -0.5f;
    r.text(exifModel, u"first");
    r.text(exifLens, u"Lens A");
    // The flags start at 9 so that a 1 proves they were written.
    uint8_t stored = 9, taggedFlag = 9;
    EXPECT_EQ(exifStoreItem(&r.info, 0, &s.f, exifStoreAppend, &stored, &taggedFlag, nullptr), stOk);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(taggedFlag, 1);
    EXPECT_EQ(r.info.texts[exifModel].capacity, 0u);  // released
  }
  EXPECT_EQ(tagged(&s.f, exifTagLens), "Lens A");
  // The date is stored as bytes: the year 2024 = 0x07e8 with its low byte first, then month 2, day
  // 29, 13:30:45 and a zero. The float -0.5 is 0xbf000000, also low byte first.
  EXPECT_EQ(tagged(&s.f, exifTagCaptureDate), std::string("\xe8\x07\x02\x1d\x0d\x1e\x2d\x00", 8));
  EXPECT_EQ(tagged(&s.f, exifTagExposureBias), std::string("\x00\x00\x00\xbf", 4));
  {
    record r;
    r.info.version = 0x30323330;
    r.info.iso = 6400;
    r.info.fNumber = {8, 1};
    r.info.captureDate = {2025, 1, 1, 0, 0, 0, 0};
    r.info.exposureBias = 1;
    r.text(exifModel, u"second");
    r.text(exifMaker, u"maker");
    r.text(exifLens, u"Lens B");
    uint8_t stored = 0;
    // The item already has an entry, so its block is unpacked, merged and written again; the count
    // of one item below shows that no second one is added. A null pointer for the tagged flag is
    // accepted.
    EXPECT_EQ(exifStoreItem(&r.info, 0, &s.f, exifStoreMerge, &stored, nullptr, nullptr), stOk);
    EXPECT_EQ(stored, 1);
  }
  // Both records are out of scope by now, so the delta shows that storing released or handed over
  // every text.
  EXPECT_EQ(live.delta(), 0);
  uint32_t length = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(memGetFDA(&s.f, 0, exifEntryType, &length, &data), stOk);
  record merged;
  exifUnpackRecord(data, length, &merged.info);
  EXPECT_EQ(merged.info.version, 1u);  // an old version, even the marker, stays
  EXPECT_EQ(merged.info.iso, 100);
  EXPECT_EQ(merged.info.fNumber.num, 8);
  EXPECT_EQ(merged.text(exifModel), u"first");
  EXPECT_EQ(merged.text(exifMaker), u"maker");
  EXPECT_EQ(memCountIDs(&s.f), 1u);
  EXPECT_EQ(tagged(&s.f, exifTagLens), "Lens A");  // the item's own stay
  EXPECT_EQ(tagged(&s.f, exifTagExposureBias), std::string("\x00\x00\x00\xbf", 4));
  // 0x07e9 is 2025. The capture date follows the record stored last, while an existing lens and
  // exposure bias stay.
  EXPECT_EQ(tagged(&s.f, exifTagCaptureDate).substr(0, 2), "\xe9\x07");  // the new capture date
}

TEST(ExifRecord, StoreIntoATagBuffer) {
  store s;
  TLVBuffer tags{};
  record r;
  r.info.gpsVersion = 1;
  r.info.exposureBias = 2;
  r.text(exifLens, u"Lens");
  uint8_t stored = 0, taggedFlag = 0;
  exifStoreItem(&r.info, 0, &s.f, exifStoreMerge, &stored, &taggedFlag, &tags);  // no entry yet: appends
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(taggedFlag, 1);
  EXPECT_EQ(tagged(tags.data, tags.used, exifTagLens), "Lens");
  EXPECT_EQ(tagged(tags.data, tags.used, exifTagExposureBias), std::string("\x00\x00\x00\x40", 4));
  EXPECT_EQ(tagged(tags.data, tags.used, exifTagCaptureDate), "-");
  EXPECT_EQ(tagged(&s.f, exifTagLens), "-");  // nothing went into the store's list
  // The buffer was filled for the caller, who has to free it; the store does not own it.
  free(tags.data);

  record empty;
  empty.text(exifLens, u"only a lens");
  stored = 7;
  taggedFlag = 0;
  // A lens alone is not enough for an entry, so item 5 is not created and both flags read 0. The
  // record's texts are released all the same, and the caller must not use them after the call.
  exifStoreItem(&empty.info, 5, &s.f, exifStoreAppend, &stored, &taggedFlag, nullptr);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(taggedFlag, 0);
  EXPECT_EQ(memCountIDs(&s.f), 1u);
  EXPECT_EQ(empty.info.texts[exifLens].capacity, 0u);
}

}  // namespace

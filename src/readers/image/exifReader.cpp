// The EXIF record: packing the in-memory record into the stored block and
// back, merging two records and storing one for an item.
#include "readers/image/exifReader.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "platform/utf8.h"
#include "core/stringStores.h"
#include "system/debug.h"

namespace {

// exifStoreItem ties the parts together: in merge mode it unpacks the item's block into a second
// record, lets exifMergeRecords fill the gaps from the new one, packs the result and writes it,
// then adds the tagged values. The block is big-endian and the tagged values little-endian, while
// records hold native numbers. Block readers check the length first, and texts are taken only
// after exifTextsFit agrees. Each text has one owner, so a merge moves texts between records, and
// both records are released at the end.
bool hasText(const strBlock& s) { return s.capacity && s.count; }

// Denominators count as well, so a position on the equator in the normalised form, 0/10 degrees,
// is still seen as present.
bool hasCoordinates(const exifInfoRecord& info) {
  for (int i = 0; i < 6; ++i)
    if (info.latitude.dms[i] || info.longitude.dms[i]) return true;
  return false;
}

uint16_t viewWord(const exifInfoRecord& info) {
  // Tilt 0..127 in bits 0-6 (anything else, negative tilts included, is
  // 127); the direction in whole degrees in bits 7-15.
  uint16_t tilt = info.tilt >= 0 && info.tilt < 128 ? static_cast<uint16_t>(info.tilt) : 127;
  // The direction has nine bits, hence the limit of 512; fractions are cut. 271.5 degrees with
  // tilt 45 gives 271 << 7 | 45 = 34733. A value that is no number fails the comparisons, so it
  // becomes 0 here and 127 for the tilt, without an undefined cast.
  uint32_t direction = info.direction > 0 && info.direction < 512 ? static_cast<uint32_t>(info.direction) : 0;
  return static_cast<uint16_t>(direction << 7 | tilt);
}

// The reference byte is not part of the twelve bytes; the caller writes it to its own offset.
void putCoordinate(uint8_t* p, const exifCoordinate& c) {
  for (int i = 0; i < 6; ++i) putBE16(p + 2 * i, c.dms[i]);
}

void getCoordinate(const uint8_t* p, exifCoordinate* c) {
  // The bytes are copied first because p may be unaligned, then swapped in the copy so the stored
  // block stays unchanged.
  std::memcpy(c->dms, p, 12);
  exifSwapGps(c->dms);
}

void putRational(uint8_t* p, exifRational16 r) {
  putBE16(p, r.num);
  putBE16(p + 2, r.den);
}

exifRational16 getRational(const uint8_t* p) { return {getBE16(p), getBE16(p + 2)}; }

// Takes the new record's text into an empty old slot; the new slot is left
// unallocated, so the text has one owner.
void takeText(strBlock* old, strBlock* newer) {
  if (hasText(*old) || !newer->capacity || !newer->count) return;
  // An old slot with capacity but no characters still owns memory, which would leak if it were
  // simply overwritten.
  memFreeDA(old);
  *old = *newer;
  // Without this both records would point to the same memory, and releasing them in turn would
  // free it twice.
  strDetach(newer);
}

// The tagged values in their stored order, little-endian as catalogs made on
// Windows hold them.
void packedDateBytes(const packedDate& d, uint8_t out[8]) {
  // The year 1999 is 0x07CF and is stored as CF 07, followed by one byte for each smaller unit and
  // a closing zero.
  putLE16(out, d.year);
  out[2] = d.month, out[3] = d.day, out[4] = d.hour, out[5] = d.minute, out[6] = d.second, out[7] = 0;
}

void floatBytes(float f, uint8_t out[4]) {
  uint32_t bits;
  // memcpy takes the bits of the float without breaking the aliasing rules; 0.5 is 0x3F000000 and
  // is stored as 00 00 00 3F.
  std::memcpy(&bits, &f, 4);
  putLE32(out, bits);
}

bool itemHasTag(FDA* store, uint32_t itemId, TLVBuffer* tags, uint16_t key) {
  const uint8_t* data = nullptr;
  uint16_t len = 0;
  // With a list given, only that list is searched; tags already in the store do not count.
  if (tags) return tags->data && memFindTLV(tags->data, tags->used, key, &data, &len) == stOk;
  uint32_t length = 0;
  uint8_t* list = nullptr;
  if (memGetFDA(store, itemId, fdaTaggedValues, &length, &list) != stOk) return false;
  return memFindTLV(list, length, key, &data, &len) == stOk;
}

// Writes the tagged values of the packed record: the lens and the bias come
// from `own` (in merge mode only when the item has none yet), the capture
// date from `packed`.
void storeTaggedValues(const exifInfoRecord& packed, const exifInfoRecord& own, bool merge, uint32_t itemId,
                       FDA* store, TLVBuffer* tags) {
  // The lens is read from `own` because a merged record never has it: the block holds neither lens
  // nor bias, and exifMergeRecords copies neither.
  if (hasText(own.texts[exifLens]) && !(merge && itemHasTag(store, itemId, tags, exifTagLens))) {
    if (tags) strAppendTLV(own.texts[exifLens], tags, exifTagLens);
    else fdaAddTLVString(own.texts[exifLens], store, itemId, fdaTaggedValues, exifTagLens);
  }
  // No merge test is needed here. Unpacking leaves the capture date empty, so a merged record
  // carries the new date, which replaces the one stored.
  if (packed.captureDate.year || packed.captureDate.month) {
    uint8_t d[8];
    packedDateBytes(packed.captureDate, d);
    if (tags) {
      memDeleteTLV(tags, exifTagCaptureDate);
      memAppendTLV(tags, exifTagCaptureDate, 8, d);
    } else {
      memSetFDATLV(store, itemId, fdaTaggedValues, exifTagCaptureDate, 8, d);
    }
  }
  // A bias of exactly 0 counts as not set and is not written.
  if (own.exposureBias != 0 && !(merge && itemHasTag(store, itemId, tags, exifTagExposureBias))) {
    uint8_t b[4];
    floatBytes(own.exposureBias, b);
    if (tags) memSetTLV(tags, exifTagExposureBias, 4, b);
    else memSetFDATLV(store, itemId, fdaTaggedValues, exifTagExposureBias, 4, b);
  }
}

uint16_t slotCount(const uint8_t* block) {
  uint16_t c = getBE16(block + exiSlotCount);
  return c > 20 ? 8 : c;  // the little-endian 8 (08 00) reads 2048
}

}  // namespace

void exifFreeInfo(exifInfoRecord* info) {
  // All nine slots are released, the lens included. Zeroed records are accepted too, which
  // exifStoreItem uses when it did not merge.
  if (!info) return;
  for (strBlock& s : info->texts) memFreeDA(&s);
}

bool exifHasData(const exifInfoRecord& info) {
  if (info.version || info.gpsVersion) return true;
  for (uint32_t i = 0; i < exifStoredSlots; ++i)
    if (strLength(info.texts[i])) return true;
  return false;
}

void exifSwapGps(uint16_t group[6]) {
  // The swap is unconditional, so it turns big-endian into native order on a little-endian
  // machine, and a second call undoes the first.
  for (int i = 0; i < 6; ++i) group[i] = __builtin_bswap16(group[i]);
}

DA exifPackRecord(const exifInfoRecord& info) {
  DA block{};
  std::string texts[exifStoredSlots];
  size_t total = 0;
  for (uint32_t i = 0; i < exifStoredSlots; ++i) {
    texts[i] = strViewToUtf8(strView(info.texts[i]));
    // Each text may use only what earlier slots left of 65535 bytes: after 60000 bytes in slot 0,
    // 5535 remain for all the others. The cut keeps UTF-8 characters whole.
    texts[i].resize(pf::utf8CutPoint(texts[i], 0xFFFF - total));
    total += texts[i].size();
  }
  // The unallocated block has count 0, which exifStoreItem takes as nothing to store.
  if (!info.version && !info.gpsVersion && total == 0) return block;
  if (memInitDA(&block, 1, exiHeaderSize + total, false) != stOk) return DA{};
  uint8_t* p = block.data;
  block.count = exiHeaderSize + total;
  putBE32(p, exifMagic);
  putBE16(p + exiTextTotal, static_cast<uint16_t>(total));
  putBE16(p + exiHeaderSizeField, exiHeaderSize);
  putBE32(p + exiVersion, info.version);
  putBE32(p + exiFocalLength, info.focalLength);
  p[exiFlash] = info.flashFired;
  putBE16(p + exiIso, info.iso);
  putBE32(p + exiDateTime, info.dateTime);
  putBE32(p + exiDateTimeOriginal, info.dateTimeOriginal);
  putBE32(p + exiDateTimeDigitized, info.dateTimeDigitized);
  putRational(p + exiExposureTime, info.exposureTime);
  putRational(p + exiFNumber, info.fNumber);
  putRational(p + exiShutterSpeed, info.shutterSpeed);
  putRational(p + exiSubjectDistance, info.subjectDistance);
  // exifUnpackRecord applies the same coordinate test, so an altitude or direction without a
  // position does not survive storing.
  if (hasCoordinates(info)) {
    putBE32(p + exiGpsVersion, info.gpsVersion);
    putCoordinate(p + exiLatitude, info.latitude);
    p[exiLatitudeRef] = info.latitude.ref;
    putCoordinate(p + exiLongitude, info.longitude);
    p[exiLongitudeRef] = info.longitude.ref;
    p[exiBelowSea] = info.altitudeBelowSea;
    putRational(p + exiAltitude, info.altitude);
    putBE16(p + exiViewWord, viewWord(info));
    // Tens of metres are kept: 1609 m is stored as 160 and comes back as 1600.
    putBE16(p + exiViewDistance, info.distance / 10 > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(info.distance / 10));
  }
  putBE16(p + exiSlotCount, exifStoredSlots);
  uint8_t* text = p + exiHeaderSize;
  // Lengths and texts are written in the same slot order, without gaps, because exifStringOffset
  // finds a text by adding up the lengths before it.
  for (uint32_t i = 0; i < exifStoredSlots; ++i) {
    putBE16(p + exiSlotLengths + 2 * i, static_cast<uint16_t>(texts[i].size()));
    std::memcpy(text, texts[i].data(), texts[i].size());
    text += texts[i].size();
  }
  return block;
}

bool exifTextsFit(const uint8_t* block, uint32_t length) {
  if (!block || length < exiHeaderSize) return false;
  // Eight 16-bit lengths cannot overflow 32 bits, nor can the header size plus the total. With
  // lengths 5 and 4 and a total of 9, the entry needs at least 129 bytes.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < exifStoredSlots; ++i) sum += getBE16(block + exiSlotLengths + 2 * i);
  uint32_t total = getBE16(block + exiTextTotal);
  return sum <= total && exiHeaderSize + total <= length;
}

uint32_t exifStringOffset(const uint8_t* block, uint32_t length, int32_t n) {
  if (!block || length < exiHeaderSize) return 0;
  uint16_t c = slotCount(block);
  // Slot 0 and an invalid number both give 0, so the result alone does not tell them apart. The
  // limit of 16 below ends the reads at byte 120, inside the header, even for a slot count of 20.
  if (n <= 0 || n > c) return 0;
  uint32_t offset = 0;
  // The length table has eight entries; a count above 8 reads the zero
  // words behind it, as the stored layout has them.
  for (int32_t i = 0; i < n && i < 16; ++i) offset += getBE16(block + exiSlotLengths + 2 * i);
  return offset;
}

void exifUnpackRecord(const uint8_t* block, uint32_t length, exifInfoRecord* info) {
  if (!info || !block || length < exiHeaderSize) return;
  const uint8_t* p = block;
  info->version = getBE32(p + exiVersion);
  info->flashFired = p[exiFlash];
  info->focalLength = getBE32(p + exiFocalLength);
  info->iso = getBE16(p + exiIso);
  info->dateTime = getBE32(p + exiDateTime);
  info->dateTimeOriginal = getBE32(p + exiDateTimeOriginal);
  info->dateTimeDigitized = getBE32(p + exiDateTimeDigitized);
  info->exposureTime = getRational(p + exiExposureTime);
  info->fNumber = getRational(p + exiFNumber);
  info->shutterSpeed = getRational(p + exiShutterSpeed);
  info->subjectDistance = getRational(p + exiSubjectDistance);
  // The coordinates go into locals first, so a block without a position leaves the record's whole
  // GPS group untouched.
  exifCoordinate lat{}, lon{};
  getCoordinate(p + exiLatitude, &lat);
  getCoordinate(p + exiLongitude, &lon);
  bool gps = false;
  for (int i = 0; i < 6; ++i) gps = gps || lat.dms[i] || lon.dms[i];
  if (gps) {
    info->gpsVersion = getBE32(p + exiGpsVersion);
    info->latitude = lat;
    info->latitude.ref = p[exiLatitudeRef];
    info->longitude = lon;
    info->longitude.ref = p[exiLongitudeRef];
    info->altitudeBelowSea = p[exiBelowSea];
    info->altitude = getRational(p + exiAltitude);
    uint16_t view = getBE16(p + exiViewWord);
    info->tilt = view & 0x7F;
    info->direction = static_cast<float>(view >> 7);
    info->distance = uint32_t(getBE16(p + exiViewDistance)) * 10;
  }
  // When the texts do not fit, the numbers read above stay valid and only the texts are left out.
  if (!exifTextsFit(block, length)) return;
  for (uint32_t i = 0; i < exifStoredSlots; ++i) {
    uint16_t n = getBE16(p + exiSlotLengths + 2 * i);
    uint32_t offset = exifStringOffset(block, length, int32_t(i));
    // The slot's own end is checked against the entry once more before any byte is read. The text
    // is assigned without releasing an earlier one, hence the need for a zeroed record.
    if (n && exiHeaderSize + offset + n <= length) info->texts[i] = strFromUtf8(p + exiHeaderSize + offset, n);
  }
}

void exifMergeRecords(exifInfoRecord* newer, exifInfoRecord* old) {
  if (!newer || !old) return;
  if (!old->version) old->version = newer->version;
  if (newer->version == 1) old->flashFired = newer->flashFired;
  if (!old->dateTime) old->dateTime = newer->dateTime;
  if (!old->dateTimeOriginal) old->dateTimeOriginal = newer->dateTimeOriginal;
  if (!old->dateTimeDigitized) old->dateTimeDigitized = newer->dateTimeDigitized;
  if (!old->captureDate.day) old->captureDate = newer->captureDate;
  // A zero denominator marks a missing rational; a value of 0 over a real denominator counts as
  // present and is kept.
  for (auto field : {&exifInfoRecord::exposureTime, &exifInfoRecord::fNumber, &exifInfoRecord::shutterSpeed,
                     &exifInfoRecord::subjectDistance})
    if (!(old->*field).den) old->*field = newer->*field;
  if (!old->focalLength) old->focalLength = newer->focalLength;
  if (!old->iso) old->iso = newer->iso;
  bool oldLat = false, oldLon = false;
  for (int i = 0; i < 6; ++i) {
    oldLat = oldLat || old->latitude.dms[i];
    oldLon = oldLon || old->longitude.dms[i];
  }
  // The group moves as a whole so that position, altitude and view come from one source. One
  // coordinate with six zeros in the old record is enough to replace it.
  if (!oldLat || !oldLon) {
    old->gpsVersion = newer->gpsVersion;
    old->latitude = newer->latitude;
    old->longitude = newer->longitude;
    old->altitudeBelowSea = newer->altitudeBelowSea;
    old->altitude = newer->altitude;
    old->tilt = newer->tilt;
    old->direction = newer->direction;
    old->distance = newer->distance;
  }
  // The lens slot is left out and stays with the new record, where storeTaggedValues looks for it.
  for (uint32_t i = 0; i < exifStoredSlots; ++i) takeText(&old->texts[i], &newer->texts[i]);
}

statusCode exifStoreItem(exifInfoRecord* info, uint32_t itemId, FDA* store, uint32_t mode, uint8_t* stored,
                         uint8_t* tagged, TLVBuffer* tags) {
  if (stored) *stored = 0;
  if (!info) return stInvalid;
  if (!store) {
    exifFreeInfo(info);
    return stInvalid;
  }
  int64_t offset = 0;
  // Without an existing entry a merge request turns into an append, as there is nothing to
  // combine.
  bool merge = mode == exifStoreMerge && store->data && store->used &&
               memFindFDA(store, itemId, exifEntryType, &offset) == stOk;
  exifInfoRecord merged{};
  if (merge) {
    uint32_t length = 0;
    uint8_t* old = nullptr;
    memGetFDA(store, itemId, exifEntryType, &length, &old);
    // A stored entry shorter than the header leaves `merged` zeroed, and the merge then takes
    // everything from the new record.
    exifUnpackRecord(old, length, &merged);
    exifMergeRecords(info, &merged);
  }
  // A reference is used because a copied record would share its texts with the original and blur
  // who releases them.
  const exifInfoRecord& packedFrom = merge ? merged : *info;
  DA block = exifPackRecord(packedFrom);
  // This return comes before the tagged values, so a record with nothing but a lens or a bias
  // stores nothing at all.
  if (!block.count) {
    memFreeDA(&block);
    exifFreeInfo(&merged);
    exifFreeInfo(info);
    return stOk;
  }
  if (stored) *stored = 1;
  statusCode st = merge ? memChFDA(store, itemId, exifEntryType, uint32_t(block.count), block.data)
                        : memAFDae(store, itemId, exifEntryType, uint32_t(block.count), block.data);
  // A failed write is logged but does not end the call: the tagged values are still handled, the
  // texts released, and the status returned.
  if (st != stOk) logErr(st, LOGSRC, __LINE__, itemId);
  memFreeDA(&block);
  // This has to run before the records are released, since the lens text still belongs to `info`.
  storeTaggedValues(packedFrom, *info, merge, itemId, store, tags);
  if (tagged) *tagged = 1;
  exifFreeInfo(&merged);
  exifFreeInfo(info);
  return st;
}

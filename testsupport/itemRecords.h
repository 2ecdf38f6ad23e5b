#pragma once
// Item data records for tests that fill a catalog's items by hand: the
// packed EXIF and IPTC records and the tagged recording date, as the
// readers store them.

#include <string>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"

// The stored bytes of an EXIF record; frees the record's own blocks.
inline std::string testExifRecord(exifInfoRecord i) {
  DA bytes = exifPackRecord(i);
  std::string r(reinterpret_cast<const char*>(bytes.data), bytes.count);
  memFreeDA(&bytes);
  exifFreeInfo(&i);
  return r;
}

// An IPTC record with only its city set.
inline std::string testIptcWithCity(std::u16string_view city) {
  iptcStrings t{};
  t.texts[iptcCity] = strFromView(city);
  DA bytes = iptcBuildRecord(&t);
  std::string r(reinterpret_cast<const char*>(bytes.data), bytes.count);
  memFreeDA(&bytes);
  for (strBlock& b : t.texts) memFreeDA(&b);
  return r;
}

// The recording date as its tagged value.
inline std::string testRecordingDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute) {
  packedDate d{year, month, day, hour, minute, 0, 0};
  return dbTestTagged(tvRecordingDate, std::string(reinterpret_cast<const char*>(&d), sizeof d));
}

// mediaInfoItems: the description of a catalogued item's record.
#include "catalogmedia/mediaInfoItems.h"

#include <algorithm>

#include "core/log.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "readers/image/mediaInfo.h"
#include "resources/stringTable.h"

strBlock miItemDescription(uint32_t catId, uint32_t itemId, bool movie) {
  const auto notAvailable = [] { return strFromResource(strIdNotAvailable); };
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId, itemId);
    return notAvailable();
  }
  // Formats below catFormat32 are turned away before their item data is asked for.
  if (h->format < catFormat32) return notAvailable();
  uint32_t length = 0;
  const uint8_t* data = nullptr;
  mediaInfoRecord rec{};
  {
    // The reference points into the catalog's own data, so the lock spans both lookup and copy;
    // the description then works on the copy, unlocked.
    dbCatReadLock lock(catId);
    // The length check keeps the copy from reading past a short entry.
    if (dbItemMediaInfoRef(catId, itemId, &length, &data) != stOk || length < miRecordSize) return notAvailable();
    std::copy(data, data + miRecordSize, rec.bytes);
  }
  return miDescription(rec, movie);
}

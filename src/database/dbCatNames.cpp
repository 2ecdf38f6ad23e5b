// dbCatNames: the catalog-name store, its text forms and record readers.
#include "database/dbCatNames.h"

#include <cstring>

#include "core/stringStores.h"
#include "database/database.h"
#include "core/lockLoop.h"

namespace {

// One store serves the whole process. Other code reaches it through dbCatNames(), which hands out
// its address only while g_made is true.
FDA g_store{};
std::atomic<bool> g_made{false};

// True when the catalog's texts of the catalog form are UTF-8; a catalog not
// in the list counts as UTF-8.
bool utf8Catalog(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return !h || (h->flags & catFlagUtf8Texts);
}

// Tells whether the entry's bytes need the ANSI conversion. Only the catalog form depends on the
// catalog: ceName is ANSI where catFlagUtf8Texts is clear and UTF-8 where it is set, while ceGenre
// is ANSI in both.
bool ansiEntry(uint32_t catId, uint32_t type) {
  switch (dbCatEntryForm(type)) {
    case ceForm::ansi: return true;
    case ceForm::catalog: return !utf8Catalog(catId);
    default: return false;
  }
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Stand-ins of a ':' and a '\' inside a name of the start path.
constexpr char16_t kColonInName = 0xF03A;
// Both values are 0xF000 plus the character's own code (0x3A, 0x5C) and lie in Unicode's private
// use area, so they do not collide with the ordinary letters of a name.
constexpr char16_t kBackslashInName = 0xF05C;

}  // namespace

ceForm dbCatEntryForm(uint32_t type) {
  switch (type) {
    case ceName:
    case ceComment:
    case ceVolumeName:
    case ceFileSystemName:
    case ceStartPath: return ceForm::catalog;
    case ceCddbQuery:
    case ceGenre:
    case ceYear: return ceForm::ansi;
    case ceVolumeSerial:
    case ceVolumeIcon:
    case ceDiscRecord:
    case ceScanSettings:
    case ceScanStatistics:
    case ceUsedSize: return ceForm::record;
    // Unlisted types fall through to UTF-8 text, so a new ANSI or binary entry type has to be
    // added to a case above, or dbCatText and dbSetCatText would treat its bytes as UTF-8.
    default: return ceForm::utf8;
  }
}

// ---- the store -----------------------------------------------------------------------

FDA* dbCatNames() { return g_made.load(std::memory_order_acquire) ? &g_store : nullptr; }

statusCode dbInitCatNames() {
  dbFreeCatNames();
  statusCode st = memInitFDA(&g_store, 60000, true);
  // Set only after memInitFDA succeeded: the release store pairs with the acquire load in
  // dbCatNames(), so a thread that sees true also sees the filled g_store. On failure callers go
  // on getting null.
  if (st == stOk) g_made.store(true, std::memory_order_release);
  return st;
}

void dbFreeCatNames() {
  // The exchange lets a second call, or a call before dbInitCatNames, return without freeing
  // anything.
  if (!g_made.exchange(false)) return;
  memFreeFDA(&g_store);
  g_store = FDA{};
}

statusCode dbCatNamesLoaded() {
  FDA* f = dbCatNames();
  if (!f) return stInvalid;
  uMutexGuard lock(f->mutex);
  statusCode st = memResizeFDA(f, f->used + 44000);
  if (st == stOk) st = memIndexFDA(f, 0);
  return st;
}

// owned_ is built from m_, so m_ must stay declared before it in the class. Without a store m_ is
// 0 and the destructor releases nothing.
dbCatNamesLock::dbCatNamesLock() : m_(dbCatNames() ? dbCatNames()->mutex : 0), owned_(uLockLoop(m_) == stOk) {}
dbCatNamesLock::~dbCatNamesLock() {
  if (m_ && owned_) uReleaseMutex(m_);
}

// ---- texts and records ------------------------------------------------------------------

strBlock dbCatText(uint32_t catId, uint32_t type, uint32_t maxBytes) {
  FDA* f = dbCatNames();
  if (!f) return strBlock{};
  const bool ansi = ansiEntry(catId, type);
  dbCatNamesLock lock;
  return ansi ? fdaGetAnsiString(f, catId, type, maxBytes) : fdaGetString(f, catId, type, -1, maxBytes);
}

statusCode dbSetCatText(uint32_t catId, uint32_t type, strBlock text, bool markChanged) {
  FDA* f = dbCatNames();
  if (!f || !text.data || !text.capacity) {
    // A refused text is still freed if it bears the temp mark, so the caller has nothing to clean
    // up after a failure.
    strFreeIfTemp(&text);
    return stFail;
  }
  statusCode st;
  if (ansiEntry(catId, type)) {
    // The conversion gives a separate buffer, so the temp text can be freed at once and only the
    // store change itself runs under the lock; bytes is freed here afterwards.
    DA bytes = strToAnsi(text);
    strFreeIfTemp(&text);
    {
      dbCatNamesLock lock;
      st = memChFDA(f, catId, type, static_cast<uint32_t>(bytes.count), bytes.data);
    }
    memFreeDA(&bytes);
  } else {
    dbCatNamesLock lock;
    st = fdaSetString(text, f, catId, type, -1, 0, strHasTempMark(text));
  }
  if (st == stOk && markChanged) dbCatMarkChanged(catId, catChangedTexts);
  return st;
}

std::string dbCatEntry(uint32_t catId, uint32_t type, bool* found) {
  if (found) *found = false;
  FDA* f = dbCatNames();
  if (!f || catId == dbNoCatalog) return std::string();
  dbCatNamesLock lock;
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (!f->used || memGetFDA(f, catId, type, &len, &data) != stOk) return std::string();
  if (found) *found = true;
  // The string is built while the lock is still held, as data points into the store's buffer,
  // which a later change could move.
  return std::string(reinterpret_cast<const char*>(data), len);
}

statusCode dbSetCatEntry(uint32_t catId, uint32_t type, const void* data, uint32_t length) {
  FDA* f = dbCatNames();
  if (!f) return stInvalid;
  statusCode st;
  {
    dbCatNamesLock lock;
    st = memChFDA(f, catId, type, length, data);
  }
  if (st == stOk) dbCatMarkChanged(catId, catChangedTexts);
  return st;
}

bool dbCatHasEntry(uint32_t catId, uint32_t type) { return dbCatNameEntryLen(catId, type) != 0xFFFFFFFFu; }

uint32_t dbCatNameEntryLen(uint32_t catId, uint32_t type) {
  FDA* f = dbCatNames();
  if (!f) return 0xFFFFFFFFu;
  dbCatNamesLock lock;
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (!f->used || memGetFDA(f, catId, type, &len, &data) != stOk) return 0xFFFFFFFFu;
  // An empty entry gives 0 here, which differs from the 0xFFFFFFFF of a missing one; dbCatHasEntry
  // relies on that.
  return len;
}

statusCode dbDeleteCatNameEntry(uint32_t catId, uint32_t type) {
  FDA* f = dbCatNames();
  if (!f) return stInvalid;
  statusCode st;
  {
    dbCatNamesLock lock;
    st = memDeleteFDA(f, catId, type);
  }
  if (st == stOk) dbCatMarkChanged(catId, catChangedTexts);
  return st;
}

bool dbRecordWord(std::string_view record, uint32_t offset, bool bigEndian, uint32_t* out) {
  // Summed in 64 bits: offset 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the test for a
  // 4-byte record.
  if (uint64_t(offset) + 4 > record.size()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(record.data()) + offset;
  if (out) *out = bigEndian ? be32(p) : le32(p);
  return true;
}

bool dbUsedSizeOf(std::string_view record, uint64_t* out) {
  uint32_t lo = 0, hi = 0;
  if (!dbRecordWord(record, 0, false, &lo) || !dbRecordWord(record, 4, false, &hi)) return false;
  // Earlier scans stored the local time of the walk's start here (year,
  // month, weekday, day as u16 first): such a record gives no size.
  const uint32_t year = lo & 0xFFFF, month = lo >> 16, weekday = hi & 0xFFFF, day = hi >> 16;
  // A day of at least 1 puts hi at 0x10000 or more, so only a size from 2^48 bytes (256 TiB) up
  // can be taken for a date. A size of 5,000,000,000 gives hi 1, hence day 0, and is read as a
  // size.
  if (year >= 1601 && year <= 30827 && month >= 1 && month <= 12 && weekday <= 6 && day >= 1 && day <= 31)
    return false;
  if (out) *out = uint64_t(hi) << 32 | lo;
  return true;
}

void dbUsedSizeRecord(uint64_t used, uint8_t out[dbUsedSizeRecordSize]) {
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(used >> (8 * i));
  std::memset(out + 8, 0, dbUsedSizeRecordSize - 8);
}

bool dbCatVolumeSerial(uint32_t catId, uint32_t* serial) {
  // The temporary string lives until the whole expression ends, so the view into it stays valid
  // during the read. A missing entry comes back empty and fails the length test.
  return dbRecordWord(dbCatEntry(catId, ceVolumeSerial), 0, false, serial);
}

statusCode dbPairsFromBytes(std::string_view bytes, DA* pairs) {
  // The length is checked before pairs, so a call with a null pairs still tells a bad entry from a
  // good one.
  if (bytes.size() % 4) return stInvalid;
  if (bytes.empty() || !pairs) return stOk;
  const uint64_t n = bytes.size() / 4;
  if (memInitDA(pairs, 4, n, true) != stOk) return stFail;
  std::memcpy(pairs->data, bytes.data(), bytes.size());
  pairs->count = n;
  return stOk;
}

statusCode dbCatStoredSettings(uint32_t catId, DA* pairs) {
  bool found = false;
  std::string bytes = dbCatEntry(catId, ceScanSettings, &found);
  // found parts a missing entry from an empty one, both of which give empty bytes.
  if (!found) return stNotFound;
  return dbPairsFromBytes(bytes, pairs);
}

bool dbCatHasEntry37(uint32_t catId) { return dbCatHasEntry(catId, ceScanSettings); }

// ---- the start path ---------------------------------------------------------------------

strBlock dbStartPathToStored(std::u16string_view path) {
  while (!path.empty() && path.front() == u'/') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  std::u16string stored;
  stored.reserve(path.size() + 1);
  for (char16_t c : path) {
    switch (c) {
      case u'/': stored += u':'; break;
      case u':': stored += kColonInName; break;
      case u'\\': stored += kBackslashInName; break;
      default: stored += c;
    }
  }
  if (!stored.empty()) stored += u':';
  return strFromView(stored);
}

strBlock dbStartPathFromStored(std::u16string_view stored) {
  // At most one closing separator goes, so "Photos:2019:" and "Photos:2019" both read as
  // "Photos/2019".
  if (!stored.empty() && (stored.back() == u':' || stored.back() == u'\\')) stored.remove_suffix(1);
  std::u16string path;
  path.reserve(stored.size());
  for (char16_t c : stored) {
    switch (c) {
      case u':':
      case u'\\': path += u'/'; break;
      case kColonInName: path += u':'; break;
      case kBackslashInName: path += u'\\'; break;
      default: path += c;
    }
  }
  return strFromView(path);
}

// Options registry form: the option table, one value's read and write, list
// blobs, the filter set and the tuning values.
#include "prefs/optionsRegistry.h"

#include <cstring>
#include <vector>

#include "core/conversion.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/utilityRegistry.h"

// optRegRead and optRegWrite hand a row's kind to the registry layer as it stands, so both enums
// must keep equal numbers. A kind that drifted would be read or written in another kind's form.
static_assert(int{optKindBool} == int{regBool} && int{optKindAnsi} == int{regAnsi} && int{optKindWide} == int{regWide} &&
                  int{optKindDword} == int{regDword} && int{optKindPair} == int{regPair16} && int{optKindRect} == int{regRect16} &&
                  int{optKindQword} == int{regQword} && int{optKindBlob} == int{regBinary} && int{optKindProtected} == int{regProtected},
              "the value kinds are the registry layer's");

namespace {

constexpr optTableRow kTable[] = {
#include "prefs/optionTable.inc"
};
constexpr uint32_t kTableCount = sizeof kTable / sizeof kTable[0];
static_assert(kTableCount == 233, "the option table holds 233 stored options");

// Runs at compile time. The >= refuses equal ids as well as falling ones, since the search in
// rowOf needs strictly rising ids.
constexpr bool sortedById() {
  for (uint32_t i = 1; i < kTableCount; ++i)
    if (kTable[i - 1].id >= kTable[i].id) return false;
  return true;
}
static_assert(sortedById(), "the option table is in id order");

// Halves [lo, hi) down to the first row whose id is not below the wanted one, then tests for
// equality. Id 3 ends on the row of id 5 and gives null.
const optTableRow* rowOf(uint32_t id) {
  uint32_t lo = 0, hi = kTableCount;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (kTable[mid].id < id) lo = mid + 1;
    else hi = mid;
  }
  // lo equals kTableCount when the id lies above the last row, so the bound is tested before the
  // row is touched.
  return lo < kTableCount && kTable[lo].id == id ? &kTable[lo] : nullptr;
}

// The value name as a temporary block, which the registry layer frees.
strBlock tempName(const optTableRow& row) { return strFromAnsi(row.name, 0, true); }

// A stored text larger than this is not read (nothing the program writes
// comes near it).
constexpr uint32_t kTextReadCap = 1u << 20;

// The 34 tuning options, in the order of their deletion.
constexpr uint32_t kTuning[] = {
    prfScnIgnoreVOB,  prfScnIgnoreMTS,        prfScnIgnoreTS,          prfScnIgnoreCode,
    prfScnIgnoreXML,  prfScnIgnorePDFparser,  prfScnIgnoreWord,        prfUseQuickTimeOverride,
    prfScnAskShellThumbs, prfScnIgnoreMOVmetadata, prfScnPreferMP4coverArt, prfScnThoroughQkUpd,
    prfDisarmXMP,     prfDisarmRAW,           prfDisarmFLAC,           prfDisarmQT,
    prfDisarmDS,      prfDisarmXFT,           prfDisarmIFW,            prfUseVolumeIDs,
    prfUseOldFileDialogs, prfScnIgnoreEXIForientation, prfScnFFmpegFFFF, prfScnStoreFailedIDs,
    prfScnShowPerformanceStats, prfScnIdentifyBContent, prfScnQupdCheckXMPsidecars,
    prfScnQupdIgnoreCreationDates, prfScnXFTdisarmLargeFileSupport, prfDndExcludeLongPaths,
    prfSearchSmallCatsFirst, prfScnFileNotFoundIsScanError, prfUseDecimalBytes, prfUseSIbyteUnits,
};
static_assert(sizeof kTuning / sizeof kTuning[0] == 34, "34 tuning options");

// Copied to and from the blob as one piece, so field order and offsets are the stored format: tag
// at 0, container at 4, elementSize at 8, count at 12.
struct __attribute__((packed)) blobHeader {
  uint32_t tag;
  uint8_t container;
  uint8_t zero[3];
  uint32_t elementSize;
  uint32_t count;
};
static_assert(sizeof(blobHeader) == optBlobHeaderSize, "list blob header is 16 bytes");

// Takes the ids from prfLvColsCF to prfLvColsFind as one unbroken run. prfLvColsAupd lies outside
// it, so its blobs load whatever their tag.
bool isColumnLayout(uint32_t id) { return id >= prfLvColsCF && id <= prfLvColsFind; }

}  // namespace

const optTableRow* optTable(uint32_t* count) {
  if (count) *count = kTableCount;
  return kTable;
}

strBlock optRegNameOf(uint32_t id, optValueKind* kind) {
  const optTableRow* row = rowOf(id);
  // Set for an unknown id too, so a value the caller held before does not survive.
  if (kind) *kind = row ? row->kind : optKindNone;
  return row ? strFromAnsi(row->name) : strFromView(std::u16string_view());
}

// The id is looked up before the registry layer is called, so data and size stay untouched for an
// unknown id.
statusCode optRegRead(uint32_t id, void* data, uint32_t* size, bool earlier) {
  const optTableRow* row = rowOf(id);
  if (!row) return stInvalid;
  return uRegRead(0, tempName(*row), row->kind, data, size, earlier);
}

statusCode optRegWrite(uint32_t id, const void* data, uint32_t count) {
  const optTableRow* row = rowOf(id);
  statusCode st = stNotFound;
  if (row) {
    st = uRegWrite(0, tempName(*row), row->kind, data, count);
    if (st == stOk) return st;
    logErr(st, LOGSRC, __LINE__);
  }
  logMsg(logNormal, "registry value could not be saved...", id, count, LOGSRC, __LINE__);
  return st;
}

statusCode optRegWriteString(uint32_t id, const strBlock& text) {
  const optTableRow* row = rowOf(id);
  // Room for the longest text and its terminator in either width.
  char16_t buf[optRegTextMax + 1] = {0};
  if (row && row->kind == optKindAnsi) {
    // 8-bit values take the text in the ANSI code page.
    auto* bytes = reinterpret_cast<char*>(buf);
    uint64_t n = strToAnsiBuffer(text, bytes, optRegTextMax + 1);
    return optRegWrite(id, bytes, static_cast<uint32_t>(n));
  }
  // Cuts by UTF-16 units: 3000 become 2047, or 4094 bytes. The zeroed buffer is one unit longer,
  // so a terminator follows even the longest text.
  uint64_t n = strLength(text) < optRegTextMax ? strLength(text) : optRegTextMax;
  // An empty text skips the copy but is still written, which replaces an older value.
  if (n) std::memcpy(buf, strChars(text), n * 2);
  return optRegWrite(id, buf, static_cast<uint32_t>(n * 2));
}

// Asks for the stored size first, then reads into a buffer made to fit. What *out held on entry is
// overwritten without being freed, so it must not own a string.
statusCode optRegReadText(uint32_t id, strBlock* out, bool earlier) {
  if (!out) return stFail;
  *out = strFromView(std::u16string_view());
  const optTableRow* row = rowOf(id);
  if (!row) return stInvalid;
  uint32_t stored = 0;
  statusCode st = optRegRead(id, nullptr, &stored, earlier);
  if (st != stOk) return st;
  // Tested before the buffer is made, so a huge stored size costs no memory. Such a text fails as
  // a whole and is not cut.
  if (stored > kTextReadCap) return stFail;
  // An 8-bit value read as UTF-16 doubles; room for the terminator in both.
  std::vector<char16_t> buf(stored + 2, u'\0');
  // Capacity in bytes: a stored size of 10 gives 12 units, or 24 bytes.
  uint32_t size = static_cast<uint32_t>(buf.size() * 2);
  st = optRegRead(id, buf.data(), &size, earlier);
  if (st != stOk) return st;
  if (row->kind == optKindAnsi) {
    const char* bytes = reinterpret_cast<const char*>(buf.data());
    if (bytes[0]) {
      memFreeDA(out);
      *out = strFromAnsi(bytes, optRegTextMax);
    }
    return stOk;
  }
  // Ends at the first zero unit, so a stored terminator and anything behind it stay out of the
  // string.
  uint64_t n = 0;
  while (n < optRegTextMax && n < buf.size() && buf[n]) ++n;
  memFreeDA(out);
  *out = strFromView(std::u16string_view(buf.data(), n));
  return stOk;
}

// Drops the status, so a missing value and a stored empty text look alike. optRegReadText tells
// them apart.
strBlock optRegReadString(uint32_t id, bool earlier) {
  strBlock s{};
  optRegReadText(id, &s, earlier);
  return s;
}

statusCode optRegDelete(uint32_t id) {
  if (const optTableRow* row = rowOf(id)) uRegDelete(0, tempName(*row));
  return stOk;
}

statusCode optListToRegistry(uint32_t id, const DA* list, const FDA* store) {
  statusCode st = optListWrite(id, list, store);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id);
  return stOk;
}

// The store is looked at first. One that has a buffer but no used bytes still wins over a filled
// list, and nothing is written.
statusCode optListWrite(uint32_t id, const DA* list, const FDA* store) {
  blobHeader h{cnvOwnVersionStamp, 0, {0, 0, 0}, 0, 0};
  const uint8_t* bytes = nullptr;
  uint64_t length = 0;
  if (store && store->data) {
    h.container = optBlobFDA;
    h.elementSize = 1;
    length = store->used;
    bytes = store->data;
  } else if (list && list->data) {
    h.container = optBlobDA;
    h.elementSize = list->elementSize;
    length = list->count * static_cast<uint64_t>(list->elementSize);
    bytes = list->data;
  }
  // Returns before the write, so an emptied list leaves the older stored value in place.
  if (!bytes || length == 0) return stOk;
  // The narrowed count is provisional: the next test refuses a list count that does not fit before
  // the header is used.
  h.count = static_cast<uint32_t>(h.container == optBlobFDA ? length : list->count);
  if (length > UINT32_MAX - optBlobHeaderSize || (h.container == optBlobDA && list->count > UINT32_MAX))
    return stInvalid;
  std::vector<uint8_t> blob(optBlobHeaderSize + length);
  std::memcpy(blob.data(), &h, sizeof h);
  std::memcpy(blob.data() + optBlobHeaderSize, bytes, length);
  return optRegWrite(id, blob.data(), static_cast<uint32_t>(blob.size()));
}

statusCode optListFromRegistry(uint32_t id, DA* list, FDA* store, bool earlier) {
  uint32_t size = 0;
  statusCode st = optRegRead(id, nullptr, &size, earlier);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id, size);
    return st;
  }
  // A value that exists without bytes gives stFail, while one merely shorter than a header gets
  // stInvalid from optListFromBytes.
  if (size == 0) return stFail;
  std::vector<uint8_t> blob(size, 0);
  st = optRegRead(id, blob.data(), &size, earlier);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id, size);
    return st;
  }
  return optListFromBytes(id, blob.data(), size, list, store);
}

statusCode optListFromBytes(uint32_t id, const uint8_t* bytes, uint32_t size, DA* list, FDA* store) {
  if (!bytes || size < optBlobHeaderSize) return stInvalid;
  blobHeader h;
  std::memcpy(&h, bytes, sizeof h);
  // Comes before the container tests, so an old layout is reported as old even when the rest of it
  // is unusable. Tag 0x57050601 is below the limit, 0x57070807 is not.
  if (isColumnLayout(id) && h.tag < optColumnsMinVersion) return stOldColumnLayout;

  const uint8_t* elements = bytes + optBlobHeaderSize;
  // Cannot go below zero, as the size was tested against the header above.
  const uint64_t room = size - optBlobHeaderSize;
  statusCode st;
  if (h.container == optBlobFDA && store) {
    if (h.count > room) return stInvalid;
    return optStoreFromBytes(elements, h.count, h.count, store);
  }
  if (h.container == optBlobDA && list) {
    // The array is made one element larger than it holds: an element must
    // fit the stored bytes too.
    const uint64_t length = static_cast<uint64_t>(h.count) * h.elementSize;
    // Two elements of 12 bytes announce 24 and fail when only 12 are stored. The element size
    // needs its own test because a count of 0 makes length 0, while the array below still gets
    // room for one element.
    if (h.elementSize == 0 || h.elementSize > room || length > room) return stInvalid;
    DA loaded{};
    st = memInitDA(&loaded, h.elementSize, static_cast<uint64_t>(h.count) + 1, false);
    if (st == stOk && h.count) st = memInsertDAn(&loaded, 0, h.count, elements);
    if (st != stOk) {
      memFreeDA(&loaded);
      return st;
    }
    // The old list is freed only here, after the last step that can fail.
    memFreeDA(list);
    *list = loaded;
    return stOk;
  }
  return stInvalid;
}

statusCode optStoreFromBytes(const uint8_t* bytes, uint64_t used, uint64_t capacity, FDA* target) {
  if (!target || (used && !bytes)) return stFail;
  // view borrows the caller's bytes just as the source of the copy, so it is never freed. loaded
  // owns what the copy made.
  FDA view{};
  view.capacity = capacity < used ? used : capacity;
  view.used = used;
  view.data = const_cast<uint8_t*>(bytes);
  view.cacheId = fdaNoId;
  view.cacheOffset = -1;
  FDA loaded{};
  statusCode st = memCopyFDA(&view, &loaded, false);
  if (st != stOk) return st;
  // The check runs on the copy while the target still holds its old store. A copy without a buffer
  // has nothing to check.
  if (loaded.data && memCheckFDA(&loaded, nullptr, nullptr, false) != stOk) {
    memFreeFDA(&loaded);
    return stInvalid;
  }
  memFreeFDA(target);
  *target = loaded;
  return stOk;
}

void optDefaultFilterSet(uint8_t set[optFilterSetSize]) {
  // The ten codes fill bytes 2 to 21. On a little-endian machine 12370, which is 0x3052, puts 0x52
  // into byte 2.
  static const uint16_t kinds[] = {12370, 12371, 12372, 12373, 12374, 12375, 12376, 12378, 12379, 12381};
  std::memset(set, 0, optFilterSetSize);
  set[1] = 1;
  std::memcpy(set + 2, kinds, sizeof kinds);
}

bool optCheckFilterSet(const uint8_t set[optFilterSetSize]) { return prefsFrame().filterCheckKinds(set); }

statusCode optDeleteTuningValues() {
  // Each deletion stands alone, outside a batch, and its result is ignored, so a value that was
  // never stored does not stop the rest.
  for (uint32_t id : kTuning) optRegDelete(id);
  return stOk;
}

statusCode optDeleteStored() {
  statusCode st = uRegBeginBatch();
  if (st != stOk) return st;
  // Single deletions are not checked; the status of ending the batch is the result.
  for (const optTableRow& row : kTable) uRegDelete(0, tempName(row));
  return uRegEndBatch(true);
}

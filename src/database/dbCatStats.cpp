// Module dbCatStats: the content statistics of a catalog and their report.
#include "database/dbCatStats.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbScanSettings.h"
#include "database/dbCatTexts.h"
#include "database/dbWalks.h"
#include "database/tokenEngine.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// An image sequence is recognised in two ways: by the code of its name in the store, and by the
// stored type in the item table. The second needs the table record and so works only in a detailed
// count.
constexpr uint32_t kSequenceName = ftCode("WEQ7");  // the name code of an image sequence
constexpr uint32_t kSequenceType = ftCode("META");  // the stored type of an image sequence
constexpr uint32_t kPdf = ftCode(".PDF"), kEpub = ftCode("EPUB"), kXmp = ftCode(".XMP");
constexpr uint32_t kAudioTagTextSize = 73;

enum itemClass : uint8_t { clNone, clPhoto, clVideo, clAudio, clPdf, clProgram, clBook };

// Raw formats count as photos too, so a raw file can set both the photo and the raw features in
// setItemFeatures.
bool isPhotoCode(uint32_t c) {
  static constexpr uint32_t codes[] = {
      ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("JPEG"), ftCode("INSP"), ftCode("PICT"),
      ftCode("TIFF"), ftCode("WEBP"), ftCode("AFPU"), ftCode("AFDE"), ftCode("AFPH"), ftCode(".TGA"),
      ftCode(".TIF"), ftCode(".PNG"), ftCode(".PPM"), ftCode(".PS"),  ftCode(".PSD"), ftCode(".PSB"),
      ftCode(".PCT"), ftCode(".JP2"), ftCode(".JPF"), ftCode(".JPG"), ftCode(".JPS"), ftCode(".JPM"),
      ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"), ftCode(".J2K"), ftCode(".GIF"), ftCode(".GPR"),
      ftCode(".HIF"), ftCode(".ICO"), ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EXR"),
      ftCode(".EPS")};
  for (uint32_t k : codes)
    if (k == c) return true;
  return ftIsRaw(c);
}

bool isAudioCode(uint32_t c) {
  static constexpr uint32_t codes[] = {ftCode(".AAC"), ftCode(".AIF"), ftCode("AIFF"), ftCode(".BWF"),
                                       ftCode(".CDA"), ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"),
                                       ftCode("FLAC"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"),
                                       ftCode(".MP3"), ftCode(".OGG"), ftCode(".WAV"), ftCode(".WMA")};
  for (uint32_t k : codes)
    if (k == c) return true;
  return false;
}

bool isComicCode(uint32_t c) { return c == ftCode(".CB7") || c == ftCode(".CBR") || c == ftCode(".CBZ"); }
bool isQuickTimeCode(uint32_t c) {
  return c == ftCode(".M4V") || c == ftCode(".MOV") || c == ftCode(".MP4") || c == ftCode(".QT");
}

// The classes in the order they are tried.
itemClass classOf(uint32_t c) {
  if (c == 0 || c == ftNoCode) return clNone;
  if (isPhotoCode(c)) return clPhoto;
  if (ftIsVideo(c)) return clVideo;
  if (isAudioCode(c)) return clAudio;
  if (c == kPdf) return clPdf;
  if (ftExecutableType(c)) return clProgram;
  if (isComicCode(c) || c == kEpub) return clBook;
  return clNone;
}

uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// The marks of the item being counted.
struct itemMarks {
  uint32_t itemId = 0;
  uint32_t typeCode = 0;
  uint32_t previewItem = 0;  // the item whose BLOBs stand for this one
  uint32_t mediaType = 0;
  bool started = false, found = false, sequence = false, renamed = false, comment = false, version = false,
       tags = false, iptcOrExif = false, docText = false, audioTags = false, mediaInfo = false, tagged = false,
       moved = false;
  itemInfo record{};
};

struct countContext {
  CatHeader* h;
  catStats* s;
  bool detailed;
  uint64_t tableCursor = 0;  // the store and the table share their ascending order
  itemMarks cur;
};

bool feature(const catStats& s, catFeature f) { return s.features[f] != 0; }
void setFeature(catStats& s, catFeature f) { s.features[f] = 1; }

// Asks for previewItem rather than the item's own id, since a moved item's BLOBs are filed under
// the other one.
bool hasBlob(countContext& c, uint32_t kind) {
  return dbModules().hasBlob(c.h->catalogId, c.cur.previewItem, kind);
}

// Sets the features the finished item's marks meet; a preview test is made
// only while its feature is unknown.
void setItemFeatures(countContext& c) {
  catStats& s = *c.s;
  const itemMarks& m = c.cur;
  const uint32_t code = m.typeCode;
  const bool video = ftIsVideo(code), raw = ftIsRaw(code);
  const itemClass cls = classOf(code);
  const bool photo = cls == clPhoto, audio = cls == clAudio;
  if (m.docText) {
    if (code == kPdf) setFeature(s, cfPdfText);
    else if (code == kEpub) setFeature(s, cfBookMeta);
    else setFeature(s, cfOtherDocText);
  }
  if (m.comment) setFeature(s, cfComments);
  // The label flags come from the table, so found is needed; without a detailed count dbCatInfo
  // gets this feature from dbCatHasLabels.
  if (m.found && (m.record.flags & itemFlagLabelMask)) setFeature(s, cfLabels);
  if (m.tags) setFeature(s, cfTags);
  if (m.renamed) setFeature(s, cfOriginalNames);
  if (m.tagged) setFeature(s, cfTaggedValues);
  if (m.version) setFeature(s, cfVersions);
  if (code == kXmp) setFeature(s, cfXmpSidecars);
  if (m.mediaInfo && video) setFeature(s, cfMovieInfo);
  if (m.mediaInfo && photo) setFeature(s, cfPhotoInfo);
  if (m.iptcOrExif) {
    if (isQuickTimeCode(code)) setFeature(s, cfMovieMeta);
    if (photo) setFeature(s, cfPhotoMeta);
    if (raw) setFeature(s, cfRawMeta);
  }
  if (m.audioTags && audio) setFeature(s, cfAudioMeta);
  if (!s.hasPreviews) return;
  struct test {
    bool applies;
    catFeature f;
    uint32_t kind;
  };
  // One item may meet several rows: a PDF is tested for cfPdfPreview and cfBookPreview, a raw
  // photo for cfPhotoPreview and cfRawPreview.
  const test tests[] = {
      {code == kPdf, cfPdfPreview, blobKindPreview},        {video, cfMoviePreview, blobKindPreview},
      {photo, cfPhotoPreview, blobKindPreview},             {raw, cfRawPreview, blobKindPreview},
      {audio, cfAudioCover, blobKindPreview},               {audio, cfAudioClip, blobKindAudio},
      {code == kPdf || code == kEpub, cfBookPreview, blobKindPreview},
      {isComicCode(code), cfComicPreview, blobKindPreview},
  };
  for (const test& t : tests)
    if (t.applies && !feature(s, t.f) && hasBlob(c, t.kind)) setFeature(s, t.f);
}

// The range of the dates (0 dates are left out) as {low, high}.
struct dateRange {
  uint32_t lo, hi;
};
// Widens the range by one date; 0 in lo means nothing seen yet. From {0, 0}, 500 gives {500, 500},
// then 300 gives {300, 500}, and a 0 changes nothing. Without the lo == 0 test the low end would
// stay at 0.
dateRange widened(uint32_t lo, uint32_t hi, uint32_t d) {
  if (d == 0) return {lo, hi};
  return {lo == 0 || d < lo ? d : lo, d > hi ? d : hi};
}

// Closes the item whose entries have been gathered: features first, then, in a detailed count and
// only for an item found in the table, the counts, byte sums and date ranges. Before the first
// item nothing is started and it returns at once.
void finishItem(countContext& c) {
  itemMarks& m = c.cur;
  if (!m.started) return;
  setItemFeatures(c);
  if (!c.detailed || !m.found) return;
  catStats& s = *c.s;
  const itemInfo& r = m.record;
  const uint32_t catId = c.h->catalogId;
  // An archive is counted as an archive only, and another item inside one only as archived, so
  // neither enters the photo, video and other classes. The folder flag on an archive parts the
  // opened from the unopened.
  if (r.flags & itemFlagArchive) {
    if (r.flags & itemFlagFolder) {
      ++s.openedArchives;
    } else {
      ++s.unopenedArchives;
      s.unopenedArchiveBytes += r.size;
    }
  } else if (dbItemIsType(catId, m.itemId, attrInArchive)) {
    ++s.archivedItems;
    s.archivedBytes += r.size;
  } else {
    const itemClass cls = classOf(m.typeCode);
    switch (cls) {
      case clPhoto: ++s.photos, s.photoBytes += r.size; break;
      case clVideo: ++s.videos, s.videoBytes += r.size; break;
      case clAudio: ++s.audioFiles, s.audioBytes += r.size; break;
      case clPdf: ++s.pdfs, s.pdfBytes += r.size; break;
      case clProgram: ++s.programs, s.programBytes += r.size; break;
      case clBook: ++s.books, s.bookBytes += r.size; break;
      case clNone: break;
    }
    // A PDF becomes eligible only once cfPdfPreview is set, which setItemFeatures may have done
    // for this very item a moment ago; so the features must be brought up to date before this
    // test.
    const bool couldHavePreview = m.iptcOrExif || (m.mediaInfo && m.mediaType >= 1001 && m.mediaType <= 3000) ||
                                  (m.typeCode == kPdf && feature(s, cfPdfPreview));
    if (couldHavePreview && !dbItemIsType(catId, m.itemId, attrPhotoPreview)) ++s.eligibleWithoutPreview;
  }
  // These marks and the dates below count for archives and archived items as well as for the
  // classes above.
  if (m.comment) ++s.commented;
  if (r.flags & itemFlagLabelMask) ++s.labelled;
  if (m.tags) ++s.tagged;
  if (m.renamed) ++s.renamed;
  if (m.tagged) ++s.cmc;
  const dateRange cr = widened(s.firstCreated, s.lastCreated, r.created);
  const dateRange md = widened(s.firstModified, s.lastModified, r.modified);
  s.firstCreated = cr.lo, s.lastCreated = cr.hi, s.firstModified = md.lo, s.lastModified = md.hi;
}

// Begins the next item with cleared marks and, in a detailed count, looks up its table record.
// Store and table both ascend by id, so tableCursor only moves on: with table ids 3, 5 and 9, item
// 5 stops at the second record and item 9 goes on from there.
void startItem(countContext& c, uint32_t itemId) {
  itemMarks& m = c.cur;
  m = itemMarks{};
  m.itemId = m.previewItem = itemId;
  m.started = true;
  if (!c.detailed) return;
  const DA& table = c.h->itemTable;
  while (c.tableCursor < table.count &&
         static_cast<const itemInfo*>(memAtDA(const_cast<DA*>(&table), c.tableCursor))->itemId < itemId)
    ++c.tableCursor;
  const itemInfo* r = c.tableCursor < table.count
                          ? static_cast<const itemInfo*>(memAtDA(const_cast<DA*>(&table), c.tableCursor))
                          : nullptr;
  // The store holds entries for an id the table lacks. The item keeps found false, so finishItem
  // still sets its features but leaves it out of the counts.
  if (!r || r->itemId != itemId) {
    ++c.s->orphaned;
    return;
  }
  m.found = true;
  // A copy, because finishItem runs when the walk has already reached the next item, and the table
  // may have changed by then.
  m.record = *r;
  if (r->typeCode == kSequenceType) m.sequence = true;
}

// Tagged values: the sequence's image count (26) and the preview item (30).
void countTagged(countContext& c, uint32_t length, const uint8_t* data) {
  itemMarks& m = c.cur;
  catStats& s = *c.s;
  // Each value is a length, a key and then len bytes. The step includes the header size, so a
  // value of length 0 still moves the loop on and it comes to an end.
  for (uint64_t at = 0; at + tlvHeaderSize <= length;) {
    uint16_t len = 0, key = 0;
    std::memcpy(&len, data + at, 2);
    std::memcpy(&key, data + at + 2, 2);
    // A value running past the record ends the reading; what came before it stays counted.
    if (at + tlvHeaderSize + len > length) break;
    const uint8_t* v = data + at + tlvHeaderSize;
    uint32_t word = 0;
    if (len >= 4) std::memcpy(&word, v, 4);
    // m.sequence must be set already, by the table record or by a name entry that came before this
    // one in the walk.
    if (key == tvContainerItems && m.sequence && len >= 4) {
      s.sequenceImages += word;
      setFeature(s, cfSequences);
    } else if (key == tvPreviewItem && len >= 4 && word != 0) {
      // m.moved keeps an item with several such values from being counted twice; the last non-zero
      // one supplies previewItem.
      if (!m.moved && c.detailed) ++s.moved;
      m.moved = true;
      m.previewItem = word;
      setFeature(s, cfMoved);
    }
    at += tlvHeaderSize + len;
  }
}

// Receives one store entry at a time and gathers it in cur. A change of item id is the only sign
// that an item is complete, so an item's entries have to arrive together; split ones would be
// counted as two items.
bool catCnt(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto& c = *static_cast<countContext*>(ctx);
  catStats& s = *c.s;
  itemMarks& m = c.cur;
  if (!m.started || itemId != m.itemId) {
    finishItem(c);
    startItem(c, itemId);
  }
  switch (type) {
    case ieName:
    case ieOriginalName: {
      uint32_t code = 0;
      ftTypeCodeOfName(reinterpret_cast<const char*>(data), &code, length);
      // Of the name and the original name, the later one in the walk decides the type.
      m.typeCode = code;
      if (type == ieOriginalName) m.renamed = true;
      if (code == kSequenceName) {
        m.sequence = true;
        // Counted on ieName only, so a sequence that also has an original name is not counted
        // again for it.
        if (type == ieName && c.detailed) ++s.sequences;
      }
      break;
    }
    case ieComment: m.comment = true; break;
    case ieVersion1: m.version = true; break;
    case ieTags: m.tags = true; break;
    case ieIptc:
    case ieExif: m.iptcOrExif = true; break;
    case ieDocText:
      m.docText = true;
      if (c.detailed) {
        // Empty texts get a count of their own and stay out of the average, yet they do pull
        // smallestText down to 0.
        if (length) {
          ++s.textCount;
          s.textBytes += length;
        } else {
          ++s.emptyTexts;
        }
        if (length < s.smallestText) s.smallestText = length;
        if (length > s.largestText) s.largestText = length;
      }
      break;
    case ieAudioTags: {
      m.audioTags = true;
      const uint32_t total = dbAudioTags().audioTagNumber(data, length, kAudioTagTextSize);
      // 0xFFFFFFFF is sorted out first, as it would exceed the record length and be logged as an
      // overrun.
      if (total != 0xFFFFFFFFu && total > length) {
        const Token t = tokenItem(c.h->catalogId, itemId);
        logToken("catCnt: totalTextSize exceeds record!! ", &t, LOGSRC, __LINE__);
        if (c.detailed) ++s.swappedAudioTags;
      }
      break;
    }
    case ieMediaInfo:
      m.mediaInfo = true;
      // Stored high byte first: 03 E9 is 1001, the lowest value finishItem accepts as eligible. A
      // record under two bytes gives 0, which is outside that range.
      m.mediaType = length >= 2 ? be16(data) : 0;
      break;
    case ieTagged:
      m.tagged = true;
      countTagged(c, length, data);
      break;
    default: break;
  }
  return true;
}

// The record's start: identity, options and the stored scan settings.
void startRecord(catStats& s, uint32_t catId) {
  // Clears everything first, so values such as detailed have to be set after this call.
  s = catStats{};
  s.catalogId = catId;
  s.hasPreviews = dbCatHasPreviews(catId);
  s.markedForRepair = dbCatOptionBit(catId, catOptIncomplete);
  s.constricted = dbCatOptionBit(catId, catOptConstricted);
  s.smallestText = 0xFFFFFFFFu;
  s.uuidNotUnique = !dbCatUUIDIsUnique(catId);
  bool found = false;
  const ScanSettings st = optCatalogScanSettings(catId, false, &found);
  if (found) {
    setFeature(s, cfScanSettings);
    if (st.prfScnFFmpegReadThumbnail) setFeature(s, cfFFmpegPreviews);
    if (st.prfScnIgnoreXMPinMOV) setFeature(s, cfMovNoXmp);
    if (st.prfScnXpdfReadContent || st.prfScnXpdfReadThumbnail) setFeature(s, cfXpdf);
    if (st.prfScnXpdfReadContent) setFeature(s, cfXpdfContent);
  }
}

// n of the previews-suggested test: the classes whose previews occur.
uint32_t previewBase(const catStats& s) {
  // A class counts only once a preview of it was seen: with 200 photos, 50 videos and only
  // cfPhotoPreview set, n is 200.
  uint32_t n = 0;
  if (feature(s, cfPhotoPreview)) n += s.photos;
  if (feature(s, cfMoviePreview)) n += s.videos;
  if (feature(s, cfPdfPreview)) n += s.pdfs;
  return n;
}

uint32_t le32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

// The report's pieces: plain ASCII, grouped counts, sizes.
struct reportText {
  strBlock* out;
  void add(const char* s) { strAppendAnsi(out, s); }
  void count(uint64_t n) {
    char buf[cnvSizeBufferSize];
    cnvBytesToText(n, buf, 1, sizeof buf);
    add(buf);
  }
  void size(uint64_t n) {
    char buf[cnvSizeBufferSize];
    cnvBytesToText(n, buf, 4, sizeof buf);
    add(buf);
  }
  void countAndSize(const char* label, uint64_t n, uint64_t bytes) {
    add(label);
    count(n);
    add(", ");
    size(bytes);
  }
};

}  // namespace

bool dbCatHasLabels(uint32_t catId) {
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(catId, itemsLock, &h) != stOk) return false;
  dbCatUseMark mark(catId, catUseItemStore);
  const uint32_t started = dbTick();
  bool found = false;
  // The lock per chunk of records; the count read again after an edit got in.
  for (uint64_t i = 0; i < h->itemTable.count && !found; ++i) {
    // At each multiple of dbLockChunk the lock is given up for a moment. If an edit got in
    // meanwhile, h is looked up anew, and a catalog that is gone ends the loop before h is used
    // again.
    if (i && i % dbLockChunk == 0 && itemsLock.yield() && !(h = dbFindCatPtr(catId))) break;
    // The table may have shrunk since the loop condition was tested.
    if (i >= h->itemTable.count) break;
    found = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->flags & itemFlagLabelMask;
  }
  logFmt(logDetail, LOGSRC, __LINE__, "checked catID %lu for labels. %lu found. (%lu ms)", catId, found ? 1u : 0u,
         dbTick() - started);
  return found;
}

statusCode dbCatInfo(uint32_t catId, catStats* out, bool detailed) {
  CatHeader* h = dbFindCatPtr(catId);
  if (!h) return stNotFound;
  const uint32_t started = dbTick();
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(catId, itemsLock, &h) != stOk) {
    logErr(stInvalid, LOGSRC, __LINE__, catId);
    return stInvalid;
  }
  catStats s{};
  startRecord(s, catId);
  s.detailed = detailed;
  countContext c{h, &s, detailed, 0, {}};
  dbCatUseMark mark(catId, catUseItemStore);
  // The walk takes the lock per chunk; after an edit the table is looked up
  // again and its cursor starts over (it only moves forward to an id).
  itemsLock.release();
  dbWalkStore(catId, catCnt, &c, [](void* ctx) {
    auto* k = static_cast<countContext*>(ctx);
    if (CatHeader* now = dbFindCatPtr(k->h->catalogId)) k->h = now;
    k->tableCursor = 0;
  });
  // The walk makes no call after the last entry: its item is finished here.
  finishItem(c);
  mark.release();
  s.elapsed = dbTick() - started;
  const uint32_t beforeLabels = dbTick();
  if (detailed) {
    // The division rounds down: a base of 100 asks for more than 8 eligible items, a base under
    // 12, even 0, for just one.
    s.previewsSuggested = s.eligibleWithoutPreview > previewBase(s) / 12;
  } else {
    if (dbCatHasLabels(catId)) setFeature(s, cfLabels);
    s.elapsed += dbTick() - beforeLabels;
  }
  if (prefsUp().getInt(prfLoggingLevel) > 0)
    dbCatInfoLog(s, s.previewsSuggested, detailed ? s.elapsed : beforeLabels);
  if (out) *out = s;
  return stOk;
}

// Prefers the counts stored with the catalog to a new walk. They are used only when the entry has
// exactly the expected size; otherwise a full detailed count is made.
statusCode dbCatStoredInfo(uint32_t catId, catStats* out) {
  if (!dbFindCatPtr(catId)) return stNotFound;
  bool found = false;
  const std::string e = dbCatEntry(catId, catStoredStatsEntry, &found);
  if (!found || e.size() != catStoredStatsSize) return dbCatInfo(catId, out, true);
  const auto* p = reinterpret_cast<const uint8_t*>(e.data());
  catStats s{};
  s.catalogId = catId;
  s.hasPreviews = dbCatHasPreviews(catId);
  s.markedForRepair = dbCatOptionBit(catId, catOptIncomplete);
  s.detailed = 1;
  // The offsets are fixed by the entry's layout and read up to byte 88, which the size test above
  // has to cover. Fields with no value here, such as the books and the dates, stay 0.
  s.audioFiles = le32(p + 4);
  s.videos = le32(p + 8);
  s.photos = le32(p + 12);
  s.unopenedArchives = le32(p + 20);
  s.pdfs = le32(p + 24);
  s.audioBytes = le64(p + 40);
  s.videoBytes = le64(p + 48);
  s.photoBytes = le64(p + 56);
  s.unopenedArchiveBytes = le64(p + 72);
  s.pdfBytes = le64(p + 80);
  if (out) *out = s;
  return stOk;
}

void catCntReport(strBlock* out, const catStats& s, uint32_t elapsed) {
  if (!out) return;
  // Frees what out held, so the caller must pass an initialised block: a zeroed one, as
  // dbCatInfoLog does, or a former report.
  memFreeDA(out);
  strInit(out, 256);
  reportText r{out};
  if (s.detailed) {
    strAppendResource(out, strIdCatalog);
    strAppendResource(out, strIdColon);
    const Token t = dbCatToken(s.catalogId);
    strAppend(out, tokenTexts().description(&t), true);
    r.add("\n\n");
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "catCnt: ID:%" PRIu32 "; ", s.catalogId);
  std::string words = buf;
  if (s.hasPreviews) words += "BLOBs; ";
  static constexpr struct {
    catFeature f;
    const char* word;
  } shown[] = {{cfPdfText, "PDFcnt; "},      {cfPdfPreview, "PDFthmb; "},   {cfMovieInfo, "mvInf; "},
               {cfMovieMeta, "MOVmeta; "},   {cfMoviePreview, "mvThmb; "},  {cfPhotoInfo, "picInf; "},
               {cfPhotoMeta, "picMeta; "},   {cfPhotoPreview, "picThmb; "}, {cfRawMeta, "rawMeta; "},
               {cfRawPreview, "rawThmb; "},  {cfAudioMeta, "audioMeta; "},  {cfAudioCover, "audioCover; "},
               {cfAudioClip, "audioPrv; "},  {cfBookMeta, "bookMeta; "},    {cfBookPreview, "bookThmb; "},
               {cfComicPreview, "comixThmb; "}, {cfXmpSidecars, "xmpSidecars; "}, {cfScanSettings, "_stSettings; "},
               {cfFFmpegPreviews, "_mvFFmpeg; "}, {cfMovNoXmp, "_movNoXMP; "}, {cfXpdf, "_xpdf; "},
               {cfComments, "cmnts; "},      {cfTags, "tags; "},            {cfLabels, "lbls; "},
               {cfTaggedValues, "CMC; "},    {cfMoved, "_moved; "},         {cfVersions, "version; "}};
  for (const auto& w : shown)
    if (feature(s, w.f)) words += w.word;
  if (s.markedForRepair) {
    words += "rlvd";
    if (s.constricted) words += "(xcf)";
    words += "; ";
  }
  // Each piece ends in "; ", the catalog id among them, so two characters can be cut off even when
  // no feature is set: "catCnt: ID:7; BLOBs; " becomes "catCnt: ID:7; BLOBs".
  words.resize(words.size() - 2);
  // The elapsed argument stands in when the record holds no time, as with the counts
  // dbCatStoredInfo reads from an entry.
  std::snprintf(buf, sizeof buf, " (%" PRIu32 "ms)", s.elapsed ? s.elapsed : elapsed);
  words += buf;
  r.add(words.c_str());
  // Guards the average below against division by 0; with empty texts alone the whole part is left
  // out.
  if (s.textCount) {
    r.add("\r\n txtCnt: ");
    r.count(s.textCount);
    r.add(" (");
    r.size(s.textBytes);
    r.add("; ");
    r.size(s.smallestText);
    r.add("/");
    r.size(s.largestText);
    r.add("/");
    r.size(s.textBytes / s.textCount);
    r.add(")");
    if (s.emptyTexts) {
      r.add(", empty ");
      r.count(s.emptyTexts);
    }
  }
  if (s.uuidNotUnique) r.add("\r\n\tCatalogUUID is NOT unique!!");
  // A quick count ends here, as only a detailed one fills the class, archive and date figures
  // below.
  if (!s.detailed) return;
  r.add("\n\narchives: ");
  r.count(s.openedArchives);
  r.countAndSize(", unopened ", s.unopenedArchives, s.unopenedArchiveBytes);
  r.countAndSize("\narchived: ", s.archivedItems, s.archivedBytes);
  r.countAndSize("\nphoto: ", s.photos, s.photoBytes);
  r.countAndSize("\nvideo: ", s.videos, s.videoBytes);
  r.countAndSize("\naudio: ", s.audioFiles, s.audioBytes);
  r.countAndSize("\npdf: ", s.pdfs, s.pdfBytes);
  r.countAndSize("\nbooks: ", s.books, s.bookBytes);
  r.countAndSize("\napp: ", s.programs, s.programBytes);
  if (feature(s, cfSequences)) {
    r.add("\nsequences: ");
    r.count(s.sequences);
    r.add(" (");
    r.count(s.sequenceImages);
    r.add(" images)");
  }
  if (s.commented || s.renamed || s.labelled || s.tagged || s.cmc || s.moved) {
    r.add("\n");
    const struct {
      const char* label;
      uint32_t n;
    } marks[] = {{"commented: ", s.commented}, {" renamed: ", s.renamed}, {" labeled: ", s.labelled},
                 {" tags: ", s.tagged},        {" CMC: ", s.cmc},          {" moved: ", s.moved},
                 {" swpdMp3: ", s.swappedAudioTags}};
    for (const auto& m : marks)
      if (m.n) {
        r.add(m.label);
        r.count(m.n);
      }
  }
  r.add(" | ");
  const Token cat = dbCatToken(s.catalogId);
  strAppend(out, dbCatalogText(cat, 702, 0, -1), true);
  r.add("/");
  strAppend(out, dbCatalogText(cat, 703, 0, -1), true);
  r.add("\n\ncrDates - min: ");
  strAppendRwTime(out, s.firstCreated, cnvDateDigitsYmdhm);
  r.add(", max: ");
  strAppendRwTime(out, s.lastCreated, cnvDateDigitsYmdhm);
  r.add("\nmodDates - min: ");
  strAppendRwTime(out, s.firstModified, cnvDateDigitsYmdhm);
  r.add(", max: ");
  strAppendRwTime(out, s.lastModified, cnvDateDigitsYmdhm);
  const uint32_t n = previewBase(s);
  // Widened to 64 bits before the multiplication, as 50,000,000 items times 100 would overflow 32.
  // Eligible items may belong to classes outside n, so the result can pass 100: 30 eligible
  // against an n of 20 gives 150. With n at 0 it is 100 when anything is eligible, else 0.
  const uint64_t pct = n ? uint64_t{s.eligibleWithoutPreview} * 100 / n : (s.eligibleWithoutPreview ? 100 : 0);
  r.add("\n\neligibleWithoutPrv: ");
  r.count(s.eligibleWithoutPreview);
  r.add(" (");
  r.count(pct);
  r.add("% of ");
  r.count(n);
  r.add(")");
  if (s.orphaned) {
    r.add("\nillegally orphaned items: ");
    r.count(s.orphaned);
  }
}

// The block starts zeroed because catCntReport frees its target first, and it is freed here once
// logged; v1 and v2 only go on to logStr.
statusCode dbCatInfoLog(const catStats& s, int64_t v1, int64_t v2) {
  strBlock text{};
  catCntReport(&text, s, 0);
  logStr(logNormal, text, v1, v2, LOGSRC, __LINE__);
  memFreeDA(&text);
  return stOk;
}

// Makes a new detailed count on each call, so it costs a walk over the catalog's store. If that
// fails, the text comes back unallocated; otherwise the caller has to free it.
strBlock dbCatStatsText(uint32_t catId) {
  catStats s{};
  strBlock text{};
  if (dbCatInfo(catId, &s, true) == stOk) catCntReport(&text, s, 0);
  return text;
}

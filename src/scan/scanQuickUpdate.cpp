// Module scan: QuickUpdate reuse of an old catalog's items.
#include "scan/scanQuickUpdate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogfiles/blobSection.h"
#include "core/conversion.h"
#include "core/byteOrder.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/dbCatEvents.h"
#include "platform/collate.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanEntries.h"
#include "scan/scanGuards.h"
#include "scan/scanRead.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

using view = std::u16string_view;
using clock = std::chrono::steady_clock;

constexpr uint32_t entryOriginalName = 4, entryName = 1, entryComment = 2, entryUser10 = 10, entryDetails = 5,
                   entryVersion = 7, entryText = 9;
constexpr uint32_t entryMediaInfo = 0x10002;
constexpr uint16_t tagMediaId = 30;  // tagged value 30 belongs to the item, not to the file
// sameFile compares this single bit of the flags, so a label or comment added to the old item does
// not stop a match.
constexpr uint32_t flagCompared = 0x10000000;

bool isOneOf(uint32_t code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (ftCode(c) == code) return true;
  return false;
}

// The bytes of the old item's entry, or none.
bool oldEntry(scanOwned& own, uint32_t id, uint32_t type, const uint8_t** data, uint32_t* length) {
  // Points into own.oldData without copying, so the result holds only while that buffer stays
  // unchanged. A failed search and a negative offset both count as no entry.
  int64_t off = -1;
  if (!own.oldData.data || memFindFDA(&own.oldData, id, type, &off) != stOk || off < 0) return false;
  fdaEntry e;
  // Copied out rather than cast, because an entry can start at an offset that is not aligned for
  // fdaEntry.
  std::memcpy(&e, own.oldData.data + off, sizeof e);
  *data = own.oldData.data + off + fdaHeaderSize;
  *length = e.length;
  return true;
}

// Copies are collected under id 0; storeCopies puts the real item id on them later. False means
// either that the old item has no such entry or that there was no memory for it.
bool copyEntry(scanOwned& own, scnReuse* u, uint32_t oldId, uint32_t type) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!oldEntry(own, oldId, type, &data, &length)) return false;
  // The buffer is created only once there is an entry to put in it, so an empty u->entries.data
  // tells storeCopies that there is nothing to store.
  if (!u->entries.data && memInitFDA(&u->entries, 512 * 16, false) != stOk) return false;
  return memAFDae(&u->entries, 0, type, length, data) == stOk;
}

// The name under which an old item was catalogued: its original file name
// when it has one, else its name.
std::string oldName(scanOwned& own, const itemInfo& it) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // A file catalogued as "a.jpg" and later renamed in the catalog is still keyed as "a.jpg", which
  // is the name the scan meets on disk.
  if ((it.flags & itemFlagOriginalName) && oldEntry(own, it.itemId, entryOriginalName, &data, &length))
    return std::string(reinterpret_cast<const char*>(data), length);
  if (oldEntry(own, it.itemId, entryName, &data, &length)) return std::string(reinterpret_cast<const char*>(data), length);
  return {};
}

// Makes the key for look-ups that ignore case. Index and search must both use this function, or
// their keys would not meet. If no sort key can be made, the plain name serves, and that name then
// matches only in its exact case.
std::string foldedKey(const std::string& utf8) {
  strBlock b = strFromUtf8(utf8);
  std::string key;
  if (!pf::collateSortKey(strView(b), true, &key)) key = utf8;
  memFreeDA(&b);
  return key;
}

const itemInfo* oldAt(const scanOwned& own, uint32_t row) {
  return static_cast<const itemInfo*>(memAtDA(&own.oldItems, row));
}

const itemInfo* rowOf(const DA& table, uint32_t row) { return static_cast<const itemInfo*>(memAtDA(&table, row)); }

// Indexes the rows of the array not indexed yet (the array only grows while
// it is read).
void makeIndex(scanOwned& own, const DA& table, oldItemIndex& ix) {
  if (!table.data) return;
  // ix.rows moves on after each row, so a later call resumes where this one ended: with 3 rows
  // indexed and 5 in the table, only rows 3 and 4 are added. This relies on indexed rows keeping
  // their place; whoever reorders the table must reset the index, as scnQuKeepUserData does after
  // its sort.
  for (uint32_t row = ix.rows; row < table.count; ++row, ix.rows = row) {
    const std::string name = oldName(own, *rowOf(table, row));
    ix.byName.emplace(name, row);
    ix.byFolded.emplace(foldedKey(name), row);
  }
}
void makeIndex(scanOwned& own) { makeIndex(own, own.oldItems, own.oldIndex); }

bool datesAgree(uint32_t a, uint32_t b) {
  // The smaller value is subtracted from the larger, since the unsigned difference would wrap
  // otherwise. Dates 1000 and 1060 agree, being an hour apart, but 1000 and 1030 do not.
  const uint32_t d = a > b ? a - b : b - a;
  return d == 0 || d == 60;
}

// The old item of a file among the rows of a name: same size, folder mark
// and dates.
bool sameFile(const itemInfo& file, const itemInfo& old, bool hasBirthTime, bool ignoreCreation) {
  if (old.size != file.size || (old.flags & flagCompared) != (file.flags & flagCompared)) return false;
  if (!datesAgree(old.modified, file.modified)) return false;
  // Creation dates count only where both sides keep one.
  if (!ignoreCreation && hasBirthTime && old.created != 0 && file.created != 0 && !datesAgree(old.created, file.created))
    return false;
  return true;
}

template <class Map>
bool findIn(const Map& map, const std::string& key, scanOwned& own, const itemInfo& file, bool hasBirthTime,
            bool ignoreCreation, uint32_t* row) {
  auto [from, to] = map.equal_range(key);
  // UINT32_MAX stands for no row yet. Among several fitting items the lowest row wins, so the
  // result does not depend on the order in which the map yields equal keys.
  uint32_t best = UINT32_MAX;
  for (auto it = from; it != to; ++it)
    if (it->second < best && sameFile(file, *oldAt(own, it->second), hasBirthTime, ignoreCreation)) best = it->second;
  if (best == UINT32_MAX) return false;
  *row = best;
  return true;
}

// Copies entries 4, 2 and 10 and the label of the old item.
void copyUserData(scanOwned& own, scnReuse* u, const itemInfo& old) {
  // Each type is paired with the item flag that announces it; entryUser10 has none, hence the 0.
  const struct {
    uint32_t type, flag;
  } user[] = {{entryOriginalName, itemFlagOriginalName}, {entryComment, itemFlagComment}, {entryUser10, 0}};
  for (const auto& e : user)
    if (copyEntry(own, u, old.itemId, e.type)) {
      u->userDataFound = 1;
      u->flags |= e.flag;
    }
  // The label lives in the flag bits and not in an entry. It is therefore reported by labelFound,
  // and an item with only a label needs no call of storeCopies.
  if (old.flags & itemFlagLabelMask) {
    u->flags |= old.flags & itemFlagLabelMask;
    u->labelFound = 1;
  }
}

// Appends the copies under the item's id (a folder's are merged into its entries).
statusCode storeCopies(ScanRecord* r, itemInfo* item, scnReuse* u) {
  if (!u->entries.data || !u->entries.used) return stOk;
  scanOwned& own = *r->own;
  // Must come before the merge or append, because the copies still carry id 0 from copyEntry.
  memSetFDAId(&u->entries, item->itemId);
  if (!own.itemData.data) memInitFDA(&own.itemData, 4096, false);
  statusCode st;
  // The merge leaves the copies with u, so they are freed here. After the append the struct is
  // only cleared, which keeps scnFreeReuse from freeing that buffer later.
  if (item->flags & itemFlagFolder) {
    st = memMergeFDA(&own.itemData, &u->entries, true);
    memFreeFDA(&u->entries);
  } else {
    st = memAppendFDA(&u->entries, &own.itemData, false);
    u->entries = FDA{};
  }
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, item->itemId);
    if (st == stNoMemory) scnDialDownTextPreview(r);
  }
  return st;
}

}  // namespace

// Clears the found marks and flags along with the buffers, so results must be read from u before
// this call.
void scnFreeReuse(scnReuse* u) {
  if (!u) return;
  memFreeFDA(&u->entries);
  memFreeDA(&u->previews[0]);
  memFreeDA(&u->previews[1]);
  *u = scnReuse{};
}

// ---- expectations -------------------------------------------------------------------------------

statusCode scnQuickUpdateExpect(const scanForm& f, const uint8_t m[scnContentMarks], uint32_t code,
                                 const strBlock& path, scnReuse* u) {
  if (!u) return stOk;
  // A caller that does not know the type passes 0 or ftNoCode, and the path then decides it.
  if (code == 0 || code == ftNoCode) ftTypeCodeOfPath(path, &code);
  // Two decisions are kept apart below. Clearing the kinds or entry types means that the old data
  // is not taken at all, because the form does not want it. Setting an expectation to 0 only means
  // that its absence does not prevent reuse; data that is there is still taken. That is why the
  // clearing is done before the old catalog's marks lower prv or md.
  auto clearPreviews = [&] { u->previewKinds[0] = u->previewKinds[1] = 0; };
  auto clearEntries = [&] { u->entryTypes[0] = u->entryTypes[1] = u->entryTypes[2] = 0; };
  uint8_t& prv = u->previewExpected;
  uint8_t& md = u->metadataExpected;
  uint8_t& mi = u->mediaInfoExpected;
  // Expectations are 0 or 1 and are compared with the found marks by >=, so 0 is met by any
  // outcome. A type that reaches none of the branches below keeps all three at 0.
  prv = md = mi = 0;
  uint8_t docPreview = 0, docText = 0, docInfo = 0;
  if (isOneOf(code, {".AAC", ".AIF", ".BWF", ".CDA", ".DFF", ".DSF", ".DSS", ".M4A", ".M4B", ".M4P", ".MP3", ".OGG",
                     ".WAV", ".WMA", "AIFF", "FLAC"})) {
    // For ".WAV" this is 0 whatever the form says, so the preview kinds are cleared too and no old
    // preview is taken.
    prv = f.imgPreviews && code != ftCode(".WAV");
    if (!prv) clearPreviews();
    // Both marks are needed to drop the preview, while the metadata expectation falls with
    // scnMarkAudioMeta alone.
    if (m[scnMarkAudioMeta] && m[scnMarkAudioCover]) prv = 0;
    md = f.mp3Tags;
    if (!md) clearEntries();
    if (m[scnMarkAudioMeta]) md = 0;
    mi = f.mp3Tags && !m[scnMarkAudioMeta];
  } else if (ftIsVideo(code)) {
    prv = f.moviePreviews;
    if (!prv) clearPreviews();
    if (m[scnMarkMovieThumbs]) prv = 0;
    // Can raise the expectation again after the line above dropped it. With movie previews and
    // ffmpeg thumbnails on in the form, and an old catalog that has stored settings but no ffmpeg
    // mark, prv returns to 1, so a movie without an old preview is not reused when qupdReuse is
    // set.
    if (m[scnMarkStoredSettings] && !m[scnMarkMovieFfmpeg] && f.scnFFmpegReadThumbnail) prv = f.moviePreviews;
    md = f.movieInfos;
    if (!md) clearEntries();
    const bool quickTime = isOneOf(code, {".MOV", ".M4V", ".MP4", ".QT"});
    // For the QuickTime family either mark is enough; other movies need scnMarkMovieInfo.
    if (quickTime ? (m[scnMarkMovieMeta] || m[scnMarkMovieInfo]) : m[scnMarkMovieInfo]) md = 0;
    mi = f.movieInfos && !m[scnMarkMovieInfo];
  } else if (ftIsImage(code, nullptr, false)) {
    prv = f.imgPreviews;
    if (!prv) clearPreviews();
    if (m[scnMarkPictureThumbs]) prv = 0;
    if (!m[scnMarkPictureMeta]) {
      md = f.imgInfos;
      if (!md) clearEntries();
      if (m[scnMarkPictureInfo]) md = 0;
    }
    mi = f.imgInfos && !m[scnMarkPictureInfo];
  } else if (ftIsRaw(code)) {
    // Raw files depend on imagesWanted as well as on the preview or info setting; with it off,
    // nothing is expected and neither previews nor entries are taken.
    prv = f.imgPreviews && f.imagesWanted;
    if (!prv) clearPreviews();
    if (m[scnMarkRawThumbs]) prv = 0;
    md = f.imgInfos && f.imagesWanted;
    if (!md) clearEntries();
    if (m[scnMarkRawMeta] || m[scnMarkRawThumbs] || m[scnMarkPictureInfo]) md = 0;
    mi = f.imagesWanted && !m[scnMarkRawMeta];
  } else if (ftIsDocument(code, nullptr, &docPreview, &docText, &docInfo)) {
    prv = f.imgPreviews && docPreview;
    md = f.textPreviews && docText;
    if (code == ftCode(".PDF")) {
      // The thumbnail option counts as a wish for previews even when imgPreviews is off or the
      // document type offers none, so the old ones are kept as candidates.
      prv = prv || f.scnXpdfReadThumbnail;
      if (!prv) clearPreviews();
      if (m[scnMarkPdfThumbs]) prv = 0;
      if (m[scnMarkStoredSettings] && !m[scnMarkXpdf] && f.scnXpdfReadThumbnail) prv = f.imgPreviews;
      if (!md && !f.scnXpdfReadContent) clearEntries();
      if (!m[scnMarkPdfContent]) md = f.scnXpdfReadContent && md;
      if (m[scnMarkPdfContent] || m[38]) md = 0;
      // Only the text entry is struck out here; other wanted entry types stay, so a PDF can still
      // bring those along without its old text.
      if (!f.scnXpdfReadContent)
        for (uint32_t& t : u->entryTypes)
          if (t == entryText) t = 0;
    } else {
      if (!prv) clearPreviews();
      if (!md) clearEntries();
      if (m[9]) md = 0;
    }
    mi = f.imgInfos && !m[scnMarkPdfThumbs] && !m[scnMarkPdfContent] && docInfo;
  } else if (isOneOf(code, {".CB7", ".CBR", ".CBZ", "EPUB"})) {
    const bool epub = code == ftCode("EPUB");
    // EPUB is ruled out first, so the comic option and the EPUB option can never both apply to one
    // file.
    const bool comic = !epub && ftIsBook(code, &path, false);
    prv = f.imgPreviews || (comic && f.scn7zComix) || (epub && f.scn7zEPUB);
    if (!prv) clearPreviews();
    if (m[scnMarkBookThumbs] || m[scnMarkComicThumbs]) prv = 0;
    md = f.scn7zEPUB || f.scn7zComix;
    if (m[scnMarkBookMeta] || m[scnMarkComicThumbs] || m[scnMarkBookThumbs]) md = 0;
    mi = (f.imgInfos && !m[scnMarkBookThumbs] && !m[scnMarkComicThumbs]) || (comic && f.scn7zComix) ||
         (epub && f.scn7zEPUB);
  }
  return stOk;
}

// ---- the old items -----------------------------------------------------------------------------

statusCode scnQuMatch(const itemInfo& file, ScanRecord* r, view fileName, bool hasBirthTime, uint32_t* oldId,
                      itemInfo* old, uint32_t typeCode, bool checkSidecar) {
  if (!r || !r->own || !r->own->oldItems.data) return stNotFound;
  scanOwned& own = *r->own;
  // A cheap binary search that spares files of an unknown size the indexing and the folding of
  // names. It needs oldItems in ascending order of size.
  if (scnFindBySize(own.oldItems, file.size) < 0) return stNotFound;
  makeIndex(own);
  const std::string name = strViewToUtf8(fileName);
  const bool ignoreCreation = r->ignoreCreationDates;
  uint32_t row = 0;
  // The exact name first; ignoring case only when no old item of the size
  // carries the exact name.
  bool found = findIn(own.oldIndex.byName, name, own, file, hasBirthTime, ignoreCreation, &row);
  if (!found) {
    // Suppose the old items are "a.jpg" and "A.JPG", both of size 100, and only the second has the
    // date of the file "a.jpg". The exact name exists with this size, so the file counts as
    // modified and is not matched to its neighbour "A.JPG".
    bool exactExists = false;
    auto [from, to] = own.oldIndex.byName.equal_range(name);
    for (auto it = from; it != to && !exactExists; ++it) exactExists = oldAt(own, it->second)->size == file.size;
    if (!exactExists) found = findIn(own.oldIndex.byFolded, foldedKey(name), own, file, hasBirthTime, ignoreCreation, &row);
  }
  if (!found) return stNotFound;
  *old = *oldAt(own, row);
  *oldId = old->itemId;
  statusCode result = stOk;
  const scanForm& f = r->form;
  // The settings and the type are tested first, because scnSidecarDate needs a full path and the
  // look-up is timed as a cost of its own.
  if (checkSidecar && r->checkXmpSidecars && (f.imgInfos || f.movieInfos) && !optGetBool(prfDisarmXMP) &&
      ftCanHaveXmp(typeCode)) {
    const auto started = clock::now();
    std::string full = strToFileName(own.currentFolder);
    if (!full.empty() && full.back() != '/') full += '/';
    strBlock nameBlock = strFromView(fileName);
    strBlock path = strFromFileName(full + strToFileName(nameBlock));
    memFreeDA(&nameBlock);
    strBlock sidecar{};
    uint8_t form = xmpSidecarNone;
    const uint32_t date = scnSidecarDate(path, &sidecar, &form);
    memFreeDA(&path);
    if (date) {
      ++r->counters.sidecarsFound;
      const bool stats = optGetBool(prfScnShowPerformanceStats);
      bool changed;
      if (r->oldContentMarks[scnMarkXmpSidecars]) {
        const uint32_t oldDate = scnOldSidecarDate(r, old->parentId, sidecar);
        if (stats) logMsg(logDetail, "checked XMP sidecar date...", date, oldDate, LOGSRC, __LINE__);
        // With a known old date any difference counts, even an older sidecar: 500 before and 480
        // now is a change. Without one, only a sidecar newer than the file counts: with the file
        // at 500, 480 is no change and 520 is.
        changed = oldDate ? oldDate != date : date > file.modified;
      } else {
        if (stats) logMsg(logDetail, "file has XMP sidecar, catalog doesn't have any...!", date, 0, LOGSRC, __LINE__);
        changed = date > file.modified;
      }
      if (changed) {
        ++r->counters.sidecarsChanged;
        result = scnSidecarChanged;
      }
    }
    memFreeDA(&sidecar);
    r->counters.sidecarMs += msSince(started);
  }
  // Matches with a changed sidecar are counted as well; the caller tells them apart by the result.
  ++r->counters.quickUpdateMatches;
  return result;
}

uint32_t scnOldSidecarDate(ScanRecord* r, uint32_t parentId, const strBlock& sidecarName) {
  if (!r || !r->own || !strLength(sidecarName)) return 0;
  scanOwned& own = *r->own;
  oldItemIndex& ix = own.oldIndex;
  // The sidecar index is built in one pass at the first call and then kept, since it would be
  // costly to scan the table for every file.
  if (!ix.sidecarsIndexed) {
    ix.sidecarsIndexed = true;
    // The whole old table when the update took it out of the catalog, else
    // the items at hand: sidecars carry no metadata of their own.
    const DA& table = own.oldTable.count ? own.oldTable : own.oldItems;
    for (uint64_t i = 0; i < table.count; ++i) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&table, i));
      if (!it || (it->flags & itemFlagFolder)) continue;
      const uint8_t* data = nullptr;
      uint32_t length = 0;
      // The length test also protects the substr below, which needs at least four bytes.
      if (!oldEntry(own, it->itemId, entryName, &data, &length) || length < 4) continue;
      std::string name(reinterpret_cast<const char*>(data), length);
      std::string ext = name.substr(name.size() - 4);
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".xmp") continue;
      // The parent id is part of the key, so equal sidecar names in different folders stay apart.
      // The colon separates the two: parent 1 with "2a" and parent 12 with "a" would otherwise
      // give the same text.
      ix.sidecars.emplace(std::to_string(it->parentId) + ":" + foldedKey(name), it->modified);
    }
  }
  const auto at = ix.sidecars.find(std::to_string(parentId) + ":" + foldedKey(strViewToUtf8(strView(sidecarName))));
  // 0 means that no old sidecar is known, and scnQuMatch then compares with the file's own date.
  return at == ix.sidecars.end() ? 0 : at->second;
}

// Returns true on every path; the outcome is in previewFound, previewWanted and the flags of u. A
// kind of 0, as left by clearPreviews, takes nothing.
bool scnQuTakePreview(uint32_t oldId, int which, ScanRecord* r, scnReuse* u, const strBlock& path, uint32_t typeCode) {
  scanOwned& own = *r->own;
  const uint32_t kind = u->previewKinds[which];
  if (!kind || !own.oldBlobs.entries.count || own.oldFile == pf::noFile) return true;
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  if (blobReadEntry(&own.oldBlobs, own.oldFile, oldId, kind, &buf, &size) != stOk || !buf) {
    std::free(buf);
    return true;  // no such preview
  }
  // Fewer than four bytes give 0 and so count as empty, as does a preview that begins with four
  // zero bytes.
  const uint32_t first = size >= 4 ? getBE32(buf) : 0;
  const bool empty = size == 0 || first == 0;
  // Previews this program stores are JPEGs with a JFIF header.
  const bool usable = kind == blobKindPreview ? !empty && first == 0xFFD8FFE0u : !empty;
  if (usable && memInitDA(&u->previews[which], 1, size, false) == stOk) {
    std::memcpy(u->previews[which].data, buf, size);
    u->previews[which].count = size;
    u->previewFound[which] = 1;
    u->flags |= itemFlagPreview;
  } else if (!usable) {
    if (kind == blobKindPreview) {
      u->previewWanted = 1;  // the walk makes a new one
      // The logged number holds the size in its upper 32 bits and the first four bytes in its
      // lower 32 bits.
      logMsg(logDetail, ("found empty/illegal thumbnail preview in quickUpdate. discarding. " +
                         strViewToUtf8(strView(path))).c_str(),
             typeCode, (int64_t(size) << 32) | first, LOGSRC, __LINE__);
    }
    ++r->oldDiscardedPreviews;
  }
  std::free(buf);
  return true;
}

statusCode scnStoreTakenPreview(uint32_t kind, itemInfo* item, ScanRecord* r, scnReuse* u, statusCode* status) {
  // The kind chooses the buffer: 0 for the picture, 1 for the audio. Any other kind has no buffer
  // here, so only the item flag is set.
  const int which = kind == blobKindPreview ? 0 : kind == blobKindAudio ? 1 : -1;
  if (which < 0) {
    item->flags |= itemFlagPreview;
    return stOk;
  }
  DA& buf = u->previews[which];
  // With no data or no writer the item flag is left as the caller set it, and the result is still
  // stOk.
  if (!buf.count || !r->own->previewWriter) return stOk;
  const statusCode st = blobAppend(r->own->previewWriter, item->itemId, kind, uint32_t(buf.count), buf.data);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, item->itemId);
    // Relief is started only when none is running, so a failure during relief does not start it
    // again.
    if (!r->reliefActive) scnBlobRelief(r, st);
    if (st == stDiskFull) {
      r->stopScan = 1;  // no scan settings are stored with this catalog
      if (status) *status = stDiskFull;
    }
    // The flag must tell the truth about the stored data, so a failed append takes it back.
    item->flags &= ~itemFlagPreview;
  } else {
    item->flags |= itemFlagPreview;
    ++r->counters.previewsStored;
    if (kind == blobKindPreview) ++r->counters.quickUpdatePreviews;
  }
  scnNotePreviews(r);
  return st;
}

uint32_t scnQuTakeOver(const itemInfo& file, ScanRecord* r, scnReuse* u, view fileName, bool hasBirthTime,
                       const strBlock* path, uint32_t typeCode) {
  itemInfo old{};
  uint32_t oldId = 0;
  if (!u) return 0;
  const statusCode match = scnQuMatch(file, r, fileName, hasBirthTime, &oldId, &old, typeCode, true);
  // A changed sidecar is still a match: the item is known, but its old metadata is not to be used.
  if (match != stOk && match != scnSidecarChanged) return 0;
  scanOwned& own = *r->own;
  // found says that an old item exists, reused that its contents were taken. A changed or refused
  // item ends with found set and reused 0.
  u->found = 1;
  u->oldId = oldId;
  u->changed = match == scnSidecarChanged;
  if (!u->changed) {
    bool refused = false;
    for (int t = 0; t < 3 && !refused; ++t) {
      const uint32_t type = u->entryTypes[t];
      if (!type) continue;
      // The check runs for the first type only and before anything is copied, so after a refusal
      // u->entries holds nothing but what copyUserData adds.
      if (t == 0 && u->check) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // The kind's check reads the old entry first: a refused one is read again.
        if (oldEntry(own, oldId, type, &data, &length) && (u->check(data) & 0xFF) == 0) {
          refused = true;
          break;
        }
      }
      if (!copyEntry(own, u, oldId, type)) continue;
      u->metadataFound = 1;
      // The version entry is not among the wanted types; it travels with the details.
      if (type == entryDetails) {
        u->flags |= itemFlagVersion;
        copyEntry(own, u, oldId, entryVersion);
      }
      if (type == entryText) u->flags |= itemFlagDocText;
    }
    if (!refused) {
      // The path serves only the log message of scnQuTakePreview, so an empty one will do.
      const strBlock none{};
      for (int k = 0; k < 2; ++k) scnQuTakePreview(oldId, k, r, u, path ? *path : none, typeCode);
      const uint8_t* data = nullptr;
      uint32_t length = 0;
      if (oldEntry(own, oldId, entryMediaInfo, &data, &length) && length >= 2) {
        // Works on a copy, because the pointer leads into the old catalog's data, which must stay
        // as it is.
        std::string rec(reinterpret_cast<const char*>(data), length);
        if (getBE16(reinterpret_cast<const uint8_t*>(rec.data())) == 0)
          putBE16(reinterpret_cast<uint8_t*>(rec.data()), 1001);  // a picture, as the oldest catalogs meant it
        if (!u->entries.data) memInitFDA(&u->entries, 512 * 16, false);
        if (memAFDae(&u->entries, 0, entryMediaInfo, length, rec.data()) == stOk) {
          u->mediaInfoFound = 1;
          u->flags |= itemFlagMetadata;
        }
      }
      TLVBuffer tags{};
      // Tagged values are fetched only when some entry has been copied already.
      if (u->entries.used && memGetTLVList(&tags, &own.oldData, oldId) == stOk && tags.data && tags.used) {
        memDeleteTLV(&tags, tagMediaId);
        // Tested again, since removing the media id may have emptied the list.
        if (tags.used) {
          if (!u->entries.data) memInitFDA(&u->entries, 512 * 16, false);
          if (memAFDae(&u->entries, 0, fdaTaggedValues, uint32_t(tags.used), tags.data) == stOk)
            u->flags |= itemFlagTagged;
        }
      }
      std::free(tags.data);
      // Set even if not a single entry was found; whether the yield is enough is decided in
      // scnQuickUpdateReuse.
      u->reused = 1;
    }
  }
  // Runs for changed and refused items too, so comments and labels survive when the file is read
  // afresh.
  copyUserData(own, u, old);
  return u->reused;
}

// Returns the first row of the size, or -1. For sizes 10, 20, 20, 30 a search for 20 gives 1 and
// one for 25 gives -1. The items must be in ascending order of size.
int64_t scnFindBySize(const DA& items, uint64_t size) {
  const auto* first = reinterpret_cast<const itemInfo*>(items.data);
  if (!first || items.elementSize != sizeof(itemInfo)) return -1;
  const auto* last = first + items.count;
  const auto* at = std::lower_bound(first, last, size, [](const itemInfo& i, uint64_t s) { return i.size < s; });
  return at != last && at->size == size ? at - first : -1;
}

namespace {

constexpr uint32_t flagsAgreeing = itemFlagFolder | itemFlagArchive | itemFlagInArchive;

// The row of the old user item of the id among the records whose created
// date lies within the hour around the date (the array in created order).
const itemInfo* userItemNear(const DA& byDate, uint32_t created, uint32_t id) {
  const auto* first = reinterpret_cast<const itemInfo*>(byDate.data);
  const auto* last = first + byDate.count;
  // For a created date of 1000 the walk covers 940 to 1060. Below 60 the start is held at 0, as
  // the unsigned subtraction would wrap.
  const uint32_t from = created > 60 ? created - 60 : 0;
  for (const auto* at = std::lower_bound(first, last, from, [](const itemInfo& i, uint32_t d) { return i.created < d; });
       at != last && at->created - from <= 120; ++at)
    if (at->itemId == id) return at;
  return nullptr;
}

// The old user item of a file that has no creation date, or whose old item
// has none: the same name (exact case first), size, modification date
// (equal or an hour apart) and folder, archive and in-archive flags.
const itemInfo* userItemWithoutDates(scanOwned& own, const itemInfo& file, const std::string& name, bool fileHasDate) {
  makeIndex(own, own.oldUserItems, own.oldUserIndex);
  auto pick = [&](const auto& map, const std::string& key) -> const itemInfo* {
    auto [from, to] = map.equal_range(key);
    const itemInfo* best = nullptr;
    for (auto it = from; it != to; ++it) {
      const itemInfo* old = rowOf(own.oldUserItems, it->second);
      // When both sides have a creation date the item is skipped, because the search by date has
      // already dealt with that case.
      if ((fileHasDate && old->created != 0) || old->size != file.size || !datesAgree(old->modified, file.modified) ||
          (old->flags & flagsAgreeing) != (file.flags & flagsAgreeing))
        continue;
      // The lowest item id wins among equals, which makes the choice independent of the map's
      // order.
      if (!best || old->itemId < best->itemId) best = old;
    }
    return best;
  };
  const itemInfo* old = pick(own.oldUserIndex.byName, name);
  return old ? old : pick(own.oldUserIndex.byFolded, foldedKey(name));
}

}  // namespace

bool scnQuKeepUserData(const itemInfo& file, ScanRecord* r, scnReuse* u, view fileName, bool hasBirthTime) {
  if (!r || !r->own || !r->own->oldUserItems.data || !u) return false;
  scanOwned& own = *r->own;
  ++r->counters.userDataTries;
  if (!own.oldUserByDate) {
    // The look-ups search the array by created date.
    auto* first = reinterpret_cast<itemInfo*>(own.oldUserItems.data);
    // Sorts the shared array in place, once. Row numbers change with it, so the index is reset
    // below and built anew when userItemWithoutDates needs it.
    std::stable_sort(first, first + own.oldUserItems.count,
                     [](const itemInfo& a, const itemInfo& b) { return a.created < b.created; });
    own.oldUserIndex = oldItemIndex{};
    own.oldUserByDate = true;
  }
  // By the created date within the hour, the flags and the name (exact case
  // first), as the catalog finds a file's item; size and modification date
  // count for items inside archives. Without a created date on either side,
  // by size and modification date.
  const bool fileHasDate = hasBirthTime && file.created != 0;
  const itemInfo* old = nullptr;
  if (fileHasDate) {
    // The second pass, ignoring case, runs only if the exact one gave no item. The search yields
    // just an id, so userItemNear has to find its record; if it finds none, the loop goes on.
    for (bool exact : {true, false}) {
      const catEventFilter filter{true, file.flags, true, file.size, file.modified, exact};
      const uint32_t id = dbCatEventsSearch(own.oldUserItems, r->catalogId, file.created, fileName, &own.oldData, &filter);
      if (id != dbNoItem && (old = userItemNear(own.oldUserItems, file.created, id))) break;
    }
  }
  if (!old) old = userItemWithoutDates(own, file, strViewToUtf8(fileName), fileHasDate);
  if (!old) return false;
  ++r->counters.userDataHits;
  u->found = 1;
  u->oldId = old->itemId;
  u->changed = 1;  // read afresh: only what the user entered is kept
  copyUserData(own, u, *old);
  // An old item without comment, label or other user entries gives false, though u->found is set.
  return u->userDataFound || u->labelFound;
}

// ---- the reuse -------------------------------------------------------------------------------------

bool scnQuickUpdateReuse(itemInfo* item, ScanRecord* r, const strBlock& path, view fileName, uint32_t typeCode,
                         bool metadataSkipped, bool hasBirthTime, statusCode* status) {
  if (status) *status = stOk;
  if (!item || !r || !r->own) return false;
  const auto started = clock::now();
  const scanForm& f = r->form;
  // An update without QuickUpdate reads everything again; the old item then serves only for its
  // user data.
  const bool fullReread = r->isUpdate && !f.useQuickUpdate;
  scnReuse u{};
  // When this is skipped, the kinds, entry types and expectations stay 0, so scnQuTakeOver takes
  // no previews and none of the wanted entries.
  if (!metadataSkipped && !fullReread) {
    scnGeneratorUp().quickUpdateParts(path, typeCode, &u.previewKinds[0], &u.previewKinds[1], u.entryTypes, &u.check);
    scnQuickUpdateExpect(f, r->oldContentMarks, typeCode, path, &u);
  }
  scnQuTakeOver(*item, r, &u, fileName, hasBirthTime, &path, typeCode);
  // previewWanted vetoes the reuse even without qupdReuse, since a discarded thumbnail has to be
  // made again.
  bool accept = f.useQuickUpdate && u.reused && !u.previewWanted;
  // Only with qupdReuse must the yield meet the expectations: metadata expected 1 and found 0
  // sends the file to the normal scan. The second preview is never required.
  if (accept && f.qupdReuse)
    accept = u.metadataFound >= u.metadataExpected && u.mediaInfoFound >= u.mediaInfoExpected &&
             u.previewFound[0] >= u.previewExpected;
  statusCode st = stOk;
  if (accept) {
    ++r->counters.quickUpdateReused;
    logQuickUpdate(typeCode, int64_t(u.entries.used), int64_t(u.previews[0].count), LOGSRC, __LINE__);
    st = storeCopies(r, item, &u);
    item->flags |= u.flags;
    // u.flags may carry the preview flag merely because an old preview was read. Without this step
    // the item would claim a preview even if no writer exists.
    item->flags &= ~itemFlagPreview;  // set again by a stored preview
    for (int k = 0; k < 2; ++k) {
      if (!u.previewFound[k] || !u.previews[k].count) continue;
      // The first error is kept: a failure in storeCopies is not replaced by a later one here,
      // except that a full disk is written to st directly.
      if (const statusCode p = scnStoreTakenPreview(u.previewKinds[k], item, r, &u, &st); p != stOk && st == stOk)
        st = p;
    }
  } else {
    const uint8_t* m = r->oldContentMarks;
    // The second search is made only if the first found no item and the old catalog is marked as
    // having comments, labels or tags to lose.
    if (!u.found && (m[scnMarkComments] || m[scnMarkLabels] || m[scnMarkTags])) {
      const auto lookup = clock::now();
      scnQuKeepUserData(*item, r, &u, fileName, hasBirthTime);
      r->counters.userDataMs += msSince(lookup);
    }
    if (u.userDataFound) st = storeCopies(r, item, &u);
    // A label needs only the flags, so it is set even when there were no entries to store.
    if (u.userDataFound || u.labelFound) item->flags |= u.flags;
    if ((optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats) ||
         optGetBool(prfAupdExtensiveLogging)) &&
        f.useQuickUpdate && !metadataSkipped && !fullReread &&
        (u.previewExpected || u.metadataExpected || u.mediaInfoExpected)) {
      logFmt(logDetail, LOGSRC, __LINE__,
             "quickUpdate found insufficient data (%d). proceeding with original scan. (md:%d/%d; mi:%d/%d; prv:%d/%d)",
             int(u.reused), int(u.metadataExpected), int(u.metadataFound), int(u.mediaInfoExpected),
             int(u.mediaInfoFound), int(u.previewExpected), int(u.previewFound[0]));
    }
  }
  scnFreeReuse(&u);
  r->counters.quickUpdateMs += msSince(started);
  if (status) *status = st;
  // True means that the old data stands in for reading the file; false sends it through the normal
  // scan, with any user data already stored.
  return accept;
}

/*
 * Turns a text scan of item elements into in-memory catalogs, one for each disk name met.
 * xmlImpWinCatalog drives the run: it opens the scan, passes each element's content to wcImpItem,
 * and hands the catalogs over only when the walk has ended without a stop. wcImpItem finds or
 * makes the volume, reads the fields, chooses between a new item and a folder made earlier, and
 * then writes the item with its entries. The volume list and the counters are shared between the
 * two by pointer, and file sizes gathered on the way serve as folder sizes and as a substitute
 * capacity.
 */
#include "exchange/importWinCatalog.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/itemEntries.h"
#include "core/log.h"
#include "system/debug.h"
#include "core/memoryEngine.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "core/appEvents.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/xmlScan.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"
#include "resources/stringTable.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdCatalogs = 10;
constexpr uint32_t strIdCompleted = 8633;
// A longer comment of an audio file goes into its tags.
constexpr size_t kAudioCommentLimit = 256;
// Number texts are read from their first 255 bytes.
constexpr size_t kNumberBytes = 255;
constexpr uint16_t kTagFrameRate = 1, kTagLength = 3;

// A code holds four characters, so a three-letter extension is listed with its dot and a
// four-letter one such as FLAC without it.
bool isAudioCode(uint32_t code) {
  return ftCodeIn(code, {ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CDA"), ftCode(".DFF"),
                         ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"),
                         ftCode(".MP3"), ftCode(".OGG"), ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"),
                         ftCode("FLAC")});
}

bool isDocumentCode(uint32_t code) {
  return ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".PDF"), ftCode("EPUB")});
}

uint32_t typeCodeOf(std::string_view path) {
  uint32_t code = 0;
  strBlock s = strFromUtf8(path);
  ftTypeCodeOfPath(s, &code);
  memFreeDA(&s);
  return code;
}

// Disk, File_path and Filename: without a CDATA wrapper and control
// characters, entities decoded once.
std::string pathText(std::string_view content, std::string_view tag) {
  std::string t(xmlScanElement(content, tag));
  xmlScanUnwrapCdata(&t);
  xmlScanRemoveControls(&t);
  return xmlScanDecoded(t);
}

std::string_view numberPart(std::string_view t) { return t.substr(0, std::min(t.size(), kNumberBytes)); }

uint64_t sizeOf(std::string_view content, std::string_view tag) {
  return impSignedSizeText(numberPart(xmlScanDecoded(xmlScanElement(content, tag))));
}

// The bound must fit the type the caller casts the result to, such as 0xFFFF for a uint16_t; with
// a larger one the cast could drop high bits.
uint64_t unsignedOf(std::string_view content, std::string_view tag, uint64_t largest) {
  return impDecimal(numberPart(xmlScanDecoded(xmlScanElement(content, tag))), largest);
}

// Date and time stand together in one text, so the second argument, the place for a separate time
// text, is empty. A missing or empty element gives 0.
rwTime dateOf(std::string_view content, std::string_view tag) {
  const std::string t = pathText(content, tag);
  if (t.empty()) return 0;
  return strToRwTime(strFromUtf8(t), strBlock{}, true);
}

uint32_t secondsOf(std::string_view content, std::string_view tag) {
  const std::string t = xmlScanDecoded(xmlScanElement(content, tag));
  if (t.empty()) return 0;
  return cnvTextToSeconds(strFromUtf8(t), true);
}

// Counts each byte that is not a UTF-8 continuation byte (binary 10xxxxxx), so the two bytes of an
// accented letter count once and the comment limit applies to characters, not bytes.
size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// An empty text leaves the slot untouched, so holderHasText still sees a holder without text and
// no audio record is made on its account.
void setHolderText(strBlock* slot, const std::string& utf8) {
  if (!utf8.empty()) *slot = strFromUtf8(utf8);
}

bool holderHasText(const audioTagHolder& h) {
  return strLength(h.title) || strLength(h.artist) || strLength(h.album) || strLength(h.genre) || strLength(h.comment);
}

// The path inside the volume: the disk's name (when a separator or nothing
// follows it), a drive and one leading backslash removed.
std::string volumePath(std::string path, std::string_view disk) {
  // The check of the following character protects folders that merely begin with the disk's name.
  // With the disk Photos, Photos\2019\a.jpg becomes \2019\a.jpg and later 2019\a.jpg, while
  // Photos2019\a.jpg keeps its first folder.
  if (!disk.empty() && path.size() >= disk.size() && impSameText(std::string_view(path).substr(0, disk.size()), disk, true) &&
      (path.size() == disk.size() || path[disk.size()] == '\\' || path[disk.size()] == ':'))
    path.erase(0, disk.size());
  // Drops the drive letter, colon and backslash together: C:\dir\a.jpg becomes dir\a.jpg. The
  // minimum covers a bare C: of two characters, which leaves an empty path.
  if (path.size() >= 2 && path[1] == ':') path.erase(0, std::min<size_t>(3, path.size()));
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  return path;
}

// Width and height of a dimension text "1920 × 1080" or "1920 x 1080": false
// when it has neither separator.
bool dimensionsOf(std::string_view t, uint32_t* width, uint32_t* height) {
  // The multiplication sign with a space on either side, four bytes in UTF-8. In 1920 × 1080 it is
  // found at 4, so the height is read from byte 8.
  static constexpr std::string_view times = " \xC3\x97 ";
  size_t p = t.find(times), after = 0;
  if (p != std::string_view::npos) {
    after = p + times.size();
  } else {
    // The first space ends the width. In 1920 x 1080 it is at 4, the x at 5 is stepped over, and
    // the text passed on for the height still begins with a space. The letter is optional: two
    // numbers with just a space between them are accepted too.
    p = t.find(' ');
    if (p == std::string_view::npos) return false;
    after = p + 1;
    while (after < t.size() && t[after] == ' ') ++after;
    if (after < t.size() && (t[after] == 'x' || t[after] == 'X')) ++after;
  }
  *width = uint32_t(impDecimal(t.substr(0, p), 0xFFFF));
  *height = uint32_t(impDecimal(t.substr(after), 0xFFFF));
  return true;
}

void appendTagged(TLVBuffer* t, uint16_t key, uint32_t value) { memAppendTLV(t, key, 4, &value); }

// Adds the file's size to every folder above it (found by binary search in
// the id-ordered table) up to the root.
void addToAncestors(CatHeader* h, uint32_t parent, uint64_t size) {
  // The walk ends at parent 0, the root, or at an id the table does not hold. The step limit makes
  // it end even if parent ids formed a circle.
  for (uint32_t up = parent, steps = 0; up != 0 && steps < 100000; ++steps) {
    int64_t index = -1;
    if (memFindDA(&h->itemTable, up, &index) != stOk || index < 0) break;
    itemInfo& folder = reinterpret_cast<itemInfo*>(h->itemTable.data)[index];
    folder.size = impAddSizes(folder.size, size);
    up = folder.parentId;
  }
}

void freeVolumes(wcVolumeList* volumes) {
  for (auto& v : *volumes) impFreeCatalog(&v->record.catalog);
  volumes->clear();
}

std::string grouped(uint64_t v) {
  char b[cnvSizeBufferSize];
  cnvBytesToText(v, b, 1, sizeof b);
  return b;
}

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position and the loop would not end.
void replaceAll(std::string* s, std::string_view what, std::string_view with) {
  for (size_t at = s->find(what); at != std::string::npos; at = s->find(what, at + with.size()))
    s->replace(at, what.size(), with);
}

// A steady clock, so a change of the system time during a long import does not distort the
// measured durations.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

statusCode wcImpNewCatalog(std::string volumeName, wcVolumeList* volumes, uint32_t targetFolderId) {
  auto v = std::make_unique<wcVolume>();
  impCatalog& c = v->record.catalog;
  statusCode st = impStartCatalog(&c, targetFolderId);
  if (st != stOk) return st;
  if ((st = impUsePathCache(&c)) != stOk) {
    impFreeCatalog(&c);
    return st;
  }
  impSetText(&c, ceName, volumeName);
  impSetText(&c, ceVolumeName, volumeName);
  impSetText(&c, ceComment, strViewToUtf8(resStringText(strIdImportedFromWinCatalog)));
  // The name is moved away only here, after both catalog texts were set from it; moved earlier,
  // they would receive an emptied string.
  v->record.volume = std::move(volumeName);
  v->record.lastId = 1;  // the first item is id 2
  v->record.separator = '\\';
  volumes->push_back(std::move(v));
  return stOk;
}

wcVolume* impFindCatalogRecord(const wcVolumeList& volumes, std::string_view name) {
  for (const auto& v : volumes)
    if (impSameText(v->record.volume, name, false)) return v.get();
  return nullptr;
}

std::string wcImpElementText(std::string_view content, std::string_view tag) {
  // Decoding comes before the unwrapping, so a CDATA wrapper that was itself written with entities
  // is recognised as well. A text without a wrapper is returned with its control characters, line
  // feeds included, which pathText would remove.
  std::string t = xmlScanDecoded(xmlScanElement(content, tag));
  if (!xmlScanUnwrapCdata(&t)) return t;
  xmlScanRemoveControls(&t);
  return xmlScanDecoded(t);
}

std::string wcImpSummaryText(uint64_t catalogs, uint32_t catalogId, uint64_t imported, uint64_t read, uint64_t ms,
                             uint64_t videos, uint64_t audios) {
  // Up to 100,000 ms the time is shown in milliseconds, above that in whole seconds, rounded down:
  // 100,001 ms reads as 100 sec. The unit put in for the placeholder below must follow the same
  // choice.
  const bool seconds = ms > 100000;
  strBlock f = strFromResourceFormat(strIdWinCatalogSummary, imported, read, seconds ? ms / 1000 : ms, videos, audios);
  std::string s = strViewToUtf8(strView(f));
  memFreeDA(&f);
  replaceAll(&s, "@1@", seconds ? "sec" : "ms");
  if (catalogs == 1) replaceAll(&s, "@3@", "catID " + std::to_string(catalogId));
  else if (catalogs >= 2)
    replaceAll(&s, "@3@", std::to_string(catalogs) + " " + strViewToUtf8(resStringText(strIdCatalogs)));
  return s;
}

// Goes from reading to writing in a fixed order: the volume, the parent folders, the item's id,
// the remaining fields and flags, then the item and its entries. Making the parent folders can add
// items to the table, so it has to come before the lookup that keeps a pointer into that table.
statusCode wcImpItem(std::string_view content, wcVolumeList* volumes, uint32_t targetFolderId, wcImpCounts* counts) {
  const std::string disk = pathText(content, "Disk");
  wcVolume* v = impFindCatalogRecord(*volumes, disk);
  if (!v) {
    if (const statusCode st = wcImpNewCatalog(disk, volumes, targetFolderId); st != stOk) return st;
    // Volumes are held through unique_ptr, so this pointer stays good when the list grows.
    v = volumes->back().get();
    CatHeader& h = v->record.catalog.header;
    h.capacity = sizeOf(content, "Disk_Total_Space");
    h.freeBytes = sizeOf(content, "Disk_Free_Space");
    h.updated = dateOf(content, "Disk_info_Updated");
  }
  impVolumeCatalog& r = v->record;
  CatHeader& h = r.catalog.header;
  const std::string path = volumePath(pathText(content, "File_path"), disk);
  const std::string name = pathText(content, "Filename");
  const bool folder = impContainsNoCase(content, "<Type>File folder</Type>");

  itemInfo item{};
  // A path without a backslash lies directly in the root and gets parent 0.
  item.parentId = path.find('\\') != std::string::npos ? impFolderForPath(&r, path, '\\', impPathRelative) : 0;
  item.created = dateOf(content, "Created");
  item.modified = dateOf(content, "Modified");
  // A folder's size is the sum of the files it holds.
  item.size = folder ? 0 : sizeOf(content, "Size");
  // The path decides the type; the file name is asked only when the path yields none.
  uint32_t code = typeCodeOf(path);
  if (code == 0 || code == ftNoCode) code = typeCodeOf(name);

  // A folder record takes over the folder made already for its path.
  itemInfo* known = nullptr;
  if (folder && !path.empty())
    if (const int64_t id = fcLookup(r.catalog.paths, path); id >= 0) {
      // The lookup finds a folder that an item listed earlier brought into being, as when
      // Pics\a.jpg comes before the record of Pics. The pointer taken here aims into the table
      // itself, so no item may be added between this point and the update of the folder below.
      int64_t index = -1;
      if (memFindDA(&h.itemTable, uint32_t(id), &index) == stOk && index >= 0)
        known = &reinterpret_cast<itemInfo*>(h.itemTable.data)[index];
    }
  // Ids must keep rising, because new items go to the end of a table that memFindDA searches by id
  // order.
  item.itemId = known ? known->itemId : ++r.lastId;

  std::string comment = wcImpElementText(content, "Comments");
  audioTagHolder audio{};
  setHolderText(&audio.title, wcImpElementText(content, "ID3_Title"));
  setHolderText(&audio.artist, wcImpElementText(content, "ID3_Artist"));
  setHolderText(&audio.album, wcImpElementText(content, "ID3_Album"));
  setHolderText(&audio.genre, wcImpElementText(content, "ID3_Genre"));
  audio.track = uint16_t(unsignedOf(content, "ID3_Track_Number", 0xFFFF));
  audio.year = uint16_t(unsignedOf(content, "ID3_Year", 0xFFFF));
  audio.duration = secondsOf(content, "ID3_Length");
  audio.bitrate = uint32_t(unsignedOf(content, "ID3_Bit_rate", 0xFFFFFFFFu));
  audio.sampleRate = uint32_t(unsignedOf(content, "ID3_Sample_rate", 0xFFFFFFFFu));
  audio.channels = uint16_t(unsignedOf(content, "ID3_Channels", 0xFF));
  const bool audioFile = isAudioCode(code);
  std::string contentText;
  if (!comment.empty()) {
    // A comment of 256 characters stays the item's comment; one of 257 moves to the tags and is
    // cleared, so that neither the comment flag nor a comment entry is made for it. A document's
    // text is copied instead and ends up in both places.
    if (audioFile && characters(comment) > kAudioCommentLimit) {
      audio.comment = strFromUtf8(comment);
      comment.clear();
    } else if (isDocumentCode(code) && !folder) {
      contentText = comment;
    }
  }
  if (!comment.empty()) item.flags |= itemFlagComment;
  if (!contentText.empty()) item.flags |= itemFlagDocText;

  mediaInfoRecord mi{};
  uint16_t mediaType = miMediaTypeOfFile(code, nullptr);
  if (mediaType == 0) {
    strBlock n = strFromUtf8(name);
    mediaType = miMediaTypeOfFile(0, &n);
    memFreeDA(&n);
  }
  mi.setType(mediaType);
  TLVBuffer tagged{};
  if (!folder && ftIsVideo(code)) {
    ++counts->videos;
    const uint32_t length = secondsOf(content, "Media_General_Length");
    // The field has 16 bits, so a long duration is capped, not wrapped: 70,000 s is stored as
    // 65,535 here, where a plain cast would give 4,464, and the exact value follows as a tagged
    // value.
    mi.setWord2(uint16_t(std::min<uint32_t>(length, 0xFFFF)));
    if (length > 0xFFFF) appendTagged(&tagged, kTagLength, length);
    uint32_t width = 0, height = 0;
    // Both numbers share one 32-bit field, width in the upper half: 1920 and 1080 give 1920 *
    // 65536 + 1080 = 125,830,200. Without a usable separator the field is left alone.
    if (dimensionsOf(xmlScanDecoded(xmlScanElement(content, "Media_Video_Dimension")), &width, &height))
      mi.setWord4(width << 16 | height);
    const std::string codec = wcImpElementText(content, "Media_Video_Codec");
    // The codec field takes four bytes. The long identifier would be cut to V_MP, which says
    // nothing of the codec, so it is replaced by its short name.
    if (impEqualsNoCase(codec, "V_MPEGH/ISO/HEVC")) std::memcpy(mi.bytes + 12, "HEVC", 4);
    else std::memcpy(mi.bytes + 12, codec.data(), std::min<size_t>(4, codec.size()));
    const std::string rateText = xmlScanDecoded(xmlScanElement(content, "Media_Video_Frame_rate"));
    const double rate = rateText.empty() ? 0 : strToDouble(strFromUtf8(rateText), true);
    // The bounds keep the conversion to uint32_t defined: NaN, infinity, negative values and
    // anything from 4.0e9 up are left out.
    if (std::isfinite(rate) && rate > 0 && rate < 4.0e9) {
      mi.setWord8(uint32_t(rate));
      const float exact = float(rate);
      // The record holds whole frames only. A rate of 23.976 is stored as 23 with the exact float
      // beside it as a tagged value; a rate of 25 needs no second value.
      if (double(uint32_t(rate)) != rate) memAppendTLV(&tagged, kTagFrameRate, sizeof exact, &exact);
    }
  }
  // One text, a duration, a bit rate or a year is enough for an audio record; a track number,
  // sample rate or channel count alone is not.
  const bool audioRecord = audioFile && !folder && (holderHasText(audio) || audio.duration || audio.bitrate || audio.year);
  if (audioRecord) {
    mi.setWord2(uint16_t(std::min<uint32_t>(audio.duration, 0xFFFF)));
    mi.setWord4(audio.bitrate);
    mi.setWord8(audio.sampleRate);
    mi.setWord12(audio.channels);
    ++counts->audios;
  }
  if (audio.duration > 0xFFFF && !folder) appendTagged(&tagged, kTagLength, audio.duration);
  // The flags announce the entries written further down, so they have to be complete before the
  // item is stored or merged into the known folder.
  if (mediaType != 0 && !folder) item.flags |= itemFlagMetadata;
  if (tagged.used) item.flags |= itemFlagTagged;
  if (folder) item.flags |= itemFlagFolder;

  FDA* data = &h.itemData;
  statusCode st = stOk;
  if (known) {
    // The folder keeps its id, name and place; it gains the record's values.
    known->created = item.created;
    known->modified = item.modified;
    // Read before the flags are merged. Afterwards a comment that has just arrived would look like
    // an old one and its entry would not be written.
    const bool hadComment = known->flags & itemFlagComment;
    known->flags |= item.flags;
    // Its entries stand before those of later items: put in their place.
    if (!comment.empty() && !hadComment)
      memChFDA(data, known->itemId, ieComment, uint32_t(comment.size()), comment.data());
  } else {
    st = impAppendItem(&r.catalog, item, name, comment);
    // From here on, items below this path and a repeated record of the folder find this id, so no
    // second folder is made.
    if (folder && !path.empty()) fcRemember(&r.catalog.paths, path, item.itemId);
  }
  if (!contentText.empty()) memAFDae(data, item.itemId, ieDocText, uint32_t(contentText.size()), contentText.data());
  if (item.flags & itemFlagMetadata) memAFDae(data, item.itemId, fdaMediaInfo, sizeof mi.bytes, mi.bytes);
  if (audioRecord) audioTagRecordWrite(&audio, item.itemId, data, nullptr, false);
  // The holder and the tagged buffer are released only after the calls that read them.
  audioTagHolderFree(&audio);
  if (tagged.used) memAFDae(data, item.itemId, fdaTaggedValues, uint32_t(tagged.used), tagged.data);
  std::free(tagged.data);
  if (!folder) {
    addToAncestors(&h, item.parentId, item.size);
    v->fileTotal = impAddSizes(v->fileTotal, item.size);
  }
  ++counts->imported;
  return st;
}

statusCode xmlImpWinCatalog(uint32_t window, const strBlock& path, uint32_t targetFolderId) {
  const uiServices& ui = uiUp();
  const int64_t runStart = nowMs();
  impStartImport();
  xmlScan scan;
  const statusCode opened = xmlScanOpen(&scan, path, xmlScanWindowWinCatalog);
  logStr(logNormal, path, int64_t(scan.fileSize), 0, kImpLogSource, __LINE__);
  logMsg(logNormal, "xmlImp: importing winCatalog data: ", int64_t(scan.fileSize), 0, kImpLogSource, __LINE__);
  wcVolumeList volumes;
  wcImpCounts counts;
  // Starts as the status of opening the scan and becomes stCancelled after a stop, so the
  // hand-over below runs only for a file that was opened and walked without one.
  statusCode result = opened;
  int64_t walkMs = 0;
  ui.waitCursor(true);
  if (opened == stOk) {
    if (window) {
      ui.progressRange(window, scan.progressTotal);
      ui.progressPos(window, 0);
      ui.progressCount(window, 0);
      strBlock text = strDuplicate(path);
      if (scan.itemCount) {
        strAppendUtf8(&text, " (", 2);
        const std::string n = grouped(scan.itemCount) + " ";
        strAppendUtf8(&text, n.data(), n.size());
        strAppendView(&text, resStringText(strIdItems));
        strAppendUtf8(&text, ")", 1);
      }
      strAppendUtf8(&text, "  >>>  ", 7);
      ui.progressText(window, text, uiPrgTextLine);
      memFreeDA(&text);
    }
    const int64_t walkStart = nowMs();
    std::string content, attributes;
    // Attributes are asked for in the program's own exports only.
    while (xmlScanNextItem(&scan, &content, scan.rootFlag ? &attributes : nullptr)) {
      if (impStopRequested()) break;
      wcImpItem(content, &volumes, targetFolderId, &counts);
      xmlScanStatusLine(&scan, window, counts.imported);
      // After the loop only impStopRequested tells a stop from the end of the file, so a cancel
      // reported by the scan step is passed on through xmlImpEnd before leaving.
      if (xmlScanStep(&scan, window) == stCancelled) {
        if (!impStopRequested()) xmlImpEnd(window);
        break;
      }
      if (window) ui.progressCount(window, scan.itemsRead);
    }
    walkMs = nowMs() - walkStart;
    // The scan's counters are copied while it is still open; the summary and the log line use them
    // after it has been closed.
    counts.read = scan.itemsRead;
    counts.skipped = scan.skipped;
    if (impStopRequested()) result = stCancelled;
  }
  xmlScanClose(&scan);
  if (result == stOk) {
    for (auto& v : volumes) {
      impCatalog& c = v->record.catalog;
      // A stated capacity of 0 counts as none given. This is the earliest point where the sum is
      // complete, since the items of a volume may stand anywhere in the file.
      if (c.header.capacity == 0) c.header.capacity = v->fileTotal;
      uint32_t id = 0;
      const statusCode st = impHandOver(&c, true, &id);
      // Released and reset at once, which frees each catalog's memory before the next one is
      // handed over and leaves an empty catalog for freeVolumes to meet, not one already freed.
      impFreeCatalog(&c);
      c = impCatalog{};
      if (st == stOk) {
        ++counts.catalogs;
        counts.lastCatalogId = id;
      }
      result = st;
    }
  }
  // Needed on every way out: after a stop the list still owns catalogs that were not handed over.
  freeVolumes(&volumes);
  ui.waitCursor(false);
  if (counts.skipped)
    logMsg(logNormal, "xmlImp: empty, overlong or cut item elements were skipped", int64_t(counts.skipped), 0,
           kImpLogSource, __LINE__);
  // A stopped run ends its progress display but posts no summary and shows no error.
  if (result == stCancelled) {
    ui.progressEnd(window);
    return result;
  }
  if (opened != stOk) ui.showError(xmlMsgNotImported);
  else ui.progressTextId(window, strIdCompleted, uiPrgTextLine);
  ui.progressEnd(window);
  // The summary gives the time of the walk alone, while the log line below gives the whole run,
  // opening and hand-over included.
  const std::string summary = wcImpSummaryText(counts.catalogs, counts.lastCatalogId, counts.imported, counts.read,
                                               uint64_t(walkMs), counts.videos, counts.audios);
  strBlock text = strFromUtf8(summary);
  logStr(logNormal, text, nowMs() - runStart, int64_t(counts.skipped), kImpLogSource, __LINE__);
  shellUp().postMessage(appEventMessageText, &text, 0);
  return result;
}

// Module scan: the metadata of one file on both roads, and the per-kind statistics.
#include "scan/scanRead.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalogfiles/blobSection.h"
#include "core/byteOrder.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringStores.h"
#include "platform/sysInfo.h"
#include "scan/scanGuards.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

// ---- the hooks' defaults -------------------------------------------------------------------

namespace {

// Until a table is set, a request to the generator gives stFail, which scnReadGenerator counts as
// a failed file while it still returns stOk.
statusCode noGenerator(uint32_t, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle, scnAnswer*) {
  return stFail;
}
statusCode readNothing(const strBlock&, const scanForm&, uint32_t, scnAnswer*) { return stOk; }
// Without a real table each known type code counts as wanted. scnReadInProcess then goes on to
// readNothing, finds no mark in the answer and counts the file as having no metadata.
bool anyKnownCode(uint32_t typeCode, uint64_t, const scanForm&) { return typeCode != 0; }
statusCode noParts(const strBlock&, uint32_t, uint32_t*, uint32_t*, uint32_t*, scnEntryCheck*) { return stFail; }
statusCode noRestart(uint32_t, const scanForm&) { return stOk; }
bool noProgram() { return false; }
statusCode noInstance(const scanForm&, uint32_t*) { return stFail; }
statusCode noAwait(uint32_t, uint32_t*) { return stFail; }
void noStop(uint32_t) {}
statusCode noTestFile(const strBlock&, const scanForm&, strBlock*) { return stNotFound; }
void noTaskLog(const scanForm&) {}
statusCode noStartAgain(uint32_t, const scanForm&) { return stFail; }
bool noTextKind(uint32_t, const strBlock&) { return false; }
statusCode noText(const strBlock&, uint32_t, const scanForm&, uint32_t, FDA*) { return stNotFound; }

// The entries are given by position and must follow the member order of scnGeneratorHooks.
// noRestart and noStartAgain have the same signature, so the compiler would not notice if they
// were swapped. constinit has the table ready before any constructor of a global runs.
constinit serviceTable<scnGeneratorHooks> g_generator{{noGenerator, readNothing, anyKnownCode, noParts, noRestart,
                                                                 noProgram, noInstance, noInstance, noAwait,
                                                                 noStop, noTestFile,
                                                                 noTaskLog, noStartAgain}};
statusCode noToc(uint32_t, scnDiscToc*) { return stFail; }
statusCode noPreviewStore(blobWriter*, const void*, uint32_t, uint32_t, uint16_t, uint32_t) { return stFail; }
statusCode noAudioCd(ScanRecord*, CatHeader*, FDA*) { return stOk; }
constinit serviceTable<scnReaderHooks> g_readers{{noTextKind, noText, noToc, noPreviewStore, noAudioCd}};

}  // namespace

const scnGeneratorHooks& scnGeneratorUp() { return g_generator.get(); }
void scnSetGeneratorHooks(const scnGeneratorHooks* t) { g_generator.set(t); }
const scnReaderHooks& scnReadersUp() { return g_readers.get(); }
void scnSetReaderHooks(const scnReaderHooks* t) { g_readers.set(t); }
void scnMergeReaderHooks(const scnReaderHooks& t) { g_readers.merge(t); }

// Frees both stores and resets the whole answer, marks, durations and reader kind included.
// Whoever needs one of those afterwards has to copy it first, as scnReadGenerator does.
void scnFreeAnswer(scnAnswer* a) {
  if (!a) return;
  memFreeFDA(&a->itemData);
  memFreeDA(&a->preview);
  *a = scnAnswer{};
}

namespace {

constexpr uint32_t codePdf = ftCode(".PDF");

// The type codes of a kind, made once when the program is built.
template <size_t N>
struct codeSet {
  uint32_t codes[N];
  constexpr explicit codeSet(const char* const (&names)[N]) : codes{} {
    for (size_t i = 0; i < N; ++i) codes[i] = ftCode(names[i]);
  }
  bool has(uint32_t code) const {
    for (uint32_t c : codes)
      if (c == code) return true;
    return false;
  }
};

// Names are upper case, with the dot for extensions of up to three letters (.MP3) and without it
// for four (FLAC). A new name has to keep that form to give the same code as the others.
constexpr const char* audioNames[] = {".AAC", ".AIF", "AIFF", ".BWF", ".CDA", ".DFF", ".DSF", ".DSS",
                                      "FLAC", ".M4A", ".M4B", ".M4P", ".MP3", ".OGG", ".WAV", ".WMA"};
constexpr codeSet audioCodes{audioNames};
constexpr const char* pictureNames[] = {
    ".BMP", ".COF", ".DCM", ".EPS", ".EXR", ".GIF", ".GPR", ".HIF", ".ICO", ".J2K", ".JP2", ".JPF", ".JPG",
    ".JPM", ".JPS", ".JPX", ".JXL", ".MPO", ".PCT", ".PNG", ".PPM", ".PS",  ".PSB", ".PSD", ".TGA", ".TIF",
    "AFDE", "AFPH", "AFPU", "AVIF", "HEIC", "HEIF", "INSP", "JPEG", "PICT", "TIFF", "WEBP"};
constexpr codeSet pictureCodes{pictureNames};
constexpr const char* programNames[] = {".COM", ".DLL", ".EXE", ".SYS"};
constexpr codeSet programCodes{programNames};
constexpr const char* bookNames[] = {".CB7", ".CBR", ".CBZ", ".PDF", "EPUB"};
constexpr codeSet bookCodes{bookNames};

bool isAudioCode(uint32_t code) { return audioCodes.has(code); }

bool isPictureCode(uint32_t code) { return pictureCodes.has(code) || ftIsRaw(code); }

void countRead(ScanRecord* r, uint64_t size) {
  if (!r->statsOn) return;
  ++r->counters.metadataRead;
  r->counters.metadataBytes += size;
}

void countFailed(ScanRecord* r, const itemInfo& item, uint32_t ms) {
  ++r->counters.generatorFailed;
  r->counters.failedGeneratorMs += ms;
  // Only the ids are kept, and only on request; the list is made at the first failure. The two
  // counters above rise in either case.
  if (r->keepFailed && r->own) {
    DA& failed = r->own->failedFiles;
    if (!failed.data) memInitDA(&failed, sizeof(uint32_t), 100, false);
    memAppendDA(&failed, &item.itemId);
  }
}

// Appends the answer's text behind the item's text entry, with the joint.
void joinText(FDA* itemData, uint32_t itemId, FDA* answer) {
  // The answer's entries still have id 0 here, so this has to run before handleAnswer gives them
  // the item's id. With "abc" stored and "def" in the answer the item gets "abc", the separator
  // and "def"; with nothing stored it gets "def" alone.
  strBlock add = fdaGetString(answer, 0, fdaRunningText);
  if (strLength(add) == 0) {
    memFreeDA(&add);
    return;
  }
  strBlock old = fdaGetString(itemData, itemId, fdaRunningText);
  std::u16string joined(strView(old));
  if (!joined.empty()) joined += fdaRunningTextSeparator;
  joined += strView(add);
  strBlock j = strFromView(joined);
  fdaSetString(j, itemData, itemId, fdaRunningText, -1, 0, true);
  memFreeDA(&old);
  memFreeDA(&add);
  // The text now stands in the item's own entry; left in the answer, it would be appended a second
  // time with the other entries.
  memDeleteFDA(answer, 0, fdaRunningText);
}

// What both roads do with an answer. *merge receives a failed merge's status.
statusCode handleAnswer(ScanRecord* r, itemInfo* item, uint32_t typeCode, uint64_t size, scnAnswer* a,
                        bool textRan, bool generatorRoad, statusCode* merge) {
  scanOwned& own = *r->own;
  if (logLevelWritten(logDetail)) {
    const std::string t = "(" + std::to_string(a->durations[0]) + "ms/" + std::to_string(a->durations[1]) + "ms)";
    logMsgStr(logDetail, strFromView(std::u16string(t.begin(), t.end()), true), "scn: metadata received.", typeCode,
              int64_t(a->itemData.used), int64_t(a->preview.count), LOGSRC, __LINE__);
  }
  if (textRan && a->textMark) joinText(&own.itemData, item->itemId, &a->itemData);
  if (a->itemData.data && a->itemData.used) {
    // Entries arrive with id 0 and get the item's id before they join the scan's store, where they
    // could not be told apart otherwise.
    memSetFDAId(&a->itemData, item->itemId);
    if (!own.itemData.data) memInitFDA(&own.itemData, 4096, false);
    statusCode st = memAppendFDA(&a->itemData, &own.itemData, false);
    // Clearing the struct keeps scnFreeAnswer below from freeing the same memory again.
    a->itemData = FDA{};  // the append frees the store
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, item->itemId);
      *merge = st;
      return st;
    }
  }
  // The flags come after the merge, since a failed merge has returned by now: an item is not
  // flagged for entries that never reached the store.
  if (a->metadataMark) item->flags |= itemFlagMetadata;
  if (a->textMark) item->flags |= itemFlagDocText;
  // Both roads: the in-process readers store tagged values too, and without
  // the flag no field would ever read them.
  if (a->taggedValuesMark) item->flags |= itemFlagTagged;
  if (a->commentMark) item->flags |= itemFlagComment;
  statusCode result = stOk;
  if (a->previewMark && a->preview.data && a->preview.count && own.previewWriter) {
    result = blobAppend(own.previewWriter, item->itemId, blobKindPreview, uint32_t(a->preview.count), a->preview.data);
    if (result == stOk) {
      item->flags |= itemFlagPreview;
      ++r->counters.previewsStored;  // only what the section took
    } else {
      // On the generator road any failed append asks for relief, inside the program only
      // stNoBuffer does, and neither while relief is already running. A full disk stops the scan
      // on both roads. The metadata merged above stays in either case; only the returned status
      // tells of the lost preview.
      if (!r->reliefActive && (generatorRoad || result == stNoBuffer)) scnBlobRelief(r, result);
      if (result == stDiskFull) r->stopScan = 1;
    }
    for (int i = 0; i < (generatorRoad ? 3 : 2); ++i)
      if (a->previewMarks[i]) ++r->counters.previewMarks[i];
    scnNotePreviews(r);
  }
  scnFreeAnswer(a);
  countRead(r, size);
  return result;
}

// Whether the entries from the offset on hold the item's running text.
bool appendedText(FDA* store, uint64_t from, uint32_t itemId) {
  struct look {
    uint32_t id;
    bool found;
  } l{itemId, false};
  // The callback returns false at the first match, which ends the walk, so found holds the answer
  // for the last entry looked at. The walk moves this function's own copy of the offset, not the
  // caller's.
  memWalkFDAFrom(store, &from, UINT64_MAX, &l, [](uint32_t id, uint32_t type, uint32_t, const uint8_t*, void* ctx) {
    auto* w = static_cast<look*>(ctx);
    w->found = id == w->id && type == fdaRunningText;
    return !w->found;
  });
  return l.found;
}

// The text step of both roads: true when it ended the work on the file.
bool readText(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode, uint64_t size, bool wanted,
              bool* ran) {
  *ran = false;
  if (!wanted || !scnReadersUp().textPreviewKind(typeCode, path)) return false;
  FDA& store = r->own->itemData;
  if (!store.data) memInitFDA(&store, 4096, false);
  // The read appends the item's texts behind everything stored so far: only
  // those entries are looked at (a search of the whole store for an item
  // not in it yet would walk every earlier entry, file after file).
  uint64_t from = store.used;
  statusCode st = scnReadersUp().contentText(path, typeCode, r->form, item->itemId, &store);
  // The item's texts read entry 9 only with the flag.
  if (st == stOk && store.used > from && appendedText(&store, from, item->itemId)) item->flags |= itemFlagDocText;
  // Out of memory is not the end for the file: text previews are dialed down and the request for
  // its metadata still follows.
  if (st == stNoMemory) {
    logErr(st, LOGSRC, __LINE__, item->itemId);
    scnDialDownTextPreview(r);
  }
  // For other kinds the text is all there is to fetch. A PDF goes on, because its metadata and
  // preview come from the request; *ran then makes handleAnswer join the answer's text to what was
  // stored here.
  if (st == stOk && typeCode != codePdf) {
    countRead(r, size);
    return true;
  }
  *ran = true;  // a PDF, or a failed read: the request follows
  return false;
}

}  // namespace

// The path's code stands unless identifying by content is on and the file is neither empty nor
// already known as an image. Then a recognized content wins, so a .TXT whose content is sniffed as
// .PDF becomes .PDF; if the content is not recognized, the path's code stays, or ftNoCode comes
// back when the path gave 0 and the sniff ftNoCode.
uint32_t scnFileTypeCode(const strBlock& path, uint64_t size, bool identifyByContent) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  if (!identifyByContent || size == 0 || (code && code != ftNoCode && ftIsImage(code, nullptr, true))) return code;
  const uint32_t sniffed = ftSniffFile(path);
  if (code == 0 || (sniffed != ftNoCode && sniffed != 0)) return sniffed ? sniffed : code;
  return code;
}

void scnNotePreviews(ScanRecord* r) {
  if (!r || !r->own || !r->own->previewWriter) return;
  // Both values are copied from the writer rather than added up, so calling this repeatedly does
  // not count a preview twice.
  r->previewBytes = r->own->previewWriter->total;
  r->previewCount = uint32_t(r->own->previewWriter->index.data ? r->own->previewWriter->index.count : 0);
}

statusCode scnReadInProcess(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode) {
  if (!r || !r->own || !item) return stFail;
  const uint64_t size = item->size;
  if (typeCode == 0 || typeCode == ftNoCode) typeCode = scnFileTypeCode(path, size, r->form.identifyByContent);
  if (typeCode == 0 || !scnGeneratorUp().wanted(typeCode, size, r->form)) {
    ++r->counters.noMetadata;
    return stNotFound;
  }
  bool textRan = false;
  if (readText(r, item, path, typeCode, size, r->form.textPreviews || r->form.scnXpdfReadContent, &textRan)) return stOk;
  scnAnswer a{};
  scnGeneratorUp().readInProcess(path, r->form, typeCode, &a);
  // The reader's status is not looked at; these three marks decide. An answer with none of them is
  // dropped even if it carries another mark, and the file counts as having no metadata.
  if (!a.metadataMark && !a.secondMark && !a.previewMark) {
    scnFreeAnswer(&a);
    ++r->counters.noMetadata;
    return stOk;
  }
  // Nothing reads merge afterwards on this road: handleAnswer also returns a failed merge as its
  // result.
  statusCode merge = stOk;
  return handleAnswer(r, item, typeCode, size, &a, textRan, false, &merge);
}

// Records that the generator is down and sets the first new start a second ahead. It leaves
// useGenerator as it is; scnReadFile turns to reading inside the program only while that is 0.
void scnGeneratorFallback(ScanRecord* r, uint32_t keptId) {
  if (!r) return;
  r->generatorDown = 1;
  r->generatorId = keptId;
  r->generatorTryTick = pf::tickCount();
  r->generatorTryMs = 1000;
  logMsg(logNormal, "metadata generator could not be started: files are read inside the program until it runs",
         r->catalogId, keptId, LOGSRC, __LINE__);
}

namespace {

// Before a file read inside the program for want of a generator: another
// start, at most once a second (longer after starts that took long).
void tryGeneratorAgain(ScanRecord* r) {
  const uint32_t now = pf::tickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 5 it gives
  // 21.
  if (now - r->generatorTryTick < r->generatorTryMs) return;
  const statusCode st = scnGeneratorUp().startAgain(r->generatorId, r->form);
  const uint32_t took = pf::tickCount() - now;
  // Taken again after the start, so the wait runs from its end and a slow start does not use up
  // its own pause.
  r->generatorTryTick = pf::tickCount();
  if (st != stOk) {
    // A start that waits for its answer must not cost every file that long.
    if (took > r->generatorTryMs / 10) r->generatorTryMs = std::min<uint32_t>(60000, std::max(1000u, took * 10));
    return;
  }
  r->generatorDown = 0;
  r->useGenerator = 1;
  logMsg(logNormal, "metadata generator started again: files are read by the generator again", r->catalogId,
         r->counters.hostReads, LOGSRC, __LINE__);
}

}  // namespace

statusCode scnReadFile(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode) {
  if (!r || !r->own || !item) return stFail;
  // A start that succeeds sets useGenerator, so this very file already goes to the generator in
  // the next line.
  if (!r->useGenerator && r->generatorDown) tryGeneratorAgain(r);
  if (r->useGenerator) return scnReadGenerator(r, item, path, typeCode);
  if (r->generatorDown) ++r->counters.hostReads;
  return scnReadInProcess(r, item, path, typeCode);
}

statusCode scnReadGenerator(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode) {
  if (!r || !r->own || !item) return stFail;
  const uint64_t size = item->size;
  if (size == 0) {
    // An empty file has nothing to read: no text, and the generator would
    // answer "not wanted".
    ++r->counters.noMetadata;
    return stOk;
  }
  if (typeCode == 0 || typeCode == ftNoCode) typeCode = scnFileTypeCode(path, size, r->form.identifyByContent);
  bool textRan = false;
  const bool text = r->form.textPreviews || (typeCode == codePdf && r->form.scnXpdfReadContent);
  if (readText(r, item, path, typeCode, size, text, &textRan)) return stOk;
  scnAnswer a{};
  statusCode st = stFail;
  // The request is made here only if scnFlightTake has no answer for the file; otherwise it has
  // filled in both status and answer.
  if (!scnFlightTake(r, path, typeCode, size, &st, &a))
    st = scnGeneratorUp().getMetadata(r->generatorId, path, typeCode, size, r->form, r->cancelEvent, &a);
  const uint32_t ms = a.durations[0];
  if (st == stOk) {
    // Copied before handleAnswer, which resets the answer. The range check below is needed because
    // the value then serves as an array index.
    const int16_t kind = a.readerKind;
    statusCode merge = stOk;
    statusCode result = handleAnswer(r, item, typeCode, size, &a, textRan, true, &merge);
    if (merge != stOk) {
      countFailed(r, *item, ms);
      return merge;
    }
    if (kind >= 0 && kind < int16_t(scnReaderKinds)) {
      r->counters.readerMs[kind] += ms;
      ++r->counters.readerFiles[kind];
    }
    return result;
  }
  scnFreeAnswer(&a);
  // Failures show in the counters, not in the status, which is stOk from here on. Both of these
  // count the file as failed, but only a missing answer also raises generatorFailures. Any other
  // status counts as no metadata, though its time still goes into failedGeneratorMs.
  if (st == stGenNoAnswer || st == stFail) {
    countFailed(r, *item, ms);
    if (st == stGenNoAnswer) ++r->generatorFailures;
    return stOk;
  }
  ++r->counters.noMetadata;
  r->counters.failedGeneratorMs += ms;
  return stOk;
}

// ---- statistics --------------------------------------------------------------------------------

void scnCountExpected(ScanRecord* r, uint32_t code) {
  if (!r) return;
  uint32_t* e = r->counters.expected;
  bool read = false;
  if (isAudioCode(code)) {
    ++e[scnExpectAudio];
    read = code != ftCode(".WAV");
  } else if (ftIsVideo(code)) {
    ++e[scnExpectVideo];
    read = true;
  } else if (code == ftCode(".ICO")) {
    ++e[scnExpectIcons];
    read = r->form.iconsWanted;
  } else if (ftIsImage(code, nullptr, false)) {
    ++e[scnExpectPictures];
    read = true;
  } else if (ftIsRaw(code)) {
    ++e[scnExpectRaw];
    read = r->form.imagesWanted;
  } else if (uint8_t readable = 0; ftIsDocument(code, nullptr, &readable)) {
    ++e[scnExpectDocuments];
    read = readable;
  } else if (bookCodes.has(code)) {
    ++e[scnExpectBooks];
    read = true;
  }
  if (read) ++r->counters.toRead;
}

void scnCountKind(ScanRecord* r, uint32_t code, uint64_t size) {
  if (!r) return;
  int slot = -1;
  // Each file goes into one slot at most, the first that fits. The kinds differ from those of
  // scnCountExpected: raw files and icons count as pictures here, and PDF has a slot of its own. A
  // code without a slot is not counted.
  if (isAudioCode(code)) slot = scnKindAudio;
  else if (programCodes.has(code)) slot = scnKindPrograms;
  else if (ftIsArchive(code)) slot = scnKindArchives;
  else if (code == codePdf) slot = scnKindPdf;
  else if (isPictureCode(code)) slot = scnKindPictures;
  else if (ftIsVideo(code)) slot = scnKindVideo;
  if (slot < 0) return;
  ++r->kindStats.files[slot];
  r->kindStats.bytes[slot] += size;
}

// Eight 4-byte counts fill bytes 0 to 31 and eight 8-byte sums bytes 32 to 95, which makes the 96.
// Slot 3, for example, has its count at 12 and its sum at 56. The order is little-endian on any
// machine.
void scnKindStatsBytes(const kindStatistics& k, uint8_t out[96]) {
  for (int i = 0; i < 8; ++i) putLE32(out + 4 * i, k.files[i]);
  for (int i = 0; i < 8; ++i) putLE64(out + 32 + 8 * i, k.bytes[i]);
}

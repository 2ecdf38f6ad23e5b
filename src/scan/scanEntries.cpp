// Module scan: image sequences, the per-entry tests of the walk and the failure report.
#include "scan/scanEntries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "platform/collate.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

using view = std::u16string_view;

// Shared by all scans of the process; numbering starts at 1 because the increment is added to the
// old value.
std::atomic<uint32_t> g_sequenceId{0};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The decimal value of a run of digits; 4294967295 when it does not fit.
uint32_t runValue(view run) {
  // The sum stays within 32 bits before each step, so ten times it plus a digit cannot overflow 64
  // bits. Leading zeros vanish: "0012" gives 12. The caller must pass digits only.
  uint64_t v = 0;
  for (char16_t c : run) {
    v = v * 10 + uint32_t(c - u'0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return uint32_t(v);
}

// The emptiness test is needed because all_of is true for an empty run.
bool allDigits(view run) { return !run.empty() && std::all_of(run.begin(), run.end(), isDigit); }

uint32_t elapsedMs(std::chrono::steady_clock::time_point since) {
  return uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Returns UTF-8, so text outside ASCII passes through as well.
std::string ascii(view v) { return strViewToUtf8(v); }

// Widens byte by byte, which is right for ASCII only; here it is given nothing but the digits of
// std::to_string.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

uint32_t scnAttributes(const pf::folderEntry& e) {
  uint32_t a = 0;
  if (e.isFolder) a |= scnAttrDirectory;
  if (e.info.readOnly) a |= scnAttrReadOnly;
  if (e.info.hidden || e.info.dosHidden) a |= scnAttrHidden;
  if (e.info.dosSystem) a |= scnAttrSystem;
  if (e.info.compressed) a |= scnAttrCompressed;
  return a;
}

// ---- image sequences ---------------------------------------------------------------------

bool scnSequencePair(const dbsSnapshot& settings, view a, view b, uint32_t* numberA, uint32_t* numberB,
                     uint32_t* position, uint32_t* width) {
  // Equal length is required, so a sequence needs padded numbers once it gains a digit: "img9.jpg"
  // and "img10.jpg" never pair, "img09.jpg" and "img10.jpg" do.
  if (a.size() != b.size() || !dbsSequenceSuffix(settings, a) || !dbsSequenceSuffix(settings, b)) return false;
  size_t first = view::npos;
  bool agreedAgain = false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The differing positions must form one unbroken run of digits. "a1b1.jpg" and "a2b2.jpg"
    // fail: they differ at 1, agree at 2 and differ again at 3. Consecutive numbers always pass,
    // because a carry changes only a tail of digits.
    if (a[i] == b[i]) {
      if (first != view::npos) agreedAgain = true;
      continue;
    }
    if (!isDigit(a[i]) || !isDigit(b[i]) || agreedAgain) return false;
    if (first == view::npos) first = i;
  }
  // Identical names are no pair.
  if (first == view::npos) return false;
  // The differing digits are widened to the whole number. Scanning b alone is enough, as a has the
  // same characters or other digits there. For "img0199.jpg" and "img0200.jpg" the first
  // difference is at 4, start becomes 3 and end 7: the numbers are 199 and 200, the position 3 and
  // the width 4.
  size_t start = first, end = first + 1;
  while (start > 0 && isDigit(b[start - 1])) --start;
  while (end < b.size() && isDigit(b[end])) ++end;
  // The outputs are written only after this last test, so a false result leaves them as they were.
  if (end >= b.size()) return false;  // some character must follow the number
  *numberA = runValue(a.substr(start, end - start));
  *numberB = runValue(b.substr(start, end - start));
  *position = uint32_t(start);
  *width = uint32_t(end - start);
  return true;
}

// Sorts the names and walks neighbouring pairs once, growing one open run while the numbers rise
// by one. Finished runs become rows of the record's sequence lists, which replace those of the
// previous folder and serve scnSkipEntry until the next call.
statusCode scnSequencesOf(const std::vector<pf::folderEntry>& entries, ScanRecord* r, uint32_t folderItemId) {
  if (!r || !r->own) return stOk;
  const auto started = std::chrono::steady_clock::now();
  scanOwned& own = *r->own;
  scnFreeSequences(&own);
  dbsSnapshotPtr hold;
  // The reference may point into the snapshot that hold keeps alive, so hold must outlive its use.
  const dbsSnapshot& settings = scnSettings(*r, &hold);

  // The names in the locale's order with case, digit runs as numbers.
  struct named {
    std::u16string name;
    std::string key;
    uint64_t size;
  };
  std::vector<named> list;
  list.reserve(entries.size());
  for (const pf::folderEntry& e : entries) {
    if (e.name.empty() || e.name[0] == '.' || (scnAttributes(e) & scnAttrHidden)) continue;
    strBlock n = strFromFileName(e.name);
    // A folder stays in the list with size 0: its name can take part in a run but adds no bytes.
    named x{std::u16string(strView(n)), {}, e.isFolder ? 0 : e.info.size};
    memFreeDA(&n);
    pf::collateSortKey(x.name, false, &x.key);
    list.push_back(std::move(x));
  }
  // Only neighbours are compared, so this order decides what is found; a name sorted between two
  // members splits their run.
  std::stable_sort(list.begin(), list.end(), [](const named& a, const named& b) { return a.key < b.key; });

  memInitDA(&own.sequences, sizeof(sequenceRecord), 10, false);
  uint32_t found = 0, images = 0;
  uint64_t bytes = 0, textChars = 0;
  bool open = false;
  sequenceRecord cur{};
  // Ends the open run whose last member is at lastRow and stores it if it is long enough. It reads
  // cur, so it has to run before cur is overwritten.
  auto close = [&](size_t lastRow) {
    if (!open) return;
    open = false;
    // Runs of two to four images are dropped and use up no sequence id.
    if (cur.imageCount < 5) return;
    cur.sequenceId = g_sequenceId.fetch_add(1, std::memory_order_relaxed) + 1;
    // The first member represents the run: with lastRow 9 and 5 images it is row 9 + 1 - 5 = 5.
    const std::u16string& rep = list[lastRow + 1 - cur.imageCount].name;
    const view stem = view(rep).substr(0, cur.numberPos);
    memAppendDA(&own.sequences, &cur);
    strListAppend(&own.sequenceNames, strFromView(rep), false);
    strListAppend(&own.sequenceStems, strFromView(stem), false);
    // Record, name, stem and index entry share this row number, so they must be appended together.
    const uint32_t row = found++;
    // Several sequences can have one stem, for example "img001.jpg" and "img001.png" onwards,
    // hence a list of rows per stem.
    own.stems.byStem[std::u16string(stem)].push_back(row);
    own.stems.names.push_back(rep);
    images += cur.imageCount;
    bytes += cur.totalBytes;
    textChars += rep.size() + stem.size();
  };
  for (size_t k = 1; k < list.size(); ++k) {
    uint32_t na = 0, nb = 0, pos = 0, width = 0;
    // A number too large for 32 bits reads as 4294967295, whose successor would wrap to 0, so it
    // cannot open a pair.
    const bool pair = scnSequencePair(settings, list[k - 1].name, list[k].name, &na, &nb, &pos, &width) &&
                      na != 0xFFFFFFFFu && nb == na + 1;
    // A valid pair may still count at another place. After "img1_5.jpg" and "img1_6.jpg" (position
    // 5), "img2_6.jpg" pairs with its neighbour at position 3: the first run closes and a new one
    // opens, in which "img1_6.jpg" counts again.
    const bool continues = pair && open && pos == cur.numberPos && width == cur.numberWidth;
    if (continues) {
      ++cur.imageCount;
      cur.totalBytes += list[k].size;
      cur.lastNumber = nb;
      continue;
    }
    close(k - 1);
    if (pair) {
      open = true;
      // A run opens with both names of its first pair; the id stays 0 until the run is stored.
      cur = sequenceRecord{0, 2, list[k - 1].size + list[k].size, pos, width, na, nb};
    }
  }
  // The last run has no following name to end it.
  if (!list.empty()) close(list.size() - 1);
  for (const auto& [stem, rows] : own.stems.byStem) own.stems.stemLengths.push_back(uint32_t(stem.size()));
  // The map delivers stems in no fixed order. Sorting lets unique remove repeated lengths, and
  // scnSkipEntry relies on the ascending order to stop early.
  std::sort(own.stems.stemLengths.begin(), own.stems.stemLengths.end());
  own.stems.stemLengths.erase(std::unique(own.stems.stemLengths.begin(), own.stems.stemLengths.end()),
                              own.stems.stemLengths.end());

  const uint32_t ms = elapsedMs(started);
  const uint64_t dataSize = uint64_t(found) * sizeof(sequenceRecord) + textChars;
  scanCounters& c = r->counters;
  c.sequenceFindMs += ms;
  c.sequencesFound += found;
  c.sequenceImages += images;
  c.sequenceBytes += bytes;
  c.sequenceDataSize += uint32_t(dataSize);
  if (logLevelWritten(logDetail)) {
    std::u16string msg = u"scnSequences: found " + u16(std::to_string(found)) + u" sequences, containing " +
                         u16(std::to_string(images)) + u" images and @@ in size. @-@ in sequenceData for folderID " +
                         u16(std::to_string(folderItemId)) + u", in " + u16(std::to_string(ms)) + u"ms.";
    strBlock b = strFromSize(bytes, 4), d = strFromSize(dataSize, 4);
    // Both markers must remain in the text above: replace throws when find does not meet them.
    msg.replace(msg.find(u"@@"), 2, strView(b));
    msg.replace(msg.find(u"@-@"), 3, strView(d));
    memFreeDA(&b);
    memFreeDA(&d);
    logMsg(logDetail, ascii(msg).c_str(), images, int64_t(bytes), LOGSRC, __LINE__);
  }
  return stOk;
}

// For callers that hold only a path. With no entries listed, the previous folder's sequences are
// still cleared.
statusCode scnSequences(const strBlock& folderPath, ScanRecord* r, uint32_t folderItemId) {
  std::vector<pf::folderEntry> entries;
  pf::listFolder(strToFileName(folderPath).c_str(), &entries, true);
  return scnSequencesOf(entries, r, folderItemId);
}

// The pointer goes into the sequence array and ends with the next scnFreeSequences, which each new
// folder triggers.
const sequenceRecord* scnSequenceAt(const scanOwned& own, uint64_t row) {
  if (!own.sequences.data || row >= own.sequences.count) return nullptr;
  return static_cast<const sequenceRecord*>(memAtDA(&own.sequences, row));
}

// With position 3, width 4 and last number 250, "img0001.jpg" becomes
// "img[0001...250].jpg.sequence". The last number is written without padding. Both bounds are
// clamped to the name's length, since substr throws on a start beyond the end.
std::u16string scnSequenceItemName(view fileName, const sequenceRecord& s) {
  const size_t pos = std::min<size_t>(s.numberPos, fileName.size());
  const size_t end = std::min<size_t>(pos + s.numberWidth, fileName.size());
  std::u16string n(fileName.substr(0, pos));
  n += u'[';
  n += fileName.substr(pos, end - pos);
  n += u"...";
  n += u16(std::to_string(s.lastNumber));
  n += u']';
  n += fileName.substr(end);
  n += u".sequence";
  return n;
}

// ---- per-entry tests -----------------------------------------------------------------------

bool scnSkipEntry(view name, uint32_t attributes, ScanRecord* r, uint32_t folderId, const sequenceRecord** sequence) {
  // Cleared first, so that each early return below leaves the caller a defined value.
  if (sequence) *sequence = nullptr;
  if (!r) return false;
  // The attributes must equal this combination exactly; a further bit, such as read-only, lets the
  // entry through to the later tests.
  if (name.empty() && attributes == (scnAttrHidden | scnAttrSystem | scnAttrDirectory) && folderId == 0) {
    logMsg(logDetail, "VirtualPC root folder link skipped", 0, 0, LOGSRC, __LINE__);
    return true;
  }
  if (name == u"." || name == u"..") return true;
  // These are prefix tests, so longer names beginning with "Thumbs.db" are left out too.
  if (r->form.ignoreInvisible &&
      (name.starts_with(u".") || name.starts_with(u"Thumbs.db") || (attributes & scnAttrHidden)))
    return true;
  dbsSnapshotPtr hold;
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  // Folders are exempt from the suffix list.
  if (!(attributes & scnAttrDirectory) && !settings.texts[dbsTotallyIgnoreSuffixes].empty() &&
      dbsIgnoreFile(settings, name))
    return true;
  scanOwned* own = r->own;
  if (!own || !own->sequences.data || own->sequences.count == 0) return false;

  const auto started = std::chrono::steady_clock::now();
  bool skip = false;
  const sequenceRecord* representative = nullptr;
  // Tries one prefix of the name per stem length. For the sequence "img0001.jpg" to "img0050.jpg"
  // the stem is "img": "img0007.jpg" finds its row by the first three characters, and 7 lies
  // within 1 to 50, so it is skipped.
  for (uint32_t len : own->stems.stemLengths) {
    // The lengths ascend, so no later stem can fit either.
    if (len > name.size()) break;
    auto it = own->stems.byStem.find(std::u16string(name.substr(0, len)));
    if (it == own->stems.byStem.end()) continue;
    for (uint32_t row : it->second) {
      const sequenceRecord* s = scnSequenceAt(*own, row);
      const view repName = own->stems.names[row];
      // The representative must stay in the catalog, as it stands for the whole sequence.
      if (repName == name) {
        if (!representative) representative = s;
      } else if (s && name.size() == repName.size() && s->numberPos + uint64_t(s->numberWidth) < name.size() &&
                 name.substr(s->numberPos + s->numberWidth) == repName.substr(s->numberPos + s->numberWidth)) {
        // A member has the representative's form: the same text around a
        // number of the same width within the range.
        const view run = name.substr(s->numberPos, s->numberWidth);
        const uint32_t n = runValue(run);
        // The loop goes on after a match, because the same name may represent another sequence,
        // and that outweighs the skip.
        if (allDigits(run) && n >= s->firstNumber && n <= s->lastNumber) skip = true;
      }
    }
  }
  // One test usually takes far less than a millisecond, so the time is summed in nanoseconds and
  // the counter is derived from the total; adding rounded milliseconds would lose nearly all of
  // it.
  own->sequenceSkipNs += uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
  r->counters.sequenceSkipMs = uint32_t(own->sequenceSkipNs / 1000000);
  if (representative) {
    if (sequence) *sequence = representative;
    return false;
  }
  return skip;
}

// True means the folder is not entered as a folder. The package tests apply only when the form
// treats packages as files.
bool scnIgnoreFolderName(view name, const scanForm& form, view fullPath) {
  if (name == u"." || name == u"..") return true;
  if (form.ignoreInvisible && name.starts_with(u".")) return true;
  if (!form.packagesAsFiles) return false;
  static const view packages[] = {u".app",     u".key",       u".pages", u".numbers",   u".icbu",
                                  u".calendar", u".mbox",     u".wdgt",  u".aplibrary", u".FaceTimeService",
                                  u".pvm"};
  auto endsWith = [](view text, view suffix) {
    // The length test comes first to keep the subtraction from wrapping for short names.
    return text.size() >= suffix.size() && strEqualView(text.substr(text.size() - suffix.size()), suffix, true);
  };
  for (view p : packages)
    if (endsWith(name, p)) return true;
  return !fullPath.empty() && endsWith(fullPath, u"Library/Containers");
}

bool scnSkipMetadata(const dbsSnapshot& settings, view name, uint64_t size, uint32_t typeCode) {
  // macOS keeps attributes in companion files named "._" plus the file's name. "._clip.mov" can be
  // typed as video by its name yet contains no movie to read.
  if (strStartsWithView(name, u"._", true) && (ftIsVideo(typeCode) || size == 4096)) return true;
  return dbsIgnoreMetadataFile(settings, name);
}

bool scnStopStatus(statusCode status, const ScanRecord& r) {
  switch (status) {
    case stNoMemory:
    case stCancelled:
    case stTempDriveFull:
    case stDiskFull: return true;
    // A filling temp drive ends only an unattended update whose old catalog was not relieved; in
    // other scans this status lets the work go on.
    case stTempDriveFilling: return r.isUpdate && r.unattended && !r.oldContentMarks[scnMarkRelieved];
    default: return false;
  }
}

// ---- the failure report ------------------------------------------------------------------------

void scnReportFailure(statusCode status, bool isUpdate, uint32_t catalogId, const strBlock& path) {
  Token t = dbCatToken(catalogId);
  if (isUpdate) {
    uint32_t event = 0;
    // Four statuses of an update have events of their own, which carry the path. Any other leaves
    // event at 0 and takes the general report below.
    switch (uint16_t(status)) {
      case 22011: event = appEventUpdateSaveFailed; break;
      case 22013: event = appEventUpdateWriteFailed; break;
      case 22021: event = appEventUpdateAskFailed; break;
      case 24005: event = appEventScanPartialAsk; break;
      default: break;
    }
    if (event) {
      // As with the token, the receiver copies what it keeps.
      shellUp().postMessage(event, const_cast<strBlock*>(&path), status);
      return;
    }
  }
  const uint16_t s = uint16_t(status);
  // Statuses in this list go out as a scan-failed event with the catalog's token; the rest go to
  // the could-not-save message.
  const bool posted = s == 22011 || s == 22021 || s == stCancelled || s == stTempDriveFilling || s == stTempDriveFull ||
                      (s >= 22047 && s <= 22050) || s == stDiskFull || (s >= 22501 && s <= 22504);
  if (posted) shellUp().postMessage(appEventScanFailed, &t, status);
  else uiMessagesUp().couldNotSave(22013, status, &t);
}

// The settings taken at the start keep one scan consistent while the user changes them. Without
// them the current snapshot goes into *hold, and the reference lives only as long as that.
const dbsSnapshot& scnSettings(const ScanRecord& r, dbsSnapshotPtr* hold) {
  if (r.own && r.own->settings) return *r.own->settings;
  *hold = dbsSnapshotNow();
  return **hold;
}

void scnLogPath(int level, const char* text, const strBlock& path, int64_t a, int64_t b, bool hex) {
  // Text and path are joined directly, so the text has to bring its own trailing space.
  const std::string msg = text + strViewToUtf8(strView(path));
  logMsg(level, msg.c_str(), a, b, LOGSRC, __LINE__, -1, hex);
}

// ---- XMP sidecars --------------------------------------------------------------------------

uint32_t scnSidecarDate(const strBlock& path, strBlock* sidecarName, uint8_t* form) {
  if (sidecarName) *sidecarName = strBlock{};
  if (form) *form = xmpSidecarNone;
  const std::string p = strToFileName(path);
  const size_t slash = p.rfind('/');
  const size_t dot = p.rfind('.');
  // A dot counts only after the last slash: in "/a.b/photo" it is at 2 and the slash at 4, so
  // there is no extension.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  auto lower = [](std::string s) {
    // The cast matters: tolower is undefined for negative char values, which UTF-8 bytes can give.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  struct candidate {
    std::string path;
    uint8_t form;
  };
  std::vector<candidate> tries;
  // A sidecar passed in itself is tested only as it stands, so no sidecar of a sidecar is sought.
  if (hasExt && lower(p.substr(dot)) == ".xmp") {
    tries.push_back({p, xmpSidecarWhole});
  } else {
    // The first existing candidate wins. For "photo.jpg" the order is photo.xmp, photo.XMP,
    // photo.jpg.xmp, photo.jpg.XMP; both spellings are needed on file systems that distinguish
    // case.
    for (const char* ext : {".xmp", ".XMP"})
      if (hasExt) tries.push_back({p.substr(0, dot) + ext, xmpSidecarReplaced});
    for (const char* ext : {".xmp", ".XMP"}) tries.push_back({p + ext, xmpSidecarWhole});
  }
  for (const candidate& c : tries) {
    strBlock s = strFromFileName(c.path);
    fileFacts facts{};
    const bool found = feFileFacts(s, &facts) == stOk && !facts.isFolder;
    memFreeDA(&s);
    if (!found) continue;
    // The block passes to the caller, who frees it. Without a slash, npos + 1 wraps to 0 and the
    // whole path is the name.
    if (sidecarName) *sidecarName = strFromFileName(c.path.substr(c.path.rfind('/') + 1));
    if (form) *form = c.form;
    const uint32_t date = cnvWinFileTime2RwTime(facts.modified, true);
    // 0 is reserved for "no sidecar", so a sidecar whose date converts to 0 reports 1.
    return date ? date : 1;
  }
  return 0;
}

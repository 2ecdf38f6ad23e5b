/*
 * Turns a flat sequence of record elements into catalogs in a single pass, holding at most one
 * catalog open at a time. Each record is first read into plain UTF-8 texts, then its disk name
 * decides whether the open catalog is handed over and a fresh one started, and then it is appended
 * as an item. The adcDisk carries the state between records: the catalog, the name it was opened
 * under and the last id given. Its open flag tells who must still free the catalog, so opening,
 * closing and the final cleanup all have to keep it true to the facts.
 */
#include "exchange/importADC.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "core/stringSearch.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/importerTools.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdImportedFromAdc = 8613;

// One record's texts.
struct adcRecord {
  std::string name, path, size, date, time, category, comment;
  bool folder = false;
};

// The disk being imported: its catalog, its name (the key of the run) and
// the ids given.
struct adcDisk {
  impCatalog catalog;
  std::string key;
  bool open = false;
  bool unnamed = false;  // the records without a disk name
  uint32_t lastId = 0;
  uint64_t records = 0;
};

// Expects a closed disk. The open flag is set only after both fallible calls succeed; a failure of
// the second frees the catalog here, so the caller's cleanup, which looks at open, doesn't free it
// again.
statusCode openDisk(adcDisk* d, const std::string& key, uint32_t targetFolderId) {
  statusCode st = impStartCatalog(&d->catalog, targetFolderId);
  if (st != stOk) return st;
  if ((st = impUsePathCache(&d->catalog)) != stOk) {
    impFreeCatalog(&d->catalog);
    return st;
  }
  d->open = true;
  d->key = key;
  d->unnamed = key.empty();
  d->lastId = 0;
  d->records = 0;
  // The replacement name is only for display: key stays empty, so further records with an empty
  // disk name still match this catalog.
  const std::string name = d->unnamed ? strViewToUtf8(resStringText(strIdNewCatalog)) : key;
  impSetText(&d->catalog, ceName, name);
  impSetText(&d->catalog, ceVolumeName, name);
  impSetText(&d->catalog, ceComment, strViewToUtf8(resStringText(strIdImportedFromAdc)));
  return stOk;
}

// Hands the open disk over (not saved) and closes it: the hand-over's status.
statusCode closeDisk(adcDisk* d, statusCode* last) {
  // With nothing open, *last keeps its value; a document without records therefore ends with stOk.
  if (!d->open) return stOk;
  if (d->unnamed)
    logMsg(logNormal, "ADC import: records without a disk name went into the catalog \"New Catalog\"",
           int64_t(d->records), 0, kImpLogSource, __LINE__);
  const statusCode st = impHandOver(&d->catalog, false);
  impFreeCatalog(&d->catalog);
  // Drops what the freed catalog left in the struct, so the next openDisk starts from an empty
  // one.
  d->catalog = impCatalog{};
  d->open = false;
  *last = st;
  return st;
}

// hasDiskName tells an empty Disk_Name element from a missing one. A missing one keeps the record
// in the open catalog, while an empty one counts as a name of its own and can end a named disk's
// run.
void readRecord(pf::xmlNode record, bool utf8, adcRecord* r, std::string* diskName, bool* hasDiskName) {
  std::string text;
  for (pf::xmlNode e = record.firstElement(); e; e = e.nextElement()) {
    const char* n = e.name();
    impTextUtf8(e.text(), utf8, &text);
    if (impStartsWith(n, "Disk_Name", false)) {
      *diskName = text;
      *hasDiskName = true;
    } else if (impStartsWith(n, "File_Name", true)) {
      r->name = text;
    } else if (impStartsWith(n, "File_Path", true)) {
      r->path = text;
    } else if (impStartsWith(n, "File_Size", true)) {
      r->size = text;
    } else if (impStartsWith(n, "File_Date", true)) {
      r->date = text;
    } else if (impStartsWith(n, "File_Time", true)) {
      r->time = text;
    } else if (impStartsWith(n, "Type", true)) {
      if (impStartsWith(text, "Folder")) r->folder = true;
    } else if (impStartsWith(n, "Category", true)) {
      r->category = text;
    } else if (impStartsWith(n, "File_Comment", true)) {
      r->comment = text;
    }
  }
}

// Comment "old" with category "Work" gives "old", a line feed and "FileCategory: Work"; without a
// comment the line feed is left out.
std::string commentOf(const adcRecord& r) {
  if (r.category.empty()) return r.comment;
  std::string c = r.comment;
  if (!c.empty()) c.push_back('\n');
  c += "FileCategory: ";
  c += r.category;
  return c;
}

void appendRecord(adcDisk* d, const adcRecord& r) {
  impCatalog& c = d->catalog;
  itemInfo item{};
  // Incremented before use, so ids start at 1 and 0 stays free to mean the volume's root as a
  // parent.
  item.itemId = ++d->lastId;
  // Finds only folders registered by earlier records, so the order of the list matters: an item
  // listed before its folder lands in the root.
  item.parentId = impParentForPath(c, r.path);
  item.size = impSizeText(r.size);
  const std::string comment = commentOf(r);
  // The flag has to be set before the append below, which receives the finished item.
  if (!comment.empty()) item.flags |= itemFlagComment;
  if (r.folder) {
    item.flags |= itemFlagFolder;
  } else {
    item.modified = strToRwTime(strFromUtf8(r.date), strFromUtf8(r.time), true);
    // Only files count towards the capacity. A folder keeps its own listed size, but adding it too
    // would count its files twice.
    c.header.capacity = impAddSizes(c.header.capacity, item.size);
  }
  impAppendItem(&c, item, r.name, comment);
  // After a folder "Data" with path "\" is registered, later records with path "\Data\" or "\Data"
  // find it as their parent.
  if (r.folder) impRegisterFolder(&c, r.path, r.name, item.itemId);
  ++d->records;
}

}  // namespace

statusCode xmlImpADC(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId) {
  if (!doc) return stFail;
  const uiServices& ui = uiUp();
  // From here on errors leave the loop by break instead of returning, so the wait cursor and the
  // progress display are always ended below.
  ui.waitCursor(true);
  pf::xmlNode first = doc->root().firstElement();
  while (first && std::strcmp(first.name(), "File_Info") != 0) first = first.nextElement();
  if (window) {
    // Counts the same siblings that the import loop visits, so the range matches the value of done
    // after the last record.
    uint64_t total = 0;
    for (pf::xmlNode e = first; e; e = e.nextElement()) ++total;
    impProgressRange(window, total);
    impProgressAt(window, 0);
  }
  const bool utf8 = impDocumentTextsUtf8(*doc);
  adcDisk disk;
  statusCode last = stOk;
  statusCode failed = stOk;
  uint64_t done = 0;
  for (pf::xmlNode e = first; e; e = e.nextElement()) {
    if (impStopRequested()) {
      failed = stCancelled;
      break;
    }
    adcRecord r;
    std::string diskName;
    bool hasDiskName = false;
    readRecord(e, utf8, &r, &diskName, &hasDiskName);
    // A new disk name ends the open catalog; records before any disk name
    // join the catalog of those without one.
    const bool change = disk.open ? hasDiskName && !impSameText(diskName, disk.key, true) : true;
    if (change) {
      // The finished disk must be handed over before openDisk reuses the same struct.
      closeDisk(&disk, &last);
      if (const statusCode st = openDisk(&disk, hasDiskName ? diskName : std::string(), targetFolderId);
          st != stOk) {
        failed = st;
        break;
      }
    }
    appendRecord(&disk, r);
    impProgressAt(window, ++done);
  }
  // Catches a stop requested during the last record, before its catalog is handed over.
  if (failed == stOk && impStopRequested()) failed = stCancelled;
  if (failed == stOk) closeDisk(&disk, &last);
  // Still open only after a stop or failure, as closeDisk clears the flag. Disks handed over
  // earlier in the run stay.
  if (disk.open) impFreeCatalog(&disk.catalog);
  ui.waitCursor(false);
  ui.progressEnd(window);
  return failed != stOk ? failed : last;
}

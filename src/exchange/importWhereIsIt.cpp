/*
 * Turns a WhereIsIt report into one catalog per disk. A first pass over the list creates a record
 * for each disk element, a second one puts files and folders into the record that their disk name
 * selects, and at the end each catalog is handed over. The disk list owns the records until then,
 * and a cancel or an error skips the remaining steps but still passes through the common clean-up.
 */
#include "exchange/importWhereIsIt.h"

#include <strings.h>

#include <cstring>

#include "core/log.h"
#include "core/stringEngine.h"
#include "core/stringSearch.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdImportedFromWhereIsIt = 8688;

// The disk-type table, tested in this order: the first prefix that matches
// gives the medium kind and the file-system kind.
struct diskKind {
  const char* prefix;
  uint32_t medium, fileSystem;
};
constexpr diskKind kDiskKinds[] = {
    {"Audio CD", 5, 11},       {"CD-ROM", 4, 11},         {"CD-RW", 4, 11},  {"CD-R", 4, 11},
    {"Floppy", 1, 6},          {"DVD-R", 6, 10},          {"DVD+R", 17, 10}, {"iomega ZIP 100", 2, 6},
    {"Hard disk", 0, 5},       {"Virtual Hard disk", 0, 5}, {"Network drive", 9, 7},
};
// Used for a type that fits no prefix in the table.
constexpr diskKind kOtherDisk = {"", 10, 7};

enum class itemKind { file, folder, disk };

// The texts of one list element.
struct wiElement {
  itemKind kind = itemKind::file;
  std::string name, path, size, date, time, description, diskName, diskNumber, diskType, location, freeText;
};

// The attribute is compared exactly, with case; a missing or unknown value counts as a file.
itemKind kindOf(pf::xmlNode e) {
  const char* t = e.attribute("ItemType");
  if (!t) return itemKind::file;
  if (std::strcmp(t, "Folder") == 0) return itemKind::folder;
  if (std::strcmp(t, "Disk") == 0) return itemKind::disk;
  return itemKind::file;
}

// Fills the fields from the child elements by the start of their names, so a longer name such as
// DISK_NUMBER is also taken for DISK_NUM. The elements are handled in document order, and some
// branches build on what was read before them: EXT is added to the name so far, and UPDATED counts
// only while no date is known.
void readElement(pf::xmlNode item, bool utf8, wiElement* w) {
  w->kind = kindOf(item);
  std::string text;
  for (pf::xmlNode e = item.firstElement(); e; e = e.nextElement()) {
    const char* n = e.name();
    impTextUtf8(e.text(), utf8, &text);
    if (impStartsWith(n, "NAME")) w->name = text;
    else if (impStartsWith(n, "EXT")) w->name += "." + text;
    else if (impStartsWith(n, "PATH")) w->path = text;
    else if (impStartsWith(n, "SIZE") || impStartsWith(n, "DISK_SIZE")) w->size = text;
    else if (impStartsWith(n, "DATE")) w->date = text;
    else if (impStartsWith(n, "TIME")) w->time = text;
    else if (impStartsWith(n, "DESCRIPTION")) w->description = text;
    else if (impStartsWith(n, "DISK_NAME")) w->diskName = text;
    else if (impStartsWith(n, "DISK_NUM")) w->diskNumber = text;
    else if (impStartsWith(n, "DISK_TYPE")) w->diskType = text;
    else if (impStartsWith(n, "DISK_LOCATION")) w->location = text;
    else if (impStartsWith(n, "DISK_FREE")) w->freeText = text;
    else if (impStartsWith(n, "VOLUME_LABEL")) {
      // A volume label is added to the description only when it tells more than the disk name read
      // so far.
      if (!text.empty() && !impSameText(text, w->diskName, true)) w->description += text;
    } else if (impStartsWith(n, "UPDATED")) {
      if (w->date.empty()) w->date = text;
    }
  }
}

rwTime dateOf(const wiElement& w) { return strToRwTime(strFromUtf8(w.date), strFromUtf8(w.time), true); }

statusCode diskOf(const wiElement& w, wiDiskList* disks, uint32_t targetFolderId) {
  wiDiskFacts f;
  // The name falls back from the disk name to the element's own name and then to the text for a
  // new catalog.
  f.name = !w.diskName.empty() ? w.diskName
           : !w.name.empty()   ? w.name
                               : strViewToUtf8(resStringText(strIdNewCatalog));
  f.location = w.location;
  f.number = w.diskNumber;
  f.description = w.description;
  f.size = impSignedSizeText(w.size);
  f.freeBytes = impSignedSizeText(w.freeText);
  f.date = dateOf(w);
  f.mediumKind = wiImpDiskKinds(w.diskType, &f.fileSystem);
  // An empty type matches no prefix and would give the values 10 and 7 of kOtherDisk, so both
  // kinds are set to 0 instead.
  if (w.diskType.empty()) f.mediumKind = f.fileSystem = 0;
  return wiImpNewDisk(f, disks, targetFolderId);
}

// Each catalog's memory is released before the records themselves are deleted by clear.
void freeDisks(wiDiskList* disks) {
  for (auto& d : *disks) impFreeCatalog(&d->catalog);
  disks->clear();
}

}  // namespace

uint32_t wiImpDiskKinds(std::string_view diskType, uint32_t* fileSystem) {
  const std::string t(diskType);
  const diskKind* k = &kOtherDisk;
  // The first prefix that fits ends the search: "DVD-RW" matches "DVD-R" and gives medium 6 and
  // file system 10.
  for (const diskKind& d : kDiskKinds)
    if (impStartsWith(t.c_str(), d.prefix)) {
      k = &d;
      break;
    }
  if (fileSystem) *fileSystem = k->fileSystem;
  return k->medium;
}

// Builds the catalog header and texts of one disk and appends the record to the list. It is
// appended only at the very end, so after a failure the list is unchanged, and a catalog whose
// path cache could not be made is freed here.
statusCode wiImpNewDisk(const wiDiskFacts& facts, wiDiskList* disks, uint32_t targetFolderId) {
  auto d = std::make_unique<wiDiskRecord>();
  statusCode st = impStartCatalog(&d->catalog, targetFolderId);
  if (st != stOk) return st;
  if ((st = impUsePathCache(&d->catalog)) != stOk) {
    impFreeCatalog(&d->catalog);
    return st;
  }
  CatHeader& h = d->catalog.header;
  h.capacity = facts.size;
  h.freeBytes = facts.freeBytes;
  h.volumeModified = facts.date;
  h.mediumKind = facts.mediumKind;
  h.fileSystem = facts.fileSystem;
  d->name = facts.name;
  d->number = facts.number;
  impSetText(&d->catalog, ceName, facts.name);
  impSetText(&d->catalog, ceVolumeName, facts.name);
  impSetText(&d->catalog, ceComment,
             strViewToUtf8(resStringText(strIdImportedFromWhereIsIt)) + "\n" + facts.description);
  if (!facts.location.empty()) impSetText(&d->catalog, ceLocation, facts.location);
  if (!facts.number.empty()) impSetText(&d->catalog, ceSerialNumber, facts.number);
  disks->push_back(std::move(d));
  return stOk;
}

// Finds the first disk whose name or number equals the key. An empty key takes the first disk that
// lacks a name or a number. The pointer stays owned by the list.
wiDiskRecord* wiImpFindDisk(const wiDiskList& disks, std::string_view key) {
  for (const auto& d : disks)
    if ((key.empty() && (d->name.empty() || d->number.empty())) || impSameText(d->name, key, false) ||
        impSameText(d->number, key, false))
      return d.get();
  return nullptr;
}

statusCode xmlImpWhereIsIt(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId) {
  // This return comes before the wait cursor is set, so there is nothing to undo.
  if (!doc) return stFail;
  const uiServices& ui = uiUp();
  ui.waitCursor(true);
  pf::xmlNode first = doc->root().firstElement();
  while (first && std::strcmp(first.name(), "ITEM") != 0) first = first.nextElement();
  const bool utf8 = impDocumentTextsUtf8(*doc);
  wiDiskList disks;
  statusCode failed = stOk;
  // First pass: count the elements and make the disks, so that an item
  // listed before its disk still finds it.
  uint64_t total = 0, diskItems = 0;
  for (pf::xmlNode e = first; e; e = e.nextElement()) {
    ++total;
    if (kindOf(e) != itemKind::disk) continue;
    // Counted before a stop or an error can leave the loop; the second pass uses it to tell
    // whether the report lists disks at all.
    ++diskItems;
    if (impStopRequested()) break;
    wiElement w;
    readElement(e, utf8, &w);
    if (const statusCode st = diskOf(w, &disks, targetFolderId); st != stOk) {
      failed = st;
      break;
    }
  }
  impProgressRange(window, total);
  impProgressAt(window, 0);
  // One counter serves all disks, so an item id is given once in the whole report: with items for
  // disks A, B, A the ids are 1, 2 and 3.
  uint32_t nextId = 0;
  uint64_t done = 0, leftOut = 0;
  for (pf::xmlNode e = first; e && failed == stOk; e = e.nextElement()) {
    if (impStopRequested()) break;
    const itemKind kind = kindOf(e);
    if (kind != itemKind::disk) {
      wiElement w;
      readElement(e, utf8, &w);
      wiDiskRecord* d = wiImpFindDisk(disks, w.diskName);
      // Only a report without any disk element gets its disks made from the items. Where disks are
      // listed, an item naming an unknown one is counted as left out.
      if (!d && diskItems == 0) {
        wiDiskFacts f;
        f.name = w.diskName;
        f.number = w.diskNumber;
        f.date = cnvNowRwTime(true);
        // wiImpNewDisk returns just a status, so the new record is looked up by the same key.
        // Later items with this disk name find it and make no second one.
        if (wiImpNewDisk(f, &disks, targetFolderId) == stOk) d = wiImpFindDisk(disks, w.diskName);
      }
      if (!d) {
        ++leftOut;
      } else {
        impCatalog& c = d->catalog;
        itemInfo item{};
        item.itemId = ++nextId;
        item.parentId = impParentForPath(c, w.path);
        item.size = impSignedSizeText(w.size);
        if (!w.description.empty()) item.flags |= itemFlagComment;
        if (kind == itemKind::folder) {
          item.flags |= itemFlagFolder;
        } else {
          item.modified = dateOf(w);
          // Only files add to the total; a folder's size is left out, so that its content is not
          // counted twice.
          d->fileTotal = impAddSizes(d->fileTotal, item.size);
        }
        impAppendItem(&c, item, w.name, w.description);
        // The folder is registered after its item is appended, so that its id can serve as parent
        // for items listed later.
        if (kind == itemKind::folder) impRegisterFolder(&c, w.path, w.name, item.itemId);
      }
    }
    // Disk elements advance the position too, because total counts them.
    impProgressAt(window, ++done);
  }
  // A stop in either loop merely leaves it; here it becomes the result, unless an error came
  // first.
  if (failed == stOk && impStopRequested()) failed = stCancelled;
  if (leftOut)
    logMsg(logNormal, "WhereIsIt import: items naming no disk of the report were left out", int64_t(leftOut), 0,
           kImpLogSource, __LINE__);
  statusCode last = stOk;
  if (failed == stOk)
    for (auto& d : disks) {
      // Checked before each hand-over, so a late cancel keeps the remaining catalogs out; those
      // handed over before are not taken back here.
      if (impStopRequested()) {
        failed = stCancelled;
        break;
      }
      // A disk without a stated size gets the sum of its files as capacity, which must be set
      // before the catalog is handed over.
      if (d->catalog.header.capacity == 0) d->catalog.header.capacity = d->fileTotal;
      last = impHandOver(&d->catalog, true);
      impFreeCatalog(&d->catalog);
      // The freed catalog is replaced by an empty one, because freeDisks below goes over all
      // records again.
      d->catalog = impCatalog{};
    }
  freeDisks(&disks);
  ui.waitCursor(false);
  ui.progressEnd(window);
  return failed != stOk ? failed : last;
}

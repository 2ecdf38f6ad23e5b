/*
 * Copies a tree of nested XML elements into a catalog, where folder elements become folder items
 * and other elements become files. The recursive walk handles one level at a time: it first lists
 * all children, then descends into the folders and fills in their sizes on the way back. One id
 * counter is passed through the whole recursion, and the second pass relies on the ids the first
 * one gave. xmlImpBrokenX wraps the walk with a new catalog, its texts and the hand-over, while
 * impWalkFolderTree runs the same walk on a catalog the caller owns.
 */
#include "exchange/importBrokenX.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "archives/archiveMembers.h"
#include "core/conversion.h"
#include "core/stringEngine.h"
#include "database/dbCatNames.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "platform/utf8.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

// One walk's reading rules and progress.
struct walkState {
  uint32_t window;
  impCatalog* catalog;
  bool utf8;  // the document's values are UTF-8, not ANSI
};

// Accepts the German and the English element name, by prefix.
bool isFolderName(const char* name) {
  return impStartsWith(name, "Dateiordner") || impStartsWith(name, "File_Folder");
}

// Pure ASCII reads the same in both encodings, so it takes the ANSI path even in a UTF-8 document;
// only other UTF-8 texts need the second conversion. A missing or empty attribute gives 0.
rwTime dateOf(const char* text, bool utf8) {
  if (!text || !*text) return 0;
  const std::string_view v(text);
  if (!utf8 || impIsAscii(v)) return cnvAnsiDateToRwTime(v);
  return strToRwTime(strFromUtf8(v), strBlock{}, true);
}

uint64_t madeSoFar(const impCatalog& c) { return c.header.fileCount + c.header.folderCount; }

// For a level with folder A and file b, where A holds c, the ids are A = 1, b = 2, c = 3. If c has
// 100 bytes and b has 20, A gets size 100 and the level adds 120 to *sizeTotal.
statusCode walk(const walkState& w, pf::xmlNode parent, uint32_t parentId, uint32_t* nextId, uint64_t* sizeTotal) {
  impCatalog* c = w.catalog;
  const uint32_t firstId = *nextId;
  uint64_t levelTotal = 0;
  statusCode last = stOk;
  std::string name;
  // Listing pass: every child element gets its id before any grandchild.
  for (pf::xmlNode e = parent.firstElement(); e; e = e.nextElement()) {
    if (impStopRequested()) return stCancelled;
    itemInfo r{};
    r.itemId = (*nextId)++;
    r.parentId = parentId;
    r.modified = dateOf(e.attribute("Date"), w.utf8);
    if (isFolderName(e.name())) {
      r.flags = itemFlagFolder;
    } else {
      const char* size = e.attribute("Size");
      r.size = size ? impDecimal(size) : 0;
      levelTotal = impAddSizes(levelTotal, r.size);
    }
    impTextUtf8(e.attribute("Name"), w.utf8, &name);
    last = impAppendItem(c, r, name);
  }
  impProgressAt(w.window, madeSoFar(*c));
  // Recursion pass: the folders' contents, and their sizes once known.
  uint32_t id = firstId;
  // Recomputes the ids by counting up from firstId, so this loop must visit exactly the elements
  // of the listing pass. The ++id in the loop header also runs on continue, which keeps files
  // counted.
  for (pf::xmlNode e = parent.firstElement(); e; e = e.nextElement(), ++id) {
    if (!isFolderName(e.name())) {
      impProgressAt(w.window, madeSoFar(*c));
      continue;
    }
    uint64_t sub = 0;
    last = walk(w, e, id, nextId, &sub);
    if (last == stCancelled) return last;
    if (last == stOk) {
      int64_t index = -1;
      // Looked up by id after the recursion, because the nested calls append to the same table and
      // an address taken earlier might no longer hold.
      last = memFindDA(&c->header.itemTable, id, &index);
      if (last == stOk && index >= 0) reinterpret_cast<itemInfo*>(c->header.itemTable.data)[index].size = sub;
      levelTotal = impAddSizes(levelTotal, sub);
    }
    impProgressAt(w.window, madeSoFar(*c));
  }
  *sizeTotal = impAddSizes(*sizeTotal, levelTotal);
  return impStopRequested() ? stCancelled : last;
}

}  // namespace

// Counts the descendants, not the node itself, and adds to *count, so the caller sets the starting
// value.
statusCode impCountNodes(pf::xmlNode node, uint64_t* count) {
  // Depth first without recursion: the parser bounds the depth, but a
  // counter of its own keeps this safe for any tree.
  if (!node || !count) return stOk;
  pf::xmlNode n = node.firstChild();
  std::vector<pf::xmlNode> up;
  while (n) {
    ++*count;
    if (pf::xmlNode child = n.firstChild()) {
      up.push_back(n);
      n = child;
      continue;
    }
    // Climbs until an ancestor has a next sibling. At the top level the stack is empty, and next()
    // then yields the null node that ends the outer loop.
    while (n && !n.next() && !up.empty()) {
      n = up.back();
      up.pop_back();
    }
    n = n.next();
  }
  return stOk;
}

// Ids continue from *nextId, which is left at the next free one, and sizes are added to
// *sizeTotal, so several calls can fill one catalog.
statusCode impWalkFolderTree(uint32_t window, pf::xmlNode parent, impCatalog* c, uint32_t parentId, uint32_t* nextId,
                             uint64_t* sizeTotal) {
  if (!c || !nextId || !sizeTotal) return stFail;
  const walkState w{window, c, parent.documentDeclaresUtf8()};
  return walk(w, parent, parentId, nextId, sizeTotal);
}

statusCode xmlImpBrokenX(uint32_t window, pf::xmlNode disk, uint32_t targetFolderId) {
  const uiServices& ui = uiUp();
  ui.waitCursor(true);
  if (window) {
    uint64_t nodes = 0;
    impCountNodes(disk, &nodes);
    impProgressRange(window, nodes);
    impProgressAt(window, 0);
  }
  impCatalog c;
  statusCode st = impStartCatalog(&c, targetFolderId);
  if (st != stOk) {
    ui.waitCursor(false);
    return st;
  }
  const bool utf8 = disk.documentDeclaresUtf8();
  std::string text;
  impTextUtf8(disk.attribute("Name"), utf8, &text);
  impSetText(&c, ceName, text);
  impSetText(&c, ceVolumeName, text);
  impSetText(&c, ceComment, strViewToUtf8(resStringText(strIdImportedFromBrokenX)));
  // The German attribute name contains an umlaut, so its bytes must match the document's encoding.
  // The first attribute with a non-empty value wins.
  const char* serialNames[] = {"Disk_ID", "Volume-ID", utf8 ? "Datentr\xC3\xA4ger-ID" : "Datentr\xE4ger-ID"};
  for (const char* attr : serialNames) {
    const char* v = disk.attribute(attr);
    if (v && *v) {
      impTextUtf8(v, utf8, &text);
      impSetText(&c, ceSerialNumber, text);
      break;
    }
  }
  uint32_t nextId = 1;
  const walkState w{window, &c, utf8};
  // The top level hangs under parent 0, the volume's root, and its total goes straight into the
  // capacity.
  st = walk(w, disk, 0, &nextId, &c.header.capacity);
  if (st == stOk && impStopRequested()) st = stCancelled;
  if (st == stOk) st = impHandOver(&c, true);
  // Reached after success, failure and stop alike; only a complete walk has been handed over by
  // then.
  impFreeCatalog(&c);
  ui.waitCursor(false);
  return st;
}

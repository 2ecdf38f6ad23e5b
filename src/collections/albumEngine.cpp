#include "collections/albumEngine.h"

#include <string_view>
#include <vector>

#include "core/lockLoop.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "database/database.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/stringFiles.h"

namespace {

using view = std::u16string_view;

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr uint32_t kMaxValue = 0xFFFFFFFFu;

strBlock tag(const char* name) { return strFromAnsi(name, 0, true); }

// Holds a list's own mutex (if it has one) for one walk over its elements.
class listLock {
 public:
  explicit listLock(const DA* a) : m_(a ? a->mutex : 0), owned_(m_ && uLockLoop(m_) == stOk) {}
  ~listLock() {
    if (owned_) uReleaseMutex(m_);
  }
  listLock(const listLock&) = delete;
  listLock& operator=(const listLock&) = delete;

 private:
  uHandle m_;
  bool owned_;
};

// The file's text: its first 2,048 bytes or all of it, UTF-8 checked with the
// Windows-1252 fall-back. Unallocated or empty when there is none.
strBlock loadText(const strBlock& path, bool whole) {
  return strLoadFile(path, 0, whole ? 0xFFFFFFFFull : albumHeadBytes, encUtf8);
}

// The text of the root element; the end tag required with strict.
strBlock rootText(const strBlock& text, bool strict) {
  bool found = false;
  strBlock r = xmlElementText(text, tag("VeskoraAlbum"), false, 0, nullptr, strict, &found);
  if (!found) memFreeDA(&r);
  return r;
}

// The raw text of an element (unallocated when absent).
strBlock rawText(const strBlock& text, const char* name, bool strict, int64_t start = 0) {
  bool found = false;
  strBlock r = xmlElementText(text, tag(name), false, start, nullptr, strict, &found);
  if (!found) memFreeDA(&r);
  return r;
}

// A text element as our writers write it: decoded once. An older writer
// wrote texts as they stand and put an LF before a text that begins with
// "<"; that LF is not part of the text.
strBlock ownText(const strBlock& text, const char* name, bool strict, int64_t start = 0) {
  strBlock r = rawText(text, name, strict, start);
  if (!r.data) return r;
  view v = strView(r);
  if (v.size() >= 2 && v[0] == u'\n' && v[1] == u'<') strRemoveFirstChar(&r);
  strDecodeOwnEntities(&r);
  return r;
}

// An unsigned decimal as the readers take it: leading white space skipped,
// at most 255 characters looked at, reading stops at the first non-digit,
// values beyond 4,294,967,295 read as that.
uint32_t unsignedOf(view v) {
  if (v.size() > 255) v = v.substr(0, 255);
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t' || v[i] == u'\r' || v[i] == u'\n')) ++i;
  uint64_t n = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
    n = n * 10 + (v[i] - u'0');
    if (n > kMaxValue) return kMaxValue;
  }
  return static_cast<uint32_t>(n);
}

// The value of a numeric element whose end tag is present: -1 when missing,
// 0 for an empty text.
int64_t numberOf(const strBlock& text, const char* name) {
  strBlock t = rawText(text, name, true);
  if (!t.data) return -1;
  const int64_t v = unsignedOf(strView(t));
  memFreeDA(&t);
  return v;
}

// The number of plain "<item>" start tags in the text: what an item list
// read from it can hold at most.
uint64_t itemTags(view text) {
  constexpr view start = u"<item>";
  uint64_t n = 0;
  for (size_t at = text.find(start); at != view::npos; at = text.find(start, at + start.size())) ++n;
  return n;
}

// Equal names: the saved one (UTF-8 in the file, so a byte of a non-UTF-8
// file name was saved as U+FFFD) against the current one, whose such bytes
// are U+DC80..U+DCFF in their lossless form.
bool sameName(const strBlock& saved, const strBlock& current) {
  std::u16string c(strView(current));
  for (char16_t& u : c)
    if (u >= 0xDC80 && u <= 0xDCFF) u = 0xFFFD;
  strBlock cur = strFromView(c, true);
  return strLength(saved) > 0 && strCompare(saved, cur, 1) == 0;
}

// ---- writing ----------------------------------------------------------------------------

void writeNumber(strBlock* out, uint64_t v, const char* name) { xmlWriteElementU64(out, v, tag(name)); }

void writeText(strBlock* out, const strBlock& v, const char* name) {
  if (v.data) xmlWriteElement(out, v, tag(name));
  else xmlWriteElement(out, strFromView(view(), true), tag(name));
}

// One resolved entry; false when it is left out.
bool writeEntry(strBlock* out, const Token& entry) {
  Token t = entry;
  if (t.kind == tokenKindFoundItem) t = tokenNormalize(t, false);  // empty when the hit is gone
  uint32_t catId, itemId;
  if (t.kind == tokenKindCatalog) {
    catId = t.id2;
    itemId = 0;
  } else if (t.kind == tokenKindItem) {
    catId = t.id2;
    itemId = t.id3;
  } else {
    return false;
  }
  strBlock uuid = dbCatUUID(catId);
  if (strLength(uuid) == 0) {
    memFreeDA(&uuid);
    return false;
  }
  strAppendAnsi(out, "<item>\n");
  writeText(out, uuid, "uuid");
  memFreeDA(&uuid);
  writeNumber(out, itemId, "itemID");
  if (itemId != 0) {
    const Token item{tokenKindItem, t.id1, catId, itemId, 0};
    strBlock name = dbTokenText(item, fieldFileName, 0, 0);
    writeText(out, name, "iName");
    memFreeDA(&name);
    writeNumber(out, dbTokenInt(item, fieldCreated), "iCrRWDate");
    strBlock folder{};
    const uint32_t parent = dbItemParent(catId, itemId);
    if (parent != 0 && parent != kMaxValue) {
      folder = dbTokenText(Token{tokenKindItem, t.id1, catId, parent, 0}, fieldName, 0, 0);
      for (uint64_t i = 0; i < strLength(folder); ++i)
        if (strChars(folder)[i] == u'\\') strChars(folder)[i] = u'/';
    }
    if (strLength(folder) == 0) {
      memFreeDA(&folder);
      folder = strFromView(u"/");
    }
    writeText(out, folder, "iPFolder");
    memFreeDA(&folder);
  }
  strAppendAnsi(out, "</item>\n");
  return true;
}

// An entry that could not be resolved, written back as it was read.
void writeKept(strBlock* out, const albumKeptEntry& e) {
  strAppendAnsi(out, "<item>\n");
  writeText(out, e.uuid, "uuid");
  writeNumber(out, e.itemId, "itemID");
  if (e.itemId != 0) {
    writeText(out, e.name, "iName");
    writeNumber(out, e.created, "iCrRWDate");
    writeText(out, e.folder, "iPFolder");
  }
  strAppendAnsi(out, "</item>\n");
}

// ---- reading --------------------------------------------------------------------------------

void freeKeptEntry(albumKeptEntry* e) {
  memFreeDA(&e->uuid);
  memFreeDA(&e->name);
  memFreeDA(&e->folder);
}

// Keeps the entry as read when the context keeps entries; it takes over the
// strings (and clears them in the caller's hands).
void keepEntry(albumReadContext* c, strBlock* uuid, strBlock* name, const strBlock& entry, uint32_t itemId) {
  if (!c->kept || strLength(*uuid) == 0) return;
  if (!c->kept->data && memInitDA(c->kept, sizeof(albumKeptEntry), 2, true) != stOk) {
    c->outOfMemory = true;
    return;
  }
  albumKeptEntry e{};
  e.uuid = *uuid;
  e.name = *name;
  *uuid = strBlock{};
  *name = strBlock{};
  e.itemId = itemId;
  if (itemId != 0) {
    strBlock created = rawText(entry, "iCrRWDate", false);
    e.created = unsignedOf(strView(created));
    memFreeDA(&created);
    e.folder = ownText(entry, "iPFolder", false);
  }
  if (memAppendDA(c->kept, &e) != stOk) {
    freeKeptEntry(&e);
    c->outOfMemory = true;
  }
}

void readEntry(const strBlock& entry, void* user) { albumReadItem(entry, static_cast<albumReadContext*>(user)); }

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

statusCode albumWrite(DA* list, const strBlock& path, const strBlock& name, int16_t label, const DA* kept) {
  std::vector<Token> entries;
  if (list && list->data) {
    listLock lock(list);
    entries.reserve(list->count);
    for (uint64_t i = 0; i < list->count; ++i) entries.push_back(*static_cast<const Token*>(memAtDA(list, i)));
  }
  const uint64_t keptCount = memCountDA(kept);
  const uint64_t total = entries.size() + keptCount;

  strBlock out{};
  // Room for the head and 200 characters per entry at once; then only appends.
  if (strInit(&out, 512 + 200 * total) != stOk) return stNoMemory;
  strAppendAnsi(&out, kDeclaration);
  strAppendAnsi(&out, "<VeskoraAlbum>\n");
  writeText(&out, name, "albumName");
  writeNumber(&out, total, "numItems");
  writeNumber(&out, static_cast<uint64_t>(static_cast<int64_t>(label)), "albumLabel");
  uint64_t written = 0;
  for (const Token& t : entries)
    if (writeEntry(&out, t)) ++written;
  for (uint64_t i = 0; i < keptCount; ++i) {
    writeKept(&out, *static_cast<const albumKeptEntry*>(memAtDA(kept, i)));
    ++written;
  }
  if (written != total) writeNumber(&out, written, "savedItems");
  strAppendAnsi(&out, "</VeskoraAlbum>\n");
  strSetTempMark(&out);
  return strSaveFile(out, path, true, false);
}

// ---- the head ------------------------------------------------------------------------------------

int32_t albumParseLabel(const strBlock& rootText) {
  return static_cast<int32_t>(static_cast<uint32_t>(numberOf(rootText, "albumLabel")));
}

namespace {

// The label when the root text holds one. A label of -1 is written as the
// widened 18446744073709551615, which albumParseLabel cannot tell from a
// missing element; the readers of files ask this first, so that -1 reads
// back as -1 and only a missing label falls back to 0.
bool labelIn(const strBlock& rootText, int16_t* label) {
  const int64_t v = numberOf(rootText, "albumLabel");
  if (v < 0) return false;
  *label = static_cast<int16_t>(static_cast<uint32_t>(v));
  return true;
}

}  // namespace

int64_t albumReadCount(const strBlock& rootText, int16_t* label) {
  if (label) *label = static_cast<int16_t>(albumParseLabel(rootText));
  return numberOf(rootText, "numItems");
}

int64_t albumFileItemCount(const strBlock& path, bool whole, int16_t* label) {
  strBlock text = loadText(path, whole);
  if (strLength(text) == 0) {
    memFreeDA(&text);
    return 0;
  }
  strBlock root = rootText(text, false);
  const int64_t count = root.data ? albumReadCount(root, label) : -1;
  memFreeDA(&root);
  memFreeDA(&text);
  if (count == -1 && !whole) return albumFileItemCount(path, true, label);
  return count;
}

int16_t albumReadLabel(const strBlock& path, bool whole) {
  strBlock text = loadText(path, whole);
  if (strLength(text) == 0) {
    memFreeDA(&text);
    return 0;
  }
  strBlock root = rootText(text, false);
  int16_t label = 0;
  const bool present = root.data && labelIn(root, &label);
  memFreeDA(&root);
  memFreeDA(&text);
  logMsgStr(2, path, "album: fetched label from XML file... ", 0, present ? label : -1, whole, __FILE__, __LINE__);
  if (!present && !whole) return albumReadLabel(path, true);
  return label;
}

strBlock albumReadName(const strBlock& path, int64_t* count, int16_t* label) {
  strBlock text = loadText(path, false);
  strBlock root = strLength(text) ? rootText(text, false) : strBlock{};
  memFreeDA(&text);
  if (!root.data) return strFromView(view());
  strBlock name = ownText(root, "albumName", false);
  if (!name.data) name = strFromView(view());
  if (count) {
    *count = albumReadCount(root);
    if (*count == -1) *count = albumFileItemCount(path, true);
  }
  if (label && !labelIn(root, label)) *label = albumReadLabel(path, true);
  memFreeDA(&root);
  return name;
}

namespace {

// Replaces the first element of the tag, with its line feed, by the line
// made by the writer, and saves the file whole; only that line changes.
// -1 for a file that is empty or cannot be read; stNotFound, with nothing
// written, for one without the element when required; else the save's status.
template <typename W>
statusCode replaceHeadLine(const strBlock& path, const char* name, bool required, W write) {
  strBlock text = loadText(path, true);
  if (strLength(text) == 0) {
    memFreeDA(&text);
    return stFail;
  }
  int64_t start = -1, end = 0;
  if (xmlElementSpan(text, tag(name), 0, &start, &end) && end > start) {
    view t = strView(text);
    size_t stop = static_cast<size_t>(end);
    if (stop < t.size() && t[stop] == u'\n') ++stop;
    strBlock line{};
    write(&line);
    std::u16string fresh(t.substr(0, static_cast<size_t>(start)));
    fresh += strView(line);
    fresh += t.substr(stop);
    memFreeDA(&line);
    memFreeDA(&text);
    text = strFromView(fresh);
  } else if (required) {
    memFreeDA(&text);
    return stNotFound;
  }
  strSetTempMark(&text);
  return strSaveFile(text, path, true, false);
}

}  // namespace

statusCode albumWriteLabel(const strBlock& path, int16_t label) {
  return replaceHeadLine(path, "albumLabel", false, [label](strBlock* line) {
    xmlWriteElementU64(line, static_cast<uint64_t>(static_cast<int64_t>(label)), tag("albumLabel"));
  });
}

statusCode albumWriteName(const strBlock& path, const strBlock& name) {
  return replaceHeadLine(path, "albumName", true, [&name](strBlock* line) { writeText(line, name, "albumName"); });
}

// ---- the entries --------------------------------------------------------------------------------

void albumReadItem(const strBlock& entry, albumReadContext* c) {
  strBlock uuid = ownText(entry, "uuid", false);
  strBlock idText = rawText(entry, "itemID", false);
  strBlock name = ownText(entry, "iName", false);
  const uint32_t savedId = unsignedOf(strView(idText));
  uint32_t itemId = savedId;
  const uint32_t catId = strLength(uuid) ? dbFindCatByUUID(uuid) : dbNoCatalog;
  bool add = false;
  if (catId == dbNoCatalog) {
    c->catalogMissing = true;
    keepEntry(c, &uuid, &name, entry, savedId);
  } else if (itemId == 0) {
    add = true;  // the catalog itself
  } else {
    statusCode st = stOk;
    const bool present = dbInvalidCatItem(catId, itemId, &st);
    if (st == stNoMemory) {
      c->outOfMemory = true;
      keepEntry(c, &uuid, &name, entry, savedId);
    } else if (strLength(name) && strLength(idText)) {
      strBlock current = present ? dbTokenText(tokenItem(catId, itemId), fieldFileName, 0, 0) : strBlock{};
      add = sameName(name, current);
      memFreeDA(&current);
      if (!add) {
        // Renumbered by an update: the same name and creation date elsewhere.
        strBlock created = rawText(entry, "iCrRWDate", false);
        const uint32_t date = unsignedOf(strView(created));
        memFreeDA(&created);
        itemId = dbCatEvents(catId, strView(name), date, &c->lookup, dbNoItem);
        add = itemId != dbNoItem;
      }
    } else {
      add = present;
    }
    if (!add && st != stNoMemory) c->itemMissing = true;
  }
  if (add && albumAddItem(c->list, catId, itemId) != stOk) c->outOfMemory = true;
  memFreeDA(&uuid);
  memFreeDA(&idText);
  memFreeDA(&name);
}

statusCode albumReadItems(const strBlock& path, DA* list, uint16_t* report, DA* kept) {
  strBlock text = loadText(path, true);
  if (strLength(text) == 0) {
    memFreeDA(&text);
    return stFail;
  }
  strBlock root = rootText(text, true);
  memFreeDA(&text);
  if (!root.data || !list) {
    memFreeDA(&root);
    return stOk;
  }
  // The stated count sizes the list, but never beyond the entries there are.
  const int64_t stated = numberOf(root, "numItems");
  uint64_t capacity = itemTags(strView(root));
  if (stated >= 0 && static_cast<uint64_t>(stated) < capacity) capacity = static_cast<uint64_t>(stated);
  statusCode st = stOk;
  if (list->data) memClearDA(list);
  else st = memInitDA(list, sizeof(Token), capacity, true);
  if (st != stOk) {
    memFreeDA(&root);
    if (report) *report = albumReportOutOfMemory;
    return st;
  }
  albumReadContext c{};
  c.list = list;
  c.kept = kept;
  xmlForEachElement(root, tag("item"), readEntry, &c);
  memFreeDA(&root);
  if (c.lookup.contextId != 0 && c.lookup.contextId != kMaxValue) dbDeleteCatEvents(c.lookup.contextId);
  if (report)
    *report = static_cast<uint16_t>((c.itemMissing ? albumReportItemMissing : 0) |
                                    (c.catalogMissing ? albumReportCatalogMissing : 0) |
                                    (c.outOfMemory ? albumReportOutOfMemory : 0));
  return c.outOfMemory ? stNoMemory : stOk;
}

void albumFreeKept(DA* kept) {
  if (!kept) return;
  for (uint64_t i = 0; i < memCountDA(kept); ++i) freeKeptEntry(static_cast<albumKeptEntry*>(memAtDA(kept, i)));
  memFreeDA(kept);
}

DA albumFileCatalogs(const strBlock& path, uint64_t* itemCount) {
  DA list{};
  uint64_t n = 0;
  strBlock text = loadText(path, true);
  const view t = strView(text);
  constexpr view start = u"<item>";
  for (size_t at = t.find(start); at != view::npos;) {
    ++n;
    // The uuid is looked for up to the next entry, so a file of many empty
    // entries is read in one pass.
    const size_t next = t.find(start, at + start.size());
    strBlock part = strFromView(t.substr(at, next == view::npos ? view::npos : next - at));
    strBlock uuid = ownText(part, "uuid", false);
    memFreeDA(&part);
    const uint32_t catId = strLength(uuid) ? dbFindCatByUUID(uuid) : dbNoCatalog;
    memFreeDA(&uuid);
    if (catId != 0 && catId != dbNoCatalog) {
      uint32_t folder = kMaxValue;
      dbCatParentFolder(catId, &folder);
      const Token cat{tokenKindCatalog, folder, catId, kMaxValue, 0};
      if (!list.data) memInitDA(&list, sizeof(Token), 12, true);
      if (list.data && !tokenListContains(cat, &list)) memAppendDA(&list, &cat);
    }
    at = next;
  }
  memFreeDA(&text);
  if (itemCount) *itemCount = n;
  return list;
}

// ---- item lists ---------------------------------------------------------------------------------

bool albumFindItem(const DA* list, const Token& t) {
  if (!list || !list->data) return false;
  listLock lock(list);
  for (uint64_t i = 0; i < list->count; ++i)
    if (tokenCompare(*static_cast<const Token*>(memAtDA(list, i)), t) == 0) return true;
  return false;
}

statusCode albumAddItem(DA* list, uint32_t catId, uint32_t itemId) {
  if (!list) return stFail;
  if (!list->data) {
    statusCode st = memInitDA(list, sizeof(Token), 2, true);
    if (st != stOk) return st;
  }
  uint32_t folder = kMaxValue;
  dbCatParentFolder(catId, &folder);
  const Token t = itemId == 0 ? Token{tokenKindCatalog, folder, catId, kMaxValue, 0}
                              : Token{tokenKindItem, folder, catId, itemId, 0};
  return memAppendDA(list, &t);
}

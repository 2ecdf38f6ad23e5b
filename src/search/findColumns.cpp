// The texts of found items by field id, answered from the hit's copy of its
// item's data, and the edits of a result list stored into that copy.
#include <cstring>
#include <string>

#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

constexpr uint32_t catOptFileCheckBit = 13762;

// What a column value needs of the hit, copied under the lock.
struct hitCopy {
  foundItem hit{};
  std::string entries;
  // Stays false when the find or the hit is gone, which sets that case apart from a hit that
  // merely has no entries.
  bool found = false;
};

// The token's id2 names the find and its id3 the hit. The entry bytes are copied into a string of
// their own, because the pointer from the hit list is good only until the context is released.
// Once the context was obtained, both outcomes pass through the one release at the end.
hitCopy copyOf(const Token& t) {
  hitCopy c;
  findContext* ctx = nullptr;
  if (fndeGetFindCtx(t.id2, &ctx) != stOk) return c;
  if (ctx->hits) {
    if (const foundItem* h = ctx->hits->find(t.id3)) {
      c.hit = *h;
      uint32_t n = 0;
      const uint8_t* block = ctx->hits->entries(t.id3, &n);
      if (block) c.entries.assign(reinterpret_cast<const char*>(block), n);
      c.found = true;
    }
  }
  fndeReleaseFindCtx(ctx);
  return c;
}

strBlock emptyText() { return strFromView(u""); }

strBlock entryText(const hitCopy& c, uint32_t type, uint32_t maxChars) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  if (!fndeEntryIn(reinterpret_cast<const uint8_t*>(c.entries.data()), uint32_t(c.entries.size()), type, &d, &n))
    return emptyText();
  strBlock s = strFromUtf8(std::string_view(reinterpret_cast<const char*>(d), n));
  // A maxChars of 0 means no limit. The limit applies to the converted text, not to the stored
  // UTF-8 bytes, and the full text is released once the cut one exists.
  if (maxChars && s.count > maxChars) {
    strBlock cut = strMid(s, 0, maxChars);
    memFreeDA(&s);
    return cut;
  }
  return s;
}

// Names the item in its catalog instead of the hit in the result list, for values that the token
// engine or the drive must supply.
Token itemTokenOf(const foundItem& h) {
  uint32_t folder = 0;
  dbCatParentFolder(h.catalogId, &folder);
  return Token{tokenKindItem, folder, h.catalogId, h.item.itemId, 0};
}

// Copies the text and releases the block, so the argument must not be used again.
std::u16string take(strBlock s) {
  std::u16string v(strView(s));
  memFreeDA(&s);
  return v;
}

// An empty text gets a slash too and becomes "/".
void endWithSlash(std::u16string* s) {
  if (s->empty() || s->back() != u'/') s->push_back(u'/');
}

// Declared ahead because fieldOf and itemValue call each other.
strBlock itemValue(const Token& t, const hitCopy& c, uint16_t field, uint32_t maxChars, int32_t form);

// The text of another field, whole and in its own form.
std::u16string fieldOf(const Token& t, const hitCopy& c, uint16_t field) { return take(itemValue(t, c, field, 0, -1)); }

// Chooses the source of a field: the copied item record, the token engine, the copied entries, or
// a text put together from other fields. The composed fields 41, 61 and 63 come back here through
// fieldOf or directly, but only for fields that never lead back to them, so the recursion ends.
strBlock itemValue(const Token& t, const hitCopy& c, uint16_t field, uint32_t maxChars, int32_t form) {
  const foundItem& h = c.hit;
  if (field == 101) field = 1;
  switch (field) {
    case 14: case 15: case 16: case 105: case 106: case 116: case 118: case 1051: case 1052: case 1053:
    case 1062: case 1063: case 1161: case 1162:
      return dbItemInfoText(h.item, field, form);
    case 24: case 25: case 139: case 140: case 143: case 515:
      return dbTokenText(itemTokenOf(h), field, maxChars, form);
    case 69:
      return strFromSize(h.depth, 0);
    case 6: {
      // The hit's place below its volume's root, shown from the mount point.
      std::u16string s = take(entryText(c, 6, 0));
      if (!s.empty()) s = take(dbShownPath(h.catalogId, s));
      // The place inside an archive is added only when the form is not -1. With a shown path of
      // /disk/a and an inside path of docs the result is /disk/a/docs/; with no inside path it is
      // /disk/a/.
      if (form != -1 && (h.item.flags & itemFlagInArchive)) {
        endWithSlash(&s);
        const std::u16string inside = take(entryText(c, 68, 0));
        if (!inside.empty()) {
          s += inside;
          endWithSlash(&s);
        }
      }
      return strFromView(s);
    }
    case 18:
      return dbCatOptionBit(h.catalogId, catOptFileCheckBit) ? entryText(c, 0x10007, maxChars) : emptyText();
    case 41: {
      constexpr std::u16string_view bullet = u"  \u2022  ";
      uint32_t folder = 0;
      dbCatParentFolder(h.catalogId, &folder);
      std::u16string s = fieldOf(t, c, 1) + u"   |  ";
      s += take(dbTokenText(Token{tokenKindCatalog, folder, h.catalogId, tokenNoId, 0}, 1, 0, -1));
      s += bullet;
      s += fieldOf(t, c, 1051);
      s += bullet;
      s += fieldOf(t, c, 118);
      return strFromView(s);
    }
    case 61: {
      // Reads the raw entry and not field 6, whose text has already been through dbShownPath; the
      // path is converted once, after the name was joined to it. An entry of a/b and a name of
      // c.txt make a/b/c.txt before that step.
      std::u16string s = take(entryText(c, 6, 0));
      if (!s.empty()) endWithSlash(&s);
      return dbShownPath(h.catalogId, s + fieldOf(t, c, 5));
    }
    case 62:
    case 63: {
      // The drive is asked only for a loaded catalog. Otherwise field 63 falls back to the path of
      // field 61, while field 62 stays empty.
      if (dbCatIsLoaded(h.catalogId)) {
        const Token item = itemTokenOf(h);
        strBlock p = dbDrive().itemPath(&item, false);
        return p.data ? p : emptyText();
      }
      return field == 63 ? itemValue(t, c, 61, maxChars, form) : emptyText();
    }
    case 141:
      return entryText(c, 11, maxChars);
    default:
      break;
  }
  if (dbItemTextOfCopyHasRow(field))
    return dbItemTextOfCopy(t, h.catalogId, h.item, reinterpret_cast<const uint8_t*>(c.entries.data()),
                            uint32_t(c.entries.size()), field, maxChars, form);
  return entryText(c, field, maxChars);  // any other field: the entry of that number
}

// The block without the entries of the type.
std::string withoutType(const std::string& block, uint32_t type) {
  std::string out;
  // The loop condition guarantees a whole header, so the subtraction below cannot wrap. An entry
  // whose length runs past the block ends the walk, and nothing from there on is copied. The
  // header goes through memcpy because entries of any length leave the next one at any address.
  for (uint64_t at = 0; at + fdaHeaderSize <= block.size();) {
    fdaEntry e;
    std::memcpy(&e, block.data() + at, sizeof e);
    if (e.length > block.size() - at - fdaHeaderSize) break;
    if (e.type != type) out.append(block, at, fdaHeaderSize + e.length);
    at += fdaHeaderSize + e.length;
  }
  return out;
}

}  // namespace

// Takes its copy of the hit first and formats afterwards, by the kind of the hit. A token of
// another kind, or a hit that is gone, gives an empty text and no error.
strBlock fndeColumnValue(const Token* t, uint16_t fieldId, uint32_t maxChars, int32_t form) {
  if (!t || t->kind != tokenKindFoundItem) return emptyText();
  const hitCopy c = copyOf(*t);
  if (!c.found) return emptyText();
  // The formatters below may read the catalog: no lock is held any more.
  uint32_t folder = 0;
  dbCatParentFolder(c.hit.catalogId, &folder);
  // The folder of the catalog is the same question for item and catalog hits, so it is answered
  // before the two part.
  if (fieldId == 138) return dbTokenText(Token{tokenKindCatFolder, folder, tokenNoId, tokenNoId, 0}, 1, 0, -1);
  if (c.hit.kind == tokenKindCatalog)
    return dbTokenText(Token{tokenKindCatalog, folder, c.hit.catalogId, tokenNoId, 0}, fieldId, maxChars, form);
  if (c.hit.kind != tokenKindItem) return emptyText();
  return itemValue(*t, c, fieldId, maxChars, form);
}

// Changes the copy in the result list and leaves the catalog as it is. The context stays held from
// the lookup to the store, and each way out after the lookup has to release it.
statusCode fndeSetHitValue(const Token* t, uint16_t fieldId, const strBlock& text) {
  if (!t || t->kind != tokenKindFoundItem) return -1;
  findContext* ctx = nullptr;
  if (const statusCode st = fndeGetFindCtx(t->id2, &ctx); st != stOk) return st;
  statusCode st = stOk;
  foundItem* h = ctx->hits ? ctx->hits->find(t->id3) : nullptr;
  if (!h) {
    fndeReleaseFindCtx(ctx);
    return 22002;
  }
  uint32_t n = 0;
  const uint8_t* b = ctx->hits->entries(t->id3, &n);
  std::string block = b ? std::string(reinterpret_cast<const char*>(b), n) : std::string();
  uint32_t field = fieldId == 101 ? 1 : fieldId == 142 ? 10 : fieldId;
  // Flags and entry block are edited as local copies and written back together at the end, so a
  // refused edit leaves the hit as it was.
  uint32_t flags = h->item.flags;
  // Dropping entry 4 and its flag makes the code below treat this as a first change of name. Take
  // a hit named b with the original name a: an edit of field 1 to c leaves c and a, whereas an
  // edit of field 5 to c leaves c and b.
  if (field == 5) {
    block = withoutType(block, 4);  // the former name goes
    flags &= ~uint32_t(itemFlagOriginalName);
    field = 1;
  }
  const std::string utf8 = text.data ? strViewToUtf8(strView(text)) : std::string();
  if (utf8.empty() && field != 2 && field != 10) {
    // A name is never empty; a comment or tag text may be cleared.
    logMsg(logNormal, "fndeSetHitValue: no text for field", field, t->id3, LOGSRC, __LINE__);
    st = -1;
  } else {
    findHitEntries fresh;
    if (field == 1 && !(flags & itemFlagOriginalName)) {
      // The first change of a name keeps the earlier one as the original name.
      const uint8_t* d = nullptr;
      uint32_t len = 0;
      if (fndeEntryIn(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), 1, &d, &len))
        fresh.add(4, d, len);
      flags |= itemFlagOriginalName;
    }
    if (utf8.empty()) {
      // A cleared text loses its entry instead of keeping an empty one.
      block = withoutType(block, field);
    } else {
      fresh.add(field, utf8.data(), uint32_t(utf8.size()));
    }
    block = fndeMergedEntries(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), fresh.bytes);
    // The comment flag follows the entry, so both must change in the same edit.
    if (field == 2) flags = utf8.empty() ? flags & ~uint32_t(itemFlagComment) : flags | itemFlagComment;
    h->item.flags = flags;
    ctx->hits->setEntries(t->id3, block);
  }
  fndeReleaseFindCtx(ctx);
  return st;
}

/*
 * Builds a catalog in memory from another program's items and passes it to the catalog list. The
 * intended path is impStartCatalog, impUsePathCache if items carry path texts, then
 * impParentForPath, impAppendItem and impRegisterFolder for the items in turn, then impHandOver
 * and impFreeCatalog. The impCatalog carries the stores between these calls, and its two flags
 * tell impFreeCatalog what is left to free. The stop flag and the mark for a logged name change
 * are kept per thread, so imports on different threads do not affect each other. The helpers for
 * texts and numbers keep no state between calls.
 */
#include "exchange/importerTools.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "archives/archiveMembers.h"
#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "platform/utf8.h"
#include "system/uiServices.h"

namespace {

// Borrowed from the caller of impSetThreadStop: the flag must live until another pointer or null
// is set here.
thread_local const std::atomic<bool>* t_stop = nullptr;
// Whether this import has logged a name it changed.
thread_local bool t_nameChangeLogged = false;


// The decimal number at the start of the text (after blanks) times the
// multiplier, cut to whole bytes and held at impMaxSize.
uint64_t scaledNumber(std::string_view t, uint64_t multiplier) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  // 128 bits leave room for the product: whole is at most 2^63 - 1 and the largest unit of
  // impSizeText is 2^30, so whole * multiplier stays below 2^93 and cannot wrap before the limit
  // is applied at the end.
  unsigned __int128 whole = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    whole = whole * 10 + unsigned(t[i] - '0');
    if (whole > impMaxSize) return impMaxSize;
  }
  unsigned __int128 value = whole * multiplier;
  if (i < t.size() && t[i] == '.') {
    unsigned __int128 fraction = 0, scale = 1;
    // Decimals after the eighteenth are passed over without being used, which bounds fraction *
    // multiplier as well.
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      if (scale < 1000000000000000000ull) {
        fraction = fraction * 10 + unsigned(t[i] - '0');
        scale *= 10;
      }
    // For "1.5" and 1,048,576 the whole part has given 1,048,576, and the fraction adds 5 *
    // 1,048,576 / 10 = 524,288, together 1,572,864. The division comes last so that only the final
    // result is cut to whole bytes.
    value += fraction * multiplier / scale;
  }
  return value > impMaxSize ? impMaxSize : uint64_t(value);
}

}  // namespace

statusCode impNewCatalogRecord(CatHeader* header) {
  if (!header) return stFail;
  // This also clears the table and store members, so a header that still owns memory must be freed
  // before it is passed in.
  std::memset(static_cast<void*>(header), 0, sizeof(CatHeader));
  header->format = impFormatKind;
  header->headerSize = impHeaderSize;
  header->itemInfoSize = impItemRecordSize;
  header->flags = catFlagUtf8Texts;
  header->changedFlags = impChangedFlags;
  header->fileAccess = impProtection;
  header->formatRevision = impStructureVersion;
  header->createdBy = header->modifiedBy = cnvOwnVersionStamp;
  header->created = cnvNowRwTime(false);
  statusCode st = memInitDA(&header->itemTable, sizeof(itemInfo), impItemTableRecords, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    return st;
  }
  st = memInitFDA(&header->itemData, impItemDataBytes, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    // The item table already exists at this point and must go, because impStartCatalog frees only
    // the texts when this function fails.
    memFreeDA(&header->itemTable);
    return st;
  }
  return stOk;
}

statusCode impStartCatalog(impCatalog* c, uint32_t targetFolderId) {
  statusCode st = memInitFDA(&c->texts, impTextsBytes, true);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    return st;
  }
  if ((st = impNewCatalogRecord(&c->header)) != stOk) {
    memFreeFDA(&c->texts);
    return st;
  }
  // Has to follow impNewCatalogRecord, which zeroes the whole header.
  c->header.parentFolderId = targetFolderId;
  return stOk;
}

statusCode impUsePathCache(impCatalog* c) {
  const statusCode st = fcInit(&c->paths, 0, '\\');
  // The other functions touch the cache only while this is set. After a failed fcInit,
  // impRegisterFolder returns stFail and impParentForPath gives 0.
  c->pathsInUse = st == stOk;
  return st;
}

void impFreeCatalog(impCatalog* c) {
  if (!c) return;
  // The header keeps its pointers after a hand-over, so this flag alone stops the catalog list's
  // memory from being freed here.
  if (!c->handedOver) {
    memFreeDA(&c->header.itemTable);
    memFreeFDA(&c->header.itemData);
  }
  memFreeFDA(&c->texts);
  if (c->pathsInUse) fcFree(&c->paths);
  c->pathsInUse = false;
}

bool impStartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
  if (text.size() < prefix.size()) return false;
  return ignoreCase ? ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0 : text.starts_with(prefix);
}

bool impEqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && impStartsWith(a, b); }

bool impContainsNoCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return true;
  // Only places where the pattern's first letter stands in either case are compared in full. In
  // "xMb" the pattern "mb" is tried once, at index 1.
  const char first[] = {char(std::tolower(static_cast<unsigned char>(pattern[0]))),
                        char(std::toupper(static_cast<unsigned char>(pattern[0])))};
  for (size_t at = text.find_first_of(std::string_view(first, 2)); at != std::string_view::npos;
       at = text.find_first_of(std::string_view(first, 2), at + 1))
    if (impStartsWith(text.substr(at), pattern)) return true;
  return false;
}

bool impIsAscii(std::string_view s) {
  for (const unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

void impTextUtf8(const char* v, bool utf8, std::string* out) {
  out->clear();
  if (!v) return;
  const std::string_view s(v);
  // ASCII bytes mean the same in both encodings, so such a text needs no conversion whatever utf8
  // says.
  if (impIsAscii(s) || (utf8 && pf::utf8Valid(s))) {
    out->assign(s);
    return;
  }
  if (utf8) {
    strBlock t = strFromUtf8(s);
    *out = strViewToUtf8(strView(t));
    memFreeDA(&t);
    return;
  }
  *out = arcUtf8From1252(s);
}

bool impDocumentTextsUtf8(const pf::xmlDocument& doc) {
  if (doc.hasBom()) return true;
  const std::string d = doc.declaration();
  const size_t at = d.find("encoding");
  if (at == std::string::npos) return true;
  // The quote found here, single or double, is also the one that must close the value. So
  // encoding='utf-8' gives true and encoding="windows-1252" gives false, while a declaration
  // without a complete quoted value counts as UTF-8.
  const size_t open = d.find_first_of("\"'", at);
  if (open == std::string::npos) return true;
  const size_t close = d.find(d[open], open + 1);
  if (close == std::string::npos) return true;
  const std::string_view value = std::string_view(d).substr(open + 1, close - open - 1);
  return value.empty() || impEqualsNoCase(value, "UTF-8") || impEqualsNoCase(value, "UTF8");
}

bool impSafeName(std::string_view name, std::string* out) {
  out->assign(name);
  bool changed = false;
  if (name == "." || name == "..") {
    out->assign("_");
    return true;
  }
  // One byte replaces one byte, so "a/../b" becomes "a_.._b", where the dots are no longer a path
  // step of their own.
  for (char& ch : *out)
    if (ch == '/' || ch == '\0') {
      ch = '_';
      changed = true;
    }
  return changed;
}

bool impSameText(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a == b) return true;
  // Settles the empty text here, so that strCompare has no say in whether some other text equals
  // it.
  if (a.empty() || b.empty()) return false;
  strBlock x = strFromUtf8(a), y = strFromUtf8(b);
  const int32_t r = strCompare(x, y, ignoreCase ? 0 : 1);
  memFreeDA(&x);
  memFreeDA(&y);
  return r == 0;
}

uint64_t impSizeText(std::string_view text) {
  static constexpr std::pair<std::string_view, uint64_t> units[] = {
      {"bytes", 1}, {"KB", 1024}, {"MB", 1048576}, {"GB", 1073741824}};
  for (const auto& [unit, multiplier] : units)
    if (text.size() >= unit.size() && impEqualsNoCase(text.substr(text.size() - unit.size()), unit)) {
      // The unit is cut by its own length: "12KB" leaves "12", and "KB" alone leaves nothing,
      // which reads as 0.
      std::string_view number = text.substr(0, text.size() - unit.size());
      if (!number.empty() && number.back() == ' ') number.remove_suffix(1);
      return scaledNumber(number, multiplier);
    }
  // Without a unit, blanks are taken as digit grouping, so "1 234 567" reads as 1234567.
  std::string plain;
  plain.reserve(text.size());
  for (const char ch : text)
    if (ch != ' ') plain.push_back(ch);
  return scaledNumber(plain, 1);
}

uint64_t impDecimal(std::string_view text, uint64_t largest, bool sign) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (sign && i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') return 0;
    ++i;
  }
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t d = uint64_t(text[i] - '0');
    // The test comes before the multiplication, so v * 10 + d cannot pass largest. With largest
    // 255 and v at 25, the digit 5 is accepted because (255 - 5) / 10 is 25, while 6 returns 255
    // because 249 / 10 is 24.
    if (v > (largest - d) / 10) return largest;
    v = v * 10 + d;
  }
  return v;
}

statusCode impSetText(impCatalog* c, uint32_t type, std::string_view utf8) {
  return memAFDae(&c->texts, impTextsId, type, uint32_t(utf8.size()), utf8.data());
}

void impStartImport() { t_nameChangeLogged = false; }

// A folder has to be appended before its items, since the parent's record is looked up while the
// item is added. The lookup is a binary search, so the records must also arrive in ascending order
// of their ids.
statusCode impAppendItem(impCatalog* c, const itemInfo& given, std::string_view name, std::string_view comment) {
  CatHeader& h = c->header;
  itemInfo record = given;
  if (record.parentId == impNoParent) {
    record.parentId = 0;
    ++c->putIntoRoot;
  }
  statusCode st = memAppendDA(&h.itemTable, &record);
  if (st != stOk) return st;
  std::string safe;
  if (impSafeName(name, &safe) && !t_nameChangeLogged) {
    t_nameChangeLogged = true;
    logMsg(logNormal, "import: a name holding '/' or NUL, or a name '.' or '..', was changed to keep it in its folder",
           record.itemId, 0, kImpLogSource, __LINE__);
  }
  st = memAFDae(&h.itemData, record.itemId, ieName, uint32_t(safe.size()), safe.data());
  if (!comment.empty()) {
    // The comment is stored even if the name entry failed; the first failure is the one returned.
    const statusCode sc = memAFDae(&h.itemData, record.itemId, ieComment, uint32_t(comment.size()), comment.data());
    if (st == stOk) st = sc;
  }
  if (record.parentId != 0) {
    int64_t index = -1;
    if (memFindDA(&h.itemTable, record.parentId, &index) == stOk && index >= 0)
      ++reinterpret_cast<itemInfo*>(h.itemTable.data)[index].typeCode;
  }
  // The record is in the table by now, so it is counted even when one of its text entries failed,
  // and the counts keep matching the table.
  if (record.flags & itemFlagFolder) ++h.folderCount;
  else ++h.fileCount;
  return st;
}

std::string impFolderPath(std::string_view pathText, std::string_view name) {
  std::string full;
  if (pathText.size() < 2) {
    full.reserve(name.size() + 1);
    full.push_back('\\');
  } else {
    full.reserve(pathText.size() + name.size() + 1);
    full.append(pathText);
    // "\docs" and "\docs\" must lead to the same key: with the name "a" both give "\docs\a".
    if (full.back() != '\\') full.push_back('\\');
  }
  full.append(name);
  return full;
}

statusCode impRegisterFolder(impCatalog* c, std::string_view pathText, std::string_view name, uint32_t folderId) {
  if (!c->pathsInUse) return stFail;
  return fcRemember(&c->paths, impFolderPath(pathText, name), folderId);
}

uint32_t impParentForPath(const impCatalog& c, std::string_view pathText) {
  if (!c.pathsInUse) return 0;
  uint32_t id = 0;
  // The status is not looked at; id keeps its 0, the root, unless the call writes another value.
  fcFolderIdForPath(c.paths, pathText, &id);
  return id;
}

statusCode impHandOver(impCatalog* c, bool save, uint32_t* newId, blobWriter* previews) {
  CatHeader& h = c->header;
  if (c->putIntoRoot)
    logMsg(logNormal, "import: items listed before their folder were put into the volume's root",
           int64_t(c->putIntoRoot), 0, kImpLogSource, __LINE__);
  h.itemCount = h.fileCount + h.folderCount;
  // The list works on a copy of the header, and the texts are detached from the catalog before the
  // call, so impFreeCatalog cannot free them a second time. If the call fails, handedOver stays
  // false and impFreeCatalog still releases the item table and the data store.
  CatHeader copy = h;
  const strBlock noPath = strFromView(u"");
  uint32_t id = 0;
  FDA texts = c->texts;
  c->texts = FDA{};  // used up by the hand-over whatever its result
  const statusCode st =
      lsAddCatHeader(&copy, &texts, h.parentFolderId, &noPath, save, previews, true, 1, false, true, &id);
  strBlock p = noPath;
  memFreeDA(&p);
  if (st != stOk) return st;
  c->handedOver = true;  // the item table and data store are the catalog list's now
  if (newId) *newId = id;
  return stOk;
}

void impProgressRange(uint32_t window, uint64_t total) {
  if (window) uiUp().progressRange(window, total);
}

void impProgressAt(uint32_t window, uint64_t done) {
  if (!window) return;
  const int32_t a = uiUp().progressPos(window, done);
  const int32_t b = uiUp().progressCount(window, done);
  // Once a stop is requested, further cancel answers from the window do not call xmlImpEnd again.
  if ((a == stCancelled || b == stCancelled) && !impStopRequested()) xmlImpEnd(window);
}

// Relaxed order is enough because the flag only says to stop and no other data is read on the
// strength of it.
bool impStopRequested() { return t_stop && t_stop->load(std::memory_order_relaxed); }

void impSetThreadStop(const std::atomic<bool>* stop) { t_stop = stop; }

// dbCatTexts: field texts of catalog folders and catalogs, size, kind and version texts.
#include "database/dbCatTexts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringList.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatStats.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemTexts.h"
#include "database/dbSave.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/dbScanSettings.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "system/debug.h"

namespace {

// ---- small pieces ---------------------------------------------------------------------

strBlock emptyText() { return strFromView(u""); }

// The text of a routine that may give an unallocated block, as a new string.
strBlock allocated(strBlock s) { return s.data && s.capacity ? s : emptyText(); }

// The caller owns the new string. Fields 136, 137, 140, 1371 and 1372 of a catalog and field 140
// of a folder all get their answer here, so they share one wording.
strBlock yesNo(bool yes) { return strFromResource(yes ? strIdYes : strIdNo); }

// The caller's form, or the field's own for -1 (and any other negative form).
uint32_t formOr(int32_t form, uint32_t own) { return form < 0 ? own : static_cast<uint32_t>(form); }

strBlock dateText(uint32_t t, uint32_t form) { return allocated(strFromRwTime(t, form, false)); }
strBlock grouped(uint64_t n) { return strFromSize(n, 1); }
strBlock plain(uint64_t n) { return strFromSize(n, 0); }

// Covers both audio kinds, and the playing time, genre and year depend on it. The helpers that
// blank sizes, counts and volume dates compare with mkAudioCd alone, so an extended audio CD has a
// duration and also keeps its sizes and counts.
bool isAudioCd(const CatHeader& h) { return h.mediumKind == mkAudioCd || h.mediumKind == mkExtendedAudioCd; }
bool isFolderCatalog(const CatHeader& h) { return (h.flags & catFlagFolderCatalog) != 0; }

// Cuts a text to at most n UTF-16 units (0 = whole), never inside a pair.
void cutTo(std::u16string* s, uint32_t n) {
  if (n == 0 || s->size() <= n) return;
  // A high surrogate in the last kept place would lose its partner, so the cut moves one unit
  // down. With n = 3 and a pair at indexes 2 and 3, index 2 holds the high half and n becomes 2.
  // With n = 1 and a text that starts with a pair, nothing is left.
  if (n && (*s)[n - 1] >= 0xD800 && (*s)[n - 1] <= 0xDBFF) --n;
  s->resize(n);
}

// How a store entry is read: A/U the catalog form (UTF-8 with bit 12 of the
// header's flags, else Windows-1252), U always UTF-8, 8 always 8-bit text.
enum class form { catalog, utf8, ansi };

// The entry's text, at most maxLength units (0 = whole).
std::u16string storeText(uint32_t catId, uint32_t type, form f, uint32_t maxLength = 0) {
  FDA* store = dbCatNames();
  // Without a store or a catalog the text is empty, which callers can't tell apart from an entry
  // that is missing or stored empty.
  if (!store || catId == dbNoCatalog) return {};
  bool ansi = f == form::ansi;
  // Only the catalog form has to look at the header. When the header isn't found, ansi stays false
  // and the bytes are read as UTF-8.
  if (f == form::catalog) {
    const CatHeader* h = dbFindCatPtr(catId);
    ansi = h && !(h->flags & catFlagUtf8Texts);
  }
  strBlock s{};
  {
    // The inner block holds the lock while data, the address handed out by the store, is being
    // read. dbStoredText builds a new string from it, so nothing after the block depends on the
    // store's memory. Moving the conversion out of the block would read the entry without the
    // lock.
    dbCatNamesLock lock;
    uint32_t length = 0;
    uint8_t* data = nullptr;
    if (store->used && memGetFDA(store, catId, type, &length, &data) == stOk)
      s = dbStoredText(data, length, ansi, maxLength);
  }
  return strTake(s);
}

// ---- catalogs ---------------------------------------------------------------------------

struct catReq {
  // Held by reference, so a request must not outlive the token it was made from. The requests here
  // are locals that are passed down to a row and then dropped.
  const Token& t;
  uint32_t catId;
  // Lets one function serve several rows: sameType takes it as the entry type, version as the
  // choice of stamp, and the size rows as the choice of rounding.
  uint16_t field;
  // In UTF-16 units, 0 for the whole text. A row has to pass it on itself, as the comment row (2)
  // and the volume label do.
  uint32_t maxLength;
  // A negative value asks for the field's own date or size form, see formOr.
  int32_t form;
  CatHeader* h;  // the header; null for the rows that need none
};

using catRowFn = strBlock (*)(const catReq&);
// One field of a catalog. dbCatalogText looks the header up before it calls a row marked with
// header = true, and such a row may use r.h unchecked. A row marked false gets a null r.h and must
// find the header itself, as 131 and 515 do.
struct catRow {
  uint16_t field;
  bool header;  // the row reads the header (empty text without it)
  catRowFn text;
};

strBlock store(const catReq& r, uint32_t type, form f, uint32_t maxLength = 0) {
  return strFromView(storeText(r.catId, type, f, maxLength));
}

// The start path of a folder catalog in the form of this system's paths.
std::u16string startPath(uint32_t catId) {
  return strTake(dbStartPathFromStored(storeText(catId, ceStartPath, form::catalog)));
}

// Texts 515 and 139 with the caller's maximum length and form.
std::u16string volumeLabel(const catReq& r) {
  // The stored volume name comes first. If it is empty, a catalog of a whole volume falls back to
  // its own name, while a folder catalog, or one whose header isn't found, stays empty. Field 4
  // reads the same entry without this fallback.
  std::u16string v = storeText(r.catId, ceVolumeName, form::catalog, r.maxLength);
  if (v.empty()) {
    const CatHeader* h = dbFindCatPtr(r.catId);
    if (h && !isFolderCatalog(*h)) v = storeText(r.catId, ceName, form::catalog, r.maxLength);
  }
  return v;
}

// A stored UNC root wins over the label: its share part is returned, and the label is used just
// when there is no such root. The maximum length reaches the label but not the share.
std::u16string volumeText(const catReq& r) {
  const std::u16string unc = storeText(r.catId, ceUncRoot, form::utf8);
  if (unc.empty()) return volumeLabel(r);
  strBlock u = strFromView(unc);
  std::u16string share = strTake(dbDrive().uncShare(u));
  memFreeDA(&u);
  return share;
}

// Read-only, and whether only because it is a 64-bit catalog that this
// program is not to write.
bool readOnly(const Token& t, bool* xcf) {
  *xcf = false;
  // xcf is cleared before this return, so the caller can read it after either answer.
  if (!dbTokenIsReadOnly(t)) return false;
  // Without a header the token still counts as read-only, but xcf stays false. It turns true when
  // three things meet: the 64-bit format, a file that could itself be written, and the option for
  // writing extended catalogs switched off.
  const CatHeader* h = dbFindCatPtr(t.id2);
  *xcf = h && h->format == catFormat64 && h->fileAccess == catAccessWritable &&
         !optGetBool(prfWriteExtendedCatalogs);
  return true;
}

// The path of the catalog's file, or its folder.
strBlock catalogPath(const catReq& r, bool folderOnly) {
  // The cut to the folder is left out for an empty path.
  strBlock p = allocated(dbCatFilePath(r.catId));
  if (folderOnly && strLength(p)) strCutToFolder(&p);
  return p;
}

// The disc record's word at the byte offset, when the record holds it.
bool discWord(uint32_t catId, uint32_t offset, uint32_t* v) {
  // Offset 0 is read as the playing time in seconds (cdDuration), offset 4 as the number that
  // field 351 prints in hexadecimal. If the function returns false, the value must not be used.
  return dbRecordWord(dbCatEntry(catId, ceDiscRecord), offset, true, v);
}

std::u16string cdDuration(uint32_t catId) {
  uint32_t seconds = 0;
  return discWord(catId, 0, &seconds) ? strTake(strFromDuration(seconds, false, false, false, false)) : std::u16string();
}

// Reads r.h unchecked, so it belongs in rows marked with header = true. The field id decides the
// rounding, and an id that dbTokenSizeText doesn't list would come out empty.
strBlock sizeOrEmpty(const catReq& r, uint64_t v) {
  return r.h->mediumKind == mkAudioCd ? emptyText() : dbTokenSizeText(v, r.field);
}
strBlock countOrEmpty(const catReq& r, uint64_t v) {
  return r.h->mediumKind == mkAudioCd ? emptyText() : grouped(v);
}
// Two different blanks: a plain audio CD gives an empty text, any other medium with a zero date
// gives the "not available" text. The zero is tested before formatting, so it is never shown as a
// date.
strBlock volumeDate(const catReq& r, uint32_t v) {
  if (r.h->mediumKind == mkAudioCd) return emptyText();
  return v ? dateText(v, formOr(r.form, cnvDateShortTime)) : strFromResource(strIdNotAvailable);
}

// Fields 18 and 171: the year and the genre of an audio CD.
std::u16string cdText(const catReq& r, uint32_t type) {
  // Genre and year are read as 8-bit text whatever the catalog's UTF-8 flag says, unlike the name
  // and comment, which follow the flag.
  return r.h && isAudioCd(*r.h) ? storeText(r.catId, type, form::ansi) : std::u16string();
}

// Asks for the 64-bit mark in the four-digit ids that end in 2. 1172 % 10 is 2, so 1172, 1192 and
// 1212 may carry it; 1171, 1191, 1211 and the short ids 51, 117, 119 and 121 don't.
strBlock version(const catReq& r) {
  const bool mark = r.field % 10 == 2 && r.field > 1000;
  return dbCatVersionText(r.t, r.field, mark);
}

// The UTF-8 entry whose type is the field id (location, serial number, the
// free fields, UUID, disc ids, shortcut target).
strBlock sameType(const catReq& r) { return store(r, r.field, form::utf8); }

constexpr std::u16string_view byteOrder(bool ppc) { return ppc ? u"ppc" : u"ntl"; }

// The catalog's entry in the auto-update list: its time of day and interval
// (with the weekday and weekend switches for the intervals that are no
// weekday), a date in form 4, a switch as a black circle; empty without an
// entry.
bool hasAutoUpdate(const catReq& r) { return dbAutoUpdate().getMode(r.catId) != 0xFFFFFFFFu; }
// Joins the time, " /", the interval's text and, where they apply, two signs. The entry is checked
// first, because a mode of 0xFFFFFFFF means there is none and must not reach intervalText.
strBlock autoUpdateTime(const catReq& r) {
  const dbAutoUpdateHooks& au = dbAutoUpdate();
  if (!hasAutoUpdate(r)) return emptyText();
  const uint32_t mode = au.getMode(r.catId);
  std::u16string s = strTake(strFromRwTime(au.getTime(r.catId, aupdTimeValue), 9, false));
  s += u" /";
  s += strTake(allocated(au.intervalText(mode)));
  // Modes 10 to 16 are the seven weekdays and need no switches. Any other mode ends in two signs,
  // weekday first: mode 3 with weekdays on and weekends off ends in "+-".
  if (mode < 10 || mode > 16) {
    s += au.getFlag(r.catId, aupdFlagWeekday) ? u'+' : u'-';
    s += au.getFlag(r.catId, aupdFlagWeekend) ? u'+' : u'-';
  }
  return strFromView(s);
}
// The date is an argument, so the rows call getTime or nextDue before the entry is checked here,
// also for a catalog that has none. A zero date gives an empty text.
strBlock autoUpdateDate(const catReq& r, uint32_t date) {
  return hasAutoUpdate(r) && date ? strFromRwTime(date, 4, false) : emptyText();
}
strBlock autoUpdateMark(const catReq& r, uint32_t flag) {
  return strFromView(hasAutoUpdate(r) && dbAutoUpdate().getFlag(r.catId, flag) ? u"\u25CF" : u"");
}

// Rows by field id, ascending (checked below).
constexpr catRow kCatRows[] = {
    {1, false, [](const catReq& r) { return store(r, ceName, form::catalog); }},
    {2, false, [](const catReq& r) { return store(r, ceComment, form::catalog, r.maxLength); }},
    {4, false, [](const catReq& r) { return store(r, ceVolumeName, form::catalog); }},
    {5, false, [](const catReq& r) { return store(r, ceFileName, form::utf8); }},
    {6, false, [](const catReq& r) { return catalogPath(r, true); }},
    {8, true, [](const catReq& r) { return dbTokenKindText(r.t, false); }},
    {11, false, [](const catReq& r) { return store(r, ceFileSystemName, form::catalog); }},
    {12, false, [](const catReq& r) { return store(r, ceVolumeSerial, form::catalog); }},
    {13, false, [](const catReq& r) { return strFromView(startPath(r.catId)); }},
    {14, true, [](const catReq& r) { return allocated(optGetLabelName((r.h->flags & catFlagLabelMask) >> catFlagLabelShift)); }},
    {17, true,
     [](const catReq& r) {
       // With all parts present the text reads "duration, kind, genre (year)". A missing genre or
       // year drops out together with its own separator or brackets.
       if (!isAudioCd(*r.h)) return emptyText();
       std::u16string s = cdDuration(r.catId) + u", ";
       s += strTake(strFromResource(r.h->mediumKind == mkExtendedAudioCd ? strIdExtAudioCd : strIdAudioCd));
       const std::u16string genre = cdText(r, ceGenre), year = cdText(r, ceYear);
       if (!genre.empty()) s += u", " + genre;
       if (!year.empty()) s += u" (" + year + u")";
       return strFromView(s);
     }},
    {18, true, [](const catReq& r) { return strFromView(cdText(r, ceYear)); }},
    {19, false, [](const catReq& r) { return store(r, ceMcn, form::utf8); }},
    {24, false, sameType},
    {25, false, sameType},
    {26, false, sameType},
    {27, false, sameType},
    {28, false, sameType},
    {29, false, sameType},
    {30, false, sameType},
    {31, false, sameType},
    {33, false, sameType},
    {34, false, sameType},
    {35, false, sameType},
    {36, false, sameType},
    {41, false, sameType},
    {51, true, version},
    {61, false, [](const catReq& r) { return catalogPath(r, false); }},
    {62, false, [](const catReq& r) { return catalogPath(r, false); }},
    {63, false, [](const catReq& r) { return catalogPath(r, false); }},
    {101, false, [](const catReq& r) { return store(r, ceName, form::catalog); }},
    {103, true, [](const catReq& r) { return strFromMediaKind(static_cast<int>(r.h->mediumKind)); }},
    {104, true,
     [](const catReq& r) {
       switch (r.h->format) {
         case catFormatOldest: return strFromResource(strIdFormatLegacy);
         case catFormat32:
         case catFormat32BE: return strFromResource(strIdFormat32);
         case catFormat64: return strFromResource(strIdFormat64);
         default: return emptyText();
       }
     }},
    {105, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatSize(r.catId)); }},
    {106, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatUsedSize(r.catId)); }},
    {107, true, [](const catReq& r) { return sizeOrEmpty(r, r.h->freeBytes); }},
    {109, true, [](const catReq& r) { return countOrEmpty(r, r.h->fileCount); }},
    {110, true, [](const catReq& r) { return countOrEmpty(r, r.h->folderCount); }},
    {111, true, [](const catReq& r) { return volumeDate(r, r.h->volumeCreated); }},
    {112, true, [](const catReq& r) { return volumeDate(r, r.h->volumeModified); }},
    {114, true, [](const catReq& r) { return dbTokenSizeText(r.h->catFileSize, r.field); }},
    {116, true, [](const catReq& r) { return dateText(r.h->created, formOr(r.form, cnvDateShortTime)); }},
    {117, true, version},
    {118, true, [](const catReq& r) { return dateText(r.h->modified, formOr(r.form, cnvDateShortTime)); }},
    {119, true, version},
    {120, true, [](const catReq& r) { return dateText(r.h->updated, formOr(r.form, cnvDateShortTime)); }},
    {121, true, version},
    {122, true,
     [](const catReq& r) {
       // An extended audio CD has its tracks counted from the catalog, while a plain one takes the
       // header's file count as the number of tracks. Other media give an empty text, not a zero.
       if (r.h->mediumKind == mkExtendedAudioCd) return plain(dbCatTrackCount(r.catId, r.h));
       return r.h->mediumKind == mkAudioCd ? grouped(r.h->fileCount) : emptyText();
     }},
    {123, true, [](const catReq& r) { return strFromView(isAudioCd(*r.h) ? cdDuration(r.catId) : u""); }},
    {131, false,
     [](const catReq& r) {
       // Gives the last part of a folder catalog's start path, but only when it says more than the
       // catalog's name. The path /data/Photos gives "Photos" in a catalog named Backup and an
       // empty text in one named Photos. A slash left at the end is removed before the comparison,
       // or the two would not match.
       const CatHeader* h = dbFindCatPtr(r.catId);
       if (!h || !isFolderCatalog(*h)) return emptyText();
       strBlock path = strFromView(startPath(r.catId));
       std::u16string last = strTake(strAfterLastChar(path, u'/'));
       memFreeDA(&path);
       if (!last.empty() && last.back() == u'/') last.pop_back();
       if (strEqualView(last, storeText(r.catId, ceName, form::catalog), false)) last.clear();
       return strFromView(last);
     }},
    {134, true, [](const catReq& r) { return dbTokenKindText(r.t, true); }},
    {136, false, [](const catReq& r) { return yesNo(dbCatHasPreviews(r.catId)); }},
    {137, false, [](const catReq& r) { return yesNo(dbCatOptionBit(r.catId, catOptFileCheck)); }},
    {138, false,
     [](const catReq& r) {
       // Steps from the catalog to the folder that holds it. The catalog token's id1 is the
       // folder's id, so a folder token is built from it and asked for its name (field 1); id 0
       // gives the library's name.
       const Token folder{tokenKindCatFolder, r.t.id1, tokenNoId, tokenNoId, dbCatFldParent(r.t.id1)};
       return dbCatFolderText(folder, 1, 0, -1);
     }},
    {139, false, [](const catReq& r) { return strFromView(volumeText(r)); }},
    {140, false,
     [](const catReq& r) {
       bool xcf = false;
       strBlock s = yesNo(readOnly(r.t, &xcf));
       // The suffix tells a catalog that is read-only just because of the option for extended
       // catalogs from one that is read-only for another reason.
       if (xcf) strAppendView(&s, u" (xcf)");
       return s;
     }},
    {141, false, [](const catReq& r) { return store(r, ceComputerName, form::utf8); }},
    {143, false, [](const catReq& r) { return store(r, ceName, form::catalog); }},
    {150, true,
     [](const catReq& r) {
       // The constricted bit alone shows nothing; it only adds a suffix to a catalog that is
       // already marked incomplete.
       if (!(r.h->catOptions & catOptionIncomplete)) return emptyText();
       strBlock s = strFromResource(strIdIncomplete);
       if (r.h->catOptions & catOptionConstricted) strAppendView(&s, u" (xcf)");
       return s;
     }},
    {171, true, [](const catReq& r) { return strFromView(cdText(r, ceGenre)); }},
    {351, true,
     [](const catReq& r) {
       uint32_t id = 0;
       return isAudioCd(*r.h) && discWord(r.catId, 4, &id) ? strFromHex32(id, false) : emptyText();
     }},
    {401, true, autoUpdateTime},
    {402, true, [](const catReq& r) { return autoUpdateDate(r, dbAutoUpdate().getTime(r.catId, aupdLastStart)); }},
    {403, true, [](const catReq& r) { return autoUpdateMark(r, aupdFlagPreferStored); }},
    {404, true, [](const catReq& r) { return autoUpdateMark(r, aupdFlagSerialize); }},
    {405, true, [](const catReq& r) { return autoUpdateDate(r, dbAutoUpdate().nextDue(r.catId)); }},
    {512, false, [](const catReq& r) { return store(r, ceUncRoot, form::utf8); }},
    {513, false, [](const catReq& r) { return store(r, cePreferredPath, form::utf8); }},
    {514, false, [](const catReq& r) { return store(r, ceVolumePath3, form::utf8); }},
    {515, false, [](const catReq& r) { return strFromView(volumeLabel(r)); }},
    {555, false, [](const catReq& r) { return dbCatStatsText(r.catId); }},
    {600, false,
     [](const catReq& r) {
       // The settings count only when found was set. Without them, or with image previews switched
       // off in them, the text is empty instead of a size that isn't in use.
       bool found = false;
       const ScanSettings s = optCatalogScanSettings(r.catId, false, &found);
       return found && s.prfScnImgPreviews ? plain(s.prfScnImgPrvSize) : emptyText();
     }},
    {700, true, [](const catReq& r) { return strFromSize(r.h->headerSize, 2); }},
    {701, true, [](const catReq& r) { return strFromSize(r.h->itemInfoSize, 2); }},
    {702, true,
     [](const catReq& r) {
       // The product is formed in 128 bits because count times size could pass 64 bits and wrap to
       // a small number. A product of 2^64 is one past the range and is shown as UINT64_MAX.
       const unsigned __int128 bytes = static_cast<unsigned __int128>(r.h->itemCount) * r.h->itemInfoSize;
       return strFromSize(bytes > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bytes), static_cast<int>(formOr(r.form, 4)));
     }},
    {703, true, [](const catReq& r) { return strFromSize(r.h->inSize, static_cast<int>(formOr(r.form, 4))); }},
    {704, true, [](const catReq& r) { return strFromSize(r.h->blobZoneOffset, 2); }},
    {705, true, [](const catReq& r) { return strFromSize(r.h->blobZoneSize, 4); }},
    {706, true, [](const catReq& r) { return strFromSize(r.h->ceSize, 4); }},
    {707, true,
     [](const catReq& r) {
       // Items, data and texts have separate flags and appear in this order. With just the item
       // flag set the result is "ppc; ntl; ntl".
       std::u16string s(byteOrder(r.h->flags & catFlagLegacyItems));
       s += u"; ";
       s += byteOrder(r.h->flags & catFlagLegacyData);
       s += u"; ";
       s += byteOrder(r.h->flags & catFlagLegacyTexts);
       return strFromView(s);
     }},
    {1051, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatSize(r.catId)); }},
    {1052, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatSize(r.catId)); }},
    {1053, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatSize(r.catId)); }},
    {1062, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatUsedSize(r.catId)); }},
    {1063, true, [](const catReq& r) { return sizeOrEmpty(r, dbCatUsedSize(r.catId)); }},
    {1071, true, [](const catReq& r) { return sizeOrEmpty(r, r.h->freeBytes); }},
    {1072, true, [](const catReq& r) { return sizeOrEmpty(r, r.h->freeBytes); }},
    {1073, true, [](const catReq& r) { return sizeOrEmpty(r, r.h->freeBytes); }},
    {1101, true, [](const catReq& r) { return countOrEmpty(r, r.h->itemCount); }},
    {1111, true,
     [](const catReq& r) {
       return r.h->mediumKind == mkAudioCd ? emptyText() : strFileSystemName(r.h->fileSystem, false);
     }},
    {1141, true, [](const catReq& r) { return dbTokenSizeText(r.h->catFileSize, r.field); }},
    {1142, true, [](const catReq& r) { return dbTokenSizeText(r.h->catFileSize, r.field); }},
    {1143, true, [](const catReq& r) { return dbTokenSizeText(r.h->catFileSize, r.field); }},
    {1161, true, [](const catReq& r) { return dateText(r.h->created, cnvDateShort); }},
    {1162, true, [](const catReq& r) { return dateText(r.h->created, cnvDateDayMonth); }},
    {1171, true, version},
    {1172, true, version},
    {1181, true, [](const catReq& r) { return dateText(r.h->modified, cnvDateShort); }},
    {1182, true, [](const catReq& r) { return dateText(r.h->modified, cnvDateDayMonth); }},
    {1191, true, version},
    {1192, true, version},
    {1200, true,
     [](const catReq& r) {
       // A form given by the caller shows the update date as it is, even when it is zero. The
       // fallback to the modification date belongs to the default form alone.
       if (r.form >= 0) return dateText(r.h->updated, static_cast<uint32_t>(r.form));
       return dateText(r.h->updated ? r.h->updated : r.h->modified, cnvDateShortTime);
     }},
    {1201, true, [](const catReq& r) { return dateText(r.h->updated, formOr(r.form, cnvDateShort)); }},
    {1202, true, [](const catReq& r) { return dateText(r.h->updated, formOr(r.form, cnvDateDayMonth)); }},
    {1211, true, version},
    {1212, true, version},
    {1371, false, [](const catReq& r) { return yesNo(dbCatOptionBit(r.catId, catOptIncomplete)); }},
    {1372, false, [](const catReq& r) { return yesNo(dbCatHasEntry37(r.catId)); }},
};

// Runs while compiling, on both row tables. Equal neighbours fail as well as falling ones, so a
// field id entered twice stops the build.
template <class Row, size_t N>
constexpr bool ascending(const Row (&rows)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (rows[i - 1].field >= rows[i].field) return false;
  return true;
}
static_assert(ascending(kCatRows), "rows in ascending field id");

// Binary search, which relies on the order that the assertions check. lower_bound gives the first
// row that isn't below the field: for 3 in the catalog table that is row 4, so the id has to be
// compared before the row is used. A field above the last row gives the end of the table, which
// must not be read.
template <class Row, size_t N>
const Row* findRow(const Row (&rows)[N], uint16_t field) {
  const Row* r = std::lower_bound(rows, rows + N, field, [](const Row& a, uint16_t f) { return a.field < f; });
  return r != rows + N && r->field == field ? r : nullptr;
}

// ---- catalog folders --------------------------------------------------------------------

struct fldReq {
  const Token& t;
  uint16_t field;
  uint32_t maxLength;
  int32_t form;
  // Null unless the row is marked needs::record, so a row that reads it must carry that mark.
  const catFld* rec;           // the folder's record, for the rows that read it
  // Points to a summary in any case, but it is filled only for rows marked needs::summary. A row
  // with the wrong mark would show zeros and not fail.
  const catFldSummary* total;  // the folder's summary, for the rows that read it
};

// Tells dbCatFolderText what to fetch before it calls the row, so that a plain name or path
// doesn't cost a summary of the folder. If the fetch fails, the field's text is empty and the row
// isn't called.
enum class needs : uint8_t { nothing, record, summary };

struct fldRow {
  uint16_t field;
  needs what;
  strBlock (*text)(const fldReq&);
};

// Takes the whole text from the folder's entry and cuts it afterwards, with the same care for
// surrogate pairs as catalog texts.
strBlock folderStore(const fldReq& r, uint32_t type, uint32_t maxLength = 0) {
  std::u16string v = strTake(allocated(dbCatFldText(r.t.id1, type)));
  cutTo(&v, maxLength);
  return strFromView(v);
}
// Folder 0 is the root of the library. Its name comes from the string table and not from a stored
// entry.
strBlock folderName(const fldReq& r) {
  return r.t.id1 == 0 ? strFromResource(strIdLibrary) : folderStore(r, cfName);
}
strBlock folderPath(const fldReq& r, bool followShortcuts, bool folderOnly) {
  return allocated(dbTokenPath(r.t, followShortcuts, folderOnly));
}
strBlock summarySize(const fldReq& r, uint64_t bytes) { return dbTokenSizeText(bytes, r.field); }
// Used for the track count, which stays blank at zero; file, folder and catalog counts go through
// grouped and show their zero.
strBlock nonZero(uint64_t n) { return n ? grouped(n) : emptyText(); }
// The used part of the capacity; none from a summary whose free space is the larger.
uint64_t taken(const catFldSummary& s) { return s.capacity > s.free ? s.capacity - s.free : 0; }

// Rows by field id, ascending (checked below).
constexpr fldRow kFolderRows[] = {
    {1, needs::nothing, folderName},
    {2, needs::nothing, [](const fldReq& r) { return folderStore(r, cfComment, r.maxLength); }},
    {4, needs::nothing, [](const fldReq&) { return emptyText(); }},
    {5, needs::nothing, folderName},
    {6, needs::nothing, [](const fldReq& r) { return folderPath(r, false, true); }},
    {14, needs::record, [](const fldReq& r) { return allocated(optGetLabelName(r.rec->label & 15)); }},
    {61, needs::nothing, [](const fldReq& r) { return folderPath(r, false, false); }},
    {62, needs::nothing, [](const fldReq& r) { return folderPath(r, true, false); }},
    {64, needs::nothing, [](const fldReq& r) { return folderPath(r, false, true); }},
    {65, needs::nothing, [](const fldReq& r) { return folderStore(r, cfShortcutName); }},
    {66, needs::nothing,
     [](const fldReq& r) {
       // The shortcut's own path: the parent's folder and the shortcut's file name.
       const uint32_t parent = r.t.id1 == 0 ? 0 : dbCatFldParent(r.t.id1);
       // The parent's path may or may not end in a slash, so one is added where needed: /lib/A and
       // B give /lib/A/B. An empty parent path gets none, which leaves the bare file name. The
       // root serves as its own parent.
       std::u16string path = strTake(allocated(dbTokenPath(tokenCatFolder(parent), true, true)));
       if (!path.empty() && path.back() != u'/') path += u'/';
       return strFromView(path + strTake(folderStore(r, cfShortcutName)));
     }},
    {67, needs::nothing, [](const fldReq& r) { return folderStore(r, cfShortcutTarget); }},
    {101, needs::nothing, folderName},
    {105, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->capacity); }},
    {106, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->used); }},
    {107, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->free); }},
    {108, needs::summary, [](const fldReq& r) { return summarySize(r, taken(*r.total)); }},
    {109, needs::summary, [](const fldReq& r) { return grouped(r.total->files); }},
    {110, needs::summary, [](const fldReq& r) { return grouped(r.total->folders); }},
    {114, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->fileSizes); }},
    {116, needs::record, [](const fldReq& r) { return dateText(r.rec->created, formOr(r.form, 4)); }},
    {118, needs::record, [](const fldReq& r) { return dateText(r.rec->modified, formOr(r.form, 4)); }},
    {122, needs::summary, [](const fldReq& r) { return nonZero(r.total->tracks); }},
    {123, needs::summary,
     [](const fldReq& r) { return r.total->duration ? allocated(strFromSecondsUnits(r.total->duration)) : emptyText(); }},
    {140, needs::nothing, [](const fldReq& r) { return yesNo(dbTokenIsReadOnly(r.t)); }},
    {300, needs::summary, [](const fldReq& r) { return grouped(r.total->catalogs); }},
    {301, needs::summary, [](const fldReq& r) { return grouped(r.total->subFolders); }},
    {380, needs::summary, [](const fldReq& r) { return grouped(r.total->inMemory); }},
    {1051, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->capacity); }},
    {1052, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->capacity); }},
    {1053, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->capacity); }},
    {1062, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->used); }},
    {1063, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->used); }},
    {1072, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->free); }},
    {1073, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->free); }},
    {1083, needs::summary, [](const fldReq& r) { return summarySize(r, taken(*r.total)); }},
    {1101, needs::summary, [](const fldReq& r) { return grouped(r.total->files + r.total->folders); }},
    {1142, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->fileSizes); }},
    {1143, needs::summary, [](const fldReq& r) { return summarySize(r, r.total->fileSizes); }},
    {1161, needs::record, [](const fldReq& r) { return dateText(r.rec->created, 3); }},
    {1162, needs::record, [](const fldReq& r) { return dateText(r.rec->created, 0); }},
};
static_assert(ascending(kFolderRows), "rows in ascending field id");

// The field text of a token of any kind.
strBlock fieldText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  // Goes through dbTokenText, so the four functions below that use it accept tokens other than
  // catalogs and folders. The block is allocated even for an empty text, and the caller frees it.
  return allocated(dbTokenText(t, fieldId, maxLength, form));
}

}  // namespace

// Decodes the bytes of a store entry into a new string that the caller owns; a null address or
// zero length gives an allocated empty string. The length limit is applied twice: roughly in bytes
// before decoding, so that a long text isn't converted in full, and exactly in UTF-16 units
// afterwards.
strBlock dbStoredText(const uint8_t* bytes, uint64_t length, bool ansi, uint32_t maxLength) {
  if (!bytes || length == 0) return emptyText();
  if (ansi) {
    // An 8-bit text ends at its first zero byte, or at the full length if there is none. This
    // comes before the limit so that the limit is compared with the real text. UTF-8 entries are
    // not searched for a zero here.
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, length));
    if (end) length = static_cast<uint64_t>(end - bytes);
  }
  // A unit takes at most three UTF-8 bytes (a pair of units four), so the
  // first 3 x maxLength bytes, cut back to a character's start, hold the
  // text that is kept.
  if (maxLength && length > (ansi ? maxLength : uint64_t(maxLength) * 3)) {
    // An 8-bit character is one byte, so there the limit is exact. For UTF-8, take maxLength 2 and
    // "a€€", 7 bytes: the limit is 6, but byte 6 is the tail of the second euro sign, so the
    // length steps back to 4, where that sign starts, and "a€" remains. bytes[length] is within
    // the entry because the length has just been lowered.
    length = ansi ? maxLength : uint64_t(maxLength) * 3;
    while (!ansi && length > 0 && (bytes[length] & 0xC0) == 0x80) --length;
  }
  strBlock s = ansi ? strFromAnsi(reinterpret_cast<const char*>(bytes), length) : strFromUtf8(bytes, length);
  std::u16string v = strTake(s);
  // Short characters leave too much after the byte cut: with maxLength 2, "abcdefgh" is first cut
  // to 6 bytes and becomes "ab" only here.
  cutTo(&v, maxLength);
  return strFromView(v);
}

// Reads the ids out of the row tables, so a new row is listed without further work and the result
// is in ascending order. Any other token kind gives an empty list.
std::vector<uint16_t> dbCatTextFieldIds(uint16_t kind) {
  std::vector<uint16_t> ids;
  if (kind == tokenKindCatalog)
    for (const catRow& r : kCatRows) ids.push_back(r.field);
  if (kind == tokenKindCatFolder)
    for (const fldRow& r : kFolderRows) ids.push_back(r.field);
  return ids;
}

// Finds the row, fetches what the row needs and calls it. The other kind, an unknown field and a
// failed fetch all end in the same allocated empty string, which the caller frees like any other
// result. Only the low 16 bits of the field id count.
strBlock dbCatFolderText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  if (t.kind != tokenKindCatFolder) return emptyText();
  const fldRow* row = findRow(kFolderRows, static_cast<uint16_t>(fieldId));
  if (!row) return emptyText();
  catFld* rec = nullptr;
  catFldSummary total{};
  if (row->what == needs::record && dbFindCatFld(t.id1, &rec) != stOk) return emptyText();
  if (row->what == needs::summary && dbCatFldSummary(t.id1, &total) != stOk) return emptyText();
  // Both pointers refer to data of this call, or to a record looked up for it, so the request must
  // not be kept after the row returns.
  const fldReq r{t, row->field, maxLength, form, rec, &total};
  return allocated(row->text(r));
}

// The counterpart of dbCatFolderText for catalogs, with the catalog's id in id2. Some rows lead
// back to other functions here, such as dbTokenKindText, dbCatVersionText or, for field 138,
// dbCatFolderText.
strBlock dbCatalogText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  if (t.kind != tokenKindCatalog) return emptyText();
  const catRow* row = findRow(kCatRows, static_cast<uint16_t>(fieldId));
  if (!row) return emptyText();
  catReq r{t, t.id2, row->field, maxLength, form, nullptr};
  if (row->header) {
    r.h = dbFindCatPtr(t.id2);
    // Stops before the row is called, since rows marked with header = true use r.h without a test.
    if (!r.h) return emptyText();
  }
  return allocated(row->text(r));
}

// Appends the digit 3 to a size field's id, which gives the variant that dbTokenSizeText prints in
// form 2: 105 becomes 1053 and 114 becomes 1143. Any other id gives 0. The result for 108, 1083,
// has a row for folders but none for catalogs.
uint32_t dbGroupedBytesField(uint32_t sizeField) {
  constexpr uint32_t kUnitsForms[] = {105, 106, 107, 108, 114};
  for (uint32_t f : kUnitsForms)
    if (f == sizeField) return sizeField * 10 + 3;
  return 0;
}

// The field id alone chooses the form. A size row added to one of the tables needs its id here as
// well, or its text stays empty.
strBlock dbTokenSizeText(uint64_t bytes, uint32_t fieldId) {
  switch (static_cast<uint16_t>(fieldId)) {
    case 105:
    case 106:
    case 107:
    case 108:
    case 114: return strFromSize(bytes, 4);
    case 1051:
    case 1071:
    case 1141: {
      // These ids switch forms by magnitude, at 100 x 1000 or 100 x 1024 bytes depending on the
      // option. With the option off, 102399 still uses form 3 and 102400 uses form 4.
      const uint64_t below = optGetBool(prfUseDecimalBytes) ? 100000 : 102400;
      return strFromSize(bytes, bytes < below ? 3 : 4);
    }
    case 1052:
    case 1062:
    case 1072:
    case 1142: return strFromSize(bytes, 3);
    case 1053:
    case 1063:
    case 1073:
    case 1083:
    case 1143: return strFromSize(bytes, 2);
    default: return emptyText();
  }
}

// Fills a caller's 8-bit buffer, where dbTokenKindText returns a string. On stOk the buffer holds
// a zero-terminated text, cut if it was too long; on failure it is left untouched, so the status
// has to be checked first.
statusCode dbCatKindText(const Token& t, char* buffer, uint32_t size) {
  if (t.kind != tokenKindCatalog || !buffer || size == 0) return stFail;
  const CatHeader* h = dbGetCatPtr(t.id2);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, t.id2);
    return stNotFound;
  }
  // The kind's name is at most 30 bytes of 8-bit text.
  char name[31];
  // The names follow each other in the string table in the order of the medium kinds. A kind above
  // mkKindMax would pick an unrelated string, so it gets the "not available" text.
  const uint32_t id = h->mediumKind <= mkKindMax ? uint32_t(strIdMediumKindBase) + h->mediumKind : uint32_t(strIdNotAvailable);
  if (uLoadText(static_cast<uint16_t>(id), name, sizeof name) != stOk) name[0] = 0;
  std::string text;
  if (isFolderCatalog(*h)) {
    char prefix[64];
    // A prefix that can't be loaded is left out and the name stands alone; the function still
    // succeeds.
    if (uLoadText(strIdFolderOn, prefix, sizeof prefix) == stOk) text = prefix;
  }
  text += name;
  // One byte is kept for the closing zero: size 8 keeps at most 7 bytes of text, size 1 just the
  // zero. A size of 0 was refused above, so size - 1 can't wrap.
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return stOk;
}

// Describes items by their file name and whether they are folders, catalogs by their medium. With
// details, an audio CD gains genre and year and a folder catalog its volume in quotes; items
// ignore the switch. Folders and other token kinds give an empty text.
strBlock dbTokenKindText(const Token& t, bool details) {
  if (t.kind == tokenKindItem || t.kind == tokenKindFoundItem) {
    strBlock name = dbTokenText(t, 5, 0, -1);
    strBlock s = dbItemKindText(dbTokenIsFolder(t, kindIdFolder), name);
    memFreeDA(&name);
    return s;
  }
  if (t.kind != tokenKindCatalog) return emptyText();
  const CatHeader* h = dbGetCatPtr(t.id2);
  if (!h) return emptyText();
  strBlock s = strFromMediaKind(static_cast<int>(h->mediumKind));
  if (isFolderCatalog(*h)) strPrependResource(&s, strIdFolderOn);
  if (!details) return allocated(s);
  if (isAudioCd(*h)) {
    // Genre comes before year, and each brings its own comma, so a missing one leaves no gap.
    for (uint32_t type : {uint32_t(ceGenre), uint32_t(ceYear)}) {
      const std::u16string v = storeText(t.id2, type, form::ansi);
      if (!v.empty()) strAppendView(&s, u", " + v);
    }
  } else if (isFolderCatalog(*h)) {
    // The header may stay null because volumeText and volumeLabel don't use r.h; the label looks
    // the header up itself. Length 0 asks for the whole text.
    const catReq r{t, t.id2, 139, 0, -1, nullptr};
    strBlock volume = strFromView(volumeText(r));
    // Tested before quoting, so that a catalog without a volume text doesn't end in an empty pair
    // of quotes.
    if (strLength(volume)) {
      strQuote(&volume);
      strAppendView(&s, u" ");
      strAppend(&s, volume);
    }
    memFreeDA(&volume);
  }
  return allocated(s);
}

// The field id picks one of three stamps: creator, updater, or last modifier for the remaining
// version fields (51, 119, 1191, 1192). A zero stamp means no version and gives an empty text.
// mark64 only permits the 64-bit mark; the stamps and option bits decide whether it appears.
strBlock dbCatVersionText(const Token& t, uint32_t fieldId, bool mark64) {
  if (t.kind != tokenKindCatalog || t.id2 == dbNoCatalog) return emptyText();
  const CatHeader* h = dbGetCatPtr(t.id2);
  if (!h) return emptyText();
  const uint16_t field = static_cast<uint16_t>(fieldId);
  const bool creator = field == 117 || field == 1171 || field == 1172;
  const bool updater = field == 121 || field == 1211 || field == 1212;
  const uint32_t stamp = creator ? h->createdBy : updater ? h->updatedBy : h->modifiedBy;
  if (stamp == 0) return emptyText();
  const bool letters = field == 51 || field == 117 || field == 119 || field == 121;
  strBlock s = allocated(strFromVersionStamp(stamp, !letters));
  // Versions from 6.4.0 on write the 64-bit form; the creator's and the
  // last writer's option bits tell whether they did.
  constexpr uint32_t k640 = 0x0603FF;
  // The top byte is masked off, as it isn't part of the number and would outweigh it. 0x060400 is
  // greater than k640 and passes, 0x0603FF does not. The updater's fields take the second branch,
  // like the modifier's.
  const bool written64 = creator ? (h->catOptions & catOptionNotUpdated) && (h->createdBy & 0xFFFFFF) > k640
                                 : (h->catOptions & catOptionSaved) && (h->modifiedBy & 0xFFFFFF) > k640;
  // The top byte of the stamp that is shown is tested here; a stamp with 'M' there gets no mark,
  // whatever the option bits say.
  if (mark64 && (stamp >> 24) != 'M' && written64) strAppendView(&s, u" (64bit)");
  return s;
}

// Returns stOk even when there is no text. In that case, and with na false, the buffer isn't
// written at all, so a caller that reads it afterwards has to preset it.
statusCode dbTokenFieldBuffer(const Token& t, uint32_t fieldId, char16_t* buffer, uint32_t size, bool na) {
  strBlock s = fieldText(t, fieldId, 0, -1);
  if (!strLength(s) && na) {
    // The empty string is still an allocated block and must be freed before s is replaced.
    memFreeDA(&s);
    s = strFromResource(strIdNotAvailable);
  }
  if (strLength(s) && buffer && size) strToWideBuffer(s, buffer, size);
  memFreeDA(&s);
  return stOk;
}

// Unlike dbTokenFieldBuffer, it reports whether there was a text: stFail means that setText wasn't
// called and the target keeps what it had. With na set, an empty field shows the "not available"
// text and counts as set.
statusCode dbSetWindowTextField(const Token& t, uint32_t fieldId, dbTextTarget& target, bool na, bool lineBreaks) {
  strBlock s = fieldText(t, fieldId, 0, -1);
  if (strLength(s) && lineBreaks) strNormalizeNewlines(&s);
  if (!strLength(s) && na) {
    memFreeDA(&s);
    s = strFromResource(strIdNotAvailable);
  }
  const bool set = strLength(s) != 0;
  // The target receives a view into s, which is freed next, so it has to be done with the view
  // when setText returns.
  if (set) target.setText(strView(s));
  memFreeDA(&s);
  return set ? stOk : stFail;
}

// A null target is accepted and does nothing. An empty field leaves the string as it was, and the
// status is stOk either way.
statusCode dbAppendTokenText(strBlock* s, const Token& t, uint32_t fieldId) {
  if (!s) return stOk;
  strBlock text = fieldText(t, fieldId, 0, -1);
  if (strLength(text)) strAppend(s, text);
  memFreeDA(&text);
  return stOk;
}

namespace {

// The catalogs the choices come from, oldest first.
std::vector<Token> scopeCatalogs(const Token& scope) {
  DA list{};
  catFld* folder = nullptr;
  // A folder or catalog that can be found limits the choices to its own contents. Any other scope,
  // also one whose folder or catalog no longer exists, falls through to the list of all catalogs.
  if ((scope.kind == tokenKindCatFolder && dbFindCatFld(scope.id1, &folder) == stOk) ||
      (scope.kind == tokenKindCatalog && dbFindCatPtr(scope.id2)))
    dbCollectTokens(scope, &list, true, collectCatalogs);
  else
    dbListCatalogTokens(&list, false);
  std::vector<Token> out;
  // If sorting fails the result is empty, not unsorted; the list is freed in both cases.
  if (dbSortTokens(&list, sortCreated, false) == stOk)
    for (uint64_t i = 0; i < list.count; ++i) {
      // Refers into the list's memory. push_back copies the token, so the result stays valid after
      // the list is freed.
      const Token& t = reinterpret_cast<const Token*>(list.data)[i];
      if (t.kind == tokenKindCatalog) out.push_back(t);
    }
  memFreeDA(&list);
  return out;
}

// Serves both as the field that is read and as the second key of the strings stored in the output.
constexpr uint32_t kLocationField = 24;
constexpr uint32_t kLocationMax = 255;

}  // namespace

// On entry count is the most choices wanted, on return the number stored. The old contents of out
// are freed first. The text of current, if it has one, becomes choice 0, and the catalogs of the
// scope follow. currentIndex is written only if current gave a text, so the caller should preset
// it. If a call fails, count keeps its old value.
statusCode dbCatLocationChoices(FDA* out, uint32_t* count, const Token& scope, const Token& current, uint32_t* currentIndex) {
  if (!out || !count) return stInvalid;
  memFreeFDA(out, nullptr);
  statusCode st = memInitFDA(out, 1024, false);
  if (st != stOk) return st;
  const uint32_t wanted = *count;
  uint32_t n = 0;
  // A catalog or an item needs its catalog to be present before its text is asked for; the other
  // three kinds are taken as they are.
  const bool currentCounts = current.kind == tokenKindCatFolder || current.kind == tokenKindFindResult ||
                             current.kind == tokenKindFoundItem ||
                             ((current.kind == tokenKindCatalog || current.kind == tokenKindItem) && dbFindCatPtr(current.id2));
  if (currentCounts && n < wanted) {
    strBlock own = fieldText(current, kLocationField, kLocationMax, -1);
    if (strLength(own)) {
      fdaAppendString(own, out, n, kLocationField);
      if (currentIndex) *currentIndex = n;
      ++n;
    }
    memFreeDA(&own);
  }
  // A current catalog has already had its turn above, and would otherwise appear twice. For a
  // current item nothing is skipped, so its catalog still adds its own text. Equal texts of
  // different catalogs are not merged here.
  const uint32_t skip = current.kind == tokenKindCatalog ? current.id2 : dbNoCatalog;
  for (const Token& t : scopeCatalogs(scope)) {
    // Tested before the text is fetched, so the limit also holds for 0 wanted choices and no text
    // is read in vain.
    if (n >= wanted) break;
    if (t.id2 == skip) continue;
    strBlock text = dbCatalogText(t, kLocationField, kLocationMax, -1);
    // The index advances only for a stored text, so the choices are numbered without gaps even
    // when some catalogs have no location.
    if (strLength(text)) fdaAppendString(text, out, n++, kLocationField);
    memFreeDA(&text);
  }
  *count = n;
  return stOk;
}


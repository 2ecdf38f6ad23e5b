// tokenEngine: the text of a field by kind, the composed texts (long
// description, short info, title, kind name), the text of a token list and
// the ways of handing a field text over.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "database/dbCatChecks.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbCatTexts.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "system/fileTypeEngine.h"

namespace {

using u16 = std::u16string;
constexpr std::u16string_view crlf = u"\r\n";

// String ids of the composed texts.
enum : uint32_t {
  sCatalogs = 10,
  sTracks = 92,
  sItem = 8206,
  sItems = 8207,
  sFolderOn = 8350,
  sModified = 8461,
  sBy = 8462,
  sFiles = 8468,
  sFolders = 8469,
  sRecordingDate = 8470,
  sIso = 8645,
  sReadOnly = 8701,
  sVarious = 8730,
  sAvailable = 8757,
  sStatus = 8999,
  sIncomplete = 9000,
  sUpdated = 9043,
  sSubtitles = 9104,
  sAudioTracks = 9110,
  sImageSequence = 9259,
  sChapters = 9262,
  sPublicationDate = 9263,
  sSubtitle = 9308,
  sAudioTrack = 9309,
  sChapter = 9310,
};

constexpr uint32_t codeEpub = ftCode("EPUB");

u16 res(uint32_t id, bool colon = false) { return strTake(strFromResource(id, colon)); }
u16 field(const Token& t, uint32_t fieldId, uint32_t maxChars = 0) {
  return strTake(tokenGetText(t, fieldId, maxChars, -1));
}
strBlock out(const u16& s) { return strFromView(s); }
strBlock empty() { return strFromView(u""); }
// Puts an empty text in place of a missing one, so that callers have a usable block in both cases.
strBlock allocated(strBlock s) { return s.data && s.capacity ? s : empty(); }

u16 sizeText(uint64_t bytes) { return strTake(dbTokenSizeText(bytes, 105)); }
u16 grouped(uint64_t n) { return strTake(strFromSize(n, 1)); }

// Appends the part with the joiner when both are not empty.
void join(u16* s, const u16& part, std::u16string_view joiner) {
  // Only gaps between non-empty parts get a joiner: the parts "", "a", "" and "b" become "a, b".
  if (part.empty()) return;
  if (!s->empty()) *s += joiner;
  *s += part;
}
// Appends lead + text when the text is not empty; true when it did.
bool withLead(u16* s, std::u16string_view lead, const u16& text) {
  // An empty text takes its lead with it, so a missing field leaves no blank line or stray comma.
  // itemDescription uses the answer to learn whether a line was written.
  if (text.empty()) return false;
  *s += lead;
  *s += text;
  return true;
}

bool isAudioCdKind(int32_t medium) {
  return medium == mkAudioCd || medium == mkExtendedAudioCd;
}

// " (xcf)" for a catalog in the 64-bit form while writing those is off.
u16 xcfMark(uint32_t catId) {
  // Goes behind the read-only lines. catalogDescription also marks the format after the file name,
  // there without asking the option.
  return dbCatFormat(catId) == 4 && !optGetBool(prfWriteExtendedCatalogs) ? u" (xcf)" : u"";
}

// ---- catalog folders and catalogs -------------------------------------------------------------

u16 folderDescription(const Token& t) {
  u16 s = field(t, fieldName) + u16(crlf);
  // For the root, id1 0, the path comes from the option RootCatFolder instead of a field.
  if (t.id1 == 0) {
    s += strTake(optGetString(RootCatFolder, false)) + u16(crlf);
  } else if (dbTokenInLockedFolder(t) || dbCatFldLocked(t.id1)) {
    // Field 62 goes out for a locked folder and for folders inside one, the LNK line only for a
    // folder that is locked itself.
    if (dbCatFldLocked(t.id1)) s += u"LNK: " + field(t, 65) + u16(crlf);
    s += field(t, 62) + u16(crlf);
  }
  const u16 catalogs = field(t, 300);
  s += catalogs + u" " + res(sCatalogs);
  // A count that starts with 0 is zero, as 10 starts with 1. There are no sizes or files to tell
  // then, so the text ends here.
  if (!catalogs.empty() && catalogs[0] == u'0') return s;
  s += u", " + field(t, fieldCatFileSize);
  if (t.id1 == 0)
    s += u" (" + sizeText(dbCatFiles().folderFreeSpace(0)) + u" " + res(sAvailable) + u")";
  s += crlf;
  s += field(t, fieldFileCount) + u" " + res(sFiles) + u", " + field(t, 106);
  return s;
}

// Builds the text from top to bottom: name, kind with size or playing time, counts, file and
// catalog folder. Then come lines that depend on the catalog's state: updated, modified,
// incomplete and read-only.
u16 catalogDescription(const Token& t) {
  const uint32_t c = t.id2;
  const int32_t medium = dbCatKind(c);
  const bool audioCd = isAudioCdKind(medium);
  u16 s = field(t, fieldName) + u16(crlf);
  s += strTake(allocated(dbTokenKindText(t, true))) + u", ";
  if (audioCd) {
    const u16 duration = field(t, fieldCdDuration);
    // An audio CD without a known duration shows field 106, as other catalogs do.
    s += duration.empty() ? field(t, 106) : duration;
    s += u", " + field(t, fieldCdTracks) + u" " + res(sTracks);
  } else {
    s += field(t, 106);
    if (dbCatSizesFromItems(c)) s += u" (" + sizeText(dbTokenValue(t, 105)) + u")";
  }
  s += crlf;
  // A plain audio CD gets only the number of tracks from above; an extended one gets this line of
  // files and folders as well.
  if (medium != mkAudioCd)
    s += field(t, fieldFileCount) + u" " + res(sFiles) + u", " + field(t, fieldFolderCount) + u" " + res(sFolders) +
         u16(crlf);
  if (dbCatNameFlag(c)) {
    s += u"LNK: " + field(t, fieldFileName) + u16(crlf) + strTake(allocated(dbCatFilePath(c)));
  } else {
    s += field(t, fieldFileName);
  }
  s += u", " + field(t, 1141);
  if (dbCatFormat(c) == 4) s += u" (xcf)";
  s += crlf;
  s += res(sCatalogFolder, true) + u" " + field(tokenCatFolder(t.id1), fieldName);
  const uint32_t updated = dbTokenInt(t, 120), modified = dbTokenInt(t, fieldModified);
  // No update is known when the time is 0 or dbNoValue32; the line is then left out.
  if (updated != 0 && updated != dbNoValue32)
    s += u16(crlf) + res(sUpdated, true) + u" " + field(t, 120) + u" " + res(sBy) + u" " + field(t, 1211);
  // The line is left out when it would repeat the update: updated 1000 and modified 1003 differ by
  // 3 and give one line, 1005 gives both. The difference is unsigned, so a modified time before
  // the update wraps to a huge number and is shown too. Without an update the time is compared
  // with 0.
  if (modified != dbNoValue32 && static_cast<uint32_t>(modified - (updated == dbNoValue32 ? 0 : updated)) > 4)
    s += u16(crlf) + res(sModified, true) + u" " + field(t, fieldModified) + u" " + res(sBy) + u" " + field(t, 1191);
  if (dbCatOptionBit(c, catOptIncomplete)) {
    s += u16(crlf) + res(sStatus, true) + u" " + res(sIncomplete);
    if (dbCatOptionBit(c, catOptConstricted)) s += u" (xcf)";
  }
  if (dbTokenIsReadOnly(t)) s += u16(crlf) + res(sReadOnly) + xcfMark(c);
  return s;
}

// ---- items and found items ----------------------------------------------------------------------

// The audio tag record's summary line of an item or found item.
u16 audioSummary(const Token& t) {
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  statusCode st = stNotFound;
  if (t.kind == tokenKindItem)
    st = dbItemData(t.id2, t.id3, ieAudioTags, &copy, &length);
  else if (t.kind == tokenKindFoundItem)
    st = dbFind().hitData(t.id2, t.id3, ieAudioTags, &copy, &length);
  u16 s;
  // The summary is made before the record's bytes are freed. Other kinds, and tokens without the
  // record, give an empty text.
  if (st == stOk && copy) s = strTake(allocated(dbAudioTags().summary(copy, length)));
  std::free(copy);
  return s;
}

// A text asked with at most max characters: blanks at the end removed and
// "..." added when it came back at the limit.
u16 limited(const Token& t, uint32_t fieldId, uint32_t max, bool trim) {
  u16 v = field(t, fieldId, max);
  // Settled before the blanks go. With max 200, a text of 200 characters that ends in two blanks
  // becomes 198 characters and "..."; one of nothing but blanks becomes empty and gets no dots.
  const bool full = v.size() >= max;
  if (trim)
    while (!v.empty() && v.back() == u' ') v.pop_back();
  if (full && !v.empty()) v += u"...";
  return v;
}

u16 countPart(int64_t n, uint32_t one, uint32_t many) {
  // A count of zero or below gives nothing, and join then drops the part. 1 takes the string one,
  // 2 and more the string many.
  if (n <= 0) return {};
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lu ", static_cast<unsigned long>(n));
  return strTake(strFromUtf8(buf)) + res(n == 1 ? one : many);
}

// The document text, its blank lines closed up and cut to 200 characters
// with an ellipsis.
u16 documentText(const Token& t) {
  u16 v = field(t, 9);
  // Each round takes one line break out of a double one until none is left: A, three breaks and B
  // end as A, one break and B. The cut comes after, so blank lines do not use up the 200
  // characters.
  for (size_t at; (at = v.find(u"\r\n\r\n")) != u16::npos;) v.erase(at, 2);
  if (v.size() > 200) {
    v.resize(200);
    v += u'\u2026';
  }
  return v;
}

// The order is fixed: name, image sequence, location, then one of three middles for metadata,
// folders or the rest, the modified date and the read-only line. containerKind is the kind of the
// container the token is shown in; tokenGetText passes 0 for none.
u16 itemDescription(const Token& t, uint16_t containerKind) {
  const uint32_t flags = tokenFlags(t);
  u16 s = field(t, (flags & itemFlagOriginalName) ? fieldName : fieldFileName);
  if (tokenTestFlag(t, attrContainerItems)) {
    s += u16(crlf) + res(sImageSequence);
    withLead(&s, u": ", field(t, 163));
  }
  // Found items, album items and those in the kinds from tokenKindUniques to tokenKindDupPane also
  // get their path and catalog. The range test relies on those kinds keeping an unbroken run of
  // numbers.
  if (t.kind == tokenKindFoundItem || containerKind == tokenKindAlbum ||
      (containerKind >= tokenKindUniques && containerKind <= tokenKindDupPane)) {
    Token c = t;
    const Token n = tokenNormalize(c, false);
    // A token can stand for a whole catalog; it is then described as that catalog, and the text
    // begun here is dropped.
    if (n.kind == tokenKindCatalog) return strTake(tokenDescription(n, containerKind));
    withLead(&s, crlf, field(t, fieldParentPath));
    // An item names its catalog in id2; for a hit the id comes from the normalized token.
    const Token catalog = tokenMake(tokenKindCatalog, t.kind == tokenKindItem ? t.id2 : n.id2, 0);
    s += u16(crlf) + res(sKindCatalog, true) + u" \"" + field(catalog, fieldName) + u"\", " +
         strTake(allocated(dbTokenKindText(catalog, true)));
  }
  const bool cdTrack = tokenTestFlag(t, attrCdTrack);
  bool ownLine = false;  // a line went out after the size line
  if (flags & itemFlagMetadata) {
    withLead(&s, crlf, field(t, 17));
    const uint32_t type = tokenFileType(t, false);
    // For videos the counts of audio tracks, subtitles and chapters share a line, which is left
    // out when there are none of them.
    if (ftIsVideo(type)) {
      u16 counts;
      join(&counts, countPart(tokenValue64(t, 1751), sAudioTrack, sAudioTracks), u", ");
      join(&counts, countPart(tokenValue64(t, 1752), sSubtitle, sSubtitles), u", ");
      join(&counts, countPart(tokenValue64(t, 1763), sChapter, sChapters), u", ");
      withLead(&s, crlf, counts);
    }
    withLead(&s, u"\n", audioSummary(t));
    if (!cdTrack) withLead(&s, crlf, field(t, 105));
    u16 exposure;
    join(&exposure, field(t, 3100), u", ");
    join(&exposure, field(t, 3101), u", ");
    join(&exposure, field(t, 3102), u", ");
    const u16 iso = field(t, 3103);
    if (!iso.empty()) join(&exposure, res(sIso) + u" " + iso, u", ");
    // The exposure stays on the size line; setting ownLine still moves the modified date to a line
    // of its own.
    if (withLead(&s, u", ", exposure)) ownLine = true;
    u16 block;
    join(&block, field(t, 2003), u", ");
    join(&block, field(t, 2127), u", ");
    join(&block, limited(t, 2000, 200, true), u", ");
    join(&block, field(t, 2009), u", ");
    join(&block, field(t, 2011), u", ");
    // The parts before this share a line. Fields 2120 and 2136 are joined with a line break, so
    // each starts a new one.
    join(&block, limited(t, 2120, 120, false), crlf);
    join(&block, limited(t, 2136, 120, false), crlf);
    if (withLead(&s, crlf, block)) ownLine = true;
    if (type == codeEpub) {
      for (uint32_t part : {docCreator, docDescription, docCopyright}) {
        const u16 v = strTake(allocated(dbItemDocInfo(&t, part, part == docDescription ? 200 : 0)));
        if (withLead(&s, crlf, v)) ownLine = true;
      }
    } else if (ftIsDocument(type) && (flags & itemFlagDocText)) {
      if (withLead(&s, crlf, documentText(t))) ownLine = true;
    }
    const bool epub = type == codeEpub;
    // This date goes first; field 4058 is asked only when there is none. For EPUB it is headed as
    // the publication date and asks for 3 in place of 5.
    if (dbItemSub20(&t) != 0) {
      s += u16(crlf) + res(epub ? sPublicationDate : sRecordingDate, true) + u" " +
           strTake(allocated(dbTokenSubText20(&t, epub ? 3 : 5)));
      ownLine = true;
    } else {
      const u16 date = field(t, 4058);
      if (!date.empty()) {
        s += u16(crlf) + res(sRecordingDate, true) + u" " + date;
        ownLine = true;
      }
    }
  } else if (flags & itemFlagFolder) {
    Token c = t;
    // An item carries its catalog in id2; only other tokens have to be normalized to learn it.
    const Token n = t.kind == tokenKindItem ? t : tokenNormalize(c, false);
    s += u16(crlf) + res(sFolderOn) + u" " + res(sKindCatalog, true) + u" \"" +
         field(tokenMake(tokenKindCatalog, n.id2, 0), fieldName) + u"\"" + u16(crlf);
    const u16 path = field(t, fieldParentPath);
    if (!path.empty()) s += path + u16(crlf);
    dbFolderSizes sizes{};
    // When the sizes cannot be worked out, just this line is missing and the text goes on.
    if (dbCheckFolderSizes(&t, &sizes) == stOk) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%lu files, %lu folder, ", static_cast<unsigned long>(sizes.files),
                    static_cast<unsigned long>(sizes.subFolders));
      s += strTake(strFromUtf8(buf)) + sizeText(sizes.bytes) + u16(crlf);
    }
    s += field(t, 105);
  } else {
    s += u16(crlf) + field(t, 105);
  }
  if (!cdTrack) {
    const u16 date = field(t, fieldModified);
    // With nothing after the size, the date follows it behind a comma; once ownLine is set it
    // starts a new line. An empty date leaves no label behind.
    if (!date.empty()) s += (ownLine ? u16(crlf) : u16(u", ")) + res(sModified, true) + u" " + date;
  }
  // Either is enough for the line: the read-only answer of the kind or the token's own flag. Edits
  // such as tokenEditTags ask only the first.
  if (tokenIsReadOnly(t) || tokenTestFlag(t, attrShownReadOnly)) {
    Token c = t;
    const Token n = t.kind == tokenKindItem ? t : tokenNormalize(c, false);
    s += u16(crlf) + res(sReadOnly) + xcfMark(n.id2);
  }
  return s;
}

// ---- collections and presets --------------------------------------------------------------------

u16 itemCountText(int64_t n) { return grouped(static_cast<uint64_t>(n)) + u" " + res(n == 1 ? sItem : sItems); }

// albumDescription uses these lines as its end and puts the line break before them itself.
u16 smartFolderLines(const Token& t) {
  u16 s;
  s += field(t, fieldFileName);
  withLead(&s, u", ", field(t, 1141));
  s += crlf;
  s += res(sModified, true) + u" " + field(t, fieldModified);
  return s;
}

u16 albumDescription(const Token& t) {
  u16 s;
  const int64_t n = tokenCollections().albumItemCount(&t);
  if (n >= 0) s += itemCountText(n);
  withLead(&s, u", ", field(t, 1061));
  s += crlf;
  return s + smartFolderLines(t);
}

u16 presetDescription(const Token& t) {
  u16 s = field(t, fieldName);
  const u16 name = field(t, fieldFileName);
  // Without a file name there is no file to tell about, so the preset's name is the whole text.
  if (name.empty()) return s;
  if (!s.empty()) s += crlf;
  s += name;
  withLead(&s, crlf, field(t, fieldModified));
  withLead(&s, u", ", field(t, fieldCatFileSize));
  return s;
}

// tokenInfoText shows these roots by name alone. Both the kind and the comparison must match one
// of the special tokens.
bool isSpecialRoot(const Token& t) {
  for (uint32_t n : {tokenSpecialFindResults, tokenSpecialFindQuery, tokenSpecialQuickFind, tokenSpecialAlbums,
                     tokenSpecialSmartFolders}) {
    const Token s = tokenSpecial(n);
    if (t.kind == s.kind && tokenCompare(t, s) == 0) return true;
  }
  return false;
}

// The text of the options record's text entry or of the page's string.
strBlock columnText(const Token& t) {
  // Ids 4303 to 4307 stand for text entries 0 to 4, so 4305 gives entry 2. For others the low 16
  // bits of id3 are the string id, and the upper half is masked off.
  if (t.id2 >= 4303 && t.id2 <= 4307) return allocated(optGetTextEntry(t.id2 - 4303));
  return allocated(strFromResource(t.id3 & 0xFFFF));
}

strBlock kindText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option) {
  return allocated(tokenKindOpsOf(t.kind).text(t, fieldId, maxChars, option));
}

}  // namespace

// Composed texts branch off first; other fields go to the kind's own text function, and only there
// do maxChars and option count. The composers fetch their parts through field, which leads back
// here, so a description must not ask for tokenFieldDescription or the calls would never end.
strBlock tokenGetText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option) {
  switch (fieldId) {
    case tokenFieldShortInfo:
    case tokenFieldShortInfo2:
      return tokenShortInfo(t);
    case tokenFieldDebugId: {
      char buf[64];
      // Writes the kind and then the three ids: kind 5 with ids 1, 2 and 3 reads 5-1.2.3.
      std::snprintf(buf, sizeof buf, "%d-%lu.%lu.%lu", static_cast<int>(t.kind), static_cast<unsigned long>(t.id1),
                    static_cast<unsigned long>(t.id2), static_cast<unsigned long>(t.id3));
      return strFromUtf8(buf);
    }
    case tokenFieldTitle:
      return tokenInfoText(t);
    case tokenFieldDescription:
      return tokenDescription(t, 0);
    case tokenFieldKindName:
      return tokenKindName(t, false);
    default:
      return kindText(t, fieldId, maxChars, option);
  }
}

strBlock tokenTextTemp(const Token& t, uint32_t fieldId) {
  strBlock s = tokenGetText(t, fieldId, 0, -1);
  strSetTempMark(&s);
  return s;
}

strBlock tokenDescription(const Token& t, uint16_t containerKind) {
  return allocated(tokenKindOpsOf(t.kind).description(t, containerKind));
}

strBlock tokenShortInfo(const Token& t) { return allocated(tokenKindOpsOf(t.kind).shortInfo(t)); }

// Joins the kind name, asked for with its colon, and field 101; the special roots show just their
// name.
strBlock tokenInfoText(const Token& t) {
  if (isSpecialRoot(t)) return tokenGetText(t, fieldName);
  u16 s = strTake(tokenKindName(t, true)) + u" " + field(t, 101);
  return out(s);
}

strBlock tokenKindName(const Token& t, bool colon) {
  uint32_t id = tokenKindFactsOf(t).kindName;
  if (id == 0) return empty();
  // Folders in a catalog share the item kind, so the table cannot tell them apart and the folder
  // attribute is asked here.
  if (id == sKindItem && tokenHasAttribute(t, kindIdFolder)) id = sKindFolder;
  return allocated(strFromResource(id, colon));
}

uint32_t tokenNameField(uint32_t kindMinusOne) {
  // The kind comes in less one, as in tokenDrop: 0 to 76 stand for kinds 1 to 77, and anything
  // higher gives 0.
  return kindMinusOne < 77 ? tokenKindFactsOf(static_cast<uint16_t>(kindMinusOne + 1)).nameField : 0;
}

// The separator follows every text, the last one too: "a" and "b" with ';' give "a;b;". An empty
// text still leaves its separator, while tokens of no valid kind are left out altogether.
// terminate adds one more zero, which closes a list whose separator is zero.
strBlock tokenListText(const DA* list, uint32_t fieldId, bool terminate, bool withNames, char16_t separator) {
  u16 s;
  const uint64_t n = list && memDAHasElements(list) && list->elementSize == sizeof(Token) ? list->count : 0;
  for (uint64_t i = 0; i < n; ++i) {
    const Token t = tokenListAt(list, i);
    if (!tokenIsValidKind(t)) continue;
    if (withNames) s += field(t, fieldName) + separator;
    s += field(t, fieldId) + separator;
  }
  if (n && terminate) s += u'\0';
  return out(s);
}

// The buffer needs room for maxChars + 1 units, as the closing zero comes on top. 0 or dbNoValue32
// as maxChars means 100, so 101 units are needed then.
statusCode tokenFieldToBuffer(const Token& t, uint32_t fieldId, char16_t* buffer, uint32_t maxChars, bool na) {
  if (!buffer) return stOk;
  if (maxChars == 0 || maxChars == dbNoValue32) maxChars = 100;
  u16 v = field(t, fieldId);
  if (v.empty()) {
    // Without na an empty field leaves the buffer as it was and still answers stOk, so a caller
    // that reads it must have filled it before.
    if (!na) return stOk;
    v = res(strIdNotAvailable);
  }
  if (v.size() > maxChars) v.resize(maxChars);
  v.copy(buffer, v.size());
  buffer[v.size()] = 0;
  return stOk;
}

statusCode tokenSetWindowText(const Token& t, uint32_t fieldId, dbTextTarget& target) {
  const u16 v = field(t, fieldId);
  target.setText(v);
  return stOk;
}

// storedName reads field 101 in place of the file name; the sequence test in itemTest relies on
// that.
uint32_t tokenFileType(const Token& t, bool storedName) {
  strBlock name = tokenGetText(t, storedName ? 101 : fieldFileName);
  uint32_t code = 0;
  ftTypeCodeOfPath(name, &code);
  memFreeDA(&name);
  return code;
}

namespace {

// Names the fields whose texts tokenListCommonText compares. The gaps count: 2119 and 2121 are in,
// 2120 is not. 2127 is out as well, since it is compared as a number.
bool isCommonTextField(uint32_t f) {
  switch (f) {
    case 2: case 17: case 24: case 26: case 27: case 28: case 29: case 30: case 142:
    case 2135: case 2137: case 2139: case 2141: case 2142:
      return true;
    default:
      return (f >= 2000 && f <= 2016) || (f >= 2116 && f <= 2119) || (f >= 2121 && f <= 2126) ||
             (f >= 2170 && f <= 2177);
  }
}

}  // namespace

// Gives the text that the tokens share. *result tells the cases apart: 0 for a shared text or a
// field not handled here, 254 for differing texts, and for the number fields the value itself,
// with -1 for none and -2 for various.
strBlock tokenListCommonText(const DA* list, uint32_t fieldId, uint32_t* result) {
  if (result) *result = 0;
  const uint64_t n = list && memDAHasElements(list) && list->elementSize == sizeof(Token) ? list->count : 0;
  const bool numeric = fieldId == 11 || fieldId == 14 || fieldId == 103 || fieldId == 2127;
  if (n == 0) {
    // No value at all, as tokenListCommonInt answers an empty list.
    if (result && numeric) *result = static_cast<uint32_t>(-1);
    return empty();
  }
  if (isCommonTextField(fieldId)) {
    // The first token sets the text to match, and the first one that differs ends the search.
    const u16 first = field(tokenListAt(list, 0), fieldId);
    for (uint64_t i = 1; i < n; ++i) {
      const u16 next = field(tokenListAt(list, i), fieldId);
      // Code units, exactly: the locale's comparison takes "Track 02" and
      // "Track 2" as one, and an edit would then seem to hold for both.
      if (next == first) continue;
      if (result) *result = 254;
      return out(u"<" + res(sVarious) + u">");
    }
    return out(first);
  }
  switch (fieldId) {
    case 11: case 14: case 103: case 2127: {
      const int64_t v = tokenListCommonInt(list, fieldId);
      // As unsigned numbers -1 and -2 arrive as 4294967295 and 4294967294. The word for various
      // stands without angle brackets here, while the text fields above put them round it.
      if (result) *result = static_cast<uint32_t>(v);
      if (v == -2) return allocated(strFromResource(sVarious));
      if (v == -1) return empty();
      switch (fieldId) {
        case 11: return allocated(strFileSystemName(static_cast<uint32_t>(v), false));
        case 14: return allocated(optGetLabelName(static_cast<uint32_t>(v)));
        case 103: return allocated(strFromMediaKind(static_cast<int>(v)));
        default: return allocated(strFromRating(static_cast<int16_t>(v), true, false));
      }
    }
    default:
      return empty();
  }
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

strBlock storedText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option) {
  return dbTokenText(t, fieldId, maxChars, option);
}
strBlock hitText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option) {
  return dbFind().columnValue(&t, static_cast<uint16_t>(fieldId), maxChars, option);
}
strBlock collectionText(const Token& t, uint32_t fieldId, uint32_t, int32_t) {
  return tokenCollections().tokenText(&t, fieldId);
}
strBlock annotationText(const Token& t, uint32_t fieldId, uint32_t, int32_t) {
  return tokenVocabularies().annotationText(&t, fieldId);
}
strBlock presetText(const Token& t, uint32_t fieldId, uint32_t, int32_t) {
  return tokenVocabularies().presetText(&t, fieldId);
}
strBlock personText(const Token& t, uint32_t fieldId, uint32_t, int32_t) {
  return tokenVocabularies().personText(&t, fieldId);
}
strBlock keywordText(const Token& t, uint32_t fieldId, uint32_t, int32_t) {
  return tokenVocabularies().keywordText(&t, fieldId);
}
strBlock fixedText(const Token& t, uint32_t, uint32_t, int32_t) {
  return strFromResource(tokenKindFactsOf(t).fixedText);
}
// id3 is the string id of the row's text; when it is tokenNoId, the inspector is asked for the
// label's id instead.
strBlock rowText(const Token& t, uint32_t, uint32_t, int32_t) {
  const uint32_t id = t.id3 != tokenNoId ? t.id3 : tokenInspector().fieldLabelId(&t);
  return strFromResource(id);
}
strBlock columnTextOf(const Token& t, uint32_t, uint32_t, int32_t) { return columnText(t); }

strBlock catFolderDescription(const Token& t, uint16_t) { return out(folderDescription(t)); }
strBlock catalogDescriptionOf(const Token& t, uint16_t) { return out(catalogDescription(t)); }
strBlock itemDescriptionOf(const Token& t, uint16_t containerKind) { return out(itemDescription(t, containerKind)); }
strBlock hitDescription(const Token& t, uint16_t containerKind) {
  // A found item whose find is gone has no description.
  Token c = t;
  // The token is normalized only to test it; the description is made from the hit itself, so that
  // its location lines are included.
  return tokenIsValidKind(tokenNormalize(c, false)) ? out(itemDescription(t, containerKind)) : empty();
}
strBlock groupDescription(const Token& t, uint16_t) { return tokenCollections().tokenPath(&t); }
strBlock albumDescriptionOf(const Token& t, uint16_t) { return out(albumDescription(t)); }
strBlock smartFolderDescription(const Token& t, uint16_t) { return out(smartFolderLines(t)); }
strBlock presetDescriptionOf(const Token& t, uint16_t) { return out(presetDescription(t)); }

strBlock catFolderShortInfo(const Token& t) {
  u16 s = field(t, fieldName) + u16(crlf);
  if (t.id1 == 0) s += strTake(optGetString(RootCatFolder, false)) + u16(crlf);
  const u16 catalogs = field(t, 300);
  s += catalogs + u" " + res(sCatalogs);
  // A count of 0 ends the text, as in folderDescription; an empty count does not.
  if (catalogs.empty() || catalogs[0] != u'0')
    s += u", " + field(t, fieldCatFileSize) + u16(crlf) + field(t, fieldFileCount) + u" " + res(sFiles) + u", " +
         field(t, 106);
  return out(s);
}
// An audio CD shows its playing time in the place where other catalogs show field 106.
strBlock catalogShortInfo(const Token& t) {
  u16 s = field(t, fieldName) + u16(crlf) + strTake(allocated(dbTokenKindText(t, true))) + u", " +
          field(t, isAudioCdKind(dbCatKind(t.id2)) ? fieldCdDuration : 106) + u16(crlf) + field(t, fieldModified);
  return out(s);
}
// A shorter form of itemDescription, without location, exposure or read-only state. A CD track
// gets no date, and no size either when it has metadata.
strBlock itemShortInfo(const Token& t) {
  u16 s = field(t, fieldName);
  const uint32_t flags = tokenFlags(t);
  const bool cdTrack = tokenTestFlag(t, attrCdTrack);
  if (flags & itemFlagMetadata) {
    withLead(&s, crlf, field(t, 17));
    withLead(&s, u"\n", audioSummary(t));
    if (!cdTrack) withLead(&s, crlf, field(t, 105));
  } else {
    s += u16(crlf) + field(t, 105);
  }
  if (!cdTrack) withLead(&s, u", ", field(t, fieldModified));
  return out(s);
}
strBlock albumShortInfo(const Token& t) {
  u16 s;
  const int64_t n = tokenCollections().albumItemCount(&t);
  // A negative count leaves the text empty.
  if (n >= 0) s = itemCountText(n);
  return out(s);
}

}  // namespace tokenKindParts

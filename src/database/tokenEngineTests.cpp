// tokenEngine: the yes-or-no questions about a token, the contents of a
// container token and the text of an item's tagged value.
#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr uint32_t codeMeta = ftCode("META");
constexpr uint32_t codeSequence = ftCode("WEQ7");  // names ending in ".sequence"
constexpr uint32_t exifGpsAt = 48;             // the EXIF record's word the GPS test reads
constexpr uint32_t iptcAnnotationsAt = 60;     // a found item's IPTC word of its annotations

bool isItemOrHit(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

// Whether the item or hit has the entry; its bytes in *out when asked.
bool hasEntry(const Token& t, uint32_t type, std::string* out = nullptr) {
  // The getters hand out a copy that has to be released with std::free, which happens here on
  // every path; out gets its own copy of the bytes.
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  statusCode st = stNotFound;
  // Ids 0 and dbNoItem name no item, so st stays stNotFound for them.
  if (t.kind == tokenKindItem && t.id3 != 0 && t.id3 != dbNoItem)
    st = dbItemData(t.id2, t.id3, type, &copy, &length);
  else if (t.kind == tokenKindFoundItem)
    st = dbFind().hitData(t.id2, t.id3, type, &copy, &length);
  const bool found = st == stOk && copy;
  if (found && out) out->assign(reinterpret_cast<const char*>(copy), length);
  std::free(copy);
  return found;
}

// An item is asked for the whole range in one call, a found item tag by tag until one is there.
// The counter is wider than a tag, so a highest of 0xFFFF still ends the loop.
bool hasTag(const Token& t, uint16_t lowest, uint16_t highest) {
  if (t.kind == tokenKindItem) return dbItemHasSubValue(t.id2, t.id3, lowest, highest);
  if (t.kind != tokenKindFoundItem) return false;
  for (uint32_t tag = lowest; tag <= highest; ++tag) {
    uint8_t* v = nullptr;
    uint16_t n = 0;
    const bool found = dbTokenSubValue(&t, static_cast<uint16_t>(tag), &v, &n) == stOk;
    std::free(v);
    if (found) return true;
  }
  return false;
}

// The BLOB test: the preview item's entries in the catalog's BLOB index.
bool hasBlobOfKind(const Token& t, uint32_t kind) {
  // The flag is tested first, so the index is looked up only for tokens that carry it.
  if (!(tokenFlags(t) & itemFlagPreview)) return false;
  Token c = t;
  const Token n = tokenNormalize(c, true);
  if (n.kind != tokenKindItem) return false;
  return dbItemHasBlob(n.id2, n.id3, kind, nullptr, true);
}

bool flagBit(const Token& t, uint32_t bit) { return (tokenFlags(t) & bit) != 0; }

// Many cases read one bit of the token's flags; the others load entries or ask the catalog and
// cost more. An attribute without a case answers false.
bool itemTest(const Token& t, uint32_t attribute) {
  switch (attribute) {
    case attrFolder: return flagBit(t, itemFlagFolder);
    case attrInArchive: return flagBit(t, itemFlagInArchive);
    case attrArchive: return flagBit(t, itemFlagArchive);
    case attrMetadata: return flagBit(t, itemFlagMetadata);
    case attrPreview: return flagBit(t, itemFlagPreview);
    case attrDocText: return flagBit(t, itemFlagDocText);
    case catOptHasComment: return flagBit(t, itemFlagComment);
    case attrTagged: return flagBit(t, itemFlagTagged);
    case attrShownReadOnly: return flagBit(t, itemFlagReadOnly);
    // This is an option of the catalog, not a flag of the item: the token's catalog must have it
    // set, and a token inside an archive answers false even then.
    case catOptFileCheck: {
      Token c = t;
      const Token n = tokenNormalize(c, false);
      if (n.kind != tokenKindCatalog && n.kind != tokenKindItem) return false;
      return !flagBit(t, itemFlagInArchive) && dbCatOptionBit(n.id2, catOptFileCheck);
    }
    case attrGps: {
      std::string exif;
      // The GPS word takes bytes 48 to 51, so a record shorter than 52 bytes counts as having
      // none. It is read high byte first, whatever the machine's own order.
      if (!hasEntry(t, ieExif, &exif) || exif.size() < exifGpsAt + 4) return false;
      return getBE32(reinterpret_cast<const uint8_t*>(exif.data()) + exifGpsAt) != 0;
    }
    case attrExif: return hasEntry(t, ieExif);
    case attrIptc: return hasEntry(t, ieIptc);
    case attrAudioTags: return hasEntry(t, ieAudioTags);
    // Two things must hold: the catalog is an audio CD or an extended one, and the token's type is
    // that of a track. Other files on an extended audio CD fail the second test.
    case attrCdTrack: {
      Token c = t;
      const Token n = tokenNormalize(c, false);
      if (n.kind != tokenKindItem && n.kind != tokenKindCatalog) return false;
      const int32_t medium = dbCatKind(n.id2);
      return (medium == mkAudioCd || medium == mkExtendedAudioCd) &&
             tokenFtype(t) == itemTypeCdTrack;
    }
    case attrPhotoPreview: return hasBlobOfKind(t, blobKindPreview);
    case attrAudioClip: return hasBlobOfKind(t, blobKindAudio);
    case attrTextEntry: return hasEntry(t, ieTags);
    // Either the token has a container value, or its creator and type are both codeMeta and its
    // stored name gives the type of a sequence.
    case attrContainerItems: {
      if (hasTag(t, tvContainerItems, tvContainerItems)) return true;
      if (tokenCreator(t) != codeMeta || tokenFtype(t) != codeMeta) return false;
      return tokenFileType(t, true) == codeSequence;
    }
    default: return false;
  }
}

// The list a getter made, or an empty one.
DA listOf(statusCode st, DA* made) {
  // Callers run the getter and pass the list's address in the same call; the list is read only in
  // here, after the getter has filled it. On success it goes to the caller, and after a failure
  // whatever the getter left is freed.
  if (st == stOk) return *made;
  memFreeDA(made);
  return DA{};
}

}  // namespace

bool tokenIsReadOnly(const Token& t) { return tokenKindOpsOf(t.kind).readOnly(t); }

bool tokenIsAudioCD(const Token& t) { return tokenKindOpsOf(t.kind).audioCd(t); }

DA tokenChildren(const Token& t, uint32_t fieldId) { return tokenKindOpsOf(t.kind).children(t, fieldId); }

// Other kinds than items and found items have no tagged text. They, and a value that is not there,
// give an empty text instead of an unset block.
strBlock tokenTaggedText(const Token& t, uint16_t tag) {
  strBlock s{};
  if (t.kind == tokenKindItem)
    s = dbItemSubText(t.id2, t.id3, tag);
  else if (t.kind == tokenKindFoundItem)
    s = dbFind().hitText(&t, tag);
  return s.data && s.capacity ? s : strFromView(u"");
}

bool tokenHasContactInfo(const Token& t) { return isItemOrHit(t) && hasTag(t, tvContactFirst, tvContactLast); }

bool tokenHasAnnotations(const Token& t) {
  if (t.kind == tokenKindItem) return dbItemHasAnnotations(t.id2, t.id3);
  if (t.kind != tokenKindFoundItem) return false;
  std::string iptc;
  // The 16-bit word at 60 needs a record of at least 62 bytes; a shorter one counts as having no
  // annotations.
  if (!hasEntry(t, ieIptc, &iptc) || iptc.size() < iptcAnnotationsAt + 2) return false;
  return getBE16(reinterpret_cast<const uint8_t*>(iptc.data()) + iptcAnnotationsAt) != 0;
}

// The number is read by kind: for a catalog it is an option bit, for an item or found item a case
// of itemTest. Other kinds answer false.
bool tokenTestFlag(const Token& t, uint32_t attribute) {
  if (t.kind == tokenKindCatalog) return dbCatOptionBit(t.id2, attribute);
  if (!isItemOrHit(t)) return false;
  return itemTest(t, attribute);
}

// Folder comes from a flag; image, video and audio come from the extension of the file name. What
// is left is compared with the token's kind id.
bool tokenHasAttribute(const Token& t, uint32_t attribute) {
  if (!isItemOrHit(t)) return false;
  if (attribute == kindIdFolder) return flagBit(t, itemFlagFolder);
  if (attribute == kindIdImage || attribute == attrVideoExt || attribute == attrAudioExt) {
    strBlock name = tokenGetText(t, fieldFileName);
    const bool r = attribute == kindIdImage ? ftIsImageExt(name)
                   : attribute == attrVideoExt ? ftIsVideoExt(name)
                                               : ftIsAudioExt(name);
    memFreeDA(&name);
    return r;
  }
  return tokenKindId(t, nullptr) == attribute;
}

namespace {

// Stops at the first token that settles it: a false one with all, a true one without. 255 says
// that there was no usable list; it is not zero, so callers must tell it from a yes.
uint8_t anyOf(const DA* list, bool (*test)(const Token&), bool all) {
  if (!list || !memDAHasElements(list) || list->elementSize != sizeof(Token)) return 255;
  for (uint64_t i = 0; i < list->count; ++i) {
    const bool r = test(tokenListAt(list, i));
    if (all && !r) return 0;
    if (!all && r) return 1;
  }
  return all ? 1 : 0;
}

}  // namespace

uint8_t tokenListAnyContactInfo(const DA* list) { return anyOf(list, tokenHasContactInfo, false); }
uint8_t tokenListAnyAnnotations(const DA* list) { return anyOf(list, tokenHasAnnotations, false); }
uint8_t tokenListAllReadOnly(const DA* list) { return anyOf(list, tokenIsReadOnly, true); }

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

// Each of these three vocabularies is read-only as a whole, so the token is not looked at.
bool annotationsReadOnly(const Token&) { return tokenVocabularies().annotationsReadOnly(); }
bool keywordsReadOnly(const Token&) { return tokenVocabularies().keywordsReadOnly(); }
bool peopleReadOnly(const Token&) { return tokenVocabularies().peopleReadOnly(); }

bool catalogAudioCd(const Token& t) { return dbCatIsAudioCD(t.id2, false); }
// On a plain audio CD only the top, id3 0, counts as audio. On an extended one the top or a folder
// counts when the item right after it in the item table is a CD track.
bool itemAudioCd(const Token& t) {
  if (t.id3 == dbNoItem) return false;
  const int32_t medium = dbCatKind(t.id2);
  if (medium == mkAudioCd) return t.id3 == 0;
  if (medium != mkExtendedAudioCd) return false;
  // The item that follows in the item table: ids need not be consecutive.
  uint32_t index = 0, next = 0;
  // The top has no position of its own, so the item after it is the one at position 0; for a
  // folder at position 4 it is the one at 5. The index is widened before 1 is added, so the sum
  // cannot wrap.
  if (t.id3 == 0) {
    if (dbItemIdAt(t.id2, 0, &next) != stOk) return false;
  } else if (ciifID(t.id2, t.id3, &index) != stOk || dbItemIdAt(t.id2, uint64_t{index} + 1, &next) != stOk) {
    return false;
  }
  uint32_t code = 0;
  return dbItemFolderInfo(t.id2, next, &code) == stOk && code == itemTypeCdTrack;
}
bool hitAudioCd(const Token& t) {
  Token c = t;
  const Token n = tokenNormalize(c, false);
  // A hit that is still a found item after normalizing has no object to ask, and passing it on
  // would only lead back here.
  return n.kind != tokenKindFoundItem && tokenIsValidKind(n) && tokenIsAudioCD(n);
}

DA catFolderChildren(const Token& t, uint32_t) {
  DA out{};
  return listOf(dbListFolderTokens(t.id1, &out, false), &out);
}
// Parent 0 stands for the catalog's top level; tokenFieldFoldersOnly as field narrows the list to
// folders, as it does in itemChildren.
DA catalogChildren(const Token& t, uint32_t fieldId) {
  DA out{};
  return listOf(dbListItemChildren(t.id2, 0, &out, fieldId == tokenFieldFoldersOnly ? childrenFolders : childrenAll),
                &out);
}
DA itemChildren(const Token& t, uint32_t fieldId) {
  if (t.id3 == dbNoItem) return DA{};
  DA out{};
  return listOf(
      dbListItemChildren(t.id2, t.id3, &out, fieldId == tokenFieldFoldersOnly ? childrenFolders : childrenAll), &out);
}
DA hitChildren(const Token& t, uint32_t fieldId) {
  Token c = t;
  const Token n = tokenNormalize(c, false);
  // The same guard as in hitAudioCd: only a hit that turned into another valid kind is asked for
  // its children, and others give an empty list.
  return n.kind == tokenKindFoundItem || !tokenIsValidKind(n) ? DA{} : tokenChildren(n, fieldId);
}
DA groupChildren(const Token& t, uint32_t) {
  DA out{};
  return listOf(tokenCollections().groupChildren(&t, &out), &out);
}
DA albumChildren(const Token& t, uint32_t) {
  DA out{};
  return listOf(tokenCollections().albumItems(&t, &out), &out);
}
DA keywordChildren(const Token& t, uint32_t) {
  DA out{};
  return listOf(tokenVocabularies().keywordChildren(&t, &out), &out);
}
DA uniquesChildren(const Token&, uint32_t) {
  DA out{};
  return listOf(tokenDuplicates().uniquesList(&out), &out);
}
// The two flags choose what is listed: the first alone here, the second alone in
// duplicatesChildren, and both in dupResultsChildren.
DA originalsChildren(const Token&, uint32_t) {
  DA out{};
  return listOf(tokenDuplicates().duplicatesList(true, false, &out), &out);
}
DA duplicatesChildren(const Token&, uint32_t) {
  DA out{};
  return listOf(tokenDuplicates().duplicatesList(false, true, &out), &out);
}
DA dupResultsChildren(const Token&, uint32_t) {
  DA out{};
  return listOf(tokenDuplicates().duplicatesList(true, true, &out), &out);
}

}  // namespace tokenKindParts

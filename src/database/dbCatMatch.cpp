// dbCatMatch: scoring a candidate catalog against the catalogs in the list.
#include "database/dbCatMatch.h"

#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "database/dbCatNames.h"
#include "database/dbCatTexts.h"
#include "system/debug.h"

namespace {

// The existing catalog's text of a field.
std::u16string fieldText(const CatHeader& h, uint16_t field) {
  // The fields are bare numbers; as the steps below use them, 5 is the file name, 31 the UUID, 36
  // the disk id, 13 the start path, 4 the volume name and 1 the catalog's name.
  return strTake(dbCatalogText(Token{tokenKindCatalog, h.parentFolderId, h.catalogId, tokenNoId, 0}, field, 0, -1));
}

// An entry of the candidate's texts: its bytes, when it has one.
bool candidateEntry(FDA* texts, uint32_t catId, uint32_t type, std::string_view* out) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  // The view set below points at the stored bytes, not at a copy, so it holds just as long as
  // texts isn't changed.
  if (!texts || !texts->data || !texts->used || memGetFDA(texts, catId, type, &length, &data) != stOk) return false;
  *out = std::string_view(reinterpret_cast<const char*>(data), length);
  return true;
}

std::u16string candidateText(FDA* texts, uint32_t catId, uint32_t type) {
  std::string_view bytes;
  if (!candidateEntry(texts, catId, type, &bytes)) return {};
  return strTake(dbStoredText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 0));
}

bool same(std::u16string_view a, std::u16string_view b) { return strEqualView(a, b, true); }

void logNoName(uint32_t catId) {
  logMsg(logNormal, "could not retrieve catalogName! invalid catalogID, or database corrupted?", catId, -1, LOGSRC,
         __LINE__);
}

// The file name part of a path, with '/' or (a text made on Windows) '\'.
std::u16string_view fileNamePart(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A step rules the catalog out at once, settles the match or adds points. An unchanged volume gets
// 2 for the capacity and 1 each for free space, kind, file system, item count and file count: 7,
// enough without any name.
statusCode dbCatMatches(const CatHeader& existing, const CatHeader& candidate, FDA* texts,
                        std::u16string_view volumeName, std::u16string_view startPath, uint32_t serial,
                        bool useUuids) {
  const uint32_t cand = candidate.catalogId;
  int score = 0;

  // 1. The catalog file's name.
  std::string_view fileEntry;
  if (candidateEntry(texts, cand, ceFileName, &fileEntry)) {
    const std::u16string mine = fieldText(existing, 5);
    if (mine.empty()) {
      logNoName(existing.catalogId);
      return stFail;
    }
    const std::u16string theirs = candidateText(texts, cand, ceFileName);
    // The candidate may bring a whole path, while the existing catalog's text is compared as it
    // is. A different name ends the matter before the UUIDs are looked at.
    if (!same(fileNamePart(theirs), mine)) return stNotFound;
    score = 2;
  }

  // 2. Agreeing UUIDs settle it.
  if (useUuids) {
    const std::u16string a = fieldText(existing, 31), b = candidateText(texts, cand, ceUuid);
    if (!a.empty() && !b.empty()) return same(a, b) ? stOk : stNotFound;
  }

  // 3, 4. The volume's size, kinds and counts; an audio CD's disc record.
  if (existing.capacity != candidate.capacity) return stNotFound;
  score += 2;
  // One audio CD among the two is enough for this branch; free space, file system and file count
  // play no part in it.
  if (existing.mediumKind == mkAudioCd || candidate.mediumKind == mkAudioCd) {
    if (existing.mediumKind == candidate.mediumKind) score += 1;
    if (existing.itemCount == candidate.itemCount) score += 2;
    std::string_view theirs;
    const std::string mine = dbCatEntry(existing.catalogId, ceDiscRecord);
    if (dbCatHasEntry(existing.catalogId, ceDiscRecord) && candidateEntry(texts, cand, ceDiscRecord, &theirs)) {
      uint32_t a = 0, b = 0;
      // A record too short for a word adds no point for it. Agreement in kind, item count and both
      // words makes 2+1+2+1+3 = 9.
      if (dbRecordWord(mine, 0, true, &a) && dbRecordWord(theirs, 0, true, &b) && a == b) score += 1;
      if (dbRecordWord(mine, 4, true, &a) && dbRecordWord(theirs, 4, true, &b) && a == b) score += 3;
    }
  } else {
    if (existing.freeBytes == candidate.freeBytes) score += 1;
    if (existing.mediumKind == candidate.mediumKind) score += 1;
    if (existing.fileSystem == candidate.fileSystem) score += 1;
    if (existing.itemCount == candidate.itemCount) {
      score += 1;
      if (existing.fileCount == candidate.fileCount) score += 1;
    }
  }

  // 5. The disk id of the volume's own info file.
  {
    const std::u16string a = fieldText(existing, 36), b = candidateText(texts, cand, ceDiskId);
    if (!a.empty() && !b.empty()) {
      if (!same(a, b)) return stNotFound;
      score += 1;
    }
  }

  // 6. Folder catalogs match only folder catalogs of the same start path.
  const bool folderCandidate = candidate.flags & catFlagFolderCatalog;
  const bool folderExisting = existing.flags & catFlagFolderCatalog;
  if (folderCandidate) {
    if (!folderExisting || startPath.empty()) return stNotFound;
    const std::u16string mine = fieldText(existing, 13);
    // The catalog's path also fits without its first folder: Photos/2019 matches the start path
    // 2019. If neither form fits, the points gathered so far are dropped.
    const size_t first = mine.find(u'/');
    if (same(mine, startPath)) score += 1;
    else if (first != std::u16string::npos && same(std::u16string_view(mine).substr(first + 1), startPath)) score += 1;
    else score = 0;
  } else if (folderExisting) {
    return stNotFound;
  }

  // 7.
  if (score > 5) return stOk;
  // Six points have matched just above, before any name is read. The capacity alone brought 2, so
  // 0 can only mean that the start paths differed.
  if (score == 0) return stNotFound;

  // 8. The volume's name and serial number.
  std::u16string name = fieldText(existing, 4);
  if (name.empty()) name = fieldText(existing, 1);
  if (name.empty()) {
    logNoName(existing.catalogId);
    return stFail;
  }
  if (same(name, volumeName)) score += 1;
  uint32_t mySerial = 0;
  // 0 and 0xFFFFFFFF count as no serial. Three points lift a match of capacity and kind, 2+1, to
  // the 6 needed, but not a capacity alone.
  if (dbCatVolumeSerial(existing.catalogId, &mySerial) && mySerial != 0xFFFFFFFFu && mySerial != 0 &&
      mySerial == serial)
    score += 3;

  // 9.
  return score >= 6 ? stOk : stNotFound;
}

statusCode dbFindCatalog(const CatHeader& candidate, FDA* texts, std::u16string_view volumeName,
                         std::u16string_view startPath, uint32_t serial, uint32_t* catId) {
  if (catId) *catId = dbNoCatalog;
  for (const CatHeader* h : dbCatSnapshot()) {
    // A catalog that gives stFail for want of a name is passed over like one that doesn't match.
    if (dbCatMatches(*h, candidate, texts, volumeName, startPath, serial, false) == stOk) {
      if (catId) *catId = h->catalogId;
      return stOk;
    }
  }
  return stNotFound;
}

statusCode dbFindCatalogInList(const CatHeader& candidate, FDA* texts, std::u16string_view volumeName,
                               std::u16string_view startPath, uint32_t serial, const DA* tokens, uint32_t* catId) {
  if (catId) *catId = dbNoCatalog;
  // The element size is checked because the loop copies sizeof(Token) bytes per element. An
  // allocated list with count 0 passes and gives stNotFound.
  if (!tokens || !tokens->data || tokens->elementSize != sizeof(Token)) {
    logMsg(logNormal, "theMemIDtoSearch is invalid!", 0, -1, LOGSRC, __LINE__);
    return stFail;
  }
  for (uint64_t i = 0; i < tokens->count; ++i) {
    Token t;
    std::memcpy(&t, tokens->data + i * sizeof(Token), sizeof t);
    if (t.kind != tokenKindCatalog || t.id2 == dbNoCatalog) continue;
    const CatHeader* h = dbGetCatPtr(t.id2);
    // Ends the search: later tokens aren't tried, though a match before this one would already
    // have been returned.
    if (!h) return stFail;
    if (dbCatMatches(*h, candidate, texts, volumeName, startPath, serial, true) == stOk) {
      if (catId) *catId = h->catalogId;
      return stOk;
    }
  }
  return stNotFound;
}

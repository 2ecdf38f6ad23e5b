// sevenZipEngine: covers, thumbnails and metadata members out of archives,
// and the readers' calls into the archives.
#include <chrono>
#include <string>

#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "platform/files.h"
#include "prefs/prefsHooks.h"
#include "readers/media/archivesHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"

namespace {

// Gets covers, thumbnails and text members out of archives through the sze functions and offers
// them to the readers as hooks. szeArchiveCover picks the way by type code: EPUB and PPTX have
// their own functions, while other archives are listed once, and the listing names both the cover
// and the metadata member. Text comes through memberText, which extracts into a temporary folder,
// loads the file and deletes it. String blocks created along the way are freed with memFreeDA by
// the function that made them, while returned blocks and pictures pass to the caller.
uint32_t codeOf(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return code;
}

bool isComic(uint32_t code) { return ftCodeIn(code, {ftCode(".CBZ"), ftCode(".CBR"), ftCode(".CB7")}); }

// The file 7-Zip extracts a member to in the folder: its last component.
strBlock extractedPath(const strBlock& folder, const strBlock& member) {
  std::string m = strToFileName(member);
  // Either separator may occur in a member's name, so the last of both counts: "a/b\\c.xml" gives
  // "c.xml".
  const size_t slash = m.find_last_of("/\\");
  std::string f = strToFileName(folder);
  if (f.empty() || f.back() != '/') f += '/';
  return strFromFileName(f + (slash == std::string::npos ? m : m.substr(slash + 1)));
}

// The member extracted, read as text (at most the limit) and deleted; empty
// when it could not be had.
strBlock memberText(const strBlock& archive, const strBlock& member, uint64_t limit, const char* logPrefix,
                    uint32_t count, statusCode* status = nullptr) {
  strBlock folder = feThreadTempFolder();
  const uint32_t type = codeOf(member);
  const statusCode st = szeExtract(archive, member, folder);
  // The status tells how the extraction went; a file that then loads as empty text does not change
  // it.
  if (status) *status = st;
  if (logPrefix) logMsgStr(logDetail, folder, logPrefix, type, count, st, LOGSRC, __LINE__);
  strBlock text{};
  if (st == stOk) {
    strBlock file = extractedPath(folder, member);
    text = strLoadFile(file, 0, limit, 3655);
    // The extracted file is removed whatever the load gave, so nothing piles up in the temporary
    // folder.
    feDelete(file, false);
    memFreeDA(&file);
  }
  memFreeDA(&folder);
  return text;
}

// The archives' answers to the readers.
void readerArchiveCover(DA* out, const strBlock& path, int16_t edge, imgSizeReport* report, miArchiveFacts* facts) {
  miArchiveFacts own{};
  // A caller without facts gets a local record, so the calls below have valid places to write to.
  miArchiveFacts* f = facts ? facts : &own;
  uint16_t version = 0;
  imgBlob b = szeArchiveCover(path, edge, &f->count, report, &f->status, &f->text, &version, &f->pictureFormat,
                              &f->date);
  f->version = version;
  // Metadata text in the local record has no taker and is freed here; in a caller's record it is
  // the caller's to free.
  if (!facts) memFreeDA(&own.text);
  if (out) *out = b;
  else memFreeDA(&b);
}

statusCode readerRarOpenKind(const strBlock& path, uint16_t* kind) { return rarOpenKind(pf::noFile, kind, &path); }

strBlock readerMemberText(const strBlock& archive, const strBlock& member, uint64_t sizeLimit, uint64_t readLimit) {
  return szeReadMemberText(archive, member, sizeLimit, readLimit);
}

}  // namespace

// Looks the member up in the listing before extracting it, so that a missing or too large member
// costs no extraction. The returned text is empty on failure, and status, when given, tells why.
strBlock szeReadMemberText(const strBlock& archive, const strBlock& member, uint64_t sizeLimit, uint64_t readLimit,
                           statusCode* status) {
  statusCode st = stOk;
  strBlock listing = szeList(archive, 0, &st);
  uint64_t size = 0;
  if (st == stOk && !strLength(listing)) st = stFail;  // 7-Zip is not available
  if (st == stOk && szeListedSize(listing, member, &size) == 0) st = stFileNotFound;
  memFreeDA(&listing);
  // A size equal to the limit is still accepted. sizeLimit judges the whole member by the listing,
  // while readLimit only bounds how much of the extracted file is loaded.
  if (st == stOk && size > sizeLimit) {
    logMsgStr(logNormal, archive, "7z: member too large to extract, refused: ", codeOf(member), int64_t(size),
              int64_t(sizeLimit), LOGSRC, __LINE__);
    st = stInvalid;
  }
  strBlock text{};
  if (st == stOk) {
    text = memberText(archive, member, readLimit, nullptr, 0, &st);
  }
  if (status) *status = st;
  return text;
}

// A member given by name is used directly; without one the archive is listed and szeParseListing
// looks for a candidate. Archives that are not CBZ, CBR or CB7 give an empty block at once.
strBlock szeReadMetadataFile(const strBlock& archive, const strBlock& member, uint64_t limit, uint32_t flags) {
  (void)limit;
  (void)flags;
  if (!isComic(codeOf(archive))) return strBlock{};
  // A copy is taken because found is freed at the end, while member belongs to the caller.
  strBlock found = strLength(member) ? strDuplicate(member) : strBlock{};
  uint32_t count = 0;
  if (!strLength(found)) {
    strBlock listing = szeList(archive, 0, nullptr);
    if (strLength(listing)) {
      found = strFromView(u"", false);
      strBlock cover = szeParseListing(listing, 0, &count, nullptr, &found);
      // The parser also returns the cover's name, which is of no use here but is owned and has to
      // be freed.
      memFreeDA(&cover);
    }
    memFreeDA(&listing);
  }
  strBlock text{};
  if (strLength(found)) {
    logMsgStr(logDetail, found, "7z: determined possible metadata file in archive: ", codeOf(found), count, 0,
              LOGSRC, __LINE__);
    text = memberText(archive, found, szeMetadataLimit, "7z: extracting metadata to ", count);
  }
  memFreeDA(&found);
  return text;
}

// Outputs are written only where a result exists, so callers must initialise them. On the general
// path status is set for just the two error codes tested below; after a success it keeps the
// caller's value.
imgBlob szeArchiveCover(const strBlock& archive, int16_t edge, uint32_t* count, imgSizeReport* report,
                        statusCode* status, strBlock* metadataText, uint16_t* officeVersion,
                        uint32_t* pictureFormat, uint32_t* epubDate) {
  imgBlob preview{};
  if (!szeAvailable()) return preview;
  const auto t0 = std::chrono::steady_clock::now();
  const uint32_t type = codeOf(archive);
  logMsgStr(logDetail, archive, "sze: reading archive via 7zip: ", type, 0, 0, LOGSRC, __LINE__);
  // EPUB and PPTX leave before the listing is made, so the listing and the choice of a cover below
  // concern other archives only.
  if (type == ftCode("EPUB"))
    return szeEpubCover(archive, edge, count, report, status, metadataText, epubDate);
  if (type == ftCode("PPTX")) return szeOfficeThumbnail(archive, edge, count, officeVersion, report);

  statusCode st = stOk;
  strBlock listing = szeList(archive, 0, &st);
  // 7-Zip's error report goes to its error output, which empties the
  // listing; an error text in a listing counts the same.
  if (st == stOk && strLength(listing)) st = szeOutputError(listing);
  if (st == stFileNotFound || st == stToolNoResult) {
    // The listing, when there is one, carries 7-Zip's message into the log; it is copied because
    // text and listing are freed separately.
    strBlock text = strLength(listing) ? strDuplicate(listing) : strFromView(u"");
    logMsgStr(logNormal, text, "sevenZip: no valid archive content found... errors ? ", 0, st, st, LOGSRC, __LINE__,
              true);
    memFreeDA(&text);
    memFreeDA(&listing);
    if (status) *status = st;
    return preview;
  }
  // An empty listing without one of those two codes gives an empty picture and leaves status
  // alone.
  if (!strLength(listing)) {
    memFreeDA(&listing);
    return preview;
  }

  uint32_t pictures = 0, prevalent = 0;
  strBlock metadata = strFromView(u"");
  szePictureCounts kinds{};
  // One pass over the listing yields the cover's name, the number of pictures, the prevalent
  // format, the metadata member and the counts by kind.
  strBlock cover = szeParseListing(listing, 0, &pictures, &prevalent, &metadata, &kinds);
  memFreeDA(&listing);
  if (strLength(cover)) {
    const uint32_t coverType = codeOf(cover);
    logMsgStr(logDetail, cover, "7z: determined plausible cover art image in archive: ", coverType, pictures, 0,
              LOGSRC, __LINE__);
    preview = szeReadImage(archive, cover, edge, report);
    logMsgStr(logDetail, archive, "7z: obtained cover art image from ", coverType, int64_t(preview.count), 0,
              LOGSRC, __LINE__);
    // The count is handed out only when a cover was found, even if reading that cover gives an
    // empty picture.
    if (count) *count = pictures;
    if (pictureFormat) {
      // The prevalent format stands for pictures of the three kinds it
      // counts; a cover of another kind among none of them keeps its own.
      const bool counted = kinds.jpeg + kinds.png + kinds.webp != 0;
      uint32_t format = coverType;
      // A PNG cover in an archive of mostly JPEG pictures is reported as JPEG; a GIF cover with no
      // JPEG, PNG or WebP beside it stays GIF.
      if (counted && coverType != prevalent) {
        logMsgStrHex(logDetail, archive, "7z: using prevalentFormat! ", prevalent, coverType, 0, LOGSRC, __LINE__);
        format = prevalent;
      }
      *pictureFormat = format;
    }
  }
  memFreeDA(&cover);
  // Metadata costs a further extraction, so it is read only when the caller wants it, the listing
  // named a member and the preference is on.
  if (metadataText && strLength(metadata) && prefsUp().getBool(prfScnShowPerformanceStats)) {
    // The old text is freed before it is replaced, so the caller must pass an initialised block,
    // an empty one included.
    memFreeDA(metadataText);
    *metadataText = szeReadMetadataFile(archive, metadata, szeMetadataLimit, 0);
  }
  memFreeDA(&metadata);
  logMsgStr(logDetail, archive, "sze: read archive, now processing: ", type, msSince(t0), 0, LOGSRC, __LINE__);
  return preview;
}

imgBlob szeOfficeThumbnail(const strBlock& document, int16_t edge, uint32_t* slides, uint16_t* appVersion,
                           imgSizeReport* report) {
  strBlock thumbnail = strFromView(u"docProps/thumbnail.jpeg");
  imgBlob preview = szeReadImage(document, thumbnail, edge, report);
  memFreeDA(&thumbnail);

  strBlock app = strFromView(u"docProps/app.xml");
  strBlock text = memberText(document, app, 0xFFFFFFFFu, nullptr, 0);
  memFreeDA(&app);
  if (strLength(text)) {
    if (slides) {
      strBlock v = xmlElementText(text, strFromView(u"Slides", true), false, 0, nullptr, true, nullptr);
      // Written only when the element has text, so a missing one does not turn the caller's number
      // into 0.
      if (strLength(v)) *slides = strToUInt(v, false);
      memFreeDA(&v);
    }
    if (appVersion) {
      strBlock v = xmlElementText(text, strFromView(u"AppVersion", true), false, 0, nullptr, true, nullptr);
      if (strLength(v)) {
        // The version is kept in tenths with the rest cut off: "16.0300" gives 160.3 and is stored
        // as 160. The range is tested before the cast because converting a double that does not
        // fit in uint16_t is undefined; such values become 0.
        const double tenths = strToDouble(v, false) * 10;
        *appVersion = tenths > 0 && tenths < 65536 ? static_cast<uint16_t>(tenths) : 0;
      }
      memFreeDA(&v);
    }
  }
  memFreeDA(&text);
  return preview;
}

// Has to run before the readers can reach the three functions above through their hooks.
void szeRegisterHooks() {
  prefsHelperHooks h{};
  h.sevenZipCheckPath = szeCheckPath;
  setPrefsHelperHooks(&h);
  // The table is static, so its address stays valid after this function returns. It is filled by
  // position, so the order must follow the members of miArchivesHooks.
  static const miArchivesHooks readers{readerArchiveCover, readerRarOpenKind, readerMemberText};
  setMiArchivesHooks(&readers);
}

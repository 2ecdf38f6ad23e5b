// Module scan: the statistics text, the summary and the failed-files album of a scan.
#include "scan/scanStats.h"

#include <cstdio>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "database/dbCatNames.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "scan/scanRead.h"
#include "scan/scanRun.h"

namespace {

constexpr uint32_t msgCataloged = 8717;       // "Cataloged %lu files and %lu folders with @@ in %lu seconds."
constexpr uint32_t msgReadMetadata = 8718;    // "Read metadata from %lu files@2@, gathered ..."
constexpr uint32_t msgQuickUpdate = 8719;     // "QuickUpdate found %lu and processed %lu items ..."
constexpr uint32_t msgFullUpdate = 8721;      // "QuickUpdate was switched off, a full update was performed."
constexpr uint32_t msgEncountered = 8824;     // "Encountered %lu images, %lu RAWs, ..."
constexpr uint32_t msgAudioCdFound = 8720;    // " were found and processed on/for this disc."
constexpr uint32_t msgNotCompleted = 8205;    // "The scan was not completed, but encountered errors ..."
// The comparison is strict: 100000 ms is still shown in ms, 100001 ms becomes 100 seconds.
constexpr uint32_t secondsAbove = 100000;     // milliseconds shown as seconds above this
constexpr int sizeTextMode = 4;

// Consumes the block: the text is copied out before the block is freed, so a caller hands over a
// fresh result and must neither use nor free it afterwards.
std::string utf8Of(strBlock s) {
  std::string out = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return out;
}

// Markers such as "@@" in the resource text survive the formatting; the callers fill them with
// replaceAll once the numbers are in.
template <class... A>
std::string resource(uint32_t id, const A&... args) {
  return utf8Of(strFromResourceFormat(id, args...));
}

// Output beyond 255 characters is cut off. The arguments go through C varargs, so each must match
// its specifier exactly, and a std::string has to be appended outside.
template <class... A>
std::string format(const char* f, A... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, args...);
  return buf;
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not replaced again. The pattern must not be empty, since an empty one matches at every
// position.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

std::string sizeText(uint64_t bytes) { return utf8Of(strFromSize(bytes, sizeTextMode)); }

// Writes the full number with separators, for example 1234 as "1,234".
std::string grouped(uint64_t n) {
  char buf[cnvSizeBufferSize];
  cnvBytesToText(n, buf, 1, sizeof buf);
  return buf;
}

// Milliseconds as they are, or in seconds above 100,000 (then *seconds).
uint32_t msOrSeconds(uint32_t ms, bool* seconds) {
  *seconds = ms > secondsAbove;
  // The division drops the remainder: 150000 gives 150 with *seconds set, 150999 gives the same.
  return *seconds ? ms / 1000 : ms;
}

std::string quickUpdatePart(const ScanRecord& r) {
  const scanCounters& c = r.counters;
  std::string s;
  if (!r.form.useQuickUpdate) {
    s = resource(msgFullUpdate);
  } else {
    bool sec = false;
    const uint32_t ms = msOrSeconds(c.quickUpdateMs, &sec);
    s = resource(msgQuickUpdate, c.quickUpdateMatches, c.quickUpdateReused, c.quickUpdatePreviews, ms);
    // The unit is changed before the marker is filled, so only the wording of the resource text is
    // touched.
    if (sec) replaceAll(s, " ms", " sec");
    // With 2 discarded previews the marker becomes ", 2 illegal"; with none it vanishes, so no raw
    // "@@" reaches the reader.
    replaceAll(s, "@@", r.oldDiscardedPreviews ? format(", %u illegal", r.oldDiscardedPreviews) : "");
  }
  // Either a time or a try is enough to show this part. Its unit is chosen apart from the
  // QuickUpdate time above, so one text can mix seconds and milliseconds.
  if (c.userDataMs || c.userDataTries) {
    bool sec = false;
    const uint32_t ms = msOrSeconds(c.userDataMs, &sec);
    s += format("[clt|%u|%u|", c.userDataTries, c.userDataHits) + format(sec ? "%us.]" : "%ums]", ms);
  }
  // What the old catalog held is added with QuickUpdate on or off, so the user can compare it with
  // the new counts.
  s += " (org: " + grouped(r.oldFileCount) + " / " + grouped(r.oldFolderCount) + " | " +
       sizeText(r.oldCatalogBytes) + (r.oldContentMarks[scnMarkRelieved] ? "[r]" : "") + " ; " +
       utf8Of(strFromVersionStamp(r.oldCreatedBy, true)) + " | " + strRwTimeUtf8(r.oldModified, cnvDateDigitsDmyhm) + ")";
  return s;
}

std::string readPart(const ScanRecord& r) {
  const scanCounters& c = r.counters;
  bool sec = false;
  const uint32_t archiveMs = msOrSeconds(c.archiveMs, &sec);
  // The arguments are matched to the placeholders of the resource text by position, so both must
  // change together. Of these values only the archive time is scaled.
  std::string s = resource(msgReadMetadata, c.metadataRead, c.previewsStored, c.previewMarks[0], c.previewMarks[1],
                           c.previewMarks[2], c.generatorFailed, c.archivesListed, c.archiveEntries, archiveMs,
                           c.noMetadata);
  if (sec) replaceAll(s, " ms", " sec");
  // The numbered markers are replaced before "@@", because two markers side by side, as in
  // "@1@@@", would also contain that pair at the wrong place.
  replaceAll(s, "@2@", c.metadataBytes ? " (" + sizeText(c.metadataBytes) + ")" : "");
  replaceAll(s, "@1@", r.generatorFailures ? format(" [%umdgx]", r.generatorFailures) : "");
  // Shown by the time spent, not by the number of archives.
  replaceAll(s, "@@", c.archive7zipMs ? format(" [7z:%u|%ums]", c.archives7zip, c.archive7zipMs) : "");
  if (c.sequencesFound)
    s += format("[dsq:%u|%u|", c.sequencesFound, c.sequenceImages) + sizeText(c.sequenceBytes) + "|" +
         sizeText(c.sequenceDataSize) + "|" + format("%ums]", c.sequenceFindMs + c.sequenceSkipMs);
  return s;
}

// The caller owns the returned block and releases it with memFreeDA.
strBlock fromUtf8(const std::string& s) { return strFromUtf8(std::string_view(s)); }

}  // namespace

statusCode scnResetCounters(ScanRecord* r) {
  r->audioCdMark = r->dvdVideoMark = r->ipodMark = 0;
  r->trackParentId = 0;
  r->foundCdText = r->foundIsrc = r->foundMcn = r->foundMusicBrainz = r->foundCover = r->foundFreedb = 0;
  r->statsOn = 0;
  r->folderCount = r->itemCount = 0;
  r->scannedBytes = 0;
  // Assigning a fresh struct clears counters added to it later as well; a field placed directly in
  // the record needs its own line here.
  r->counters = scanCounters{};
  r->generatorId = 0;
  r->generatorFailures = 0;
  r->generatorDown = 0;
  r->generatorTryTick = 0;
  r->previewBytes = 0;
  r->previewCount = 0;
  r->reliefActive = r->sizeGuardDone = r->textPreviewDialled = r->stopScan = 0;
  r->tempWatch = 0;
  r->tempCheckStep = 0;
  r->tempCheckBytes = 0;
  r->tempCheckTick = 0;
  r->missingFolders = 0;
  r->keptPartial = 0;
  r->kindStats = kindStatistics{};
  return stOk;
}

strBlock scnStatsLine(const ScanRecord& r, const scnEndFacts& f, uint32_t formatValue, statusCode status) {
  const scanCounters& c = r.counters;
  std::string s = "(";
  uint64_t time = 0, count = 0;
  // The index k pairs a letter with its time and its file count, so scnKindLetters needs a letter
  // for each reader kind, in the same order as the counters.
  for (uint32_t k = 0; k < scnReaderKinds; ++k) {
    const uint32_t ms = c.readerMs[k], n = c.readerFiles[k];
    // A kind with a time but no counted file shows the plain time, which also avoids a division by
    // zero: 61 ms over 3 files gives 20, 7 ms without a file gives 7.
    s += format(" %c:%u /", scnKindLetters[k], n ? ms / n : ms);
    time += ms;
    count += n;
  }
  // Times without a file still enter the total. With 61 ms for 3 files and 7 ms for none, this
  // prints 22 [68].
  s += format("/ %llu [%llu]| %u)\n", count ? (unsigned long long)(time / count) : 0ull, (unsigned long long)time,
              c.failedGeneratorMs);

  s += "(" + utf8Of(optHelperLetters(f.generator)) + ".";
  // The sign compares the configured size with the threshold, even when previews are off and the
  // size is printed as 0.
  const bool hq = r.form.imgPreviewSize > uint32_t(optGetInt(prfThumbnailsHqThreshold));
  s += format("%u%c%u", r.form.imgPreviews ? r.form.imgPreviewSize : 0u, hq ? '+' : '-',
              r.form.moviePreviews ? r.form.moviePreviewSize : 0u);
  if (!r.form.mp3Tags && !r.form.imgInfos && !r.form.movieInfos) s += "nm";
  char bytes[cnvSizeBufferSize];
  cnvBytesToText(f.previewBytes, bytes, sizeTextMode, sizeof bytes);
  // The casts keep the low 32 bits of each size, so the field stays eight digits wide: 252 bytes
  // print as 000000fc.
  s += format(" / %08x.%08x:", uint32_t(f.itemTableBytes), uint32_t(f.itemDataBytes)) + bytes;
  // Four flags of one digit, then the format. A given format wins over the record's own: 3 prints
  // "|00003" even for an extended scan, 0 prints 4 or 2.
  s += format("|%u%u%u%u%u", r.reliefActive ? 1u : 0u, r.sizeGuardDone ? 1u : 0u, r.textPreviewDialled ? 1u : 0u,
              r.stopScan ? 1u : 0u, formatValue ? formatValue : (r.extendedFormat ? 4u : 2u));
  // The suffixes keep a fixed order: "r", then the status, then the host reads, as in
  // "|10004ric|h3".
  if (r.oldContentMarks[scnMarkRelieved]) s += "r";
  if (status == stCancelled) s += "ic";
  else if (status != stOk) s += format("|%u", uint32_t(status));
  if (c.hostReads) s += format("|h%u", c.hostReads);  // read inside the program for want of a generator
  s += format(").%08x.64", scnBuildMark);
  return fromUtf8(s);
}

strBlock scnSummaryText(const ScanRecord& r, const scnEndFacts& f, uint32_t startTick, uint32_t endTick,
                        uint32_t formatValue, statusCode status) {
  // itemCount includes the folders, so 7 items with 3 folders are 4 files. The unsigned tick
  // difference stays right when the tick counter wraps once between start and end.
  std::string s = resource(msgCataloged, r.itemCount - r.folderCount, r.folderCount, (endTick - startTick) / 1000);
  replaceAll(s, "@@", sizeText(r.scannedBytes));
  s += " (" + strRwTimeUtf8(cnvNowRwTime(true), cnvDateDigitsDmyhm) + ")";
  if (r.isUpdate || r.catalogId) s += "\n" + quickUpdatePart(r);
  const scanCounters& c = r.counters;
  // A cover alone does not count as a finding and leads to the files' part; it is only named
  // beside another one.
  if (r.foundCdText || r.foundIsrc || r.foundMcn || r.foundMusicBrainz || r.foundFreedb) {
    // What the audio-CD step found, in place of the files' part.
    std::string found;
    // The order of this table is the order of the names in the text.
    const std::pair<uint8_t, const char*> names[] = {{r.foundCdText, "CD-TEXT"},     {r.foundIsrc, "ISRC"},
                                                     {r.foundMcn, "MCN"},            {r.foundMusicBrainz, "MusicBrainz"},
                                                     {r.foundCover, "coverArt"},     {r.foundFreedb, "freeDB"}};
    for (const auto& [on, name] : names)
      if (on) found += (found.empty() ? "" : ", ") + std::string(name);
    s += "\n" + found + resource(msgAudioCdFound);
  } else {
    if (optGetInt(prfLoggingLevel) != 0)
      s += "\n" + resource(msgEncountered, c.expected[scnExpectPictures], c.expected[scnExpectRaw],
                           c.expected[scnExpectIcons], c.expected[scnExpectVideo], c.expected[scnExpectAudio],
                           c.expected[scnExpectBooks], c.expected[scnExpectDocuments], c.toRead, f.previewCount);
    s += "\n" + readPart(r);
  }
  // A cancel gets no line of its own and shows only as "ic" in the statistics text; another
  // failure appears in both places with its number.
  if (status != stOk && status != stCancelled)
    s += "\n" + resource(msgNotCompleted) + format(" (%u)", uint32_t(status));
  strBlock stats = scnStatsLine(r, f, formatValue, status);
  // utf8Of frees the statistics block, so nothing is left to release here.
  s += "\n" + utf8Of(stats);
  return fromUtf8(s);
}

statusCode scnFailedFilesAlbum(uint32_t catId, const DA* ids) {
  if (!ids || !ids->data || !ids->count) return stNotFound;
  strBlock name = dbCatText(catId, ceName);
  const std::string albumName =
      utf8Of(name) + "." + strRwTimeUtf8(cnvNowRwTime(true), cnvDateDigitsDmy) + ".failedFiles";
  DA tokens{};
  statusCode st = memInitDA(&tokens, sizeof(Token), ids->count, false);
  // Nothing is held at this return: the name block was already released by utf8Of.
  if (st != stOk) return st;
  for (uint64_t i = 0; i < ids->count; ++i) {
    const uint32_t id = *static_cast<const uint32_t*>(memAtDA(ids, i));
    // Entries with this id are skipped, so the album can hold fewer items than the list has ids.
    if (id == 0xFFFFFFFFu) continue;
    const Token t = tokenItem(catId, id);
    memAppendDA(&tokens, &t);
  }
  strBlock album = fromUtf8(albumName);
  // The hook only borrows the name and the tokens. Both are freed right after the call, whatever
  // its status, so it must copy what it keeps.
  st = scnRunUp().albumFromTokens(album, &tokens);
  memFreeDA(&album);
  memFreeDA(&tokens);
  if (st != stOk) logMsg(logNormal, "scn: failed-files album not made", st, catId, LOGSRC, __LINE__);
  return st;
}

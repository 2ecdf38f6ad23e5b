// Module audioCdCatalog: the audio-CD step of a scan.
#include "catalogmedia/audioCdCatalog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogmedia/itemPreviews.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/audioCdLookup.h"
#include "readers/media/miPhotoPreview.h"
#include "readers/media/mp3tags.h"
#include "system/debug.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t msgReadingDisc = 8707;        // "reading CD-TEXT and ISRC from the disc..."
constexpr uint32_t msgQueryingMusicBrainz = 8708;
constexpr uint32_t msgContactingFreedb = 8275;
constexpr uint32_t msgNothingFound = 8823;       // "... None of the queried services (%@) provided any results."
constexpr uint32_t flagTrackInfo = 0x80000000u;  // of the disc record: track information was obtained
// Set in each disc record written here; flagTrackInfo joins it only when a source gave track
// information, which makes 0x80000001.
constexpr uint32_t flagDiscRecord = 1;

// ---- texts ------------------------------------------------------------------------------

std::string utf8(strBlock s) {
  // Takes over the block and frees it, so a returned string block can be passed straight in, but
  // one still needed afterwards must not be.
  std::string out = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return out;
}
std::u16string wide(const std::string& s) {
  strBlock b = strFromUtf8(s);
  // The text has to be copied before the block it is viewed in is freed.
  std::u16string out(strView(b));
  memFreeDA(&b);
  return out;
}
std::string infoText(FDA* info, uint32_t id, uint32_t type) {
  // A null or empty store reads as an empty text, so callers need to test only for emptiness.
  return info && info->data ? utf8(fdaGetString(info, id, type)) : std::string();
}
// The block carries the temp mark and is passed straight on to a drive function; the callers here
// do not free it afterwards.
strBlock tempText(const std::string& s) {
  strBlock b = strFromUtf8(s);
  strSetTempMark(&b);
  return b;
}
bool sameNoCase(const std::string& a, const std::string& b) { return strEqualView(wide(a), wide(b), true); }

// Reads up to the first character that is no hex digit: "1f0a" gives 0x1F0A, and an empty text
// gives 0. Beyond eight digits only the last eight remain in the 32 bits.
uint32_t hexNumber(const std::string& s) {
  uint32_t v = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v << 4 | uint32_t(d);
  }
  return v;
}

void progressLine(const ScanRecord& r, uint32_t stringId) {
  // Progress id 0 means there is no display to update.
  if (!r.progressId) return;
  strBlock t = strFromResource(stringId);
  uiProgressUp().folderText(r.progressId, t);
  memFreeDA(&t);
}

// A catalog text: UTF-8, or the ANSI bytes for the entries the catalog store
// keeps in that form.
statusCode setText(FDA* texts, uint32_t catId, uint32_t type, const std::string& value) {
  statusCode st;
  // The length stored must be that of the converted bytes: an accented letter that takes two bytes
  // in UTF-8 can take a single one in ANSI. Errors are logged here, so callers may ignore the
  // status and go on with the next text.
  if (dbCatEntryForm(type) == ceForm::ansi) {
    strBlock s = strFromUtf8(value);
    DA bytes = strToAnsi(s);
    memFreeDA(&s);
    st = memChFDA(texts, catId, type, uint32_t(bytes.count), bytes.data);
    memFreeDA(&bytes);
  } else {
    st = memChFDA(texts, catId, type, uint32_t(value.size()), value.data());
  }
  if (st != stOk) logErr(st, LOGSRC, __LINE__, type);
  return st;
}

// The 24-byte disc record (catalog text 15), every word big-endian.
statusCode setDiscRecord(FDA* texts, uint32_t catId, uint32_t seconds, uint32_t discId, uint32_t entryId,
                         uint32_t flags) {
  // The order of the words is the stored layout, with words 3 and 4 written as zero. 3000 seconds,
  // 0x0BB8, becomes the bytes 00 00 0B B8 whatever the byte order of the machine.
  const uint32_t words[6] = {seconds, discId, entryId, 0, 0, flags};
  uint8_t bytes[24];
  for (int i = 0; i < 6; ++i) putBE32(bytes + 4 * i, words[i]);
  const statusCode st = memChFDA(texts, catId, ceDiscRecord, sizeof bytes, bytes);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  return st;
}

// ---- items --------------------------------------------------------------------------------

itemInfo* itemOf(ScanRecord* r, uint32_t id) {
  DA& t = r->own->itemTable;
  auto* items = reinterpret_cast<itemInfo*>(t.data);
  // Searches from the end, where the items just appended are. The pointer leads into the table's
  // storage, so it must not be kept across an append.
  for (uint64_t i = t.count; items && i-- > 0;)
    if (items[i].itemId == id) return &items[i];
  return nullptr;
}

statusCode setItemText(ScanRecord* r, uint32_t id, uint32_t type, const std::string& value) {
  const statusCode st = memChFDA(&r->own->itemData, id, type, uint32_t(value.size()), value.data());
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id, type);
  return st;
}

std::string itemName(ScanRecord* r, uint32_t id) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&r->own->itemData, id, ieName, &length, &data) != stOk || !data) return {};
  // The stored name is taken by its length and cut at 255 bytes.
  return std::string(reinterpret_cast<const char*>(data), std::min<uint32_t>(length, 255));
}

// The number a track's name gives: the digits behind its first five
// characters ("Track7.cda", "Track07.cda", "Track12.cda"); 0 for none.
uint32_t nameNumber(const std::string& name) {
  // Reads at most two digits, at positions 5 and 6, so "Track07.cda" and "Track7.cda" both give 7.
  // The first five characters are not compared with anything, and a name of five characters or
  // fewer gives 0.
  uint32_t n = 0;
  for (size_t i = 5; i < name.size() && i < 7 && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + uint32_t(name[i] - '0');
  return n;
}

// The confirmed track items below the track parent, in item order, with
// the track number each stands for: its name's number when that is one of
// 1 to count and not taken yet, else its place among the tracks.
struct trackItem {
  uint32_t id;
  uint32_t number;
};
std::vector<trackItem> trackItems(ScanRecord* r, uint32_t count) {
  std::vector<trackItem> out;
  std::vector<bool> taken(count + 2, false);
  const DA& t = r->own->itemTable;
  const auto* items = reinterpret_cast<const itemInfo*>(t.data);
  for (uint64_t i = 0; items && i < t.count; ++i) {
    const itemInfo& it = items[i];
    // Parent, type and creator must all match, so other files and folders of the disc are passed
    // over and take no place in the numbering.
    if (it.parentId != r->trackParentId || it.typeCode != cdTrackType || it.creator != cdTrackCreator) continue;
    uint32_t n = nameNumber(itemName(r, it.itemId));
    // With a count of 3, "Track3.cda" as the first item gets 3; a following item named "Intro.cda"
    // has no digit at position 5 and gets its place, 2.
    if (n < 1 || n > count || taken[n]) n = uint32_t(out.size() + 1);
    if (n <= count) taken[n] = true;
    out.push_back({it.itemId, n});
  }
  return out;
}

// The media-info record and the size of a track item.
statusCode storeTrackRecord(ScanRecord* r, uint32_t id, uint32_t seconds, uint32_t number) {
  if (itemInfo* it = itemOf(r, id)) {
    it->flags |= itemFlagMetadata;
    // The size is not a byte count but the low 16 bits of the seconds with their two bytes
    // swapped: 300 seconds, 0x012C, is stored as 0x2C01.
    it->size = uint16_t((seconds & 0xFF) << 8 | (seconds >> 8 & 0xFF));
  }
  mediaInfoRecord m = miNewRecord(mtAudioCD);
  // The record keeps the plain, unswapped duration, limited to 16 bits, and the track number
  // behind it.
  m.setWord2(uint16_t(seconds));
  m.setWord4(number);
  const statusCode st = memChFDA(&r->own->itemData, id, fdaMediaInfo, miRecordSize, m.bytes);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id);
  return st;
}

// The number of tracks below the folder, as a folder's type word holds it.
void countChildren(ScanRecord* r, uint32_t folderId) {
  // Folder id 0 stands for no folder, so there is nothing to update for tracks at the top level.
  itemInfo* folder = folderId ? itemOf(r, folderId) : nullptr;
  if (!folder) return;
  uint32_t n = 0;
  const DA& t = r->own->itemTable;
  const auto* items = reinterpret_cast<const itemInfo*>(t.data);
  // Counts afresh each item with this parent, whatever its type, so calling it again after more
  // tracks were added gives the right number and not a doubled one.
  for (uint64_t i = 0; i < t.count; ++i) n += items[i].parentId == folderId;
  folder->typeCode = n;
}

}  // namespace

// ---- the steps ----------------------------------------------------------------------------

statusCode audioCDExtended(ScanRecord* r, CatHeader*) {
  // The counters go up first because the new folder's id is the new item count. Its parent stays
  // 0, which puts it at the top level.
  logMsg(logDetail, "handling extended audio CD", r->itemCount, r->folderCount, LOGSRC, __LINE__);
  ++r->itemCount;
  ++r->folderCount;
  itemInfo folder{};
  folder.itemId = r->itemCount;
  folder.flags = itemFlagFolder;
  statusCode st = memAppendDA(&r->own->itemTable, &folder);
  // 11 is the length of "AudioTracks" without its terminating zero.
  if (st == stOk) st = memAFDae(&r->own->itemData, folder.itemId, ieName, 11, "AudioTracks");
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  // From here on trackItems looks below this folder and audioCDAddTracks puts new tracks there, so
  // this step must come before both.
  r->trackParentId = folder.itemId;
  return stOk;
}

statusCode audioCDAddTracks(ScanRecord* r, const cdTocRecord& toc) {
  const uint32_t count = toc.audioTracks;
  std::vector<bool> present(count + 1, false);
  for (const trackItem& t : trackItems(r, count)) present[t.number] = true;
  statusCode st = stOk;
  for (uint32_t i = 1; i <= count; ++i) {
    if (present[i]) continue;
    itemInfo track{};
    track.itemId = r->itemCount + 1;
    track.parentId = r->trackParentId;
    track.flags = itemFlagReadOnly;
    track.typeCode = cdTrackType;
    track.creator = cdTrackCreator;
    st = memAppendDA(&r->own->itemTable, &track);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, i);
      // itemCount has not been raised yet, so the next track uses this id and no gap arises.
      continue;
    }
    ++r->itemCount;
    char name[32];
    // The name has the form that nameNumber reads back, which is how a later trackItems call ties
    // the item to its track. Even a ten-digit number fits the buffer.
    const int n = std::snprintf(name, sizeof name, "Track%u.cda", unsigned(i));
    st = memAFDae(&r->own->itemData, track.itemId, ieName, uint32_t(n), name);
    if (st != stOk) logErr(st, LOGSRC, __LINE__, i);
  }
  // The mark tells audioCDCompile and audioCDFreedb that the track items have been made.
  r->audioCdMark = 1;
  countChildren(r, r->trackParentId);
  return st;
}

// Turns the merged disc information into catalog texts and track items. In info, id 0 holds the
// texts of the disc and ids from 1 those of the tracks.
void audioCDCompile(ScanRecord* r, FDA* texts, uint32_t catId, const cdTocRecord& toc, FDA* info) {
  const std::string artist = infoText(info, 0, diPerformer);
  std::u16string title = wide(infoText(info, 0, diTitle));
  if (!artist.empty() && !title.empty()) {
    const std::u16string a = wide(artist);
    // Takes the artist out of the album title, so that it does not appear twice in the name:
    // artist "Queen" and title "Queen Live" leave "Live", and the catalog is called "Queen -
    // Live". A title that is just the artist leaves an empty album, and then no name is set.
    const int64_t at = strFindView(title, a, 0, true);
    if (at >= 0) title.erase(size_t(at), a.size());
    for (char16_t blank : {u' ', u'\t'}) {
      while (!title.empty() && title.front() == blank) title.erase(0, 1);
      while (!title.empty() && title.back() == blank) title.pop_back();
    }
  }
  const std::string album = strViewToUtf8(title);
  std::string name;
  if (!artist.empty() && !album.empty()) {
    name = artist + " - " + album;
    setText(texts, catId, ceName, name);
  }
  strBlock logged = strFromUtf8(name);
  logMsgStr(logNormal, logged, "compiling AudioCD information:", 0, r->audioCdMark, toc.audioTracks, LOGSRC, __LINE__);
  memFreeDA(&logged);

  DA cover{};
  const std::string release = infoText(info, 0, diReleaseId);
  if (!release.empty()) {
    setText(texts, catId, ceMbReleaseId, release);
    // The release id is stored whether or not cover art is wanted; only the download depends on
    // the option.
    if (optGetBool(prfScnAucdReadCoverArt)) cover = drveCoverArtArchive(tempText(release));
  }
  const std::string asin = infoText(info, 0, diAsin);
  if (!asin.empty()) {
    setText(texts, catId, ceProductNumber, asin);
    // The second source is asked only when the first gave no picture. The old block is freed
    // before it is replaced, as a block without content may still own storage.
    if (optGetBool(prfScnAucdReadCoverArtA) && !cover.count) {
      memFreeDA(&cover);
      cover = drveAsinCover(tempText(asin));
    }
  }
  if (cover.data && cover.count) r->foundCover = 1;
  // The entry id is 0 because no freeDB entry was used. The disc id comes from info, where audioCD
  // put it before calling.
  setDiscRecord(texts, catId, toc.audioSeconds, hexNumber(infoText(info, 0, diFreedbId)), 0, flagTrackInfo | flagDiscRecord);

  // Must come before the list of tracks is taken, or the new items would get neither titles nor
  // records.
  if (!r->audioCdMark) audioCDAddTracks(r, toc);
  const uint32_t count = toc.audioTracks;
  // The list is complete before the first title is stored. That matters because a title replaces
  // the numbered name, after which nameNumber could no longer tell which track the item is.
  for (const trackItem& t : trackItems(r, count)) {
    const uint32_t i = t.number;
    // Numbers outside the disc's tracks or the TOC table have no entry to read.
    if (i < 1 || i > count || i > cdMaxTracks) continue;
    const uint32_t seconds = toc.entries[i].duration & 0xFFFF;
    const std::string trackTitle = infoText(info, i, diTrackTitle);
    if (!trackTitle.empty()) setItemText(r, t.id, ieName, trackTitle);
    const std::string isrc = infoText(info, i, diIsrc);
    if (!isrc.empty()) setItemText(r, t.id, ieIsrc, isrc);
    storeTrackRecord(r, t.id, seconds, i);

    audioTagHolder h{};
    h.duration = seconds;
    h.sampleRate = 44100;
    h.genreNumber = 0xFFFF;
    h.track = uint16_t(i);
    h.trackCount = uint16_t(count);
    const std::string trackArtist = infoText(info, i, diPerformer);
    h.title = strFromUtf8(trackTitle);
    // A track's own artist counts only when it differs from the disc's in more than case: "ABBA"
    // on a disc by "Abba" is stored as "Abba". A track without an artist takes the disc's.
    h.artist = strFromUtf8(!trackArtist.empty() && !sameNoCase(trackArtist, artist) ? trackArtist : artist);
    h.album = strFromUtf8(album);
    // The one cover is stored for each track under the track's own item id. The preview flag and
    // the counter follow only a successful store; after a failure the track still gets its tag
    // record below.
    if (cover.data && cover.count && r->own->previewWriter) {
      const statusCode p = miPhotoPreviewStore(r->own->previewWriter, cover.data, uint32_t(cover.count), t.id,
                                               r->form.imgPreviewSize, audioPictureJpeg);
      if (p == stOk) {
        if (itemInfo* it = itemOf(r, t.id)) it->flags |= itemFlagPreview;
        ++r->counters.previewsStored;
      } else {
        logErr(p, LOGSRC, __LINE__, t.id);
      }
    }
    const statusCode a = audioTagRecordWrite(&h, t.id, &r->own->itemData, nullptr, true);
    if (a != stOk) logErr(a, LOGSRC, __LINE__, t.id);
  }
  // Released only after the loop, since all tracks share the picture.
  memFreeDA(&cover);
}

// Builds the catalog from the result of cddbLookup. The lookup is called even when the freeDB
// query is switched off, because its result also supplies the disc id and the TOC from which a
// catalog without titles is made.
statusCode audioCDFreedb(ScanRecord* r, CatHeader* header, FDA* texts, FDA* isrcs) {
  const uint32_t catId = header->catalogId;
  if (r->form.queryFreedb) progressLine(*r, msgContactingFreedb);
  auto result = std::make_unique<cddbResult>();
  strBlock path = strDuplicate(r->startPath);
  strSetTempMark(&path);
  const int32_t code = cddbLookup(path, result.get(), r->form.queryFreedb != 0, r->unattended != 0);
  if (code != cddbFound) logErr(code, LOGSRC, __LINE__);
  // Only a code outside 0 to cddbOffline gives up. The other codes that are not cddbFound go on
  // and build the numbered tracks without titles.
  if (code < 0 || code > cddbOffline) return stFail;
  const bool found = code == cddbFound;
  // A disc without a title is named by the audio CD text and its disc id, so it still gets a name
  // that tells it from others.
  if (!found || result->title.empty()) {
    const std::string name = utf8(strFromResource(strIdAudioCd)) + " " + result->discId;
    setText(texts, catId, ceName, name);
    if (!found) logMsg(logDetail, "freedbQuery not completed. building empty AudioCD...", code, 0, LOGSRC, __LINE__);
  }
  if (found) {
    if (!result->title.empty()) setText(texts, catId, ceName, result->title);
    if (!result->extended.empty()) setText(texts, catId, ceComment, result->extended);
    if (!result->genre.empty()) {
      std::string g = result->genre;
      // Only a plain lower-case letter at the start is raised: "rock" becomes "Rock".
      if (g[0] >= 'a' && g[0] <= 'z') g[0] = char(g[0] - 'a' + 'A');
      setText(texts, catId, ceGenre, g);
    }
    if (!result->year.empty()) setText(texts, catId, ceYear, result->year);
  }
  setText(texts, catId, ceCddbQuery, result->queryText);
  // Keeps both ids, the disc's own and that of the entry found, as the two are separate values of
  // the result.
  setDiscRecord(texts, catId, result->toc.audioSeconds, hexNumber(result->discId), hexNumber(result->entryDiscId),
                found ? flagTrackInfo | flagDiscRecord : flagDiscRecord);

  const cdTocRecord& toc = result->toc;
  statusCode st = stOk;
  // Runs when the catalog has fewer items than the disc has tracks, or when no tracks were added
  // yet; numbers that already have an item are skipped in there.
  if (r->itemCount < toc.trackCount || !r->audioCdMark) st = audioCDAddTracks(r, toc);
  const uint32_t count = std::min<uint32_t>(toc.audioTracks, cdMaxTracks);
  for (const trackItem& t : trackItems(r, count)) {
    const uint32_t n = t.number;
    if (n < 1 || n > count) continue;
    const uint32_t seconds = toc.entries[n].duration & 0xFFFF;
    st = storeTrackRecord(r, t.id, seconds, n);
    if (found) {
      statusCode s = stOk;
      // Titles and extended texts are stored from index 0, the TOC entries by track number: track
      // 1 has its title at 0 and its duration at entry 1.
      if (!result->trackTitles[n - 1].empty()) s = setItemText(r, t.id, ieName, result->trackTitles[n - 1]);
      if (s == stOk && !result->trackExtended[n - 1].empty()) {
        s = setItemText(r, t.id, ieComment, result->trackExtended[n - 1]);
        if (s == stOk)
          if (itemInfo* it = itemOf(r, t.id)) it->flags |= itemFlagComment;
      }
      // One track whose texts were stored without error is enough, and this also holds for a track
      // that had none to store.
      if (s == stOk) r->foundFreedb = 1;
      st = s;
    }
    // ISRCs come from the disc and not from freeDB, so they are stored even when the query found
    // nothing.
    const std::string isrc = isrcs && isrcs->data ? utf8(fdaGetString(isrcs, n, diIsrc)) : std::string();
    if (!isrc.empty()) {
      st = setItemText(r, t.id, ieIsrc, isrc);
      if (st == stOk) r->foundIsrc = 1;
    }
  }
  return st;
}

// Gives a text only when none of the three services had a result and at least one was asked. With
// CD-TEXT and freeDB switched on, "%@" is replaced by "CD-TEXT, freeDB". A found MCN, ISRC or
// cover does not suppress the notice.
std::string audioCdNoticeText(const ScanRecord& r) {
  if (r.foundCdText || r.foundMusicBrainz || r.foundFreedb) return {};
  std::string services;
  const std::pair<uint8_t, const char*> asked[] = {
      {r.form.readCDTEXT, "CD-TEXT"}, {r.form.queryMusicBrainz, "MusicBrainz"}, {r.form.queryFreedb, "freeDB"}};
  for (const auto& [on, name] : asked)
    if (on) services += (services.empty() ? "" : ", ") + std::string(name);
  if (services.empty()) return {};
  std::string text = utf8(strFromResource(msgNothingFound));
  const size_t at = text.find("%@");
  if (at != std::string::npos) text.replace(at, 2, services);
  return text;
}

statusCode audioCD(ScanRecord* r, CatHeader* header, FDA* texts) {
  // The folder for the tracks has to exist before any track is added, so this precedes everything
  // else. Media that are not audio CDs leave at the next line with nothing changed.
  if (header->mediumKind == uint32_t(mkExtendedAudioCd)) audioCDExtended(r, header);
  if (header->mediumKind != uint32_t(mkAudioCd) && header->mediumKind != uint32_t(mkExtendedAudioCd)) return stOk;
  const uint32_t catId = header->catalogId;
  FDA info{};
  if (memInitFDA(&info, 1000, false) != stOk) return stFail;
  logMsg(logDetail, "handling AudioCD", header->mediumKind, r->audioCdMark, LOGSRC, __LINE__);
  progressLine(*r, msgReadingDisc);
  // Each call makes a new copy of the start path with the temp mark, so every drive function gets
  // a block of its own and startPath itself is never handed out.
  const auto drive = [r] {
    strBlock p = strDuplicate(r->startPath);
    strSetTempMark(&p);
    return p;
  };

  strBlock mcn = drveReadMcn(drive());
  if (strLength(mcn)) {
    logMsg(logDetail, "found MCN!", 0, 0, LOGSRC, __LINE__);
    logStr(logDetail, mcn, 0, 0, LOGSRC, __LINE__);
    r->foundMcn = 1;
    setText(texts, catId, ceMcn, strViewToUtf8(strView(mcn)));
  }
  memFreeDA(&mcn);

  bool isrcFound = false, cdTextFound = false, mbFound = false;
  FDA isrcs{};
  if (r->form.readISRC) {
    logMsg(logDetail, "looking for ISRC on the disc.", 0, 0, LOGSRC, __LINE__);
    isrcs = drveReadIsrc(drive());
    if (isrcs.data && isrcs.used) {
      logMsg(logDetail, "ISRC information found.", int64_t(isrcs.used), int64_t(isrcs.capacity), LOGSRC, __LINE__);
      isrcFound = true;
      // The ISRCs are merged for audioCDCompile, but the separate store is kept until the end
      // because audioCDFreedb reads them from there.
      memMergeFDA(&info, &isrcs, true);
    }
  }

  cdTocRecord toc{};
  ioctlToc(drive(), &toc);
  strBlock mbId = drveMbDiscId(toc);
  logStr(logDetail, mbId, toc.audioTracks, toc.dataTracks, LOGSRC, __LINE__);
  // Stored whether or not MusicBrainz is queried, as it is worked out from the TOC alone.
  if (strLength(mbId)) setText(texts, catId, ceMbDiscId, strViewToUtf8(strView(mbId)));
  else logErr(stFail, LOGSRC, __LINE__);
  strBlock freedbId = drveFreedbId(toc);
  logStr(logDetail, freedbId, toc.totalSeconds, toc.audioSeconds, LOGSRC, __LINE__);
  // Placed under id 0, where audioCDCompile looks for it when it writes the disc record.
  statusCode result = strLength(freedbId) ? fdaSetString(freedbId, &info, 0, diFreedbId) : stFail;
  if (result != stOk) logErr(result, LOGSRC, __LINE__);
  memFreeDA(&freedbId);

  if (r->form.readCDTEXT) {
    logMsg(logDetail, "looking for CD-TEXT on the disc.", 0, 0, LOGSRC, __LINE__);
    FDA text = drveReadCdText(drive());
    if (text.data && text.used) {
      logMsg(logDetail, "CD-TEXT information found.", int64_t(text.used), int64_t(text.capacity), LOGSRC, __LINE__);
      cdTextFound = true;
      memMergeFDA(&info, &text, true);
    }
    memFreeFDA(&text);
  }
  if (r->form.queryMusicBrainz) {
    progressLine(*r, msgQueryingMusicBrainz);
    logMsg(logDetail, "querying MusicBrainz for disc info.", 0, 0, LOGSRC, __LINE__);
    // The lookup gets its own temporary copy, since mbId is still freed here afterwards.
    FDA mb = drveMbLookup(strDuplicateTemp(mbId));
    if (mb.data && mb.used) {
      logMsg(logDetail, "MusicBrainz information found.", int64_t(mb.used), int64_t(mb.capacity), LOGSRC, __LINE__);
      mbFound = true;
      memMergeFDA(&info, &mb, true);
    }
    memFreeFDA(&mb);
  }
  memFreeDA(&mbId);

  // The test of info.used alone would not do: the disc id and the ISRCs already fill the store
  // without giving a single title. Only CD-TEXT or MusicBrainz data leads to audioCDCompile;
  // otherwise freeDB is tried.
  if (!info.used || (!cdTextFound && !mbFound)) {
    logMsg(logDetail, "audioCD: attempting/preparing freedb query...", r->form.queryFreedb, 0, LOGSRC, __LINE__);
    result = audioCDFreedb(r, header, texts, &isrcs);
    if (result == stFail) {
      logMsg(logDetail, "freedb failed to obtain results... unknown CD?", 0, 0, LOGSRC, __LINE__);
      // A disc that freeDB does not help with is no reason to fail the scan.
      result = stOk;
    }
  } else {
    audioCDCompile(r, texts, catId, toc, &info);
    // These marks must be set before the notice is made below, which reads them to decide whether
    // anything was found. On the other path audioCDFreedb sets its own.
    r->foundMusicBrainz = mbFound;
    r->foundCdText = cdTextFound;
    r->foundIsrc = isrcFound;
  }
  memFreeFDA(&isrcs);
  memFreeFDA(&info);

  const std::string notice = audioCdNoticeText(*r);
  if (!notice.empty()) {
    strBlock text = strFromUtf8(notice);
    // An unattended scan has nobody to answer a message, so the text goes to the log instead. The
    // block is freed here in both cases.
    if (r->unattended) logStr(logNormal, text, 0, 0, LOGSRC, __LINE__);
    else shellUp().postMessage(appEventMessage, &text, 0);
    memFreeDA(&text);
  }
  return result;
}

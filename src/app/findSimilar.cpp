/*
 * Turns a token and a command number into a find query or a web map address. The registered
 * handlers take the token and its selection from the window and call amFindSimilar, which opens a
 * map itself or asks amFindSimilarQuery for a query, shows it with amShowFind and frees it.
 * amFindSimilarQuery builds the selection, name, FileCheck and creation date queries itself and
 * leaves the others to catalogQuery and itemQuery. Throughout, a null query means that the token
 * lacks the value or the command does not fit it. Several small tables are indexed by the command
 * number minus the first of its group, so their order is tied to the numbering.
 */
#include "app/findSimilar.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainMap.h"
#include "app/quickFind.h"
#include "app/tokenCommands.h"
#include "uiservices/actions.h"
#include "catalogmedia/itemPositions.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemValues.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/submenus/findSimilarMenu.h"
#include "frame/submenus/locationMenu.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/gpsInfos.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"
#include "uiservices/display.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

// Value classes and kind codes of the rows built here.
constexpr int16_t classNumber = 237, classBoolean = 235;
constexpr uint16_t kindAudio = 1, kindPicture = 4, kindVideo = 6, kindFolderCode = 14;
// The number that tells the resolution test the size class of a video.
constexpr int64_t kVideoResolutionMark = 45910;

using record = dspItemRecord;

bool isItemOrHit(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

// Copies the text out and frees the block at once, so callers can return early without releasing
// anything. The block passed in must not be used afterwards.
std::u16string take(strBlock s) {
  std::u16string v(strView(s));
  memFreeDA(&s);
  return v;
}

std::u16string field(const Token& t, uint32_t id) { return take(dbTokenText(t, id, 0, -1)); }

// A query under construction; released unless handed out.
class query {
 public:
  // isAnd is only the starting value: datedQuery, itemQuery and the folder query set isAND later,
  // once they know that two rows must hold together.
  query(int32_t scope, bool isAnd) : q_(queryNew(int16_t(scope), 0, 0, 0, isAnd ? 1 : 0)) {}
  ~query() {
    if (q_) queryFree(q_, 1);
  }
  // A copy would make two owners free the same query.
  query(const query&) = delete;
  query& operator=(const query&) = delete;
  findQuery* get() const { return q_; }
  // The text row; false (no query) for an empty text.
  bool text(int16_t attribute, int16_t op, const std::u16string& value) {
    // Refusing an empty text here is what turns a missing field into "no query" for the callers,
    // instead of a search for an empty name.
    if (!q_ || value.empty()) return false;
    strBlock s = strFromView(value);
    const int r = queryAddString(q_, attribute, op, s);
    memFreeDA(&s);
    return r == 0;
  }
  // A time of 0 counts as no date and adds no row, so callers may pass the result of dayStart
  // without testing it first.
  bool date(int16_t attribute, int16_t op, rwTime value) {
    return q_ && value && queryAddDate(q_, attribute, op, value, 0) == 0;
  }
  // Unlike text and date, 0 is a valid value here, as resolutionRow uses it. Callers must sort out
  // their own markers for a missing number before the call.
  bool number(int16_t attribute, int16_t op, int64_t value) {
    return q_ && queryAddNumber(q_, attribute, op, value) == 0;
  }
  bool flag(int16_t attribute, int16_t op) { return q_ && queryAddBool(q_, attribute, op) == 0; }
  bool kind(int16_t op, uint16_t code) { return q_ && queryAddKind(q_, 1, op, code) == 0; }
  // The last row's class and first number (the resolution rows).
  void setLast(int16_t valueClass, int64_t value) {
    // Call it right after a row was added, as it overwrites whichever row is last. Without the
    // count test, an empty list would give the index 0 - 1.
    if (!q_ || !memCountDA(&q_->rows)) return;
    auto* row = static_cast<findCriterion*>(memAtDA(&q_->rows, memCountDA(&q_->rows) - 1));
    row->valueClass = valueClass;
    row->number = value;
  }
  // Passes ownership to the caller, who frees the query with queryFree. Clearing q_ keeps the
  // destructor from freeing it too, and any later row call on this object returns false.
  findQuery* release() {
    findQuery* q = q_;
    q_ = nullptr;
    return q;
  }

 private:
  findQuery* q_;
};

// Keeps 0 as 0, so that query::date still recognises a missing date after the rounding.
rwTime dayStart(rwTime t) { return t ? cnvRwTimeDayStart(t) : 0; }

// A found item gives 0, as only catalog items are looked up by id2 and id3. datedQuery then
// searches by date alone, without a type row.
uint32_t typeCode(const Token& t) {
  if (t.kind != tokenKindItem) return 0;
  return dbItemTypeCode(t.id2, t.id3);
}

// The still-image kinds of the date searches.
bool isStillImage(uint32_t code) {
  static constexpr const char* codes[] = {".BMP", ".COF", ".DCM", ".EPS", ".EXR", ".GIF", ".GPR", ".HIF", ".ICO",
                                          ".J2K", ".JP2", ".JPF", ".JPG", ".JPM", ".JPS", ".JPX", ".JXL", ".MPO",
                                          ".PCT", ".PNG", ".PPM", ".PSB", ".PSD", ".TGA", ".TIF", "AFDE", "AFPH",
                                          "AFPU", "AVIF", "HEIC", "HEIF", "INSP", "JPEG", "PICT", "TIFF", "WEBP"};
  if (!code) return false;
  for (const char* c : codes)
    if (code == ftCode(c)) return true;
  // ".PS" with a zero fourth byte.
  if (code == ftCode(".PS")) return true;
  return ftIsRaw(code);
}

// The capture date as a packed date: the recording date, else field 4058.
bool captureDate(const Token& t, packedDate* out) {
  // Two sources are tried in order. A packed value with month 0 counts as no date and falls
  // through to field 4058, where 0 and 0xFFFFFFFF both mean none. The month is tested again after
  // the conversion, and *out is written only on success.
  const uint64_t packed = dbItemSub20(&t);
  packedDate p{};
  if (packed) std::memcpy(&p, &packed, sizeof p);
  if (!packed || !p.month) {
    const uint32_t v = tokenGetInt(t, 4058);
    if (!v || v == 0xFFFFFFFFu) return false;
    p = cnvRwTime2PackedDate(rwTime(v), true);
  }
  if (!p.month) return false;
  *out = p;
  return true;
}

// The dated searches 45171 to 45176.
findQuery* datedQuery(const Token& t, uint32_t command) {
  // Puts an optional type row in front of the date row: the extension for EPUB, the kind for
  // videos and still images, nothing for other types. A token without a capture date gives no
  // query.
  packedDate p{};
  if (!captureDate(t, &p)) return nullptr;
  const uint32_t code = typeCode(t);
  query q(scopeAll, false);
  bool before = false;
  if (code == ftCode("EPUB")) {
    strBlock name = tokenGetText(t, 5);
    strBlock ext = strExtensionOf(name, true);
    before = q.text(2, 2, std::u16string(strView(ext)));
    memFreeDA(&ext);
  } else if (code && ftIsVideo(code)) {
    before = q.kind(0, kindVideo);
  } else if (isStillImage(code)) {
    before = q.kind(0, kindPicture);
  }
  if (!q.get()) return nullptr;
  // With two rows both must hold, otherwise any picture of any date would match. When no type row
  // was added, the date row stands alone and the switch stays 0.
  q.get()->isAND = before ? 1 : 0;
  // Indexed by command - 45171, so the caller must keep the command within the range: 45174 takes
  // entry 3, op 14.
  static constexpr int16_t ops[] = {13, 17, 100, 14, 18, 19};  // 45171 to 45176
  // Seconds above 59 are held at 59, so a recorded 23:59:60 is searched as 23:59:59.
  const rwTime when = cnvFields2RwTime(p.year, p.month, p.day, p.hour, p.minute, p.second > 59 ? 59 : p.second);
  if (!when) return nullptr;
  // Only 45173 keeps the time of day. For the others, 14 July 2024 18:30 becomes 14 July 2024
  // 00:00.
  if (!q.date(10, ops[command - 45171], command == 45173 ? when : cnvRwTimeDayStart(when))) return nullptr;
  return q.release();
}

// The size class of the resolution search.
void resolutionRow(query& q, const Token& t) {
  // Tries video first, then picture. A token without media info, or with a record that is neither,
  // ends at the last line with op 0 and the number 0, so this command does not depend on the
  // record.
  record mi(t, ieMediaInfo);
  const dbMediaReaderHooks& r = dbMediaReaders();
  if (mi && r.miIsVideo(mi.data, mi.length)) {
    const double w = r.miVideoValue(mi.data, mi.length, 322), h = r.miVideoValue(mi.data, mi.length, 323);
    // The longer side decides, so a 720 x 1280 portrait video falls into the same class as 1280 x
    // 720, with op 13.
    const double m = w > h ? w : h;
    int16_t op = 0;
    // Must stay sorted from large to small, because the first bound reached wins: 1920 gives op
    // 14, 1919 gives op 13, and anything below 320 keeps op 0.
    static constexpr struct { double from; int16_t op; } classes[] = {
        {7680, 16}, {3840, 15}, {1920, 14}, {1280, 13}, {768, 12}, {640, 11}, {320, 10}};
    for (const auto& c : classes)
      if (m >= c.from) {
        op = c.op;
        break;
      }
    if (q.number(11, op, kVideoResolutionMark)) q.setLast(classNumber, kVideoResolutionMark);
    return;
  }
  if (mi && r.miIsImage(mi.data, mi.length)) {
    // The first factor is widened before the multiplication. In 32 bits, 70000 x 70000 =
    // 4,900,000,000 would wrap and land in a wrong class.
    const uint64_t p = uint64_t(r.miImageValue(mi.data, mi.length, 222)) * r.miImageValue(mi.data, mi.length, 221);
    static constexpr uint64_t bounds[] = {32000000, 20000000, 15000000, 12000000, 10000000, 8000000, 6000000, 4000000};
    int16_t op = 0;
    for (uint32_t i = 0; i < 8; ++i)
      if (p >= bounds[i]) {
        // The op falls as the index rises. 4000 x 3000 is 12,000,000 pixels, which first meets
        // bounds[3] and gives 8 - 3 = 5; 3000 x 1000 meets no bound and keeps 0.
        op = int16_t(8 - i);
        break;
      }
    if (q.flag(11, op)) q.setLast(classBoolean, 0);
    return;
  }
  if (q.number(11, 0, 0)) q.setLast(classNumber, 0);
}

// A number row followed by the kind row of the media class; false without a
// media-info record of that class.
bool mediaRows(query& q, const Token& t, uint32_t command) {
  // The value row comes first and the kind row only if that was accepted. On false the query may
  // already hold one row, so the caller has to drop it, as itemQuery does by returning null.
  record mi(t, ieMediaInfo);
  if (!mi) return false;
  const dbMediaReaderHooks& r = dbMediaReaders();
  const bool video = r.miIsVideo(mi.data, mi.length);
  const bool audio = r.miIsAudio(mi.data, mi.length);
  // Gives -1 when the reader has no value, so that a real 0 stays distinguishable; the callers
  // test for v >= 0.
  auto audioValue = [&](uint32_t code) {
    uint32_t v = 0;
    return r.miAudioValue(mi.data, mi.length, code, &v) == stOk ? int64_t(v) : -1;
  };
  switch (command) {
    case dspCmdFindSongBitrate:
    case dspCmdFindBitrate:
      if (video) return q.number(8, 10, tokenCountValue(t, 1761)) && q.kind(0, kindVideo);
      if (audio) {
        const int64_t v = audioValue('x');
        return v >= 0 && q.number(5, 14, v) && q.kind(0, kindAudio);
      }
      return false;
    case dspCmdFindDuration:
      // The conversion cuts off the fraction: a value of 61.9 is searched as 61.
      if (video) return q.number(6, 0, int64_t(r.miVideoValue(mi.data, mi.length, 320))) && q.kind(0, kindVideo);
      if (audio) {
        const int64_t v = audioValue('|');
        return v >= 0 && q.number(6, 0, v) && q.kind(0, kindAudio);
      }
      return false;
    case dspCmdFindWidth:
    case dspCmdFindHeight: {
      const int16_t op = command == dspCmdFindWidth ? 9 : 5;
      // The codes for width and height differ between videos (322, 323) and pictures (221, 222),
      // while attribute and op are shared. The kind row is what keeps the two apart in the
      // results.
      if (video)
        return q.number(7, op, int64_t(r.miVideoValue(mi.data, mi.length, command == dspCmdFindWidth ? 322 : 323))) &&
               q.kind(0, kindVideo);
      if (r.miIsImage(mi.data, mi.length))
        return q.number(7, op, r.miImageValue(mi.data, mi.length, command == dspCmdFindWidth ? 221 : 222)) &&
               q.kind(0, kindPicture);
      return false;
    }
    case dspCmdFindFrameRate:
      return video && q.number(8, 5, int64_t(dbItemFrameRate(&t))) && q.kind(0, kindVideo);
    default:
      return false;
  }
}

// The query of an item's command (kinds 3 and 5).
findQuery* itemQuery(const Token& t, uint32_t command) {
  // Dated commands leave before the query below is made, since datedQuery builds its own.
  if (command >= dspCmdFindDatedFirst && command <= dspCmdFindDatedLast) return datedQuery(t, command);
  query q(scopeAll, false);
  switch (command) {
    case dspCmdFindSongsByArtist:
    case dspCmdFindSongsOfAlbum:
    case dspCmdFindSongsNamed:
    case dspCmdFindSongsByComposer: {
      record tags(t, ieAudioTags);
      if (!tags) return nullptr;
      // Each entry pairs the tag to read with the op to search by. The four commands must have
      // consecutive numbers in this order, as their distance from the first is the index.
      static constexpr struct { uint32_t code; int16_t op; } rows[] = {{1, 2}, {2, 3}, {3, 1}, {7, 7}};
      const auto& row = rows[command - dspCmdFindSongsByArtist];
      if (!q.text(5, row.op, take(dbAudioTags().audioTagText(tags.data, tags.length, row.code)))) return nullptr;
      break;
    }
    case dspCmdFindSongsOfYear: {
      record tags(t, ieAudioTags);
      // A missing tag record and a missing year both end up as 0xFFFFFFFF, so one test covers
      // them.
      const uint32_t year = tags ? dbAudioTags().audioTagNumber(tags.data, tags.length, 66) : 0xFFFFFFFFu;
      if (year == 0xFFFFFFFFu || !q.number(5, 26, year)) return nullptr;
      break;
    }
    case dspCmdFindSongsWithIsrc:
      if (!q.text(5, 30, take(tokenGetText(t, 141)))) return nullptr;
      break;
    case dspCmdFindVideoCodec:
    case dspCmdFindAspectRatio: {
      record mi(t, ieMediaInfo);
      if (!mi) return nullptr;
      const std::u16string v = take(dbMediaReaders().miVideoText(mi.data, mi.length, command == dspCmdFindVideoCodec ? 329 : 325));
      if (!q.text(8, command == dspCmdFindVideoCodec ? 0 : 3, v)) return nullptr;
      break;
    }
    case dspCmdFindResolution:
      resolutionRow(q, t);
      break;
    case dspCmdFindSongBitrate:
    case dspCmdFindDuration:
    case dspCmdFindWidth:
    case dspCmdFindHeight:
    case dspCmdFindFrameRate:
    case dspCmdFindBitrate:
      if (!mediaRows(q, t, command)) return nullptr;
      // Value and media class have to match together; with the initial "or", a width search would
      // also list every file of that kind.
      q.get()->isAND = 1;
      break;
    case dspCmdFindVideoFlagFirst:
    case dspCmdFindVideoFlag2:
    case dspCmdFindVideoFlag3:
    case dspCmdFindVideoFlag4:
    case dspCmdFindVideoFlagLast: {
      // The index is the distance from dspCmdFindVideoFlagFirst, so a change in the command
      // numbering has to be followed here.
      static constexpr int16_t ops[] = {14, 0, 21, 22, 23, 24};  // dspCmdFindVideoFlagFirst to dspCmdFindVideoFlagLast
      if (!q.flag(8, ops[command - dspCmdFindVideoFlagFirst])) return nullptr;
      break;
    }
    case dspCmdFindVideoSound: {
      std::u16string audio = take(dbItemAudioText(&t));
      // Only the part before the first ", " is searched: a text such as "AAC, stereo" is cut to
      // "AAC". A text without that separator is used whole.
      const size_t comma = audio.find(u", ");
      if (comma != std::u16string::npos) audio.resize(comma);
      if (!q.text(8, 25, audio)) return nullptr;
      break;
    }
    case dspCmdFindFStop:
    case dspCmdFindExposureTime: {
      // Both parts of the fraction travel in one number, the first in the high 16 bits: 0x001C000A
      // is passed on as 28 and 10. Zero means that there is no value.
      const uint32_t v = dbItemExifRational(&t, command == dspCmdFindFStop ? 3100 : 3101);
      if (!v || !q.get() ||
          queryAddRational(q.get(), 10, command == dspCmdFindFStop ? 28 : 25, uint16_t(v >> 16), uint16_t(v & 0xFFFF)) != 0)
        return nullptr;
      break;
    }
    case dspCmdFindFocalLength:
    case dspCmdFindIso: {
      record exif(t, ieExif);
      uint32_t v = 0;
      if (!exif || exifNumber(exif.data, exif.length, command == dspCmdFindFocalLength ? 102 : 103, &v) != 0 || !v ||
          v == 0xFFFFFFFFu || !q.number(10, command == dspCmdFindFocalLength ? 31 : 9, v))
        return nullptr;
      break;
    }
    case dspCmdFindIptcObject:
    case dspCmdFindIptcCity:
    case dspCmdFindIptcState:
    case dspCmdFindIptcCountry: {
      record iptc(t, ieIptc);
      if (!iptc) return nullptr;
      // City reads code 9 with op 19, and each command number above it raises both by one. The
      // object name lies outside this sequence and has its own pair, code 1 with op 4.
      const uint32_t code = command == dspCmdFindIptcObject ? 1 : command - dspCmdFindIptcCity + 9;
      const int16_t op = command == dspCmdFindIptcObject ? 4 : int16_t(command - dspCmdFindIptcCity + 19);
      if (!q.text(9, op, iptc.iptcText(code))) return nullptr;
      break;
    }
    case dspCmdFindTakenOn:
    case dspCmdFindTakenAnyYear: {
      record exif(t, ieExif);
      if (!exif) return nullptr;
      // Stays 0 if neither branch finds a date, and the test after them then gives no query.
      uint32_t when = 0;
      if (command == dspCmdFindTakenOn) {
        exifNumber(exif.data, exif.length, 1058, &when);
      } else {
        // Through the reader: a record too short for its dates gives none.
        exifInfoRecord info{};
        exifUnpackRecord(exif.data, exif.length, &info);
        // The date is copied out before exifFreeInfo releases what the record was unpacked into.
        when = info.dateTimeOriginal;
        exifFreeInfo(&info);
      }
      if (!when || !q.date(10, command == dspCmdFindTakenOn ? 13 : 14, dayStart(when))) return nullptr;
      break;
    }
    case dspCmdFindRecordedOn:
    case dspCmdFindRecordedAnyYear: {
      record iptc(t, ieIptc);
      const rwTime when = iptc ? iptcRecordDate(iptc.data, iptc.length) : 0;
      if (!when || !q.date(9, command == dspCmdFindRecordedOn ? 14 : 15, dayStart(when))) return nullptr;
      break;
    }
    default:
      return nullptr;
  }
  return q.release();
}

// The catalog searches over the catalogs' own information.
findQuery* catalogQuery(const Token& t, uint32_t command) {
  // Each of these searches has a single row, so the and/or switch does not matter. The caller has
  // already made sure that the token is a catalog.
  query q(scopeCatalogMetadata, false);
  switch (command) {
    case dspCmdFindCatalogNamed:
      return q.text(2, 3, field(t, 1)) ? q.release() : nullptr;
    case dspCmdFindCatalogVolume:
      return q.text(0, 0, field(t, 139)) ? q.release() : nullptr;
    case dspCmdFindCatalogCreated:
    case dspCmdFindCatalogModified: {
      // By the catalog's creation date, which the menu's modification entry
      // searches too: the catalogs keep no modification date to find by.
      const uint32_t created = tokenGetInt(t, 116);
      // The marker 0xFFFFFFFF has to be caught here; a creation date of 0 is refused later by
      // query::date.
      return created != 0xFFFFFFFFu && q.date(16, 0, dayStart(created)) ? q.release() : nullptr;
    }
    case dspCmdFindCatalogCreator:
    case dspCmdFindCatalogSaver:
      // Creator and saver are read from different fields but searched in the same attribute, so
      // equal names give equal queries.
      return q.text(18, 0, field(t, command == dspCmdFindCatalogCreator ? 117 : 119)) ? q.release() : nullptr;
    default:
      return nullptr;
  }
}

// The selection, or a list of the token alone.
DA selectionOrToken(const Token& t, const DA* selection) {
  // Returns a list of its own in both cases, which the caller frees with memFreeDA; the selection
  // passed in is left as it was.
  if (selection && memCountDA(selection)) {
    DA copy{};
    memInitDA(&copy, tokenByteSize, memCountDA(selection), false);
    for (uint64_t i = 0; i < memCountDA(selection); ++i) memAppendDA(&copy, memAtDA(selection, i));
    return copy;
  }
  return amTokenList({t});
}

// The find-similar column of the kind table: the kinds a search can start
// from without a selection; a catalog or an item only while its catalog is
// loaded.
struct acceptColumn {
  bool (*accepted)(const Token& t);
};
constexpr auto always = [](const Token&) { return true; };
constexpr auto catalogLoaded = [](const Token& t) { return dbFindCatPtr(t.id2) != nullptr; };
constexpr tokenKindColumns<acceptColumn> kAccepted{
    {{tokenKindCatFolder, tokenKindFindResult, tokenKindFoundItem}, {always}},
    {{tokenKindCatalog, tokenKindItem}, {catalogLoaded}},
};

bool tokenAccepted(const Token& t) {
  // A kind that is not listed in the table has no function, so the pointer is tested before the
  // call.
  const auto accepted = kAccepted.of(t).accepted;
  return accepted && accepted(t);
}

// 1 means that an address was handed to dspShellOpen, not that a page has opened.
uint8_t webMap(const Token& t, uint32_t command) {
  geoPosition p{};
  if (gpsGetItemPosition(t, &p) != stOk) return 0;
  const std::u16string address = dspMapServiceAddress(command, p.latitude, p.longitude);
  if (address.empty()) return 0;
  dspShellOpen(strFromView(address, true));
  return 1;
}

}  // namespace

findQuery* amFindSimilarQuery(const Token& token, uint32_t command) {
  Token t = token;
  // Tested before anything else, so these commands give a query for any kind of token. A folder
  // gets two rows; anything else gets an empty query that only carries the scope.
  if (command == 39921 || command == 39922 || command == dspCmdFindInSelection) {
    query q(scopeCurrentSelection, false);
    if (tokenHasAttribute(t, kindIdFolder)) {
      q.text(19, 0, field(t, 1));
      // Added directly because query::text refuses an empty value. The number and date of the new
      // row are then set by hand to -1 and 0xFFFFFFFF.
      if (q.get() && queryAddString(q.get(), 2, 0, strBlock{}) == 0) {
        auto* row = static_cast<findCriterion*>(memAtDA(&q.get()->rows, memCountDA(&q.get()->rows) - 1));
        row->number = -1;
        row->dateValue = 0xFFFFFFFFu;
      }
      if (q.get()) q.get()->isAND = 1;
    }
    return q.release();
  }
  switch (command) {
    case dspCmdFindNamed:
    case dspCmdFindBaseName:
    case dspCmdFindExtension: {
      const std::u16string name = field(t, 1);
      if (name.empty()) return nullptr;
      query q(scopeAll, false);
      if (command == dspCmdFindNamed) return q.text(2, 3, name) ? q.release() : nullptr;
      strBlock base = strFromView(name);
      feCutExtension(&base);
      std::u16string stem(strView(base));
      memFreeDA(&base);
      // The dot keeps longer names out: "beach.jpg" searches for names beginning with "beach.",
      // which "beach2.jpg" does not. A name without an extension gets the dot as well, so "README"
      // becomes "README.".
      if (command == dspCmdFindBaseName) return q.text(2, 1, stem + u".") ? q.release() : nullptr;
      strBlock ext = strExtensionOf(strFromView(name, true), true);
      const std::u16string e(strView(ext));
      memFreeDA(&ext);
      // A name without an extension leaves this text empty, so the command gives no query.
      return q.text(2, 2, e) ? q.release() : nullptr;
    }
    case dspCmdFindFileCheck: {
      query q(scopeAll, false);
      return q.text(25, 0, field(t, 18)) ? q.release() : nullptr;
    }
    case dspCmdFindNoFileCheck: {
      query q(scopeCurrentSelection, true);
      // The rows are added in turn and the first refusal ends the attempt; the query with the rows
      // so far is freed on return. This query is joined with "and" from its construction.
      if (!q.flag(25, 3) || !q.kind(1, kindFolderCode) || !q.flag(19, 8)) return nullptr;
      return q.release();
    }
    case dspCmdFindCreatedOn:
    case dspCmdFindCreatedAnyYear: {
      const uint32_t created = tokenGetInt(t, 116);
      query q(scopeAll, false);
      if (created == 0xFFFFFFFFu) return nullptr;
      return q.date(16, command == dspCmdFindCreatedOn ? 0 : 5, dayStart(created)) ? q.release() : nullptr;
    }
    default:
      break;
  }
  // Has to come before the item test below, which would turn every catalog away.
  if (command >= dspCmdFindCatalogNamed && command <= dspCmdFindCatalogSaver) return t.kind == tokenKindCatalog ? catalogQuery(t, command) : nullptr;
  if (!isItemOrHit(t)) return nullptr;
  return itemQuery(t, command);
}

uint8_t amFindSimilar(const Token& token, uint32_t command, const DA* selection) {
  // An empty list counts as no selection. With a selection the kind of the token is not checked
  // here, and amFindSimilarQuery has the last word.
  const bool withSelection = selection && memCountDA(selection);
  if (!withSelection && !tokenAccepted(token)) return 0;
  if ((command >= 45701 && command <= 45704) || (command >= 45800 && command < 45900)) return webMap(token, command);
  if (command == dspCmdFindNearby) {
    // The RorOdoved map shows the places around the item (the equator and
    // the prime meridian are places; only 0, 0 is none).
    geoPosition p{};
    if (gpsGetItemPosition(token, &p) != stOk || (p.latitude == 0 && p.longitude == 0)) return 0;
    amShowInRorOdoved(token);
    return 1;
  }
  findQuery* q = amFindSimilarQuery(token, command);
  if (!q) return 0;
  // These three commands get the selection as scope and do not start by themselves. 45005 gets the
  // scope too but starts at once, which is why it is tested separately below.
  const bool inSelection = command == 39921 || command == 39922 || command == dspCmdFindInSelection;
  DA scope{};
  if (inSelection || command == 45005) scope = selectionOrToken(token, selection);
  logMsg(logDetail, "find similar", command, q->rowCount, LOGSRC, __LINE__);
  const statusCode st = amShowFind(q, memCountDA(&scope) ? &scope : nullptr, !inSelection);
  // The scope list and the query still belong to this function after amShowFind, and both are
  // freed whether it succeeded or not.
  memFreeDA(&scope);
  queryFree(q, 1);
  return st == stOk ? 1 : 0;
}

namespace {

// The tree's selection goes along only when two or more are selected; the
// list's always; the main window's commands find around the current token.
uint8_t similarInTree(uint32_t command, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  // Falls back to the first token when the tree gives no list, and to an empty list when there is
  // no first token either.
  const std::vector<Token> tokens = !s.tokens.empty() ? s.tokens : s.first.kind ? std::vector<Token>{s.first} : std::vector<Token>{};
  DA list = amTokenList(tokens);
  amFindSimilar(s.first, command, s.count > 1 ? &list : nullptr);
  memFreeDA(&list);
  return 1;
}
uint8_t similarInList(uint32_t command, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  // An empty selection arrives in amFindSimilar as none, so the first token must then pass the
  // kind table.
  DA list = amTokenList(s.tokens);
  amFindSimilar(s.first, command, &list);
  memFreeDA(&list);
  return 1;
}
uint8_t webMapOfCurrent(uint32_t command, const actTarget&) {
  // Without a main window the token stays zeroed, and amFindSimilar decides on it through
  // tokenAccepted.
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  return amFindSimilar(t, command, nullptr);
}

// The commands of amFindSimilar (the folder searches 45301 to 45307 are
// the find module's).
constexpr struct {
  // Both ends are inclusive. The gap from 45301 to 45307 must stay open, as another module
  // registers those numbers.
  uint32_t first, last;
  const char* name;
} kSimilarRows[] = {
    {39921, 39922, "find.inSelection"}, {dspCmdFindSimilarFirst, 45300, "find.similar"},
    {45308, dspCmdFindSimilarLast, "find.similar"}, {45701, 45704, "item.webMap"}, {45800, 45899, "item.webMap"},
};

}  // namespace

void amRegisterFindSimilar() {
  for (const auto& r : kSimilarRows) {
    actRegister(actContext::tree, {{r.first, r.last, r.name, similarInTree}});
    // In a list the rating keys 45333 to 45338 are the main window's.
    if (r.first <= 45333 && r.last >= 45338) {
      // Splits the row around the rating keys, so the list gets everything up to 45332 and from
      // 45339 on. The tree registration above keeps the whole range.
      actRegister(actContext::list, {{r.first, 45332, r.name, similarInList}, {45339, r.last, r.name, similarInList}});
      continue;
    }
    actRegister(actContext::list, {{r.first, r.last, r.name, similarInList}});
  }
  actRegister(actContext::mainWindow, {{45701, 45704, "item.webMap", webMapOfCurrent},
                                       {45800, 45899, "item.webMap", webMapOfCurrent}});
}

// dbItemTexts: field texts of items and found items, and the texts of an item record.
#include "database/dbItemTexts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringList.h"
#include "core/stringStores.h"
#include "database/dbCatHeader.h"
#include "database/dbCatTexts.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

strBlock emptyText() { return strFromView(u""); }
// A block without data or capacity, such as one a reader leaves unset, is replaced by an empty
// text, so a row can hand on a reader's result without testing it.
strBlock allocated(strBlock s) { return s.data && s.capacity ? s : emptyText(); }

// A negative form is the caller's way of leaving the choice to the field: form -1 with own
// cnvDateShort gives cnvDateShort, while form 4 stays 4 whatever own is.
uint32_t formOr(int32_t form, uint32_t own) { return form < 0 ? own : static_cast<uint32_t>(form); }

// What a look-up of an item text holds while the field is made.
struct itemReq {
  // Held by reference, so a request must not outlive the token it was made from.
  const Token& t;
  uint32_t catId;
  uint32_t itemId;
  uint16_t field;
  uint32_t maxLength;
  int32_t form;
  CatHeader* h;
  itemInfo rec;  // a copy; the top level (item 0) as a folder without fields
  bool folder;
  bool cdTrack;  // an audio-CD track in an audio-CD catalog
  bool tagged;
  bool ansi;     // the catalog's texts are Windows-1252
  // A copy of the item's entries (UTF-8 texts) read in place of the store.
  const uint8_t* copy = nullptr;
  // In bytes. It does not choose the source: a copy pointer that is not null does, even when the
  // length is 0.
  uint32_t copyLength = 0;

  // The item's entry of the type in place (valid for this look-up).
  bool entry(uint32_t type, const uint8_t** data, uint32_t* length) const {
    *length = 0;
    // The copy is decisive once it is set. A type it lacks is reported as missing and is not
    // looked for in the catalog's store.
    if (copy) return entryOfCopy(type, data, length);
    uint8_t* p = nullptr;
    if (!h || !h->itemData.data || memGetFDA(&h->itemData, itemId, type, length, &p) != stOk) return false;
    *data = p;
    return true;
  }
  bool entryOfCopy(uint32_t type, const uint8_t** data, uint32_t* length) const {
    // Walks header and data pairs until no whole header is left. The 64-bit offset keeps the sum
    // of offset and header size from wrapping near the top of the 32-bit length.
    for (uint64_t at = 0; at + fdaHeaderSize <= copyLength;) {
      fdaEntry e;
      // Copied out and not read through a cast pointer, because entries follow one another without
      // padding and a header can start at any byte offset.
      std::memcpy(&e, copy + at, sizeof e);
      // The loop condition has shown that a whole header fits, so the subtraction cannot go below
      // zero. An entry claiming more bytes than remain ends the search, since nothing after it can
      // be located.
      if (e.length > copyLength - at - fdaHeaderSize) return false;
      if (e.type == type) {
        *data = copy + at + fdaHeaderSize;
        *length = e.length;
        return true;
      }
      at += fdaHeaderSize + e.length;
    }
    return false;
  }
  // A text entry in the catalog's form (or always 8-bit), cut to the
  // maximum length when asked; a copy's texts are UTF-8.
  bool text(uint32_t type, strBlock* out, bool cut = false, bool eightBit = false) const {
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    // When the entry is missing, *out is left untouched, so the rows can either put an empty text
    // there or return false for the fallback.
    if (!entry(type, &d, &n)) return false;
    *out = dbStoredText(d, n, !copy && (ansi || eightBit), cut ? maxLength : 0);
    return true;
  }
  // A tagged value in place, when the item has tagged values.
  bool value(uint16_t tag, const uint8_t** data, uint16_t* length) const {
    const uint8_t* list = nullptr;
    uint32_t n = 0;
    // The item's tagged flag is tested first, so the list is neither fetched nor searched without
    // it. The result points into the entry and lives no longer than the entry does.
    return tagged && entry(ieTagged, &list, &n) && memFindTLV(list, n, tag, data, length) == stOk;
  }
  // Tagged texts are read with the 8-bit switch off even in a Windows-1252 catalog, and the
  // caller's maximum length does not cut them.
  bool valueText(uint16_t tag, strBlock* out) const {
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (!value(tag, &d, &n)) return false;
    *out = dbStoredText(d, n, false, 0);
    return true;
  }
  bool u32Value(uint16_t tag, uint32_t* v) const {
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    // Four bytes are copied next, so a 2-byte value counts as missing; of a longer one only the
    // first four bytes are used.
    if (!value(tag, &d, &n) || n < 4) return false;
    std::memcpy(v, d, 4);
    return true;
  }
  bool floatValue(uint16_t tag, float* v) const {
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (!value(tag, &d, &n) || n < 4) return false;
    std::memcpy(v, d, 4);
    return true;
  }
  // The media-info record in place (16 bytes at least).
  bool media(const uint8_t** data, uint32_t* length) const { return entry(ieMediaInfo, data, length) && *length >= 16; }
  // The track number of an audio-CD track: the media-info record's second word.
  bool trackNumber(uint32_t* n) const {
    const uint8_t* d = nullptr;
    uint32_t len = 0;
    // media() has already demanded 16 bytes, which covers bytes 4 to 7 read below.
    if (!media(&d, &len)) return false;
    *n = getBE32(d + 4);
    return true;
  }
};

using itemRowFn = bool (*)(const itemReq&, strBlock*);
// A row answers the ids from first to last, both included. Its function returns true when *out is
// the final answer, even an empty one, and false to have textOf use the item record instead.
struct itemRow {
  uint16_t first;
  uint16_t last;
  itemRowFn text;
};

strBlock recordText(const itemReq& r, uint16_t field) { return dbItemInfoText(r.rec, field, r.form); }

// The text of another field of the same item.
strBlock fieldOf(const itemReq& r, uint16_t field);

// none means no record or one under 16 bytes; other means a record that none of the three readers
// claims. audioValue depends on the difference, as only none sends it to the audio tags.
enum class media { none, audio, image, video, other };
media mediaClass(const itemReq& r, const uint8_t** d, uint32_t* n) {
  if (!r.media(d, n)) return media::none;
  // The first reader that claims the record decides, in the order image, video, audio. d and n are
  // left set for the caller to pass to that reader.
  const dbMediaReaderHooks& m = dbMediaReaders();
  if (m.miIsImage(*d, *n)) return media::image;
  if (m.miIsVideo(*d, *n)) return media::video;
  if (m.miIsAudio(*d, *n)) return media::audio;
  return media::other;
}

// A reader's text, or false when it has none (so that the field falls back).
bool readerText(strBlock s, strBlock* out) {
  // Takes over the block in either case: an empty one is freed here, any other moves to *out.
  // Callers must not use s afterwards.
  if (!strLength(s)) {
    memFreeDA(&s);
    return false;
  }
  *out = s;
  return true;
}

// The image and video readers number their values separately, so each field brings one code for
// each. Audio and unclaimed records return false and end at the item record's text.
bool imageOrVideo(const itemReq& r, strBlock* out, uint32_t imageCode, uint32_t videoCode) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  switch (mediaClass(r, &d, &n)) {
    case media::image: return readerText(dbMediaReaders().miImageText(d, n, imageCode), out);
    case media::video: return readerText(dbMediaReaders().miVideoText(d, n, videoCode), out);
    default: return false;
  }
}

// Fields 1707 to 1709: channels, bit rate, sampling rate.
bool audioValue(const itemReq& r, strBlock* out, uint32_t audioCode, uint16_t tagField) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  const media m = mediaClass(r, &d, &n);
  // Without a media-info record the matching audio tag field answers: 1708 asks for 2569, for
  // example. The look-up starts again from the token, so the token's kind decides where that text
  // comes from. A record that is present but not audio does not take this way.
  if (m == media::none) {
    strBlock s = dbItemFieldText(r.t, tagField, r.maxLength, r.form);
    return readerText(s, out);
  }
  return m == media::audio && readerText(dbMediaReaders().miAudioText(d, n, audioCode), out);
}

strBlock floatText(float v) { return strFromDouble(static_cast<double>(v)); }

// Tags as stored, or their lines sorted and joined, or with one CR a break.
bool tagsText(const itemReq& r, strBlock* out, bool semicolons) {
  // The cut to the maximum length happens while reading, so the sorting below sees only the lines
  // that remain after it.
  if (!r.text(ieTags, out, true)) return false;
  // Has to come before the sorting and the break changes, which would alter the stored text.
  if (r.form == dbFormStored) return true;
  if (optGetBool(prfSortTags)) {
    strSortLines(out, semicolons ? strJoinSemicolon : strJoinCR);
  } else {
    // Breaks are brought to a single CR first, so that the loop below can swap one character for
    // one: lines a and b parted by CR LF become "a;b", not "a;;b".
    strNewlinesToCR(out);
    if (semicolons)
      for (uint64_t i = 0; i < strLength(*out); ++i)
        if (strChars(*out)[i] == u'\r') strChars(*out)[i] = u';';
  }
  return true;
}

// The seconds of a chapter line (its text before the tab), read as a
// 32-bit signed decimal number that saturates.
int32_t chapterSeconds(std::u16string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
  bool minus = false;
  // At most one sign is taken, and reading stops at the first character that is no digit: " -12x"
  // gives -12, and a text without digits gives 0.
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) minus = v[i++] == u'-';
  int64_t n = 0;
  // Capping at 2^31 after each digit keeps the next multiplication far inside 64 bits however many
  // digits follow. The cap is one above INT32_MAX so that the negative end can be reached:
  // "-99999999999" gives -2147483648, and without the sign the final clamp gives 2147483647.
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - u'0'), int64_t(1) << 31);
  n = minus ? -n : n;
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The chapter list with each line's seconds written as hh:mm:ss. A line
// break is CR, LF or CR LF and stays one CR, so that the list reads the same
// whatever breaks it was stored with; the walk ends with the text or at a
// line without a tab.
std::u16string chapterList(std::u16string_view v) {
  // For example "65", tab, "Intro", CR LF, "130", tab, "End" becomes 00:01:05, tab, "Intro", CR,
  // 00:02:10, tab, "End". The tab is copied along with the title after it.
  std::u16string out;
  size_t line = 0;
  while (line < v.size()) {
    const size_t tab = v.find(u'\t', line);
    if (tab == std::u16string_view::npos) break;
    const int32_t s = chapterSeconds(v.substr(line, tab - line));
    // Negated as an unsigned number, because -2147483648 has no positive counterpart in 32 signed
    // bits; here it gives 2147483648. The sign is passed on separately.
    const uint32_t magnitude = s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    out += strTake(strFromDuration(magnitude, true, true, false, s < 0));
    const size_t brk = v.find_first_of(u"\r\n", tab);
    // The last line has no break: its rest is copied as it is and no CR is added.
    if (brk == std::u16string_view::npos) {
      out += v.substr(tab);
      break;
    }
    out += v.substr(tab, brk - tab);
    out += u'\r';
    // CR LF is stepped over as one break. Taking only the CR would leave the LF at the start of
    // the next line's seconds, where it would stop the number at 0.
    line = brk + (v[brk] == u'\r' && brk + 1 < v.size() && v[brk + 1] == u'\n' ? 2 : 1);
  }
  return out;
}

// Field 1704: the duration.
bool duration(const itemReq& r, strBlock* out) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  const media m = mediaClass(r, &d, &n);
  const dbMediaReaderHooks& mi = dbMediaReaders();
  if (r.tagged && (m == media::audio || m == media::video)) {
    uint32_t v = 0;
    if (m == media::audio) {
      // A failed read is treated as 0 seconds, so the tagged duration gets its chance below.
      if (mi.miAudioValue(d, n, '|', &v) != stOk) v = 0;
    } else {
      v = static_cast<uint32_t>(mi.miVideoValue(d, n, 320));
    }
    // The tagged duration stands in for a record without seconds (Ogg and
    // WMA keep none) and for one that holds only their upper bound.
    uint32_t seconds = 0;
    // 0xFFFF is 65535, the upper bound meant above. With a record of 65535 and a tagged 70000 the
    // field shows 70000 seconds; with a record of 180 the tagged value is not even read. Without a
    // tagged duration the reader's own text is used.
    if ((v == 0xFFFF || v == 0) && r.u32Value(tvDuration, &seconds)) {
      *out = strFromDuration(seconds, false, false, false, false);
      return true;
    }
  }
  if (m == media::audio) return readerText(mi.miAudioText(d, n, '|'), out);
  if (m == media::video) return readerText(mi.miVideoText(d, n, 320), out);
  return false;
}

// Fields 161 and 162: the archive and image formats of tag 24, two
// four-character codes in reading order.
bool formatCode(const itemReq& r, strBlock* out, uint32_t offset) {
  const uint8_t* d = nullptr;
  uint16_t n = 0;
  // The offset counts towards the needed length: a value of 4 bytes answers field 161 at offset 0,
  // but field 162 at offset 4 needs 8.
  if (!r.value(tvFormats, &d, &n) || n < offset + 4) return false;
  uint32_t code = 0;
  std::memcpy(&code, d + offset, 4);
  std::u16string v = strTake(strFromFourCC(code, false));
  while (!v.empty() && (v.back() == u' ' || v.back() == 0)) v.pop_back();
  // Leading dots go after the trailing spaces and zeros, so ".ab " ends as "ab". A code made only
  // of padding or dots leaves nothing and counts as missing.
  size_t dots = 0;
  while (dots < v.size() && v[dots] == u'.') ++dots;
  v.erase(0, dots);
  if (v.empty()) return false;
  *out = strFromView(v);
  return true;
}

bool numberWithUnit(const itemReq& r, strBlock* out, uint16_t tag, bool groupedNumber, uint32_t unitId) {
  uint32_t v = 0;
  // A stored 0 counts as missing, so the field does not show "0" with a unit.
  if (!r.u32Value(tag, &v) || v == 0) return false;
  *out = strFromSize(v, groupedNumber ? 1 : 0);
  // Form 4 gives the bare number; any other form, -1 included, adds a space and the unit.
  if (r.form != 4) {
    strAppendView(out, u" ");
    strAppendResource(out, unitId);
  }
  return true;
}

bool iptcText(const itemReq& r, strBlock* out) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  // Only a missing entry leads to the item record's text. Once there is an entry, a field the
  // reader cannot deliver gives an empty text and the row still counts as answered.
  if (!r.entry(ieIptc, &d, &n)) return false;
  strBlock s{};
  if (dbImageReaders().iptcGetField(d, n, r.field - fieldIptcFirst, &s, r.maxLength, -1) != stOk) {
    // The reader may have put something into the block before it failed, so it is freed before
    // being replaced.
    memFreeDA(&s);
    s = emptyText();
  }
  *out = allocated(s);
  return true;
}

// Missing entries and reader failures are handled as in iptcText. The reader has its own
// numbering: the rows below turn 3005 into 5 and 3113 into 113, and pass 1058, 1059 and 1061 for
// the date fields.
bool exifText(const itemReq& r, strBlock* out, uint32_t field, int32_t form) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  if (!r.entry(ieExif, &d, &n)) return false;
  strBlock s{};
  if (dbImageReaders().exifFieldText(d, n, field, &s, form) != stOk) {
    memFreeDA(&s);
    s = emptyText();
  }
  *out = allocated(s);
  return true;
}

// Fields 4058 and 4059: the recording date.
bool recordingDate(const itemReq& r, strBlock* out, uint32_t taggedForm, uint32_t exifForm, uint32_t exifField) {
  if (r.tagged) {
    // The tagged date goes before the EXIF one, and each source has its own default form, which
    // counts only when the caller gave none.
    strBlock s = dbTokenSubText20(&r.t, formOr(r.form, taggedForm));
    if (strLength(s)) {
      *out = s;
      return true;
    }
    // The empty block is released here because exifText puts a new one into *out.
    memFreeDA(&s);
  }
  return exifText(r, out, exifField, static_cast<int32_t>(formOr(r.form, exifForm)));
}

bool audioTag(const itemReq& r, strBlock* out) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  // An audio tag entry settles the field even when the asked tag is empty, so the track number
  // below is reached only without an entry. The reader counts from 2500: field 2568 is its tag 68.
  if (r.entry(ieAudioTags, &d, &n)) {
    *out = allocated(dbAudioTags().audioTagText(d, n, r.field - 2500u));
    return true;
  }
  // An audio-CD track without tags: its number of the disc's tracks.
  uint32_t track = 0;
  if (r.field != 2568 || !r.cdTrack || !r.trackNumber(&track)) return false;
  // A count of 0 leaves no total to show, so the text is the track number alone.
  const uint32_t count = dbCatTrackCount(r.catId, r.h);
  *out = count ? strFromResourceFormat(strIdTrackOf, static_cast<int32_t>(track), static_cast<int32_t>(count))
               : strFromSize(track, 0);
  return true;
}

// Fields 17 and 171: the media-info description.
bool mediaDescription(const itemReq& r, strBlock* out) {
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  if (!r.media(&d, &n)) {
    *out = strFromResource(strIdNotAvailable);
    return true;
  }
  *out = allocated(dbMediaReaders().itemDescription(r.catId, r.itemId, r.field == 171));
  // 1092 minutes and 15 seconds are 65535 seconds, the upper bound that duration() treats as
  // unknown. A description starting with it gets the text of field 1704 in its place, and the rest
  // of the description stays.
  constexpr std::u16string_view kDuration = u"1092:15";
  if (r.tagged && strView(*out).substr(0, kDuration.size()) == kDuration) {
    // A copy of its own, since the view points into the block that is freed before the new text is
    // made.
    std::u16string v(strView(*out));
    v.replace(0, kDuration.size(), strTake(fieldOf(r, 1704)));
    memFreeDA(out);
    *out = strFromView(v);
  }
  return true;
}

// Whether the catalog shows its tracks numbered.
bool numberedTrack(const itemReq& r) { return r.cdTrack && dbCatAudioCdMode(r.catId) == 1; }

// Rows by field id: single ids and ranges, ascending (checked below).
// The item's path: its names on disk, but an entry inside an archive by its
// names in the catalog; shown from the volume's mount point.
bool itemPath(const itemReq& r, bool folderOnly, strBlock* out) {
  // An empty path stays empty and is not passed to dbShownPath, so no mount point appears without
  // a path below it.
  strBlock below = dbTokenPath(r.t, !(r.rec.flags & itemFlagInArchive), folderOnly);
  *out = strLength(below) ? dbShownPath(r.catId, strView(below)) : emptyText();
  memFreeDA(&below);
  return true;
}

// textOf is the reader of this table. An id without a row, such as 14 or 116, goes straight to the
// item record. New rows must keep the ascending order, because findRow searches by halving. A row
// that wants an empty answer without the record's fallback sets an empty text and returns true.
constexpr itemRow kItemRows[] = {
    {1, 1,
     [](const itemReq& r, strBlock* out) {
       if (!r.text(ieName, out)) *out = emptyText();
       uint32_t track = 0;
       // Only field 1 carries the number: track 7 is shown as "7. " and the name, while field 101
       // gives the name alone.
       if (numberedTrack(r) && r.trackNumber(&track)) strPrepend(out, strFormat(u"%lu. ", track), true);
       return true;
     }},
    {2, 2,
     [](const itemReq& r, strBlock* out) { return (r.rec.flags & itemFlagComment) && r.text(ieComment, out, true); }},
    {4, 4,
     [](const itemReq& r, strBlock* out) {
       return (r.rec.flags & itemFlagOriginalName) && r.text(ieOriginalName, out);
     }},
    {5, 5,
     [](const itemReq& r, strBlock* out) {
       if (numberedTrack(r)) {
         uint32_t track = 0;
         if (r.trackNumber(&track)) {
           *out = strFromResourceFormat(strIdTrackFile, track);
           return true;
         }
         // A numbered track without a readable media-info record is logged and then named like any
         // other item below.
         logErr(stNotFound, LOGSRC, __LINE__, r.catId, r.itemId);
       }
       // The original name goes before the catalog name, and only when the record's flag announces
       // it.
       if ((r.rec.flags & itemFlagOriginalName) && r.text(ieOriginalName, out)) return true;
       if (!r.text(ieName, out)) *out = emptyText();
       return true;
     }},
    {6, 6, [](const itemReq& r, strBlock* out) { return itemPath(r, true, out); }},
    {8, 8,
     [](const itemReq& r, strBlock* out) {
       // The kind is judged by field 5, so an original name decides over the catalog name. The
       // block belongs to this row and is freed after use.
       strBlock name = fieldOf(r, 5);
       *out = dbItemKindText(r.folder, name);
       memFreeDA(&name);
       return true;
     }},
    {9, 9, [](const itemReq& r, strBlock* out) { return (r.rec.flags & itemFlagDocText) && r.text(ieDocText, out, true); }},
    {17, 17, mediaDescription},
    {18, 18,
     [](const itemReq& r, strBlock* out) {
       const uint8_t* d = nullptr;
       uint32_t n = 0;
       // The hex text is made from 16 bytes, so a shorter entry counts as missing, as does every
       // entry while the catalog's option is off.
       if (!dbCatOptionBit(r.catId, catOptFileCheck) || !r.entry(ieMd5, &d, &n) || n < 16) return false;
       *out = cnvUuidToHex(d);
       return true;
     }},
    {41, 41,
     [](const itemReq& r, strBlock* out) {
       constexpr std::u16string_view kBullet = u"  \u2022  ";
       // Joins the name, the catalog's text, the size and the modified date. fieldOf drops the
       // caller's form and maximum length, so neither changes this line.
       std::u16string s = strTake(fieldOf(r, 1)) + u"   |  ";
       s += strTake(dbCatalogText(Token{tokenKindCatalog, r.h->parentFolderId, r.catId, tokenNoId, 0}, 1, 0, -1));
       s += kBullet;
       s += strTake(fieldOf(r, 1051));
       s += kBullet;
       s += strTake(fieldOf(r, 118));
       *out = strFromView(s);
       return true;
     }},
    {51, 51,
     [](const itemReq& r, strBlock* out) {
       // The second entry is tried only when the first is missing. The last argument reads both as
       // 8-bit texts even in a UTF-8 catalog; texts from a copy remain UTF-8.
       return (r.rec.flags & itemFlagVersion) && (r.text(ieVersion1, out, false, true) || r.text(ieVersion2, out, false, true));
     }},
    {61, 61, [](const itemReq& r, strBlock* out) { return itemPath(r, false, out); }},
    {62, 63,
     [](const itemReq& r, strBlock* out) {
       *out = allocated(dbDrive().itemPath(&r.t, false));
       return true;
     }},
    {69, 69,
     [](const itemReq& r, strBlock* out) {
       const int32_t depth = dbItemDepth(r.catId, r.itemId);
       *out = depth < 0 ? emptyText() : strFromSize(static_cast<uint64_t>(depth), 0);
       return true;
     }},
    {101, 101,
     [](const itemReq& r, strBlock* out) {
       if (!r.text(ieName, out)) *out = emptyText();
       return true;
     }},
    {140, 140,
     [](const itemReq& r, strBlock* out) {
       // Either source is enough for a yes: the access of the token as a whole or the flag of the
       // single item.
       const bool readOnly = dbTokenIsReadOnly(r.t) || (r.rec.flags & itemFlagReadOnly);
       *out = strFromResource(readOnly ? strIdYes : strIdNo);
       if (!optGetBool(prfWriteExtendedCatalogs) && r.h->format == catFormat64) strAppendView(out, u" (xcf)");
       return true;
     }},
    {141, 141,
     [](const itemReq& r, strBlock* out) {
       const uint8_t* d = nullptr;
       uint32_t n = 0;
       *out = r.entry(ieIsrc, &d, &n) ? dbStoredText(d, n, false, 0) : emptyText();
       return true;
     }},
    {142, 142,
     [](const itemReq& r, strBlock* out) {
       if (!tagsText(r, out, false)) *out = emptyText();
       return true;
     }},
    {160, 160, [](const itemReq& r, strBlock* out) { return r.valueText(tvLens, out); }},
    {161, 161, [](const itemReq& r, strBlock* out) { return formatCode(r, out, 0); }},
    {162, 162, [](const itemReq& r, strBlock* out) { return formatCode(r, out, 4); }},
    {163, 163, [](const itemReq& r, strBlock* out) { return numberWithUnit(r, out, tvContainerItems, false, strIdItems); }},
    {164, 164, [](const itemReq& r, strBlock* out) { return r.valueText(tvField164, out); }},
    {165, 165,
     [](const itemReq& r, strBlock* out) {
       float v = 0;
       if (!r.floatValue(tvExposureBias, &v) || v == 0) return false;
       *out = floatText(v);
       return true;
     }},
    {171, 171, mediaDescription},
    {1421, 1421,
     [](const itemReq& r, strBlock* out) {
       if (!tagsText(r, out, true)) *out = emptyText();
       return true;
     }},
    {1701, 1701, [](const itemReq& r, strBlock* out) { return imageOrVideo(r, out, 221, 322); }},
    {1702, 1702, [](const itemReq& r, strBlock* out) { return imageOrVideo(r, out, 222, 323); }},
    {1703, 1703, [](const itemReq& r, strBlock* out) { return imageOrVideo(r, out, 220, 324); }},
    {1704, 1704, duration},
    {1705, 1705, [](const itemReq& r, strBlock* out) { return imageOrVideo(r, out, 224, 325); }},
    {1706, 1706,
     [](const itemReq& r, strBlock* out) {
       float v = 0;
       // A positive tagged rate goes before the reader's; without one, only a video record can
       // answer.
       if (r.floatValue(tvFrameRate, &v) && v > 0) {
         *out = floatText(v);
         return true;
       }
       const uint8_t* d = nullptr;
       uint32_t n = 0;
       return mediaClass(r, &d, &n) == media::video && readerText(dbMediaReaders().miVideoText(d, n, 328), out);
     }},
    {1707, 1707, [](const itemReq& r, strBlock* out) { return audioValue(r, out, '{', 2571); }},
    {1708, 1708, [](const itemReq& r, strBlock* out) { return audioValue(r, out, 'x', 2569); }},
    {1709, 1709, [](const itemReq& r, strBlock* out) { return audioValue(r, out, 'y', 2570); }},
    {1710, 1710,
     [](const itemReq& r, strBlock* out) {
       const uint8_t* d = nullptr;
       uint32_t n = 0;
       return mediaClass(r, &d, &n) == media::video && readerText(dbMediaReaders().miVideoText(d, n, 329), out);
     }},
    {1711, 1711,
     [](const itemReq& r, strBlock* out) {
       float v = 0;
       // Written as a negated comparison so that a stored NaN is refused along with zero and
       // negative rates.
       if (!r.floatValue(tvCaptureFrameRate, &v) || !(v > 0)) return false;
       *out = floatText(v);
       return true;
     }},
    {1750, 1750,
     [](const itemReq& r, strBlock* out) {
       if (!r.tagged) return false;
       *out = allocated(dbItemAudioText(&r.t));
       return true;
     }},
    {1760, 1760,
     [](const itemReq& r, strBlock* out) {
       if (!r.tagged) return false;
       *out = allocated(dbItemLanguages(&r.t));
       return true;
     }},
    {1761, 1761, [](const itemReq& r, strBlock* out) { return numberWithUnit(r, out, tvVideoBitRate, true, strIdKbps); }},
    {1762, 1762,
     [](const itemReq& r, strBlock* out) {
       const uint8_t* d = nullptr;
       uint16_t n = 0;
       // This value is two bytes wide, so u32Value, which demands four, would report it as
       // missing.
       if (!r.value(tvBeatsPerMinute, &d, &n) || n < 2) return false;
       uint16_t bpm = 0;
       std::memcpy(&bpm, d, 2);
       if (bpm == 0) return false;
       *out = strFromSize(bpm, 0);
       return true;
     }},
    {1763, 1763,
     [](const itemReq& r, strBlock* out) {
       uint32_t v = 0;
       if (!r.u32Value(tvSubtitleTracks, &v) || v == 0) return false;
       *out = strFromSize(v, 0);
       return true;
     }},
    {1764, 1764,
     [](const itemReq& r, strBlock* out) {
       if (!r.valueText(tvSubtitleText, out)) return false;
       if (r.form == dbFormChapters) {
         // The new list is complete before the block is freed, because the view it is read from
         // points into that block.
         std::u16string v = chapterList(strView(*out));
         memFreeDA(out);
         *out = strFromView(v);
       }
       return true;
     }},
    {2000, 2013, iptcText},
    {2015, 2016, iptcText},
    {2116, 2128, iptcText},
    {2135, 2137, iptcText},
    {2139, 2140, iptcText},
    {2141, 2141, [](const itemReq& r, strBlock* out) { return r.valueText(tvAltText, out); }},
    {2142, 2142, [](const itemReq& r, strBlock* out) { return r.valueText(tvExtDescription, out); }},
    {2170, 2177,
     [](const itemReq& r, strBlock* out) {
       // Fields and tags run in parallel: the id's distance from the first contact field is added
       // to the first contact tag.
       return r.valueText(static_cast<uint16_t>(tvContactFirst + (r.field - fieldContactFirst)), out);
     }},
    {2199, 2199,
     [](const itemReq& r, strBlock* out) {
       *out = allocated(dbItemMetaText(&r.t, metaAll));
       return true;
     }},
    {2501, 2508, audioTag},
    {2566, 2572, audioTag},
    {3000, 3008, [](const itemReq& r, strBlock* out) { return exifText(r, out, r.field - 3000u, -1); }},
    {3100, 3113, [](const itemReq& r, strBlock* out) { return exifText(r, out, r.field - 3000u, -1); }},
    {4058, 4058, [](const itemReq& r, strBlock* out) { return recordingDate(r, out, cnvDateShortTimeSec, cnvDateShort, 1058); }},
    {4059, 4059, [](const itemReq& r, strBlock* out) { return recordingDate(r, out, cnvDateDayMonth, cnvDateDayMonth, 1059); }},
    {4061, 4061, [](const itemReq& r, strBlock* out) { return exifText(r, out, 1061, -1); }},
};

// Evaluated while compiling: each row's first must not exceed its last, and a row must start above
// the end of the one before. Two rows sharing an id would stop the build.
constexpr bool rowsInOrder() {
  for (size_t i = 0; i < std::size(kItemRows); ++i) {
    if (kItemRows[i].first > kItemRows[i].last) return false;
    if (i && kItemRows[i - 1].last >= kItemRows[i].first) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "rows ascending and apart");

const itemRow* findRow(uint16_t field) {
  const itemRow* end = kItemRows + std::size(kItemRows);
  // Finds the first row starting above the field, so the row before it is the only one that can
  // hold it. 2010 steps back to 2000-2013 and is found; 2014 steps back to the same row, lies past
  // its last id and gives null.
  const itemRow* r = std::upper_bound(kItemRows, end, field, [](uint16_t f, const itemRow& a) { return f < a.first; });
  // The field lies below the first row, as 0 does, so there is no row to step back to.
  if (r == kItemRows) return nullptr;
  --r;
  return field <= r->last ? r : nullptr;
}

strBlock textOf(const itemReq& r) {
  const itemRow* row = findRow(r.field);
  strBlock out{};
  if (row && row->text(r, &out)) return allocated(out);
  // A row that returned false may still have left a block in out; it is released before the
  // record's text takes its place.
  memFreeDA(&out);
  return recordText(r, r.field);
}

// Works on a copy of the request, so the item is not looked up again and a request on copied
// entries stays on them. Rows may call each other this way (41 uses 1, 8 uses 5, 17 uses 1704),
// but no chain may lead back to its own start, or it would not end.
strBlock fieldOf(const itemReq& r, uint16_t field) {
  itemReq other = r;
  other.field = field;
  other.maxLength = 0;
  other.form = -1;
  return textOf(other);
}

// The fields an item answers for its catalog.
bool catalogField(uint16_t field) { return field == 24 || field == 25 || field == 139 || field == 143 || field == 515; }

}  // namespace

strBlock dbItemFieldText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  // Only the low 16 bits count: 65537 is read as field 1.
  const uint16_t field = static_cast<uint16_t>(fieldId);
  if (t.kind == tokenKindFoundItem) return allocated(dbFind().columnValue(&t, field, maxLength, form));
  if (t.kind != tokenKindItem) return emptyText();

  // Answered from the token alone, before the catalog is fetched. The caller's maximum length and
  // form are not passed on.
  if (catalogField(field)) {
    uint32_t folder = 0;
    dbCatParentFolder(t.id2, &folder);
    return dbCatalogText(Token{tokenKindCatalog, folder, t.id2, tokenNoId, 0}, field, 0, -1);
  }
  // In an item's token id1 is the catalog folder, id2 the catalog and id3 the item; this field
  // needs only the first.
  if (field == 138) return dbCatFolderText(Token{tokenKindCatFolder, t.id1, tokenNoId, tokenNoId, 0}, 1, 0, -1);

  CatHeader* h = dbGetCatPtr(t.id2);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, t.id2);
    return emptyText();
  }
  // Declared at function level so that it is held until the text is made. The rows read entries in
  // place, and their pointers count on the store not changing meanwhile.
  dbCatReadLock itemsLock;
  // h is passed by address and may come back changed, so the request is built only after this
  // call.
  statusCode st = dbCatItemsShared(t.id2, itemsLock, &h);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t.id2);
    return emptyText();
  }
  // Filled by position: after the empty record come folder, cdTrack, tagged and ansi. A member
  // added in between would shift these values without a type error.
  itemReq r{t, t.id2, t.id3, field, maxLength, form, h, itemInfo{}, true, false, false, !(h->flags & catFlagUtf8Texts)};
  if (t.id3 != 0) {
    itemInfo* rec = nullptr;
    if (dbItemIndex(t.id2, t.id3, &rec, -1) != stOk || !rec) return emptyText();
    // The rows work on this copy of the record and do not hold on to the pointer into the item
    // table.
    std::memcpy(&r.rec, rec, sizeof r.rec);
    r.folder = (r.rec.flags & itemFlagFolder) != 0;
    r.tagged = (r.rec.flags & itemFlagTagged) != 0;
    r.cdTrack = dbItemIsAudioCdTrack(t.id2, t.id3);
  } else {
    // Item 0 has no record in the table. With only the folder flag set, its sizes and dates are
    // zero, and the rows that ask for a flag fall through.
    r.rec.flags = itemFlagFolder;
  }
  return textOf(r);
}

// The range is checked before the id is narrowed; otherwise 65537 would become 1 and seem to have
// a row.
bool dbItemTextOfCopyHasRow(uint32_t fieldId) { return fieldId <= 0xFFFF && findRow(static_cast<uint16_t>(fieldId)); }

strBlock dbItemTextOfCopy(const Token& t, uint32_t catId, const itemInfo& record, const uint8_t* entries,
                          uint32_t length, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  // Stands in when no entries are given: copy must not be null, or entry() would turn to the
  // catalog's store and mix its data with the copied record.
  static const uint8_t none[1] = {0};
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return emptyText();  // the catalog left the list
  itemReq r{t, catId, record.itemId, static_cast<uint16_t>(fieldId), maxLength, form, h, record, false, false, false, false};
  r.copy = entries ? entries : none;
  r.copyLength = entries ? length : 0;
  r.folder = (record.flags & itemFlagFolder) != 0;
  r.tagged = (record.flags & itemFlagTagged) != 0;
  // Judged by the copied record's type code, so the item need not be in the catalog's table any
  // more.
  r.cdTrack = record.typeCode == itemTypeCdTrack && dbCatIsAudioCD(catId, true);
  return textOf(r);
}

strBlock dbItemInfoText(const itemInfo& record, uint32_t fieldId, int32_t form) {
  const bool folder = (record.flags & itemFlagFolder) != 0;
  const bool archive = (record.flags & itemFlagArchive) != 0;
  switch (static_cast<uint16_t>(fieldId)) {
    case 14: return allocated(optGetLabelName((record.flags & itemFlagLabelMask) >> itemFlagLabelShift));
    case 15:
      // Tested before the folder case, because an archive may also carry the folder flag and would
      // then give an empty text.
      if (archive) return allocated(strFromFourCC(dbArchiveKindCode(record.flags & itemFlagArchiveKindMask), false));
      return folder ? emptyText() : allocated(strFromFourCC(record.typeCode, false));
    case 16: return !folder || archive ? allocated(strFromFourCC(record.creator, false)) : emptyText();
    case 105:
    case 106:
    case 1051:
    case 1052:
    case 1053:
    case 1062:
    case 1063: return dbTokenSizeText(record.size, fieldId);
    case 116: return allocated(strFromRwTime(record.created, formOr(form, cnvDateShortTime), false));
    case 118: return allocated(strFromRwTime(record.modified, formOr(form, cnvDateShortTime), false));
    case 1161: return allocated(strFromRwTime(record.created, cnvDateShort, false));
    case 1162: return allocated(strFromRwTime(record.created, cnvDateDayMonth, false));
    default: return emptyText();
  }
}

strBlock dbItemKindText(bool folder, const strBlock& displayName) {
  // A folder passes only when its name is of the archive kind. Both sides are counted from
  // kindIdBase, so the id constant is reduced by it before comparing.
  if (folder && uint32_t(ftKindNumber(displayName)) != kindIdArchive - kindIdBase) return emptyText();
  uint32_t code = 0;
  ftTypeCodeOfPath(displayName, &code);
  return allocated(ftKindString(code));
}

// Lists the rows in ascending order. Ids answered elsewhere are not in it: those of the item
// record alone, such as 14 and 116, and those settled before the table is searched, such as 24 and
// 138.
std::vector<dbFieldRange> dbItemTextFieldRanges() {
  std::vector<dbFieldRange> out;
  for (const itemRow& r : kItemRows) out.push_back({r.first, r.last});
  return out;
}

/*
 * Turns the stored records of the shown item into inspector sections. A builder first checks its
 * record and whether its section is visible, then fills a local section with rows and moves it to
 * the end of isp().sections, so the order of the calls is the order on screen. Texts come from two
 * sources: the record bytes, read through the readers, and the database or find engine, asked by
 * the token. Registration hands the builders to the content build, which calls them with the
 * records; the preview builder gets its picture through a separate hook.
 */
#include "inspector/ispMediaSections.h"

#include <cstdlib>
#include <span>
#include <string>

#include "core/conversion.h"
#include "core/itemEntries.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatTexts.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItemValues.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispRowAppend.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"
#include "resources/stringTable.h"
#include "search/findEngine.h"
#include "system/fileTypeEngine.h"

namespace {

bool noPreview(const Token&, int32_t, ispPreview*) { return false; }
// Holds a default that reports no preview, so the hook can be called before a view has installed
// its own.
constinit serviceTable<ispPreviewHooks> g_preview{{noPreview}};

bool debug() { return optGetBool(prfShowDebugMenu) != 0; }
bool perfStats() { return optGetBool(prfScnShowPerformanceStats) != 0; }

// A row of label and static value (view kind 1486); with onlyIfText an
// empty value appends nothing.
void row(std::vector<ispRow>& rows, uint16_t label, strBlock value, bool onlyIfText, uint32_t field = 0,
         uint16_t spacing = 0) {
  // The value goes over to the row: callers do not free it afterwards, and only a block that never
  // reaches a row is freed by hand.
  ispAddTextRow(&rows, label, value, false, spacing, onlyIfText, field, 0);
}
// A full-width text without label, one line high until the layout measures it.
void fullText(std::vector<ispRow>& rows, strBlock value) {
  ispAddKindRow(&rows, ispKindFullText, 0, value, 0, 0, 0);
  // Relies on the call above having appended its row even for an empty value; otherwise this would
  // change an earlier row.
  rows.back().height = 13;
}

bool visible(uint32_t section) { return ispElementVisible(section); }
void push(ispSection&& s) { isp().sections.push_back(std::move(s)); }

// Gives 0 for a missing or too short record. That lies outside the type ranges the photo and
// document builders accept, so they need no null check of their own.
uint16_t mediaType(const uint8_t* record, uint32_t length) {
  const mediaInfoRecord* r = miEntry(record, length).record();
  return r ? r->type() : 0;
}

// Whether the shown item has a tagged value in the range: a catalog item
// through its catalog, a found item through the find engine's copy.
bool hasTagged(const Token& t, uint16_t lowest, uint16_t highest) {
  if (t.kind == tokenKindItem) return dbItemHasSubValue(t.id2, t.id3, lowest, highest);
  if (t.kind == tokenKindFoundItem) return fndeFindHitTag(t.id2, t.id3, lowest, highest);
  return false;
}

strBlock withUnit(strBlock value, uint16_t unitId) {
  // An empty value stays empty so that a row with onlyIfText is still dropped; with the unit
  // added, a lone " fps" would count as text.
  if (!strLength(value)) return value;
  strAppendView(&value, u" ");
  strAppendView(&value, resStringText(unitId));
  return value;
}

// The stored content entry of the shown item (a copy, freed with the
// holder) and whether it is in the 8-bit form of an older catalog.
struct contentEntry {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  bool ansi = false;
  explicit contentEntry(const Token& t) {
    // Starts as a failure, so a token that is neither a catalog item nor a found item ends up with
    // no data.
    statusCode s = stFail;
    if (t.kind == tokenKindItem) {
      s = dbItemData(t.id2, t.id3, ieDocText, &data, &length);
      ansi = !dbCatIsExtended(t.id2);
    } else if (t.kind == tokenKindFoundItem) {
      s = fndeGetHitData(t.id2, t.id3, ieDocText, &data, &length);
    }
    // A buffer may be set although the call failed, so it is freed here; the pointer is then
    // cleared, or the destructor would free it a second time.
    if (s != stOk || !data) {
      std::free(data);
      data = nullptr;
      length = 0;
    }
  }
  ~contentEntry() { std::free(data); }
  // The holder owns a malloc block; a copy would free the same block twice.
  contentEntry(const contentEntry&) = delete;
  contentEntry& operator=(const contentEntry&) = delete;
};

}  // namespace

const ispPreviewHooks& ispPreviewUp() { return g_preview.get(); }
void ispSetPreviewHooks(const ispPreviewHooks* t) { g_preview.set(t); }

void ispAddPreviewSection(const ispPreview* p) {
  if (!p || !p->picture || !visible(ispSecPreview)) return;
  ispSection s = ispNewSection(ispSecPreview);
  std::string tip;
  // The tip needs both source dimensions: 4000, 3000 and 2048 bytes give "4000 x 3000 px, 2.0 KB",
  // while a width of 0 leaves it empty. The picture row is added either way.
  if (p->sourceWidth && p->sourceHeight) {
    tip = std::to_string(p->sourceWidth) + " x " + std::to_string(p->sourceHeight) + " px";
    if (p->dataSize && p->dataSize != UINT32_MAX) {
      char size[cnvSizeBufferSize];
      cnvBytesToText(p->dataSize, size, 4, sizeof size);
      tip += ", ";
      tip += size;
    }
    if (debug()) tip += " (scaled to " + std::to_string(p->width) + " x " + std::to_string(p->height) + " px)";
  }
  ispAddKindRow(&s.rows, ispKindPicture, 0, strFromUtf8(tip), 0, 0, 0);
  s.rows.back().picture = p->picture;
  // The height is that of the scaled preview, not of the source picture, so the row fits what is
  // drawn.
  s.rows.back().height = p->height;
  push(std::move(s));
}

void ispAddPhotoSection(const Token& t, const uint8_t* mi, uint32_t length) {
  const uint16_t type = mediaType(mi, length);
  if (type < 1001 || type > 2000 || !visible(ispSecPhoto)) return;
  const miEntry e(mi, length);
  ispSection s = ispNewSection(ispSecPhoto);
  auto& r = s.rows;
  // The name row is kept even when empty; the rows below it vanish when the record gives no text.
  row(r, 8409, dbTokenText(t, 5, 0, -1), false);
  row(r, 8410, miImageText(e, maPictureSize), true);
  row(r, 8892, miImageText(e, maPictureRatio), true);
  row(r, 9220, miImageText(e, maMegapixels), true);
  row(r, 8411, miImageText(e, maFormatName), true);
  push(std::move(s));
}

void ispAddDocumentSection(const Token& t, const uint8_t* mi, uint32_t length) {
  const uint16_t type = mediaType(mi, length);
  if (type < 3001 || type > 3011 || !visible(ispSecDocument)) return;
  ispSection s = ispNewSection(ispSecDocument);
  auto& r = s.rows;
  row(r, 8646, miDocumentText(miEntry(mi, length)), true);
  // The name is fetched only for its type code and never becomes a row, so it is freed here. The
  // code stays 0 if none is found, and then neither the comic nor the e-book rows appear.
  strBlock name = dbTokenText(t, 5, 0, -1);
  uint32_t code = 0;
  ftTypeCodeOfPath(name, &code);
  memFreeDA(&name);
  if (ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ")})) {
    row(r, 9222, tokenGetText(t, 161), false);
    row(r, 9223, tokenGetText(t, 162), false);
  }
  // This row is appended even with empty text, so the check for a tagged value is what keeps a
  // blank row off e-books without a date.
  if (code == ftCode("EPUB") && hasTagged(t, 20, 20)) row(r, 9263, dbTokenSubText20(&t, 3), false, 1711);
  push(std::move(s));
}

void ispAddVideoSection(const Token& t, const uint8_t* mi, uint32_t length) {
  // Unlike the photo and document builders this one does not test the media type; choosing it for
  // a video record is up to the caller.
  if (!mi || !length || !visible(ispSecVideo)) return;
  const miEntry e(mi, length);
  ispSection s = ispNewSection(ispSecVideo);
  auto& r = s.rows;
  row(r, 8409, dbTokenText(t, 5, 0, -1), false);
  row(r, 8505, miVideoText(e, maMovieTimeRate), true);
  row(r, 9012, withUnit(dbTokenText(t, 1706, 0, -1), 8630), true);
  row(r, 9233, withUnit(dbTokenText(t, 1711, 0, -1), 8630), true);
  row(r, 9139, dbTokenText(t, 1761, 0, -1), true);
  strBlock size = miVideoText(e, maMovieSize);
  // The ratio is added in parentheses only to a size that exists, because "()" alone would keep
  // the otherwise empty row alive.
  if (strLength(size)) {
    strAppendView(&size, u" (");
    strBlock ratio = miVideoText(e, maMovieRatio);
    strAppendView(&size, strView(ratio));
    memFreeDA(&ratio);
    strAppendView(&size, u")");
  }
  row(r, 8506, size, true);
  row(r, 9220, miVideoText(e, maMovieResolution), true);
  row(r, 8507, miVideoText(e, maMovieCodec), true);
  row(r, 8629, dbItemAudioText(&t), true);
  row(r, 9104, dbItemLanguages(&t), true);
  // The row count before and after tells whether the count row was really appended, since an empty
  // text adds none. The chapter list then gets a blank label below the count, or carries label
  // 9262 itself.
  const size_t before = r.size();
  row(r, 9262, dbTokenText(t, 1763, 0, -1), true);
  const bool counted = r.size() > before;
  strBlock chapters = dbTokenText(t, 1764, 0, dbFormChapters);
  if (strLength(chapters)) {
    std::u16string v = strTake(chapters);
    // Each "@@" becomes a tab, and the next line shortens times: "2.000000" turns into "2.00".
    // Neither replacement contains its own search text, so searching on from the same position
    // ends.
    for (size_t at = 0; (at = v.find(u"@@", at)) != std::u16string::npos;) v.replace(at, 2, u"\t");
    for (size_t at = 0; (at = v.find(u".000000", at)) != std::u16string::npos;) v.replace(at, 7, u".00");
    ispAddTextRow(&r, counted ? 0 : 9262, strFromView(v), true, 0, true, 0, 0);
  } else {
    memFreeDA(&chapters);
  }
  push(std::move(s));
}

void ispAddTagsSection(const Token& t, const uint8_t* tags, uint32_t tagsLength, const uint8_t* mi,
                       uint32_t miLength) {
  if (!tags || !tagsLength || !visible(ispSecId3)) return;
  const std::span<const uint8_t> rec(tags, tagsLength);
  const miEntry e(mi, miLength);
  const bool hasInfo = e.record() != nullptr;
  audioTagInfo head{};
  // Two decisions hang on the tag's seconds. With 125 the tag gives duration, bit rate and sample
  // rate. With 0 and a media record, the record gives all three. With 0xFFFF the record gives the
  // duration, but the tag still gives the rates. Without a record the rates come from the tag. An
  // unreadable header counts as 0.
  const uint16_t tagSeconds = audioTagHeader(rec, &head) == stOk ? head.seconds : 0;
  const bool tagDuration = tagSeconds != 0 && tagSeconds != 0xFFFF;
  const bool tagFirst = tagSeconds != 0 || !hasInfo;
  ispSection s = ispNewSection(ispSecId3);
  auto& r = s.rows;
  const auto tag = [&](uint32_t code) { return audioTagText(rec, code); };
  row(r, 8445, tag(atTitle), false, 2503);
  if (hasInfo && e.record()->type() != mtMP3) row(r, 8195, miAudioText(e, maAudioType), false, 2572);
  // Tried in order: the tag, the record's seconds unless 0 or 0xFFFF, then the item's field 1704.
  // Hours appear from 3600 seconds on, so 4000 gives "1:06:40".
  strBlock duration{};
  uint32_t seconds = 0;
  if (tagDuration)
    duration = tag(atDuration);
  else if (hasInfo && miAudioValue(e, maSeconds, &seconds) == stOk && seconds != 0 && seconds != 0xFFFF)
    duration = strFromDuration(seconds, false, seconds > 3599, false, false);
  else
    duration = tokenGetText(t, 1704);
  row(r, 8250, duration, false, 2567);
  row(r, 8446, tag(atArtist), false, 2501);
  row(r, 8447, tag(atComposer), false, 2507);
  row(r, 8448, tag(atAlbum), false, 2502);
  row(r, 8286, tag(atYear), false, 2566);
  row(r, 91, tag(atTrack), false, 2568);
  row(r, 8287, tag(atGenre), false, 2505);
  row(r, 8449, tag(atEncoder), false, 2506);
  row(r, 6, tag(atComment), false, 2504);
  row(r, 8444, tagFirst ? tag(atBitrate) : miAudioText(e, maBitRate), false, 2569);
  row(r, 8621, tagFirst ? tag(atSampleRate) : miAudioText(e, maSampleRate), false, 2570);
  if (hasInfo) row(r, 8738, miAudioText(e, maBitsPerSample), false);
  // Depends on the record's presence alone, not on tagFirst: channels come from the record even
  // where the rates are the tag's.
  row(r, 8622, hasInfo ? miAudioText(e, maChannels) : tag(atChannelMode), false, 2571);
  row(r, 9216, tokenGetText(t, 1762), false);
  // Only the lyrics are decoded: "one &amp; two", a bare CR and "three" become "one & two", CR LF
  // and "three", while a title keeps its "&amp;". They are also the one tag text whose row is
  // dropped when empty.
  strBlock lyrics = tag(atLyrics);
  strDecodeEntities(&lyrics);
  strNormalizeNewlines(&lyrics);
  row(r, 8501, lyrics, true, 2508);
  push(std::move(s));
}

void ispAddAudioSection(const Token& t, const uint8_t* mi, uint32_t length) {
  const miEntry e(mi, length);
  if (!e.record() || !visible(ispSecAudio)) return;
  ispSection s = ispNewSection(ispSecAudio);
  auto& r = s.rows;
  if (e.record()->type() == mtFLAC) row(r, 8646, miDescription(e, false), true);
  row(r, 8195, miAudioText(e, maAudioType), true);
  // Taken from the item's field rather than the record, because some formats, such as Ogg and WMA,
  // keep no seconds there.
  row(r, 8250, tokenGetText(t, 1704), true);
  row(r, 8444, miAudioText(e, maBitRate), true);
  row(r, 8621, miAudioText(e, maSampleRate), true);
  row(r, 8738, miAudioText(e, maBitsPerSample), true);
  row(r, 8622, miAudioText(e, maChannels), true);
  row(r, 9216, tokenGetText(t, 1762), true);
  push(std::move(s));
}

void ispAddExifSection(const Token& t, const uint8_t* exif, uint32_t length) {
  if (!exif || !length || !visible(ispSecExif)) return;
  ispSection s = ispNewSection(ispSecExif);
  auto& r = s.rows;
  // A row of the EXIF field n, only when the record holds it.
  const auto field = [&](uint16_t label, uint32_t n, uint32_t fieldId, int32_t format = -1) {
    // A result of 0 means the field was read; its row then stays even if the text is empty. On any
    // other result the block is freed here, as no row takes it.
    strBlock v{};
    if (exifFieldText(exif, length, n, &v, format) == 0)
      row(r, label, v, false, fieldId);
    else
      memFreeDA(&v);
  };
  // The position is the EXIF field number, so the order matters: entry 1, label 8455, reads field
  // 1 and gets field id 3001. A new entry also needs the loop bound raised.
  const uint16_t texts[] = {8646, 8455, 8456, 8457, 8458, 8400, 9212, 8498};
  for (uint32_t n = 0; n < 8; ++n) field(texts[n], n, 3000 + n);
  field(8451, exifFieldFStop, 3100);
  field(8450, exifFieldExposureTime, 3101);
  row(r, 9305, dbTokenText(t, 165, 0, -1), false, 165);
  field(8452, exifFieldFocalLength, 3102);
  field(8414, exifFieldFlash, 0);
  field(8645, exifFieldIso, 3103);
  field(8453, exifFieldVersion, 0);
  field(8319, exifFieldDateTime, 3105, cnvDateShortTime);
  // A recording date stored with the item wins over the one in the EXIF record. Both use label
  // 8470 and field id 3106, so at most one such row appears.
  strBlock recorded{};
  if (hasTagged(t, 20, 20)) recorded = dbTokenSubText20(&t, 5);
  if (strLength(recorded)) {
    row(r, 8470, recorded, false, 3106);
  } else {
    memFreeDA(&recorded);
    field(8470, exifFieldDateTimeOriginal, 3106, cnvDateShortTime);
  }
  field(8503, exifFieldGpsPosition, 0);
  field(8627, exifFieldGpsAltitude, 0);
  field(8673, exifFieldGpsAzimuth, 0);
  if (perfStats() || debug()) field(9203, exifFieldGpsTilt, 0);
  row(r, 9011, dbTokenText(t, 160, 0, -1), false, 160, 1);
  push(std::move(s));
}

void ispAddAutoTagsSection(const Token& t) {
  if (!visible(ispSecAutoTags)) return;
  ispSection s = ispNewSection(ispSecAutoTags);
  strBlock tags{};
  if (t.kind == tokenKindItem)
    tags = dbItemSubText(t.id2, t.id3, 9);
  else if (t.kind == tokenKindFoundItem)
    tags = fndeGetHitText(t.id2, t.id3, 9);
  else
    tags = strFromView(u"");
  // The section is added even when there are no tags, with one empty text row.
  fullText(s.rows, tags);
  push(std::move(s));
}

void ispAddContentSection(const Token& t) {
  if (!visible(ispSecContent)) return;
  ispSection s = ispNewSection(ispSecContent);
  auto& r = s.rows;
  const contentEntry entry(t);
  uint32_t shown = entry.length;
  // Exactly 20,480 bytes are still shown whole. Past that, the Size row gives the full stored
  // length, not the shown part. With 20,479 bytes of "a" and then a three-byte "€", the byte at
  // the limit is a continuation byte, so shown drops to 20,479 and the text ends in "a...".
  // Reading the byte at the limit is within bounds because the entry is longer. The 8-bit form has
  // one byte per character and needs no step back.
  const bool cut = entry.length > ispContentLimit;
  if (cut) {
    ispAddTextRow(&r, 8192, strFromSize(entry.length, 3), true, 1, false, 0, 0);
    // Back to the start of the character that would be split, so that only
    // whole characters are shown.
    shown = ispContentLimit;
    while (!entry.ansi && shown > 0 && (entry.data[shown] & 0xC0) == 0x80) --shown;
  }
  strBlock text = entry.data ? dbStoredText(entry.data, shown, entry.ansi, 0) : strFromView(u"");
  if (cut) strAppendView(&text, u"...");
  fullText(r, text);
  push(std::move(s));
}

void ispRegisterMediaSections() {
  // Only the media builders are filled in; the other members of h stay null.
  ispBuilderHooks h{};
  h.preview = [](const Token& t) {
    ispPreview p;
    // The hook is looked up on every build, so a view may install it after this registration. p is
    // used only when the hook reports success.
    if (ispPreviewUp().preview(t, isp().windowWidth - 48, &p)) ispAddPreviewSection(&p);
  };
  h.photo = ispAddPhotoSection;
  h.document = ispAddDocumentSection;
  h.video = ispAddVideoSection;
  h.tags = ispAddTagsSection;
  h.audio = ispAddAudioSection;
  h.exif = ispAddExifSection;
  h.autoTags = ispAddAutoTagsSection;
  h.content = ispAddContentSection;
  ispMergeBuilderHooks(h);
}

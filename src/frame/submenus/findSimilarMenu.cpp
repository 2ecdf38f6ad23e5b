/*
 * Turns a token into a menu of ready-made searches. dspFindSimilarMenu resolves the token, then
 * passes one builder through the group functions, which read texts and stored records and add
 * entries for the values they find. The builder carries the menu and a pending separator, so the
 * order of the group calls decides both the order of the entries and where the separators fall.
 * Stored records come through dspItemRecord, which owns its buffer for the length of one group.
 */
#include "frame/submenus/findSimilarMenu.h"

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "frame/submenus/submenus.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "resources/stringTable.h"
#include "system/fileTypeEngine.h"

namespace {

// Phrases and words of the string table.
enum : uint16_t {
  sFindInSelection = 8871,
  sVerb = 14996,
  sVerbFeminine = 14997,
  sAll = 14998,
  sAllFeminine = 14999,
  sSongs = 14033,
  sVideos = 14034,
  sPhotos = 14035,
  sBooks = 14036,
};

// Date forms of strFromRwTime.
enum : uint32_t { formShortDate = 3, formTime = 9, formMonthYear = 1, formMonth = 2, formYear = 2903 };

constexpr size_t kMaxText = 255;

// Takes the block over: the text is copied and the block freed, so the caller must not use or free
// it afterwards.
std::u16string take(strBlock s) {
  std::u16string v(strView(s));
  memFreeDA(&s);
  return v;
}

void replaceAll(std::u16string& s, std::u16string_view what, std::u16string_view with) {
  // The search goes on behind the inserted text, so a value that itself contains the placeholder
  // is not expanded again and the loop ends.
  for (size_t at = s.find(what); at != std::u16string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

using record = dspItemRecord;

// Builds the popup: each group's pending separator goes to the first entry
// that the group actually adds.
class builder {
 public:
  dspMenuModel menu;

  // Overwrites what an earlier group left pending, so a group that added nothing does not cause a
  // second separator. In an empty menu nothing becomes pending.
  void group(bool separator) { pending_ = separator && !menu.entries.empty(); }
  // The entry with the value quoted after the phrase (unless unquoted, then
  // appended as it is), and "@@" replaced by the kind word afterwards. No
  // entry for an empty value.
  dspMenuEntry* add(uint32_t command, uint16_t phrase, const std::u16string& value, uint16_t kindWord = 0,
                    bool quoted = true, bool forceSeparator = false) {
    if (value.empty()) return nullptr;
    std::u16string text = dspFindLabel(phrase, false);
    text += quoted ? u"\"" + value + u"\"" : value;
    if (kindWord) replaceAll(text, u"@@", resStringText(kindWord));
    return put(command, std::move(text), forceSeparator);
  }
  // Adds the entry even when the text is empty, unlike add. Callers use the returned pointer at
  // once, before another entry goes into the menu.
  dspMenuEntry* addText(uint32_t command, std::u16string text, bool forceSeparator = false) {
    return put(command, std::move(text), forceSeparator);
  }
  bool has(uint32_t command) const { return menu.find(command) != nullptr; }

 private:
  dspMenuEntry* put(uint32_t command, std::u16string text, bool forceSeparator) {
    // The limit covers the whole label with phrase, quotes and kind word, so a very long value can
    // lose its closing quote.
    if (text.size() > kMaxText) text.resize(kMaxText);
    const bool separator = (pending_ || forceSeparator) && !menu.entries.empty();
    // Cleared with the first entry, so the rest of the group follows without separators.
    pending_ = false;
    return &menu.add(command, std::move(text), false, separator);
  }
  // True from the group call until the group's first entry is put into the menu.
  bool pending_ = false;
};

std::u16string field(const Token& t, uint32_t id) { return take(dbTokenText(t, id, 0, -1)); }

bool isItemOrHit(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

// The catalog group (single catalogs): name, volume, dates, the program
// versions that made and last saved it.
void catalogGroup(builder& b, const Token& t) {
  b.add(dspCmdFindCatalogNamed, 14025, field(t, 1));
  b.add(dspCmdFindCatalogVolume, 14026, field(t, 139));
  b.add(dspCmdFindCatalogCreated, 14027, field(t, 1161));
  b.add(dspCmdFindCatalogModified, 14028, field(t, 1181));
  const std::u16string creator = field(t, 1171), saver = field(t, 1191);
  // Both entries share one phrase, so equal values would give the same line twice. In that case
  // only the saver's entry stays, and dspFindSimilarMenu looks for that one when it places the
  // next separator.
  if (creator != saver) b.add(dspCmdFindCatalogCreator, 14029, creator);
  b.add(dspCmdFindCatalogSaver, 14029, saver);
}

// The name group (every single token).
void nameGroup(builder& b, const Token& t) {
  const std::u16string name = field(t, 1);
  b.add(dspCmdFindNamed, 14000, name);
  strBlock base = strFromView(name);
  // The length test tells whether anything was cut. "beach.jpg" becomes "beach", 5 characters, and
  // the extension is the name from position 5 on, ".jpg" with its dot. "README" stays whole and
  // gets neither entry.
  if (strLength(base) && feCutExtension(&base) == stOk && strView(base).size() < name.size()) {
    const std::u16string stem(strView(base));
    // If the cut leaves nothing, both entries are left out, as the full name already covers the
    // search.
    if (!stem.empty()) {
      b.add(dspCmdFindBaseName, 14000, stem);
      b.add(dspCmdFindExtension, 14040, name.substr(stem.size()));
    }
  }
  memFreeDA(&base);
  b.add(dspCmdFindCreatedOn, 14001, field(t, 1161));
  b.add(dspCmdFindCreatedAnyYear, 14020, field(t, 1162));
  b.add(dspCmdFindFileCheck, 14002, field(t, 18));
  // Forces its own separator, because the group's pending one has gone to an earlier entry by now
  // if there was any.
  if (t.kind == tokenKindCatalog && dbCatOptionBit(t.id2, catOptFileCheck))
    b.addText(dspCmdFindNoFileCheck, dspFindLabel(14003, false), true);
}

void folderGroup(builder& b, const Token& t) {
  static constexpr uint16_t texts[] = {8865, 8866, 8867, 8868, 8869, 8870, 8899};
  for (uint32_t i = 0; i < 7; ++i) {
    // Index 4 is command 45305, which starts a second block within the group. The texts must stay
    // in command order, since the command is computed from the index.
    dspMenuEntry* e = b.addText(45301 + i, std::u16string(resStringText(texts[i])), i == 4);
    // For an archive shown as a folder the entry stays visible but greyed. Other token kinds, such
    // as catalogs, are not asked for the flag.
    if (45301 + i == 45306 && isItemOrHit(t) && tokenTestFlag(t, attrArchive)) e->greyed = true;
  }
}

void audioGroup(builder& b, const Token& t) {
  record tags(t, ieAudioTags);
  if (tags) {
    auto text = [&](uint32_t code) { return take(dbAudioTags().audioTagText(tags.data, tags.length, code)); };
    b.add(45101, 14004, text(1));
    b.add(45102, 14005, text(2));
    b.add(45103, 14006, text(3));
    b.add(45104, 14007, text(7));
  }
  // Read from the token instead of the tag record, so it is tried even when the item has no audio
  // tags.
  b.add(45107, 14008, take(tokenGetText(t, 141)));
}

void mediaGroup(builder& b, const Token& t) {
  record mi(t, ieMediaInfo);
  if (!mi) return;
  const dbMediaReaderHooks& r = dbMediaReaders();
  auto video = [&](uint32_t code) { return take(r.miVideoText(mi.data, mi.length, code)); };
  auto image = [&](uint32_t code) { return take(r.miImageText(mi.data, mi.length, code)); };
  // The first kind that matches decides the entries and the kind word; a record of none of the
  // three kinds adds nothing.
  if (r.miIsVideo(mi.data, mi.length)) {
    b.add(45151, 14030, video(327));
    b.add(45154, 14037, video(320), sVideos);
    // This phrase carries "@@" at the place of the value, whereas add would append the value at
    // the end. The empty test is therefore made here, as addText has none.
    const std::u16string rate = video(328);
    if (!rate.empty()) {
      std::u16string text = dspFindLabel(14041, false);
      replaceAll(text, u"@@", rate);
      b.addText(45157, std::move(text));
    }
    b.add(45158, 14042, take(tokenGetText(t, 1761)), sVideos, false);
    b.add(45155, 14039, video(322), sVideos);
    b.add(45156, 14038, video(323), sVideos);
    b.add(45152, 14031, video(325), sVideos);
    b.add(45153, 14032, video(326), sVideos);
  } else if (r.miIsImage(mi.data, mi.length)) {
    b.add(45155, 14039, image(221), sPhotos);
    b.add(45156, 14038, image(222), sPhotos);
    b.add(45152, 14031, video(325), sPhotos);
  } else if (r.miIsAudio(mi.data, mi.length)) {
    b.add(45154, 14037, take(r.miAudioText(mi.data, mi.length, '|')), sSongs);
    b.add(45158, 14042, take(tokenGetText(t, 1708)), sSongs);
  }
}

std::u16string exifText(const record& r, uint32_t code) {
  strBlock s{};
  // The block is freed on failure too, in case something was already allocated for it.
  if (exifFieldText(r.data, r.length, code, &s, -1) != 0) {
    memFreeDA(&s);
    return {};
  }
  return take(s);
}

// The capture date: the recording date of the item's tagged values, else
// its integer field 4058; 0 when neither gives one.
rwTime captureDate(const Token& t) {
  // packedDate must not be larger than the 8 bytes copied from the packed value. Month 0 counts as
  // no date, and a second of 60 is lowered to 59. If the fields give no valid time, control falls
  // through to field 4058.
  const uint64_t packed = dbItemSub20(&t);
  if (packed) {
    packedDate p{};
    std::memcpy(&p, &packed, sizeof p);
    if (p.month) {
      const rwTime r = cnvFields2RwTime(p.year, p.month, p.day, p.hour, p.minute, p.second > 59 ? 59 : p.second);
      if (r) return r;
    }
  }
  const uint32_t v = tokenGetInt(t, 4058);
  // 0xFFFFFFFF stands for a missing value and is mapped to 0, which the caller tests for.
  return v == 0xFFFFFFFFu ? 0 : rwTime(v);
}

std::u16string dateText(rwTime t, uint32_t form) { return take(strFromRwTime(t, form, false)); }

// The photo groups: IPTC texts, EXIF values, capture dates. False ends the
// popup (an EPUB book after its IPTC group).
void photoGroups(builder& b, const Token& t, bool video, bool epub) {
  const uint16_t word = video ? sVideos : sPhotos;
  b.group(true);
  record iptc(t, ieIptc);
  if (iptc) {
    b.add(45201, 14009, iptc.iptcText(1));
    b.add(45251, 14010, iptc.iptcText(9));
    b.add(45252, 14011, iptc.iptcText(10));
    b.add(45253, 14012, iptc.iptcText(11));
    b.add(45254, 14021, iptc.iptcText(117), word);
    b.add(45255, 14022, iptc.iptcText(118), word);
  }
  // The caller has already added the book's own dates, one of them under command 45172, which the
  // year entry below would use again.
  if (epub) return;
  record exif(t, ieExif);
  if (!exif) return;
  b.group(true);
  const std::u16string position = exifText(exif, 109);
  // Tested before the call because add sees the text with " ..." attached, which is never empty.
  if (!position.empty())
    if (dspMenuEntry* e = b.add(45202, 14013, position + u" ...")) e->bitmap = dspGeotagBitmap;
  b.add(45167, 14050, exifText(exif, 101));
  b.add(45166, 14051, exifText(exif, 100));
  b.add(45168, 14052, exifText(exif, 102));
  b.add(45169, 14053, exifText(exif, 103));
  b.group(true);
  std::u16string takenOn = take(dbTokenSubText20(&t, formShortDate));
  // The item's tagged date comes first; the EXIF text only fills in when that is empty.
  if (takenOn.empty()) takenOn = exifText(exif, 1058);
  b.add(45203, 14014, takenOn, word);
  b.add(45204, 14018, exifText(exif, 1059), word);
  const rwTime when = captureDate(t);
  // Without a capture time, the exact, month and year entries are all left out.
  if (!when) return;
  std::u16string exact = dspFindLabel(14017, false);
  replaceAll(exact, u"@1@", dateText(when, formShortDate));
  replaceAll(exact, u"@2@", dateText(when, formTime));
  replaceAll(exact, u"@@", resStringText(word));
  // The exact date and time goes in front of "taken on", or closes the
  // group when there is no "taken on" to stand before.
  size_t at = 0;
  while (at < b.menu.entries.size() && b.menu.entries[at].command != 45203) ++at;
  // Must be settled before the entries below are added, since they change the size it is compared
  // with.
  const bool last = at == b.menu.entries.size();
  if (!last) {
    // This entry is inserted directly and does not pass through put, so the length limit is
    // applied here as well.
    if (exact.size() > kMaxText) exact.resize(kMaxText);
    dspMenuEntry e{45173, std::move(exact), b.menu.entries[at].separatorBefore, false, 0};
    // The separator moves to the new first entry: "| 45203 45204" becomes "| 45173 45203 45204".
    // Left in place, it would split the group.
    b.menu.entries[at].separatorBefore = false;
    b.menu.entries.insert(b.menu.entries.begin() + std::ptrdiff_t(at), std::move(e));
  }
  b.add(45175, 14015, dateText(when, formMonthYear), word);
  b.add(45176, 14015, dateText(when, formMonth), word);
  b.add(45172, 14016, dateText(when, formYear), word);
  // The text is still whole here, because it was moved from only when 45203 was found.
  if (last) b.addText(45173, std::move(exact));
}

}  // namespace

// Other token kinds load nothing and leave the record empty, which the bool operator reports as
// false.
dspItemRecord::dspItemRecord(const Token& t, uint32_t type) {
  if (t.kind == tokenKindItem) dbItemData(t.id2, t.id3, type, &data, &length);
  else if (t.kind == tokenKindFoundItem) dbFind().hitData(t.id2, t.id3, type, &data, &length);
  // Keeps the two fields in step: no data means length 0, whatever the call wrote.
  if (!data) length = 0;
}

dspItemRecord::~dspItemRecord() { std::free(data); }

uint32_t dspItemRecord::be32(uint32_t at) const {
  // Comparing at with length first keeps the unsigned subtraction from wrapping. With length 10,
  // offset 6 is the last one that can be read; offset 7 leaves 3 bytes and gives 0.
  if (!data || at > length || length - at < 4) return 0;
  return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
}

std::u16string dspItemRecord::iptcText(uint32_t code) const {
  strBlock s{};
  if (!data || iptcGetField(data, length, code, &s, 0, -1) != 0) {
    memFreeDA(&s);
    return {};
  }
  return take(s);
}

// Fills in only the two opening words; "@@", "@1@" and "@2@" stay in the text for the caller to
// replace.
std::u16string dspFindLabel(uint16_t stringId, bool verb) {
  std::u16string text(resStringText(stringId));
  replaceAll(text, u"@f2@", resStringText(verb ? sVerbFeminine : sAllFeminine));
  replaceAll(text, u"@f@", resStringText(verb ? sVerb : sAll));
  return text;
}

dspMenuModel dspFindSimilarMenu(const Token& token, bool findInSelection, bool several) {
  Token t = token;
  const Token normal = tokenNormalize(t, true);
  // A found item is exchanged for the catalog item it stands for. If that yields no kind, the
  // original token is kept and its data is read through the find.
  if (normal.kind) t = normal;
  builder b;
  const bool catalog = t.kind == tokenKindCatalog;
  const bool folder = isItemOrHit(t) && tokenTestFlag(t, attrFolder);
  if (findInSelection && (catalog || t.kind == tokenKindCatFolder || folder))
    b.addText(dspCmdFindInSelection, std::u16string(resStringText(sFindInSelection)));
  const bool afterSelection = b.has(dspCmdFindInSelection);
  if (!several) {
    if (catalog) {
      b.group(afterSelection);
      catalogGroup(b, t);
    }
    // For a catalog the separator depends on the saver entry, or on find in selection being the
    // only entry so far. For other objects it depends on find in selection alone.
    b.group((afterSelection && !catalog) || b.has(dspCmdFindCatalogSaver) ||
            (afterSelection && b.menu.entries.size() == 1));
    nameGroup(b, t);
  }
  if (catalog || folder) {
    b.group(!several || findInSelection);
    folderGroup(b, t);
  }
  // Everything below needs a single item that carries the metadata flag, so no record is read for
  // other objects.
  if (several || !isItemOrHit(t) || !tokenTestFlag(t, attrMetadata)) return b.menu;
  b.group(true);
  audioGroup(b, t);
  b.group(true);
  mediaGroup(b, t);
  // The type code comes from the name of a catalog item only.
  const uint32_t code = t.kind == tokenKindItem ? dbItemTypeCode(t.id2, t.id3) : 0;
  const bool epub = code == ftCode("EPUB");
  if (epub) {
    record mi(t, ieMediaInfo);
    // The media record is only tested for presence; both dates come from the token's tagged
    // values.
    if (mi) {
      b.add(45171, 14056, take(dbTokenSubText20(&t, formShortDate)), sBooks);
      b.add(45172, 14057, take(dbTokenSubText20(&t, formYear)), sBooks);
    }
  }
  // A found item that could not be exchanged has code 0 and gets the word for photos.
  photoGroups(b, t, code && ftIsVideo(code), epub);
  return b.menu;
}

// The IPTC record: building and storing the "ipt1" block, and reading its
// header and fields by field code.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/byteOrder.h"
#include "platform/utf8.h"
#include "core/stringEdit.h"
#include "core/stringStores.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"

namespace {

// The slots of the six blocks, in record order.
constexpr uint32_t kBlockSlots[iptcBlocks] = {iptcColorProfile, iptcLocation,     iptcUsageTerms,
                                               iptcPersons,      iptcCustomFields, iptcHierarchicalKeywords};
// Each text of a record in order: the sixteen fields, then the blocks.
constexpr uint32_t kTexts = iptcFields + iptcBlocks;

// Record order and slot order differ for the blocks: text 17 is slot 18 (location) and text 18 is
// slot 17 (usage terms).
uint32_t slotOfText(uint32_t i) { return i < iptcFields ? i : kBlockSlots[i - iptcFields]; }

// One index serves fields and blocks, because the block lengths follow the field lengths directly:
// text 16 lies at 20 + 2 * 16 = 52, which is iptBlockLengths. The caller must have made sure of
// the 68 header bytes.
uint16_t lengthOf(const uint8_t* record, uint32_t i) { return getBE16(record + iptFieldLengths + 2 * i); }

// True when the record may be read: its header is there, its lengths add up
// to no more than its total and the total fits the entry.
bool readable(const uint8_t* record, uint32_t length) {
  // Must come first, as the lengths summed below are read from the header.
  if (!record || length < iptHeaderSize) return false;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < kTexts; ++i) sum += lengthOf(record, i);
  // Held in 64 bits so that adding the header size to a total near the 32-bit limit cannot wrap
  // and pass the test.
  uint64_t total = getBE32(record + iptTotal);
  return sum <= total && iptHeaderSize + total <= length;
}

// The block before which the code's text starts: 123 block 1 ... 138 block 6.
int blockOfCode(uint32_t code) {
  switch (code) {
    case iptcFieldColorProfile: return 0;
    case iptcFieldLocation: return 1;
    case iptcFieldUsageTerms:
    case iptcFieldUsageTermsLine: return 2;
    case iptcFieldPersons:
    case iptcFieldPersonsLine: return 3;
    case iptcFieldCustomFields: return 4;
    case iptcFieldHierarchicalKeywords: return 5;
    default: return -1;
  }
}

// The texts of a readable record.
struct reader {
  // Borrowed, not owned. The methods add up lengths without testing them, so a reader is made only
  // after readable has accepted the record.
  const uint8_t* record;
  uint32_t length;

  bool utf8() const { return getBE16(record + iptFlags) & iptcFlagUtf8; }
  // Text i of the record (0..15 a field, 16..21 a block), unallocated when
  // it is empty. The fields of old records are 8-bit text.
  strBlock text(uint32_t i, bool eightBit) const {
    uint16_t n = lengthOf(record, i);
    if (!n) return strBlock{};
    uint32_t offset = 0;
    // Texts have no stored offsets; a text starts behind all those before it. With lengths 5 and 3
    // in front, text 2 starts at 68 + 8 = 76.
    for (uint32_t k = 0; k < i; ++k) offset += lengthOf(record, k);
    const uint8_t* p = record + iptHeaderSize + offset;
    return eightBit ? strFromAnsi(reinterpret_cast<const char*>(p), n) : strFromUtf8(p, n);
  }
  strBlock field(uint32_t i) const { return text(i, !utf8()); }
  strBlock block(uint32_t b) const { return text(iptcFields + b, false); }
  // Fields 13 and 14 and the persons list their lines sorted when the
  // preferences say so.
  strBlock sortedLines(strBlock s) const {
    // Takes over the string and returns it, sorted or as it was, so the caller frees only the
    // result.
    if (strLength(s) && optGetBool(prfSortTags)) strSortLines(&s, strJoinCR);
    return s;
  }
};

void oneLine(strBlock* s) {
  strNewlinesToCR(s);
  strReplaceChar(s, u'\r', u' ');
}

// Line breaks as ";" (the list texts of lists and exports).
void semicolons(strBlock* s) {
  strNewlinesToCR(s);
  strReplaceChar(s, u'\r', u';');
}

// A limit of 0 means none. With a limit of 3 a text of 4 characters loses its last one.
void cut(strBlock* s, uint32_t maxChars) {
  if (maxChars && strLength(*s) > maxChars) strRemoveLast(s, int32_t(strLength(*s) - maxChars));
}

// The rating of the flags word.
int16_t ratingOf(const uint8_t* record) {
  // The shift binds before the mask: flags 0x000B give 5. Three bits can also hold 6 and 7, which
  // read as 5.
  int16_t r = int16_t(getBE16(record + iptFlags) >> 1 & 7);
  return r > 5 ? 5 : r;
}

int16_t limitRating(int16_t r) { return r < 0 ? 0 : r > 5 ? 5 : r; }

using view = std::u16string_view;

// The non-empty lines of a text (CR, LF and CR LF end a line); with unique
// a line equal to an earlier one, ignoring case, is left out.
std::vector<view> linesOf(view t, bool unique) {
  // The views point into t's characters, so the text behind t must outlive the result.
  std::vector<view> lines;
  strEqualSet seen;
  for (size_t at = 0; at < t.size();) {
    size_t end = t.find_first_of(u"\r\n", at);
    if (end == view::npos) end = t.size();
    view line = t.substr(at, end - at);
    if (!line.empty() && (!unique || seen.addIfNew(line))) lines.push_back(line);
    // CR LF is skipped as one line end. At the end of the text the comparison finds nothing, and
    // at moves one past the size, which ends the loop.
    at = end + (t.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The keywords with their paths (iptcMergedKeywords), as views into the
// record's texts, which the structure holds.
struct mergedKeywords {
  explicit mergedKeywords(const reader& r) : paths(r.block(5)), keywords(r.sortedLines(r.field(iptcKeywords))) {
    // The levels of every path line, each once (ignoring case), and each
    // line without levels whole.
    std::vector<view> items;
    strEqualSet seen;
    for (view line : linesOf(strView(paths), false)) {
      // A line without "|" is a single level. It is noted in seen so that the same word inside a
      // later path is not listed again.
      if (line.find(u'|') == view::npos) {
        items.push_back(line);
        seen.add(line);
        continue;
      }
      // Empty levels are skipped: "Animals|Dog|" gives Animals and Dog. For the last level bar is
      // the line's size, so at passes it and the loop ends.
      for (size_t at = 0; at <= line.size();) {
        size_t bar = std::min(line.find(u'|', at), line.size());
        view level = line.substr(at, bar - at);
        if (!level.empty() && seen.addIfNew(level)) items.push_back(level);
        at = bar + 1;
      }
    }
    // A more specific path replaces one it extends by further levels.
    for (view line : linesOf(strView(paths), true)) {
      // "Animals|Dog" takes the place of an earlier "Animals", while "Animals|Dogs" leaves
      // "Animals|Dog" alone, because the character behind the prefix must be "|". The size test
      // also keeps that index within the line.
      auto extended = std::find_if(result.begin(), result.end(), [&](view e) {
        return line.size() > e.size() && line.substr(0, e.size()) == e && line[e.size()] == u'|';
      });
      if (extended != result.end()) *extended = line;
      else result.push_back(line);
    }
    // With the path "Animals|Dog" a keyword "Dog" is dropped as already covered, while "Beach"
    // goes behind the paths.
    for (view word : linesOf(strView(keywords), true))
      if (std::find(items.begin(), items.end(), word) == items.end()) result.push_back(word);
  }
  ~mergedKeywords() {
    memFreeDA(&paths);
    memFreeDA(&keywords);
  }
  // A copy would free the same two texts twice, and its views would still point into the first
  // object's texts.
  mergedKeywords(const mergedKeywords&) = delete;
  mergedKeywords& operator=(const mergedKeywords&) = delete;

  strBlock paths, keywords;
  std::vector<view> result;
};

// The merged keywords sorted and joined by CR, or field 14 when there are no
// paths.
strBlock allKeywords(const reader& r) {
  // Index 5 behind the fields is the block of hierarchical keywords. Testing its length alone
  // avoids building the merged list for records without paths.
  if (!lengthOf(r.record, iptcFields + 5)) return r.sortedLines(r.field(iptcKeywords));
  // Has to live until the loop below has turned its views into strings.
  mergedKeywords m(r);
  strList merged{};
  for (view v : m.result) strListAppend(&merged, strFromView(v), false);
  return strJoinList(&merged, strJoinCR, true, true);
}

// The limit counts UTF-8 bytes, so the text is converted first and then cut where no character is
// split.
std::string tlvText(const strBlock& s) {
  std::string t = strViewToUtf8(strView(s));
  t.resize(pf::utf8CutPoint(t, tlvMaxLength));
  return t;
}

}  // namespace

bool iptcHasContent(const iptcStrings& s) {
  // Slots 21, 22 and 24 do not count here, whereas iptcBuildRecord also makes a record for text in
  // 22 or 24 alone.
  for (uint32_t i = 0; i <= iptcLocation; ++i)
    if (strLength(s.texts[i])) return true;
  return strLength(s.texts[iptcPersons]) || s.urgency || s.rating || s.created;
}

statusCode iptcNewRecord(DA* block) {
  if (!block) return stInvalid;
  // Six bytes more than the header are reserved; the count is then set to the 68 that belong to
  // the record.
  statusCode st = memInitDA(block, 1, iptHeaderSize + 6, false);
  if (st != stOk) return st;
  block->count = iptHeaderSize;
  uint8_t* p = block->data;
  putBE32(p, iptcMagic);
  putBE32(p + iptHeaderSizeField, iptHeaderSize);
  putBE16(p + iptFieldCount, iptcFields);
  putBE16(p + iptFlags, iptcFlagUtf8);
  return stOk;
}

DA iptcBuildRecord(iptcStrings* s) {
  DA block{};
  if (!s) return block;
  std::string texts[kTexts];
  uint64_t total = 0;
  for (uint32_t i = 0; i < kTexts; ++i) {
    // All texts are converted before anything is allocated, because the block's size depends on
    // their lengths in UTF-8.
    texts[i] = strViewToUtf8(strView(s->texts[slotOfText(i)]));
    // The header keeps each length in 16 bits; a longer text would get a wrong length and shift
    // every text behind it.
    if (texts[i].size() > 0xFFFF) {
      logErr(stInvalid, LOGSRC, __LINE__, slotOfText(i), int64_t(texts[i].size()));
      texts[i].resize(pf::utf8CutPoint(texts[i], 0xFFFF));
    }
    // At most 22 * 65,535 = 1,441,770, so the total fits its 32-bit field.
    total += texts[i].size();
  }
  if (!total && !s->urgency && !s->rating && !s->created) return block;
  // Must precede the flags word: a rating of 5 gives 1 + 5 * 2 = 11, while a larger value would
  // run into the bits above the rating's three.
  s->rating = limitRating(s->rating);
  if (memInitDA(&block, 1, iptHeaderSize + total, false) != stOk) return DA{};
  block.count = iptHeaderSize + total;
  uint8_t* p = block.data;
  putBE32(p, iptcMagic);
  putBE32(p + iptTotal, uint32_t(total));
  putBE32(p + iptHeaderSizeField, iptHeaderSize);
  putBE16(p + iptUrgency, uint16_t(s->urgency));
  putBE32(p + iptCreated, s->created);
  putBE16(p + iptFieldCount, iptcFields);
  putBE16(p + iptFlags, uint16_t(iptcFlagUtf8 + s->rating * 2));
  uint8_t* text = p + iptHeaderSize;
  // Lengths and texts are written in the same pass and order, on which reading depends, since
  // offsets are summed from the lengths.
  for (uint32_t i = 0; i < kTexts; ++i) {
    putBE16(p + iptFieldLengths + 2 * i, uint16_t(texts[i].size()));
    std::memcpy(text, texts[i].data(), texts[i].size());
    text += texts[i].size();
  }
  return block;
}

statusCode iptcStoreRecord(iptcStrings* s, uint32_t itemId, FDA* store, uint8_t* stored, bool change,
                           uint8_t* tagged, TLVBuffer* tags) {
  if (stored) *stored = 0;
  if (!s) return stInvalid;
  DA block = iptcBuildRecord(s);
  // Tested before the store, so having nothing to write is no error even without one. Text in slot
  // 21 alone makes no record and is not written either.
  if (!block.count) {
    memFreeDA(&block);
    return stOk;
  }
  if (!store) {  // nothing stored: the texts stay the caller's
    memFreeDA(&block);
    logErr(stInvalid, LOGSRC, __LINE__, itemId);
    return stInvalid;
  }
  if (stored) *stored = 1;
  statusCode st = change ? memChFDA(store, itemId, iptcEntryType, uint32_t(block.count), block.data)
                         : memAFDae(store, itemId, iptcEntryType, uint32_t(block.count), block.data);
  // A failure does not stop the routine: the tagged text is still handled and the slots are
  // released below, so the caller learns of it only from the returned status and cannot repeat the
  // call with the same structure.
  if (st != stOk) logErr(st, LOGSRC, __LINE__, itemId);
  memFreeDA(&block);
  const strBlock& extra = s->texts[iptcTaggedText];
  if (strLength(extra)) {
    // A change replaces the item's text, so that readers do not keep seeing
    // the old one.
    if (tags && change) {
      std::string t = tlvText(extra);
      memSetTLV(tags, iptcTagText, uint32_t(t.size()), t.data());
    } else if (tags) {
      strAppendTLV(extra, tags, iptcTagText);
    } else if (change) {
      std::string t = tlvText(extra);
      memSetFDATLV(store, itemId, fdaTaggedValues, iptcTagText, uint32_t(t.size()), t.data());
    } else {
      fdaAddTLVString(extra, store, itemId, fdaTaggedValues, iptcTagText);
    }
  }
  if (tagged) *tagged = 1;
  // Slot 21, to which extra refers, is not among the released slots and stays the caller's.
  iptcFreeParsed(s);
  return st;
}

void iptcGetHeader(const uint8_t* record, uint32_t length, iptcStrings* s) {
  // An unreadable record leaves the structure as it was, including texts it already holds.
  if (!s || !readable(record, length)) return;
  s->urgency = int16_t(getBE16(record + iptUrgency));
  s->rating = ratingOf(record);
  s->flags = getBE16(record + iptFlags);
  s->created = getBE32(record + iptCreated);
  auto take = [&](uint32_t slot, uint32_t code) {
    memFreeDA(&s->texts[slot]);
    s->texts[slot] = strBlock{};
    // Codes 0 to 15 hand back an empty string along with their -1; freeing it leaves an absent
    // text unallocated.
    if (iptcGetField(record, length, code, &s->texts[slot], 0, -1) != stOk) memFreeDA(&s->texts[slot]);
  };
  // For the text fields slot and code are the same number. The blocks have codes of their own and
  // are listed one by one.
  for (uint32_t i = 0; i < iptcFields; ++i) take(i, i);
  take(iptcColorProfile, iptcFieldColorProfile);
  take(iptcLocation, iptcFieldLocation);
  take(iptcUsageTerms, iptcFieldUsageTerms);
  take(iptcPersons, iptcFieldPersons);
  take(iptcCustomFields, iptcFieldCustomFields);
  take(iptcHierarchicalKeywords, iptcFieldHierarchicalKeywords);
}

void iptcSetRating(uint8_t* record, uint32_t length, int16_t rating) {
  if (!record || length < iptHeaderSize) return;
  uint16_t flags = getBE16(record + iptFlags);
  // Clears bits 1 to 3, then sets the new value: flags 7 (UTF-8, rating 3) with rating 5 become 1
  // | 10 = 11.
  putBE16(record + iptFlags, uint16_t((flags & ~0xE) | limitRating(rating) << 1));
}

rwTime iptcRecordDate(const uint8_t* record, uint32_t length) {
  return record && length >= iptHeaderSize ? getBE32(record + iptCreated) : 0;
}

uint32_t iptcFieldOffset(const uint8_t* record, uint32_t length, uint32_t code) {
  if (!record || length < iptHeaderSize) return 0;
  uint32_t offset = 0;
  // Code 2 with field lengths 10 and 4 in front gives 14. For codes above 16 all sixteen fields
  // are summed, and the blocks in front are added below. The header's 68 bytes are not included.
  for (uint32_t i = 0; i < std::min<uint32_t>(code, iptcFields); ++i) offset += lengthOf(record, i);
  if (code > iptcFields) {
    int b = blockOfCode(code);
    if (b < 0) return 0;
    for (int k = 0; k < b; ++k) offset += lengthOf(record, iptcFields + k);
  }
  // The result 0 is ambiguous: it is also the proper offset of field 0 and of any text with only
  // empty ones before it.
  return offset > getBE32(record + iptTotal) ? 0 : offset;
}

int16_t iptcGetField(const uint8_t* record, uint32_t length, uint32_t code, strBlock* out, uint32_t maxChars,
                     int32_t format) {
  // What out holds is overwritten without being freed, so the caller has to release an old string
  // first, as iptcGetHeader does.
  if (!out) return -1;
  // Known are 0 to 16 and 116 to 140 without 119 and 132 to 134. This is settled before the record
  // is looked at, so an unknown code never touches out.
  bool known = code <= iptcFields || (code >= iptcFieldUrgency && code <= iptcFieldCustomFieldsLine &&
                                      !(code > iptcFieldKeywords && code < iptcFieldPersons) && code != 119);
  if (!known) return stInvalid;
  if (!readable(record, length)) {
    *out = strFromView(u"");
    return -1;
  }
  reader r{record, length};
  // Results: a text (cut when the code allows it), or what the code gives
  // for none.
  auto text = [&](strBlock s, bool cutIt) -> int16_t {
    if (cutIt) cut(&s, maxChars);
    *out = s;
    return 0;
  };
  auto none = [&](strBlock s, int16_t status, bool emptyText) -> int16_t {
    memFreeDA(&s);
    if (emptyText) *out = strFromView(u"");
    return status;
  };
  switch (code) {
    case iptcFields: {  // block 1 read like a text field
      // Unlike code 123, which takes the same bytes as UTF-8 and uncut, this follows the record's
      // UTF-8 flag and the character limit.
      strBlock s = r.text(iptcFields, !r.utf8());
      return strLength(s) ? text(s, true) : none(s, -1, true);
    }
    case iptcFieldUrgency: {
      uint16_t u = getBE16(record + iptUrgency);
      return u ? text(strFormat(u"%lu", uint32_t(u)), false) : -1;
    }
    case iptcFieldCreated:
    case iptcFieldCreatedDay: {
      rwTime t = getBE32(record + iptCreated);
      // Without a date code 117 returns -1 and leaves out alone, while code 118 succeeds with an
      // empty string.
      if (!t) return code == iptcFieldCreated ? -1 : none(strBlock{}, 0, true);
      // Dates count minutes and a day has 1,440, so a remainder of 0 means 00:00 and only the date
      // is shown. A remainder of 810 would add 13:30.
      uint32_t f = code == iptcFieldCreatedDay ? cnvDateDayMonth
                   : format >= 0              ? uint32_t(format)
                   : t % 1440 == 0            ? cnvDateShort
                                              : cnvDateShortTime;
      return text(strFromRwTime(t, f, false), false);
    }
    case iptcFieldAllKeywordsLine: {
      strBlock s = allKeywords(r);
      // Having no keywords is a success with an empty string here; code 139 returns -1 for the
      // same record and leaves out untouched.
      if (!strLength(s)) return none(s, 0, true);
      semicolons(&s);
      return text(s, true);
    }
    case iptcFieldCategoriesLine: {
      strBlock s = r.sortedLines(r.field(iptcCategories));
      if (!strLength(s)) return none(s, -1, false);
      semicolons(&s);
      return text(s, true);
    }
    case iptcFieldCaptionLine:
    case iptcFieldInstructionsLine: {
      strBlock s = r.field(code == iptcFieldCaptionLine ? iptcCaption : iptcInstructions);
      if (!strLength(s)) return none(s, -1, false);
      oneLine(&s);
      return text(s, true);
    }
    case iptcFieldColorProfile:
    case iptcFieldLocation:
    case iptcFieldUsageTerms:
    case iptcFieldPersons: {
      strBlock s = r.block(uint32_t(blockOfCode(code)));
      return strLength(s) ? text(s, false) : none(s, -2, false);
    }
    case iptcFieldUsageTermsLine: {
      strBlock s = r.block(2);
      if (!strLength(s)) return none(s, -2, false);
      // Each CR and each LF becomes a space of its own, so a CR LF pair leaves two.
      strReplaceChar(&s, u'\r', u' ');
      strReplaceChar(&s, u'\n', u' ');
      return text(s, true);
    }
    case iptcFieldStars:
    case iptcFieldFiveStars: return text(strFromRating(ratingOf(record), code == iptcFieldFiveStars, false), false);
    case iptcFieldRating: return text(strFormat(u"%d", int32_t(ratingOf(record))), false);
    case iptcFieldKeywords: {
      strBlock s = r.sortedLines(r.field(iptcKeywords));
      return strLength(s) ? text(s, true) : none(s, -1, false);
    }
    case iptcFieldPersonsLine: {
      strBlock s = r.block(3);
      if (!strLength(s)) return none(s, -2, false);
      // Sorting works on lines and so has to come before the breaks turn into semicolons.
      s = r.sortedLines(s);
      semicolons(&s);
      return text(s, true);
    }
    case iptcFieldCustomFields:
    case iptcFieldHierarchicalKeywords: {
      strBlock s = r.block(code == iptcFieldCustomFields ? 4 : 5);
      return strLength(s) ? text(s, true) : none(s, -2, false);
    }
    case iptcFieldAllKeywords: {
      strBlock s = allKeywords(r);
      return strLength(s) ? text(s, false) : none(s, -1, false);
    }
    case iptcFieldCustomFieldsLine: {
      strBlock s = r.block(4);
      if (!strLength(s)) return none(s, -2, false);
      semicolons(&s);
      return text(s, true);
    }
    default: {  // fields 0 to 15
      strBlock s = r.field(code);
      if (code == iptcCategories || code == iptcKeywords) s = r.sortedLines(s);
      return strLength(s) ? text(s, true) : none(s, -1, true);
    }
  }
}

int16_t iptcGetFieldText(strBlock* out, const uint8_t* record, uint32_t length, uint32_t code, bool decode) {
  int16_t st = iptcGetField(record, length, code, out, 0, -1);
  // Decoding waits for success because some failures leave out untouched, and it would then work
  // on whatever the caller had there.
  if (st == stOk && decode) strDecodeEntities(out);
  return st;
}

void iptcMergedKeywords(strList* out, const uint8_t* record, uint32_t length) {
  if (!out) return;
  *out = strList{};
  if (!readable(record, length)) return;
  // Owns the texts behind the views, so it must stay alive through the loop. The temporary reader
  // is needed only while it is constructed.
  mergedKeywords m(reader{record, length});
  for (std::u16string_view v : m.result) strListAppend(out, strFromView(v), false);
}

void iptcKeyOfPair(strBlock* out, const strBlock& text, bool append) {
  if (!out) return;
  // Only the first "=" counts: "Client=A=B" gives "Client". Without one the search result makes
  // substr take the whole text, and append still adds the sign.
  std::u16string_view t = strView(text);
  *out = strFromView(t.substr(0, t.find(u'=')));
  if (append) strAppendWide(out, u"=");
}

void iptcValueOfPair(strBlock* out, const strBlock& text) {
  if (!out) return;
  std::u16string_view t = strView(text);
  // "Client=A=B" gives "A=B". For "Client=" the part starts exactly at the end of the text, which
  // substr allows and returns as empty.
  size_t eq = t.find(u'=');
  *out = strFromView(eq == std::u16string_view::npos ? std::u16string_view() : t.substr(eq + 1));
}

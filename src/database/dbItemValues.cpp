// dbItemValues: item values derived from item data, and the tag list edit.
#include "database/dbItemValues.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringList.h"
#include "core/stringSearch.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"

namespace {

constexpr uint32_t kAudioStreamRecord = 16;
constexpr uint32_t kVideoFrameRate = 328;
constexpr uint16_t kVideoFirst = 2001, kVideoLast = 3000;
// Words of the EXIF record that tell an empty record.
constexpr uint32_t kExifWord4 = 4, kExifWord8 = 8, kExifWord48 = 48;

bool isItemOrFound(const Token* t) { return t && (t->kind == tokenKindItem || t->kind == tokenKindFoundItem); }

// A copy (malloc) of an entry of the token's item.
bool entryCopy(const Token* t, uint32_t type, uint8_t** data, uint32_t* len) {
  *data = nullptr;
  *len = 0;
  if (!t) return false;
  if (t->kind == tokenKindItem) return dbItemData(t->id2, t->id3, type, data, len) == stOk;
  if (t->kind == tokenKindFoundItem) return dbFind().hitData(t->id2, t->id3, type, data, len) == stOk && *data;
  return false;
}

// The whole value of a tag as bytes; empty when missing.
std::string tagValue(const Token* t, uint16_t tag) {
  uint8_t* v = nullptr;
  uint16_t n = 0;
  std::string bytes;
  if (dbTokenSubValue(t, tag, &v, &n) == stOk) bytes.assign(reinterpret_cast<const char*>(v), n);
  std::free(v);
  return bytes;
}

uint32_t rd32le(const std::string& b, size_t off) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

bool be32(const uint8_t* p, uint32_t len, uint32_t off, uint32_t* v) {
  if (uint64_t(off) + 4 > len) return false;
  *v = uint32_t(p[off]) << 24 | p[off + 1] << 16 | p[off + 2] << 8 | p[off + 3];
  return true;
}

// The language lines of tagged value 7.
std::vector<std::u16string> languageLines(const Token* t) {
  std::vector<std::u16string> lines;
  std::string bytes = tagValue(t, tvLanguages);
  if (bytes.empty()) return lines;
  strBlock text = strFromUtf8(bytes);
  strList list = strSplitLines(text, false);
  memFreeDA(&text);
  for (uint64_t i = 0; i < list.count; ++i) lines.emplace_back(strView(*static_cast<strBlock*>(memAtDA(&list, i))));
  strListFree(&list);
  return lines;
}

bool unknownLanguage(const std::u16string& line) {
  return strEqualView(line, u"unk", true) || strEqualView(line, u"und", true);
}

// The document text of the token's item, when its flags say it has one.
std::u16string docText(const Token* t) {
  std::u16string text;
  uint8_t* data = nullptr;
  uint32_t len = 0;
  if (t->kind == tokenKindItem) {
    if (!(dbItemFlags(t->id2, t->id3) & itemFlagDocText)) return text;
    strBlock s = dbItemText(t->id2, t->id3, ieDocText);
    text = strView(s);
    memFreeDA(&s);
  } else if (t->kind == tokenKindFoundItem && (dbFind().itemFlags(t) & itemFlagDocText) &&
             entryCopy(t, ieDocText, &data, &len)) {
    strBlock s = strFromUtf8(data, len);
    text = strView(s);
    memFreeDA(&s);
  }
  std::free(data);
  return text;
}

// Where the label followed by "\n" stands at or after from, in the user's
// language first, then in English: its start and the position behind the
// "\n"; npos when neither is there.
struct labelPos {
  size_t start = std::u16string::npos, end = std::u16string::npos;
};
labelPos findLabel(const std::u16string& text, uint32_t labelId, const char16_t* english, size_t from,
                   bool newlineBefore = false) {
  strBlock own = strFromResource(labelId);
  const std::u16string labels[2] = {std::u16string(strView(own)), english};
  memFreeDA(&own);
  for (const auto& l : labels) {
    if (l.empty()) continue;
    const std::u16string pattern = newlineBefore ? u"\n" + l : l + u"\n";
    size_t at = text.find(pattern, from);
    if (at != std::u16string::npos) return {newlineBefore ? at + 1 : at, at + pattern.size()};
  }
  return {};
}

}  // namespace

double dbItemFrameRate(const Token* t) {
  std::string rate = tagValue(t, tvFrameRate);
  if (rate.size() >= sizeof(float)) {
    float f = 0;
    std::memcpy(&f, rate.data(), sizeof f);
    if (f > 0) return f;
  }
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  double result = 0;
  if (entryCopy(t, ieMediaInfo, &rec, &len) && len >= 2) {
    const uint16_t type = static_cast<uint16_t>(rec[0] << 8 | rec[1]);
    if (type >= kVideoFirst && type <= kVideoLast) result = dbMediaReaders().miVideoValue(rec, len, kVideoFrameRate);
  }
  std::free(rec);
  return result;
}

uint32_t dbItemLanguageCount(const Token* t) { return static_cast<uint32_t>(languageLines(t).size()); }

strBlock dbItemLanguages(const Token* t) {
  std::vector<std::u16string> lines = languageLines(t);
  std::u16string out;
  if (lines.size() == 1) {
    out = unknownLanguage(lines[0]) ? u"1" : u"1 (" + lines[0] + u")";
  } else if (lines.size() > 1) {
    std::u16string known;
    for (const auto& l : lines) {
      if (unknownLanguage(l)) continue;
      if (!known.empty()) known += u", ";
      known += l;
    }
    strBlock n = strFormat(u"%lu", static_cast<uint32_t>(lines.size()));
    out = strView(n);
    memFreeDA(&n);
    if (!known.empty()) out += u" (" + known + u")";
  }
  return strFromView(out);
}

uint32_t dbItemAudioStreamCount(const Token* t) {
  return static_cast<uint32_t>(tagValue(t, tvAudioStreams).size() / kAudioStreamRecord);
}

strBlock dbItemAudioText(const Token* t) {
  const std::string streams = tagValue(t, tvAudioStreams);
  strBlock out = strFromView(std::u16string_view());
  for (size_t off = 0; off + kAudioStreamRecord <= streams.size(); off += kAudioStreamRecord) {
    const uint32_t codec = rd32le(streams, off), language = rd32le(streams, off + 4);
    const uint32_t channels = rd32le(streams, off + 8), rate = rd32le(streams, off + 12);
    if (off) strAppendWide(&out, u"\n");
    strBlock name = dbMediaReaders().miAudioCodecName(codec);
    strAppend(&out, name, true);
    strAppendWide(&out, u", ");
    switch (channels) {
      case 1: strAppendWide(&out, u"mono"); break;
      case 2: strAppendWide(&out, u"stereo"); break;
      case 6: strAppendWide(&out, u"5.1ch"); break;
      case 8: strAppendWide(&out, u"7.1ch"); break;
      default: strAppendFormat(&out, u"%ich", static_cast<int32_t>(channels));
    }
    strAppendWide(&out, u", ");
    strAppend(&out, strFromSize(rate, 1), true);
    strAppendWide(&out, u" Hz");
    if (language) {
      // The characters stand first character highest in the word.
      strAppendWide(&out, u" (");
      strAppend(&out, strFromFourCC(__builtin_bswap32(language), true), true);
      strAppendWide(&out, u")");
    }
  }
  return out;
}

strBlock dbTokenSubText20(const Token* t, uint32_t formCode) {
  const std::string v = tagValue(t, tvRecordingDate);
  if (v.size() < sizeof(packedDate)) return strFromView(std::u16string_view());
  packedDate p{};
  std::memcpy(&p, v.data(), sizeof p);
  dateRecord r{p.year, p.month, 0, p.day, p.hour, p.minute, p.second, 0};
  strBlock s = strFromSystemTime(r, formCode, false);
  return s.data ? s : strFromView(std::u16string_view());
}

uint32_t dbItemExifRational(const Token* t, uint32_t fieldId) {
  if (fieldId != fieldExifFNumber && fieldId != fieldExifRational2) return 0;
  uint8_t* rec = nullptr;
  uint32_t len = 0, value = 0;
  if (entryCopy(t, ieExif, &rec, &len)) {
    // Words the record does not hold count as 0.
    uint32_t w4 = 0, w8 = 0, w48 = 0;
    be32(rec, len, kExifWord4, &w4);
    be32(rec, len, kExifWord8, &w8);
    be32(rec, len, kExifWord48, &w48);
    const bool empty = (w4 >> 16) == 0 && w8 == 0 && w48 == 0;
    if (empty || !be32(rec, len, fieldId == fieldExifFNumber ? 36 : 32, &value) || (value >> 16) == 0 ||
        (value & 0xFFFF) == 0)
      value = 0;
  }
  std::free(rec);
  return value;
}

uint32_t dbItemExifNumber(const Token* t, uint32_t fieldId) {
  if (fieldId > fieldExifIso || fieldId < 3000) return 0;
  uint8_t* rec = nullptr;
  uint32_t len = 0, value = 0;
  if (entryCopy(t, ieExif, &rec, &len) && dbImageReaders().exifNumber(rec, len, fieldId - 3000, &value) != stOk) value = 0;
  std::free(rec);
  return value;
}

strBlock dbItemDocInfo(const Token* t, uint32_t part, uint32_t maxLength) {
  std::u16string result;
  const std::u16string text = isItemOrFound(t) ? docText(t) : std::u16string();
  constexpr size_t npos = std::u16string::npos;
  if (part == docCreator) {
    const size_t from = findLabel(text, strIdCreator, u"Creator", 0).end;
    const size_t to = from == npos ? npos : text.find(u"\n\n", from);
    if (to != npos) result = text.substr(from, to - from);
  } else if (part == docDescription) {
    const size_t from = findLabel(text, strIdDescription, u"Description", 0).end;
    if (from != npos) {
      // To the first of these that follows, tried in this order.
      size_t to = findLabel(text, strIdCopyright, u"Copyright", from).start;
      if (to == npos) to = findLabel(text, strIdPublicationDate, u"Publication Date", from).start;
      if (to == npos) to = text.find(u"\n\n", from);
      result = text.substr(from, to == npos ? npos : to - from);
      if (result.rfind(u"\r\n", 0) == 0) result.erase(0, 2);
      if (maxLength && result.size() > maxLength) {
        result.resize(size_t{maxLength} + 1);
        result += u'\u2026';
      }
    }
  } else if (part == docCopyright) {
    size_t from = findLabel(text, strIdCopyright, u"Copyright", 0).end;
    // A label on the line of its text is taken with the text.
    if (from == npos) from = findLabel(text, strIdCopyright, u"Copyright", 0, true).start;
    if (from != npos) {
      const size_t to = text.find(u"\n\n", from);
      result = text.substr(from, to == npos ? npos : to - from);
    }
  }
  return strFromView(result);
}

statusCode dbEditItemTags(uint32_t catId, uint32_t itemId, uint32_t mode, strBlock edit) {
  strBlock tags = dbItemText(catId, itemId, ieTags);
  if (mode == strMergeAdd || mode == strMergeRemove) {
    if (strLength(edit)) strMergeLines(&tags, edit, mode, strJoinCR);
  } else {
    memFreeDA(&tags);
    tags = strDuplicate(edit);
  }
  strFreeIfTemp(&edit);
  if (!tags.data) tags = strFromView(std::u16string_view());
  strNewlinesToLF(&tags);
  strSetTempMark(&tags);  // the setter frees it
  return dbSetItemText(catId, itemId, ieTags, tags);
}

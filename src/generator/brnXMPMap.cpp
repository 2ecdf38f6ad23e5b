// Module brnXMP: the mapping of an XMP object into the records of a reading.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "platform/utf8.h"

using pf::xmpError;
using pf::xmpMeta;

namespace {

constexpr char logSource[] = "brnXMP";

bool hasText(const strBlock& s) { return strLength(s) > 0; }

// Takes over value and releases what target held. The release comes first, so value must not share
// the target's own storage.
void replaceText(strBlock* target, strBlock value) {
  memFreeDA(target);
  *target = value;
}

// The precedence rule around one read: read(&value) answers whether the
// property exists.
template <class Read>
void precedence(strBlock* target, uint8_t preferential, Read read) {
  // Three outcomes once this line is passed: a missing property leaves the target alone, an
  // existing one replaces it even when its text is empty, and a failed read empties it.
  if (hasText(*target) && !preferential) return;
  try {
    std::string v;
    if (read(&v)) replaceText(target, brnXMPTextFromUtf8(v));
  } catch (const xmpError&) {
    replaceText(target, strBlock{});
  }
}

// A list of texts without two equal ignoring case.
struct uniqueList {
  // The list is handed on by whoever fills it, either returned or joined; seen serves only to spot
  // repeats while adding.
  strList list{};
  strEqualSet seen;
  bool add(std::string_view utf8) {
    strBlock s = brnXMPTextFromUtf8(utf8);
    if (!seen.addIfNew(strView(s))) {
      // A repeat has no owner beyond this call, so its text is released here; the first spelling
      // stays in the list.
      memFreeDA(&s);
      return false;
    }
    if (!s.data) strInit(&s, 0);  // the one empty entry a list may hold
    strListAppend(&list, s, false);
    return true;
  }
};

int sortNoCase(void*, const void* a, const void* b) {
  int32_t c = strCompare(*static_cast<const strBlock*>(a), *static_cast<const strBlock*>(b), 0);
  // A failed comparison counts as equal, so the failure code is not taken for an order.
  return c == stCompareFailed ? 0 : c;
}

// The items of an array, each handed to take (a failed read of one item
// gives the empty text).
template <class Take>
void eachItem(const xmpMeta& meta, const char* ns, const char* array, bool emptyOnError, Take take) {
  // XMP counts array items from 1, hence the loop from 1 to n inclusive.
  uint32_t n = meta.countItems(ns, array, brnXMPMaxItems);
  for (uint32_t i = 1; i <= n; ++i) {
    std::string v;
    // With emptyOnError an item that is missing or fails reaches take as an empty text and the
    // walk goes on. Without it a missing item is skipped, and an error leaves the function and
    // ends the walk.
    if (emptyOnError) {
      try {
        if (!meta.getItem(ns, array, i, &v)) v.clear();
      } catch (const xmpError&) {
        v.clear();
      }
    } else if (!meta.getItem(ns, array, i, &v)) {
      continue;
    }
    take(v);
  }
}

// Drops empty items, unlike the reading of dc:subject in mapKeywords, which passes them to the
// list.
void addItems(uniqueList* u, const xmpMeta& meta, const char* ns, const char* array) {
  eachItem(meta, ns, array, false, [&](const std::string& v) {
    if (!v.empty()) u->add(v);
  });
}

// A UTF-8 text as a tagged value, cut at a character boundary to what an
// item holds.
void setTagText(TLVBuffer* tags, uint16_t key, std::string_view v) {
  size_t n = pf::utf8CutPoint(v, tlvMaxLength);
  memSetTLV(tags, key, static_cast<uint32_t>(n), v.data());
}

// ---- the groups -----------------------------------------------------------------------

void mapKeywords(const xmpMeta& meta, iptcStrings* iptc, uint8_t preferential) {
  strBlock* keywords = &iptc->texts[iptcKeywords];
  // dc "subject": every item once, the first spelling kept, in its order.
  if (meta.countItems(xmpNsDC, "subject", brnXMPMaxItems) > 0 && (!hasText(*keywords) || preferential)) {
    uniqueList u;
    eachItem(meta, xmpNsDC, "subject", true, [&](const std::string& v) { u.add(v); });
    replaceText(keywords, strJoinList(&u.list, strJoinCR, true, false));
  }
  // The hierarchical keywords do not look at preferential: any items in the packet replace the
  // earlier text.
  if (meta.countItems(xmpNsLightroom, "hierarchicalSubject", brnXMPMaxItems) > 0) {
    uniqueList u;
    addItems(&u, meta, xmpNsLightroom, "hierarchicalSubject");
    replaceText(&iptc->texts[iptcHierarchicalKeywords], strJoinList(&u.list, strJoinCR, true, false));
  }
  // A PDF's keywords, one text with its own separators.
  if (hasText(*keywords)) return;
  std::string pdf;
  if (!meta.get(xmpNsPdf, "pdf:Keywords", &pdf)) return;
  strBlock text = brnXMPTextFromUtf8(pdf);
  std::u16string_view v = strView(text);
  strList parts{};
  // The first kind of separator found decides, in the order line break, semicolon, comma. "Smith,
  // J; Doe, A" is therefore split at the semicolon into two parts that keep their commas.
  if (v.find_first_of(u"\r\n") != std::u16string_view::npos) parts = strSplitLines(text, false);
  else if (v.find(u';') != std::u16string_view::npos) parts = strSplit(text, strFromView(u";", true));
  else if (v.find(u',') != std::u16string_view::npos) parts = strSplit(text, strFromView(u",", true));
  // No separator was found, so the whole text becomes one keyword without its outer blanks.
  if (!memDAHasElements(&parts)) {
    strTrimChar(&text, u' ', true, true);
    if (hasText(text)) {
      if (hasText(*keywords)) strAppendWChar(keywords, u'\r');
      strAppend(keywords, text, true);
    } else {
      memFreeDA(&text);
    }
    strListFree(&parts);
    return;
  }
  memFreeDA(&text);
  strList clean{};
  for (uint64_t i = 0; i < memCountDA(&parts); ++i) {
    strBlock p = strListGet(parts, i);
    // Blanks go before quotes, as a quote behind a blank is not yet at the end of the text. The
    // part ' "sea"' becomes 'sea', while blanks inside the quotes stay.
    strTrimChar(&p, u' ', true, true);
    strTrimChar(&p, u'"', true, true);
    // Parts with nothing left are released instead of kept, so "a;;b" gives just a and b.
    if (hasText(p)) strListAppend(&clean, p, false);
    else memFreeDA(&p);
  }
  strListFree(&parts);
  replaceText(keywords, strJoinList(&clean, strJoinCR, true, false));
}

void mapCreated(const xmpMeta& meta, iptcStrings* iptc) {
  pf::xmpDate d{};
  // CreateDate is asked only when DateCreated gives no date. With neither, the earlier date stays;
  // with either, it is replaced, as there is no preferential test here.
  if (!meta.getDate(xmpNsPhotoshop, "DateCreated", &d) && !meta.getDate(xmpNsXMP, "xmp:CreateDate", &d)) return;
  iptc->created = cnvFields2RwTime(d.year, d.month, d.day, d.hour, d.minute, d.second);
  logMsg(logDetail, "dateCreated: ", iptc->created, 0, logSource, __LINE__);
}

void mapCategory(const xmpMeta& meta, iptcStrings* iptc, uint8_t preferential) {
  strBlock* category = &iptc->texts[iptcCategories];
  // Must be worked out before the call below, which may put text into category and so change the
  // answer.
  bool fill = preferential || !hasText(*category);
  bool fromPacket = false;
  precedence(category, preferential, [&](std::string* v) {
    // Records whether the category text comes from this packet. It stays false when precedence
    // does not read at all or when the read throws.
    return fromPacket = meta.get(xmpNsPhotoshop, "photoshop:Category", v);
  });
  if (!fill) return;
  // The supplemental categories go behind the category, as the IIM reader
  // keeps them; an empty list leaves the category alone.
  strBlock more = brnXMPSupplementalCategories(meta);
  if (!hasText(more)) {
    memFreeDA(&more);
    return;
  }
  // A category from the packet is extended: SPO with Ski and Snow gives "SPO\rSki\rSnow".
  // Otherwise the supplemental ones replace the text, so categories of an earlier source are not
  // mixed with those of the packet.
  if (fromPacket && hasText(*category)) {
    strAppendWChar(category, u'\r');
    strAppend(category, more, true);
  } else {
    replaceText(category, more);
  }
}

void mapRating(const xmpMeta& meta, iptcStrings* iptc) {
  std::string v;
  // A missing rating leaves the record alone, while one that exists with an empty text sets it to
  // 0.
  if (!meta.get(xmpNsXMP, "xmp:Rating", &v)) return;
  uint32_t n = 0;
  if (!v.empty()) {
    strBlock t = brnXMPTextFromUtf8(v.substr(0, pf::utf8CutPoint(v, 255)));
    n = strToUInt(t, true);
  }
  // The low 16 bits are kept, so 65539 would be stored as 3.
  iptc->rating = static_cast<int16_t>(n & 0xFFFF);
  logMsg(logDetail, "rating: ", iptc->rating, 0, logSource, __LINE__);
}

void mapIptc(const xmpMeta& meta, iptcStrings* iptc, TLVBuffer* tags, uint8_t preferential) {
  strBlock* t = iptc->texts;
  auto lang = [&](const char* ns, const char* p, uint32_t slot) {
    brnXMPGetLangText(meta, ns, p, &t[slot], preferential);
  };
  lang(xmpNsRights, "UsageTerms", iptcUsageTerms);
  lang(xmpNsDC, "rights", iptcCopyright);
  lang(xmpNsDC, "description", iptcCaption);
  lang(xmpNsDC, "title", iptcObjectName);
  // Item 1 alone is read, so further creators do not reach the byline.
  precedence(&t[iptcByline], preferential, [&](std::string* v) { return meta.getItem(xmpNsDC, "creator", 1, v); });

  strList annotations = brnXMPAnnotations(meta);
  // Sorted here, before the join, so that the "Event=" entry added last by brnXMPAnnotations also
  // takes its place in the order.
  memSortDA(&annotations, nullptr, sortNoCase);
  strBlock joined = strJoinList(&annotations, strJoinCR, true, false);
  // Custom fields are replaced only when the packet has some, whatever preferential says. The
  // catalog sets below differ: their slot is replaced even by an empty result.
  if (hasText(joined)) replaceText(&t[iptcCustomFields], joined);
  else memFreeDA(&joined);
  strList sets = brnXMPCatalogSets(meta);
  replaceText(&t[iptcTaggedText], strJoinList(&sets, strJoinLF, true, true));

  mapKeywords(meta, iptc, preferential);

  // Properties read as one plain text each, under the rule of precedence. A new one of this kind
  // needs just a row here.
  static const struct {
    const char* ns;
    const char* property;
    uint32_t slot;
  } simpleRows[] = {
      {xmpNsPhotoshop, "CaptionWriter", iptcCaptionWriter}, {xmpNsPhotoshop, "AuthorsPosition", iptcBylineTitle},
      {xmpNsPhotoshop, "ICCProfile", iptcColorProfile},     {xmpNsPhotoshop, "Headline", iptcHeadline},
      {xmpNsPhotoshop, "Country", iptcCountry},             {xmpNsPhotoshop, "State", iptcState},
      {xmpNsPhotoshop, "City", iptcCity},                   {xmpNsPhotoshop, "Instructions", iptcInstructions},
      {xmpNsPhotoshop, "Source", iptcSource},               {xmpNsPhotoshop, "Credit", iptcCredit},
      {xmpNsPhotoshop, "TransmissionReference", iptcTransmission}, {xmpNsIptcCore, "Location", iptcLocation},
  };
  for (const auto& r : simpleRows) brnXMPGetText(meta, r.ns, r.property, &t[r.slot], preferential);
  mapCreated(meta, iptc);

  if (tags) {
    std::string v;
    if (meta.getLocalized(xmpNsIptcCore, "AltTextAccessibility", &v) && !v.empty())
      setTagText(tags, xmpTagAltText, v);
    if (meta.getLocalized(xmpNsIptcCore, "ExtDescrAccessibility", &v) && !v.empty())
      setTagText(tags, xmpTagExtDescription, v);
  }
  mapCategory(meta, iptc, preferential);
  mapRating(meta, iptc);

  strList people = brnXMPPeople(meta);
  // Unlike the keywords, people are joined in sorted order: Zoe, Anna, Carl come out as Anna,
  // Carl, Zoe.
  joined = strJoinList(&people, strJoinCR, true, true);
  if (hasText(joined)) replaceText(&t[iptcPersons], joined);
  else memFreeDA(&joined);

  if (tags) {
    static const char* const fields[] = {"CiAdrExtadr", "CiAdrCity",  "CiAdrRegion", "CiAdrPcode",
                                         "CiAdrCtry",   "CiTelWork",  "CiEmailWork", "CiUrlWork"};
    // The place in fields is the offset of the tag key from xmpTagContactAddress, so a name
    // inserted in the middle would move those behind it to other keys.
    for (uint16_t i = 0; i < 8; ++i) {
      std::string v = brnXMPContactField(meta, fields[i]);
      if (!v.empty()) setTagText(tags, static_cast<uint16_t>(xmpTagContactAddress + i), v);
    }
  }
}

void mapCoordinate(const xmpMeta& meta, const char* value, const char* reference, exifCoordinate* group,
                   exifInfoRecord* exif) {
  // dms holds three pairs of value and divisor, for degrees, minutes and seconds. A reference or a
  // degree divisor other than 0 means the coordinate is already set, and it is then kept, whatever
  // preferential says in mapExif.
  if (group->ref != 0 || group->dms[1] != 0) return;
  std::string v;
  if (meta.get(xmpNsExif, value, &v)) {
    strBlock s = brnXMPTextFromUtf8(v);
    brnXMPParseGps(strView(s), group);
    memFreeDA(&s);
  }
  // Runs after the parsing because a separate reference property overrides the letter at the end
  // of the value; an empty one sets the reference to 0.
  if (meta.get(xmpNsExif, reference, &v)) group->ref = v.empty() ? 0 : static_cast<uint8_t>(v[0]);
  // The version is set only for a coordinate with both degrees and reference, and one already
  // present stays.
  if (group->ref != 0 && group->dms[1] != 0 && exif->gpsVersion == 0) exif->gpsVersion = 1;
}

void mapExif(const xmpMeta& meta, exifInfoRecord* exif, uint8_t preferential) {
  // The coordinates come first because the code for the comment leaves the function early.
  mapCoordinate(meta, "GPSLatitude", "GPSLatitudeRef", &exif->latitude, exif);
  mapCoordinate(meta, "GPSLongitude", "GPSLongitudeRef", &exif->longitude, exif);
  strBlock* comment = &exif->texts[exifUserComment];
  if (hasText(*comment) && !preferential) return;
  std::string v;
  uint32_t bits = 0;
  if (!meta.get(xmpNsExif, "UserComment", &v, &bits)) return;
  // The schema makes it a language alternative; a plain value is read too.
  if (bits & pf::xmpPropValueIsArray) meta.getLocalized(xmpNsExif, "UserComment", &v);
  // An empty comment does not replace an earlier one, in contrast to the texts that go through
  // precedence.
  if (!v.empty()) replaceText(comment, brnXMPTextFromUtf8(v));
}

void mapCaptureDate(const xmpMeta& meta, TLVBuffer* tags) {
  pf::xmpDate d{};
  if (!meta.getDate(xmpNsExif, "DateTimeOriginal", &d)) return;
  // Zeroed first, because the structure is stored below as raw bytes over its full size.
  packedDate p{};
  p.year = static_cast<uint16_t>(d.year);
  p.month = static_cast<uint8_t>(d.month);
  p.day = static_cast<uint8_t>(d.day);
  p.hour = static_cast<uint8_t>(d.hour);
  p.minute = static_cast<uint8_t>(d.minute);
  p.second = static_cast<uint8_t>(d.second);
  memSetTLV(tags, xmpTagCaptureDate, sizeof p, &p);
  logMsg(logDetail, "dateCaptured: ", p.year, p.second, logSource, __LINE__);
}

double number(const std::string& v) {
  strBlock s = brnXMPTextFromUtf8(v);
  return strToDouble(s, true);
}

uint32_t whole(const std::string& v) {
  strBlock s = brnXMPTextFromUtf8(v);
  return strToUInt(s, true);
}

// A size is taken from MaxPageSize in points, with the TIFF size in pixels as the fallback.
void mapPages(const xmpMeta& meta, xmpReadResult* result) {
  std::string unitText, v;
  // A missing unit leaves the text empty. That matches no row in brnXMPPageUnits, so the size
  // becomes 0 and the TIFF values get their turn.
  meta.get(xmpNsTPg, "MaxPageSize/stDim:unit", &unitText);
  strBlock unit = brnXMPTextFromUtf8(unitText);
  if (meta.get(xmpNsTPg, "MaxPageSize/stDim:w", &v)) result->pageWidth = brnXMPPageUnits(strView(unit), number(v));
  if (meta.get(xmpNsTPg, "MaxPageSize/stDim:h", &v)) result->pageHeight = brnXMPPageUnits(strView(unit), number(v));
  memFreeDA(&unit);
  if (meta.get(xmpNsTPg, "NPages", &v)) result->pages = static_cast<int32_t>(whole(v));
  // Both sides must be non-zero to count. If one is 0, each TIFF property present overwrites its
  // side, including one that was already set.
  if (result->pageWidth && result->pageHeight) return;
  if (meta.get(xmpNsTiff, "ImageLength", &v)) result->pageHeight = static_cast<int32_t>(whole(v));
  if (meta.get(xmpNsTiff, "ImageWidth", &v)) result->pageWidth = static_cast<int32_t>(whole(v));
}

// list chooses the function that writes the line, and the label has to suit it. brnXMPAvmLine adds
// ": " itself, while brnXMPAvmListLine adds nothing, so labels of list rows end in a blank.
struct avmRow {
  const char* property;
  bool list;
  const char* label;
};
// The rows are written in this order. Since mapAstronomy compares whole texts, a changed order or
// label makes an entry stored earlier count as different.
constexpr avmRow avmRows[] = {
    {"ID", false, "AVM ID"},
    {"ResourceID", false, "AVM ResourceID"},
    {"ResourceURL", false, "AVM ResourceURL"},
    {"ReferenceURL", false, "AVM ReferenceURL"},
    {"MetadataDate", false, "AVM MetadataDate"},
    {"Type", false, "AVM Type"},
    {"Distance", true, "AVM Distance "},
    {"Distance.Notes", false, "AVM Distance.Notes"},
    {"Instrument", true, "AVM Instrument "},
    {"Facility", true, "AVM Facility "},
    {"Subject.Category", true, "AVM Subject.Category "},
    {"Image.ProductQuality", false, "AVM Image.ProductQuality"},
    {"Spatial.CoordsystemProjection", false, "AVM Spatial.CoordsystemProjection"},
    {"Spatial.ReferencePixel", true, "AVM Spatial.ReferencePixel "},
    {"Spatial.ReferenceDimension", true, "AVM Spatial.ReferenceDimension "},
    {"Spatial.ReferenceValue", true, "AVM Spatial.ReferenceValue "},
    {"Spatial.Scale", true, "AVM Spatial.Scale "},
    {"Spatial.Quality", false, "AVM Spatial.Quality"},
    {"Spatial.CoordinateFrame", false, "AVM Spatial.CoordinateFrame"},
    {"Spatial.Rotation", false, "AVM Spatial.Rotation"},
    {"Spectral.ColorAssignment", true, "AVM Spectral.ColorAssignment "},
};

// Passed through the walk's untyped pointer. The text is only viewed, so the string it refers to
// must outlive the walk.
struct sameText {
  std::string_view text;
  bool found = false;
};

// The astronomy text as entry (0, 9), unless the store holds that text
// already (a second mapping of the same read).
void mapAstronomy(const xmpMeta& meta, FDA* texts) {
  std::string text;
  // Caught here rather than in brnXMPMapProperties, so the lines gathered before the error are
  // still stored and the preview and result flags are still worked out.
  try {
    for (const avmRow& r : avmRows) {
      if (r.list) brnXMPAvmListLine(meta, r.property, r.label, &text);
      else brnXMPAvmLine(meta, r.property, r.label, &text);
    }
  } catch (const xmpError& e) {
    logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught xmpDM:communicatingastronomy error %d : %s", e.id,
           e.message);
  }
  if (text.empty()) return;
  sameText same{text};
  if (texts->data && texts->used)
    memWalkFDA(texts, &same, [](uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
      auto* s = static_cast<sameText*>(ctx);
      // The lengths are compared before memcmp, which keeps it within both texts.
      if (id == 0 && type == 9 && length == s->text.size() && std::memcmp(data, s->text.data(), length) == 0)
        s->found = true;
      return !s->found;
    });
  if (!same.found) memAFDae(texts, 0, 9, static_cast<uint32_t>(text.size()), text.data());
}

// A preview from item 1 of the array: true when one came out.
bool mapThumbnail(const xmpMeta& meta, const char* array, imgBlob* preview, uint32_t previewSize) {
  std::string item = pf::xmpItemPath(array, 1);
  // The format only has to exist; its value is not looked at, as the image bytes go to the decoder
  // whatever it says.
  if (!meta.has(xmpNsXMP, pf::xmpFieldPath(item, xmpNsGImg, "format").c_str())) return false;
  std::string image;
  if (!meta.get(xmpNsXMP, pf::xmpFieldPath(item, xmpNsGImg, "image").c_str(), &image)) return false;
  std::vector<uint8_t> bytes;
  // Bad or empty base64 answers false, which lets the caller try the next array.
  if (!pf::xmpDecodeBase64(image, &bytes) || bytes.empty()) return false;
  imgBlob made{};
  // Limited to 65535 before the cast, since 65536 would turn into 0 in 16 bits.
  gdiThumbBlobFromBytes(&made, bytes.data(), bytes.size(), static_cast<uint16_t>(std::min(previewSize, 0xFFFFu)),
                        scaleAlways, nullptr);
  if (!imgBlobHasData(made)) {
    memFreeDA(&made);
    return false;
  }
  // The old preview is released only now that a new one exists, so each failure above leaves it
  // untouched.
  memFreeDA(preview);
  *preview = made;
  return true;
}

}  // namespace

// ---- supporting operations ----------------------------------------------------------------

strBlock brnXMPTextFromUtf8(std::string_view utf8) { return strFromUtf8(utf8.data(), utf8.size()); }

// An xmpError from the read does not leave this function: precedence catches it and empties the
// target.
void brnXMPGetText(const xmpMeta& meta, const char* ns, const char* property, strBlock* target,
                   uint8_t preferential) {
  precedence(target, preferential, [&](std::string* v) { return meta.get(ns, property, v); });
}

void brnXMPGetLangText(const xmpMeta& meta, const char* ns, const char* property, strBlock* target,
                       uint8_t preferential) {
  precedence(target, preferential, [&](std::string* v) { return meta.getLocalized(ns, property, v); });
}

// Keeps order and repeats but not empty items. Errors pass through to the caller, as
// brnXMPSupplementalCategories expects.
strList brnXMPArrayList(const xmpMeta& meta, const char* ns, const char* array) {
  strList list{};
  eachItem(meta, ns, array, false, [&](const std::string& v) {
    if (!v.empty()) strListAppend(&list, brnXMPTextFromUtf8(v), false);
  });
  return list;
}

// A missing field and a failing one both give an empty text, so mapIptc skips that field and goes
// on with the others.
std::string brnXMPContactField(const xmpMeta& meta, const char* field) {
  std::string v;
  try {
    if (!meta.get(xmpNsIptcCore, pf::xmpFieldPath("CreatorContactInfo", xmpNsIptcCore, field).c_str(), &v))
      v.clear();
  } catch (const xmpError&) {
    v.clear();
  }
  return v;
}

// Reads "degrees,minutes.fractionX" and "degrees,minutes,secondsX", where X is the reference
// letter. The group is written only at the end, so a rejected text leaves it as it was.
void brnXMPParseGps(std::u16string_view text, exifCoordinate* group) {
  size_t first = text.find(u',');
  if (text.size() < 3 || first == std::u16string_view::npos) return;
  // Index of the reference letter; the numbers end before it.
  size_t last = text.size() - 1;
  auto part = [&](size_t from, size_t to) { return from < to ? text.substr(from, to - from) : std::u16string_view(); };
  uint32_t degrees = strViewToUInt(part(0, first));
  if (degrees > 360) return;
  uint32_t minutes = 0, seconds = 0, secondsDen = 1;
  size_t second = text.find(u',', first + 1);
  // Two commas mean whole seconds: "48,51,29N" gives 48/1, 51/1, 29/1 and 'N'. A comma in the last
  // place does not count as the second one.
  if (second != std::u16string_view::npos && second < last) {
    minutes = strViewToUInt(part(first + 1, second));
    seconds = strViewToUInt(part(second + 1, last));
  } else {
    double m = strViewToDouble(part(first + 1, last));
    // Written as a negation so that a value that is not a number is rejected too, before the
    // conversion to an integer.
    if (!(m >= 0 && m < 65536)) return;
    minutes = static_cast<uint32_t>(m);
    // The fraction becomes hundredths of a second, cut and not rounded: for "48,51.49332N",
    // 0.49332 * 60 * 100 = 2959.92 is stored as 2959/100.
    seconds = static_cast<uint32_t>((m - minutes) * 60 * 100);
    secondsDen = 100;
  }
  // The record's fields have 16 bits, so larger values are refused instead of being cut by the
  // casts below.
  if (minutes > 0xFFFF || seconds > 0xFFFF) return;
  char16_t ref = text[last];
  group->dms[0] = static_cast<uint16_t>(degrees);
  group->dms[1] = 1;
  group->dms[2] = static_cast<uint16_t>(minutes);
  group->dms[3] = 1;
  group->dms[4] = static_cast<uint16_t>(seconds);
  group->dms[5] = static_cast<uint16_t>(secondsDen);
  group->ref = ref < 0x100 ? static_cast<uint8_t>(ref) : 0;
}

int32_t brnXMPPageUnits(std::u16string_view unit, double value) {
  struct factor {
    const char16_t* name;
    double points;
  };
  static const factor factors[] = {{u"pixel", 1},         {u"mm", 72 / 25.4},    {u"Millimeters", 72 / 25.4},
                                   {u"inch", 72},         {u"inches", 72},       {u"pica", 12},
                                   {u"point", 1}};
  for (const factor& f : factors) {
    if (!strEqualView(unit, f.name, true)) continue;
    double v = std::trunc(value * f.points);
    // Converting a double outside the integer's range is undefined, so such values and those that
    // are not numbers give 0 first.
    if (!(v > INT32_MIN && v < INT32_MAX)) return 0;
    return static_cast<int32_t>(v);
  }
  return 0;
}

strList brnXMPAnnotations(const xmpMeta& meta) {
  uniqueList u;
  addItems(&u, meta, xmpNsExpressionMedia, "expressionmedia:UserFields");
  addItems(&u, meta, xmpNsMediaPro, "mediapro:UserFields");
  std::string event;
  // The catalog program's event wins; the IPTC one is asked only when that is missing or empty.
  if (!meta.get(xmpNsMediaPro, "Event", &event) || event.empty()) {
    event.clear();
    meta.getLocalized(xmpNsIptcExt, "Event", &event);
  }
  // Appended straight to the list, past the check for repeats, and labelled so that it can be told
  // from the user fields.
  if (!event.empty()) strListAppend(&u.list, brnXMPTextFromUtf8("Event=" + event), false);
  return u.list;
}

// The order of arrival matters. "Trips" followed by "Trips|Rome" leaves the longer one, while
// "Trips|Rome" followed by "Trips" leaves both, because only a new text can extend an old one.
strList brnXMPCatalogSets(const xmpMeta& meta) {
  strList list{};
  auto add = [&](const std::string& v) {
    if (v.empty()) return;
    strBlock s = brnXMPTextFromUtf8(v);
    std::u16string_view t = strView(s);
    // A set that extends one already taken replaces it.
    for (uint64_t i = 0; i < memCountDA(&list); ++i) {
      auto* e = static_cast<strBlock*>(memAtDA(&list, i));
      if (strEqualView(strView(*e), t, true)) {
        memFreeDA(&s);
        return;
      }
    }
    for (uint64_t i = 0; i < memCountDA(&list); ++i) {
      auto* e = static_cast<strBlock*>(memAtDA(&list, i));
      if (strStartsWithView(t, strView(*e), true)) {
        // The longer set takes the place of the shorter one, so the order of the list is kept.
        replaceText(e, s);
        return;
      }
    }
    strListAppend(&list, s, false);
  };
  eachItem(meta, xmpNsExpressionMedia, "expressionmedia:CatalogSets", false, add);
  // The second namespace is read only when the first gave no set; the two are not merged, unlike
  // the people below.
  if (!memDAHasElements(&list)) eachItem(meta, xmpNsMediaPro, "mediapro:CatalogSets", false, add);
  return list;
}

// Merges its sources into one list without repeats. The first spelling stays, so a name from
// PersonInImage wins over the same name on a region.
strList brnXMPPeople(const xmpMeta& meta) {
  uniqueList u;
  addItems(&u, meta, xmpNsIptcExt, "Iptc4xmpExt:PersonInImage");
  addItems(&u, meta, xmpNsExpressionMedia, "expressionmedia:People");
  addItems(&u, meta, xmpNsMediaPro, "mediapro:People");
  // The paths below use the mwg-rs prefix, which has to be registered before they can be resolved.
  // If that fails, the regions are left out and the other names remain.
  if (pf::xmpRegisterNamespace(xmpNsRegions, "mwg-rs")) {
    const char* list = "mwg-rs:Regions/mwg-rs:RegionList";
    uint32_t n = meta.countItems(xmpNsRegions, list, brnXMPMaxItems);
    for (uint32_t i = 1; i <= n; ++i) {
      std::string name;
      if (meta.get(xmpNsRegions, pf::xmpFieldPath(pf::xmpItemPath(list, i), xmpNsRegions, "Name").c_str(), &name) &&
          !name.empty())
        u.add(name);
    }
  }
  return u.list;
}

// An error gives an empty text, which mapCategory takes as no supplemental categories, so the
// category and the groups after it are still mapped.
strBlock brnXMPSupplementalCategories(const xmpMeta& meta) {
  strBlock out{};
  try {
    strList items = brnXMPArrayList(meta, xmpNsPhotoshop, "SupplementalCategories");
    out = strJoinList(&items, strJoinCR, true, false);
  } catch (const xmpError&) {
    memFreeDA(&out);
  }
  return out;
}

void brnXMPAvmLine(const xmpMeta& meta, const char* property, const char* label, std::string* text) {
  std::string v;
  if (!meta.get(xmpNsAvm, property, &v) || v.empty()) return;
  *text += label;
  *text += ": ";
  *text += v;
  *text += '\n';
}

void brnXMPAvmListLine(const xmpMeta& meta, const char* property, const char* label, std::string* text) {
  // Gathered apart from text, so a list without usable items leaves no bare label, and an error
  // halfway leaves no partial line. Items 1.2 and 3.4 of Distance give "AVM Distance 1.2, 3.4".
  std::string line;
  eachItem(meta, xmpNsAvm, property, false, [&](const std::string& v) {
    if (v.empty()) return;
    if (!line.empty()) line += ", ";
    line += v;
  });
  if (line.empty()) return;
  *text += label;
  *text += line;
  *text += '\n';
}

// ---- the mapping --------------------------------------------------------------------------

int32_t brnXMPMapProperties(const xmpMeta& meta, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                            uint32_t previewSize, xmpReadResult* result, TLVBuffer* tags, FDA* texts,
                            uint8_t preferential) {
  // An error that gets past the groups ends the mapping at that point. What was written before it
  // stays, the groups behind it are skipped and the flags in result are not updated.
  try {
    // Comes before the groups because their property paths depend on the registered namespaces.
    brnXMPRegisterNamespaces();
    if (iptc) mapIptc(meta, iptc, tags, preferential);
    if (exif) mapExif(meta, exif, preferential);
    // The XMP capture date is stored only when the EXIF record has neither of its two dates, or
    // when no record was passed.
    if (tags && (!exif || (exif->dateTimeOriginal == 0 && exif->captureDate.year == 0))) mapCaptureDate(meta, tags);
    if (result) mapPages(meta, result);
    if (texts) mapAstronomy(meta, texts);
    // PageInfo is tried only when Thumbnails gave no picture, and neither is read without a
    // preview to fill.
    bool made = preview && (mapThumbnail(meta, "Thumbnails", preview, previewSize) ||
                            mapThumbnail(meta, "PageInfo", preview, previewSize));
    if (result) {
      // These flags describe the records as they now stand, so data from an earlier source counts
      // as well. The preview flag differs: it tells only whether this call made one.
      result->exifData = exif && exifHasData(*exif);
      result->iptcData = iptc && iptcHasContent(*iptc);
      result->taggedValues = tags && tags->data && tags->used > 0;
      result->texts = texts && texts->capacity > 0 && texts->used > 0;
      result->preview = made;
    }
  } catch (const xmpError& e) {
    logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught XMP_Error %d : %s", e.id, e.message);
  }
  // The answer is 0 after a caught error too, so callers learn of one from the log and not from
  // the return value.
  return 0;
}

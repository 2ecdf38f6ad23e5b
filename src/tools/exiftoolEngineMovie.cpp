// exiftoolEngine: a movie's technical gaps and descriptive tags from exiftool's XML.
#include <cmath>
#include <string>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "resources/stringTable.h"
#include "tools/exiftoolEngine.h"

namespace {

using view = std::u16string_view;

// The length decides, so a block that holds an empty text counts as missing just like one that
// holds nothing.
bool found(const strBlock& s) { return strLength(s) > 0; }

// A found text takes the slot's place; otherwise the slot keeps its value.
void replaceWith(strBlock* slot, strBlock value) {
  // The value belongs to this function on every path: freed when empty or when there is no slot,
  // moved otherwise. Callers can therefore pass a fresh result straight in and forget it.
  if (!found(value)) {
    memFreeDA(&value);
    return;
  }
  if (!slot) {
    memFreeDA(&value);
    return;
  }
  strMove(slot, &value, true);
}

// The list rule: one item a line.
strBlock listOf(const strBlock& xml, const char16_t* name) {
  // The caller owns the result even when the tag is missing; replaceWith then frees it.
  strBlock v = xftListValue(xml, name);
  if (found(v)) strNewlinesToLF(&v);
  return v;
}

strBlock marked(const strBlock& s) {
  // The caller's text stays its own and is freed by it later; only the marked copy goes to the
  // date conversions, and nothing here frees that copy.
  strBlock d = strDuplicate(s);
  strSetTempMark(&d);
  return d;
}

void appendView(strBlock* s, view v) {
  // A slot that was never filled has no data, so it becomes an empty text before anything is
  // appended.
  if (!s->data) *s = strFromView(u"");
  strAppendView(s, v);
}

}  // namespace

// Reads a leading number and the first letter of its unit, and gives whole kbit/s. "1.2 Mbps" is
// 1.2 * 1000 = 1200; "37500" has no unit, so 37.5 rounds to 38.
uint32_t xftBitrateKbps(const strBlock& text) {
  view t = strView(text);
  size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  size_t end = i;
  while (end < t.size() && ((t[end] >= u'0' && t[end] <= u'9') || t[end] == u'.')) ++end;
  // No digit or dot at the start, as in "abc" or an empty text, means no rate: 0, which callers
  // treat as unknown.
  if (end == i) return 0;
  const double number = strViewToDouble(t.substr(i, end - i));
  view unit = t.substr(end);
  while (!unit.empty() && unit.front() == u' ') unit.remove_prefix(1);
  double scale = 0.001;  // bits per second without a unit
  if (!unit.empty()) {
    switch (unit.front()) {
      case u'k': case u'K': scale = 1; break;
      case u'M': case u'm': scale = 1000; break;
      case u'G': case u'g': scale = 1000000; break;
      default: scale = 0.001;
    }
  }
  const double kbps = std::round(number * scale);
  // The range is checked before the cast, because converting a double that does not fit uint32_t
  // is undefined.
  return kbps > 0 && kbps < 4294967295.0 ? uint32_t(kbps) : 0;
}

// Each target may be null and is then skipped. A filled document is used instead of running
// exiftool and stays the caller's; an empty one receives the XML that was read. On stFail no
// record has been touched.
statusCode xftMovieInfo(const strBlock& path, audioTagHolder* holder, exifInfoRecord* exif, iptcStrings* iptc,
                        TLVBuffer* taggedBuffer, strBlock* document, movieInfoRecord* movieInfo) {
  const bool given = document && found(*document);
  // With a given document this is a shallow copy that shares its data, so xml must be freed only
  // when it was read here.
  strBlock xml = given ? *document : xftReadXml(path, true);
  if (!found(xml)) {
    if (!given) memFreeDA(&xml);
    return stFail;
  }

  if (movieInfo) {
    // Exactly zero marks a gap; a duration already set to another value, even a negative one, is
    // kept.
    if (movieInfo->duration == 0.0) movieInfo->duration = xftDurationFromXml(xml);
    // One missing dimension is enough to take both from the tag: "1920x1080" splits at the x into
    // 1920 and 1080.
    if (!movieInfo->width || !movieInfo->height) {
      strBlock size = xftValue(xml, u"Composite:ImageSize", true);
      view v = strView(size);
      const size_t x = v.find(u'x');
      movieInfo->width = x == view::npos ? 0 : strViewToUInt(v.substr(0, x));
      movieInfo->height = strViewToUInt(x == view::npos ? v : v.substr(x + 1));
      memFreeDA(&size);
      logFmt(logDetail, LOGSRC, __LINE__, "XFT: found image dimensions (%lux%lu).", movieInfo->width, movieInfo->height);
    }
    if (!movieInfo->bitRate) {
      strBlock rate = xftFirstValue(xml, {u"Track1:AverageBitrate", u"Track1:MaxBitrate"}, true);
      movieInfo->bitRate = xftBitrateKbps(rate);
      memFreeDA(&rate);
    }
    if (movieInfo->frameRate == 0.0f) {
      strBlock fps = xftValue(xml, u"Track1:VideoFrameRate", true);
      if (found(fps)) movieInfo->frameRate = float(strViewToDouble(strView(fps)));
      memFreeDA(&fps);
    }
  }

  if (iptc) {
    // Names are tried in the order given, so the long description wins over the short one wherever
    // they stand in the XML.
    auto value = [&](std::initializer_list<const char16_t*> names) { return xftFirstValue(xml, names, true); };
    replaceWith(&iptc->texts[iptcCaption], value({u"ItemList:LongDescription", u"ItemList:Description"}));
    strBlock store = value({u"ItemList:StoreDescription"});
    if (found(store) && taggedBuffer && prefsUp().getBool(prfScnShowPerformanceStats)) {
      DA utf8 = strToUtf8(store);
      memAppendTLV(taggedBuffer, 22, uint32_t(utf8.count), utf8.data);
      memFreeDA(&utf8);
    }
    memFreeDA(&store);
    replaceWith(&iptc->texts[iptcObjectName], value({u"ItemList:Title"}));
    replaceWith(&iptc->texts[iptcHeadline], value({u"ItemList:Comment"}));
    replaceWith(&iptc->texts[iptcCopyright], value({u"ItemList:Copyright", u"Keys:Copyright-eng-AU"}));
    replaceWith(&iptc->texts[iptcUsageTerms], value({u"iTunes:ContentRating"}));

    strBlock created = value({u"ItemList:ContentCreateDate"});
    if (found(created)) {
      const rwTime t = cnvDateText2RwTime(marked(created));
      iptc->created = t;
      if (exif) {
        exif->dateTime = t;
        // A version already set is kept; only 0 is raised to 1.
        if (!exif->version) exif->version = 1;
      }
      if (holder) holder->year = cnvRwTimeYear(t);
    }
    memFreeDA(&created);

    // The value is looked up even without a holder; replaceWith frees it when the slot is null.
    replaceWith(holder ? &holder->artist : nullptr, value({u"ItemList:Artist", u"ItemList:Author"}));
    replaceWith(holder ? &holder->album : nullptr, value({u"ItemList:Album"}));
    replaceWith(holder ? &holder->composer : nullptr, value({u"ItemList:Director"}));
    replaceWith(holder ? &holder->genre : nullptr, value({u"ItemList:Genre"}));
    replaceWith(&iptc->texts[iptcCategories], listOf(xml, u"ItemList:Category"));
    replaceWith(&iptc->texts[iptcKeywords], listOf(xml, u"ItemList:Keyword"));
    replaceWith(exif ? &exif->texts[exifSoftware] : nullptr, value({u"ItemList:Encoder"}));

    strBlock captured = value({u"QuickTime:CreateDate", u"Track1:TrackCreateDate"});
    if (found(captured) && exif) {
      exif->dateTimeOriginal = strToRwTime(strDuplicate(captured), strBlock{}, true);
      exif->captureDate = cnvDateText2Packed(marked(captured));
    }
    memFreeDA(&captured);

    // The credits: the cast and the directors are the persons; every credit
    // goes into the comment under its heading.
    static const char16_t* const credits[] = {u"XML:Cast", u"XML:Directors", u"XML:Producers", u"XML:Screenwriters",
                                              u"XML:Studio"};
    // The index does double duty: it picks the tag and, added to strIdCreditsCast, the heading's
    // text. The order of the array must match the order of those resource ids.
    for (uint32_t i = 0; i < 5; ++i) {
      strBlock lines = xftValue(xml, credits[i], true);
      if (!found(lines)) {
        memFreeDA(&lines);
        continue;
      }
      xftXmlValueToLines(&lines);
      if (i == 0 || i == 1) {
        strBlock* persons = &iptc->texts[iptcPersons];
        // The line feed only joins directors to persons already there; directors alone start
        // without one.
        if (i == 1 && found(*persons)) appendView(persons, u"\n");
        appendView(persons, strView(lines));
      }
      if (holder) {
        if (i > 0 && found(holder->comment)) appendView(&holder->comment, u"\n\n");
        strBlock heading = strFromResource(strIdCreditsCast + i);
        appendView(&holder->comment, strView(heading));
        appendView(&holder->comment, u"\n");
        appendView(&holder->comment, strView(lines));
        memFreeDA(&heading);
      }
      memFreeDA(&lines);
    }
    replaceWith(holder ? &holder->lyrics : nullptr, value({u"ItemList:Lyrics"}));
  }

  // Last step, since all lookups above read from xml. Text read here is either handed to the
  // caller, after the empty block it held is freed, or freed.
  if (given) return stOk;
  if (document) {
    memFreeDA(document);
    *document = xml;
  } else {
    memFreeDA(&xml);
  }
  return stOk;
}

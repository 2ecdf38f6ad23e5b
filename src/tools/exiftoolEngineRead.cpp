// exiftoolEngine: the metadata of a file read through exiftool into its EXIF
// and IPTC records.
#include <chrono>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"
#include "tools/exiftoolEngine.h"

namespace {

using view = std::u16string_view;

// Tagged value of the capture frame rate of an MXF file.
constexpr uint16_t tlvMxfCaptureFps = 25;

// An element of the MXF document, its attributes read without a closing tag.
strBlock mxfAttribute(const strBlock& doc, const char16_t* element, const char16_t* attribute) {
  strBlock attrs{};
  bool found = false;
  strBlock text = xmlElementText(doc, strFromView(element, true), false, 0, &attrs, false, &found);
  memFreeDA(&text);
  strBlock v = found ? xmlAttributeValue(attrs, strFromView(attribute, true)) : strBlock{};
  memFreeDA(&attrs);
  if (!strLength(v)) memFreeDA(&v);
  return v;
}

void fillIfEmpty(strBlock* slot, strBlock value) {
  if (strLength(value) && !strLength(*slot)) {
    memFreeDA(slot);
    *slot = value;
  } else {
    memFreeDA(&value);
  }
}

// The XML metadata block of an MXF file: recording date, camera, lens and
// the capture frame rate.
void mxfBlock(const strBlock& path, const strBlock& xml, exifInfoRecord* r, FDA* store) {
  // exiftool's tag names are plain ASCII: a search of the units as they are
  // (the locale's comparison would make its tables first, which costs more
  // than a RAW file's whole reading).
  const std::u16string_view x = strView(xml);
  int32_t selector;
  if (x.find(u"MXF:XMLDocumentText") != std::u16string_view::npos) selector = 0;
  else if (x.find(u"MXF:MXF_0x8104") != std::u16string_view::npos) selector = 1;
  else return;
  auto t0 = std::chrono::steady_clock::now();
  strBlock doc = xftReadMxfXml(path, selector);
  strDecodeEntities(&doc, entityDecoding::plain);
  strBlock shown = strDuplicate(doc);
  strSetTempMark(&shown);
  logMsgStr(logDetail, shown, "found MXF XML data. parsing...", 0x2E4D5846 /* .MXF */, msSince(t0), 0, LOGSRC,
            __LINE__);

  if (strBlock v = mxfAttribute(doc, u"CreationDate", u"value"); strLength(v))
    r->dateTimeOriginal = strToRwTime(v, strBlock{}, true);
  fillIfEmpty(&r->texts[exifMaker], mxfAttribute(doc, u"Device", u"manufacturer"));
  fillIfEmpty(&r->texts[exifModel], mxfAttribute(doc, u"Device", u"modelName"));
  fillIfEmpty(&r->texts[exifLens], mxfAttribute(doc, u"Lens", u"modelName"));
  strBlock fpsText = mxfAttribute(doc, u"VideoFrame", u"captureFps");
  float fps = static_cast<float>(strViewToDouble(strView(fpsText)));
  memFreeDA(&fpsText);
  logFmt(logDetail, LOGSRC, __LINE__, "mxfXML: captureFps found! %f", double(fps));
  if (store) memSetFDATLV(store, 0, fdaTaggedValues, tlvMxfCaptureFps, sizeof fps, &fps);
  memFreeDA(&doc);
}

// "10:30:00+02:00" as minutes of the day (the seconds and the zone are not
// used); -1 for a text without a colon.
int32_t minutesOfDay(view t) {
  size_t colon = t.find(u':');
  if (colon == view::npos) return -1;
  return static_cast<int32_t>(strViewToUInt(t.substr(0, colon)) * 60 + strViewToUInt(t.substr(colon + 1)));
}

void iptcStep(const strBlock& xml, FDA* store, uint8_t* iptcStored, uint8_t* taggedStored, TLVBuffer* tags) {
  iptcStrings s{};
  strBlock date = xftValue(xml, u"IPTC:DateCreated", true);
  if (strLength(date)) {
    strSetTempMark(&date);
    s.created = cnvDateText2RwTime(date);
    // A time of day only counts together with its date.
    strBlock time = xftValue(xml, u"IPTC:TimeCreated", true);
    int32_t minutes = minutesOfDay(strView(time));
    if (s.created && minutes > 0) s.created += static_cast<uint32_t>(minutes);
    memFreeDA(&time);
  } else {
    memFreeDA(&date);
  }
  struct field {
    uint32_t index;
    const char16_t* name;
    bool list;
  };
  static constexpr field fields[] = {
      {iptcCity, u"IPTC:City", false},
      {iptcState, u"IPTC:State-PrimaryLocationName", false},
      {iptcCountry, u"IPTC:Country-PrimaryLocationName", false},
      {iptcKeywords, u"IPTC:Keywords", true},
      {iptcCategories, u"IPTC:Category", true},
      {iptcByline, u"IPTC:By-line", false},
      {iptcCaption, u"IPTC:Caption-Abstract", false},
      {iptcCopyright, u"IPTC:CopyrightNotice", false},
  };
  for (const field& k : fields) {
    strBlock v = k.list ? xftListValue(xml, k.name) : xftValue(xml, k.name, true);
    if (strLength(v)) s.texts[k.index] = v;
    else memFreeDA(&v);
  }
  uint8_t stored = 0;
  if (iptcHasContent(s)) iptcStoreRecord(&s, 0, store, &stored, false, taggedStored, tags);
  iptcFreeParsed(&s);
  if (iptcStored) *iptcStored = stored;
}

}  // namespace

strBlock xftListValue(const strBlock& xml, const char16_t* name) {
  strBlock raw = xftValue(xml, name, false);
  view t = strView(raw);
  strBlock lines{};
  if (t.find(u"<rdf:li") != view::npos) {
    // exiftool writes a list as an rdf:Bag (or Seq) of rdf:li items: one item a line.
    int64_t pos = 0;
    for (uint32_t n = 1;; n = 2) {
      strBlock item = xmlNthElementText(raw, strFromView(u"rdf:li", true), n, &pos, nullptr);
      if (!item.data) break;
      strDecodeEntities(&item, entityDecoding::plain);
      if (strLength(item)) {
        if (strLength(lines)) strAppendWChar(&lines, u'\n');
        strAppend(&lines, item, true);
      } else {
        memFreeDA(&item);
      }
    }
  } else if (!t.empty()) {
    // A plain value: its separators become line ends.
    lines = strDuplicate(raw);
    strDecodeEntities(&lines, entityDecoding::plain);
    for (const char16_t* sep : {u"; ", u";", u", ", u","})
      strReplace(&lines, strFromView(sep, true), strFromView(u"\r\n", true), 0, false, false, false);
    strNewlinesToLF(&lines);
  }
  memFreeDA(&raw);
  return lines;
}

statusCode xftReadMetadata(const strBlock& path, bool readExif, bool readIptc, FDA* store, uint8_t* exifStored,
                           uint8_t* iptcStored, uint8_t* taggedStored, strBlock* document, TLVBuffer* taggedBuffer) {
  auto t0 = std::chrono::steady_clock::now();
  const bool given = document && strLength(*document);
  strBlock xml = given ? *document : xftReadXml(path, true);
  statusCode result = stFail;
  uint8_t exifDone = 0, iptcDone = 0;
  if (strLength(xml)) {
    result = stOk;
    if (readExif) {
      exifInfoRecord r{};
      result = xftExifFromXml(xml, &r, true);
      mxfBlock(path, xml, &r, store);
      if (exifHasData(r) && result == stOk) {
        exifStoreItem(&r, 0, store, exifStoreAppend, &exifDone, taggedStored, taggedBuffer);
        if (exifStored && exifDone) *exifStored = 1;
      }
      exifFreeInfo(&r);
    }
    if (readIptc) {
      iptcStep(xml, store, &iptcDone, taggedStored, taggedBuffer);
      if (iptcStored) *iptcStored = iptcDone;
      result = stOk;
    }
  }
  // The document goes back to a caller who gave an empty holder.
  if (!given) {
    if (document) {
      memFreeDA(document);
      *document = xml;
    } else {
      memFreeDA(&xml);
    }
  }
  logMsg(logDetail, "XFT: read file metadata!", msSince(t0), 100 * exifDone + iptcDone, LOGSRC, __LINE__);
  return result;
}

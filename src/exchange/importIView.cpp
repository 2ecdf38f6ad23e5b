/*
 * Turns an iView XML export into one new catalog for each volume that the items' paths name.
 * xmlImpIView walks the media elements twice: the first pass counts them and makes the catalogs,
 * the second reads each one into an ivItem and lets importItem append it to the catalog of its
 * volume. One reader per XML section fills the ivItem; from it come the item record, its preview
 * and the media, IPTC, Exif and audio records. The catalogs stay in a local list and are handed
 * over at the end, only when no catalog failed to start and no stop was requested. The list is
 * freed on either outcome.
 */
#include "exchange/importIView.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "database/dbCatNames.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "imaging/graphicsFiles.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/imagingHooks.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t strIdImportedFromIView = 8631;
constexpr uint32_t strIdCompleted = 8633;
// The preview edge when the scan settings give none.
constexpr uint32_t kDefaultPreviewEdge = 256;


// An element without text gives an empty view, as a string_view must not be built from a null
// pointer. The view points at the node's own characters, so copy it if it has to outlive the
// document.
std::string_view textOf(pf::xmlNode e) {
  const char* t = e.text();
  return t ? std::string_view(t) : std::string_view();
}

// The name must match whole and in letter case. With no match the result is an empty node that
// tests false. Callers nest these calls, so an empty node also arrives here as the parent and has
// to act as one without children.
pf::xmlNode childNamed(pf::xmlNode parent, const char* name) {
  for (pf::xmlNode e = parent.firstElement(); e; e = e.nextElement())
    if (std::strcmp(e.name(), name) == 0) return e;
  return {};
}

// The line is the caller's, which tells the reading steps apart in the log; a null text is logged
// as an empty one.
void detail(const char* text, int64_t v1, int64_t v2, int line) {
  if (logLevelWritten(logDetail)) logMsg(logDetail, text ? text : "", v1, v2, kImpLogSource, line);
}

// Frees the old block first, so an element that occurs twice leaves its last value and no leak.
// The slot must therefore hold a valid or zeroed block.
void setText(strBlock* slot, std::string_view text) {
  memFreeDA(slot);
  *slot = strFromUtf8(text);
}

// The separator goes in only when the slot already has text: "sea" and then "sky" with a carriage
// return between give "sea\rsky", with none at the start.
void appendLine(strBlock* slot, std::string_view text, const char16_t* between) {
  if (strLength(*slot)) strAppend(slot, strFromWide(between), true);
  strAppend(slot, strFromUtf8(text), true);
}

// The media type codes, the text compared whole with letter case ignored.
struct mediaCode {
  // Blanks are part of the text: the entry "PNG " has four characters.
  const char* text;
  uint16_t code;
};
constexpr mediaCode kMediaCodes[] = {
    {"JPEG", 1001}, {"BMP ", 1004}, {"PICT", 1002}, {"PIC ", 1002}, {"PNG ", 1008}, {"PSD ", 1006},
    {"GIFf", 1009}, {"TIFF", 1003}, {"TGA ", 1010}, {"EPS ", 1005}, {"EPSF", 1005}, {"DNG ", 1007},
    {"CRW ", 1007}, {"PEF ", 1007}, {"NEF ", 1007}, {"CR2 ", 1007}, {"ORF ", 1007}, {"PDF ", 3001},
    {"MP3 ", 1},    {"M4A ", 6},    {"M4P ", 6},    {"AIFF", 2},    {"AIF ", 2},    {"WAV ", 4},
    {"MooV", 2001}, {"MP4 ", 2001}, {"AVI ", 2002}, {"FLV ", 2003}, {"MPEG", 2004}, {"MPG ", 2004},
};

// The code ranges decide which records an item gets. Code 0 (unknown), the movies from 2001 and
// the PDF code 3001 are neither audio nor picture, so they get no annotations, IPTC, Exif or audio
// record.
bool isAudio(uint16_t code) { return code >= 1 && code <= 1000; }
bool isPicture(uint16_t code) { return code >= 1001 && code <= 2000; }

// The fields of one media item while it is read.
struct ivItem {
  std::string name, sizeText, created, modified, thumbnail;
  uint32_t flags = 0;
  uint16_t mediaType = 0, depth = 0, width = 0, height = 0;
  // Set by a rating other than 0 or by a recognised annotation; without it importItem writes no
  // IPTC record.
  bool iptcSet = false;
  exifInfoRecord exif{};
  iptcStrings iptc{};
  audioTagHolder audio{};

  ivItem() = default;
  // Not copyable, because the destructor frees the text blocks and a copy would free them a second
  // time.
  ivItem(const ivItem&) = delete;
  ivItem& operator=(const ivItem&) = delete;
  ~ivItem() {
    exifFreeInfo(&exif);
    for (strBlock& s : iptc.texts) memFreeDA(&s);
    audioTagHolderFree(&audio);
  }
};

// Must run before readAnnotations, which chooses its branch by the media type found here. Dates
// and sizes are kept as text and converted in importItem.
void readAssets(pf::xmlNode assets, const std::string& exportFolder, ivItem* it) {
  for (pf::xmlNode e = assets.firstElement(); e; e = e.nextElement()) {
    const std::string_view n = e.name(), t = textOf(e);
    detail(e.text(), 237, 1, __LINE__);
    if (impStartsWith(n, "Filename")) {
      it->name.assign(t);
    } else if (impStartsWith(n, "FileSize")) {
      // Number and unit are joined for impSizeText: the text "12" with the unit "KB" becomes "12
      // KB".
      const char* unit = e.attribute("unit");
      it->sizeText.assign(t);
      it->sizeText += ' ';
      if (unit) it->sizeText += unit;
    } else if (impEqualsNoCase(n, "Rating")) {
      // The limit of 0x7FFF keeps the value positive when it is narrowed to int16_t.
      it->iptc.rating = int16_t(uint16_t(impDecimal(t, 0x7FFF)));
      // A rating without annotations is kept: it travels in the IPTC record.
      if (it->iptc.rating != 0) it->iptcSet = true;
    } else if (impEqualsNoCase(n, "Label")) {
      const uint32_t label = uint32_t(impDecimal(t, 0xFFFFFFFFu));
      // Labels 1 to 15 fit in four bits; a larger number would spill into the flags beside them,
      // so it is ignored.
      if (label >= 1 && label <= 15) it->flags |= label << itemFlagLabelShift;
    } else if (impStartsWith(n, "Created")) {
      it->created.assign(t);
    } else if (impStartsWith(n, "Modified")) {
      it->modified.assign(t);
    } else if (impStartsWith(n, "MediaType")) {
      it->mediaType = ivImpMediaTypeCode(t);
    } else if (impStartsWith(n, "ThumbnailSource")) {
      // A refused path costs the item only its preview; the rest of it is still imported.
      if (!ivImpThumbnailPath(exportFolder, t, &it->thumbnail)) it->thumbnail.clear();
    }
  }
}

void readMediaProperties(pf::xmlNode props, ivItem* it) {
  for (pf::xmlNode e = props.firstElement(); e; e = e.nextElement()) {
    const std::string_view n = e.name(), t = textOf(e);
    detail(e.text(), 237, 2, __LINE__);
    // The sum is formed in 32 bits and held at 65535: 65000 followed by another 1000 gives 65535,
    // where a plain 16-bit sum would wrap to 464.
    if (impStartsWith(n, "Width")) it->width = uint16_t(std::min<uint32_t>(0xFFFF, it->width + uint32_t(impDecimal(t, 0xFFFF))));
    else if (impStartsWith(n, "Height")) it->height = uint16_t(std::min<uint32_t>(0xFFFF, it->height + uint32_t(impDecimal(t, 0xFFFF))));
    else if (impStartsWith(n, "Depth")) it->depth = uint16_t(impDecimal(t, 0xFFFF));
  }
}

void readMetadata(pf::xmlNode fields, ivItem* it) {
  exifInfoRecord& x = it->exif;
  for (pf::xmlNode e = fields.firstElement(); e; e = e.nextElement()) {
    const std::string_view n = e.name(), t = textOf(e);
    detail(e.text(), 237, 3, __LINE__);
    if (impStartsWith(n, "ExifVersion")) {
      // A text of three characters such as "2.2" gives 0x32323030: the first and the third
      // character go into the two upper bytes, the point is skipped. Any other length gives 1,
      // which is not 0 and so still lets importItem store the Exif record.
      x.version = t.size() == 3 ? (uint32_t(uint8_t(t[0])) << 24) + (uint32_t(uint8_t(t[2])) << 16) + 0x3030 : 1;
    } else if (impStartsWith(n, "Model")) {
      setText(&x.texts[exifModel], t);
    } else if (impStartsWith(n, "Maker")) {
      setText(&x.texts[exifMaker], t);
    } else if (impStartsWith(n, "Lens")) {
      setText(&x.texts[exifLens], t);
    } else if (impStartsWith(n, "ISOSpeedRating")) {
      x.iso = uint16_t(impDecimal(t, 0xFFFF));
    } else if (impStartsWith(n, "FocalLength")) {
      x.focalLength = uint32_t(impDecimal(t, 0xFFFFFFFFu));
    } else if (impStartsWith(n, "ExposureTime")) {
      strBlock s = strFromUtf8(t);
      x.exposureTime = exifParseFraction(s);
      memFreeDA(&s);
    } else if (impStartsWith(n, "CaptureDate")) {
      x.dateTimeOriginal = strToRwTime(strFromUtf8(t), strBlock{}, true);
      // Derived from the line above, so the two dates have to be set in this order.
      x.captureDate = cnvRwTime2PackedDate(x.dateTimeOriginal, true);
    } else if (impStartsWith(n, "Aperture")) {
      strBlock s = strFromUtf8(t);
      x.fNumber = exifParseFraction2(s);
      memFreeDA(&s);
    } else if (impStartsWith(n, "Flash")) {
      // Only capital "ON" at the start counts as fired; an empty text gives 0.
      x.flashFired = t.substr(0, 2) == "ON" ? 1 : 0;
    } else if (impStartsWith(n, "Latitude") || impStartsWith(n, "Longitude")) {
      exifCoordinate& c = impStartsWith(n, "Latitude") ? x.latitude : x.longitude;
      strBlock s = strFromUtf8(t);
      exifParseDegreesText(s, &c);
      // The second notation is tried only when the first parser has left the reference at 0.
      if (c.ref == 0) exifParseDegreesText2(s, &c);
      memFreeDA(&s);
      x.gpsVersion = 1;
    }
  }
}

// Depends on the media type that readAssets has set. With a type that is neither picture nor audio
// the elements are logged and otherwise ignored.
void readAnnotations(pf::xmlNode fields, ivItem* it) {
  for (pf::xmlNode e = fields.firstElement(); e; e = e.nextElement()) {
    const std::string_view n = e.name(), t = textOf(e);
    detail(e.text(), int64_t(t.size()), 4, __LINE__);
    if (isPicture(it->mediaType)) {
      if (ivImpIptcAnnotation(n, t, &it->iptc)) it->iptcSet = true;
    } else if (isAudio(it->mediaType)) {
      ivImpAudioAnnotation(n, t, &it->audio);
    }
  }
}

// Gives the folder against which thumbnail paths are resolved: "/a/b.xml" gives "/a", "/b.xml"
// gives "/" and a bare "b.xml" gives ".".
std::string folderOf(const strBlock& path) {
  const std::string p = strToFileName(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : p.substr(0, slash);
}

// 0 stands for a missing Catalog element, a missing pathType or a type not listed here.
uint16_t pathKindOf(pf::xmlNode root) {
  const pf::xmlNode catalog = childNamed(root, "Catalog");
  const char* type = catalog ? catalog.attribute("pathType") : nullptr;
  if (!type) return 0;
  if (impEqualsNoCase(type, "MAC")) return impPathMac;
  if (impEqualsNoCase(type, "Posix")) return impPathPosix;
  if (impEqualsNoCase(type, "DOS")) return impPathDos;
  return 0;
}

// Both passes take the path from here, so the second finds the catalog that the first made for the
// same volume. A missing Filepath gives an empty path.
std::string pathOf(pf::xmlNode item) {
  const pf::xmlNode file = childNamed(childNamed(item, "AssetProperties"), "Filepath");
  return std::string(textOf(file));
}

// Compares the volume name exactly. The catalog remains owned by the list, and the pointer is good
// until freeList.
ivCatalog* findCatalog(const ivCatalogList& list, const std::string& volume) {
  for (const auto& c : list)
    if (c->record.volume == volume) return c.get();
  return nullptr;
}

// Runs on success too, after the hand-overs, and after a failure or a stop, when nothing was
// handed over. Only writers that were opened are closed.
void freeList(ivCatalogList* list) {
  for (auto& c : *list) {
    impFreeCatalog(&c->record.catalog);
    if (c->previewsOpen) blobCloseWriter(&c->previews);
  }
  list->clear();
}

// Reads the preview of the item's thumbnail into the catalog's writer and
// the progress window.
// The item flag it adds (0 without a preview).
uint32_t storePreview(uint32_t window, ivCatalog* c, uint32_t itemId, const std::string& thumbnail) {
  if (thumbnail.empty() || !c->previewsOpen) return 0;
  uint32_t edge = optGetInt(prfScnImgPrvSize);
  // The edge is passed on as int16_t, so a value above 0x7FFF would turn negative; it gets the
  // default just as 0 does.
  if (edge == 0 || edge > 0x7FFF) edge = kDefaultPreviewEdge;
  strBlock p = strFromFileName(thumbnail);
  uint64_t length = 0;
  uint8_t* bytes = gdiThumbBlobByType(p, scaleIfLarger, int16_t(edge), &length, nullptr);
  memFreeDA(&p);
  if (!bytes) return 0;
  uint32_t flag = 0;
  // The writer takes a 32-bit length, so a longer preview is dropped. The flag is set only after a
  // successful append, so that no item claims a preview that was not stored.
  if (length && length <= 0xFFFFFFFFu &&
      blobAppend(&c->previews, itemId, blobKindPreview, uint32_t(length), bytes) == stOk) {
    flag = itemFlagPreview;
    uiUp().progressPreview(window, bytes, length);
  }
  // The bytes belong to this function and are released only after both the writer and the progress
  // window have had them.
  std::free(bytes);
  return flag;
}

// The second pass's work on one media item of the catalog.
void importItem(uint32_t window, pf::xmlNode media, ivCatalog* cat, const std::string& path, uint16_t kind,
                const std::string& exportFolder, const std::vector<std::string>& fields) {
  impVolumeCatalog& r = cat->record;
  ivItem it;
  // Done before the item takes its id, since the call receives the record that holds lastId; keep
  // this order.
  const uint32_t parent = impFolderForPath(&r, path, r.separator, kind);
  // The assets come first because they set the media type that the annotations depend on. A
  // section missing from the XML leaves its fields at their defaults.
  if (pf::xmlNode assets = childNamed(media, "AssetProperties")) readAssets(assets, exportFolder, &it);
  if (pf::xmlNode user = childNamed(media, "UserFields")) setText(&it.iptc.texts[iptcCustomFields], ivImpUserFieldsText(user, fields));
  if (pf::xmlNode props = childNamed(media, "MediaProperties")) readMediaProperties(props, &it);
  if (pf::xmlNode meta = childNamed(media, "MetaDataFields")) readMetadata(meta, &it);
  if (pf::xmlNode notes = childNamed(media, "AnnotationFields")) readAnnotations(notes, &it);

  impCatalog& c = r.catalog;
  itemInfo item{};
  item.itemId = ++r.lastId;
  item.parentId = parent;
  item.size = impSizeText(it.sizeText);
  item.flags = it.flags;
  // An absent date stays 0 and does not go through the converter.
  item.created = it.created.empty() ? 0 : strToRwTime(strFromUtf8(it.created), strBlock{}, true);
  item.modified = it.modified.empty() ? 0 : strToRwTime(strFromUtf8(it.modified), strBlock{}, true);
  // Needs the final item id, under which the preview is stored.
  item.flags |= storePreview(window, cat, item.itemId, it.thumbnail);

  FDA* data = &c.header.itemData;
  const bool picture = isPicture(it.mediaType);
  // The records are appended to the store after the name, which the item's
  // append writes first: keep them aside until then.
  mediaInfoRecord mi{};
  if (it.mediaType) {
    mi.setType(it.mediaType);
    // The second word is the running time of audio and movies: the depth is
    // a picture's only.
    if (picture) mi.setWord2(it.depth);
    mi.setSize(it.width, it.height);
    item.flags |= itemFlagMetadata;
  }
  const bool storeIptc = picture && it.iptcSet;
  // The version doubles as the sign that Exif data exists: 0 means that no ExifVersion element was
  // read.
  const bool storeExif = picture && it.exif.version != 0;
  // Flags have to be complete before impAppendItem, which receives the item as it stands at that
  // moment.
  if (storeIptc) item.flags |= itemFlagMetadata;
  if (storeExif) item.flags |= itemFlagMetadata | itemFlagTagged;

  impAppendItem(&c, item, it.name);
  if (it.mediaType) memAFDae(data, item.itemId, fdaMediaInfo, sizeof mi.bytes, mi.bytes);
  if (storeIptc) {
    uint8_t stored = 0;
    iptcStoreRecord(&it.iptc, item.itemId, data, &stored, false, nullptr, nullptr);
  }
  if (storeExif) {
    uint8_t stored = 0;
    exifStoreItem(&it.exif, item.itemId, data, exifStoreAppend, &stored, nullptr, nullptr);
  }
  if (isAudio(it.mediaType)) audioTagRecordWrite(&it.audio, item.itemId, data, nullptr, false);

  // The capacity, and the size of every folder up to the root.
  c.header.capacity = impAddSizes(c.header.capacity, item.size);
  // Adds the size to each folder on the way up: 10 bytes in \A\B add 10 to B and then 10 to A.
  // Parent 0 is the root and ends the walk, and so does an id that the table does not hold.
  // impAddSizes keeps the sums within the limit.
  for (uint32_t up = parent; up != 0;) {
    int64_t index = -1;
    if (memFindDA(&c.header.itemTable, up, &index) != stOk || index < 0) break;
    itemInfo& folder = reinterpret_cast<itemInfo*>(c.header.itemTable.data)[index];
    folder.size = impAddSizes(folder.size, item.size);
    up = folder.parentId;
  }
}

}  // namespace

uint16_t ivImpMediaTypeCode(std::string_view mediaType) {
  for (const mediaCode& m : kMediaCodes)
    if (impEqualsNoCase(mediaType, m.text)) return m.code;
  return 0;
}

// True when the name was recognised, even with an empty text; the caller then marks the IPTC
// record for storing.
bool ivImpIptcAnnotation(std::string_view name, std::string_view text, iptcStrings* iptc) {
  if (!iptc) return false;
  struct field {
    const char* name;
    int slot;  // -1 people, -2 the date
    // Set for fields that may occur several times: their texts are gathered, while in the others
    // the last one replaces those before.
    bool list;
  };
  // Names are compared as prefixes and the first hit wins, so AuthorTitle has to stand before
  // Author, which would otherwise take its text.
  static constexpr field kFields[] = {
      {"AuthorTitle", iptcBylineTitle, false},
      {"Caption", iptcCaption, false},
      {"Writer", iptcCaptionWriter, false},
      {"Headline", iptcHeadline, false},
      {"Instructions", iptcInstructions, false},
      {"Author", iptcByline, false},
      {"Source", iptcSource, false},
      {"City", iptcCity, false},
      {"State", iptcState, false},
      {"Country", iptcCountry, false},
      {"Transmission", iptcTransmission, false},
      {"Category", iptcCategories, true},
      {"Keyword", iptcKeywords, true},
      {"Copyright", iptcCopyright, false},
      {"People", -1, true},
      {"EventDate", -2, false},
  };
  for (const field& f : kFields) {
    if (!impStartsWith(name, f.name)) continue;
    if (f.slot == -2) {
      iptc->created = strToRwTime(strFromUtf8(text), strBlock{}, true);
    } else if (f.slot == -1) {
      appendLine(&iptc->texts[iptcPersons], text, u"\r\n");
    } else if (f.list) {
      appendLine(&iptc->texts[f.slot], text, u"\r");
    } else {
      setText(&iptc->texts[f.slot], text);
    }
    return true;
  }
  return false;
}

// -1 only for a missing holder. A name without a slot is ignored and still gives 0.
int ivImpAudioAnnotation(std::string_view name, std::string_view text, audioTagHolder* audio) {
  if (!audio) return -1;
  strBlock* slot = impStartsWith(name, "Product")    ? &audio->title
                   : impStartsWith(name, "Author")   ? &audio->artist
                   : impStartsWith(name, "Headline") ? &audio->album
                   : impStartsWith(name, "Caption")  ? &audio->comment
                                                    : nullptr;
  if (slot) setText(slot, text);
  return 0;
}

// The position is what counts: entry 0 is field number 1. An element without text keeps its place
// as an empty string, or the later numbers would shift.
std::vector<std::string> ivImpReadUserFieldList(pf::xmlNode list) {
  std::vector<std::string> fields;
  int64_t index = 0;
  for (pf::xmlNode e = list.firstElement(); e; e = e.nextElement(), ++index) {
    fields.emplace_back(textOf(e));
    if (logLevelWritten(logDetail))
      logMsg(logDetail, ("found userField/annotation: " + fields.back()).c_str(), 239, index, kImpLogSource,
             __LINE__);
  }
  return fields;
}

// The number is read from the eleventh character of the element's name on. With the fields Place
// and Client, an element UserField_2 holding "Rome" gives the line "Client=Rome".
std::string ivImpUserFieldsText(pf::xmlNode userFields, const std::vector<std::string>& fields) {
  std::string text;
  for (pf::xmlNode e = userFields.firstElement(); e; e = e.nextElement()) {
    const std::string_view n = e.name();
    if (n.size() <= 10) continue;
    const uint64_t number = impDecimal(n.substr(10), 0xFFFFFFFFull);
    // Numbers start at 1, and a name without digits there reads as 0; both this and a number past
    // the list are skipped, which keeps the index below in range.
    if (number < 1 || number > fields.size()) continue;
    if (!text.empty()) text.push_back('\n');
    text += fields[number - 1];
    text.push_back('=');
    text += textOf(e);
  }
  return text;
}

// Rebuilds the path with slashes, whichever separators the source uses: "thumbs:1.jpg" below "/x"
// becomes "/x/thumbs/1.jpg". On refusal the path is left empty.
bool ivImpThumbnailPath(const std::string& exportFolder, std::string_view source, std::string* path) {
  path->clear();
  std::string relative;
  size_t start = 0;
  bool refused = source.empty();
  // Runs one step past the last character, so that the final part is checked and added like the
  // others.
  for (size_t i = 0; i <= source.size() && !refused; ++i) {
    if (i < source.size() && source[i] != ':' && source[i] != '/' && source[i] != '\\' && source[i] != '\0') continue;
    // A zero byte would cut the path short once it is passed on as a C string.
    if (i < source.size() && source[i] == '\0') {
      refused = true;
      break;
    }
    const std::string_view part = source.substr(start, i - start);
    // An empty part also arises from a leading, doubled or closing separator, so an absolute
    // source path is refused as well.
    if (part.empty() || part == "." || part == "..") refused = true;
    if (!relative.empty()) relative.push_back('/');
    relative.append(part);
    start = i + 1;
  }
  std::string full = exportFolder;
  if (full.empty() || full.back() != '/') full.push_back('/');
  full += relative;
  // Asked only once the text has passed, as the parts alone cannot show where a link on the disk
  // leads.
  if (!refused && !pf::resolvesInside(full.c_str(), exportFolder.c_str())) refused = true;
  if (refused) {
    // At most 200 characters are logged, so that an overlong value does not flood the log.
    const std::string shown(source.substr(0, 200));
    logMsg(logNormal, ("iView import: a thumbnail outside the export's folder is not read: " + shown).c_str(), 0, 0,
           kImpLogSource, __LINE__);
    return false;
  }
  *path = full;
  return true;
}

// Adds the catalog to the list only when it is complete; on failure the list is unchanged.
statusCode ivImpNewCatalog(std::string_view volume, ivCatalogList* list, uint32_t targetFolderId, char separator) {
  auto c = std::make_unique<ivCatalog>();
  impCatalog& cat = c->record.catalog;
  statusCode st = impStartCatalog(&cat, targetFolderId);
  if (st != stOk) return st;
  // The path cache needs a separator, so 0 is replaced by a backslash here, while the record keeps
  // the value as given.
  if ((st = fcInit(&cat.paths, 1, separator ? separator : '\\')) != stOk) {
    impFreeCatalog(&cat);
    return st;
  }
  cat.pathsInUse = true;
  c->record.volume.assign(volume);
  // importItem raises this before using it, so the ids it gives out start above 1.
  c->record.lastId = 1;
  c->record.separator = separator;
  impSetText(&cat, ceName, c->record.volume);
  impSetText(&cat, ceVolumeName, c->record.volume);
  impSetText(&cat, ceComment, strViewToUtf8(resStringText(strIdImportedFromIView)));
  // A writer that does not open is no error: the catalog is imported without previews, and
  // storePreview and the hand-over go by this flag.
  c->previewsOpen = blobOpenWriter(&c->previews, optGetBool(prfWriteExtendedCatalogs) != 0) == stOk;
  list->push_back(std::move(c));
  return stOk;
}

// Returns the status of the failed start of a catalog, stCancelled after a stop, else that of the
// last hand-over.
statusCode xmlImpIView(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId, const strBlock& path) {
  if (!doc) return stFail;
  const uiServices& ui = uiUp();
  ui.waitCursor(true);
  const pf::xmlNode root = doc->root();
  const std::string exportFolder = folderOf(path);
  const uint16_t kind = pathKindOf(root);
  const char separator = impPathSeparator(kind);
  const std::vector<std::string> fields = ivImpReadUserFieldList(childNamed(root, "UserFieldList"));
  // Only the first element is looked up by name; both loops then go on through its following
  // siblings. Without a list both passes are empty and the import ends with stOk and no catalog.
  const pf::xmlNode first = childNamed(childNamed(root, "MediaItemList"), "MediaItem");

  ivCatalogList list;
  statusCode failed = stOk;
  uint64_t total = 0;
  // Two items on one volume and one on another give a total of 3 and two catalogs, in the order in
  // which the volumes first appear.
  for (pf::xmlNode e = first; e && failed == stOk; e = e.nextElement()) {
    ++total;
    const std::string volume = impPathVolumeName(pathOf(e), kind);
    if (!findCatalog(list, volume)) failed = ivImpNewCatalog(volume, &list, targetFolderId, separator);
  }
  impProgressRange(window, total);
  impProgressAt(window, 0);

  uint64_t done = 0;
  for (pf::xmlNode e = first; e && failed == stOk; e = e.nextElement()) {
    if (impStopRequested()) break;
    const std::string itemPath = pathOf(e);
    if (ivCatalog* c = findCatalog(list, impPathVolumeName(itemPath, kind)))
      importItem(window, e, c, itemPath, kind, exportFolder, fields);
    impProgressAt(window, ++done);
  }
  // Turns the break above, or a stop after the last item, into a status, which keeps the
  // unfinished catalogs from being handed over.
  if (failed == stOk && impStopRequested()) failed = stCancelled;

  statusCode last = stOk;
  if (failed == stOk)
    for (auto& c : list) {
      impCatalog& cat = c->record.catalog;
      cat.header.flags |= catFlagUtf8Texts;
      last = impHandOver(&cat, true, nullptr, c->previewsOpen ? &c->previews : nullptr);
      // Logged for each catalog, because the loop goes on to the next one after a failure.
      if (last != stOk) logErr(last, kImpLogSource, __LINE__);
    }
  freeList(&list);
  ui.waitCursor(false);
  if (failed == stOk) ui.progressTextId(window, strIdCompleted, uiPrgTextLine);
  ui.progressEnd(window);
  return failed != stOk ? failed : last;
}

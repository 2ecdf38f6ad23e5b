// miTIFF: the TIFF reader and the texts of TIFF records.
#include "readers/media/miTIFF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "readers/media/toolsHooks.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// Baseline tags.
enum : uint16_t {
  tagNewSubfileType = 254,
  tagSubfileType = 255,
  tagImageWidth = 256,
  tagImageLength = 257,
  tagBitsPerSample = 258,
  tagCompression = 259,
  tagPhotometric = 262,
  tagXResolution = 282,
  tagYResolution = 283,
  tagResolutionUnit = 296,
  tagIptcNaa = 33723,
};

// The baseline values one directory states (0: not stated).
struct directoryValues {
  uint32_t width = 0, height = 0;
  float xResolution = 0, yResolution = 0;
  uint16_t compression = 0, bits = 0, unit = 0;
  // Needed beside the value because 0 is itself a valid PhotometricInterpretation (white is zero),
  // so a 0 cannot mean not stated here.
  bool hasPhotometric = false;
  uint32_t photometric = 0;
};

// The entry's number: BYTE with count 1 its byte, SHORT with count 1 or 2
// its first value, SHORT with count 3 the first value at the offset, LONG
// with count 1 the value; 0 otherwise.
uint32_t entryValue(rbReader* r, const exifEntry& e, bool bigEndian) {
  // Three SHORTs take 6 bytes and do not fit the entry's 4-byte value field, so e.value is an
  // offset there: BitsPerSample 8 8 8 reads 8. Four samples fall through to exifShortValue and
  // give 0.
  if (e.type == tiffShort && e.count == 3) {
    uint8_t b[2];
    return rbRead(r, e.value, 2, b) == stOk ? get16(b, bigEndian) : 0;
  }
  return exifShortValue(e, bigEndian);
}

// A rational is 8 bytes long and so lies at the offset in e.value; everything else uses the number
// already decoded. A result of 0 is turned into 72 at the end of the walk.
float resolutionOf(rbReader* r, const exifEntry& e, uint32_t value, bool bigEndian) {
  if (e.type == tiffRational && e.count >= 1) return static_cast<float>(exifReadRationalD(r, e.value, bigEndian));
  return static_cast<float>(value);
}

// Applies a baseline entry; false when the rest of the directory is to be
// skipped (a reduced-resolution image, a page of another kind).
bool baseline(rbReader* r, const exifEntry& e, uint32_t value, bool bigEndian, directoryValues* d) {
  switch (e.tag) {
    // Compared as whole values: 1 is a reduced-resolution image and 4 a transparency mask, while 0
    // and 2 (a page of several) let the directory be read.
    case tagNewSubfileType: return value != 1 && value != 4;
    case tagSubfileType: return value == 1;
    case tagImageWidth: d->width = value; break;
    case tagImageLength: d->height = value; break;
    case tagBitsPerSample: d->bits = static_cast<uint16_t>(value); break;
    case tagCompression: d->compression = miTIFFCompressionCode(value); break;
    case tagPhotometric:
      d->hasPhotometric = true;
      d->photometric = value;
      break;
    case tagXResolution: d->xResolution = resolutionOf(r, e, value, bigEndian); break;
    case tagYResolution: d->yResolution = resolutionOf(r, e, value, bigEndian); break;
    case tagResolutionUnit: d->unit = static_cast<uint16_t>(value); break;
    default: break;
  }
  return true;
}

// A later directory fills only what the earlier ones left at 0.
void fillFrom(const directoryValues& d, tiffInfo* info) {
  if (!info->width) info->width = d.width;
  if (!info->height) info->height = d.height;
  // Must be filled before the colour kind below, which falls back on it when this directory states
  // a photometric value but no bits.
  if (!info->bitsPerSample) info->bitsPerSample = d.bits;
  if (!info->compression) info->compression = d.compression;
  if (!info->xResolution) info->xResolution = d.xResolution;
  if (!info->yResolution) info->yResolution = d.yResolution;
  if (!info->resolutionUnit) info->resolutionUnit = d.unit;
  if (!info->colourKind && d.hasPhotometric)
    info->colourKind = miTIFFColourKind(d.photometric, d.bits ? d.bits : info->bitsPerSample);
}

// A directory offset the walk may go to.
bool usableOffset(const rbReader* r, uint32_t offset) {
  // 8 is the header's length. The file size is compared with 12 first, since the subtraction is
  // unsigned and would wrap for a shorter file.
  return offset >= 8 && r->fileSize >= 12 && offset <= r->fileSize - 12;
}

// Keeps the list sorted so that a binary search finds repeats. False means the offset was walked
// before, which is what ends a loop of directories.
bool markVisited(std::vector<uint32_t>* visited, uint32_t offset) {
  auto it = std::lower_bound(visited->begin(), visited->end(), offset);
  if (it != visited->end() && *it == offset) return false;
  visited->insert(it, offset);
  return true;
}

// The IPTC-NAA block: its count is in units of its type.
void iptcBlock(rbReader* r, const exifEntry& e, iptcStrings* iptc) {
  if (!iptc) return;
  // Other types give a unit of 0 and the block is ignored. The product is taken in 64 bits: a LONG
  // count of 0x40000000 means 2^32 bytes, which would be 0 in 32 bits, and is then cut to what the
  // file has left.
  const uint64_t unit = e.type == tiffLong ? 4 : (e.type == tiffByte || e.type == tiffUndefined) ? 1 : 0;
  if (!unit || e.value >= r->fileSize) return;
  const uint64_t length = std::min<uint64_t>(uint64_t(e.count) * unit, r->fileSize - e.value);
  if (length) iptcParse(r, e.value, length, iptc);
}

uint16_t saturate16(double v) {
  // Written as a negation so that NaN gives 0 too, along with zero and negative values; fractions
  // are cut, so 299.9 gives 299.
  if (!(v > 0)) return 0;
  return v >= 65535.0 ? 0xFFFF : static_cast<uint16_t>(v);
}

// Two shapes of one part: with a leading blank for the kind text, with a trailing comma and blank
// for the description. Palette and 0 have no part, so the kind text then ends in "dpi,".
const char* kindPart(uint16_t kind, bool description) {
  switch (kind) {
    case tiffKind4Bit: return description ? "4 bit, " : " 4 bit";
    case tiffKind8Bit: return description ? "8 bit, " : " 8 bit";
    case tiffKind1Bit: return description ? "1 bit, " : " 1 bit";
    case tiffKind24BitRgb: return description ? "24 bit RGB, " : " 24 bit RGB";
    case tiffKind48BitRgb: return description ? "48 bit RGB, " : " 48 bit RGB";
    case tiffKind32Bit: return description ? "32 bit, " : " 32 bit";
    case tiffKindCmyk: return description ? "32 bit CMYK, " : " 32 bit CMYK";
    case tiffKindYCbCr: return description ? "8 bit YCbCr, " : " 8 bit YCbCr";
    default: return "";
  }
}

bool holds(const DA* b) { return b && b->capacity && b->count; }

}  // namespace

// Codes 1 to 5 keep their number, the rest are mapped: 7 becomes 9, 8 becomes 10, and 6 or an
// unlisted value becomes 8. No input gives 0, so a stated compression counts as set when the walk
// checks for a complete picture.
uint16_t miTIFFCompressionCode(uint32_t compression) {
  switch (compression) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return static_cast<uint16_t>(compression);
    case 7: return tiffJpeg;
    case 8: return tiffDeflate;
    case 32771: return tiffPackBits;
    case 32773: return 7;
    default: return tiffOther;
  }
}

// Bits of 0, which four samples give, make RGB the 32 bit kind. A result of 0 leaves the kind
// unset, so a later directory can still supply it; if none does, the walk fails.
uint16_t miTIFFColourKind(uint32_t photometric, uint32_t bits) {
  switch (photometric) {
    case 0:
    case 1: return bits == 4 ? tiffKind4Bit : bits == 8 ? tiffKind8Bit : tiffKind1Bit;
    case 2: return bits == 8 ? tiffKind24BitRgb : bits == 16 ? tiffKind48BitRgb : tiffKind32Bit;
    case 3: return tiffKindPalette;
    case 5: return tiffKindCmyk;
    case 6: return tiffKindYCbCr;
    default: return 0;
  }
}

// Works as a loop over one current directory instead of recursion. next keeps the place in the
// main chain while the sub-directories found on the way are walked, and the values of main
// directories gather in info. Broken links and the limits end the walk with what was found; a
// failed read makes it false.
bool miTIFFWalk(rbReader* r, tiffInfo* info, iptcStrings* iptc, exifInfoRecord* exif) {
  *info = tiffInfo{};
  uint8_t header[8];
  if (rbRead(r, 0, 8, header) != stOk) return false;
  if (std::memcmp(header, "II", 2) == 0) info->byteOrder = 1;
  else if (std::memcmp(header, "MM", 2) == 0) info->byteOrder = 2;
  else return false;
  const bool be = info->byteOrder == 2;
  if (exif) exif->bigEndian = be;
  if (get16(header + 2, be) != 42) return false;

  exifWalkState w{};
  w.bigEndian = be;
  std::vector<uint32_t> visited;
  uint32_t entries = 0;
  uint32_t next = get32(header + 4, be);  // the next directory of the main chain
  bool readFailed = false, ended = false;
  if (!usableOffset(r, next)) return false;
  markVisited(&visited, next);
  // A sub-directory (EXIF, GPS) is walked between two of the main chain.
  enum class kind { main, exif, gps };
  kind current = kind::main;
  w.directory = next;
  next = 0;
  while (!ended) {
    if (info->directories >= exifMaxDirectories) {
      logFmt(logDetail, LOGSRC, __LINE__, "TIFF: walk ended after %lu directories", exifMaxDirectories);
      break;
    }
    ++info->directories;
    uint8_t cb[2];
    if (rbRead(r, w.directory, 2, cb) != stOk) {
      readFailed = true;
      break;
    }
    const uint16_t count = get16(cb, be);
    // An empty directory ends the whole walk, without making it fail.
    if (count == 0) break;
    if (entries + count > exifMaxEntries) {
      logFmt(logDetail, LOGSRC, __LINE__, "TIFF: walk ended after %lu entries", entries);
      break;
    }
    entries += count;
    w.gpsMode = current == kind::gps;
    directoryValues d;
    bool skip = false;
    for (uint32_t i = 0; i < count && !skip; ++i) {
      exifEntry e{};
      // The entries are 12 bytes each behind the 2-byte count: entry 3 of a directory at 8 starts
      // at 8 + 2 + 36 = 46. In 64 bits, so an offset near the 32-bit limit cannot wrap.
      if (exifReadEntry(r, uint64_t(w.directory) + 2 + 12 * uint64_t(i), be, &e) != stOk) {
        readFailed = true;
        break;
      }
      // Only remembered here and walked after this directory is done. A pointer to the kind being
      // walked is ignored, and of several the last one counts.
      if (e.tag == tiffTagExifIfd && current != kind::exif) w.pendingExif = e.value;
      if (e.tag == tiffTagGpsIfd && current != kind::gps) w.pendingGps = e.value;
      if (e.tag == tagIptcNaa) {
        iptcBlock(r, e, iptc);
        continue;
      }
      // Zeros where an entry should be, as in padding: the walk ends, but the values read so far
      // are still taken over below.
      if (e.tag == 0 && e.type == 0) {
        ended = true;
        break;
      }
      const uint32_t value = entryValue(r, e, be);
      // A reduced-resolution image or a page of another kind: the rest of
      // the directory is not read.
      if (current == kind::main && e.tag >= tagNewSubfileType && e.tag <= tagResolutionUnit &&
          !baseline(r, e, value, be, &d)) {
        skip = true;
        break;
      }
      // GPS tags have a numbering of their own, so they need their own handler.
      if (w.gpsMode) exifGpsTag(e, exif, r, w);
      else exifTag(e, exifShortValue(e, be), exif, r, w);
    }
    if (readFailed) break;
    // A skipped directory is dropped whole, including values read before its subfile tag. Its link
    // is still followed, because the position below comes from count and not from where the loop
    // stopped.
    if (current == kind::main && !skip) fillFrom(d, info);
    if (ended) break;
    if (current == kind::main) {
      uint8_t nb[4];
      // The link follows the last entry: with 10 entries at offset 8 it is at 8 + 2 + 120 = 130.
      // Sub-directories' links are not read, so next still holds the main chain's.
      if (rbRead(r, uint64_t(w.directory) + 2 + 12 * uint64_t(count), 4, nb) != stOk) {
        readFailed = true;
        break;
      }
      next = get32(nb, be);
    }
    // The pending sub-directories first, then the main chain.
    if (w.pendingExif && usableOffset(r, w.pendingExif) && markVisited(&visited, w.pendingExif)) {
      w.directory = w.pendingExif;
      w.pendingExif = 0;
      current = kind::exif;
      continue;
    }
    w.pendingExif = 0;
    if (w.pendingGps && usableOffset(r, w.pendingGps) && markVisited(&visited, w.pendingGps)) {
      w.directory = w.pendingGps;
      w.pendingGps = 0;
      current = kind::gps;
      continue;
    }
    w.pendingGps = 0;
    if (!next || !usableOffset(r, next) || !markVisited(&visited, next)) break;
    w.directory = next;
    next = 0;
    current = kind::main;
  }
  if (readFailed) return false;
  if (!info->directories || !info->width || !info->height || !info->compression || !info->colourKind) return false;
  if (info->xResolution == 0) info->xResolution = 72;
  if (info->yResolution == 0) info->yResolution = 72;
  return true;
}

bool miTIFFParse(const strBlock& path, mediaInfoRecord* record, iptcStrings* iptc, exifInfoRecord* exif,
                 tiffInfo* out) {
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return false;
  logMsgStr(logDetail, path, "TIFF: reading ", ftCode("TIFF"), static_cast<int64_t>(r.fileSize), 0, LOGSRC, __LINE__);
  exifInfoRecord found{};
  tiffInfo info{};
  const bool ok = miTIFFWalk(&r, &info, iptc, exif ? &found : nullptr);
  rbClose(&r);
  // What the record held before is freed first. The texts found then belong to the caller, who
  // must free them even when the result is false.
  if (exif) {
    exifFreeInfo(exif);
    *exif = found;
  }
  if (out) *out = info;
  if (!ok) return false;
  if (record) {
    *record = miNewRecord(mtTIFF);
    record->setWord2(info.colourKind);
    record->setSize(saturate16(info.width), saturate16(info.height));
    record->setHalves8(saturate16(info.xResolution), saturate16(info.yResolution));
    // The codes end at 10, below the 0x10 bit: LZW in a big-endian file is 5 | 0x10 = 0x15.
    record->setWord12(info.compression | (info.byteOrder == 2 ? tiffBigEndianBit : 0));
  }
  return true;
}

uint8_t miGetTIFFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request) return 0;
  {
    pf::fileHandle h = pf::noFile;
    if (miOpenFile(path, &h) != stOk) return 0;
    int64_t size = -1;
    const bool known = feHandleSize(h, &size) == stOk;
    feClose(h);
    if (!known || uint64_t(size) < tiffMinFileSize || uint64_t(size) > tiffMaxFileSize) return 0;
  }
  if (!strEndsWithWide(path, u".tiff") && !strEndsWithWide(path, u".tif")) return 0;

  mediaInfoRecord record{};
  exifInfoRecord exif{};
  iptcStrings iptc{};
  tiffInfo info{};
  auto release = [&] {
    exifFreeInfo(&exif);
    iptcFreeParsed(&iptc);
    for (strBlock& t : iptc.texts) memFreeDA(&t);
  };
  // Without picture information the file is not walked: exif.orientation stays 0 for the preview,
  // and an incomplete TIFF can still get one. With it, a failed walk ends the reader before the
  // preview.
  if (request->scnImgInfos) {
    if (!miTIFFParse(path, &record, &iptc, &exif, &info)) {
      release();
      return 0;
    }
    request->gotMediaInfo = 1;
    request->mediaType = mtTIFF;
    request->pictureWidth = info.width;
    request->pictureHeight = info.height;
  }

  // The limit comes before the cast, since a larger edge could turn negative: 40,000 becomes
  // 32,767.
  const int16_t edge = static_cast<int16_t>(std::min<uint32_t>(request->imgPreviewSize, INT16_MAX));
  imgSizeReport report{};
  DA made{};
  const bool attempted = request->scnImgPreviews && edge > 0 && preview;
  if (attempted) miPicturePreview(path, edge, exif.orientation, request->scnIgnoreEXIForientation != 0, &made, &report);

  // The XMP: with the records when information is wanted, else only while
  // a preview is still missing; its preview only while one is missing.
  TLVBuffer tags{};
  if (request->scnImgInfos || (attempted && !holds(&made))) {
    uint8_t xmpPreview = 0;
    const bool wantPreview = request->scnImgPreviews && preview && !holds(&made);
    const bool records = request->scnImgInfos != 0;
    miReadXmp(path, request, records ? &iptc : nullptr, records ? &exif : nullptr, wantPreview ? &made : nullptr,
              &xmpPreview, records ? &tags : nullptr, records ? itemData : nullptr, request->imgPreviewSize, 1);
  }

  // The desktop's preview and exiftool's embedded one only when a preview
  // was wanted: a scan without previews starts no tool for them.
  if (attempted && !holds(&made) && request->shellThumbsAllowed) {
    const miImagingHooks& gdi = miImaging();
    uint64_t n = 0;
    uint8_t* bytes = gdi.shellPreviewBlob(path, edge, &n);
    if (bytes && n) gdi.blobFromBytes(&made, bytes, n);
    std::free(bytes);
  }
  if (attempted && !holds(&made) && !request->prfDisarmXFT) {
    memFreeDA(&made);
    miTools().exiftoolThumbnail(&made, path, static_cast<uint16_t>(std::max<int16_t>(edge, 0)), &report,
                                miXftPreviewAuto, nullptr, false);
  }
  if (holds(&made) && preview) {
    memFreeDA(preview);
    *preview = made;
    // preview owns the memory now; without the reset the memFreeDA below would free it a second
    // time.
    made = DA{};
    request->gotPreview = 1;
    request->previewWidth = report.width;
    request->previewHeight = report.height;
    request->mediaType = mtTIFF;
    request->previewRotated = report.rotated;
    // The report holds the turned sides, so a 400 x 300 picture with orientation 6 goes into the
    // request and the record as 300 x 400. This must happen before the record is stored.
    if (report.rotated) {
      request->pictureWidth = report.sourceWidth;
      request->pictureHeight = report.sourceHeight;
      record.setSize(saturate16(report.sourceWidth), saturate16(report.sourceHeight));
      logMsgStr(logDetail, path, "image rotated based on EXIF orientation. ", ftCode("TIFF"), report.sourceWidth,
                report.sourceHeight, LOGSRC, __LINE__);
    }
  }
  memFreeDA(&made);

  if (!request->scnImgInfos) {
    std::free(tags.data);
    release();
    return 0;
  }

  // One list of tagged values for the EXIF, IPTC and XMP records, set once.
  uint8_t stored = 0, tagged = 0;
  // tags may already hold what the XMP gave; EXIF and IPTC use the same list, and release may run
  // only after both.
  exifStoreItem(&exif, 0, itemData, exifStoreAppend, &stored, &tagged, &tags);
  if (stored) request->gotExif = 1;
  stored = 0;
  iptcStoreRecord(&iptc, 0, itemData, &stored, false, &tagged, &tags);
  if (stored) request->gotIptc = 1;
  release();
  if (tags.used && tags.used <= 0xFFFFFFFFu &&
      memChFDA(itemData, 0, fdaTaggedValues, static_cast<uint32_t>(tags.used), tags.data) == stOk)
    request->gotTaggedValues = 1;
  std::free(tags.data);

  if (memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) != stOk) return 0;
  request->gotTags = 1;
  request->mediaType = mtTIFF;
  return 1;
}

// ---- texts ----------------------------------------------------------------------------------

strBlock miTIFFKindText(const mediaInfoRecord& r) {
  return strFromUtf8("TIFF, " + std::to_string(r.half8()) + " dpi," + kindPart(r.word2(), false));
}

uint32_t miTIFFDescription(const mediaInfoRecord& r, char* buffer, uint32_t size) {
  if (!buffer || !size) return 0;
  const int n = std::snprintf(buffer, size, "%lu x %lu, %lu dpi, %sTIFF", static_cast<unsigned long>(r.width()),
                              static_cast<unsigned long>(r.height()), static_cast<unsigned long>(r.half8()),
                              kindPart(r.word2(), true));
  // snprintf returns the length the full text would have had, so a cut text reports size - 1: 7
  // for a buffer of 8.
  return n < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(n), size - 1);
}

void miTiffInstallTexts() {
  miSetKindText(mtTIFF, mtTIFF, miTIFFKindText);
  miSetDescription(mtTIFF, mtTIFF, [](const mediaInfoRecord& r, bool) {
    char text[256];
    const uint32_t n = miTIFFDescription(r, text, sizeof text);
    return strFromUtf8(text, n);
  });
}

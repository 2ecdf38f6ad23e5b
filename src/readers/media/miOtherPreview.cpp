// miOtherPreview: the fallback reader with its table of other kinds.
#include "readers/media/miOtherPreview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "core/itemEntries.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/archivesHooks.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miEmbeddedPng.h"
#include "readers/media/miPdf.h"
#include "readers/media/miXpdf.h"
#include "readers/media/toolsHooks.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

// The rows in the order of the design's table; every code occurs once.
const otherKindRow otherKindTable[otherKindRows] = {
    {ftCode(".PDF"), 3001, osPdf | osShell},
    {ftCode(".EPS"), 1005, osViewer | osExiftool | osShell},
    {ftCode(".AI"), 3004, osShell},
    {ftCode(".SVG"), 3004, osViewer | osExiftool | osShell},
    {ftCode("INDD"), 3003, osShell},
    {ftCode(".WMF"), 3011, osDecoded | osViewer | osShell},
    {ftCode("AFPH"), 1015, osEmbeddedPng | osShell},
    {ftCode("AFDE"), 1016, osEmbeddedPng | osShell},
    {ftCode("AFPU"), 1017, osEmbeddedPng | osShell},
    {ftCode(".COF"), 1001, osDecoded | osShell},
    {ftCode(".JPS"), 1001, osDecoded | osShell},
    {ftCode(".MPO"), 1001, osDecoded | osShell},
    {ftCode("INSP"), 1001, osDecoded | osShell},
    {ftCode("HEIC"), 1018, osViewer | osExiftool | osShell},
    {ftCode("HEIF"), 1018, osViewer | osExiftool | osShell},
    {ftCode(".HIF"), 1018, osViewer | osExiftool | osShell},
    {ftCode("WEBP"), 1020, osViewer | osExiftool | osShell},
    {ftCode("AVIF"), 1021, osViewer | osExiftool | osShell},
    {ftCode(".JP2"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".J2K"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".JPF"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".JPX"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".JPM"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".JXL"), 1022, osDecoded | osViewer | osExiftool | osShell},
    {ftCode(".PNG"), 1008, osDecoded | osTypeRenderer | osExiftool | osShell},
    {ftCode(".PSD"), 1006, osTypeRenderer | osViewer | osExiftool | osShell},
    {ftCode(".PSB"), 1006, osTypeRenderer | osExiftool | osShell},
    {ftCode(".GIF"), 1009, osDecoded | osTypeRenderer | osViewer | osShell},
    {ftCode(".ICO"), 1013, osIcon | osShell},
    {ftCode(".PPM"), 1012, osPpm | osShell},
    {ftCode(".DNG"), 1007, osTypeRenderer | osExiftool | osShell},
    {ftCode(".CR3"), 1007, osTypeRenderer | osExiftool | osShell},
    {ftCode(".EXR"), 1023, osViewer | osExiftool | osShell},
    {ftCode(".DCM"), 1023, osViewer | osExiftool | osShell},
    {ftCode(".GPR"), 1024, osViewer | osEmbeddedPng | osExiftool | osShell},
    {ftCode("PPTX"), 3010, osSevenZip | osShell},
    {ftCode(".REB"), 1007, osShell},
    {ftCode(".FPA"), 1007, osShell},
    {ftCode(".AMB"), 1007, osShell},
    {ftCode(".ARW"), 1007, osExiftool | osShell},
    {ftCode(".ORF"), 1007, osExiftool | osShell},
    {ftCode(".FFF"), 1007, osViewer | osExiftool | osShell},
    {ftCode(".3FR"), 1007, osViewer | osExiftool | osShell},
    {ftCode(".KDC"), 1007, osViewer | osExiftool | osShell},
    {ftCode(".X3F"), 1007, osViewer | osExiftool | osShell},
    {ftCode(".CDR"), 3004, osSevenZip | osExiftool | osShell},
    {ftCode("LEND"), 3612, osEmbeddedPng | osShell},
    {ftCode(".3DM"), 3612, osExiftool | osShell},
    {ftCode(".MAX"), 3612, osExiftool | osShell},
    {ftCode(".FBX"), 3612, osExiftool | osShell},
    {ftCode(".OBJ"), 3612, osExiftool | osShell},
    {ftCode(".MAT"), 3612, osExiftool | osShell},
    {ftCode(".MTL"), 3612, osShell},
    {ftCode("EPUB"), 3009, osSevenZip | osShell},
    {ftCode(".CBR"), 3005, osSevenZip | osShell},
    {ftCode(".CBZ"), 3006, osSevenZip | osShell},
    {ftCode(".CB7"), 3008, osSevenZip | osShell},
};

namespace {

// The table row that raw files borrow when the request sends them to exiftool: media type 1007
// with the viewer, exiftool and shell steps.
constexpr uint32_t kRawFallbackCode = ftCode(".X3F");
// Handed to iconToImage as the background; the three equal bytes give the same grey whichever end
// red is at.
constexpr uint32_t kIconBackground = 0x4D4D4D;
constexpr uint32_t kContainerRar5 = 0x52415235;  // "RAR5"

bool holds(const DA& b) { return b.capacity && b.count; }

// Width goes in the high half and height in the low half, each capped so that a large height
// cannot spill into the width: 70000 by 500 gives 0xFFFF01F4.
uint32_t sizeWordOf(const imgSizeReport& r) {
  return std::min<uint32_t>(r.sourceWidth, 0xFFFF) << 16 | std::min<uint32_t>(r.sourceHeight, 0xFFFF);
}

// One call of the reader: what the steps share.
struct otherRun {
  // A reference, so the run must not outlive the caller's path.
  const strBlock& path;
  // The code the row was chosen by, which for a redirected raw file is not the file's own.
  uint32_t code;
  FDA* store;
  DA* preview;
  miReadOptions* request;
  // Starts with the media type and is filled in by the steps; store_ writes it.
  mediaInfoRecord record;
  imgSizeReport size{};
  exifInfoRecord exif{};
  iptcStrings iptc{};
  // Collects tagged values from several steps, to be written to the item in one go by storeTags.
  TLVBuffer tags{};
  strBlock text{};
  int16_t edge = 0;
  bool made = false;  // the preview buffer holds a picture

  // Releases what the steps gathered on every way out, including the early return for unwanted
  // icons. The preview buffer is not freed, as it belongs to the caller. A copied run would free
  // the same blocks twice, so there is one run per call and the steps are its members.
  ~otherRun() {
    exifFreeInfo(&exif);
    iptcFreeParsed(&iptc);
    for (strBlock& t : iptc.texts) memFreeDA(&t);
    std::free(tags.data);
    memFreeDA(&text);
  }

  // A step's result becomes the preview buffer; true when it holds a picture.
  bool take(DA result) {
    // An empty result is freed and leaves both the preview and made as they were, which lets the
    // next step try. A full one replaces the old contents and passes its block to the caller's
    // buffer, so a step must not free or reuse it afterwards. The preview must not be null by
    // then; the callers check that first.
    if (!holds(result)) {
      memFreeDA(&result);
      return false;
    }
    memFreeDA(preview);
    *preview = result;
    made = true;
    return true;
  }

  // Copies from the shared size, so a step has to fill that first. The picture size is the
  // source's, the preview size that of the image made from it.
  void reportSizes() {
    request->pictureWidth = size.sourceWidth;
    request->pictureHeight = size.sourceHeight;
    request->previewWidth = size.width;
    request->previewHeight = size.height;
  }

  void pdfStep();
  void engineStep(uint32_t source);
  bool iconStep();
  void embeddedPngStep();
  void sevenZipStep();
  void exiftoolStep();
  void shellStep();
  void xmpStep();
  void store_();
  void storeTags();
};

// Runs outside the preview block of miOtherPreview, since the scan for page facts is wanted even
// when no preview is. The scan goes first, so that Xpdf's facts can then replace its values where
// they are given.
void otherRun::pdfStep() {
  if (request->scnImgInfos && !request->scnIgnorePDFparser) {
    miPdfParse(path, record.bytes);
    request->channels = record.word2();
  }
  if (request->imgPreviewSize == 0 || !request->scnXpdfReadThumbnail || !preview) return;
  const int16_t resolution = miOtherPdfResolution(request->imgPreviewSize, request->hqThreshold);
  xpdfFileInfo info{};
  if (!take(XpdfThumbnail(path, request->imgPreviewSize, &size, resolution, &info))) return;
  logMsg(logDetail, "PDF preview generated via Xpdf!", size.sourceWidth, size.sourceHeight, LOGSRC, __LINE__);
  reportSizes();
  // The page facts come from pdfinfo only when it was asked; what the scan
  // found stays otherwise. The page size is stored in the scan's units.
  if (info.pages) {
    record.setWord2(static_cast<uint16_t>(info.pages));
    request->channels = info.pages;
  }
  // Both sides must be positive; otherwise the size word from the scan stays.
  if (info.width > 0 && info.height > 0) record.setWord4(miPdfSizeWord(info.width, info.height));
  // The resolution Xpdf reports wins over the one asked for. An edge of 800 below the quality
  // threshold asks for 100, and 100 is reported if info names none.
  request->resolutionDpi = static_cast<uint16_t>(info.resolution ? info.resolution : resolution);
  // Clamped before the cast, which would turn -1 into 4294967295.
  request->pageWidthMm = static_cast<uint32_t>(std::max<int16_t>(info.widthMm, 0));
  request->pageHeightMm = static_cast<uint32_t>(std::max<int16_t>(info.heightMm, 0));
}

// Shared by four of the preview steps, with source telling the imaging hook which way to make the
// picture. Without a picture the record and the request are left alone, so the next step starts
// from the same state.
void otherRun::engineStep(uint32_t source) {
  DA result{};
  miImaging().previewBlob(&result, path, scaleIfLarger, edge, &size, source);
  if (!take(result)) return;
  reportSizes();
  record.setWord4(sizeWordOf(size));
  if (source == prvViewer)
    logMsg(logDetail, "IFW data and preview found!", size.sourceWidth, size.sourceHeight, LOGSRC, __LINE__);
}

// False when icons are not wanted.
bool otherRun::iconStep() {
  // False stops the whole reader, unlike an icon that cannot be drawn: that returns true with made
  // still false, and the shell may then be tried.
  if (!request->scnImgIcons) return false;
  const miImagingHooks& gdi = miImaging();
  imgSizeReport iconSize{};
  gdiPicture* picture = nullptr;
  if (gdiPicture* icon = gdi.icoFileImage(path, edge, &iconSize)) {
    picture = gdi.iconToImage(icon, edge, kIconBackground);
    gdi.deletePicture(icon);
    // Source size and depth stay those of the icon file, while the preview size becomes the square
    // that was drawn. A 32 by 32 icon at an edge of 256 is reported as a 32 by 32 picture with a
    // 256 by 256 preview.
    size = iconSize;
    if (picture) size.width = size.height = static_cast<uint16_t>(edge);
  }
  DA result{};
  if (picture) gdi.encodePreview(&result, picture);
  gdi.deletePicture(picture);
  if (take(result)) {
    reportSizes();
    request->bitsPerPixel = size.depth;
    record.setWord4(sizeWordOf(size));
    // The meaning of this word depends on the kind: colour depth here, the page count for a PDF,
    // the archive's count in sevenZipStep.
    record.setWord2(static_cast<uint16_t>(size.depth));
  }
  return true;
}

void otherRun::embeddedPngStep() {
  if (!take(embeddedPngPreview(path, edge, &size))) return;
  reportSizes();
  request->bitsPerPixel = size.depth;
}

void otherRun::sevenZipStep() {
  // Only a .CBR is probed for its RAR kind; for the other archives this stays at none and the
  // format list below depends on the picture format.
  uint16_t kind = rarKindNone;
  if (code == ftCode(".CBR")) miArchives().rarOpenKind(path, &kind);
  miArchiveFacts facts{};
  DA result{};
  miArchives().archiveCover(&result, path, edge, &size, &facts);
  take(result);
  // Taken over before the early return, so the destructor frees the text on either path.
  text = facts.text;
  if (!made && !strLength(text)) return;

  // A text alone is no preview: the flag tells only of a picture.
  record.setWord8(facts.version);
  record.setWord2(static_cast<uint16_t>(facts.count));
  record.setWord4(sizeWordOf(size));
  // The list holds the container, the format of the cover picture and a closing 0. A .CBR found to
  // be of the fifth RAR kind is listed as RAR5, other comic archives under their own type code.
  if (ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ")}) &&
      (kind != rarKindNone || facts.pictureFormat)) {
    const uint32_t formats[3] = {kind == rarKind5 ? kContainerRar5 : code, facts.pictureFormat, 0};
    memAppendTLV(&tags, tvFormats, sizeof formats, formats);
  }
  // The date goes two ways: packed into the tagged values, and into exif as both of its dates,
  // where xmpStep can see it and store_ can write it.
  if (code == ftCode("EPUB") && facts.date) {
    const packedDate date = cnvRwTime2PackedDate(facts.date, false);
    memAppendTLV(&tags, tvRecordingDate, sizeof date, &date);
    exif.version = 1;
    exif.dateTime = facts.date;
    exif.dateTimeOriginal = facts.date;
  }
  logFmt(logDetail, LOGSRC, __LINE__, "7zip preview found! (%lu|%d|%lux%lu|%llu|%#010lx)", facts.count,
         static_cast<int32_t>(facts.status), size.sourceWidth, size.sourceHeight, preview->count, code);
  request->channels = facts.count;
  reportSizes();
  request->bitsPerPixel = size.depth;
}

// Does two jobs: a thumbnail if no earlier step made a preview, then the EXIF and IPTC records in
// either case. Both calls share xml, so text obtained with the thumbnail can serve the metadata as
// well.
void otherRun::exiftoolStep() {
  const miToolsHooks& tools = miTools();
  strBlock xml{};
  if (!made) {
    DA result{};
    tools.exiftoolThumbnail(&result, path, static_cast<uint16_t>(edge), &size, miXftPreviewAuto, &xml, false);
    take(result);
    // A source size is recorded even if no thumbnail came with it.
    if (made || size.sourceWidth) {
      record.setWord4(sizeWordOf(size));
      logMsg(logDetail, "XFT data (and preview) found!", size.sourceWidth, size.sourceHeight, LOGSRC, __LINE__);
      reportSizes();
      request->previewRotated = size.rotated;
    }
  }
  // With exiftool's text at hand both records are read from it.
  const bool haveText = strLength(xml) != 0;
  const bool exifMissing = haveText || !exifHasData(exif);
  const bool iptcMissing = haveText || !iptcHasContent(iptc);
  // Its tagged values go into the list, which tells whether they were stored.
  uint8_t listed = 0;
  // EXIF and IPTC go straight to the store with their flags in the request. The tagged values just
  // gather in tags, and the request's flag for them waits until storeTags has written the list.
  if (exifMissing || iptcMissing)
    tools.exiftoolReadMetadata(path, exifMissing, iptcMissing, store, &request->gotExif, &request->gotIptc, &listed,
                               &xml, &tags);
  memFreeDA(&xml);
}

// The hook hands over raw bytes that are released with free, so the result has to be a block of
// its own before that. No bytes at all give an empty result, which take turns down. No size comes
// with them, so the sizes in the request are not touched.
void otherRun::shellStep() {
  const miImagingHooks& gdi = miImaging();
  uint64_t n = 0;
  uint8_t* bytes = gdi.shellPreviewBlob(path, edge, &n);
  if (!bytes) return;
  DA result{};
  if (n) gdi.blobFromBytes(&result, bytes, n);
  std::free(bytes);
  take(result);
}

void otherRun::xmpStep() {
  // Comic archives are not opened through the toolkit; their sidecars count.
  const uint8_t open = ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ")}) ? 0 : 1;
  // The XMP's own preview is welcome only while nothing has been made; a null holder keeps it from
  // replacing a finished picture.
  DA* holder = request->scnImgPreviews && preview && !made ? preview : nullptr;
  // The IPTC record that the exiftool step stored is the one the XMP
  // completes (or, with the XMP preferred, overrides): read back first, so
  // that the record stored at the end holds both and never replaces it with
  // the XMP's values alone (a PostScript file's DSC title, say).
  uint8_t* stored = nullptr;
  uint32_t length = 0;
  if (store && !iptcHasContent(iptc) && memGetFDA(store, 0, iptcEntryType, &length, &stored) == stOk && stored)
    iptcGetHeader(stored, length, &iptc);
  uint8_t xmpPreview = 0;
  miReadXmp(path, request, &iptc, &exif, holder, &xmpPreview, &tags, store, request->imgPreviewSize, open);
  if (xmpPreview) made = true;
}

// Each flag in the request is set according to its own write, so one failed entry does not hide
// the others. The EXIF and IPTC writers are handed tags and may add to it, which is why storeTags
// has to come last.
void otherRun::store_() {
  if (memAFDae(store, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk) request->gotMediaInfo = 1;
  // The tagged values of every record go into the one list, written once.
  if (exifHasData(exif)) exifStoreItem(&exif, 0, store, exifStoreMerge, &request->gotExif, nullptr, &tags);
  if (iptcHasContent(iptc)) iptcStoreRecord(&iptc, 0, store, &request->gotIptc, true, nullptr, &tags);
  if (strLength(text)) {
    if (fdaAppendString(text, store, 0, fdaRunningText, false) == stOk) request->gotContent = 1;
  }
  storeTags();
}

// Tests the store itself because one caller comes here without having checked it. The entry length
// is 32 bits wide, so a longer list is left out rather than cut short.
void otherRun::storeTags() {
  if (store && tags.used && tags.used <= 0xFFFFFFFFu &&
      memChFDA(store, 0, fdaTaggedValues, static_cast<uint32_t>(tags.used), tags.data) == stOk)
    request->gotTaggedValues = 1;
}

}  // namespace

// Null means that this reader does not handle the kind. The row belongs to the constant table and
// must not be freed.
const otherKindRow* miOtherKind(uint32_t typeCode) {
  for (const otherKindRow& row : otherKindTable)
    if (row.typeCode == typeCode) return &row;
  return nullptr;
}

// With the threshold off (negative), edges of 256, 300, 600 and 1200 give 44, 72, 100 and 150.
// With a threshold of 1000 an edge of 1024 gives 0, which names no resolution, and pdfStep then
// reports the one Xpdf returns. The sign test comes first because the cast would turn a negative
// threshold into a huge one.
int16_t miOtherPdfResolution(uint32_t edge, int32_t hqThreshold) {
  if (hqThreshold >= 0 && edge >= static_cast<uint32_t>(hqThreshold)) return 0;
  if (edge < 300) return 44;
  if (edge < 600) return 72;
  if (edge < 1200) return 100;
  return 150;
}

// Finds the table row for the type code and runs the steps its bits name, in the order written
// here and not in the order of the bits. False means the file was not handled: no request, no row,
// or an icon while icons are unwanted. True does not promise a preview; gotPreview tells that.
bool miOtherPreview(const strBlock& path, uint32_t typeCode, FDA* itemStore, DA* preview, miReadOptions* request) {
  if (!request) return false;
  uint32_t code = typeCode;
  if (code == 0) ftTypeCodeOfPath(path, &code);

  if (ftIsRaw(code)) {
    const miImagingHooks& gdi = miImaging();
    int32_t libRaw = gdi.rawLibState();
    // A state of -1 is written back as 0 and treated as 0 below.
    if (libRaw == -1) {
      gdi.setRawLibState(0);
      libRaw = 0;
    }
    if (request->scnReadRAWwithXFT) {
      logMsgStr(logNormal, path, "fnk: using XFT fallback for RAW! ", code, 1, libRaw, LOGSRC, __LINE__);
      // From here on the row, the XMP test and the run go by the borrowed code, while path still
      // names the real file.
      code = kRawFallbackCode;
    } else if (libRaw != 1) {
      logMsgStr(logNormal, path, "fnk: XFT fallback for RAW not used. ", code, 1, request->scnReadRAWwithXFT, LOGSRC,
                __LINE__);
    }
  }
  const otherKindRow* row = miOtherKind(code);
  if (!row) return false;

  otherRun run{path, code, itemStore, preview, request, miNewRecord(row->mediaType)};
  // Capped before narrowing: a preview size of 40000 becomes 32767, where the cast alone would
  // make it negative.
  run.edge = static_cast<int16_t>(std::min<uint32_t>(request->imgPreviewSize, INT16_MAX));
  const uint16_t steps = row->steps;
  if (steps & osPdf) run.pdfStep();

  if (request->scnImgPreviews && preview) {
    // exiftool reads the file's text while the preview is made: the
    // exiftool step below reads it in every case.
    if ((steps & osExiftool) && !request->prfDisarmXFT) miTools().exiftoolReadXmlAhead(path);
    // The order is the order of preference, and each step but exiftool's is skipped once a picture
    // exists. For a .JP2 that the decoder manages, the viewer and the shell are passed over, yet
    // exiftool still runs for its metadata.
    if ((steps & osDecoded) && !run.made) run.engineStep(prvDecoded);
    if ((steps & osTypeRenderer) && !run.made && !request->prfDisarmQT) run.engineStep(prvByTypeToo);
    if ((steps & osPpm) && !run.made) run.engineStep(prvPpm);
    if ((steps & osViewer) && !run.made && !request->prfDisarmIFW) run.engineStep(prvViewer);
    // Leaves at once when icons are unwanted, so neither the shell nor the storing below is
    // reached.
    if ((steps & osIcon) && !run.made && !run.iconStep()) return false;
    if ((steps & osEmbeddedPng) && !run.made) run.embeddedPngStep();
    if ((steps & osSevenZip) && !run.made) run.sevenZipStep();
    if ((steps & osExiftool) && !request->prfDisarmXFT) run.exiftoolStep();
    if ((steps & osShell) && !run.made && request->shellThumbsAllowed) run.shellStep();
  }
  // Has to follow the exiftool step, whose stored IPTC record it reads back, and to precede the
  // next line, since the XMP may supply the preview.
  if (request->scnImgInfos && ftCanHaveXmp(code)) run.xmpStep();
  if (run.made) request->gotPreview = 1;
  if (!request->scnImgInfos && !run.made) {
    // Nothing more is stored; only the tagged values of the records that
    // exiftool stored already go with them.
    run.storeTags();
    return true;
  }

  // Reached with infos wanted or a picture made, so a read for previews alone stores the media
  // record too once it succeeds. Otherwise the request keeps the media type it came with.
  request->mediaType = row->mediaType;
  if (itemStore) run.store_();
  return true;
}

uint8_t miOtherPreviewReader(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  return miOtherPreview(path, 0, itemData, preview, request) ? 1 : 0;
}

// The HTML pages of an export.
#include "exchange/exportHtml.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringMarkup.h"
#include "database/database.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "exchange/exportFields.h"
#include "exchange/exportHtmlCells.h"
#include "exchange/exportPictures.h"
#include "exchange/exportWalk.h"
#include "imaging/barcodeEngine.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "imaging/picture.h"
#include "imaging/movieFrames.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

using text16 = std::u16string;

// Writes an export as linked HTML pages and saves the small pictures, barcodes and linked images
// shown on them. expHtmlWritePage writes the top page through writeCells, which makes the pictures
// of a cell before the markup that names them, and then works through the containers with a stack
// of open pages. Each sub-page runs on an exportJob of its own. The count of written items and the
// askForMedium flag go down through subPageJob and back up through popPage, so both hold across
// pages. The page writer does not call expHtmlPreparePictureFolders; its caller has to do that
// beforehand.
gdiPicture* noIcon(const Token&, int32_t) { return nullptr; }
constinit serviceTable<exportHtmlHooks> g_hooks{{noIcon}};

std::mutex g_siteLock;
// Callers hold g_siteLock while they use the reference. The static is built on first use, so it
// does not depend on the order in which globals are initialised.
text16& siteAddress() {
  static text16 a;
  return a;
}

constexpr uint32_t kStrItem = 8206;   // "Item"
constexpr uint32_t kStrItems = 8207;  // "Items"
constexpr uint32_t kFieldUsedSize = 106;
constexpr uint32_t kReportWidth = 1228;
constexpr int16_t kReportPicture = 32;
constexpr int16_t kContainerPicture = 64;
constexpr uint32_t kCollectAll = 999;  // dbCollectTokens: every kind of child
constexpr uint32_t kWhite = 0xFFFFFF;

// The step through uint8_t keeps a byte above 127 from being sign-extended into a wrong UTF-16
// unit.
void put(text16& out, const char* ascii) {
  while (*ascii) out.push_back(char16_t(uint8_t(*ascii++)));
}

// Copies the text and frees the block, so the caller must not use or free the block it passed in.
text16 take(strBlock s) {
  text16 t(strView(s));
  memFreeDA(&s);
  return t;
}

text16 decimal(uint64_t v) { return take(strFromSize(v, 0)); }

// Writes the text to the page; a page that could not be made takes nothing.
void write(pf::fileHandle file, const text16& text) {
  // A negative handle marks a page whose file could not be made. Its text is dropped here, which
  // lets the callers run on without checks of their own.
  if (file < 0 || text.empty()) return;
  strBlock s = strFromView(text);
  expWriteText(file, s);
  memFreeDA(&s);
}

bool structured(const exportSettings& s) {
  return s.format == expFormatHtmlReport || s.format == expFormatHtmlStructured;
}

// The folder of the output path with its closing '/'.
text16 pageFolder(const strBlock& outputPath) {
  // "/out/list.html" gives "/out/". A path without a slash gives an empty text, so names appended
  // to it stay relative.
  const std::u16string_view p = strView(outputPath);
  const size_t slash = p.rfind(u'/');
  return slash == std::u16string_view::npos ? text16() : text16(p.substr(0, slash + 1));
}

// Guards the raw reads of tokenAt: the table must exist, hold elements of Token size and have room
// for count of them. An empty list passes even without a table.
bool listIntact(const DA& list) {
  return !list.count || (list.data && list.elementSize == sizeof(Token) && list.capacity >= list.count);
}

// Does no range check: i must be below the count of a list that passed listIntact. Copying the
// bytes avoids any demand on the alignment of the table.
Token tokenAt(const DA& list, uint64_t i) {
  Token t;
  std::memcpy(&t, list.data + i * sizeof(Token), sizeof(Token));
  return t;
}

// ---- pictures --------------------------------------------------------------------------

// The file name of the token's pictures: its field-5 name (else its
// name) with the extension cut, ".jpg", made safe, '&' and '#' as '-'; numbered where
// "thumbs" (and with linked images "images") holds it.
strBlock pictureName(const Token& n, const strBlock& outputPath, bool linked) {
  strBlock text = tokenGetText(n, fieldFileName);
  if (!strLength(text)) {  // catalog folders have no file name: their name
    memFreeDA(&text);
    text = tokenGetText(n, fieldName);
  }
  strBlock name = expPictureFileName(text, false);
  memFreeDA(&text);
  // In a link a '#' starts the fragment, so a browser would look for a file whose name ends before
  // it.
  char16_t* c = strChars(name);
  for (uint64_t i = 0, len = strLength(name); i < len; ++i)
    if (c[i] == u'#') c[i] = u'-';
  strBlock thumbs = expPictureFolder(outputPath);
  feUniqueChildPath(thumbs, &name);
  memFreeDA(&thumbs);
  // The small picture and the linked image share one name, so the name is also tried against
  // "images" when linked images are on.
  if (linked) {
    strBlock images = strFromView(pageFolder(outputPath) + u"images");
    feUniqueChildPath(images, &name);
    memFreeDA(&images);
  }
  return name;
}

// The path of the name in the folder, marked temporary, an older file of
// that name deleted first (saving never replaces a file).
strBlock freshPath(const text16& folder, const strBlock& name) {
  strBlock path = strFromView(folder + u"/" + text16(strView(name)), true);
  if (feExists(path)) feDelete(strDuplicate(path), false);
  return path;
}

// The stored preview of an item.
struct storedPreview {
  // Owned by this struct and freed with it. Width and height stay 0 until makePictures has decoded
  // the preview and learned its source size.
  DA bytes{};
  uint32_t width = 0, height = 0;
  ~storedPreview() { memFreeDA(&bytes); }
  bool present() const { return bytes.data && bytes.count; }
  // Its own size encoded as a JPEG of the preview quality.
  void encodeInto(imgBlob* out) const {
    gdiPicture* p = nullptr;
    // When decoding fails, out is left as it was; callers see that through imgBlobHasData.
    if (gdiDecodeFromMemory(bytes.data, bytes.count, &p) == stOk && p) gdiEncodeBlob(out, p, picJpeg, jpegPreviewQuality);
    delete p;
  }
};

bool comicOrDocument(uint32_t code) {
  return ftCodeIn(code, {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".PDF"), ftCode("EPUB")});
}

// The picture of any file at the edge (the imaging's loader of every kind:
// its own decoder, the viewer or the generator), encoded as a JPEG of the
// preview quality.
void fileImage(imgBlob* out, const strBlock& path, int16_t edge) {
  imgSizeReport report{};
  gdiPicture* p = gdiLoadBitmapForFile(path, scaleIfLarger, edge, &report);
  if (p) gdiEncodeBlob(out, p, picJpeg, jpegPreviewQuality);
  delete p;
}

// The linked image of an item whose picture came from its stored preview:
// true when a file was written into "images".
bool linkedImage(exportJob* job, const Token& n, const strBlock& name, const storedPreview& preview) {
  const exportSettings& s = job->settings;
  const int32_t w = int32_t(preview.width), h = int32_t(preview.height);
  const bool big = w >= 500 || h >= 500;
  // Decides whether the preview can stand in for the file itself: one side must reach 500 and come
  // within 50 of the wanted size. With imageSize 1000 a preview 960 wide is large enough (960 >=
  // 950), one 900 wide and 600 high is not.
  bool large = big && (w >= s.imageSize - 50 || h >= s.imageSize - 50);
  strBlock fileName = tokenGetText(n, fieldFileName);
  uint32_t nameCode = ftNoCode;
  ftTypeCodeOfPath(fileName, &nameCode);
  memFreeDA(&fileName);
  // For these kinds a preview bigger than the thumbnail is enough. With a thumbnail size of 160, a
  // 600 x 800 preview of a PDF counts as large even if imageSize is 1600.
  if (comicOrDocument(nameCode) && big && (w > s.thumbnailSize || h > s.thumbnailSize)) large = true;

  Token copy = n;
  statusCode access = stOk;
  strBlock path = drveGtlfp(&copy, job->askForMedium != 0, false, drvDialogIgnoreAll, &access, nullptr, false, false);
  // Clearing the flag on the job carries the answer to later items, and through popPage and
  // subPageJob to later pages.
  if (access == stSkipAll) job->askForMedium = 0;

  imgBlob bytes{};
  // Without a reachable file the stored preview is the one source left, and it is taken only if
  // large. Otherwise bytes stays empty and the cell gets no linked image.
  if (!strLength(path)) {
    if (large) preview.encodeInto(&bytes);
  } else {
    uint32_t code = ftNoCode;
    ftTypeCodeOfPath(path, &code);
    // The order of the tests matters: an image is read from its file even when the preview is
    // large, while a comic, a document or another file with a large preview is served from the
    // preview without opening the file. Videos and the rest are read last.
    if (ftIsImageExt(path)) fileImage(&bytes, path, s.imageSize);
    else if (comicOrDocument(code)) preview.encodeInto(&bytes);
    else if (large) preview.encodeInto(&bytes);
    else if (ftIsVideoExt(path)) gdiMovieThumbBlob(&bytes, path, s.imageSize, int16_t(optGetInt(prfScnMoviePrvPrcnt)));
    else fileImage(&bytes, path, s.imageSize);
    // The file was found but gave no picture, so the preview is used whatever its size. The blob
    // is freed and reset first, because encodeInto writes into it afresh.
    if (!imgBlobHasData(bytes)) {
      memFreeDA(&bytes);
      bytes = imgBlob{};
      preview.encodeInto(&bytes);
    }
  }
  memFreeDA(&path);
  // Starting from stFail makes an empty blob return false. The log line below is reserved for a
  // save that was tried and failed.
  statusCode st = stFail;
  if (imgBlobHasData(bytes)) st = gdiSaveBlobFile(bytes, freshPath(pageFolder(job->outputPath) + u"images", name));
  if (st != stOk && imgBlobHasData(bytes)) logErr(st, expLogSource, __LINE__);
  const bool written = st == stOk;
  memFreeDA(&bytes);
  return written;
}

// The pictures of one cell: its barcode, its picture and its linked image.
struct cellPictures {
  // shown holds pointers to these two blocks of the same object. A copy of the struct would point
  // into the original and free the blocks twice, so it is made in place and passed by pointer.
  strBlock picture{}, barcode{};
  expHtmlCellPictures shown;
  ~cellPictures() {
    memFreeDA(&picture);
    memFreeDA(&barcode);
  }
};

// Tries the stored preview first, then the icon from the hook, and saves the result as a JPEG in
// the picture folder. Members of shown are set after a file was saved, so a null pointer there
// means that the cell has nothing to show.
void makePictures(exportJob* job, const Token& n, cellPictures* out) {
  const exportSettings& s = job->settings;
  // Stands before the thumbnails test because barcodes are a setting of their own and are made
  // with thumbnails off too.
  if (n.kind == tokenKindCatalog && s.catalogBarcodes && barcodeAvailable(false) &&
      expBarcodePicture(n, job->outputPath, &out->barcode) == stOk)
    out->shown.barcode = &out->barcode;
  if (!s.thumbnails) return;

  uint32_t background = kWhite;
  if (s.labelColors) {
    const uint32_t label = tokenLabelColor(n);
    // 0xFFFFFFFF means that the token has no label colour; the background then stays white.
    if (label != 0xFFFFFFFFu) background = label;
  }
  int16_t edge = s.thumbnailSize;
  // Caps the edge for catalogs and catalog folders: 160 becomes 64, while the 32 of the report
  // layout stays 32.
  if ((n.kind == tokenKindCatFolder || n.kind == tokenKindCatalog) && edge > kContainerPicture)
    edge = kContainerPicture;

  storedPreview preview;
  gdiPicture* picture = nullptr;
  if (n.kind == tokenKindItem && dbMediaReaders().photoPreview(n.id2, n.id3, &preview.bytes) == stOk &&
      preview.present()) {
    imgSizeReport report{};
    picture = gdiMiniPreview(preview.bytes.data, preview.bytes.count, edge, false, 0, background, false, &report,
                             false, false);
    // The size of the preview before it was scaled down to the edge; linkedImage judges by it
    // whether the preview is large enough.
    preview.width = report.sourceWidth;
    preview.height = report.sourceHeight;
  }
  // Has to be noted before the icon fallback fills picture, since a cell that shows an icon gets
  // no linked image.
  const bool fromPreview = picture != nullptr;
  if (!picture) {
    if (gdiPicture* icon = exportHtmlUp().tokenIcon(n, edge)) {
      picture = gdiIconToImage(icon, edge, background);
      delete icon;
    }
  }
  if (!picture) return;

  strBlock name = pictureName(n, job->outputPath, s.linkedImages != 0);
  strBlock thumbs = expPictureFolder(job->outputPath);
  const statusCode st = gdiSavePictureFile(picture, freshPath(text16(strView(thumbs)), name), picJpeg);
  memFreeDA(&thumbs);
  delete picture;
  // Without a saved file the name is dropped and shown.picture stays null, so the markup does not
  // point to a missing picture.
  if (st != stOk) {
    logErr(st, expLogSource, __LINE__);
    memFreeDA(&name);
    return;
  }
  // The name block passes to out, whose destructor frees it; it must not be freed here as well.
  out->picture = name;
  out->shown.picture = &out->picture;
  if (s.linkedImages && fromPreview) out->shown.linkedImage = linkedImage(job, n, name, preview);
}

// ---- pages -----------------------------------------------------------------------------

// One page's texts, its cells and its end; the sub-pages come after.
statusCode writeCells(uint32_t progress, exportJob* job, int32_t level) {
  exportSettings& s = job->settings;
  const pf::fileHandle file = job->file;
  if (file >= 0) {
    // The UTF-16 byte-order mark in little-endian order. It has to be the first thing in the file.
    const uint8_t bom[2] = {0xFF, 0xFE};
    feA2f(file, 2, bom);
  }
  const bool report = s.format == expFormatHtmlReport;
  text16 head;
  put(head, "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html>\r\n<body>\r\n");
  head += take(expHtmlHeader(job->source, s, job->tokens.count, job->totalSize));
  put(head, "<table align=\"center\" width=\"");
  head += decimal(report ? kReportWidth : uint64_t(double(s.columns) * double(s.thumbnailSize) * 1.2));
  head += take(strFormat(u"\" style=\"font-family:Verdana; font-size:%dpx; table-layout:fixed; word-wrap:break-word\">\r\n",
                         int32_t(s.fontSize)));
  put(head, "<tr>\r\n");
  write(file, head);

  // The fallback to 1 also keeps the modulo further down from dividing by zero when no columns are
  // set.
  const uint32_t perRow = report ? 1 : uint32_t(s.columns > 0 ? s.columns : 1);
  // Has to come before the loop, since makePictures and the cell writers read this size. s refers
  // to the settings of the job, so the change stays there and goes on to sub-pages through
  // subPageJob.
  if (report) s.thumbnailSize = kReportPicture;
  const bool containerSteps = structured(s) && s.levels > 1;

  statusCode st = stOk;
  uint32_t cells = 0;
  const uint64_t n = job->tokens.count;
  // Checked once before the loop, because tokenAt reads the table without a check.
  if (!listIntact(job->tokens)) {
    logErr(stNotFound, expLogSource, __LINE__, int64_t(n), int64_t(job->tokens.capacity));
    return stNotFound;
  }
  for (uint64_t i = 0; i < n; ++i) {
    const Token t = tokenAt(job->tokens, i);
    Token normal{};
    // The call also fills normal, the token that the kind test and makePictures work on. The cell
    // writers get t as it stands in the list.
    const bool container = expTokenIsContainer(t, &normal);
    if (tokenIsValidKind(normal) && normal.kind != tokenKindFoundItem) {
      cellPictures pictures;
      makePictures(job, normal, &pictures);
      strBlock cell{};
      strInit(&cell, 256);
      if (report) expHtmlListCells(&cell, t, s, level, pictures.shown);
      else expHtmlSheetCell(&cell, t, s, level, pictures.shown);
      text16 text(strView(cell));
      memFreeDA(&cell);
      // Starts a new row after each full one: with 4 columns after cells 4, 8 and 12, in the
      // report after each cell.
      if (++cells % perRow == 0) put(text, "</tr>\r\n<tr>\r\n");
      write(file, text);
    }
    // Moves the bar on the top page. A container that may get a page of its own is left out here;
    // expHtmlWritePage moves the bar for it once its page is begun.
    if (level == 1 && !(container && containerSteps)) uiUp().progressPos(progress, cells);
    // writtenItems already holds the cells of earlier pages and is raised after the loop, so the
    // sum is the running total of the export.
    if (uiUp().progressCount(progress, uint64_t(job->writtenItems) + cells) == stCancelled || expWalkStopped()) {
      st = stCancelled;
      // Leaves the loop instead of returning, so that a cancelled page still gets its closing tags
      // and its cells are counted.
      break;
    }
  }
  text16 tail;
  put(tail, "</tr></table>\r\n</body></html>\r\n");
  write(file, tail);
  job->writtenItems += cells;
  return st;
}

// An open page whose sub-pages are being made.
struct openPage {
  exportJob* job;
  int32_t level;
  uint64_t next;   // the next token of its list to look at
  text16 name;     // its page name (empty for a top page about no container)
  bool own;        // a sub-page's job, freed when the page is done
};

void closePage(exportJob* job) {
  // Resetting the handle makes a second call harmless: a sub-page is closed after its cells and
  // again in popPage.
  if (job->file >= 0) feClose(job->file);
  job->file = -1;
}

// Done with the top of the stack: its counters go to the page above it.
void popPage(std::vector<openPage>& open) {
  openPage done = open.back();
  open.pop_back();
  // The job of the top page belongs to the caller of expHtmlWritePage, so it is neither closed nor
  // freed here.
  if (!done.own) return;
  if (!open.empty()) {
    open.back().job->writtenItems = done.job->writtenItems;
    open.back().job->askForMedium = done.job->askForMedium;
  }
  closePage(done.job);
  expFreeJob(done.job);
  delete done.job;
}

// The job of a container's page, or none when its children cannot be
// listed. A catalog's and a folder's children come from the walk's index,
// in ascending id as in the other formats.
exportJob* subPageJob(const exportJob& parent, const Token& container) {
  // The caller owns the returned job and frees it with expFreeJob and delete, as popPage does. A
  // catalog is listed with folder id 0, a folder inside it with its own id3.
  DA children{};
  const statusCode st = container.kind == tokenKindCatFolder
                            ? dbCollectTokens(container, &children, false, kCollectAll)
                            : expWalkChildren(container.id2, container.kind == tokenKindItem ? container.id3 : 0,
                                              &children);
  if (st != stOk) {
    memFreeDA(&children);
    return nullptr;
  }
  // An empty container can come back without a table; the list is then set up so that its page is
  // still made, with no cells.
  if (!children.data) memInitDA(&children, sizeof(Token), 1, false);
  auto* job = new exportJob(expNewJob(parent.settings, children, container));
  memFreeDA(&children);
  // The new page counts on from its parent. If the parent has written 10 items, the first cell
  // here is reported as 11.
  job->writtenItems = parent.writtenItems;
  job->askForMedium = parent.askForMedium;
  expSelectionSummary(job->tokens, nullptr, nullptr, nullptr, nullptr, &job->totalSize);
  return job;
}

}  // namespace

const exportHtmlHooks& exportHtmlUp() { return g_hooks.get(); }
void setExportHtmlHooks(const exportHtmlHooks* t) { g_hooks.set(t); }

void expSetHtmlSiteAddress(std::u16string_view address) {
  std::lock_guard<std::mutex> g(g_siteLock);
  siteAddress() = text16(address);
}

std::u16string expHtmlSiteAddress() {
  std::lock_guard<std::mutex> g(g_siteLock);
  // Returns a copy made under the lock, so a later change of the address cannot touch the text in
  // the caller's hands.
  return siteAddress();
}

strBlock expHtmlHeader(const Token& source, const exportSettings& s, uint64_t count, uint64_t totalSize) {
  text16 out;
  put(out, "<table align=\"center\" width=\"");
  // Cut to whole pixels per column, as cellWidth does for the cells: a thumbnail size of 128 gives
  // 153, and 4 columns make 612.
  const int16_t cell = int16_t(double(s.thumbnailSize) * 1.2);
  out += decimal(s.format == expFormatHtmlReport ? kReportWidth : uint64_t(int64_t(s.columns) * cell));
  out += take(strFormat(u"\" style=\"font-family:Verdana; font-size:%dpx; table-layout:fixed\">\r\n",
                        int32_t(s.fontSize)));
  put(out, "<tr>\r\n<td width=\"60%\" style=\"text-align:left\">");
  text16 title = take(tokenInfoText(source));
  // A space keeps the bold element from being empty when the source has no title.
  if (title.empty()) title = u" ";
  strBlock bold{};
  strInit(&bold, title.size() + 12);
  xmlWriteElementRaw(&bold, strFromView(expHtmlEscape(title), true), strFromAnsi("b", 0, true));
  out += take(bold);
  put(out, "</br>\r\n<div style=\"font-size:60%\">");
  out += take(strFromSize(count, 1));
  // The singular is for exactly 1; an empty page says 0 with the plural.
  out += u" " + take(strFromResource(count == 1 ? kStrItem : kStrItems)) + u", ";
  out += take(strFromSize(totalSize, 4));
  put(out, "</div></td>\r\n<td width=\"50%\" style=\"text-align:right\">");
  const rwTime now = cnvNowRwTime(true);
  out += take(strFromSystemTime(cnvRwTimeToRecord(now), cnvDateLongTime, false));
  put(out, "</br>\r\n<div style=\"font-size:60%; color:gray\">html export generated by ");
  // Escaped because the address is put inside quoted attributes, where a plain quote would end the
  // value.
  const text16 site = expHtmlEscape(expHtmlSiteAddress());
  if (site.empty()) {
    put(out, "Orvisto");
  } else {
    out += u"<a href=\"" + site + u"\" title=\"" + site + u"\">Orvisto</a>";
  }
  const uint32_t v = cnvOwnVersionStamp;
  // One byte for each part of the version: a stamp of 0x020301 is written as 2.3.1.
  out += take(strFormat(u" %lu.%lu.%lu", v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF));
  put(out, "</div></td>\r\n</tr>\r\n</table>\r\n");
  return strFromView(out);
}

strBlock expHtmlPageTitle(const Token* t, int32_t level) {
  if (!t) return strFromView(u"", true);
  text16 out = take(strFormat(u"(%lu) ", uint32_t(level)));
  // An item knows its catalog by id2 but not the folder the catalog lies in. That is looked up to
  // build a complete catalog token, whose title goes in front.
  if (t->kind == tokenKindItem) {
    uint32_t folder = 0;
    dbCatParentFolder(t->id2, &folder);
    const Token catalog{tokenKindCatalog, folder, t->id2, tokenNoId, 0};
    out += take(tokenInfoText(catalog)) + u", ";
  }
  out += take(tokenInfoText(*t));
  return strFromView(out, true);
}

void expHtmlPreparePictureFolders(const exportJob& job) {
  const text16 folder = pageFolder(job.outputPath);
  auto prepare = [&](const char16_t* name) {
    strBlock path = strFromView(folder + name);
    if (feIsFolder(path)) feRemoveFolder(strDuplicate(path), false, true, false);
    // Tested again after the removal: a folder that was absent or has just been removed is
    // created, one that is still there is used as it is.
    if (!feIsFolder(path)) feCreateFolder(path, false, nullptr);
    memFreeDA(&path);
  };
  // Barcodes are saved in "thumbs" too, so the folder is needed even with thumbnails off.
  if (job.settings.thumbnails || job.settings.catalogBarcodes) {
    prepare(u"thumbs");
    if (job.settings.linkedImages) prepare(u"images");
  }
}

statusCode expHtmlWritePage(uint32_t progress, exportJob* job, int32_t level) {
  statusCode st = writeCells(progress, job, level);
  if (st != stOk || !expHtmlHasSubPages(job->settings, level)) return st;
  // The top page is complete, so its file is closed before the first sub-page opens; one page file
  // is open at a time.
  closePage(job);

  const text16 folder = pageFolder(job->outputPath);
  std::vector<openPage> open;
  open.push_back({job, level, 0, take(expHtmlPageName(job->source)), false});
  uint64_t topPosition = job->writtenItems;  // the top page's cells
  while (!open.empty()) {
    openPage& page = open.back();
    exportJob* parent = page.job;
    Token container{};
    text16 name;
    bool found = false;
    while (!found && page.next < parent->tokens.count && listIntact(parent->tokens)) {
      // next moves on before the token is judged, so a container that is skipped or cannot be
      // listed is not met again.
      const Token t = tokenAt(parent->tokens, page.next++);
      if (!expTokenIsContainer(t, &container)) continue;
      name = take(expHtmlPageName(container));
      found = true;
      // Compares page names with those of the open pages above. If c5-7.html is open and folder 7
      // of catalog 5 turns up again below it, following it would never end.
      for (const openPage& above : open)
        if (above.name == name) {
          logMsg(logDetail, "export: a folder that holds itself is left out", container.id2, container.id3,
                 expLogSource, __LINE__);
          found = false;
          break;
        }
    }
    if (!found) {
      // The list of this page is used up; the loop goes on with the page below it on the stack, at
      // the token where that one stopped.
      popPage(open);
      continue;
    }
    // Copied because push_back below may move the stack's entries, after which the reference page
    // is no longer valid.
    const int32_t pageLevel = page.level;
    exportJob* sub = subPageJob(*parent, container);
    if (!sub) continue;
    sub->outputPath = strFromView(folder + name);
    if (feExists(sub->outputPath)) feDelete(strDuplicate(sub->outputPath), false);
    // With no file the page's text is dropped by write, but its pictures, counts and sub-pages are
    // still handled.
    if (feCreate(sub->outputPath, &sub->file, false, false) != stOk) sub->file = -1;

    strBlock title = expHtmlPageTitle(&container, pageLevel);
    uiUp().progressText(progress, title, uiPrgTextLine);
    memFreeDA(&title);
    // Steps for containers of the top page, not for deeper ones. After 10 cells the first such
    // container sets 11, the next 12.
    if (pageLevel == level) uiUp().progressPos(progress, ++topPosition);
    logFmt(logDetail, expLogSource, __LINE__, "structured HTML export... %s %lu %ld", sub->outputPath,
           sub->writtenItems, int64_t(pageLevel + 1));

    st = writeCells(progress, sub, pageLevel + 1);
    closePage(sub);
    // From here the stack owns sub, and popPage frees it on the normal way out as well as after a
    // cancel.
    open.push_back({sub, pageLevel + 1, 0, name, true});
    if (st == stCancelled) {
      while (!open.empty()) popPage(open);
      return stCancelled;
    }
    // A page on the last level has no containers to follow and is popped at once. With levels set
    // to 3, pages of level 2 stay on the stack and those of level 3 do not.
    if (!expHtmlHasSubPages(sub->settings, pageLevel + 1)) popPage(open);
  }
  return stOk;
}

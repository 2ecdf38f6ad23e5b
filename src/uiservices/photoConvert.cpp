// Photo export and conversion: formats, kinds, naming, the one-file
// conversion, the single export and the list worker.
#include "uiservices/photoConvert.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "catalogfiles/storedPreview.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemIptc.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "platform/files.h"
#include "platform/waitable.h"
#include "platform/xdgFolders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"

namespace {

// String ids of the export.
enum : uint32_t {
  strExportingData = 8640,
  strExportLabel = 8641,
  strItemsExported = 8642,
  msgCouldNotExport = 22035,
};
// The media request's mode whose buttons read "Ignore" and "Ignore All".
constexpr uint16_t mediaModeIgnoreAll = 16463;
// The longest side of a movie's or document's picture at "Original".
constexpr int32_t mediaFullSize = 16000;
// The XMP selector of a whole metadata record.
constexpr int16_t xmpRecordSelector = 444;
// The item's metadata text with its IPTC and XMP fields.
constexpr uint32_t metaTextIptcXmp = 12;
// The catalog dates of an item (rwTime).
constexpr uint32_t kFieldCreated = 116, kFieldModified = 118;
constexpr uint32_t kFieldName = 5;

constexpr piCnvFormatInfo kFormats[] = {
    {piFmtJpeg, 16150, picJpeg, ftCode("JPEG"), "JPEG"}, {piFmtPng, 16151, picPng, ftCode(".PNG"), "PNG"},
    {piFmtTiff, 16152, picTiff, ftCode("TIFF"), "TIFF"}, {piFmtGif, 16153, picGif, ftCode(".GIF"), "GIF"},
    {piFmtBmp, 16154, picBmp, ftCode(".BMP"), "BMP"},
};

constexpr uint32_t kPictureCodes[] = {
    ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".GIF"), ftCode(".GPR"),
    ftCode(".HIF"), ftCode(".ICO"), ftCode(".J2K"), ftCode(".JP2"), ftCode(".JPF"), ftCode(".JPG"), ftCode(".JPM"),
    ftCode(".JPS"), ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"), ftCode(".PCT"), ftCode(".PNG"), ftCode(".PPM"),
    ftCode(".PS"),  ftCode(".PSB"), ftCode(".PSD"), ftCode(".TGA"), ftCode(".TIF"), ftCode("AFDE"), ftCode("AFPH"),
    ftCode("AFPU"), ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("INSP"), ftCode("JPEG"), ftCode("PICT"),
    ftCode("TIFF"), ftCode("WEBP"),
};
constexpr uint32_t kOtherMediaCodes[] = {
    ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".CDA"),
    ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"),
    ftCode(".OGG"), ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"), ftCode("EPUB"), ftCode("FLAC"), ftCode(".PDF"),
};

uint16_t defaultFileExists(const strBlock& source, const strBlock& existing, bool applyToAll) {
  // "Skip" is shown (not "Append") and "Replace" is enabled.
  uiFileExistsRequest r{&source, &existing, fileExistsCancel, uint8_t(applyToAll ? 1 : 0), 0, 1};
  return uiUp().dialog(uiDlgFileExists, &r);
}
int32_t noDialog(piCnvParams*) { return -1; }
constinit serviceTable<piCnvHooks> g_hooks{{noDialog, defaultFileExists}};

uint32_t typeCodeOf(const strBlock& path) {
  uint32_t code = 0;
  if (strLength(path)) ftTypeCodeOfPath(path, &code);
  return code;
}

bool cancelled(uint64_t cancel) { return cancel && pf::eventIsSet(cancel); }

// Tokens whose catalog data can be asked for: folders and found items, and
// catalogs and items of a listed catalog.
bool tokenUsable(const Token* t) {
  if (!t) return false;
  if (t->kind == tokenKindCatFolder || t->kind == tokenKindFindResult || t->kind == tokenKindFoundItem) return true;
  return (t->kind == tokenKindCatalog || t->kind == tokenKindItem) && dbGetCatPtr(t->id2) != nullptr;
}

strBlock tokenPath(const Token& t, bool ask, uint16_t mode, statusCode* status) {
  Token copy = t;
  statusCode st = stOk;
  strBlock p = drveGtlfp(&copy, ask, false, mode, &st, nullptr, false, false);
  if (status) *status = st;
  if (!strLength(p)) memFreeDA(&p);
  return p;
}

// The pictures here are the image engine's own (its loaders' and the
// stored preview's decoding): deleted directly, not through a reader table
// that a program may have left at its do-nothing default.
void deletePicture(gdiPicture* p) { delete p; }

// The picture scaled down to the longest side (0: as it is); never up.
gdiPicture* shrunk(gdiPicture* picture, int32_t size) {
  if (!picture || size <= 0 || std::max(picture->width(), picture->height()) <= uint32_t(size)) return picture;
  gdiPicture* scaled = nullptr;
  if (gdiScaleImage(picture, int16_t(std::min(size, 32767)), &scaled, nullptr, false) == stOk && scaled) {
    deletePicture(picture);
    return scaled;
  }
  return picture;
}

// The stored preview of the token, scaled down to the size (0: as stored).
gdiPicture* storedPicture(const Token* t, int32_t size) {
  return t ? shrunk(storedPreviewImage(*t, 0, false, 0, false, nullptr), size) : nullptr;
}

// The source's times on the new file: the modification time (the creation
// time is logged as left by the file layer).
void datesFromFile(const strBlock& source, const strBlock& output) {
  fileFacts f{};
  const statusCode st = feFileFacts(source, &f);
  if (st != stOk) {
    logMsgStr(logNormal, strDuplicateTemp(source), "dspCnvPhoto: reading the source's dates failed: ", 0, st, 0,
              LOGSRC, __LINE__);
    return;
  }
  if (!f.created && !f.modified) return;
  uint32_t sysError = 0;
  const statusCode set = feSetFileTimes(0, output, f.created, f.modified, false, &sysError);
  if (set != stOk)
    logMsgStr(logNormal, strDuplicateTemp(output), "dspCnvPhoto: setting the file dates failed: ", 0, set, sysError,
              LOGSRC, __LINE__);
}

fileTime catalogTime(const Token& t, uint32_t field) {
  const uint32_t rw = dbTokenInt(t, field);
  if (rw == 0xFFFFFFFFu || rw == 0) return 0;
  return feRwTimeToFileTime(cnvRwTimeLocal2Utc(rw));
}

// The catalog's dates of the item on the new file; a failure asks the user
// (Cancel, Try Again, Continue) and Try Again sets them once more.
void datesFromCatalog(const Token* t, const strBlock& output) {
  if (!t) return;
  const fileTime created = catalogTime(*t, kFieldCreated), modified = catalogTime(*t, kFieldModified);
  if (!created && !modified) return;
  uint32_t sysError = 0;
  if (feSetFileTimes(0, output, created, modified, false, &sysError) == stOk) return;
  logMsgStr(logNormal, strDuplicateTemp(output), "dspCnvPhoto: setting the catalog dates failed: ", 0, sysError, 0,
            LOGSRC, __LINE__);
  if (uiAskRetry(sysError, verbModifying, output) == uiAnswerTryAgain)
    feSetFileTimes(0, output, created, modified, false, &sysError);
}

// The metadata step: the source file's metadata by exiftool for a picture
// file; otherwise the item's stored IPTC and XMP through the generator. A
// picture from a stored preview has no file to copy from: exiftool would
// read whatever file of the item's name lies in the working folder.
void copyMetadata(const strBlock& source, const strBlock& output, bool pictureFile, const Token* t,
                  uint64_t cancel) {
  if (pictureFile) {
    const statusCode st = xftCopyMetadataWait(source, output, cancel);
    if (st != stOk)
      logMsgStr(logNormal, strDuplicateTemp(output), "dspCnvPhoto: metadata copy failed: ", 0, st, 0, LOGSRC,
                __LINE__);
    return;
  }
  if (!t) return;
  strBlock text = dbItemMetaText(t, metaTextIptcXmp);
  if (strLength(text)) {
    const statusCode st = smdSetXmpString(output, xmpRecordSelector, text, 0);
    if (st != stOk)
      logMsgStr(logNormal, strDuplicateTemp(output), "dspCnvPhoto: metadata write failed: ", 0, st, 0, LOGSRC,
                __LINE__);
  }
  memFreeDA(&text);
}

std::string narrow(const strBlock& s) { return strToFileName(s); }

// The failure line of one item.
void logFailure(const strBlock& source, bool pictureKind, int32_t size, int32_t chosenSize, bool fromStored,
                uint32_t format, int64_t v1, int64_t v2) {
  std::string text = pictureKind ? "photo export/convert failed : " : "media file export/convert failed : ";
  text += narrow(source);
  if (!pictureKind && chosenSize == 0) text += " | " + std::to_string(size) + "px size";
  if (fromStored) text += " | stdPvw";
  strBlock line = strFromFileName(text);
  strSetTempMark(&line);
  logMsgStr(logNormal, line, "dspCnvPhoto: ", format, v1, v2, LOGSRC, __LINE__);
}

// What the "File Exists" answer lets happen to an existing output: true to
// go on writing to *out (renamed, or the old file in the trash).
bool resolveExisting(uint16_t answer, const strBlock& source, strBlock* out) {
  switch (answer) {
    case fileExistsReplace:
    case fileExistsReplaceAll: {
      const statusCode st = feDelete(strDuplicateTemp(*out), true);
      if (st != stOk) {
        // The old file stays as it was, and so does this item.
        logMsgStr(logNormal, strDuplicateTemp(*out), "piCnv: the existing file could not go to the trash: ", 0, st,
                  0, LOGSRC, __LINE__);
        return false;
      }
      return true;
    }
    case fileExistsRename:
    case fileExistsRenameAll: {
      // A name changed to a free one answers stFileExists.
      const statusCode st = feUniquePath(out);
      return st == stOk || st == stFileExists;
    }
    case fileExistsAppend:
      return true;
    default:
      (void)source;
      return false;
  }
}

// The item's source: its name with stored previews, else its file's path.
strBlock sourceOf(const Token& t, bool stored, bool ask, uint16_t mode, statusCode* status) {
  if (stored) {
    if (status) *status = stOk;
    return dbTokenText(t, kFieldName, 0, -1);
  }
  return tokenPath(t, ask, mode, status);
}

}  // namespace

// ---- formats and kinds ----

const piCnvFormatInfo& piCnvFormatRow(uint32_t format) {
  for (const piCnvFormatInfo& r : kFormats)
    if (r.format == format) return r;
  return kFormats[1];
}

const piCnvFormatInfo* piCnvFormats(size_t* count) {
  if (count) *count = std::size(kFormats);
  return kFormats;
}

uint32_t piCnvFormatOfItem(uint32_t stringId) {
  for (const piCnvFormatInfo& r : kFormats)
    if (r.nameId == stringId) return r.format;
  return 0;
}

bool piCnvIsPictureKind(uint32_t code, const strBlock* path) {
  if (code == 0 || code == ftNoCode) return false;
  return std::find(std::begin(kPictureCodes), std::end(kPictureCodes), code) != std::end(kPictureCodes) ||
         ftIsRaw(code, path);
}

bool piCnvIsExportable(uint32_t code, const strBlock* path) {
  if (piCnvIsPictureKind(code, path)) return true;
  if (code == 0 || code == ftNoCode) return false;
  return ftIsVideo(code, path) ||
         std::find(std::begin(kOtherMediaCodes), std::end(kOtherMediaCodes), code) != std::end(kOtherMediaCodes);
}

// ---- parameters ----

void piCnvFreeParams(piCnvParams* p) {
  if (!p) return;
  memFreeDA(&p->tokens);
  memFreeDA(&p->destination);
}

void piCnvReadSettings(piCnvParams* p) {
  p->format = optGetInt(prfPiCnvFormat);
  p->size = int32_t(optGetInt(prfPiCnvSize));
  p->quality = int32_t(std::min<uint32_t>(optGetInt(prfPiCnvQuality), 100));
  p->copyMetadata = optGetBool(prfPiCnvMetaData) ? 1 : 0;
  p->storedPreviews = optGetBool(prfPiCnvStoredPvw) ? 1 : 0;
  p->keepDates = optGetBool(prfPiCnvKeepDates) ? 1 : 0;
  p->preferCoverArt = optGetBool(prfScnPreferMP4coverArt) && optGetBool(rtFFmpegFound) ? 1 : 0;
}

void piCnvWriteSettings(const piCnvParams& p) {
  optSetInt(prfPiCnvFormat, p.format);
  optSetInt(prfPiCnvSize, uint32_t(p.size));
  optSetInt(prfPiCnvQuality, uint32_t(p.quality));
  optSetBool(prfPiCnvMetaData, p.copyMetadata);
  optSetBool(prfPiCnvStoredPvw, p.storedPreviews);
  optSetBool(prfPiCnvKeepDates, p.keepDates);
}

std::string piCnvOptionsLine(const piCnvParams& p) {
  char line[160];
  std::snprintf(line, sizeof line, "piCnv: export options: fmt %lu ; sz %lu | q %lu | meta %s | std %s | pd %s",
                static_cast<unsigned long>(p.format), static_cast<unsigned long>(uint32_t(p.size)),
                static_cast<unsigned long>(uint32_t(p.quality)), p.copyMetadata ? "YES" : "NO",
                p.storedPreviews ? "YES" : "NO", p.keepDates ? "YES" : "NO");
  return line;
}

// ---- naming ----

strBlock piCnvOutputPath(const strBlock& source, const strBlock& destination, uint32_t format, const Token* token) {
  std::u16string src(strView(source));
  if (src.empty() && token && (tokenUsable(token) || token->kind == tokenKindCatalog || token->kind == tokenKindItem)) {
    strBlock p = tokenUsable(token) ? tokenPath(*token, true, 0, nullptr) : strBlock{};
    src.assign(strView(p));
    memFreeDA(&p);
  }
  if (!src.empty() && src.back() == u'/') src.pop_back();
  if (src.empty()) return strBlock{};
  const size_t slash = src.rfind(u'/');
  std::u16string name = slash == std::u16string::npos ? src : src.substr(slash + 1);
  // A catalog's name that would not name a file of the destination ("..")
  // makes no output.
  if (!feIsPlainName(name)) return strBlock{};
  strBlock whole = strFromView(name);
  strBlock bare = strWithoutExtension(whole);
  name.assign(strView(bare));
  memFreeDA(&bare);
  memFreeDA(&whole);
  std::u16string out(strView(destination));
  if (!out.empty() && out.back() != u'/') out += u'/';
  out += name;
  out += u'.';
  for (const char* c = piCnvFormatRow(format).name; *c; ++c) out += char16_t(*c);
  return strFromView(out);
}

int32_t piCnvSizeFor(bool pictureKind, int32_t size, bool storedPreviews) {
  if (size == 0) return storedPreviews || pictureKind ? 0 : mediaFullSize;
  return size;
}

// ---- converting one file ----

bool dspCnvPhoto(const strBlock& sourceIn, const strBlock& output, uint32_t format, int32_t size, int32_t quality,
                 bool copyMeta, bool keepDates, bool storedPreviews, bool /*preferCoverArt*/, uint64_t cancel,
                 const Token* token, statusCode* status) {
  if (status) *status = stFail;
  if (!strLength(output)) return false;
  strBlock filled{};
  const strBlock* source = &sourceIn;
  if (!strLength(sourceIn) && tokenUsable(token)) {
    filled = sourceOf(*token, storedPreviews, true, 0, nullptr);
    source = &filled;
  }
  const uint32_t code = typeCodeOf(*source);
  const bool pictureKind = piCnvIsPictureKind(code, source);
  if (!strLength(*source) || !piCnvIsExportable(code, source)) {
    memFreeDA(&filled);
    return false;
  }

  statusCode st = stOk;
  bool fromStored = storedPreviews;
  gdiPicture* picture = nullptr;
  if (cancelled(cancel)) st = stCancelled;
  if (st == stOk && !fromStored) {
    // The generator's movie frames come at their own size: the longest side
    // is made sure of here.
    picture = shrunk(gdiLoadBitmapForFile(*source, scaleIfLarger, int16_t(std::clamp(size, 0, 32767)), nullptr), size);
    if (!picture) {
      logMsgStr(logNormal, strDuplicateTemp(*source), "dspCnvPhoto: the file gave no picture, trying its preview: ",
                code, 0, 0, LOGSRC, __LINE__);
      fromStored = true;
    }
  }
  if (st == stOk && fromStored) {
    picture = storedPicture(token, size);
    if (!picture) st = stFail;
  }

  imgBlob encoded{};
  if (st == stOk && cancelled(cancel)) st = stCancelled;
  if (st == stOk) {
    gdiEncodeBlob(&encoded, picture, piCnvFormatRow(format).encoder, uint32_t(std::clamp(quality, 0, 100)));
    if (!imgBlobHasData(encoded)) st = stFail;
  }
  deletePicture(picture);
  if (st == stOk && cancelled(cancel)) st = stCancelled;
  bool written = false;
  if (st == stOk) {
    st = gdiSaveBlobFile(encoded, output);
    written = st == stOk;
    if (st != stOk)
      logMsgStr(logNormal, strDuplicateTemp(output), "dspCnvPhoto: writing the file failed: ", 0, st, 0, LOGSRC,
                __LINE__);
  }
  memFreeDA(&encoded);

  const bool metadataFormat = format == piFmtJpeg || format == piFmtPng || format == piFmtTiff;
  if (written && copyMeta && metadataFormat && !cancelled(cancel))
    copyMetadata(*source, output, pictureKind && !fromStored, token, cancel);
  // Dates only on the file written here, after the metadata step changed it.
  if (written && keepDates) {
    if (fromStored) datesFromCatalog(token, output);
    else datesFromFile(*source, output);
  }
  memFreeDA(&filled);
  if (status) *status = st;
  return st == stOk;
}

// ---- the export ----

const piCnvHooks& piCnvUp() { return g_hooks.get(); }
void setPiCnvHooks(const piCnvHooks* t) { g_hooks.set(t); }

bool piCnvExportOne(const piCnvParams& p) {
  strBlock source = sourceOf(p.token, p.storedPreviews, true, 0, nullptr);
  const uint32_t code = typeCodeOf(source);
  // A medium that was not brought, or an item of another kind: nothing.
  if (!strLength(source) || !piCnvIsExportable(code, &source)) {
    memFreeDA(&source);
    return false;
  }
  const bool pictureKind = piCnvIsPictureKind(code, &source);
  strBlock out = piCnvOutputPath(source, p.destination, p.format, nullptr);
  bool ok = false;
  bool go = true;
  if (feExists(out)) go = resolveExisting(piCnvUp().fileExists(source, out, true), source, &out);
  if (go) {
    const int32_t size = piCnvSizeFor(pictureKind, p.size, p.storedPreviews);
    ok = dspCnvPhoto(source, out, p.format, size, p.quality, p.copyMetadata, p.keepDates, p.storedPreviews,
                     p.preferCoverArt, 0, &p.token);
    if (!ok) {
      logFailure(source, pictureKind, size, p.size, false, p.format, 0, 1);
      uiUp().showError(msgCouldNotExport);
    }
  }
  memFreeDA(&out);
  memFreeDA(&source);
  return ok;
}

uint32_t piCnvWorker(uint32_t window, piCnvParams* p) {
  if (!p) return 0;
  const uiServices& ui = uiUp();
  const uint64_t count = memCountDA(&p->tokens);
  const uint64_t cancel = window ? uiProgressUp().cancelEvent(window) : 0;
  uint32_t exported = 0, failures = 0;
  bool stopped = false;
  uint16_t remembered = 0xFFFF;  // the "File Exists" answer that applies to all
  bool ask = true;
  if (count && p->tokens.data) {
    ui.progressTextId(window, strExportingData, uiPrgTextLine);
    ui.progressRange(window, count);
    p->recordId = window;
    // The catalog whose items are exported now stays loaded meanwhile.
    std::optional<dbCatUseMark> mark;
    uint32_t markedCatalog = tokenNoId;
    const Token* tokens = reinterpret_cast<const Token*>(p->tokens.data);
    for (uint64_t i = 0; i < count; ++i) {
      if (cancelled(cancel)) {
        stopped = true;
        break;
      }
      const Token t = tokens[i];
      if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && t.id2 != markedCatalog) {
        mark.reset();
        mark.emplace(t.id2, catUseItemStore);
        markedCatalog = t.id2;
      }
      strBlock name = dbTokenText(t, kFieldName, 0, -1);
      const uint32_t nameCode = typeCodeOf(name);
      if (!piCnvIsExportable(nameCode, &name)) {
        memFreeDA(&name);
        continue;
      }
      if (cancelled(cancel)) {
        memFreeDA(&name);
        stopped = true;
        break;
      }
      ui.progressText(window, name, uiPrgTextLine);

      bool fromStored = p->storedPreviews;
      strBlock source{};
      if (fromStored) {
        source = strDuplicate(name);
      } else {
        statusCode st = stOk;
        source = tokenPath(t, ask, mediaModeIgnoreAll, &st);
        if (st == stSkipAll) ask = false;
        if (st == stSkipAll || st == stCancelled || !strLength(source)) {
          memFreeDA(&source);
          source = strDuplicate(name);
          fromStored = true;
        }
      }
      memFreeDA(&name);
      const uint32_t code = typeCodeOf(source);
      const bool pictureKind = piCnvIsPictureKind(code, &source);
      strBlock out = piCnvOutputPath(source, p->destination, p->format, nullptr);
      if (cancelled(cancel)) {
        memFreeDA(&out);
        memFreeDA(&source);
        stopped = true;
        break;
      }
      // A name no file of the destination can have: counted as failed.
      bool go = strLength(out) != 0;
      if (!go) ++failures;
      if (go && feExists(out)) {
        uint16_t answer = remembered;
        if (remembered < fileExistsReplaceAll || remembered > fileExistsSkipAll) {
          answer = piCnvUp().fileExists(source, out, true);
          remembered = answer;
        }
        go = resolveExisting(answer, source, &out);
      }
      if (go) {
        const int32_t size = piCnvSizeFor(pictureKind, p->size, fromStored);
        statusCode st = stOk;
        const bool ok = dspCnvPhoto(source, out, p->format, size, p->quality, p->copyMetadata, p->keepDates,
                                    fromStored, p->preferCoverArt, cancel, &t, &st);
        if (ok) {
          ++exported;
        } else if (st != stCancelled) {
          ++failures;
          logFailure(source, pictureKind, size, p->size, fromStored, p->format, exported, failures);
        }
      }
      memFreeDA(&out);
      memFreeDA(&source);
      if (remembered == fileExistsCancel) break;
      if (cancelled(cancel)) {
        stopped = true;
        break;
      }
      if (ui.progressPos(window, i + 1) == stCancelled || ui.progressCount(window, i + 1) == stCancelled) {
        stopped = true;
        break;
      }
    }
  }
  piCnvFreeParams(p);
  ui.waitCursor(false);
  ui.progressEnd(window);
  if (failures) ui.showError(msgCouldNotExport);
  if (stopped) logMsg(logDetail, "convert photo export canceled.", stCancelled, exported, LOGSRC, __LINE__);
  else if (optGetBool(prfPlaySound)) ui.beep(0);
  return exported;
}

namespace {

void runWorker(uint32_t window, void* arg) {
  std::unique_ptr<piCnvParams> p(static_cast<piCnvParams*>(arg));
  piCnvWorker(window, p.get());
}

}  // namespace

statusCode piCnvStartWorker(piCnvParams* p) {
  const statusCode st = uiUp().runWithProgress(runWorker, p, strExportingData, strExportLabel, strItemsExported);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    piCnvFreeParams(p);
    delete p;
  }
  return st;
}

namespace {
// The folder the last export of this run went into (the user chose it).
std::string& lastExportFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

statusCode piCnv(const DA* tokens, const Token& current, const Token& location, bool onlyPictures) {
  if (!tokens || !tokens->data) return stFail;
  auto p = std::make_unique<piCnvParams>();
  if (memCountDA(tokens) > 1) {
    if (memCopyDA(tokens, &p->tokens) != stOk) return stFail;
    dbSortTokens(&p->tokens, sortById2, true);
    p->single = 0;
  } else {
    p->token = current;
    p->single = 1;
  }
  p->onlyPictures = onlyPictures ? 1 : 0;
  p->location = location;
  // The copies go where the last export went, else into the pictures
  // folder: never into the catalogued folder unless the user chooses it
  // (its next update would catalog them).
  const std::string& last = lastExportFolder();
  p->destination = strFromFileName(!last.empty() && pf::isFolder(last.c_str()) ? last : pf::userFolder("PICTURES"));
  piCnvReadSettings(p.get());
  if (piCnvUp().dialog(p.get()) != 0) {
    logErr(stCancelled, LOGSRC, __LINE__);
    piCnvFreeParams(p.get());
    return stFail;
  }
  logMsgStr(logNormal, strDuplicateTemp(p->destination), "piCnv: exporting/converting photos to folder ",
            piCnvFormatRow(p->format).typeCode, p->single, p->single ? 0 : int64_t(memCountDA(&p->tokens)), LOGSRC,
            __LINE__);
  piCnvWriteSettings(*p);
  lastExportFolder() = strToFileName(p->destination);
  logMsg(logNormal, piCnvOptionsLine(*p).c_str(), 0, 0, LOGSRC, __LINE__);
  if (!p->single) {
    piCnvStartWorker(p.release());
    return stOk;
  }
  piCnvExportOne(*p);
  piCnvFreeParams(p.get());
  return stOk;
}

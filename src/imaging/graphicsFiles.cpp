// Pictures of any file: the outside viewer, the generator's previews, the two
// dispatchers, saving pictures and encoded bytes, and picture files for the
// user interface's bitmaps.
#include "imaging/graphicsFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/serviceTable.h"
#include "imaging/graphicsIcons.h"
#include "platform/heifImage.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

uint8_t* noGeneratorPreview(const strBlock&, int16_t, uint64_t* length, imgSizeReport*) {
  if (length) *length = 0;
  return nullptr;
}
constinit serviceTable<gdiGeneratorHooks> g_generator{{noGeneratorPreview}};

constexpr uint32_t kViewerBit = 0x200;

uint32_t typeCodeOf(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return code;
}

// The absolute form of a path (the viewer runs in our own working folder).
std::string absoluteName(const strBlock& path) {
  std::string name = strToFileName(path);
  if (!name.empty() && name[0] == '/') return name;
  strBlock here = feCurrentFolder();
  std::string folder = strToFileName(here);
  memFreeDA(&here);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

// A new, empty file in the private temp folder for the viewer's output,
// created exclusively; its name, or empty when none could be made.
std::string viewerOutputFile() {
  strBlock folder = feGtp(false);
  std::string base = strToFileName(folder);
  memFreeDA(&folder);
  if (base.empty()) return {};
  if (base.back() != '/') base += '/';
  const std::string stem = base + feStampName("hlvIFWthmb", "");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + (attempt ? "-" + std::to_string(attempt) : std::string()) + ".jpg";
    strBlock p = strFromFileName(name);
    fileHandle fd = pf::noFile;
    const statusCode st = feCreate(p, &fd, false, false);
    memFreeDA(&p);
    if (st == stOk) {
      feClose(fd);
      return name;
    }
    if (st != stFileExists) return {};
  }
  return {};
}

void deleteFile(const std::string& name) {
  strBlock p = strFromFileName(name);
  strSetTempMark(&p);
  feDelete(p, false);
}

// The generator's kinds of the bitmap dispatcher (besides RAW and movies).
bool generatorKind(uint32_t code) {
  static constexpr uint32_t kCodes[] = {
      ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"),
      ftCode(".CDA"), ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"), ftCode(".M4B"),
      ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"), ftCode(".PDF"), ftCode(".WAV"), ftCode(".WMA"),
      ftCode("AIFF"), ftCode("EPUB"), ftCode("FLAC"),
  };
  for (uint32_t c : kCodes)
    if (c == code) return true;
  return false;
}

bool engineKind(uint32_t code) {
  return code == ftCode(".BMP") || code == ftCode(".GIF") || code == ftCode(".JPG") || code == ftCode(".PNG") ||
         code == ftCode("JPEG");
}

bool endsWithPpm(const strBlock& path) {
  std::u16string_view p = strView(path);
  if (p.size() < 4) return false;
  std::u16string_view tail = p.substr(p.size() - 4);
  static constexpr char16_t kPpm[] = u".ppm";
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != kPpm[i]) return false;
  }
  return true;
}

bool heifKind(uint32_t code) {
  return code == ftCode("HEIC") || code == ftCode("HEIF") || code == ftCode(".HIF") || code == ftCode("AVIF");
}

// The size a picture of W x H gets at the edge (gdiScaleImage's rule).
QSize scaledSize(uint32_t W, uint32_t H, int16_t edge) {
  const float E = float(edge), f = std::min(E / float(H), E / float(W));
  return QSize(std::max(1, int(f * float(W))), std::max(1, int(float(H) * f)));
}

// The preview of a HEIF picture made here rather than by the viewer: from a
// thumbnail the file stores beside it where one serves, since it decodes in
// a small part of the time the whole picture takes (the smallest thumbnail
// of the picture's own aspect, within a pixel, that is at least as large as
// the preview); else from the whole picture, its tiles decoded on several
// threads and reduced by a whole factor to no less than the preview. Either
// is scaled to exactly the size the whole picture gives.
// None when the full size is asked for (the viewer makes that), or when the
// whole picture's pixels would take more than the decode limit; a thumbnail
// smaller than the preview or of another aspect is never used. *undecodable
// tells that libheif read the file and could decode neither a thumbnail nor
// the picture within the limit: the viewer reads HEIF through libheif too,
// and would fail as well.
gdiPicture* heifPreviewImage(const std::string& file, uint8_t rule, int16_t edge, imgSizeReport* report,
                             bool* undecodable) {
  *undecodable = false;
  pf::heifFilePtr heif = pf::heifOpen(file);
  if (!heif) return nullptr;
  const pf::heifSize primary = pf::heifPrimarySize(heif.get());
  const uint64_t W = primary.width, H = primary.height;
  if (!gdiRuleScales(rule, edge, primary.width, primary.height)) return nullptr;
  const QSize size = scaledSize(primary.width, primary.height, edge);
  const std::vector<pf::heifSize>& thumbs = pf::heifThumbnailSizes(heif.get());
  size_t best = thumbs.size();
  for (size_t i = 0; i < thumbs.size(); ++i) {
    const uint64_t tw = thumbs[i].width, th = thumbs[i].height;
    const uint64_t skew = tw * H > th * W ? tw * H - th * W : th * W - tw * H;
    if (tw < uint64_t(size.width()) || th < uint64_t(size.height()) || skew > std::max(W, H)) continue;
    if (best == thumbs.size() || tw < thumbs[best].width) best = i;
  }
  pf::heifPixels pixels;
  const int limitMb = gdiAllocationLimit();
  if ((best == thumbs.size() || !pf::heifDecodeThumbnail(heif.get(), best, &pixels)) &&
      (limitMb <= 0 || !pf::heifDecodePrimary(heif.get(), uint64_t(limitMb) << 20, &pixels,
                                              {uint32_t(size.width()), uint32_t(size.height())}))) {
    *undecodable = limitMb > 0 && W * H * 4 <= uint64_t(limitMb) << 20;
    return nullptr;
  }
  heif.reset();
  const QImage decoded(pixels.rgb.data(), int(pixels.width), int(pixels.height), int(pixels.width) * 3,
                       QImage::Format_RGB888);
  QImage shown = decoded.size() == size ? decoded.copy()
                                        : decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (shown.isNull()) return nullptr;
  gdiPicture* picture = gdiPicture::fromImage(std::move(shown));
  if (picture && report) {
    report->sourceWidth = primary.width, report->sourceHeight = primary.height;
    report->width = uint16_t(size.width()), report->height = uint16_t(size.height());
  }
  return picture;
}

// Writes the bytes to a new file at the path: 0, stFileExists for a taken
// path, or the create or write status (a partly written file is removed).
statusCode writeNewFile(const strBlock& path, const uint8_t* bytes, uint64_t length) {
  fileHandle fd = pf::noFile;
  statusCode st = feCreate(path, &fd, false, false);
  if (st != stOk) return st;
  for (uint64_t done = 0; st == stOk && done < length;) {
    const uint32_t piece = uint32_t(std::min<uint64_t>(length - done, 1u << 30));
    st = feW2f(fd, done, piece, bytes + done);
    done += piece;
  }
  feClose(fd);
  if (st != stOk) feDelete(strDuplicateTemp(path), false);
  return st;
}

}  // namespace

statusCode gdiRunTool(const std::string& program, std::vector<std::string> args, const std::string& workDir,
                      uint32_t timeoutMs, std::string* output) {
  if (program.empty() || program[0] != '/') return stFail;
  pf::runRequest req{.program = program, .args = std::move(args), .timeoutMs = timeoutMs, .workDir = workDir};
  if (!output) req.outputCap = 0;
  pf::runResult r = pf::run(req);
  if (output) *output = std::move(r.out);
  if (r.status == pf::runStatus::timedOut) return stTimedOut;
  if (r.status == pf::runStatus::startFailed) {
    strBlock what = strFromFileName(program);
    strSetTempMark(&what);
    logMsgStr(logDetail, what, "could not start the tool: ", 0, r.error, 0, LOGSRC, __LINE__);
  }
  return r.ok() ? stOk : stFail;
}

const gdiGeneratorHooks& gdiGenerator() { return g_generator.get(); }
void setGdiGeneratorHooks(const gdiGeneratorHooks* t) { g_generator.set(t); }

// ---- the outside viewer ----

strBlock gdiViewerProgram() {
  if (!(optGetInt(rtViewersFound) & kViewerBit) || optGetBool(prfDisarmIFW) == 1) return strBlock{};
  strBlock program = optGetString(rtIrfanViewCommand, false);
  if (!strLength(program)) memFreeDA(&program);
  return program;
}

const char* gdiViewerCoder(uint32_t code) {
  struct row {
    uint32_t code;
    const char* coder;
  };
  static constexpr row kCoders[] = {
      {ftCode("HEIC"), "heic"}, {ftCode("HEIF"), "heic"}, {ftCode(".HIF"), "heic"}, {ftCode("AVIF"), "avif"},
      {ftCode("WEBP"), "webp"}, {ftCode(".PSD"), "psd"},  {ftCode(".PSB"), "psb"},  {ftCode(".EPS"), "eps"},
      {ftCode(".SVG"), "svg"},  {ftCode(".EXR"), "exr"},  {ftCode(".DCM"), "dcm"},  {ftCode(".GPR"), "dng"},
      {ftCode(".TIF"), "tiff"}, {ftCode("TIFF"), "tiff"}, {ftCode(".TGA"), "tga"},  {ftCode(".PCX"), "pcx"},
      {ftCode(".JP2"), "jp2"},  {ftCode(".J2K"), "j2k"},  {ftCode(".XCF"), "xcf"},  {ftCode(".ICO"), "ico"},
      {ftCode(".PPM"), "ppm"},  {ftCode(".PGM"), "pgm"},  {ftCode(".PBM"), "pbm"},  {ftCode(".BMP"), "bmp"},
      {ftCode(".GIF"), "gif"},  {ftCode(".PNG"), "png"},  {ftCode(".JPG"), "jpeg"}, {ftCode("JPEG"), "jpeg"},
  };
  for (const row& r : kCoders)
    if (r.code == code) return r.coder;
  return nullptr;
}

gdiPicture* gdiViewerThumbImage(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report) {
  strBlock program = gdiViewerProgram();
  const uint32_t code = typeCodeOf(path);
  const char* coder = gdiViewerCoder(code);
  const std::string input = strLength(program) && coder ? absoluteName(path) : std::string();
  if (input.empty()) {
    memFreeDA(&program);
    return nullptr;
  }
  if (heifKind(code)) {
    bool undecodable = false;
    gdiPicture* preview = heifPreviewImage(input, rule, edge, report, &undecodable);
    if (preview || undecodable) {
      memFreeDA(&program);
      return preview;
    }
  }
  const std::string output = viewerOutputFile();
  if (output.empty()) {
    memFreeDA(&program);
    return nullptr;
  }
  const statusCode st = gdiRunTool(strToFileName(program), {std::string(coder) + ":" + input + "[0]", "jpg:" + output},
                                   std::string(), gdiViewerTimeoutMs);
  memFreeDA(&program);
  gdiPicture* picture = nullptr;
  if (st == stOk) {
    strBlock out = strFromFileName(output);
    picture = gdiLoadImageFile(out, rule, edge, report);
    memFreeDA(&out);
    // Decoded now: the file goes before the picture is used.
    if (picture && !picture->pixels()) {
      delete picture;
      picture = nullptr;
    }
  } else {
    logMsgStr(logDetail, path, "image conversion by the viewer failed... ", 0, st, 0, LOGSRC, __LINE__);
  }
  deleteFile(output);
  return picture;
}

uint8_t* gdiViewerThumbBytes(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                             imgSizeReport* report) {
  if (length) *length = 0;
  gdiPicture* picture = gdiViewerThumbImage(path, rule, edge, report);
  uint8_t* bytes = gdiJpegPreviewOf(picture, length);
  if (!bytes && report) report->status = uint16_t(stFileNotFound);
  return bytes;
}

// ---- the generator's previews ----

uint8_t* gdiGeneratorPreviewBytes(const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report) {
  uint64_t n = 0;
  uint8_t* bytes = gdiGenerator().preview(path, edge, &n, report);
  if (!bytes) n = 0;
  if (length) *length = n;
  return bytes;
}

gdiPicture* gdiGeneratorPreviewImage(const strBlock& path, int16_t edge, imgSizeReport* report) {
  uint64_t n = 0;
  uint8_t* bytes = gdiGeneratorPreviewBytes(path, edge, &n, report);
  gdiPicture* picture = nullptr;
  if (bytes && n) gdiDecodeFromMemory(bytes, n, &picture);
  std::free(bytes);
  // Bytes that decode to nothing give no picture.
  if (picture && (picture->width() == 0 || picture->height() == 0)) {
    delete picture;
    picture = nullptr;
  }
  return picture;
}

// ---- the dispatchers ----

gdiPicture* gdiLoadBitmapForFile(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report) {
  if (!strLength(path)) return nullptr;
  const uint32_t code = typeCodeOf(path);
  if (ftIsRawExt(path) || ftIsVideo(code) || generatorKind(code) || code == ftCode(".PSD")) {
    // The generator makes no preview of size 0: the full size is its largest.
    gdiPicture* picture = gdiGeneratorPreviewImage(path, edge > 0 ? edge : gdiGeneratorFullEdge, report);
    // ".tif" is a RAW ending too, and most such files are plain TIFF
    // pictures, which the engine decodes where the generator gives none.
    if (picture || code != ftCode(".TIF")) return picture;
    return gdiLoadImageFile(path, rule, edge, report);
  }
  if (gdiNeedsViewerCode(code)) return gdiViewerThumbImage(path, rule, edge, report);
  if (engineKind(code)) return gdiLoadImageFile(path, rule, edge, report);
  return gdiViewerThumbImage(path, rule, edge, report);
}

uint8_t* gdiThumbBlobByType(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                            imgSizeReport* report) {
  if (length) *length = 0;
  if (!strLength(path)) return nullptr;
  const uint32_t code = typeCodeOf(path);
  if (ftIsRawExt(path) || code == ftCode(".PSD")) {
    uint8_t* bytes = gdiGeneratorPreviewBytes(path, edge, length, report);
    // ".tif" is a RAW ending too, and most such files are plain TIFF
    // pictures: where no generator gives a preview of one (the generator
    // itself among them), the engine decodes it.
    if (bytes || code != ftCode(".TIF")) return bytes;
  }
  if (endsWithPpm(path)) return gdiPpmThumbnail(path, rule != 0 && edge > 0 ? edge : 0, length, report);
  if (gdiNeedsViewerCode(code)) return gdiViewerThumbBytes(path, rule, edge, length, report);
  return gdiThumbnail(path, rule, edge, length, report);
}

// ---- saving ----

statusCode gdiSavePictureFile(gdiPicture* picture, strBlock path, uint32_t format) {
  imgBlob encoded{};
  if (picture) gdiEncodeBlob(&encoded, picture, format, jpegFileQuality);
  statusCode st = imgBlobHasData(encoded) ? writeNewFile(path, encoded.data, encoded.count) : stFail;
  memFreeDA(&encoded);
  strFreeIfTemp(&path);
  return st;
}

statusCode gdiSaveBlobFile(const DA& blob, strBlock path) {
  statusCode st = blob.data && blob.count ? writeNewFile(path, blob.data, blob.count) : stFail;
  strFreeIfTemp(&path);
  return st;
}

gdiPicture* gdiHBitmapFromFile(const strBlock& path) {
  if (!strLength(path) || strLength(path) >= fePathUnits) return nullptr;
  gdiPicture* picture = gdiLoadImageFile(path, 0, 0, nullptr);
  if (picture && !picture->pixels()) {
    delete picture;
    picture = nullptr;
  }
  return picture;
}

void gdiRegisterFileSources() {
  gdiSourceHooks hooks{};
  hooks.thumbBlobByType = gdiThumbBlobByType;
  hooks.viewerThumbImage = gdiViewerThumbImage;
  hooks.resourceIcon = gdiResourceIcon;
  setGdiSourceHooks(&hooks);
}

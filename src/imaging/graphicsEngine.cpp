// The image engine: start-up, encoding and decoding in memory, the preview
// buffers and their makers, icons, filled bitmaps, the viewer kinds and the
// movie information line.
#include "imaging/graphicsEngine.h"
#include "imaging/movieFrames.h"

#include <QBuffer>
#include <QColorSpace>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "platform/fontConfig.h"
#include "platform/jpegEncode.h"
#include "imaging/gifEncoder.h"
#include "imaging/graphicsFiles.h"
#include "imaging/graphicsIcons.h"
#include "prefs/prefsHooks.h"
#include "readers/media/movieInfo.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Stays 0 until gdiStart has run. Relaxed reads are enough because no other data is published
// through this flag.
std::atomic<int32_t> g_fx{0};
std::atomic<int32_t> g_rawLib{-1};
// Set only when gdiStart had to make the application object itself. It stays null when the host
// already had one, so gdiShutdown never deletes an object that belongs to someone else.
QGuiApplication* g_app = nullptr;

// ---- hooks ----

uint8_t* defThumbBlobByType(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                            imgSizeReport* report) {
  // Cleared before the type is looked at, so the path that makes no preview also reports a length
  // of 0.
  if (length) *length = 0;
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  // Tested ahead of the general picture test, so a PPM file goes to its own reader whatever
  // ftIsImage says of it.
  if (code == ftCode(".PPM")) return gdiPpmThumbnail(path, edge, length, report);
  if (ftIsImage(code, &path, false)) return gdiThumbnail(path, rule, edge, length, report);
  return nullptr;
}
gdiPicture* defViewerThumbImage(const strBlock&, uint8_t, int16_t, imgSizeReport*) { return nullptr; }
gdiPicture* defResourceIcon(uint16_t, int32_t) { return nullptr; }

const gdiSourceHooks kHookDefaults{defThumbBlobByType, defViewerThumbImage, defResourceIcon};

// The slots start with the defaults, so the hooks can be called before anything is registered.
// Each entry is atomic by itself but the table is not: a gdiHooks call that overlaps a
// registration can return a mix of old and new entries.
struct hookSlot {
  std::atomic<decltype(gdiSourceHooks::thumbBlobByType)> thumbBlobByType{defThumbBlobByType};
  std::atomic<decltype(gdiSourceHooks::viewerThumbImage)> viewerThumbImage{defViewerThumbImage};
  std::atomic<decltype(gdiSourceHooks::resourceIcon)> resourceIcon{defResourceIcon};
} g_hooks;

// The preferences ask whether RAW previews can be made here: not in the main
// program, and a state not yet known is settled as absent.
bool rawPreviewAvailable() {
  int32_t unknown = -1;
  // Writes 0 only while the state is still -1, so a value stored by setRawLibState on another
  // thread is not overwritten. On failure the exchange changes only the local variable, which is
  // why the state is loaded again below.
  g_rawLib.compare_exchange_strong(unknown, 0);
  return g_rawLib.load() == 1;
}

// The preferences' bitmaps (menu pictures, the world map) are pictures of
// this engine behind opaque handles.
bool picturesDecodable() { return true; }
uint64_t smallIconBitmap(uint32_t iconId) { return reinterpret_cast<uintptr_t>(gdiSmallIconBitmap(uint16_t(iconId))); }
uint64_t bitmapFromFile(const strBlock& path) { return reinterpret_cast<uintptr_t>(gdiHBitmapFromFile(path)); }
// The handle is the picture's address, so it may be given back only once. A handle of 0 is a null
// pointer, and deleting that does nothing.
void deleteBitmap(uint64_t bitmap) { delete reinterpret_cast<gdiPicture*>(uintptr_t(bitmap)); }

// The readers' preview of a file, in their byte block.
void readerPreviewBlob(DA* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                       uint32_t source) {
  imgBlob blob{};
  gdiPreviewBlob(&blob, path, rule, edge, report, source);
  // imgBlob adds no fields to DA, so the assignment hands over the whole block and the receiver
  // must free it. Without a receiver the block has to be freed here or it would leak.
  if (out) *out = blob;
  else memFreeDA(&blob);
}

void readerThumbBlobFromBytes(DA* out, const void* bytes, uint64_t length, uint16_t edge, uint8_t rule,
                              imgSizeReport* report) {
  imgBlob blob{};
  gdiThumbBlobFromBytes(&blob, bytes, length, edge, rule, report);
  if (out) *out = blob;
  else memFreeDA(&blob);
}

void readerRotateByOrientation(gdiPicture* picture, uint16_t orientation, imgSizeReport* report) {
  if (picture) gdiRotateFlip(picture, gdiOrientationToRotateFlip(orientation), report);
}

void readerEncodePreview(DA* out, gdiPicture* picture) {
  imgBlob blob{};
  // The picture is only read here and remains the reader's, which still has to release it through
  // readerDeletePicture.
  gdiEncodeBlob(&blob, picture, picJpeg, jpegPreviewQuality);
  if (out) *out = blob;
  else memFreeDA(&blob);
}

void readerDeletePicture(gdiPicture* picture) { delete picture; }

gdiPicture* readerDecodeFromMemory(const void* bytes, uint64_t length) {
  gdiPicture* picture = nullptr;
  // The status can be dropped because picture stays null on failure. A picture that is not null
  // may still hold undecodable bytes, so a caller has to look at its status or size as well.
  gdiDecodeFromMemory(bytes, length, &picture);
  return picture;
}

gdiPicture* readerScaleImage(gdiPicture* picture, int16_t edge, imgSizeReport* report) {
  gdiPicture* scaled = nullptr;
  gdiScaleImage(picture, edge, &scaled, report, false);
  return scaled;
}

void readerBlobFromBytes(DA* out, const void* bytes, uint64_t length) {
  imgBlob blob{};
  gdiBlobFromBytes(&blob, bytes, length);
  if (out) *out = blob;
  else memFreeDA(&blob);
}

void readerImageSize(const void* bytes, uint64_t length, int32_t* width, int32_t* height) {
  gdiRect r{};
  gdiImageSizeFromBytes(&r, bytes, length);
  if (width) *width = r.width;
  if (height) *height = r.height;
}

// ---- encoders ----

// In the order the encoders are listed.
const gdiEncoder kEncoders[] = {
    {u"image/bmp", "bmp"}, {u"image/jpeg", "jpeg"}, {u"image/gif", nullptr},
    {u"image/tiff", "tiff"}, {u"image/png", "png"},
};

// These texts must equal the entries of kEncoders letter for letter, since gdiEncoderClsid
// compares them exactly.
const char16_t* mimeOfFormat(uint32_t format) {
  switch (format) {
    case picJpeg: return u"image/jpeg";
    case picTiff: return u"image/tiff";
    case picBmp: return u"image/bmp";
    case picGif: return u"image/gif";
    default: return u"image/png";
  }
}

bool writerInstalled(const char* qtFormat) {
  // Asked for once and kept for the life of the process, because the question makes Qt load its
  // image plug-ins. The language guards the initialisation of a local static, so simultaneous
  // first calls wait for one another.
  static const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
  return formats.contains(QByteArray(qtFormat));
}

void logEncodeFailure(uint32_t status, uint32_t format, const void* image, const void* stream, uint32_t quality) {
  // Only the low 32 bits of the two addresses are logged; they serve to match log lines, not to
  // find the objects.
  logFmt(logNormal, LOGSRC, __LINE__, "failed to save image to stream! %lu - %lu/%lu/%lu/%lu", status, format,
         uint32_t(reinterpret_cast<uintptr_t>(image)), uint32_t(reinterpret_cast<uintptr_t>(stream)), quality);
}

// Hands out malloc'd bytes of the encoded data.
uint8_t* copyOut(const QByteArray& data, uint64_t* length) {
  // Empty output counts as a failure. The length is left alone on every null return, so the caller
  // must have set it to 0.
  if (data.isEmpty()) return nullptr;
  // The copy is needed because the receiver releases the bytes with free(), which cannot be used
  // on a QByteArray's own storage.
  auto* p = static_cast<uint8_t*>(std::malloc(size_t(data.size())));
  if (!p) return nullptr;
  std::memcpy(p, data.constData(), size_t(data.size()));
  *length = uint64_t(data.size());
  return p;
}

}  // namespace

int32_t gdiFxFlag() { return g_fx.load(std::memory_order_relaxed); }
int32_t rawLibState() { return g_rawLib.load(); }
void setRawLibState(int32_t state) { g_rawLib.store(state); }

gdiSourceHooks gdiHooks() {
  return gdiSourceHooks{g_hooks.thumbBlobByType.load(), g_hooks.viewerThumbImage.load(),
                        g_hooks.resourceIcon.load()};
}

void setGdiSourceHooks(const gdiSourceHooks* t) {
  const gdiSourceHooks& d = kHookDefaults;
  // Every slot always receives a function, either the caller's or the default, so users of the
  // hooks need not test for null. A registration replaces the whole table: an entry left null goes
  // back to its default even if an earlier call had set it.
  g_hooks.thumbBlobByType = t && t->thumbBlobByType ? t->thumbBlobByType : d.thumbBlobByType;
  g_hooks.viewerThumbImage = t && t->viewerThumbImage ? t->viewerThumbImage : d.viewerThumbImage;
  g_hooks.resourceIcon = t && t->resourceIcon ? t->resourceIcon : d.resourceIcon;
}

// ---- start-up ----

void gdiStart() {
  if (!QCoreApplication::instance()) {
    // The generator and the tools have no window system: fonts come from
    // fontconfig through the offscreen platform.
    static int argc = 3;
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must be static and writable rather than locals of this call.
    static char arg0[] = "Orvisto", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    g_app = new QGuiApplication(argc, argv);
  }
  // Set before the hooks are registered, so that a decode arriving through them already runs under
  // the limit.
  gdiSetAllocationLimit(gdiDefaultAllocationMb);
  // Static, so the table's address is still valid after this routine returns.
  static const prefsImagingHooks hooks{rawPreviewAvailable, picturesDecodable, smallIconBitmap, bitmapFromFile,
                                       deleteBitmap};
  setPrefsImagingHooks(&hooks);
  // The entries are matched by position, so their order must follow the fields of miImagingHooks.
  static const miImagingHooks readers{readerPreviewBlob,      readerThumbBlobFromBytes, gdiLoadImageFile,
                                      readerRotateByOrientation, readerEncodePreview, readerDeletePicture,
                                      readerDecodeFromMemory, readerScaleImage,     gdiIcoFileImage,
                                      gdiIconToImage,         gdiShellPreviewBlob,  readerBlobFromBytes,
                                      rawLibState,            setRawLibState,       gdiMiniPreview,
                                      readerImageSize};
  setMiImagingHooks(&readers);
  gdiRegisterFileSources();
  // The drop shadow's blur is the engine's own, so effects are always there.
  g_fx = 1;
  gdiMovieLayerStart();
}

void gdiShutdown() {
  // The application object's end would otherwise load the whole font
  // configuration just to release it.
  if (g_app) pf::fontConfigSetAside();
  delete g_app;
  // With the pointer cleared, a second call neither sets the font configuration aside again nor
  // deletes anything.
  g_app = nullptr;
}

// ---- encoding ----

int32_t gdiEncoderClsid(const char16_t* mimeType, const gdiEncoder** encoder) {
  if (encoder) *encoder = nullptr;
  if (!mimeType) return -1;
  std::u16string_view want(mimeType);
  // The index returned is the position in kEncoders, so reordering the table changes it:
  // "image/bmp" gives 0 and "image/png" gives 4.
  for (int32_t i = 0; i < int32_t(std::size(kEncoders)); ++i) {
    const gdiEncoder& e = kEncoders[i];
    if (want != e.mimeType) continue;
    // An entry without a Qt name is the engine's own GIF writer and needs no plug-in. For the
    // others a missing writer ends the search, as no second entry has the same MIME type.
    if (e.qtFormat && !writerInstalled(e.qtFormat)) return -1;
    if (encoder) *encoder = &e;
    return i;
  }
  return -1;
}

// Written as Qt's JPEG writer writes the picture: the resolution in the unit
// that states it more exactly, the texts as "key: value" comments in the
// keys' order, the colour profile of a colour picture; without the writer's
// plug-in look-up, stream and row conversion.
uint8_t* gdiJpegDirect(const QImage& image, uint32_t quality, uint64_t* length) {
  pf::jpegRows rows;
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      // The three 32-bit formats keep red, green and blue in the same bits of a pixel, so one row
      // kind serves them all. Premultiplied colours go in as they are stored.
      rows = pf::jpegRows::xrgb;
      break;
    case QImage::Format_RGB888:
      rows = pf::jpegRows::rgb;
      break;
    case QImage::Format_Grayscale8:
      rows = pf::jpegRows::grey;
      break;
    default:
      return nullptr;
  }
  pf::jpegEncodeSettings settings;
  // The limit is applied while the value is still unsigned, so a huge quality becomes 100 and
  // cannot turn negative in the conversion to int.
  settings.quality = int(std::min<uint32_t>(quality, 100));
  const int dx = image.dotsPerMeterX(), dy = image.dotsPerMeterY();
  // Sums, over both axes, what rounding to whole dots per inch would lose. The centimetre error
  // below is multiplied by 2.54 so that both are in dots per inch. With 2835 dots per metre on
  // both axes, 72.009 per inch loses about 0.02 in all, while 28.35 per centimetre loses about
  // 1.78, so inches win with a density of 72. With 3000 the losses are 0.4 and 0, so 30 per
  // centimetre is written.
  const qreal diffInch = qAbs(dx * 2.54 / 100. - qRound(dx * 2.54 / 100.)) +
                         qAbs(dy * 2.54 / 100. - qRound(dy * 2.54 / 100.));
  const qreal diffCm = (qAbs(dx / 100. - qRound(dx / 100.)) + qAbs(dy / 100. - qRound(dy / 100.))) * 2.54;
  // A tie goes to centimetres, which includes a picture with no resolution set: both errors are 0
  // and the densities come out as 0.
  if (diffInch < diffCm) {
    settings.densityUnit = 1;
    settings.xDensity = uint16_t(qRound(dx * 2.54 / 100.));
    settings.yDensity = uint16_t(qRound(dy * 2.54 / 100.));
  } else {
    settings.densityUnit = 2;
    // Adding 50 before the whole-number division rounds to the nearest: 2835 gives 28 and 2850
    // gives 29.
    settings.xDensity = uint16_t((dx + 50) / 100);
    settings.yDensity = uint16_t((dy + 50) / 100);
  }
  std::vector<QByteArray> texts;
  std::vector<std::string_view> comments;
  QByteArray icc;
  // Running out of memory while the texts or the profile are gathered becomes a null result, so
  // the caller goes on to the ordinary writer instead of seeing an exception.
  try {
    for (const QString& key : image.textKeys()) {
      if (key.isEmpty()) continue;
      QByteArray comment = key.toUtf8() + ": " + image.text(key).toUtf8();
      // A JPEG segment states its length in 16 bits and counts those two bytes too, which leaves
      // 65535 - 2 = 65533 for the text.
      if (comment.size() > 65533) comment.truncate(65533);
      texts.push_back(std::move(comment));
    }
    for (const QByteArray& t : texts) comments.emplace_back(t.constData(), size_t(t.size()));
    if (rows != pf::jpegRows::grey) icc = image.colorSpace().iccProfile();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The settings only point into comments, texts and icc, so all three must stay alive and
  // unchanged until pf::jpegEncode has returned.
  settings.comments = comments.data();
  settings.commentCount = comments.size();
  settings.icc = reinterpret_cast<const uint8_t*>(icc.constData());
  settings.iccLength = size_t(icc.size());
  size_t n = 0;
  // The row length is passed separately from the width because rows may be padded. A 24-bit
  // picture 5 pixels wide has 15 bytes of pixels in a row, normally stored in 16.
  uint8_t* bytes = pf::jpegEncode(image.constBits(), size_t(image.bytesPerLine()), uint32_t(image.width()),
                                  uint32_t(image.height()), rows, settings, &n);
  if (bytes) *length = n;
  return bytes;
}

statusCode gdiEncodeToMemory(gdiPicture* image, uint8_t** bytes, uint64_t* length, uint32_t format,
                             uint32_t quality) {
  if (!bytes || !length) return stFail;
  *bytes = nullptr;
  *length = 0;
  if (!image) return stFail;
  // The direct JPEG encode needs none of the toolkit's writers: it does not
  // wait for their list (the first look loads every image plug-in).
  QImage* pixels = image->pixels();
  if (pixels && format == picJpeg && !pixels->isNull()) {
    uint64_t n = 0;
    // A null result is no error yet: the format may be one the direct road does not take, and the
    // writer below then gets its turn.
    if (uint8_t* direct = gdiJpegDirect(*pixels, quality, &n)) {
      *bytes = direct;
      *length = n;
      return stOk;
    }
  }
  const gdiEncoder* encoder = nullptr;
  if (gdiEncoderClsid(mimeOfFormat(format), &encoder) < 0) return stFail;
  QByteArray data;
  bool written = false;
  if (pixels) {
    // A missing Qt name marks the GIF entry, which is encoded by the engine itself.
    if (!encoder->qtFormat) {
      written = gifEncode(*pixels, &data);
    } else {
      QBuffer stream(&data);
      stream.open(QIODevice::WriteOnly);
      QImageWriter writer(&stream, encoder->qtFormat);
      if (format == picJpeg) writer.setQuality(int(std::min<uint32_t>(quality, 100)));
      written = writer.write(*pixels);
    }
    // Recorded before the log line below, which reads the status back. A picture without pixels
    // skips this and keeps the status it already had.
    if (!written) image->fail(gdiGenericError);
  }
  if (!written) {
    logEncodeFailure(image->status(), format, image, &data, quality);
    return stFail;
  }
  uint64_t n = 0;
  uint8_t* out = copyOut(data, &n);
  if (!out) return stFail;
  *bytes = out;
  *length = n;
  return stOk;
}

// ---- preview buffers ----

void gdiBlobFromBytes(imgBlob* out, const void* bytes, uint64_t length) {
  // The output is left as it was here, not emptied, so callers have to pass in a block that is
  // already zeroed.
  if (!out || !length || !bytes) return;
  // 100 bytes give a capacity of 106. The count is set to 100 only after the copy, so the spare 6
  // never count as data.
  if (memInitDA(out, 1, length + 6, true) != stOk) {
    memFreeDA(out);
    // Zeroed after the release, so that imgBlobHasData reads false and no stale pointer is left
    // behind to be freed twice.
    std::memset(out, 0, sizeof *out);
    return;
  }
  std::memcpy(out->data, bytes, length);
  out->count = length;
}

// The bytes as the output blob, then freed.
static void blobTakeBytes(imgBlob* out, uint8_t* bytes, uint64_t length) {
  if (bytes && length) gdiBlobFromBytes(out, bytes, length);
  // Takes ownership in every case: the bytes are freed even when the copy could not be made, and
  // freeing null does nothing.
  std::free(bytes);
}

void gdiThumbBlobFromBytes(imgBlob* out, const void* bytes, uint64_t length, uint16_t edge, uint8_t rule,
                           imgSizeReport* report) {
  if (!out) return;
  // Whatever the block held is forgotten, not freed, so a caller reusing one must release it
  // first.
  std::memset(out, 0, sizeof *out);
  uint64_t n = 0;
  uint8_t* jpeg = gdiThumbFromBytes(bytes, length, rule, int16_t(edge), &n, report);
  blobTakeBytes(out, jpeg, n);
}

// JPEG 50 bytes of a picture from a source routine, which is deleted.
static uint8_t* previewBytesOf(gdiPicture* picture, uint64_t* length, imgSizeReport* report) {
  if (!picture) {
    // Every null from a source routine is reported as a missing file, replacing any status the
    // routine itself had put into the report.
    if (report) report->status = stFileNotFound;
    return nullptr;
  }
  uint8_t* bytes = nullptr;
  // The result need not be tested: a failed encode leaves bytes null and the length 0, which
  // blobTakeBytes turns into an empty block.
  gdiEncodeToMemory(picture, &bytes, length, picJpeg, jpegPreviewQuality);
  delete picture;
  return bytes;
}

void gdiPreviewBlob(imgBlob* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                    uint32_t source) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  uint64_t n = 0;
  uint8_t* bytes = nullptr;
  // Two roads deliver encoded bytes directly, while the PPM and viewer roads deliver a picture
  // that previewBytesOf encodes and deletes. A code not listed here goes to the by-type hook.
  switch (source) {
    case prvDecoded:
      bytes = gdiThumbnail(path, rule, edge, &n, report);
      break;
    case prvRawLib:
      // No preview is made for this source. The call only settles an unknown state as absent, and
      // the output stays empty.
      rawPreviewAvailable();
      return;
    case prvPpm:
      bytes = previewBytesOf(gdiLoadPpm(path, edge, report), &n, report);
      break;
    case prvViewer:
      bytes = previewBytesOf(gdiHooks().viewerThumbImage(path, rule, edge, report), &n, report);
      break;
    default:
      bytes = gdiHooks().thumbBlobByType(path, rule, edge, &n, report);
      break;
  }
  blobTakeBytes(out, bytes, n);
}

void gdiEncodeBlob(imgBlob* out, gdiPicture* image, uint32_t format, uint32_t quality) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!image) return;
  uint8_t* bytes = nullptr;
  uint64_t n = 0;
  if (gdiEncodeToMemory(image, &bytes, &n, format, quality) != stOk || !bytes || !n) {
    std::free(bytes);
    bytes = nullptr;
    n = 0;
    // Failsafe: the picture drawn afresh into a new bitmap of its own size.
    uint32_t w = image->width(), h = image->height();
    // The edge parameter is a signed 16-bit number, so the longer side is capped at 32767. An 800
    // × 600 picture is redrawn at 800; one 40000 wide is scaled down to 32767.
    int16_t side = int16_t(std::min<uint32_t>(w > h ? w : h, 0x7FFF));
    gdiPicture* redrawn = nullptr;
    gdiScaleImage(image, side, &redrawn, nullptr, false);
    // The output was zeroed at the start, so leaving here hands out an empty block.
    if (!redrawn) return;
    bool ok = gdiEncodeToMemory(redrawn, &bytes, &n, format, quality) == stOk && bytes && n;
    logMsg(logDetail, ok ? "used failsafe to obtain photo." : "tried failsafe for photo, but failed.", int64_t(n),
           int64_t(reinterpret_cast<uintptr_t>(bytes) & 0xFFFFFFFF), LOGSRC, __LINE__);
    // Only the redrawn copy is deleted; the picture passed in remains the caller's.
    delete redrawn;
  }
  blobTakeBytes(out, bytes, n);
}

// ---- decoding ----

statusCode gdiDecodeFromMemory(const void* bytes, uint64_t length, gdiPicture** out) {
  if (!out) return stFail;
  *out = nullptr;
  if (!bytes || !length) return stFail;
  *out = gdiPicture::fromBytes(bytes, length);
  return *out ? stOk : stFail;
}

void gdiImageSizeFromBytes(gdiRect* out, const void* bytes, uint64_t length) {
  if (!out) return;
  *out = gdiRect{0, 0, 0, 0};
  gdiPicture* p = nullptr;
  // Bytes that cannot be decoded may still yield a picture, with a size of 0, so they also end in
  // an all-zero rectangle.
  if (gdiDecodeFromMemory(bytes, length, &p) != stOk) return;
  out->width = int32_t(p->width());
  out->height = int32_t(p->height());
  delete p;
}

// ---- small picture makers ----

gdiPicture* gdiFilledBitmap(int32_t width, int32_t height, colorRef color) {
  gdiPicture* p = gdiPicture::blank(width, height, QImage::Format_ARGB32);
  // The conversion swaps red and blue: the colour 0x00112233 fills the pixels with 0xFF332211.
  if (p) p->pixels()->fill(gdiArgbOf(color));
  return p;
}

void gdiIconSize(gdiRect* out, gdiPicture* icon) {
  if (!out) return;
  *out = gdiRect{0, 0, 0, 0};
  // No icon leaves a width of 0, which gdiIconToImage relies on to reach its branch for nothing to
  // draw.
  if (!icon) return;
  out->width = int32_t(icon->width());
  out->height = int32_t(icon->height());
}

gdiPicture* gdiIconToImage(gdiPicture* icon, int32_t edge, colorRef background) {
  gdiPicture* canvas = gdiFilledBitmap(edge, edge, background);
  if (!canvas) return nullptr;
  gdiRect size{};
  gdiIconSize(&size, icon);
  int32_t w = size.width, drawn;
  // Only the width decides, and the icon is drawn as a square, so one that is not square is
  // stretched. On an edge of 48, a width of 16 is doubled to 32, a width of 32 is kept and a width
  // of 40 is enlarged to 48. The offsets are 24 - 16 = 8 for the first two and 0 for the last.
  if (w <= edge / 2) drawn = 2 * w;
  else if (w <= 2 * edge / 3) drawn = w;
  else drawn = edge;
  int32_t offset = drawn < edge ? edge / 2 - drawn / 2 : 0;
  QImage* pixels = icon ? icon->pixels() : nullptr;
  // A missing or empty icon still gives the caller the plain background square. Null is returned
  // only when the canvas could not be made.
  if (!pixels || drawn <= 0) {
    logErr(stFail, LOGSRC, __LINE__, w, edge);
    return canvas;
  }
  QPainter painter(canvas->pixels());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(offset, offset, drawn, drawn), *pixels);
  return canvas;
}

QImage* gdiToHBitmap(gdiPicture* bitmap) {
  if (!bitmap) return nullptr;
  QImage* pixels = bitmap->pixels();
  if (!pixels) return nullptr;
  // A QImage copy shares its pixels until one side writes to them, so this is cheap and remains
  // valid after the picture is deleted. The non-throwing new gives null when memory is short.
  return new (std::nothrow) QImage(*pixels);
}

// ---- kinds for the outside viewer ----

bool gdiNeedsViewerCode(uint32_t code) {
  static constexpr uint32_t kCodes[] = {
      ftCode(".psd"), ftCode(".PSD"), ftCode("webp"), ftCode("WEBP"), ftCode("heic"), ftCode("HEIC"),
      ftCode("heif"), ftCode("HEIF"), ftCode(".HIF"), ftCode("hif"),  ftCode("HIF"),  ftCode("avif"),
      ftCode("AVIF"), ftCode(".eps"), ftCode(".EPS"), ftCode(".svg"), ftCode(".SVG"), ftCode(".exr"),
      ftCode(".EXR"), ftCode(".DCM"), ftCode(".gpr"), ftCode(".GPR"),
  };
  // Codes are compared exactly, so upper and lower case count as different kinds and each spelling
  // needs its own entry in the list.
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

bool gdiNeedsViewer(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return gdiNeedsViewerCode(code);
}

// ---- the movie line ----

void gdiMovieInfoText(const movieInfoRecord& info) {
  strBlock line = strFormat(u"movieInfo: %dx%d px; ", info.width, info.height);
  // The codec's characters, first character most significant, blanks kept.
  strAppend(&line, strFromFourCC(__builtin_bswap32(info.videoCodec), false), true);
  strAppendFormat(&line, u" ; %f sec.; %d kbps; %f fps", info.duration, info.bitRate, info.frameRate);
  // Both sides must be set; a preview with only one of them known is left out of the line.
  if (info.previewWidth && info.previewHeight)
    strAppendFormat(&line, u"prv: %dx%d pixels; ", info.previewWidth, info.previewHeight);
  if (info.error) {
    strAppendAnsi(&line, "movErr: ");
    // Error -1 is written as a fixed text. Any other code is shown as an unsigned 32-bit number,
    // so -2 appears as 4294967294.
    if (info.error == -1) strAppendAnsi(&line, "-1L");
    else strAppendFormat(&line, u"%lu", uint32_t(int32_t(info.error)));
  }
  strSetTempMark(&line);
  logStr(logNormal, line, 0, 0, LOGSRC, __LINE__);
}

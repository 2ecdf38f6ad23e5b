// graphicsEngine: the images of icon files and the desktop's previews of
// files; the program's pictures and icons and the theme's icons of file types.
#include "imaging/graphicsIcons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/byteOrder.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/shellThumbnail.h"

namespace {

// An icon directory is one 6-byte header followed by a 16-byte entry per image, so a file with
// three images has 6 + 3 * 16 = 54 bytes of directory. The image data lie wherever the entries'
// offsets point.
constexpr uint32_t kIcoHeader = 6;
constexpr uint32_t kIcoEntry = 16;

// A picture of one image of the icon file: its bytes behind a directory of
// that one entry, so that the decoder never looks at the other entries.
gdiPicture* iconOf(const uint8_t* entry, const uint8_t* data, uint32_t size) {
  // The sum is formed in 64 bits, so a size near the 32-bit limit cannot wrap to a small
  // allocation.
  const uint64_t total = kIcoHeader + kIcoEntry + uint64_t(size);
  uint8_t* file = new (std::nothrow) uint8_t[total];
  if (!file) return nullptr;
  const uint8_t header[kIcoHeader] = {0, 0, 1, 0, 1, 0};
  std::memcpy(file, header, kIcoHeader);
  std::memcpy(file + kIcoHeader, entry, kIcoEntry);
  // The copied entry still holds the image's offset in the original file. Here the data follow the
  // single entry directly, so the offset becomes 6 + 16 = 22.
  putLE32(file + kIcoHeader + 12, kIcoHeader + kIcoEntry);
  std::memcpy(file + kIcoHeader + kIcoEntry, data, size);
  gdiPicture* picture = gdiPicture::fromBytes(file, total);
  delete[] file;
  if (picture && (picture->width() == 0 || !picture->pixels())) {
    delete picture;
    return nullptr;
  }
  return picture;
}

}  // namespace

// Picks a side length first, then an entry of that side. With sides 16, 32 and 48, wanted 100
// takes 48 (all are smaller) and wanted 40 takes 32, since 32 is at least 40 / 2. With sides 16
// and 256, wanted 48 takes 256, because 16 is below 24 and would have to be enlarged too much. On
// false, index is -1.
bool gdiIcoChoose(const uint8_t* directory, uint64_t length, uint32_t wanted, gdiIcoChoice* out) {
  if (!out) return false;
  *out = gdiIcoChoice{};
  out->index = -1;
  out->highestAbove = 256;
  if (!directory || length < kIcoHeader) return false;
  const uint32_t count = getLE16(directory + 4);
  if (getLE16(directory) != 0 || getLE16(directory + 2) != 1 || count == 0) return false;
  // The loops below read count entries without further checks, so the whole directory has to be
  // inside length.
  if (length < kIcoHeader + uint64_t(count) * kIcoEntry) return false;
  out->count = count;
  bool above = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = directory + kIcoHeader + uint64_t(i) * kIcoEntry;
    // The side is a single byte in which 0 stands for 256. Only the width byte is looked at; the
    // height is taken to be the same.
    const uint32_t side = e[0] ? e[0] : 256;
    out->largest = std::max(out->largest, side);
    if (side <= wanted) out->largestNotAbove = std::max(out->largestNotAbove, side);
    // Despite its name this keeps the smallest side above the wanted one; the flag lets the first
    // such side replace the preset 256.
    if (side > wanted && (!above || side < out->highestAbove)) out->highestAbove = side, above = true;
    // This is the maximum over all entries, so it can exceed the depth of the image finally
    // chosen.
    out->bits = std::max<uint32_t>(out->bits, getLE16(e + 6));
  }
  if (out->largest < wanted) out->chosen = out->largest;
  else if (out->largestNotAbove >= wanted / 2) out->chosen = out->largestNotAbove;
  else out->chosen = out->highestAbove;
  // The image of that size with the most bits.
  uint32_t bestBits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = directory + kIcoHeader + uint64_t(i) * kIcoEntry;
    const uint32_t side = e[0] ? e[0] : 256;
    if (side != out->chosen) continue;
    const uint32_t bits = getLE16(e + 6);
    // The comparison is strict, so among entries of equal side and depth the first one wins. The
    // index test accepts a first match even when its bit count is 0.
    if (out->index < 0 || bits > bestBits) out->index = int32_t(i), bestBits = bits;
  }
  return out->index >= 0;
}

namespace {

// Reads length bytes at the offset into dest: true when they were read.
using icoReadAt = bool (*)(void* context, uint64_t offset, uint64_t length, uint8_t* dest);

// The chosen image of an icon file of the size, read through the reader.
gdiPicture* icoImage(icoReadAt read, void* context, uint64_t fileSize, int32_t wanted, imgSizeReport* report) {
  // Reads in three steps: the header for the count, the whole directory for the choice, then only
  // the chosen image's bytes. The reader hides whether the source is a file or memory; context is
  // passed through to it untouched.
  uint8_t head[kIcoHeader] = {};
  if (fileSize < kIcoHeader || !read(context, 0, kIcoHeader, head)) return nullptr;
  const uint64_t length = kIcoHeader + uint64_t(getLE16(head + 4)) * kIcoEntry;
  // Checked before allocating, so the count field cannot ask for more than the file holds. A
  // 16-bit count limits the directory to 6 + 65535 * 16 = 1048566 bytes in any case.
  if (length > fileSize) return nullptr;
  uint8_t* directory = new (std::nothrow) uint8_t[length];
  gdiIcoChoice c{};
  gdiPicture* icon = nullptr;
  const uint32_t ps = uint32_t(std::max(wanted, 0));
  if (directory && read(context, 0, length, directory) && gdiIcoChoose(directory, length, ps, &c)) {
    logFmt(logDetail, LOGSRC, __LINE__, "found icon sizes: ln %lu, hn %lu, lg %lu, ps %lu, ls: %lu ; bpp: %lu",
           c.largestNotAbove, c.highestAbove, c.largest, ps, c.chosen, c.bits);
    const uint8_t* entry = directory + kIcoHeader + uint64_t(c.index) * kIcoEntry;
    const uint32_t size = getLE32(entry + 8), offset = getLE32(entry + 12);
    // An empty image, one over the limit, or one reaching past the end of the file gets no buffer,
    // and the result stays null. The offset is widened before adding, so the sum cannot wrap.
    uint8_t* data = size && size <= gdiIcoImageLimit && uint64_t(offset) + size <= fileSize
                        ? new (std::nothrow) uint8_t[size]
                        : nullptr;
    // iconOf copies the bytes into its own buffer, so data can be freed right after it.
    if (data && read(context, offset, size, data)) icon = iconOf(entry, data, size);
    delete[] data;
    // The report is filled only for an image that decoded. Its sizes come from the directory
    // entry, not from the decoded pixels, and the depth is the file's maximum.
    if (icon && report) {
      report->sourceWidth = c.chosen;
      report->sourceHeight = c.chosen;
      report->depth = c.bits;
    }
  }
  delete[] directory;
  return icon;
}

// The context must point to an open fileHandle; anything but stOk counts as not read.
bool readIcoFile(void* context, uint64_t offset, uint64_t length, uint8_t* dest) {
  return readFile(*static_cast<fileHandle*>(context), offset, length, dest, true) == stOk;
}

// Borrows the caller's bytes, which must outlive the icoImage call.
struct icoBytes {
  const uint8_t* bytes;
  uint64_t length;
};

// The range is tested by subtraction, so a huge length cannot overflow the check. With 100 bytes,
// offset 90 and length 20 fail because 20 > 10.
bool readIcoBytes(void* context, uint64_t offset, uint64_t length, uint8_t* dest) {
  const auto* b = static_cast<icoBytes*>(context);
  if (offset > b->length || length > b->length - offset) return false;
  std::memcpy(dest, b->bytes + offset, length);
  return true;
}

}  // namespace

// The handle is closed whether or not an image was found. The caller owns the returned picture.
gdiPicture* gdiIcoFileImage(const strBlock& path, int32_t wanted, imgSizeReport* report) {
  fileHandle h = pf::noFile;
  if (feOpen(path, &h, false, 0, false) != stOk) return nullptr;
  int64_t size = 0;
  gdiPicture* icon = feHandleSize(h, &size) == stOk && size > 0
                         ? icoImage(readIcoFile, &h, uint64_t(size), wanted, report)
                         : nullptr;
  feClose(h);
  return icon;
}

gdiPicture* gdiIcoImageOf(const uint8_t* bytes, uint64_t length, int32_t wanted, imgSizeReport* report) {
  if (!bytes) return nullptr;
  icoBytes b{bytes, length};
  return icoImage(readIcoBytes, &b, length, wanted, report);
}

// An edge outside 1 to 65535 is passed on as 0. The length is cleared first, so it reads 0 when
// the desktop has no thumbnail.
uint8_t* gdiShellPreviewBlob(const strBlock& path, int32_t edge, uint64_t* length) {
  if (length) *length = 0;
  // The desktop's thumbnail of the file, from its cache or its thumbnail service.
  const uint16_t asked = edge > 0 && edge <= 0xFFFF ? uint16_t(edge) : 0;
  std::string png;
  uint8_t* jpeg = nullptr;
  // The scaler takes a signed 16-bit edge, so an edge of 40000 is asked of the desktop as it is
  // but scaled with 32767.
  if (uShellThumbnail(path, asked, 0, &png))
    jpeg = gdiThumbFromBytes(png.data(), png.size(), scaleIfLarger, int16_t(std::min<int32_t>(asked, 0x7FFF)),
                             length, nullptr);
  if (!jpeg) logMsgStr(logDetail, path, "obtaining preview for file from shell failed... ", 0, 0, 0, LOGSRC, __LINE__);
  return jpeg;
}

// ---- the program's pictures and icons, the theme's icons ----

namespace {

// The sizes the program's icons are drawn at.
constexpr int32_t kDrawnSizes[] = {16, 32, 48, 128};

// A decoded picture of a compiled-in resource file; none when there is none.
gdiPicture* resourcePicture(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray bytes = file.readAll();
  gdiPicture* picture = nullptr;
  // A missing, empty or undecodable resource all end as null, so callers need only one test.
  if (bytes.isEmpty() || gdiDecodeFromMemory(bytes.constData(), uint64_t(bytes.size()), &picture) != stOk)
    return nullptr;
  if (!picture->width() || !picture->pixels()) {
    delete picture;
    return nullptr;
  }
  return picture;
}

// The picture scaled smoothly to size x size (a new picture); none for none.
gdiPicture* squareOf(const QImage& image, int32_t size) {
  // The aspect ratio is not kept: a 64 x 48 image is stretched to fill the square. The null test
  // also covers an icon for which no drawn size was found.
  if (image.isNull() || size < 1) return nullptr;
  if (image.width() == size && image.height() == size) return gdiPicture::fromImage(image);
  return gdiPicture::fromImage(
      image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32));
}

// The extension of the path's name with its dot (at most 30 characters), as
// Qt text; empty without one.
QString extensionOf(const strBlock& path) {
  // The folder part is cut off first, so a dot in a folder name is not taken for an extension.
  // "/a.b/readme" and ".profile" give nothing, "x.tar.gz" gives ".gz".
  std::u16string_view p = strView(path);
  const size_t slash = p.rfind(u'/');
  const std::u16string_view name = slash == std::u16string_view::npos ? p : p.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || name.size() - dot > 30) return QString();
  const std::u16string_view ext = name.substr(dot);
  return QString::fromUtf16(ext.data(), qsizetype(ext.size()));
}

QColor buttonColour() { return QGuiApplication::palette().color(QPalette::Button); }

}  // namespace

gdiPicture* gdiLoadResourceBitmap(uint16_t id) {
  return resourcePicture(QStringLiteral(":/pictures/%1.jpg").arg(id));
}

// Relies on kDrawnSizes being in ascending order. Size 20 passes 16, stops at 32 and scales down;
// size 200 ends with 128 and scales up. A size missing from the resources is skipped.
gdiPicture* gdiResourceIcon(uint16_t id, int32_t size) {
  if (size < 1) return nullptr;
  // The smallest drawn size that is not smaller, else the largest there is.
  QImage best;
  for (int32_t drawn : kDrawnSizes) {
    QImage image(QStringLiteral(":/icons/%1_%2.png").arg(id).arg(drawn));
    if (image.isNull()) continue;
    best = image;
    if (drawn >= size) break;
  }
  return squareOf(best.convertToFormat(QImage::Format_ARGB32), size);
}

// Matches by name alone, so the file need not exist and is not opened. An unknown type gives a
// null icon, which lets the caller use its own file icon.
QIcon gdiThemeFileIcon(const QString& fileName) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return QIcon();
  const QIcon icon = QIcon::fromTheme(type.iconName());
  return icon.isNull() ? QIcon::fromTheme(type.genericIconName()) : icon;
}

gdiPicture* gdiShellFileIcon(const strBlock& path, int32_t size) {
  if (size < 1) return nullptr;
  if (feIsFolder(path)) return gdiResourceIcon(gdiIconFolder, size);
  return gdiFileTypeIcon(path, size);
}

gdiPicture* gdiFileTypeIcon(const strBlock& path, int32_t size) {
  if (size < 1) return nullptr;
  const QString ext = extensionOf(path);
  // Only the extension decides: "Report.pdf" is looked up as "x.pdf", so a type tied to a full
  // file name is not matched.
  const QIcon icon = ext.isEmpty() ? QIcon() : gdiThemeFileIcon(QStringLiteral("x") + ext);
  if (icon.isNull()) return gdiResourceIcon(gdiIconFile, size);
  // QIcon may return a pixmap smaller than requested, so squareOf brings it to the exact size.
  return squareOf(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32), size);
}

// Flattens the icon's transparency onto the palette's button colour, which replaces the white the
// canvas starts with. The icon stays the caller's to delete.
gdiPicture* gdiIconBitmap(gdiPicture* icon, int32_t size) {
  QImage* pixels = icon ? icon->pixels() : nullptr;
  if (!pixels || size < 1) return nullptr;
  gdiPicture* canvas = gdiFilledBitmap(size, size, 0xFFFFFF);
  if (!canvas) return nullptr;
  QImage* target = canvas->pixels();
  target->fill(buttonColour());
  QPainter painter(target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, size, size), *pixels);
  return canvas;
}

// The result is 32 x 32 whatever size is passed. Images and videos try a preview of their content
// first; the background applies only to that, as icons are drawn on the button colour.
gdiPicture* gdiIconForFile(const strBlock& path, int32_t size, colorRef background) {
  (void)size;
  constexpr int32_t kEdge = 32;
  if (ftIsImageExt(path) || ftIsVideoExt(path)) {
    gdiPicture* picture = gdiLoadBitmapForFile(path, scaleIfLarger, kEdge, nullptr);
    gdiPicture* canvas = nullptr;
    if (picture) gdiFitImage(picture, kEdge, true, false, background, &canvas, nullptr);
    delete picture;
    // A preview that could not be loaded or fitted leaves canvas null, and the file's type icon is
    // used instead.
    if (canvas) return canvas;
  }
  gdiPicture* icon = gdiShellFileIcon(path, kEdge);
  gdiPicture* bitmap = gdiIconBitmap(icon, kEdge);
  delete icon;
  return bitmap;
}

// The 13-pixel icon is normally scaled down from the 16-pixel drawing. A missing id is logged and
// gives null.
gdiPicture* gdiSmallIconBitmap(uint16_t id) {
  constexpr int32_t kSmall = 13;
  gdiPicture* icon = gdiResourceIcon(id, kSmall);
  if (!icon) {
    logErr(stFail, LOGSRC, __LINE__, id);
    return nullptr;
  }
  gdiPicture* bitmap = gdiIconBitmap(icon, kSmall);
  delete icon;
  return bitmap;
}

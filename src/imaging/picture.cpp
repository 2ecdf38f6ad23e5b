// The picture layer: QImage, QImageReader and QImageWriter behind one object.
#include "imaging/picture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/jpegEmbedded.h"
#include "platform/jpegDecode.h"
#include "system/fileEngine.h"

namespace {

constexpr int kDefaultDpm = 3780;  // 96 dpi

// True when a decode of the size needs more than the allocation limit (four
// bytes a pixel, what the readers allocate for colour pictures).
bool beyondLimit(QSize s) {
  int mb = QImageReader::allocationLimit();
  if (mb <= 0 || !s.isValid()) return false;
  return uint64_t(s.width()) * uint64_t(s.height()) * 4 > uint64_t(mb) << 20;
}

bool painterFormat(QImage::Format f) {
  switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB16:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return true;
    default:
      return false;
  }
}

// JPEG files up to this size are read whole at once and decoded from memory.
constexpr int64_t kWholeJpeg = 64 << 20;

bool jpegSignature(const uint8_t* b, size_t n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The rows of a decode: a new image of the reduced size, refused beyond the
// allocation limit as the readers refuse it.
uint8_t* imageRows(void* context, uint32_t width, uint32_t height, pf::jpegPixels pixels, size_t* stride) {
  auto* image = static_cast<QImage*>(context);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || beyondLimit(QSize(int(width), int(height))))
    return nullptr;
  *image = QImage(int(width), int(height), pixels == pf::jpegPixels::grey ? QImage::Format_Grayscale8
                                                                            : QImage::Format_RGB32);
  if (image->isNull()) return nullptr;
  *stride = size_t(image->bytesPerLine());
  return image->bits();
}

// A JPEG in memory reduced in the DCT to eighths/8, with what the
// picture reader keeps of the file beside the pixels: the resolution, the
// comments as texts ("key: value", else a "Description"), the colour
// profile. Null where libjpeg cannot decode it here.
QImage decodeReduced(const QByteArray& bytes, uint32_t eighths) {
  QImage image;
  pf::jpegInfo info;
  const pf::jpegTarget target{&image, imageRows};
  if (!pf::jpegDecodeReduced(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), eighths,
                             target, &info))
    return QImage();
  if (info.densityUnit == 1) {
    image.setDotsPerMeterX(int(100. * info.xDensity / 2.54));
    image.setDotsPerMeterY(int(100. * info.yDensity / 2.54));
  } else if (info.densityUnit == 2) {
    image.setDotsPerMeterX(int(100. * info.xDensity));
    image.setDotsPerMeterY(int(100. * info.yDensity));
  }
  for (const std::string& comment : info.comments) {
    const QString s = QString::fromUtf8(comment.data(), qsizetype(comment.size()));
    const qsizetype at = s.indexOf(QLatin1String(": "));
    if (at == -1 || s.indexOf(QLatin1Char(' ')) < at) image.setText(QStringLiteral("Description"), s);
    else image.setText(s.left(at), s.mid(at + 2));
  }
  if (!info.iccProfile.empty())
    image.setColorSpace(QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(info.iccProfile.data()), qsizetype(info.iccProfile.size()))));
  return image;
}

}  // namespace

void gdiSetAllocationLimit(int megabytes) { QImageReader::setAllocationLimit(megabytes); }
int gdiAllocationLimit() { return QImageReader::allocationLimit(); }

gdiPicture* gdiPicture::fromBytes(const void* bytes, uint64_t length) {
  auto* p = new (std::nothrow) gdiPicture;
  if (!p) return nullptr;
  try {
    p->bytes_ = QByteArray(static_cast<const char*>(bytes), qsizetype(length));
  } catch (const std::bad_alloc&) {
    delete p;
    return nullptr;
  }
  p->probe();
  return p;
}

gdiPicture* gdiPicture::fromFile(pf::fileHandle fd) {
  auto* p = new (std::nothrow) gdiPicture;
  if (!p) {
    feClose(fd);
    return nullptr;
  }
  p->fd_ = fd;
  // A JPEG of a reasonable size is read whole in one read: the header, the
  // embedded pictures and the decode then come from memory.
  uint8_t head[3];
  const int64_t size = pf::fileSizeOf(fd);
  if (size > 3 && size <= kWholeJpeg && pf::readAt(fd, 0, head, 3) == 3 && jpegSignature(head, 3)) {
    try {
      QByteArray whole(qsizetype(size), Qt::Uninitialized);
      if (pf::readAt(fd, 0, whole.data(), size_t(size)) == size) {
        p->bytes_ = std::move(whole);
        feClose(p->fd_);
        p->fd_ = pf::noFile;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  if (!p->probe()) {
    delete p;
    return nullptr;
  }
  return p;
}

gdiPicture* gdiPicture::fromImage(QImage image) {
  auto* p = new (std::nothrow) gdiPicture;
  if (!p) return nullptr;
  if (image.isNull()) p->status_ = gdiOutOfMemory;
  p->size_ = image.size();
  p->image_ = std::move(image);
  return p;
}

gdiPicture* gdiPicture::blank(int32_t width, int32_t height, QImage::Format format) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage image(width, height, format);
  if (image.isNull()) return nullptr;
  return fromImage(std::move(image));
}

gdiPicture::~gdiPicture() { dropSource(); }

void gdiPicture::dropSource() {
  bytes_ = QByteArray();
  if (fd_ != pf::noFile) feClose(fd_);
  fd_ = pf::noFile;
}

int gdiPicture::dotsPerMeterX() const {
  return !image_.isNull() && image_.dotsPerMeterX() > 0 ? image_.dotsPerMeterX() : kDefaultDpm;
}
int gdiPicture::dotsPerMeterY() const {
  return !image_.isNull() && image_.dotsPerMeterY() > 0 ? image_.dotsPerMeterY() : kDefaultDpm;
}

// Runs the reader over the source: a buffer sharing the bytes, or the file
// read from its start.
template <class F>
static auto withSource(const QByteArray& bytes, pf::fileHandle fd, F&& f) {
  if (!bytes.isNull()) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return f(&buffer);
  }
  QFile file;
  file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
  file.seek(0);
  return f(&file);
}

bool gdiPicture::probe() {
  // A JPEG in memory: the header through libjpeg, as the reader would read it.
  const auto* b = reinterpret_cast<const uint8_t*>(bytes_.constData());
  if (!bytes_.isNull() && jpegSignature(b, size_t(bytes_.size()))) {
    pf::jpegInfo info;
    if (pf::jpegReadInfo(b, size_t(bytes_.size()), &info, false) && info.width && info.height &&
        info.width <= 0xFFFFu && info.height <= 0xFFFFu) {
      format_ = "jpeg";
      size_ = QSize(int(info.width), int(info.height));
      return true;
    }
  }
  bool ok = withSource(bytes_, fd_, [this](QIODevice* dev) {
    QImageReader r(dev);
    r.setDecideFormatFromContent(true);
    r.setAutoTransform(false);
    if (!r.canRead()) return false;
    format_ = r.format();
    size_ = r.size();
    return true;
  });
  if (!ok) {
    status_ = gdiUnknownImageFormat;
    size_ = QSize();
    dropSource();
    return false;
  }
  // A format whose header tells no size is decoded at once.
  if (!size_.isValid()) {
    QImage image = readSource(QSize());
    if (image.isNull()) {
      size_ = QSize();
      dropSource();
      return false;
    }
    setPixels(std::move(image));
  }
  return true;
}

QImage gdiPicture::readSource(QSize scaled) {
  // A JPEG in memory read at a smaller size is decoded here straight into
  // the picture's pixels, as the reader decodes it (the DCT reduced to the
  // eighths it picks, then scaled smoothly to the size), without the
  // reader's second pass over every row; what libjpeg refuses here goes to
  // the reader as before.
  if (scaled.isValid() && !scaled.isEmpty() && format_ == "jpeg" && !bytes_.isNull() && size_.isValid()) {
    const double f = std::min(double(size_.width()) / scaled.width(), double(size_.height()) / scaled.height());
    const uint32_t eighths = uint32_t(std::clamp(int(std::ceil(8 / f)), 1, 8));
    QImage image = decodeReduced(bytes_, eighths);
    if (!image.isNull() && image.size() != scaled)
      image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.isNull()) return image;
  }
  QImage image;
  bool readable = withSource(bytes_, fd_, [&](QIODevice* dev) {
    QImageReader r(dev, format_);
    r.setAutoTransform(false);
    if (scaled.isValid()) r.setScaledSize(scaled);
    image = r.read();
    return !image.isNull();
  });
  if (!readable) status_ = beyondLimit(size_) ? gdiOutOfMemory : gdiGenericError;
  return image;
}

QImage* gdiPicture::pixels() {
  if (image_.isNull()) {
    if (!hasSource()) {
      if (status_ == gdiOk) status_ = gdiWrongState;
      return nullptr;
    }
    QImage image = readSource(QSize());
    if (image.isNull()) return nullptr;  // the source stays for scaled reads
    setPixels(std::move(image));
  }
  return &image_;
}

QImage* gdiPicture::paintable() {
  QImage* image = pixels();
  if (!image || painterFormat(image->format())) return image;
  QImage converted = image->convertToFormat(image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                      : QImage::Format_RGB32);
  if (converted.isNull()) {
    status_ = gdiOutOfMemory;
    return nullptr;
  }
  image_ = std::move(converted);
  return &image_;
}

// The bytes of the source at the offset: a copy of the bytes held, or what
// the file gives there; empty when they are not all there.
static QByteArray sourceBytes(const QByteArray& bytes, pf::fileHandle fd, uint64_t offset, uint64_t length) {
  if (!bytes.isNull()) {
    if (offset > uint64_t(bytes.size()) || length > uint64_t(bytes.size()) - offset) return QByteArray();
    return bytes.mid(qsizetype(offset), qsizetype(length));
  }
  QByteArray out;
  try {
    out.resize(qsizetype(length));
  } catch (const std::bad_alloc&) {
    return QByteArray();
  }
  if (pf::readAt(fd, offset, out.data(), size_t(length)) != int64_t(length)) return QByteArray();
  return out;
}

QImage gdiPicture::embeddedRead(QSize size) {
  // The segments that can point to embedded pictures lie in the first two
  // segments' worth of bytes (each at most 64 KB); an embedded picture is
  // read only when it is smaller than this much of the file's own.
  constexpr uint64_t kHead = 256 * 1024, kLargest = 16u << 20;
  const int64_t total = bytes_.isNull() ? pf::fileSizeOf(fd_) : int64_t(bytes_.size());
  if (total <= 0) return QImage();
  // Bytes held are looked at where they are; of a file its head is read.
  const uint64_t headLength = std::min<uint64_t>(uint64_t(total), kHead);
  const QByteArray head = bytes_.isNull() ? sourceBytes(bytes_, fd_, 0, headLength)
                                          : QByteArray::fromRawData(bytes_.constData(), qsizetype(headLength));
  const std::vector<gdiEmbeddedJpeg> found = gdiJpegEmbeddedPictures(
      reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), uint64_t(total));
  const uint64_t W = uint64_t(size_.width()), H = uint64_t(size_.height());
  QByteArray best;
  uint64_t bestArea = W * H;
  for (const gdiEmbeddedJpeg& e : found) {
    if (e.length > kLargest) continue;
    QByteArray data = e.offset + e.length <= uint64_t(head.size()) ? head.mid(qsizetype(e.offset), qsizetype(e.length))
                                                                     : sourceBytes(bytes_, fd_, e.offset, e.length);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader r(&buffer, "jpeg");
    const QSize s = r.size();
    if (!s.isValid()) continue;
    const uint64_t w = uint64_t(s.width()), h = uint64_t(s.height());
    const uint64_t skew = w * H > h * W ? w * H - h * W : h * W - w * H;
    if (w < uint64_t(size.width()) || h < uint64_t(size.height()) || skew > std::max(W, H) || w * h >= bestArea)
      continue;
    best = std::move(data);
    bestArea = w * h;
  }
  if (best.isNull()) return QImage();
  QBuffer buffer(&best);
  buffer.open(QIODevice::ReadOnly);
  QImageReader r(&buffer, "jpeg");
  r.setAutoTransform(false);
  r.setScaledSize(size);
  return r.read();
}

QImage gdiPicture::scaledRead(QSize size) {
  if (size.isEmpty()) {
    status_ = gdiInvalidParameter;
    return QImage();
  }
  if (image_.isNull() && hasSource() && format_ == "jpeg")
    if (QImage embedded = embeddedRead(size); !embedded.isNull()) return embedded;
  if (image_.isNull() && hasSource()) return readSource(size);
  QImage* image = pixels();
  if (!image) return QImage();
  QImage scaled = image->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) status_ = gdiOutOfMemory;
  return scaled;
}

QImage gdiPicture::smoothRead(QSize size) {
  if (size.isEmpty()) {
    status_ = gdiInvalidParameter;
    return QImage();
  }
  QImage decoded;
  if (image_.isNull() && hasSource() && format_ == "jpeg") {
    int w = size_.width(), h = size_.height(), k = 8;
    for (; k > 1; k /= 2)
      if ((w + k - 1) / k >= 2 * size.width() && (h + k - 1) / k >= 2 * size.height()) break;
    // Without such a reduction the reader's smoothing scaler reduces the
    // full-size rows one by one, so the full size is never held.
    if (k == 1) return readSource(size);
    decoded = readSource(QSize((w + k - 1) / k, (h + k - 1) / k));
    if (decoded.isNull()) return QImage();
  } else {
    QImage* image = pixels();
    if (!image) return QImage();
    decoded = *image;
  }
  if (decoded.size() == size) return decoded;
  QImage scaled = decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) status_ = gdiOutOfMemory;
  return scaled;
}

void gdiPicture::setPixels(QImage image) {
  dropSource();
  size_ = image.size();
  image_ = std::move(image);
}

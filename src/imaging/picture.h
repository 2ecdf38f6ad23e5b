// The picture layer under the image engine: one picture object over QImage,
// QImageReader and QImageWriter with the semantics the engine was designed
// for.
//
// - A picture never throws. Each call that fails records its status in the
//   picture (the numbers of gdiStatus); status() is that of the last failed
//   call, 0 while none failed.
// - Whoever receives a picture owns it and deletes it.
// - A picture read from a file or from bytes keeps its encoded source until
//   its pixels are needed. Its size comes from the header; a scaled read of
//   the source (QImageReader::setScaledSize, which a JPEG decodes reduced in
//   the DCT) never decodes the full size. A JPEG file of up to 64 MB is read
//   whole at once, and its scaled reads are decoded from memory through
//   libjpeg (platform/jpegDecode.h) into the pixels the reader would give:
//   the same reduction, smooth scaling, resolution, texts and colour
//   profile. The first call that needs the pixels decodes the whole picture
//   and drops the source.
// - Files are read through a descriptor of the file layer, never by a Qt
//   path (file names are bytes). The format comes from the content; the EXIF
//   orientation is never applied here (the readers turn by it themselves).
// - Decodes are bounded by the allocation limit of the reader (see
//   gdiSetAllocationLimit). A source whose header gives a size but whose
//   pixels are refused for it reports gdiOutOfMemory.
//
// Pictures are used by one thread at a time; different pictures may be used
// on any number of threads at once.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>

#include "platform/files.h"

// The status numbers of the picture layer (GDI+'s own, which the log lines
// show).
enum gdiStatus : uint32_t {
  gdiOk = 0,
  gdiGenericError = 1,
  gdiInvalidParameter = 2,
  gdiOutOfMemory = 3,
  gdiWrongState = 8,
  gdiFileNotFound = 10,
  gdiUnknownImageFormat = 13,
};

// The limit of one decode in megabytes: pictures whose pixels need more are
// refused (gdiOutOfMemory) instead of being allocated. gdiStart sets
// gdiDefaultAllocationMb; tests lower it to provoke the fallbacks.
constexpr int gdiDefaultAllocationMb = 1024;
void gdiSetAllocationLimit(int megabytes);
int gdiAllocationLimit();

class gdiPicture {
 public:
  // A picture of the encoded bytes (copied). The header is read at once:
  // bytes that no reader recognises give a picture of size 0 with status
  // gdiUnknownImageFormat. Null only when the copy cannot be made.
  static gdiPicture* fromBytes(const void* bytes, uint64_t length);
  // A picture of an open file; the picture takes the descriptor and closes
  // it. An unreadable file gives null (and the descriptor is closed).
  static gdiPicture* fromFile(pf::fileHandle fd);
  // A picture of decoded pixels; a null image gives a picture of size 0 with
  // status gdiOutOfMemory.
  static gdiPicture* fromImage(QImage image);
  // A new picture of the size and format, uninitialised; null when the size
  // is not positive or the pixels cannot be allocated.
  static gdiPicture* blank(int32_t width, int32_t height, QImage::Format format);

  gdiPicture(const gdiPicture&) = delete;
  gdiPicture& operator=(const gdiPicture&) = delete;
  ~gdiPicture();

  uint32_t width() const { return uint32_t(size_.width() > 0 ? size_.width() : 0); }
  uint32_t height() const { return uint32_t(size_.height() > 0 ? size_.height() : 0); }
  gdiStatus status() const { return status_; }
  void fail(gdiStatus s) { status_ = s; }
  bool hasSource() const { return !bytes_.isNull() || fd_ >= 0; }
  // The reader's name of the source's format ("jpeg", "png" …); empty for
  // pixels made in memory.
  const QByteArray& format() const { return format_; }
  // Resolution in dots per metre (the source's once decoded; 3780, 96 dpi,
  // before).
  int dotsPerMeterX() const;
  int dotsPerMeterY() const;

  // The pixels, decoding the source at full size on first use. Null, with
  // the status recorded, when they cannot be had.
  QImage* pixels();
  // Pixels in a format a painter can draw on (indexed and monochrome
  // pictures are converted once); null as pixels().
  QImage* paintable();
  // A picture of exactly the size: a scaled read of the source, or the
  // decoded pixels scaled smoothly. A null image, with the status recorded,
  // on failure. A JPEG source that carries a smaller picture of its own
  // (jpegEmbedded.h) at least of the size and of the same aspect (within a
  // pixel) is read from the smallest such picture instead of its own.
  QImage scaledRead(QSize size);
  // A picture of exactly the size drawn with smooth interpolation (the
  // high-quality path): a JPEG source is decoded at the strongest DCT
  // reduction (1/2, 1/4, 1/8) that keeps twice the size and then scaled, or,
  // when none does, read at the size through the reader's smoothing scaler,
  // which reduces the full-size rows one by one; other pictures are decoded
  // whole and scaled. A null image, with the status recorded, on failure.
  QImage smoothRead(QSize size);
  // Replaces the pixels (a turned or redrawn picture); the source is dropped.
  void setPixels(QImage image);

 private:
  gdiPicture() = default;
  bool probe();
  QImage readSource(QSize scaled);
  QImage embeddedRead(QSize size);
  void dropSource();

  QByteArray bytes_;
  pf::fileHandle fd_ = pf::noFile;
  QByteArray format_;
  QSize size_;
  QImage image_;
  gdiStatus status_ = gdiOk;
};

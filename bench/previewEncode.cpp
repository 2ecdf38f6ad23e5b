// The preview's JPEG encode at quality 50, the engine's road beside Qt's
// JPEG writer (the reference: a writer made per call over a buffer, as the
// engine encoded before, and the bytes copied out), on the pictures the
// scan encodes (the argument "picture"):
// - 0, Scan: 256 × 192, 32 bits, from a 1024 × 768 JPEG reduced in the DCT as
//   the scan's quick scaled read gives it;
// - 1, Grey: the same in 8-bit grey;
// - 2, Redraw: 640 × 480, 24 bits, as the high-quality redraw gives it.
// Engine is gdiEncodeToMemory; Hook is the readers' encodePreview (the
// bytes into the preview's byte block), beside the writer with the same
// block made from its bytes (WriterBlob). The set-up checks that the
// engine's bytes are the writer's, byte for byte.
//
// The whole preview of a file as the scan's reader makes it (FilePreview:
// the 1024 × 768 JPEG read, its header probed, the reduced decode, the
// encode into the byte block) beside the reference of the decode alone
// (FileDecode: the file read whole and decoded reduced by 1/4 into rows):
// what the engine costs around the decode.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imagingBench.h"
#include "imaging/graphicsEngine.h"
#include "platform/jpegDecode.h"
#include "readers/media/imagingHooks.h"
#include "rounds.h"

namespace {

// The writer's road of before: bytes from malloc.
uint8_t* writerJpeg(const QImage& image, uint64_t* length) {
  QByteArray data;
  QBuffer stream(&data);
  stream.open(QIODevice::WriteOnly);
  QImageWriter writer(&stream, "jpeg");
  writer.setQuality(int(jpegPreviewQuality));
  if (!writer.write(image) || data.isEmpty()) return nullptr;
  auto* p = static_cast<uint8_t*>(std::malloc(size_t(data.size())));
  if (!p) return nullptr;
  std::memcpy(p, data.constData(), size_t(data.size()));
  *length = uint64_t(data.size());
  return p;
}

// A photo-like 1024 × 768 picture: gradients under a fine pattern.
QImage photo() {
  QImage image(1024, 768, QImage::Format_RGB32);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      image.setPixel(x, y, qRgb((x * 255 / 1024 + ((x * y) & 15)) & 0xFF, y * 255 / 768, ((x ^ y) * 3) & 0xFF));
  return image;
}

struct pictures {
  QImage scan, grey, redraw;
  std::string file;  // the JPEG the scan's preview is made of
  std::string error;
};

const pictures& set() {
  static const pictures p = [] {
    pictures out;
    imagingBenchStart();
    QByteArray jpeg;
    QBuffer stream(&jpeg);
    stream.open(QIODevice::WriteOnly);
    QImageWriter writer(&stream, "jpeg");
    writer.setQuality(90);
    if (!writer.write(photo())) {
      out.error = "no JPEG made";
      return out;
    }
    const std::string dir = benchTempFolder("orvisto-bench-encode-");
    out.file = dir + "/photo.jpg";
    FILE* f = dir.empty() ? nullptr : std::fopen(out.file.c_str(), "wb");
    const bool written = f && std::fwrite(jpeg.constData(), 1, size_t(jpeg.size()), f) == size_t(jpeg.size());
    if (f) std::fclose(f);
    if (!written) {
      out.error = "the JPEG file could not be written";
      return out;
    }
    gdiPicture* source = gdiPicture::fromBytes(jpeg.constData(), uint64_t(jpeg.size()));
    if (source) out.scan = source->scaledRead(QSize(256, 192));
    delete source;
    if (out.scan.size() != QSize(256, 192) || out.scan.format() != QImage::Format_RGB32) {
      out.error = "the scaled read gave no 256 x 192 picture of 32 bits";
      return out;
    }
    out.grey = out.scan.convertToFormat(QImage::Format_Grayscale8);
    out.redraw = photo().scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
    for (const QImage* image : {&out.scan, &out.grey, &out.redraw}) {
      uint64_t a = 0, b = 0;
      uint8_t* ours = gdiJpegDirect(*image, jpegPreviewQuality, &a);
      uint8_t* theirs = writerJpeg(*image, &b);
      if (!ours || !theirs || a != b || std::memcmp(ours, theirs, a) != 0)
        out.error = "the engine's bytes differ from the writer's";
      std::free(ours);
      std::free(theirs);
    }
    return out;
  }();
  return p;
}

const QImage* pictureOf(int which) {
  const pictures& p = set();
  return which == 0 ? &p.scan : which == 1 ? &p.grey : &p.redraw;
}

bool ready(benchmark::State& st) {
  if (!set().error.empty()) {
    st.SkipWithError(set().error.c_str());
    return false;
  }
  return true;
}

void BM_Engine(benchmark::State& st) {
  if (!ready(st)) return;
  gdiPicture* picture = gdiPicture::fromImage(*pictureOf(int(st.range(0))));
  uint64_t bytes = 0;
  for (auto _ : st) {
    uint8_t* out = nullptr;
    uint64_t n = 0;
    if (gdiEncodeToMemory(picture, &out, &n, picJpeg, jpegPreviewQuality) != stOk) {
      st.SkipWithError("no JPEG");
      break;
    }
    bytes = n;
    std::free(out);
  }
  delete picture;
  st.counters["bytes"] = double(bytes);
}

void BM_Writer(benchmark::State& st) {
  if (!ready(st)) return;
  const QImage& image = *pictureOf(int(st.range(0)));
  uint64_t bytes = 0;
  for (auto _ : st) {
    uint64_t n = 0;
    uint8_t* out = writerJpeg(image, &n);
    if (!out) {
      st.SkipWithError("no JPEG");
      break;
    }
    bytes = n;
    std::free(out);
  }
  st.counters["bytes"] = double(bytes);
}

void BM_Hook(benchmark::State& st) {
  if (!ready(st)) return;
  gdiPicture* picture = gdiPicture::fromImage(*pictureOf(0));
  for (auto _ : st) {
    DA block{};
    miImaging().encodePreview(&block, picture);
    if (!block.count) {
      st.SkipWithError("no preview");
      break;
    }
    memFreeDA(&block);
  }
  delete picture;
}

void BM_WriterBlob(benchmark::State& st) {
  if (!ready(st)) return;
  const QImage& image = *pictureOf(0);
  for (auto _ : st) {
    uint64_t n = 0;
    uint8_t* out = writerJpeg(image, &n);
    imgBlob block{};
    if (out) gdiBlobFromBytes(&block, out, n);
    std::free(out);
    if (!block.count) {
      st.SkipWithError("no preview");
      break;
    }
    memFreeDA(&block);
  }
}

// The scan's preview of the file: a byte block of a 256 x 192 JPEG.
void BM_FilePreview(benchmark::State& st) {
  if (!ready(st)) return;
  strBlock path = strFromFileName(set().file);
  for (auto _ : st) {
    imgSizeReport report{};
    gdiPicture* picture = miImaging().loadImageFile(path, scaleIfLarger, 256, &report);
    DA block{};
    if (picture) miImaging().encodePreview(&block, picture);
    miImaging().deletePicture(picture);
    const bool made = block.count > 0 && report.width == 256 && report.height == 192;
    memFreeDA(&block);
    if (!made) {
      st.SkipWithError("no preview of 256 x 192");
      break;
    }
  }
  memFreeDA(&path);
}

struct decodeRows {
  std::vector<uint8_t> pixels;
};
uint8_t* rowsFor(void* context, uint32_t width, uint32_t height, pf::jpegPixels, size_t* stride) {
  auto* d = static_cast<decodeRows*>(context);
  d->pixels.resize(size_t(width) * height * 4);
  *stride = size_t(width) * 4;
  return d->pixels.data();
}

void BM_FileDecode(benchmark::State& st) {
  if (!ready(st)) return;
  std::vector<uint8_t> bytes;
  for (auto _ : st) {
    const int fd = ::open(set().file.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    bytes.resize(size > 0 ? size_t(size) : 0);
    const bool read = size > 0 && ::pread(fd, bytes.data(), bytes.size(), 0) == size;
    if (fd >= 0) ::close(fd);
    decodeRows rows;
    if (!read || !pf::jpegDecodeReduced(bytes.data(), bytes.size(), 2, pf::jpegTarget{&rows, rowsFor}) ||
        rows.pixels.size() != 256u * 192 * 4) {
      st.SkipWithError("no decode of 256 x 192");
      break;
    }
  }
}

void pictureArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("picture")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
  bench::rounds(b);
}
BENCHMARK(BM_Engine)->Apply(pictureArgs);
BENCHMARK(BM_Writer)->Apply(pictureArgs);
BENCHMARK(BM_Hook)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b); });
BENCHMARK(BM_FilePreview)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b);
});
BENCHMARK(BM_FileDecode)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b);
});
BENCHMARK(BM_WriterBlob)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b);
});

}  // namespace

BENCH_MAIN_INTERLEAVED()

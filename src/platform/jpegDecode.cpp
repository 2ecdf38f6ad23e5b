// JPEG pictures in memory through libjpeg.
#include "platform/jpegDecode.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
}

namespace pf {
namespace {

static_assert(std::endian::native == std::endian::little, "colour rows are 0xffRRGGBB words");

// Errors leave through the jump buffer; warnings (damaged or short data)
// are silent and the decode goes on with what it has.
struct errorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

extern "C" void leaveOnError(j_common_ptr c) { std::longjmp(reinterpret_cast<errorJump*>(c->err)->jump, 1); }
extern "C" void noMessage(j_common_ptr, int) {}
extern "C" void noOutput(j_common_ptr) {}

void prepare(jpeg_decompress_struct* d, errorJump* e) {
  d->err = jpeg_std_error(&e->manager);
  e->manager.error_exit = leaveOnError;
  e->manager.emit_message = noMessage;
  e->manager.output_message = noOutput;
}

jpegPixels kindOf(const jpeg_decompress_struct& d) {
  if (d.num_components == 1 && d.jpeg_color_space == JCS_GRAYSCALE) return jpegPixels::grey;
  if (d.num_components == 3 && (d.jpeg_color_space == JCS_YCbCr || d.jpeg_color_space == JCS_RGB))
    return jpegPixels::colour;
  return jpegPixels::unsupported;
}

// The header read of both calls inside the jump's frame: only C data lives
// here. The profile's bytes are libjpeg's allocation, freed by the caller.
bool readHeader(jpeg_decompress_struct* d, const uint8_t* bytes, size_t length, jpegInfo* out, uint8_t** icc,
                unsigned* iccLength) {
  jpeg_create_decompress(d);
  jpeg_mem_src(d, bytes, static_cast<unsigned long>(length));
  if (icc) {
    jpeg_save_markers(d, JPEG_COM, 0xFFFF);
    jpeg_save_markers(d, JPEG_APP0 + 2, 0xFFFF);
  }
  if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
  if (out) {
    out->width = d->image_width;
    out->height = d->image_height;
    out->pixels = kindOf(*d);
    out->densityUnit = d->saw_JFIF_marker ? d->density_unit : 0;
    out->xDensity = d->X_density;
    out->yDensity = d->Y_density;
  }
  if (icc && !jpeg_read_icc_profile(d, icc, iccLength)) *icc = nullptr;
  return true;
}

struct decodeState {
  const jpegTarget* target;
  uint8_t* first = nullptr;
  size_t stride = 0;
};

bool decode(jpeg_decompress_struct* d, uint32_t eighths, decodeState* s) {
  const jpegPixels kind = kindOf(*d);
  if (kind == jpegPixels::unsupported) return false;
  d->scale_num = eighths;
  d->scale_denom = 8;
  d->dct_method = JDCT_ISLOW;
  d->do_fancy_upsampling = TRUE;
  d->out_color_space = kind == jpegPixels::grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_calc_output_dimensions(d);
  s->first = s->target->rows(s->target->context, d->output_width, d->output_height, kind, &s->stride);
  if (!s->first) return false;
  if (!jpeg_start_decompress(d)) return false;
  while (d->output_scanline < d->output_height) {
    JSAMPROW row = s->first + size_t(d->output_scanline) * s->stride;
    if (jpeg_read_scanlines(d, &row, 1) != 1) break;
  }
  // The rest of the file is read to its end as the readers read it: a
  // structure broken there fails the picture as it fails theirs.
  if (d->output_scanline == d->output_height) jpeg_finish_decompress(d);
  else jpeg_abort_decompress(d);
  return true;
}

// The marked segments saved by the header read, into the facts; the
// profile's bytes are freed here.
void takeMarkers(const jpeg_decompress_struct& d, uint8_t* icc, unsigned iccLength, jpegInfo* out) {
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
    if (m->marker == JPEG_COM) out->comments.emplace_back(reinterpret_cast<const char*>(m->data), m->data_length);
  if (icc) out->iccProfile.assign(icc, icc + iccLength);
  std::free(icc);
}

}  // namespace

bool jpegReadInfo(const uint8_t* bytes, size_t length, jpegInfo* out, bool withMarkers) {
  *out = jpegInfo{};
  if (!bytes || length < 4) return false;
  jpeg_decompress_struct d{};
  errorJump e{};
  prepare(&d, &e);
  uint8_t* icc = nullptr;
  unsigned iccLength = 0;
  bool ok = false;
  if (setjmp(e.jump) == 0) ok = readHeader(&d, bytes, length, out, withMarkers ? &icc : nullptr, &iccLength);
  if (ok && withMarkers) takeMarkers(d, icc, iccLength, out);
  jpeg_destroy_decompress(&d);
  return ok;
}

bool jpegDecodeReduced(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target,
                       jpegInfo* info) {
  if (info) *info = jpegInfo{};
  if (!bytes || length < 4 || !target.rows) return false;
  if (eighths < 1 || eighths > 8) return false;
  jpeg_decompress_struct d{};
  errorJump e{};
  prepare(&d, &e);
  decodeState s{&target};
  // Changed between the jump's setting and a jump back: volatile.
  volatile bool ok = false;
  if (setjmp(e.jump) == 0) {
    uint8_t* icc = nullptr;
    unsigned iccLength = 0;
    if (readHeader(&d, bytes, length, info, info ? &icc : nullptr, &iccLength)) {
      if (info) takeMarkers(d, icc, iccLength, info);
      ok = decode(&d, eighths, &s);
    }
  }
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace pf

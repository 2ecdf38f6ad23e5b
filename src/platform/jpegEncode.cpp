// JPEG pictures encoded in memory through libjpeg.
#include "platform/jpegEncode.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace pf {
namespace {

static_assert(std::endian::native == std::endian::little, "colour rows are 0x??RRGGBB words");

thread_local int t_refuseAllocation = 0;

// The output: a buffer from malloc that doubles when full. Errors leave
// through the jump buffer; warnings are silent.
struct encodeState {
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  jpeg_destination_mgr destination;
  uint8_t* buffer;
  size_t capacity;
  size_t length;
  int allocations;
  int refuse;
};

encodeState* stateOf(j_compress_ptr c) { return reinterpret_cast<encodeState*>(c->err); }

extern "C" void encodeErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<encodeState*>(c->err)->jump, 1); }
extern "C" void encodeNoMessage(j_common_ptr, int) {}
extern "C" void encodeNoOutput(j_common_ptr) {}

// The buffer grown to at least `want` bytes, or false when refused.
bool grow(encodeState* s, size_t want) {
  if (++s->allocations == s->refuse) return false;
  void* p = std::realloc(s->buffer, want);
  if (!p) return false;
  s->buffer = static_cast<uint8_t*>(p);
  s->capacity = want;
  return true;
}

extern "C" void encodeOutputStart(j_compress_ptr c) {
  encodeState* s = stateOf(c);
  c->dest->next_output_byte = s->buffer;
  c->dest->free_in_buffer = s->capacity;
}

// Called with the whole buffer full.
extern "C" boolean encodeOutputFull(j_compress_ptr c) {
  encodeState* s = stateOf(c);
  const size_t used = s->capacity;
  if (!grow(s, used * 2)) {
    c->err->msg_code = JERR_OUT_OF_MEMORY;
    c->err->error_exit(reinterpret_cast<j_common_ptr>(c));
  }
  c->dest->next_output_byte = s->buffer + used;
  c->dest->free_in_buffer = s->capacity - used;
  return TRUE;
}

extern "C" void encodeOutputEnd(j_compress_ptr c) {
  encodeState* s = stateOf(c);
  s->length = s->capacity - c->dest->free_in_buffer;
}

// The encode inside the jump's frame: only C data lives here.
bool encode(jpeg_compress_struct* c, encodeState* s, const uint8_t* rows, size_t stride, uint32_t width,
            uint32_t height, jpegRows layout, const jpegEncodeSettings& settings) {
  if (setjmp(s->jump)) return false;
  jpeg_create_compress(c);
  c->dest = &s->destination;
  c->image_width = width;
  c->image_height = height;
  switch (layout) {
    case jpegRows::grey:
      c->input_components = 1;
      c->in_color_space = JCS_GRAYSCALE;
      break;
    case jpegRows::rgb:
      c->input_components = 3;
      c->in_color_space = JCS_RGB;
      break;
    case jpegRows::xrgb:
      c->input_components = 4;
      c->in_color_space = JCS_EXT_BGRX;
      break;
  }
  jpeg_set_defaults(c);
  c->density_unit = settings.densityUnit;
  c->X_density = settings.xDensity;
  c->Y_density = settings.yDensity;
  jpeg_set_quality(c, settings.quality, TRUE);
  jpeg_start_compress(c, TRUE);
  for (size_t i = 0; i < settings.commentCount; ++i)
    jpeg_write_marker(c, JPEG_COM, reinterpret_cast<const JOCTET*>(settings.comments[i].data()),
                      unsigned(settings.comments[i].size()));
  if (layout != jpegRows::grey && settings.iccLength)
    jpeg_write_icc_profile(c, settings.icc, unsigned(settings.iccLength));
  // Eight rows a call: libjpeg takes what it can each time.
  JSAMPROW pointers[8];
  while (c->next_scanline < c->image_height) {
    const uint32_t at = c->next_scanline, n = std::min<uint32_t>(8, height - at);
    for (uint32_t k = 0; k < n; ++k) pointers[k] = const_cast<JSAMPROW>(rows + (at + k) * stride);
    jpeg_write_scanlines(c, pointers, n);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

void jpegEncodeRefuseAllocation(int nth) { t_refuseAllocation = nth; }

uint8_t* jpegEncode(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, jpegRows layout,
                    const jpegEncodeSettings& settings, size_t* length) {
  if (length) *length = 0;
  if (!rows || !length || width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    return nullptr;
  if (settings.iccLength && !settings.icc) return nullptr;
  size_t extra = settings.iccLength + settings.iccLength / 65519 * 18 + 18;
  for (size_t i = 0; i < settings.commentCount; ++i) {
    if (settings.comments[i].size() > 65533) return nullptr;
    extra += settings.comments[i].size() + 4;
  }
  const size_t components = layout == jpegRows::grey ? 1 : 3;
  jpeg_compress_struct c{};
  encodeState s{};
  s.refuse = t_refuseAllocation;
  // Room for most pictures at the preview's quality at once: headers and
  // tables, the segments given, an eighth of the samples (at most 8 MB at
  // first; the buffer doubles as needed).
  const size_t samples = std::min<size_t>(size_t(width) * height * components / 8, size_t(8) << 20);
  if (!grow(&s, 1024 + extra + samples)) return nullptr;
  c.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = encodeErrorExit;
  s.errors.emit_message = encodeNoMessage;
  s.errors.output_message = encodeNoOutput;
  s.destination.init_destination = encodeOutputStart;
  s.destination.empty_output_buffer = encodeOutputFull;
  s.destination.term_destination = encodeOutputEnd;
  const bool ok = encode(&c, &s, rows, stride, width, height, layout, settings);
  jpeg_destroy_compress(&c);
  if (!ok || s.length == 0) {
    std::free(s.buffer);
    return nullptr;
  }
  *length = s.length;
  return s.buffer;
}

}  // namespace pf

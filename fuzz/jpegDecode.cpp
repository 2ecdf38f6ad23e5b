// Drives the reduced JPEG decode with hostile bytes and holds it to libjpeg:
// the input is the file; its length picks the reduction (1/8, 2/8 or 4/8,
// the quick road's, or another from the byte before the end). The decode must
// give libjpeg's answer, size and pixels byte for byte (libjpeg alone, with
// the same settings, is the reference), and ASan and UBSan report any read
// outside the input. Seeds: fuzz/seeds/jpegDecode.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/jpegDecode.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

struct rows {
  std::vector<uint8_t> bytes;
  uint32_t width = 0, height = 0;
};

uint8_t* give(void* context, uint32_t width, uint32_t height, pf::jpegPixels pixels, size_t* stride) {
  auto* r = static_cast<rows*>(context);
  if (uint64_t(width) * height > (1u << 20)) return nullptr;
  r->width = width, r->height = height;
  *stride = size_t(width) * (pixels == pf::jpegPixels::grey ? 1 : 4);
  r->bytes.assign(*stride * height, 0x55);
  return r->bytes.data();
}

struct jumpOut {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

bool reference(const uint8_t* data, size_t size, uint32_t eighths, rows* out) {
  jpeg_decompress_struct d{};
  jumpOut e{};
  d.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<jumpOut*>(c->err)->jump, 1); };
  e.manager.emit_message = [](j_common_ptr, int) {};
  volatile bool ok = false;
  if (setjmp(e.jump) == 0) {
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK &&
        (d.num_components == 1 ? d.jpeg_color_space == JCS_GRAYSCALE
                               : d.num_components == 3 &&
                                     (d.jpeg_color_space == JCS_YCbCr || d.jpeg_color_space == JCS_RGB))) {
      const bool grey = d.num_components == 1;
      d.scale_num = eighths;
      d.scale_denom = 8;
      d.dct_method = JDCT_ISLOW;
      d.do_fancy_upsampling = TRUE;
      d.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
      jpeg_calc_output_dimensions(&d);
      size_t stride = 0;
      uint8_t* first = give(out, d.output_width, d.output_height,
                            grey ? pf::jpegPixels::grey : pf::jpegPixels::colour, &stride);
      if (first && jpeg_start_decompress(&d)) {
        while (d.output_scanline < d.output_height) {
          JSAMPROW row = first + size_t(d.output_scanline) * stride;
          if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
        }
        if (d.output_scanline == d.output_height) jpeg_finish_decompress(&d);
        else jpeg_abort_decompress(&d);
        ok = true;
      }
    }
  }
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const uint32_t quick[3] = {1, 2, 4};
  const uint32_t eighths = size % 4 == 3 ? 1 + data[size - 2] % 8 : quick[size % 4 % 3];
  rows ours, theirs;
  pf::jpegInfo info;
  const bool a = pf::jpegDecodeReduced(data, size, eighths, {&ours, give}, &info);
  const bool b = reference(data, size, eighths, &theirs);
  if (a != b || ours.width != theirs.width || ours.height != theirs.height || ours.bytes != theirs.bytes)
    std::abort();
  return 0;
}

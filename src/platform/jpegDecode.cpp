// JPEG pictures in memory through libjpeg.
#include "platform/jpegDecode.h"

#include "platform/jpegFast.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The rows come from the target unless they were taken before (by the
// quick road, whose failures end here).
bool decode(jpeg_decompress_struct* d, uint32_t eighths, decodeState* s) {
  const jpegPixels kind = kindOf(*d);
  if (kind == jpegPixels::unsupported) return false;
  d->scale_num = eighths;
  d->scale_denom = 8;
  d->dct_method = JDCT_ISLOW;
  d->do_fancy_upsampling = TRUE;
  d->out_color_space = kind == jpegPixels::grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_calc_output_dimensions(d);
  if (!s->first) s->first = s->target->rows(s->target->context, d->output_width, d->output_height, kind, &s->stride);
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

// The quick road's view of a parsed header: sequential Huffman coding of
// 8-bit samples, grey or YCbCr, every component in the first scan; false
// for anything else (read by libjpeg).
struct fastInput {
  jpegFastFrame frame;
  jpegHuffman tables[8];
};

bool fastInputOf(const jpeg_decompress_struct& d, uint32_t eighths, fastInput* in) {
  if (d.progressive_mode || d.arith_code || d.data_precision != 8 || d.CCIR601_sampling) return false;
  const bool grey = d.num_components == 1 && d.jpeg_color_space == JCS_GRAYSCALE;
  if (!grey && !(d.num_components == 3 && d.jpeg_color_space == JCS_YCbCr)) return false;
  if (d.comps_in_scan != d.num_components || d.Ss != 0 || d.Se != DCTSIZE2 - 1 || d.Ah != 0 || d.Al != 0)
    return false;
  jpegFastFrame& f = in->frame;
  f.width = d.image_width;
  f.height = d.image_height;
  f.components = uint32_t(d.num_components);
  f.restartInterval = d.restart_interval;
  for (int i = 0; i < d.num_components; ++i) {
    const jpeg_component_info& c = d.comp_info[i];
    jpegFastComponent& k = f.comp[i];
    if (c.quant_tbl_no < 0 || c.quant_tbl_no >= NUM_QUANT_TBLS || !d.quant_tbl_ptrs[c.quant_tbl_no]) return false;
    if (c.dc_tbl_no < 0 || c.dc_tbl_no > 3 || c.ac_tbl_no < 0 || c.ac_tbl_no > 3) return false;
    k.h = uint8_t(c.h_samp_factor);
    k.v = uint8_t(c.v_samp_factor);
    k.dcTable = uint8_t(c.dc_tbl_no);
    k.acTable = uint8_t(c.ac_tbl_no);
    for (int q = 0; q < DCTSIZE2; ++q) k.quant[q] = d.quant_tbl_ptrs[c.quant_tbl_no]->quantval[q];
    const int at = d.cur_comp_info[i] ? d.cur_comp_info[i]->component_index : -1;
    if (at < 0 || at >= d.num_components) return false;
    f.scanOrder[i] = uint8_t(at);
  }
  for (int t = 0; t < 4; ++t) {
    const JHUFF_TBL* tables[2] = {d.dc_huff_tbl_ptrs[t], d.ac_huff_tbl_ptrs[t]};
    for (int a = 0; a < 2; ++a) {
      if (!tables[a]) continue;
      jpegHuffman& h = in->tables[a * 4 + t];
      std::memcpy(h.counts, tables[a]->bits, sizeof h.counts);
      std::memcpy(h.symbols, tables[a]->huffval, sizeof h.symbols);
      (a ? f.ac : f.dc)[t] = &h;
    }
  }
  return jpegFastFits(f, eighths);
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

namespace {

bool decodeReduced(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target, jpegInfo* info,
                   bool quickAllowed) {
  if (info) *info = jpegInfo{};
  if (!bytes || length < 4 || !target.rows) return false;
  if (eighths < 1 || eighths > 8) return false;
  jpeg_decompress_struct d{};
  errorJump e{};
  prepare(&d, &e);
  decodeState s{&target};
  fastInput fast;
  // Changed between the jump's setting and a jump back: volatile.
  volatile bool ok = false, parsed = false, quick = false;
  if (setjmp(e.jump) == 0) {
    uint8_t* icc = nullptr;
    unsigned iccLength = 0;
    if (readHeader(&d, bytes, length, info, info ? &icc : nullptr, &iccLength)) {
      if (info) takeMarkers(d, icc, iccLength, info);
      parsed = true;
      quick = quickAllowed && jpegFastEnabled() && fastInputOf(d, eighths, &fast);
    }
  }
  if (parsed && quick) {
    // The quick road over the scan's data; where it declines, libjpeg
    // decodes the file anew into the same rows.
    const jpegPixels kind = kindOf(d);
    s.first = target.rows(target.context, jpegReducedSide(d.image_width, eighths),
                          jpegReducedSide(d.image_height, eighths), kind, &s.stride);
    if (!s.first) {
      jpeg_destroy_decompress(&d);
      return false;
    }
    const size_t at = size_t(d.src->next_input_byte - bytes);
    if (at <= length && jpegFastDecode(fast.frame, eighths, bytes + at, length - at, s.first, s.stride)) {
      jpeg_destroy_decompress(&d);
      return true;
    }
    if (setjmp(e.jump) == 0) {
      jpeg_abort_decompress(&d);
      jpeg_mem_src(&d, bytes, static_cast<unsigned long>(length));
      if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK) ok = decode(&d, eighths, &s);
    }
  } else if (parsed && setjmp(e.jump) == 0) {
    ok = decode(&d, eighths, &s);
  }
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace

bool jpegDecodeReduced(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target,
                       jpegInfo* info) {
  return decodeReduced(bytes, length, eighths, target, info, true);
}

bool jpegDecodeReducedByLibjpeg(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target,
                                jpegInfo* info) {
  return decodeReduced(bytes, length, eighths, target, info, false);
}

}  // namespace pf

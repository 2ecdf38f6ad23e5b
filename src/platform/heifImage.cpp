// HEIF pictures through libheif: the primary picture's size, its pixels and its thumbnails.
#include "platform/heifImage.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/lateLibrary.h"

namespace pf {

namespace {

// libheif is loaded at its first use (dlopen), not with the program: it
// brings its decoders (x265, de265, dav1d, aom) and their libraries along,
// whose loading and start-up would cost every start of both programs, also
// the starts that never meet a HEIF file.
#define ORV_HEIF_FUNCTIONS(F) \
  F(heif_context_alloc) \
  F(heif_context_free) \
  F(heif_context_set_max_decoding_threads) \
  F(heif_context_read_from_file) \
  F(heif_context_get_primary_image_handle) \
  F(heif_image_handle_release) \
  F(heif_image_handle_get_width) \
  F(heif_image_handle_get_height) \
  F(heif_image_handle_get_number_of_thumbnails) \
  F(heif_image_handle_get_list_of_thumbnail_IDs) \
  F(heif_image_handle_get_thumbnail) \
  F(heif_decoding_options_alloc) \
  F(heif_decoding_options_free) \
  F(heif_decode_image) \
  F(heif_image_release) \
  F(heif_image_get_plane_readonly) \
  F(heif_image_get_width) \
  F(heif_image_get_height) \
  F(heif_image_get_bits_per_pixel_range) \
  F(heif_register_decoder) \
  F(heif_image_create) \
  F(heif_image_add_plane) \
  F(heif_image_get_plane) \
  F(heif_nclx_color_profile_alloc) \
  F(heif_nclx_color_profile_free) \
  F(heif_nclx_color_profile_set_color_primaries) \
  F(heif_nclx_color_profile_set_transfer_characteristics) \
  F(heif_nclx_color_profile_set_matrix_coefficients) \
  F(heif_image_set_nclx_color_profile)

// libde265, the HEVC decoder libheif itself uses (and so loads with it):
// the preview's decoder below drives it directly.
#define ORV_DE265_FUNCTIONS(F) \
  F(de265_new_decoder) \
  F(de265_free_decoder) \
  F(de265_set_parameter_bool) \
  F(de265_push_NAL) \
  F(de265_flush_data) \
  F(de265_decode) \
  F(de265_get_next_picture) \
  F(de265_release_next_picture) \
  F(de265_get_image_width) \
  F(de265_get_image_height) \
  F(de265_get_chroma_format) \
  F(de265_get_bits_per_pixel) \
  F(de265_get_image_plane) \
  F(de265_get_image_full_range_flag) \
  F(de265_get_image_colour_primaries) \
  F(de265_get_image_transfer_characteristics) \
  F(de265_get_image_matrix_coefficients)

struct heifApi {
  ORV_HEIF_FUNCTIONS(ORV_LATE_MEMBER)
  ORV_DE265_FUNCTIONS(ORV_LATE_MEMBER)
};

// The sonames of the headers built against.
static_assert((LIBHEIF_NUMERIC_VERSION >> 24) == 1, "libheif's soname follows its major version");
constexpr const char* heifName = "libheif.so.1";
constexpr const char* de265Name = "libde265.so.0";

heifApi api;
std::once_flag g_loadOnce;
std::atomic<bool> g_loaded{false}, g_previewDecoder{false};

// True when the library and every function are there (decided once; the
// library stays loaded for the process).
bool heifLoad() {
  std::call_once(g_loadOnce, [] {
    void* h = lateOpen(heifName);
    if (!h) return;
    heifApi a;
    bool all = true;
#define ORV_HEIF_BIND(name) all = lateBind(h, #name, &a.name) && all;
    ORV_HEIF_FUNCTIONS(ORV_HEIF_BIND)
#undef ORV_HEIF_BIND
    if (!all) return;
    // Without libde265 previews decode through libheif's own decoder.
    bool de265 = false;
    if (void* d = lateOpen(de265Name)) {
      de265 = true;
#define ORV_DE265_BIND(name) de265 = lateBind(d, #name, &a.name) && de265;
      ORV_DE265_FUNCTIONS(ORV_DE265_BIND)
#undef ORV_DE265_BIND
    }
    api = a;
    g_previewDecoder.store(de265);
    g_loaded.store(true);
  });
  return g_loaded.load();
}

// ---- the preview's HEVC decoder ----
//
// A preview is the picture reduced many times over: it is decoded without
// the two filters HEVC runs over the reconstructed picture (deblocking and
// sample-adaptive offset), which take about a sixth of the decode. A still
// picture's blocks are predicted from samples before those filters, so
// leaving them out changes the pixels by little more than a unit, which the
// reduction averages away. libheif hands this decoder each tile's NAL units
// as they are stored (each after its four-byte length) and takes the
// decoded planes; everything else (tiles, colour, transformations) stays
// libheif's. Registered with a context for its preview decodes only.

// DE265_OK or a warning (the warnings count from 1000), as de265_isOK tells.
bool de265Ok(de265_error e) { return e == DE265_OK || int(e) >= 1000; }

heif_error heifOk() { return {heif_error_Ok, heif_suberror_Unspecified, "ok"}; }
heif_error decoderError(const char* what) { return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, what}; }

const char* previewDecoderName() { return "HEVC preview decode (libde265, in-loop filters off)"; }
int previewDecoderFormat(heif_compression_format f) { return f == heif_compression_HEVC ? 1000 : 0; }

heif_error previewDecoderNew(void** decoder) {
  de265_decoder_context* c = api.de265_new_decoder();
  if (!c) return decoderError("no decoder");
  api.de265_set_parameter_bool(c, DE265_DECODER_PARAM_DISABLE_DEBLOCKING, 1);
  api.de265_set_parameter_bool(c, DE265_DECODER_PARAM_DISABLE_SAO, 1);
  *decoder = c;
  return heifOk();
}

void previewDecoderFree(void* decoder) { api.de265_free_decoder(static_cast<de265_decoder_context*>(decoder)); }

void previewDecoderStrict(void*, int) {}

heif_error previewDecoderPush(void* decoder, const void* data, size_t size) {
  auto* c = static_cast<de265_decoder_context*>(decoder);
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (size < 4) return decoderError("cut NAL length");
    const uint32_t n = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    if (n > size - 4 || n > uint32_t(INT32_MAX)) return decoderError("NAL past the data");
    if (!de265Ok(api.de265_push_NAL(c, p + 4, int(n), 0, nullptr))) return decoderError("NAL refused");
    p += 4 + n;
    size -= 4 + size_t(n);
  }
  return heifOk();
}

heif_error previewDecoderDecode(void* decoder, heif_image** out) {
  auto* c = static_cast<de265_decoder_context*>(decoder);
  *out = nullptr;
  if (!de265Ok(api.de265_flush_data(c))) return decoderError("flush");
  const de265_image* picture = nullptr;
  // Each round decodes a slice at least; the bound only stops a decoder
  // that would never say it is done.
  int more = 1;
  for (int round = 0; more && !picture && round < (1 << 20); ++round) {
    const de265_error e = api.de265_decode(c, &more);
    picture = api.de265_get_next_picture(c);
    if (!de265Ok(e) && e != DE265_ERROR_WAITING_FOR_INPUT_DATA) break;
  }
  if (!picture) picture = api.de265_get_next_picture(c);
  if (!picture) return decoderError("no picture");
  const de265_chroma chroma = api.de265_get_chroma_format(picture);
  const bool mono = chroma == de265_chroma_mono;
  const heif_chroma to = mono                         ? heif_chroma_monochrome
                         : chroma == de265_chroma_420 ? heif_chroma_420
                         : chroma == de265_chroma_422 ? heif_chroma_422
                                                      : heif_chroma_444;
  heif_image* image = nullptr;
  const int width = api.de265_get_image_width(picture, 0), height = api.de265_get_image_height(picture, 0);
  if (width <= 0 || height <= 0 ||
      api.heif_image_create(width, height, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, to, &image).code !=
          heif_error_Ok) {
    api.de265_release_next_picture(c);
    return decoderError("no image");
  }
  constexpr heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  bool copied = true;
  for (int i = 0; i < (mono ? 1 : 3) && copied; ++i) {
    const int w = api.de265_get_image_width(picture, i), h = api.de265_get_image_height(picture, i);
    const int bits = api.de265_get_bits_per_pixel(picture, i);
    int from = 0, to = 0;
    copied = w > 0 && h > 0 && bits > 0 && bits <= 16 &&
             api.heif_image_add_plane(image, channels[i], w, h, bits).code == heif_error_Ok;
    const uint8_t* source = copied ? api.de265_get_image_plane(picture, i, &from) : nullptr;
    uint8_t* target = copied ? api.heif_image_get_plane(image, channels[i], &to) : nullptr;
    const size_t row = size_t(w) * (bits > 8 ? 2 : 1);
    copied = source && target && size_t(from) >= row && size_t(to) >= row;
    for (int y = 0; copied && y < h; ++y) std::memcpy(target + size_t(y) * to, source + size_t(y) * from, row);
  }
  // The colour of the stream's own description, as libheif's decoder gives it.
  if (heif_color_profile_nclx* nclx = copied ? api.heif_nclx_color_profile_alloc() : nullptr) {
    api.heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(api.de265_get_image_colour_primaries(picture)));
    api.heif_nclx_color_profile_set_transfer_characteristics(
        nclx, uint16_t(api.de265_get_image_transfer_characteristics(picture)));
    api.heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                         uint16_t(api.de265_get_image_matrix_coefficients(picture)));
    nclx->full_range_flag = uint8_t(api.de265_get_image_full_range_flag(picture));
    api.heif_image_set_nclx_color_profile(image, nclx);
    api.heif_nclx_color_profile_free(nclx);
  }
  api.de265_release_next_picture(c);
  if (!copied) {
    api.heif_image_release(image);
    return decoderError("planes");
  }
  *out = image;
  return heifOk();
}

const heif_decoder_plugin previewDecoder{
    3,
    previewDecoderName,
    nullptr,
    nullptr,
    previewDecoderFormat,
    previewDecoderNew,
    previewDecoderFree,
    previewDecoderPush,
    previewDecoderDecode,
    previewDecoderStrict,
    "orvpreview",
};

}  // namespace

class heifFile {
 public:
  ~heifFile() {
    for (heif_image_handle* t : thumbnails) api.heif_image_handle_release(t);
    if (primary) api.heif_image_handle_release(primary);
    if (context) api.heif_context_free(context);
  }

  heif_context* context = nullptr;
  heif_image_handle* primary = nullptr;
  heifSize size;
  // The primary picture's turn (quarters counterclockwise, 0 to 3) when it
  // is its only transformation; -1 when libheif applies them (a crop, a
  // mirror, several turns, boxes that could not be read here).
  int quarters = -1;
  bool previewDecodes = false;  // the preview's decoder is registered with the context
  std::vector<heif_image_handle*> thumbnails;  // beside sizes, one each
  std::vector<heifSize> sizes;
};

void heifFileClose::operator()(heifFile* f) const { delete f; }

namespace {

heifSize shownSize(const heif_image_handle* h) {
  const int w = api.heif_image_handle_get_width(h), hgt = api.heif_image_handle_get_height(h);
  if (w <= 0 || hgt <= 0) return {};
  return {uint32_t(w), uint32_t(hgt)};
}

}  // namespace

namespace {

// A box of ISO base media: its type and its contents.
struct box {
  uint32_t type = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

constexpr uint32_t fourcc(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint32_t(uint8_t(t[3]));
}

uint32_t be(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The boxes one after the other in the bytes; false when one runs past them.
bool boxesOf(const uint8_t* p, size_t n, std::vector<box>* out) {
  out->clear();
  while (n) {
    if (n < 8) return false;
    uint64_t size = be(p, 4);
    size_t header = 8;
    const uint32_t type = be(p + 4, 4);
    if (size == 1) {
      if (n < 16) return false;
      size = uint64_t(be(p + 8, 4)) << 32 | be(p + 12, 4);
      header = 16;
    } else if (size == 0) {
      size = n;
    }
    if (size < header || size > n) return false;
    out->push_back({type, p + header, size_t(size) - header});
    p += size;
    n -= size_t(size);
  }
  return true;
}

const box* find(const std::vector<box>& boxes, uint32_t type) {
  for (const box& b : boxes)
    if (b.type == type) return &b;
  return nullptr;
}

// The primary item's turn from the file's boxes (its meta box within the
// first MiB), as heifPrimaryTurn reads it.
int primaryQuarters(const std::string& path) {
  constexpr size_t headLimit = 1 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<uint8_t> head(headLimit);
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t r = ::read(fd, head.data() + got, head.size() - got);
    if (r <= 0) break;
    got += size_t(r);
  }
  ::close(fd);
  return heifPrimaryTurn(head.data(), got);
}

}  // namespace

int heifPrimaryTurn(const uint8_t* bytes, size_t got) {
  if (!bytes) return -1;
  // The top-level boxes up to the meta box (a later one, as mdat, may run past the head).
  const box* meta = nullptr;
  box top;
  for (size_t at = 0; !meta && at + 8 <= got;) {
    uint64_t size = be(bytes + at, 4);
    size_t header = 8;
    if (size == 1) {
      if (at + 16 > got) return -1;
      size = uint64_t(be(bytes + at + 8, 4)) << 32 | be(bytes + at + 12, 4);
      header = 16;
    }
    if (size < header) return -1;
    if (be(bytes + at + 4, 4) == fourcc("meta")) {
      if (size > got - at) return -1;
      top = {fourcc("meta"), bytes + at + header, size_t(size) - header};
      meta = &top;
    }
    if (size > got - at) break;
    at += size_t(size);
  }
  if (!meta || meta->size < 4) return -1;
  std::vector<box> inMeta, inIprp, properties;
  if (!boxesOf(meta->data + 4, meta->size - 4, &inMeta)) return -1;
  const box* pitm = find(inMeta, fourcc("pitm"));
  const box* iprp = find(inMeta, fourcc("iprp"));
  if (!pitm || !iprp || pitm->size < 6) return -1;
  const uint32_t primary = pitm->data[0] == 0 ? be(pitm->data + 4, 2) : (pitm->size < 8 ? 0 : be(pitm->data + 4, 4));
  if (!boxesOf(iprp->data, iprp->size, &inIprp)) return -1;
  const box* ipco = find(inIprp, fourcc("ipco"));
  if (!ipco || !boxesOf(ipco->data, ipco->size, &properties)) return -1;
  int quarters = 0, turns = 0;
  bool listed = false;
  for (const box& ipma : inIprp) {
    if (ipma.type != fourcc("ipma")) continue;
    if (ipma.size < 8) return -1;
    const uint8_t version = ipma.data[0];
    const bool wide = ipma.data[3] & 1;
    const uint8_t* p = ipma.data + 8;
    size_t left = ipma.size - 8;
    for (uint32_t entries = be(ipma.data + 4, 4); entries > 0; --entries) {
      const size_t idSize = version < 1 ? 2 : 4;
      if (left < idSize + 1) return -1;
      const uint32_t item = be(p, idSize);
      const size_t count = p[idSize], each = wide ? 2 : 1;
      p += idSize + 1;
      left -= idSize + 1;
      if (left < count * each) return -1;
      for (size_t i = 0; i < count && item == primary; ++i) {
        const uint32_t index = be(p + i * each, each) & (wide ? 0x7FFF : 0x7F);
        if (index == 0) continue;
        if (index > properties.size()) return -1;
        const box& property = properties[index - 1];
        if (property.type == fourcc("clap") || property.type == fourcc("imir")) return -1;
        if (property.type == fourcc("irot")) {
          if (property.size < 1 || ++turns > 1) return -1;
          quarters = property.data[0] & 3;
        }
      }
      if (item == primary) listed = true;
      p += count * each;
      left -= count * each;
    }
  }
  return listed ? quarters : -1;
}

heifFilePtr heifOpen(const std::string& path) {
  if (!heifLoad()) return nullptr;
  heifFilePtr f(new heifFile);
  f->context = api.heif_context_alloc();
  if (!f->context) return nullptr;
  // The tiles of a primary picture decode in parallel, on up to 8 threads.
  api.heif_context_set_max_decoding_threads(f->context, int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
  if (api.heif_context_read_from_file(f->context, path.c_str(), nullptr).code != heif_error_Ok) return nullptr;
  if (api.heif_context_get_primary_image_handle(f->context, &f->primary).code != heif_error_Ok) {
    f->primary = nullptr;
    return nullptr;
  }
  f->size = shownSize(f->primary);
  if (!f->size.width) return nullptr;
  f->quarters = primaryQuarters(path);

  const int count = api.heif_image_handle_get_number_of_thumbnails(f->primary);
  if (count <= 0) return f;
  // The count comes from the file: the list is asked for what it says,
  // within a bound no real file comes near.
  std::vector<heif_item_id> ids(size_t(std::min(count, 64)));
  const int listed = api.heif_image_handle_get_list_of_thumbnail_IDs(f->primary, ids.data(), int(ids.size()));
  for (int i = 0; i < listed; ++i) {
    heif_image_handle* t = nullptr;
    if (api.heif_image_handle_get_thumbnail(f->primary, ids[size_t(i)], &t).code != heif_error_Ok || !t) continue;
    const heifSize s = shownSize(t);
    if (!s.width || s.width > heifThumbnailMaxEdge || s.height > heifThumbnailMaxEdge) {
      api.heif_image_handle_release(t);
      continue;
    }
    f->thumbnails.push_back(t);
    f->sizes.push_back(s);
  }
  return f;
}

heifSize heifPrimarySize(const heifFile* file) { return file ? file->size : heifSize{}; }

const std::vector<heifSize>& heifThumbnailSizes(const heifFile* file) {
  static const std::vector<heifSize> none;
  return file ? file->sizes : none;
}

namespace {

// Copies the rows of w x h pixels (3 bytes each) into out turned by the
// quarters counterclockwise, in blocks that stay in the cache.
void turnedCopy(const uint8_t* plane, size_t stride, uint32_t w, uint32_t h, int quarters, uint8_t* out) {
  const uint32_t ow = quarters % 2 ? h : w, oh = quarters % 2 ? w : h;
  constexpr uint32_t block = 64;
  for (uint32_t by = 0; by < oh; by += block)
    for (uint32_t bx = 0; bx < ow; bx += block)
      for (uint32_t y = by; y < std::min(oh, by + block); ++y) {
        uint8_t* o = out + (size_t(y) * ow + bx) * 3;
        for (uint32_t x = bx; x < std::min(ow, bx + block); ++x, o += 3) {
          // The source pixel of (x, y).
          uint32_t sx = x, sy = y;
          if (quarters == 1) sx = w - 1 - y, sy = x;
          else if (quarters == 2) sx = w - 1 - x, sy = h - 1 - y;
          else if (quarters == 3) sx = y, sy = h - 1 - x;
          std::memcpy(o, plane + size_t(sy) * stride + size_t(sx) * 3, 3);
        }
      }
}

// The edge of block i of n over a side of the length, at the whole part of
// i * length / n counted from the side's start, or from its end for a side
// that the turn reverses (so that the blocks are those of the turned picture).
uint32_t blockEdge(uint32_t i, uint32_t n, uint32_t length, bool fromEnd) {
  return fromEnd ? length - uint32_t(uint64_t(n - i) * length / n) : uint32_t(uint64_t(i) * length / n);
}

// Reduces the w x h pixels (3 bytes each, rows stride bytes apart) to
// rw x rh: each pixel the rounded mean of its block (blockEdge), so that
// every source pixel counts once.
std::vector<uint8_t> reduced(const uint8_t* plane, size_t stride, uint32_t w, uint32_t h, uint32_t rw, uint32_t rh,
                             bool xFromEnd, bool yFromEnd) {
  std::vector<uint8_t> out(size_t(rw) * rh * 3);
  std::vector<uint32_t> edges(rw + 1), sums(size_t(rw) * 3);
  for (uint32_t i = 0; i <= rw; ++i) edges[i] = blockEdge(i, rw, w, xFromEnd);
  for (uint32_t j = 0; j < rh; ++j) {
    const uint32_t y0 = blockEdge(j, rh, h, yFromEnd), y1 = blockEdge(j + 1, rh, h, yFromEnd);
    std::fill(sums.begin(), sums.end(), 0u);
    for (uint32_t y = y0; y < y1; ++y) {
      const uint8_t* row = plane + size_t(y) * stride;
      for (uint32_t i = 0; i < rw; ++i) {
        uint32_t* sum = &sums[size_t(i) * 3];
        for (uint32_t x = edges[i]; x < edges[i + 1]; ++x) {
          sum[0] += row[size_t(x) * 3];
          sum[1] += row[size_t(x) * 3 + 1];
          sum[2] += row[size_t(x) * 3 + 2];
        }
      }
    }
    uint8_t* o = out.data() + size_t(j) * rw * 3;
    for (uint32_t i = 0; i < rw; ++i) {
      const uint32_t count = (edges[i + 1] - edges[i]) * (y1 - y0);
      for (int c = 0; c < 3; ++c) o[size_t(i) * 3 + c] = uint8_t((sums[size_t(i) * 3 + c] + count / 2) / count);
    }
  }
  return out;
}

// Decodes the picture of the handle to 8-bit RGB of the size it stated,
// reduced by the largest whole factor that keeps it at least atLeast (none
// when that is empty). A turn of quarters (0 to 3) is applied here, after
// the reduction, rather than by libheif (whose turn of a large picture
// takes longer than decoding its tiles); -1 leaves every transformation to
// libheif.
bool decodeRgb(heif_image_handle* handle, heifSize want, heifPixels* out, int quarters = -1, heifSize atLeast = {}) {
  heif_decoding_options* options = api.heif_decoding_options_alloc();
  if (!options) return false;
  // Pictures of 10 or 12 bits a sample come as 8 bits, as every preview holds them.
  options->convert_hdr_to_8bit = 1;
  if (quarters >= 0) options->ignore_transformations = 1;
  heif_image* image = nullptr;
  const heif_error e = api.heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options);
  api.heif_decoding_options_free(options);
  if (e.code != heif_error_Ok || !image) {
    if (image) api.heif_image_release(image);
    return false;
  }
  int stride = 0;
  const uint8_t* plane = api.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int w = api.heif_image_get_width(image, heif_channel_interleaved);
  const int h = api.heif_image_get_height(image, heif_channel_interleaved);
  const bool across = quarters == 1 || quarters == 3;
  // The decoded picture's sides, and the least ones asked for, before the turn.
  const uint32_t dw = across ? want.height : want.width, dh = across ? want.width : want.height;
  const uint32_t aw = across ? atLeast.height : atLeast.width, ah = across ? atLeast.width : atLeast.height;
  if (!plane || w != int(dw) || h != int(dh) || stride <= 0 || size_t(stride) < size_t(dw) * 3 ||
      api.heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) != 8) {
    api.heif_image_release(image);
    return false;
  }
  const uint32_t factor = aw && ah ? std::max(1u, std::min(dw / aw, dh / ah)) : 1;
  std::vector<uint8_t> small;
  uint32_t sw = dw, sh = dh;
  size_t sstride = size_t(stride);
  if (factor > 1) {
    sw = dw / factor, sh = dh / factor;
    // A quarter turn counterclockwise reverses the decoded rows' direction,
    // three quarters the columns', a half both.
    small = reduced(plane, size_t(stride), dw, dh, sw, sh, quarters == 1 || quarters == 2,
                    quarters == 2 || quarters == 3);
    plane = small.data();
    sstride = size_t(sw) * 3;
  }
  const uint32_t ow = across ? sh : sw, oh = across ? sw : sh;
  out->rgb.resize(size_t(ow) * oh * 3);
  if (quarters > 0) {
    turnedCopy(plane, sstride, sw, sh, quarters, out->rgb.data());
  } else {
    for (uint32_t y = 0; y < oh; ++y)
      std::memcpy(out->rgb.data() + size_t(ow) * 3 * y, plane + sstride * y, size_t(ow) * 3);
  }
  out->width = ow;
  out->height = oh;
  api.heif_image_release(image);
  return true;
}

}  // namespace

bool heifDecodeThumbnail(heifFile* file, size_t index, heifPixels* out) {
  if (!out) return false;
  *out = heifPixels{};
  if (!file || index >= file->thumbnails.size()) return false;
  return decodeRgb(file->thumbnails[index], file->sizes[index], out);
}

bool heifDecodePrimary(heifFile* file, uint64_t maxBytes, heifPixels* out, heifSize atLeast) {
  if (!out) return false;
  *out = heifPixels{};
  if (!file || !file->primary) return false;
  if (uint64_t(file->size.width) * file->size.height * 4 > maxBytes) return false;
  // A picture reduced by 2 or more is decoded as a preview.
  const bool across = file->quarters == 1 || file->quarters == 3;
  const uint32_t aw = across ? atLeast.height : atLeast.width, ah = across ? atLeast.width : atLeast.height;
  const uint32_t dw = across ? file->size.height : file->size.width, dh = across ? file->size.width : file->size.height;
  if (aw && ah && dw / aw >= 2 && dh / ah >= 2 && !file->previewDecodes && g_previewDecoder.load())
    file->previewDecodes = api.heif_register_decoder(file->context, &previewDecoder).code == heif_error_Ok;
  // A picture whose boxes tell a turn that the pixels then do not fit is
  // decoded again with libheif's own transformations.
  return (file->quarters >= 0 && decodeRgb(file->primary, file->size, out, file->quarters, atLeast)) ||
         decodeRgb(file->primary, file->size, out, -1, atLeast);
}

}  // namespace pf

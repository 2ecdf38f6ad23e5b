// HEIF pictures through libheif: the primary picture's size, its pixels and its thumbnails.
#include "platform/heifImage.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace pf {

class heifFile {
 public:
  ~heifFile() {
    for (heif_image_handle* t : thumbnails) heif_image_handle_release(t);
    if (primary) heif_image_handle_release(primary);
    if (context) heif_context_free(context);
  }

  heif_context* context = nullptr;
  heif_image_handle* primary = nullptr;
  heifSize size;
  std::vector<heif_image_handle*> thumbnails;  // beside sizes, one each
  std::vector<heifSize> sizes;
};

void heifFileClose::operator()(heifFile* f) const { delete f; }

namespace {

heifSize shownSize(const heif_image_handle* h) {
  const int w = heif_image_handle_get_width(h), hgt = heif_image_handle_get_height(h);
  if (w <= 0 || hgt <= 0) return {};
  return {uint32_t(w), uint32_t(hgt)};
}

}  // namespace

heifFilePtr heifOpen(const std::string& path) {
  heifFilePtr f(new heifFile);
  f->context = heif_context_alloc();
  if (!f->context) return nullptr;
  // The tiles of a primary picture decode in parallel, on up to 8 threads.
  heif_context_set_max_decoding_threads(f->context, int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
  if (heif_context_read_from_file(f->context, path.c_str(), nullptr).code != heif_error_Ok) return nullptr;
  if (heif_context_get_primary_image_handle(f->context, &f->primary).code != heif_error_Ok) {
    f->primary = nullptr;
    return nullptr;
  }
  f->size = shownSize(f->primary);
  if (!f->size.width) return nullptr;

  const int count = heif_image_handle_get_number_of_thumbnails(f->primary);
  if (count <= 0) return f;
  // The count comes from the file: the list is asked for what it says,
  // within a bound no real file comes near.
  std::vector<heif_item_id> ids(size_t(std::min(count, 64)));
  const int listed = heif_image_handle_get_list_of_thumbnail_IDs(f->primary, ids.data(), int(ids.size()));
  for (int i = 0; i < listed; ++i) {
    heif_image_handle* t = nullptr;
    if (heif_image_handle_get_thumbnail(f->primary, ids[size_t(i)], &t).code != heif_error_Ok || !t) continue;
    const heifSize s = shownSize(t);
    if (!s.width || s.width > heifThumbnailMaxEdge || s.height > heifThumbnailMaxEdge) {
      heif_image_handle_release(t);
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

// Decodes the picture of the handle to 8-bit RGB of the size it stated.
bool decodeRgb(heif_image_handle* handle, heifSize want, heifPixels* out) {
  heif_decoding_options* options = heif_decoding_options_alloc();
  if (!options) return false;
  // Pictures of 10 or 12 bits a sample come as 8 bits, as every preview holds them.
  options->convert_hdr_to_8bit = 1;
  heif_image* image = nullptr;
  const heif_error e = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options);
  heif_decoding_options_free(options);
  if (e.code != heif_error_Ok || !image) {
    if (image) heif_image_release(image);
    return false;
  }
  bool ok = false;
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  const size_t row = size_t(want.width) * 3;
  if (plane && w == int(want.width) && h == int(want.height) && stride > 0 && size_t(stride) >= row &&
      heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) == 8) {
    out->rgb.resize(row * want.height);
    for (uint32_t y = 0; y < want.height; ++y)
      std::memcpy(out->rgb.data() + row * y, plane + size_t(stride) * y, row);
    out->width = want.width;
    out->height = want.height;
    ok = true;
  }
  heif_image_release(image);
  return ok;
}

}  // namespace

bool heifDecodeThumbnail(heifFile* file, size_t index, heifPixels* out) {
  if (!out) return false;
  *out = heifPixels{};
  if (!file || index >= file->thumbnails.size()) return false;
  return decodeRgb(file->thumbnails[index], file->sizes[index], out);
}

bool heifDecodePrimary(heifFile* file, uint64_t maxBytes, heifPixels* out) {
  if (!out) return false;
  *out = heifPixels{};
  if (!file || !file->primary) return false;
  if (uint64_t(file->size.width) * file->size.height * 4 > maxBytes) return false;
  return decodeRgb(file->primary, file->size, out);
}

}  // namespace pf

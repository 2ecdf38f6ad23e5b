// RAW library: LibRaw's C interface loaded with dlopen.
#include "platform/rawLibrary.h"

#include <libraw/libraw.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/lateLibrary.h"

namespace pf {
namespace {

// Two levels are needed because # does not expand its operand: ORV_STR2 alone would yield the
// macro's name. ORV_STR expands it first, so a value of 23 would make builtName "libraw_r.so.23".
#define ORV_STR2(x) #x
#define ORV_STR(x) ORV_STR2(x)
constexpr const char* builtName = "libraw_r.so." ORV_STR(LIBRAW_SHLIB_CURRENT);

// The decltype members take their signatures from libraw.h, so calls are type-checked without a
// link-time reference to LibRaw. In g_api a non-null handle means loaded, and then every function
// pointer is set too.
struct api {
  void* handle = nullptr;
  decltype(&libraw_init) init = nullptr;
  decltype(&libraw_open_file_ex) openFileEx = nullptr;
  decltype(&libraw_unpack_thumb) unpackThumb = nullptr;
  decltype(&libraw_recycle) recycle = nullptr;
  decltype(&libraw_close) close = nullptr;
  decltype(&libraw_version) version = nullptr;
  decltype(&libraw_versionNumber) versionNumber = nullptr;
  decltype(&libraw_strerror) strerror = nullptr;
};

std::mutex g_lock;
api g_api;
// Keeps the pointer, not a copy: a name passed to rawSetLibraryName must stay valid for later
// loads.
const char* g_name = builtName;

// Reads at most srcSize bytes, so a source without a NUL is fine; size must be at least 1. A full
// 64-byte source into a 64-byte field: n is 64, is cut to 63, and dest[63] gets the NUL.
void copyText(char* dest, size_t size, const char* src, size_t srcSize) {
  size_t n = strnlen(src, srcSize);
  if (n >= size) n = size - 1;
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

}  // namespace

class rawImage {
 public:
  libraw_data_t* data = nullptr;
  rawFacts facts{};
};

const char* rawLibraryName() { return builtName; }

bool rawLibraryLoad(std::string* version, uint32_t* versionNumber) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_api.handle) {
    void* h = lateOpen(g_name);
    if (!h) return false;
    // Bound into a local first: when one function is missing, g_api stays empty and the next call
    // tries again.
    api a;
    a.handle = h;
    if (!lateBind(h, "libraw_init", &a.init) || !lateBind(h, "libraw_open_file_ex", &a.openFileEx) ||
        !lateBind(h, "libraw_unpack_thumb", &a.unpackThumb) || !lateBind(h, "libraw_recycle", &a.recycle) ||
        !lateBind(h, "libraw_close", &a.close) || !lateBind(h, "libraw_version", &a.version) ||
        !lateBind(h, "libraw_versionNumber", &a.versionNumber) || !lateBind(h, "libraw_strerror", &a.strerror)) {
      dlclose(h);
      return false;
    }
    g_api = a;
  }
  if (version) *version = g_api.version();
  if (versionNumber) *versionNumber = uint32_t(g_api.versionNumber());
  return true;
}

void rawLibraryUnload() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_api.handle) dlclose(g_api.handle);
  // Clearing the handle is what makes the next load open the library again.
  g_api = api{};
}

void rawSetLibraryName(const char* soname) {
  // Called before the lock is taken, since it locks g_lock itself and std::mutex is not recursive.
  rawLibraryUnload();
  std::lock_guard<std::mutex> hold(g_lock);
  g_name = soname ? soname : builtName;
}

rawImage* rawOpen(const std::string& path, int64_t memoryLimit, int32_t* error) {
  // Preset for the failures that have no LibRaw code: library not loaded, no handle from init, no
  // memory for the image.
  if (error) *error = LIBRAW_UNSPECIFIED_ERROR;
  if (!g_api.handle) return nullptr;
  libraw_data_t* d = g_api.init(0);
  if (!d) return nullptr;
  int rc = g_api.openFileEx(d, path.c_str(), memoryLimit);
  if (rc != LIBRAW_SUCCESS) {
    if (error) *error = rc;
    // The handle comes from init, not from the open, so a failed open must still close it.
    g_api.close(d);
    return nullptr;
  }
  auto* image = new (std::nothrow) rawImage;
  if (!image) {
    g_api.close(d);
    return nullptr;
  }
  image->data = d;
  // The facts are copied out of LibRaw's structure, so rawFactsOf still answers after rawRecycle.
  rawFacts& f = image->facts;
  f.rawWidth = d->sizes.raw_width;
  f.rawHeight = d->sizes.raw_height;
  f.width = d->sizes.width;
  f.height = d->sizes.height;
  f.flip = d->sizes.flip;
  f.whiteLevel = d->color.maximum;
  copyText(f.make, sizeof f.make, d->idata.make, sizeof d->idata.make);
  copyText(f.model, sizeof f.model, d->idata.model, sizeof d->idata.model);
  copyText(f.software, sizeof f.software, d->idata.software, sizeof d->idata.software);
  copyText(f.lensMake, sizeof f.lensMake, d->lens.LensMake, sizeof d->lens.LensMake);
  copyText(f.lens, sizeof f.lens, d->lens.Lens, sizeof d->lens.Lens);
  f.iso = d->other.iso_speed;
  f.shutter = d->other.shutter;
  f.aperture = d->other.aperture;
  f.focalLength = d->other.focal_len;
  f.timestamp = int64_t(d->other.timestamp);
  static_assert(sizeof f.gps == sizeof d->other.gpsdata, "32 GPS words");
  std::memcpy(f.gps, d->other.gpsdata, sizeof f.gps);
  copyText(f.description, sizeof f.description, d->other.desc, sizeof d->other.desc);
  copyText(f.artist, sizeof f.artist, d->other.artist, sizeof d->other.artist);
  f.flashCompensation = d->makernotes.common.FlashEC;
  // Callers get a finite number: NaN and infinity become 0.
  if (!std::isfinite(f.flashCompensation)) f.flashCompensation = 0;
  if (error) *error = 0;
  return image;
}

const rawFacts& rawFactsOf(const rawImage* image) {
  static const rawFacts none{};
  return image ? image->facts : none;
}

// out must not be null. It is zeroed before the checks, so a failure leaves null bytes and length
// 0.
int32_t rawUnpackThumbnail(rawImage* image, rawThumbnail* out) {
  *out = rawThumbnail{};
  if (!image || !g_api.handle) return LIBRAW_UNSPECIFIED_ERROR;
  int rc = g_api.unpackThumb(image->data);
  if (rc != LIBRAW_SUCCESS) return rc;
  const libraw_thumbnail_t& t = image->data->thumbnail;
  // LibRaw's number is passed on unmapped; rawThumbJpeg and rawThumbBitmap therefore have to equal
  // its values.
  out->format = int32_t(t.tformat);
  out->width = t.twidth;
  out->height = t.theight;
  // A null pointer is never paired with a length above 0.
  out->length = t.thumb ? t.tlength : 0;
  out->bytes = reinterpret_cast<const uint8_t*>(t.thumb);
  return 0;
}

void rawRecycle(rawImage* image) {
  if (image && g_api.handle) g_api.recycle(image->data);
}

void rawClose(rawImage* image) {
  if (!image) return;
  if (g_api.handle) g_api.close(image->data);
  delete image;
}

std::string rawErrorText(int32_t code) {
  if (!g_api.handle) return "LibRaw not loaded";
  const char* t = g_api.strerror(code);
  // Building a std::string from a null pointer is undefined, hence the empty text.
  return t ? t : "";
}

}  // namespace pf

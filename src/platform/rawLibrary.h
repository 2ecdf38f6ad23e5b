// Camera RAW files through LibRaw, loaded at run time: the library is opened
// by the soname of the LibRaw the program was built against, once per
// process, and used only through its C interface. A RAW file gives its
// sizes, its shooting facts and its embedded thumbnail.
//
// The library state is decided by the first load and stays; the generator
// is single-threaded, and each image object belongs to one caller.
#pragma once
#include <cstdint>
#include <string>

namespace pf {

// The soname looked for ("libraw_r.so.<N>").
const char* rawLibraryName();
// Loads LibRaw when it is not loaded yet: true when it is there, with its
// version text and number (major << 16 | minor << 8 | patch).
bool rawLibraryLoad(std::string* version, uint32_t* versionNumber);
// Unloads it (a version that is too old); the next load opens it again.
void rawLibraryUnload();
// For tests: the soname of the next load (null: the real one); unloads
// first.
void rawSetLibraryName(const char* soname);

// Thumbnail formats.
enum : int32_t { rawThumbJpeg = 1, rawThumbBitmap = 2 };

// What LibRaw read of a file when it opened it. Texts end with a NUL.
struct rawFacts {
  uint32_t rawWidth, rawHeight;  // the sensor's size
  uint32_t width, height;        // the output size
  int32_t flip;                  // LibRaw's flip value
  uint32_t whiteLevel;           // the colour data's maximum value
  char make[64], model[64], software[64];
  char lensMake[128], lens[128];
  float iso, shutter, aperture, focalLength;
  int64_t timestamp;  // seconds since 1970, 0 when none
  uint32_t gps[32];   // the raw GPS words
  char description[512], artist[64];
  float flashCompensation;
};

// An unpacked thumbnail; the bytes belong to the image until it is recycled
// or closed.
struct rawThumbnail {
  int32_t format;  // rawThumbJpeg, rawThumbBitmap or another LibRaw format
  uint32_t width, height;
  uint32_t length;
  const uint8_t* bytes;
};

class rawImage;

// Opens the file (path bytes) with the memory limit: null with LibRaw's
// error code in *error when it cannot be read or the library is not loaded.
rawImage* rawOpen(const std::string& path, int64_t memoryLimit, int32_t* error);
const rawFacts& rawFactsOf(const rawImage* image);
// Unpacks the embedded thumbnail: 0, or LibRaw's error code.
int32_t rawUnpackThumbnail(rawImage* image, rawThumbnail* out);
// Frees what the image holds beyond its facts.
void rawRecycle(rawImage* image);
void rawClose(rawImage* image);
// LibRaw's text of an error code.
std::string rawErrorText(int32_t code);

}  // namespace pf

// Camera RAW files in the generator, through LibRaw (platform/rawLibrary.h):
// the presence check, the embedded thumbnail as a picture or a JPEG
// preview, the generator's preview dispatch by file extension, and the RAW
// reader, which stores a RAW file's preview, size and shooting facts (with
// exiftool and the file's XMP filling what LibRaw lacks) as item data.
//
// Every LibRaw path is off when "prfDisarmRAW" (7234) is on, or LibRaw is
// missing or older than 0.19; the state is decided by the first check and
// kept for the process. Files are opened with a memory limit of
// rawMemoryLimit bytes.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "platform/rawLibrary.h"
#include "readers/image/exifReader.h"
#include "readers/media/miReadOptions.h"

constexpr int64_t rawMemoryLimit = 0xFA00000;
// The oldest LibRaw used: 0.19.0.
constexpr uint32_t rawOldestVersion = 0x1300;

// Whether LibRaw is usable; the first call decides and logs. With
// obeySwitch, "prfDisarmRAW" on makes it unusable. The version number goes
// out when usable.
bool rawLoadLibRaw(bool obeySwitch, uint32_t* version = nullptr);
// For tests: forgets the decision and loads the named library next time
// (null: the real one).
void rawResetForTest(const char* soname);

// EXIF orientation of LibRaw's flip value: 0 gives 1, 3 gives 3, 5 gives 8,
// 6 gives 6, anything else 0.
uint16_t rawOrientation(int32_t flip);

// LibRaw's shooting facts into the record: the exposure time as 1/n below
// a second (n rounded, halves up), else in tenths; the aperture in tenths
// rounded at the twentieth; focal length and ISO truncated; the orientation;
// the capture date as the camera's wall-clock time; the texts; the GPS group
// from the raw GPS words. True when the words held a position.
bool rawExifFromFacts(const pf::rawFacts& facts, exifInfoRecord* exif);

// The embedded JPEG thumbnail of the file as a picture, scaled so that its
// longer side is the largest side unless that exceeds both raw sides; the
// raw size goes out when asked. None for other thumbnail kinds.
gdiPicture* rawThumbnail(uint32_t* rawWidth, uint32_t* rawHeight, const strBlock& path, int16_t largest);
// The same as JPEG bytes of quality 50 (malloc) with their count (preview
// mode 21467).
uint8_t* rawThumbnailBlob(uint32_t* rawWidth, uint32_t* rawHeight, const strBlock& path, int16_t largest,
                          uint64_t* length);

// The generator's preview dispatch by extension: TIFF files through LibRaw,
// else decoded; camera RAW files through LibRaw only; Photoshop files
// through the movie layer, else as everything else: the image engine's
// by-type preview (PPM, the outside viewer, the decoder).
uint8_t* gdiThumbBlobWithRaw(const strBlock& path, uint8_t rule, int16_t size, uint64_t* length,
                             imgSizeReport* report);

// The RAW reader: true when the file was taken as RAW (the caller reads it
// no further), false when LibRaw is not usable or cannot open it.
bool rawReadPreview(miReadOptions* options, DA* preview, const strBlock& path, uint32_t typeCode, FDA* itemData);

// The RAW reader as an entry of the reading dispatch's table (its raw slot).
uint8_t rawReadEntry(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);

// The flash state of exiftool's Flash text: 1 fired, 0 not fired, -1 when
// the text says neither.
int32_t rawFlashFromText(const strBlock& text);

// Registers the generator's build of the readers' preview (modes 21466 and
// 21467, and the dispatch above in place of the by-type preview) and tells
// the image engine whether LibRaw is there. After gdiStart.
void rawRegisterHooks();

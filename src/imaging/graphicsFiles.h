// Pictures of any file, and pictures saved as files.
//
// The engine decodes the common picture formats itself (graphicsEngine.h).
// For the rest it has two outside sources:
// - the outside viewer, ImageMagick's convert as the options found it
//   (option 52 bit 0x200 and the program path of option 37), which turns the
//   file into a temporary JPEG. It runs with an argument vector: the input
//   is "<coder>:" + the absolute path + "[0]", the coder chosen from the
//   file's kind, so that nothing in a scanned file's name ("msl:", "|", "@",
//   a leading dash) picks a coder or an option; a kind without a known
//   coder is not converted. The output is "jpg:" + a file created
//   exclusively in the private temp folder, deleted after it was read.
//   Option 7239 (prfDisarmIFW) switches the viewer off everywhere;
// - the metadata generator, which makes the previews of camera RAW files,
//   Photoshop files, audio covers, PDF, e-books and comics and movies,
//   reached through gdiGeneratorHooks (the generator client registers it).
//
// Two dispatchers choose by the file's kind: gdiLoadBitmapForFile hands out
// a picture (views, exports, icons), gdiThumbBlobByType JPEG thumbnail bytes
// (the preview engine, the KMZ export, the readers). gdiStart registers
// them in the engine's source hooks.
//
// Saving never replaces a file: an existing target gives stFileExists
// (22100) and stays as it was.
//
// Every routine runs on any thread; each call has its own temp file (the
// names carry the thread and the millisecond and are created exclusively).
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"

// ---- the generator's previews -------------------------------------------------------------

struct gdiGeneratorHooks {
  // The generator's preview of the file at the edge: the bytes as they came
  // (malloc'd, the caller frees them) with their length, and the source
  // size, preview size and rotated flag in the report. Default: none.
  uint8_t* (*preview)(const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report);

  static constexpr auto members() { return std::tuple{&gdiGeneratorHooks::preview}; }
};
const gdiGeneratorHooks& gdiGenerator();
// Registers a table; null members keep their defaults, nullptr restores them.
void setGdiGeneratorHooks(const gdiGeneratorHooks* t);

// ---- outside tools -------------------------------------------------------------------------

// Runs an outside tool (an absolute path) with the arguments, one each, in
// the folder (empty: ours), standard input from /dev/null, within the time:
// 0 when it ended by itself with exit status 0; stTimedOut when it was
// ended for running too long; -1 when it could not run, failed or ended
// with another status. What it wrote goes to the output when one is given.
statusCode gdiRunTool(const std::string& program, std::vector<std::string> args, const std::string& workDir,
                      uint32_t timeoutMs, std::string* output = nullptr);

// ---- the outside viewer -------------------------------------------------------------------

// The viewer's millisecond budget; a conversion that runs longer is ended.
constexpr uint32_t gdiViewerTimeoutMs = 6000;

// The viewer's program when it may be used: option 52 bit 0x200 set, a path
// in option 37 and prfDisarmIFW off. Empty otherwise.
strBlock gdiViewerProgram();
// ImageMagick's name of the coder for a file kind (a type code): "heic",
// "webp", "tiff" …; null for a kind it is not asked to read.
const char* gdiViewerCoder(uint32_t typeCode);

// The viewer's conversion of the file, loaded under the rule and edge
// (gdiLoadImageFile); none when the viewer is off, the kind has no coder,
// the conversion fails or runs out of time. The preview of a HEIF picture
// (HEIC, HEIF, AVIF) is made here instead: from its stored thumbnail where
// that is of the picture's aspect and at least the size of the preview,
// else from the whole picture decoded here (within the decode limit), scaled
// to the size the whole picture gives, with its size in the report. Its full
// size, and a picture beyond the limit, still come from the viewer.
gdiPicture* gdiViewerThumbImage(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report);
// The same as JPEG bytes of quality 50 (malloc'd) with their length; none
// sets stFileNotFound (22101) in the report.
uint8_t* gdiViewerThumbBytes(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                             imgSizeReport* report);

// ---- the generator's previews -------------------------------------------------------------

// The generator's preview bytes as they came; none when no generator gave one.
uint8_t* gdiGeneratorPreviewBytes(const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report);
// Those bytes decoded; none when there were none or they do not decode.
gdiPicture* gdiGeneratorPreviewImage(const strBlock& path, int16_t edge, imgSizeReport* report);

// ---- the dispatchers ----------------------------------------------------------------------

// The edge the generator is asked for when the caller wants the full size.
constexpr int16_t gdiGeneratorFullEdge = 16000;

// A picture of any file, by the first rule that applies:
// 1. camera RAW, a movie, or one of the audio, PDF, e-book and comic kinds
//    (".AAC" ".AIF" ".BWF" ".CB7" ".CBR" ".CBZ" ".CDA" ".DFF" ".DSF" ".DSS"
//    ".M4A" ".M4B" ".M4P" ".MP3" ".OGG" ".PDF" ".WAV" ".WMA" "AIFF" "EPUB"
//    "FLAC"): the generator's preview at the edge (0: gdiGeneratorFullEdge);
//    a ".tif" file it gives none of goes to the engine's decoder;
// 2. a Photoshop file: the generator's preview;
// 3. a kind the engine leaves to the viewer (gdiNeedsViewer): the viewer;
// 4. ".BMP" ".GIF" ".JPG" ".PNG" "JPEG": the engine's own decoder;
// 5. anything else: the viewer when it may be used, else none.
// The caller deletes the picture.
gdiPicture* gdiLoadBitmapForFile(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report);
// JPEG thumbnail bytes (quality 50, malloc'd) of any file, by the first rule
// that applies: camera RAW or Photoshop the generator's bytes (where it
// gives none for a ".tif" file, gdiThumbnail reads it); a name ending
// in ".ppm" (any case) the PPM reader (scaling only with a rule and an edge
// above 0); a viewer kind the viewer; anything else gdiThumbnail. Audio, PDF
// and movies reach gdiThumbnail, which gives none: its callers ask for
// pictures.
uint8_t* gdiThumbBlobByType(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                            imgSizeReport* report);

// ---- saving -------------------------------------------------------------------------------

// The picture encoded in the pictureFormat (JPEG at quality 95) and written
// to a new file at the path: 0; -1 when the encoding gives no bytes;
// stFileExists when the path is taken (the file is left alone); another
// create or write status (a partly written file is removed). A marked path
// is freed.
statusCode gdiSavePictureFile(gdiPicture* picture, strBlock path, uint32_t format);
// The same for bytes already encoded (an imgBlob or any byte DA): -1 when
// it holds none.
statusCode gdiSaveBlobFile(const DA& blob, strBlock path);

// A decoded picture of a picture file, for the user interface's bitmaps;
// none when it cannot be read or the path is longer than the file layer's
// fePathUnits - 1 units (never cut to another file's name).
gdiPicture* gdiHBitmapFromFile(const strBlock& path);

// Puts the dispatchers, the viewer and the icons of the program into the
// engine's source hooks and the preferences' imaging hooks (gdiStart).
void gdiRegisterFileSources();

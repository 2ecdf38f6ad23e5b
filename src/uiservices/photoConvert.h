// Photo export and conversion: pictures made from catalogued items, written
// as new files into a folder of the user's choice.
//
// Each picture is decoded from the item's file on its volume (or, on
// request, from the preview stored in the catalog), scaled to a longest side
// and encoded in one of five formats, optionally with the source's metadata
// and the source's modification time. Pictures (camera RAW among them) are
// exported as themselves; movies, audio files, e-books, comics and PDF
// documents as a picture of their preview. Every output is newly encoded and
// never written over an existing file without the user's choice.
//
// piCnv asks for the options (through piCnvHooks::dialog, which the export
// dialog registers) and then exports: one item at once on the calling
// thread, a selection on a worker thread behind a progress window. The
// module has no widgets: the user is reached only through the UI services
// (the progress window, the "File Exists" question, the media request of the
// drive engine, the message of code 22035, the completion sound).
//
// The worker holds the item-store reader mark of the catalog it reads for
// as long as it exports that catalog's items (the selection is sorted by
// catalog), and reads stored previews through the stored-preview module,
// which holds the preview mark while it reads the index.
//
// Paths use '/' as the separator.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// ---- formats and kinds -----------------------------------------------------------------------

// The export formats: what is stored in the settings and passed around.
enum : uint32_t {
  piFmtJpeg = 9,
  piFmtPng = 10,
  piFmtTiff = 11,
  piFmtGif = 12,
  piFmtBmp = 13,
};

struct piCnvFormatInfo {
  uint32_t format;    // 9 to 13
  uint16_t nameId;    // string id of the name (16150 "JPEG" ...), also the combo entry's data
  uint32_t encoder;   // the image engine's picture format (picJpeg ...)
  uint32_t typeCode;  // shown in the log ('JPEG', '.PNG' ...)
  const char* name;   // the output's extension as written, "JPEG"
};
// The row of the format; any other code gets PNG's row (a PNG file).
const piCnvFormatInfo& piCnvFormatRow(uint32_t format);
// The five rows in the order of the format list.
const piCnvFormatInfo* piCnvFormats(size_t* count);
// A format list entry's data (a string id) as its format code: 16150 to
// 16154 give 9 to 13, any other number 0.
uint32_t piCnvFormatOfItem(uint32_t stringId);

// Whether a type code is of a picture kind (exported as itself) or of any
// exportable kind (pictures, movies, audio, e-books, comics, PDF); the path,
// when given, decides the RAW and movie kinds that depend on it. 0 and -1
// are of no kind.
bool piCnvIsPictureKind(uint32_t typeCode, const strBlock* path = nullptr);
bool piCnvIsExportable(uint32_t typeCode, const strBlock* path = nullptr);

// ---- the parameters --------------------------------------------------------------------------

struct piCnvParams {
  DA tokens{};            // list case: the selection, sorted by catalog
  Token token{};          // single case: the item
  uint8_t single = 0;     // 1 single case, 0 list case
  uint8_t onlyPictures = 0;
  Token location{};       // the browsed location
  uint32_t recordId = 0;  // the worker's progress window
  strBlock destination{};
  uint32_t format = piFmtJpeg;
  int32_t size = 0;       // longest side; 0 the full size
  int32_t quality = 75;   // 0 to 100 (JPEG)
  uint8_t copyMetadata = 1;
  uint8_t keepDates = 0;
  uint8_t storedPreviews = 0;
  uint8_t preferCoverArt = 0;
};
// Frees the token list and the destination.
void piCnvFreeParams(piCnvParams* p);
// The settings into the parameters (format 389, size 390, quality 391,
// metadata 392, stored previews 489, keep dates 490; cover art from 453 with
// ffmpeg found), and back (the cover-art choice is not stored).
void piCnvReadSettings(piCnvParams* p);
void piCnvWriteSettings(const piCnvParams& p);
// The log text of the options: "piCnv: export options: fmt 9 ; sz 800 | q 75
// | meta YES | std NO | pd NO".
std::string piCnvOptionsLine(const piCnvParams& p);

// ---- naming and converting -------------------------------------------------------------------

// The output path: the destination, one '/', the source's name without its
// extension, '.' and the format's name ("IMG_0042.CR2" as JPEG:
// "IMG_0042.JPEG"). An empty source takes the token's path (asking for the
// medium) when a token of an item, catalog or found item is given; an empty
// source, and one whose name is no plain name ("..", "."; feIsPlainName),
// give an empty path.
strBlock piCnvOutputPath(const strBlock& source, const strBlock& destination, uint32_t format, const Token* token);

// The size passed on: a picture kind the chosen size; other media the chosen
// size, or 16000 for the full size; 0 whenever the full size comes from a
// stored preview.
int32_t piCnvSizeFor(bool pictureKind, int32_t size, bool storedPreviews);

// Converts one file: the picture of the source (its file, or the token's
// stored preview), scaled to the size (0 the full size), encoded in the
// format at the quality and written as a new file at the output; then, for
// JPEG, PNG and TIFF with copyMetadata, the source's metadata (exiftool for
// a picture file, the item's stored IPTC and XMP through the generator
// otherwise); then, with keepDates and only on the file this call wrote, the
// source's modification time (from the file, or the catalog's date with
// stored previews). The cancel event (0: none) is tested before each step;
// a cancelled call writes nothing more and answers false, as does an empty
// source, a failed decode of a stored preview and a failed write (an output
// that exists is never replaced: 22100). *status, when given, gets the
// status of the write (stCancelled when cancelled).
bool dspCnvPhoto(const strBlock& source, const strBlock& output, uint32_t format, int32_t size, int32_t quality,
                 bool copyMetadata, bool keepDates, bool storedPreviews, bool preferCoverArt, uint64_t cancel,
                 const Token* token, statusCode* status = nullptr);

// ---- the export ------------------------------------------------------------------------------

struct piCnvHooks {
  // The options dialog (dialog 176) over the parameters, which it shows and
  // changes: 0 after "Export", -1 after Cancel. Default: -1.
  int32_t (*dialog)(piCnvParams* p);
  // The "File Exists" question about the output, with " Apply to All"
  // shown when applyToAll: the choice code (fileExists* of
  // system/fileExistsChoice.h). Default: the UI services' dialog 177.
  uint16_t (*fileExists)(const strBlock& source, const strBlock& existing, bool applyToAll);

  static constexpr auto members() { return std::tuple{&piCnvHooks::dialog, &piCnvHooks::fileExists}; }
};
const piCnvHooks& piCnvUp();
// Registers a table; null members keep their defaults, nullptr restores them.
void setPiCnvHooks(const piCnvHooks* t);

// "Export Photos...": the selection (a DA of Token), the current item, the
// browsed location and whether the selection holds only pictures. -1 for a
// missing list or a cancelled dialog; 0 otherwise (failures are shown to
// the user). One token exports at once on this thread; more start the
// worker behind a progress window.
statusCode piCnv(const DA* tokens, const Token& current, const Token& location, bool onlyPictures);

// The single export of p.token; the parameters stay the caller's. Returns
// whether a file was written.
bool piCnvExportOne(const piCnvParams& p);
// The list export of the parameters (owned by the run and freed at its end)
// in the progress window of the id (0: none): the number of files written.
uint32_t piCnvWorker(uint32_t window, piCnvParams* p);

// Starts the list export behind a progress window; the run owns p.
statusCode piCnvStartWorker(piCnvParams* p);

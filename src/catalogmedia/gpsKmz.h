// The KMZ export: the selected pictures that have a position, written into a
// zip archive with a KML 2.1 document of one placemark each, a 64-pixel
// thumbnail per picture for its icon and, when asked, a larger copy of the
// picture that the placemark's balloon shows beside a table of its metadata.
//
// Entries in the order they are written: the folders "thumbnails/" and
// "images/", then per exported item thumbnails/N.jpg and (with a photo size)
// images/N.jpg, N the item's position in the (sorted) token list, and last
// "<file name>.kml". The archive is written under a temporary name beside
// the target and renamed over it once complete, so a failed or empty export
// leaves an existing file as it was.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "readers/image/gpsInfos.h"

// Modes of gpsKmzExport: 1 a temporary file opened afterwards (show in the
// globe viewer); any other value asks for a file with the save chooser.
enum : int32_t { kmzModeShow = 1, kmzModeExport = 2 };

// Up to this many tokens the export runs on the calling thread; more go to a
// worker with a progress window.
constexpr uint64_t kmzInlineTokens = 10;

// The pictures of the export, made by the image engine (kmzPictures.h, registered at start-up):
// JPEG bytes (quality 50, malloc; the caller frees them) of a file's picture
// scaled to fit the edge when larger, and of an item's stored photo preview
// at the edge. Defaults: none.
struct gpsKmzPictures {
  uint8_t* (*fileJpeg)(const strBlock& path, uint16_t edge, uint64_t* length);
  uint8_t* (*previewJpeg)(uint32_t catId, uint32_t itemId, uint16_t edge, uint64_t* length);
  static constexpr auto members() { return std::tuple{&gpsKmzPictures::fileJpeg, &gpsKmzPictures::previewJpeg}; }
};
const gpsKmzPictures& gpsKmzPicturesUp();
// Null members keep their defaults; nullptr restores them.
void setGpsKmzPictures(const gpsKmzPictures* t);

// Exports the selection (a DA of Token) in the mode. The options come from
// the settings (prfExportKmzThumbSize, prfExportKmzMetadata,
// prfExportKmzTime), and in the export mode from the save chooser's options
// row, stored when the user confirms. 0 (also when the chooser is
// cancelled); -1 when the selection cannot be copied or the worker not
// started.
statusCode gpsKmzExport(const DA* selection, int32_t mode);

// The worker's job: the mode, the path and its own copy of the selection,
// all freed by the worker.
struct kmzJob {
  int32_t mode;
  strBlock path;
  DA tokens;
};
// The worker of a large export (a uiProgressWorker): writes the job's file
// with its progress window, ends the window's run, opens the file in mode 1
// and frees the job.
void gpsKmzWorker(uint32_t window, void* job);

// Writes the KMZ file of the tokens (sorted in place by date with the time
// switch on) with the progress window (0: none): 0; 22036 cancelled after
// some items were exported; -1 when nothing was exported or the archive
// failed (22036 when cancelled before any); a status the progress window
// reported.
statusCode gpsKmzWrite(DA* tokens, const strBlock& path, uint32_t window);

// The placemark of an item (a new string): the name encoded, the icon
// thumbnails/<picture>, the view with its defaults, the point, the time
// stamp with the time switch, the description.
strBlock gpsKmzPlacemark(const Token& item, geoPosition position, const strBlock& name, const strBlock& picture,
                         bool withPictures);
// The HTML of an item's balloon (a new string): its caption, the picture
// images/<picture> when pictures are included, and with the metadata switch
// the table of its comment, position, place and camera values. Every value
// is written as HTML text.
strBlock gpsKmzDescription(const Token& item, const geoPosition& position, const strBlock& picture,
                           bool withPictures);
// Appends one table row of the label and the value (as HTML text); frees
// both.
void gpsKmzRow(strBlock* description, strBlock label, strBlock value);
// The date of an rwTime as "YYYY-MM-DD" (a new string).
strBlock gpsKmzDate(rwTime time);

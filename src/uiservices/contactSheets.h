// Movie contact sheets: one picture per selected movie with a grid of its
// frames under a caption band, saved into a folder of the user's choice.
//
// dspMovieContactSheet asks for the layout, the format and the folder
// (through contactSheetHooks::dialog, which the dialog of the shell
// registers), stores the layout in the options (option 461, 23 bytes) and
// makes the sheets on a worker behind a progress window. The worker starts a
// generator instance of its own, which grabs the frames in its process; when
// none starts, the image engine grabs them in this one. Each sheet is named
// like an exported photo ("clip.mov" as JPEG: "clip.JPEG"), a name taken
// asks "File Exists", and the last sheet made may be opened (one movie) or
// shown in its folder (several) at the end.
//
// A sheet counts as made only when its file was written: a failed save, a
// Replace whose old file the trash refused, and a destination that cannot
// hold files count as failures and open nothing. Each movie's caption shows
// its own size, not one stored in the layout.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

constexpr uint32_t mcsLayoutSize = 23;

// The sheet's layout as the options store it (little-endian words).
struct mcsLayout {
  uint8_t bytes[mcsLayoutSize];
};

// Reading and writing the layout's fields.
uint16_t mcsFrameSize(const mcsLayout& l);
uint16_t mcsColumns(const mcsLayout& l);
uint16_t mcsRows(const mcsLayout& l);
void mcsSetFrameSize(mcsLayout* l, uint16_t pixels);
void mcsSetColumns(mcsLayout* l, uint16_t n);
void mcsSetRows(mcsLayout* l, uint16_t n);
void mcsSetFileSize(mcsLayout* l, uint64_t bytes);
void mcsSetProgressWindow(mcsLayout* l, uint32_t recordId);
enum : uint32_t { mcsBorders = 6, mcsCellBorders = 7, mcsShadows = 8, mcsTimestamps = 9, mcsReserved = 22 };

// The largest frame size a typed value may ask for.
constexpr uint16_t mcsMaxFrameSize = 1280;

// A run's parameters (made by dspMovieContactSheet, freed by the run's
// cleanup).
struct mcsParams {
  DA tokens;             // several movies: a copy of the selection, sorted by catalog
  Token token;           // one movie
  uint8_t single;        // 1: one movie, 0: the list
  uint32_t recordId;     // the run's window record, written by the worker
  strBlock destination;  // the folder of the sheets, ending in '/'
  uint32_t format;       // the photo export's format code (9 to 13)
  mcsLayout layout;
  uint8_t open;          // 1 opens (or shows) the last sheet at the end
};
void mcsFreeParams(mcsParams* p);

// The statuses of a movie whose generator answer came without its frames.
enum : statusCode {
  mcsIncomplete = 22058,   // the generator made no frames
  mcsNoMovieLayer = 22059, // no movie layer and no ffmpeg: the hint to install ffmpeg
};

// The progress window's texts and the run's messages.
enum : uint32_t {
  mcsTitleId = 8833,      // "Create Movie Contact Sheet"
  mcsCreatingId = 8834,   // "Creating"
  mcsCountLabelId = 8835, // "previews generated"
  mcsGeneratingId = 8836, // "Generating"
  mcsSavingId = 8837,     // "Saving"
  mcsOthersId = 8838,     // "and %lu other movies..."
  mcsSummaryId = 8864,    // "Movie Contact sheets were generated for only ..."
  mcsFfmpegHintId = 9179, // the hint to install ffmpeg
};

// What the shell gives this module (defaults: the dialog cancelled, the
// desktop's opener).
struct contactSheetHooks {
  // Shows the dialog over the parameters (format, layout and destination
  // filled in, changed on Create): true for Create, false for Cancel.
  bool (*dialog)(mcsParams* p);
  // Opens the sheet, or with reveal shows it in its folder.
  statusCode (*open)(const strBlock& path, bool reveal);
  static constexpr auto members() { return std::tuple{&contactSheetHooks::dialog, &contactSheetHooks::open}; }
};
const contactSheetHooks& contactSheetUp();
void setContactSheetHooks(const contactSheetHooks* t);
// Registers the table's non-null members over the ones in use.
void mergeContactSheetHooks(const contactSheetHooks& t);

// Makes the sheets of the selection (a DA of tokens, may be null: several
// tokens make the list case) or of the current token: -1 when the dialog
// was cancelled, 0 otherwise (also when one movie cannot be reached, after
// its message).
statusCode dspMovieContactSheet(const Token& current, const DA* selected, bool open);
// The run's worker (its record's owner data the parameters). 0.
int32_t dspMovieContactSheetWorker(uint32_t recordId);
// The run's cleanup: the parameters freed. 22002 for an unknown record.
statusCode dspMovieContactSheetEnd(uint32_t recordId);

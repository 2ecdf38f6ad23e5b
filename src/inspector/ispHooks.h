// What the inspector's model needs of the parts above it or beside it that
// link widgets or are not built yet: one table each, with neutral defaults,
// registered at start-up (core/serviceTable.h); tests register fakes.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "inspector/ispControlPool.h"

// The frame: the choice lists for the inspector's list and combo rows, and
// the quick-preview window. Each list filler gives the list's entries (text,
// item data, icon); the inspector selects the row's entry and adds the
// various entry itself. Default: no entries.
struct ispFrameHooks {
  // Ratings 0 to 5 as star texts (data: the rating).
  void (*ratings)(std::vector<ispComboEntry>* out);
  // The 15 colour labels by the user's label names (data: the label); the
  // inspector puts "n.a." (string 3, data 0) before them.
  void (*colorLabels)(std::vector<ispComboEntry>* out);
  // The distinct values that a database field has in the catalogs (data 0),
  // for the shown token.
  void (*fieldValues)(std::vector<ispComboEntry>* out, uint32_t dbField, const Token& shown);
  // The medium kinds (data: the kind) and the file-system kinds 0 to 15.
  void (*mediumKinds)(std::vector<ispComboEntry>* out);
  void (*fileSystems)(std::vector<ispComboEntry>* out);
  // The audio genres (data 0).
  void (*genres)(std::vector<ispComboEntry>* out);
  // Closes the quick-preview window when it is open. Default: nothing.
  void (*closeQuickPreview)();

  static constexpr auto members() {
    return std::tuple{&ispFrameHooks::ratings,     &ispFrameHooks::colorLabels, &ispFrameHooks::fieldValues,
                      &ispFrameHooks::mediumKinds, &ispFrameHooks::fileSystems, &ispFrameHooks::genres,
                      &ispFrameHooks::closeQuickPreview};
  }
};
const ispFrameHooks& ispFrame();
void ispSetFrameHooks(const ispFrameHooks* t);

// The showing of a selection: a refresh of what is shown, with pending edits
// saved first when save is set (ispRefresh). Default: nothing.
struct ispShowHooks {
  void (*refresh)(bool save);

  static constexpr auto members() { return std::tuple{&ispShowHooks::refresh}; }
};
const ispShowHooks& ispShow();
void ispSetShowHooks(const ispShowHooks* t);

// The metadata write-back into media files (the am* workers of the
// generator link): one item by its token, or several by a list of tokens.
// Each gets the inverted option 434 as its write switch, option 477 as its
// keep-dates switch and the announce switch; the status of the write.
// Default: -1, nothing written.
struct ispWriteHooks {
  statusCode (*setXmpItem)(const Token& t, uint32_t field, const strBlock& text, int32_t write, int32_t keepDates,
                           bool announce);
  statusCode (*setXmp)(const DA* tokens, uint32_t field, const strBlock& text, int32_t write, int32_t keepDates,
                       bool announce);
  statusCode (*setRatingItem)(const Token& t, int32_t rating, int32_t write, int32_t keepDates, bool announce);
  statusCode (*setRatingTokens)(const DA* tokens, int32_t rating, int32_t write, int32_t keepDates, bool announce);
  statusCode (*setDateItem)(const Token& t, rwTime date, int32_t write, int32_t keepDates, bool announce);
  statusCode (*setDate)(const DA* tokens, rwTime date, int32_t write, int32_t keepDates, bool announce);
  // The annotation lines ("name=value", joined with "\n") into field 2137.
  statusCode (*editAnnotationsItem)(const Token& t, uint32_t field, const strBlock& text, int32_t write,
                                    int32_t keepDates, bool announce);
  statusCode (*editAnnotations)(const DA* tokens, uint32_t field, const strBlock& text, int32_t write,
                                int32_t keepDates, bool announce);

  static constexpr auto members() {
    return std::tuple{&ispWriteHooks::setXmpItem,      &ispWriteHooks::setXmp,
                      &ispWriteHooks::setRatingItem,   &ispWriteHooks::setRatingTokens,
                      &ispWriteHooks::setDateItem,     &ispWriteHooks::setDate,
                      &ispWriteHooks::editAnnotationsItem, &ispWriteHooks::editAnnotations};
  }
};
const ispWriteHooks& ispWrite();
void ispSetWriteHooks(const ispWriteHooks* t);

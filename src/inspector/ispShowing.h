// Showing what the user selected: one token (ispShowItem, ispBuildContent),
// several items (ispShowSelection), nothing (ispClear), the same again after
// a change (ispRefreshShown), and the switch between viewing and editing
// (ispSetEditMode). Before anything shown is given up, pending edits are
// saved; a failed save keeps the content; while a save runs nothing is
// rebuilt.
//
// The sections come from the builders of the builder table, called in a
// fixed order by the shown token's kind: the order of the calls is the order
// of the sections on screen. Each builder appends its section to the state's
// sections; a builder that is not registered gives none.
#pragma once
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"

// The section builders, by the content they show (default: no section).
struct ispBuilderHooks {
  void (*folder)(const Token& shown);       // a catalog folder
  void (*database)(const Token& shown);     // the catalog list root with option 89
  void (*catalog)(const Token& shown);
  void (*statistics)(const Token& shown);   // a catalog with option 89
  void (*group)(const Token& shown);        // album and smart-folder groups
  void (*album)(const Token& shown);
  void (*smartFolder)(const Token& shown);
  void (*duplicates)(const Token& shown);   // the duplicate finder's groups
  void (*file)(const Token& shown);         // an item: its file section, first
  // An item's media sections, between the two, from its stored records
  // (the record's bytes as stored, big-endian; null and 0 for none).
  void (*preview)(const Token& shown);
  void (*photo)(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
  void (*document)(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
  void (*video)(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
  void (*audio)(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
  // The tag record with the item's media-info record.
  void (*tags)(const Token& shown, const uint8_t* audioTags, uint32_t length, const uint8_t* mediaInfo,
               uint32_t mediaInfoLength);
  void (*exif)(const Token& shown, const uint8_t* exif, uint32_t length);
  // The IPTC/XMP and Annotations sections: the stored record (or none) and
  // whether the metadata can be written.
  void (*iptc)(const Token& shown, const uint8_t* iptc, uint32_t length, bool writable);
  void (*autoTags)(const Token& shown);
  void (*content)(const Token& shown);
  void (*itemCatalog)(const Token& shown);  // an item: its catalog section, last
  // Several items: the sections of their common values.
  void (*selection)(const tlvSelection& record);

  static constexpr auto members() {
    return std::tuple{&ispBuilderHooks::folder,      &ispBuilderHooks::database,   &ispBuilderHooks::catalog,
                      &ispBuilderHooks::statistics,  &ispBuilderHooks::group,      &ispBuilderHooks::album,
                      &ispBuilderHooks::smartFolder, &ispBuilderHooks::duplicates, &ispBuilderHooks::file,
                      &ispBuilderHooks::preview,     &ispBuilderHooks::photo,      &ispBuilderHooks::document,
                      &ispBuilderHooks::video,       &ispBuilderHooks::audio,      &ispBuilderHooks::tags,
                      &ispBuilderHooks::exif,        &ispBuilderHooks::iptc,       &ispBuilderHooks::autoTags,
                      &ispBuilderHooks::content,     &ispBuilderHooks::itemCatalog, &ispBuilderHooks::selection};
  }
};
const ispBuilderHooks& ispBuilders();
// Replaces the table (nullptr: no builders).
void ispSetBuilderHooks(const ispBuilderHooks* t);
// Registers the non-null builders over those registered (each section's
// module registers its own).
void ispMergeBuilderHooks(const ispBuilderHooks& t);

// The view: told after every layout (the content height, the scroll
// position, a floating window's new rectangle). Default: nothing.
struct ispViewHooks {
  void (*laidOut)(const ispLayoutResult& result);

  static constexpr auto members() { return std::tuple{&ispViewHooks::laidOut}; }
};
const ispViewHooks& ispViewUp();
void ispSetViewHooks(const ispViewHooks* t);

// Lays out the shown sections and tells the view.
ispLayoutResult ispRelayout();

// The token's normal form (tokenNormalize without resolving): a found item
// as the catalog object it stands for, a catalog with its folder refreshed;
// the token itself when it stands for nothing (its find is gone).
Token ispNormal(const Token& t);

// Show modes of ispShowItem.
enum ispShowMode : uint8_t {
  ispShowAlways,           // the token is shown
  ispShowIfDifferent,      // nothing when it (or its normal form) is shown already
  ispShowIfShown,          // only when it and its normal form are what is shown
};
// Closes the quick preview, re-reads the tool-tip switches, applies the mode
// and builds the token's content. A token of no inspector kind stands for
// the shown token.
void ispShowItem(Token t, ispShowMode mode);
// Builds and lays out the sections of one token (pending edits saved first).
void ispBuildContent(const Token& t);
// Shows several items from a list's selection summary (the inspector keeps
// its own copy of the record and its token list; source: the list window
// they come from). readOnly: 255 when the list holds no tokens. Metadata can
// be written when option 433 is on and the record counts XMP-editable items.
void ispShowSelection(const tlvSelection& record, uint32_t source);
// Recounts the record's items with a stored IPTC/XMP record, XMP-capable,
// XMP-editable and online ones (the "isp mitsi: " line at level 2).
void ispReevaluate(tlvSelection& record);
// Saves, then shows nothing.
void ispClear();
// Rebuilds what is shown, saving pending edits first with save; with a token,
// only when that token is the one shown; with recount a shown selection's
// counts are made again.
void ispRefreshShown(bool save, const Token* t = nullptr, bool recount = false);
// Switches editing on or off, saving the edits first with save, else putting
// the stored values back.
void ispSetEditMode(bool save);
// The summary of what is shown, for the keyword, people and presets
// windows: a shown multi-selection's kept summary; else one object's (count
// 1, its size, kind bit, media counts, XMP and online counts; the online
// test, which may ask for the volume, only with option 433 and for a
// catalog or an item); an empty summary when nothing is shown.
void ispCurrentSelection(tlvSelection* out);
// The tokens of the shown multi-selection: always a copy, which the caller
// owns (the inspector may rebuild and free its own list at any time).
DA ispSelectedTokens();
// Frees the inspector's program-wide lists (the kept selection, the shown
// sections, the pooled controls, the working visible elements) at
// shutdown; harmless when the window never existed or when called again.
void ispRelease();
// How many contents were built (tests and the benchmark).
uint64_t ispBuildCount();

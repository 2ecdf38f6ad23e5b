// The "Find" popup of the context menus: ready-made searches for objects that
// share one property with the object under the mouse (all items of the same
// name, all catalogs of the same volume, all photos taken in the same city,
// all videos of the same codec ...). Each entry states the search in words
// and quotes the value it will look for; only properties the object has get
// an entry. The popup only offers the searches: the chosen command goes with
// the token to the shell (amFindSimilar), which reads the same property
// again and runs the find.
//
// Entries come in groups, each opened by a separator once something stands
// before it: find in selection; the catalog's name, volume, dates and
// program versions; the name, extension, dates and FileCheck value; the
// folder searches (45301-45307); the audio tags; the media properties of a
// video, picture or song; an EPUB book's publication date; the IPTC texts;
// the EXIF values with the position; the capture dates.
//
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/token.h"
#include "frame/submenus/menuModel.h"

// The popup's commands (the shell's amFindSimilar carries them out).
enum : uint32_t {
  dspCmdFindInSelection = 45400,
  dspCmdFindNamed = 45001,
  dspCmdFindBaseName = 45002,
  dspCmdFindExtension = 45003,
  dspCmdFindFileCheck = 45004,
  dspCmdFindNoFileCheck = 45005,
  dspCmdFindCreatedOn = 45006,
  dspCmdFindCreatedAnyYear = 45007,
  dspCmdFindCatalogNamed = 45501,
  dspCmdFindCatalogVolume = 45502,
  dspCmdFindCatalogCreated = 45503,
  dspCmdFindCatalogModified = 45504,
  dspCmdFindCatalogCreator = 45505,
  dspCmdFindCatalogSaver = 45506,
  dspCmdFindSimilarFirst = 45001,
  dspCmdFindSimilarLast = 45599,
};

// A search phrase of the string table as text: "@f@" becomes "Find all"
// with verb, else "All"; "@f2@" the feminine form (empty in English).
std::u16string dspFindLabel(uint16_t stringId, bool verb);

// The popup for the token (found items read through the find's copy of
// their data). findInSelection: the caller offers "Find in selection"
// (the selection holds catalog folders, catalogs and folder items only);
// several: more than one object is selected, which leaves only find in
// selection and the folder searches.
dspMenuModel dspFindSimilarMenu(const Token& t, bool findInSelection, bool several);

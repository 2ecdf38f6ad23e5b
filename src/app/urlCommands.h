// Links of the program's schemes ("orvisto://find/file/&name=beach&begins",
// also "kestrune", "holmvane" and "brontal") turned into a search run in the
// find pane, as if the user had filled in the find window. The only command
// is "find"; its seven groups (any, file, folder, exif, gps, audio, iptc)
// each make a query of at most one criterion (the folder group one more).
//
// A link is outside input: any web page or mail can hand one to the program.
// Its text is cut at every raw "&" into items before anything is decoded, and
// each value is URL-decoded once, so an encoded "&" or "=" stays inside its
// value and "%2541" stays "%41". Numbers out of a field's range are not
// given. A place name ("city") goes to the online place search only after
// the user said Yes to a question naming it. User-interface thread only.
#pragma once
#include <cstdint>
#include <string_view>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"

struct findQuery;

// What a link reaches outside this module; tests record them. The defaults:
// amRunFind with the query (the find pane opened, the criteria shown, the
// find started); a Yes/No question naming the place (No looks nothing up);
// the geocoder of gpsFindPlace.
struct urlHooks {
  statusCode (*runFind)(const findQuery* q);
  bool (*askPlaceLookup)(std::u16string_view place);
  statusCode (*findPlace)(const strBlock& place, double* longitude, double* latitude);
  static constexpr auto members() {
    return std::tuple{&urlHooks::runFind, &urlHooks::askPlaceLookup, &urlHooks::findPlace};
  }
};
const urlHooks& urlUp();
void setUrlHooks(const urlHooks* hooks);  // null restores the defaults

// Runs the command text (the link without "/cmd "; not decoded): the scheme
// and the three characters after it are passed over, "find" and the one
// character after it select the command. Anything else does nothing.
void urlCommand(strBlock text);
// The text after "find" and its separator: the group by its word, whose
// builder gets what follows the word and one further character.
void urlFind(std::u16string_view groupText);
// Whether the whole item (case ignored) is an operator word; sets the text
// operator code, the comparison code or both as the word says.
bool urlOperator(std::u16string_view item, uint16_t* textOp, uint16_t* compare);

// The builders: each cuts its text into items (everything before the first
// "&" passed over), builds its query and runs it.
void urlFindAny(std::u16string_view text);
void urlFindFile(std::u16string_view text, int folder);  // folder: 0 file group, 1 folder group
void urlFindExif(std::u16string_view text);
void urlFindGps(std::u16string_view text);
void urlFindAudio(std::u16string_view text);
void urlFindIptc(std::u16string_view text);

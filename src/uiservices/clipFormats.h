// The program's private clipboard and drag formats, and the readers of the
// texts other programs leave there, without any widget: the clipboard
// gateway (clipboard.h), the token views' drags and the drop targets all
// write and read them here.
//
// The private formats, each a MIME type of its own, little-endian:
// - "application/x-hlvtoken": one token, its 18-byte byte form (tokenToBytes);
// - "application/x-hlvtokenlist": several tokens by value, back to back, a
//   whole number of 18-byte tokens;
// - "application/x-hlvGpsLocation": one geoPosition, its 40 bytes.
// A reader takes a block only at its exact size (a token list only as a
// whole, non-zero number of tokens): anything else reads as none.
//
// The texts: a KML placemark a globe viewer copied (it holds "<?xml", "<kml"
// and "<Placemark", with case), any other text as a coordinate text
// (gpsParseCoordText), and the IPTC/XMP record of dbItemMetaText, which
// begins with "<IPTC>" (with case).
#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"
#include "readers/image/gpsInfos.h"

class QMimeData;

inline constexpr const char* clipTokenMime = "application/x-hlvtoken";
inline constexpr const char* clipTokenListMime = "application/x-hlvtokenlist";
inline constexpr const char* clipGpsMime = "application/x-hlvGpsLocation";

// The table of the private formats: the run-time option that holds the
// format's number, its MIME type and its size (0: a whole number of tokens).
struct clipFormat {
  uint16_t option;
  const char* mime;
  size_t size;
};
const clipFormat* clipFormats(size_t* count);
// Puts each format's number, its place in the table counted from 1, into
// its option (1100 to 1102); 0 there means not registered.
void clipRegisterFormats();

// ---- tokens -------------------------------------------------------------------------

// Adds the tokens to the data: one under the one-token type, several under
// the list type; nothing for none.
void clipPutTokens(QMimeData* data, const std::vector<Token>& tokens);
// The tokens of a list block: false (out cleared) unless it is a whole,
// non-zero number of tokens.
bool clipTokensFromBytes(const QByteArray& bytes, std::vector<Token>* out);
// The one token of the data: false without one of exactly 18 bytes.
bool clipReadToken(const QMimeData* data, Token* out);
// The tokens of the data's list: false without a well-formed list.
bool clipReadTokenList(const QMimeData* data, std::vector<Token>* out);

// ---- files --------------------------------------------------------------------------

// The local files of the data's URL list as new strings (the caller frees
// them), in order: each taken from the URL's percent-encoded bytes through
// the lossless name decoding, so that a name that is not UTF-8 survives;
// URLs that are not file: URLs are passed over.
std::vector<strBlock> clipReadFilePaths(const QMimeData* data);
// The same from the bytes of a "text/uri-list" (lines of URLs, "#" lines
// comments).
std::vector<strBlock> clipFilePathsFromUriList(const QByteArray& uriList);

// ---- locations ----------------------------------------------------------------------

// Adds the location's record to the data.
void clipPutGps(QMimeData* data, const geoPosition& position);
// The location of a 40-byte record; false for a block of another size.
bool clipGpsFromBytes(const QByteArray& bytes, geoPosition* out);
// The data's location record; false without one of the right size.
bool clipReadGps(const QMimeData* data, geoPosition* out);
// Whether the location is empty (longitude and latitude both 0).
bool clipGpsIsEmpty(const geoPosition& p);

// Whether the text is a KML placemark (see above).
bool amTextIsKmlPlacemark(const QString& text);
// The location of a KML placemark: the first Placemark's Point's
// coordinates (longitude, latitude), the first altitude, heading and tilt
// anywhere in the text; the heading reduced into [0, 360). A number that is
// not finite or does not fit its field leaves the field 0.
geoPosition clipPlacemarkPosition(const QString& kml);
// The location of a clipboard text: a placemark as above, else a coordinate
// text. Empty when the text has none, or when its latitude lies beyond 90
// or its longitude beyond 180 degrees either way.
geoPosition clipTextPosition(const QString& text);

// ---- the IPTC/XMP record --------------------------------------------------------------

// The longest record text that is pasted, in UTF-8 bytes (1 MiB).
inline constexpr qsizetype clipIptcRecordMax = qsizetype(1) << 20;
// Whether the text begins with "<IPTC>" (with case).
bool clipTextIsIptcRecord(const QString& text);

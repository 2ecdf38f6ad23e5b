// The clipboard's locations, pictures and records for the items: a GPS
// location copied from items (or given) as the program's own record beside
// its text, read back from that record, from a KML placemark a globe viewer
// copied or from a coordinate text, and pasted onto items' files; an item's
// preview and a name's barcode as pictures; an IPTC/XMP record pasted into
// items' files. All through the clipboard gateway (uiservices/clipboard.h)
// on the user-interface thread.
//
// On the clipboard a location is the 40 bytes of geoPosition under the MIME
// type clipGpsMime, "application/x-hlvGpsLocation" (uiservices/clipFormats.h)
// and, as text, "N 48° 7' 30.000\" , E 11° 30' 0.000\"". A location whose
// longitude and latitude are both 0 is an empty location: it is never
// copied, and pasting it changes nothing.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/token.h"
#include "readers/image/gpsInfos.h"

// The location onto the clipboard: false for an empty location.
bool amCopyGpsPosition(geoPosition position);
// The location every located item of the list (a DA of Token) shares onto
// the clipboard: false when they disagree, when none is located or when the
// shared one is empty.
bool amCopyTokensGps(const DA* tokens);
// The clipboard's location: the record, else a KML placemark's
// coordinates, else a coordinate text; an empty location when there is none.
geoPosition amGetClipboardGps();
// Whether the clipboard holds a location (the paste commands' enabling).
bool amClipboardHasGps();
// Geotags the items of the list with the clipboard's location (the geotag
// run behind a progress window). True when the clipboard held a location
// or text, also an empty location (then nothing changes); false when it
// holds neither.
bool amPasteGpsToTokens(const DA* tokens);

// The preview of the (normalised) token as a picture onto the clipboard:
// false when it has none.
bool amCopyTokenPreview(const Token& t);
// The barcode of the token's name as a picture onto the clipboard: false
// without a name or when no barcode could be made.
bool amCopyTokenBarcode(const Token& t);

// Writes the clipboard's IPTC/XMP record into the files and items of the
// list (a DA of Token): one token through amSetXMPxmlItem, its failure
// shown as 22055, several through amSetXMPxml, which reports itself; into
// sidecars without option 434, the files' dates kept with 477. A
// text that is no record, or one over clipIptcRecordMax bytes, shows 9017
// and changes nothing. False for a missing or empty list, else true (also
// without a text).
bool amPasteIptcToTokens(const DA* tokens);

// The popups' questions whether the clipboard holds a location or a record
// (the paste entries' greying), answered from here; once, when the menus
// are built.
void amRegisterClipboardHooks();

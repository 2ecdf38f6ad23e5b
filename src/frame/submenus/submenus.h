// The Copy, metadata (XMP tools), Delete and Rename popups, built for a token
// as menu models (frame/submenus/menuModel.h). The main menu builds them once
// for the empty token (kind 0), which gives the full skeleton; the context
// menus of the panes build them afresh for the token under the mouse. An
// entry once added is never removed, only greyed; the order of the entries
// is fixed whatever groups a token brings.
//
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>

#include "core/token.h"
#include "frame/submenus/menuModel.h"

// The bitmap resource of the Copy popup's geotag entry (13 x 13).
constexpr uint16_t dspGeotagBitmap = 165;

// What the popups ask of the layers above the frame; the defaults answer
// that the clipboard holds no IPTC record and no GPS location, that a found
// item carries no tagged value in the range, and that neither the RorOdoved
// window nor the map pane holds a current location; exiftoolAvailable is
// xftAvailable's answer.
struct dspSubmenuHooks {
  bool (*clipboardHasIptc)();
  bool (*foundItemHasTag)(uint32_t findId, uint32_t hitId, uint16_t lowest, uint16_t highest);
  bool (*clipboardHasGps)();
  bool (*rorOdovedHasLocation)();
  bool (*mapPaneHasLocation)();
  bool (*exiftoolAvailable)();
  static constexpr auto members() {
    return std::tuple{&dspSubmenuHooks::clipboardHasIptc, &dspSubmenuHooks::foundItemHasTag,
                      &dspSubmenuHooks::clipboardHasGps, &dspSubmenuHooks::rorOdovedHasLocation,
                      &dspSubmenuHooks::mapPaneHasLocation, &dspSubmenuHooks::exiftoolAvailable};
  }
};
const dspSubmenuHooks& dspSubmenuUp();
// Null members keep their defaults; nullptr restores them all.
void setDspSubmenuHooks(const dspSubmenuHooks* t);
// Registers the non-null members over the table in use (the others stay).
void mergeDspSubmenuHooks(const dspSubmenuHooks& t);

// "Copy": the basic entries (Name, Path, Folder Path, Comment); for items,
// found items and the empty token the item group (Preview, Tags, Content,
// "XMP", Geotag(GPS)); for a metadata preset "XMP"; for catalogs and the
// empty token the statistics group (Statistics, Barcode, Performance
// Stats); for the empty token and tokens with audio tags the audio group
// (Title, Artist, Album, Lyrics).
dspMenuModel dspCopyMenu(const Token& t);
// The metadata popup: copy and paste of the XMP record, the annotations,
// contact info and location records, updating and writing back the
// metadata, with withRepair the repair entry. noCopy (several objects
// selected) greys the copy entries.
dspMenuModel dspXmpMenu(const Token& t, bool noCopy, bool withRepair);
// "Delete": from found items, from an album, from the catalog (titled with
// text, else string 8978) and from catalog and volume, and the duplicate
// clean-ups; what deletes files is greyed while option 470 is off.
dspMenuModel dspDeleteMenu(bool catalog, bool foundItems, bool album, bool duplicates,
                           const std::u16string& text = {});
// "Rename": in the catalog only, or the item and its original file.
dspMenuModel dspRenameMenu();

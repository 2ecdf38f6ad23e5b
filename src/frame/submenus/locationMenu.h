// The "Geotag(GPS)" popup of the context menus of pictures and videos, as a
// menu model: showing the place on the RorOdoved map, in Google Earth (here
// a KML file opened by the desktop) and in web maps, exporting it as KMZ,
// writing a position from the RorOdoved, the map pane or Google Earth into
// the file, copying, pasting and removing it.
//
// The web maps are the user's map services (list option 50: a name and an
// address template each, commands 45800 + index) or, while that list is
// empty, three built-in services (45704, 45701, 45703) whose hosts are
// settings. An address template comes from outside (a configuration archive
// can bring one in), so it is never used as a format: dspMapServiceUrl puts
// the two coordinates in as text and refuses anything else.
//
// UI thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/token.h"
#include "frame/submenus/menuModel.h"

// The bitmaps of the RorOdoved entries and of the geotag clipboard entries.
constexpr uint16_t dspRorOdovedBitmap = 163;

// The settings that hold the hosts of the built-in map services (scheme and
// host, such as "https://maps.example.org").
constexpr const char16_t* dspSettingGoogleMapsHost = u"mapServiceGoogleMapsHost";
constexpr const char16_t* dspSettingFlickrHost = u"mapServiceFlickrHost";
constexpr const char16_t* dspSettingMapquestHost = u"mapServiceMapquestHost";

// The popup for the token and the selection it stands for: multiple when
// more than one object is selected, hasPosition when the selection or the
// token carries a GPS position, writable when at least one selected file can
// take a position. No popup when there is neither a position nor exiftool.
std::optional<dspMenuModel> dspLocationMenu(const Token& t, bool multiple, bool hasPosition, bool writable);

// The address of a map-service template with the position: each of exactly
// two "%f" becomes the latitude, then the longitude, as C-locale decimals
// with six places; "%%" becomes "%". Empty (and logged) for any other '%'
// conversion, another count of "%f", a coordinate that is not finite, or an
// address that is not http or https.
std::u16string dspMapServiceUrl(std::u16string_view pattern, double latitude, double longitude);
// The template of a map-service command (45701, 45703, 45704 the built-in
// services, 45800 + n the user's n-th service); empty for another command.
std::u16string dspMapServiceTemplate(uint32_t command);
// Both in one: the address to open for the command and the position.
std::u16string dspMapServiceAddress(uint32_t command, double latitude, double longitude);

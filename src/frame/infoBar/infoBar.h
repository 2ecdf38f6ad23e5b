// The info bar: the narrow pane above the item list that names what the
// list shows. A bar of three bands (object name "hlvInfoBar"):
//
//   0x246311 the title band ("infoBarTitle"): an image of the 16 x 16 token
//            icon list and the title, over a tiled background picture;
//   0x246312 the smart-folder toolbar ("infoBarSmartFolder"): 40063 the
//            smart-folder tools, 40065 the find editor (a check), 40069 the
//            pop-out find window, 40064 stop;
//   0x246313 the duplicate-group toolbar ("infoBarDuplicates"): 41163 the
//            tools, 41165 the duplicate finder.
//
// A band carries its id as the property "band". The buttons are named by
// their command, show the info bar's icons 900 to 903 and run their command
// through the shared command actions (uiservices/menus.h). The title band
// keeps its text as a band text in which an ampersand stands doubled, and
// draws it so that an ampersand shows as itself, never as a mnemonic.
//
// dspFillInfoBar sets the bar for the token that the window manager shows
// in it: the background picture, the title image, which toolbar is shown
// and the title (tokenInfoText, with " (filtered)" while the display filter
// hides items of that token). User-interface thread only.
#pragma once
#include <QRect>
#include <QString>

#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

class QWidget;

constexpr uint32_t dspInfoBandTitle = 0x246311;
constexpr uint32_t dspInfoBandSmartFolder = 0x246312;
constexpr uint32_t dspInfoBandDuplicates = 0x246313;

struct dspInfoBarHooks {
  // Whether the display filter's pane is shown (wmWindowShown of pane
  // 98768). Default: true (the filter's own state still decides).
  bool (*filterPaneShown)();

  static constexpr auto members() { return std::tuple{&dspInfoBarHooks::filterPaneShown}; }
};
const dspInfoBarHooks& dspInfoBarUp();
void setDspInfoBarHooks(const dspInfoBarHooks* h);  // null members keep their defaults; nullptr restores them

// Makes the bar as a child of the parent at the rectangle, its three bands
// with their toolbars, and shows it: the bar, or null (logged with 223)
// without a parent or when its image list cannot be made.
QWidget* dspCreateInfoBar(QWidget* parent, const QRect& rect);
// The position of the band with the id in the bar (0 to 2); -1 when there is
// none or no bar.
int32_t dspInfoBarBandIndex(QWidget* bar, uint32_t bandId);
// The title band's text: every doubled ampersand of the text made single,
// then every ampersand doubled; cut to 255 characters. 0, or -1 (logged)
// without a bar.
statusCode dspSetInfoBarTitle(QWidget* bar, uint32_t unused, const strBlock& text);
// The band text of a title (the rule above).
QString dspInfoBarBandText(const QString& title);
// The title band's text as it is set, and the title as the band shows it
// (an empty string without a bar).
QString dspInfoBarTitleBandText(QWidget* bar);
QString dspInfoBarShownTitle(QWidget* bar);
// The title band's image, an index into the 16 x 16 token icon list. 0, or
// -1 (logged) without a bar or for an index the list lacks.
statusCode dspSetInfoBarImage(QWidget* bar, uint32_t unused, int32_t image);
int32_t dspInfoBarImage(QWidget* bar);  // -1 without a bar
// The program's picture (180, 181, 182, 196) as the background of every
// band: 0; 22002 (logged) when it cannot be loaded, -1 (logged) without a
// bar.
statusCode dspSetInfoBarBitmap(QWidget* bar, uint16_t pictureId);
uint16_t dspInfoBarBitmap(QWidget* bar);  // 0 without a bar or picture
// Enables the find-editor button 40065 and sets its check: 0, or -1 (logged,
// nothing changed) without a bar.
statusCode dspSetInfoBarButton(QWidget* bar, uint32_t unused, bool checked, uint32_t unused2 = 0);
// Fills the bar for the token: 0, or -1 (logged) without a bar.
statusCode dspFillInfoBar(QWidget* bar, const Token& t);

#include "app/menuBitmaps.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <cstdint>
#include <memory>

#include "frame/mainMenu/mainMenuState.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "uiservices/menus.h"

namespace {

// Each command with the settings' picture it shows and the icon that picture
// was made of (used when the settings hold none); the last rows are the
// context menus' own (Find In Selection, whose picture the Find popup takes
// over, Save As New Album and the contact sheets), not set on the menu bar.
struct menuBitmap {
  uint16_t command;
  uint32_t option;
  uint16_t icon;
  bool menuBar = true;
};
constexpr menuBitmap kBitmaps[] = {
    {40009, 'b', 887},                // "Propert&ies..."
    {40006, rtMenuBitmap99, 882},     // "Create New Catalog of &Folder..."
    {40018, rtMenuBitmap102, 880},    // "Automatic &Batch Catalog..."
    {40005, rtMenuBitmap103, 881},    // "New &Catalog Folder"
    {40058, rtMenuBitmap104, 886},    // "New &Album"
    {40057, rtMenuBitmap105, 895},    // "New &Smart Folder"
    {40181, rtMenuBitmap106, 896},    // "FAQ" and "Visit Orvisto Website" share one
    {40023, rtMenuBitmap106, 896},
    {40093, rtMenuBitmap117, 890},
    {40094, rtMenuBitmap118, 891},
    {39961, rtMenuBitmap119, 100},    // "About Orvisto..."
    {cmdFindInSelection, rtMenuBitmap120, 858, false},
    {cmdSaveAsNewAlbum, rtMenuBitmap104, 886, false},  // the picture of "New Album"
    {cmdPhotoContactSheet, rtMenuBitmap121, 859, false},
    {cmdMovieContactSheet, rtMenuBitmap122, 860, false},
};

QPixmap settingsPicture(const menuBitmap& b) {
  QPixmap picture;
  if (const uint64_t handle = optGetChar64(b.option)) {
    std::unique_ptr<QImage> image(gdiToHBitmap(reinterpret_cast<gdiPicture*>(uintptr_t(handle))));
    if (image && !image->isNull()) picture = QPixmap::fromImage(*image);
  }
  return picture;
}

}  // namespace

void mainSetMenuBitmaps() {
  for (const menuBitmap& b : kBitmaps)
    if (b.menuBar) dspMenuItemBitmap(nullptr, b.command, false, settingsPicture(b), b.icon);
}

void mainMenuItemBitmap(QMenu* menu, uint16_t command) {
  if (!menu || !uiMenuFind(menu, command)) return;
  for (const menuBitmap& b : kBitmaps)
    if (b.command == command) dspMenuItemBitmap(menu, command, false, settingsPicture(b), b.icon);
}

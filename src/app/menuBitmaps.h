// The 13 x 13 pictures beside main-menu items that the appearance settings
// hold (made when the options are loaded): "Propert&ies..." the properties
// picture, and the catalog, album, smart-folder, help and About items theirs.
// Set once, at the end of the start.
#pragma once
#include <cstdint>

class QMenu;

void mainSetMenuBitmaps();
// The same picture on the command's item of a context menu (nothing when the
// menu holds no such item or the command has no picture).
void mainMenuItemBitmap(QMenu* menu, uint16_t command);

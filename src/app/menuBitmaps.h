// The 13 x 13 pictures beside main-menu items that the appearance settings
// hold (made when the options are loaded): "Propert&ies..." the properties
// picture, and the catalog, album, smart-folder, help and About items theirs.
// Set once, at the end of the start.
#pragma once

void mainSetMenuBitmaps();

// The pictures of icons: the program's own icon resources (drawn for the
// program, kept in src/resources/icons at 16, 32, 48 and 128 pixels), the
// desktop theme's icons of file types, single icons of tokens, the sort mark
// of list headers and the colour squares of the labels.
//
// UI thread only.
#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>

#include "core/token.h"

class QHeaderView;

// The icon of a resource number; a null icon for a number without picture.
QIcon dspResourceIcon(uint16_t id);
// Its picture at size x size; null without one.
QPixmap dspResourcePixmap(uint16_t id, int32_t size);

// gdiFileTypeIcon of the name as a pixmap: the theme's icon of the type its
// extension gives, else that type's generic icon, else icon 806.
QPixmap dspShellIcon(const QString& name, int32_t size);

// Single icons of tokens, at size x size (the fixed kinds at the standard
// icon size, whatever size is asked).
QIcon dspCatalogFolderIcon(bool catalogFolder, int32_t size);
QIcon dspCatalogIcon(uint32_t catId, int32_t size);
QIcon dspItemIcon(const Token& t, int32_t size);
QIcon dspTokenIcon(const Token& t, int32_t size);

// The sort mark of a list header: the previous column loses it first; -1 or
// 999 as the new column shows none.
void dspSetSortArrow(QHeaderView* header, int32_t previous, int32_t column, bool ascending);

// A 16 x 16 square in the colour of label 1 to 15 (option 144), opaque white
// for 0 and 16 up.
QPixmap dspLabelBitmap(uint32_t label);

// The desktop theme for the file-type icons (Adwaita when the platform names
// none), searched also in the data folders' "icons"; once at start-up.
void dspInitIconTheme();

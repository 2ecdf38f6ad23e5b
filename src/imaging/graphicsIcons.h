// The program's own pictures and icons, the desktop theme's icons of file
// types, and icons drawn onto solid squares for buttons, lists and menus.
//
// The pictures of the program (171 the built-in world map, 180, 181, 182 the
// info bar's band, 196) are JPEG files of our own compiled into this library
// as Qt resources (":/pictures/<id>.jpg"). The icons are the program's icon
// resources (":/icons/<id>_<size>.png", drawn at 16, 32, 48 and 128 pixels
// and compiled in with the frame's icons); where they are not linked in (the
// generator), none is found.
//
// Every picture handed out is a new gdiPicture with decoded pixels that the
// caller deletes: what the user interface calls bitmaps and icons. The icon
// routines use the palette and the icon theme of the application: call them
// on the user-interface thread.
#pragma once
#include <QIcon>
#include <QString>
#include <cstdint>

#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"

// Icon numbers these routines use themselves.
constexpr uint16_t gdiIconFolder = 803;
constexpr uint16_t gdiIconFile = 806;

// The program's picture of the id; none for an id without one.
gdiPicture* gdiLoadResourceBitmap(uint16_t id);
// The program's icon of the id at size x size (the nearest drawn size,
// scaled smoothly); none for an id without a picture or a size below 1.
gdiPicture* gdiResourceIcon(uint16_t id, int32_t size);
// The theme's icon of the file's type at size x size, from the MIME type of
// its extension alone (the file need not exist), else that type's generic
// icon, else icon 806; a folder gets icon 803.
gdiPicture* gdiShellFileIcon(const strBlock& path, int32_t size);
// The same for a name alone (a catalogued item's, which is not looked up on
// this disk): the theme's icon of its extension's type, else that type's
// generic icon, else icon 806.
gdiPicture* gdiFileTypeIcon(const strBlock& name, int32_t size);
// The theme's icon of the type of a file of that name, from the MIME type of
// its extension alone, else that type's generic icon; a null icon when the
// theme has neither or the name gives no type.
QIcon gdiThemeFileIcon(const QString& fileName);
// The icon drawn stretched onto a size x size square of the palette's button
// colour; none without an icon or for a size below 1.
gdiPicture* gdiIconBitmap(gdiPicture* icon, int32_t size);
// A 32 x 32 picture of a file: a picture or movie file's own picture fitted
// on a square of the background colour, else its type's icon on the button
// colour (the size argument is not used).
gdiPicture* gdiIconForFile(const strBlock& path, int32_t size, colorRef background);
// Icon resource id at 13 x 13 on the button colour; an id without a picture
// is logged as an error and gives none.
gdiPicture* gdiSmallIconBitmap(uint16_t id);

// The token icons of the HTML export's pictures: the icon the views show for
// a token, drawn on the user-interface thread (icons and pixmaps belong to
// it) and handed to the export's worker as a picture of the image engine.
#pragma once
#include <cstdint>

#include "core/token.h"

class gdiPicture;

// The token's icon at size x size as a new picture (the caller deletes it);
// none when the icon has no pixels or the user interface is shutting down.
// Any thread; a worker waits while the user-interface thread draws it.
gdiPicture* exportTokenIcon(const Token& t, int32_t size);

// Registers exportTokenIcon as the HTML export's token icon. At start-up.
void exportIconsInstall();

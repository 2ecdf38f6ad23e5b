// Photo previews: whether previews are available, the bitmap of a preview's
// bytes as the lists and the frame show it (badged on request), and the
// description of a RAW picture's record. Storing a preview into a catalog and
// the bitmaps of catalogued items are the catalog side's
// (catalogmedia/itemPreviews.h).
//
// A bitmap here is the image engine's picture (gdiPicture), which the user
// interface turns into its pixmap; the caller deletes it with
// miImaging().deletePicture.
//
// Previews are always available on this system: the preview marker is 222
// from the first question on, and the options load of settings from 5.0.0 or
// older still asks for it.
#pragma once
#include <cstdint>

#include "core/photoPreviewInfo.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/imagingHooks.h"

// The marker of available previews.
constexpr uint16_t miPreviewMarker = 222;
// The resource id of the badge of items with a position.
constexpr uint16_t miPositionBadge = 846;

// Whether previews are available (the marker is 222), deciding it first.
bool miPhotoPreviewAvailable();
// The marker as it stands: 0 while undecided, else 222.
uint16_t miPhotoPreviewMarker();

// The bitmap of encoded bytes as the image engine's mini preview makes it
// (edge, square, background 0x00BBGGRR, shadow, the badge of the icon id or
// 0, widthOnly, shrinkOnly); none when they give no picture. The info, when
// asked, gets the decoded size, the length as the BLOB size and the size of
// the bitmap.
gdiPicture* miBitmapFromPreview(const void* bytes, uint32_t length, int16_t edge, bool square, uint16_t badgeIconId,
                                uint32_t background, bool shadow, photoPreviewInfo* info, bool widthOnly,
                                bool shrinkOnly);
// "6000 x 4000  RAW" of a RAW picture's record (media type 1007).
strBlock miRawSizeText(const mediaInfoRecord& r);

// Registers miRawSizeText as the description of media type 1007. At start-up.
void miPhotoPreviewInstallTexts();

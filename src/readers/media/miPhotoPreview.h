// The photo preview store: the item's preview JPEG kept in its catalog's
// BLOB section under the item id with the kind 'kate' (blobKindPreview).
// The catalog side reads the stored bytes, their size and the decoded
// picture (catalogfiles/storedPreview.h); this module stores a picture as a
// preview (the covers of audio CDs), turns stored or given bytes into the
// bitmaps of the lists and the frame, badged when the item has a position,
// and describes a RAW picture's record.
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

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/dbHooks.h"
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

// Stores the picture as the item's preview in the scan's BLOB writer: decoded
// and encoded again as a JPEG of quality 50 whose longer side is the preview
// size (0 keeps the picture's own size). 0; -1 when previews are not
// available or the bytes give no picture; the writer's status (logged) when
// the append fails. The format code is not looked at (the scan passes 'JPEG').
statusCode miPhotoPreviewStore(blobWriter* writer, const void* bytes, uint32_t length, uint32_t itemId,
                               uint16_t previewSize, uint32_t format);

// The bitmap of encoded bytes as the image engine's mini preview makes it
// (edge, square, background 0x00BBGGRR, shadow, the badge of the icon id or
// 0, widthOnly, shrinkOnly); none when they give no picture. The info, when
// asked, gets the decoded size, the length as the BLOB size and the size of
// the bitmap.
gdiPicture* miBitmapFromPreview(const void* bytes, uint32_t length, int16_t edge, bool square, uint16_t badgeIconId,
                                uint32_t background, bool shadow, photoPreviewInfo* info, bool widthOnly,
                                bool shrinkOnly);
// The stored preview of the item (a token of kind 2 or 3; others give none)
// as a bitmap, with the position badge (846) when the item has a position.
// *blobSize, when given, gets the stored preview's byte count; the info as
// miBitmapFromPreview fills it. None without a stored preview or a picture.
gdiPicture* miPhotoPreviewBitmap(const Token& t, int16_t edge, bool square, uint32_t background, bool shadow,
                                 photoPreviewInfo* info, uint32_t* blobSize, bool widthOnly, bool shrinkOnly);

// "6000 x 4000  RAW" of a RAW picture's record (media type 1007).
strBlock miRawSizeText(const mediaInfoRecord& r);

// Registers miRawSizeText as the description of media type 1007. At start-up.
void miPhotoPreviewInstallTexts();

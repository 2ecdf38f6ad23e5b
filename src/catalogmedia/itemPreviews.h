// The previews of catalogued items: the item's preview JPEG kept in its
// catalog's BLOB section under the item id with the kind 'kate'
// (blobKindPreview). The catalog files read the stored bytes, their size and
// the decoded picture (catalogfiles/storedPreview.h); this module stores a
// picture as a preview (the covers of audio CDs) and turns an item's stored
// preview into the bitmap of the lists and the frame, badged when the item
// has a position. The bitmap of plain bytes is the readers'
// (readers/media/miPhotoPreview.h).
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/token.h"
#include "database/dbHooks.h"
#include "readers/media/miPhotoPreview.h"

// Stores the picture as the item's preview in the scan's BLOB writer: decoded
// and encoded again as a JPEG of quality 50 whose longer side is the preview
// size (0 keeps the picture's own size). 0; -1 when previews are not
// available or the bytes give no picture; the writer's status (logged) when
// the append fails. The format code is not looked at (the scan passes 'JPEG').
statusCode miPhotoPreviewStore(blobWriter* writer, const void* bytes, uint32_t length, uint32_t itemId,
                               uint16_t previewSize, uint32_t format);

// The stored preview of the item (a token of kind 2 or 3; others give none)
// as a bitmap, with the position badge (846) when the item has a position.
// *blobSize, when given, gets the stored preview's byte count; the info as
// miBitmapFromPreview fills it. None without a stored preview or a picture.
gdiPicture* miPhotoPreviewBitmap(const Token& t, int16_t edge, bool square, uint32_t background, bool shadow,
                                 photoPreviewInfo* info, uint32_t* blobSize, bool widthOnly, bool shrinkOnly);

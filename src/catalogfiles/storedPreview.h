// The stored photo previews of catalogued items: the JPEG bytes of an item's
// preview BLOB (kind 'kate') read from its catalog file, their size from the
// BLOB index alone, and the preview decoded into a picture by the image
// engine (through the database's reader table, dbMediaReaderHooks).
//
// An item reference is the token of an item (kind 3) or a catalog (kind 2),
// taken in its canonical form: its second id the catalog, its third the
// item. Other kinds give nothing. When the item has no preview of its own,
// the preview item recorded in its data (tagged value 30) is looked up once
// more. While the index is read the catalog carries catUsePreview, cleared
// again on every path.
//
// Previews are always available on this system, so nothing here waits for a
// decision about them.
#pragma once
#include <cstdint>

#include "core/token.h"
#include "database/dbHooks.h"

// The stored preview's bytes in a new block (malloc; the caller frees it),
// their count in *size; null (and *size untouched) for another kind of
// reference, an index that cannot be had, or no preview BLOB.
uint8_t* storedPreviewGet(const Token& t, uint32_t* size);
// The stored preview's byte size from the index alone: 0 for another kind of
// reference; 0xFFFFFFFF when the index cannot be had or there is no preview.
uint32_t storedPreviewSize(const Token& t);
// The stored preview decoded and, with an edge, scaled or fitted (square,
// background 0x00BBGGRR, shadow) as the image engine's mini preview does: a
// new picture (delete it with dbMediaReaders().deletePicture), or none when
// there is no preview or its bytes give no picture. The info, when asked, is
// filled for a picture.
gdiPicture* storedPreviewImage(const Token& t, int16_t edge, bool square, uint32_t background, bool shadow,
                               photoPreviewInfo* info);

// Registers the preview read and the decoding in the database's reader table
// (dbMediaReaderHooks::photoPreview, photoPreviewImage), keeping the other
// members registered there; at start-up.
void storedPreviewInstallDbHooks();

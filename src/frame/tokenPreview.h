// A token's preview picture: the item's stored preview, or the picture read
// from its file on its volume; and the quick preview, the picture shown
// large in a window of its own (dialog 137).
//
// UI thread only.
#pragma once
#include <QImage>
#include <QSize>

#include <cstdint>

#include "core/status.h"
#include "core/token.h"

// The sizes of a preview handed out: the picture's full size, the size of
// the source it was made of, and the bitmap's.
struct dspPreviewGeometry {
  uint16_t fullWidth, fullHeight;
  uint16_t sourceWidth, sourceHeight;
  uint16_t zero;
  uint16_t width, height;
};

// The picture of an item or found item at the size (0: its own size): the
// stored preview when it has one, else, unless it lies in an archive, the
// picture of its file at the width of the size and the proportional height,
// as its media-info record gives the picture's sides (a record under 16
// bytes gives none). A null image for other kinds, folders, archives, and
// when nothing can be read.
QImage dspTokenPreview(const Token& t, int32_t size, dspPreviewGeometry* geometry = nullptr);

// The size at which an item's file is read for a preview: the picture's
// sides from its media-info record (read as the readers read it: a record
// under 16 bytes has none), with a size the width of the size and the
// proportional height (none for a width of 0 or 32,768 up); empty for none.
QSize dspPreviewTargetSize(const uint8_t* record, uint32_t length, int32_t size, QSize* full = nullptr);

// The picture of an item's file at width x height (each at least 1), read
// from its volume when the volume is there (never asking for the medium).
QImage drveItemPicture(const Token& t, int32_t width, int32_t height);

// The quick preview's size for a picture on an available area: a picture
// wider or taller than the area is fitted into it less 8 pixels a side,
// keeping its aspect (the smaller factor, whole pixels); else its own size.
QSize quickPreviewFit(QSize picture, QSize area);

// Shows the quick preview of the token: -1 for a token of no valid kind or
// without a preview, else 0.
statusCode dspQuickPreview(const Token& t);
// The quick preview open now (null when none), and its closing (the main
// window closes it on a click into it, and on command 40075).
class quickPreviewDialog;
quickPreviewDialog* dspQuickPreviewWindow();
void dspCloseQuickPreview();

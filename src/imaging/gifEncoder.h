// The GIF writer of the image engine (Qt writes no GIF): one GIF89a picture
// with a global colour table. Pictures of at most 256 colours keep them
// exactly; others are reduced by median cut over a 15-bit histogram. Pixels
// whose alpha is below 128 become the transparent index.
#pragma once
#include <QByteArray>
#include <QImage>

// Appends the GIF file of the picture to out: false for a null picture or
// one beyond 65,535 pixels a side.
bool gifEncode(const QImage& image, QByteArray* out);

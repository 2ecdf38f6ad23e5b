// The pictures of the KMZ export (readers/image/gpsKmz.h) made by the image
// engine: a file's picture and an item's stored photo preview as JPEG at an
// edge. gdiStart registers them.
#pragma once

void gdiRegisterKmzPictures();

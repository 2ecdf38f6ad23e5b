// The pictures of the KMZ export (catalogmedia/gpsKmz.h) made by the image
// engine: a file's picture and an item's stored photo preview as JPEG at an
// edge. catalogMediaRegister registers them at start-up.
#pragma once

void gdiRegisterKmzPictures();

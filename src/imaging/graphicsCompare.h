// Compare images: the tiny grey rendition by which the similar-photo search
// compares pictures, and the test whether two of them are similar.
//
// A compare image is the whole picture squeezed to 64 x 64 pixels (the
// aspect ratio is not kept), drawn with bilinear interpolation into a 24-bit
// RGB canvas and turned grey: each channel becomes 0.3 R + 0.59 G + 0.11 B.
// Two compare images of the same size are compared column by column; a
// pixel whose grey levels differ by more than 20 counts, and the count stops
// as soon as it passes the limit. They are similar when the limit is greater
// than the count.
//
// Any thread; the reference image of a search is read by the find thread
// while nobody changes it.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "imaging/picture.h"

constexpr int32_t gdiCompareEdge = 64;
// Grey levels that differ by more than this count as a differing pixel.
constexpr int32_t gdiCompareTolerance = 20;
// The limit of differing pixels that the "Find similar photo" command sets.
constexpr float gdiSimilarPhotoLimit = 1222.0f;

// The compare image of the picture (a new picture, the caller deletes it):
// 0; -1 and none for no picture, a picture of size 0 or one whose pixels
// cannot be had, so that a candidate that cannot be drawn is passed over and
// never matches as an all-black image.
statusCode gdiCompareImage(gdiPicture* picture, gdiPicture** out);
// The number of differing pixels of two compare images, counted until it
// passes the limit (so at most limit + 1 when they are not similar); -1 when
// either is missing or their sizes differ.
int64_t gdiCompareCount(gdiPicture* a, gdiPicture* b, float limit);
// Whether two compare images are similar within the limit of differing
// pixels: false for a missing image or different sizes.
bool gdiSimilarImages(gdiPicture* a, gdiPicture* b, float limit);

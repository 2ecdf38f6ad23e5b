// The texts of a catalogued video's media-info record (media types 2001 to
// 2015): the single attributes by code, the one-line description that lists
// and the inspector show, and the names of video codecs, containers and
// aspect ratios.
//
// The record (big-endian): 0 the media type, 2 seconds, 4 width, 6 height,
// 8 whole frames per second, 12 the video codec's four characters in their
// order (readers/media/miMovieFrame.h).
//
// Attribute codes of miVideoSizeText (an empty text for a value of 0 and for
// any other code):
//   13, 320  the running time as minutes and two-digit seconds, no hours
//            (3,700 s give 61:40; 1,000 minutes and more are grouped by the
//            user's locale)
//   14, 324  "w x h"; empty when both are 0 (0 x 480 is shown)
//   15, 327  the codec's name (miVideoCodecName)
//   16, 328  the frames per second
//   17       the container's name by media type
//   18, 325  the aspect ratio "1.78:1" with its name (" (16:9)")
//   322, 323 width, height; empty when both are 0
//   326      the resolution name of the size; empty when both are 0
// The field layer asks miVideoText (readers/image/mediaInfo.h), which keeps
// its own rows and comes here for the codec (15) and container (17) texts.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"

// Attribute codes of the description.
enum : uint32_t {
  mvtDuration = 13,
  mvtSize = 14,
  mvtCodec = 15,
  mvtFrameRate = 16,
  mvtContainer = 17,
  mvtAspect = 18,
};

// The text of an attribute (above) of a video record; the caller frees it.
strBlock miVideoSizeText(uint32_t code, const mediaInfoRecord& r);
// "1:23,  1920 x 1080 (1.78:1 (16:9)), MOV (H.264), 25 Fps": running time,
// size with the aspect text when withAspect is set, container, codec, frames
// per second; each part only when its value is set.
strBlock miVideoDescription(const mediaInfoRecord& r, bool withAspect);
// The display name of a video codec's four characters (first character most
// significant): "H.264" for avc1 ..., else the characters as they are.
strBlock miVideoCodecName(uint32_t code);
// The name of the container of a video media type ("MOV", "MKV" ...); null
// for other types.
const char16_t* miVideoContainerName(uint16_t mediaType);
// The name of an aspect ratio (" (16:9)"); an empty text between the rows.
std::u16string_view miVideoAspectName(double ratio);

// Registers the description and the size texts for media types 2001 to
// 2015. At start-up.
void miVideoInstallTexts();

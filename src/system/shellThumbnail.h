// The desktop's thumbnails of files, after the freedesktop thumbnail rules.
//
// A thumbnail is a PNG in $XDG_CACHE_HOME/thumbnails/<flavour>/ (normal 128,
// large 256, x-large 512, xx-large 1024 pixels) named by the MD5 of the
// file's URI (written as GLib writes it, pf::fileUriForThumbnails); it counts
// only while its Thumb::URI text is that URI and its Thumb::MTime the file's
// modification time in whole seconds. The flavour that holds the asked edge
// is looked in first, then the larger ones, then the smaller ones. Without a
// fitting one, the desktop's thumbnail service (Thumbnailer1 on the session
// bus), when there is one and it makes thumbnails of the file's MIME type
// (its supported types are asked once a minute at most), is asked once, and
// the cache looked at again until
// the PNG appears, the service has noted a failure for the file
// (thumbnails/fail/<its name>/), or pf::busThumbnailMs have passed.
//
// The PNG's bytes are handed back as they are: decoding them is the picture
// layer's work, through its fuzzed decoders.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stringEngine.h"

// The PNG of the file (an absolute path) for a width and height: width 0
// means 256, height 0 a square of the width. False, with png empty, when the
// file does not exist (or is a folder) or no thumbnail was found.
bool uShellThumbnail(const strBlock& path, uint16_t width, uint16_t height, std::string* png);

// The texts of a PNG's tEXt and uncompressed iTXt chunks in their order, the
// first of each keyword: false for bytes that are no PNG. Reads only within
// the bytes, stops at a cut chunk and at the first IDAT.
bool uPngTexts(std::string_view png, std::vector<std::pair<std::string, std::string>>* texts);

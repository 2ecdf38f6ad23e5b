// The embedded PNG preview: documents of the layered-image kinds ("AFPH",
// "AFDE", "AFPU"), ".blend" files ("LEND") and GoPro RAW files (".GPR")
// keep a finished PNG picture of their content near their end. It is found
// without reading the rest of the format: the PNG signature and, behind it,
// the end chunk "IEND" with its fixed CRC, searched in the last 1,024,000
// bytes of the file and, when need be, in the 1,024,000 bytes before them.
//
// The windows: the first is the last min(file size, 1,024,000) bytes; the
// second starts one window length before the first (at 0 when less lies
// before it) and has the same length, so that it overlaps the first in files
// shorter than two windows. A marker found in one window is not searched
// again in the next. The picture is cut from the window that holds both
// markers, or read from the file on its own when they lie in different
// windows; so at most two windows and the picture itself are ever read, and
// a preview lying more than about 2 MB before the end is not found.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/media/imagingHooks.h"

constexpr uint64_t miPngWindow = 1024000;
constexpr uint64_t miPngNotFound = ~uint64_t(0);
// The PNG signature, and the type "IEND" of the end chunk with its CRC.
constexpr uint8_t miPngStartMarker[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t miPngEndMarker[8] = {0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Reads length bytes at the offset into dest: 0, or a status.
using miReadAt = statusCode (*)(void* context, uint64_t offset, uint64_t length, uint8_t* dest);

// Where the picture lies in a file of the size, read through the reader:
// true with its bytes [start, end) in png (a byte block the caller frees),
// false when no window holds it. *start and *end, when given, receive the
// positions found (miPngNotFound for a marker not found).
bool miFindEmbeddedPng(uint64_t fileSize, miReadAt read, void* context, DA* png, uint64_t* start = nullptr,
                       uint64_t* end = nullptr);

// The JPEG preview (quality 50) of the embedded picture, scaled to the edge,
// in a byte block the caller frees; empty when the file cannot be read, no
// picture is found or it cannot be decoded. The report receives the sizes of
// the scaling.
DA embeddedPngPreview(const strBlock& path, int16_t edge, imgSizeReport* report);

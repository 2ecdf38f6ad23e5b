// The readers' calls into the archive readers above them (the archives
// register their routines at start-up; until then, and in the readers' own
// tests, harmless defaults answer as if 7-Zip were absent), with the RAR
// kinds both sides use.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/media/imagingHooks.h"

// The RAR kinds of an archive's signature.
enum : uint16_t {
  rarKindNone = 0,
  rarKind4 = 2247,  // RAR 1.5 to 4.x: 52 61 72 21 1A 07 00
  rarKind5 = 2248,  // RAR 5: 52 61 72 21 1A 07 01 00
};

// What the cover reader found besides the preview; the caller zeroes it.
struct miArchiveFacts {
  uint32_t count;          // pictures in the archive, slides of a presentation
  statusCode status;       // 7-Zip's error for the archive (stFileNotFound, stToolNoResult), else 0
  uint32_t version;        // the application version × 10 of a presentation
  uint32_t pictureFormat;  // the cover's type code, or the prevalent one of the pictures
  uint32_t date;           // the publication date of an e-book (rwTime)
  strBlock text;           // an e-book's metadata text, a comic's metadata file (the caller frees it)
};

struct miArchivesHooks {
  // The preview of an archive (szeArchiveCover: an e-book's cover, a
  // presentation's thumbnail, a plausible cover picture of any other
  // archive) at the edge, JPEG of quality 50 in the byte block, with what
  // was found on the way. Default: an empty block, nothing found.
  void (*archiveCover)(DA* out, const strBlock& path, int16_t edge, imgSizeReport* report, miArchiveFacts* facts);
  // The RAR kind of the file's first 256 bytes (rarOpenKind, with its log
  // line): the read's status, -1 when the file cannot be opened. Default:
  // -1 and kind 0.
  statusCode (*rarOpenKind)(const strBlock& path, uint16_t* kind);
  // One member of an archive as text (szeReadMemberText): nothing is
  // extracted unless the archive's listing shows the member (the path as
  // the listing writes it, '/' between folders) at most sizeLimit bytes
  // large; then it is extracted into the calling thread's extraction folder,
  // at most readLimit bytes of it are read (UTF-8, as Windows-1252 when they
  // are no valid UTF-8) and the file is deleted. Unallocated when it could
  // not be had. Default: unallocated, as without 7-Zip.
  strBlock (*memberText)(const strBlock& archive, const strBlock& member, uint64_t sizeLimit, uint64_t readLimit);

  static constexpr auto members() {
    return std::tuple{&miArchivesHooks::archiveCover, &miArchivesHooks::rarOpenKind, &miArchivesHooks::memberText};
  }
};

const miArchivesHooks& miArchives();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setMiArchivesHooks(const miArchivesHooks* t);

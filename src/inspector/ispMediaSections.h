// The sections that show what the readers stored about an item's medium:
// its preview picture, its photo, document, video and audio properties, its
// audio tags ("ID3"), its EXIF data, its automatic tags and its stored
// content text. The content build chooses them by the item's flags, media
// type and stored records and hands each the record it needs (the bytes as
// stored, big-endian, with their length; null for none). Every record is
// read through the readers, which check lengths; none of the rows can be
// edited. Each builder appends at most one section, and none when its
// section is not among the visible elements or its record is missing or of
// another media type.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/token.h"

// A preview picture as the view made it: an opaque handle the view resolves
// (0: none), the picture's own size, the size of the source picture (0 when
// not known) and the preview's data size (0 and all ones: not known).
struct ispPreview {
  uint64_t picture = 0;
  int32_t width = 0, height = 0;
  uint32_t sourceWidth = 0, sourceHeight = 0;
  uint32_t dataSize = 0;
};

// The view's preview of a token at most maxWidth pixels wide. Default: none.
struct ispPreviewHooks {
  bool (*preview)(const Token& t, int32_t maxWidth, ispPreview* out);

  static constexpr auto members() { return std::tuple{&ispPreviewHooks::preview}; }
};
const ispPreviewHooks& ispPreviewUp();
void ispSetPreviewHooks(const ispPreviewHooks* t);

// The longest content text shown, in bytes of the stored entry.
constexpr uint32_t ispContentLimit = 20480;

void ispAddPreviewSection(const ispPreview* preview);
void ispAddPhotoSection(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
void ispAddDocumentSection(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
void ispAddVideoSection(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
// The tag record with the item's media-info record (may be absent).
void ispAddTagsSection(const Token& shown, const uint8_t* tags, uint32_t tagsLength, const uint8_t* mediaInfo,
                       uint32_t mediaInfoLength);
void ispAddAudioSection(const Token& shown, const uint8_t* mediaInfo, uint32_t length);
void ispAddExifSection(const Token& shown, const uint8_t* exif, uint32_t length);
void ispAddAutoTagsSection(const Token& shown);
void ispAddContentSection(const Token& shown);

// The media builders into the content build's builder table.
void ispRegisterMediaSections();

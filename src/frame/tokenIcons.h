// The icon choice of tokens, without widgets: which icon resource stands for
// a token as a single icon, and which image of an image-list set stands for
// it in a tree or list. The Qt side (iconPictures.h, imageListSet.h) loads
// the pictures and asks the set for previews and type icons.
//
// Every token image list starts with the 32 fixed images of the resources
// 800 to 831 (image = resource - 800). Catalogs show their medium kind
// (iconForMedium); items their track, archive or folder image, else a
// preview or the type icon of their name; the other kinds fixed images.
#pragma once
#include <cstdint>

#include "core/token.h"
#include "resources/iconIds.h"

constexpr int32_t iconFixedImages = 32;
constexpr int32_t iconImageOf(uint16_t resource) { return int32_t(resource) - iconFirstFixed; }
// The image of tokens without a better one (805).
constexpr int32_t iconNoImage = 5;

// A catalog's single icon and its image by medium kind; flag bit 15 of the
// catalog's flags (used size summed from the items) gives 822 for any kind.
struct iconChoice {
  uint16_t resource;
  int32_t image;
};
iconChoice iconForMedium(uint32_t mediumKind, bool summed);

// The type codes of audio tracks, as items store them: "M4A " and "auCD".
constexpr uint32_t iconTypeM4a = 0x2041344D;
bool iconIsTrack(uint32_t storedCode);

// What the choice needs to know of a token.
struct iconFacts {
  Token token{};           // as asked
  Token resolved{};        // a found item as the object it stands for; else the token
  uint32_t itemFlags = 0;  // itemFlag* of an item or found item
  uint32_t typeCode = 0;   // the stored type code ("M4A ", "auCD" ...)
  bool audioCd = false;    // a folder that holds an audio CD
  bool catalogKnown = false;
  uint32_t mediumKind = 0;  // of the catalog (resolved tokens of kind 2)
  bool summed = false;
};
// The facts of a token from the token engine and the catalog list.
iconFacts iconFactsOf(const Token& t);

// The image of a token: fixed, or to be asked of the set (a preview of the
// item; else, or when that fails, the type icon of its name).
struct iconIndexRule {
  enum step : uint8_t { fixed, preview, typeIcon };
  step next = fixed;
  int32_t image = iconNoImage;  // the fixed image, or the fallback after a type icon failed
};
iconIndexRule iconIndexFor(const iconFacts& f, bool previews, bool selected);

// The single icon resource of a token; 0 for a file, whose icon is the
// desktop's icon of its name (806 when there is none).
uint16_t iconResourceFor(const iconFacts& f);

// The state of one open info sheet, owned by its opener and given to every
// page: the object's ids and the texts and choices the user edited on a page
// that was left (kept until OK or Cancel).
#pragma once
#include <QString>

#include <cstdint>
#include <vector>

#include "core/token.h"

struct infoPending {
  QString text;
  bool set = false;
};

struct dspFolderInfoRec {
  uint32_t folderId = 0;
  Token token{};
  infoPending name;
  infoPending comment;
  int32_t label = -1;
  bool changed = false;  // something was stored: the folder-info file is written once
};

struct dspCatInfoRec {
  uint32_t catId = 0;
  Token token{};
  infoPending name;
  infoPending comment;
  int32_t label = -1;
  int32_t mediumKind = -1;
  int32_t fileSystem = -1;
  infoPending genre;
  infoPending year;
  bool extrasFilled = false;
  bool writable = false;
};

struct dspItemInfoRec {
  uint32_t firstId = 0;   // catalog id (mode 1) or find id (mode 2)
  uint32_t secondId = 0;  // item id or hit index
  uint16_t mode = 1;
  Token token{};          // the item or the found item
  Token catalogItem{};    // the catalog item it stands for
  bool folder = false;
  infoPending name;
  infoPending comment;
  int32_t label = -1;
  std::vector<uint8_t> audioTags;  // the item's audio tag record, empty when none
  uint16_t audioType = 0;          // first word of the media-info record
  bool writable = false;
};

// The scan form: a running scan's own copy of the scan switches, taken from
// the 80-byte ScanSettings of the options or of the catalog when the scan
// starts. The guards of a scan switch parts of it off for the rest of that
// scan; the task sets of the generator and the requests of the in-process
// readers are built from it. It stays in the scan's memory: no stored form.
#pragma once
#include <cstdint>

#include "prefs/scanSwitches.h"

struct scanForm {
  // the switches of the list, under their names there
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FORM, travel, uint8_t name;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH

  uint8_t constantOne;       // always 1
  uint8_t qupdReuse;         // QuickUpdate needs all parts (ScanSettings' qupdReuse)
  int16_t folderDepth;       // 0: no limit
  uint8_t mp3Tags;
  uint8_t imgInfos;
  uint8_t imagesWanted;      // image infos or image previews: the RAW switch of the task sets
  uint8_t iconsWanted;       // not prfScnIgnoreIcons
  uint8_t imgPreviews;
  uint16_t imgPreviewSize;
  uint8_t movieInfos;
  uint8_t moviePreviews;
  uint16_t moviePreviewSize;
  uint16_t moviePreviewPosition;  // per cent
  uint8_t textPreviews;
  uint32_t textPreviewSize;
  uint64_t maxFileSize;
  uint32_t identifyByContent;  // prfScnIdentifyBContent
};

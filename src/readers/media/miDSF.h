// The DSF reader: DSD stream files (".DSF"). The "DSD " chunk at the start
// gives the place of the "fmt " chunk and of the metadata (an ID3v2 tag);
// "fmt " gives the channels, the sampling frequency, the bits per sample and
// the sample count per channel. All numbers are little-endian.
//
// The "fmt " chunk and the tag are read only inside the file, the tag only
// where its "ID3" is found; the ID3 reader keeps its own caps.
//
// Media-info record of a DSF file (type 11), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 sampling frequency in
// Hz, 8 channels, 12 bits per sample.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

// Reads the chunks of the open file into the holder and the record (type 11
// set): true when both chunks were found.
bool dsfReadChunks(rbReader* r, audioTagHolder* holder, mediaInfoRecord* record);

// The reader entry (miReader): 1 when the file was read.
uint8_t miGetDSFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "5:00  DSF64, 2 channels 1 bit 2,822,400 Hz" ("DSF mono 1 bit" for one).
strBlock miDSFDescription(const mediaInfoRecord& r, bool movie);
// Registers miDSFDescription for media type 11. At start-up.
void dsfInstallTexts();

// The AIFF reader: AIFF and AIFF-C files (".AIF", "AIFF"). One walk over the
// IFF chunks takes the sound format ("COMM": channels, sample frames, sample
// size and the 80-bit sample rate, for AIFF-C the compression type), a
// surround layout ("CHAN") and an ID3 tag with its cover ("ID3 ").
//
// Every size comes from the file: a chunk is read only inside the file, the
// walk moves forward by the chunk's size and its pad byte, and the ID3 reader
// keeps its own caps. The running time is the sample frames over the rate for
// both form types (the frames count samples whatever the compression).
//
// Media-info record of an AIFF file (type 2), big-endian: 2 seconds (0xFFFF
// above 65,535, the seconds then in tagged value 3), 4 sample rate in Hz, 8
// channels (a count, or a layout 0x0501 .. 0x0801), 12 bits per sample.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

// The channels value of a CHAN layout tag: 0x0501 (5.1) to 0x0801 (8.1), or
// 0 for a tag that names no layout of these.
uint32_t aiffLayoutValue(uint32_t layoutTag);
// The integer part of an 80-bit extended number (big-endian, 10 bytes); 0
// for a negative number, one below 1 or not finite, 0xFFFFFFFF above that.
uint32_t aiffExtendedRate(const uint8_t* ten);
// The steps the AIFF and DSF readers share: a parse that opens the file,
// traces it with the prefix ("AIFF:") and runs the walk; and the completing
// of a record with the rate at 4, the channels (a count or a layout) at 8
// and the bits at 12: the channel mode, the rate and the bit rate (rate ×
// bits × the speakers of a layout ÷ 1,000) into the holder.
using miChunkWalk = bool (*)(rbReader* r, audioTagHolder* holder, mediaInfoRecord* record);
bool miParseChunks(const strBlock& path, const char* prefix, miChunkWalk walk, audioTagHolder* holder,
                   mediaInfoRecord* record);
void miCompleteRateRecord(audioTagHolder* holder, const mediaInfoRecord& record, void* context);

// Walks the chunks of the open file into the holder and the record (type 2
// set): true when a "COMM" or "CHAN" chunk was read.
bool aiffWalkChunks(rbReader* r, audioTagHolder* holder, mediaInfoRecord* record);

// The reader entry (miReader): 1 when the file was read.
uint8_t miGetAIFFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// "0:10  AIFF 2 channels 16 bit 44,100 Hz" ("AIFF mono 16 bit", "AIFF 5.1
// channels" for a layout).
strBlock miAIFFDescription(const mediaInfoRecord& r, bool movie);
// The channels text of an AIFF or DSF record: "5.1" … "8.1" for a layout,
// the count below 256, empty otherwise.
strBlock miChannelsText(uint32_t channels);
// Registers miAIFFDescription for media type 2. At start-up.
void aiffInstallTexts();

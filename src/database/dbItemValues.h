// Item values derived from item data: the languages and audio streams of a
// movie, its frame rate, the recording date, parts of a document's text and
// single EXIF numbers; and the edit of an item's tag list.
//
// Every routine takes a token: an item (kind 3) is answered from its
// catalog's item data store, a found item (kind 5) from the find engine's
// copy of the same data, any other kind with the empty answer (0, an empty
// string). Nothing is logged beyond what the store accessors log.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// EXIF fields of dbItemExifRational and dbItemExifNumber.
enum : uint32_t {
  fieldExifFNumber = 3100,   // rational at byte 36
  fieldExifRational2 = 3101, // rational at byte 32
  fieldExifFocal = 3102,
  fieldExifIso = 3103,
};

// Parts of dbItemDocInfo.
enum : uint32_t {
  docCreator = 70,
  docDescription = 71,
  docCopyright = 72,
};

// Tagged value 1 when above 0; else a video's frame rate from its media-info record; else 0.
double dbItemFrameRate(const Token* t);
// Lines of tagged value 7 (languages); 0 when absent.
uint32_t dbItemLanguageCount(const Token* t);
// "1 (eng)", "3 (eng, deu)" or the bare count when every line is "und" or
// "unk"; empty when tagged value 7 is absent.
strBlock dbItemLanguages(const Token* t);
// 16-byte audio-stream records of tagged value 6.
uint32_t dbItemAudioStreamCount(const Token* t);
// One line per audio stream: codec, channels, sample rate, language.
strBlock dbItemAudioText(const Token* t);
// The recording date (tagged value 20) as text in a date form; empty when absent.
strBlock dbTokenSubText20(const Token* t, uint32_t formCode);
// The raw EXIF rational of field 3100 or 3101 (two big-endian u16,
// numerator first); 0 when either is 0, the record is empty or absent.
uint32_t dbItemExifRational(const Token* t, uint32_t fieldId);
// The number of an EXIF field up to 3103; 0 above or without a record.
uint32_t dbItemExifNumber(const Token* t, uint32_t fieldId);
// The creator (70), description (71) or copyright (72) section of the item's
// document text; a description longer than maxLength (when not 0) keeps
// maxLength + 1 characters and an ellipsis.
strBlock dbItemDocInfo(const Token* t, uint32_t part, uint32_t maxLength);
// Edits the item's tags (entry 10) by the mode (2 add the lines not yet
// there, 4 remove the lines, others replace the list); stored with LF line
// breaks, the item data marked changed. The string is freed when marked.
statusCode dbEditItemTags(uint32_t catId, uint32_t itemId, uint32_t mode, strBlock edit);

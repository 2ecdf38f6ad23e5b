// The frame every in-process media reader shares (the reader entry and its
// request record are in miReadOptions.h): how a reader opens its file, stores
// a running time, makes a preview from embedded picture bytes, traces the
// files it opens, and the common steps of the audio readers.
//
// A reader keeps no state between calls and leaves its findings in three
// places only: entries of item 0 in the fresh item data store, the preview
// buffer (JPEG bytes), and the summary part of the request. Every number of
// a big-endian format is read byte-swapped into host order.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/mp3tags.h"
#include "system/rbReader.h"

// The window of the readers' buffered reader.
constexpr uint32_t miReadWindow = 65536;
// Running times above this go into tagged value 3 (the record holds 0xFFFF).
constexpr uint32_t miRecordMaxSeconds = 0xFFFF;
// The cover preview's edge when the request gives none, and the last edge
// that is always fitted (rule 1); larger edges only scale down (rule 2).
constexpr uint32_t miCoverDefaultEdge = 640;

// ---- opening ---------------------------------------------------------------------

// Opens the file for reading as every reader does: shared for reading, with
// up to 4 further attempts 10 ms apart while another of our processes holds
// it for writing, any other failure at once (the file layer's feOpen). 0 and
// the handle, or the file layer's status.
statusCode miOpenFile(const strBlock& path, pf::fileHandle* out);
// miOpenFile, then the buffered reader with its 65,536-byte window over the
// file, which then owns the handle (rbClose closes both). The open's status,
// or -1 for an empty file (the handle is then closed already).
statusCode miOpenReader(const strBlock& path, rbReader* r);

// Whether the file is known to be smaller than minimum bytes (an open or a
// size that fails tells nothing: false).
bool miFileBelow(const strBlock& path, uint64_t minimum);

// The trace line of the AIFF, DSF and MP3 readers: with boolean option 32 a
// level-1 message line of the prefix ("AIFF:") and the path.
void miTraceOpen(const strBlock& path, const char* prefix);

// ---- running times -----------------------------------------------------------------

// The seconds of a running time as exiftool writes it, up to its first
// blank: "5.14" (seconds, with hundredths below 30 s), "1:23", "0:01:23" or
// "0:01:23.5" (clock texts); -1 for a text without digits, or one above a
// billion.
double miExiftoolSeconds(std::u16string_view text);

// Puts the running time into the record (offset 2): the seconds up to 65,535,
// 0xFFFF above.
void miRecordSeconds(mediaInfoRecord* r, uint32_t seconds);
// Above 65,535 s: sets tagged value 3 (4 bytes, the seconds, native order) in
// item 0's entry 0x10008 and gotTaggedValues. The store's status (0 when no
// tagged value was due).
statusCode miStoreLongDuration(uint32_t seconds, FDA* itemData, miReadOptions* request);
// The same for the record's media type: a type whose record keeps no
// seconds for its readers (Ogg, WMA) gets tagged value 3 for any running
// time but 0, so that its duration can be shown.
statusCode miStoreDuration(const mediaInfoRecord& r, uint32_t seconds, FDA* itemData, miReadOptions* request);

// ---- previews of picture files -------------------------------------------------------

// The preview of a picture file through the image engine: loaded scaled
// down to the edge only when it is larger (rule 2); when that gives no
// picture for lack of memory, or an edge of 1,024 or more gives no picture
// width, the attempt is logged and made once more at 640. The picture is
// turned by an orientation above 1 unless noTurn is set (a quarter turn
// exchanges the report's source size and sets its rotated flag) and encoded
// as a JPEG of quality 50 into *out, which is left as it is when no picture
// came back. The report holds the sizes of the last attempt.
void miPicturePreview(const strBlock& path, int16_t edge, uint16_t orientation, bool noTurn, DA* out,
                      imgSizeReport* report);
// miPicturePreview in its two steps (a reader may do other work between
// them): the picture loaded with the attempt at 640 (null when none came;
// the report as above), then turned, encoded into *out and deleted (a null
// picture leaves *out as it is).
gdiPicture* miPictureLoad(const strBlock& path, int16_t edge, imgSizeReport* report);
void miPictureFinish(gdiPicture* picture, uint16_t orientation, bool noTurn, DA* out, imgSizeReport* report);

// ---- previews of embedded pictures -----------------------------------------------

// The scaling rule of a cover preview's edge: 1 up to 640, 2 above.
uint8_t miCoverRule(uint32_t edge);
// Takes a preview the image engine made into the buffer (what it held is
// freed) and the report's picture and preview sizes into the request, with
// gotPreview; a block that holds nothing is freed and changes nothing. True
// when the preview was taken.
bool miTakePreview(DA* made, const imgSizeReport& report, DA* preview, miReadOptions* request);
// The preview of embedded picture bytes (cover art), made only when a preview
// buffer is given and there are bytes: the request's edge (640 for 0) under
// miCoverRule, through the image engine. When a picture came back it sets
// gotPreview and the picture and preview sizes of the request; otherwise the
// buffer stays empty.
void miCoverPreview(const void* bytes, uint64_t length, DA* preview, miReadOptions* request);

// ---- the common steps of the audio readers ----------------------------------------

// What an audio reader adds to the common steps.
struct miAudioFormat {
  // Reads the file into the zeroed holder and the record, whose media type is
  // already set: true when the file was read. Nothing is stored otherwise.
  bool (*parse)(const strBlock& path, audioTagHolder* holder, mediaInfoRecord* record, void* context);
  // Works out what the format left open (the holder's bit rate in kbit/s,
  // its channel mode) once the record is stored; may be null.
  void (*complete)(audioTagHolder* holder, const mediaInfoRecord& record, void* context);
  uint16_t mediaType;
  // The tagged value of a long running time after the record (MP4), not
  // before it (AIFF, DSF, FLAC).
  bool durationAfterRecord;
  // Completing and the cover preview only when the record was stored (AIFF, DSF).
  bool previewNeedsRecord;
  // The request's bitRate, duration and channels are set from the holder.
  bool reportValues;
};

// The audio reader's entry over the steps: nothing with scnMp3Tags 0; the
// format's parse; the running time and the record (gotMediaInfo only when
// its append succeeded); completing and the cover preview; the tag record
// appended through audioTagRecordWrite (gotTags, hasTagTexts when it holds
// text); mediaType and the reported values. 1 when the file was read.
uint8_t miReadAudioFile(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request,
                        const miAudioFormat& format, void* context);

// The request record of the in-process readers: one record per file, built
// from a task set by the reading dispatch (generatorlink/scanMetadata.h),
// read by the reader it calls, and filled with what the reader found. The
// settings part comes first, then the summary part, which is zero on entry.
//
// Every reader entry has the one signature of miReader: (path, the file's
// fresh item data store, the preview buffer or null, the request) -> 1 when
// it recognised and read the file, 0 otherwise. Every entry a reader stores
// carries item id 0. The record never leaves the process (the generator
// answers with its facts record), so its size is no format.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "prefs/scanSwitches.h"

struct miReadOptions {
  // ---- settings, from the task set ----
  uint8_t scnMp3Tags;      // read audio files and their tags
  uint8_t scnImgInfos;     // read picture metadata
  uint8_t scnImgRaws;      // read camera RAW files
  uint8_t scnImgIcons;     // read icon files
  uint8_t scnImgPreviews;  // make picture previews
  uint32_t imgPreviewSize;  // edge in pixels; the audio readers use 640 for 0
  uint8_t scnMovieInfos;
  uint8_t scnMoviePreviews;
  uint32_t moviePreviewSize;      // edge in pixels
  uint32_t moviePreviewPosition;  // per cent of the running time
  int32_t hqThreshold;  // the high-quality thumbnail threshold, pixels
  uint8_t scnTxtPreviews;
  uint32_t textPreviewSize;  // characters
  uint8_t shellThumbsAllowed;  // shell thumbnails wanted (and the system has them)
  // the switches of the list that reach the readers, under their names there
  // (prefs/scanSwitches.inc); noEarlyFrameRetry is the ffmpeg special mode,
  // scnIgnoreXMPinMOV is 1 unless XMP in movies is read
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(REQUEST, travel, uint8_t name;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH

  // ---- summary, set by the readers ----
  int32_t mediaType;  // of the mediaInfoRecord stored
  uint8_t gotMediaInfo;  // a mediaInfoRecord (entry 0x10002) was stored
  uint8_t gotTags;       // the reader's tag or metadata record was stored
  uint8_t gotPreview;    // the preview buffer holds a picture
  uint8_t gotIptc;
  uint8_t gotExif;
  uint8_t gotTaggedValues;  // taggedValues (entry 0x10008) were written
  uint8_t gotXmp;
  uint8_t hasTagTexts;  // the stored audio tag record holds a non-empty text
  uint8_t gotComment;   // a comment entry (type 2) was stored
  uint8_t gotContent;   // text content (entry type 9) was stored
  uint32_t pictureWidth;
  uint32_t pictureHeight;
  uint16_t previewWidth;
  uint16_t previewHeight;
  float frameRate;
  uint32_t codecCode;  // the video codec's four characters
  uint32_t bitsPerPixel;
  uint32_t bitRate;   // kbit/s
  uint32_t duration;  // seconds
  uint32_t channels;  // audio channels; audio streams (video); pages (document)
  union {
    uint16_t subtitleStreams;  // video
    uint16_t resolutionDpi;    // document
  };
  union {
    uint32_t audioCodec;   // video: the first audio stream's four characters
    uint32_t pageWidthMm;  // document
  };
  union {
    uint32_t chapterCount;  // video
    uint32_t pageHeightMm;  // document
  };
  uint8_t previewRotated;   // the preview was turned by the EXIF orientation
  uint8_t nonSquarePixels;  // the movie's pixels are not square
  uint8_t gotCoverArt;      // the preview is an audio file's cover picture
  float audioSampleRate;    // of the first audio stream (movie readers)
  uint8_t gotExtraEntries;  // further entries of the IPTC store were appended (JPEG reader)
};

// A reader entry (see above).
using miReader = uint8_t (*)(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);

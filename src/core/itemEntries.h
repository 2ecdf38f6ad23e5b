// The entry types of an item's data store and the tags of its tagged
// values (entry 0x10008): the numbers the catalog files keep, which the
// readers fill and the catalog database stores (database/dbItemData.h).
#pragma once
#include <cstdint>

// Entry types.
enum : uint32_t {
  ieName = 1,
  ieComment = 2,
  ieOriginalName = 4,
  ieVersion1 = 5,
  ieVersion2 = 7,
  ieDocText = 9,
  ieTags = 10,  // one tag a line
  ieIsrc = 11,
  ieAudioTags = 0x10001,   // audioTagRecord, big-endian
  ieMediaInfo = 0x10002,   // mediaInfoRecord, big-endian
  ieIptc = 0x10005,        // iptcRecord, big-endian
  ieExif = 0x10006,        // exifRecord with its GPS group, big-endian
  ieMd5 = 0x10007,         // 16 bytes
  ieTagged = 0x10008,      // taggedValues, native order
};

// Tags of the tagged values.
enum : uint16_t {
  tvFrameRate = 1,        // float
  tvLens = 2,
  tvDuration = 3,         // u32 seconds
  tvField164 = 4,
  tvAudioStreams = 6,     // 16-byte records {codec, language, channels, sample rate}
  tvLanguages = 7,        // one code a line
  tvVideoBitRate = 8,
  tvContactFirst = 11,    // 11-18: address, city, state, ZIP code, country, phone, e-mail, website
  tvContactLast = 18,
  tvInspectorFlags = 19,
  tvRecordingDate = 20,   // packedDate
  tvAltText = 21,
  tvExtDescription = 22,
  tvBeatsPerMinute = 23,
  tvFormats = 24,         // archive format and image format, two four-character codes
  tvCaptureFrameRate = 25,
  tvContainerItems = 26,
  tvSubtitleTracks = 27,
  tvSubtitleText = 28,
  tvPreviewItem = 30,     // u32: the item whose preview stands for this one
  tvExposureBias = 31,    // float
};

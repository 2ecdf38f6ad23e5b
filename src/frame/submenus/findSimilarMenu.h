// The "Find" popup of the context menus: ready-made searches for objects that
// share one property with the object under the mouse (all items of the same
// name, all catalogs of the same volume, all photos taken in the same city,
// all videos of the same codec ...). Each entry states the search in words
// and quotes the value it will look for; only properties the object has get
// an entry. The popup only offers the searches: the chosen command goes with
// the token to the shell (amFindSimilar), which reads the same property
// again and runs the find.
//
// Entries come in groups, each opened by a separator once something stands
// before it: find in selection; the catalog's name, volume, dates and
// program versions; the name, extension, dates and FileCheck value; the
// folder searches (45301-45307); the audio tags; the media properties of a
// video, picture or song; an EPUB book's publication date; the IPTC texts;
// the EXIF values with the position; the capture dates.
//
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/token.h"
#include "frame/submenus/menuModel.h"

// The popup's commands (the shell's amFindSimilar carries them out).
enum : uint32_t {
  dspCmdFindInSelection = 45400,
  dspCmdFindNamed = 45001,
  dspCmdFindBaseName = 45002,
  dspCmdFindExtension = 45003,
  dspCmdFindFileCheck = 45004,
  dspCmdFindNoFileCheck = 45005,
  dspCmdFindCreatedOn = 45006,
  dspCmdFindCreatedAnyYear = 45007,
  dspCmdFindCatalogNamed = 45501,
  dspCmdFindCatalogVolume = 45502,
  dspCmdFindCatalogCreated = 45503,
  dspCmdFindCatalogModified = 45504,
  dspCmdFindCatalogCreator = 45505,
  dspCmdFindCatalogSaver = 45506,
  // The audio tags' searches.
  dspCmdFindSongsByArtist = 45101,
  dspCmdFindSongsOfAlbum = 45102,
  dspCmdFindSongsNamed = 45103,
  dspCmdFindSongsByComposer = 45104,
  dspCmdFindSongBitrate = 45105,
  dspCmdFindSongsOfYear = 45106,
  dspCmdFindSongsWithIsrc = 45107,
  // The media properties of a video, picture or song.
  dspCmdFindVideoCodec = 45151,
  dspCmdFindAspectRatio = 45152,
  dspCmdFindResolution = 45153,
  dspCmdFindDuration = 45154,
  dspCmdFindWidth = 45155,
  dspCmdFindHeight = 45156,
  dspCmdFindFrameRate = 45157,
  dspCmdFindBitrate = 45158,
  dspCmdFindVideoFlagFirst = 45159,  // the video flags 45159 and 45161 to 45164
  dspCmdFindVideoSound = 45160,      // the video's sound
  dspCmdFindVideoFlag2 = 45161,
  dspCmdFindVideoFlag3 = 45162,
  dspCmdFindVideoFlag4 = 45163,
  dspCmdFindVideoFlagLast = 45164,
  // The EXIF values.
  dspCmdFindFStop = 45166,
  dspCmdFindExposureTime = 45167,
  dspCmdFindFocalLength = 45168,
  dspCmdFindIso = 45169,
  // The capture and publication dates.
  dspCmdFindDatedFirst = 45171,
  dspCmdFindDatedLast = 45176,
  // The IPTC texts, the position and the capture dates.
  dspCmdFindIptcObject = 45201,
  dspCmdFindNearby = 45202,
  dspCmdFindTakenOn = 45203,
  dspCmdFindTakenAnyYear = 45204,
  dspCmdFindIptcCity = 45251,
  dspCmdFindIptcState = 45252,
  dspCmdFindIptcCountry = 45253,
  dspCmdFindRecordedOn = 45254,
  dspCmdFindRecordedAnyYear = 45255,
  dspCmdFindSimilarFirst = 45001,
  dspCmdFindSimilarLast = 45599,
};

// A copy of one entry of the item's data (0x10001 audio tags, 0x10002 media
// info, 0x10005 IPTC, 0x10006 EXIF ...): an item's from its catalog, a found
// item's from its find; empty for other kinds or a missing entry.
struct dspItemRecord {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  dspItemRecord(const Token& t, uint32_t type);
  ~dspItemRecord();
  dspItemRecord(const dspItemRecord&) = delete;
  dspItemRecord& operator=(const dspItemRecord&) = delete;
  explicit operator bool() const { return data && length; }
  // The big-endian 32-bit word at the offset; 0 beyond the record.
  uint32_t be32(uint32_t at) const;
  // An IPTC text field of the record; empty when it has none.
  std::u16string iptcText(uint32_t code) const;
};

// A search phrase of the string table as text: "@f@" becomes "Find all"
// with verb, else "All"; "@f2@" the feminine form (empty in English).
std::u16string dspFindLabel(uint16_t stringId, bool verb);

// The popup for the token (found items read through the find's copy of
// their data). findInSelection: the caller offers "Find in selection"
// (the selection holds catalog folders, catalogs and folder items only);
// several: more than one object is selected, which leaves only find in
// selection and the folder searches.
dspMenuModel dspFindSimilarMenu(const Token& t, bool findInSelection, bool several);

// Audio CDs, online side: the MusicBrainz web service by the disc's
// MusicBrainz disc id (readers/media/audioCd.h) and the front cover of the
// chosen release from the Cover Art Archive or, by its ASIN, from a shop's
// image server. The texts found go into a discInfo store (the entry types
// of audioCd.h), which the audio-CD step of a scan merges with CD-TEXT and
// ISRCs.
//
// The answers are searched with the light XML helpers (core/stringMarkup.h),
// never parsed into a tree. A release is scored: the disc id in its text
// 0x1000, a medium (or the release itself) with a track list holding the
// disc 0x2000, an ISRC with attributes in that list 0x100, an ASIN 0x300, a
// front cover "true" 0x200; a release is valid from 0x3000, and the first
// valid release of the highest score wins.
//
// The service addresses are settings of our own (the settings store), with
// the defaults below; an empty address makes no request. The routines run
// on the scan thread and block it until the answer comes or the HTTP layer
// gives up (system/utilityInternet.h).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"

// ---- the service addresses ------------------------------------------------------------

enum class cdService : uint8_t { musicBrainz, coverArtArchive, shopImages };
// The setting's name in the settings store and its default.
const char* cdServiceSetting(cdService s);
const char16_t* cdServiceDefault(cdService s);
// The address in force: the stored value, else the default.
strBlock cdServiceAddress(cdService s);
// Stores an address (an empty one turns the service off). 0 or -1.
statusCode cdSetServiceAddress(cdService s, const strBlock& address);

// ---- MusicBrainz -------------------------------------------------------------------------

// Looks the disc up: the release's id (0, 13), title (0, 2), artist (0, 1),
// ASIN (0, 14), and per track n its title (n, 3), artist (n, 1) and ISRC
// (n, 10). Unallocated when the request failed; initialised (with its lock)
// but empty when no release fits. Frees a temp-marked id.
FDA drveMbLookup(strBlock discId);
// The texts of an answer into an initialised store, as drveMbLookup
// stores them.
void drveMbReadAnswer(const strBlock& answer, const strBlock& discId, FDA* info);
// The text of the chosen release, empty when none is valid; the attribute
// part of its start tag goes to *attributes when given.
strBlock drveMbChooseRelease(const strBlock& answer, const strBlock& discId, strBlock* attributes);
// The track list of the medium that holds the disc; empty when none does.
strBlock drveMbChooseMedium(const strBlock& release, const strBlock& discId);

// ---- cover pictures --------------------------------------------------------------------

// A front cover as the server sent it (element size 1, its sniffed file
// type in cacheKey), or an empty array: a picture is kept only when the
// request succeeded and both its sides are at least 170 pixels.
constexpr int32_t cdCoverMinSide = 170;
// By the release id, from the Cover Art Archive. Frees a temp-marked id.
DA drveCoverArtArchive(strBlock releaseId);
// By the ASIN, from the shop's image server: the large picture, then the
// second size. Frees a temp-marked ASIN.
DA drveAsinCover(strBlock asin);

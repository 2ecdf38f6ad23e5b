// Audio CDs in the catalog: the step of a scan after the walk that turns an
// audio CD (medium kind 5) or an extended audio CD (11, a CD-Extra whose
// mounted data session the walk went through first) into track items and
// catalog texts. It reads what the disc says (catalog number, ISRCs and
// CD-TEXT, as the scan's switches ask), the table of contents and the disc
// ids, asks MusicBrainz (with a front cover when the options want one) and,
// when neither CD-TEXT nor MusicBrainz gave anything, a CDDB server.
//
// The tracks: an audio CD has no file system here, so the walk finds none;
// this step makes them ("Track%d.cda", read-only, type 'auCD', creator
// 'ZURO'), at the top of the catalog on an audio CD and below an
// "AudioTracks" folder on an extended one. Only confirmed track items (that
// type and creator below the track parent) get track data, each track
// number is made once, and a track whose name gives no number from 1 to the
// track count takes its place among the tracks.
//
// Per track: the name (title), comment (CDDB extended data), ISRC, the
// media-info record {5, seconds, number}, an audio tag record (disc-
// information path) and the cover as preview; per disc the catalog texts
// 1, 2, 15 to 18 and 32 to 35 (database/dbCatNames.h). Texts are UTF-8,
// except the three that the catalog store keeps in the ANSI form (the CDDB
// query, genre and year).
//
// An unattended scan shows nothing: the CDDB matches are not chosen, its
// failure and the closing notice go to the log. Runs on the scan thread
// over the catalog under construction, which no one else sees.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "database/database.h"
#include "readers/media/audioCd.h"
#include "scan/scan.h"

// The four characters of a track item.
constexpr uint32_t cdTrackType = 0x61754344;     // 'auCD'
constexpr uint32_t cdTrackCreator = 0x5A55524F;  // 'ZURO'

// The step: 0 for another medium kind; on the disc-information path the
// status of storing the freedb id (-1 when it is empty); on the CDDB path
// that of audioCDFreedb, -1 taken as 0. The header's medium kind stays.
statusCode audioCD(ScanRecord* r, CatHeader* header, FDA* texts);
// The "AudioTracks" folder of an extended audio CD, which becomes the track
// parent. 0.
statusCode audioCDExtended(ScanRecord* r, CatHeader* header);
// The track items of the table's audio tracks that are not there yet: the
// status of the last item data call (0 when none was due).
statusCode audioCDAddTracks(ScanRecord* r, const cdTocRecord& toc);
// The disc-information path: the catalog name, ids, cover, disc record and
// each track's texts, records and cover from the merged discInfo.
void audioCDCompile(ScanRecord* r, FDA* texts, uint32_t catId, const cdTocRecord& toc, FDA* info);
// The CDDB path: -1 when the table of contents could not be read (nothing
// stored), otherwise the status of the last item data call.
statusCode audioCDFreedb(ScanRecord* r, CatHeader* header, FDA* texts, FDA* isrcs);

// The closing notice's text when none of the switched-on services gave
// anything ("%@" replaced by their names); empty when no notice is due.
std::string audioCdNoticeText(const ScanRecord& r);

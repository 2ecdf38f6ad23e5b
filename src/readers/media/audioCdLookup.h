// Audio CDs, online side: the MusicBrainz web service by the disc's
// MusicBrainz disc id (readers/media/audioCd.h), the front cover of the
// chosen release from the Cover Art Archive or, by its ASIN, from a shop's
// image server, and a CDDB server (protocol level 6 over HTTP) by the disc's
// CDDB id. The texts found go into a discInfo store (the entry types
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
//
// CDDB answers are UTF-8 (protocol level 6); a byte that is not part of a
// valid sequence is read as Windows-1252. Server texts never reach a request
// unchecked: the category of a match must be letters and its disc id eight
// hexadecimal digits, or the answer is refused as invalid. The texts of a
// result are growable strings capped at the widths below (cut at a
// character boundary); the user's e-mail in the hello part is masked in the
// log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/audioCd.h"

// ---- the service addresses ------------------------------------------------------------

// The CDDB address is the CGI program's URL of the server used when the
// preferences choose no site.
enum class cdService : uint8_t { musicBrainz, coverArtArchive, shopImages, cddb };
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

// ---- CDDB -------------------------------------------------------------------------------

// Result codes of cddbLookup; another value is the failed table-of-contents
// read's status.
enum : int32_t { cddbFound = 0, cddbFailed = 1, cddbNoMatch = 2, cddbOffline = 3 };

// The caps of the stored texts, in bytes (a field's width less its end mark).
constexpr size_t cddbDiscIdBytes = 15;
constexpr size_t cddbQueryBytes = 1023;
constexpr size_t cddbTitleBytes = 63;
constexpr size_t cddbExtendedBytes = 31999;
constexpr size_t cddbGenreBytes = 31;
constexpr size_t cddbYearBytes = 15;
constexpr size_t cddbTrackTitleBytes = 255;
constexpr size_t cddbTrackExtendedBytes = 2047;
constexpr uint32_t cddbMaxTracks = 100;
constexpr uint32_t cddbMaxMatches = 10;

// What a lookup found; every text UTF-8.
struct cddbResult {
  std::string discId;       // the disc id computed here, "%08x"
  std::string entryDiscId;  // of the entry chosen for reading; empty when none was chosen
  std::string queryText;    // the query command
  std::string title;        // the chosen match's title, then the entry's DTITLE
  std::string extended;     // EXTD
  std::string genre;        // the chosen match's category, replaced by a non-empty DGENRE
  std::string year;         // DYEAR
  std::string trackTitles[cddbMaxTracks];    // TTITLE0 .. TTITLE99 (track n + 1)
  std::string trackExtended[cddbMaxTracks];  // EXTT0 .. EXTT99
  cdTocRecord toc;          // the position form the id was computed from
};

// The matches of a 210 or 211 answer, as the match dialog shows them.
struct cddbMatch {
  std::string title, category, discId;
};
struct cddbMatchList {
  int32_t count;       // at most cddbMaxMatches
  std::string discId;  // the computed one
  cddbMatch matches[cddbMaxMatches];
};

// One site of the server's site list, in the stored form of the site list
// option (prfFreedbSites, element size 197).
struct __attribute__((packed)) cddbSite {
  char description[64];
  char site[64];     // host name
  char address[64];  // the CGI program's path; "-" on a CDDBP site
  int32_t port;
  uint8_t cddbp;     // 1: the site speaks CDDBP, not HTTP
};
static_assert(sizeof(cddbSite) == 197, "the stored site record is 197 bytes");

// What the lookup asks of the user interface above.
struct cddbUiHooks {
  // The inexact-match dialog (dialog 145), modal over the main window: the
  // index of the chosen match, or -1 for Cancel. Default: -1.
  int32_t (*chooseMatch)(const cddbMatchList& list);

  static constexpr auto members() { return std::tuple{&cddbUiHooks::chooseMatch}; }
};
const cddbUiHooks& cddbUiUp();
void setCddbUiHooks(const cddbUiHooks* t);

// The CDDB disc id of a position-form record (entries 0 to n-1 the starts,
// entry n the lead-out, n = trackCount); sets the record's audioSeconds to
// the lead-out's whole seconds and totalSeconds to the playing time.
uint32_t cddbDiscId(cdTocRecord* toc);
// "cddb+query+%08x+%d", each start's frame offset and the lead-out seconds.
std::string cddbQueryText(const cdTocRecord& toc);
// The request URL of a command: the chosen site of the preferences or the
// server setting, the command, the hello part (the e-mail setting's user
// and host, or "anonymous+localhost", then the program and its version) and
// "&proto=6". The logged form masks the user and host.
std::string cddbBuildUrl(std::string_view command, std::string* logged = nullptr);
// The body of a GET: 0, or -1 on failure (logged).
statusCode cddbHttpGet(const std::string& url, std::string* out);
// The disc of the drive path looked up (see the result codes). With the
// network switch off only the table of contents, the disc id and the query
// text are made. An unattended lookup shows nothing: several matches are
// not chosen (logged, cddbFailed), and a failure is logged instead of the
// error box (22024). The result always gets the disc id, the query text
// and the table of contents once the table could be read. Frees a
// temp-marked path.
int32_t cddbLookup(strBlock drivePath, cddbResult* out, bool network, bool unattended);
// Parses a read answer (UTF-8) into the result: 0, or -1 when it does not
// begin with "210", names a track beyond the table's track count, or ends
// without the closing ".".
statusCode cddbParseRead(std::string_view answer, cddbResult* result);
// The matches of a 210 or 211 query answer (after its first line, at most
// ten, up to the "." line): 0, or -1 when a category is not made of letters
// or a disc id is not eight hexadecimal digits.
statusCode cddbParseMatches(std::string_view answer, cddbMatchList* list);
// The site list: emptied, made again (element size 197) and filled from a
// "210" answer of the sites command: the status of the last append, or -1
// when the answer does not begin with "210".
statusCode cddbParseSites(std::string_view answer, DA* list);
// Fetches and parses the server's site list: 0, or 1 after logging.
int32_t cddbGetSites(DA* list);
// The answer's bytes as UTF-8, invalid sequences read as Windows-1252.
std::string cddbDecode(std::string_view bytes);

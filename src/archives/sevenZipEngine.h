// The 7-Zip runner: finding 7-Zip's command-line program, its banner, the
// listing of an archive, the extraction of one member, and the error an
// output reports.
//
// The program is "7zz", else "7z", in the folder of option 421
// (prfSevenZipPath, read through the preferences upcall, so that each program
// answers from its own options); an empty option means the folder in which
// PATH finds one of them. Whether 7-Zip can be used is decided once per
// process, by the first szeAvailable on any thread.
//
// Runs are synchronous on the calling thread, with argument vectors: a
// listing is "l -y -p -sccUTF-8 -spd -- <archive>" and an extraction
// "e -y -p -spd -so -- <archive> <member>", so that no name from an archive
// can act as a switch or a wildcard ("-p" gives the empty password and
// stdin is /dev/null: 7-Zip never waits for one). Success is told by the exit
// status (0, 1 a warning, 2 fatal, 7 the command line) and the errors by
// standard error; 7-Zip writes LF line ends and '/' in member paths here.
//
// Extractions go into a file that the runner creates itself, exclusively
// and without following links, under the member's last path component, in a
// folder that is made private first (an existing one is used only when it
// is this user's own, 0700 and no link). The file is the caller's to delete.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "platform/files.h"

class arcSink;

// Time limits of the runs (ms).
constexpr uint32_t szeBannerLimitMs = 1000;
constexpr uint32_t szeRunLimitMs = 12000;

// True when the folder (empty: the accepted folder) holds 7-Zip's program.
// With log set, a found program is logged with its banner (logging level 1
// and more), a missing one at level 2.
bool szeCheckPath(const strBlock& folder, bool log);
// Whether 7-Zip can be used; decided once for the whole process.
bool szeAvailable();
// Frees the accepted folder and the temp folder at shutdown; the decision
// stays.
void szeRelease();
// 7-Zip's banner (its own text about itself, without the line ends around
// it); empty when 7-Zip is not available.
strBlock szeVersionText();
// The error that a 7-Zip error text reports: stFileNotFound for a missing archive,
// stToolNoResult for a file 7-Zip cannot read as an archive or any other error
// report, 0 for none.
statusCode szeOutputError(const strBlock& errorText);
// The listing of the archive (UTF-8, names kept byte for byte). *status, when
// given: 0, the error of szeOutputError (the listing is then empty), stTimedOut
// when the run outlived its limit (empty too), -1 when it could not run. With
// 7-Zip not available the listing is empty and *status untouched. The mode
// is not used.
strBlock szeList(const strBlock& archive, uint32_t mode, statusCode* status);
// Extracts the member into the folder, as the file named after its last path
// component: 0 when 7-Zip ended with 0 and wrote bytes; stFileNotFound when it wrote
// none (a member not in the archive), the archive is missing, or the name
// has no usable last component; stToolNoResult for no archive; stTimedOut for a run over
// its limit; stAccessDenied when the folder is not private or the file cannot be
// made; -1 when 7-Zip is not available or cannot run. A failed extraction
// leaves no file behind.
statusCode szeExtract(const strBlock& archive, const strBlock& member, const strBlock& folder);
// The JPEG preview (quality 50) of an image member at the size, through the
// calling thread's extraction folder (feThreadTempFolder); the extracted file
// is deleted at once. Empty when none could be made. The member text is not
// changed.
imgBlob szeReadImage(const strBlock& archive, const strBlock& member, int16_t size, imgSizeReport* report);
// True for names ending in ".jpg", ".jpeg" or ".png", in any case.
bool szeIsImageName(const strBlock& name);

// ---- listings ------------------------------------------------------------------------
//
// A listing is 7-Zip's text table: the archive's property lines ("Path = ",
// "Type = " … up to the empty line behind them), the header line with the
// column heads ("Date", "Time", "Attr", "Size", "Compressed", "Name"), a
// separator line beginning "-----", one row per entry, a closing separator
// and the summary line ("12 files" or "12 files, 3 folders"). A row holds the
// date and time in characters 0 to 19, the attributes in 20 to 24 (a folder
// when they begin with "D"), and the name from character 27 + W to the line
// end, where W is the width of the size columns measured on the header line
// (from the end of "Attr" to the end of "Compressed"). Lines end in LF or CR
// LF; member paths use '/' or '\' between their folders.

// Looks through a listing for a plausible cover picture and returns its
// member path (empty when there is none): the first picture whose last
// component begins with "cover" (any case), else the picture whose last
// component sorts first (case ignored, digits as numbers; the earlier of two
// equal ones). Pictures are the kinds of ftIsImage with the RAW kinds;
// members whose last component begins with "." are passed over entirely.
// When asked: *imageCount the JPEG, PNG and WebP members counted (when there
// are none, the file count of the summary line, read only from a summary
// within the last 19 characters of the text with CR LF line ends), written
// only when either gives a value; *prevalentFormat ".JPG" when the JPEG
// members outnumber the WebP ones, else "WEBP", then ".PNG" when the PNG
// members outnumber that (logged at level 2); *metadataMember, when it
// comes in empty, the first member of kind ".XML" or "ACBF". A listing cut
// off inside a row gives the cover chosen so far and writes no other output.
// The listing is not changed. The int is not used. *counts, when given,
// gets the JPEG, PNG and WebP members counted (with the other outputs).
struct szePictureCounts {
  uint32_t jpeg, png, webp;
};
strBlock szeParseListing(const strBlock& listing, int32_t unused, uint32_t* imageCount, uint32_t* prevalentFormat,
                         strBlock* metadataMember, szePictureCounts* counts = nullptr);

// The members of the archive the scan is at (its current path) as items
// below the archive item, from 7-Zip's listing (the lister contract of
// archives/archiveMembers.h; 7-Zip opens the file itself, so the handle, when
// given, is closed at once): folder rows make their folders with the row's
// time, file rows members with the size column and the row's time as both
// times, their folders made with time 0. -1 when 7-Zip is not available;
// the listing's status when it is empty; the error the output reports;
// otherwise 0, with the outputs set only when the listing was read to its
// end and every row was stored.
statusCode szeReadArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t format, uint32_t* count,
                          uint64_t* total);
// The rows of a listing as those items (szeReadArchive's part after the
// run; lines end in LF or CR LF, '/' between folders): true with the count
// and total when the table was read to its end, held at least one file and
// its last row was stored; else false with both 0 (the items made stay).
bool szeReadListing(arcSink* sink, const strBlock& listing, uint32_t archiveId, uint32_t format, uint32_t* count,
                    uint64_t* total);

// ---- covers and metadata out of archives ---------------------------------------------------
//
// Members are extracted one at a time into the calling thread's extraction
// folder (feThreadTempFolder), used at once and deleted.

// The most bytes of a metadata member that are read.
constexpr uint64_t szeMetadataLimit = 200000;

// The rows of the listing's table that name the member (folders passed
// over), and into *size the largest size they show (0 for none).
uint32_t szeListedSize(const strBlock& listing, const strBlock& member, uint64_t* size);

// One member as text, with a guard on its size: nothing is extracted unless
// the archive's listing names the member (as the listing writes it, '/'
// between folders) with at most sizeLimit bytes; then it is extracted into
// the calling thread's extraction folder, at most readLimit bytes are read
// (UTF-8, as Windows-1252 when they are no valid UTF-8), and the file is
// deleted. Unallocated when it could not be had; *status, when given: 0,
// stFileNotFound for a member the listing does not name, stInvalid for one
// above the limit, else the listing's or the extraction's failure.
strBlock szeReadMemberText(const strBlock& archive, const strBlock& member, uint64_t sizeLimit, uint64_t readLimit,
                           statusCode* status = nullptr);

// The text of a comic archive's metadata member (".CBZ", ".CBR", ".CB7"):
// the member given, or the one the listing shows (szeParseListing), read as
// UTF-8 (as Windows-1252 when it is no valid UTF-8), at most 200,000 bytes.
// Empty for other archives, for none and when it cannot be read. The limit
// and the flags are not used.
strBlock szeReadMetadataFile(const strBlock& archive, const strBlock& member, uint64_t limit, uint32_t flags);

// The preview of an archive, JPEG of quality 50 at the edge, with what was
// found on the way into the outputs that are given:
// - "EPUB": szeEpubCover (the cover, the metadata text and the date);
// - "PPTX": szeOfficeThumbnail (the thumbnail, the slide count into *count,
//   the application version × 10 into *officeVersion);
// - any other archive: the plausible cover of the listing; with a cover the
//   picture count into *count and into *pictureFormat the cover's type code,
//   or the prevalent format of the archive's JPEG, PNG and WebP pictures when
//   it has such and the cover is of another format; and, with the switch
//   prfScnShowPerformanceStats on, the text of its metadata member.
// An archive that 7-Zip reports as missing or unreadable writes that status
// (stFileNotFound, stToolNoResult) into *status. Nothing is written when 7-Zip is not
// available.
imgBlob szeArchiveCover(const strBlock& archive, int16_t edge, uint32_t* count, imgSizeReport* report,
                        statusCode* status, strBlock* metadataText, uint16_t* officeVersion,
                        uint32_t* pictureFormat, uint32_t* epubDate);

// ---- e-books -------------------------------------------------------------------------------
//
// An EPUB book's package document (the OPF file) is the member named by the
// first full-path attribute of META-INF/container.xml; every href in it is
// relative to its folder (the package folder, with a trailing '/', empty
// for a package at the top of the book).

// The package document's text; empty when the path does not end in ".epub"
// (any case) or nothing could be read. *packageFolder gets the package
// folder when asked. With copyToDesktop the package file is also copied onto
// the user's desktop (a file of that name there is replaced).
strBlock szeReadEpub(const strBlock& book, strBlock* packageFolder, bool copyToDesktop);
// The metadata text of a package: for each Dublin Core field that is present
// and not empty, its label (strings 9162 Title, 9163 Publisher, 9263
// Publication Date, 9164 Creator, 9165 Identifier, 9264 Description, 8400
// Copyright, in this order), LF, the value and two LFs. The date is written
// as a long date and goes to *date (rwTime) when asked; the description
// keeps its line breaks ("<br>", "<br/>") and loses its other tags.
strBlock szeEpubMetadataText(const strBlock& package, uint32_t* date);
// The package's cover candidates in the order they are tried, each offered
// as a member path (package folder + href) to tryCover until one yields a
// preview (tryCover returns true): the guide's references titled "Cover",
// the metadata's cover entry, then the manifest's items: the one of the
// metadata's cover id, "frontcover", those whose id begins with "cover",
// "cover.jpg", "_cover_.jpg", and last every JPEG item. Only hrefs that name
// a JPEG or PNG picture are offered. True when one yielded.
bool szeEpubCoverWalk(const strBlock& package, const strBlock& packageFolder,
                      bool (*tryCover)(const strBlock& member, void* context), void* context);
// The cover of the book (the first candidate whose member makes a preview)
// as JPEG of quality 50 at the edge; the metadata text into *metadataText
// when asked and not empty, the publication date into *date. The count and
// the status are not used.
imgBlob szeEpubCover(const strBlock& book, int16_t edge, uint32_t* count, imgSizeReport* report,
                     statusCode* status, strBlock* metadataText, uint32_t* date);

// ---- Office documents ------------------------------------------------------------------------

// The thumbnail of an Office Open XML document (docProps/thumbnail.jpeg) as
// JPEG of quality 50 at the edge, empty when it has none; from
// docProps/app.xml the first Slides element into *slides and the first
// AppVersion element × 10, cut to a whole number, into *appVersion, each
// only when present and not empty.
imgBlob szeOfficeThumbnail(const strBlock& document, int16_t edge, uint32_t* slides, uint16_t* appVersion,
                           imgSizeReport* report);

// Registers szeCheckPath as the options load's check of 7-Zip's folder
// (prefs/prefsHooks.h), and the archive covers, the RAR kind test and
// szeReadMemberText as the readers' calls into the archives
// (readers/media/archivesHooks.h).
void szeRegisterHooks();

// For tests: the limit of listings and extractions (0 restores the designed one).
void szeSetRunLimitForTests(uint32_t ms);

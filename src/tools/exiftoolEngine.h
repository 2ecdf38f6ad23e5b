// The bridge to exiftool: finding it, running it, judging the replies of
// writing commands, reading a file's whole metadata as exiftool's XML and
// looking values up in it, and reading and writing the orientation.
//
// exiftool is looked for once per process, beside the program first and
// then on PATH; the answer holds for the rest of the process. A writing
// command is one exiftool process for one file, started with an argument
// vector: each option is one argument and the file's path one absolute
// argument, so no file name can read as an option (-if, -o, -@ …) or reach a
// shell. The reading commands (the XML reads, the orientation read, the
// embedded pictures) go to an exiftool kept running (see "the kept
// exiftool" below) with the same arguments. When exiftool is absent every
// operation returns at once and starts nothing.
//
// XML texts: exiftool's "-xmlFormat" output for one file. A value is the
// text of its first element, named by the tag's group, a colon and the tag's
// name ("Composite:ImageSize"); the closing tag is required, so a text cut
// short by a time-out only yields fewer values. The creator frees the text.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/media/movieInfo.h"
#include "readers/media/mp3tags.h"

// ---- locating and running ------------------------------------------------------------

// True when exiftool was found (the first call looks, logging the result).
bool xftAvailable();

// A copy of the absolute path of exiftool; empty when it is absent.
strBlock xftPath();

// Frees what the lookup kept; the answer of xftAvailable stays. Always 0.
statusCode xftRelease();

// Registers the embedded pictures and the metadata read as the readers'
// calls into exiftool (readers/media/toolsHooks.h). At start-up.
void xftRegisterHooks();

// Judges the reply of a writing command: 0 when exiftool reported exactly
// one updated file, stToolNoResult when the count before " image files updated" is
// not 1, -1 for an empty or unclear reply (logged). The second argument has
// no effect.
statusCode xftCheckResponse(const strBlock& reply, int32_t unused = 1);
// A write's answer for a file exiftool left as it was because it held
// nothing of what the write changes (no GPS tag to remove, no IPTC block)
// is stUnchanged (core/status.h).
// True for a reply of no file updated and the one file unchanged, without
// an error ("    0 image files updated", "    1 image files unchanged").
bool xftReplyUnchanged(const strBlock& reply);

// Runs exiftool with the option arguments and the file (one absolute
// argument; options that follow the file come in after) and collects what it
// printed on standard output and standard error into *output (pipe, UTF-8).
// The argument line is written to the log at level 2 first. The status of
// the runner: 0, stTimedOut after the time-out (with what came until then), -1
// when exiftool is absent or cannot be started.
statusCode xftRun(const std::vector<std::u16string>& options, const strBlock& file,
                  const std::vector<std::u16string>& after, strBlock* output, uint32_t timeoutMs);

// The file's path as exiftool gets it: absolute (a relative one is taken
// from the current folder).
std::u16string xftFileArgument(const strBlock& path);

// Milliseconds a writing command on the file may take: 10,000 and one more
// for every 25,000 bytes of the file (exiftool rewrites it whole).
//
// Every writing command below writes a new file that exiftool renames over
// the old one (keeping its mode and owner), never the old file in place, so
// a run ended at any point (its time-out, a cancel, a kill from outside)
// leaves the old file whole or the new one whole; whatever the run's end,
// the temporary copy it began is removed, and a stopped run logs what it
// found it left. Refused before any run, with stAccessDenied: a link, a
// folder, and a file without a write bit (judged by the mode bits, root
// included).
uint32_t xftWriteTimeout(const strBlock& path);
// For tests: every writing command's time-out becomes ms (0 restores the
// size-grown one).
void xftSetWriteTimeoutForTests(uint32_t ms);

// ---- the kept exiftool ---------------------------------------------------------------

// Starting exiftool (Perl and its modules) costs far more than most reads, so
// the reading commands go to an exiftool kept running in its argument-file
// mode ("-stay_open True -@ -"): one for each thread that reads (Fennick
// reads on its one command thread; each scan thread of the main program that
// reads in process has its own, so scans never queue for it). It starts with
// the first request and ends with its thread, with xftStopKept at a
// program's end, and is killed with its process group when its thread or
// the process dies. A request is the argument list the run of its own would
// get, one argument a line, the file last and absolute, ended by "-execute"
// with an unguessable number; its answer is read up to that number's ready
// mark on standard output and, through "-echo4", on standard error. A request
// past the time-out kills it and answers as a run that timed out; one that
// it dies in answers with what came; the next request starts a new one.

struct xftKeptResult {
  statusCode status = stFail;  // 0, stTimedOut, or -1 when the pipes failed
  std::string out;             // standard output, the mark cut off
  std::string err;             // standard error, the mark cut off
};

// Runs the reading command (the options, then the file) in this thread's
// kept exiftool. False when it has to be a run of its own: the kept exiftool
// is switched off or cannot be started, or an argument does not fit one line
// of the argument file (a line break, white space or '#' at its start, a
// carriage return at its end) or the file is not absolute (logged).
// inFile: standard output goes into a file of ours (exiftool's "-w+"), and
// the answer is taken once the mark on standard error has come: exiftool
// closes that file before it writes the mark, while its standard output
// waits for a flush that, at its first request, first loads a module. An
// answer whose file stayed empty (nothing was read) is asked again on
// standard output, where a run of its own gives it.
bool xftKeptRun(const std::vector<std::u16string>& args, uint32_t timeoutMs, xftKeptResult* result,
                bool inFile = false);

// Starts this thread's kept exiftool ahead of its first request, for a
// thread that will read soon: Perl and its modules then load while the
// thread does other work. True when one runs; nothing is started when the
// kept exiftool is switched off or exiftool is absent.
bool xftStartKept();

// Sends the reading command to this thread's kept exiftool (starting it)
// without waiting: the next xftKeptRun of the same arguments on this thread
// takes its answer, so the caller works while exiftool reads. A different
// request first reads that answer and drops it. Nothing when the command has
// to be a run of its own.
void xftKeptSendAhead(const std::vector<std::u16string>& args, uint32_t timeoutMs, bool inFile = false);

// Ends this thread's kept exiftool ("-stay_open False", killed when it does
// not end within a second); the next request starts one again.
void xftStopKept();
// Tells this thread's kept exiftool farewell without waiting for its end, so
// that it ends while the caller goes on; xftStopKept then reaps it (a request
// before that starts a new one).
void xftLeaveKept();
// Ends this thread's kept exiftool at once: killed with its process group,
// not waited for. For a program's end, when every answer has been taken:
// exiftool's own end is then work nobody waits for, and the process's end
// hands it to the system to reap.
void xftEndKept();

// Switches the kept exiftool on or off for all threads (on at start) and
// returns the previous state; off, every read is a run of its own.
bool xftKeepExiftool(bool on);

// The process id of this thread's kept exiftool; 0 when none runs.
int xftKeptPid();

// For tests: called with the kept exiftool's process id on the requesting
// thread just before each request is written.
void xftSetKeptRequestHook(void (*hook)(int pid));

// ---- XML read and value lookup ---------------------------------------------------------------

// Time-outs of the XML read, by kind and size.
enum : uint32_t { xftReadTimeoutSmall = 5000, xftReadTimeoutLarge = 6000, xftReadTimeoutHuge = 12000 };

// What a read of the file asks for: the time-out, and whether the large-file
// switch is passed (option 483 off and a video or RAW file above
// 4,000,000,000 bytes or of unknown size).
struct xftReadPlan {
  uint32_t timeoutMs;
  bool largeFileSupport;
};
xftReadPlan xftPlanRead(const strBlock& path);

// The whole metadata of the file as exiftool's XML ("-a -u -g -xmlFormat"),
// captured through a temporary file (UTF-8) or, with toFile false, a pipe.
// Empty when exiftool is absent or printed nothing; cut short after the
// time-out. The caller frees it.
strBlock xftReadXml(const strBlock& path, bool toFile);
// Sends the XML read of the file ahead to the kept exiftool (see
// xftKeptSendAhead): a later xftReadXml of the file on this thread takes its
// answer.
void xftReadXmlAhead(const strBlock& path);

// The one MXF tag of the file in binary form: selector 1 "MXF:MXF_0x8104",
// any other "MXF:XMLDocumentText". A marked path is freed.
strBlock xftReadMxfXml(strBlock path, int32_t selector);

// The text of the first element of that name in the XML text, entities
// decoded when asked; empty (unallocated) when it is missing, has no closing
// tag or closes within its start tag.
strBlock xftValue(const strBlock& xml, const char16_t* name, bool decode);
// The first non-empty value of the names, in their order.
strBlock xftFirstValue(const strBlock& xml, std::initializer_list<const char16_t*> names, bool decode);

// The duration in seconds: the first non-empty of the duration elements,
// read as "12.34 s" (an estimate's " (approx)" dropped) or as h:mm:ss; 0.0
// when there is none.
double xftDurationFromXml(const strBlock& xml);

// The video kind code of "File:FileType", else "File:MIMEType" (2001 MP4,
// 2002 AVI, 2003 FLV, 2004 MPEG and VOB, 2005 ASF and WMV, 2006 MKV, 2007
// DV, 2009 3GP, 2010 RED, 2011 MXF, 2012 WEBM, 2014 CRM); 0 when neither is
// known, and for 'BRAW' and '.NEV' files whatever the text says.
uint16_t xftVideoKind(const strBlock& xml, uint32_t fileTypeCode);

// A list value as lines (LF between them): each rdf:li item of the element
// one line ("Washington, D.C." stays whole), or, for a plain value, the parts
// between its separators ("; ", ";", ", ", ","). Empty (unallocated) when the
// element is missing.
strBlock xftListValue(const strBlock& xml, const char16_t* name);

// In place: a value that is itself a small XML document (a list of names)
// becomes plain text, one entry per line.
void xftXmlValueToLines(strBlock* value);

// ---- orientation ---------------------------------------------------------------------

// EXIF orientation of one exiftool value: a single digit, a rotation in
// degrees (90 gives 6, 180 gives 3, 270 gives 8) or one of the names
// ("Rotate 90 CW" …, case ignored); 0 for anything else. Frees the text.
int16_t xftOrientationFromText(strBlock text);

// The file's orientation (IFD0, else XMP-tiff, else the rotation of a
// movie, as a number); -1 when none is found or exiftool is absent. *status,
// when asked, tells a read that ended from one that did not: 0 when exiftool
// answered (with or without a tag), stTimedOut when it ran out of time, -1
// when it is absent or could not be run.
int16_t xftGetOrientation(const strBlock& path, statusCode* status = nullptr);


// Writes the orientation into the file (a rotation for ".mp4" and ".mov"
// files). 0 success; -1 exiftool absent; stNotFound empty path; stFileNotFound no such
// file; stAccessDenied a link, folder or read-only file; stTimedOut the
// write ran out of time; else the reply status of xftCheckResponse.
statusCode xftSetOrientation(const strBlock& path, int16_t orientation);

// ---- metadata repair -------------------------------------------------------------------

// Writes the JPEG's metadata anew: exiftool removes all of it and copies it
// back from the file itself, the ICC profile included; what exiftool cannot
// write again (the EXIF thumbnail, the APP0 segments, the FlashPix and MPF
// previews, the Photoshop resources, the PhotoMechanic and AFCP trailers)
// is kept out of the removal. With keepBackup
// exiftool keeps the file as it was beside it as "<name>_original";
// otherwise it overwrites the file. Refused before any run: stFileNotFound
// for an empty path or a file that is not there, stAccessDenied for a link
// or a file without a write bit. A run ended at its time-out (stTimedOut)
// leaves no temporary copy of its own behind, and when it ended between
// exiftool's two renames the file gets its name back from its "_original".
// -1 exiftool absent; else the reply status of xftCheckResponse. The
// file's times are left to the caller.
statusCode xftRepairFile(const strBlock& path, bool keepBackup);

// ---- geotags, GPS removal and IPTC recoding ------------------------------------------------
//
// The file part of a geotag writes a position with exiftool into a file; a
// removal clears the file's GPS tags. The catalog's side of both (the item's
// position first, then its file) is catalogmedia/itemGeotags.h.

// Coordinate sources of a geotag.
enum : uint32_t { xftSourceGiven = 0, xftSourceMapWindow = 2347, xftSourceEarthView = 2348 };
// The map window holds no position; there is no globe view to read.
inline constexpr statusCode stNoMapPosition = 22053;
inline constexpr statusCode stNoEarthView = 22054;
// A date flag that the option prfPreserveModificationDate decides.
constexpr uint8_t xftDateByOption = 0xFF;

struct geoPosition;

// What the geotag commands need from the layers above.
struct xftGeotagHooks {
  // geoCurrentPosition: the map window's current position; false when the
  // window is closed or holds none. Default: false.
  bool (*currentPosition)(geoPosition* out);

  static constexpr auto members() { return std::tuple{&xftGeotagHooks::currentPosition}; }
};
const xftGeotagHooks& xftGeotagUp();
void xftSetGeotagHooks(const xftGeotagHooks* t);

// The position of a source: the given one (source 0), the map window's
// (longitude and latitude only; stNoMapPosition without one), the globe
// view's (stNoEarthView when it cannot be read). A position that cannot be
// meant (a coordinate not finite or out of range, both coordinates 0, an
// unknown source) is refused with 22037.
statusCode xftGeotagPosition(uint32_t source, const geoPosition& given, geoPosition* out);

// The file part of a geotag: -1 exiftool absent; stFileNotFound no file;
// stAccessDenied a link, folder or read-only file; stTimedOut ran out of
// time; else the reply status (an empty reply counts as unclear, -1).
statusCode xftGeotagFile(const strBlock& path, double longitude, double latitude, double altitude, uint32_t range,
                         uint16_t heading, uint16_t tilt, bool touch);
// The geotag's arguments, one each ("-P", "-overwrite_original",
// the GPS tags with absolute values and their references, "tilt:" and the
// tilt, the heading, the range in kilometres; for a movie the Keys
// coordinates with their signs), numbers in the C locale's "%f".
std::vector<std::u16string> xftGeotagArgVector(double longitude, double latitude, double altitude, uint32_t range,
                                              uint16_t heading, uint16_t tilt, bool movie);
// The same as the log shows it (" -P -overwrite_original ..."), the
// Keys coordinates in quotation marks; empty when exiftool is absent.
strBlock xftGeotagArgs(double longitude, double latitude, double altitude, uint32_t range, uint16_t heading,
                       uint16_t tilt, bool movie);
// The file part of a removal: every GPS tag, the XMP geotag and the movie
// coordinates go. -1 exiftool absent; stAccessDenied a link, folder or
// read-only file (a missing one is left to exiftool's reply); stTimedOut;
// stUnchanged when the file held no GPS tag (it stays byte-equal); else the
// reply status.
// With keepDates the modification time is set back after a confirmed write
// (the creation time cannot be set here: logged as left).
statusCode xftRemoveGpsFile(const strBlock& path, bool keepDates);

// The IPTC block of the file as UTF-8: with markOnly only the coded
// character set (1:90) is set, the texts stay; otherwise every IPTC tag is
// copied onto the file again under UTF-8. exiftool keeps its "_original"
// copy. -1 exiftool absent; stAccessDenied a link, folder or read-only
// file; stTimedOut; stUnchanged when the file holds no IPTC block that the
// write could change (a movie among them; it stays byte-equal); else the
// reply status (an empty reply -1). The second argument has no effect.
statusCode xftIptcToUtf8(const strBlock& path, int32_t unused, bool markOnly);

// ---- metadata copy -------------------------------------------------------------------------
//
// All metadata of the source file replaces the target's: exiftool runs with
// "-all=", "-tagsfromfile", the source, "-all:all", "-unsafe",
// "-overwrite_original" and the target, both absolute. exiftool expands
// "%d", "%f" and "%e" in the source's name from the target's name, so a
// source whose path holds '%' is handed over as a link without one in the
// private temp folder. Both refuse before any run: -1 exiftool absent,
// stFileNotFound an empty or missing target or source.

// Starts the copy and returns at once: 0 when exiftool could be started.
statusCode xftCopyMetadata(const strBlock& source, const strBlock& target);
// Waits for the copy within the target's write time-out (xftWriteTimeout):
// the reply status; stTimedOut, or stCancelled when the cancel event (0:
// none) was set, with the target left as it was and exiftool's temporary
// copy removed.
statusCode xftCopyMetadataWait(const strBlock& source, const strBlock& target, uint64_t cancel);

// ---- the EXIF record from the tags -------------------------------------------------------------

// Fills the record from the XML text: for each field the first found tag of
// its chain (entities decoded), converted; the GPS group when the text holds
// a version or coordinates. Make, model and lens are only looked up when
// their slot is empty or overwrite is set, and the other texts only fill an
// empty slot unless overwrite is set. Exposure values alone make the record
// count as holding data (version 1). -1 for an empty text or no record
// (nothing written), else 0.
statusCode xftExifFromXml(const strBlock& xml, exifInfoRecord* record, bool overwrite);

// One coordinate as exiftool prints it ("48 deg 51' 29.99\" N"): degrees and
// minutes over 1, seconds over 100; the hemisphere letter is not read (the
// references have tags of their own). Frees the text. Always 0.
statusCode xftParseGpsDms(strBlock text, exifCoordinate* coordinate);

// ---- metadata read through exiftool -----------------------------------------------------------

// Reads the file's metadata through exiftool (or from the caller's non-empty
// document) and stores, for item id 0 of the store: with readExif the EXIF
// record (appended as entry 0x10006, with its tagged values; an MXF file's
// XML block adds date, camera, lens and the capture frame rate as tagged
// value 25), with readIptc the IPTC record (entry 0x10005). The flags out
// (each optional): exifStored set to 1 when an EXIF record was stored;
// iptcStored, whenever the IPTC step ran, whether an IPTC record was;
// taggedStored as the store routines set it. The tagged values go into
// taggedBuffer when one is given. An empty document holder receives the
// document read here (the caller frees it). -1 when no document could be
// had (nothing stored), else 0.
statusCode xftReadMetadata(const strBlock& path, bool readExif, bool readIptc, FDA* store, uint8_t* exifStored,
                           uint8_t* iptcStored, uint8_t* taggedStored, strBlock* document, TLVBuffer* taggedBuffer);

// ---- embedded previews ---------------------------------------------------------------------------

// Modes of xftThumbnail.
enum : int32_t {
  xftPreviewAuto = 0,      // the first embedded picture of the tag list
  xftPreviewThumbnail = 1, // "ThumbnailImage"
  xftPreviewPreview = 2,   // "Preview:PreviewImage"
  xftPreviewCover = 3,     // "QuickTime:CoverArt"
  xftPreviewCoverFirst = 4 // a movie's cover art first, then as automatic
};

// The file's embedded picture (a RAW's preview, a thumbnail, a cover) as a
// JPEG preview of at most edge pixels (0: as it is), turned by the file's
// orientation unless noRotation is set or it is a movie's cover; an empty
// blob when none could be taken out. The XML text comes from the holder when
// it holds one, and is handed back in an empty holder. A size report given
// gets the picture's size (a non-zero one given is kept); a duration slot
// holding 0 gets the file's duration. A failed automatic extraction tries the
// thumbnail (movies with cover art) and then the preview, unless the picture
// tried was the file's one PreviewImage (the preview would be those bytes
// again).
imgBlob xftThumbnail(const strBlock& path, uint16_t edge, imgSizeReport* size, bool verbose, int32_t mode,
                     strBlock* xmlHolder, bool noRotation, double* duration);

// ---- movies ------------------------------------------------------------------------------------

// Whole kbit/s of an exiftool bit-rate text: a number of bits per second
// ("37248") or a number with its unit ("1.2 Mbps", "128 kbps"), rounded; 0
// for a text without a number.
uint32_t xftBitrateKbps(const strBlock& text);

// A movie's values from exiftool's XML (the caller's non-empty document, or
// one read now and handed back in an empty holder): with a record, its
// technical gaps (a duration of exactly 0, a size, the bit rate, the frame
// rate); with an IPTC record, the descriptive tags of the item list, the
// QuickTime keys and the embedded credits into the IPTC record, the EXIF
// record (dates, software), the audio holder (artist, album, composer,
// genre, year, lyrics, the credits in the comment) and tagged value 22. A
// found text replaces the slot's; a missing one leaves it. -1 when no
// document could be had (nothing is changed), else 0.
statusCode xftMovieInfo(const strBlock& path, audioTagHolder* holder, exifInfoRecord* exif, iptcStrings* iptc,
                        TLVBuffer* taggedBuffer, strBlock* document, movieInfoRecord* movieInfo);


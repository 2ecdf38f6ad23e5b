// The bridge to exiftool: finding it, running it, judging the replies of
// writing commands, reading a file's whole metadata as exiftool's XML and
// looking values up in it, and reading and writing the orientation.
//
// exiftool is looked for once per process, beside the program first and
// then on PATH; the answer holds for the rest of the process. Every run is
// one exiftool process for one file, started with an argument vector: each
// option is one argument and the file's path one absolute argument, so no
// file name can read as an option (-if, -o, -@ …) or reach a shell. When
// exiftool is absent every operation returns at once and starts nothing.
//
// XML texts: exiftool's "-xmlFormat" output for one file. A value is the
// text of its first element, named by the tag's group, a colon and the tag's
// name ("Composite:ImageSize"); the closing tag is required, so a text cut
// short by a time-out only yields fewer values. The creator frees the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"

// ---- locating and running ------------------------------------------------------------

// True when exiftool was found (the first call looks, logging the result).
bool xftAvailable();

// A copy of the absolute path of exiftool; empty when it is absent.
strBlock xftPath();

// Frees what the lookup kept; the answer of xftAvailable stays. Always 0.
statusCode xftRelease();

// Judges the reply of a writing command: 0 when exiftool reported exactly
// one updated file, 22037 when the count before " image files updated" is
// not 1, -1 for an empty or unclear reply (logged). The second argument has
// no effect.
statusCode xftCheckResponse(const strBlock& reply, int32_t unused = 1);

// Runs exiftool with the option arguments and the file (one absolute
// argument; options that follow the file come in after) and collects what it
// printed on standard output and standard error into *output (pipe, UTF-8).
// The argument line is written to the log at level 2 first. The status of
// the runner: 0, 22108 after the time-out (with what came until then), -1
// when exiftool is absent or cannot be started.
statusCode xftRun(const std::vector<std::u16string>& options, const strBlock& file,
                  const std::vector<std::u16string>& after, strBlock* output, uint32_t timeoutMs);

// The file's path as exiftool gets it: absolute (a relative one is taken
// from the current folder).
std::u16string xftFileArgument(const strBlock& path);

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

// In place: a value that is itself a small XML document (a list of names)
// becomes plain text, one entry per line.
void xftXmlValueToLines(strBlock* value);

// ---- orientation ---------------------------------------------------------------------

// EXIF orientation of one exiftool value: a single digit, a rotation in
// degrees (90 gives 6, 180 gives 3, 270 gives 8) or one of the names
// ("Rotate 90 CW" …, case ignored); 0 for anything else. Frees the text.
int16_t xftOrientationFromText(strBlock text);

// The file's orientation (IFD0, else XMP-tiff, else the rotation of a
// movie, as a number); -1 when none is found or exiftool is absent.
int16_t xftGetOrientation(const strBlock& path);

// Writes the orientation into the file (a rotation for ".mp4" and ".mov"
// files). 0 success; -1 exiftool absent; 22002 empty path; 22101 no such
// file; 22102 a file without write permission (refused before any run);
// 22108 the write ran out of time (the file stays as it was); else the
// reply status of xftCheckResponse.
statusCode xftSetOrientation(const strBlock& path, int16_t orientation);

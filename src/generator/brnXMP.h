// The generator's XMP reading: where a file's XMP packet comes from (a
// sidecar beside it, the toolkit's file handlers, or a scan of the file's own
// bytes), whether a sidecar belongs to the file, and the mapping of the XMP
// properties into the records of a reading: the IPTC texts (iptcStrings),
// the GPS position and user comment of the EXIF record, tagged values, the
// astronomy text, the page facts of the result and a preview made from an
// embedded thumbnail. The toolkit is platform/xmpToolkit.h; its errors
// arrive as pf::xmpError and are caught where this header says.
//
// XMP is outside input. The direct scan reads at most two windows of
// brnXMPWindow bytes through the file layer and looks for a packet only
// inside the window it read; a sidecar is read only up to
// brnXMPMaxSidecarBytes; arrays are read up to brnXMPMaxItems items; numbers
// from the packet are range-checked before they land in 16-bit fields.
//
// Paths are strBlock values with '/' between their parts; the toolkit gets
// their file-name bytes (strToFileName). The reading keeps no state between
// reads but the toolkit-ready flag and the namespaces it registered.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "imaging/graphicsEngine.h"
#include "platform/xmpToolkit.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/media/xmpHooks.h"

// ---- namespaces ----------------------------------------------------------------------

constexpr char xmpNsDC[] = "http://purl.org/dc/elements/1.1/";
constexpr char xmpNsRights[] = "http://ns.adobe.com/xap/1.0/rights/";
constexpr char xmpNsXMP[] = "http://ns.adobe.com/xap/1.0/";
constexpr char xmpNsGImg[] = "http://ns.adobe.com/xap/1.0/g/img/";
constexpr char xmpNsTPg[] = "http://ns.adobe.com/xap/1.0/t/pg/";
constexpr char xmpNsDim[] = "http://ns.adobe.com/xap/1.0/sType/Dimensions#";
constexpr char xmpNsMM[] = "http://ns.adobe.com/xap/1.0/mm/";
constexpr char xmpNsPhotoshop[] = "http://ns.adobe.com/photoshop/1.0/";
constexpr char xmpNsCameraRaw[] = "http://ns.adobe.com/camera-raw-settings/1.0/";
constexpr char xmpNsIptcCore[] = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr char xmpNsIptcExt[] = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
constexpr char xmpNsLightroom[] = "http://ns.adobe.com/lightroom/1.0/";
constexpr char xmpNsPdf[] = "http://ns.adobe.com/pdf/1.3/";
constexpr char xmpNsExif[] = "http://ns.adobe.com/exif/1.0/";
constexpr char xmpNsTiff[] = "http://ns.adobe.com/tiff/1.0/";
constexpr char xmpNsAvm[] = "http://www.communicatingastronomy.org/avm/1.0/";
constexpr char xmpNsExpressionMedia[] = "http://ns.microsoft.com/expressionmedia/1.0/";
constexpr char xmpNsMediaPro[] = "http://ns.iview-multimedia.com/mediapro/1.0/";
constexpr char xmpNsRegions[] = "http://www.metadataworkinggroup.com/schemas/regions/";

// Registers the prefix of every namespace above (a known one keeps its
// prefix); false when the toolkit refused one. Called before every read and
// by the writers' start, so that a packet cannot take one of these prefixes
// for another namespace first.
bool brnXMPRegisterNamespaces();

// ---- limits and the result ---------------------------------------------------------

constexpr uint32_t brnXMPWindow = 256000;
constexpr uint64_t brnXMPMaxSidecarBytes = miXmpMaxPacketBytes;
constexpr uint32_t brnXMPMaxItems = 10000;

// What a reading found: xmpReadResult of readers/media/xmpHooks.h.

// Tagged-value keys the mapping sets (one item per key).
enum : uint16_t {
  xmpTagContactAddress = 11,  // 11 to 18: the creator's contact fields
  xmpTagContactWeb = 18,
  xmpTagCaptureDate = 20,  // the 8-byte packedDate
  xmpTagAltText = 21,
  xmpTagExtDescription = 22,
};

// Results of the frame.
enum : int32_t {
  xmpReadFound = 0,      // EXIF data, IPTC data or a preview came out
  xmpReadOff = -1,       // reading is off, the toolkit is not ready, or it failed
  xmpReadNothing = -2,   // nothing of these came out
  xmpReadNoPacket = -3,  // the file opened but neither its handler nor the scan found a packet
};

// ---- the toolkit-ready flag ----------------------------------------------------------------

// Set by the generator's start-up when the toolkit was initialised (tests set
// it themselves).
bool brnXMPToolkitReady();
void brnXMPSetToolkitReady(bool ready);
// Initialises the toolkit when it is not ready and XMP reading is not
// switched off (option 7233), registers the namespaces and sets the flag;
// true when ready.
bool brnXMPStartToolkit();

// ---- the frame -----------------------------------------------------------------------------

// Registers brnXMPReadFile as the readers' XMP reading (miXmpHooks of
// readers/media/xmpHooks.h), for both programs: the toolkit is started at
// the first read (not when XMP reading is switched off), and one read runs
// at a time, as the toolkit needs, also when several scans read in the main
// program.
void brnXMPRegisterReaders();

// Reads the XMP of the file into the records given (all but the path
// optional): preferential 1 lets XMP values replace values the records hold,
// open 1 lets the file be opened through the toolkit. A previewSize of 0 is
// the image preview size (option 23). -1 when XMP reading is off (option
// 7233), -2 for a path without bytes, else brnXMPOpenFile's answer.
int32_t brnXMPReadFile(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                       xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint8_t preferential, uint8_t open);
// The sources in their order: the sidecar (when it belongs), else the file's
// handler (with open 1) and the direct scan when that gave no packet; the
// mapping; the second chance (a direct scan when the kind can carry XMP and
// no IPTC data came out). Answers xmpRead*; the records keep what was
// written to them before a toolkit error.
int32_t brnXMPOpenFile(const strBlock& path, const std::string& fileName, iptcStrings* iptc, exifInfoRecord* exif,
                       imgBlob* preview, xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint32_t typeCode, uint8_t preferential, uint8_t open);
// Scans the file's bytes for a packet (see the header of brnXMP.cpp): 1 a
// packet was parsed and now is *meta, 0 none was found, -1 a read or parse
// failure ended the scan (*meta unchanged).
int32_t brnXMPDirectRead(const std::string& fileName, pf::xmpMeta* meta);
// The packet found in a window, or an empty view: from the first
// "<x:xmpmeta " to the end of the next "</x:xmpmeta>", both in UTF-8 or
// both in UTF-16 of either byte order (the first marker of the three forms
// counts).
std::string_view brnXMPFindPacket(std::string_view window);
// Parses a packet held in memory and maps it (not preferential, the image
// preview size). -1 when the toolkit cannot be made ready or failed, else 0.
int32_t xmpProcessXMPDataFromPointer(const void* bytes, uint64_t n, exifInfoRecord* exif, iptcStrings* iptc,
                                     imgBlob* preview, xmpReadResult* result, TLVBuffer* tags, FDA* texts);

// ---- movie, audio and WAVE files -------------------------------------------------------

// The file's XMP (preferential) into the item's data for item 0: a
// non-empty IPTC record as entry 0x10005 and a non-empty EXIF record as
// 0x10006, each inserted or replacing the one the item holds, the text
// entries merged in (id 0), the tagged values as 0x10008. Each flag of the
// result is set only when its store succeeded; the preview flag when the
// preview holds bytes. brnXMPReadFile's answer (with the open flag given).
int32_t brnXMPReadMedia(const strBlock& path, FDA* itemData, imgBlob* preview, xmpReadResult* result,
                        uint32_t previewSize, uint8_t open);
// The same for a packet in memory (xmpProcessXMPDataFromPointer: not
// preferential, the image preview size), its answer.
int32_t brnXMPReadWave(const void* bytes, uint64_t n, FDA* itemData, imgBlob* preview, xmpReadResult* result);
// The MOV reader's pass: brnXMPReadFile into the reader's records, not
// preferential, the movie preview size, open 1 unless the request ignores
// XMP in movies. The records stay the reader's to store.
void miMovReadViaXmp(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                     TLVBuffer* tags, FDA* texts, miReadOptions* request);

// ---- sidecars ------------------------------------------------------------------------------

// The names a sidecar of the file may have, in the order they are looked
// for: "name.ext.xmp", "name.ext.XMP", "name.xmp", "name.XMP" (one pair for
// a name without an extension). The extension starts at the last '.' of the
// file's name that is not its first character.
std::vector<std::string> brnXMPSidecarNames(std::string_view fileName);
// The first of those names that is a regular file; with nonEmpty only one
// that holds bytes. Empty when there is none.
std::string brnXMPFindSidecar(std::string_view fileName, bool nonEmpty);
// True when the sidecar found is the shared "name.xmp" (not "name.ext.xmp")
// of a file of a kind that keeps its XMP in itself (xmpWCanWrite) while
// another file of that name lies beside it ("IMG_1.xmp" beside "IMG_1.JPG"
// and "IMG_1.CR2"): the sidecar is then the other file's, and it is neither
// read nor written for this one.
bool brnXMPSidecarIsAnothers(const strBlock& path, const std::string& fileName, const std::string& sidecar);
// The bytes of a sidecar (empty when it cannot be read, holds nothing or
// exceeds brnXMPMaxSidecarBytes).
std::string brnXMPReadSidecarFile(const std::string& fileName);
// Parses the sidecar's bytes into the object: 1 it belongs to the file (the
// object holds it), 0 it is missing or empty, -1 it names another file (the
// object is empty again). A sidecar that does not parse throws.
int32_t brnXMPLoadSidecar(const strBlock& path, const std::string& sidecar, pf::xmpMeta* meta);
// The same for a sidecar's bytes already read (none: 0).
int32_t brnXMPParseSidecar(const strBlock& path, std::string_view bytes, pf::xmpMeta* meta);
// True unless the sidecar names another file: the camera raw settings'
// RawFileName and xmpMM's PreservedFileName, when present and not empty,
// must equal the file's name, and photoshop's SidecarForExtension its
// extension (with or without its dot), each ignoring case.
bool brnXMPSidecarBelongs(const strBlock& path, const pf::xmpMeta& meta);

// ---- the mapping ---------------------------------------------------------------------------

// Maps the object into the records given (each group runs only when its
// target is there). Returns 0; a toolkit error that reaches it is logged and
// ends the mapping without the result flags.
int32_t brnXMPMapProperties(const pf::xmpMeta& meta, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                            uint32_t previewSize, xmpReadResult* result, TLVBuffer* tags, FDA* texts,
                            uint8_t preferential);

// The precedence rule: read only when the target holds no text or with
// preferential; an existing property replaces the target (an empty one
// empties it), a missing one leaves it; a toolkit error empties it.
void brnXMPGetText(const pf::xmpMeta& meta, const char* ns, const char* property, strBlock* target,
                   uint8_t preferential);
// The same for the "x-default" item of a language alternative.
void brnXMPGetLangText(const pf::xmpMeta& meta, const char* ns, const char* property, strBlock* target,
                       uint8_t preferential);
// The UTF-16 text of a UTF-8 value (unallocated for an empty one).
strBlock brnXMPTextFromUtf8(std::string_view utf8);
// The array's items that hold text, in order (an unallocated list when none).
strList brnXMPArrayList(const pf::xmpMeta& meta, const char* ns, const char* array);
// A field of Iptc4xmpCore "CreatorContactInfo" (empty when absent or on error).
std::string brnXMPContactField(const pf::xmpMeta& meta, const char* field);
// An XMP GPS text ("48,51.5N", "48,51,30N") into the coordinate group;
// nothing for a text of another form or a number out of range.
void brnXMPParseGps(std::u16string_view text, exifCoordinate* group);
// A page length in the unit (pixel, mm, inch, pica, point) in points, or
// pixels for pixels; 0 for any other unit.
int32_t brnXMPPageUnits(std::u16string_view unit, double value);
// The lists of annotations (name=value entries and an "Event=" entry),
// catalog sets and people, each without duplicates ignoring case.
strList brnXMPAnnotations(const pf::xmpMeta& meta);
strList brnXMPCatalogSets(const pf::xmpMeta& meta);
strList brnXMPPeople(const pf::xmpMeta& meta);
// The supplemental categories that hold text, joined with CR.
strBlock brnXMPSupplementalCategories(const pf::xmpMeta& meta);
// One astronomy line: "label: value" LF for a simple property that holds
// text; "label" items joined with ", " LF for an array with items.
void brnXMPAvmLine(const pf::xmpMeta& meta, const char* property, const char* label, std::string* text);
void brnXMPAvmListLine(const pf::xmpMeta& meta, const char* property, const char* label, std::string* text);

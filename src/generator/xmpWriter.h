// The generator's XMP writers: rating, dates, location, single properties
// by XMP property id, keywords, people, annotations, and the metadata record
// given as XML, each written into one file or into a sidecar beside it.
//
// Every writer runs one frame (xmpWriter.cpp): it loads the XMP the file
// already has (from a sidecar that belongs to the file, else from the file),
// changes the object, and stores the whole object: into the file (a JPEG's,
// TIFF's, DNG's or Photoshop file's packet by the frame itself, any other
// kind's through the toolkit's handler on a copy), always through a new
// file that replaces the old one in one rename (so that a writer killed
// meanwhile leaves the original whole and its new file for the clean-up of
// pf::removeStaleTempsBeside), or into a
// sidecar when the host asked for one, when a sidecar holds the file's XMP,
// when the kind is not written in place (xmpWCanWrite) or when the handler
// cannot take the XMP. A sidecar is written whole with CR LF line ends,
// keeping the old file's mode and group; a read-only target is refused.
//
// Status of a writer: 0 stored (or nothing to change where the writer says
// so), -1 nothing stored (not applicable, or the sidecar could not be
// written), otherwise the toolkit's error number that stopped the write
// before anything was stored (logged "xmpw: Caught XMP_Error").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "platform/xmpToolkit.h"

// XMP property ids: the numbers under which the host asks for one value.
enum : uint32_t {
  xmpIdCaption = 13,
  xmpIdObjectName = 14,
  xmpIdHeadline = 15,
  xmpIdCaptionWriter = 16,
  xmpIdInstructions = 17,
  xmpIdByline = 18,
  xmpIdCredit = 19,
  xmpIdSource = 20,
  xmpIdCopyright = 21,
  xmpIdUsageTerms = 22,
  xmpIdBylineTitle = 23,
  xmpIdKeywords = 66,
  xmpIdRating = 67,
  xmpIdDateCreated = 68,
  xmpIdPeople = 69,
  xmpIdTransmission = 70,
  xmpIdCustomFields = 71,
  xmpIdLocation = 90,
  xmpIdCity = 91,
  xmpIdState = 92,
  xmpIdCountry = 93,
  xmpIdContactAddress = 100,  // 100 to 107: the creator's contact fields
  xmpIdContactCity = 101,
  xmpIdContactState = 102,
  xmpIdContactZip = 103,
  xmpIdContactCountry = 104,
  xmpIdContactPhone = 105,
  xmpIdContactEmail = 106,
  xmpIdContactWebsite = 107,
  xmpIdAltText = 120,
  xmpIdExtDescription = 121,
  xmpIdRecord = 444,  // a whole metadata record as XML
};

// Edit modes of the list writers; any other value changes nothing.
enum : uint16_t { xmpWAdd = 2, xmpWReplace = 3, xmpWRemove = 4 };

// Statuses besides the toolkit's error numbers.
constexpr int16_t xmpWStored = 0, xmpWNotStored = -1;

// The multi-record elements of xmpWmulti: the first key id of the column
// key table, and the last.
enum : uint32_t { xmpWFirstRecordKey = 4383, xmpWLastRecordKey = 4416 };

// ---- the frame ---------------------------------------------------------------------

// Initialises the toolkit for writing once and registers every namespace
// the writers and readers use; a failure is tried again by the next writer.
void xmpWInit();
bool xmpWInitialised();
// True when the kind is written in place: the path ends (ignoring case)
// with .jpg .jpeg .tiff .tif .gif .png .pdf .dng .mov .avi .indd .psd .ai,
// with .mp4 or .m4v while prfScnIgnoreXMPinMOV is off, or with .wav .wave
// .bwf.
bool xmpWCanWrite(const strBlock& path);
// The first existing sidecar of the file by the reader's lookup order
// ("name.ext.xmp", then "name.xmp", each also ".XMP"), empty when none.
std::string xmpWFindSidecar(const std::string& fileName);
// The sidecar to make for the file: "name.xmp" ("README.xmp" for a name
// without an extension).
std::string xmpWSidecarName(const std::string& fileName);
// The whole file's bytes, the sidecar read of the load: empty when the file
// cannot be read, holds nothing or exceeds brnXMPMaxSidecarBytes.
std::string xmpWReadFile(const std::string& fileName);
// Writes the bytes as the whole file with each LF as CR LF: 0, or -1 when
// the file cannot be written (a read-only file or folder among the reasons).
int16_t xmpWWriteTextFile(const std::string& fileName, std::string_view bytes);
// Replaces the items of the array by the list's strings (an ordered array
// made when absent): the number of items deleted plus those appended. A
// property that is no array counts 0 items; an append that fails is logged
// and skipped.
uint32_t xmpWReplaceArray(const char* ns, const char* array, const strList& list, pf::xmpMeta& meta);

// ---- the XMP segment of a JPEG ----------------------------------------------------------
//
// A JPEG's XMP is written by the frame itself and not by the toolkit's
// handler, which brings the file's EXIF and IIM blocks in line with the XMP
// it puts (replacing keywords, captions and dates the user keeps there) and,
// on reading, rebuilds the XMP from them: here only the XMP segment (APP1
// "http://ns.adobe.com/xap/1.0/") changes and every other byte stays. The
// walk reads only the bytes given; every length is checked against them.

struct xmpWJpegLayout {
  bool ok = false;
  size_t start = 0, end = 0;  // the XMP segment's bytes; none: start == end, where a new one goes
  std::string_view packet;    // its packet (in the bytes given), empty when there is none
};
// The XMP segment of the JPEG, before the first scan; without one, the
// place behind the leading APP0 and APP1 segments. False for bytes that are
// no JPEG, a segment that runs past them or a marker out of place, a second
// XMP segment, or extended XMP (which the toolkit's handler writes).
bool xmpWJpegFindXmp(std::string_view bytes, xmpWJpegLayout* out);
// The JPEG's bytes with the packet as its XMP segment, in the old one's
// place; false when the packet does not fit one segment (65,504 bytes).
bool xmpWJpegPutXmp(std::string_view bytes, const xmpWJpegLayout& at, std::string_view packet, std::string* out);

// ---- the XMP of a TIFF, a DNG and a Photoshop file ------------------------------------------
//
// These too are written by the frame and not by the toolkit's handlers,
// which bring a TIFF's EXIF and IIM tags (a Photoshop file's IIM and EXIF
// resources) in line with the XMP and drop from the packet the exif and
// tiff properties the file holds natively: here only the packet changes.
// The walks read the file through a reader of byte ranges, so that a large
// file is never held whole; every offset and length is checked against the
// file's size. The change is a list of splices, applied by copying the old
// file into a new one (xmpWWriteSpliced).

// A change of a file's bytes: [at, at + cut) replaced by put.
struct xmpWSplice {
  uint64_t at = 0, cut = 0;
  std::string put;
};
// Sorts the splices by offset: false when one lies past the file's size or
// overlaps the next.
bool xmpWSortSplices(std::vector<xmpWSplice>* splices, uint64_t size);
// Reads n bytes at the offset into *out: false when the file holds fewer.
using xmpWReadAt = bool (*)(void* context, uint64_t offset, size_t n, std::string* out);

// The first IFD of a classic TIFF (a DNG is one), and its tag 700.
struct xmpWTiffLayout {
  bool ok = false;
  bool bigEndian = false;
  uint64_t size = 0;      // the file's
  uint32_t ifd = 0;       // the first IFD's offset
  std::string entries;    // its entry count, entries and next-IFD offset
  uint32_t entry = 0;     // tag 700's entry, 0 without one
  uint32_t packetAt = 0;  // its bytes (within the file)
  uint32_t packetSize = 0;
};
// False for bytes that are no classic TIFF (a BigTIFF among them), a first
// IFD or XMP value that does not lie within the file, or an IFD of no entry.
bool xmpWTiffFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWTiffLayout* out);
// The splices that make the packet the file's XMP: in the old packet's
// place when it has that length exactly; else at the end of the file, the
// old packet's bytes blanked (where they hold neither the header nor the
// first IFD) and tag 700's entry pointed at the new one;
// without a tag 700, the first IFD is written again at the end with the tag
// added. Sorted by offset; false when the file would pass 4 GB.
bool xmpWTiffPutXmp(const xmpWTiffLayout& at, std::string_view packet, std::vector<xmpWSplice>* out);

// The image resources of a Photoshop file (PSD or PSB) and its XMP resource
// (1060).
struct xmpWPsdLayout {
  bool ok = false;
  uint64_t size = 0;
  uint64_t sectionAt = 0;   // the resource section's length field
  uint32_t sectionSize = 0; // the bytes behind it
  uint64_t blockAt = 0;     // the XMP resource's block, sectionAt + 4 + sectionSize (its end) without one
  uint64_t blockSize = 0;   // 0 without one
  uint64_t packetAt = 0;
  uint32_t packetSize = 0;
};
// False for bytes that are no Photoshop file, a section or resource that
// runs past the file or its section, or a second XMP resource.
bool xmpWPsdFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWPsdLayout* out);
// The splices that make the packet the XMP resource (in the old one's
// place, else at the end of the section) with the section's new length;
// false when the section would pass 4 GB.
bool xmpWPsdPutXmp(const xmpWPsdLayout& at, std::string_view packet, std::vector<xmpWSplice>* out);

// The XMP of a QuickTime or MP4 movie: a packet in "XMP_" within the
// movie box's user data (QuickTime's place) or in a top-level "uuid" box
// of the XMP id (the ISO files' place). The movie's data never moves, so
// the chunk offsets of its tracks stay right: a grown movie box takes the
// free box behind it, or goes to the end of the file with its old place
// made a free box; a grown uuid box goes to the end likewise.
struct xmpWMovieLayout {
  bool ok = false;
  bool inMovie = false;       // the packet's place is moov/udta/XMP_, else a top-level uuid box
  uint64_t size = 0;          // the file's
  uint64_t boxAt = 0, boxSize = 0, boxHeader = 0;  // the packet's box (0 size without one)
  uint64_t packetAt = 0, packetSize = 0;
  bool endsFile = false;      // the top-level box of the packet (or the movie box) ends the file
  // The movie box, read whole when the packet goes there.
  uint64_t moovAt = 0, moovHeader = 0;
  std::string moov;
  uint64_t moovEnd = 0;       // within moov: where its list of children ends (before a terminator)
  uint64_t udtaAt = 0, udtaHeader = 0, udtaEnd = 0;  // within moov; udtaHeader 0 without user data
  uint64_t freeSize = 0;      // a free box right behind the movie box
  bool openEnd = false;       // the last top-level box has size 0 (runs to the end)
};
// False for bytes that are no movie (no single movie box, a box that runs
// past its parent or the file, a box of size 0 (to the end) that a new
// box would follow), a fragmented movie, a second packet, or a movie box
// larger than 64 MB that the packet would have to go into.
bool xmpWMovieFindXmp(uint64_t size, xmpWReadAt read, void* context, xmpWMovieLayout* out);
// The splices that make the packet the movie's XMP: in the old packet's
// place when it has that length exactly, else as described above. Sorted
// by offset; false when a box would pass 4 GB.
bool xmpWMoviePutXmp(const xmpWMovieLayout& at, std::string_view packet, std::vector<xmpWSplice>* out);

// Writes the file anew as its old bytes with the splices (sorted, within
// the file, not overlapping) through a new file renamed over it
// (pf::replaceBegin): 0, else the system's error, the file as it was.
uint32_t xmpWWriteSpliced(const std::string& fileName, const std::vector<xmpWSplice>& splices);

// ---- rating, date, location, single properties ----------------------------------------------

int16_t xmpWSetRating(const strBlock& path, int16_t rating, uint8_t sidecar);
// rwTime 0 deletes photoshop "DateCreated"; any other date sets it (minutes,
// no zone).
int16_t xmpWSetDateCreated(const strBlock& path, rwTime date, uint8_t sidecar);
// The texts given (null for none); 0 without storing when none is given.
int16_t xmpWSetLocation(const strBlock& path, const strBlock* location, const strBlock* city, const strBlock* state,
                        const strBlock* country, uint8_t sidecar);
// -1 without storing for an unallocated value or an id xmpWApplyField
// does not set.
int16_t xmpWSetField(const strBlock& path, const strBlock& value, uint32_t id, uint8_t sidecar);
// Sets the property of the id in the object; false for an id outside the
// table, a date text that is no date, or a toolkit error (logged).
bool xmpWApplyField(uint32_t id, const strBlock& value, pf::xmpMeta& meta);

// ---- keywords, people, annotations ----------------------------------------------------------

// The plain keywords and the levels of the hierarchical ones ("A|B" gives A
// and B, each once); *hierarchical tells whether any keyword had levels.
strList xmpWFlattenKeywords(const strList& keywords, bool* hierarchical);
// Out lists (optional) receive the resulting dc "subject" and lr
// "hierarchicalSubject" items; the caller frees them.
int16_t xmpWSetKeywords(const strBlock& path, const strList& keywords, uint16_t mode, uint8_t sidecar,
                        strList* subject, strList* hierarchical);
int16_t xmpWSetPeople(const strBlock& path, const strList& people, uint16_t mode, uint8_t sidecar, strList* result);
// Replaces the three people arrays by the list; the change count.
uint32_t xmpWPutPeople(const strList& people, pf::xmpMeta& meta);
// The object's annotations changed by the text's name=value lines: a line
// replaces the entry of the same name (ignoring case), "name=" removes it.
strList xmpWMergeAnnotations(const strBlock& text, const pf::xmpMeta& meta);
// Replaces both "UserFields" arrays by the list; the change count.
uint32_t xmpWPutAnnotationFields(const strList& annotations, pf::xmpMeta& meta);
// The merged annotations sorted and joined with LF; *status gets the
// writer's status, or is left as it was after a toolkit error (empty text).
strBlock xmpWSetAnnotations(const strBlock& path, const strBlock& text, uint8_t sidecar, int16_t* status);

// ---- the XMP-string command and the record XML ---------------------------------------------

int16_t xmpWSetFileXMPString(const strBlock& path, uint32_t id, const strBlock& value, uint8_t sidecar);
// Applies the elements of the record (see xmpWriterRecord.cpp); -1 without
// storing when none applied.
int16_t xmpWmulti(const strBlock& path, const strBlock& xml, uint8_t sidecar);

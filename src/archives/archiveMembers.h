// The listing of one archive's members into the catalog a scan is building,
// shared by the ZIP, RAR, TAR, CAB and 7-Zip listers.
//
// The calling convention of a lister: the catalog to fill (an arcSink), an
// open handle of the archive (the lister owns it from the call on and closes
// it on every path), the id of the archive's own item (already in the
// catalog), and two outputs, the member count and the total of the members'
// sizes; 0 for success. On success the scan makes the archive item a folder
// holding that count and total.
//
// A member is a new item below a folder of its path, or below the archive
// item: the next id of the catalog, its name as entry type 1 of the item
// data, its record appended with flags 0x10000000 | the format code, the
// size, the Mac type and creator of its extension and its times. Its folder
// counts one more direct child, and every folder from it up to the archive
// item (which the scan sets itself) grows by the member's size. The folders
// are made by the sink's folder path cache with flags 0x90000000 | the
// format code.
//
// The listers know no scan: the sink is the scan's catalog under
// construction (catalogmedia/archiveScan.h), or a test's recorder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/status.h"
#include "platform/files.h"
#include "core/stringEngine.h"
#include "system/rbReader.h"

// Format codes in the low byte of an item's flags.
enum : uint32_t { arcFormatZip = 4, arcFormatCab = 7, arcFormatTar = 8, arcFormatRar = 10 };
constexpr uint32_t arcMemberFlag = 0x10000000u;  // the item lies inside an archive
constexpr uint32_t arcNoFolder = 0xFFFFFFFFu;    // a folder id that names none (the folder cache's fcNotFound)

struct arcMember {
  std::string_view name;  // UTF-8, the last path component
  uint32_t parentId;      // a folder of the listing or the archive item
  uint64_t size;
  uint32_t type, creator;  // stored byte order (arcTypeOfName)
  rwTime created, modified;
};

// The catalog a lister fills, and what the lister reads of the scan.
class arcSink {
 public:
  virtual ~arcSink() = default;
  // The archive's path (the tools read the archive by its name; log lines).
  virtual const strBlock& archivePath() const = 0;
  // The scan's switches: invisible names passed over; packages kept as files.
  virtual bool ignoreInvisible() const = 0;
  virtual bool packagesAsFiles() const = 0;
  // The highest item id of the catalog so far (the next member is one more).
  virtual uint32_t itemCount() const = 0;
  // Starts an empty folder path cache whose top-level entries go below the
  // archive item, with the separator of the listing's paths: 0, or the
  // cache's status. endFolders frees it; the folder items made stay.
  virtual statusCode beginFolders(uint32_t archiveId, char separator) = 0;
  virtual void endFolders() = 0;
  // Finds or makes the folder item of the path and every folder above it
  // (fcFolderForPath of scan/folderCache.h): 0 with its id, or the status of
  // the failed store.
  virtual statusCode folderForPath(std::string_view path, uint32_t* id, uint32_t flags, rwTime date) = 0;
  // Adds the member as the next item below its folder, counting it in the
  // folders up to the archive item: 0, or the status of the failed name or
  // record store after an error line (nothing of the member is left then).
  virtual statusCode addMember(uint32_t archiveId, uint32_t format, const arcMember& m) = 0;
  // The archive's comment (UTF-8) as the archive item's comment (entry 2).
  virtual statusCode setComment(uint32_t archiveId, std::string_view text) = 0;
};

struct arcListing {
  arcSink* sink = nullptr;
  uint32_t archiveId = 0;
  uint32_t format = 0;
  uint32_t count = 0;  // members added
  uint64_t total = 0;  // their sizes
};

// Opens the buffered reader of a lister over its archive: rbOpen's status;
// when it fails the file is closed here.
statusCode arcOpenReader(rbReader* rb, pf::fileHandle file, uint32_t windowBytes);

// Starts the listing of the archive item (an empty folder cache of the sink
// with the separator): 0, or the cache's status.
statusCode arcBegin(arcListing* l, arcSink* sink, uint32_t archiveId, uint32_t format, char separator);
// Frees the sink's folder cache.
void arcEnd(arcListing* l);

// The folder of a member's parent path (UTF-8, '/' or the listing's
// separator), made when missing with the member's time as its own: its id,
// or the archive item when the path is empty or the folder cannot be made.
uint32_t arcParentFolder(arcListing* l, std::string_view parentPath, rwTime modified);

// Adds the member: 0, or the status of the failed name or record store,
// after an error line (nothing of the member is left then).
statusCode arcAddMember(arcListing* l, const arcMember& m);

// The Mac type and creator of a name's extension (0 and 0 without a row).
void arcTypeOfName(std::string_view name, uint32_t* type, uint32_t* creator);

// Windows-1252 bytes as UTF-8.
std::string arcUtf8From1252(std::string_view bytes);
// The bytes themselves when they are valid UTF-8, else read as Windows-1252.
std::string arcUtf8OrAnsi(std::string_view bytes);

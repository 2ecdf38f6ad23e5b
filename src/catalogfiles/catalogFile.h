// Loading and saving catalog files: opening a catalog's file by its id, the
// header reader of the four kinds of catalog file, the legacy catalog files
// of the old Mac versions, loading a catalog's data on demand, replacing a
// catalog whose file changed, and the memory quota of loaded catalogs.
//
// Kinds (CatHeader.format): 1 legacy (big-endian, Mac dates, Mac Roman text,
// 60-byte item records, read only), 2 the 32-bit form, 3 its big-endian twin
// (read only), 4 the 64-bit form. Kinds 2 to 4 hold, without gaps: header,
// item table (item count x item-info size), item data ("IN"), BLOB zone
// ("BZ"), catalog extras ("CE": the catalog's catalog-name entries).
//
// Every number of a header comes from a file made elsewhere: sizes are summed
// in checked 64-bit arithmetic, an overflow makes the header suspicious (its
// size-mismatch flag), and nothing is allocated from a length that has not
// been held against the file's size.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/appEvents.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "platform/files.h"

// Results of the catalog file readers (the database's own are in dbCodes.h).
constexpr statusCode stCatNotLoadable = 19;     // flag bits 24 to 27: the data may not be loaded
constexpr statusCode stCatDamaged = 22025;      // a damaged item table or item data block
constexpr statusCode stCatUnknown64 = 22033;    // begins like a 64-bit catalog but is none of a known kind

// Sizes of the headers as the files hold them.
constexpr uint32_t lsHeader32Size = 144;
constexpr uint32_t lsHeader64Size = 200;
constexpr uint32_t lsLegacyHeaderSize = 2192;
constexpr uint32_t lsLegacyRecordSize = 60;
// Version stamps: that of the legacy files, and those of the two versions
// that kept the BLOB zone's size at offset 84 of the 32-bit header.
constexpr uint32_t lsLegacyStamp = 0x4D024848;
constexpr uint32_t lsOldBlobStamp1 = 0x4D050000;
constexpr uint32_t lsOldBlobStamp2 = 0x57050031;
constexpr uint32_t lsGuard = 0xA5A5A5A5;
// The file type codes of the log lines.
constexpr uint32_t lsTypeCatalog7 = 0x4F525637;  // "ORV7"
constexpr uint32_t lsTypeHlv = 0x2E484C56;       // ".HLV"

// ---- opening a catalog's file -----------------------------------------------------------

// Opens the catalog's file (dbCatFilePath: for a catalog reached through a
// catalog shortcut its target) for reading (lsOpenCatalogRead) or for reading
// and writing (lsOpenCatalogWrite): -1 for an empty path; the open's status, with
// the level-2 line "catalog file could not be opened: " and the path.
statusCode lsOpenCatalogRead(uint32_t catId, pf::fileHandle* out);
statusCode lsOpenCatalogWrite(uint32_t catId, pf::fileHandle* out);

// ---- the header ---------------------------------------------------------------------------

// A header with nothing in it: empty item table and item data store (their
// search caches empty), online state never tested.
CatHeader lsEmptyHeader();

// Reads the header of an open catalog file into *out: 0; -1 when the file
// cannot be read or is no catalog; stCatUnknown64 when it begins with the
// 64-bit magic but is of no known kind. Any failure leaves *out as it was.
// writable: the caller could open the file for writing (decides fileAccess).
// quiet: no log line, neither here nor of the reads. path: for log lines only.
// The id is provisional: the last catalog id + 1. A size that differs from
// the header's is no failure: fileShort is set when the file is shorter (or
// the sizes overflow), the catalog extras shrink by a shortfall smaller than
// they are, and a 64-bit file whose BLOB zone size lost its upper 32 bits is
// mended.
statusCode loadCatHeader(pf::fileHandle fd, bool writable, CatHeader* out, bool quiet, const strBlock* path);

// ---- legacy catalog files -------------------------------------------------------------------

// The catalog texts of a legacy file's header into a new store (*out, no
// lock, the entries under the header's catalog id): 4 the volume name, 1 the
// catalog name (the volume name when it has none), 2 the comment when there
// is one, 6 the 1,281-byte volume icon record. The texts keep the catalog
// form of a catalog without UTF-8 texts (Windows-1252 bytes). 0, or the
// read's or store's status (logged).
statusCode lsLoadLegacyCatNames(pf::fileHandle fd, const CatHeader& header, FDA* out);

// Reads the items of the legacy catalog's file (records 1 to file count +
// folder count - 1) into its header's item table and item data store (names
// as UTF-8 entries of type 1). 0; stFileNotFound or stAccessDenied when the file cannot be
// found or opened; -1 when it is shorter than its records, or for a record
// without name; the store's status otherwise. On failure nothing is installed.
statusCode lsLoadLegacyItems(uint32_t catId, CatHeader* header);

// ---- loading a catalog on demand --------------------------------------------------------------
//
// A catalog in the list is unloaded (no item table) or loaded. lsLoadCatData
// reads the item table, the item data store and the BLOB index; every check
// runs on every load, in both byte orders, before anything is allocated from
// the file's numbers: an item-info size of at least 36, an item table that
// fits the file, item ids that never go down, an item data store whose
// entries tile it. Use flag 2, claimed by compare-and-swap, marks the load.
// Then the structure the tree and the saves rely on (lsStructureDamage): a
// catalog that breaks it is refused with stCatDamaged and a line naming the
// file, the damage and the item, and stays unloaded, so that nothing of it is
// written back. File and folder counts that cannot be the item records'
// are mended from them (the original kept first, dbKeepDamagedOriginal;
// counts whose original cannot be kept stay as they are).

// 0 loaded (already loaded, or loaded with problems that are only logged; a
// legacy catalog always); stNotFound no such catalog; -1 another load of it runs;
// 19 flag bits 24 to 27; stNoMemory the item data block above half of the usable
// memory, or no memory; stCatDamaged a damaged item table or item data block; else
// the failing file step's status. rebuild: the store's id index is built;
// verify: the catalog is verified afterwards.
statusCode lsLoadCatData(uint32_t catId, bool rebuild, bool verify);
// The first structural damage of an item table (ascending ids) and its item
// data: an item id 0, an item size of 2^63 or more, a parent that is not in
// the table, a parent that is neither a folder nor an archive file, parents
// in a cycle (an item its own parent, folders each other's: the items below
// never reach the top level), item data of an id with no item; its item id
// in *itemId. Null when there is none.
const char* lsStructureDamage(const DA& table, const FDA& data, uint32_t* itemId);
// Sets the header's file and folder counts from the item records (folders:
// records with the folder flag) when the two do not add up to the records;
// audio CDs keep theirs (their file count is the tracks'). True when mended.
bool lsMendItemCounts(CatHeader* h, const DA& table);

// Reads the catalog texts of an open catalog file into a new store (*entries,
// every entry under the header's catalog id), first the header when *header
// has no creation date or no creator stamp. Sets the header's used size from
// entry 570 and its UUID checksum from entry 31, entry 5 to the path's file
// name, and maps the name and comment of a catalog from a Mac. 0; -1 without
// header or handle; stNotFound when such a catalog has no name (the store is
// handed out all the same); else the failing step's status. timing: the
// milliseconds spent on the header and on the texts are added (may be null).
statusCode loadCatalog(pf::fileHandle fd, const strBlock& path, bool writable, CatHeader* header, FDA* entries,
                       uint32_t* timing, bool quiet);

// Puts a header and its texts read anew in the place of the catalog's: the
// catalog is unloaded (saved first when saveFirst and it has changes), the
// header replaced, every entry copied into the catalog-name store (entries
// the new set lacks stay), entry 5 set to the file name when one is given,
// and app event 32771 sent. The caller frees the entries. 0, the unload's
// failure, or -1.
statusCode lsReplaceCatalog(uint32_t catId, const CatHeader& header, FDA* entries, uint32_t parentFolderId,
                            const strBlock& fileName, bool saveFirst = true);

// ---- reload and the check before saving -------------------------------------------------------

// Request 22370006 of app event 32907: a worker has the user-interface thread
// reload a catalog; the app manager hands the record to lsRunCatRequest.
constexpr uint32_t lsRequestReload = 22370006;
struct lsCatRequest {
  uint32_t code;  // lsRequestReload, lsRequestAddHeader
  statusCode result;
  uint32_t catId;
  pf::fileHandle* slot;
  bool dropUnsaved;
  Token token;
  const strBlock* fileName = nullptr;  // of the addition
  CatHeader* header = nullptr;
  FDA* entries = nullptr;
};
void lsRunCatRequest(lsCatRequest* r);

// Sets a text entry (UTF-8) of a store of catalog texts, making the store when it has none.
statusCode lsSetEntry(FDA* entries, uint32_t id, uint32_t type, const strBlock& text);

// Reads the catalog's header and texts from its file again and puts them in
// the place of the ones in memory (the items are read again on demand). slot
// may hold a handle of the file the caller opened (closed and cleared when
// the reload worked). viaUiThread: a worker's call runs on the user-interface
// thread (request 22370006), one on that thread directly. dropUnsaved: the
// file wins over unsaved changes here (a save found it newer); they are not
// saved first, and the log says so. 0, -1 without file name or file, or the
// status of the failing read or of the replacement.
statusCode lsReloadCatalog(uint32_t catId, pf::fileHandle* slot, bool viaUiThread, bool dropUnsaved = false);

// Compares a catalog with its file before it is saved: 0 save as usual;
// stCatWholeFile the file differs and the catalog here is complete:
// write every block; stCatChangedOnDisk the file differs and the
// catalog here is not complete: reload instead of saving.
statusCode lsCheckCatalog(CatHeader* header);

// ---- reconnecting a catalog to a new place of its volume ------------------------------------------

// What the catalog files ask of the drive engine above them about the volume
// that holds a path. The drive engine registers its functions at start-up
// (drveRegisterHooks); tests register their own.
struct lsVolumeFacts {
  strBlock root;        // the mount point of the volume
  strBlock volumeName;  // its label
  strBlock uncPath;     // a network mount's share as catalogs store it ("\\server\share"), else empty
  strBlock uncShare;    // the share's name ("share"), else empty
  uint32_t fileSystemCode;
  uint32_t driveType;   // dtRemovable ... dtRamDisk
  uint64_t totalBytes;
  uint64_t freeBytes;
};
struct lsVolumeHooks {
  // The facts of the volume that holds the path (new strings): 0, or -1 when
  // no mounted volume holds it. Default: -1.
  statusCode (*volumeOf)(const strBlock& path, lsVolumeFacts* out);
  // The disk id of the volume info file in that volume's root; empty when
  // there is none. Default: empty.
  strBlock (*diskId)(const strBlock& path);
  // The target of a shortcut file (drveResolveLink): a ".lnk" file's stored
  // target; empty when it is none or cannot be read. Default: empty.
  strBlock (*resolveLink)(const strBlock& path);

  static constexpr auto members() {
    return std::tuple{&lsVolumeHooks::volumeOf, &lsVolumeHooks::diskId, &lsVolumeHooks::resolveLink};
  }
};
const lsVolumeHooks& lsVolumeUp();
// Registers a table; null members keep their defaults, nullptr restores all.
void lsSetVolumeHooks(const lsVolumeHooks* t);
void lsFreeVolumeFacts(lsVolumeFacts* f);

// Points the catalog at a new place of its volume or folder (the folder the
// user chooses, string 8819, when path is empty): the volume's sizes, file
// system and kind go into the header, bit 15 set for a folder below the
// volume's mount point and cleared for the mount point itself, texts 4, 512,
// 13 (the rest of the path below the mount point, stored form), 36 (the disk
// id of the volume info file) and 513 set or deleted, and the catalog saved.
// 0; -1 without a place or without a volume holding it; the save's status
// (the changes stay marked, the error box of 22011 shown).
statusCode lsReconnectCatalog(uint32_t catId, const strBlock* path);

struct blobWriter;

// ---- adding catalogs to the list ---------------------------------------------------------------

// Request 22370001 of app event 32907: a worker has the user-interface
// thread add a catalog's header and texts (lsRunCatRequest runs it).
constexpr uint32_t lsRequestAddHeader = 22370001;

// Gives the header the next catalog id and the parent folder, keys the texts
// to it (entry 5 set to the file name with setFileName), and adds both to
// the catalog list and the catalog-name store: on the user-interface thread,
// through request 22370001 from a worker with viaUiThread, else directly.
// Then optionally saves the catalog (its status is not returned), reports it
// to the memory quota and, with notify, sends app event 32786 with the
// catalog's token and notifyMode. 0 and the new id in *newId (when given);
// the failing step's status, logged with the step's value (22 texts keyed,
// 23 file name, 24 texts added, 25 header added). A failed addition leaves
// neither header nor texts of the id; the id is not handed out again.
// The texts are used up whatever the result.
// The addition itself, on the thread it must run on (request 22370001).
statusCode lsAddCatHeaderHere(CatHeader* header, FDA* entries, const strBlock* fileName);
statusCode lsAddCatHeader(CatHeader* header, FDA* entries, uint32_t parentFolderId, const strBlock* fileName,
                          bool save, blobWriter* writer, bool notify, int64_t notifyMode, bool setFileName,
                          bool viaUiThread, uint32_t* newId = nullptr);

// ---- catalog folders on disk: the folder-info file -------------------------------------------
//
// Each folder below the catalog folder holds "Brontal Folder Info" (older:
// "BrontalFolderInfo", still read): 548 bytes, big-endian, shared with the
// partner program: the colour label, two attribute bytes carried unchanged,
// the folder text (Mac Roman, at most 255 bytes) and the folder stamp that
// matches a folder on disk with its catalog-folder record.

constexpr uint32_t lsFolderInfoSize = 548;
constexpr const char* lsFolderInfoName = "Brontal Folder Info";
constexpr const char* lsFolderInfoOldName = "BrontalFolderInfo";

struct folderInfo {
  uint16_t label = 0;
  uint8_t byteA = 0;        // the record's infoByteA
  uint8_t byteB = 0;        // the record's second attribute byte (expanded)
  std::u16string text;      // the folder text
  uint32_t stamp = 0;
  uint32_t secondStamp = 0;
};
// The file's bytes of the record, and the record of 548 bytes (false for
// fewer); a text longer than the file holds is cut, its length byte bounded.
void lsFolderInfoToBytes(const folderInfo& info, uint8_t out[lsFolderInfoSize]);
bool lsFolderInfoFromBytes(const uint8_t* bytes, uint64_t n, folderInfo* out);

// Reads the folder's folder-info file (either name) into *info and its
// last-write time (local rwTime) into *time, each when asked: 0; stFileNotFound none,
// stAccessDenied access denied, stSharingViolation sharing violation after the retries, -1 else.
statusCode lsReadFolderInfo(const strBlock& folder, folderInfo* info, uint32_t* time);
// Writes the folder-info file of a catalog folder from its record and text
// 2 (hidden where the file system keeps the attribute). 0 also when the
// file cannot be created (a read-only folder: nothing written); -1 for an
// unknown folder or one without a path; the failing write's status.
statusCode lsWriteFolderInfo(uint32_t folderId);
// Deletes the folder's "Brontal Folder Info" (the older name stays).
statusCode lsDeleteFolderInfo(const strBlock& folder);
// Tests: the next creations of folder-info files fail with the status (0 ends it).
void lsInjectFolderInfoCreateFailure(statusCode st);

// A new catalog-folder record for a folder on disk under the parent, with
// the stamp, label, bytes and text of its folder-info file (a new stamp and
// a written file when it has none or a stamp of 0 or -1), its name as text
// 1, and app event 32788. 0 and the id; -1 when the path is no folder; the
// failing append's or write's status.
statusCode lsNewCatFldFromDisk(const strBlock& folder, uint32_t parentFolderId, uint32_t* newId);
// The catalog-folder record of a folder on disk (a linked one when the
// second path, the folder reached through a shortcut, is given). override,
// when not -1, is kept byte-reversed as the description's second stamp,
// which nothing compares. 0 and the id; stNotFound none matches; -1 the folder is
// not on disk. A folder without a readable folder-info file gets one
// written for the record it matched.
statusCode lsFindCatFldOnDisk(const strBlock& folder, int64_t override, uint32_t* folderId,
                              const strBlock* secondPath);
// A folder on disk as lsFindCatFldOnDisk compares it.
struct catFldOnDisk {
  catFld record;
  bool linked = false;
  std::u16string name;        // the last part of the examined folder's path
  std::u16string path;        // the folder path, with its trailing '/'
  std::u16string secondPath;  // the folder reached through a shortcut
};
// Scores a candidate record against the description: false (the search
// stops) when it matched, with its id in *folderId; true to go on.
bool lsScoreCatFld(uint32_t index, const catFld& candidate, const catFldOnDisk& d, uint32_t* folderId);
// A new folder stamp: the local time as rwTime plus the byte-reversed
// weighted byte sum of the UTF-8 text.
uint32_t lsNewFolderStamp(std::u16string_view text);

// A path in the one form links are compared in: made absolute against base
// (when relative), "." and ".." folded, no trailing '/' ("/" for the root).
std::u16string lsFoldPath(std::u16string_view path, std::u16string_view base);
// A folder path with one trailing '/', and a file system time as local rwTime.
std::u16string lsWithSlash(std::u16string path);
uint32_t lsLocalRwTime(const timespec& t);

// ---- the header scan of the catalog folder ----------------------------------------------------
//
// Walks the catalog folder by directory descriptors (never changing the
// process's current folder): every sub-folder becomes a catalog folder,
// every file whose header reads as a catalog is added to the list. A
// symbolic link is a shortcut: to a folder, a linked catalog folder (texts 3
// and 4) walked in place, unless it leads back into the folders being walked
// (logged, skipped); to a file, a catalog shortcut (texts 5, 41 and 23). A
// ".lnk" file from Windows is read for its target, whose Windows path is
// never found here. Temp files of a whole-file write (".name.tmp-..."),
// "._" files and the copies kept of damaged catalogs (dbKeepDamagedOriginal)
// are skipped (lsNeverACatalog): a kept copy never becomes a catalog.

// True for the files of a catalog folder that are never opened as
// catalogs: the folder-info files, "._" files, a whole-file write's temp
// files and the kept copies of damaged catalogs.
bool lsNeverACatalog(const std::string& fileName);

enum : uint32_t {
  scanFilesFound, scanFolders, scanKind1, scanKind23, scanKind4, scanOtherFiles, scanReadOnly, scanFailed,
  scanEmptyFolders, scanSkipped, scanHeaders, scanMsListing, scanMsOpening, scanMsLoading, scanMsLoadFirst,
  scanMsLoadSecond, scanMsAfter, scanMsTotal,
  scanDamaged,  // catalog files (by their name or header) that could not be read: each logged by name
  scanStatCount
};
struct catScanStats {
  uint32_t v[scanStatCount] = {};
};

// Walks the folder (depth 0: the catalog folder itself) under the parent
// folder id. 0; -1 for a listing that fails or a name that cannot be stored;
// a failed folder-info write's status. stats may be null.
statusCode loadCatFolders(const strBlock& folder, uint32_t depth, uint32_t parentFolderId, bool showSplashCount,
                          catScanStats* stats);
// The file pass over one folder only.
statusCode loadCatHeaders(const strBlock& folder, uint32_t parentFolderId, bool showSplashCount,
                          catScanStats* stats);
// The statistics line by the logging level (none at 0).
void lsLogScanStats(const catScanStats& stats);
// Why a file that failed as a catalog is a damaged one, for its log line;
// null for a file that is no catalog at all. A file is taken for a catalog
// by its header's magic, or by a catalog name (".hlv", ".orvisto7",
// ".kestrune7", any case) when nothing of a header is left.
const char* lsCatalogDamage(pf::fileHandle fd, std::u16string_view name, statusCode st, bool textsFailed);
// The damaged catalog files the last header scan of the catalog folder
// passed over (the start-up's summary shows it).
uint32_t lsDamagedCatalogCount();
// Their paths as they were met (the first 20), each left where it lies.
std::vector<std::string> lsDamagedCatalogPaths();
// Tests: opens of the file of that name for writing fail with the status (0 ends it).
void lsInjectCatalogOpenFailure(statusCode st, const std::string& name = {});

// ---- the memory quota ---------------------------------------------------------------------------
//
// memBase: the smaller of the physical memory and the address space of the
// process (256 MiB when unknown); the quota: the percentage in effect (10 to
// 80, prfMemUsage) of memBase / 100. A catalog counts 36 bytes per item plus
// the bytes its item data store uses, 400 without data.

void lsInitMemQuota();
// Sets memBase (as the start-up measures it) and recomputes the quota.
void lsSetMemBase(uint64_t bytes);
uint64_t lsMemBase();
int16_t lsMemPercent();
uint64_t lsMemQuota();
// Nothing outside 10 to 80 or when it is the percentage in effect.
void lsSetMemQuota(int16_t percent);
// Adds a catalog just loaded to the count and frees memory when it passes
// the quota (keeping that catalog). Nothing for id -1.
void lsCheckMemQuota(uint32_t catId);
// 0 and the catalog's size as counted here, or stNotFound (logged).
statusCode lsCatalogMemSize(uint32_t catId, uint64_t* size);
// Unloads idle catalogs without event data, longest idle first, saving those
// with changes, until more than needed + 90,000 bytes were freed (needed 0:
// every one). Never the catalog keepCatId (when not 0), nor one loaded in the
// current tick.
void lsFreeMemory(uint64_t needed, uint32_t keepCatId);
// The unload order of two catalogs (positions in the catalog list): -1 when
// a goes first. Without event data before with; then the longer idle.
int lsUnloadOrder(uint32_t a, uint32_t b);

// ---- the catalog folder and the start-up load -------------------------------------------
//
// rcfPath is the catalog folder the program works in, with one trailing '/':
// chosen by lsInitRCF at start and on every switch of the catalog folder, on
// the user-interface thread. The process's current folder is never changed:
// "using a folder" means that it opens as a directory.

// appEventAskRetryFolder is sent with the catalog folder's path (a strBlock*):
// the Retry/Cancel question of a missing catalog folder (string 9255); the
// answer is uiAnswerRetry (4) or uiAnswerCancel (2).
// Statuses of the folder choice, shown by app event 32889 or by the caller.
constexpr statusCode stNoCatalogFolder = 22012;      // no catalog folder could be chosen (string 8232)
constexpr statusCode stAskForCatalogFolder = 22014;  // the notice before the folder chooser (string 14)
constexpr statusCode stCatalogFolderSwitched = 22045;  // the chosen folder was unusable: the default is used (string 8970)
// The sub-folder of the catalog folder that holds the shared global lists.
constexpr const char16_t* lsSharedInfoFolder = u"Shared.Database.Information";

// The program's arguments (argv[1] onwards) as the program entry received
// them. "/db" is a whole argument and the next one the catalog folder for
// this run, taken as it came and expanded by feExpandPath. The first
// lsInitRCF after this call reads them; later calls (a switch of the
// catalog folder) use the options record only.
void lsSetArguments(std::vector<std::string> args);

// Chooses the catalog folder: the command line, the stored folder
// (RootCatFolder when neither empty nor "/"), the default folder (the XDG
// Documents folder + "Orvisto Catalog Library", created), then the user's
// choice. interactive allows the notices and the Retry/Cancel question; the
// folder chooser is shown either way (headless it answers Cancel). A
// command-line folder is used for this run only (option 201): it never
// replaces the stored RootCatFolder. 0 with rcfPath set; stNoCatalogFolder when no
// catalog folder could be chosen.
statusCode lsInitRCF(bool interactive);
// A copy of rcfPath (empty before lsInitRCF succeeded).
strBlock lsRcfPath();

// The start-up load, after lsInitRCF: the memory quota, the storage log, the
// quick launch cache (or, when it is off or unusable, lsLoadCatalogs) and
// the catalog folder's database settings.
void lsStartupLoad();
// The full load of the catalog folder: the storage made anew, the header
// scan, headroom, the statistics, the cache stored (prfUseQlc) and, with
// readDbSettings, the database settings. 0, or initCatalogStorage's failure.
statusCode lsLoadCatalogs(bool showSplashCount, bool readDbSettings);
// Makes the four registries anew (with their locks), the counters 22 and 0,
// and the root catalog-folder record with the catalog folder's own dates and
// its full path as name. 0, or -1 when no catalog folder is known.
statusCode initCatalogStorage();
// Frees the registries (each under its lock) and rcfPath; at exit, after the
// catalogs were unloaded.
void lsReleaseStorage();
// The shared information folder with a trailing '/' (created when missing
// and create is on); the catalog folder's own path when that does not
// exist; an empty string when the shared folder neither exists nor could be
// created.
strBlock lsGlbDbInfo(bool create);

// ---- the quick launch cache ---------------------------------------------------------------
//
// "OrvistoQuickLaunchCache.hlvqlc" in the data folder: a copy of the four
// registries, so that a start need not read every catalog file's header.
// Little-endian throughout: a 4,156-byte header, then the folder records
// (44 bytes each), the folder texts (an FDA's bytes), the catalog headers
// (400 bytes each, ascending id) and the catalog texts. The records are
// written field by field at their stored offsets; what only means something
// in a running program (descriptors, busy and mark words, online state)
// is written as zero, except the item table's size words, which tell that
// the catalog was loaded. The cache is written whole (temp file, fsync,
// rename): a failed write leaves the previous cache as it was.

constexpr const char* lsQlcFileName = "OrvistoQuickLaunchCache.hlvqlc";
constexpr uint32_t lsQlcHeaderSize = 4156;
constexpr uint32_t lsQlcFolderRecordSize = 44;
constexpr uint32_t lsQlcCatHeaderSize = 400;
constexpr uint32_t lsQlcPathUnits = 2048;  // the path with its terminator

// The cache's contents, as read from or written to its bytes.
struct qlcContents {
  uint32_t writtenAt = 0;  // rwTime, local
  uint32_t fldIdCounter = 0;
  uint32_t catIdCounter = 0;
  std::u16string rcfPath;
  std::vector<catFld> folders;
  std::string folderTexts;  // the bytes of an FDA
  std::vector<CatHeader> headers;  // descriptors empty; itemTable.capacity/count as stored
  std::string catalogTexts;
};
// The cache's bytes; false when the path does not fit the header (2,047
// units at most) or a block does not fit its 32-bit size field.
bool lsQlcToBytes(const qlcContents& c, std::string* out);
// Reads and checks the cache's bytes against the catalog folder: 0; -1 for
// a short or invalid header, another version or record size, or another
// catalog folder (logged as the checks name them); stInvalid for blocks that do
// not tile the rest of the file, records out of order, or a last catalog id
// that is not the highest of the texts; the store check's failure (stFdaLength to
// stFdaChainEnd) for texts whose entries do not tile their block. Nothing is
// allocated from a count before it is held against n.
statusCode lsQlcFromBytes(const uint8_t* bytes, uint64_t n, const std::u16string& rcfPath, qlcContents* out);

// The cache's path in the data folder (created when asked): 0, or the
// lookup's failure.
statusCode lsQlcPath(bool createFolder, strBlock* out);
// Writes the cache when prfUseQlc is on and the catalog folder did not come
// from the command line (0 without writing otherwise): 0; -1 after a failed
// write (logged; the previous cache stays whole) or a catalog folder path
// too long for the header (logged, nothing written).
statusCode lsStoreQlc();
// Fills the registries from the cache: 0 when they were filled (a catalog
// kept loaded that fails to load again is only logged); any other status
// means the full header scan is needed.
statusCode lsLoadQlc();
// Deletes the cache: the lookup's failure or the delete's result.
statusCode lsRemoveQlc();
// Tests: the next cache writes fail with the status (0 ends it).
void lsInjectQlcWriteFailure(statusCode st);

// Registers the catalog files in the database's hooks (loading a catalog's
// data, the checks around a save, the folder choice and the full load of a
// reload) and the BLOB engine in its; at start-up.
void lsRegisterHooks();

// The sync thread's pause while a worker changes the catalog list (a scan
// integrating its catalog): every pause counts, so that a scan that ends
// resumes only its own pause and never one that another scan still holds;
// the sync thread waits while any is held. Resumes never go below 0.
void lsSyncThreadPause();
void lsSyncThreadResume();
// The pauses held now.
uint32_t lsSyncThreadPauses();
// Waits, at most boundMs, until the sync thread is still: it sleeps or waits
// out a pause, and looks at the pause before it works again (a pass it is
// in the middle of stops at its next folder). True when it is still or no
// sync thread runs; false when the bound passed first.
bool lsSyncThreadWaitStill(uint32_t boundMs);

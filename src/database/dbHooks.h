// Calls of the database into the subsystems above it (catalog files, the
// drive engine) and into database routines that other modules provide. Each
// owner registers its table at start-up; until then the defaults answer
// harmlessly, as noted at each entry. Tests register their own.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/photoPreviewInfo.h"
#include "core/status.h"
#include "core/token.h"
#include "platform/files.h"

struct CatHeader;
struct FDA;
struct DA;
struct strBlock;
struct blobIndex;
struct blobWriter;  // the BLOB engine's writer of previews
struct itemSummary;

// The catalog files: loading a catalog's data, the checks around a save.
struct dbCatFileHooks {
  // Makes sure the catalog's item table, item data store and BLOB index are
  // in memory (lsLoadCatData): 0 when loaded. Default: -1 (the load fails;
  // tests fill the tables directly).
  statusCode (*loadCatData)(uint32_t catId, int32_t ask, int32_t flag);
  // Compares the catalog file's header with the record before a save
  // (lsCheckCatalog): stCatWholeFile, stCatChangedOnDisk or 0. Default: 0.
  statusCode (*checkCatalog)(CatHeader* header);
  // Reads the catalog file again (lsReloadCatalog). Default: 0.
  statusCode (*reloadCatalog)(uint32_t catId);
  // Logs the storage situation (lsLogStorage). Default: nothing.
  void (*logStorage)();
  // Removes a catalog folder's folder-info file (lsDeleteFolderInfo) before
  // the folder goes. Default: 0.
  statusCode (*deleteFolderInfo)(const strBlock& folderPath);
  // Opens the catalog's file for reading and writing (lsOpenCatalogWrite):
  // 0 and the handle; a file status (a sharing violation while another
  // handle holds it). Default: -1.
  statusCode (*openCatalogWrite)(uint32_t catId, pf::fileHandle* out);
  // lsFolderFreeSpace: the free bytes of the volume that holds the catalog
  // folder (measured again after 20 seconds). Default: 0.
  uint64_t (*folderFreeSpace)(uint32_t folderId);

  static constexpr auto members() {
    return std::tuple{&dbCatFileHooks::loadCatData, &dbCatFileHooks::checkCatalog, &dbCatFileHooks::reloadCatalog, &dbCatFileHooks::logStorage,
                      &dbCatFileHooks::deleteFolderInfo, &dbCatFileHooks::openCatalogWrite, &dbCatFileHooks::folderFreeSpace};
  }
};

// The BLOB engine: the section of previews in a catalog file.
struct dbBlobHooks {
  // True when the writer has an index and an open temporary file. Default: false.
  bool (*writerPresent)(blobWriter* w);
  // Bytes its section will take; 0 without previews. Default: 0.
  uint64_t (*sectionSize)(blobWriter* w);
  // Writes the writer's section at the offset. Default: 0.
  statusCode (*writeSection)(blobWriter* w, pf::fileHandle fd, uint64_t offset);
  // Reads a section's header and index at the offset, holding them against
  // the BLOB zone of zoneSize bytes there. Default: -2.
  statusCode (*readIndex)(blobIndex* index, uint64_t offset, pf::fileHandle fd, uint64_t zoneSize);
  // Writes the section header at newOffset for a section whose index and data
  // stay where they are (the gap becomes gap + old - new). Default: -1.
  statusCode (*writeHeader)(blobIndex* index, uint64_t oldOffset, uint64_t newOffset, pf::fileHandle fd);
  // Frees the index and clears it. Default: frees the entries.
  void (*init)(blobIndex* index);
  // A new writer (blobOpenWriter), allowed past the 32-bit form's limit with
  // noLimit; null when it cannot be made. Default: null.
  blobWriter* (*openWriter)(bool noLimit);
  // Appends a BLOB (blobAppend): 0; -108 past the limit. Default: -1.
  statusCode (*append)(blobWriter* w, uint32_t itemId, uint32_t kind, uint32_t size, const void* data);
  // Ends and frees a writer of openWriter (blobCloseWriter). Default: nothing.
  void (*closeWriter)(blobWriter* w);
  // Opens the catalog's file (lsOpenCatalogRead) and reads the section's
  // header and index at the offset into the index, then closes the file.
  // Default: -1.
  statusCode (*loadIndex)(uint32_t catId, blobIndex* index, uint64_t offset, uint64_t zoneSize);
  // blobFind: 0 and the size of the item's BLOB of the kind; stNotFound without
  // one. Default: 22002.
  statusCode (*find)(blobIndex* index, uint32_t itemId, uint32_t kind, uint32_t* size);
  // blobOverwriteKate: overwrites the item's preview in the catalog file in
  // place (-3 no preview, -1 the new one is longer). Default: -3.
  statusCode (*overwritePreview)(blobIndex* index, uint32_t catId, uint32_t itemId, const void* data,
                                 uint32_t length);

  static constexpr auto members() {
    return std::tuple{&dbBlobHooks::writerPresent, &dbBlobHooks::sectionSize, &dbBlobHooks::writeSection, &dbBlobHooks::readIndex,
                      &dbBlobHooks::writeHeader,   &dbBlobHooks::init,        &dbBlobHooks::openWriter,   &dbBlobHooks::append,
                      &dbBlobHooks::closeWriter,   &dbBlobHooks::loadIndex,   &dbBlobHooks::find,         &dbBlobHooks::overwritePreview};
  }
};

// The drive engine (scan): whether a catalog's volume is mounted.
struct dbDriveHooks {
  // drveCatalogPath: 1 when the catalog's volume is online; its path in *path
  // when given. Default: 0.
  int32_t (*catalogPath)(uint32_t catId, strBlock* path);
  // drveUncShare: a new string with the share part of a share path
  // ("//server/share/x" gives "share"). Default: empty.
  strBlock (*uncShare)(const strBlock& unc);
  // drveGtlfp: a new string with the full path of the catalog's or item's
  // file or volume on this computer; empty when it cannot be reached. With
  // ask the user is asked for the medium when needed. Default: empty.
  strBlock (*itemPath)(const Token* t, bool ask);
  // True when the path is the root of a volume the drive list knows (a
  // mount point). Default: the mount table's answer.
  bool (*isVolumeRoot)(const strBlock& path);
  // scnSidecarDate: the date of the file's XMP sidecar (0 none), its file
  // name (made anew) and its form (1 the extension replaced, 0 the whole
  // name followed by ".xmp"). Default: 0.
  uint32_t (*xmpSidecar)(const strBlock& path, strBlock* name, uint8_t* form);

  static constexpr auto members() {
    return std::tuple{&dbDriveHooks::catalogPath, &dbDriveHooks::uncShare, &dbDriveHooks::itemPath,
                      &dbDriveHooks::isVolumeRoot, &dbDriveHooks::xmpSidecar};
  }
};

// Database routines that other modules provide (the item files, the
// catalog tree).
struct dbModuleHooks {
  // The setters of a found item's metadata (the find engine's writers behind
  // tokenSetIptcText, tokenSetRating, tokenSetDateCreated). Default: -1.
  statusCode (*setFoundIptcText)(const Token* t, uint32_t code, strBlock text);
  statusCode (*setFoundRating)(const Token* t, int32_t rating);
  statusCode (*setFoundDateCreated)(const Token* t, uint32_t date);
  // True when the BLOB index holds a BLOB of the kind for the item's preview
  // item (dbItemHasBlob). Default: dbReadBlob.
  bool (*hasBlob)(uint32_t catId, uint32_t itemId, uint32_t kind);
  // True when the list of catalog event data holds the catalog. Default:
  // dbCatEventsUsesCatalog (tests of the memory quota script it).
  bool (*catHasEvents)(uint32_t catId);
  // Verifies one loaded catalog (catVerifyOne). Default: 0.
  statusCode (*verifyCatalog)(uint32_t catId);

  static constexpr auto members() {
    return std::tuple{&dbModuleHooks::setFoundIptcText, &dbModuleHooks::setFoundRating, &dbModuleHooks::setFoundDateCreated, &dbModuleHooks::hasBlob, &dbModuleHooks::catHasEvents, &dbModuleHooks::verifyCatalog};
  }
};

// The find engine: the data of found items (tokens of kind 5: id2 the find,
// id3 the hit), which holds the same entries and tagged values as the items.
struct dbFindHooks {
  // A new copy (malloc) of the hit's entry of the type: 0. Default: 22002.
  statusCode (*hitData)(uint32_t findId, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length);
  // The flags word of the item behind a found item (tokenItemFlags). Default: 0.
  uint32_t (*itemFlags)(const Token* t);
  // fndeGetHitInfo: the hit's summary record (catalog id, item id, parent
  // item id, flags, size, codes; a hit that stands for a catalog has item id
  // 0): 0. Default: stNotFound, the record untouched.
  statusCode (*hitInfo)(uint32_t findId, uint32_t hit, itemSummary* out);
  // The sizes of n hits of one find under one hold of its context (a list's
  // fill): sizes[i] that of hits[i]'s item, -1 for a hit that stands for a
  // catalog or is not found (asked one by one). Default: every size -1.
  void (*hitSizes)(uint32_t findId, const uint32_t* hits, uint64_t n, int64_t* sizes);
  // fndeGetHitRef: the token of the catalog object the hit stands for (an
  // item token, or a catalog token for a catalog hit): 0. Default: 22002.
  statusCode (*hitRef)(uint32_t findId, uint32_t hit, Token* out);
  // fndeColumnValue: a new string with the text of a found item's field (5
  // its name on disk, 6 the path of its folder), at most maxChars characters
  // (0: all). Default: unallocated.
  strBlock (*columnValue)(const Token* t, uint16_t fieldId, uint32_t maxChars, int32_t form);
  // fndeSetHitValue: sets the text of the hit's field in the find engine's
  // copy: 0. Default: -1.
  statusCode (*setHitValue)(const Token* t, uint16_t fieldId, const strBlock& text);
  // fndeSetHitInfo: writes the hit's created and modified dates back from
  // the record: 0. Default: 22002.
  statusCode (*setHitInfo)(uint32_t findId, uint32_t hit, const itemSummary& in);
  // fndeSetHitData: replaces the hit's own copy of its entry of the type:
  // 0. Default: 22002.
  statusCode (*setHitData)(uint32_t findId, uint32_t hit, uint32_t type, const uint8_t* data, uint32_t length);
  // fndeHitInt: a 32-bit value of the hit by field id. Default: -1.
  uint32_t (*hitInt)(const Token* t, uint32_t fieldId);
  // fndeHitColorLabel: the hit's colour label 0-15. Default: 0.
  uint32_t (*hitColorLabel)(const Token* t);
  // fndeGetHitRating: the hit's rating 0-5; -1 when none. Default: -1.
  int32_t (*hitRating)(const Token* t);
  // fndeSetHitLabel: the hit's label (and its item's): 0. Default: -1.
  statusCode (*setHitLabel)(const Token* t, uint32_t label);
  // fndeRemoveHit: takes the hit out of its find's result: 0. Default: -1.
  statusCode (*removeHit)(const Token* t);
  // fndeGetHitText: the text of the hit's tagged value. Default: unallocated.
  strBlock (*hitText)(const Token* t, uint16_t tag);
  // fndeHitDepth: the parent folders above the item of a found item, as the
  // find stored it (its catalog need not be loaded). Default: -1.
  int32_t (*hitDepth)(const Token* t);

  static constexpr auto members() {
    return std::tuple{&dbFindHooks::hitData,     &dbFindHooks::itemFlags,    &dbFindHooks::hitInfo,
                      &dbFindHooks::hitSizes,    &dbFindHooks::hitRef,      &dbFindHooks::columnValue,  &dbFindHooks::setHitValue,
                      &dbFindHooks::setHitInfo,  &dbFindHooks::setHitData,   &dbFindHooks::hitInt,
                      &dbFindHooks::hitColorLabel, &dbFindHooks::hitRating,  &dbFindHooks::setHitLabel,
                      &dbFindHooks::removeHit,   &dbFindHooks::hitText,     &dbFindHooks::hitDepth};
  }
};

// The readers of the stored metadata records, which sit above the database.
// Records are handed over with their length; the readers read no byte
// beyond it. The image readers (IPTC, EXIF) and the media readers register
// a table each.
struct iptcStrings;  // the image readers' parsed IPTC record
struct dbImageReaderHooks {
  // An empty IPTC record ("ipt1", UTF-8 flag, no texts): 0. Default: -1.
  statusCode (*iptcNewRecord)(DA* out);
  // Stores the rating (0..5) in the record's flags word: 0. Default: -1.
  statusCode (*iptcSetRating)(uint8_t* record, uint32_t length, int32_t rating);
  // A new parsed record with the record's header values and texts; an empty
  // one for no record. Default: null.
  iptcStrings* (*iptcGetHeader)(const uint8_t* record, uint32_t length);
  // Replaces the text of a field code (0-15, 124, 125, 135, 137, 138); the
  // parsed record takes the string over: 0. Default: -1 (the string freed).
  statusCode (*iptcSetText)(iptcStrings* p, uint32_t code, strBlock text);
  // The stored record of the parsed values; empty when it holds nothing: 0. Default: -1.
  statusCode (*iptcBuildRecord)(iptcStrings* p, DA* out);
  // Frees the parsed record and its texts. Default: nothing.
  void (*iptcFreeParsed)(iptcStrings* p);
  // The text of a field code in *out: 0, or -1/-2 when empty. Default: -1.
  int16_t (*iptcGetField)(const uint8_t* record, uint32_t length, uint32_t code, strBlock* out, uint32_t maxChars,
                          int32_t form);
  // A number of the EXIF record (102 focal length, 103 ISO speed): 0 and the
  // number. Default: -1.
  int16_t (*exifNumber)(const uint8_t* record, uint32_t length, uint32_t field, uint32_t* out);
  // The display text of an EXIF field in *out (form: a date form, -1 the
  // field's own): 0, or -1 when the field has none. Default: -1.
  int16_t (*exifFieldText)(const uint8_t* record, uint32_t length, uint32_t field, strBlock* out, int32_t form);

  static constexpr auto members() {
    return std::tuple{&dbImageReaderHooks::iptcNewRecord,   &dbImageReaderHooks::iptcSetRating,
                      &dbImageReaderHooks::iptcGetHeader,   &dbImageReaderHooks::iptcSetText,
                      &dbImageReaderHooks::iptcBuildRecord, &dbImageReaderHooks::iptcFreeParsed,
                      &dbImageReaderHooks::iptcGetField,    &dbImageReaderHooks::exifNumber,
                      &dbImageReaderHooks::exifFieldText};
  }
};

class gdiPicture;  // a picture of the image engine, opaque below it


struct dbMediaReaderHooks {
  // A video value of the media-info record (328 frame rate). Default: 0.
  double (*miVideoValue)(const uint8_t* record, uint32_t length, uint32_t code);
  // An image value of the record (221 width, 222 height); 0 for another
  // code or no image record. Default: 0.
  uint32_t (*miImageValue)(const uint8_t* record, uint32_t length, uint32_t code);
  // The display name of an audio codec's four-character code. Default: empty.
  strBlock (*miAudioCodecName)(uint32_t code);
  // The media class of a record (media type 1-1000 audio, 1001-2000 image,
  // 2001-3000 video). Default: false.
  bool (*miIsAudio)(const uint8_t* record, uint32_t length);
  bool (*miIsImage)(const uint8_t* record, uint32_t length);
  bool (*miIsVideo)(const uint8_t* record, uint32_t length);
  // Display texts of a record by attribute code (images 220-225, video 15
  // and 320-329, audio '|' duration, '{' channels, 'x' bit rate, 'y'
  // sampling rate). Default: empty.
  strBlock (*miImageText)(const uint8_t* record, uint32_t length, uint32_t code);
  strBlock (*miVideoText)(const uint8_t* record, uint32_t length, uint32_t code);
  strBlock (*miAudioText)(const uint8_t* record, uint32_t length, uint32_t code);
  // An audio value ('|' the duration in seconds): 0 and the value. Default: -1.
  statusCode (*miAudioValue)(const uint8_t* record, uint32_t length, uint32_t code, uint32_t* out);
  // dbItemMediaInfoText: the one-line description of a catalogued item's
  // record (second: its second form); "n.a." without one. Default: "n.a.".
  strBlock (*itemDescription)(uint32_t catId, uint32_t itemId, bool second);
  // storedPreviewGet: the bytes of the item's photo preview from its
  // catalog into *out (a new array): 0; a failure without one. Default: -1.
  statusCode (*photoPreview)(uint32_t catId, uint32_t itemId, DA* out);
  // storedPreviewImage: decodes the item's stored photo preview; 0 with its
  // pixel size and its stored byte size; a failure when it cannot be read or
  // decoded. Default: -1.
  statusCode (*photoPreviewImage)(uint32_t catId, uint32_t itemId, uint32_t* width, uint32_t* height,
                                  uint32_t* bytes);
  // Decodes a stored preview's bytes and, with an edge, scales or fits it
  // (square, background 0x00BBGGRR, shadow) as the image engine's mini
  // preview does: a new picture (freed with deletePicture), and for a picture
  // the info filled when asked; null when the bytes give none. Default: null.
  gdiPicture* (*previewPicture)(const uint8_t* bytes, uint32_t size, int16_t edge, bool square, uint32_t background,
                                bool shadow, photoPreviewInfo* info);
  // Frees a picture of previewPicture. Default: nothing.
  void (*deletePicture)(gdiPicture* picture);

  static constexpr auto members() {
    return std::tuple{&dbMediaReaderHooks::miVideoValue, &dbMediaReaderHooks::miImageValue,
                      &dbMediaReaderHooks::miAudioCodecName,
                      &dbMediaReaderHooks::miIsAudio,    &dbMediaReaderHooks::miIsImage,
                      &dbMediaReaderHooks::miIsVideo,    &dbMediaReaderHooks::miImageText,
                      &dbMediaReaderHooks::miVideoText,  &dbMediaReaderHooks::miAudioText,
                      &dbMediaReaderHooks::miAudioValue, &dbMediaReaderHooks::itemDescription,
                      &dbMediaReaderHooks::photoPreview, &dbMediaReaderHooks::photoPreviewImage,
                      &dbMediaReaderHooks::previewPicture, &dbMediaReaderHooks::deletePicture};
  }
};

// The audio tag record (item data 0x10001), read by the audio readers.
struct dbAudioTagHooks {
  // The text of a field (1-8 the strings, 66-72 the numbers as texts); empty
  // when it has none. Default: empty.
  strBlock (*audioTagText)(const uint8_t* record, uint32_t length, uint32_t code);
  // A number of the record (66-73; 73 the summed length of its texts);
  // 0xFFFFFFFF without data. Default: 0.
  uint32_t (*audioTagNumber)(const uint8_t* record, uint32_t length, uint32_t code);
  // audioTagSummary: the record's summary line (artist, title, album ...)
  // for descriptions; empty when it has none. Default: empty.
  strBlock (*summary)(const uint8_t* record, uint32_t length);

  static constexpr auto members() {
    return std::tuple{&dbAudioTagHooks::audioTagText, &dbAudioTagHooks::audioTagNumber, &dbAudioTagHooks::summary};
  }
};

// The switches of an auto-update entry (aupdGetFlag, aupdSetFlag).
enum : uint32_t {
  aupdFlagSerialize = 29869,
  aupdFlagPreferStored = 29870,
  aupdFlagWeekday = 29871,
  aupdFlagWeekend = 29872,
};

// The auto-update list (scan): a catalog's entry of timed updates.
struct dbAutoUpdateHooks {
  // aupdGetTime: the entry's time value (3542), last start (3543) or next
  // due time (3544), rwTime. Default: 0 (no entry).
  uint32_t (*getTime)(uint32_t catId, uint32_t which);
  // aupdSetTimes: stores the given values of the entry; a null value is
  // left as it is. Default: -1 (no entry).
  statusCode (*setTimes)(uint32_t catId, const uint32_t* timeValue, const uint32_t* interval,
                         const uint32_t* lastStart);
  // aupdInit: reads the list again. Default: nothing.
  void (*init)();
  // aupdGetFlag: a switch of the catalog's entry (29869 to 29872); 0 without
  // an entry. Default: 0.
  uint32_t (*getFlag)(uint32_t catId, uint32_t flag);
  // aupdGetMode: the entry's interval code; -1 without an entry. Default: -1.
  uint32_t (*getMode)(uint32_t catId);
  // aupdNextDue: the entry's next due time (rwTime); 0 when the catalog has
  // no entry. Default: 0.
  uint32_t (*nextDue)(uint32_t catId);
  // aupdSetFlag: sets a switch of the entry. Default: nothing.
  void (*setFlag)(uint32_t catId, uint32_t flag, uint32_t value);
  // aupdIntervalText: the text of an interval code. Default: empty.
  strBlock (*intervalText)(uint32_t mode);
  // aupdHandOver: the sync thread's periodic save hands the due scheduled
  // updates to the main window. Default: -1 (no list).
  statusCode (*handOver)();

  static constexpr auto members() {
    return std::tuple{&dbAutoUpdateHooks::getTime, &dbAutoUpdateHooks::setTimes, &dbAutoUpdateHooks::init,
                      &dbAutoUpdateHooks::getFlag, &dbAutoUpdateHooks::getMode,  &dbAutoUpdateHooks::nextDue,
                      &dbAutoUpdateHooks::setFlag, &dbAutoUpdateHooks::intervalText, &dbAutoUpdateHooks::handOver};
  }
};

// The catalog files' services around a reload of the database and the
// folder-info files of catalog folders.
struct dbReloadHooks {
  // lsAbortSyncThread: stops the sync thread and waits for it, answering
  // what it sends to the user-interface thread meanwhile. Default: nothing.
  void (*abortSyncThread)();
  // lsInitRCF: chooses the catalog folder (from the options record), with
  // ask the user choosing: 0. Default: 0.
  statusCode (*initRootFolder)(bool ask);
  // lsLoadCatalogs: makes the catalog storage anew and reads the headers of
  // the chosen catalog folder's catalog files. Default: makes the storage.
  statusCode (*loadCatalogs)(bool withSettings);
  // lsStartSyncThread. Default: nothing.
  void (*startSyncThread)();
  // lsReadFolderInfo with writing: stores the folder's label and texts in
  // its folder-info file. Default: 0.
  statusCode (*writeFolderInfo)(uint32_t folderId);
  // lsAs: an AutoSync pass over the catalog folder, taking into the tree what
  // came into it by other means. Default: nothing.
  void (*autoSync)(uint32_t folderId);

  static constexpr auto members() {
    return std::tuple{&dbReloadHooks::abortSyncThread, &dbReloadHooks::initRootFolder, &dbReloadHooks::loadCatalogs,
                      &dbReloadHooks::startSyncThread, &dbReloadHooks::writeFolderInfo, &dbReloadHooks::autoSync};
  }
};

const dbCatFileHooks& dbCatFiles();
const dbBlobHooks& dbBlobs();
const dbDriveHooks& dbDrive();
const dbModuleHooks& dbModules();
const dbFindHooks& dbFind();
const dbImageReaderHooks& dbImageReaders();
const dbMediaReaderHooks& dbMediaReaders();
const dbAudioTagHooks& dbAudioTags();
const dbAutoUpdateHooks& dbAutoUpdate();
const dbReloadHooks& dbReloadServices();

// Register a table (core/serviceTable.h): null entries keep their defaults;
// nullptr restores all.
void dbSetCatFileHooks(const dbCatFileHooks* t);
void dbSetAutoUpdateHooks(const dbAutoUpdateHooks* t);
void dbSetReloadHooks(const dbReloadHooks* t);
void dbSetBlobHooks(const dbBlobHooks* t);
void dbSetDriveHooks(const dbDriveHooks* t);
void dbSetModuleHooks(const dbModuleHooks* t);
void dbSetFindHooks(const dbFindHooks* t);
void dbSetImageReaderHooks(const dbImageReaderHooks* t);
void dbSetMediaReaderHooks(const dbMediaReaderHooks* t);
void dbSetAudioTagHooks(const dbAudioTagHooks* t);
// Register the non-null members over the table in use: modules that provide
// members of one table at start-up keep one another's.
void dbMergeModuleHooks(const dbModuleHooks& t);
void dbMergeMediaReaderHooks(const dbMediaReaderHooks& t);

// The tick source of the database (milliseconds of the monotonic clock, 32
// bits, compared by unsigned difference). Tests set their own; nullptr
// restores the clock.
uint32_t dbTick();
void dbSetTickSource(uint32_t (*tick)());
// Waits the milliseconds on the database's clock; tests set their own (which
// need not wait); nullptr restores the real wait.
void dbSleep(uint32_t ms);
void dbSetSleep(void (*sleep)(uint32_t ms));

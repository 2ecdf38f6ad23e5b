// Calls of the database into the subsystems above it (catalog files, the
// drive engine) and into database routines that other modules provide. Each
// owner registers its table at start-up; until then the defaults answer
// harmlessly, as noted at each entry. Tests register their own.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/token.h"
#include "platform/files.h"

struct CatHeader;
struct FDA;
struct strBlock;
struct blobIndex;
struct blobWriter;  // the BLOB engine's writer of previews

// The catalog files: loading a catalog's data, the checks around a save.
struct dbCatFileHooks {
  // Makes sure the catalog's item table, item data store and BLOB index are
  // in memory (lsLoadCatData): 0 when loaded. Default: -1 (the load fails;
  // tests fill the tables directly).
  statusCode (*loadCatData)(uint32_t catId, int32_t ask, int32_t flag);
  // Frees a catalog's items again (dbUnloadCatalog). Default: 0.
  statusCode (*unloadCatalog)(uint32_t catId, bool save);
  // Compares the catalog file's header with the record before a save
  // (lsCheckCatalog): stCatWholeFile, stCatChangedOnDisk or 0. Default: 0.
  statusCode (*checkCatalog)(CatHeader* header);
  // Reads the catalog file again (lsReloadCatalog). Default: 0.
  statusCode (*reloadCatalog)(uint32_t catId);
  // Logs the storage situation (lsLogStorage). Default: nothing.
  void (*logStorage)();

  static constexpr auto members() {
    return std::tuple{&dbCatFileHooks::loadCatData, &dbCatFileHooks::unloadCatalog, &dbCatFileHooks::checkCatalog, &dbCatFileHooks::reloadCatalog, &dbCatFileHooks::logStorage};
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
  // Reads a section's header and index at the offset. Default: -2.
  statusCode (*readIndex)(blobIndex* index, uint64_t offset, pf::fileHandle fd);
  // Writes the section header at newOffset for a section whose index and data
  // stay where they are (the gap becomes gap + old - new). Default: -1.
  statusCode (*writeHeader)(blobIndex* index, uint64_t oldOffset, uint64_t newOffset, pf::fileHandle fd);
  // Frees the index and clears it. Default: frees the entries.
  void (*init)(blobIndex* index);

  static constexpr auto members() {
    return std::tuple{&dbBlobHooks::writerPresent, &dbBlobHooks::sectionSize, &dbBlobHooks::writeSection, &dbBlobHooks::readIndex, &dbBlobHooks::writeHeader, &dbBlobHooks::init};
  }
};

// The drive engine (scan): whether a catalog's volume is mounted.
struct dbDriveHooks {
  // drveCatalogPath: 1 when the catalog's volume is online; its path in *path
  // when given. Default: 0.
  int32_t (*catalogPath)(uint32_t catId, strBlock* path);

  static constexpr auto members() {
    return std::tuple{&dbDriveHooks::catalogPath};
  }
};

// Database routines that other modules provide (the token engine, the
// catalog tree, the catalog file writer).
struct dbModuleHooks {
  // True when the object may not be changed (dbTokenIsReadOnly). Default: false.
  bool (*isReadOnly)(const Token* t);
  // Saves a catalog (dbSaveCatalog). Default: 0.
  statusCode (*saveCatalog)(uint32_t catId, blobWriter* w);

  static constexpr auto members() { return std::tuple{&dbModuleHooks::isReadOnly, &dbModuleHooks::saveCatalog}; }
};

const dbCatFileHooks& dbCatFiles();
const dbBlobHooks& dbBlobs();
const dbDriveHooks& dbDrive();
const dbModuleHooks& dbModules();

// Register a table (core/serviceTable.h): null entries keep their defaults;
// nullptr restores all.
void dbSetCatFileHooks(const dbCatFileHooks* t);
void dbSetBlobHooks(const dbBlobHooks* t);
void dbSetDriveHooks(const dbDriveHooks* t);
void dbSetModuleHooks(const dbModuleHooks* t);

// The tick source of the database (milliseconds of the monotonic clock, 32
// bits, compared by unsigned difference). Tests set their own; nullptr
// restores the clock.
uint32_t dbTick();
void dbSetTickSource(uint32_t (*tick)());

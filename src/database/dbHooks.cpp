// dbHooks: the tables through which the database calls the modules above it.
#include "database/dbHooks.h"

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "platform/sysInfo.h"

#include <atomic>

namespace {

statusCode defLoad(uint32_t, int32_t, int32_t) { return stFail; }
statusCode defUnload(uint32_t, bool) { return stOk; }
statusCode defCheck(CatHeader*) { return stOk; }
statusCode defReload(uint32_t) { return stOk; }
void defLogStorage() {}

bool defPresent(blobWriter*) { return false; }
uint64_t defSectionSize(blobWriter*) { return 0; }
statusCode defWriteSection(blobWriter*, pf::fileHandle, uint64_t) { return stOk; }
statusCode defReadIndex(blobIndex*, uint64_t, pf::fileHandle) { return -2; }
statusCode defWriteHeader(blobIndex*, uint64_t, uint64_t, pf::fileHandle) { return stFail; }
void defInit(blobIndex* index) {
  if (!index) return;
  memFreeDA(&index->entries);
  *index = blobIndex{};
}

int32_t defCatalogPath(uint32_t, strBlock*) { return 0; }

bool defReadOnly(const Token*) { return false; }
statusCode defSave(uint32_t, blobWriter*) { return stOk; }
statusCode defNormalize(Token*, const Token*) { return stNotFound; }
statusCode defFoundText(const Token*, uint32_t, strBlock text) {
  strFreeIfTemp(&text);
  return stFail;
}
statusCode defFoundRating(const Token*, int32_t) { return stFail; }
statusCode defFoundDate(const Token*, uint32_t) { return stFail; }
bool defHasBlob(uint32_t, uint32_t, uint32_t) { return false; }

statusCode defHitData(uint32_t, uint32_t, uint32_t, uint8_t** copy, uint32_t* length) {
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  return stNotFound;
}
uint32_t defItemFlags(const Token*) { return 0; }

statusCode defNewRecord(DA*) { return stFail; }
statusCode defSetRating(uint8_t*, uint32_t, int32_t) { return stFail; }
iptcParsed* defGetHeader(const uint8_t*, uint32_t) { return nullptr; }
statusCode defSetText(iptcParsed*, uint32_t, strBlock text) {
  memFreeDA(&text);
  return stFail;
}
statusCode defBuild(iptcParsed*, DA*) { return stFail; }
void defFreeParsed(iptcParsed*) {}
int16_t defGetField(const uint8_t*, uint32_t, uint32_t, strBlock*, uint32_t, int32_t) { return stFail; }
int16_t defExifNumber(const uint8_t*, uint32_t, uint32_t, double*) { return stFail; }
double defVideoValue(const uint8_t*, uint32_t, uint32_t) { return 0; }
strBlock defCodecName(uint32_t) { return strBlock{}; }

const dbCatFileHooks kCatFiles{defLoad, defUnload, defCheck, defReload, defLogStorage};
const dbBlobHooks kBlobs{defPresent, defSectionSize, defWriteSection, defReadIndex, defWriteHeader, defInit};
const dbDriveHooks kDrive{defCatalogPath};
const dbModuleHooks kModules{defReadOnly, defSave,     defNormalize, defFoundText,
                             defFoundRating, defFoundDate, defHasBlob};
const dbFindHooks kFind{defHitData, defItemFlags};
const dbReaderHooks kReaders{defNewRecord, defSetRating, defGetHeader,  defSetText,    defBuild,
                             defFreeParsed, defGetField, defExifNumber, defVideoValue, defCodecName};

dbCatFileHooks g_catFiles = kCatFiles;
dbBlobHooks g_blobs = kBlobs;
dbDriveHooks g_drive = kDrive;
dbModuleHooks g_modules = kModules;
dbFindHooks g_find = kFind;
dbReaderHooks g_readers = kReaders;

std::atomic<uint32_t (*)()> g_tick{nullptr};

// Copies the entries of t that are set over the defaults.
template <class T, class F>
void fill(F T::*member, T& target, const T& defaults, const T* t) {
  target.*member = (t && t->*member) ? t->*member : defaults.*member;
}
template <class T, class... F>
void install(T& target, const T& defaults, const T* t, F T::*... members) {
  (fill(members, target, defaults, t), ...);
}

}  // namespace

const dbCatFileHooks& dbCatFiles() { return g_catFiles; }
const dbBlobHooks& dbBlobs() { return g_blobs; }
const dbDriveHooks& dbDrive() { return g_drive; }
const dbModuleHooks& dbModules() { return g_modules; }
const dbFindHooks& dbFind() { return g_find; }
const dbReaderHooks& dbReaders() { return g_readers; }

void dbSetCatFileHooks(const dbCatFileHooks* t) {
  install(g_catFiles, kCatFiles, t, &dbCatFileHooks::loadCatData, &dbCatFileHooks::unloadCatalog,
          &dbCatFileHooks::checkCatalog, &dbCatFileHooks::reloadCatalog, &dbCatFileHooks::logStorage);
}
void dbSetBlobHooks(const dbBlobHooks* t) {
  install(g_blobs, kBlobs, t, &dbBlobHooks::writerPresent, &dbBlobHooks::sectionSize, &dbBlobHooks::writeSection,
          &dbBlobHooks::readIndex, &dbBlobHooks::writeHeader, &dbBlobHooks::init);
}
void dbSetDriveHooks(const dbDriveHooks* t) { install(g_drive, kDrive, t, &dbDriveHooks::catalogPath); }
void dbSetModuleHooks(const dbModuleHooks* t) {
  install(g_modules, kModules, t, &dbModuleHooks::isReadOnly, &dbModuleHooks::saveCatalog, &dbModuleHooks::normalize,
          &dbModuleHooks::setFoundIptcText, &dbModuleHooks::setFoundRating, &dbModuleHooks::setFoundDateCreated,
          &dbModuleHooks::hasBlob);
}
void dbSetFindHooks(const dbFindHooks* t) { install(g_find, kFind, t, &dbFindHooks::hitData, &dbFindHooks::itemFlags); }
void dbSetReaderHooks(const dbReaderHooks* t) {
  install(g_readers, kReaders, t, &dbReaderHooks::iptcNewRecord, &dbReaderHooks::iptcSetRating,
          &dbReaderHooks::iptcGetHeader, &dbReaderHooks::iptcSetText, &dbReaderHooks::iptcBuildRecord,
          &dbReaderHooks::iptcFreeParsed, &dbReaderHooks::iptcGetField, &dbReaderHooks::exifNumber,
          &dbReaderHooks::miVideoValue, &dbReaderHooks::miAudioCodecName);
}

uint32_t dbTick() {
  auto* f = g_tick.load(std::memory_order_acquire);
  return f ? f() : pf::tickCount();
}
void dbSetTickSource(uint32_t (*tick)()) { g_tick.store(tick, std::memory_order_release); }

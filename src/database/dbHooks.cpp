// dbHooks: the tables through which the database calls the modules above it.
#include "database/dbHooks.h"

#include "core/memoryEngine.h"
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

const dbCatFileHooks kCatFiles{defLoad, defUnload, defCheck, defReload, defLogStorage};
const dbBlobHooks kBlobs{defPresent, defSectionSize, defWriteSection, defReadIndex, defWriteHeader, defInit};
const dbDriveHooks kDrive{defCatalogPath};
const dbTokenHooks kTokens{defReadOnly, defSave};

dbCatFileHooks g_catFiles = kCatFiles;
dbBlobHooks g_blobs = kBlobs;
dbDriveHooks g_drive = kDrive;
dbTokenHooks g_tokens = kTokens;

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
const dbTokenHooks& dbTokens() { return g_tokens; }

void dbSetCatFileHooks(const dbCatFileHooks* t) {
  install(g_catFiles, kCatFiles, t, &dbCatFileHooks::loadCatData, &dbCatFileHooks::unloadCatalog,
          &dbCatFileHooks::checkCatalog, &dbCatFileHooks::reloadCatalog, &dbCatFileHooks::logStorage);
}
void dbSetBlobHooks(const dbBlobHooks* t) {
  install(g_blobs, kBlobs, t, &dbBlobHooks::writerPresent, &dbBlobHooks::sectionSize, &dbBlobHooks::writeSection,
          &dbBlobHooks::readIndex, &dbBlobHooks::writeHeader, &dbBlobHooks::init);
}
void dbSetDriveHooks(const dbDriveHooks* t) { install(g_drive, kDrive, t, &dbDriveHooks::catalogPath); }
void dbSetTokenHooks(const dbTokenHooks* t) {
  install(g_tokens, kTokens, t, &dbTokenHooks::isReadOnly, &dbTokenHooks::saveCatalog);
}

uint32_t dbTick() {
  auto* f = g_tick.load(std::memory_order_acquire);
  return f ? f() : pf::tickCount();
}
void dbSetTickSource(uint32_t (*tick)()) { g_tick.store(tick, std::memory_order_release); }

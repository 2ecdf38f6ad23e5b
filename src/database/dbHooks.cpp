// dbHooks: the tables through which the database calls the modules above it.
#include "database/dbHooks.h"

#include "core/memoryEngine.h"
#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbCatEvents.h"
#include "database/dbCatFolders.h"
#include "database/dbItemFiles.h"
#include "platform/folders.h"
#include "platform/sysInfo.h"
#include "resources/stringTable.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// In this first group the calls that must deliver something, a load or an open handle, fail, while
// those that only check or tidy up report success, so a caller can go on without the module.
statusCode defLoad(uint32_t, int32_t, int32_t) { return stFail; }
statusCode defCheck(CatHeader*) { return stOk; }
statusCode defReload(uint32_t) { return stOk; }
void defLogStorage() {}
// Leaves the handle unwritten, so the caller may use it only after a 0.
statusCode defOpenWrite(uint32_t, pf::fileHandle*) { return stFail; }
statusCode defDeleteFolderInfo(const strBlock&) { return stOk; }

// This answer and the next two agree: no writer, no bytes to reserve, and nothing written with
// success.
bool defPresent(blobWriter*) { return false; }
uint64_t defSectionSize(blobWriter*) { return 0; }
statusCode defWriteSection(blobWriter*, pf::fileHandle, uint64_t) { return stOk; }
statusCode defReadIndex(blobIndex*, uint64_t, pf::fileHandle, uint64_t) { return -2; }
statusCode defWriteHeader(blobIndex*, uint64_t, uint64_t, pf::fileHandle) { return stFail; }
void defInit(blobIndex* index) {
  if (!index) return;
  // The entries must be freed before the record is overwritten, since the assignment below drops
  // the only pointer this function has to them.
  memFreeDA(&index->entries);
  *index = blobIndex{};
}

statusCode defLoadIndex(uint32_t, blobIndex*, uint64_t, uint64_t) { return stFail; }
statusCode defFind(blobIndex*, uint32_t, uint32_t, uint32_t*) { return stNotFound; }
// -3 means no preview to overwrite, as opposed to -1 for a new one that is too long.
statusCode defOverwrite(blobIndex*, uint32_t, uint32_t, const void*, uint32_t) { return -3; }

int32_t defCatalogPath(uint32_t, strBlock*) { return 0; }
strBlock defUncShare(const strBlock&) { return strFromView(u""); }
strBlock defItemPath(const Token*, bool) { return strFromView(u""); }
// 255 is neither of the two real forms, 0 and 1, so it cannot pass for a found sidecar. The old
// content of *name is overwritten without being freed, so the caller should pass a block that owns
// nothing.
uint32_t defSidecar(const strBlock&, strBlock* name, uint8_t* form) {
  if (name) *name = strBlock{};
  if (form) *form = 255;
  return 0;
}
bool defIsVolumeRoot(const strBlock& path) {
  const std::string p = strToFileName(path);
  // A root is its own mount point. With a volume mounted at /mnt/disc, that path gives itself and
  // is a root, while /mnt/disc/a gives /mnt/disc and is not. An empty path is turned away first.
  return !p.empty() && pf::mountPointOf(p) == p;
}

statusCode defFoundText(const Token*, uint32_t, strBlock text) {
  // The text is passed over even when the call fails, so a temporary string is freed here; one
  // that is not temporary stays with its owner.
  strFreeIfTemp(&text);
  return stFail;
}
statusCode defFoundRating(const Token*, int32_t) { return stFail; }
statusCode defFoundDate(const Token*, uint32_t) { return stFail; }
// No output is passed, as only the answer whether the BLOB exists is wanted.
bool defHasBlob(uint32_t catId, uint32_t itemId, uint32_t kind) { return dbReadBlob(catId, itemId, kind, nullptr); }
bool defHasEvents(uint32_t catId) { return dbCatEventsUsesCatalog(catId); }
statusCode defVerify(uint32_t) { return stOk; }

// Clears both outputs, so a caller that frees the copy without looking at the status frees a null
// pointer.
statusCode defHitData(uint32_t, uint32_t, uint32_t, uint8_t** copy, uint32_t* length) {
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  return stNotFound;
}
uint32_t defItemFlags(const Token*) { return 0; }
statusCode defHitInfo(uint32_t, uint32_t, itemSummary*) { return stNotFound; }
// Writes all n entries, so a list never shows leftover values; -1 is also the answer for a single
// hit that is not found.
void defHitSizes(uint32_t, const uint32_t*, uint64_t n, int64_t* sizes) { std::fill(sizes, sizes + n, -1); }
statusCode defHitRef(uint32_t, uint32_t, Token*) { return stNotFound; }
strBlock defColumnValue(const Token*, uint16_t, uint32_t, int32_t) { return strBlock{}; }
statusCode defSetHitValue(const Token*, uint16_t, const strBlock&) { return stFail; }
statusCode defSetHitInfo(uint32_t, uint32_t, const itemSummary&) { return stNotFound; }
statusCode defSetHitData(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) { return stNotFound; }

uint32_t defGetTime(uint32_t, uint32_t) { return 0; }
statusCode defSetTimes(uint32_t, const uint32_t*, const uint32_t*, const uint32_t*) { return stFail; }
// Shared by every hook that takes and returns nothing.
void defNothing() {}
statusCode defInitRoot(bool) { return stOk; }
// Does real work: both lists are made anew, the catalogs before their folders, but no file is
// read. The status is that of the folder list.
statusCode defLoadCatalogs(bool) {
  dbInitCatList();
  return dbInitCatFldList();
}
statusCode defWriteFolderInfo(uint32_t) { return stOk; }
void defAutoSync(uint32_t) {}

statusCode defNewRecord(DA*) { return stFail; }
statusCode defSetRating(uint8_t*, uint32_t, int32_t) { return stFail; }
// With a null parsed record the whole chain still runs through: setting a text and building fail
// without touching it, and freeing does nothing.
iptcStrings* defGetHeader(const uint8_t*, uint32_t) { return nullptr; }
statusCode defSetText(iptcStrings*, uint32_t, strBlock text) {
  // The parsed record would have taken the string over, so it is freed here whatever its kind, and
  // the caller must not use it after the call.
  memFreeDA(&text);
  return stFail;
}
statusCode defBuild(iptcStrings*, DA*) { return stFail; }
void defFreeParsed(iptcStrings*) {}
int16_t defGetField(const uint8_t*, uint32_t, uint32_t, strBlock*, uint32_t, int32_t) { return stFail; }
int16_t defExifNumber(const uint8_t*, uint32_t, uint32_t, uint32_t*) { return stFail; }
double defVideoValue(const uint8_t*, uint32_t, uint32_t) { return 0; }
strBlock defCodecName(uint32_t) { return strBlock{}; }
int16_t defExifText(const uint8_t*, uint32_t, uint32_t, strBlock*, int32_t) { return stFail; }
bool defMediaClass(const uint8_t*, uint32_t) { return false; }
// Fills four slots in two tables, the image, video and audio texts and the audio tag text, which
// share one signature.
strBlock defRecordText(const uint8_t*, uint32_t, uint32_t) { return strFromView(u""); }
statusCode defAudioValue(const uint8_t*, uint32_t, uint32_t, uint32_t*) { return stFail; }
strBlock defDescription(uint32_t, uint32_t, bool) { return strFromResource(strIdNotAvailable); }
uint32_t defAudioTagNumber(const uint8_t*, uint32_t, uint32_t) { return 0; }

uint64_t defFreeSpace(uint32_t) { return 0; }
// This is -1 as an unsigned number, so callers must compare for equality; a test for less than
// zero would never be true.
uint32_t defHitInt(const Token*, uint32_t) { return 0xFFFFFFFFu; }
uint32_t defHitLabel(const Token*) { return 0; }
// 0 is a valid rating, so "none" needs a value outside 0-5.
int32_t defHitRating(const Token*) { return -1; }
statusCode defSetHitLabel(const Token*, uint32_t) { return stFail; }
statusCode defRemoveHit(const Token*) { return stFail; }
strBlock defHitText(const Token*, uint16_t) { return strBlock{}; }
// 0 would be the depth of an item at the top, so "unknown" is -1.
int32_t defHitDepth(const Token*) { return -1; }
uint32_t defImageValue(const uint8_t*, uint32_t, uint32_t) { return 0; }
strBlock defSummary(const uint8_t*, uint32_t) { return strFromView(u""); }
uint32_t defGetFlag(uint32_t, uint32_t) { return 0; }
uint32_t defGetMode(uint32_t) { return 0xFFFFFFFFu; }
uint32_t defNextDue(uint32_t) { return 0; }
void defSetFlag(uint32_t, uint32_t, uint32_t) {}
strBlock defIntervalText(uint32_t) { return strBlock{}; }
statusCode defHandOver() { return stFail; }

// constinit makes the table ready before any constructor runs, so a module may register from one
// of its own. The initialisers here and below go by position and must follow the struct's field
// order: defDeleteFolderInfo comes before defOpenWrite here, though it is defined after it.
// Entries of equal signature can be swapped without a compile error.
constinit serviceTable<dbCatFileHooks> g_catFiles{
    {defLoad, defCheck, defReload, defLogStorage, defDeleteFolderInfo, defOpenWrite, defFreeSpace}};
// Without an engine there is no writer, and an append reports plain failure, not the -108 that
// stands for a reached limit.
blobWriter* defOpenWriter(bool) { return nullptr; }
statusCode defAppend(blobWriter*, uint32_t, uint32_t, uint32_t, const void*) { return stFail; }
void defCloseWriter(blobWriter*) {}
statusCode defPhotoPreview(uint32_t, uint32_t, DA*) { return stFail; }
statusCode defPhotoPreviewImage(uint32_t, uint32_t, uint32_t*, uint32_t*, uint32_t*) { return stFail; }
gdiPicture* defPreviewPicture(const uint8_t*, uint32_t, int16_t, bool, uint32_t, bool, photoPreviewInfo*) {
  return nullptr;
}
void defDeletePicture(gdiPicture*) {}

constinit serviceTable<dbBlobHooks> g_blobs{
    {defPresent, defSectionSize, defWriteSection, defReadIndex, defWriteHeader, defInit, defOpenWriter, defAppend,
     defCloseWriter, defLoadIndex, defFind, defOverwrite}};
constinit serviceTable<dbDriveHooks> g_drive{
    {defCatalogPath, defUncShare, defItemPath, defIsVolumeRoot, defSidecar}};
constinit serviceTable<dbModuleHooks> g_modules{
    {defFoundText, defFoundRating, defFoundDate, defHasBlob, defHasEvents, defVerify}};
constinit serviceTable<dbFindHooks> g_find{{defHitData, defItemFlags, defHitInfo, defHitSizes, defHitRef, defColumnValue,
                                            defSetHitValue, defSetHitInfo, defSetHitData, defHitInt, defHitLabel,
                                            defHitRating, defSetHitLabel, defRemoveHit, defHitText, defHitDepth}};
constinit serviceTable<dbImageReaderHooks> g_imageReaders{
    {defNewRecord, defSetRating, defGetHeader, defSetText, defBuild, defFreeParsed, defGetField, defExifNumber,
     defExifText}};
// defMediaClass stands for audio, image and video in turn, so by default a record belongs to no
// class; defRecordText follows for the three kinds of text.
constinit serviceTable<dbMediaReaderHooks> g_mediaReaders{{defVideoValue, defImageValue, defCodecName, defMediaClass, defMediaClass,
                                                          defMediaClass, defRecordText, defRecordText, defRecordText,
                                                          defAudioValue, defDescription, defPhotoPreview,
                                                          defPhotoPreviewImage, defPreviewPicture,
                                                          defDeletePicture}};
constinit serviceTable<dbAudioTagHooks> g_audioTags{{defRecordText, defAudioTagNumber, defSummary}};
constinit serviceTable<dbAutoUpdateHooks> g_autoUpdate{
    {defGetTime, defSetTimes, defNothing, defGetFlag, defGetMode, defNextDue, defSetFlag, defIntervalText, defHandOver}};
// defNothing fills both the stop and the start of the sync thread: by default none is started, so
// there is none to wait for.
constinit serviceTable<dbReloadHooks> g_reload{
    {defNothing, defInitRoot, defLoadCatalogs, defNothing, defWriteFolderInfo, defAutoSync}};

// Null means the real clock or the real wait. Atomic because one thread may replace the function
// while others call it.
std::atomic<uint32_t (*)()> g_tick{nullptr};
std::atomic<void (*)(uint32_t)> g_sleep{nullptr};

}  // namespace

// Callers reach a hook through these, as in dbBlobs().find(...). Each member has a default above
// and a null entry falls back to it, so no null check is needed before a call.
const dbCatFileHooks& dbCatFiles() { return g_catFiles.get(); }
const dbBlobHooks& dbBlobs() { return g_blobs.get(); }
const dbDriveHooks& dbDrive() { return g_drive.get(); }
const dbModuleHooks& dbModules() { return g_modules.get(); }
const dbFindHooks& dbFind() { return g_find.get(); }
const dbImageReaderHooks& dbImageReaders() { return g_imageReaders.get(); }
const dbMediaReaderHooks& dbMediaReaders() { return g_mediaReaders.get(); }
const dbAudioTagHooks& dbAudioTags() { return g_audioTags.get(); }
const dbAutoUpdateHooks& dbAutoUpdate() { return g_autoUpdate.get(); }
const dbReloadHooks& dbReloadServices() { return g_reload.get(); }

void dbSetCatFileHooks(const dbCatFileHooks* t) { g_catFiles.set(t); }
void dbSetAutoUpdateHooks(const dbAutoUpdateHooks* t) { g_autoUpdate.set(t); }
void dbSetReloadHooks(const dbReloadHooks* t) { g_reload.set(t); }
void dbSetBlobHooks(const dbBlobHooks* t) { g_blobs.set(t); }
void dbSetDriveHooks(const dbDriveHooks* t) { g_drive.set(t); }
// Replaces the whole table: if one module set hasBlob and another then registers a table with only
// catHasEvents, hasBlob is back at its default. The merge form below keeps both.
void dbSetModuleHooks(const dbModuleHooks* t) { g_modules.set(t); }
void dbSetFindHooks(const dbFindHooks* t) { g_find.set(t); }
void dbSetImageReaderHooks(const dbImageReaderHooks* t) { g_imageReaders.set(t); }
void dbSetMediaReaderHooks(const dbMediaReaderHooks* t) { g_mediaReaders.set(t); }
void dbSetAudioTagHooks(const dbAudioTagHooks* t) { g_audioTags.set(t); }
void dbMergeModuleHooks(const dbModuleHooks& t) { g_modules.merge(t); }
void dbMergeMediaReaderHooks(const dbMediaReaderHooks& t) { g_mediaReaders.merge(t); }

uint32_t dbTick() {
  // The pointer is loaded once and that copy is both tested and called, so a reset to null by
  // another thread cannot fall in between. Callers subtract ticks as unsigned numbers, which
  // survives the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  auto* f = g_tick.load(std::memory_order_acquire);
  return f ? f() : pf::tickCount();
}
// The release pairs with the acquire in dbTick, so whatever was written before the source was set
// is visible to it when it is called.
void dbSetTickSource(uint32_t (*tick)()) { g_tick.store(tick, std::memory_order_release); }

// Independent of the tick source: a test that sets only the ticks still waits in real time here.
void dbSleep(uint32_t ms) {
  auto* f = g_sleep.load(std::memory_order_acquire);
  if (f) f(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
// The function stays in use until another is set, so a test has to pass nullptr when it ends.
void dbSetSleep(void (*sleep)(uint32_t)) { g_sleep.store(sleep, std::memory_order_release); }

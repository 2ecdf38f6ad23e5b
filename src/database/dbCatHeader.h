// The catalog header accessors: callers never keep a header; they ask by
// catalog id for one value or test at a time. Each routine looks the catalog
// up (dbGetCatPtr, with its log line) and gives the answer noted at it for id
// 0xFFFFFFFF or a catalog not in the list ("unknown").
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"

struct CatHeader;

// format, and fileAccess in *access when given; unknown: -1.
int32_t dbCatFormat(uint32_t catId, uint16_t* access = nullptr);
// mediumKind, and fileSystem in *fileSystem when given; unknown: -1.
int32_t dbCatKind(uint32_t catId, uint32_t* fileSystem = nullptr);
// Store the kind (0..30) or file system (0..21) and mark the header changed:
// 0; -1 for a value beyond the range or an unknown catalog.
statusCode dbSetCatKind(uint32_t catId, uint32_t kind);
statusCode dbSetCatFileSystem(uint32_t catId, uint32_t fileSystem);
// fileAccess; unknown: -1.
int32_t dbCatProtection(uint32_t catId);
// 2 becomes 4 for readOnly false, 4 becomes 2 for true, anything else stays;
// a change posts the token-changed event (32771). 0; -1 while the catalog is
// being saved, scanned or updated, or when unknown.
statusCode dbSetCatProtection(uint32_t catId, bool readOnly);
// modifiedBy (modifier) or createdBy; unknown: 0xFFFFFFFF.
uint32_t dbCatVersionStamp(uint32_t catId, bool modifier);
// Milliseconds since lastUseTick; unknown: 0.
uint32_t dbCatIdleTime(uint32_t catId);

// A copy of the item table's descriptor (sharing its buffer): 0; unknown: stNotFound, logged.
statusCode dbCatItemTable(uint32_t catId, DA* out);
// A copy of the item data store's descriptor; with mark, use flag 0x0010 is
// set until dbCatSetItemStore puts a descriptor back with unmark. 0; unknown:
// stNotFound, logged.
statusCode dbCatGetItemStore(uint32_t catId, FDA* out, bool mark);
statusCode dbCatSetItemStore(uint32_t catId, const FDA* store, bool unmark);

bool dbCatIsLoaded(uint32_t catId);        // the item table has capacity
bool dbCatIsExtended(uint32_t catId);      // catFlagUtf8Texts
bool dbCatSizesFromItems(uint32_t catId);  // a folder catalog
bool dbCatIsAudioCD(uint32_t catId, bool alsoExtended);
bool dbCatIsExtAudioCD(uint32_t catId);
uint8_t dbCatNameFlag(uint32_t catId);  // viaShortcut; unknown: 0
bool dbCatIsRemovable(uint32_t catId);  // kinds 4-8, 10-17, 19-21
// Kind 9, or entry 512, or an entry 513 that starts with "//" or two
// backslashes; the store decides also for an unknown catalog.
bool dbCatIsNetwork(uint32_t catId);
bool dbCatHasPreviews(uint32_t catId);
// The low 7 bits of the disc record's last word for an audio CD with a
// record that holds it; unknown or no audio CD: 0xFF.
uint8_t dbCatAudioCdMode(uint32_t catId);
// The disc record's first word (seconds); 0 when missing or no audio CD.
// A header given is used instead of the lookup.
uint32_t dbCatAudioCdDuration(uint32_t catId, CatHeader* header = nullptr);
// Number of audio tracks of an audio CD (cached once counted); 0 otherwise.
uint32_t dbCatTrackCount(uint32_t catId, CatHeader* header = nullptr);
// The bit of the option number (catOpt*); false for other numbers.
bool dbCatOptionBit(uint32_t catId, uint32_t option);
// Sets catOptionIncomplete (marked for repair) without marking anything changed.
void dbCatSetIncomplete(uint32_t catId);
// Whether the catalog's volume is online (1): the answer of the last test
// when one was made and it is younger than 22,000 ms (or any stored answer
// with anyCached); otherwise the drive engine tests it. Unknown: 0.
uint8_t dbCatOnline(uint32_t catId, bool anyCached);

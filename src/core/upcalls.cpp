// Upcalls: the tables through which the foundation calls higher subsystems.
#include "core/upcalls.h"

#include "core/memoryEngine.h"
#include "core/serviceTable.h"

namespace {

int32_t defGetInt(uint32_t id) { return id == prfLoggingLevel ? 1 : -1; }
bool defGetBool(uint32_t) { return false; }
// Leaves the out block unwritten, so a caller must pass an initialised one and check the status
// before reading it.
statusCode defGetString(strBlock*, uint32_t, bool) { return stNotFound; }
// Reports success with nothing added to the zip; only a null writer fails.
statusCode defConfigFileNames(void* w) { return w ? stOk : stFail; }

statusCode defTokenText(strBlock*, const Token*, uint16_t, int32_t, int32_t) { return stNotFound; }
uint64_t defTokenValue(const Token*, uint16_t) { return ~0ull; }
uint32_t defCatValue(uint32_t, uint16_t) { return 0; }
int32_t defCatFormat(uint32_t, int32_t*) { return 0; }
bool defFalseCat(uint32_t) { return false; }
bool defFalseToken(const Token*) { return false; }
statusCode defCatDisplayName(strBlock*, uint32_t) { return stNotFound; }
// Ends the buffer at its first character before failing, so a caller that ignores the status still
// reads an empty name. A null buffer is allowed.
statusCode defItemName(uint32_t, uint32_t, uint32_t, char* buf) {
  if (buf) buf[0] = 0;
  return stNotFound;
}
statusCode defTokenParent(Token*, const Token*) { return stNotFound; }
statusCode defTokenTextTemp(strBlock*, const Token*, uint16_t) { return stNotFound; }
void* defStore() { return nullptr; }

// Without a main window nobody shows a message text, whose storage passes to
// the receiver: free it here.
uint16_t defPostMessage(uint32_t appEvent, void* payload, int64_t) {
  if (appEvent == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

// With true, dbCatNotify runs its request itself. False would send it to defPostMessage, which
// drops it, and the request would keep its initial stFail.
bool defOnUiThread() { return true; }

// Initialised at compile time, so the defaults already answer calls made while other files'
// statics are being built.
constinit serviceTable<prefsUpcalls> g_prefs{{defGetInt, defGetBool, defGetString, defConfigFileNames}};
// Entries match the members of dbUpcalls by position, and some share a signature, so two swapped
// ones can still compile. defFalseToken serves both tokenInLockedFolder and tokenIsValidKind.
constinit serviceTable<dbUpcalls> g_db{{defTokenText, defTokenValue, defCatValue, defCatFormat, defFalseCat,
                                        defFalseToken, defCatDisplayName, defItemName, defTokenParent,
                                        defFalseToken, defTokenTextTemp, defStore, defStore}};
constinit serviceTable<shellUpcalls> g_shell{{defPostMessage, defOnUiThread}};

}  // namespace

const prefsUpcalls& prefsUp() { return g_prefs.get(); }
const dbUpcalls& dbUp() { return g_db.get(); }
const shellUpcalls& shellUp() { return g_shell.get(); }

void setPrefsUpcalls(const prefsUpcalls* t) { g_prefs.set(t); }
void setDbUpcalls(const dbUpcalls* t) { g_db.set(t); }
void setShellUpcalls(const shellUpcalls* t) { g_shell.set(t); }

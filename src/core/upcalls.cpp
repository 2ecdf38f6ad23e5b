#include "core/upcalls.h"

#include "core/memoryEngine.h"

#include <cstddef>

namespace {

int32_t defGetInt(uint32_t id) { return id == 46 ? 1 : -1; }
bool defGetBool(uint32_t) { return false; }
statusCode defGetString(strBlock*, uint32_t, bool) { return stNotFound; }
statusCode defConfigFileNames(void* w) { return w ? stOk : stFail; }

statusCode defTokenText(strBlock*, const Token*, uint16_t, int32_t, int32_t) { return stNotFound; }
uint64_t defTokenValue(const Token*, uint16_t) { return ~0ull; }
uint32_t defCatValue(uint32_t, uint16_t) { return 0; }
int32_t defCatFormat(uint32_t, int32_t*) { return 0; }
bool defFalseCat(uint32_t) { return false; }
bool defFalseToken(const Token*) { return false; }
statusCode defCatDisplayName(strBlock*, uint32_t) { return stNotFound; }
statusCode defItemName(uint32_t, uint32_t, uint32_t, char* buf) {
  if (buf) buf[0] = 0;
  return stNotFound;
}
statusCode defTokenParent(Token*, const Token*) { return stNotFound; }
statusCode defTokenTextTemp(strBlock*, const Token*, uint16_t) { return stNotFound; }
void* defStore() { return nullptr; }

// Without a main window nobody shows a message text (32813), whose storage
// passes to the receiver: free it here.
uint16_t defPostMessage(uint32_t appEvent, void* payload, int64_t) {
  if (appEvent == 32813 && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

bool defOnUiThread() { return true; }

const prefsUpcalls kPrefsDefaults{defGetInt, defGetBool, defGetString, defConfigFileNames};
const dbUpcalls kDbDefaults{defTokenText, defTokenValue, defCatValue, defCatFormat, defFalseCat,
                            defFalseToken, defCatDisplayName, defItemName, defTokenParent,
                            defFalseToken, defTokenTextTemp, defStore, defStore};
const shellUpcalls kShellDefaults{defPostMessage, defOnUiThread};

prefsUpcalls g_prefs = kPrefsDefaults;
dbUpcalls g_db = kDbDefaults;
shellUpcalls g_shell = kShellDefaults;

// Copies the non-null entries of a table over the defaults.
template <typename T>
void install(T& target, const T& defaults, const T* t) {
  target = defaults;
  if (!t) return;
  using fn = void (*)();
  constexpr size_t n = sizeof(T) / sizeof(fn);
  auto* dst = reinterpret_cast<fn*>(&target);
  auto* src = reinterpret_cast<const fn*>(t);
  for (size_t i = 0; i < n; ++i)
    if (src[i]) dst[i] = src[i];
}

}  // namespace

const prefsUpcalls& prefsUp() { return g_prefs; }
const dbUpcalls& dbUp() { return g_db; }
const shellUpcalls& shellUp() { return g_shell; }

void setPrefsUpcalls(const prefsUpcalls* t) { install(g_prefs, kPrefsDefaults, t); }
void setDbUpcalls(const dbUpcalls* t) { install(g_db, kDbDefaults, t); }
void setShellUpcalls(const shellUpcalls* t) { install(g_shell, kShellDefaults, t); }

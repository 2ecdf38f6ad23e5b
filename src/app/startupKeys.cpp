/*
 * Applies the overrides asked for by keys held down during start. The keyboard is read once into a
 * bit set, and each key is then tested on its own, so several can act in one start. The order
 * matters: the reset to defaults runs before the steps that set single options, which would
 * otherwise be lost. What succeeded is left in mainStartupKeyFlags.
 */
#include "app/startupKeys.h"

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "platform/keyProbe.h"
#include "prefs/options.h"
#include "prefs/optionsConfig.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsRegistry.h"

startupKeyFlags mainStartupKeyFlags{};

namespace {

// Replaces the real keyboard reading when set; null goes back to it.
startupKeyProbe g_probe = nullptr;

// The options text before a reset; its failure does not stop the reset.
void exportBefore() {
  strBlock path{};
  const statusCode st = optExportText(&path);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  memFreeDA(&path);
}

}  // namespace

void mainSetStartupKeyProbe(startupKeyProbe probe) { g_probe = probe; }

int16_t mainStartupKeys() {
  // Cleared first, so a call that can't read the keyboard leaves no flags of an earlier one.
  mainStartupKeyFlags = {};
  uint32_t held = 0;
  const bool read = g_probe ? g_probe(&held) : pf::keyProbeRead(&held);
  if (!read) {
    logMsg(logDetail, "startup keys: no X server to read the keyboard from, no key held", 0, 0, LOGSRC, __LINE__);
    return 0;
  }
  startupKeyFlags& f = mainStartupKeyFlags;

  // Tested before the reset below, so it sees the user's own setting for the cache.
  if ((held & pf::keyLeftShift) && optGetBool(prfUseQlc)) {
    const statusCode st = lsRemoveQlc();
    if (st == stOk) {
      f.qlcRemoved = true;
      logMsg(logNormal, "quickLaunchCache override by startup command key.", 0, 0, LOGSRC, __LINE__);
    } else {
      logMsg(logNormal, "startup key: the quick launch cache could not be removed", st, 0, LOGSRC, __LINE__);
    }
  }
  // Either key is enough. With Space held as well, the defaults are set here and logging level 2
  // is then put on top, leaving both prefsReset and loggingRaised set.
  if (held & (pf::keyEscape | pf::keyDigit1)) {
    exportBefore();
    options();
    const statusCode del = optDeleteStored();
    // A failed delete is logged, and the record in memory is still set to defaults.
    if (del != stOk) logErr(del, LOGSRC, __LINE__);
    optDefaults(optRecord(), optGroupAll);
    f.prefsReset = true;
    logMsg(logNormal, "preferences override (reset to defaults!) by startup command key.", 0, 0, LOGSRC, __LINE__);
  }
  // Needs both keys, unlike the Escape or 1 test above.
  if ((held & pf::keyF8) && (held & pf::keyCtrl)) {
    logMsg(logNormal, "F8 was pressed during startup! trying to enable debug menu!", optGetBool(prfShowDebugMenu), 0,
           LOGSRC, __LINE__);
    if (optSetBool(prfShowDebugMenu, 1))
      logMsg(logNormal, "activated the internal debug menu by startup command key.", 0, 0, LOGSRC, __LINE__);
  }
  if (held & pf::keyF7) {
    exportBefore();
    options();
    strBlock none = strFromView(std::u16string_view());
    optSetString(RootCatFolder, none, 0);
    memFreeDA(&none);
    f.rcfReset = true;
    logMsg(logNormal, "preferences override (reset RCF to default!) by startup command key.", 0, 0, LOGSRC, __LINE__);
  }
  if ((held & pf::keySpace) && optSetInt(prfLoggingLevel, 2)) {
    f.loggingRaised = true;
    logMsg(logNormal, "set Logging to Level 2 by startup command key.", 0, 0, LOGSRC, __LINE__);
  }
  // Comes last, after the steps above have written their log lines.
  if (held & pf::keyRightShift) {
    const statusCode st = optPackLogs(true, false, nullptr);
    if (st == stOk) {
      f.logsPacked = true;
      logMsg(logNormal, "prepared latest logfile(s) due to startup command key.", 0, 0, LOGSRC, __LINE__);
    } else {
      logMsg(logNormal, "startup key: the log files could not be packed", st, 0, LOGSRC, __LINE__);
    }
  }
  // Counts successes, not keys: a left Shift whose cache removal failed leaves it false. Ctrl with
  // F8 has no flag and does not count.
  f.startupKeyUsed = f.qlcRemoved || f.prefsReset || f.rcfReset || f.loggingRaised || f.logsPacked;
  return 0;
}

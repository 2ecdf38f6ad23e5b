// The start-up keys: repairs a user asks for by holding keys while the
// program starts, before its window exists. The keyboard is read once
// (platform/keyProbe.h); the repairs run in this order, each when its keys
// are held:
//
//   left Shift   with prfUseQlc on: the quick launch cache is deleted
//   Esc or 1     the options text is written, every stored option deleted and
//                all defaults set
//   Ctrl+F8      the debug menu is switched on (Alt may be held as well; the
//                desktop takes Ctrl+Alt+F8 for a console switch)
//   F7           the options text is written and the stored catalog folder
//                emptied in the record, so that this run uses the default one
//   Space        the logging level becomes 2
//   right Shift  the latest logs of both programs are packed
//
// Each writes its log line; nothing reaches the settings store but the
// deletions of Esc/1. A repair that fails is logged and the start goes on.
#pragma once
#include <cstdint>

// Which repairs were made; startupKeyUsed when any of the five but the
// debug menu's was, which makes the initialisation show the start-up report.
struct startupKeyFlags {
  bool qlcRemoved, prefsReset, rcfReset, loggingRaised, logsPacked;
  bool startupKeyUsed;
};
extern startupKeyFlags mainStartupKeyFlags;

// Reads the keys (platform/keyProbe.h bits) into *held; false when no
// keyboard could be read. Tests script it; null restores the X probe.
using startupKeyProbe = bool (*)(uint32_t* held);
void mainSetStartupKeyProbe(startupKeyProbe probe);

// Runs the repairs of the keys held: 0, the start goes on.
int16_t mainStartupKeys();

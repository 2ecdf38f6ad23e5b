// The display layer's small services that every window uses: its set-up at
// start-up, the wait and arrow cursors, the two feedback sounds, the dialog
// font of a control, opening a path or web address with the desktop, and
// opening an item that is a saved web link. They run on the UI thread; the
// cursors and the sound may be asked for from a worker, whose call then runs
// there.
#pragma once
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

class QWidget;

// Sound kinds of dspBeep.
enum : uint32_t {
  dspSoundFailure = 1,  // an action was refused or failed
  dspSoundDone = 0,     // (any other kind) a longer task ended
};
// The system sounds the kinds stand for (the style bits of their icons).
enum : uint32_t {
  dspSystemSoundDefault = 0x00,
  dspSystemSoundAsterisk = 0x40,
};

// The object names of the two windows the design registers classes for.
inline constexpr const char* dspTokenExplorerName = "HolmvaneTokenExplorer";
inline constexpr const char* dspAutoUpdateName = "OrvistoAutoUpdate";

// Once, at the engine's start, before any window of the frame: makes the
// registry of window records. 0.
statusCode dspInit();

// The wait cursor, or the arrow again, over the whole program: one override
// of Qt's cursor stack that these two put on and take off, so that the
// stack stays balanced however often either is called. True.
bool dspSetWaitCursor();
bool dspSetArrowCursor();

// Plays the sound of the kind: the failure sound (asterisk) for 1, the
// default beep for any other. Every request is also recorded.
void dspBeep(uint32_t kind);
// Plays the system sound of a message box's icon (its uiBox* icon bits).
void dspSystemSound(uint32_t sound);
// The system sounds requested so far (for tests), and their reset.
std::vector<uint32_t> dspBeepsRequested();
void dspClearBeeps();

// Sets the font on the control and returns it: the given font, or one made
// from the control's own with italics off, the pixel size |height| (a
// negative height asks for the character height; 0 keeps the size) and bold
// or normal weight. The face name is not used.
QFont dspSetCtlFont(QWidget* control, const QFont* font, const QString& faceName, int height, bool bold);

// Opens the path or web address with the desktop's opener, whole (a string
// with the temporary mark is freed). 0; a text the opener refuses is
// logged.
statusCode dspShellOpen(strBlock text);

// Opens an item that is a saved web link (a name ending in ".url" or
// ".webloc"): its stored target (item data 9, flag 0x100000) when it is a
// web or mail address (http, https, ftp, mailto; any other target is
// refused with a log line and the failure sound), else the item's file.
// 0 when handled; -1 for a token that is not such an item (the caller opens
// it itself).
statusCode dspOpenLinkItem(const Token& t);
// True for the targets a link item may open.
bool dspIsWebTarget(std::u16string_view target);

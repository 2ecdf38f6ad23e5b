/*
 * Gives the program's windows their cursors, feedback sounds, control fonts and the ways to open a
 * path or a saved link. The cursor calls do their work on the UI thread, where one flag tells
 * whether our override is on Qt's stack; a sound is first recorded under a lock and then played. A
 * saved link enters at dspOpenLinkItem, which puts the stored target through dspIsWebTarget before
 * dspShellOpen hands it to the desktop.
 */
#include "uiservices/display.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <cstdlib>
#include <mutex>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "database/dbFieldIds.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/utilityPrc.h"
#include "uiservices/appEvents.h"
#include "uiservices/progress.h"

namespace {

// Our one override on Qt's cursor stack (UI thread only).
bool g_waitShown = false;

// Guards g_beeps, since a worker may request a sound while another thread reads or clears the
// list.
std::mutex g_beepLock;
std::vector<uint32_t> g_beeps;

constexpr uint32_t kItemLinkTarget = 9;  // the item data of a saved web link's target

// Folds A to Z in s only, so end must be given in lower case: "j.URL" matches u".url", while an
// end of u".URL" would match nothing.
bool endsWithNoCase(std::u16string_view s, std::u16string_view end) {
  if (s.size() < end.size()) return false;
  s = s.substr(s.size() - end.size());
  for (size_t i = 0; i < end.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

statusCode dspInit() {
  dspWndRecInit();
  return stOk;
}

bool dspSetWaitCursor() {
  uiRunOnUiThread([] {
    // A second push would need a second restore, so a repeated call changes the override that is
    // already on the stack.
    if (g_waitShown) {
      QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
      return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_waitShown = true;
  });
  return true;
}

bool dspSetArrowCursor() {
  uiRunOnUiThread([] {
    if (!g_waitShown) return;
    QApplication::restoreOverrideCursor();
    g_waitShown = false;
  });
  return true;
}

void dspBeep(uint32_t kind) {
  dspSystemSound(kind == dspSoundFailure ? dspSystemSoundAsterisk : dspSystemSoundDefault);
}

void dspSystemSound(uint32_t sound) {
  {
    std::lock_guard lock(g_beepLock);
    g_beeps.push_back(sound);
  }
  // Qt has one system beep for both sounds; a worker does not wait for it.
  if (onUiThread()) QApplication::beep();
  else if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

std::vector<uint32_t> dspBeepsRequested() {
  std::lock_guard lock(g_beepLock);
  return g_beeps;
}

void dspClearBeeps() {
  std::lock_guard lock(g_beepLock);
  g_beeps.clear();
}

QFont dspSetCtlFont(QWidget* control, const QFont* font, const QString&, int height, bool bold) {
  QFont f;
  if (font) {
    f = *font;
  } else {
    f = control ? control->font() : QApplication::font();
    f.setItalic(false);
    if (height != 0) f.setPixelSize(std::abs(height));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
  }
  if (control) {
    control->setFont(f);
    control->update();
  }
  return f;
}

statusCode dspShellOpen(strBlock text) {
  // The copy comes first because the next line may free the text; from there on only the copy is
  // used.
  strBlock own = strDuplicate(text);
  strFreeIfTemp(&text);
  if (strLength(own) && uShellOpenPath(own, false) != stOk)
    logMsgStr(logNormal, own, "dspShellOpen: the desktop's opener refused: ", 0, 0, 0, LOGSRC, __LINE__);
  memFreeDA(&own);
  return stOk;
}

bool dspIsWebTarget(std::u16string_view target) {
  size_t colon = target.find(u':');
  if (colon == std::u16string_view::npos) return false;
  std::u16string scheme(target.substr(0, colon));
  for (char16_t& c : scheme)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  if (scheme == u"mailto") return colon + 1 < target.size();
  if (scheme != u"http" && scheme != u"https" && scheme != u"ftp") return false;
  // An address with a host after "//", and nothing the opener could read
  // as a second argument or a control.
  if (target.substr(colon + 1, 2) != u"//" || target.size() <= colon + 3) return false;
  for (char16_t c : target)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

statusCode dspOpenLinkItem(const Token& t) {
  if (t.kind != tokenKindItem) return stFail;
  strBlock name = dbTokenText(t, fieldFileName, 0, 0);
  const std::u16string_view n = strView(name);
  const bool link = !n.empty() && (endsWithNoCase(n, u".url") || endsWithNoCase(n, u".webloc"));
  // n is a view into name, so the endings have to be tested before this frees it.
  memFreeDA(&name);
  if (!link) return stFail;
  if (dbItemFlags(t.id2, t.id3) & itemFlagDocText) {
    strBlock target = dbTokenText(t, kItemLinkTarget, 0, 0);
    if (dspIsWebTarget(strView(target))) {
      dspShellOpen(target);
    } else {
      // A link from a volume made elsewhere may point at anything: only web
      // and mail addresses are opened.
      logMsgStr(logNormal, target, "dspOpenLinkItem: link target refused: ", 0, t.id2, t.id3, LOGSRC, __LINE__);
      // A refused target still ends in stOk: stFail would tell the caller to open the item itself.
      dspBeep(dspSoundFailure);
    }
    memFreeDA(&target);
  } else {
    drveOpenToken(t, false, true, false);
  }
  return stOk;
}

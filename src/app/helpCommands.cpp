// The Help menu's commands and Show ToolTips.
#include "app/helpCommands.h"

#include <QAction>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "frame/mainMenu/mainMenuState.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsHelpers.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/updateCheck.h"
#include "resources/commandIds.h"

namespace {

constexpr uint32_t cmdShowToolTips = 40019, cmdDocumentation = 40022, cmdWebsite = 40023, cmdMailAuthor = 40046,
                   cmdShowLogfile = 40053, cmdVideoTutorials = 40092, cmdFacebook = 40093, cmdMastodon = 40094,
                   cmdFaq = 40181;
constexpr uint32_t kFaqAddress = 9306, kVideoAddress = 8785, kDocumentationName = 8405;
constexpr char16_t kDefaultDocumentation[] = u"readme.pdf";

struct addressRow {
  uint32_t command;
  uint32_t stringId;           // the address in the string table, or 0
  std::u16string_view address;  // else the address itself
};
constexpr addressRow kAddresses[] = {
    {cmdFaq, kFaqAddress, {}},
    {cmdVideoTutorials, kVideoAddress, {}},
    {cmdWebsite, 0, u"https://orvisto.example/"},
    {cmdMailAuthor, 0, u"mailto:support@orvisto.example"},
    {cmdFacebook, 0, u"https://orvisto.example/social/facebook"},
    {cmdMastodon, 0, u"https://orvisto.example/social/mastodon"},
};

// Only web pages leave the program from here, and the author's mail.
bool mayOpen(uint32_t command, std::u16string_view address) {
  if (!dspIsWebTarget(address)) return false;
  const bool mail = address.substr(0, 7) == u"mailto:";
  return mail == (command == cmdMailAuthor);
}

uint8_t openAddress(uint32_t command, const actTarget&) {
  const std::u16string_view address = amHelpAddress(command);
  if (!mayOpen(command, address)) {
    logMsg(logNormal, "help: address refused", command, int64_t(address.size()), LOGSRC, __LINE__);
    dspBeep(dspSoundFailure);
    return 1;
  }
  strBlock target = strFromView(address);
  dspShellOpen(target);
  memFreeDA(&target);
  return 1;
}

uint8_t documentation(uint32_t, const actTarget&) {
  strBlock name = strFromView(resStringText(uint16_t(kDocumentationName)));
  strBlock path = optDataFilePath(name);
  if (!strLength(path) && strView(name) != kDefaultDocumentation) {
    logMsgStr(logNormal, name, "documentation not found! trying default...", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&path);
    strBlock fallback = strFromView(kDefaultDocumentation);
    path = optDataFilePath(fallback);
    memFreeDA(&fallback);
  }
  memFreeDA(&name);
  const bool found = strLength(path) != 0;
  if (found) dspShellOpen(path);
  memFreeDA(&path);
  if (found) return 1;
  logMsg(logNormal, "documentation not found! please reinstall...", 0, 0, LOGSRC, __LINE__);
  dspBeep(dspSoundFailure);
  return 1;
}

uint8_t showLogfile(uint32_t, const actTarget&) {
  if (optGetInt(prfLoggingLevel) == 0) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  strBlock path = optGetString(prfLogFilePath, false);
  drveShellOpenPath(path, false);
  memFreeDA(&path);
  return 1;
}

uint8_t showToolTips(uint32_t, const actTarget&) {
  const bool on = !optGetBool(prfShowToolTips);
  optSetBool(prfShowToolTips, on);
  if (QAction* a = uiCommandAction(cmdShowToolTips)) {
    a->setCheckable(true);
    a->setChecked(on);
  }
  return 1;
}

uint8_t checkForUpdates(uint32_t, const actTarget&) {
  dspCheckUpdate(true);
  return 1;
}

}  // namespace

std::u16string_view amHelpAddress(uint32_t command) {
  for (const addressRow& r : kAddresses)
    if (r.command == command) return r.stringId ? resStringText(uint16_t(r.stringId)) : r.address;
  return {};
}

void amRegisterHelpCommands() {
  actRegister(actContext::mainWindow, {
                                          {cmdShowToolTips, 0, "view.showToolTips", showToolTips},
                                          {cmdDocumentation, 0, "help.documentation", documentation},
                                          {cmdWebsite, 0, "help.website", openAddress},
                                          {cmdMailAuthor, 0, "help.mailAuthor", openAddress},
                                          {cmdShowLogfile, 0, "help.showLogfile", showLogfile},
                                          {cmdVideoTutorials, 0, "help.videoTutorials", openAddress},
                                          {cmdFacebook, cmdMastodon, "help.socialPages", openAddress},
                                          {cmdFaq, 0, "help.faq", openAddress},
                                          {cmdCheckForUpdates, 0, "help.checkForUpdates", checkForUpdates},
                                      });
}

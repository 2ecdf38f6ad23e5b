// The two phases of the start: the engine start-up and mainInit.
#include <QApplication>
#include <QTimer>

#include <string>
#include <thread>
#include <vector>

#include "app/Holmvane.h"
#include "app/appManager.h"
#include "app/commandLine.h"
#include "app/mainAutoUpdate.h"
#include "app/mainFind.h"
#include "app/mainHooks.h"
#include "app/mainWindow.h"
#include "app/menuBitmaps.h"
#include "app/singleInstance.h"
#include "app/startupKeys.h"
#include "archives/sevenZipEngine.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "collections/smartFolders.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/mainMenu/mainMenuState.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/barcodeEngine.h"
#include "inspector/ispContentMenus.h"
#include "platform/files.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"
#include "system/uiServices.h"
#include "system/utilityInternet.h"
#include "system/utilityShell.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/messageTexts.h"
#include "views/panes/windowPanes.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"

namespace {

struct readerSwitch {
  uint32_t option;
  const char* line;
};
constexpr readerSwitch kReaderSwitches[] = {
    {prfUseQuickTimeOverride, "disarm: using QuickTime override"},
    {prfDisarmQT, "disarm: disarmed QuickTime"},
    {prfDisarmDS, "disarm: disarmed DirectShow"},
    {prfDisarmXMP, "disarm: disarmed XMP"},
    {prfDisarmFLAC, "disarm: disarmed FLAC"},
    {prfDisarmRAW, "disarm: disarmed RAW !"},
    {prfDisarmXFT, "disarm: disarmed XFT !"},
    {prfDisarmIFW, "disarm: disarmed IFW !"},
    {prfScnIgnoreVOB, "disarm: ignoring VOBs"},
    {prfScnIgnoreMTS, "disarm: ignoring MTS files"},
    {prfScnIgnoreTS, "disarm: ignoring transport streams"},
    {prfScnIgnoreCode, "disarm: ignoring code file content"},
    {prfScnIgnoreXML, "disarm: ignoring XML/HTML content"},
    {prfScnIgnorePDFparser, "disarm: disarming PDF parsing"},
    {prfScnIgnoreWord, "disarm: disarming Word parsing"},
    {prfScnIgnoreMOVmetadata, "disarm: ignoring MOV metadata"},
    {prfScnIgnoreEbookArchives, "disarm: ignoring eBook archive files (CBR, CBZ, EPUB...)"},
    {prfScnReadZipWith7zip, "disarm: read ZIP archives with 7zip, ignore internal reader"},
    {prfScnReadRAWwithXFT, "disarm: read RAW images with XFT as well, supplementing libRAW"},
};

// The damaged catalog files the catalog folder's scan left out, told once
// after the start: how many and where each lies, untouched.
std::string damagedCatalogsText(uint32_t count, const std::vector<std::string>& paths) {
  const bool one = count == 1;
  std::string text = std::to_string(count) + (one ? " catalog file could not be read and was" : " catalog files could not be read and were");
  text += " left out of the catalog list. ";
  text += one ? "It was kept unchanged where it lies:\n\n" : "They were kept unchanged where they lie:\n\n";
  for (const std::string& p : paths) text += p + "\n";
  if (count > paths.size()) text += "... and " + std::to_string(count - paths.size()) + " more\n";
  text += "\nThe events log names the damage of each.";
  return text;
}

void tellDamagedCatalogs() {
  const uint32_t count = lsDamagedCatalogCount();
  if (!count) return;
  const std::string text = damagedCatalogsText(count, lsDamagedCatalogPaths());
  QTimer::singleShot(0, qApp, [text] {
    strBlock t = strFromFileName(text);
    strBlock caption = strFromResource(strIdProgramName);
    uiUp().messageBox(t, uiBoxWarning, caption);
    memFreeDA(&t);
    memFreeDA(&caption);
  });
}

// The message of a status that ends the start.
void showStartFailure(statusCode st) {
  if (st == stNoCatalogFolder) {
    strBlock text = strFromResource(strIdNeedCatalogFolder);
    strAppendUtf8(&text, "\n", 1);
    strBlock quit = strFromResource(strIdWillQuit);
    strAppend(&text, quit);
    memFreeDA(&quit);
    strBlock caption = strFromResource(strIdProgramName);
    uiUp().messageBox(text, uiBoxWarning, caption);
    memFreeDA(&text);
    memFreeDA(&caption);
    return;
  }
  uiUp().showError(static_cast<uint32_t>(st));
}

// The desktop's registration of the URL schemes and document types runs on
// a worker: on a fresh home it writes the desktop entries and the MIME
// package and runs the desktop's database updates, a tenth of a second that
// the window need not wait for. Joined by the shutdown and the entry's end.
struct desktopRegistration {
  std::thread worker;
  ~desktopRegistration() { wait(); }
  void wait() {
    if (worker.joinable()) worker.join();
  }
};
desktopRegistration g_registration;

}  // namespace

void mainWaitDesktopRegistration() { g_registration.wait(); }

void mainEngineStartup() {
  logMsg(logNormal, std::string(127, '-').c_str(), 64, pf::processId(), LOGSRC, __LINE__);
  logMsg(logNormal, "Orvisto starting, version", optGetInt(prfLoggingLevel), 1, LOGSRC, __LINE__);
  logMsg(logNormal, "7.8.7.714", uOsVersion(), uProgramFileDate(), LOGSRC, __LINE__, -1, true);

  memStatus status{};
  memGetStatus(&status);
  ftInitTypeTable();
  logMsg(logDetail, "startup: database initialized", 0, 0, LOGSRC, __LINE__);
  mainStartFindWindows();

  const bool exiftool = xftAvailable();
  logMsg(logDetail, "startup: checked exiftool availability", exiftool, 0, LOGSRC, __LINE__);
  const statusCode host = smdInit();
  uint8_t sameBuild = 0;
  const uint32_t generator = smdLocateGenerator(&sameBuild);
  logMsg(logDetail, "startup: checked Fennick availability", host, generator, LOGSRC, __LINE__);
  if (optGetBool(rtXpdfFound))
    logFmt(logDetail, LOGSRC, __LINE__, "startup: Xpdf support available... (%d/%d)", optGetBool(prfScnXpdfReadContent),
           optGetBool(prfScnXpdfReadThumbnail));
  if (optGetBool(rtFFmpegFound)) {
    const bool ffmpeg = ffeAvailable(true, false, false);
    const bool ffprobe = ffeAvailable(false, true, false);
    logFmt(logDetail, LOGSRC, __LINE__, "startup: FFmpeg support available... (%d/%d-%d/%d)",
           optGetBool(prfScnFFmpegReadThumbnail), optGetBool(rtFFmpegFound), int(ffmpeg), int(ffprobe));
  }
  if (szeAvailable())
    logFmt(logDetail, LOGSRC, __LINE__, "startup: 7zip support available... (%d)", optGetBool(prfScnUse7zip));
  const bool barcodes = barcodeAvailable(false);
  logMsg(logDetail, "startup: checked barcode availability", barcodes, 0, LOGSRC, __LINE__);
  // The people list's window comes with its module; the list itself first.
  logMsg(logDetail, "startup: global people list loaded!", mainUp().loadPeople(), 0, LOGSRC, __LINE__);
}

int16_t mainInit(mainWindow* w) {
  g_registration.wait();
  g_registration.worker = std::thread([] {
    uRegisterUrlSchemes();
    uRegisterFileTypes();
  });
  for (const readerSwitch& r : kReaderSwitches)
    if (optGetBool(r.option)) logMsg(logDetail, r.line, 0, 0, LOGSRC, __LINE__);
  if (optGetInt(prfLoggingLevel) >= 2)
    logMsg(logDetail, "init: internet connection state", uNetStatus(), 0, LOGSRC, __LINE__);
  uiUp().waitCursor(true);
  // The program's temporary files: a first instance removes them whatever
  // their age, a further one only those no running instance still uses.
  lsCleanTemp(0, firstInstance ? 0 : 1000);

  const statusCode rcf = lsInitRCF(true);
  if (rcf != stOk) {
    uiUp().waitCursor(false);
    showStartFailure(rcf);
    if (w) w->discard();
    logMsg(logNormal, "init: lsInitRCF failed", rcf, 0, LOGSRC, __LINE__);
    return -1;
  }
  logMsg(logDetail, "init: preferences obtained ----------------------------------------------", 0, 0, LOGSRC,
         __LINE__);
  lsStartupLoad();
  logMsg(logDetail, "init: catalogs loaded ---------------------------------------------------", 0, 0, LOGSRC,
         __LINE__);
  // The albums and smart folders, once the catalogs and their folder's settings are in.
  sfInit();
  logMsg(logDetail, "init: smartFolder and albums loaded -------------------------------------", 0, 0, LOGSRC,
         __LINE__);
  // The global lists, now that the catalog folder and its shared folder are known.
  logMsg(logDetail, "init: global keywords list loaded!---------------------------------------", kwLoad(nullptr), 0,
         LOGSRC, __LINE__);
  pplLoad(nullptr);
  logMsg(logDetail, "init: global metadata presets list loaded!-------------------------------", mainUp().loadPresets(),
         0, LOGSRC, __LINE__);
  logMsg(logDetail, "init: global annotations list loaded!------------------------------------",
         mainUp().loadAnnotations(), 0, LOGSRC, __LINE__);
  // The private clipboard formats are MIME types here: nothing to register,
  // options 1100 to 1102 keep 0.
  logMsg(logDetail, "init: ClipboardFormats registered ---------------------------------------", 0, 0, LOGSRC,
         __LINE__);

  if (w) w->createLayout();
  logMsg(logDetail, "init: wmWindowLayout created --------------------------------------------", 0, 0, LOGSRC,
         __LINE__);
  uiUp().waitCursor(false);

  // A further instance started without arguments leaves the auto-updates to
  // the first one, for this run only.
  if (mainArguments().empty() && optGetBool(prfDoAutoUpdate)) {
    bool other = !firstInstance;
    if (!other) other = logAupdOpen() == pf::noFile;
    if (other) {
      optSetBool(prfDoAutoUpdate, 0);
      optSetBool(rtAutoUpdateThisRun, 1);
      logMsg(logNormal, "switching off AutoUpdates, since another instance is handling them already!", 0, 0, LOGSRC,
             __LINE__);
    }
  }
  dbAutoUpdate().init();
  dbReloadServices().startSyncThread();
  amRestoreToolPanes();
  dspBuildWindowMenu();
  mainReopenAutoUpdate();
  // The menus' states: the pane commands' check marks.
  wmInitPaneMenus();
  mainSetMenuBitmaps();
  // The two switches of the menus that the toolbar mirrors.
  dspCheckMenuCmd(ispCmdEditTags, optGetBool(prfAllowEditIPTC) ? 1 : 0, true);
  dspCheckMenuCmd(cmdOfflineMode, optGetBool(prfIsOffline) ? 1 : 0, true);

  if (mainStartupKeyFlags.startupKeyUsed) mainUp().startupReport();
  const uint16_t missing = optRecord()->missingHelpers & (helperGenerator | helperFFmpeg | helperXpdf);
  if (missing) shellUp().postMessage(appEventCouldNotSave, nullptr, int64_t(missing) * 65536 + dspMsgHelpersMissing);
  tellDamagedCatalogs();
  // 26. Last, so that every command finds the whole program running.
  cmdLn(mainArguments());
  return 0;
}

/*
 * Carries out the program's switches and the files or links handed over by a second start. cmdLn
 * reads the switches in a fixed order, starts finds, scans and updates, and notes in g_cl what is
 * still to be waited for. If an exit was asked for, a timer calls cmdLineTick, which clears the
 * notes as the work ends, starts the export after the find, and closes the main window when
 * nothing is left. Links and files skip that state: they go through mainRunUrlCommand and
 * mainOpenFiles, which cmdLn and mainReceiveHandOver share.
 */
#include "app/commandLine.h"

#include <QString>
#include <QStringView>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/Holmvane.h"
#include "app/collectionCommands.h"
#include "app/handOver.h"
#include "app/mainHooks.h"
#include "app/mainWindow.h"
#include "app/quickFind.h"
#include "app/singleInstance.h"
#include "app/urlCommands.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/log.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "exchange/exportEntry.h"
#include "exchange/exportSettings.h"
#include "findui/find/model/findWindowRecords.h"
#include "platform/files.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/scanRun.h"
#include "scan/scanUpdate.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/utilityRegistry.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "views/window/windowManager.h"

namespace {

// The run-time state of the command line.
struct commandLineState {
  bool exitRequest = false;
  uint32_t minMinutes = 0, minSince = 0;  // "/x:" and the tick it was read at
  // cmdLn sets the first three when it has work to wait for, and cmdLineTick clears them.
  // exportTask is set by the tick itself, because the export can start only after the find.
  bool scanTask = false, updateTask = false, findTask = false, exportTask = false;
  // 0 means that no export was asked for.
  int32_t exportFormat = 0;
  std::string exportPath;
  // Stays 0 without "/cf" and is handed to the scans like that; scoped tells a chosen folder from
  // this default.
  uint32_t scope = 0;
  bool scoped = false;
};
commandLineState g_cl;
std::unique_ptr<QTimer> g_exitTimer;

constexpr uint32_t kExitTimerMs = 6000;  // timer 23746

// The argument's index, or -1.
int64_t at(const std::vector<std::string>& args, const char* sw) {
  // Whole arguments are compared, with case, and the first match counts: "/x" does not find
  // "/x:30", which startingWith looks for.
  const auto it = std::find(args.begin(), args.end(), sw);
  return it == args.end() ? -1 : int64_t(it - args.begin());
}
// The first argument that begins with the prefix (its index, or -1).
int64_t startingWith(const std::vector<std::string>& args, const std::string& prefix) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i].rfind(prefix, 0) == 0) return int64_t(i);
  return -1;
}
// The value of a switch: the next argument without its surrounding blanks
// and one double quote at each end; empty when there is none.
std::string valueAfter(const std::vector<std::string>& args, int64_t i, bool keepQuotes = false) {
  // A switch that was not found (-1) or stands last gives an empty value, so the result of at()
  // can be passed without a check.
  if (i < 0 || size_t(i + 1) >= args.size()) return {};
  std::string v = args[size_t(i + 1)];
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!v.empty() && blank(v.back())) v.pop_back();
  size_t b = 0;
  while (b < v.size() && blank(v[b])) ++b;
  v.erase(0, b);
  if (!keepQuotes) {
    // One quote goes from each end and blanks inside the quotes stay. For a value that is a single
    // quote the first line empties it, which is why the second tests for empty again.
    if (!v.empty() && v.back() == '"') v.pop_back();
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
  }
  return v;
}

// A string of the bytes that its callee frees.
strBlock temp(const std::string& bytes) {
  // The mark passes ownership on, so each result goes into one call and is not freed or used again
  // here.
  strBlock s = strFromFileName(bytes);
  strSetTempMark(&s);
  return s;
}

void logWithText(int level, const char* msg, const std::string& text) {
  // The line number logged is this one for each caller, so messages have to be told apart by their
  // text.
  logMsgStr(level, temp(text), msg, 0, 0, 0, LOGSRC, __LINE__);
}

// The scope's folders and catalogs (depth 1), or none without a scope.
DA scopeTokens() {
  DA list{};
  // A listing that fails is dropped whole, so a find never gets half a scope. The caller frees the
  // list.
  if (g_cl.scoped && dbListFolderTokens(g_cl.scope, &list, false) != stOk) memFreeDA(&list);
  return list;
}

int32_t exportFormatOf(std::string name) {
  // "HTMLsh" becomes "htmlsh" and finds its row; "WORD" finds none and falls back to CSV. The
  // unsigned char parameter matters, since tolower is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  struct row {
    const char* name;
    int32_t code;
  } rows[] = {{"txt", expFormatText},  {"csv", expFormatCsv},        {"html", expFormatHtmlReport},
              {"xml", expFormatXml},   {"htmlcs", expFormatHtmlSheet}, {"htmlsh", expFormatHtmlStructured}};
  for (const row& r : rows)
    if (name == r.name) return r.code;
  return expFormatCsv;
}

int64_t findPaneFind() {
  // No window in the find pane gives a number that is not positive; callers test the result the
  // same way.
  const int64_t window = wmPaneViewId(paneFind);
  return window > 0 ? findWndFindId(uint32_t(window)) : -1;
}

void armExitTimer() {
  // A timer already there is kept. cmdLn arms it as its last step, when the task flags are set, so
  // a tick cannot find them still clear and close the window too early.
  if (g_exitTimer) return;
  g_exitTimer = std::make_unique<QTimer>();
  QObject::connect(g_exitTimer.get(), &QTimer::timeout, [] { cmdLineTick(pf::tickCount()); });
  g_exitTimer->start(int(kExitTimerMs));
}

}  // namespace

bool cmdLnTasks() {
  return g_cl.exitRequest || g_cl.scanTask || g_cl.updateTask || g_cl.findTask || g_cl.exportTask;
}

void cmdLnReset() {
  // The timer goes first, so no tick can run on the cleared state.
  g_exitTimer.reset();
  g_cl = commandLineState{};
}

statusCode cmdLn(const std::vector<std::string>& args) {
  if (args.empty()) return stOk;
  // "/files", or files handed straight to the program (a catalog, query or album file).
  if (at(args, "/files") >= 0 || hoCodeOf(args) == hoCodeFiles) return mainOpenFiles(args, 0);
  if (const int64_t i = at(args, "/cmd"); i >= 0) {
    strBlock url = strFromFileName(valueAfter(args, i));
    mainRunUrlCommand(url);
    memFreeDA(&url);
    return stOk;
  }
  // Joined for the log alone. The switches are read from the separate arguments, which keeps a
  // path with blanks whole.
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  logWithText(logNormal, "cmdLn: ", line);

  // 4. Quit when done, not before the minutes.
  if (at(args, "/x") >= 0) g_cl.exitRequest = true;
  if (const int64_t i = startingWith(args, "/x:"); i >= 0) {
    g_cl.exitRequest = true;
    // Skips the three characters of "/x:", so "/x:30" gives 30. Text that is no number gives 0,
    // which the tick takes as no minimum.
    g_cl.minMinutes = uint32_t(std::strtoul(args[size_t(i)].c_str() + 3, nullptr, 10));
    g_cl.minSince = pf::tickCount();
    logFmt(logNormal, LOGSRC, __LINE__, "cmdLn: (x) Orvisto will run for at least %lu minutes. ",
           uint64_t(g_cl.minMinutes));
  }
  // 5. The catalog folder of the following switches.
  if (const int64_t i = at(args, "/cf"); i >= 0) {
    const std::string path = valueAfter(args, i);
    const Token t = dbFindTokenByName(tokenKindCatFolder, QString::fromStdString(path).toStdU16String(), 0);
    // A name that is not found comes back as a token of another kind; the scope then stays unset
    // and the start goes on.
    if (t.kind == tokenKindCatFolder) {
      g_cl.scoped = true;
      g_cl.scope = t.id1;
      logWithText(logNormal, "cmdLn: using given catalog folder for the following commands... ", path);
    } else {
      logWithText(logNormal, "cmdLn: the given catalog folder in the command line could not be identified. using default. ",
              path);
    }
  }
  // 6. A query file in the find pane.
  if (const int64_t i = at(args, "/f"); i >= 0) {
    const std::string path = valueAfter(args, i);
    logWithText(logNormal, "cmdLn: issuing Find with query ", path);
    if (findQuery* q = queryReadXML(temp(path), g_cl.scoped ? 1 : 0)) {
      DA scope = scopeTokens();
      amRunFind(q, g_cl.scoped ? &scope : nullptr);
      // The scope and the query are freed while the find may still be running, so amRunFind must
      // have taken what it needs before it returns.
      memFreeDA(&scope);
      queryFree(q, 1);
      // Set only for a query that was loaded. The tick starts an export only when a find ends, so
      // without a find "/efi:" exports nothing.
      g_cl.findTask = true;
    } else {
      logMsg(logNormal, "cmdLn: given query file could not be loaded.", 0, 0, LOGSRC, __LINE__);
    }
  }
  // 7. A QuickFind, its quotes kept.
  if (const int64_t i = at(args, "/qf"); i >= 0) {
    const std::string text = valueAfter(args, i, true);
    logWithText(logNormal, "cmdLn: issuing QuickFind with pattern ", text);
    DA scope = scopeTokens();
    amQuickFind(temp(text), 1, 1, g_cl.scoped ? &scope : nullptr);
    memFreeDA(&scope);
    g_cl.findTask = true;
  }
  // 8. The export of the found items once the find is done.
  if (const int64_t i = startingWith(args, "/efi:"); i >= 0) {
    // "/efi:" asks for the exit by itself, without "/x".
    g_cl.exitRequest = true;
    g_cl.exportFormat = exportFormatOf(args[size_t(i)].substr(5));
    std::string path = valueAfter(args, i);
    // In the folder "/home/me", "found.csv" becomes "/home/me/found.csv", while "out/found.csv"
    // has a slash and stays as given. An empty path stays empty, and the tick then passes no path
    // to the export.
    if (!path.empty() && path.find('/') == std::string::npos) {
      // A bare file name goes into the current folder.
      strBlock current = feCurrentFolder();
      std::string folder = strToFileName(current);
      memFreeDA(&current);
      if (!folder.empty() && folder.back() != '/') folder += '/';
      path = folder + path;
    }
    g_cl.exportPath = path;
    logMsgStr(logNormal, temp(path), "cmdLine: will export foundItems to ", 0, g_cl.exportFormat, 0,
              LOGSRC, __LINE__);
  }
  // 9. The due auto-updates, unless another instance handles them.
  if (at(args, "/au") >= 0) {
    // With the preference on, the first instance goes on if logAupdOpen gives it a file; otherwise
    // the else branch is tried. With the preference off, this branch is taken in any instance and
    // switches it on. logAupdOpen is not called outside the first instance.
    if ((firstInstance && logAupdOpen() != pf::noFile) || !optGetBool(prfDoAutoUpdate)) {
      if (!optGetBool(prfDoAutoUpdate)) {
        optSetBool(prfDoAutoUpdate, 1);
        optSetBool(rtAutoUpdateThisRun, 1);
      }
    } else if (at(args, "/dbf") < 0) {
      optSetBool(prfDoAutoUpdate, 0);
      optSetBool(rtAutoUpdateThisRun, 1);
      logMsg(logNormal,
             "cmdLn: switching off AutoUpdates inspite of /au parameter, since another instance is handling them "
             "already!",
             0, 0, LOGSRC, __LINE__);
      optSetBool(rtNoSave, 1);
      // An exit that was asked for then need not wait out the minutes of "/x:".
      g_cl.minMinutes = 0;
    }
    // Read again, because the branches above may have changed it. No update is called here; the
    // switch works through the preference, and the flag holds back the exit.
    if (optGetBool(prfDoAutoUpdate)) {
      g_cl.updateTask = true;
      optSetBool(rtNoSave, 1);
      logMsg(logNormal, "cmdLn: processing AutoUpdates as requested... ('/au')", 0, 0, LOGSRC, __LINE__);
    }
  }
  // 10. The settings of the program's earlier name.
  if (at(args, "/rpx") >= 0) {
    g_cl.exitRequest = true;
    logMsg(logNormal, "cmdLn: deleting all Preferences as requested... ('/rpx')", 0, 0, LOGSRC, __LINE__);
    if (uRegDeleteEarlier() != stOk)
      logMsg(logNormal, "cmdLn: the earlier settings could not be deleted", 0, 0, LOGSRC, __LINE__);
  }
  // 11. A path catalogued into the scope.
  if (const int64_t i = at(args, "/c"); i >= 0) {
    std::string path = valueAfter(args, i);
    // "/data/pics" becomes "/data/pics/". An empty value is left alone, as a slash added to it
    // would name the root of the file system.
    if (!path.empty() && path.back() != '/') path += '/';
    logWithText(logNormal, "cmdLn: starting cataloging for path given in command line. ", path);
    strBlock p = strFromFileName(path);
    scanStart(&p, g_cl.scope, true);
    memFreeDA(&p);
    g_cl.scanTask = true;
    optSetBool(rtNoSave, 1);
  }
  // 12. A catalog updated, or the volume of that name catalogued.
  int64_t u = at(args, "/u");
  // "/uc" is looked for only when "/u" is absent, so "/u" wins if both are given. Only "/uc" may
  // fall back to a volume of that name.
  const bool orVolume = u < 0 && (u = at(args, "/uc")) >= 0;
  if (u >= 0) {
    const std::string name = valueAfter(args, u);
    strBlock text = strFromFileName(name);
    const Token t = dbFindTokenByName(tokenKindCatalog, strView(text), g_cl.scoped ? g_cl.scope : 0);
    if (t.kind == tokenKindCatalog) {
      logWithText(logNormal, "cmdLn: updating catalog as requested. ", name);
      AupdCat(t.id2, true, false, false, scnSettingsAsPrefs, scnAskAsPrefs, true, false);
      g_cl.updateTask = true;
    } else if (orVolume) {
      strBlock root = drveFindVolume(text);
      // An empty string means that no volume has the name.
      if (strLength(root)) {
        logWithText(logNormal,
                "cmdLn: requested catalog for update could not be found. creating new catalog of the given drive. ",
                name);
        scanStart(&root, g_cl.scope, true);
        g_cl.scanTask = true;
      } else {
        logWithText(logNormal,
                "cmdLn: requested catalog for update could not be found. could not find a volume of that name "
                "either. ",
                name);
      }
      memFreeDA(&root);
    }
    memFreeDA(&text);
    optSetBool(rtNoSave, 1);
  }
  // 13. Every catalog of a catalog folder updated.
  int64_t f = at(args, "/ucf");
  // Both spellings do the same; "/ucf" is taken first.
  if (f < 0) f = at(args, "/uf");
  if (f >= 0) {
    const std::string path = valueAfter(args, f);
    const Token t = dbFindTokenByName(tokenKindCatFolder, QString::fromStdString(path).toStdU16String(),
                                      g_cl.scoped ? g_cl.scope : 0);
    if (t.kind == tokenKindCatFolder) {
      scnUpdateCatFolder(t.id1, true, 0, true, false, false, scnSettingsAsPrefs, nullptr);
      g_cl.updateTask = true;
      logWithText(logNormal, "cmdLn: updating catalog folder as requested. ", path);
    }
    optSetBool(rtNoSave, 1);
  }
  // 14.
  if (g_cl.exitRequest) armExitTimer();
  return stOk;
}

// Each tick goes as far as the work allows: minimum time, scans and updates, find, export, close.
// The order lets a find that has ended start its export before the test for remaining tasks could
// end the program.
bool cmdLineTick(uint32_t nowTick) {
  if (!g_cl.exitRequest) return false;
  // Whole minutes count: with "/x:30", 29 minutes give 29 and wait, while 30 minutes and 6 seconds
  // give 1806000 / 60000 = 30 and go on. The unsigned difference stays right when the tick counter
  // wraps round.
  if (g_cl.minMinutes && (nowTick - g_cl.minSince) / 60000 < g_cl.minMinutes) return false;
  // One count stands for scans and updates alike, so both flags fall together.
  if (scnRunningScans() == 0) g_cl.scanTask = g_cl.updateTask = false;
  if (g_cl.findTask) {
    const int64_t findId = findPaneFind();
    if (findId <= 0 || !fndeFindRuns(uint32_t(findId))) {
      // Cleared before the export starts, so later ticks do not come here again and export twice.
      g_cl.findTask = false;
      if (g_cl.exportFormat) {
        // If the find window is gone the list is empty, and the export is still called with it.
        DA hits = findId > 0 ? fndeHitTokens(uint32_t(findId)) : DA{};
        const Token source = wmPaneToken(paneFind, 0);
        strBlock path = strFromFileName(g_cl.exportPath);
        expExport(&hits, &source, g_cl.exportFormat, true, g_cl.exportPath.empty() ? nullptr : &path);
        logMsgStr(logNormal, temp(g_cl.exportPath), "cmdLine: exporting found items: ", 0, 0, 0,
                  LOGSRC, __LINE__);
        memFreeDA(&path);
        memFreeDA(&hits);
        g_cl.exportTask = true;
        // The count of running exports is first read at the next tick, not right after the call
        // that starts one.
        return false;
      }
    }
  }
  if (g_cl.exportTask && expRunningExports() == 0) {
    logMsg(logNormal, "cmdLine: found items export completed.", 0, 0, LOGSRC, __LINE__);
    g_cl.exportTask = false;
  }
  if (g_cl.scanTask || g_cl.updateTask || g_cl.findTask || g_cl.exportTask) {
    logMsg(logDetail, "cmdLine: exit delayed, since tasks are still running.", 0, 0, LOGSRC, __LINE__);
    return false;
  }
  logMsg(logNormal, "cmdLine: tasks completed, shutting down & destroying window...", 0, 0, LOGSRC, __LINE__);
  // Stopped and not destroyed, as this may be running inside the timer's own timeout call. With
  // the request cleared too, a tick that arrives during the closing returns at once.
  if (g_exitTimer) g_exitTimer->stop();
  g_cl.exitRequest = false;
  if (QWidget* w = mainWindowObject()) w->close();
  return true;
}

statusCode mainRunUrlCommand(const strBlock& url) {
  logMsg(logDetail, "processing URL command..:", 0, 0, LOGSRC, __LINE__);
  logStr(logDetail, url, 0, 0, LOGSRC, __LINE__);
  // The link goes on undecoded: urlCommand cuts it into its items first and
  // decodes each value once, so an encoded "&" stays inside its value.
  std::u16string_view text = strView(url);
  constexpr std::u16string_view prefix = u"/cmd ";
  if (QStringView(text).startsWith(QStringView(prefix), Qt::CaseInsensitive)) text.remove_prefix(prefix.size());
  strBlock command = strFromView(text);
  urlCommand(command);
  memFreeDA(&command);
  return stOk;
}

statusCode mainOpenFiles(const std::vector<std::string>& args, uint32_t mode) {
  logMsg(logDetail, "processing file..:", mode, 0, LOGSRC, __LINE__);
  // One line for the log; the files are opened from the separate arguments below.
  std::string text;
  for (const std::string& a : args) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  strBlock s = strFromFileName(text);
  logStr(logDetail, s, 0, 0, LOGSRC, __LINE__);
  memFreeDA(&s);
  // Query and album files join the collections (their endings compared with case).
  auto endsWith = [](const std::string& a, const char* end) {
    const size_t n = std::char_traits<char>::length(end);
    // The length must exceed the ending's, so a name that is just ".album" does not count as an
    // album.
    return a.size() > n && a.compare(a.size() - n, n, end) == 0;
  };
  for (const std::string& a : args) {
    // The list may hold the whole command line, switches included, so each argument has to pass
    // this test before it is opened.
    if (!hoIsOpenedFile(a)) continue;
    if (!endsWith(a, ".query") && !endsWith(a, ".album")) {
      // A catalog file: copied into the root catalog folder and added there,
      // selected as a new catalog is.
      strBlock path = strFromFileName(a);
      strSetTempMark(&path);  // freed by the addition
      const statusCode st = lsAddCatalogFile(path, 0, true, nullptr, 1);
      if (st != stOk) logMsg(logNormal, "the catalog file handed over could not be added", st, 0, LOGSRC, __LINE__);
      // A catalog that could not be added is logged and the next file still gets its turn; the
      // function returns stOk either way.
      continue;
    }
    strBlock path = strFromFileName(a);
    const Token imported = amImportCollectionFile(path);
    // An album that cannot join the collections is shown in a window of its own.
    if (!tokenIsValidKind(imported) && endsWith(a, ".album")) amOpenAlbumFile(path);
    // This path carries no temp mark, unlike the catalog's, so it can serve both calls above and
    // is freed here.
    memFreeDA(&path);
  }
  return stOk;
}

void mainReceiveHandOver(uint32_t code, const std::vector<std::string>& args) {
  if (code == hoCodeUrlCommand) {
    std::string url;
    // The loop stops one short of the end, so a "/cmd" in last place has no value and the empty
    // link is run. The first "/cmd" with a value wins.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "/cmd") {
        url = args[i + 1];
        break;
      }
    }
    strBlock s = strFromFileName(url);
    mainRunUrlCommand(s);
    memFreeDA(&s);
  } else if (code == hoCodeFiles) {
    mainOpenFiles(args, 0);
  }
}

// The auto-update log and the catalog statistics log: side logs of the main
// program, one line or block per write, UTF-8 with CR LF.
#include <string>

#include "core/conversion.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "platform/folders.h"
#include "platform/localeFormat.h"
#include "platform/thisProcess.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/fileEngine.h"

using namespace logFiles;
using namespace logLine;

namespace {

// The handle stays open between blocks until logStatsClose. The auto-update log's counterpart is
// reached through autoUpdateLog(), because closing the events log has to close that one too.
guardedFile g_stats;

// Without a home folder the result is the empty string and not "/name", so openSideLog can
// recognise the case and return noFile.
std::string sideLogPath(const char* name) {
  std::string folder = defaultFolder();
  return folder.empty() ? folder : folder + "/" + name;
}

pf::fileHandle openSideLog(const std::string& path) {
  if (path.empty()) return pf::noFile;
  // The folder is made first, since opening a file for append does not create missing parent
  // folders.
  pf::makeFolders(folderOf(path), 0700);
  pf::fileHandle fd = pf::noFile;
  pf::openAppend(path.c_str(), 0600, &fd);
  return fd;
}

// These two take no arguments because guardedFile accepts a plain function pointer as its opener,
// which cannot carry a path along.
pf::fileHandle openAupd() { return openSideLog(autoUpdateLogPath()); }
pf::fileHandle openStats() { return openSideLog(statisticsLogPath()); }

// Widens byte by byte without decoding, so it suits digits and other ASCII text but not UTF-8.
std::u16string asciiText(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string resText(uint16_t id) { return std::u16string(resStringText(id)); }

// The text of a new string, which is freed.
std::u16string takeText(strBlock s) {
  // The text is copied out before the block is freed; the view must not be used after memFreeDA.
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// A string-table text with its one "%lu" filled.
std::u16string resFilled(uint16_t id, uint32_t value) { return takeText(strFromResourceFormat(id, value)); }

// The size as a short text with its unit ("0.5 KB", "1.0 MB").
std::u16string sizeText(uint64_t bytes) { return takeText(strFromSize(bytes, 4)); }

// A null catalog gives an empty name, so its line begins with "Catalog '' ".
std::u16string catalogName(const Token* catalog) {
  strBlock name{};
  if (catalog) dbUp().tokenText(&name, catalog, 101, 0, -1);
  return takeText(name);
}

// "Catalog '<name>' "
std::u16string catalogLead(const Token* catalog) { return resText(strIdCatalog) + u" '" + catalogName(catalog) + u"' "; }

// Builds the sentence with the seconds, then the details in parentheses. Values of 1048576 and
// 524288 bytes, 1234 items, 512 bytes and format 4 with both flags give "(1.0 MB/512.0 KB/1,234
// Items/0.5 KB/xcf|rlvd|ltd)". A null catalog counts as id 0 with sizes of 0.
std::u16string successText(const Token* catalog, uint32_t seconds, bool firstFlag, bool secondFlag) {
  const dbUpcalls& db = dbUp();
  const uint32_t catId = catalog ? catalog->id2 : 0;
  std::u16string t = resFilled(strIdAupdSuccess, seconds);
  t += u" (";
  t += sizeText(catalog ? db.tokenValue(catalog, 105) : 0);
  t += u"/";
  t += sizeText(catalog ? db.tokenValue(catalog, 106) : 0);
  t += u"/";
  std::u16string count;
  // When the count cannot be formatted its place stays empty and an error line is logged; the
  // update line is still written.
  if (pf::formatGrouped(db.catValue(catId, 1101), &count)) t += count;
  else logErr(stFail, LOGSRC, __LINE__, catId);
  t += u" ";
  t += resText(strIdItems);
  t += u"/";
  t += sizeText(catalog ? db.tokenValue(catalog, 114) : 0);
  if (db.catFormat(catId, nullptr) == 4) t += u"/xcf";
  if (firstFlag) t += u"|rlvd";
  if (secondFlag) t += u"|ltd";
  t += u")";
  return t;
}

std::u16string failureText(const Token* catalog, uint32_t seconds, statusCode code, bool firstFlag,
                           bool secondFlag) {
  const uint32_t catId = catalog ? catalog->id2 : 0;
  // "%lu" of the code as the caller's number (-1 reads 4294967295).
  const uint32_t ucode = static_cast<uint32_t>(int32_t{code});
  auto withSeconds = [&](std::u16string t) {
    if (seconds) t += u" (" + asciiText(std::to_string(seconds));
    return t;
  };
  std::u16string t;
  // Codes with a text of their own come first; any other code falls to the default, which shows
  // its number, so 1234 reads "(reason 1234)".
  switch (code) {
    case stCancelled: t = resText(strIdAupdCancelled); break;
    case stTempDriveFilling: case stTempDriveFull: case stDiskFull: t = resFilled(strIdAupdTempSpace, ucode); break;
    case stTempReadOnly: case stCatalogFolderReadOnly: t = resFilled(strIdAupdFolderReadOnly, ucode); break;
    case stMediumUnavailable: t = withSeconds(resText(strIdAupdNoMedium)); break;
    case stCatalogReadOnly:
      t = resText(strIdAupdReadOnly);
      // The suffix appears when the catalog has format 4 and the preference for writing extended
      // catalogs is off.
      if (!prefsUp().getBool(prfWriteExtendedCatalogs) && dbUp().catFormat(catId, nullptr) == 4) t += u" (xcf)";
      break;
    case stCatalogBusy:
    case stCatalogBusyEdited: {
      t = resText(strIdAupdBusy);
      // The text has one "%@" for both busy codes. It is filled when the catalog is being edited
      // and removed otherwise, so the placeholder does not reach the log.
      if (size_t at = t.find(u"%@"); at != std::u16string::npos)
        t.replace(at, 2, code == stCatalogBusyEdited ? resText(strIdAupdEdited) : std::u16string());
      t = withSeconds(t);
      break;
    }
    default: t = resFilled(strIdAupdFailed, ucode); break;
  }
  if (firstFlag) t += u" (rlvd";
  if (secondFlag) t += u"|ltd";
  if (firstFlag || secondFlag) t += u")";
  return t;
}

// The time, the marker and the body, as one UTF-8 line.
std::string aupdLine(std::u16string_view body) {
  std::string line;
  appendNow(line, false);
  line += " - AutoUpdate: ";
  std::string text = strViewToUtf8(body);
  // Escaping has to come before the closing CR LF is added, or the line's own end would be escaped
  // as well.
  escapeControls(text);  // a catalog name or a message cannot add a line
  line += text;
  line += "\r\n";
  return line;
}

// Every line break as CR LF.
std::string crlfLines(std::string_view s) {
  // A CR LF pair is taken as one break, while a lone CR or LF is a break of its own: "a\r\nb\rc\n"
  // becomes three lines, and "\n\n" keeps its empty line.
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string logFiles::autoUpdateLogPath() { return sideLogPath("hlvAutoUpdate.log"); }
std::string logFiles::statisticsLogPath() { return sideLogPath("OrvistoCatalogStatistics.log"); }

pf::fileHandle logAupdOpen() {
  keepLastError keep;
  return autoUpdateLog().handle(openAupd);
}

void logAupdClose() { autoUpdateLog().close(); }

pf::fileHandle logStatsOpen() {
  keepLastError keep;
  return g_stats.handle(openStats);
}

void logStatsClose() {
  keepLastError keep;
  g_stats.close();
}

std::string logStatsPath() { return statisticsLogPath(); }

// Reads through a separate handle from the file engine, not through the shared append handle, so
// reading does not open or close the log for its writers. The caller owns the returned block and
// frees it.
strBlock logAupdRead() {
  keepLastError keep;
  strBlock path = strFromFileName(autoUpdateLogPath());
  fileHandle fd = pf::noFile;
  strBlock text{};
  if (strLength(path) && feOpen(path, &fd, false, 0, false) == stOk) {
    text = feRsFile(fd, 0, 0xFFFFFFFFu, encUtf8);
    feClose(fd);
  }
  memFreeDA(&path);
  return text;
}

void logAupdCatalog(const Token* catalog, bool success, uint32_t seconds, statusCode code, bool firstFlag,
                    bool secondFlag) {
  keepLastError keep;
  std::u16string body = catalogLead(catalog);
  body += success ? successText(catalog, seconds, firstFlag, secondFlag)
                  : failureText(catalog, seconds, code, firstFlag, secondFlag);
  // The line is appended before the event is posted, so that a receiver reading the log again can
  // find it. The result of the append is not tested: the event goes out even when nothing could be
  // written.
  autoUpdateLog().append(aupdLine(body), openAupd);
  shellUp().postMessage(appEventAupdChanged, const_cast<Token*>(catalog), 0);
}

void logAupdLine(strBlock text, bool close) {
  keepLastError keep;
  // The line is built before the text is freed, because strView still needs the block. After
  // strFreeIfTemp the text must not be touched.
  std::string line = aupdLine(strView(text));
  strFreeIfTemp(&text);
  autoUpdateLog().append(line, openAupd);
  shellUp().postMessage(appEventAupdChanged, nullptr, 0);
  if (close) logAupdClose();
}

void logCatPerfStats(const Token* catalog, strBlock stats, int64_t a, int64_t b) {
  keepLastError keep;
  if (loggingLevel() == 0) {
    // The early return must also free a marked text, as the writers promise to do so on every
    // path.
    strFreeIfTemp(&stats);
    return;
  }
  // The whole block is gathered in one string and appended with one write, so blocks of several
  // threads do not mix.
  std::string block = "----: ";
  appendNow(block, false);
  block += " - CatPerfStats: ";
  std::string lead = strViewToUtf8(catalogLead(catalog));
  escapeControls(lead);  // the statistics below may span lines, the name never
  block += lead;
  appendValue(block, a);
  block += " : ";
  appendValue(block, b);
  block += strFormatAnsi("  -.--- %S%S... [%lu|%lu]. -------------. ", "7.8.7", ".714", 64, pf::processId());
  block += "\r\n";
  block += strViewToUtf8(strView(stats));
  strFreeIfTemp(&stats);
  // The conversion also runs over the header, whose CR LF is a pair and comes out unchanged. The
  // break added afterwards ends a text without a final break, and leaves an empty line after a
  // text that has one.
  block = crlfLines(block);
  block += "\r\n";
  g_stats.append(block, openStats);
}

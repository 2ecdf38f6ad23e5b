#include "app/commandLine.h"

#include "app/collectionCommands.h"
#include "app/handOver.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/log.h"
#include "database/tokenEngine.h"
#include "system/debug.h"

statusCode mainRunUrlCommand(const strBlock& url) {
  logMsg(logDetail, "processing URL command..:", 0, 0, LOGSRC, __LINE__);
  logStr(logDetail, url, 0, 0, LOGSRC, __LINE__);
  return stOk;
}

statusCode mainOpenFiles(const std::vector<std::string>& args, uint32_t mode) {
  logMsg(logDetail, "processing file..:", mode, 0, LOGSRC, __LINE__);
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
    return a.size() > n && a.compare(a.size() - n, n, end) == 0;
  };
  for (const std::string& a : args) {
    if (!hoIsOpenedFile(a)) continue;
    if (!endsWith(a, ".query") && !endsWith(a, ".album")) {
      // A catalog file: copied into the root catalog folder and added there,
      // selected as a new catalog is.
      strBlock path = strFromFileName(a);
      strSetTempMark(&path);  // freed by the addition
      const statusCode st = lsAddCatalogFile(path, 0, true, nullptr, 1);
      if (st != stOk) logMsg(logNormal, "the catalog file handed over could not be added", st, 0, LOGSRC, __LINE__);
      continue;
    }
    strBlock path = strFromFileName(a);
    const Token imported = amImportCollectionFile(path);
    // An album that cannot join the collections is shown in a window of its own.
    if (!tokenIsValidKind(imported) && endsWith(a, ".album")) amOpenAlbumFile(path);
    memFreeDA(&path);
  }
  return stOk;
}

void mainReceiveHandOver(uint32_t code, const std::vector<std::string>& args) {
  if (code == hoCodeUrlCommand) {
    std::string url;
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

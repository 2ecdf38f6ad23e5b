/*
 * Measures the zero bytes that end a file and cuts them off where the file type allows it, and
 * checks a catalog's BLOBs either at once or on a worker. chkNULspc does the work for one file: it
 * resolves the path, counts, asks if told to, and leaves the cut to cutNuls. chkNulCommand builds
 * on it, measuring several files first and then calling it again for each one to repair. The BLOB
 * commands lead to dbCheckCatBlobs, directly or through dspBlobCheckWorker, which finds its
 * catalog and its switch in the window record.
 */
#include "uiservices/catalogChecks.h"

#include <QLocale>
#include <QString>

#include "core/conversion.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "database/database.h"
#include "database/dbCatChecks.h"
#include "database/dbCatValues.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"
#include "system/uiServices.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t kNulQuestion = 9192;
constexpr uint32_t kNulFilesQuestion = 9193;
// Counted in QString units; a long list of files is cut here, while the repair still covers each
// file found.
constexpr uint32_t kQuestionLimit = 20480;

// A text for a receiver that frees it.
strBlock tempText(const QString& text) {
  strBlock s = strFromQt(text);
  strSetTempMark(&s);
  return s;
}

// The question, cut to its limit, asked with the warning icon; logged with
// the answer.
uint16_t askYesNoCancel(QString text, int line) {
  if (text.size() > qsizetype(kQuestionLimit)) text.truncate(kQuestionLimit);
  const int32_t shown = dspMsgBox(tempText(text), uiBoxYesNoCancel, uiBoxWarning, strBlock{});
  // A negative result of the box counts as Cancel, so a box that gave no answer never leads to a
  // cut.
  const uint16_t answer = uint16_t(shown < 0 ? uiAnswerCancel : shown);
  logStr(2, tempText(text), answer, answer == uiAnswerYes, __FILE__, line);
  return answer;
}

QString sizeText(uint64_t bytes) {
  strBlock s = strFromSize(bytes, 3);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

// The item's file on its volume, without asking for the medium; empty when
// the token is no item or its path cannot be made.
strBlock itemPath(Token t) {
  // A token of another kind gives the empty path, which chkNULspc treats as nothing to check.
  if (t.kind != tokenKindItem) return strBlock{};
  statusCode st = stOk;
  return drveGtlfp(&t, false, false, 0, &st, nullptr, false, false);
}

// Cuts the count of bytes off the end, the modification time set back.
statusCode cutNuls(const strBlock& path, uint64_t size, uint64_t count) {
  fileHandle h = pf::noFile;
  const statusCode st = feOpen(path, &h, true, 0, false);
  if (st != stOk) return st;
  fileTime created = 0, modified = 0;
  // Read before the truncation, which changes the modification time.
  feGetFileTimes(h, path, &created, &modified);
  // Keeps the front of the file: 3014 bytes with 3000 zeros at the end become 14.
  const statusCode cut = feTruncate(h, size - count);
  // The creation time cannot be set here: feSetFileTimes logs it as left.
  if (cut == stOk) feSetFileTimes(h, path, created, modified, false, nullptr);
  feClose(h);
  if (cut == stOk) {
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    logMsgStr(1, strDuplicateTemp(path), "chkNULspc: fixed NUL space in file!", type, int64_t(count),
              int64_t(size - count), __FILE__, __LINE__);
  }
  return cut;
}

}  // namespace

bool chkNulRepairable(const strBlock& path) {
  return ftIsImageExt(path) || ftIsVideoExt(path) || ftIsAudioExt(path);
}

statusCode chkNULspc(const Token& t, const strBlock* given, bool ask, bool repair, uint64_t* count) {
  if (count) *count = 0;
  strBlock resolved{};
  if (!given || !strLength(*given)) resolved = itemPath(t);
  // The caller keeps ownership of a given path; only a path resolved here is freed. The one-pass
  // loop below lets each early exit reach that free.
  const strBlock& path = given && strLength(*given) ? *given : resolved;
  statusCode result = stOk;
  do {
    if (!strLength(path) || feIsFolder(path)) break;
    fileHandle h = pf::noFile;
    const statusCode open = feOpen(path, &h, false, 0, false);
    if (open != stOk) {
      // These three statuses reach the caller as they are; other open errors become stFail.
      result = open == stFileNotFound || open == stAccessDenied || open == stSharingViolation ? open : stFail;
      break;
    }
    rbReader r{};
    if (rbOpen(&r, h, chkNulWindow) != stOk) {
      feClose(h);  // an empty file: nothing to count
      break;
    }
    const uint64_t size = r.fileSize;
    // Counts at most the window. Of 700000 zeros at the end, 524288 are counted and cut, and the
    // remaining 175712 are left for another call.
    const int64_t nuls = rbTrailingNuls(&r, chkNulWindow);
    rbClose(&r);
    if (nuls <= 0) break;
    const uint64_t n = uint64_t(nuls);
    if (count) *count = n;
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    const bool repairable = chkNulRepairable(path);
    // Not logged when a repair is intended, because cutNuls then writes its own line after the
    // cut.
    if (!repair || !repairable)
      logMsgStr(1, strDuplicateTemp(path), "chkNULspc: found NUL space in file!", type, int64_t(n), int64_t(size),
                __FILE__, __LINE__);
    result = stInvalid;  // found and, so far, not removed
    if (!repairable) break;
    // With ask set, the answer alone decides and repair only affects the log line above.
    bool cut = repair && !ask;
    if (ask) {
      QString text = qtResource(kNulQuestion);
      text.replace(QStringLiteral("@@"), qtText(path));
      text.replace(QStringLiteral("@*@"), sizeText(n));
      cut = askYesNoCancel(text, __LINE__) == uiAnswerYes;
    }
    if (cut) result = cutNuls(path, size, n);
  } while (false);
  memFreeDA(&resolved);
  return result;
}

uint32_t chkNulCommand(const std::vector<Token>& selection) {
  if (selection.empty()) return 0;
  uint32_t fixed = 0;
  if (selection.size() == 1) {
    strBlock path = itemPath(selection.front());
    if (strLength(path)) {
      uiUp().waitCursor(true);
      const statusCode st = chkNULspc(selection.front(), &path, true, true, nullptr);
      uiUp().waitCursor(false);
      fixed = st == stOk ? 1 : 0;
      uiUp().beep(st == stOk ? 0 : 1);
    }
    memFreeDA(&path);
    return fixed;
  }
  // Measured without asking; only files that may be cut stay in the list.
  struct found {
    Token token;
    QString path;
    uint64_t count;
  };
  std::vector<found> files;
  uint64_t total = 0;
  uiUp().waitCursor(true);
  // Walked backwards here and again when the list is built, so the user sees the files in the
  // order of the selection.
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    strBlock path = itemPath(*it);
    uint64_t n = 0;
    // With ask and repair off, a file with NUL space returns stInvalid, so a count above zero
    // marks it as found. Other file types drop out here and are not offered.
    if (strLength(path) && chkNULspc(*it, &path, false, false, &n) != stOk && n && chkNulRepairable(path)) {
      files.push_back({*it, qtText(path), n});
      total += n;
    }
    memFreeDA(&path);
  }
  uiUp().waitCursor(false);
  if (files.empty()) {
    uiUp().beep(1);
    return 0;
  }
  const QLocale locale;
  QString text = qtResource(kNulFilesQuestion);
  text.replace(QStringLiteral("*@*"), sizeText(total));
  text.replace(QStringLiteral("@*@"), locale.toString(qulonglong(selection.size())));
  text.replace(QStringLiteral("@@"), locale.toString(qulonglong(files.size())));
  // Each file with its count, so that the user sees what would be cut.
  QString list;
  for (auto it = files.rbegin(); it != files.rend(); ++it) list += it->path + QStringLiteral(": ") + sizeText(it->count) + u'\n';
  const qsizetype lineEnd = text.indexOf(u'\n');
  // The list goes in after the placeholders are replaced, so a path that contains one of them
  // stays unchanged. It follows the first line of the text, or its end if there is no line break.
  text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, list);
  if (askYesNoCancel(text, __LINE__) == uiAnswerYes) {
    for (const found& f : files) {
      strBlock path = itemPath(f.token);
      // The file is measured again, so the cut fits its size at this moment, not the one shown in
      // the question.
      if (strLength(path) && chkNULspc(f.token, &path, false, true, nullptr) == stOk) ++fixed;
      memFreeDA(&path);
    }
    logMsg(2, "chkNULspc: fixed NUL space in %lu of %lu files.", fixed, int64_t(files.size()), __FILE__, __LINE__);
  }
  uiUp().beep(fixed ? 0 : 1);
  return fixed;
}

statusCode dspBlobCheckWorker(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  if (!r) return stOk;
  dspPrgSetBusy(recordId, true);
  dspPrgSetTextId(recordId, 8471, dspFieldStatus);
  dspPrgSetText(recordId, strFromUtf8("items checked"), dspFieldCountLabel, true);
  dspPrgSetTitle(recordId, QStringLiteral("Checking Catalog BLOBs"));
  // Without owner data the check is not the full one.
  const bool all = r->ownerData && *static_cast<const bool*>(r->ownerData.get());
  dbCheckCatBlobs(r->token.id2, all, recordId, true);
  dspPrgSetBusy(recordId, false);
  dspPrgEnd(recordId);
  return stOk;
}

statusCode dspCheckCatalogBlobs(uint32_t catId, bool withProgress, bool checkAll) {
  if (!withProgress) {
    uiUp().waitCursor(true);
    dbCheckCatBlobs(catId, checkAll, 0, true);
    uiUp().waitCursor(false);
    return stOk;
  }
  auto r = std::make_shared<dspWndRec>();
  uint32_t parent = 0;
  dbCatParentFolder(catId, &parent);
  r->token = Token{tokenKindCatalog, parent, catId, tokenNoId, 0};
  // Held by the record through a shared pointer, so the worker can still read the switch after
  // this function has returned.
  r->ownerData = std::make_shared<bool>(checkAll);
  return dspRunWithProgress(r, [](uint32_t id) { dspBlobCheckWorker(id); }, 8640, 8641, 8642);
}

bool chkBlobsCommand(uint32_t catId, bool shift) {
  // Both conditions are needed: with Shift, 12000 items run at once and 12001 behind the window;
  // without Shift even 12001 run at once.
  const bool withProgress = shift && dbCatValue(catId, fieldItemCount) > chkBlobWindowItems;
  dspCheckCatalogBlobs(catId, withProgress, shift);
  return withProgress;
}

/*
 * Compares files on disk with the MD5 digests stored for their catalog items, and reports
 * differences, files not found and missing digests. dspStartFileCheck puts the selection into a
 * window record and starts dspFileCheckWorker, which gives the record's token or each token of the
 * copied list to dspFileCheckToken; that one expands it to items and has dspFileCheckItem compare
 * each file. In the combined result fcDiffered outranks fcNotFound, and both outrank fcMatched,
 * while missing digests are counted apart. The record's id ties the steps to the progress window
 * and its Stop; 0 means that there is no such window.
 */
#include "uiservices/fileCheck.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/itemEntries.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileDigest.h"
#include "system/fileEngine.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t kLackingText = 8856;   // "Some items on the selected catalog(s) (@) were missing ..."
constexpr uint32_t kNoDifferences = 8533;  // "FileCheck found no differences."
constexpr uint32_t kBoxLimit = 20480;
constexpr uint32_t kBeepAfterMs = 30000;

// Answers for the window until setFileCheckHooks supplies a table, so that a check can end without
// one.
statusCode noWindow() { return stNotFound; }
constinit serviceTable<fileCheckHooks> g_hooks{{noWindow}};

// The run's own data: the copy of the selected tokens.
struct fileCheckRun {
  std::vector<Token> tokens;
};

bool stopped(statusCode st) { return st == stCancelled; }

QString nameOf(const Token& t) {
  strBlock s = dbTokenText(t, fieldName, 0, -1);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

QString hexDigest(const uint8_t* d) {
  strBlock s = cnvUuidToHex(d);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

// String 8856 with the names, headed by 8533 when nothing differed; logged.
QString lackingText(const QString& names, bool nothingDiffered) {
  QString text = qtResource(kLackingText);
  text.replace(QStringLiteral("@"), names);
  if (nothingDiffered) text.prepend(qtResource(kNoDifferences) + u'\n');
  return text;
}

void showLacking(const QString& text) {
  // Only the box gets the shortened text, at most 20480 UTF-16 units; logLacking is given the full
  // one.
  QString shown = text.left(qsizetype(kBoxLimit));
  strBlock s = strFromQt(shown);
  strSetTempMark(&s);
  // dspMsgBox plays the information sound itself when sounds are on.
  dspMsgBox(s, uiBoxOk, uiBoxInformation, strBlock{});
}

void logLacking(const QString& text, uint64_t a, uint64_t b, int line) {
  strBlock s = strFromQt(text);
  strSetTempMark(&s);
  logStr(logNormal, s, int64_t(a), int64_t(b), LOGSRC, line);
}

// The first filter only: the folder and find kinds must still normalize to a catalog or an item in
// dspFileCheckToken.
bool checkedKind(uint16_t kind) {
  return kind == tokenKindCatFolder || kind == tokenKindCatalog || kind == tokenKindItem ||
         kind == tokenKindFindResult || kind == tokenKindFoundItem;
}

// The items a token's check walks: a catalog's item table in table order;
// a file or an archive file alone; every item below a folder or the root.
std::vector<Token> itemsOf(const Token& t) {
  std::vector<Token> out;
  // The table also holds folders and items inside archives; the loop in dspFileCheckToken passes
  // over them. The walk ends at the first index that cannot be read.
  if (t.kind == tokenKindCatalog) {
    const uint64_t n = dbCatValue(t.id2, fieldItemCount);
    out.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i) {
      uint32_t id = 0;
      if (dbItemIdAt(t.id2, i, &id) != stOk) break;
      out.push_back(Token{tokenKindItem, t.id1, t.id2, id, 0});
    }
    return out;
  }
  // An item id of 0 stands for the catalog's root, which has no flags of its own and is treated as
  // a folder.
  const uint32_t flags = t.id3 ? dbItemFlags(t.id2, t.id3) : itemFlagFolder;
  // An archive may carry the folder flag too, but on disk it is one file with one digest, so it is
  // checked itself and not expanded.
  if (!(flags & itemFlagFolder) || (flags & itemFlagArchive)) {
    out.push_back(t);
    return out;
  }
  DA below{};
  if (dbCollectTokens(t, &below, true, collectItems) == stOk)
    for (uint64_t i = 0; i < memCountDA(&below); ++i) out.push_back(*static_cast<const Token*>(memAtDA(&below, i)));
  memFreeDA(&below);
  return out;
}

// Counts down: what is left to check.
bool showProgress(uint32_t recordId, uint64_t done, uint64_t total) {
  const bool a = stopped(dspPrgSetPos(recordId, done));
  const bool b = stopped(dspPrgSetCount(recordId, total - done));
  return !(a || b);
}

// The digest stored for the item: true with 16 bytes; a shorter entry is none.
bool storedDigest(const Token& item, uint8_t out[16], statusCode* lookUp) {
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  *lookUp = dbItemData(item.id2, item.id3, ieMd5, &copy, &length);
  const bool ok = *lookUp == stOk && copy && length >= 16;
  if (ok) memcpy(out, copy, 16);
  std::free(copy);
  if (*lookUp == stOk && !ok) *lookUp = stInvalid;
  return ok;
}

}  // namespace

const fileCheckHooks& fileCheckUp() { return g_hooks.get(); }
void setFileCheckHooks(const fileCheckHooks* t) { g_hooks.set(t); }

// Finds the item's file, then its stored digest, then computes the file's own and compares the
// two. Empty files and items inside an archive return fcNotChecked before any of this. ask allows
// the user to be asked for the volume, and several adds the choice to skip all.
statusCode dspFileCheckItem(const Token& item, uint32_t recordId, bool ask, bool several) {
  if (dbTokenValue(item, fieldSize) == 0 || (dbItemFlags(item.id2, item.id3) & itemFlagInArchive)) return fcNotChecked;
  const uHandle cancel = recordId ? dspPrgCancelEvent(recordId) : 0;
  // drveGtlfp takes a pointer to the token, so it gets a copy; the item's own ids are still needed
  // for the digest and the log.
  Token t = item;
  statusCode st = stOk;
  strBlock path = drveGtlfp(&t, ask, false, several ? drvDialogSkipAll : 0, &st, nullptr, false, true);
  statusCode result = fcMatched;
  // The body runs once; each break leads to the one place where path is freed, and running to its
  // end gives fcDiffered.
  do {
    // The user's answers are tested before the path. They may come with an empty path, which would
    // otherwise be taken below for fcNoPath.
    if (st == stSkipAll) {
      result = fcSkipAll;
      break;
    }
    if (st == stCancelled) {
      result = fcSkipped;
      break;
    }
    if (!strLength(path) || !feExists(path) || feIsFolder(path)) {
      // With these statuses the place was looked at and the file is not there, which counts as a
      // finding: the caller posts a row for fcNotFound. Any other status means that no path could
      // be had, and fcNoPath posts none.
      if (st == stOk || st == stFolderMissing || st == stPathNotMatched || st == stFileNotFound) {
        if (logLevelWritten(logDetail)) {
          strBlock line = strFromQt(QStringLiteral("fileCheckDifference: ") + nameOf(item) +
                                    QStringLiteral(" was not found on the given disc."));
          strSetTempMark(&line);
          logStr(logDetail, line, -1, -1, LOGSRC, __LINE__);
        }
        result = fcNotFound;
      } else {
        result = fcNoPath;
      }
      break;
    }
    uint8_t stored[16], found[16];
    statusCode lookUp = stOk;
    // The digest is looked up only once the file is known to exist, so an absent file counts as
    // not found even when its item has no digest.
    if (!storedDigest(item, stored, &lookUp)) {
      logStr(logNormal, strDuplicateTemp(path), int64_t(lookUp), fcNoDigest, LOGSRC, __LINE__);
      result = fcNoDigest;
      break;
    }
    // A read error and a Stop during the reading both end here as fcFailed, which the caller
    // counts as not verified.
    if (cnvFileMD5(path, found, cancel) != stOk) {
      logMsg(logDetail, "fileCheck generation canceled.", -1, -1, LOGSRC, __LINE__);
      result = fcFailed;
      break;
    }
    if (memcmp(stored, found, 16) == 0) break;
    if (logLevelWritten(logDetail)) {
      strBlock line = strFromQt(QStringLiteral("fileCheckDifference: ") + nameOf(item) + QStringLiteral(", stored: ") +
                                hexDigest(stored) + QStringLiteral(", found: ") + hexDigest(found));
      strSetTempMark(&line);
      logStr(logDetail, line, -1, -1, LOGSRC, __LINE__);
    }
    result = fcDiffered;
  } while (false);
  memFreeDA(&path);
  return result;
}

// Checks everything a token stands for. In single mode it also shows the result and ends the
// progress window; in list mode both are left to the worker. ask goes in and out: after "skip all"
// it becomes false and stays so for the caller's next tokens. lacked is not written when
// fcNoFileCheck is returned, so the caller must set it beforehand.
statusCode dspFileCheckToken(Token t, fcMode mode, uint32_t recordId, bool* lacked, bool* ask, bool several) {
  const bool single = mode == fcMode::single;
  // The early returns must end the progress window too, or a single check that cannot start would
  // leave it open.
  const auto notChecked = [&] {
    if (single && recordId) dspPrgEnd(recordId);
    return fcNoFileCheck;
  };
  if (!checkedKind(t.kind)) return notChecked();
  if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && !dbGetCatPtr(t.id2)) return notChecked();
  Token n = tokenNormalize(t, true);
  if (n.kind != tokenKindCatalog && n.kind != tokenKindItem) return notChecked();
  // Catalogs without this option are left out as a whole, before any item is collected.
  if (!dbCatOptionBit(n.id2, catOptFileCheck)) return notChecked();

  const uint32_t started = pf::tickCount();
  const std::vector<Token> items = itemsOf(n);
  const uint64_t count = items.size();
  // "Skip all" is worth offering when more tokens follow or when this token alone has two or more
  // items.
  bool severalItems = several;
  if (count >= 2) {
    severalItems = true;
    if (recordId) {
      dspPrgSetRange(recordId, count);
      showProgress(recordId, 0, count);
    }
  }
  bool askNow = ask ? *ask : true;
  statusCode result = fcMatched;
  uint64_t matched = 0, noDigest = 0, checked = 0;
  bool cut = false;  // stopped before the last item
  for (uint64_t i = 0; i < count && !cut; ++i) {
    // The position moves before the item is checked: with 5 items the first one shows position 1
    // and 4 left. A Stop noticed here leaves item i unread, even if it is the last one, so cut is
    // set.
    if (recordId && count >= 2 && !showProgress(recordId, i + 1, count)) {
      cut = true;
      break;
    }
    const Token& item = items[i];
    if (item.id3 == 0) continue;
    const uint32_t flags = dbItemFlags(item.id2, item.id3);
    // A plain folder has no content to digest, and an item inside an archive is no file of its own
    // on disk; the archive itself is checked.
    if (((flags & itemFlagFolder) && !(flags & itemFlagArchive)) || (flags & itemFlagInArchive)) continue;
    if (recordId) {
      strBlock name = dbTokenText(item, fieldName, 0, -1);
      if (stopped(dspPrgSetText(recordId, name, dspFieldItem, true))) {
        cut = true;
        break;
      }
    }
    const statusCode r = dspFileCheckItem(item, recordId, askNow, severalItems);
    // Counts files that were tried, including those not found or without a digest, so it can be
    // higher than matched.
    if (r != fcNotChecked) ++checked;
    switch (r) {
      case fcMatched: ++matched; break;
      // A missing digest does not touch result; it is reported by its own text after the loop.
      case fcNoDigest: ++noDigest; break;
      case fcDiffered:
      case fcNotFound: {
        // A difference outranks a file that was only not found.
        if (result != fcDiffered) result = r;
        Token row = item;
        shellUp().postMessage(appEventFileCheckDifference, &row, 0);
        break;
      }
      case fcSkipAll:
        // The loop goes on: later files are still looked for, but without asking the user.
        askNow = false;
        if (ask) *ask = false;
        if (result != fcDiffered) result = fcNotFound;
        break;
      // These files were not verified, so the whole must not end as fcMatched, but no difference
      // was seen and no row is posted.
      case fcFailed:
      case fcSkipped:
      case fcNoPath:
        if (result != fcDiffered) result = fcNotFound;
        break;
      default: break;
    }
  }
  // Files a Stop left unread were not verified.
  if (cut && result != fcDiffered) result = fcNotFound;
  if (single && recordId) dspPrgEnd(recordId);

  const uint32_t ms = pf::tickCount() - started;
  // A missing digest rules out the plain success message. With three files, two matching and one
  // without a digest, result is still fcMatched but noDigest is 1, so the second branch shows the
  // lacking text headed by "found no differences".
  if (result == fcMatched && !noDigest) {
    if (single && matched) dspAskMsg(fcMatched);
    // In list mode a token with a single checked file writes no line here, which keeps a long
    // selection from filling the log.
    if (single || checked > 1)
      logFmt(logNormal, LOGSRC, __LINE__, "fileCheck: compared %lu items in %lums, found no differences.",
             uint64_t(checked), uint64_t(ms));
  } else if (noDigest) {
    const QString text = lackingText(nameOf(Token{tokenKindCatalog, n.id1, n.id2, tokenNoId, 0}), result == fcMatched);
    if (single) showLacking(text);
    logLacking(text, checked, noDigest, __LINE__);
  } else {
    logFmt(logNormal, LOGSRC, __LINE__, "fileCheck: checked %lu items in %lums. result: %lu", uint64_t(checked),
           uint64_t(ms), uint64_t(uint32_t(result)));
  }
  if (lacked) *lacked = noDigest != 0;
  return result;
}

// Runs the whole check for one record. r holds a share of the record, so the copied list stays
// alive until the function returns, even if the window lets go of it.
int32_t dspFileCheckWorker(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  if (!r) return 1;
  const uint32_t started = pf::tickCount();
  dspPrgSetText(recordId, strBlock{}, dspFieldStatus, false);
  // ownerData has no type of its own; the cast relies on dspStartFileCheck storing a fileCheckRun
  // there, or nothing for a single token.
  auto* run = static_cast<fileCheckRun*>(r->ownerData.get());
  if (!run || run->tokens.empty()) {
    dspFileCheckToken(r->token, fcMode::single, recordId, nullptr, nullptr, false);
  } else {
    const uint64_t total = run->tokens.size();
    dspPrgSetRange(recordId, total);
    showProgress(recordId, 0, total);
    bool ask = true;
    statusCode result = fcMatched;
    // Counts tokens that came back as fcMatched. Those answered with fcNoFileCheck change neither
    // this nor result, so a list of nothing else leaves it at 0 and shows no success message.
    uint64_t clean = 0;
    std::vector<Token> lacking;
    for (uint64_t i = 0; i < total; ++i) {
      Token t = run->tokens[i];
      Token n = tokenNormalize(t, true);
      // A token that cannot be normalized is passed on as it was, and dspFileCheckToken decides
      // about it.
      if (!n.kind) n = t;
      bool lacked = false;
      const statusCode st = dspFileCheckToken(n, fcMode::list, recordId, &lacked, &ask, total > 1);
      if (st == fcMatched) ++clean;
      else if (st == fcDiffered) result = fcDiffered;
      else if (st == fcNotFound && result != fcDiffered) result = fcNotFound;
      if (lacked) {
        const Token cat{tokenKindCatalog, n.id1, n.id2, tokenNoId, 0};
        bool known = false;
        // Several selected files may belong to one catalog; comparing the catalog ids names it
        // only once in the message.
        for (const Token& c : lacking) known = known || c.id2 == cat.id2;
        if (!known) lacking.push_back(cat);
      }
      // dspFileCheckToken sets the range to its own item count when it has two or more. After a
      // folder of 50 files in a list of 3 tokens, the range must go back from 50 to 3 before the
      // position is set.
      dspPrgSetRange(recordId, total);
      if (!showProgress(recordId, i + 1, total)) {
        // What was not checked was not verified.
        if (i + 1 < total && result != fcDiffered) result = fcNotFound;
        break;
      }
    }
    dspPrgEnd(recordId);
    const uint32_t ms = pf::tickCount() - started;
    if (result == fcMatched && clean && lacking.empty()) {
      dspAskMsg(fcMatched);
      logFmt(logNormal, LOGSRC, __LINE__, "fileCheck: compared %lu items in %lums, found no differences.",
             uint64_t(total), uint64_t(ms));
    } else if (!lacking.empty()) {
      QString names;
      for (const Token& c : lacking) names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + nameOf(c);
      // The heading "found no differences" is added only if each file was verified or merely
      // lacked a digest; one difference or unverified file leaves it out.
      const QString text = lackingText(names, result == fcMatched);
      showLacking(text);
      logLacking(text, total, lacking.size(), __LINE__);
    } else {
      logFmt(logNormal, LOGSRC, __LINE__, "fileCheck: checked %lu items in %lums. result: %lu", uint64_t(total),
             uint64_t(ms), uint64_t(uint32_t(result)));
    }
  }
  dspFileCheckEnd(recordId);
  if (pf::tickCount() - started > kBeepAfterMs && optGetBool(prfPlaySound)) dspBeep(dspSoundDone);
  return 1;
}

// Called at the worker's end and also set as the record's cleanup. The id is not needed, as the
// hook deals with the check's window itself.
void dspFileCheckEnd(uint32_t) {
  // The window belongs to the user-interface thread: its Close is enabled
  // there. The list copy goes with the record, which the worker still reads.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { fileCheckUp().enableClose(); }, Qt::QueuedConnection);
}

statusCode dspStartFileCheck(const Token& focused, const DA* list) {
  auto r = std::make_shared<dspWndRec>();
  r->token = focused;
  const uint64_t n = list ? memCountDA(list) : 0;
  // A list of one item gives way to a valid focused token, which then runs in single mode with its
  // own messages. Two or more entries, or an invalid focused token, make a list run.
  if (n && (n > 1 || !tokenIsValidKind(focused))) {
    auto run = std::make_shared<fileCheckRun>();
    // The tokens are copied because the worker reads them while the caller's list may change or be
    // freed.
    for (uint64_t i = 0; i < n; ++i) run->tokens.push_back(*static_cast<const Token*>(memAtDA(list, i)));
    r->ownerData = run;
  }
  r->cleanup = dspFileCheckEnd;
  return dspRunWithProgress(r, [](uint32_t id) { dspFileCheckWorker(id); }, fcCaptionId, fcLabelId, fcCountLabelId);
}

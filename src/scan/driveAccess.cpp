// driveEngine: the access path of a token (the volume's root found, asked for or reconnected, joined with the item's path) and the file lists of tokens.
#include <chrono>
#include <string>
#include <string_view>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "core/stringList.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/driveTexts.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "system/utilityPrc.h"

namespace {

using view = std::u16string_view;

// String ids of the reconnect question.
enum : uint32_t {
  strIdCatalog = 72,
  strIdFolder = 73,
  strIdItem = 74,
  strIdChooseNewLocation = 8819,
  strIdReconnectQuestion = 8820,
  strIdNewVolumeOrPath = 8821,
  strIdThatVolume = 8822,
};
constexpr uint16_t kTitleField = 101;
// Compared with a path's length in UTF-16 units, no terminator counted: a path of 259 units
// passes, one of 260 already counts as long.
constexpr uint32_t kLongPath = 260;

// Takes over the block: the text is copied out before the block is freed, so a call's result can
// be wrapped directly. The caller must not read or free the block afterwards.
std::u16string own(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// A path component that would lead elsewhere than below its folder ('\' is
// an ordinary character in a name here).
bool unsafeName(view name) { return !feIsPlainName(name); }
bool unsafeParts(view path) { return !feIsPlainRelativePath(path); }

// The names an item's path is made of, from the item up to the top level,
// as its path on disk takes them (names on disk, entries inside archives
// left out): true when one would lead outside the volume's root. A chain
// that does not end counts as unsafe too.
bool itemNamesUnsafe(uint32_t catId, uint32_t itemId) {
  const CatHeader* h = dbFindCatPtr(catId);
  // Bounds the walk up the parents: a catalog of 4 items allows 5 steps, so a chain that runs in a
  // circle ends as unsafe. Without a header the bound is 0 and the first item is refused; item 0,
  // the top level, has no names to check and passes.
  uint64_t steps = h ? h->itemCount + 1 : 0;
  for (uint32_t id = itemId; id != 0; id = dbItemParent(catId, id)) {
    if (id == dbNoItem || steps-- == 0) return true;
    const uint32_t flags = dbItemFlags(catId, id);
    // An entry inside an archive adds no folder or file of its own on disk, so its name is not
    // checked. The archive itself is, even when it carries both flags.
    if ((flags & itemFlagInArchive) && !(flags & itemFlagArchive)) continue;
    // The name checked must be the one the path is built from, so an item flagged as having an
    // original name is judged by that one, not by its shown name.
    if (unsafeName(own(dbItemText(catId, id, flags & itemFlagOriginalName ? ieOriginalName : ieName)))) return true;
  }
  return false;
}

// The folder start path of a folder catalog (text 13) as a path below its volume's root.
std::u16string startPathOf(uint32_t catId) {
  // A stored "Photos:2019:" comes back as "Photos/2019"; without a stored text the result is
  // empty.
  std::u16string stored = own(dbCatText(catId, ceStartPath));
  return stored.empty() ? stored : own(dbStartPathFromStored(stored));
}

// Joins with exactly one separator at the seam: "/mnt/d/" and "a/b" give "/mnt/d/a/b", "/" and "a"
// give "/a". An empty rest gives the root without its trailing separators, but "/" itself is kept.
std::u16string joined(view root, view rest) {
  std::u16string r(root);
  while (r.size() > 1 && r.back() == u'/') r.pop_back();
  if (rest.empty()) return r;
  if (r != u"/") r += u'/';
  r += rest;
  return r;
}

// The path with its separators single and without a trailing one.
std::u16string normalised(view path) {
  std::u16string out;
  // A separator is dropped when the last character kept is one too, so "//a//b/" becomes "/a/b/"
  // here and "/a/b" after the loop below. The size test there keeps a lone "/".
  for (char16_t c : path)
    if (c != u'/' || out.empty() || out.back() != u'/') out += c;
  while (out.size() > 1 && out.back() == u'/') out.pop_back();
  return out;
}

bool exists(view path) {
  strBlock p = strFromView(path);
  bool e = feExists(p);
  memFreeDA(&p);
  return e;
}

// The text of a string-table entry.
std::u16string resource(uint32_t id) { return own(strFromResource(id)); }

// The search goes on behind the inserted text, so a replacement that contains the marker is not
// replaced again. The marker must not be empty, as an empty one matches everywhere and the loop
// would not end.
void replaceAll(std::u16string& s, view what, view by) {
  for (size_t at = s.find(what); at != std::u16string::npos; at = s.find(what, at + by.size())) s.replace(at, what.size(), by);
}

// The caption of the reconnect question: the token's title and its field-101 text.
std::u16string questionCaption(const Token& t) {
  // Catalog tokens are told by their kind alone; for the others the item's folder flag decides
  // between the two words.
  uint32_t id = t.kind == tokenKindCatalog ? strIdCatalog
                : (dbItemFlags(t.id2, t.id3) & itemFlagFolder) ? strIdFolder
                                                                : strIdItem;
  std::u16string caption = own(strFromResource(id, true)) + u" ";
  strBlock field{};
  // When the text can't be had, the caption stays at the word and its blank; the block is freed in
  // both cases.
  if (dbUp().tokenText(&field, &t, kTitleField, 0, 0) == stOk) caption += strView(field);
  memFreeDA(&field);
  return caption;
}

}  // namespace

// True only for a start path of the form "//server/share/music" whose share has a local path at
// which the folder exists now. An empty local path means there is nowhere to look, so it counts as
// not live.
bool drveStartPathIsLiveUnc(uint32_t catId) {
  std::u16string start = startPathOf(catId);
  if (start.size() < 2 || start[0] != u'/' || start[1] != u'/') return false;
  strBlock p = strFromView(start);
  std::string local = drveLocalPath(p);
  memFreeDA(&p);
  return !local.empty() && pf::pathExists(local.c_str());
}

namespace {

// One way from a token to the path of what it stands for, in three stages:
// the volume (found, or asked for), the catalogued folder on it (reconnected
// when the user says so), the item's path below the volume's root. Each
// stage gives stOk to go on, or the status the way ends with.
class accessWay {
 public:
  // The token and the override stay the caller's and must outlive this object; itemPath may
  // rewrite the token. catId has to be set before findVolume, and withStart between findVolume and
  // the later stages.
  accessWay(Token* token, bool ask, bool reconnect, uint16_t mode, uint8_t* override, bool log, bool exist)
      : t(token), askForMedia(ask), offer(reconnect), dialogMode(mode), offlineOverride(override), logFlag(log),
        mustExist(exist) {}
  statusCode findVolume();
  // *finished: the catalog itself was reconnected, the root is the path.
  statusCode findStartFolder(bool* finished);
  // Writes the path only together with stOk; on any other status the caller's string is left as it
  // was.
  statusCode itemPath(std::u16string* out);

  Token* t;
  const bool askForMedia;
  // Not const, unlike the other settings: a folder that the user gives and wants remembered
  // switches the question on, even if the caller did not offer it.
  bool offer;
  const uint16_t dialogMode;
  uint8_t* offlineOverride;
  const bool logFlag, mustExist;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  uint32_t catId = 0;
  // root begins as the volume's root and may become the catalogued folder itself, in which case
  // withStart is cleared. notedUnc is filled only for a place the user wants remembered.
  std::u16string root, notedUnc;
  // fromUser makes itemPath store the root as preferred path. userFolderStands means the given
  // folder is taken as it is, without looking for the start folder. withStart means the start path
  // still has to be put between the root and the item's names.
  bool fromUser = false, remember = false, userFolder = false, userFolderStands = false, withStart = false;
};

// Sets root to an existing volume path, by lookup or by the user's answer. On an early return root
// may hold a path that failed the check, so it must be used only after stOk.
statusCode accessWay::findVolume() {
  strBlock found{}, matchLog{};
  const bool located = drveCatalogPath(catId, &found, logFlag ? &matchLog : nullptr, offlineOverride) != 0;
  root = own(found);
  // Noted before the match log is freed, since the messages below are written only when the lookup
  // left something in it.
  const bool logged = strLength(matchLog) != 0;
  memFreeDA(&matchLog);
  if (!located || !exists(root)) {
    if (logFlag && logged) {
      if (root.empty())
        logMsg(logNormal, "drveGtlfp: volume for token could not be determined... see match results.", catId, 0,
               LOGSRC, __LINE__);
      else
        logMsgStr(logNormal, strFromView(root, true), "drveGtlfp: volume for token could not be confirmed... see match results.",
                  0, catId, 0, LOGSRC, __LINE__);
    }
    if (!askForMedia) return stVolumeNotFound;
    logMsg(logNormal, "drveGtlfp: media not found, askForMediaDlg! ",
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(), catId,
           LOGSRC, __LINE__);
    strBlock chosen{};
    uiMediaRequest r{catId, dialogMode, 0, 0, &chosen, 0, offlineOverride ? *offlineOverride : uint8_t{0}};
    statusCode st = uiUp().askForMedia(&r);
    std::u16string path = own(chosen);
    // Skip All is passed on as it is, so that a caller working through a list can stop asking;
    // every other failure of the dialog becomes a plain cancel.
    if (st != stOk) return st == stSkipAll ? stSkipAll : stCancelled;
    remember = r.remember != 0;
    // The answer's kind picks the branch: -2 is a folder, 0 a drive, -1 asks for a second lookup.
    // Any other value ends as cancelled.
    if (r.resultKind == -2) {
      logMsg(logNormal, "ask4media: user gave new destinationPath", catId, remember, LOGSRC, __LINE__);
      root = path;
      fromUser = userFolder = true;
      if (remember) {
        strBlock p = strFromView(path);
        drvInfo* d = new drvInfo;
        drveGetPathInfo(p, d);
        notedUnc = d->uncPath;
        delete d;
        memFreeDA(&p);
        // The folder is to replace the stored place for good, so if the start folder is not below
        // it, findStartFolder must ask before the catalog is reconnected.
        offer = true;
      } else {
        // For this one access the folder is used directly: drveGtlfp then leaves withStart off,
        // and no start folder is looked for.
        userFolderStands = true;
      }
    } else if (r.resultKind == 0) {
      drvInfo* d = new drvInfo;
      drvGdI(r.drive, d, false, false);
      root = own(strFromFileName(d->rootPath));
      notedUnc = remember ? std::u16string(d->uncPath) : std::u16string();
      delete d;
      fromUser = true;
      logFmt(logNormal, LOGSRC, __LINE__, "ask4media: user gave %s as new destinationDrive for catID %lu", root, catId);
    } else if (r.resultKind == -1) {
      strBlock again{};
      // The lookup runs again with the offline setting from the dialog's answer. fromUser stays
      // false, so a volume found this way does not overwrite the preferred path.
      const bool now = drveCatalogPath(catId, &again, nullptr, &r.offlineOverride) != 0;
      root = own(again);
      if (!now || !exists(root)) {
        if (logFlag)
          logMsg(logNormal, "drveGtlfp: volume for token could not be determined... see match results.", catId, 0,
                 LOGSRC, __LINE__);
        return stCancelled;
      }
    } else {
      return stCancelled;
    }
  }
  return stOk;
}

// Checks that the catalogued folder exists on the volume, and may move root to it. Called only
// while withStart is set, after findVolume has given a root.
statusCode accessWay::findStartFolder(bool* finished) {
  std::u16string start = startPathOf(catId);
  bool there = false;
  if (start.size() >= 2 && start[0] == u'/' && start[1] == u'/' && !unsafeParts(view(start).substr(2))) {
    // A share stored by old versions: its folder below the share's mount point, never a local path.
    if (drveStartPathIsLiveUnc(catId)) {
      strBlock p = strFromView(start);
      // The local path already includes the start folder, so withStart is cleared; otherwise
      // itemPath would add the folder a second time.
      root = own(strFromFileName(drveLocalPath(p)));
      memFreeDA(&p);
      withStart = false;
      there = true;
    }
  } else if (unsafeParts(start)) {
    logMsgStr(logNormal, strFromView(start, true), "drveGtlfp: start path leads outside its volume, refused: ", 0,
              catId, 0, LOGSRC, __LINE__);
    return stPathNotMatched;
  } else {
    strBlock base = strFromView(root), rest = strFromView(start);
    // Only the answer counts here: what the join does to rest is dropped, and itemPath works out
    // the full path itself.
    there = drveJoinExisting(base, &rest, false);
    memFreeDA(&base);
    memFreeDA(&rest);
  }
  if (!there) {
    if (!offer) {
      logMsgStr(logNormal, strFromView(root, true), "drveGtlfp: startPath could not be found on determined volume...",
                0, catId, 0, LOGSRC, __LINE__);
      return stFolderMissing;
    }
    std::u16string question = resource(strIdReconnectQuestion);
    replaceAll(question, u"%@1", start);
    replaceAll(question, u"%@2", root);
    replaceAll(question, u"%@3", resource(userFolder ? strIdThatVolume : strIdNewVolumeOrPath));
    strBlock q = strFromView(question), caption = strFromView(questionCaption(*t));
    const uint16_t answer = uiUp().messageBox(q, uiBoxYesNo | uiBoxWarning, caption);
    memFreeDA(&q);
    memFreeDA(&caption);
    std::u16string location;
    if (answer == uiAnswerYes) {
      // The user has already given a folder, so a Yes takes it as the new place; only after a
      // drive or a found volume is the chooser opened, starting at the root.
      if (userFolder) {
        location = root;
      } else {
        strBlock chosen{}, start = strFromView(root);
        if (uiUp().chooseFolder(&chosen, strIdChooseNewLocation, start)) location = strView(chosen);
        memFreeDA(&chosen);
        memFreeDA(&start);
      }
    }
    if (!location.empty()) {
      // The chosen folder is the catalogued one from now on, so the items' paths start right at
      // it. For a catalog token nothing is left to add and the way is finished.
      root = location;
      withStart = false;
      strBlock l = strFromView(location);
      lsReconnectCatalog(catId, &l);
      memFreeDA(&l);
      if (t->kind == tokenKindCatalog) {
        *finished = true;
        return stOk;
      }
    } else if (mustExist) {
      // No new place, and the caller insists on an existing file: the way ends here. Without
      // mustExist it goes on, and itemPath still tries to match the path to the volume.
      return stPathNotMatched;
    }
  }
  return stOk;
}

statusCode accessWay::itemPath(std::u16string* out) {
  if (t->kind == tokenKindCatalog) {
    // A volume catalog found without the user's help is just its root, and its token stays. In the
    // other cases the caller's token is turned into the catalog's top item (id 0), so the code
    // below adds the start path and stores the user's place.
    if (!(fromUser || remember || withStart)) {
      *out = root;
      return stOk;
    }
    *t = Token{tokenKindItem, t->id1, catId, 0, 0};
  }
  if (t->kind != tokenKindItem) return stFail;
  // Names from catalog files made elsewhere must not lead outside the root.
  if (itemNamesUnsafe(catId, t->id3)) {
    logMsg(logNormal, "drveGtlfp: item path leads outside its volume, refused", catId, t->id3, LOGSRC, __LINE__);
    return stPathNotMatched;
  }
  // The last argument drops the start path when root already is the folder: for "Photos/2019" and
  // a.jpg the item is "Photos/2019/a.jpg" with withStart and "a.jpg" without.
  std::u16string item = own(dbTokenPath(*t, true, false, !withStart));
  std::u16string logText;
  if (logLine::loggingLevel() > logNormal) logText = item + u" ; " + root;
  // Without mustExist the join may shorten the path to what is there: "Photos/2019/a.jpg" becomes
  // "2019/a.jpg" if that folder now lies at the root. With mustExist the path is kept exact and
  // tested at the end.
  if (!mustExist && !item.empty()) {
    strBlock base = strFromView(root), rel = strFromView(item);
    const bool there = drveJoinExisting(base, &rel, false);
    item = strView(rel);
    memFreeDA(&base);
    memFreeDA(&rel);
    if (!there) {
      logMsgStr(logNormal, strFromView(logText, true), "drveGtlfp: path could not be matched to the found volume: ", 0,
                catId, t->id3, LOGSRC, __LINE__);
      return stPathNotMatched;
    }
  }
  if (fromUser) {
    // remember decides whether the change is marked for saving; without it the preferred path
    // holds for this run only.
    dbSetCatText(catId, cePreferredPath, strFromView(root, true), remember);
    if (remember && !notedUnc.empty() && !drveStartPathIsLiveUnc(catId)) {
      strBlock unc = drveUncToStored(notedUnc);
      strSetTempMark(&unc);
      dbSetCatText(catId, ceUncRoot, unc, true);
    }
  }
  // Both sides are normalised before the comparison, so a doubled or trailing separator in the
  // root can't make a path inside it look like one outside.
  const std::u16string result = normalised(joined(root, item));
  if (!strIsInFolder(result, normalised(root), 1)) {
    logMsgStr(logNormal, strFromView(result, true), "drveGtlfp: path outside its volume refused: ", 0, catId, t->id3,
              LOGSRC, __LINE__);
    return stPathNotMatched;
  }
  logMsgStr(logDetail, strFromView(result, true), "drveGtlfp: ", 0, catId, t->id3, LOGSRC, __LINE__);
  // Reached with an unmatched path only under mustExist, which is why a missing file is reported
  // as stFileNotFound here but as stPathNotMatched above.
  if (mustExist && !exists(result)) return stFileNotFound;
  *out = result;
  return stOk;
}

}  // namespace

// Runs the stages in order and ends at the first status that is not stOk. The returned block is
// the caller's to free and is empty on failure; status may be null. The token may come back
// changed, from a found item to its item or from a catalog to its top item.
strBlock drveGtlfp(Token* t, bool askForMedia, bool offerReconnect, uint16_t dialogMode, statusCode* status,
                   uint8_t* offlineOverride, bool logFlag, bool mustExist) {
  auto done = [&](statusCode st, std::u16string path = {}) {
    if (status) *status = st;
    return strFromView(st == stOk ? view(path) : view());
  };
  if (!t) return done(stFail);
  // Such a folder's path comes from the database alone, so no volume is looked for and nobody is
  // asked.
  if (t->kind == tokenKindCatFolder) return done(stOk, own(dbTokenPath(*t, false)));
  if (t->kind == tokenKindFoundItem) {
    Token found = *t;
    Token item = tokenNormalize(found, true);
    if (item.kind == tokenKindItem) *t = item;
  }
  accessWay way(t, askForMedia, offerReconnect, dialogMode, offlineOverride, logFlag, mustExist);
  way.catId = t->id2;
  const bool folderCatalog = dbCatSizesFromItems(way.catId);
  if (const statusCode st = way.findVolume(); st != stOk) return done(st);
  // Can be worked out only after findVolume, because the user's answer there may set
  // userFolderStands.
  way.withStart = folderCatalog && !way.userFolderStands;
  if (way.withStart) {
    bool finished = false;
    if (const statusCode st = way.findStartFolder(&finished); st != stOk) return done(st);
    if (finished) return done(stOk, way.root);
  }
  std::u16string path;
  const statusCode st = way.itemPath(&path);
  return done(st, path);
}

// Gives the paths one after another, each ended by a zero, with one more zero at the end: "a", "b"
// become "a\0b\0\0". If no path is left the result is empty, without any zero. Tokens that give no
// path are left out silently.
strBlock drvGtllfp(const DA* tokens, bool excludeLongPaths) {
  std::u16string list;
  const uint64_t n = tokens ? memCountDA(tokens) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    Token t = tokenFromBytes(static_cast<const uint8_t*>(memAtDA(tokens, i)));
    if (!tokenIsValidKind(t)) continue;
    Token normal = tokenNormalize(t, true);
    if (normal.kind) t = normal;
    // A catalog token stands for its catalog file, not for the volume. The others go through
    // drveGtlfp with asking and reconnecting off, so building a list opens no dialog.
    std::u16string path = t.kind == tokenKindCatalog
                              ? own(dbTokenPath(t, true))
                              : own(drveGtlfp(&t, false, false, drvDialogSkipAll, nullptr, nullptr, false, false));
    if (path.empty()) continue;
    if (path.size() >= kLongPath && excludeLongPaths) {
      strBlock p = strFromView(path);
      uint32_t type = 0;
      ftTypeCodeOfPath(p, &type);
      logMsgStr(logNormal, p, "drvGtllfp: path excluded: ", type, static_cast<int64_t>(i), static_cast<int64_t>(n),
                LOGSRC, __LINE__);
      memFreeDA(&p);
      continue;
    }
    list += path;
    list += u'\0';
  }
  if (list.empty()) return strFromView(u"");
  list += u'\0';
  // The view carries its length, so the zeros inside the list do not cut it short.
  return strFromView(list);
}

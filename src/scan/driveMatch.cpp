// Module driveEngine: volume identification, the relocating join and the match log.
#include <chrono>
#include <string>

#include "core/conversion.h"
#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/driveTexts.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// The tokens of the match bytes, in their order, into the match or the fail list.
void matchTokens(const drvMatch& m, std::u16string* match, std::u16string* fail) {
  // A byte of 2 means matched, 1 means tested and failed, and 0 means not tested, which puts the
  // token in neither list.
  auto put = [&](uint8_t flag, const char16_t* token) {
    if (flag == 2) *match += token;
    else if (flag == 1) *fail += token;
  };
  put(m.discId, u"volID; ");
  put(m.name, u"volName; ");
  put(m.unc, u"UNCpath; ");
  put(m.startPath, u"fPath; ");
  // Kind 3 is the merely possible type from possibleKind. It has earned a point in testDrive, yet
  // it is listed among the failures with a question mark so that a reader sees the types were not
  // equal.
  if (m.kind == 3) *fail += u"vt?;";
  else put(m.kind, u"vt;");
  put(m.size, u"sz;");
  put(m.fileSystem, u"fs;");
  put(m.serial, u"sn;");
  while (!match->empty() && match->back() == u' ') match->pop_back();
  while (!fail->empty() && fail->back() == u' ') fail->pop_back();
}

// With single set the line describes the drive that was chosen, so its matches come first; in a
// list of all drives the failures lead, since they tell why a drive was passed over. An empty list
// is left out only when it would come second.
std::u16string matchLine(const drvInfo& d, bool single) {
  std::u16string l = drvTakeText(drveRootOf(d));
  l += u"  " + drvTakeText(strFormat(u"%lu", static_cast<uint32_t>(d.probeMs))) + u"ms  ";
  // A drive with a share path is shown by that path, any other by its volume name.
  l += d.uncPath[0] ? d.uncPath : d.volumeName;
  l += u" : " + drvTakeText(strFromMediaKind(d.mediaKind)) + u", " + drvTakeText(strFileSystemName(d.fileSystemCode, true));
  if (d.fileSystemName[0]) l += std::u16string(u" (\"") + d.fileSystemName + u"\")";
  l += u", " + drvTakeText(strFromSize(d.totalBytes, 4));
  l += drvTakeText(strFormat(u" (%lu) ", static_cast<uint32_t>(d.match.score)));
  if (d.noVolume) {
    l += u" empty.";
  } else {
    std::u16string match, fail;
    matchTokens(d.match, &match, &fail);
    if (single) {
      l += u"MATCH: " + match;
      if (!fail.empty()) l += u" FAIL: " + fail;
    } else {
      l += u"FAIL: " + fail;
      if (!match.empty()) l += u" MATCH: " + match;
    }
  }
  return l + u"\r\n";
}

}  // namespace

// Looks for relative below base and drops its leading folders one at a time until something
// exists. With base "/mnt/a" and "x/y/z" it tries "/mnt/a/x/y/z", "/mnt/a/y/z" and "/mnt/a/z". On
// success relative becomes the full joined path when rewrite is set, otherwise the shortened part
// that fitted. On failure it is still replaced, here by "z", so a caller that needs the text
// afterwards must pass a copy. A base that is not absolute returns false and leaves relative
// alone.
bool drveJoinExisting(const strBlock& base, strBlock* relative, bool rewrite) {
  if (!relative) return false;
  std::u16string b = drvTextOf(base), rel = drvTextOf(*relative);
  if (b.empty() || b[0] != u'/') return false;
  bool found = false;
  for (;;) {
    std::u16string joined = b;
    // The three cases leave exactly one slash at the seam when each side brings at most one.
    if (!b.empty() && b.back() == u'/' && !rel.empty() && rel[0] == u'/') joined += rel.substr(1);
    else if ((b.empty() || b.back() != u'/') && (rel.empty() || rel[0] != u'/')) joined += u"/" + rel;
    else joined += rel;
    strBlock j = strFromView(joined);
    found = feExists(j);
    memFreeDA(&j);
    if (found) {
      if (rewrite) rel = joined;
      break;
    }
    // Leading slashes are passed over first, so that "/x/y" loses "/x/" in one step and not just
    // an empty name. Without a further slash there is no folder left to drop and the search ends.
    size_t start = rel.find_first_not_of(u'/');
    size_t sep = start == std::u16string::npos ? start : rel.find(u'/', start);
    if (sep == std::u16string::npos) break;
    rel.erase(0, sep + 1);
  }
  // rel is a copy of its own, so the caller's block can be freed before the new text takes its
  // place.
  memFreeDA(relative);
  *relative = strFromView(rel);
  return found;
}

// Returns the root of the first listed volume that fits, or an empty text; the caller frees the
// block either way. The volume name must be equal including case, while a share path only has to
// contain the name, compared without case and with both slashes alike.
strBlock drveFindVolume(const strBlock& name) {
  std::u16string n = drvTextOf(name), key = drvFolded(n, true);
  DA list{};
  drveListDrives(&list, false, nullptr, true, false);
  strBlock found = strFromView(u"");
  for (uint64_t i = 0; i < memCountDA(&list); ++i) {
    const drvInfo& d = *static_cast<const drvInfo*>(memAtDA(&list, i));
    if (d.noVolume) continue;
    // The tests for empty texts matter: an empty name would equal an unnamed volume, and an empty
    // key is found in every share path.
    bool byName = !n.empty() && n == d.volumeName;
    bool byShare = d.uncPath[0] && !key.empty() && drvFolded(d.uncPath, true).find(key) != std::u16string::npos;
    if (byName || byShare) {
      // found already holds the block of the empty text, which has to go before the root replaces
      // it.
      memFreeDA(&found);
      found = drveRootOf(d);
      break;
    }
  }
  memFreeDA(&list);
  return found;
}

// A negative index appends one line for each drive, in the form that puts failures first. An index
// of zero or more appends just that drive, in the form that puts matches first, and an index past
// the end appends nothing.
void drveMatchLog(strBlock* log, const DA& list, int64_t index) {
  if (!log) return;
  uint64_t n = memCountDA(&list);
  for (uint64_t i = index < 0 ? 0 : static_cast<uint64_t>(index); i < n; ++i) {
    strAppendView(log, matchLine(*static_cast<const drvInfo*>(memAtDA(&list, i)), index >= 0));
    if (index >= 0) break;
  }
}

// ---- volume identification ------------------------------------------------------------

namespace {

// What a catalog remembers of its volume.
struct catFacts {
  int32_t kind = -1;
  uint32_t fileSystem = 0;
  uint64_t capacity = 0;
  bool folder = false;
  bool linked = false;
  uint32_t serial = 0;  // 0: not recorded
  std::u16string name, volumeName, fileName, fsName, storedStart, start, unc, preferred, linkTarget;
};

std::u16string catText(uint32_t catId, uint32_t type) { return drvTakeText(dbCatText(catId, type)); }

// Gathers what testDrive and the log need in one pass, so the catalog is not asked again for each
// drive. Returns false when the catalog has no header, and f is then untouched.
bool readFacts(uint32_t catId, catFacts* f) {
  const CatHeader* h = dbGetCatPtr(catId);
  if (!h) return false;
  f->kind = static_cast<int32_t>(h->mediumKind);
  f->fileSystem = h->fileSystem;
  f->capacity = h->capacity;
  f->folder = (h->flags & catFlagFolderCatalog) != 0;
  f->linked = h->viaShortcut != 0;
  // A failed read counts as no serial, and testDrive then leaves the serial out of the score.
  if (!dbCatVolumeSerial(catId, &f->serial)) f->serial = 0;
  f->name = catText(catId, ceName);
  f->volumeName = catText(catId, ceVolumeName);
  f->fileName = catText(catId, ceFileName);
  f->fsName = catText(catId, ceFileSystemName);
  f->storedStart = catText(catId, ceStartPath);
  // The converted start path is the one looked for on disk; the stored form is kept beside it for
  // the log text.
  f->start = drvTakeText(dbStartPathFromStored(f->storedStart));
  f->unc = catText(catId, ceUncRoot);
  f->preferred = catText(catId, cePreferredPath);
  if (f->linked) f->linkTarget = catText(catId, ceShortcutTarget);
  return true;
}

bool existsHere(const std::string& local) {
  if (local.empty()) return false;
  strBlock p = strFromFileName(local);
  bool e = feExists(p);
  memFreeDA(&p);
  return e;
}

// The local form of a stored path when it exists; empty otherwise.
std::string existingLocal(std::u16string_view stored) {
  strBlock s = strFromView(stored);
  std::string local = drveLocalPath(s);
  memFreeDA(&s);
  return existsHere(local) ? local : std::string();
}

// The catalog's folder below the root, relocated when it moved up.
bool folderBelow(const std::string& root, const std::u16string& start) {
  strBlock base = strFromFileName(root), rel = strFromView(start);
  // The join rewrites rel to the full path, so the second test looks at the joined path and not at
  // one relative to the working directory. When the join fails, that second test is not reached.
  bool ok = drveJoinExisting(base, &rel, true) && feExists(rel);
  memFreeDA(&base);
  memFreeDA(&rel);
  return ok;
}

bool discIdOk(const std::string& local, uint32_t catId) {
  strBlock p = strFromFileName(local);
  bool ok = drveDiscIdMatches(p, catId);
  memFreeDA(&p);
  return ok;
}

// A drive kind that can hold catalogs of another kind: a removable disk the
// cards, sticks and media a reader takes, a server disk the cloud stores.
bool possibleKind(int32_t drive, int32_t cat) {
  // The order of the arguments matters: a removable drive may stand for a card catalog, but not
  // the other way round. Equal kinds are settled by the caller before it asks.
  if (drive == mkRemovableDisk)
    for (int k : {mkIpod, mkFlashDrive, mkMod, mkBlueRay, mkHdDvd, mkDvdPlusRDl, mkLtoTape, mkSdCard, mkCfCard,
                  mkXdCard, mkMicroSdCard})
      if (cat == k) return true;
  if (drive == mkServerDisk)
    for (int k : {mkBackBlazeB2, mkAmazonS3, mkDropbox, mkOtherCatalog})
      if (cat == k) return true;
  return false;
}

// Tests one drive against the catalog; true when it matches.
bool testDrive(drvInfo& d, const catFacts& c, uint32_t catId, bool volumeIds, bool detailLog) {
  // Clearing the bytes first gives 0 the meaning "not tested" and removes the results of an
  // earlier test. One point each comes from kind, size, name and serial, and drvMatchSharePoints
  // from the share path.
  d.match = drvMatch{};
  uint8_t score = 0, threshold = drvMatchThreshold;
  if (d.mediaKind == c.kind) {
    d.match.kind = 2, ++score;
  } else if (possibleKind(d.mediaKind, c.kind)) {
    d.match.kind = 3, ++score;
    logMsg(logDetail, "drvIVfCO: possible volume type match (drv/cat) ", d.mediaKind, c.kind, LOGSRC, __LINE__);
  } else {
    d.match.kind = 1;
  }
  // The file system is noted for the log only and adds nothing to the score.
  d.match.fileSystem = d.fileSystemCode == c.fileSystem ? 2 : 1;
  if (d.totalBytes == c.capacity) d.match.size = 2, ++score;
  else d.match.size = 1;
  if (c.volumeName == d.volumeName) d.match.name = 2, ++score;
  else d.match.name = 1;
  // A catalog with a share path is held to the share threshold, and an equal share adds
  // drvMatchSharePoints. For example, equal kind, size and name give 3, plus those points when the
  // share is equal too.
  if (!c.unc.empty()) {
    threshold = drvMatchThresholdShare;
    if (drveUncEqual(d.uncPath, c.unc)) d.match.unc = 2, score += drvMatchSharePoints;
    else d.match.unc = 1;
  } else if (c.kind == mkServerDisk) {
    // A server catalog without a recorded share uses the share threshold only against server
    // drives; other drives face the ordinary one.
    threshold = d.mediaKind == mkServerDisk ? drvMatchThresholdShare : drvMatchThreshold;
  }
  // Serials are compared only if the catalog recorded one. A different serial costs no points, it
  // just earns none.
  if (c.serial) {
    if (d.volumeSerial == c.serial) d.match.serial = 2, ++score;
    else d.match.serial = 1;
  }
  std::string root(d.rootPath);
  // The disk id needs a file read from the volume, so it is asked only of drives that already
  // reach the threshold.
  if (score >= threshold && volumeIds) {
    auto start = std::chrono::steady_clock::now();
    if (discIdOk(root, catId)) {
      // This is also reached when the volume or the catalog has no disk id, because
      // drveDiscIdMatches lets such a pair pass.
      d.match.discId = 2;
    } else {
      d.match.discId = 1;
      // A different disk id overrules every other sign: the points gathered so far are dropped.
      score = 0;
      strBlock r = drveRootOf(d);
      logFmt(logDetail, LOGSRC, __LINE__, "discID on otherwise plausible Volume %s did not match.", r);
      memFreeDA(&r);
    }
    if (detailLog) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      logMsg(logDetail, "drvIVfCO: volumeID", d.match.discId, ms.count(), LOGSRC, __LINE__);
    }
  }
  // The score is stored before the threshold test, so the log can show it for rejected drives as
  // well.
  d.match.score = score;
  if (score < threshold) return false;
  // The volume may be right and still lack the catalogued folder. The drive is then refused and
  // its logged score set to 0, while the bytes of the other tests stay as they were.
  if (c.folder && !c.start.empty()) {
    if (!folderBelow(root, c.start)) {
      d.match.startPath = 1;
      d.match.score = 0;
      return false;
    }
    d.match.startPath = 2;
  }
  return true;
}

}  // namespace

// A missing id on either side counts as a match, so only two ids that differ refuse a volume. Case
// is ignored; backslashes are not turned into slashes.
bool drveDiscIdMatches(const strBlock& path, uint32_t catId) {
  std::u16string cat = catText(catId, ceDiskId);
  if (cat.empty()) return true;
  strBlock vol{};
  // The status is not needed: when no id can be read, vol holds an empty text and the comparison
  // passes.
  drveReadDiskId(path, &vol);
  std::u16string v = drvTakeText(vol);
  return v.empty() || drvFolded(v, false) == drvFolded(cat, false);
}

// Turns slashes into backslashes and leaves all else as it is: "//srv/share" becomes the same text
// with two leading backslashes and one before "share".
strBlock drveUncToStored(std::u16string_view unc) {
  std::u16string s(unc);
  for (char16_t& c : s)
    if (c == u'/') c = u'\\';
  return strFromView(s);
}

// Finds the root through which the catalog's data can be reached, and returns 1 with it or 0
// without. It tries the preferred path, the drives, the RAM volumes (folder catalogs only) and
// last the mounted share; each later source is asked only while nothing is found. result is
// replaced only on success, and matchLog is appended to in both cases. A null offlineOverride
// means the preference decides.
int32_t drvIVfCO(uint32_t catId, strBlock* result, strBlock* matchLog, const uint8_t* offlineOverride,
                 bool detailLog) {
  catFacts c;
  if (!readFacts(catId, &c)) return 0;
  bool offline = offlineOverride ? *offlineOverride != 0 : optGetBool(prfIsOffline) != 0;
  bool volumeIds = optGetBool(prfUseVolumeIDs) != 0;
  std::u16string preferredNote = c.preferred, body;
  std::string root;
  // folderChecked tells that the start folder has been looked for already. The share is the one
  // source that sets found without it, so the later folder test concerns the share alone.
  bool found = false, folderChecked = false;

  // The preferred path answers without a look at any drive.
  if (!c.preferred.empty() && !offline) {
    std::string local = existingLocal(c.preferred);
    if (!local.empty()) {
      // The folder is tested before the disk id, so the info file is not read for a path that
      // fails anyway. A refused path leaves found false and the drives get their turn.
      bool ok = !c.folder || folderBelow(local, c.start);
      if (ok && volumeIds && !discIdOk(local, catId)) {
        ok = false;
        preferredNote += u" ; exists, but has volumeIDs mismatch!";
      }
      if (ok) {
        root = local;
        found = folderChecked = true;
        body += u"found valid preferred path " + c.preferred + u", using it for access to volume.\r\n";
      }
    }
  }

  // The drives, lowest position first; the first that matches ends the scan.
  if (!found) {
    DA list{};
    drveListDrives(&list, false, nullptr, c.kind == mkFloppyDisk, detailLog);
    int64_t matched = -1;
    // The scan stops at the first match, so drives behind it are not tested and their match bytes
    // are not filled in by this loop.
    for (uint64_t i = 0; i < memCountDA(&list) && matched < 0; ++i) {
      drvInfo& d = *static_cast<drvInfo*>(memAtDA(&list, i));
      if (!d.noVolume && testDrive(d, c, catId, volumeIds, detailLog)) matched = static_cast<int64_t>(i);
    }
    if (matched >= 0) {
      // The root is copied into a string here because the list that holds it is freed below.
      root = static_cast<const drvInfo*>(memAtDA(&list, static_cast<uint64_t>(matched)))->rootPath;
      found = folderChecked = true;
    }
    if (matchLog) {
      strBlock lines{};
      // A matched drive gets its own line. The full list follows only when nothing matched or when
      // details were asked for.
      if (matched >= 0) drveMatchLog(&lines, list, matched);
      if (matched < 0 || detailLog) drveMatchLog(&lines, list, -1);
      body += drvTakeText(lines);
    }
    memFreeDA(&list);
  }

  // A folder catalogued on a RAM volume that is no drive ("/tmp", "/dev/shm"):
  // the volume the scan took for it, when it still matches.
  if (!found && c.folder) {
    DA ram{};
    drveListRamVolumes(&ram);
    for (uint64_t i = 0; i < memCountDA(&ram) && !found; ++i) {
      drvInfo& d = *static_cast<drvInfo*>(memAtDA(&ram, i));
      // RAM volumes go through the same scoring as drives, including the disk id and the start
      // folder.
      if (d.noVolume || !testDrive(d, c, catId, volumeIds, detailLog)) continue;
      root = d.rootPath;
      found = folderChecked = true;
      if (matchLog) {
        strBlock lines{};
        drveMatchLog(&lines, ram, static_cast<int64_t>(i));
        body += drvTakeText(lines);
      }
    }
    memFreeDA(&ram);
  }

  // The catalog's share, when it is mounted.
  if (!found && !offline && !c.unc.empty()) {
    // Only the existence of the share is tested at this point; a start folder is looked for
    // further down.
    root = existingLocal(c.unc);
    if (!root.empty()) {
      found = true;
      body += u"no drive matched, but UNC path exists. using directly.\r\n";
    }
  }

  std::u16string rootText = drvNameText(root);
  std::u16string fsp;
  if (c.folder && !c.start.empty()) {
    // A share that lacks the start folder is given up again, which turns the outcome into "not
    // found". rootText was taken before, so the note can still name the place.
    if (found && !folderChecked && !folderBelow(root, c.start)) {
      found = false;
      body += u"drive " + rootText + u" found, but catalogs' folder startPath did not match!\r\n";
    }
    fsp = u"FSP: " + c.storedStart + u"\r\n";
  }

  // The whole account is put together only for a caller that wants it; the search result does not
  // depend on it. The same text goes to the log and to the end of matchLog.
  if (matchLog) {
    std::u16string t = drvTakeText(strFormat(u"volume match result for Catalog %li\n", static_cast<int32_t>(catId)));
    t += c.name + u" ; " + c.volumeName + u" ; " + c.fileName;
    if (c.linked) t += u"\n" + c.linkTarget;
    t += u"\n" + drvTakeText(strFromSize(c.capacity, 4)) + u" ; " + drvTakeText(strFromMediaKind(c.kind)) + u" ; " +
         drvTakeText(strFileSystemName(c.fileSystem, false)) + u" (\"" + c.fsName + u"\")\n";
    if (!c.preferred.empty()) t += u"Prf: " + preferredNote + u"\n";
    t += fsp;
    if (!c.unc.empty()) t += u"UNC: " + c.unc + u"\r\n";
    t += body;
    if (c.folder && c.start.empty()) t += u"FSP: ";
    if (offline)
      t += u"Orvisto is in rsp. used offline mode, neither preferred nor UNC paths were used, only directly mounted "
           u"volumes.\n";
    t += found ? u"drive " + rootText + u" found, and used for access to catalogs' data."
               : std::u16string(u"no drive match found, thus asking for media.");
    strBlock text = strFromView(t);
    logStr(logDetail, text, found ? stOk : stVolumeNotFound, found, LOGSRC, __LINE__);
    strAppendView(matchLog, t);
    memFreeDA(&text);
  }
  if (!found) return 0;
  if (result) {
    // The caller's old block is freed first, so result must come in as an empty or a valid block.
    memFreeDA(result);
    *result = strFromFileName(root);
  }
  return 1;
}

int32_t drveCatalogPath(uint32_t catId, strBlock* result, strBlock* matchLog, const uint8_t* offlineOverride) {
  return drvIVfCO(catId, result, matchLog, offlineOverride, false);
}

// Module driveEngine: the volume info file in the root of a catalogued volume.
#include <string>

#include "core/conversion.h"
#include "core/stringMarkup.h"
#include "platform/files.h"
#include "platform/volumes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Both texts are appended to the version text in the program-id element of the info file.
constexpr const char* kBuild = ".714";
constexpr const char* kPlatformWidth = " (64bit)";

// The folder that holds the file: the root of the path's volume; empty when
// the path gives none (empty, not absolute, or a share that is not mounted).
std::string volInfoFolder(const strBlock& path) {
  std::u16string_view v = strView(path);
  if (v.empty()) return {};
  // Two leading separators of either sort mark a share. This is settled before the lookup, because
  // the fallback below is open to local paths only.
  bool share = v.size() >= 2 && (v[0] == u'/' || v[0] == u'\\') && (v[1] == u'/' || v[1] == u'\\');
  if (!share && v[0] != u'/') return {};
  strBlock root{};
  std::string folder;
  // When no volume root is found, a local path stands for itself: "/mnt/d" gives "/mnt/d", while
  // an unresolved "//srv/x" gives an empty folder.
  if (drvePathKind(path, &root)) folder = strToFileName(root);
  else if (!share) folder = strToFileName(v);
  memFreeDA(&root);
  return folder;
}

// The folder must not be empty, as its last character is read; the callers test that first. The
// root "/" gets no second slash.
std::string volInfoPath(const std::string& folder) {
  return folder + (folder.back() == '/' ? "" : "/") + drvVolInfoName;
}

// The file's first bytes, at most drvVolInfoReadMax; empty for anything but a
// regular file (a FIFO or device of that name is never read).
std::string readVolInfo(const std::string& file) {
  pf::fileHandle fd = pf::noFile;
  if (pf::openFile(file.c_str(), pf::openRead, &fd) != pf::errSuccess) return {};
  std::string bytes;
  // The test is made on the opened handle, so it concerns the very file that is then read.
  if (pf::isRegularFile(fd)) {
    bytes.resize(drvVolInfoReadMax);
    int64_t n = pf::readAt(fd, 0, bytes.data(), bytes.size());
    // The buffer shrinks to the bytes really read, and a failed read leaves it empty.
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  pf::closeFile(fd);
  return bytes;
}

}  // namespace

// stFail means that the path leads to no folder. A missing file or a file without an id still
// gives stOk with an empty text, so callers have to look at the length too. The block in diskId is
// overwritten without being freed and must come in empty.
statusCode drveReadDiskId(const strBlock& path, strBlock* diskId) {
  if (diskId) *diskId = strFromView(u"");
  std::string folder = volInfoFolder(path);
  if (folder.empty()) return stFail;
  std::string bytes = readVolInfo(volInfoPath(folder));
  if (bytes.empty() || !diskId) return stOk;
  strBlock text = strFromUtf8(bytes);
  strBlock tag = strFromAnsi("disk-id", 0, true);
  strBlock id = xmlElementText(text, tag, false, 0, nullptr, true, nullptr);
  memFreeDA(&text);
  // A capacity of 0 means there is no block to hand over, and the empty text set at the start
  // stays.
  if (id.capacity) {
    memFreeDA(diskId);
    *diskId = id;
  }
  return stOk;
}

bool drveHasVolInfo(const strBlock& path) {
  std::string folder = volInfoFolder(path);
  return !folder.empty() && pf::pathExists(volInfoPath(folder).c_str());
}

// Writes an info file with a new id into the volume's root, but only when the preference for
// volume ids is on. diskId is set on success alone, and the caller then owns the block.
statusCode drveCreateVolInfo(const strBlock& path, strBlock* diskId) {
  if (!optGetBool(prfUseVolumeIDs)) return stFail;
  std::string folder = volInfoFolder(path);
  if (folder.empty()) return stFail;
  std::string file = volInfoPath(folder);

  strBlock guid = strNewGuid();
  if (!guid.capacity) return stFail;
  char version[64];
  cnvCreatorVersionText(cnvOwnVersionStamp, version, true);
  strBlock text = strFromAnsi("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  xmlWriteElement(&text, guid, strFromAnsi("disk-id", 0, true));
  xmlWriteElement(&text, strFromAnsi((std::string(version) + kBuild + kPlatformWidth).c_str(), 0, true),
                  strFromAnsi("program-id", 0, true));
  DA utf8 = strToUtf8(text);
  std::string bytes(reinterpret_cast<const char*>(utf8.data), utf8.count);
  memFreeDA(&utf8);
  memFreeDA(&text);

  bool created = false;
  uint32_t err = pf::replaceReadOnlyFile(folder, drvVolInfoName, bytes, &created);
  // There are two ways to fail: no file was created, which is logged, or one was created but an
  // error came with it. Both free the new id, so an id is never returned for a file that was not
  // written without error.
  if (!created) {
    uint32_t code = 0;
    strBlock f = strFromFileName(file);
    ftTypeCodeOfPath(f, &code);
    logMsgStr(logNormal, f, "drve: could not create volumeInfo file! ", code, err, 0, LOGSRC, __LINE__);
    memFreeDA(&f);
    memFreeDA(&guid);
    return stFail;
  }
  if (err != pf::errSuccess) {
    memFreeDA(&guid);
    return stFail;
  }
  logMsgStr(logDetail, guid, "drve: created volInfo discID! ", 0, 0, 0, LOGSRC, __LINE__);
  // The block passes to the caller; without a taker it is freed here.
  if (diskId) *diskId = guid;
  else memFreeDA(&guid);
  return stOk;
}

// An id already on the volume is preferred, and a new one is made only when there is no file or no
// id in it. If that fails too, the result is an empty text.
strBlock drveGetDiskId(const strBlock& path) {
  strBlock id{};
  if (drveHasVolInfo(path) && drveReadDiskId(path, &id) == stOk && strLength(id) > 0) return id;
  // The read may have left a block with an empty text, which has to go before id is used again.
  memFreeDA(&id);
  if (drveCreateVolInfo(path, &id) == stOk && strLength(id) > 0) return id;
  memFreeDA(&id);
  return strFromView(u"");
}

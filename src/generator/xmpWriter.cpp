// Module xmpWriter: the write frame, the writable kinds, sidecar names and
// writing, and the array replacement.
#include "generator/xmpWriter.h"

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "generator/xmpWriterFrame.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"

using pf::xmpError;
using pf::xmpMeta;

namespace {

constexpr char logSource[] = "xmpWriter";

bool g_initialised = false;

// The folder of a file's name ("." for a bare name).
std::string folderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
}

// An open for an update: with the smart handler, else without it.
std::unique_ptr<pf::xmpFile> openForUpdate(const std::string& fileName) {
  for (uint32_t options : {pf::xmpOpenForUpdate | pf::xmpOpenUseSmartHandler, uint32_t(pf::xmpOpenForUpdate)}) {
    auto f = std::make_unique<pf::xmpFile>();
    if (f->open(fileName.c_str(), options)) return f;
  }
  return nullptr;
}

}  // namespace

int16_t xmpWLogError(const xmpError& e) {
  logFmt(logNormal, logSource, __LINE__, "xmpw: Caught XMP_Error %d : %s", e.id, e.message);
  return static_cast<int16_t>(e.id);
}

// ---- initialisation and kinds ----------------------------------------------------------------

void xmpWInit() {
  g_initialised = false;
  if (!pf::xmpInit()) return;
  g_initialised = brnXMPRegisterNamespaces();
}

bool xmpWInitialised() { return g_initialised; }

bool xmpWCanWrite(const strBlock& path) {
  static const char16_t* const always[] = {u".jpg", u".jpeg", u".tiff", u".tif", u".gif", u".png", u".pdf",
                                           u".dng", u".mov",  u".avi",  u".indd", u".psd", u".ai"};
  static const char16_t* const movies[] = {u".mp4", u".m4v"};
  static const char16_t* const audio[] = {u".wav", u".wave", u".bwf"};
  for (const char16_t* e : always)
    if (strEndsWithWide(path, e)) return true;
  if (!fnkOptGetBool(prfScnIgnoreXMPinMOV))
    for (const char16_t* e : movies)
      if (strEndsWithWide(path, e)) return true;
  for (const char16_t* e : audio)
    if (strEndsWithWide(path, e)) return true;
  return false;
}

// ---- sidecars ----------------------------------------------------------------------------------

std::string xmpWFindSidecar(const std::string& fileName) { return brnXMPFindSidecar(fileName, false); }

std::string xmpWSidecarName(const std::string& fileName) {
  // The reader's names: "name.ext.xmp", "name.ext.XMP", then "name.xmp".
  std::vector<std::string> names = brnXMPSidecarNames(fileName);
  return names.size() > 2 ? names[2] : names[0];
}

std::string xmpWReadFile(const std::string& fileName) { return brnXMPReadSidecarFile(fileName); }

int16_t xmpWWriteTextFile(const std::string& fileName, std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32);
  for (char c : bytes) {
    if (c == '\n') text += '\r';
    text += c;
  }
  // A folder without a write bit takes no file, for root either.
  const std::string folder = folderOf(fileName);
  pf::fileInfo info{};
  if (pf::infoOfPath(folder.c_str(), &info) != 0 || (info.mode & 0222) == 0) return xmpWNotStored;
  strBlock path = strFromFileName(fileName);
  statusCode st = feWriteWholeFile(path, text.data(), text.size());
  memFreeDA(&path);
  if (st != stOk) {
    logFmt(logNormal, logSource, __LINE__, "xmpw: writing the sidecar failed - err: %lu", uint32_t(st));
    return xmpWNotStored;
  }
  return xmpWStored;
}

uint32_t xmpWReplaceArray(const char* ns, const char* array, const strList& list, xmpMeta& meta) {
  uint32_t n = 0, changes = 0;
  try {
    n = meta.countItems(ns, array);
  } catch (const xmpError&) {
    n = 0;
  }
  for (uint32_t i = n; i >= 1; --i, ++changes) meta.deleteItem(ns, array, i);
  for (uint64_t i = 0; i < memCountDA(&list); ++i) {
    std::string v = strViewToUtf8(strView(*static_cast<const strBlock*>(memAtDA(&list, i))));
    try {
      meta.appendItem(ns, array, pf::xmpPropArrayIsOrdered, v.c_str());
      ++changes;
    } catch (const xmpError& e) {
      xmpWLogError(e);
    }
  }
  return changes;
}

// ---- the frame -----------------------------------------------------------------------------------

xmpWFrame::xmpWFrame(const strBlock& path, uint8_t sidecar)
    : path_(path), fileName_(strToFileName(path)), sidecarFlag_(sidecar == 1) {
  if (!g_initialised) xmpWInit();
}

namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

// True when a file other than the file itself and the sidecars shares the
// file's name without its extension ("IMG_1.CR2" for "IMG_1.JPG").
bool nameIsShared(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const std::string folder = folderOf(fileName);
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string stem = name.substr(0, dot + 1);
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(folder.c_str(), &entries) != pf::errSuccess) return false;
  for (const pf::folderEntry& e : entries) {
    if (e.isFolder || e.name == name || e.name.size() <= stem.size() || e.name.compare(0, stem.size(), stem) != 0)
      continue;
    if (endsWithNoCase(e.name, ".xmp")) continue;
    return true;
  }
  return false;
}

// The file and its folder both have a write bit (for root too): a file is
// replaced through a new one beside it.
bool updatable(const std::string& fileName) {
  const std::string folder = folderOf(fileName);
  pf::fileInfo file{}, dir{};
  return pf::infoOfPath(fileName.c_str(), &file) == pf::errSuccess && !file.isFolder && (file.mode & 0222) &&
         pf::infoOfPath(folder.c_str(), &dir) == pf::errSuccess && (dir.mode & 0222);
}

// A JPEG's bytes are read whole only up to this size; a larger one goes
// through the handler.
constexpr int64_t kMaxJpegBytes = int64_t(1) << 30;

}  // namespace

bool xmpWFrame::loadJpeg() {
  if (!endsWithNoCase(fileName_, ".jpg") && !endsWithNoCase(fileName_, ".jpeg")) return false;
  fileHandle fd;
  if (feOpen(path_, &fd, false, 0, false) != stOk) return false;
  const int64_t size = feGetSize(fd, path_);
  bool read = size > 0 && size <= kMaxJpegBytes;
  if (read) {
    jpegBytes_.resize(size_t(size));
    read = readFile(fd, 0, jpegBytes_.size(), jpegBytes_.data(), true) == stOk;
  }
  feClose(fd);
  if (!read || !xmpWJpegFindXmp(jpegBytes_, &jpeg_)) {
    jpegBytes_.clear();
    jpeg_ = xmpWJpegLayout{};
    return false;
  }
  // Only the packet: the EXIF and IIM blocks stay what they are, apart.
  if (!jpeg_.packet.empty()) meta_.parse(jpeg_.packet.data(), jpeg_.packet.size());
  ownJpeg_ = true;
  return true;
}

void xmpWFrame::loadThroughHandler() {
  // An update open as the store makes it, or, for a read-only file, one
  // for reading, so that a sidecar holds the file's whole XMP.
  std::unique_ptr<pf::xmpFile> f = openForUpdate(fileName_);
  if (!f) {
    f = std::make_unique<pf::xmpFile>();
    if (!f->open(fileName_.c_str(), pf::xmpOpenRead)) f.reset();
  }
  if (!f) return;
  std::string packet;
  f->getXmp(&meta_, &packet);
  f->close(0);
  if (!packet.empty()) {
    xmpMeta whole;
    whole.parse(packet.data(), packet.size());
  }
}

int16_t xmpWFrame::load() {
  try {
    sidecar_ = xmpWFindSidecar(fileName_);
    if (!sidecar_.empty() && sidecar_.compare(0, fileName_.size() + 1, fileName_ + ".") != 0 && xmpWCanWrite(path_) &&
        nameIsShared(fileName_)) {
      logMsg(logDetail, "xmpw: the shared sidecar belongs to the other file of the name, left alone", 0, 0, logSource,
             __LINE__);
      sidecar_ = fileName_ + ".xmp";
    }
    int32_t loaded = sidecar_.empty() ? 0 : brnXMPParseSidecar(path_, xmpWReadFile(sidecar_), &meta_);
    if (loaded < 0) {
      // Another file's sidecar (IMG_1.xmp of IMG_1.CR2): left alone, and a
      // sidecar of this file goes beside it under the file's whole name.
      logMsg(logDetail, "xmpw: sidecar of another file left alone", 0, 0, logSource, __LINE__);
      sidecar_ = sidecar_ == fileName_ + ".xmp" ? xmpWSidecarName(fileName_) : fileName_ + ".xmp";
    }
    if (loaded == 1) sidecarFlag_ = true;
    else if (!loadJpeg()) loadThroughHandler();
  } catch (const xmpError& e) {
    logMsgStr(logNormal, path_, "xmpw: the XMP of the file cannot be read whole; nothing is written: ", 0, e.id, 0,
              logSource, __LINE__);
    return xmpWLogError(e);
  }
  if (!xmpWCanWrite(path_)) sidecarFlag_ = true;
  return 0;
}

int16_t xmpWCommit(xmpWFrame& frame) {
  char tool[64];
  cnvCreatorVersionText(cnvOwnVersionStamp, tool, true);
  frame.meta().set(xmpNsXMP, "xmp:CreatorTool", tool);
  return frame.store();
}

int16_t xmpWFrame::store() {
  if (!sidecarFlag_ && ownJpeg_) {
    std::string bytes;
    if (updatable(fileName_) && xmpWJpegPutXmp(jpegBytes_, jpeg_, meta_.serialize(pf::xmpSerializeCompact, 0), &bytes)) {
      const uint32_t e = pf::replaceFileContents(fileName_.c_str(), bytes.data(), bytes.size());
      if (e == pf::errSuccess) return xmpWStored;
      logFmt(logDetail, logSource, __LINE__, "xmpw: the JPEG could not be written - err: %lu", e);
    }
    sidecarFlag_ = true;
  } else if (!sidecarFlag_) {
    try {
      std::unique_ptr<pf::xmpFile> f = openForUpdate(fileName_);
      if (f && f->canPut(meta_)) {
        f->put(meta_);
        f->close(pf::xmpCloseSafeUpdate);
        return xmpWStored;
      }
    } catch (const xmpError& e) {
      logFmt(logDetail, logSource, __LINE__, "xmpw: Caught XMP_Error %d : %s", e.id, e.message);
    }
    sidecarFlag_ = true;
  }
  std::string target = sidecar_.empty() ? xmpWSidecarName(fileName_) : sidecar_;
  return xmpWWriteTextFile(target, meta_.serialize(0, 0));
}

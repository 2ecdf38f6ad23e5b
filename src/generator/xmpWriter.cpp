// Module xmpWriter: the write frame, the writable kinds, sidecar names and
// writing, and the array replacement.
#include "generator/xmpWriter.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "generator/xmpWriterFrame.h"
#include "platform/files.h"
#include "platform/sysError.h"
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
  own_ = own::jpeg;
  return true;
}

namespace {

struct openFile {
  pf::fileHandle fd = pf::noFile;
  ~openFile() {
    if (fd != pf::noFile) pf::closeFile(fd);
  }
};

bool readRange(void* context, uint64_t offset, size_t n, std::string* out) {
  out->resize(n);
  const int64_t got = pf::readAt(*static_cast<pf::fileHandle*>(context), offset, out->data(), n);
  if (got < 0 || uint64_t(got) != n) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace

bool xmpWFrame::loadSpliced() {
  const bool tiff = endsWithNoCase(fileName_, ".tif") || endsWithNoCase(fileName_, ".tiff") ||
                    endsWithNoCase(fileName_, ".dng");
  const bool movie = endsWithNoCase(fileName_, ".mov") || endsWithNoCase(fileName_, ".mp4") ||
                     endsWithNoCase(fileName_, ".m4v");
  if (!tiff && !movie && !endsWithNoCase(fileName_, ".psd")) return false;
  openFile f;
  if (pf::openFile(fileName_.c_str(), pf::openRead, &f.fd) != pf::errSuccess || !pf::isRegularFile(f.fd)) return false;
  const int64_t size = pf::fileSizeOf(f.fd);
  if (size <= 0) return false;
  uint64_t packetAt = 0, packetSize = 0;
  if (tiff) {
    if (!xmpWTiffFindXmp(uint64_t(size), readRange, &f.fd, &tiff_)) return false;
    packetAt = tiff_.packetAt, packetSize = tiff_.entry ? tiff_.packetSize : 0;
  } else if (movie) {
    if (!xmpWMovieFindXmp(uint64_t(size), readRange, &f.fd, &movie_)) return false;
    packetAt = movie_.packetAt, packetSize = movie_.packetSize;
  } else {
    if (!xmpWPsdFindXmp(uint64_t(size), readRange, &f.fd, &psd_)) return false;
    packetAt = psd_.packetAt, packetSize = psd_.packetSize;
  }
  std::string packet;
  if (packetSize > brnXMPMaxSidecarBytes || (packetSize && !readRange(&f.fd, packetAt, size_t(packetSize), &packet)))
    return false;
  // Only the packet: the EXIF, IIM and Photoshop blocks (a movie's own
  // user data and its duration) stay what they are, apart.
  if (!packet.empty()) meta_.parse(packet.data(), packet.size());
  own_ = tiff ? own::tiff : movie ? own::movie : own::psd;
  return true;
}

bool xmpWFrame::splicesFor(std::vector<xmpWSplice>* out) const {
  if (own_ == own::psd) return xmpWPsdPutXmp(psd_, meta_.serialize(pf::xmpSerializeCompact, 0), out);
  // A packet serialised to the old one's length takes its place, the rest of
  // the file as it was.
  const bool movie = own_ == own::movie;
  const uint64_t oldSize = movie ? movie_.packetSize : tiff_.entry ? tiff_.packetSize : 0;
  std::string packet;
  if (oldSize > 4 && meta_.serialize(pf::xmpSerializeCompact | pf::xmpSerializeReadOnly, 0).size() <= oldSize)
    packet = meta_.serialize(pf::xmpSerializeCompact | pf::xmpSerializeExactLength, uint32_t(oldSize));
  if (packet.empty()) packet = meta_.serialize(pf::xmpSerializeCompact, 0);
  return movie ? xmpWMoviePutXmp(movie_, packet, out) : xmpWTiffPutXmp(tiff_, packet, out);
}

namespace {

// The new file of a replacement of the file (r), holding its old bytes with
// the splices: 0, else the error, nothing left behind.
uint32_t beginSpliced(const std::string& fileName, const std::vector<xmpWSplice>& splices, pf::replacement* out) {
  openFile old;
  uint32_t e = pf::openFile(fileName.c_str(), pf::openRead, &old.fd);
  if (e != pf::errSuccess) return e;
  const int64_t size = pf::fileSizeOf(old.fd);
  if (size < 0) return pf::lastError();
  pf::replacement& r = *out;
  e = pf::replaceBegin(fileName.c_str(), &r);
  if (e != pf::errSuccess) return e;
  pf::adviseSequential(old.fd);
  uint64_t from = 0, to = 0;
  std::string buffer;
  // The old bytes [from, end) at the new file's end.
  auto copy = [&](uint64_t end) {
    uint64_t n = end - from;
    const uint64_t fast = pf::copyRange(old.fd, from, r.fd, to, n);
    from += fast, to += fast, n -= fast;
    buffer.resize(size_t(std::min<uint64_t>(n, 4u << 20)));
    while (n) {
      const size_t want = size_t(std::min<uint64_t>(n, buffer.size()));
      if (pf::readAt(old.fd, from, buffer.data(), want) != int64_t(want) ||
          pf::writeAt(r.fd, to, buffer.data(), want) != int64_t(want))
        return false;
      from += want, to += want, n -= want;
    }
    return true;
  };
  bool ok = true;
  for (const xmpWSplice& s : splices) {
    ok = s.at >= from && s.at + s.cut <= uint64_t(size) && copy(s.at) &&
         (s.put.empty() || pf::writeAt(r.fd, to, s.put.data(), s.put.size()) == int64_t(s.put.size()));
    if (!ok) break;
    to += s.put.size();
    from = s.at + s.cut;
  }
  if (ok) ok = copy(uint64_t(size));
  if (!ok) {
    e = pf::lastError();
    pf::replaceAbort(&r);
    return e ? e : pf::errInvalidParameter;
  }
  return pf::errSuccess;
}

}  // namespace

uint32_t xmpWWriteSpliced(const std::string& fileName, const std::vector<xmpWSplice>& splices) {
  pf::replacement r;
  const uint32_t e = beginSpliced(fileName, splices, &r);
  return e == pf::errSuccess ? pf::replaceCommit(&r) : e;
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
    if (brnXMPSidecarIsAnothers(path_, fileName_, sidecar_)) {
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
    else if (!loadJpeg() && !loadSpliced()) loadThroughHandler();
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
  if (!sidecarFlag_ && own_ == own::jpeg) {
    std::string bytes;
    if (updatable(fileName_) && xmpWJpegPutXmp(jpegBytes_, jpeg_, meta_.serialize(pf::xmpSerializeCompact, 0), &bytes)) {
      const uint32_t e = pf::replaceFileContents(fileName_.c_str(), bytes.data(), bytes.size());
      if (e == pf::errSuccess) return xmpWStored;
      logFmt(logDetail, logSource, __LINE__, "xmpw: the JPEG could not be written - err: %lu", e);
    }
    sidecarFlag_ = true;
  } else if (!sidecarFlag_ && own_ != own::none) {
    std::vector<xmpWSplice> splices;
    if (updatable(fileName_) && splicesFor(&splices)) {
      const uint32_t e = xmpWWriteSpliced(fileName_, splices);
      if (e == pf::errSuccess) return xmpWStored;
      logFmt(logDetail, logSource, __LINE__, "xmpw: the file could not be written - err: %lu", e);
    }
    sidecarFlag_ = true;
  } else if (!sidecarFlag_) {
    // The handler updates a copy (its own safe update renames the original
    // away before the new file takes its name), which then replaces the
    // file in one rename.
    pf::replacement r;
    if (updatable(fileName_) && beginSpliced(fileName_, {}, &r) == pf::errSuccess) {
      pf::closeFile(r.fd);
      r.fd = pf::noFile;
      bool put = false;
      try {
        std::unique_ptr<pf::xmpFile> f = openForUpdate(r.temp);
        if (f && f->canPut(meta_)) {
          f->put(meta_);
          f->close(0);
          put = true;
        }
      } catch (const xmpError& e) {
        logFmt(logDetail, logSource, __LINE__, "xmpw: Caught XMP_Error %d : %s", e.id, e.message);
      }
      if (put && pf::openFile(r.temp.c_str(), pf::openReadWrite, &r.fd) == pf::errSuccess) {
        const uint32_t e = pf::replaceCommit(&r);
        if (e == pf::errSuccess) return xmpWStored;
        logFmt(logDetail, logSource, __LINE__, "xmpw: the file could not be written - err: %lu", e);
      } else {
        pf::replaceAbort(&r);
      }
    }
    sidecarFlag_ = true;
  }
  std::string target = sidecar_.empty() ? xmpWSidecarName(fileName_) : sidecar_;
  return xmpWWriteTextFile(target, meta_.serialize(0, 0));
}

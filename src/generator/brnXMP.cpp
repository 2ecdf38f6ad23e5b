// Module brnXMP: the sources of a reading (sidecars, the file's handler, the
// direct scan), sidecar ownership, and the toolkit-ready flag.
//
// The direct scan reads a window of brnXMPWindow bytes (the whole file when
// it is smaller) from the start and looks for "<x:xmpmeta " in it. A marker
// beyond a third of the window is read again in a window of its own that
// starts at the marker (to the end of the file when that comes first), so
// that a packet longer than the rest of the first window is whole. The packet
// runs to the end of the first "</x:xmpmeta>" behind the marker; one from the
// first window must mention "exif:", "<dc:" or "xmp:" (packets of embedded
// pictures and private structures are passed over). When the first window
// gave none and the file is longer than a window, its last window is
// searched the same way. The markers and the three words are looked for in
// UTF-8 and in UTF-16 of both byte orders, as packets are written; the
// toolkit parses each form.
#include "generator/brnXMP.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringSearch.h"
#include "generator/fnkOptions.h"
#include "generator/xmpWriter.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

using pf::xmpError;
using pf::xmpMeta;

namespace {

constexpr char logSource[] = "brnXMP";
constexpr uint32_t typeXmp = 0x2E584D50;  // ".XMP"
constexpr uint32_t typePdf = 0x2E504446;  // ".PDF"

bool g_toolkitReady = false;

bool xmpSwitchedOff() { return fnkOptGetBool(prfDisarmXMP); }

uint32_t imagePreviewSize() { return static_cast<uint32_t>(fnkOptGetInt(prfScnImgPrvSize)); }

// The name part of a path and the position of its extension's dot in the
// path (npos without one): the last '.' of the name that is not its first
// character.
struct pathParts {
  size_t nameStart;
  size_t dot;
};
template <class View>
pathParts partsOf(View path) {
  size_t slash = path.rfind('/');
  size_t start = slash == View::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == View::npos || dot <= start) dot = View::npos;
  return {start, dot};
}

struct openFileGuard {
  fileHandle fd = pf::noFile;
  ~openFileGuard() {
    if (fd != pf::noFile) feClose(fd);
  }
};

// Opens a regular file for reading; its size, or -1.
int64_t openForReading(const strBlock& path, openFileGuard* g) {
  if (feOpen(path, &g->fd, false, 0, false) != stOk) return -1;
  if (!pf::isRegularFile(g->fd)) return -1;
  int64_t size = -1;
  return feHandleSize(g->fd, &size) == stOk ? size : -1;
}


// Parses the packet of a window into a new object that replaces *meta: 1,
// or -1 after a parse error.
int32_t takePacket(const strBlock& path, uint32_t type, std::string_view packet,
                   uint64_t windowOffset, uint64_t packetOffset, xmpMeta* meta) {
  try {
    xmpMeta parsed;
    parsed.parse(packet.data(), packet.size());
    logMsgStr(logDetail, path, "found XMP data, parsed directly; ", type, static_cast<int64_t>(packetOffset),
              static_cast<int64_t>(packet.size()), logSource, __LINE__);
    *meta = std::move(parsed);
    return 1;
  } catch (const xmpError& e) {
    logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught XMP_Error %d : %s (fileOffset: %llu)", e.id, e.message,
           windowOffset);
    return -1;
  }
}

}  // namespace

// ---- toolkit and namespaces ------------------------------------------------------------

bool brnXMPToolkitReady() { return g_toolkitReady; }
void brnXMPSetToolkitReady(bool ready) { g_toolkitReady = ready; }

bool brnXMPRegisterNamespaces() {
  struct ns {
    const char* uri;
    const char* prefix;
  };
  static const ns all[] = {
      {xmpNsDC, "dc"},
      {xmpNsRights, "xmpRights"},
      {xmpNsXMP, "xmp"},
      {xmpNsGImg, "xmpGImg"},
      {xmpNsTPg, "xmpTPg"},
      {xmpNsDim, "stDim"},
      {xmpNsMM, "xmpMM"},
      {xmpNsPhotoshop, "photoshop"},
      {xmpNsCameraRaw, "crs"},
      {xmpNsIptcCore, "Iptc4xmpCore"},
      {xmpNsIptcExt, "Iptc4xmpExt"},
      {xmpNsLightroom, "lr"},
      {xmpNsPdf, "pdf"},
      {xmpNsExif, "exif"},
      {xmpNsTiff, "tiff"},
      {xmpNsAvm, "avm"},
      {xmpNsExpressionMedia, "expressionmedia"},
      {xmpNsMediaPro, "mediapro"},
      {xmpNsRegions, "mwg-rs"},
  };
  bool ok = true;
  for (const ns& n : all) {
    try {
      ok = pf::xmpRegisterNamespace(n.uri, n.prefix) && ok;
    } catch (const xmpError& e) {
      logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught XMP_Error %d : %s", e.id, e.message);
      ok = false;
    }
  }
  return ok;
}

bool brnXMPStartToolkit() {
  if (g_toolkitReady) return true;
  if (xmpSwitchedOff()) return false;
  if (!pf::xmpInit()) return false;
  brnXMPRegisterNamespaces();
  g_toolkitReady = true;
  return true;
}

// ---- sidecars -------------------------------------------------------------------------

std::vector<std::string> brnXMPSidecarNames(std::string_view fileName) {
  std::vector<std::string> names;
  std::string whole(fileName);
  names.push_back(whole + ".xmp");
  names.push_back(whole + ".XMP");
  pathParts p = partsOf(fileName);
  if (p.dot != std::string_view::npos) {
    std::string stem(fileName.substr(0, p.dot));
    names.push_back(stem + ".xmp");
    names.push_back(stem + ".XMP");
  }
  return names;
}

std::string brnXMPFindSidecar(std::string_view fileName, bool nonEmpty) {
  for (const std::string& name : brnXMPSidecarNames(fileName)) {
    pf::fileInfo info{};
    // Most names have no entry at all: one look-up of the name itself says
    // so (the followed look-up falls back to it and would fail the same way).
    if (pf::infoOfPath(name.c_str(), &info, false) != 0) continue;
    if (pf::infoOfPath(name.c_str(), &info) != 0 || info.isFolder) continue;
    if (nonEmpty && info.size == 0) continue;
    return name;
  }
  return {};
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
bool nameIsShared(std::string_view fileName) {
  const pathParts p = partsOf(fileName);
  if (p.dot == std::string_view::npos) return false;
  const std::string folder = p.nameStart == 0 ? "." : p.nameStart == 1 ? "/" : std::string(fileName.substr(0, p.nameStart - 1));
  const std::string_view name = fileName.substr(p.nameStart);
  const std::string_view stem = fileName.substr(p.nameStart, p.dot + 1 - p.nameStart);
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(folder.c_str(), &entries) != pf::errSuccess) return false;
  for (const pf::folderEntry& e : entries) {
    if (e.isFolder || e.name == name || e.name.size() <= stem.size() || e.name.compare(0, stem.size(), stem) != 0)
      continue;
    if (!endsWithNoCase(e.name, ".xmp")) return true;
  }
  return false;
}

}  // namespace

bool brnXMPSidecarIsAnothers(const strBlock& path, const std::string& fileName, const std::string& sidecar) {
  if (sidecar.empty() || sidecar.compare(0, fileName.size() + 1, fileName + ".") == 0) return false;
  return xmpWCanWrite(path) && nameIsShared(fileName);
}

std::string brnXMPReadSidecarFile(const std::string& fileName) {
  strBlock path = strFromFileName(fileName);
  openFileGuard g;
  int64_t size = openForReading(path, &g);
  std::string bytes;
  if (size > 0) {
    logMsgStr(logDetail, path, "read (XMP) file contents...", typeXmp, size, 0, logSource, __LINE__);
    if (static_cast<uint64_t>(size) <= brnXMPMaxSidecarBytes) {
      bytes.resize(static_cast<size_t>(size));
      if (readFile(g.fd, 0, bytes.size(), bytes.data(), false) != stOk) bytes.clear();
    } else {
      logMsgStr(logNormal, path, "brnXMP: sidecar too large, ignored: ", typeXmp, size, 0, logSource, __LINE__);
    }
  }
  memFreeDA(&path);
  return bytes;
}

int32_t brnXMPLoadSidecar(const strBlock& path, const std::string& sidecar, xmpMeta* meta) {
  return brnXMPParseSidecar(path, brnXMPReadSidecarFile(sidecar), meta);
}

int32_t brnXMPParseSidecar(const strBlock& path, std::string_view bytes, xmpMeta* meta) {
  if (bytes.empty()) return 0;
  meta->parse(bytes.data(), bytes.size());
  if (brnXMPSidecarBelongs(path, *meta)) return 1;
  meta->clear();
  return -1;
}

bool brnXMPSidecarBelongs(const strBlock& path, const xmpMeta& meta) {
  std::u16string_view p = strView(path);
  pathParts parts = partsOf(p);
  std::u16string_view name = p.substr(parts.nameStart);
  std::u16string_view ext = parts.dot == std::u16string_view::npos ? std::u16string_view() : p.substr(parts.dot);
  auto value = [&](const char* ns, const char* property, strBlock* out) {
    std::string v;
    if (!meta.get(ns, property, &v) || v.empty()) return false;
    *out = brnXMPTextFromUtf8(v);
    return true;
  };
  bool belongs = true;
  strBlock v{};
  if (value(xmpNsCameraRaw, "RawFileName", &v)) belongs = strEqualView(strView(v), name, true);
  memFreeDA(&v);
  if (belongs && value(xmpNsPhotoshop, "SidecarForExtension", &v))
    belongs = strEqualView(strView(v), ext, true) ||
              (!ext.empty() && strEqualView(strView(v), ext.substr(1), true));
  memFreeDA(&v);
  if (belongs && value(xmpNsMM, "PreservedFileName", &v)) belongs = strEqualView(strView(v), name, true);
  memFreeDA(&v);
  return belongs;
}

// ---- the direct scan ---------------------------------------------------------------------

namespace {

// The texts the scan looks for, in one of the forms a packet is written in:
// UTF-8, UTF-16 big endian, UTF-16 little endian (the toolkit parses each).
struct packetForm {
  std::string start, end;  // "<x:xmpmeta ", "</x:xmpmeta>"
  std::string marks[3];    // "exif:", "<dc:", "xmp:"
};

std::string widened(std::string_view ascii, int form) {
  if (form == 0) return std::string(ascii);
  std::string out;
  for (char c : ascii) out += form == 1 ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

packetForm formOf(int form) {
  return {widened("<x:xmpmeta ", form), widened("</x:xmpmeta>", form),
          {widened("exif:", form), widened("<dc:", form), widened("xmp:", form)}};
}

constexpr int kForms = 3;
const packetForm* packetForms() {
  static const packetForm forms[kForms] = {formOf(0), formOf(1), formOf(2)};
  return forms;
}

// The first start marker of any form in the window: its offset (npos
// without one) and its form.
size_t findMarker(std::string_view window, const packetForm** form) {
  size_t first = std::string_view::npos;
  for (int k = 0; k < kForms; ++k) {
    const packetForm& f = packetForms()[k];
    const size_t at = window.find(f.start);
    if (at < first) first = at, *form = &f;
  }
  return first;
}

// The packet from the start marker at the window's offset to the end of the
// next end marker of its form; empty without one.
std::string_view packetAt(std::string_view window, size_t start, const packetForm& f) {
  const size_t e = window.find(f.end, start + f.start.size());
  if (e == std::string_view::npos) return {};
  return window.substr(start, e + f.end.size() - start);
}

bool mentionsMetadata(std::string_view packet, const packetForm& f) {
  for (const std::string& m : f.marks)
    if (packet.find(m) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string_view brnXMPFindPacket(std::string_view window) {
  const packetForm* form = nullptr;
  const size_t s = findMarker(window, &form);
  return s == std::string_view::npos ? std::string_view() : packetAt(window, s, *form);
}

// The window's bytes, kept for the thread's later files: a window made per
// file was zero-filled and its pages first touched for every file scanned.
// Only the bytes a read put in it are looked at.
static char* directWindow() {
  thread_local std::unique_ptr<char[]> bytes(new char[brnXMPWindow]);
  return bytes.get();
}

int32_t brnXMPDirectRead(const std::string& fileName, xmpMeta* meta) {
  strBlock path = strFromFileName(fileName);
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  openFileGuard g;
  int64_t size = openForReading(path, &g);
  int32_t answer = 0;
  if (size > 0) {
    uint64_t fileSize = static_cast<uint64_t>(size);
    uint64_t w = std::min<uint64_t>(brnXMPWindow, fileSize);
    char* bytes = directWindow();
    std::string_view window(bytes, static_cast<size_t>(w));
    logMsg(logDetail, "trying XMP direct read, to find XMP data in first 256k of image file", 0, size, logSource,
           __LINE__);
    bool taken = false;
    if (readFile(g.fd, 0, w, bytes, false) == stOk) {
      uint64_t windowOffset = 0;
      const packetForm* form = nullptr;
      size_t marker = findMarker(window, &form);
      bool moved = false;
      if (marker != std::string_view::npos && marker > w / 3 && fileSize > w) {
        // The packet may run past this window: read one from the marker.
        windowOffset = marker;
        uint64_t n = std::min<uint64_t>(w, fileSize - windowOffset);
        window = std::string_view(bytes, static_cast<size_t>(n));
        moved = true;
        if (readFile(g.fd, windowOffset, n, bytes, false) != stOk || !window.starts_with(form->start)) {
          answer = -1;
          taken = true;
        }
      }
      if (!taken) {
        // The packet starts at the marker found above (the moved window at
        // its start): the window before it is not searched again.
        std::string_view packet;
        if (marker != std::string_view::npos) packet = packetAt(window, moved ? 0 : marker, *form);
        if (!packet.empty() && (moved || mentionsMetadata(packet, *form))) {
          uint64_t at = windowOffset + static_cast<uint64_t>(packet.data() - window.data());
          answer = takePacket(path, type, packet, windowOffset, at, meta);
          taken = true;
        }
      }
      if (!taken && !moved && fileSize > w) {
        uint64_t tail = fileSize - w;
        logMsg(logDetail, "trying XMP direct read, to find XMP data in last 256k of image file",
               static_cast<int64_t>(tail), size, logSource, __LINE__);
        if (readFile(g.fd, tail, w, bytes, false) == stOk) {
          std::string_view packet = brnXMPFindPacket(window);
          if (!packet.empty())
            answer = takePacket(path, type, packet, tail,
                                tail + static_cast<uint64_t>(packet.data() - window.data()), meta);
        } else {
          answer = -1;
        }
      }
    } else {
      answer = -1;
    }
  }
  memFreeDA(&path);
  return answer;
}

// ---- the frame ------------------------------------------------------------------------------

int32_t brnXMPOpenFile(const strBlock& path, const std::string& fileName, iptcStrings* iptc, exifInfoRecord* exif,
                       imgBlob* preview, xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint32_t typeCode, uint8_t preferential, uint8_t open) {
  if (!g_toolkitReady || xmpSwitchedOff()) return xmpReadOff;
  xmpReadResult found{};
  try {
    brnXMPRegisterNamespaces();
    xmpMeta meta;
    bool scanned = false;
    bool fromSidecar = false;
    std::string sidecar = brnXMPFindSidecar(fileName, true);
    if (brnXMPSidecarIsAnothers(path, fileName, sidecar)) {
      logMsg(logDetail, "brnXMP: the shared sidecar belongs to the other file of the name, not read", 0, 0, logSource,
             __LINE__);
      sidecar.clear();
    }
    int32_t loaded = sidecar.empty() ? 0 : brnXMPLoadSidecar(path, sidecar, &meta);
    fromSidecar = loaded == 1;
    if (loaded < 0)
      logMsg(logDetail, "brnXMP: found sidecar, but doesn't belong! discarding!", 1, 0, logSource, __LINE__);
    if (!fromSidecar && open == 1) {
      pf::xmpFile file;
      if (file.open(fileName.c_str(), pf::xmpOpenRead)) {
        logMsg(logDetail, "read XMP via xmpOpenFile", 0, 0, logSource, __LINE__);
        std::string packet;
        bool has = file.getXmp(&meta, &packet);
        try {
          file.close(0);
        } catch (const xmpError&) {
        }
        if (!has || packet.empty()) {
          scanned = true;
          if (brnXMPDirectRead(fileName, &meta) == 0) return xmpReadNoPacket;
        }
      }
    }
    brnXMPMapProperties(meta, iptc, exif, preview, previewSize, &found, tags, texts, preferential);
    // A second chance in the file's bytes; mapping the same object again
    // would only repeat what is stored.
    if ((typeCode == typePdf || ftCanHaveXmp(typeCode)) && !scanned && !found.iptcData &&
        brnXMPDirectRead(fileName, &meta) == 1) {
      uint8_t previewMade = found.preview;
      brnXMPMapProperties(meta, iptc, exif, preview, previewSize, &found, tags, texts, preferential);
      found.preview |= previewMade;
    }
  } catch (const xmpError& e) {
    logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught XMP_Error %d : %s", e.id, e.message);
    return xmpReadOff;
  }
  if (result) *result = found;
  return found.exifData || found.iptcData || found.preview ? xmpReadFound : xmpReadNothing;
}

int32_t brnXMPReadFile(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, imgBlob* preview,
                       xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint8_t preferential, uint8_t open) {
  if (xmpSwitchedOff()) return xmpReadOff;
  std::string fileName = strToFileName(path);
  if (fileName.empty()) return -2;
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  if (previewSize == 0) previewSize = imagePreviewSize();
  int32_t r = brnXMPOpenFile(path, fileName, iptc, exif, preview, result, tags, texts, previewSize, type,
                             preferential, open);
  if (r == xmpReadFound) {
    int64_t hasIptc = iptc && iptcHasContent(*iptc), hasExif = exif && exifHasData(*exif);
    logMsg(logDetail,
           preferential ? "XMP: found, read and (preferentially) stored XMP data in the file."
                        : "XMP: found and processed XMP data in the file (noOverWrite)",
           hasIptc, hasExif, logSource, __LINE__);
  }
  return r;
}

namespace {

// One reading at a time, as the toolkit needs, also when several scans read
// in the main program.
std::mutex& readersLock() {
  static std::mutex one;
  return one;
}

// The readers' preview array as the picture block of the reading and back.
struct previewBlock {
  DA* owner;
  imgBlob blob{};
  explicit previewBlock(DA* preview) : owner(preview) {
    if (owner) static_cast<DA&>(blob) = *owner;
  }
  ~previewBlock() {
    if (owner) *owner = blob;
  }
  imgBlob* get() { return owner ? &blob : nullptr; }
  previewBlock(const previewBlock&) = delete;
  previewBlock& operator=(const previewBlock&) = delete;
};

int32_t readersReadFile(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, DA* preview,
                        xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize, uint8_t preferential,
                        uint8_t open) {
  std::lock_guard<std::mutex> hold(readersLock());
  if (!brnXMPStartToolkit()) return xmpReadOff;
  previewBlock blob(preview);
  return brnXMPReadFile(path, iptc, exif, blob.get(), result, tags, texts, previewSize, preferential, open);
}

int32_t readersReadMedia(const strBlock& path, FDA* itemData, DA* preview, xmpReadResult* result,
                         uint32_t previewSize, uint8_t open) {
  std::lock_guard<std::mutex> hold(readersLock());
  if (!brnXMPStartToolkit()) {
    if (result) *result = xmpReadResult{};
    return xmpReadOff;
  }
  previewBlock blob(preview);
  return brnXMPReadMedia(path, itemData, blob.get(), result, previewSize, open);
}

int32_t readersReadWave(const void* bytes, uint64_t n, FDA* itemData, DA* preview, xmpReadResult* result) {
  std::lock_guard<std::mutex> hold(readersLock());
  previewBlock blob(preview);
  return brnXMPReadWave(bytes, n, itemData, blob.get(), result);
}

void readersMovReadViaXmp(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, DA* preview,
                          TLVBuffer* tags, FDA* texts, miReadOptions* request) {
  std::lock_guard<std::mutex> hold(readersLock());
  if (!brnXMPStartToolkit()) return;
  previewBlock blob(preview);
  miMovReadViaXmp(path, iptc, exif, blob.get(), tags, texts, request);
}

}  // namespace

void brnXMPRegisterReaders() {
  miXmpHooks h{};
  h.readFile = readersReadFile;
  h.readMedia = readersReadMedia;
  h.readWave = readersReadWave;
  h.movReadViaXmp = readersMovReadViaXmp;
  setMiXmpHooks(&h);
}

int32_t xmpProcessXMPDataFromPointer(const void* bytes, uint64_t n, exifInfoRecord* exif, iptcStrings* iptc,
                                     imgBlob* preview, xmpReadResult* result, TLVBuffer* tags, FDA* texts) {
  if (!brnXMPStartToolkit()) return -1;
  try {
    xmpMeta meta;
    meta.parse(bytes, static_cast<size_t>(n));
    brnXMPMapProperties(meta, iptc, exif, preview, imagePreviewSize(), result, tags, texts, 0);
  } catch (const xmpError& e) {
    logFmt(logNormal, logSource, __LINE__, "brnXMP: Caught XMP_Error in xmpProcessXMPDataFromPointer %d : %s", e.id,
           e.message);
    return -1;
  }
  logMsg(logDetail, "XMP: found and processed XMP data in the file (noOverWrite)", iptc && iptcHasContent(*iptc),
         exif && exifHasData(*exif), logSource, __LINE__);
  return 0;
}

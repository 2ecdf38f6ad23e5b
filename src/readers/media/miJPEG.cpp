// miJPEG: the JPEG reader and the texts of picture records.
#include "readers/media/miJPEG.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/stringStores.h"
#include "platform/utf8.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Markers.
enum : uint8_t {
  mkSof0 = 0xC0,  // baseline
  mkSof1 = 0xC1,  // extended sequential
  mkSof2 = 0xC2,  // progressive
  mkSoi = 0xD8,
  mkEoi = 0xD9,
  mkSos = 0xDA,
  mkApp1 = 0xE1,
  mkApp13 = 0xED,
  mkCom = 0xFE,
  mkTem = 0x01,
};

constexpr uint16_t kResourceIptc = 0x0404;
// Components "C", "M" and "Y", each sampled 1 × 1 with quantisation table 0.
constexpr uint8_t kCmykIds[8] = {0x43, 0x11, 0x00, 0x4D, 0x11, 0x00, 0x59, 0x11};
constexpr char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kPhotoshop[14] = "Photoshop 3.0";  // with its NUL

// A range [start, end) of the file that a segment's reads must stay in.
struct span {
  uint64_t start, end;
  bool holds(uint64_t offset, uint64_t n) const { return offset >= start && offset <= end && n <= end - offset; }
};

bool readIn(rbReader* r, const span& s, uint64_t offset, uint32_t n, void* dest) {
  return s.holds(offset, n) && rbRead(r, offset, n, dest) == stOk;
}

// A comment's text: UTF-8 when the bytes are valid UTF-8 (what current
// writers put there), else Windows-1252; it ends at its first zero byte.
strBlock commentText(const std::vector<uint8_t>& bytes) {
  std::string_view v(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  v = v.substr(0, v.find('\0'));
  if (v.empty()) return strBlock{};
  if (pf::utf8Valid(v)) return strFromUtf8(v);
  std::u16string w;
  for (char c : v) w += strAnsiToWideChar(static_cast<uint8_t>(c));
  return strFromView(w);
}

// The IPTC-NAA block among the Photoshop resources of the segment's data.
void walkResources(rbReader* r, const span& data, uint64_t from, iptcStrings* iptc) {
  uint64_t b = from;
  while (b < data.end) {
    uint8_t sig[4];
    if (!readIn(r, data, b, 4, sig)) return;
    if (std::memcmp(sig, "long", 4) == 0 || (sig[0] == 0x40 && sig[1] == 0xFF && sig[2] == 0 && sig[3] == 0))
      return;
    if (std::memcmp(sig, "8BIM", 4) != 0) {
      ++b;  // look for the next block byte by byte
      continue;
    }
    uint8_t head[3];  // id, name length
    if (!readIn(r, data, b + 4, 3, head)) return;
    const uint16_t id = static_cast<uint16_t>(head[0] << 8 | head[1]);
    const uint64_t nameField = (1u + head[2] + 1u) & ~1u;  // length byte and name, padded to even
    uint8_t size[4];
    const uint64_t sizeAt = b + 6 + nameField;
    if (!readIn(r, data, sizeAt, 4, size)) return;
    const uint64_t s = uint64_t(size[0]) << 24 | uint32_t(size[1]) << 16 | uint32_t(size[2]) << 8 | size[3];
    const uint64_t at = sizeAt + 4;
    if (id == kResourceIptc) {
      // The parser reads no further than the resource (or the segment).
      iptcParse(r, at, std::min(s, data.end - at), iptc);
      return;
    }
    if (s > data.end - at) return;
    uint64_t next = at + s;
    if (s & 1) {
      // Data are padded to an even length; some writers leave the pad out.
      uint8_t peek[4];
      if (!(readIn(r, data, next, 4, peek) && std::memcmp(peek, "8BIM", 4) == 0)) ++next;
    }
    b = next;
  }
}

}  // namespace

uint8_t miJpegScan(const strBlock& path, mediaInfoRecord* record, iptcStrings* iptc, exifInfoRecord* exif,
                   strBlock* comment) {
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return 0;
  const span file{0, r.fileSize};
  uint8_t result = 0;
  uint8_t soi[2];
  uint64_t pos = 2;
  if (!readIn(&r, file, 0, 2, soi) || soi[0] != 0xFF || soi[1] != mkSoi) pos = file.end;
  while (pos < file.end) {
    uint8_t m[2];
    if (!readIn(&r, file, pos, 2, m) || m[0] != 0xFF) break;
    // Fill bytes: any number of 0xFF may stand before a marker.
    while (m[1] == 0xFF) {
      ++pos;
      if (!readIn(&r, file, pos, 2, m)) break;
    }
    if (m[1] == 0xFF) break;
    const uint8_t marker = m[1];
    if (marker == mkSos || marker == mkEoi) break;  // the scan data: no frame header before it
    if (marker == mkTem || marker == mkSoi || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;  // markers without a segment
      continue;
    }
    uint8_t len[2];
    if (!readIn(&r, file, pos + 2, 2, len)) break;
    const uint32_t length = uint32_t(len[0]) << 8 | len[1];
    if (length < 2) break;
    const span data{pos + 4, pos + 2 + length};
    if (data.end > file.end) break;  // the segment runs past the end of the file
    const uint32_t n = length - 2;

    if (marker == mkSof0 || marker == mkSof1 || marker == mkSof2) {
      uint8_t f[6];
      if (!readIn(&r, data, data.start, 6, f)) break;
      const uint32_t components = f[5];
      bool cmyk = false;
      uint8_t ids[8];
      if (components == 4 && readIn(&r, data, data.start + 6, 8, ids)) cmyk = std::memcmp(ids, kCmykIds, 8) == 0;
      if (record) {
        record->setWord2(static_cast<uint16_t>(f[0] * components));
        record->setSize(static_cast<uint16_t>(f[3] << 8 | f[4]), static_cast<uint16_t>(f[1] << 8 | f[2]));
        record->setWord12(cmyk ? miFlagCmyk : 0);
      }
      result = 1;
      break;
    }
    if (marker == mkCom && comment) {
      std::vector<uint8_t> bytes(n);
      if (n && !readIn(&r, data, data.start, n, bytes.data())) break;
      memFreeDA(comment);
      *comment = commentText(bytes);
    } else if (marker == mkApp1 && length > 6 && exif) {
      char head[6];
      if (readIn(&r, data, data.start, 6, head) && std::memcmp(head, kExifHeader, 6) == 0)
        exifParseTiff(&r, data.start + 6, exif);
    } else if (marker == mkApp13 && length > 13 && iptc) {
      char head[14];
      if (readIn(&r, data, data.start, 14, head) && std::memcmp(head, kPhotoshop, 14) == 0)
        walkResources(&r, data, data.start + 14, iptc);
    }
    pos = data.end;
  }
  rbClose(&r);
  return result;
}

namespace {

// A kept second thread of the process for the part of a JPEG's reading that
// does not wait for its picture (the marker walk and the XMP read): it runs
// there while the caller loads the picture, and the caller joins it before
// the picture is turned and anything is stored. One reading at a time: a
// caller that finds the thread taken (several scans reading in one process)
// reads in sequence, and a job the thread has not begun by the time the
// caller wants its results is taken back and done by the caller. The
// thread is made at the first such reading and never ends.
class sideThread {
 public:
  using jobFn = void (*)(void*);

  // The thread for this reading, or null (taken, switched off, or no
  // thread to be had).
  static sideThread* take() {
    if (!g_useSide.load(std::memory_order_relaxed)) return nullptr;
    sideThread* const one = made();
    bool free = false;
    if (!one || !one->owned_.compare_exchange_strong(free, true, std::memory_order_acquire)) return nullptr;
    return one;
  }
  void post(jobFn fn, void* arg) {
    std::lock_guard<std::mutex> l(m_);
    fn_ = fn;
    arg_ = arg;
    state_ = posted;
    wake_.notify_one();
  }
  // The job done, there or here; the thread is free again. What the job
  // threw is thrown here.
  void finish() {
    std::exception_ptr failed;
    {
      std::unique_lock<std::mutex> l(m_);
      if (state_ == posted) {
        state_ = idle;
        const jobFn fn = fn_;
        void* const arg = arg_;
        l.unlock();
        owned_.store(false, std::memory_order_release);
        fn(arg);
        return;
      }
      done_.wait(l, [this] { return state_ == ended; });
      state_ = idle;
      failed = failed_;
      failed_ = nullptr;
    }
    owned_.store(false, std::memory_order_release);
    if (failed) std::rethrow_exception(failed);
  }
  static void use(bool on) { g_useSide.store(on, std::memory_order_relaxed); }
  // The thread made now, before the first reading wants it.
  static void start() {
    if (g_useSide.load(std::memory_order_relaxed)) made();
  }

 private:
  enum jobState { idle, posted, running, ended };
  static sideThread* made() {
    static sideThread* const one = make();
    return one;
  }
  static sideThread* make() {
    auto* t = new sideThread;
    try {
      std::thread([t] { t->serve(); }).detach();
    } catch (const std::exception&) {
      delete t;
      return nullptr;
    }
    return t;
  }
  void serve() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      wake_.wait(l, [this] { return state_ == posted; });
      state_ = running;
      const jobFn fn = fn_;
      void* const arg = arg_;
      l.unlock();
      std::exception_ptr failed;
      try {
        fn(arg);
      } catch (...) {
        failed = std::current_exception();
      }
      l.lock();
      failed_ = failed;
      state_ = ended;
      done_.notify_one();
    }
  }

  static inline std::atomic<bool> g_useSide{true};
  std::mutex m_;
  std::condition_variable wake_, done_;
  jobState state_ = idle;
  jobFn fn_ = nullptr;
  void* arg_ = nullptr;
  std::exception_ptr failed_;
  std::atomic<bool> owned_{false};
};

// A reading's part that does not need the picture, and what it leaves. What
// the walk found is noted before the XMP read changes the records.
struct pictureFree {
  const strBlock* path;
  const miReadOptions* request;
  mediaInfoRecord* record;
  iptcStrings* iptc;
  exifInfoRecord* exif;
  strBlock* comment;
  TLVBuffer* tags;
  bool xmpToo;  // the XMP read after a walk that found the frame
  uint8_t result = 0;
  uint16_t orientation = 0;
  bool exifFound = false, iptcFound = false, xmpRead = false;
  FDA texts{};  // the XMP read's text entries, stored after the picture's
};

void readPictureFree(void* arg) {
  auto* w = static_cast<pictureFree*>(arg);
  if (w->request->scnImgInfos) {
    w->result = miJpegScan(*w->path, w->record, w->iptc, w->exif, w->comment);
    w->exifFound = w->exif->version != 0;
    w->iptcFound = iptcHasContent(*w->iptc);
  }
  w->orientation = w->exif->orientation;
  if (w->xmpToo && w->result == 1) {
    miReadXmpApart(*w->path, w->request, w->iptc, w->exif, nullptr, nullptr, w->tags, &w->texts, 0, 1);
    w->xmpRead = true;
  }
}

}  // namespace

void miJpegReadBeside(bool on) { sideThread::use(on); }

void miJpegStartBeside() { sideThread::start(); }

uint8_t miGetJPEGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!itemData || !request) return 0;
  mediaInfoRecord record = miNewRecord(mtJPEG);
  exifInfoRecord exif{};
  iptcStrings iptc{};
  strBlock comment{};
  TLVBuffer tags{};
  request->mediaType = mtJPEG;

  // The walk and the XMP read go beside the picture's load when there is a
  // picture to load; the results are the sequence's: the request and the
  // item's store are written only once both are done, in the same order.
  const int32_t edge = static_cast<int32_t>(std::min<uint32_t>(request->imgPreviewSize, INT16_MAX));
  const bool wantPreview = request->scnImgPreviews && edge > 0 && preview;
  sideThread* side = wantPreview && request->scnImgInfos ? sideThread::take() : nullptr;
  pictureFree work{&path, request, &record, &iptc, &exif, &comment, &tags, side != nullptr};
  if (side) side->post(readPictureFree, &work);
  else readPictureFree(&work);
  uint8_t result = side ? 0 : work.result;  // the thread's once it is joined

  if (wantPreview) {
    imgSizeReport report{};
    gdiPicture* picture = nullptr;
    try {
      picture = miPictureLoad(path, static_cast<int16_t>(edge), &report);
      if (side) std::exchange(side, nullptr)->finish();
    } catch (...) {
      // The job's records live here: it ends before they do.
      if (side) {
        try {
          side->finish();
        } catch (...) {
        }
      }
      miImaging().deletePicture(picture);
      throw;
    }
    result = work.result;
    miPictureFinish(picture, work.orientation, request->scnIgnoreEXIForientation != 0, preview, &report);
    if (preview->capacity && preview->count) {
      request->gotPreview = 1;
      request->previewRotated = report.rotated;
    }
    if (report.sourceWidth && report.sourceHeight) {
      request->pictureWidth = report.sourceWidth;
      request->pictureHeight = report.sourceHeight;
      record.setSize(static_cast<uint16_t>(std::min<uint32_t>(report.sourceWidth, 0xFFFF)),
                     static_cast<uint16_t>(std::min<uint32_t>(report.sourceHeight, 0xFFFF)));
      request->previewWidth = report.width;
      request->previewHeight = report.height;
      result = 1;
      if (request->previewRotated)
        logMsgStr(logDetail, path, "image rotated based on EXIF orientation. ", ftCode("JPEG"), work.orientation,
                  report.sourceWidth, LOGSRC, __LINE__);
    }
  }
  if (work.exifFound) request->gotExif = 1;
  if (work.iptcFound) request->gotIptc = 1;

  if (result != 1) {
    exifFreeInfo(&exif);
    iptcFreeParsed(&iptc);
    for (strBlock& t : iptc.texts) memFreeDA(&t);
    memFreeDA(&comment);
    memFreeFDA(&work.texts);
    std::free(tags.data);
    return result;
  }

  // A failed append is not reported as a stored record.
  if (memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk) request->gotMediaInfo = 1;
  if (strIsEmpty(comment) == 0 && fdaAppendString(comment, itemData, 0, 2) == stOk) request->gotComment = 1;
  memFreeDA(&comment);

  // The file's XMP completes the records (replaces their values with
  // prfPreferXMP). The EXIF, IPTC and XMP tagged values go into one list,
  // set once: each store writing the entry on its own would let the second
  // replace the first's.
  if (work.xmpRead) miKeepXmpTexts(&work.texts, itemData, request);
  else if (request->scnImgInfos) miReadXmp(path, request, &iptc, &exif, nullptr, nullptr, &tags, itemData, 0, 1);
  request->gotTags = 1;
  uint8_t stored = 0, tagged = 0;
  exifStoreItem(&exif, 0, itemData, exifStoreAppend, &stored, &tagged, &tags);
  if (stored) request->gotExif = 1;
  stored = 0;
  iptcStoreRecord(&iptc, 0, itemData, &stored, false, &tagged, &tags);
  if (stored) request->gotIptc = 1;
  iptcFreeParsed(&iptc);
  for (strBlock& t : iptc.texts) memFreeDA(&t);
  if (tags.used && tags.used <= 0xFFFFFFFFu &&
      memChFDA(itemData, 0, fdaTaggedValues, static_cast<uint32_t>(tags.used), tags.data) == stOk)
    request->gotTaggedValues = 1;
  std::free(tags.data);
  return 1;
}

// ---- texts ----------------------------------------------------------------------------------

strBlock miJpegKindText(const mediaInfoRecord& r) {
  const bool cmyk = r.word12() & miFlagCmyk;
  if (!r.word2()) return strFromView(cmyk ? u"JPEG, CMYK" : u"JPEG");
  return strFormat(cmyk ? u"JPEG, %i Bit CMYK" : u"JPEG, %i Bit", static_cast<int32_t>(r.word2()));
}

strBlock miImageFormatName(const mediaInfoRecord& r) {
  switch (r.type()) {
    case mtJPEG: return strFromView(u"JPG");
    case mtPICT: return strFromView(u"PICT");
    case mtTIFF: return strFromView(u"TIFF");
    case mtBMP: return strFromView(u"BMP");
    case mtEPS: return strFromView(u"EPS");
    case mtPSD: return strFromView(u"PSD");
    case mtRAW: return strFromView(u"RAW");
    case mtPNG: return strFromView(u"PNG");
    case mtGIF: return strFromView(u"GIF");
    case mtTGA: return strFromView(u"TGA");
    case mtIFF: return strFromView(u"IFF");
    case mtPPM: return strFromView(u"PPM");
    case mtICO: return strFromView(u"ICO");
    case mtHEIC: return strFromView(u"HEIC");
    case mtWEBP: return strFromView(u"WEBP");
    case mtAVIF: return strFromView(u"AVIF");
    case mtJPEG2000: return strFromView(u"JPEG2000");
    case mtEXR: return strFromView(u"EXR");
    case mtCRM: return strFromView(u"CRM");
    default: return strFromView(u"");
  }
}

strBlock miImageSizeText(const mediaInfoRecord& r) {
  strBlock out = strFromView(u"");
  if (r.width() && r.height()) strAppendFormat(&out, u"%lu x %lu, ", uint32_t(r.width()), uint32_t(r.height()));
  if (r.word2()) strAppendFormat(&out, u"%lu bit, ", uint32_t(r.word2()));
  strAppend(&out, miImageFormatName(r), true);
  return out;
}

void miJpegInstallTexts() {
  miSetKindText(mtJPEG, mtJPEG, miJpegKindText);
  miSetKindText(mtHEIC, mtHEIC, miImageFormatName);
  miSetKindText(mtWEBP, mtEXR, miImageFormatName);
  miSetKindText(mtCRM, mtCRM, miImageFormatName);
  const miDescriptionFn summary = [](const mediaInfoRecord& r, bool) { return miImageSizeText(r); };
  miSetDescription(mtJPEG, mtPICT, summary);
  miSetDescription(mtEPS, mtPSD, summary);
  miSetDescription(mtPNG, mtICO, summary);
  miSetDescription(mtHEIC, mtHEIC, summary);
  miSetDescription(mtWEBP, mtEXR, summary);
}

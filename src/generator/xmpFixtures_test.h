// Helpers of the XMP tests: the toolkit and the image engine started once
// per test program, packets built from property elements, the records of
// one reading freed at its end, texts of the records as UTF-8, fixtures made
// by exiftool and exiftool's own reading of a file.
#pragma once
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/stringEngine.h"
#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "readers/media/pdfBuilder_test.h"
#include "imaging/graphicsEngine.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "testEnv.h"

namespace xmptest {

class toolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gdiStart();
    ASSERT_TRUE(pf::xmpInit());
    brnXMPRegisterNamespaces();
    brnXMPSetToolkitReady(true);
  }
  void TearDown() override {
    brnXMPSetToolkitReady(false);
    fnkOptionsRelease();
    optReleaseRecord();
    gdiShutdown();
  }
};
inline ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new toolkitEnvironment);

// A whole packet whose one description holds the property elements; every
// namespace of the mapping is declared.
inline std::string packet(const std::string& properties, const std::string& attributes = "") {
  return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">)"
         R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="")"
         R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
         R"( xmlns:xmpRights="http://ns.adobe.com/xap/1.0/rights/" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/")"
         R"( xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/")"
         R"( xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/")"
         R"( xmlns:lr="http://ns.adobe.com/lightroom/1.0/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/")"
         R"( xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
         R"( xmlns:xmpTPg="http://ns.adobe.com/xap/1.0/t/pg/" xmlns:stDim="http://ns.adobe.com/xap/1.0/sType/Dimensions#")"
         R"( xmlns:xmpGImg="http://ns.adobe.com/xap/1.0/g/img/" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/")"
         R"( xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/")"
         R"( xmlns:avm="http://www.communicatingastronomy.org/avm/1.0/")"
         R"( xmlns:expressionmedia="http://ns.microsoft.com/expressionmedia/1.0/")"
         R"( xmlns:mediapro="http://ns.iview-multimedia.com/mediapro/1.0/")"
         R"( xmlns:mwg-rs="http://www.metadataworkinggroup.com/schemas/regions/")" +
         attributes + ">" + properties + R"(</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";
}

// <name><rdf:Bag|Seq><rdf:li>item</rdf:li>…</…></name>
inline std::string array(const std::string& name, std::initializer_list<std::string> items,
                         const char* kind = "Bag") {
  std::string s = "<" + name + "><rdf:" + kind + ">";
  for (const auto& i : items) s += "<rdf:li>" + i + "</rdf:li>";
  return s + "</rdf:" + kind + "></" + name + ">";
}
inline std::string alt(const std::string& name, const std::string& text) {
  return "<" + name + R"(><rdf:Alt><rdf:li xml:lang="x-default">)" + text + "</rdf:li></rdf:Alt></" + name + ">";
}
inline std::string simple(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

inline pf::xmpMeta parsed(const std::string& bytes) {
  pf::xmpMeta m;
  m.parse(bytes.data(), bytes.size());
  return m;
}

// A path as a block, freed at the end.
struct path {
  strBlock s;
  explicit path(const std::string& p) : s(strFromFileName(p)) {}
  ~path() { memFreeDA(&s); }
  path(const path&) = delete;
  path& operator=(const path&) = delete;
};

inline std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }
inline void setText(strBlock* s, const std::string& utf8Text) {
  memFreeDA(s);
  *s = strFromUtf8(utf8Text);
}

// The records of one reading, freed at the end.
struct reading {
  iptcStrings iptc{};
  exifInfoRecord exif{};
  TLVBuffer tags{};
  FDA texts{};
  imgBlob preview{};
  xmpReadResult result{};
  reading() { memInitFDA(&texts, 256, false); }
  ~reading() {
    for (auto& t : iptc.texts) memFreeDA(&t);
    exifFreeInfo(&exif);
    std::free(tags.data);
    memFreeFDA(&texts);
    memFreeDA(&preview);
  }
  reading(const reading&) = delete;
  reading& operator=(const reading&) = delete;

  void map(const pf::xmpMeta& m, uint8_t preferential = 0, uint32_t previewSize = 64) {
    brnXMPMapProperties(m, &iptc, &exif, &preview, previewSize, &result, &tags, &texts, preferential);
  }
  void map(const std::string& packetText, uint8_t preferential = 0) { map(parsed(packetText), preferential); }
  std::string text(uint32_t slot) const { return utf8(iptc.texts[slot]); }
  // The items of a tagged-value key in order (each as its bytes).
  std::vector<std::string> tag(uint16_t key) const {
    std::vector<std::string> out;
    for (uint64_t at = 0; at + 4 <= tags.used;) {
      uint32_t h;
      std::memcpy(&h, tags.data + at, 4);
      uint32_t len = h & 0xFFFF;
      if (at + 4 + len > tags.used) break;
      if ((h >> 16) == key) out.emplace_back(reinterpret_cast<const char*>(tags.data + at + 4), len);
      at += 4 + len;
    }
    return out;
  }
  // The texts of entry (0, 9).
  std::vector<std::string> astronomy() {
    std::vector<std::string> out;
    memWalkFDA(&texts, &out, [](uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
      if (id == 0 && type == 9)
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(reinterpret_cast<const char*>(data), length);
      return true;
    });
    return out;
  }
};

// A small JPEG made by the image engine's Qt.
inline std::string jpegBytes(int w = 32, int h = 24) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG");
  return bytes.toStdString();
}
// The JPEG with the packet as its XMP segment (APP1) behind the SOI marker.
inline std::string jpegWithXmp(const std::string& jpeg, const std::string& xmp) {
  std::string body = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + xmp;
  size_t len = body.size() + 2;
  std::string seg = "\xFF\xE1";
  seg += char(len >> 8);
  seg += char(len & 0xFF);
  return jpeg.substr(0, 2) + seg + body + jpeg.substr(2);
}

inline bool haveExiftool() { return testenv::haveTool("exiftool"); }

// Runs exiftool with the arguments; true on exit status 0.
inline bool exiftool(const std::vector<std::string>& args, std::string* out = nullptr) {
  pf::runResult r = pf::run({.program = pf::findProgram("exiftool"), .args = args, .timeoutMs = 60000});
  if (out) *out = r.out;
  return r.ok();
}

// exiftool's reading of the file (-j -G1 -n and the further arguments): the
// one object of its answer.
inline QJsonObject exiftoolJson(const std::string& path, const std::vector<std::string>& more = {"-XMP:all"}) {
  std::vector<std::string> args = {"-j", "-G1", "-n", "-struct"};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(path);
  std::string out;
  exiftool(args, &out);
  QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
  return a.isEmpty() ? QJsonObject() : a.at(0).toObject();
}

// A text or a list of texts of exiftool's answer as the lines of one text
// (joined with CR), numbers as their decimal text.
inline std::string jsonText(const QJsonValue& v, const char* join = "\r") {
  if (v.isArray()) {
    std::string s;
    for (const auto& e : v.toArray()) {
      if (!s.empty()) s += join;
      s += jsonText(e, join);
    }
    return s;
  }
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15).toStdString();
  return v.toString().toStdString();
}

// A small file of the kind the name's extension says, made by ImageMagick
// (pictures), ffmpeg (movies) or the PDF builder; other names get a few
// bytes standing for a RAW file. Empty when the tool is missing or failed.
inline std::string makeFile(const std::string& dir, const std::string& name) {
  std::string file = dir + "/" + name;
  std::string ext = name.substr(name.rfind('.') + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  int rc = 0;
  if (ext == "jpg" || ext == "tif" || ext == "png" || ext == "gif" || ext == "psd") {
    if (!testenv::haveTool("convert")) return {};
    rc = testenv::run({"convert", "-size", "64x48", "xc:orange", file});
  } else if (ext == "mp4" || ext == "mov") {
    if (!testenv::haveTool("ffmpeg")) return {};
    rc = testenv::run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1",
                       "-pix_fmt", "yuv420p", file});
  } else if (ext == "pdf") {
    testenv::writeFile(file, pdftest::build({}));
  } else {
    testenv::writeFile(file, "RAW bytes of a camera, not a picture");
  }
  return rc == 0 ? file : std::string();
}

// The MD5 of a file's bytes as hex text.
inline std::string md5Of(const std::string& file) {
  std::string bytes = testenv::readFile(file);
  uint8_t d[16];
  md5Context ctx;
  md5Init(&ctx);
  md5Update(&ctx, bytes.data(), bytes.size());
  md5Final(&ctx, d);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) out += hex[b >> 4], out += hex[b & 15];
  return out;
}

// exiftool's warnings of a file (-validate -warning -a), one a line.
inline std::string validationWarnings(const std::string& file) {
  std::string out;
  exiftool({"-q", "-q", "-validate", "-warning", "-a", "-s3", file}, &out);
  return out;
}

// The warning lines of after that before does not have (the count line
// left out).
inline std::vector<std::string> newWarnings(const std::string& before, const std::string& after) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < after.size()) {
    size_t end = after.find('\n', at);
    if (end == std::string::npos) end = after.size();
    std::string line = after.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line == "OK" || line.find(" Warning") != std::string::npos) continue;
    if (before.find(line) == std::string::npos) out.push_back(line);
  }
  return out;
}

}  // namespace xmptest

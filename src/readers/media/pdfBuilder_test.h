// PDF files written by the tests: a catalog, a page tree (optionally behind
// an intermediate node) whose root carries the media box the pages inherit
// (where the page scan reads it), pages with a text each, and the choices the page
// scan and the PDF tools are tested on (page size and rotation, trim box,
// versions in the header and the catalog, a compressed stream before the page
// tree, padding to a size, trailing NUL bytes). The cross-reference table is
// exact, so that pdfinfo, pdftotext and pdftoppm read the files.
#pragma once
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pdftest {

struct pdfSpec {
  double width = 595.276, height = 841.89;  // A4 in points
  int pages = 1;
  int rotate = 0;
  bool boxOnRoot = true;        // the media box on the page-tree root (inherited), else on each page
  std::string header = "1.4";
  std::string catalogVersion{};   // "/Version /1.7" when "1.7"; empty: none
  bool compactKeys = false;     // "/Type/Pages" and "/Type/Catalog/Pages"
  bool intermediateNode = false;
  std::string trimBox{};          // "[10 10 500 700]"; empty: none
  bool streamBeforeTree = false;  // a compressed stream with NUL bytes before the page tree
  std::string text = "Hello";   // Latin-1 bytes, one text a page
  size_t padTo = 0;             // a comment-filled object up to about this size
  size_t trailingNuls = 0;
};

inline std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

inline std::string build(const pdfSpec& s) {
  std::vector<std::string> objs;  // object i + 1
  auto add = [&](std::string body) {
    objs.push_back(std::move(body));
    return int(objs.size());
  };
  // Objects are numbered in the order they are written: the catalog first,
  // then the optional stream, then the tree (root, then the node) and the pages.
  int catalog = add("");
  int stream = 0;
  if (s.streamBeforeTree) {
    std::string raw;
    for (int i = 0; i < 4000; ++i) raw += char(i * 7 % 251) + std::string(i % 5 == 0 ? 3 : 0, '\0');
    uLongf n = compressBound(raw.size());
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    z.resize(n);
    stream = add("<< /Length " + std::to_string(z.size()) + " /Filter /FlateDecode >>\nstream\n" + z + "\nendstream");
  }
  int root = add(""), node = s.intermediateNode ? add("") : 0;
  int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::vector<int> pages;
  std::string pagesType = s.compactKeys ? "/Type/Pages" : "/Type /Pages";
  for (int i = 0; i < s.pages; ++i) {
    std::string content = "BT /F1 24 Tf 72 700 Td (" + s.text + ") Tj ET";
    int c = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    std::string page = "<< /Type /Page /Parent " + std::to_string(node ? node : root) + " 0 R";
    if (!s.boxOnRoot) page += " /MediaBox [0 0 " + num(s.width) + " " + num(s.height) + "]";
    if (s.rotate) page += " /Rotate " + std::to_string(s.rotate);
    if (!s.trimBox.empty()) page += " /TrimBox " + s.trimBox;
    page += " /Contents " + std::to_string(c) + " 0 R /Resources << /Font << /F1 " + std::to_string(font) +
            " 0 R >> >> >>";
    pages.push_back(add(page));
  }
  std::string kids;
  for (int p : pages) kids += std::to_string(p) + " 0 R ";
  std::string count = " /Count " + std::to_string(s.pages);
  std::string rootBox = s.boxOnRoot ? " /MediaBox [0 0 " + num(s.width) + " " + num(s.height) + "]" : "";
  if (node) {
    objs[node - 1] = "<< " + pagesType + " /Parent " + std::to_string(root) + " 0 R /Kids [" + kids + "]" + count + " >>";
    objs[root - 1] = "<< " + pagesType + " /Kids [" + std::to_string(node) + " 0 R]" + count + rootBox + " >>";
  } else {
    objs[root - 1] = "<< " + pagesType + " /Kids [" + kids + "]" + count + rootBox + " >>";
  }
  std::string cat = s.compactKeys ? "<< /Type/Catalog/Pages " : "<< /Type /Catalog /Pages ";
  cat += std::to_string(root) + " 0 R";
  if (!s.catalogVersion.empty()) cat += " /Version /" + s.catalogVersion;
  objs[catalog - 1] = cat + " >>";
  (void)stream;

  std::string out = "%PDF-" + s.header + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  auto write = [&](int i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  };
  // Padding sits between the catalog and the rest, so that the tree stays
  // near the end.
  write(0);
  if (s.padTo > out.size() + 2000) {
    size_t fill = s.padTo - out.size() - 2000;
    std::string pad;
    while (pad.size() < fill) pad += "% padding line of the test file, without any key at all\n";
    out += pad;
  }
  for (size_t i = 1; i < objs.size(); ++i) write(int(i));
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char b[24];
    std::snprintf(b, sizeof b, "%010zu 00000 n \n", o);
    out += b;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root " + std::to_string(catalog) +
         " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  if (s.padTo > out.size()) {
    // Fill the rest up to the exact size with a comment ahead of the end
    // (blank lines behind %%EOF are read as the file's end by every tool).
    out += std::string(s.padTo - out.size() - 1, ' ') + "\n";
  }
  out += std::string(s.trailingNuls, '\0');
  return out;
}

}  // namespace pdftest

// miDocTexts: the kind texts of document records and the PDF information text.
#include "readers/media/miDocTexts.h"

#include "readers/media/miXpdf.h"

namespace {

constexpr uint32_t kPdfTextChars = 300;

uint16_t count(const mediaInfoRecord& r) { return r.word2(); }
int16_t sizeHigh(const mediaInfoRecord& r) { return static_cast<int16_t>(r.width()); }
int16_t sizeLow(const mediaInfoRecord& r) { return static_cast<int16_t>(r.height()); }
uint32_t version(const mediaInfoRecord& r) { return r.word8(); }

// The comma is written even when no kind name precedes it, as in ", 3 pages".
void appendCount(strBlock* s, uint32_t id, uint16_t n) {
  strAppendView(s, u", ");
  strAppend(s, strFromResourceFormat(id, uint32_t(n)), true);
}

}  // namespace

// One unit is 10 / 2.857... = 3.5 mm. The divisor lies a little below 20/7, so 170 units give just
// over 595 and the cast, which cuts towards zero, keeps 595. 0xFFFF is read as -1 and gives -3.
int32_t miDocPageMm(uint16_t units) {
  return static_cast<int32_t>(static_cast<int16_t>(units) * 10 / 2.8571428571);
}

strBlock miDocKindText(const mediaInfoRecord& r) {
  const uint16_t t = r.type();
  strBlock s = strFromView(u"");
  if (t == mtPDF) strAppendView(&s, u"PDF");
  else if (t == mtVectorDrawing) strAppendView(&s, u"AI (Adobe Illustrator)");
  else if (t == mtPowerPoint) strAppendView(&s, u"PPTx");
  if ((t == mtPDF || t == mtPowerPoint) && version(r)) strAppendFormat(&s, u" %.1f", version(r) / 10.0);
  if (count(r)) appendCount(&s, t == mtPowerPoint ? sidDocSlides : sidDocPages, count(r));
  // Both halves are tested as one word, so a single nonzero half is enough to show the size.
  if (r.word4() && t != mtPowerPoint)
    strAppendFormat(&s, u", %li mm x %li mm", miDocPageMm(r.width()), miDocPageMm(r.height()));
  return s;
}

strBlock miOtherDocKindText(const mediaInfoRecord& r) {
  const uint16_t t = r.type();
  strBlock s = strFromView(u"");
  if (t >= mtComicRAR && t <= mtComic7Z) {
    // Indexed by the distance from mtComicRAR, so the four types must stay consecutive and in this
    // order: 3008 - 3005 = 3 gives CB7. Each entry brings the closing bracket.
    static constexpr const char16_t* kComics[] = {u"CBR)", u"CBZ)", u"CBA)", u"CB7)"};
    strAppend(&s, strFromResource(sidComicBookArchive), true);
    strAppendView(&s, u" (");
    strAppendView(&s, kComics[t - mtComicRAR]);
  } else if (t == mtEPUB) {
    strAppendView(&s, u"eBook (ePUB)");
  } else if (t == mtWMF) {
    strAppendView(&s, u"Microsoft Windows MetaFile (WMF)");
  }
  if (count(r)) appendCount(&s, sidDocPages, count(r));
  if (r.word4()) strAppendFormat(&s, u", %li px x %li px", int32_t(sizeHigh(r)), int32_t(sizeLow(r)));
  return s;
}

strBlock miPdfInfoText(const strBlock& path) {
  strBlock info = xpdfInfoText(path);
  if (strView(info).empty()) return info;
  strAppendView(&info, u"\r\n\r\n");
  strAppend(&info, xpdfText(path, kPdfTextChars), true);
  return info;
}

void miDocInstallTexts() {
  miSetKindText(mtPDF, mtPDF, miDocKindText);
  miSetKindText(mtVectorDrawing, mtVectorDrawing, miDocKindText);
  miSetKindText(mtPowerPoint, mtPowerPoint, miDocKindText);
  miSetKindText(mtComicRAR, mtEPUB, miOtherDocKindText);
  miSetKindText(mtWMF, mtWMF, miOtherDocKindText);
  // Description routines take a second bool that these texts do not use, hence the wrappers.
  auto page = [](const mediaInfoRecord& r, bool) { return miDocKindText(r); };
  auto book = [](const mediaInfoRecord& r, bool) { return miOtherDocKindText(r); };
  // This range takes in Word, whose description is thus the bare count, though no kind text is set
  // for it here. Illustrator and metafiles have it the other way round.
  miSetDescription(mtPDF, mtWord, page);
  miSetDescription(mtPowerPoint, mtPowerPoint, page);
  miSetDescription(mtComicRAR, mtEPUB, book);
}

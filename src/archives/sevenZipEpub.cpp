// sevenZipEngine: an EPUB book's package document, its metadata text and its
// cover.
#include <string>
#include <string_view>
#include <vector>

#include "archives/sevenZipEngine.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "database/dbCodes.h"
#include "platform/files.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"

namespace {

using view = std::u16string_view;
constexpr size_t npos = view::npos;
constexpr uint32_t kWholeFile = 0xFFFFFFFFu;
constexpr uint32_t kUtf8OrAnsi = 3655;

// An empty view is no picture name, so an attribute that quoted() did not find is turned down here
// without a test of its own.
bool isPictureName(view name) {
  strBlock s = strFromView(name);
  const bool r = szeIsImageName(s);
  memFreeDA(&s);
  return r;
}

bool containsIgnoringCase(view line, view what) { return strFindView(line, what, 0, true) >= 0; }

// The text between the opening text and the next double quote behind it
// (empty when either is missing).
view quoted(view line, view opening) {
  size_t a = line.find(opening);
  if (a == npos) return {};
  // The opening text brings the first quote with it: with the opening href=" a line holding
  // href="a.jpg" id="x" gives a.jpg.
  a += opening.size();
  size_t b = line.find(u'"', a);
  return b == npos ? view() : line.substr(a, b - a);
}

// The lines of a section of the package: the element's content (or the
// prefixed element's when that is absent or empty), each tag on a line.
std::vector<std::u16string> sectionLines(const strBlock& package, const char16_t* name, const char16_t* prefixed) {
  strBlock text = xmlElementText(package, strFromView(name, true), false, 0, nullptr, true, nullptr);
  if (!strLength(text)) {
    // The first result is released before the variable is used again for the prefixed element.
    memFreeDA(&text);
    text = xmlElementText(package, strFromView(prefixed, true), false, 0, nullptr, true, nullptr);
  }
  std::u16string s(strView(text));
  memFreeDA(&text);
  std::vector<std::u16string> lines;
  size_t start = 0;
  // Runs one step past the last character, so that a last line without a line end is stored too.
  for (size_t i = 0; i <= s.size(); ++i) {
    // With '>' at index 3 and '<' at index 4, the line is characters 0 to 3 and the next one
    // starts at 4, so both brackets stay with their own tags.
    const bool tagBreak = i + 1 < s.size() && s[i] == u'>' && s[i + 1] == u'<';
    if (i == s.size() || s[i] == u'\n' || s[i] == u'\r' || tagBreak) {
      const size_t end = tagBreak ? i + 1 : i;
      // Drops empty lines, such as the one between CR and LF.
      if (end > start) lines.emplace_back(s.substr(start, end - start));
      start = tagBreak ? i + 1 : i + 1;
    }
  }
  return lines;
}

// What the steps of szeEpubCoverWalk share. It refers to the caller's folder text without owning
// it, so it must not outlive the walk.
struct coverWalk {
  const strBlock& folder;
  bool (*tryCover)(const strBlock& member, void* context);
  void* context;

  // Offers package folder + href; true when it made a preview.
  bool offer(view href, int level) {
    // Works on a copy, since the folder serves every candidate. The folder is empty or ends in
    // '/', so plain joining is enough: "OEBPS/" and "img/c.jpg" give "OEBPS/img/c.jpg".
    strBlock member = strDuplicate(folder);
    strAppendView(&member, href);
    logMsgStr(level, member, "sze: found ePUB coverArtPath: ", 0, 0, 0, LOGSRC, __LINE__);
    const bool made = tryCover(member, context);
    if (made) logMsgStr(logNormal, member, "sze: loaded ePUB coverArt: ", 0, 0, 0, LOGSRC, __LINE__);
    // The member text ends here, so tryCover must not keep a reference to it.
    memFreeDA(&member);
    return made;
  }

  void wrongType(view href, int level, const char* message) {
    strBlock s = strFromView(href);
    logMsgStr(level, s, message, 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&s);
  }

  // One manifest line: the picture its href names.
  bool manifestCover(view line) {
    const view href = quoted(line, u"href=\"");
    // A line without an href lands here too, as an empty name; false lets the walk go on to its
    // next step.
    if (!isPictureName(href)) {
      wrongType(href, logNormal, "sze: found ePUB coverArt, but wrong type; ");
      return false;
    }
    return offer(href, logNormal);
  }
};

// The first line containing the text (case-sensitive), or null.
const std::u16string* firstWith(const std::vector<std::u16string>& lines, view what) {
  // The pointer leads into the vector, so the caller has to keep the lines in a variable for as
  // long as it uses the result.
  for (const auto& l : lines)
    if (l.find(what) != npos) return &l;
  return nullptr;
}

// Appends one labelled field. The value is handed over: callers pass a fresh text and do not free
// it afterwards. An empty value leaves no label behind.
void appendBlock(strBlock* out, uint32_t label, strBlock value) {
  if (!strLength(value)) {
    memFreeDA(&value);
    return;
  }
  strAppendResource(out, label);
  strAppendWChar(out, u'\n');
  strAppend(out, value, true);
  strAppendWide(out, u"\n\n");
}

strBlock element(const strBlock& package, const char16_t* name, bool decode) {
  return xmlElementText(package, strFromView(name, true), decode, 0, nullptr, true, nullptr);
}

}  // namespace

strBlock szeReadEpub(const strBlock& book, strBlock* packageFolder, bool copyToDesktop) {
  // Emptied first, so that an early return cannot leave the folder of an earlier book in it.
  if (packageFolder) memFreeDA(packageFolder);
  if (!strEndsWithAnsi(book, ".epub", 0)) return strBlock{};
  strBlock folder = feThreadTempFolder();
  strBlock container = strFromView(u"META-INF/container.xml");
  strBlock containerText{};
  if (szeExtract(book, container, folder) == stOk) {
    strBlock file = strDuplicate(folder);
    // The extraction names the file after the member's last component, so META-INF is not part of
    // the path on disk.
    strAppendWide(&file, u"/container.xml");
    containerText = strLoadFile(file, 0, kWholeFile, kUtf8OrAnsi);
    feDelete(file, false);
    memFreeDA(&file);
  }
  memFreeDA(&container);
  // Catches a failed extraction as well as an empty file, since the text stays empty in both
  // cases.
  if (!strLength(containerText)) {
    logMsgStr(logNormal, book, "EPUB Reader: No 'container.xml' found in ", ftCode(".XML"), stFileNotFound, 0, LOGSRC,
              __LINE__);
    memFreeDA(&containerText);
    memFreeDA(&folder);
    return strBlock{};
  }

  // The first full-path attribute's value, up to its closing quote (or to
  // the media-type attribute, when that comes first), without blanks, line
  // ends and quotes at its ends.
  const view c = strView(containerText);
  std::u16string value;
  size_t at = c.find(u"full-path=\"");
  if (at != npos) {
    // 11 is the length of full-path=" with its quote, so the search for the end starts at the
    // value's first character.
    at += 11;
    size_t end = c.find(u'"', at);
    const size_t media = c.find(u"media-type=", at);
    // Without a closing quote, the next one found belongs to media-type, which then lies before
    // it; the value ends one character ahead of that attribute.
    if (media != npos && (end == npos || media < end)) end = media ? media - 1 : media;
    // With media-type directly at the value's start, end is at - 1; the test keeps the length from
    // wrapping around, and the value stays empty.
    if (end != npos && end >= at) value = std::u16string(c.substr(at, end - at));
    const auto trimmable = [](char16_t ch) { return ch == u' ' || ch == u'\n' || ch == u'\r' || ch == u'"'; };
    while (!value.empty() && trimmable(value.back())) value.pop_back();
    size_t lead = 0;
    while (lead < value.size() && trimmable(value[lead])) ++lead;
    value.erase(0, lead);
  }
  memFreeDA(&containerText);

  strBlock text{};
  if (!value.empty()) {
    strBlock member = strFromView(value);
    if (szeExtract(book, member, folder) == stOk) {
      // Accepts both separators, because the last component names the extracted file and the rest
      // becomes the package folder.
      const size_t slash = value.find_last_of(u"/\\");
      strBlock file = strDuplicate(folder);
      strAppendWChar(&file, u'/');
      strAppendView(&file, slash == std::u16string::npos ? value : value.substr(slash + 1));
      logMsgStr(logDetail, file, "sze: found and extracted OPF in EPUB: ", 0, 0, 0, LOGSRC, __LINE__);
      text = strLoadFile(file, 0, kWholeFile, kUtf8OrAnsi);
      if (strLength(text) && copyToDesktop) {
        strBlock desktop{};
        if (feSpecialFolder(feFolderDesktop, &desktop, false) == stOk) {
          strAppendWChar(&desktop, u'/');
          strAppendView(&desktop, slash == std::u16string::npos ? value : value.substr(slash + 1));
          // Clears the name on the desktop before the copy is made.
          feDelete(desktop, false);
          if (feCopy(file, desktop, false, nullptr) == stOk)
            logMsgStr(logDetail, desktop, "copied OPF file to ", 0, 0, 0, LOGSRC, __LINE__);
        }
        memFreeDA(&desktop);
      }
      feDelete(file, false);
      memFreeDA(&file);
      if (packageFolder && slash != std::u16string::npos) {
        // Keeps the separator: "OEBPS/content.opf" has it at index 5, and the first 6 characters
        // give "OEBPS/". Without a separator the output stays empty, as set at the start.
        std::u16string f = value.substr(0, slash + 1);
        for (char16_t& ch : f)
          if (ch == u'\\') ch = u'/';
        *packageFolder = strFromView(f);
      }
    }
    memFreeDA(&member);
  }
  memFreeDA(&folder);
  // Reached with an empty text after a missing full-path, a failed extraction or an empty package
  // file. In the last case the folder is already set, so it is emptied again: no text means no
  // folder.
  if (!strLength(text)) {
    logMsgStr(logNormal, book, "sze: could not read extracted opf file: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&text);
    if (packageFolder) memFreeDA(packageFolder);
  }
  return text;
}

strBlock szeEpubMetadataText(const strBlock& package, uint32_t* date) {
  strBlock out = strFromView(u"");
  appendBlock(&out, strIdEpubTitle, element(package, u"dc:title", true));
  appendBlock(&out, strIdEpubPublisher, element(package, u"dc:publisher", true));
  strBlock when = element(package, u"dc:date", true);
  if (strLength(when)) {
    const rwTime t = cnvDateText2RwTime(when);
    // A date text that converts to 0 still sets *date to 0, but leaves the shown text empty, so
    // appendBlock writes no label. Without a dc:date element *date is not touched.
    if (date) *date = t;
    strBlock shown{};
    if (t) strAppendRwTime(&shown, t, cnvDateLong);
    appendBlock(&out, strIdPublicationDate, shown);
  }
  memFreeDA(&when);
  appendBlock(&out, strIdCreator, element(package, u"dc:creator", true));
  appendBlock(&out, strIdEpubIdentifier, element(package, u"dc:identifier", false));
  strBlock description = element(package, u"dc:description", true);
  // Some packages give the description without the prefix; that one is read only when the prefixed
  // one yields nothing.
  if (!strLength(description)) {
    memFreeDA(&description);
    description = element(package, u"description", true);
  }
  if (strLength(description)) {
    // The breaks must become line ends before the tags are stripped, or they would vanish with the
    // other tags.
    strReplace(&description, strFromView(u"<br>", true), strFromView(u"\n", true), 0, false, false, false);
    strReplace(&description, strFromView(u"<br/>", true), strFromView(u"\n", true), 0, false, false, false);
    strStripTags(&description, -1);
  }
  appendBlock(&out, strIdDescription, description);
  appendBlock(&out, strIdCopyright, element(package, u"dc:rights", true));
  return out;
}

bool szeEpubCoverWalk(const strBlock& package, const strBlock& packageFolder,
                      bool (*tryCover)(const strBlock& member, void* context), void* context) {
  if (!tryCover) return false;
  coverWalk w{packageFolder, tryCover, context};

  logMsg(logDetail, "sze: checking guideSection for EPUB coverArt", 0, 0, LOGSRC, __LINE__);
  for (const auto& line : sectionLines(package, u"guide", u"opf:guide")) {
    const view l = line;
    if (!containsIgnoringCase(l, u"title=\"Cover\"")) continue;
    // The value starts 17 characters on, behind the 16 of the searched text and the quote.
    const size_t s = l.find(u"<reference href=");
    if (s == npos || s + 18 > l.size()) continue;
    const size_t t = l.find(u"title=", s + 18);
    // Ensures t - 2 is not before the value's start, as the length below is unsigned.
    if (t == npos || t < s + 19) continue;
    // Leaves out the quote and the blank before title=. With s = 0, href="c.jpg" and title= at 24,
    // the value is the 22 - 17 = 5 characters from 17 on.
    const view href = l.substr(s + 17, t - 2 - (s + 17));
    if (!isPictureName(href)) {
      w.wrongType(href, logDetail, "sze: found ePUB coverArt, but wrong type; ");
      continue;
    }
    if (w.offer(href, logDetail)) return true;
  }

  logMsg(logDetail, "sze: checking metadataSection for EPUB coverArt", 0, 0, LOGSRC, __LINE__);
  std::u16string coverId;
  const auto metadata = sectionLines(package, u"metadata", u"opf:metadata");
  if (const std::u16string* line = firstWith(metadata, u"name=\"cover")) {
    // The content is either a picture's file name, offered at once, or the id of a manifest item,
    // looked up below.
    const view value = quoted(*line, u"content=\"");
    if (isPictureName(value)) {
      if (w.offer(value, logDetail)) return true;
    } else {
      w.wrongType(value, logDetail, "sze: found ePUB coverArt, but wrong type (prbly only ID); ");
    }
    // Kept even when it was a picture name that gave no preview; the manifest is then searched for
    // that text.
    coverId = value;
    if (!coverId.empty()) w.wrongType(value, logDetail, "found cover fileName in metadata section! ");
  }

  const auto manifest = sectionLines(package, u"manifest", u"opf:manifest");
  // An empty text is found in every line, so without this test the first manifest item would be
  // taken for the cover.
  if (!coverId.empty())
    if (const std::u16string* line = firstWith(manifest, coverId))
      if (w.manifestCover(*line)) return true;
  if (const std::u16string* line = firstWith(manifest, u"id=\"frontcover"))
    if (w.manifestCover(*line)) return true;
  // Tries every such line, where the steps around it take only the first match.
  for (const auto& line : manifest)
    if (line.find(u"id=\"cover") != npos && w.manifestCover(line)) return true;
  // The quote in the pattern makes the name end an attribute value, while a folder may stand
  // before it: images/cover.jpg matches.
  for (const char16_t* name : {u"cover.jpg\"", u"_cover_.jpg\""})
    if (const std::u16string* line = firstWith(manifest, name))
      if (w.manifestCover(*line)) return true;
  for (const auto& line : manifest) {
    const view l = line;
    if (!containsIgnoringCase(l, u".jpg") && !containsIgnoringCase(l, u".jpeg")) continue;
    const size_t h = l.find(u"href=");
    if (h == npos) continue;
    // The value runs to the quote that closes the attribute.
    size_t end = h + 6;
    for (; end < l.size(); ++end)
      if (l[end] == u'"' && (end + 1 == l.size() || l[end + 1] == u' ' || l[end + 1] == u'/' || l[end + 1] == u'>'))
        break;
    // Passes over a value that never closes and an empty one, which would offer the bare package
    // folder as a member.
    if (h + 6 >= l.size() || end >= l.size() || end == h + 6) continue;
    if (w.offer(l.substr(h + 6, end - (h + 6)), logDetail)) return true;
  }
  return false;
}

imgBlob szeEpubCover(const strBlock& book, int16_t edge, uint32_t* count, imgSizeReport* report,
                     statusCode* status, strBlock* metadataText, uint32_t* date) {
  (void)count;
  (void)status;
  imgBlob preview{};
  if (!strEndsWithAnsi(book, ".epub", 0)) return preview;
  strBlock folder{};
  strBlock package = szeReadEpub(book, &folder, false);
  // The folder needs no release here, because szeReadEpub empties it whenever it returns no text.
  if (!strLength(package)) {
    memFreeDA(&package);
    return preview;
  }
  // The date is found while the text is built, so the text is made even when only the date is
  // wanted.
  if (metadataText || date) {
    strBlock text = szeEpubMetadataText(package, date);
    // An empty result leaves the caller's earlier text in place; otherwise the new block passes to
    // the caller.
    if (metadataText && strLength(text)) {
      memFreeDA(metadataText);
      *metadataText = text;
    } else {
      memFreeDA(&text);
    }
  }
  // Carries what the callback needs through the context pointer, since tryCover is a plain
  // function pointer and its lambda can capture nothing. The references stay valid because the
  // walk ends before this function returns.
  struct attempt {
    const strBlock& book;
    int16_t edge;
    imgSizeReport* report;
    imgBlob preview;
  } a{book, edge, report, {}};
  // The walk's own result is not needed: a.preview holds data only when a candidate yielded, as a
  // failed attempt is released before the next one.
  szeEpubCoverWalk(package, folder, [](const strBlock& member, void* context) {
    auto* at = static_cast<attempt*>(context);
    at->preview = szeReadImage(at->book, member, at->edge, at->report);
    if (imgBlobHasData(at->preview)) return true;
    memFreeDA(&at->preview);
    return false;
  }, &a);
  memFreeDA(&package);
  memFreeDA(&folder);
  return a.preview;
}

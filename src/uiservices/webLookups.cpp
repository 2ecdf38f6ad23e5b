/*
 * Turns a text into a web address and has the desktop open it. An opener copies the text out of
 * its block, refuses one that cleans to nothing, and calls the matching address builder; that
 * builder cleans and percent-encodes the text and passes it to addressWith, which sets it into the
 * service's template. An address without an http or https scheme comes back empty, which open()
 * reports as stFail. The hosts are read from the settings anew for every address, so no state is
 * kept between calls.
 */
#include "uiservices/webLookups.h"

#include <QString>

#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "resources/stringTable.h"
#include "system/utilityPrc.h"
#include "system/utilityRegistry.h"
#include "uiservices/display.h"

namespace {

// Each service: its host's setting, the default host, the string of its
// path and query.
struct serviceRecord {
  webService service;
  const char16_t* setting;
  const char16_t* host;
  uint16_t path;
};
// webServiceOfTemplate searches this table by path, so the paths must be distinct. A service
// without a row here would get the first row's host and path through recordOf.
constexpr serviceRecord kServices[] = {
    {webService::tagPage, u"webLookupTagPageHost", u"https://www.instagram.com", webTemplateTagPage},
    {webService::musicShop, u"webLookupMusicShopHost", u"https://bandcamp.com", webTemplateMusicShop},
    {webService::encyclopedia, u"webLookupEncyclopediaHost", u"https://en.wikipedia.org", webTemplateEncyclopedia},
    {webService::movieDb, u"webLookupMovieDbHost", u"https://www.themoviedb.org", webTemplateMovieDb},
    {webService::titleSearch, u"webLookupTitleSearchHost", u"https://www.imdb.com", webTemplateTitleSearch},
};

const serviceRecord& recordOf(webService service) {
  for (const serviceRecord& r : kServices)
    if (r.service == service) return r;
  return kServices[0];
}

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The template with "@@" replaced by the encoded text; empty unless the
// result is a web address.
std::u16string addressWith(webService service, const std::u16string& encoded) {
  std::u16string address = webServiceTemplate(service);
  // The search resumes behind the inserted text, so that text is not scanned for "@@" again and
  // the loop ends whatever it holds.
  for (size_t at = address.find(u"@@"); at != std::u16string::npos; at = address.find(u"@@", at + encoded.size()))
    address.replace(at, 2, encoded);
  // The encoded text holds no blank or line break by now; this pass takes out those that the host
  // setting or the string table brought in.
  std::u16string out;
  for (char16_t c : address)
    if (c != u' ' && !isBreak(c)) out += c;
  // The comparison is case-sensitive and runs on the joined address, so an empty host, which
  // leaves the path in front, gives an empty result too.
  if (!out.starts_with(u"https://") && !out.starts_with(u"http://")) return {};
  return dspIsWebTarget(out) ? out : std::u16string();
}

// A looked-up text as the services' search fields take it: blanks at both
// ends, then quotes at both ends, then every line break removed, and a
// file-name extension cut off.
std::u16string cleanedText(std::u16string_view text) {
  strBlock s = strFromView(text);
  // The blanks go first because they may stand outside the quotes: in `  "Tide_Line"  ` the quotes
  // are at the ends only after this trim.
  strTrimChar(&s, u' ', true, true);
  strUnquote(&s);
  strRemoveChar(&s, u'\r', 0, false);
  strRemoveChar(&s, u'\n', 0, false);
  feCutExtension(&s);
  return strTake(s);
}

// A tag without the marks at its ends ("#" first, then "@"), its blanks
// and line breaks.
std::u16string bareTag(std::u16string_view tag) {
  std::u16string t(tag);
  // The order of the marks matters: "#@dune@#" loses "#" to become "@dune@", then "@" to become
  // "dune", while "@#dune" keeps its "#", since the "#" pass ends before "@" is taken off.
  for (char16_t mark : {u'#', u'@'}) {
    const size_t first = t.find_first_not_of(mark);
    // Reached for an empty tag and for one made of marks alone, such as "##"; substr would throw
    // on npos.
    if (first == std::u16string::npos) return {};
    t = t.substr(first, t.find_last_not_of(mark) - first + 1);
  }
  std::u16string bare;
  for (char16_t c : t)
    if (c != u' ' && !isBreak(c)) bare += c;
  return bare;
}

// The text of a block handed to an opener, the block freed as its mark or
// the flag says.
std::u16string takeText(strBlock* text, bool freeIt) {
  // The copy must come before the free, as the view points into the block.
  std::u16string t(strView(*text));
  strFreeIfTemp(text, freeIt);
  return t;
}

statusCode open(const char* routine, const std::u16string& address) {
  if (address.empty()) {
    logFmt(logNormal, LOGSRC, __LINE__, "%s: no web address for the text", routine);
    return stFail;
  }
  strBlock a = strFromView(address);
  const statusCode st = uShellOpenPath(a, false);
  memFreeDA(&a);
  logFmt(logDetail, LOGSRC, __LINE__, "%s: %s %d", routine, address, int(st));
  return st;
}

}  // namespace

const char16_t* webHostSetting(webService service) { return recordOf(service).setting; }

std::u16string webServiceHost(webService service) {
  const serviceRecord& r = recordOf(service);
  // The path from the string table brings its own leading "/", so one left on the host would be
  // doubled.
  std::u16string host = uRegReadText(r.setting, r.host);
  while (!host.empty() && host.back() == u'/') host.pop_back();
  return host;
}

std::u16string webServiceTemplate(webService service) {
  return webServiceHost(service) + std::u16string(resStringText(recordOf(service).path));
}

bool webServiceOfTemplate(uint16_t templateId, webService* service) {
  // On false *service is left unwritten, so a caller must test the answer before reading it.
  for (const serviceRecord& r : kServices)
    if (r.path == templateId) {
      *service = r.service;
      return true;
    }
  return false;
}

std::u16string webEncodeText(std::u16string_view text, bool plus) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::u16string out;
  const std::string bytes = QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
  for (const char ch : bytes) {
    // A plain char may be signed; without the cast a byte such as 0xC3 could be negative and hex[b
    // >> 4] would index before the array.
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r' || b == '\n') continue;
    if (plus && (b == ' ' || b == '-' || b == '_')) {
      // A "+" in the text itself falls through to "%2B", so a bare "+" in the result stands for a
      // replaced character. Runs are not merged: "Orlo - Dunes" gives "Orlo+++Dunes".
      out += u'+';
    } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '~' ||
               b == '-' || b == '_') {
      out += char16_t(b);
    } else {
      out += u'%';
      // High half first: "&" is 0x26 and gives "%26"; a "ü" arrives as two UTF-8 bytes and gives
      // "%C3%BC".
      out += char16_t(hex[b >> 4]);
      out += char16_t(hex[b & 15]);
    }
  }
  return out;
}

std::u16string webTagPageAddress(std::u16string_view tag) {
  const std::u16string bare = bareTag(tag);
  // The tag goes into the path, where "+" does not mean a blank, so plus is off and "-" and "_"
  // stay as written.
  return bare.empty() ? std::u16string() : addressWith(webService::tagPage, webEncodeText(bare, false));
}

std::u16string webMusicShopAddress(std::u16string_view artist) {
  const std::u16string text = cleanedText(artist);
  return text.empty() ? std::u16string() : addressWith(webService::musicShop, webEncodeText(text, true));
}

std::u16string webTitleAddress(std::u16string_view title, uint16_t templateId) {
  webService service;
  // The comparison relies on the order of the enum: the tag page and the music shop come before
  // encyclopedia and are refused here. A new service that is no title search must be placed before
  // it too.
  if (!webServiceOfTemplate(templateId, &service) || service < webService::encyclopedia) return {};
  strBlock text = strFromView(cleanedText(title));
  if (!strLength(text)) {
    memFreeDA(&text);
    return {};
  }
  uint32_t year = 0;
  // The year has to be found before the cleaning, which takes it out of the text for this service.
  const bool withYear = service == webService::movieDb && strFindYear(text, &year) >= 0;
  strCleanMovieTitle(&text, service == webService::encyclopedia);
  std::u16string query = webEncodeText(strTake(text), true);
  // The cleaning can leave nothing of a title that was not empty before it.
  if (query.empty()) return {};
  // Added after the encoding, which would turn this ":" into "%3A" and the "+" into "%2B".
  if (withYear) query += u"+y:" + QString::number(year).toStdU16String();
  return addressWith(service, query);
}

statusCode amOpenTagPage(strBlock tag, bool freeIt) {
  const std::u16string text = takeText(&tag, freeIt);
  // A tag of marks alone stops here without a log line; a tag that is refused because of the host
  // setting goes on to open(), which logs it.
  if (bareTag(text).empty()) return stFail;
  return open("amOpenTagPage", webTagPageAddress(text));
}

statusCode amfabc(strBlock artist) {
  const std::u16string text = takeText(&artist, false);
  if (cleanedText(text).empty()) return stFail;
  return open("amfabc", webMusicShopAddress(text));
}

statusCode amfmo(strBlock title, uint16_t templateId) {
  const std::u16string text = takeText(&title, false);
  if (cleanedText(text).empty()) return stFail;
  // A template id that is no title search yields an empty address, so it ends as stFail in open().
  return open("amfmo", webTitleAddress(text, templateId));
}

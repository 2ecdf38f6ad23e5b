// The web look-ups: every address the program opens on a web service to look
// a text up (a tag page, a music shop's search, an encyclopedia, two movie
// databases). Each address is a template of the string table (the path and
// query, "@@" standing for the text) behind the service's scheme and host,
// which is a setting with a default. (The web maps of the geotag popup keep
// their hosts beside that menu model, frame/submenus/locationMenu, which
// links no widget layer.)
//
// A looked-up text comes from catalogued files (a file name, a tag, a
// keyword), so it is put into the address percent-encoded: nothing in it can
// add a query key, a fragment or another host. The texts' blanks, dashes and
// underscores become "+" as the services' search fields expect.
//
// Any thread for the addresses; the openers start the desktop's opener.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"

enum class webService : uint8_t {
  tagPage,    // a tag's page on the photo-sharing service
  musicShop,  // the music shop's search
  encyclopedia,
  movieDb,    // the movie database's search (with the release year)
  titleSearch,  // the other movie database's title search
};

// The templates of the text look-ups (the string ids the callers pass).
constexpr uint16_t webTemplateTagPage = 9022;
constexpr uint16_t webTemplateMusicShop = 9169;
constexpr uint16_t webTemplateEncyclopedia = 9171;
constexpr uint16_t webTemplateMovieDb = 9173;
constexpr uint16_t webTemplateTitleSearch = 9175;

// The setting that holds the service's scheme and host.
const char16_t* webHostSetting(webService service);
// The scheme and host of the service: its setting, else the default; no
// "/" at its end.
std::u16string webServiceHost(webService service);
// The service's whole template: host, path and query.
std::u16string webServiceTemplate(webService service);
// The service of a text template (9022, 9169, 9171, 9173, 9175); false for
// another id.
bool webServiceOfTemplate(uint16_t templateId, webService* service);

// The text percent-encoded as UTF-8 for a path segment or a query value:
// letters, digits, "." and "~" stay; each blank, "-" and "_" becomes "+" when
// plus is set (else "-" and "_" stay and a blank is "%20"); CR and LF go.
std::u16string webEncodeText(std::u16string_view text, bool plus);

// The addresses, without opening them; empty for an empty text, or when the
// host setting does not make an http or https address.
// The tag page of a tag: every "#" at its start, then at its end, then "@"
// the same way, and its blanks and line breaks removed.
std::u16string webTagPageAddress(std::u16string_view tag);
// The music shop's search for an artist text.
std::u16string webMusicShopAddress(std::u16string_view artist);
// A title's search through template 9171, 9173 or 9175: the text cleaned as
// a movie title; the movie database's search (9173) gets the release year as
// "+y:" and the year, the encyclopedia (9171) keeps it inside the text.
std::u16string webTitleAddress(std::u16string_view title, uint16_t templateId);

// Opens the address of each look-up in the user's web browser (the desktop's
// opener). -1 for an empty text (nothing opened), else the opener's answer.
// A text with the temporary mark is freed; amOpenTagPage frees the tag also
// when freeIt is set.
statusCode amOpenTagPage(strBlock tag, bool freeIt);
statusCode amfabc(strBlock artist);
statusCode amfmo(strBlock title, uint16_t templateId);

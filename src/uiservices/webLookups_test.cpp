#include "uiservices/webLookups.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "recordingOpener.h"
#include "system/utilityRegistry.h"

namespace {

std::string utf8(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }

void setHost(webService service, const std::u16string& host) {
  ASSERT_EQ(uRegWrite(0, strFromView(webHostSetting(service), true), regWide, host.c_str(),
                      uint32_t((host.size() + 1) * 2)),
            stOk);
}

// The addresses of the text look-ups: the marks and the cleaning of each,
// the release year, and every character that could change the address
// percent-encoded.
TEST(WebLookups, TheAddressesOfTheTextLookUps) {
  struct lookUp {
    uint16_t templateId;
    const char16_t* text;
    const char* address;
  };
  const lookUp cases[] = {
      {webTemplateTagPage, u"##beach##", "https://www.instagram.com/explore/tags/beach"},
      {webTemplateTagPage, u"@@sea@", "https://www.instagram.com/explore/tags/sea"},
      {webTemplateTagPage, u"#@dune@#", "https://www.instagram.com/explore/tags/dune"},
      {webTemplateTagPage, u"old town\r\n", "https://www.instagram.com/explore/tags/oldtown"},
      {webTemplateTagPage, u"Rome&Co?x=1#top", "https://www.instagram.com/explore/tags/Rome%26Co%3Fx%3D1%23top"},
      {webTemplateTagPage, u"m\u00fcnchen", "https://www.instagram.com/explore/tags/m%C3%BCnchen"},
      {webTemplateTagPage, u"##", ""},
      {webTemplateTagPage, u"", ""},
      // An artist from a file name: the extension cut, each blank and the
      // dash a "+".
      {webTemplateMusicShop, u"Kai Orlo - Dunes.mp3", "https://bandcamp.com/search?q=Kai+Orlo+++Dunes"},
      {webTemplateMusicShop, u"  \"Tide_Line\"  ", "https://bandcamp.com/search?q=Tide+Line"},
      {webTemplateMusicShop, u"AC/DC & co", "https://bandcamp.com/search?q=AC%2FDC+%26+co"},
      {webTemplateMusicShop, u" \"\" ", ""},
      // A movie's year: appended for the movie database, kept in the text
      // for the encyclopedia, dropped for the title search.
      {webTemplateMovieDb, u"The.Long.Voyage.1999.1080p.mkv",
       "https://www.themoviedb.org/search?query=The+Long+Voyage+y:1999"},
      {webTemplateEncyclopedia, u"The.Long.Voyage.1999.1080p.mkv",
       "https://en.wikipedia.org/wiki/Special:Search?search=The+Long+Voyage+1999"},
      {webTemplateTitleSearch, u"The.Long.Voyage.1999.1080p.mkv",
       "https://www.imdb.com/search/title/?title=The+Long+Voyage"},
      {webTemplateMovieDb, u"Heat.mkv", "https://www.themoviedb.org/search?query=Heat"},
      {webTemplateMovieDb, u"", ""},
  };
  for (const lookUp& c : cases) {
    std::u16string address;
    if (c.templateId == webTemplateTagPage) address = webTagPageAddress(c.text);
    else if (c.templateId == webTemplateMusicShop) address = webMusicShopAddress(c.text);
    else address = webTitleAddress(c.text, c.templateId);
    EXPECT_EQ(utf8(address), c.address) << c.templateId << " " << utf8(c.text);
  }
  EXPECT_EQ(webTitleAddress(u"Heat", webTemplateMusicShop), u"");
}

// A host is a setting: a slash at its end is dropped, and one that does not
// make a web address gives none (so nothing is opened).
TEST(WebLookups, TheHostsAreSettings) {
  setHost(webService::encyclopedia, u"http://wiki.example.org/");
  EXPECT_EQ(utf8(webTitleAddress(u"Heat", webTemplateEncyclopedia)),
            "http://wiki.example.org/wiki/Special:Search?search=Heat");
  setHost(webService::tagPage, u"javascript:alert(1)");
  EXPECT_EQ(webTagPageAddress(u"beach"), u"");
  setHost(webService::musicShop, u"https://shop.example.org");
  EXPECT_EQ(webServiceTemplate(webService::musicShop), u"https://shop.example.org/search?q=@@");
}

// The openers hand the address to the desktop's opener as one argument; an
// empty text opens nothing and answers -1.
TEST(WebLookups, TheOpenersOpenTheAddressOnce) {
  recordingOpener opener;
  EXPECT_EQ(amOpenTagPage(strFromView(u"", true), false), stFail);
  EXPECT_EQ(amfabc(strFromView(u"  ", true)), stFail);
  EXPECT_EQ(amfmo(strFromView(u"", true), webTemplateMovieDb), stFail);
  EXPECT_EQ(amOpenTagPage(strFromView(u"#beach", true), false), stOk);
  strBlock artist = strFromView(u"Kai Orlo");
  EXPECT_EQ(amfabc(artist), stOk);
  EXPECT_EQ(strView(artist), u"Kai Orlo");  // a block without the mark stays the caller's
  memFreeDA(&artist);
  EXPECT_EQ(amfmo(strFromView(u"Heat 1995.avi", true), webTemplateMovieDb), stOk);
  EXPECT_EQ(opener.opened(6),
            "1\nhttps://www.instagram.com/explore/tags/beach\n"
            "1\nhttps://bandcamp.com/search?q=Kai+Orlo\n"
            "1\nhttps://www.themoviedb.org/search?query=Heat+y:1995\n");
}

}  // namespace

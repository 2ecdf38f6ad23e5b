// Module audioCdLookup: the MusicBrainz lookup of an audio CD and its cover
// pictures.
#include "readers/media/audioCdLookup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "readers/media/audioCd.h"
#include "readers/media/imagingHooks.h"
#include "system/debug.h"
#include "system/utilityInternet.h"
#include "system/utilityRegistry.h"

namespace {

// ---- small string helpers ------------------------------------------------------------------

strBlock tag(const char16_t* name) { return strFromView(name, true); }

// The first element's text (start tags with attributes taken too),
// entities decoded when asked; unallocated when absent.
strBlock element(const strBlock& text, const char16_t* name, bool decode, strBlock* attributes = nullptr) {
  // The returned text belongs to the caller, and so do the attributes when they are asked for;
  // otherwise they are freed here. A null data pointer means that the element is absent, which is
  // not the same as an empty one.
  strBlock attrs{};
  strBlock s = xmlElementText(text, tag(name), decode, 0, &attrs, true, nullptr, entityDecoding::plain);
  if (attributes) *attributes = attrs;
  else memFreeDA(&attrs);
  return s;
}

// An empty pattern matches nothing; otherwise a missing disc id would seem to stand in every
// release.
bool containsNoCase(const strBlock& text, const strBlock& pattern) {
  return strLength(pattern) && strFindView(strView(text), strView(pattern), 0, true) >= 0;
}

uint32_t countAttribute(const strBlock& attributes) {
  strBlock v = xmlAttributeValue(attributes, tag(u"count"));
  const std::string digits = strViewToUtf8(strView(v));
  memFreeDA(&v);
  uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    // Above 100000 the number stops growing, so it never exceeds 1000009 and cannot overflow,
    // whatever the attribute holds. A missing attribute gives 0, and the loops over the count do
    // not run.
    n = n > 100000 ? n : n * 10 + uint32_t(c - '0');
  }
  return n;
}

// Takes over the string and frees it whether it is stored or not, so callers can pass the result
// of element directly. Empty values leave no entry.
void store(FDA* f, uint32_t id, uint32_t type, strBlock s) {
  if (strLength(s)) fdaAppendString(s, f, id, type);
  memFreeDA(&s);
}

// ---- the service addresses -------------------------------------------------------------------

struct serviceRow {
  // The name of the registry value that overrides the address.
  const char* setting;
  // Taken when the registry value cannot be read. An empty one switches the service off until an
  // address is set.
  const char16_t* fallback;
};
// Indexed with the value of cdService, so the rows must stay in the order of that enumeration.
const serviceRow kServices[] = {
    {"audioCdMusicBrainzAddress", u"https://musicbrainz.org"},
    {"audioCdCoverArtArchiveAddress", u"https://coverartarchive.org/"},
    {"audioCdShopImagesAddress", u""},
    {"audioCdCddbAddress", u"http://gnudb.gnudb.org/~cddb/cddb.cgi"},
};

// ---- pictures ----------------------------------------------------------------------------------

// Fetches the picture; true when it came and both sides are large enough.
bool fetchCover(const strBlock& url, DA* out, statusCode* status, int32_t* width, int32_t* height) {
  *out = DA{};
  *width = *height = 0;
  *status = uHttpGetDA(strDuplicateTemp(url), out);
  // Without data both sides stay 0 and the test below fails. On false the bytes may still be in
  // *out, and the caller has to free them.
  if (*status == stOk && out->data && out->count)
    miImaging().imageSizeFromBytes(out->data, out->count, width, height);
  const bool ok = *status == stOk && *width >= cdCoverMinSide && *height >= cdCoverMinSide;
  return ok;
}

}  // namespace

const char* cdServiceSetting(cdService s) { return kServices[size_t(s)].setting; }
const char16_t* cdServiceDefault(cdService s) { return kServices[size_t(s)].fallback; }

strBlock cdServiceAddress(cdService s) {
  char16_t buffer[1024] = {};
  // The size is in bytes, not in characters.
  uint32_t size = sizeof buffer;
  strBlock name = strFromAnsi(cdServiceSetting(s), 0, true);
  // A value that was read wins even when it is empty; the default then does not apply, and the
  // lookups stop at the empty address.
  if (uRegRead(0, name, regWide, buffer, &size) == stOk) return strFromWide(buffer, 1023);
  return strFromView(cdServiceDefault(s));
}

statusCode cdSetServiceAddress(cdService s, const strBlock& address) {
  std::u16string v(strView(address));
  // The terminator is part of the data written and counts in the size: "abc" takes 8 bytes.
  v.push_back(u'\0');
  strBlock name = strFromAnsi(cdServiceSetting(s), 0, true);
  return uRegWrite(0, name, regWide, v.data(), uint32_t(v.size() * 2));
}

// ---- choosing the release and the medium ------------------------------------------------------

strBlock drveMbChooseMedium(const strBlock& release, const strBlock& discId) {
  strBlock listAttrs{};
  strBlock list = element(release, u"medium-list", false, &listAttrs);
  // Without a medium-list the release is searched for a track-list directly, and the disc id is
  // not checked.
  if (!list.data) {
    memFreeDA(&listAttrs);
    return element(release, u"track-list", false);
  }
  const uint32_t m = countAttribute(listAttrs);
  logMsgStr(logDetail, listAttrs, "mBrainz release contains several mediums... processing. ", 0, 0, m, LOGSRC,
            __LINE__);
  memFreeDA(&listAttrs);
  memFreeDA(&list);
  strBlock chosen{};
  // Counts from 1 and searches the release itself; the list was needed for its count alone. The
  // first medium that names the disc id and has a track-list ends the loop.
  for (uint32_t i = 1; i <= m && !chosen.data; ++i) {
    strBlock attrs{};
    strBlock medium = xmlNthElementText(release, tag(u"medium"), i, nullptr, &attrs);
    memFreeDA(&attrs);
    if (strLength(medium) && containsNoCase(medium, discId)) chosen = element(medium, u"track-list", false);
    memFreeDA(&medium);
  }
  // When no medium fits, the text is empty, and drveMbChooseRelease gives no points for tracks.
  return chosen.data ? chosen : strFromView(std::u16string_view());
}

strBlock drveMbChooseRelease(const strBlock& answer, const strBlock& discId, strBlock* attributes) {
  strBlock listAttrs{};
  strBlock list = element(answer, u"release-list", false, &listAttrs);
  // A single release is returned as it is, without scoring.
  if (!list.data) {
    memFreeDA(&listAttrs);
    strBlock attrs{};
    strBlock r = element(answer, u"release", false, &attrs);
    if (attributes) *attributes = attrs;
    else memFreeDA(&attrs);
    return r;
  }
  memFreeDA(&list);
  const uint32_t n = countAttribute(listAttrs);
  logMsgStr(logDetail, listAttrs, "mBrainz result contains several releases... processing. ", 0, 0, n, LOGSRC,
            __LINE__);
  memFreeDA(&listAttrs);
  strBlock best{}, bestAttrs{};
  uint32_t bestScore = 0;
  for (uint32_t i = 1; i <= n; ++i) {
    strBlock attrs{};
    strBlock release = xmlNthElementText(answer, tag(u"release"), i, nullptr, &attrs);
    if (!strLength(release)) {
      memFreeDA(&release);
      memFreeDA(&attrs);
      if (!release.data) break;  // no i-th release: none further
      continue;
    }
    // The disc id gives 0x1000 and a track list 0x2000, so the limit of 0x3000 demands both: the
    // extras for ISRC (0x100), cover (0x200) and ASIN (0x300) add up to only 0x600. A release with
    // disc id, tracks and ASIN scores 0x3300.
    uint32_t score = 0;
    if (containsNoCase(release, discId)) score += 0x1000;
    strBlock tracks = drveMbChooseMedium(release, discId);
    if (strLength(tracks)) {
      score += 0x2000;
      strBlock isrcAttrs{};
      strBlock isrc = element(tracks, u"isrc", false, &isrcAttrs);
      // Looks at the attributes, since an ISRC may be given only as the id of an empty element.
      if (strLength(isrcAttrs)) score += 0x100;
      memFreeDA(&isrc);
      memFreeDA(&isrcAttrs);
    }
    memFreeDA(&tracks);
    strBlock asin = element(release, u"asin", false);
    if (strLength(asin)) score += 0x300;
    memFreeDA(&asin);
    strBlock art = element(release, u"cover-art-archive", false);
    strBlock front = element(art, u"front", false);
    if (strFindView(strView(front), u"true", 0, true) >= 0) score += 0x200;
    memFreeDA(&front);
    memFreeDA(&art);

    if (score >= 0x3000) {
      logMsg(logDetail, "found valid release.", score, bestScore, LOGSRC, __LINE__);
      // Strictly greater, so the earlier release wins a tie: ISRC with cover gives 0x3300, just
      // like an ASIN alone.
      if (score > bestScore) {
        logMsg(logDetail, "keeping this as best release.", score, bestScore, LOGSRC, __LINE__);
        bestScore = score;
        memFreeDA(&best);
        memFreeDA(&bestAttrs);
        // Both blocks now belong to best and bestAttrs; the continue below skips the frees at the
        // end of the loop.
        best = release;
        bestAttrs = attrs;
        continue;
      }
    }
    memFreeDA(&release);
    memFreeDA(&attrs);
  }
  // Stays unallocated when no release reached the limit.
  if (attributes) *attributes = bestAttrs;
  else memFreeDA(&bestAttrs);
  return best.data ? best : strFromView(std::u16string_view());
}

// ---- the lookup ------------------------------------------------------------------------------

void drveMbReadAnswer(const strBlock& answer, const strBlock& discId, FDA* info) {
  strBlock attrs{};
  strBlock release = drveMbChooseRelease(answer, discId, &attrs);
  // Entries under id 0 belong to the whole disc, those under 1 and up to the tracks.
  store(info, 0, diReleaseId, xmlAttributeValue(attrs, tag(u"id")));
  store(info, 0, diTitle, element(release, u"title", true));
  // Outer elements are taken undecoded because they are searched again; an entity such as "&lt;"
  // decoded too early would look like a tag. Only the innermost text is decoded.
  strBlock artist = element(release, u"artist", false);
  store(info, 0, diPerformer, element(artist, u"name", true));
  memFreeDA(&artist);
  store(info, 0, diAsin, element(release, u"asin", true));

  // Chooses the medium a second time, now within the chosen release, by the same rule as the
  // scoring.
  strBlock tracks = drveMbChooseMedium(release, discId);
  // n is the place of the track in the list and becomes the id of its entries. The first missing
  // track ends the loop.
  for (uint32_t n = 1; n <= cdMaxTracks; ++n) {
    strBlock trackAttrs{};
    strBlock track = xmlNthElementText(tracks, tag(u"track"), n, nullptr, &trackAttrs);
    memFreeDA(&trackAttrs);
    if (!track.data) break;
    store(info, n, diTrackTitle, element(track, u"title", true));
    strBlock credit = element(track, u"artist-credit", false);
    store(info, n, diPerformer, element(credit, u"name", true));
    memFreeDA(&credit);
    // An ISRC given only as the id attribute of an empty element.
    strBlock isrcAttrs{};
    strBlock isrc = element(track, u"isrc", false, &isrcAttrs);
    if (!strLength(isrc) && strLength(isrcAttrs)) {
      memFreeDA(&isrc);
      isrc = xmlAttributeValue(isrcAttrs, tag(u"id"));
    }
    memFreeDA(&isrcAttrs);
    // isrc is handed over to store, so it is not freed here.
    store(info, n, diIsrc, isrc);
    memFreeDA(&track);
  }
  memFreeDA(&tracks);
  memFreeDA(&release);
  memFreeDA(&attrs);
}


FDA drveMbLookup(strBlock discId) {
  // Copied first, because a temporary argument is released on the next line while the id is needed
  // up to the end.
  strBlock id = strDuplicate(discId);
  strFreeIfTemp(&discId);
  FDA info{};
  strBlock address = cdServiceAddress(cdService::musicBrainz);
  if (!strLength(address) || !strLength(id)) {
    memFreeDA(&address);
    memFreeDA(&id);
    return info;
  }
  strBlock url = strDuplicate(address);
  // Starts with a slash, so the address has to be set without one at its end, as the default is.
  strAppendView(&url, u"/ws/2/discid/");
  strAppend(&url, id);
  strAppendView(&url, u"?inc=release-groups+recordings+isrcs+artists+labels+artist-credits");
  memFreeDA(&address);
  uint32_t length = 0;
  // The request gets a temporary copy, since url itself is freed here.
  void* body = uHttpGet(strDuplicateTemp(url), &length, false);
  memFreeDA(&url);
  strBlock answer{};
  if (body && length) answer = strFromUtf8(body, length);
  std::free(body);
  logStr(logDetail, answer, int64_t(length), int64_t(strLength(answer)), LOGSRC, __LINE__);
  if (!strLength(answer)) {
    memFreeDA(&answer);
    memFreeDA(&id);
    return info;
  }
  // Allocated only once there is an answer, so a failed request returns an unallocated result.
  // After this point the result can still be without entries, when no release was chosen.
  if (memInitFDA(&info, 100, true) != stOk) {
    memFreeDA(&answer);
    memFreeDA(&id);
    return FDA{};
  }

  drveMbReadAnswer(answer, id, &info);
  memFreeDA(&answer);
  memFreeDA(&id);
  return info;
}

// ---- cover pictures ---------------------------------------------------------------------------

DA drveCoverArtArchive(strBlock releaseId) {
  strBlock id = strDuplicate(releaseId);
  strFreeIfTemp(&releaseId);
  DA picture{};
  strBlock address = cdServiceAddress(cdService::coverArtArchive);
  if (!strLength(id) || !strLength(address)) {
    memFreeDA(&id);
    memFreeDA(&address);
    return picture;
  }
  strBlock url = strDuplicate(address);
  // No slash in front: this address, unlike that of MusicBrainz, must end in one.
  strAppendView(&url, u"release/");
  strAppend(&url, id);
  strAppendView(&url, u"/front");
  memFreeDA(&address);
  memFreeDA(&id);
  if (!strLength(url)) {
    logMsgStr(logDetail, url, "coverArtArchive image not found! ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&url);
    return picture;
  }
  logMsgStr(logDetail, url, "coverArtArchive image URL found! ", 0, 0, 0, LOGSRC, __LINE__);
  statusCode status = stFail;
  int32_t width = 0, height = 0;
  const bool ok = fetchCover(url, &picture, &status, &width, &height);
  memFreeDA(&url);
  // Read before the picture is freed, as the log line of the failure needs it.
  const int64_t bytes = int64_t(picture.count);
  if (!ok) {
    logFmt(logDetail, LOGSRC, __LINE__, "coverArt image NOT found at URL! %d/%d/%dx%d", int(status), int(bytes),
           width, height);
    // Drops bytes that came but were no picture of sufficient size, so the caller gets either a
    // usable cover or an empty array.
    memFreeDA(&picture);
    picture = DA{};
  } else {
    logFmt(logDetail, LOGSRC, __LINE__, "coverArt image fetched! %d/%d/%dx%d", int(status), int(bytes), width,
           height);
  }
  return picture;
}

DA drveAsinCover(strBlock asin) {
  strBlock a = strDuplicate(asin);
  strFreeIfTemp(&asin);
  DA picture{};
  strBlock address = cdServiceAddress(cdService::shopImages);
  // The default address of this service is empty, so nothing is requested until one has been set.
  if (strLength(a) && strLength(address)) {
    // Two file names for the same article, tried in this order; the first picture that is large
    // enough ends the loop.
    for (const char16_t* size : {u".00._SCRMZZZZZZ_.jpg", u".00.LZZZZZZZ.jpg"}) {
      strBlock url = strDuplicate(address);
      strAppendView(&url, u"images/P/");
      strAppend(&url, a);
      strAppendView(&url, size);
      statusCode status = stFail;
      int32_t width = 0, height = 0;
      const bool ok = fetchCover(url, &picture, &status, &width, &height);
      memFreeDA(&url);
      if (ok) break;
      // Has to happen before the next round, because fetchCover overwrites the array without
      // freeing it. After the last round the function thus returns an empty array.
      memFreeDA(&picture);
      picture = DA{};
    }
  }
  memFreeDA(&a);
  memFreeDA(&address);
  return picture;
}

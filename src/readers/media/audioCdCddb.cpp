// Module audioCdLookup: the CDDB lookup of an audio CD over HTTP.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/audioCdLookup.h"
#include "system/debug.h"
#include "system/utilityInternet.h"

namespace {

// The message of a failed exchange with the server.
constexpr uint32_t msgCddbFailed = 22024;
// The hello pair sent when the e-mail setting gives none.
constexpr std::string_view kAnonymousHello = "anonymous+localhost";

// Until setCddbUiHooks installs another table, choosing among several matches gives -1, which
// cddbLookup takes as a cancel and returns cddbFailed without a box.
int32_t cancelMatch(const cddbMatchList&) { return -1; }
constinit serviceTable<cddbUiHooks> g_ui{{cancelMatch}};

// ---- texts ---------------------------------------------------------------------------------

// The length of the valid UTF-8 sequence at i, 0 when there is none.
size_t sequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  const uint8_t c = b(0);
  // The lead byte alone fixes the length. 0xC0 and 0xC1 could only start overlong forms, bytes
  // above 0xF4 lie beyond U+10FFFF, and 0x80 to 0xBF are continuation bytes; they all give 0.
  size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  // Must stand before the loop, which reads up to n bytes. A sequence cut off by the end of the
  // text counts as invalid.
  if (!n || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;  // overlong, surrogate
  if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;  // overlong, beyond U+10FFFF
  return n;
}

// Appends the value to the field, the field kept within its cap and cut
// behind a whole character.
void appendCapped(std::string* field, std::string_view value, size_t cap) {
  // Also guards the subtraction below: the sizes are unsigned, so a field longer than its cap
  // would give a huge room.
  if (field->size() >= cap) return;
  size_t n = std::min(value.size(), cap - field->size());
  // value[n] is the first byte left out; while it is a continuation byte, the cut would split a
  // character. With the bytes 61 C3 A9 and room for 2, n goes from 2 to 1, and only the "a" is
  // appended.
  if (n < value.size())
    while (n > 0 && (uint8_t(value[n]) & 0xC0) == 0x80) --n;
  field->append(value.substr(0, n));
}
// Unlike appendCapped, drops what the field held before.
void setCapped(std::string* field, std::string_view value, size_t cap) {
  field->clear();
  appendCapped(field, value, cap);
}

// Into a fixed field of a site record, behind a whole character.
template <size_t N>
void copyField(char (&field)[N], std::string_view value) {
  std::string s;
  // One byte less than the field, so that the zero fill below always leaves a terminator.
  appendCapped(&s, value, N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, s.data(), s.size());
}

// cddbLookup puts the category into the read command without percent-encoding, so nothing but
// letters may pass here.
bool allLetters(std::string_view s) {
  if (s.empty() || s.size() > cddbGenreBytes) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}
// The form that "%08x" prints, in either case of letters. The entry id goes unencoded into the
// read command too.
bool eightHexDigits(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// The next line of the text (without CR LF), the text moved behind it.
std::string_view takeLine(std::string_view* text) {
  const size_t end = text->find('\n');
  // Without a line feed, end is npos: substr then takes the whole text as the last line, and the
  // text becomes empty, so that the loops of the callers come to an end.
  std::string_view line = text->substr(0, end);
  *text = end == std::string_view::npos ? std::string_view() : text->substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The first word of the text (up to a blank), the text moved behind its blanks.
std::string_view takeWord(std::string_view* text) {
  // Only the blanks behind the word are skipped. A text that starts with a blank therefore gives
  // an empty word, which matchOf rejects.
  const size_t end = text->find(' ');
  std::string_view word = text->substr(0, end);
  *text = end == std::string_view::npos ? std::string_view() : text->substr(end + 1);
  while (!text->empty() && text->front() == ' ') text->remove_prefix(1);
  return word;
}

// Category, disc id and title of a match line; false when the server's
// category or disc id is not of the expected form.
bool matchOf(std::string_view line, cddbMatch* m) {
  // "rock 940aac0d Artist / Title" gives the category "rock", the id "940aac0d" and, as the
  // untouched rest of the line, the title "Artist / Title".
  const std::string_view category = takeWord(&line);
  const std::string_view id = takeWord(&line);
  // Checked before the first assignment, so a rejected line leaves *m as it was.
  if (!allLetters(category) || !eightHexDigits(id)) return false;
  m->category = std::string(category);
  m->discId = std::string(id);
  setCapped(&m->title, line, cddbTitleBytes);
  return true;
}

// The index behind a key such as "TTITLE" ("TTITLE12=..."), -1 when the key
// does not stand there with digits and an equals sign; *value the rest.
int64_t indexedKey(std::string_view line, std::string_view key, std::string_view* value) {
  if (line.substr(0, key.size()) != key) return -1;
  size_t i = key.size();
  // "TTITLE12=Intro" gives 12 and the value "Intro". The limit in the loop keeps n from
  // overflowing: for "TTITLE12345=" it stops at 1234, finds "5" instead of the equals sign and
  // returns -1.
  int64_t n = 0;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 1000) n = n * 10 + (line[i++] - '0');
  if (i == digits || i >= line.size() || line[i] != '=') return -1;
  *value = line.substr(i + 1);
  return n;
}

// Percent-encodes a part of the hello field.
std::string urlPart(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // A "+" inside the user or host name becomes "%2B", since a bare plus separates the parts of
    // the hello field. The unsigned char keeps the two table indexes below within 0 to 15.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// The program's name and version of the hello part ("Orvisto", "7.8.7").
std::string clientPart() {
  char text[64] = {};
  cnvCreatorVersionText(cnvOwnVersionStamp, text, true);
  std::string s = text;
  const size_t blank = s.find(' ');
  // The hello field wants name and version as two parts, so the blank between them becomes the
  // separating plus.
  if (blank != std::string::npos) s[blank] = '+';
  return s;
}

// The line number comes from the caller, so the log points to the place of the event and not to
// this helper.
void logLine(int level, const std::string& text, int64_t a, int64_t b, int line) {
  strBlock s = strFromUtf8(text);
  logStr(level, s, a, b, LOGSRC, line);
  memFreeDA(&s);
}

// The error box of a failed exchange, or its log line when nobody is there.
void failureBox(bool unattended) {
  if (unattended) {
    logMsg(logNormal, "freedb: the lookup failed (unattended, no message shown).", msgCddbFailed, 0, LOGSRC, __LINE__);
    return;
  }
  shellUp().postMessage(appEventCouldNotSave, nullptr, msgCddbFailed);
}

// The GET of a command: the URL logged masked, the answer logged with its length.
statusCode fetch(std::string_view command, int urlLevel, std::string* answer) {
  // Only the masked copy may reach the log; the real URL goes to cddbHttpGet alone. stOk means
  // that an answer came, not that it reports success: the callers still have to look at its
  // three-digit code.
  std::string logged;
  const std::string url = cddbBuildUrl(command, &logged);
  logLine(urlLevel, logged, 0, 0, __LINE__);
  const statusCode st = cddbHttpGet(url, answer);
  if (st == stOk) logLine(logNormal, *answer, int64_t(answer->size()), 0, __LINE__);
  return st;
}

}  // namespace

const cddbUiHooks& cddbUiUp() { return g_ui.get(); }
void setCddbUiHooks(const cddbUiHooks* t) { g_ui.set(t); }

// Accepts UTF-8 and ANSI answers, even mixed in one text. In 43 61 66 E9 the last byte announces
// three bytes but the text ends, so sequenceAt gives 0 and E9 is taken as a single ANSI character.
std::string cddbDecode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = sequenceAt(bytes, i);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    // Moves on by exactly one byte, so a valid sequence right behind a bad byte is still
    // recognised.
    const char16_t c = strAnsiToWideChar(uint8_t(bytes[i++]));
    out += strViewToUtf8(std::u16string_view(&c, 1));
  }
  return out;
}

// ---- the disc id and the query -------------------------------------------------------------

uint32_t cddbDiscId(cdTocRecord* toc) {
  // Expects the tracks in entries 0 to n-1 and the lead-out in entry n, unlike drveFreedbNumber,
  // whose tracks start at entry 1. Besides returning the id, it fills audioSeconds and
  // totalSeconds of the record.
  const uint32_t n = std::min<uint32_t>(toc->trackCount, cdMaxTracks);
  uint32_t starts[cdMaxTracks];
  // The frames within a second are dropped first; scaling back to frames only suits
  // cdFreedbNumber, which divides by the same factor again.
  for (uint32_t k = 0; k < n; ++k) starts[k] = cdWholeSeconds(toc->entries[k]) * cdFramesPerSecond;
  const uint32_t lead = cdWholeSeconds(toc->entries[n]);
  toc->audioSeconds = lead;
  toc->totalSeconds = lead - (n ? cdWholeSeconds(toc->entries[0]) : 0);
  // Tracks at 2 s and 185 s with the lead-out at 300 s: the digit sum is 2 + 1 + 8 + 5 = 16
  // (0x10), the length 300 - 2 = 298 (0x12A), the count 2, so the id is 0x10012A02.
  return cdFreedbNumber(starts, n, lead * cdFramesPerSecond);
}

std::string cddbQueryText(const cdTocRecord& toc) {
  // A copy, because cddbDiscId writes its seconds into the record it is given.
  cdTocRecord t = toc;
  const uint32_t n = std::min<uint32_t>(t.trackCount, cdMaxTracks);
  char part[32];
  std::snprintf(part, sizeof part, "cddb+query+%08x+%u", unsigned(cddbDiscId(&t)), unsigned(n));
  std::string s = part;
  // Runs one step past the last track: the track starts go out in frames, the lead-out in entry n
  // as whole seconds. For a lead-out at 300 s the query ends in "+300".
  for (uint32_t k = 0; k <= n; ++k) {
    const cdTocEntry& e = t.entries[k];
    std::snprintf(part, sizeof part, "+%u", k < n ? unsigned(cdFrames(e.minute, e.second, e.frame))
                                                  : unsigned(cdWholeSeconds(e)));
    s += part;
  }
  s.resize(std::min(s.size(), cddbQueryBytes));
  return s;
}

std::string cddbBuildUrl(std::string_view command, std::string* logged) {
  const optionsRecord* o = optRecord();
  std::string base;
  if (o) {
    const uint64_t count = memCountDA(&o->prfFreedbSites);
    const int32_t chosen = o->prfFreedbPrefSiteID;
    // -1 stands for no preferred site. Then, and also after an index that is rejected below, base
    // stays empty and the service address is used instead.
    if (count && chosen != -1) {
      // The sign is tested before the cast, which would turn a negative index into a huge one. The
      // element size must match, or the memcpy below would read a record of another layout.
      if (chosen < 0 || uint64_t(chosen) >= count || o->prfFreedbSites.elementSize != sizeof(cddbSite)) {
        logErr(stNotFound, LOGSRC, __LINE__, chosen, int64_t(count));
      } else {
        cddbSite site;
        std::memcpy(&site, memAtDA(&o->prfFreedbSites, uint64_t(chosen)), sizeof site);
        // The fixed fields may be filled to the last byte without a terminator, hence strnlen.
        const std::string host(site.site, strnlen(site.site, sizeof site.site));
        const std::string path(site.address, strnlen(site.address, sizeof site.address));
        base = "http://" + host;
        // The port is left out when it is the default of HTTP or not positive, as cddbParseSites
        // stores it for a port that is not a number.
        if (site.port > 0 && site.port != 80) base += ":" + std::to_string(site.port);
        base += path;
      }
    }
  } else {
    logErr(stFail, LOGSRC, __LINE__);
  }
  if (base.empty()) {
    strBlock a = cdServiceAddress(cdService::cddb);
    base = strViewToUtf8(strView(a));
    memFreeDA(&a);
  }
  std::string hello;
  const std::string mail = o ? std::string(o->prfFreedbUserMail, strnlen(o->prfFreedbUserMail, optFreedbMailSize)) : "";
  const size_t at = mail.find('@');
  // Both halves are encoded before they are joined, so that the plus between them stays a
  // separator. A mail setting without "@" counts as none.
  if (at != std::string::npos) hello = urlPart(mail.substr(0, at)) + "+" + urlPart(mail.substr(at + 1));
  else hello = std::string(kAnonymousHello);
  const std::string head = base + "?cmd=" + std::string(command) + "&hello=";
  // Protocol level 6 asks the server for UTF-8; cddbDecode copes with answers that do not keep to
  // it.
  const std::string tail = "+" + clientPart() + "&proto=6";
  // Differs from the returned URL in the hello part alone. The anonymous pair says nothing about
  // the user and is logged as it is.
  if (logged) *logged = head + (at != std::string::npos ? "(masked)" : hello) + tail;
  return head + hello + tail;
}

statusCode cddbHttpGet(const std::string& url, std::string* out) {
  out->clear();
  strBlock u = strFromUtf8(url);
  // Handed over as a temporary block, so it is not freed here.
  strSetTempMark(&u);
  uint32_t length = 0;
  void* body = uHttpGet(u, &length, false);
  if (!body) {
    logMsg(logNormal, "InternetOpenUrl failed...", 223, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // A body without bytes still has to be freed. Treating it as a failure spares the parsers an
  // empty answer.
  if (!length) {
    std::free(body);
    logMsg(logNormal, "InternetQueryDataAvailable failed...", 223, 0, LOGSRC, __LINE__);
    return stFail;
  }
  *out = cddbDecode(std::string_view(static_cast<const char*>(body), length));
  std::free(body);
  return stOk;
}

// ---- the answers --------------------------------------------------------------------------

statusCode cddbParseMatches(std::string_view answer, cddbMatchList* list) {
  list->count = 0;
  // The status line is skipped unread; cddbLookup has already checked its code.
  takeLine(&answer);
  // A line starting with "." ends the list. Matches beyond cddbMaxMatches are dropped without an
  // error.
  while (!answer.empty() && answer.front() != '.' && list->count < int32_t(cddbMaxMatches)) {
    const std::string_view line = takeLine(&answer);
    if (line.empty()) continue;
    // One malformed line fails the whole answer, although the matches before it stay in the list.
    if (!matchOf(line, &list->matches[list->count])) return stFail;
    ++list->count;
  }
  return stOk;
}

statusCode cddbParseRead(std::string_view answer, cddbResult* result) {
  if (answer.substr(0, 3) != "210") return stFail;
  // The lookup has put the title of the match here; the DTITLE lines appended below have to start
  // from nothing.
  result->title.clear();
  if (answer.front() == '.') return stOk;
  // The status line is not taken off: it runs through the loop as the first line and matches none
  // of the keys.
  std::string_view text = answer;
  for (;;) {
    // Reached when no line starting with "." has ended the loop. A remainder this short counts as
    // the end if it holds a dot, otherwise the answer was cut off. As takeLine empties the text at
    // last, this also bounds the loop.
    if (text.size() < 5) {
      logMsg(logDetail, "response (almost) empty...", int64_t(text.size()), 0, LOGSRC, __LINE__);
      return text.find('.') != std::string_view::npos ? stOk : stFail;
    }
    const std::string_view line = takeLine(&text);
    std::string_view value;
    int64_t n = -1;
    if (line.empty() || line.front() == '#') {
      // a comment
    } else if (line.substr(0, 7) == "DTITLE=") {
      // Long values come as several lines with the same key, so each line is appended to the ones
      // before it; the cap applies to the sum.
      appendCapped(&result->title, line.substr(7), cddbTitleBytes);
    } else if (line.substr(0, 5) == "EXTD=") {
      appendCapped(&result->extended, line.substr(5), cddbExtendedBytes);
    } else if (line.substr(0, 6) == "DYEAR=") {
      appendCapped(&result->year, line.substr(6), cddbYearBytes);
    } else if (line.substr(0, 7) == "DGENRE=") {
      // Replaces the category from the match; an empty DGENRE line leaves that category standing.
      if (line.size() > 7) setCapped(&result->genre, line.substr(7), cddbGenreBytes);
    } else if ((n = indexedKey(line, "TTITLE", &value)) >= 0) {
      // The numbers count from 0, so TTITLE0 is the first track. They come from the server and are
      // checked before they index the array; a number out of range fails the whole read instead of
      // skipping the line.
      if (n > result->toc.trackCount || n >= int64_t(cddbMaxTracks)) return stFail;
      appendCapped(&result->trackTitles[n], value, cddbTrackTitleBytes);
    } else if ((n = indexedKey(line, "EXTT", &value)) >= 0) {
      if (n > result->toc.trackCount || n >= int64_t(cddbMaxTracks)) return stFail;
      appendCapped(&result->trackExtended[n], value, cddbTrackExtendedBytes);
    }
    if (!text.empty() && text.front() == '.') return stOk;
  }
}

statusCode cddbParseSites(std::string_view answer, DA* list) {
  // Tested before the list is freed, so an error answer leaves the caller's list as it was.
  if (answer.substr(0, 3) != "210") return stFail;
  memFreeDA(list);
  statusCode st = memInitDA(list, sizeof(cddbSite), 10, false);
  if (st != stOk) return st;
  takeLine(&answer);
  while (answer.size() > 5 && answer.front() != '.') {
    std::string_view line = takeLine(&answer);
    if (line.empty()) continue;
    cddbSite site{};
    // The order of these calls is the order of the columns: host, protocol, port, path, latitude,
    // longitude, and the description as the rest of the line with its blanks.
    copyField(site.site, takeWord(&line));
    const std::string_view protocol = takeWord(&line);
    site.cddbp = protocol == "cddbp" ? 1 : 0;
    // strtol needs a terminated string, which a view into the answer is not. Text that is no
    // number gives 0.
    const std::string port(takeWord(&line));
    site.port = int32_t(std::strtol(port.c_str(), nullptr, 10));
    copyField(site.address, takeWord(&line));
    takeWord(&line);  // latitude
    takeWord(&line);  // longitude
    copyField(site.description, line);
    st = memAppendDA(list, &site);
  }
  return st;
}

// Returns 0 for success and 1 for any failure, not a statusCode; the cause is in the log.
int32_t cddbGetSites(DA* list) {
  std::string answer;
  const statusCode st = fetch("sites", logNormal, &answer);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return 1;
  }
  const statusCode p = cddbParseSites(answer, list);
  if (p != stOk) {
    logErr(p, LOGSRC, __LINE__);
    return 1;
  }
  return 0;
}

// ---- the lookup -----------------------------------------------------------------------------

int32_t cddbLookup(strBlock drivePath, cddbResult* out, bool network, bool unattended) {
  *out = cddbResult{};
  const int64_t drive = drveDrivePosition(drivePath);
  strFreeIfTemp(&drivePath);
  cddbResult r{};
  // A negative drive position must not reach the cast to unsigned.
  const statusCode toc = drive < 0 ? stFail : drveReadToc(uint32_t(drive), &r.toc, false);
  if (toc != stOk) {
    logErr(toc, LOGSRC, __LINE__);
    *out = cddbResult{};
    return toc;
  }
  char id[16];
  // The call also fills the seconds in r.toc, which every later return hands out. cddbQueryText
  // works on a copy and would not do that.
  std::snprintf(id, sizeof id, "%08x", unsigned(cddbDiscId(&r.toc)));
  r.discId = id;
  r.queryText = cddbQueryText(r.toc);
  // Offline the caller still gets the table of contents, the disc id and the finished query text.
  if (!network) {
    *out = std::move(r);
    return cddbOffline;
  }

  std::string answer;
  statusCode st = fetch(r.queryText, logDetail, &answer);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    failureBox(unattended);
    *out = std::move(r);
    return cddbFailed;
  }
  // The server's codes: 200 one exact match, 202 none, 210 several exact ones, 211 inexact ones.
  // Every other code is an error.
  const std::string_view code = std::string_view(answer).substr(0, 3);
  std::string category, entry, title;
  if (code == "200") {
    std::string_view rest = answer;
    std::string_view line = takeLine(&rest);
    // Takes off the code and its blank; the minimum covers a line that is shorter than that.
    line.remove_prefix(std::min<size_t>(4, line.size()));
    cddbMatch m;
    if (!matchOf(line, &m)) {
      logMsg(logNormal, "freedb: the server's match is not valid.", 200, 0, LOGSRC, __LINE__);
      failureBox(unattended);
      *out = std::move(r);
      return cddbFailed;
    }
    category = m.category;
    entry = m.discId;
    title = m.title;
  } else if (code == "202") {
    *out = std::move(r);
    return cddbNoMatch;
  } else if (code == "210" || code == "211") {
    cddbMatchList list{};
    list.discId = r.discId;
    if (cddbParseMatches(answer, &list) != stOk || list.count == 0) {
      logMsg(logNormal, "freedb: the server's matches are not valid.", list.count, 0, LOGSRC, __LINE__);
      failureBox(unattended);
      *out = std::move(r);
      return cddbFailed;
    }
    // Must come before the chooser, which nobody could answer in an unattended scan.
    if (unattended) {
      logMsg(logNormal, "freedb: several matches, none chosen in an unattended scan.", list.count, 0, LOGSRC, __LINE__);
      *out = std::move(r);
      return cddbFailed;
    }
    const int32_t chosen = cddbUiUp().chooseMatch(list);
    // The hook's answer is checked before it is used as an index. A cancel shows no box, since the
    // user caused it.
    if (chosen < 0 || chosen >= list.count) {
      *out = std::move(r);
      return cddbFailed;
    }
    category = list.matches[chosen].category;
    entry = list.matches[chosen].discId;
    title = list.matches[chosen].title;
  } else {
    failureBox(unattended);
    *out = std::move(r);
    return cddbFailed;
  }
  // Stored before the second request, so a read that cannot be fetched still returns the data of
  // the match. The entry's disc id can differ from r.discId when the match is inexact.
  r.genre = category;
  r.entryDiscId = entry;
  r.title = title;

  answer.clear();
  st = fetch("cddb+read+" + category + "+" + entry, logNormal, &answer);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    failureBox(unattended);
    *out = std::move(r);
    return cddbFailed;
  }
  // Needs r.toc in place, as its track count limits the indexes. After a failure r goes out with
  // the fields read up to then.
  st = cddbParseRead(answer, &r);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    failureBox(unattended);
    *out = std::move(r);
    return cddbFailed;
  }
  *out = std::move(r);
  return cddbFound;
}

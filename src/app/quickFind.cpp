/*
 * Takes a line of text apart and either answers it at once or turns it into a findQuery for the
 * find pane. amQuickFind tests for the prefixed commands first, then goes by the chosen mode: a
 * position mode moves the map and may build a query itself, another mode leaves that to
 * amQuickFindQuery. The query goes to queryRun, whose registered runner is amRunFind, and so
 * reaches amShowFind, which works on a copy. String views here point into the caller's text, so
 * the order of frees matters.
 */
#include "app/quickFind.h"

#include <QWidget>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "app/appManager.h"
#include "app/mapCommands.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "findui/find/findWindows.h"
#include "findui/map/mapPane.h"
#include "frame/recentLists.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "search/queryEngine.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

constexpr uint32_t kHintText = 8617;    // "QuickFind", the box's idle text
constexpr uint32_t kHistoryList = 101;  // the QuickFind history
constexpr float kPlaceScale = 13;       // the map pane's scale on a place found

std::u16string_view trimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

strBlock textOf(std::u16string_view s) { return strFromView(s); }

// Digits up to the first non-digit, as the platform's conversion reads them.
uint64_t leadingNumber(std::u16string_view s) {
  // The cap is tested after each digit, so n stays far below the 64-bit limit however long the
  // text is. "12ab" gives 12, "x" gives 0 and "4294967296" gives 0xFFFFFFFF.
  uint64_t n = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + uint64_t(c - u'0');
    if (n > 0xFFFFFFFFull) return 0xFFFFFFFFull;
  }
  return n;
}

// The words of a search: a text in double quotes is one word (without its
// first and last character); otherwise the words between blanks.
std::vector<std::u16string_view> wordsOf(std::u16string_view text) {
  // A lone quote is its own first and last character and gives one empty word; "red car" in quotes
  // has 9 characters and gives the 7 between them.
  if (!text.empty() && text.front() == u'"') return {text.size() >= 2 ? text.substr(1, text.size() - 2) : text.substr(1)};
  std::vector<std::u16string_view> words;
  size_t at = 0;
  // After a trailing blank, at equals the size; substr still accepts that and gives an empty word,
  // which is dropped. With two blanks, "red  car" reads "red" at 0, nothing at 4 and "car" at 5.
  while (at <= text.size()) {
    const size_t end = text.find(u' ', at);
    const std::u16string_view w = text.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at);
    if (!w.empty()) words.push_back(w);
    if (end == std::u16string_view::npos) break;
    at = end + 1;
  }
  return words;
}

// The kind code of the media modes 45523 to 45529.
int32_t kindCodeOf(uint32_t mode) {
  static constexpr int32_t codes[] = {0, 4, 6, 1, 9, 14, 15};
  // 45524 reads codes[1], which is 4. Code 0 belongs to 45523, so callers must test for >= 0 and
  // not for non-zero.
  return mode >= 45523 && mode <= 45529 ? codes[mode - 45523] : -1;
}

// The attribute and the operator each text mode searches with.
struct textMode {
  uint32_t mode;
  int16_t attribute, op;
};
// A mode without a row here keeps the attribute and operator amQuickFindQuery starts with.
constexpr textMode kTextModes[] = {
    {45502, 2, 0}, {45503, 13, 0}, {45504, 14, 0}, {45505, 21, 1},
    {45506, 22, 1}, {45510, 9, 0},  {45511, 10, 0}, {45512, 5, 0},
};

void addText(findQuery* q, int16_t attribute, int16_t op, std::u16string_view text) {
  strBlock s = textOf(text);
  queryAddString(q, attribute, op, s);
  memFreeDA(&s);
}

// The catalogs of the active view's selection (none: an empty list).
DA selectionCatalogIds() {
  std::vector<Token> selected;
  Token current{};
  if (wmMainWindow()) wmCurrentToken(&selected, &current, true, nullptr, nullptr);
  if (selected.empty() && current.kind) selected.push_back(current);
  DA list{};
  // An empty list, also after a failed allocation, leaves the search without a catalog limit.
  if (selected.empty() || memInitDA(&list, sizeof(Token), selected.size(), false) != stOk) return DA{};
  for (const Token& t : selected) memAppendDA(&list, &t);
  DA catalogs = tokenListCatalogs(&list);
  memFreeDA(&list);
  DA ids = memCountDA(&catalogs) ? tokenListIds(&catalogs, tokenKindCatalog, true) : DA{};
  memFreeDA(&catalogs);
  return ids;
}

// Consumes q: the caller must not use it afterwards.
void runInFindPane(findQuery* q) {
  queryRun(q);
  queryFree(q, 1);
}


}  // namespace

Token amQuickFindToken(std::u16string_view text) {
  std::u16string s(trimBlanks(text));
  // One separator is left to look for, so "2:17" and "2;17" both fill part with 2, 17, 0.
  for (char16_t& c : s)
    if (c == u':') c = u';';
  uint64_t part[3] = {0, 0, 0};
  size_t at = 0;
  // Stops after three parts and ignores the rest. Blanks were trimmed at the ends only, so "3; 5"
  // reads its second number as 0.
  for (int i = 0; i < 3 && at <= s.size(); ++i) {
    const size_t end = s.find(u';', at);
    part[i] = leadingNumber(std::u16string_view(s).substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
    if (end == std::u16string::npos) break;
    at = end + 1;
  }
  const uint32_t a = uint32_t(part[1]), b = uint32_t(part[2]);
  uint32_t folder = uint32_t(-1);
  // The typed form "kind;a;b" is a format of its own: each kind its fields,
  // and a catalog not in the list keeps -1 as its folder (tokenMake would
  // give 0), so the form is read here and not through the table of kinds.
  switch (part[0]) {
    case tokenKindCatFolder:
      return tokenCatFolder(a);
    case tokenKindCatalog:
      dbCatParentFolder(a, &folder);
      return Token{tokenKindCatalog, folder, a, uint32_t(-1), 0};
    case tokenKindItem:
      dbCatParentFolder(a, &folder);
      return Token{tokenKindItem, folder, a, b, 0};
    case tokenKindFoundItem:
      return Token{tokenKindFoundItem, uint32_t(-1), a, b, 0};
    default:
      return Token{};
  }
}

// Modes with a fixed form return first; the rest share one path that adds a row for each word.
// Null also comes back when queryNew gives none; otherwise the caller frees the query.
findQuery* amQuickFindQuery(std::u16string_view text, uint32_t mode, DA* catalogIds) {
  if (mode == 45521 || mode == 45522) return nullptr;
  // The text stays one string here, blanks and quotes included, and catalogIds is left alone.
  if (mode == 45507) {
    findQuery* q = queryNew(scopeCatalogMetadata, 0, 0, 0, 1);
    if (q) addText(q, 0, 0, text);
    return q;
  }
  // The last argument 0 makes isAND 0: the three rows are alternatives, each trying the whole text
  // on attribute 9 with another operator. catalogIds is not used here either.
  if (mode == 45520) {
    findQuery* q = queryNew(scopeAll, 0, 0, 0, 0);
    if (!q) return nullptr;
    for (const int16_t op : {21, 20, 19}) addText(q, 9, op, text);
    return q;
  }
  // Media modes look in attribute 2, an unknown mode in attribute 0. For 45524 and "beach" the
  // rows are attribute 2 with the word, then kind code 4.
  int16_t attribute = kindCodeOf(mode) >= 0 ? 2 : 0, op = 0;
  for (const textMode& m : kTextModes)
    if (m.mode == mode) {
      attribute = m.attribute;
      op = m.op;
    }
  const bool scoped = catalogIds && memCountDA(catalogIds) > 0;
  findQuery* q = queryNew(scoped ? scopeCurrentSelection : scopeAll, 0, 0, 0, 1);
  if (!q) return nullptr;
  for (std::u16string_view w : wordsOf(text)) addText(q, attribute, op, w);
  if (const int32_t code = kindCodeOf(mode); code >= 0) queryAddKind(q, 1, 0, uint16_t(code));
  if (scoped) querySetCatalogs(q, catalogIds);
  return q;
}

void amQuickFind(strBlock text, uint8_t, uint8_t, const DA* scope) {
  // This view and those cut from it point into text, so done, which may free text, has to come
  // after their last use.
  const std::u16string_view all = strView(text);
  strBlock hint = strFromResource(kHintText);
  const bool isHint = all == strView(hint);
  memFreeDA(&hint);
  if (all.empty() || isHint) return;
  auto done = [&] { strFreeIfTemp(&text); };

  // The prefixed commands.
  if (all.substr(0, 7) == u"#token:") {
    const std::u16string_view rest = all.substr(7);
    strBlock shown = textOf(trimBlanks(rest));
    logFmt(logNormal, LOGSRC, __LINE__, "QuickFind token quick navigation: %ls", strView(shown));
    memFreeDA(&shown);
    const Token t = amQuickFindToken(rest);
    // An invalid kind is never handed to amShowToken; it beeps just as a failed jump does.
    if (!tokenIsValidKind(t) || !amShowToken(t, false, true)) dspBeep(1);
    done();
    return;
  }
  if (all.substr(0, 8) == u"#rwTime:" || all.substr(0, 6) == u"#time:") {
    const bool raw = all[1] == u'r';
    const std::u16string_view rest = trimBlanks(all.substr(raw ? 8 : 6));
    strBlock part = textOf(rest);
    rwTime n = 0;
    strBlock message{};
    if (raw) {
      logFmt(logNormal, LOGSRC, __LINE__, "QuickFind resolving rwTime: %ls", strView(part));
      n = rwTime(leadingNumber(rest));
      message = strFromRwTime(n, 7, false);
    } else {
      n = strToRwTime(part, strBlock{}, false);
      logFmt(logNormal, LOGSRC, __LINE__, "QuickFind converting to rwTime: %ls %u", strView(part), uint32_t(n));
      strBlock date = strFromRwTime(n, 7, false);
      std::u16string line = u"found rwTime: ";
      for (const char c : std::to_string(n)) line += char16_t(c);
      line += u"\n";
      line += strView(date);
      memFreeDA(&date);
      message = strFromView(line);
    }
    memFreeDA(&part);
    done();
    dspMsgBox(message, 0, 0, strBlock{});
    return;
  }

  // A search: the catalogs of the scope or of the selection limit it.
  const uint32_t mode = optGetInt(prfQuickFindMode);
  DA ids{};
  // A scope with entries wins over the selection option; an empty one counts as none given.
  if (scope && memCountDA(scope) > 0) ids = tokenListIds(scope, tokenKindCatalog, true);
  else if (optGetBool(prfQuickFindInSelection)) ids = selectionCatalogIds();
  findQuery* q = nullptr;
  if (mode == 45521 || mode == 45522) {
    strBlock t1 = textOf(all);
    // Three readings are tried in turn: coordinate text, ISO 6709, then a place name. A later one
    // runs only if the position is still 0, 0.
    geoPosition p = gpsParseCoordText(t1);
    memFreeDA(&t1);
    if (p.latitude == 0 && p.longitude == 0) {
      strBlock t2 = textOf(all);
      p = gpsParseIso6709(t2);
      memFreeDA(&t2);
    }
    // Only 0, 0 is no position: the equator and the prime meridian are places.
    bool found = p.latitude != 0 || p.longitude != 0;
    if (!found) {
      strBlock place = textOf(all);
      // gpsFindPlace takes longitude before latitude, the reverse of the map and query calls
      // below. Success with 0, 0 still counts as not found.
      found = gpsFindPlace(place, &p.longitude, &p.latitude) == stOk && (p.latitude != 0 || p.longitude != 0);
      memFreeDA(&place);
    }
    if (!found) {
      // q stays null, so no search runs, yet the text still enters the history.
      dspBeep(1);
    } else {
      // The map pane shows the place close up.
      if (amCenterMap(p.latitude, p.longitude) == stOk) mvSetScale(mapPaneViewId(), kPlaceScale, true);
      // 45521 also searches around the position, while 45522 ends with the map. Neither uses ids.
      if (mode == 45521 && (q = queryNew(scopeAll, 0, 0, 0, 1))) queryAddCoordinate(q, p.latitude, p.longitude, 5000);
    }
    memFreeDA(&ids);
  } else {
    q = amQuickFindQuery(all, mode, &ids);
    // Modes that ignore catalogIds leave the list with this function, so it is freed here.
    memFreeDA(&ids);
  }
  if (q) {
    wmShowPane(paneFind, true, true);
    wmSetPaneToken(tokenSpecial(tokenSpecialQuickFind), paneFind, 0, true);
    runInFindPane(q);
  }
  // Must precede done, which may free text.
  dspRecentListAdd(text, kHistoryList);
  done();
}

statusCode amRunFind(const findQuery* q, const DA* tokens) { return amShowFind(q, tokens, true); }

statusCode amShowFind(const findQuery* q, const DA* tokens, bool start) {
  if (!q) return stFail;
  wmShowPane(paneFind, true, true);
  const int64_t window = wmPaneViewId(paneFind);
  if (window <= 0) return stFail;
  // The find window takes the copy over.
  findQuery* run = findQueryNew(q);
  // q is const and stays with the caller; the catalogs found below go into run alone.
  if (!run) return stNoMemory;
  // A scope of the selection over a token list: the list's catalogs.
  if (run->scope == scopeCurrentSelection && !memCountDA(&run->catalogIds) && tokens && memCountDA(tokens)) {
    DA catalogs = tokenListCatalogs(tokens);
    memFreeDA(&run->catalogIds);
    run->catalogIds = tokenListIds(&catalogs, tokenKindCatalog, true);
    memFreeDA(&catalogs);
  }
  const Token results = tokenSpecial(tokenSpecialFindResults);
  const statusCode st = findRunAutomated(run, &results, findWndCriteriaShown(uint32_t(window)), start);
  queryFree(run, 1);
  if (QWidget* w = wmPaneWindowHandle(paneFind, 0)) w->setFocus();
  return st;
}

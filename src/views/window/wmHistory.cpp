#include "views/window/wmHistory.h"

#include <cassert>
#include <vector>

#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

// The item attribute of a folder.
constexpr uint32_t kAttrFolder = 132004;

struct historyState {
  std::vector<Token> entries;  // empty: no history (before the first reset)
  uint32_t position = 0;
};

historyState& state() {
  static historyState s;
  return s;
}

void assertUiThread() { assert(shellUp().onUiThread()); }

// Whether two tokens are one place of the history: by the ids that name the
// place of each kind; albums, smart folders and the other kinds never are,
// so showing one twice records it twice.
bool samePlace(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  // Which ids name a place is the history's own rule, not a property of the
  // kind that the table of kinds holds, so it is read here.
  switch (a.kind) {
    case 0:
    case tokenKindCatalog:
      return a.id1 == b.id1 && a.id2 == b.id2;
    case tokenKindCatFolder:
      return a.id1 == b.id1 && a.id4 == b.id4;
    case tokenKindItem:
    case tokenKindFoundItem:
      return a.id2 == b.id2 && a.id3 == b.id3;
    case tokenKindFindResult:
      return a.id4 == b.id4;
    default:
      return false;
  }
}

// The kinds that the item list can show as a place.
bool isShownKind(uint16_t kind) {
  return (kind >= 1 && kind <= 9) || kind == 44 || kind == 55 || kind == 66 || kind == 77 || kind == 78 ||
         (kind >= 84 && kind <= 88) || (kind >= 97 && kind <= 99);
}

// Shows an entry without recording it, then the menus follow its picture kind.
void show(const Token& t, bool record) {
  wmShellUp().showToken(t, true, record);
  wmShellUp().refreshMenusFor(t);
}

// The item list selects the token's row (nothing when it has none).
void selectInItemList(const Token& t) {
  const wmWinInfo list = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
  if (wmView* v = wmPresent(list) ? wmViewOf(list) : nullptr) v->selectToken(t);
}

}  // namespace

statusCode wmHistoryReset() {
  assertUiThread();
  historyState& s = state();
  std::vector<Token> fresh;
  fresh.reserve(30);
  fresh.push_back(tokenCatFolder(0));
  s.entries.swap(fresh);
  s.position = 0;
  return stOk;
}

statusCode wmHistoryVisit(const Token& t) {
  assertUiThread();
  historyState& s = state();
  if (s.entries.size() > size_t(s.position) + 1) s.entries.resize(size_t(s.position) + 1);
  if (s.entries.empty()) return stNotFound;
  if (samePlace(t, s.entries.back())) return stOk;
  s.entries.push_back(t);
  s.position = uint32_t(s.entries.size() - 1);
  return stOk;
}

statusCode wmHistoryShow() {
  assertUiThread();
  const historyState& s = state();
  if (s.position >= s.entries.size()) return stNotFound;
  show(s.entries[s.position], false);
  return stOk;
}

statusCode wmHistoryBack() {
  assertUiThread();
  historyState& s = state();
  if (s.position == 0) return stFail;
  if (s.position >= s.entries.size()) return stNotFound;
  const Token left = s.entries[s.position];
  --s.position;
  const Token shown = s.entries[s.position];
  show(shown, false);
  // Where the user came from, when it lies inside what is shown now.
  if (tokenIsWithin(left, shown)) selectInItemList(left);
  return stOk;
}

statusCode wmHistoryForward() {
  assertUiThread();
  historyState& s = state();
  if (size_t(s.position) + 1 >= s.entries.size()) return stFail;
  ++s.position;
  show(s.entries[s.position], false);
  return stOk;
}

statusCode wmGoUp() {
  assertUiThread();
  Token left = wmHistoryCurrent();
  // A file's level is its folder's.
  if (left.kind == tokenKindItem && !tokenHasAttribute(left, kAttrFolder)) left = tokenParent(left);
  const Token above = tokenParent(left);
  if (!isShownKind(above.kind) || tokenCompare(above, left) == 0) return stFail;
  show(above, true);
  selectInItemList(left);
  return stOk;
}

bool wmHistoryCanGoUp() { return tokenHasParent(wmHistoryCurrent()); }

void wmHistoryState(int64_t* position, int64_t* count) {
  const historyState& s = state();
  if (position) *position = s.position;
  if (count) *count = int64_t(s.entries.size());
}

Token wmHistoryCurrent() {
  const historyState& s = state();
  return s.position < s.entries.size() ? s.entries[s.position] : Token{};
}

void wmHistoryFree() {
  historyState& s = state();
  std::vector<Token>().swap(s.entries);
  s.position = 0;
}

/*
 * Turns what happens outside the inspector into changes of its content: an event is mapped to a
 * token, and ispShowItem gets it with a mode that says when to show it. The active view, the clock
 * and the content menu are reached through a replaceable hook table with defaults. The entries for
 * changed settings and for closing call saveEditedValues first and go no further if it fails. The
 * rectangle and paste functions work on their arguments alone.
 */
#include "inspector/ispEntry.h"

#include <algorithm>

#include "core/serviceTable.h"
#include "database/tokenEngine.h"
#include "inspector/ispFolding.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispSave.h"
#include "inspector/ispShowing.h"
#include "platform/sysInfo.h"
#include "prefs/options.h"

namespace {

void noCurrent(Token* t, tlvSelection* selected, uint32_t* source) {
  if (t) *t = Token{};
  if (selected) *selected = tlvSelection{};
  if (source) *source = 0;
}

void noMenu(ispHandle, uint32_t, int32_t, int32_t, uint16_t, bool, bool, bool, const ispRow*) {}

// In the order of the members of ispWindowHooks; constinit has the table ready before any dynamic
// initialization runs.
constinit serviceTable<ispWindowHooks> g_window{{noCurrent, pf::tickCount, noMenu}};

bool same(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

// Every token of a is in b and both hold as many.
bool sameList(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  // Order does not count: A, B and B, A are the same selection.
  for (const Token& t : a)
    if (std::none_of(b.begin(), b.end(), [&](const Token& u) { return same(t, u); })) return false;
  return true;
}

bool properRect(const ispRect& r) { return r.right > r.left && r.bottom > r.top; }

}  // namespace

const ispWindowHooks& ispWindowUp() { return g_window.get(); }
void ispSetWindowHooks(const ispWindowHooks* t) { g_window.set(t); }

void ispShowCurrent() {
  ispInspector& st = isp();
  Token t{};
  tlvSelection selected;
  uint32_t source = 0;
  ispWindowUp().currentToken(&t, &selected, &source);
  if (!tokenIsValidKind(t)) t = tokenSpecial(tokenSpecialLibrary);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms.
  const uint32_t elapsed = ispWindowUp().now() - st.lastBuild;
  if (elapsed < ispRepeatMs) {
    if (st.multiSelection && !selected.tokens.empty() && sameList(selected.tokens, st.selection.tokens)) return;
    // A selection of several is no repeat of the single token shown.
    if (selected.tokens.size() <= 1 && same(t, st.shown)) return;
  }
  if (selected.tokens.size() > 1) {
    if (st.windowExists) ispShowSelection(selected, source);
    return;
  }
  ispShowItem(t, ispShowAlways);
}

void ispObjectGone(const Token* token) {
  // An absent token's parent is no valid token: the content stays.
  ispShowItem(token ? tokenParent(*token) : Token{ispShownCleared, 0, 0, 0, 0}, ispShowIfDifferent);
}

void ispObjectChanged(const Token& t) { ispShowItem(t, ispShowIfShown); }

void ispCatalogReplaced(const Token& t) {
  ispShowItem(t, ispShowIfShown);
  // The shown item is read after the first call. If it lies within the catalog, the catalog takes
  // its place, since the new scan may no longer hold that item.
  if (tokenIsWithin(isp().shown, t)) ispShowItem(t, ispShowAlways);
}

void ispSettingsChanged() {
  ispInspector& st = isp();
  if (st.saving) {
    // Raises the mark to at least 0, a release that keeps the rows; a full release already asked
    // for (1) stays.
    st.releaseAfterSave = std::max<int8_t>(st.releaseAfterSave, 0);
    return;
  }
  // Saved before the release, which gives the controls back and drops pending text. If the save
  // does not succeed, rows and switches stay as they are.
  if (saveEditedValues(nullptr, true) != stOk) return;
  ispReleaseRows(false);
  st.toolTips = optGetBool(prfInspectorShowTooltips) != 0;
  st.toolTipsEdit = optGetBool(prfInspectorShowTooltipsEdit) != 0;
  ispRelayout();
}

void ispFindResults(const Token* token) {
  const ispInspector& st = isp();
  if (token && (token->id1 == st.shown.id1 || token->id2 == st.shown.id2))
    ispShowItem(tokenSpecial(tokenSpecialLibrary), ispShowAlways);
}

void ispLabelsChanged() { ispShowItem(isp().shown, ispShowAlways); }

ispRect ispOpeningRect(ispRect r, const ispRect& workArea) {
  if (!properRect(r)) r = ispDefaultRect;
  // Fitted into the work area, 2 pixels from its edges.
  const ispRect area{workArea.left + 2, workArea.top + 2, workArea.right - 2, workArea.bottom - 2};
  const int32_t w = std::min(r.right - r.left, area.right - area.left);
  const int32_t h = std::min(r.bottom - r.top, area.bottom - area.top);
  // w is no more than the area's width, so right - w is not below left and the clamp has valid
  // bounds. In a 1920 wide work area, left 1800 with width 300 becomes 1918 - 300 = 1618.
  int32_t left = std::clamp(r.left, area.left, std::max(area.left, area.right - w));
  int32_t top = std::clamp(r.top, area.top, std::max(area.top, area.bottom - h));
  return ispRect{left, top, left + w, top + h};
}

std::u16string ispToolTipText(ispHandle control) {
  const ispInspector& st = isp();
  if (!st.toolTips || !control) return {};
  ispRow* row = nullptr;
  if (ispFindRowOfWindow(control, &row, ispRoleAny | ispRoleEditable) != stOk || !row) return {};
  if (ispRowIsEditable(*row) && !st.toolTipsEdit) return {};
  const std::u16string& text = row->valueText;
  const size_t scan = std::min(text.size(), ispToolTipBuffer);
  size_t breaks = 0;
  bool anyBreak = false;
  for (size_t i = 0; i < scan; ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    anyBreak = true;
    // Up to (not with) the 22nd line break; CR LF counts once.
    if (++breaks == 22) return text.substr(0, i);
    // Steps over the LF of a CR LF pair, so the pair counts as one break.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  // A break behind the scanned part still selects the shorter cut: 3,000 characters with their one
  // break at 2,500 give 2,046, without a break 2,047.
  for (size_t i = scan; !anyBreak && i < text.size(); ++i) anyBreak = text[i] == u'\r' || text[i] == u'\n';
  if (anyBreak) return text.substr(0, std::min(text.size(), ispToolTipBuffer - 2));
  return text.substr(0, std::min(text.size(), ispToolTipBuffer - 1));
}

std::u16string ispPasteConvert(uint32_t fieldId, std::u16string_view text) {
  std::u16string s(text);
  const bool list = fieldId == ispFieldTags || fieldId == 2139 || fieldId == 13 || fieldId == 2135;
  if (!list || s.find_first_of(u";,") == std::u16string::npos) return s;
  // The separator with its blank goes first; with ";" first, "a; b" would leave a blank before b.
  for (std::u16string_view sep : {std::u16string_view(u"; "), std::u16string_view(u";"), std::u16string_view(u", "),
                                  std::u16string_view(u",")}) {
    std::u16string out;
    out.reserve(s.size());
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::u16string::npos; from = at + sep.size()) {
      out.append(s, from, at - from);
      out += u"\r\n";
    }
    out.append(s, from, std::u16string::npos);
    s = std::move(out);
  }
  return s;
}

bool ispMayClose() {
  const ispInspector& st = isp();
  // During a save the answer is no, even without a window; with no window and no save there is
  // nothing to keep, so it is yes.
  if (!st.windowExists || st.saving) return !st.saving;
  return saveEditedValues(nullptr, true) == stOk;
}

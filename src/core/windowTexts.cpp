/*
 * Moves text between strBlock strings and text controls, edits the separated list a control holds,
 * and estimates the height of a text. strEditWindowList maps a command letter to a helper; most
 * helpers read the control's whole text, change a copy and write it back through setWhole, which
 * applies the length limit. A non-empty selection is instead replaced inside the control. Strings
 * passed by value to the setting and editing calls are released last, because the views used on
 * the way point into their memory.
 */
#include "core/windowTexts.h"

#include "core/memoryEngine.h"
#include "core/stringEdit.h"
#include "core/stringList.h"
#include "core/stringSearch.h"

namespace {

// The views point at literals and stay valid. An unlisted code gives an empty separator, which
// makes append join directly and holdsItem search the whole text.
std::u16string_view separatorOf(uint32_t code) {
  switch (code) {
    case strSepBlank: return u" ";
    case strSepSemicolon: return u";";
    case strSepCR: return u"\r";
    case strSepLF: return u"\n";
    case strSepCRLF: return u"\r\n";
    default: return u"";
  }
}

// Blank and semicolon codes also end up at CR, since a line merge needs some line break.
uint32_t lineJoinOf(uint32_t code) {
  if (code == strSepLF) return strJoinLF;
  if (code == strSepCRLF) return strJoinCRLF;
  return strJoinCR;
}

std::u16string_view viewOf(const strBlock& s) { return strLength(s) ? strView(s) : std::u16string_view(); }

// The result is a view into s, so s must outlive it. A limit of 0 means no cut.
std::u16string_view cut(std::u16string_view s, uint32_t maxChars) {
  return maxChars && s.size() > maxChars ? s.substr(0, maxChars) : s;
}

// The limit applies to the finished text, so a long append loses its end: "red;blue" with a limit
// of 5 becomes "red;b".
void setWhole(textControl* w, std::u16string_view text, uint32_t maxChars) { w->setText(cut(text, maxChars)); }

// True when the text holds the item as one of its separated items, ignoring
// case; with no separator, anywhere in the text.
bool holdsItem(std::u16string_view text, std::u16string_view item, std::u16string_view sep) {
  if (sep.empty()) return strFindView(text, item, 0, true) >= 0;
  size_t from = 0;
  // The <= lets an empty last item be compared too: "red;" splits into "red" and "". When no
  // separator is left, at becomes the text's size, and adding the non-empty separator's length
  // moves from past it and ends the loop.
  while (from <= text.size()) {
    size_t at = text.find(sep, from);
    if (at == std::u16string_view::npos) at = text.size();
    if (strEqualView(text.substr(from, at - from), item, true)) return true;
    from = at + sep.size();
  }
  return false;
}

statusCode append(textControl* w, std::u16string_view item, uint32_t separator, uint32_t maxChars, bool onlyAbsent) {
  std::u16string text = w->text();
  const std::u16string_view sep = separatorOf(separator);
  // Refused before anything is written or scrolled. Split at a separator, an empty text would
  // count as one empty item, so it skips the check.
  if (onlyAbsent && !text.empty() && holdsItem(text, item, sep)) return stInvalid;
  if (!text.empty()) text += sep;
  text += item;
  setWhole(w, text, maxChars);
  w->scrollToEnd();
  return stOk;
}

// 's' and 'v': the control's lines with the item's lines added or removed.
void mergeLines(textControl* w, const strBlock& item, uint32_t separator, uint32_t maxChars, uint32_t mode) {
  const std::u16string text = w->text();
  // With no lines to merge into, adding stores the item as it is, and removing has nothing to do.
  if (text.empty()) {
    if (mode == strMergeAdd) setWhole(w, viewOf(item), maxChars);
  } else {
    strBlock lines = strFromView(text);
    // If the merge fails, the control keeps its text; the working copy is freed either way.
    if (strMergeLines(&lines, item, mode, lineJoinOf(separator)) == stOk) setWhole(w, viewOf(lines), maxChars);
    memFreeDA(&lines);
  }
  w->scrollToEnd();
}

void removeItem(textControl* w, std::u16string_view item, uint32_t separator, uint32_t maxChars) {
  std::u16string text = w->text();
  if (text.empty() || item.empty()) return;
  const size_t at = text.find(item);
  // An item that is not found leaves the control untouched, with no setText call.
  if (at == std::u16string::npos) return;
  text.erase(at, item.size());
  switch (separator) {
    case strSepBlank:
    case strSepSemicolon: {
      const char16_t c = separatorOf(separator)[0];
      // The separator after the item goes with it: "a b c" without "b" is "a  c", then "a c". If
      // the item was last, the loop below strips the separators left at the end.
      if (at < text.size() && text[at] == c) text.erase(at, 1);
      while (!text.empty() && text.back() == c) text.pop_back();
      break;
    }
    case strSepCR:
    case strSepLF:
    case strSepCRLF:
      // CR LF is tried first, whatever the code, so that no half of a pair stays behind. At the
      // end of the text, compare sees an empty rest and does not match. Trailing LFs are stripped
      // before CRs, which removes a final CR LF whole.
      if (text.compare(at, 2, u"\r\n") == 0) text.erase(at, 2);
      else if (at < text.size() && (text[at] == u'\r' || text[at] == u'\n')) text.erase(at, 1);
      while (!text.empty() && text.back() == u'\n') text.pop_back();
      while (!text.empty() && text.back() == u'\r') text.pop_back();
      break;
    default: break;
  }
  setWhole(w, text, maxChars);
}

// With a selection the limit cuts only the inserted text, so the control may end up longer than
// maxChars; without one it cuts the whole new text.
void replaceSelection(textControl* w, std::u16string_view item, uint32_t maxChars) {
  uint32_t start = 0, end = 0;
  w->selection(&start, &end);
  if (start != end) w->replaceSelection(cut(item, maxChars));
  else setWhole(w, item, maxChars);
}

}  // namespace

void strSetWindowText(strBlock s, textControl* w, bool freeFlag, uint32_t maxChars, bool replaceSel) {
  if (w) {
    const std::u16string_view text = cut(viewOf(s), maxChars);
    uint32_t start = 0, end = 0;
    if (replaceSel) w->selection(&start, &end);
    if (replaceSel && start != end) w->replaceSelection(text);
    else w->setText(text);
  }
  // Runs for a null control too, and only after the control has taken the text, which is a view
  // into s.
  strFreeIfTemp(&s, freeFlag);
}

void strSetWindowTextResource(uint32_t id, textControl* w) {
  strSetWindowText(strFromResource(id), w, true, 0, false);
}

strBlock strGetWindowText(const textControl* w, bool temp, bool keepEmpty) {
  const std::u16string text = w ? w->text() : std::u16string();
  strBlock s{};
  // The mark is set on the empty string only when strInit succeeded; otherwise the result stays
  // unallocated.
  if (!text.empty()) s = strFromView(text, temp);
  else if (keepEmpty && strInit(&s, 0) == stOk && temp) strSetTempMark(&s);
  return s;
}

statusCode strAppendWindowText(strBlock* dest, const textControl* w) {
  if (!dest || !w) return stOk;
  const std::u16string text = w->text();
  if (!text.empty()) strAppendView(dest, text);
  return stOk;
}

statusCode strEditWindowList(strBlock item, textControl* w, uint32_t command, uint32_t separator, bool freeFlag,
                             uint32_t maxChars) {
  // Only 'r' can change this; the other commands, an unknown one and a null control give stOk.
  statusCode result = stOk;
  const std::u16string_view it = viewOf(item);
  if (w) {
    switch (command) {
      case strEditAppend: append(w, it, separator, maxChars, false); break;
      case strEditAppendAbsent: result = append(w, it, separator, maxChars, true); break;
      case strEditMergeLines: mergeLines(w, item, separator, maxChars, strMergeAdd); break;
      case strEditSet: setWhole(w, it, maxChars); break;
      case strEditRemove: removeItem(w, it, separator, maxChars); break;
      case strEditRemoveLines: mergeLines(w, item, separator, maxChars, strMergeRemove); break;
      case strEditReplaceSelection: replaceSelection(w, it, maxChars); break;
      case strEditInsertAtCaret: {
        uint32_t start = 0, end = 0;
        w->selection(&start, &end);
        std::u16string text = w->text();
        if (start != end) {
          replaceSelection(w, it, maxChars);
        } else if (end < text.size()) {
          text.insert(end, it);
          setWhole(w, text, maxChars);
        } else {
          // A caret at the end means a new list item, so the separator is added: "ab" becomes
          // "ab;X".
          append(w, it, separator, maxChars, false);
        }
        break;
      }
      default: break;
    }
  }
  // Must follow the switch, as the view it points into the item's characters.
  strFreeIfTemp(&item, freeFlag);
  return result;
}

bool strWindowTextHasLineBreak(const textControl* w) {
  return w && w->text().find_first_of(u"\r\n") != std::u16string::npos;
}

strBlock strGetWindowSelection(const textControl* w) {
  if (!w) return strBlock{};
  uint32_t start = 0, end = 0;
  w->selection(&start, &end);
  strBlock text = strGetWindowText(w, false, false);
  // Returned before the line breaks are changed, and owned by the caller.
  if (start == end) return text;
  if (start > end) std::swap(start, end);
  // Must come before strMid: in "first\r\nsecond" the control counts the "s" of "second" as 6, but
  // with CR LF kept it sits at 7.
  strNewlinesToLF(&text);
  strBlock part = strMid(text, start, end - start);
  memFreeDA(&text);
  return part;
}

int32_t strTextHeight(const strBlock& s, int32_t width, uint32_t maxChars) {
  const std::u16string_view text = viewOf(s);
  const int64_t perLine = int64_t(width / 6.1);
  // The shortcut needs strictly fewer characters than a line holds and looks at the full text, not
  // only its first maxChars.
  if (text.empty() || (int64_t(text.size()) < perLine && !strHasLineBreak(s))) return 13;
  const size_t n = maxChars && maxChars < text.size() ? maxChars : text.size();
  int64_t lines = 1, column = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // The LF of a CR LF pair is skipped, as its CR already counted the line.
      if (!(c == u'\n' && i > 0 && text[i - 1] == u'\r')) ++lines;
      column = 0;
    } else if (++column >= perLine) {
      ++lines;
      column = 0;
    }
  }
  return int32_t(lines * 13);
}

/*
 * Fetches a small document about the current version, compares it with the running one and offers
 * a newer one to the user. dspCheckUpdate drives the whole path: updFetch does the network work,
 * parsing and comparison on the calling thread, and the outcome then travels in a heap object to
 * the UI thread, where updShowOutcome writes options and shows dialogs. An automatic check honours
 * the skipped version and stays silent unless there is something newer. Blocks from strFromView
 * and optGetString are released with memFreeDA once their text has been used.
 */
#include "uiservices/updateCheck.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "catalogfiles/catalogFileSync.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "system/utilityInternet.h"
#include "system/utilityRegistry.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/updateAvailableDialog.h"

namespace {

constexpr uint32_t kMaxOpenChars = 2048;

void updLogLine(const std::u16string& text, const char* msg, int64_t v1) {
  strBlock s = strFromView(text);
  logMsgStr(logNormal, s, msg, 0, v1, updVersionCode, LOGSRC, __LINE__, true);
  memFreeDA(&s);
}

std::u16string elementText(const strBlock& text, uint32_t tagId) {
  bool found = false;
  strBlock tag = strFromView(resStringText(uint16_t(tagId)), true);
  strBlock value = xmlElementText(text, tag, true, 0, nullptr, true, &found);
  // The text is copied before the block is freed, because strView only refers to the block's
  // storage.
  std::u16string out(strView(value));
  memFreeDA(&value);
  return out;
}

// Only ASCII digits count. Any other character ends the number and starts the part's tail.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One dot-separated part: its leading number (saturated) and the rest.
struct versionPart {
  uint64_t number = 0;
  std::u16string_view tail;
};
versionPart partOf(std::u16string_view part) {
  versionPart p;
  size_t i = 0;
  for (; i < part.size() && isDigit(part[i]); ++i) {
    const uint64_t digit = uint64_t(part[i] - u'0');
    // Tests for overflow before multiplying: the product plus the digit fits exactly when number
    // is at most (UINT64_MAX - digit) / 10. Once at the maximum, the number stays there for all
    // further digits, so a very long part still compares as large instead of wrapping round to a
    // small value.
    p.number = p.number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : p.number * 10 + digit;
  }
  p.tail = part.substr(i);
  return p;
}

// Cuts the first part off rest: "7.8.10" returns "7" and leaves "8.10". Without a dot the whole
// text is the part and rest becomes empty. An empty rest returns an empty part, which partOf reads
// as number 0 with no tail.
std::u16string_view nextPart(std::u16string_view* rest) {
  const size_t dot = rest->find(u'.');
  const std::u16string_view part = rest->substr(0, dot);
  *rest = dot == std::u16string_view::npos ? std::u16string_view() : rest->substr(dot + 1);
  return part;
}

// Download, Skip or Cancel of a newer version (user-interface thread).
void offer(const updDocument& found) {
  bool automatic = optGetBool(prfCheckUpdatesAuto) != 0;
  const int32_t answer = updateAvailableDialog::ask(found, &automatic);
  // Stored before the answer is looked at, so the box counts even when the dialog is cancelled.
  optSetBool(prfCheckUpdatesAuto, automatic ? 1 : 0);
  if (answer == updAnswerDownload) {
    // The address is cut to the limit first, so that the text being checked is exactly the text
    // being opened.
    const std::u16string_view address = std::u16string_view(found.download).substr(0, kMaxOpenChars);
    if (!updIsDownloadAddress(address)) {
      updLogLine(found.download, "new version found, download address refused: ", 0);
      dspBeep(dspSoundFailure);
      return;
    }
    strBlock target = strFromView(address);
    dspShellOpen(target);
    memFreeDA(&target);
    updLogLine(found.download, "new version found, downloaded: ", 1);
  } else if (answer == updAnswerSkip) {
    strBlock version = strFromView(found.version);
    optSetString(prfVersionToSkip, version, 0);
    memFreeDA(&version);
    updLogLine(found.download, "new version found, skipping: ", 1);
  }
}

}  // namespace

std::u16string updAddress() {
  return uRegReadText(updSettingAddress, std::u16string(resStringText(uint16_t(updStrAddress))).c_str());
}

bool updParseDocument(const void* bytes, uint64_t length, updDocument* out) {
  *out = updDocument{};
  strBlock text = strFromUtf8(bytes, length);
  const bool any = strLength(text) != 0;
  if (any) {
    out->version = elementText(text, updStrVersionTag);
    out->changes = elementText(text, updStrChangesTag);
    out->download = elementText(text, updStrDownloadTag);
  }
  memFreeDA(&text);
  return any;
}

int updCompareVersions(std::u16string_view a, std::u16string_view b) {
  while (!a.empty() || !b.empty()) {
    const versionPart pa = partOf(nextPart(&a)), pb = partOf(nextPart(&b));
    if (pa.number != pb.number) return pa.number < pb.number ? -1 : 1;
    if (pa.tail != pb.tail) return pa.tail < pb.tail ? -1 : 1;
  }
  return 0;
}

uint32_t dspCompareVersion(std::u16string_view found, bool skip) {
  // A document without a version gives an empty text here and is never offered.
  if (found.empty() || found == updRunningVersion) return updNotNewer;
  if (skip) {
    strBlock skipped = optGetString(prfVersionToSkip, false);
    // Compared as exact text, not as numbers: with "7.9" stored, "7.9.0" is still offered.
    const bool same = strView(skipped) == found;
    memFreeDA(&skipped);
    if (same) return updNotNewer;
  }
  return updCompareVersions(found, updRunningVersion) > 0 ? updNewer : updNotNewer;
}

bool updIsDownloadAddress(std::u16string_view address) {
  return (strStartsWithView(address, u"https://", true) || strStartsWithView(address, u"http://", true)) &&
         dspIsWebTarget(address);
}

updOutcome updFetch(bool skip) {
  updOutcome o;
  const std::u16string address = updAddress();
  uint32_t length = 0;
  void* body = uHttpGet(strFromView(address, true), &length, false);
  if (!body) {
    // The outcome's kind starts as failed, so both failures, -1 without a body and 0 for an empty
    // text, can return below without setting it.
    o.failValue = -1;
  } else {
    const bool any = updParseDocument(body, length, &o.document);
    // The body belongs to this function after the call. The document has its own copies of the
    // texts, so the body can go now.
    std::free(body);
    o.failValue = any ? 1 : 0;
  }
  if (o.failValue <= 0) {
    updLogLine(address, "check for updated version failed: ", o.failValue);
    return o;
  }
  if (dspCompareVersion(o.document.version, skip) == updNewer) {
    o.what = updOutcome::newer;
  } else {
    o.what = updOutcome::current;
    updLogLine(o.document.version, "checked for updated version, still current: ", 1);
  }
  return o;
}

void updShowOutcome(const updOutcome& outcome, bool interactive) {
  if (outcome.what == updOutcome::failed) {
    if (interactive) dspSystemSound(dspSystemSoundAsterisk);
    // Returns before the date is written, so a failed check does not count as a check made.
    return;
  }
  // Written before the dialog opens, so the date does not depend on when or how the user answers.
  optSetInt(prfLastUpdateCheck, cnvNowRwTime(true));
  if (outcome.what == updOutcome::newer) offer(outcome.document);
  else if (interactive) dspAskMsg(updMsgCurrent);
}

namespace {
struct pendingOutcome {
  updOutcome outcome;
  bool interactive;
};
}  // namespace

void dspCheckUpdate(bool interactive) {
  if (interactive) dspSetWaitCursor();
  // The skip switch is the opposite of interactive: a user who asks is offered even the skipped
  // version. The outcome lives on the heap because a worker may leave this function before the UI
  // thread has read it.
  auto* pending = new pendingOutcome{updFetch(!interactive), interactive};
  if (interactive) dspSetArrowCursor();
  // The sync thread never waits for the user: the answer is shown when the
  // user-interface thread comes to it.
  uiUp().runOnUiThread(
      [](void* p) {
        // Takes ownership first, so the outcome is freed however the function is left.
        std::unique_ptr<pendingOutcome> own(static_cast<pendingOutcome*>(p));
        updShowOutcome(own->outcome, own->interactive);
      },
      pending);
}

void updRegisterSyncHook() {
  lsSyncHooks h{};
  h.checkUpdate = [] { dspCheckUpdate(false); };
  lsSetSyncHooks(&h);
}

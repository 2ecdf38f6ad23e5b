// The check for a newer program version, without widgets.
//
// One configured address (the setting updSettingAddress, by default string
// 8635 on our own host) answers with a small XML document naming the
// current version (Program_Version), what changed (Program_Change_Info)
// and where to download it (Primary_Download_URL); the first element of
// each name counts, its entities decoded. The address is fetched once as
// given: an https address that gives nothing is never tried again over
// plain http, where anyone on the way could answer in its place.
//
// Versions compare as dot-separated numbers ("7.10.0" is newer than
// "7.8.10"); a missing part counts 0 and a part's non-numeric tail compares
// as text after its number. The automatic check also passes over the
// version the user chose to skip (option 42); the interactive one offers it.
//
// dspCheckUpdate runs on the user-interface thread (the Help menu's
// interactive check) or on the sync thread (the automatic check). Only the
// fetch and the comparison run on the calling thread: the dialog of a newer
// version, the current-version message and every option write (41, 42, 40)
// happen on the user-interface thread, and the sync thread hands its result
// there without waiting for the user. The log lines are message lines at
// level 1 with the program's version code as second value, in hexadecimal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/stringEngine.h"

// The running version and its code (the version's digits and the build).
inline constexpr std::u16string_view updRunningVersion = u"7.8.7";
constexpr uint32_t updVersionCode = 0x07870714;

// Comparison results.
enum : uint32_t {
  updNotNewer = 564,
  updNewer = 565,
};

// Strings and messages.
enum : uint32_t {
  updStrAddress = 8635,       // the default address
  updStrVersionTag = 8636,    // "Program_Version"
  updStrChangesTag = 8637,    // "Program_Change_Info"
  updStrDownloadTag = 8638,   // "Primary_Download_URL"
  updMsgCurrent = 22031,      // "Your version of Orvisto is current..."
};

// The wide text setting that holds the address.
inline constexpr const char16_t* updSettingAddress = u"updateInfoAddress";

// Buttons of dialog 167 ("Orvisto Update Available") and what they answer.
enum : int32_t {
  updAnswerDownload = 4865,
  updAnswerSkip = 4866,
  updAnswerCancel = -1,
};

// The document's three texts.
struct updDocument {
  std::u16string version, changes, download;
};

// The address in use: the setting, else string 8635.
std::u16string updAddress();

// The document of the answer's bytes (UTF-8): false for an empty text.
bool updParseDocument(const void* bytes, uint64_t length, updDocument* out);

// -1, 0 or 1 as version a sorts before, with or after version b.
int updCompareVersions(std::u16string_view a, std::u16string_view b);

// 565 when the found version is newer than the running one, else 564; with
// the skip switch also 564 for the version stored in option 42.
uint32_t dspCompareVersion(std::u16string_view found, bool skip);

// True for the addresses a download may open: http and https with a host.
bool updIsDownloadAddress(std::u16string_view address);

// What one fetch found.
struct updOutcome {
  enum kind { failed, current, newer } what = failed;
  int32_t failValue = -1;  // -1 no data, 0 an empty text
  updDocument document;
};

// The fetch and the comparison, on the calling thread, with the failure
// and still-current log lines: no user interface and no option written.
updOutcome updFetch(bool skip);

// What the user-interface thread does with an outcome: option 41 for every
// answered check; the dialog of a newer version (its buttons store the
// box's state in option 40; Download opens a web address, Skip stores the
// version in option 42); in the interactive check the current-version
// message, or the failure sound.
void updShowOutcome(const updOutcome& outcome, bool interactive);

// The whole check (see above): interactive from the Help menu, automatic
// from the sync thread.
void dspCheckUpdate(bool interactive);

// Registers dspCheckUpdate as the sync thread's automatic check.
void updRegisterSyncHook();

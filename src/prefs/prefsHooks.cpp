// Preferences hooks: the tables of the subsystems above and their defaults.
#include "prefs/prefsHooks.h"

#include "core/stringEngine.h"

namespace {

statusCode defIsNetPath(const strBlock& path) {
  std::u16string_view p = strView(path);
  if (p.empty()) return stFail;
  if (p.size() <= 4) return 22400;
  if (p.size() > 2 && p[0] == u'/' && p[1] == u'/') return 22402;
  return stOk;
}
bool defRawPreviewAvailable() { return false; }
bool defFilterCheckKinds(const uint8_t*) { return true; }

const prefsDriveHooks kDriveDefaults{defIsNetPath};
const prefsImagingHooks kImagingDefaults{defRawPreviewAvailable};
const prefsFrameHooks kFrameDefaults{defFilterCheckKinds};

prefsDriveHooks g_drive = kDriveDefaults;
prefsImagingHooks g_imaging = kImagingDefaults;
prefsFrameHooks g_frame = kFrameDefaults;

// The entry of the table when given, else the default.
template <typename F>
F pick(F given, F fallback) {
  return given ? given : fallback;
}

}  // namespace

const prefsDriveHooks& prefsDrive() { return g_drive; }
const prefsImagingHooks& prefsImaging() { return g_imaging; }
const prefsFrameHooks& prefsFrame() { return g_frame; }

void setPrefsDriveHooks(const prefsDriveHooks* t) {
  g_drive.isNetPath = pick(t ? t->isNetPath : nullptr, kDriveDefaults.isNetPath);
}

void setPrefsImagingHooks(const prefsImagingHooks* t) {
  g_imaging.rawPreviewAvailable = pick(t ? t->rawPreviewAvailable : nullptr, kImagingDefaults.rawPreviewAvailable);
}

void setPrefsFrameHooks(const prefsFrameHooks* t) {
  g_frame.filterCheckKinds = pick(t ? t->filterCheckKinds : nullptr, kFrameDefaults.filterCheckKinds);
}

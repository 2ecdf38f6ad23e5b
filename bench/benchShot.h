// For the benchmarks of windows: with ORVISTO_SCREENSHOTS=1, a window as it
// stands after a benchmark, saved as screens/<name>.png below the working
// directory (a look at what was measured; never compared).
#pragma once
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>

inline bool benchScreenshotsWanted() {
  const char* on = std::getenv("ORVISTO_SCREENSHOTS");
  return on && std::strcmp(on, "1") == 0;
}

inline bool benchScreenshot(QWidget* w, const std::string& name) {
  if (!w || !benchScreenshotsWanted()) return false;
  QDir().mkpath(QStringLiteral("screens"));
  return w->grab().save(QStringLiteral("screens/") + QString::fromStdString(name) + QStringLiteral(".png"));
}

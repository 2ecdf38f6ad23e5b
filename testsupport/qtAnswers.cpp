#include "qtAnswers.h"

#include <QDir>
#include <QPixmap>

#include <cstdlib>
#include <cstring>

namespace testui {

bool saveScreenshot(QWidget* w, const std::string& name) {
  const char* on = std::getenv("ORVISTO_SCREENSHOTS");
  if (!w || !on || std::strcmp(on, "1") != 0) return false;
  const QString dir = QStringLiteral(ORV_BUILD_ROOT "/test-output/screens");
  QDir().mkpath(dir);
  return w->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace testui

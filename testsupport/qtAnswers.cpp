/*
 * Saves widgets as PNG files under the build root, but only when ORVISTO_SCREENSHOTS is exactly
 * "1"; otherwise both functions return false before anything is shown or written. The menu variant
 * draws two menus into one pixmap and passes it on a label to saveScreenshot(), which alone knows
 * the path.
 */
#include "qtAnswers.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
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

bool saveMenuScreenshot(QMenu* menu, QMenu* popup, QPoint at, const std::string& name) {
  const char* on = std::getenv("ORVISTO_SCREENSHOTS");
  if (!menu || !popup || !on || std::strcmp(on, "1") != 0) return false;
  // The condition never holds, so this simply handles events for the given time and lets the menus
  // appear.
  const auto wait = [](int ms) { pumpUntil([] { return false; }, ms); };
  menu->popup(at);
  wait(100);
  menu->setActiveAction(popup->menuAction());
  const int top = menu->actionGeometry(popup->menuAction()).top();
  popup->popup(menu->geometry().topRight() + QPoint(0, top));
  wait(200);
  // A popup may reach below its menu: with a menu 200 high, top 150 and a popup 120 high, the
  // picture is 270 high.
  QPixmap shot(menu->width() + popup->width() + 8, std::max(menu->height(), top + popup->height()));
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(0, 0, menu->grab());
  p.drawPixmap(menu->width() + 8, top, popup->grab());
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  const bool saved = saveScreenshot(&board, name);
  popup->hide();
  menu->hide();
  return saved;
}

}  // namespace testui

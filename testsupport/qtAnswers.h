// Clicked answers for the UI tests: a dialog that a test makes appear (a
// message box, a question) runs its own event loop, so the click is
// scheduled beforehand and fires once the top-level widget of the object
// name shows, pressing its child button of the given object name.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace testui {

// The visible top-level widget of the object name, or null.
inline QWidget* shownWindow(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == name) return w;
  return nullptr;
}

// Schedules the click; before(w) runs first on the shown window (to look at
// it or take a screenshot). Gives up after the time.
inline void clickWhenShown(const QString& window, const QString& button,
                           std::function<void(QWidget*)> before = nullptr, int ms = 10000) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [=] {
    QWidget* w = shownWindow(window);
    if (!w) {
      if (started->elapsed() > ms) timer->deleteLater();
      return;
    }
    timer->stop();
    timer->deleteLater();
    if (before) before(w);
    if (auto* b = w->findChild<QAbstractButton*>(button)) b->click();
  });
  timer->start(10);
}

// Runs the UI thread's events until done() or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// With ORVISTO_SCREENSHOTS=1, saves the widget as
// <build>/test-output/screens/<name>.png (the working directory of a test
// is its build folder; the path climbs to the build root's test-output).
bool saveScreenshot(QWidget* w, const std::string& name);

// With ORVISTO_SCREENSHOTS=1, opens the menu at the screen point and the
// popup beside the menu's entry for it, saves both side by side as one
// picture of the name, and closes them again.
bool saveMenuScreenshot(QMenu* menu, QMenu* popup, QPoint at, const std::string& name);

}  // namespace testui

// The probe of a program's start, for the benchmarks that start a program
// and time it until its window is painted: installed before the program
// makes its application object, it watches for the first paint of the
// catalog tree's rows (the viewport of a tree view named "catalogTree" or
// inside a widget of that name) and, once that paint is done, writes one
// line to the file descriptor named by ORV_START_PROBE_FD:
//
//   <CLOCK_MONOTONIC nanoseconds> <processor nanoseconds of the process> <rows held>
//
// With ORV_START_PROBE_SHOT set, the window is then saved as that PNG.
// The starter reads the line, takes the difference to the moment it started
// the program, and ends the program (SIGTERM) for its next round.
#pragma once
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTreeView>
#include <QPixmap>
#include <QWidget>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace startProbe {

inline long long monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

inline long long processorNs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return ((long long)u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000000LL +
         ((long long)u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1000LL;
}

// The tree view whose viewport w is, when it is the catalog tree's.
inline QTreeView* catalogTreeOf(QWidget* w) {
  auto* tree = w ? qobject_cast<QTreeView*>(w->parentWidget()) : nullptr;
  if (!tree || tree->viewport() != w) return nullptr;
  for (QWidget* a = tree; a; a = a->parentWidget())
    if (a->objectName() == QLatin1String("catalogTree")) return tree;
  return nullptr;
}

// The rows the tree holds: its top rows and the children of those.
inline int heldRows(QTreeView* tree) {
  const QAbstractItemModel* m = tree->model();
  if (!m) return 0;
  int n = m->rowCount();
  for (int r = 0; r < m->rowCount(); ++r) n += m->rowCount(m->index(r, 0));
  return n;
}

class watcher : public QObject {
 public:
  explicit watcher(int fd) : QObject(qApp), fd_(fd) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!told_ && e->type() == QEvent::Paint && o->isWidgetType()) {
      if (QTreeView* tree = catalogTreeOf(static_cast<QWidget*>(o))) {
        told_ = true;
        // After this paint and the flush of the window that it is part of.
        QMetaObject::invokeMethod(
            this,
            [this, tree] {
              const std::string line = std::to_string(monotonicNs()) + " " + std::to_string(processorNs()) + " " +
                                       std::to_string(heldRows(tree)) + "\n";
              if (::write(fd_, line.data(), line.size()) < 0) std::_Exit(3);
              ::close(fd_);
              // A look at the window as it was painted, where one is asked for.
              if (const char* shot = std::getenv("ORV_START_PROBE_SHOT"); shot && *shot)
                tree->window()->grab().save(QString::fromLocal8Bit(shot));
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  int fd_;
  bool told_ = false;
};

inline void installWatcher() {
  const char* fd = std::getenv("ORV_START_PROBE_FD");
  if (!fd || !*fd) return;
  qApp->installEventFilter(new watcher(std::atoi(fd)));
}

// Before the application object exists: the watcher comes with it.
inline void install() { qAddPreRoutine(installWatcher); }

}  // namespace startProbe

// The reference of the main window's start: a bare Qt program with a main
// window, a menu bar of one menu and an empty tree view, started and timed
// by bench_mainWindowStart as it times the program's own start.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTreeView>

#include "../startProbe.h"

int main(int argc, char** argv) {
  startProbe::install();
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
  auto* tree = new QTreeView;
  tree->setObjectName(QStringLiteral("catalogTree"));
  tree->setModel(new QStandardItemModel(tree));
  window.setCentralWidget(tree);
  window.resize(1000, 700);
  window.show();
  return QApplication::exec();
}

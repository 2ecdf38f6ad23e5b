// The widget of a find window: it knows its window id (0 until its record
// is stored) and turns what Qt tells it into the find window's operations
// (findWindows.h): sizes into layouts, the close of a window of its own into
// the user's close, the keys of its criteria's fields and lists (Tab and
// Shift+Tab, Enter, Escape) into the focus order, the Find/Stop click and
// nothing, its 10 ms focus timer
// into focusing the last row's value, and a dropped ".query" file (the first
// local file of a text/uri-list, its whole path) into its query. Once it has
// its id it connects to the app signals that concern its results and runs
// (uiservices/appSignals.h), and leaves them with its end.
#pragma once
#include <QBasicTimer>
#include <QWidget>

#include <cstdint>

#include "core/token.h"

class tokenListWidget;

class findWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit findWindow(QWidget* parent);

  uint32_t windowId() const { return windowId_; }
  void setWindowId(uint32_t id);
  // Starts the 10 ms timer after which the last row's value is focused.
  void startFocusTimer();
  // Set while the window closes itself, so that its close event does not
  // close it a second time.
  void setClosing() { closing_ = true; }
  // The window's results list, whose signals become the window's own.
  void adoptResults(tokenListWidget* list);
  // The window takes Tab, Enter and Escape of one of its criteria's controls
  // (an editable combo box's also from its edit) before the control and
  // before any shortcut: Tab and Shift+Tab move along the criteria, Enter
  // clicks Find/Stop, Escape does nothing.
  void watchKeys(QWidget* control);

 signals:
  // The selection of the results changed.
  void selectionChanged();
  // A result was opened.
  void tokenActivated(const Token& t);
  // The results' context menu is wanted at a point of the results list.
  void menuRequested(const QPoint& at);
  // Results came, went or were ordered anew.
  void contentsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Runs f on the window's locked record, when it has one.
  template <class F>
  void withRecord(F&& f);
  void connectEvents();

  uint32_t windowId_ = 0;
  bool connected_ = false;
  QBasicTimer focusTimer_;
  bool closing_ = false;
};

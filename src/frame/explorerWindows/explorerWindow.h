// One floating explorer window (object name "HolmvaneTokenExplorer"): a
// tool window that hosts a view of the window manager inset by 8 pixels on
// every side and runs its closing steps once (see explorerWindows.h).
#pragma once
#include <QWidget>

#include <cstdint>

class explorerWindow : public QWidget {
  Q_OBJECT
 public:
  explorerWindow(uint32_t recordId, const QString& title, QWidget* owner);
  ~explorerWindow() override;

  uint32_t recordId() const { return recordId_; }
  uint32_t viewId() const { return viewId_; }
  void setViewId(uint32_t viewId) { viewId_ = viewId; }
  // The rectangle of the hosted view in the window.
  QRect viewRect() const;

 signals:
  // The closing steps ran: the view of the id is gone, the record removed.
  void ended(uint32_t viewId);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void finish();

  uint32_t recordId_;
  uint32_t viewId_ = 0;
};

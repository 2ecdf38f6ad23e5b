// Dialog 126, the progress window: modeless, owned by the main window,
// resizable in width only. Its controls carry their control numbers as
// object names: Stop "2" (the default button), Pause "1332" (a checkable
// tool button whose icon id is its "iconId" property), the texts "1220"
// (label), "1014" (current item), "1010" (count, right-aligned), "1221"
// (count label), "1378" (second status text), the bar "993", the icon
// "1323" (a double click switches between the minimum and the maximum
// width) and, once the preview area is added, the 128 x 128 preview "1183"
// at the left. The window shows what its record holds (progress.h); its
// buttons act through the progress operations.
#pragma once
#include <QDialog>

#include <cstdint>

#include "uiservices/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QHBoxLayout;

class progressDialog final : public QDialog {
 public:
  progressDialog(uint32_t recordId, bool withPause, bool wideStatus, QWidget* owner);

  uint32_t recordId() const { return id_; }
  // Shows the record's state now (UI thread).
  void refresh(dspWndRec& r);
  // The widths of the wide status line's layout.
  static constexpr int wideStatusMinimum = 380;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void reject() override;  // Escape and the close box: Stop

 private:
  void layoutStatus();
  void addPreviewArea();

  uint32_t id_;
  bool wideStatus_;
  bool previewShown_ = false;
  QLabel* label_;
  QLabel* item_;
  QLabel* count_;
  QLabel* countLabel_;
  QLabel* status_;
  QLabel* icon_;
  QLabel* preview_;
  QProgressBar* bar_;
  QPushButton* stop_;
  QToolButton* pause_;
  QHBoxLayout* outer_;
};

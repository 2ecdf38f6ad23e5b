// Dialog 108, the splash window: the program's picture (bitmap 134) over
// the whole window on the dark ground (RGB 44, 44, 44), the text control 1
// ("Orvisto 7.8.7, loading catalogs... please wait") and the counter 1007 of
// catalogs read, both in RGB 222, 222, 222 on the dark ground; the controls'
// object names are their numbers. Modeless over the main window, or alone
// while there is none (at start-up). Escape runs the record's cleanup with
// its callback argument and closes the window.
//
// UI thread only, except dspSplashCount.
#pragma once
#include <QDialog>
#include <QPixmap>

#include <cstdint>

#include "core/status.h"
#include "uiservices/progress.h"

class QLabel;

class splashDialog final : public QDialog {
 public:
  splashDialog(const dspWndRecPtr& record, QWidget* owner);
  void setCount(uint32_t catalogs);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  dspWndRecPtr record_;
  QPixmap picture_;
  QLabel* text_;
  QLabel* count_;
};

// Opens the splash with the record (stored in the window-record table; a
// record of id 0 gets its id there) and keeps the window: 0.
statusCode dspShowSplash(const dspWndRecPtr& record);
// Writes the number into the counter of the splash, when there is one: 0.
// From another thread the number goes to the UI thread without waiting.
statusCode dspSplashCount(uint32_t catalogs);
// Destroys the splash of the record's id: 0; 22002 when the id is not in the
// window-record table (the window stays). The record stays in the table.
statusCode dspHideSplash(uint32_t id);
// The splash window now, or null.
splashDialog* dspSplashWindow();

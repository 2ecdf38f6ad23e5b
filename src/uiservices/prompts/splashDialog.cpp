/*
 * Shows one splash window at a time and keeps its catalog counter current while the catalogs load.
 * dspShowSplash replaces the window and remembers its record's id, dspSplashCount brings numbers
 * from any thread to the UI thread, and dspHideSplash closes the window only for the remembered
 * id. The window deletes itself on closing, which empties the shared pointer to it.
 */
#include "uiservices/prompts/splashDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "uiservices/appEvents.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint16_t splashBitmap = 134;
constexpr uint32_t msgProgramName = 0;  // "Orvisto"
constexpr uint32_t msgLoading = 15;     // "loading catalogs... please wait"
constexpr int loadingBytes = 70;        // of string 15, at most
const QColor darkGround(44, 44, 44);
const QColor lightText(222, 222, 222);

// A QPointer turns null when the widget is destroyed, so closing by Escape needs no call back to
// here.
QPointer<splashDialog> g_splash;
// The id of the record last shown; it is not reset on closing, so it counts only together with a
// non-null g_splash.
uint32_t g_splashId = 0;

void darkLabel(QLabel* l) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, darkGround);
  pal.setColor(QPalette::WindowText, lightText);
  l->setPalette(pal);
  // A label does not paint its Window colour unless it fills its own background.
  l->setAutoFillBackground(true);
}

}  // namespace

splashDialog::splashDialog(const dspWndRecPtr& record, QWidget* owner)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint), record_(record), picture_(uResourcePicture(splashBitmap)) {
  setObjectName("Dialog108");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, darkGround);
  setPalette(pal);
  setAutoFillBackground(true);
  // The program's name, the version and the loading text (at most 70 bytes of it).
  QString loading = qtResource(msgLoading);
  if (loading.toUtf8().size() > loadingBytes) loading = QString::fromUtf8(loading.toUtf8().left(loadingBytes));
  text_ = new QLabel(qtResource(msgProgramName) + QStringLiteral(" 7.8.7") + QStringLiteral(", ") + loading, this);
  text_->setObjectName("1");
  count_ = new QLabel(this);
  count_->setObjectName("1007");
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  darkLabel(text_);
  darkLabel(count_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(text_, 1);
  row->addWidget(count_);
  layout->addLayout(row);
  // The window takes the picture's size; without a picture it is 420 x 240 on the dark ground.
  setFixedSize(picture_.isNull() ? QSize(420, 240) : picture_.size());
}

void splashDialog::setCount(uint32_t catalogs) {
  count_->setText(QString::number(catalogs));
  // The catalogs load on the UI thread: the counter paints at once.
  count_->repaint();
}

void splashDialog::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  if (picture_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(rect(), picture_);
}

void splashDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(e);
    return;
  }
  // Escape: the record's cleanup, then the window goes.
  if (record_) {
    // The pointer is loaded once, so the test and the call use the same value even if another
    // thread changes it in between.
    if (void (*cleanup)(uint32_t) = record_->cleanup.load()) cleanup(record_->callbackArgument);
  }
  close();
}

statusCode dspShowSplash(const dspWndRecPtr& record) {
  if (!record) return stInvalid;
  if (g_splash) g_splash->close();
  // A record that already has an id is not stored again. The id is read only after this step,
  // since storing assigns it.
  if (record->id == 0) dspWndRecStore(record);
  g_splashId = record->id;
  auto* w = new splashDialog(record, mainWnd());
  g_splash = w;
  w->show();
  w->raise();
  w->repaint();
  // Lets the window appear before the caller goes on with work that blocks the UI thread; user
  // input stays queued meanwhile.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return stOk;
}

statusCode dspSplashCount(uint32_t catalogs) {
  if (!onUiThread()) {
    // From a worker the call is repeated on the UI thread through the application object. stOk
    // here means only that the number was handed on; without an application it is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [catalogs] { dspSplashCount(catalogs); }, Qt::QueuedConnection);
    return stOk;
  }
  if (g_splash) g_splash->setCount(catalogs);
  return stOk;
}

statusCode dspHideSplash(uint32_t id) {
  if (!dspWndRecFind(id)) return stNotFound;
  if (g_splash && id == g_splashId) {
    g_splash->close();
    // Deletion is deferred after close, so the pointer is cleared now and later counts find no
    // splash.
    g_splash = nullptr;
  }
  return stOk;
}

splashDialog* dspSplashWindow() { return g_splash.data(); }

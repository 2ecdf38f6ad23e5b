/*
 * Reads and writes the system clipboard through one accessor that may return null, so without a
 * GUI application writes report false and reads come back empty. Each write ends in
 * amSetClipboardData, which takes over the data object whether or not it succeeds.
 */
#include "uiservices/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "database/tokenEngine.h"
#include "uiservices/clipFormats.h"
#include "uiservices/qtStrings.h"

namespace {

// The clipboard, null without a GUI application (the clipboard needs one).
QClipboard* board() {
  // The cast also gives null when no application object exists at all.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool amSetClipboardData(QMimeData* data) {
  QClipboard* c = board();
  if (!data || !c) {
    // Deleting here means callers must not touch data after the call, even on false.
    delete data;
    return false;
  }
  c->setMimeData(data);
  return true;
}

const QMimeData* amClipboardData() {
  QClipboard* c = board();
  return c ? c->mimeData() : nullptr;
}

bool amSetClipboardText(const QString& text) {
  // Leaving before any data is built keeps the old clipboard contents.
  if (text.isEmpty()) return false;
  auto* data = new QMimeData;
  data->setText(text);
  return amSetClipboardData(data);
}

bool amSetClipboardText(strBlock text, bool release) {
  const bool done = amSetClipboardText(qtText(text));
  // Freed only after qtText has read it.
  strFreeIfTemp(&text, release);
  return done;
}

bool amPutClipboardText(QMimeData* data, const strBlock& text) {
  if (!data || !strLength(text)) return false;
  data->setText(qtText(text));
  return true;
}

bool amPutClipboardBitmap(QMimeData* data, const QImage& image) {
  if (!data || image.isNull()) return false;
  data->setImageData(image);
  return true;
}

bool amSetClipboardBitmap(const QImage& image) {
  // Checked before allocating, so the amPutClipboardBitmap call below cannot fail.
  if (image.isNull()) return false;
  auto* data = new QMimeData;
  amPutClipboardBitmap(data, image);
  return amSetClipboardData(data);
}

bool amCopyTokenText(const Token& t, uint32_t textId) { return amSetClipboardText(tokenGetText(t, textId), true); }

QString amClipboardText() {
  QClipboard* c = board();
  return c ? c->text() : QString();
}

strBlock amGetClipboardText() {
  const QString text = amClipboardText();
  return text.isEmpty() ? strBlock{} : strFromQt(text);
}

QImage amClipboardImage() {
  QClipboard* c = board();
  return c ? c->image() : QImage();
}

bool amClipboardHasIPTC() { return clipTextIsIptcRecord(amClipboardText()); }

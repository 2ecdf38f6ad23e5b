// The program's one gateway to the system clipboard (QClipboard), on the
// user-interface thread: every window reads and writes the clipboard here.
// A write builds one QMimeData and sets it once (the amPut* routines add to a
// caller's data, which amSetClipboardData then sets); text travels as one
// text/plain, written and read back whole; a picture is a QImage. The
// private formats inside the data are those of clipFormats.h.
//
// On X11 the contents live while the program owns the selection, or while a
// clipboard manager keeps a copy after the program ends.
#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

#include "core/stringEngine.h"
#include "core/token.h"

class QMimeData;

// Sets the data as the clipboard's contents (the clipboard takes it): false,
// the data deleted, for no data or without a clipboard.
bool amSetClipboardData(QMimeData* data);
// The clipboard's contents, or null; valid until the clipboard changes.
const QMimeData* amClipboardData();

// The text onto the clipboard: false, the clipboard as it was, for an empty
// text. With release set, or when the string carries the temporary mark, the
// string is freed whatever the outcome.
bool amSetClipboardText(strBlock text, bool release);
bool amSetClipboardText(const QString& text);
// Adds the text to the caller's data (the string stays the caller's): false
// for no data or an empty text.
bool amPutClipboardText(QMimeData* data, const strBlock& text);

// The picture onto the clipboard: false for a null picture.
bool amSetClipboardBitmap(const QImage& image);
// Adds the picture to the caller's data: false for no data or a null picture.
bool amPutClipboardBitmap(QMimeData* data, const QImage& image);

// The token's text of the id onto the clipboard: false when it is empty.
bool amCopyTokenText(const Token& t, uint32_t textId);

// The clipboard's text as a new string (empty without one; the caller frees it).
strBlock amGetClipboardText();
// The same as a QString.
QString amClipboardText();
// The clipboard's picture (null without one).
QImage amClipboardImage();

// Whether the clipboard's text begins with the IPTC/XMP record's tag.
bool amClipboardHasIPTC();

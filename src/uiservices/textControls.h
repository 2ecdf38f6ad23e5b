// The text-control interface of core/windowTexts.h over the widgets: line
// and text edits (QLineEdit, QTextEdit, QPlainTextEdit, an editable combo
// box's edit), labels, buttons, combo boxes (the current item's text) and
// the titles of windows (any other widget). Texts cross as UTF-16 code
// units; the positions of a QTextEdit come from its QTextCursor, in which a
// paragraph break counts one.
#pragma once
#include <memory>

#include "core/windowTexts.h"

class QWidget;

// The adapter of the widget (null for none); it does not own the widget.
std::unique_ptr<textControl> uiTextControl(QWidget* w);

// The staging area: its converting paste and its context menu.
#include "vocabularies/window/stagingArea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "core/stringEngine.h"
#include "uiservices/clipboard.h"
#include "uiservices/qtStrings.h"

namespace {
constexpr uint32_t kPaste = 44104, kPastePlain = 44105;
}

// The separators with a blank come first so that the blank goes with them: "a; b,c" gives the
// lines a, b and c. A second blank stays in front of its entry, and "a;;b" leaves an empty line
// between the two.
QString stagingListOf(QString text) {
  for (const char* sep : {"; ", ";", ", ", ","}) text.replace(QLatin1String(sep), QStringLiteral("\n"));
  return text;
}

stagingArea::stagingArea(uint16_t placeholderId, QWidget* parent) : QPlainTextEdit(parent) {
  strBlock cue = strFromResource(placeholderId);
  setPlaceholderText(qtText(strView(cue)));
  memFreeDA(&cue);
  setObjectName(QStringLiteral("1392"));
}

int32_t stagingArea::pasteList(uint32_t command) {
  const QString text = amClipboardText();
  if (text.isEmpty()) return -1;
  if (command == kPaste) {
    // Returns before the content is touched, so the caller can still paste as usual.
    if (!text.contains(u';') && !text.contains(u',')) return -1;
    setPlainText(stagingListOf(text));
  } else {
    setPlainText(text);
  }
  // setPlainText leaves the cursor at the start; at the end, typing continues after the last
  // entry.
  moveCursor(QTextCursor::End);
  return 0;
}

QString stagingArea::entries() const {
  QString t = toPlainText();
  while (t.endsWith(u'\n') || t.endsWith(u'\r')) t.chop(1);
  return t;
}

void stagingArea::keyPressEvent(QKeyEvent* e) {
  const bool paste = e->matches(QKeySequence::Paste) ||
                     (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier));
  // On -1 the key falls through to the base class, which inserts at the cursor instead of
  // replacing everything.
  if (paste && pasteList(kPaste) == 0) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void stagingArea::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  QAction* plain = new QAction(tr("Paste plain text"), menu);
  plain->setObjectName(QStringLiteral("44105"));
  connect(plain, &QAction::triggered, this, [this] { pasteList(kPastePlain); });
  const QList<QAction*> actions = menu->actions();
  QAction* before = nullptr;
  for (qsizetype i = 0; i < actions.size(); ++i) {
    if (actions[i]->objectName() != QLatin1String("edit-paste")) continue;
    // The menu's own Paste converts lists as the keys do.
    QAction* own = actions[i];
    // Qt's own connection must go first, or one click would paste twice.
    disconnect(own, &QAction::triggered, nullptr, nullptr);
    connect(own, &QAction::triggered, this, [this] {
      if (pasteList(kPaste) != 0) paste();
    });
    // Null when Paste is the last action or was not found; insertAction then appends.
    before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
    break;
  }
  menu->insertAction(before, plain);
  menu->exec(e->globalPos());
  // exec returns only once the menu has closed; the delete takes the added action with it, as its
  // child.
  delete menu;
}

// The annotations window ("Annotations"), the annotations instance of the
// tool-window frame: the global annotation field list in a token list view
// of one column (never sorted), a filter, "+" and "-", the count label and
// the tools menu (213); the rows' context menu (212) finds the items with a
// value for the field. Its commands are registered actions of its own
// context (actContext::annotationsWindow), each run on the panel as the
// target's widget and the row's token as its parent. Controls
// carry their ids as object names ("1425" the filter, "1424" its clear
// button, "1325" "+", "1326" "-", "1258" the count, "1229" the tools).
// User-interface thread only.
#pragma once
#include <QWidget>

#include <cstdint>

#include "core/token.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class toolWindowFrame;

enum : uint32_t {
  ansCmdFindItems = 50000, ansCmdLoadedLine = 50001, ansCmdSave = 50002, ansCmdShowList = 50003,
  ansCmdSaveAs = 50004, ansCmdLoad = 50005, ansCmdFlush = 50006, ansCmdGather = 50007,
  ansCmdKeepOnTop = 50008, ansCmdAutoAdd = 50009,
  ansCmdSelectAll = 1306, ansCmdSelectNone = 1307,
  ansContextMenuId = 212, ansToolsMenuId = 213,
};

class annotationsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit annotationsPanel(toolWindowFrame* frame);
  ~annotationsPanel() override;

  // The names the filter's text finds (every name when it is empty).
  void fillList();
  // The list refilled (reloaded from the list file first with reload).
  void refill(bool reload);
  void updateCountLabel();
  // Runs the command on the panel (the row's token for the context menu):
  // 1 when it was carried out.
  uint8_t runCommand(uint32_t command, const Token& t = Token{});
  QMenu* toolsMenu();
  QMenu* contextMenu(const Token& t);
  toolWindowFrame* frame() const { return frame_; }
  uint32_t listId() const { return listId_; }
  // After each command and change: the count and the buttons.
  void refreshState();

 private:
  void plus();
  void minus();

  toolWindowFrame* frame_;
  QLineEdit* filter_;
  QToolButton* clear_;
  uint32_t listId_ = 0;
  QPushButton* plus_;
  QPushButton* minus_;
  QLabel* count_;
  QToolButton* tools_;
};

annotationsPanel* ansPanel();
// Registers the annotations window with the frame (pane 98771, command
// 40151), its commands with the action registry and its refill and close
// with the annotation list.
void ansRegisterClass();

// The people window ("Global People List"), the people instance of the
// tool-window frame: the global people list in a token list view of one
// column, a filter without a maximum, "+" and "-", the count label, the
// tools menu (207), the person context menu (206 with the targets of 208)
// and the staging area with its apply button, which applies people to the
// current items' IPTC people, to the staging area or to a find. Controls
// carry their ids as object names ("1419" the filter, "1392" the staging
// area, ...). User-interface thread only.
#pragma once
#include <QWidget>

#include <cstdint>

#include "core/status.h"
#include "core/token.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class stagingArea;
class toolWindowFrame;
struct actTarget;
struct viewNotice;

enum : uint32_t {
  pplCmdAddIptc = 48110, pplCmdSetIptc = 48111, pplCmdRemoveIptc = 48112,
  pplCmdAddStaging = 48130, pplCmdSetStaging = 48131, pplCmdRemoveStaging = 48132,
  pplCmdShowList = 48300, pplCmdSave = 48301, pplCmdSaveAs = 48302, pplCmdLoad = 48303, pplCmdFlush = 48304, pplCmdGather = 48306,
  pplCmdKeepOnTop = 48307, pplCmdAutoAdd = 48308, pplCmdFindItems = 48400,
  // The double-click targets.
  pplTargetStaging = 48001, pplTargetIptc = 48002,
};

class peoplePanel : public QWidget {
  Q_OBJECT
 public:
  explicit peoplePanel(toolWindowFrame* frame);
  ~peoplePanel() override;

  // All people, or those the filter's text finds, into the list.
  void fillList();
  void updateCountLabel();
  // Runs the command as the window's action, on the row's token t.
  statusCode onCommand(uint32_t command, const Token& t);
  QMenu* toolsMenu();
  QMenu* contextMenu(const Token& t, bool withStaging);
  statusCode applyText(const QString& text, uint32_t command);
  // Opening: the double-click target and the action go back to IPTC People.
  void resetTargets();
  uint32_t listId() const { return listId_; }
  uint32_t configuredAction() const { return action_; }
  // The window's commands as actions of its context (once).
  static void registerCommands();

 private:
  static peoplePanel* of(const actTarget& t);
  static uint8_t chooseTarget(uint32_t command, const actTarget& t);
  static uint8_t showList(uint32_t command, const actTarget& t);
  static uint8_t saveList(uint32_t command, const actTarget& t);
  static uint8_t saveListAs(uint32_t command, const actTarget& t);
  static uint8_t loadList(uint32_t command, const actTarget& t);
  static uint8_t flushList(uint32_t command, const actTarget& t);
  static uint8_t gather(uint32_t command, const actTarget& t);
  static uint8_t keepOnTop(uint32_t command, const actTarget& t);
  static uint8_t autoAdd(uint32_t command, const actTarget& t);
  static uint8_t applyPerson(uint32_t command, const actTarget& t);

  void plus();
  void minus();
  void apply();
  void enableButtons();

  toolWindowFrame* frame_;
  QLineEdit* filter_;
  QToolButton* clear_;
  uint32_t listId_ = 0;
  QPushButton* plus_;
  QPushButton* minus_;
  QLabel* count_;
  QToolButton* tools_;
  stagingArea* staging_;
  QToolButton* apply_;
  uint32_t target_ = pplTargetIptc;
  uint32_t action_ = pplCmdAddIptc;
};

peoplePanel* pplPanel();
// Registers the people window with the frame (pane 98769, command 40143)
// and its refill with the people list.
void pplRegisterWindowClass();

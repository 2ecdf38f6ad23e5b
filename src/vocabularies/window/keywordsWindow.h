// The keywords window ("Keywords / Controlled Vocabulary"), the keywords
// instance of the tool-window frame: the global keyword list as a tree of
// groups and keywords, a filter, "+" and "-", the count label, the tools
// menu (204), the keyword context menu (202) and the staging area with its
// apply button, which applies keywords to the current items' tags or IPTC
// keywords, to the staging area or to a find. Controls carry their ids as
// object names ("1422" the filter, "1392" the staging area, ...).
// User-interface thread only.
#pragma once
#include <QWidget>

#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QPushButton;
class QStackedWidget;
class stagingArea;
class toolWindowFrame;
struct actTarget;
struct viewNotice;

// Commands of the keyword menus.
enum : uint32_t {
  kwCmdAddTags = 46100, kwCmdSetTags = 46101, kwCmdRemoveTags = 46102,
  kwCmdAddIptc = 46110, kwCmdSetIptc = 46111, kwCmdRemoveIptc = 46112,
  kwCmdAddPreset = 46130, kwCmdSetPreset = 46131, kwCmdRemovePreset = 46132,
  kwCmdAddStaging = 46140, kwCmdSetStaging = 46141, kwCmdRemoveStaging = 46142,
  kwCmdDelete = 46170, kwCmdDeleteGroup = 46171, kwCmdDissolve = 46172, kwCmdCollapseAll = 46180,
  kwCmdSave = 46300, kwCmdSaveAs = 46301, kwCmdLoad = 46302, kwCmdImport = 46303, kwCmdFlush = 46304,
  kwCmdGather = 46306, kwCmdKeepOnTop = 46307, kwCmdShowList = 46308, kwCmdAutoAdd = 46309,
  kwCmdFindItems = 46400,
  // The double-click targets (option 439).
  kwTargetStaging = 46001, kwTargetTags = 46002, kwTargetIptc = 46003, kwTargetPreset = 46005,
};

class keywordsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit keywordsPanel(toolWindowFrame* frame);
  ~keywordsPanel() override;

  // Fills the tree from the store: fully expanded below 400 keywords, else
  // only its top level.
  void fillTree();
  // The count, "Keywords" and, for a list that is not the shared text list, "(local)".
  void updateCountLabel();
  // Runs a command of the menus as the window's action on the token (none:
  // an empty token): 0.
  statusCode onCommand(uint32_t command, const Token& t);
  // The tools menu (204) and the context menu of a keyword (202) as new menus.
  QMenu* toolsMenu();
  QMenu* contextMenu(const Token& t, bool withStaging);
  // Applies the keyword text (one a line) as the command says; see kwApplyText.
  statusCode applyText(const QString& text, uint32_t command);
  // The options of the double-click target and the apply button read again.
  void readTargets();
  uint32_t treeId() const { return treeId_; }
  uint32_t filterTreeId() const { return filterTreeId_; }
  bool filterActive() const { return filterActive_; }
  uint32_t configuredAction() const { return action_; }
  // The window's commands as actions of its context (once).
  static void registerCommands();

 private:
  static keywordsPanel* of(const actTarget& t);
  static uint8_t chooseTarget(uint32_t command, const actTarget& t);
  static uint8_t deleteKeyword(uint32_t command, const actTarget& t);
  static uint8_t dissolveGroup(uint32_t command, const actTarget& t);
  static uint8_t collapseAll(uint32_t command, const actTarget& t);
  static uint8_t saveList(uint32_t command, const actTarget& t);
  static uint8_t saveListAs(uint32_t command, const actTarget& t);
  static uint8_t loadList(uint32_t command, const actTarget& t);
  static uint8_t importList(uint32_t command, const actTarget& t);
  static uint8_t flushList(uint32_t command, const actTarget& t);
  static uint8_t gather(uint32_t command, const actTarget& t);
  static uint8_t keepOnTop(uint32_t command, const actTarget& t);
  static uint8_t autoAdd(uint32_t command, const actTarget& t);
  static uint8_t showList(uint32_t command, const actTarget& t);
  static uint8_t applyKeyword(uint32_t command, const actTarget& t);

  void filterChanged(const QString& text);
  void plus();
  void minus();
  void apply();
  void connectTree(uint32_t viewId);
  void childrenWanted(viewNotice& n);
  void dropped(viewNotice& n);
  void dropTested(viewNotice& n);
  void menuWanted(viewNotice& n);
  void menuChosen(viewNotice& n);
  void openWanted(const viewNotice& n);
  void storeTargets();
  void enableButtons();

  toolWindowFrame* frame_;
  QLineEdit* filter_;
  QToolButton* clear_;
  QStackedWidget* trees_;
  uint32_t treeId_ = 0, filterTreeId_ = 0;
  QPushButton* plus_;
  QPushButton* minus_;
  QLabel* count_;
  QToolButton* tools_;
  stagingArea* staging_;
  QToolButton* apply_;
  bool filterActive_ = false;
  uint32_t target_ = kwTargetTags;  // the double-click target (option 439)
  uint32_t action_ = 46100;  // the apply button's action (option 441)
};

// The open window's panel, or null.
keywordsPanel* kwPanel();

// Fills a token tree with the keyword list under the keywords root, as one
// batch of the tree's model: fully expanded below 400 keywords, else only
// the root's level. Fills the filter tree with at most 601 keywords that
// contain the text, ignoring case, as one batch too.
void kwFillTree(uint32_t treeId);
void kwFillFilterTree(uint32_t treeId, const QString& text);

// Registers the keywords window with the frame (pane 98767, command 40121)
// and its refill with the keyword list.
void kwRegisterClass();
// The refill of the open window (the reload switch loads the list from its
// file first); nothing while it is closed.
void kwRefillWindow(bool reload);

// The web entry's address for a tag: its tag page (webTagPageAddress);
// empty for an empty tag.
QString kwTagPageUrl(const QString& tag);
// Opens that address (both windows' web entry) through the opener, which
// tests record. Default: the desktop's.
void kwOpenTagPage(const QString& url);
void kwSetTagPageOpener(void (*open)(const QString& url));

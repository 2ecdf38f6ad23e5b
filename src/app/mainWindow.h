// The main window, titled "Orvisto 7.8.7": the hub through which the
// user-interface thread receives its app events, the menu commands, dropped
// drives, its own state changes and its closing. Making it runs the engine
// start-up; closing it (when the closing rules allow) runs the shutdown.
//
// - App events go to amOnAppMessage (appMessages.h).
// - Minimising hides the tool windows that float beside it (the
//   satellites); restoring or maximising shows them again; then the panes
//   are laid out anew, at the latest 150 ms after the last resize.
// - Leaving the application hides the satellites when prfHideSatellitesOn-
//   Deactivate is on; otherwise the kept-on-top ones drop their topmost
//   place meanwhile (their options are left as the user set them).
// - A dropped mount point of the drive list is catalogued; other drops are
//   ignored.
// - SIGTERM, SIGINT and SIGHUP run the shutdown without the question.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "core/token.h"
#include "prefs/options.h"
#include "resources/commandIds.h"

class QMenu;
class QSocketNotifier;

class mainWindow final : public QMainWindow {
 public:
  // Makes the window at the rectangle (screen coordinates); runs the engine
  // start-up.
  explicit mainWindow(const optRect& place);
  ~mainWindow() override;

  // The panes of the least layout: the catalog tree, the item list and the
  // status bar (mainInit's amCreateLayout).
  void createLayout();
  // The catalog folder a new catalog goes into: that of the current token
  // of the active view (its own for a catalog folder, its holder's for a
  // catalog or item), else the root.
  static uint32_t currentCatalogFolder();
  // Drops the window without the shutdown (a start that cannot go on).
  void discard();
  // The satellites: 5 shows them, any other value hides them. 0.
  int mainShowSatellites(int show);
  // Whether the closing rules let the window close now (asking the
  // question when they say so).
  bool mayClose();
  // Ends the program without the question: the shutdown, then the loop ends.
  void shutdownNow();
  // The application became active or inactive (applicationStateChanged).
  void onApplicationState(Qt::ApplicationState state);
  // Places the window at the rectangle (screen coordinates, without
  // activating it) and lays the panes out again, the bars keeping the
  // positions stored in the options instead of following the new size (also
  // in the layouts that the resize brings within a second).
  void placeAt(const optRect& place, bool keepBars);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildMenu();
  // The main menu's popups at their placeholders, once the panes exist.
  void buildMenuPopups();
  void onEndSignal();

  QWidget* host_ = nullptr;  // the slot host: the docked panes are its children
  QTimer layoutTimer_;
  QSocketNotifier* signals_ = nullptr;
  QPointer<QWidget> focusBeforeHide_;
  bool iconSet_ = false;  // the theme's icon, taken after the first paint
  bool discarded_ = false;
  bool closing_ = false;
};

// The main menu's command, run in the main window's context of the action
// registry (uiservices/actions.h): 1 when it was carried out.
uint8_t mainOnCommand(uint16_t commandId);
// Registers the commands of the program's modules with the action registry
// (mainCommands.cpp), once.
void amRegisterCommands();
// The list the Order By menu shows and sorts: the active list, else the item
// list pane's; 0 without either.
uint32_t mainOrderByList();
// The open commands above on the active view's selection (mainOpen.cpp): 1
// when carried out. A file that is missing on its volume shows message 22101.
uint8_t mainOpenCommand(uint16_t commandId);
// The same on the given token (the first selected when it is empty) and
// selection.
uint8_t mainOpenTokens(uint16_t commandId, Token current, const std::vector<Token>& selected);
// The commands that make or change the selection's files: the photo
// export, the geotags from the globe view or the map window and their
// removal, the IPTC recoding and the audio extraction: 1 when carried out.
uint8_t mainFileToolCommand(uint16_t commandId);
// Opens an item row that is a file (not a folder, not inside an archive):
// a link file's target, else the file with its program. 1 when the row was
// a file.
uint8_t mainOpenFileRow(const Token& row);
// Starts cataloguing a dropped path when it is the mount point of a drive of
// the drive list: true when a scan was started.
bool mainDropDriveRoot(const std::string& path);

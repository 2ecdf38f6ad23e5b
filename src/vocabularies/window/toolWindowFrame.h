// The frame of the four vocabulary tool windows (keywords, people,
// annotations, presets): a top-level tool window owned by the main window,
// opened and raised through the window manager's pane table, its placement
// fitted onto its screen and kept in its rectangle option, kept on top by
// its option, and closed with app event 32797 carrying its instance id (the
// window manager then drops its record). Each window builds its panel
// inside the frame; the values that tell the four apart are one table.
// User-interface thread only.
#pragma once
#include <QWidget>

#include <cstdint>

enum class toolKind : uint8_t { keywords, people, annotations, presets };

struct toolWindowValues {
  toolKind kind;
  const char* objectName;  // the window class
  uint16_t titleId;
  bool fixedSize;          // a dialog frame without resizing
  uint32_t rectOption, openOption, keepOnTopOption;
  int originX, originY;    // where a stored rectangle of 0 or less begins
  int minWidth, minHeight;
  uint32_t instanceId, paneId, viewKind, command;
};
const toolWindowValues& toolValues(toolKind kind);

class toolWindowFrame : public QWidget {
  Q_OBJECT
 public:
  // Made at the stored rectangle (corrected and fitted onto its screen, and
  // written back), owned by the main window.
  toolWindowFrame(toolKind kind, QWidget* owner);
  ~toolWindowFrame() override;

  toolKind kind() const { return kind_; }
  const toolWindowValues& values() const { return toolValues(kind_); }
  // Shows (fitted onto its screen first) or hides the window; shown, it is
  // placed on top while its keep-on-top option is set.
  void showWindow(bool show);
  // The placement into its option, unless minimised or maximised.
  void storeRect();
  // Closes the window: the placement stored, with clearOpen the open option
  // cleared; the window is destroyed later.
  void closeWindow(bool clearOpen);
  // Toggled by the tools menus: the option and the window's place at once.
  void setKeepOnTop(bool on);
  bool visibleFlag() const { return visible_; }

 signals:
  // The window is about to close (its panel stores its own options).
  void closing();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeOnTop(bool on);

  toolKind kind_;
  bool visible_ = false;
  bool closed_ = false;
};

// The open frame of the kind, or null.
toolWindowFrame* toolWindowOf(toolKind kind);

// How a window builds its panel into its frame (the frame's layout is set
// by it) and refreshes it when the window is opened again.
struct toolPanel {
  void (*build)(toolWindowFrame* frame) = nullptr;
  void (*reopened)(toolWindowFrame* frame) = nullptr;
};
// Registers the window's creation for its pane with the window manager and
// its main-menu command (which toggles it through the frame's toggle).
void toolRegisterWindow(toolKind kind, const toolPanel& panel);
// Opens the window or raises it: the frame.
toolWindowFrame* toolOpenWindow(toolKind kind);
// The toggle of the main menu's command: open when closed or hidden, else hidden.
void toolToggleWindow(toolKind kind);

// The inspector's window on Qt Widgets: one content widget that holds a
// widget for every control handle of the model's pool (named by the
// control's id: a header by its section id, edits, lists and pickers by their
// field id, the tool buttons by their own id), and a scroll bar over the
// content's height. It follows the pool as its observer, answers what the
// widgets hold now as the model's control port, and passes its fonts'
// metrics to the layout.
//
// Clicks, focus, the tool buttons, the date's check box, tool tips, the
// wheel, Tab and closing are handled here by the window's rules; what they
// do to the content goes through the model.
#pragma once
#include <QWidget>
#include <unordered_map>

#include "inspector/ispControlObserver.h"
#include "inspector/ispControlPort.h"
#include "core/token.h"
#include "inspector/ispLayout.h"

class QScrollBar;

class ispWindow final : public QWidget, public ispControlObserver, public ispControlPort {
  Q_OBJECT
 public:
  ispWindow(QWidget* parent, bool docked);
  ~ispWindow() override;

  // The widget of a control handle (null for none).
  QWidget* widgetOf(ispHandle h) const;
  QWidget* content() const { return content_; }
  QScrollBar* scrollBar() const { return bar_; }
  // The handle of a widget of the content (0 for none).
  static ispHandle handleOf(const QObject* w);

  // Docked (a child of the slot host) or floating (a tool window of its own).
  void setDocked(bool docked, QWidget* parent);
  // The model's geometry from the window's.
  void readGeometry();
  // After a layout: the content's height, the scroll position, a floating
  // window's new rectangle.
  void laidOut(const ispLayoutResult& r);
  // Scrolls so that the content position is the top (ispScrollTo).
  void scrollTo(int32_t position);
  // The content widget's size and the scroll bar from the model (ispUpdateScrollBar
  // at the position; -1 the current one).
  void updateScrollBar();
  void updateScrollBar(int32_t position);
  // What the model's scrolling asks of the view (ispScrollHooks).
  void moveContent(int32_t top);
  void setScrollBar(int32_t maximum, int32_t page, int32_t position, bool enabled);
  void focusControl(ispHandle h, uint8_t then);
  // The window leaves the model at once (it is being destroyed).
  void forget();
  // The user closes the window (its close button): false when it stays open.
  bool userClose();

  // ispControlObserver
  void made(ispHandle h, const ispControl& c) override;
  void reused(ispHandle h, const ispControl& c) override;
  void moved(ispHandle h, const ispControl& c) override;
  void changed(ispHandle h, const ispControl& c) override;
  void hidden(ispHandle h) override;
  void destroyed(ispHandle h) override;
  // ispControlPort
  std::u16string text(ispHandle h) const override;
  int32_t selectedIndex(ispHandle h) const override;
  bool date(ispHandle h, dateRecord* out) const override;
  bool timeEnabled(ispHandle h) const override;
  bool time(ispHandle h, dateRecord* out) const override;

 signals:
  // The content was laid out anew (another item, a section folded, a resize).
  void contentsChanged();
  // The context menu is wanted at a screen point.
  void menuRequested(const QPoint& globalPos);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* makeWidget(ispHandle h, const ispControl& c);
  void place(QWidget* w, const ispControl& c);
  void fill(QWidget* w, const ispControl& c);
  void headerClicked(ispHandle h);
  void toolButton(uint16_t id, ispHandle h);
  void rightClick(ispHandle h, QPoint globalPos);
  // The edit-field menu of the row whose value edit was right-clicked.
  void editFieldMenu(ispHandle h, QWidget* edit, QPoint globalPos);
  void focusNext(QWidget* from, bool backwards);
  void showToolTip(ispHandle h, QPoint globalPos, QWidget* w);
  // The window's rectangle on the screen, a floating one's frame included.
  ispRect outerRect() const;

  QWidget* content_;
  QScrollBar* bar_;
  std::unordered_map<ispHandle, QWidget*> widgets_;
  bool closing_ = false;
};

// The inspector's window while one exists.
ispWindow* ispWindowObject();

// The preview of a token for the Preview section, at most maxWidth pixels
// wide: its picture is kept for the picture row until the next preview
// (false: none).
struct ispPreview;
bool ispWindowPreview(const Token& t, int32_t maxWidth, ispPreview* out);

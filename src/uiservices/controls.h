// The control kit of panes and tool windows: controls made in code in the
// dialog font, button icons, tool tips asked of their owner, combo box items
// by item data, the themed icon of a file kind, and the key filter by which
// Tab, Enter and Escape in an edit or combo box reach the owning window.
//
// Controls carry their control id as the property "controlId" (uiControlId).
// Notices to a notify window are app events (uiservices/appEvent.h) sent
// straight to that widget: 32868 Tab, 32869 Enter, 32870 Escape with the
// target widget as payload and its id as value; 32881, a right click on a
// picture, with the picture as payload and the mouse buttons as value.
// UI thread only.
#pragma once
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/appEvents.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "system/rectangles.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

// The key notices are core/appEvents.h's 32868 to 32870.
enum : uint32_t { appEventPictureRightClick = 32881 };

// No item data in the combo box routines.
constexpr int64_t uiNoItemData = -999;

// The payload of the key and picture notices: the widget concerned.
using uiNoticeWidget = QPointer<QWidget>;

// A caller's font slot: empty until the first control sets the font.
using uiFontSlot = std::optional<QFont>;

// The dialog font (the application's face, 13 pixels, normal or bold) set
// on the control; with a slot, the font made on the first call is kept there
// and every later call with the slot sets that one. The font set.
QFont uSetDlgFont(QWidget* control, uiFontSlot* slot, bool bold);

// The icon on the button at the size; 0.
statusCode uSetButtonIcon(QAbstractButton* b, const QIcon& icon, int32_t width, int32_t height);
statusCode uSetButtonImage(QAbstractButton* b, const QIcon& icon, int32_t width, int32_t height);

void uiSetControlId(QWidget* w, int32_t id);
int32_t uiControlId(const QWidget* w);

// The creators: the control at the rectangle of the parent's coordinates,
// visible, with its id, in the dialog font of the slot (the button only with
// a slot). 0, or -1 without a parent (after a line in the log). The text is
// freed as strSetWindowText frees it, also on failure.
statusCode uCreateRichEdit(QWidget* parent, const uRect& r, strBlock text, QTextEdit** out, int32_t id,
                           uiFontSlot* font, bool unlimited, bool freeFlag);
statusCode uCreateDatePicker(QWidget* parent, const uRect& r, QDateTimeEdit** out, int32_t id, uiFontSlot* font);
statusCode uCreateCheckBox(QWidget* parent, const uRect& r, strBlock text, QCheckBox** out, int32_t id,
                           uiFontSlot* font);
statusCode uCreateButton(QWidget* parent, const uRect& r, strBlock text, QPushButton** out, int32_t id,
                         uiFontSlot* font);
// A picture control: a right click sends 32881 to the notify window (the
// parent when null); its tool tip is asked of the notify window (tool id -1).
statusCode uCreatePicture(QWidget* parent, const uRect& r, const QPixmap& picture, QLabel** out, int32_t id,
                          QWidget* notify);

// A widget that gives the texts of its tool tips when they show.
class uiToolTipOwner {
 public:
  virtual ~uiToolTipOwner() = default;
  virtual QString toolTipText(int32_t toolId, QWidget* tool) = 0;
};
// The tool (a widget, or the owner itself for a numeric id) shows the tip
// that its owner (a uiToolTipOwner) gives when it is about to show. False
// without an owner.
bool uCreateToolTip(int32_t toolId, QWidget* tool, QWidget* owner);
// A fixed tip on the window; the text is freed when it carries strTempMark.
void uCreateTextToolTip(QWidget* w, strBlock text);

// The key filter on an edit or combo box: Tab, Enter and Escape go to the
// notify window as 32868 to 32870 with the target (with self, a combo box
// itself, else the control's parent) and the target's id, and go no
// further.
void uiInstallKeyFilter(QWidget* control, QWidget* notify, bool self);

// Combo boxes, by item data (uiNoItemData: none). A combo box with the
// insert policy InsertAlphabetically is sorted: a new item goes in at its
// place (ignoring case); with extended (the design's extended combo box)
// the item is appended whatever the policy. The index of the new item.
int32_t uCbxInsertItem(QComboBox* c, strBlock text, int64_t data, bool freeFlag, bool extended = false);
// The index of the first item with the data, or -1; selected unless noSelect.
int32_t uCbxSelectByData(QComboBox* c, int64_t data, bool noSelect);
// The item data of the selected item; -1 when nothing is selected.
int64_t uCbxGetSelData(const QComboBox* c);
// A new string with the item's text when it is shorter than 2,048
// characters; unallocated when longer, empty or the index is wrong.
strBlock uCbxItemText(const QComboBox* c, int32_t index);
// Sets the text of the first item with the data: 0, -1 without one.
statusCode uCbxSetItemTextByData(const strBlock& text, QComboBox* c, int64_t data);
// Replaces the item at index 3 by the text appended as the last item; an
// unallocated text empties the edit text instead. The text is freed. 0.
statusCode strReplaceComboItem3(strBlock text, QComboBox* c);
// The window's text as an unsigned decimal number (0 for none).
uint32_t uGetWindowUInt(const QWidget* w);

// The themed icon of the file kind (a MIME type name) at 48 pixels, or 256
// when the size asked for is 128 or more; the generic file icon for an
// unknown kind, a null pixmap when the theme has none.
QPixmap uSysImageListIcon(const QString& mimeType, int32_t size);
// One of the program's own pictures (src/resources/pictures/<id>.jpg) at its
// own size; null without one.
QPixmap uResourcePicture(uint16_t id);

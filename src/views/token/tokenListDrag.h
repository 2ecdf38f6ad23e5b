// Dragging rows out of a token list and dropping onto it.
//
// A drag begins when a view of the list wants one and the list allows
// drags: the selection summary is made afresh, the owner hears
// dragStarting (its copyFlag 1 makes the drag copy-only) and tlvDnD runs
// the drag of the selected rows as the row model's data gives them (the
// catalog's name as text, the tokens, the files), Move allowed inside the
// program, Copy only when copy-only; other programs are offered Copy and
// Link alone (views/dragDrop/dragRun.h).
//
// A list that accepts drops has a drop target on both its views, whose
// messages tlvDropCallback answers. The target token of a point: the row's
// token there; on empty space the list's parent token when drops on the
// parent are on, else none; any row of an album offers the album.
// dtHoverTest asks the owner (dropTested with that target; the owner may
// replace it and sets the copy flag) and shows the target's row as the drop
// row while the owner accepts and the target is not the list's parent;
// dtHoverExpand asks again; dtLeave takes the drop row away; dtDrop takes
// the drop row and the selection away and hands the owner the drop
// (dropped: target, copy flag, kind and contents). The answer is the
// owner's.
#pragma once
#include <QPoint>
#include <Qt>
#include <cstdint>

#include "views/dragDrop/dropTarget.h"

struct tlvRecord;
class QWidget;

// Registers the drop targets of a list that accepts drops (at creation).
void tlvConnectDragDrop(tlvRecord& r);
// The drag start of the list (tlvNotify's beginDrag): nothing unless it allows drags.
void tlvBeginDrag(uint32_t listId);
// Runs the drag of the record's selected rows until it ends: the effect.
Qt::DropAction tlvDnD(tlvRecord& r, bool copyOnly);
uint8_t tlvDropCallback(QWidget* view, uint32_t message, QPoint point, dropPayload* payload);

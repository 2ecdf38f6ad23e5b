// A drag of the program's views out to other views and other programs: the
// data in the order the dragging view gives its formats (QMimeData keeps
// them so; formats() hands them out in that order), run as a QDrag with the
// default cursors, ended by the button's release (a drop) or by Escape (a
// cancel, also while the button is still down).
//
// The drag offers other programs only Copy and Link, never Move: a file
// manager must not move the user's files away from where the catalog knows
// them. The effects allowed inside the program (Move for a view's drag,
// Copy for a copy-only one) travel in the data under dragEffectsMime
// (dropTarget.h), where the program's own drop targets read them.
#pragma once
#include <Qt>

class QMimeData;
class QWidget;

// Names in the data the effects allowed inside the program.
void dspSetDragEffects(QMimeData* data, Qt::DropActions inside);
// The effects a drag offers to every target (Copy and Link).
Qt::DropActions dspDragOffered();
// Runs the drag of the data from the widget until it ends (the drag takes
// the data): the effect the target chose, Qt::IgnoreAction when cancelled.
Qt::DropAction dspRunDrag(QWidget* source, QMimeData* data);

/*
 * Packs a drag's allowed effects into its data and runs the drag to its end.
 */
#include "views/dragDrop/dragRun.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include "views/dragDrop/dropTarget.h"

void dspSetDragEffects(QMimeData* data, Qt::DropActions inside) {
  if (data) data->setData(QLatin1String(dragEffectsMime), QByteArray(1, char(uint8_t(inside.toInt()))));
}

Qt::DropActions dspDragOffered() { return Qt::CopyAction | Qt::LinkAction; }

Qt::DropAction dspRunDrag(QWidget* source, QMimeData* data) {
  if (!source || !data) {
    // The caller gave the data away, so it is freed here when no drag can take it.
    delete data;
    return Qt::IgnoreAction;
  }
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  return drag->exec(dspDragOffered(), Qt::CopyAction);
}

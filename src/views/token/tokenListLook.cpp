/*
 * Switches a token list between its two looks and reports the one in force. tlvSetDisplayMode
 * stores the colours and the mode in the list's record, then recolours the views and drops the
 * rows' pictures.
 */
#include "views/token/tokenListLook.h"

#include <QAbstractItemView>
#include <QColor>
#include <QListView>
#include <QPalette>
#include <QTreeView>

#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

struct lookColours {
  uint32_t background, text;  // 0xRRGGBB
};
lookColours coloursOf(uint32_t mode) {
  return mode == tlvDisplayLightTable ? lookColours{0x373737, 0xDEDEDE} : lookColours{0xFFFFFF, 0x000000};
}

void paint(QAbstractItemView* v, const lookColours& c) {
  QPalette p = v->palette();
  const QColor background = QColor::fromRgb(c.background), text = QColor::fromRgb(c.text);
  p.setColor(QPalette::Base, background);
  // Same colour as Base, so alternating rows show no stripes.
  p.setColor(QPalette::AlternateBase, background);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Window, background);
  v->setPalette(p);
  v->viewport()->update();
}

}  // namespace

uint32_t tlvSetDisplayMode(uint32_t listId, uint32_t mode) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return 0;
  // An unknown mode leaves the record and the views alone.
  if (mode != tlvDisplayStandard && mode != tlvDisplayLightTable) return r->displayMode;
  const lookColours c = coloursOf(mode);
  r->backgroundColour = c.background;
  r->textColour = c.text;
  r->displayMode = mode;
  if (r->window) {
    paint(r->window->details(), c);
    // Both views are recoloured, not just the one in use, so a later change of view mode keeps the
    // look.
    paint(r->window->icons(), c);
  }
  // The thumbnails are drawn again on the new background.
  if (r->rows) {
    r->rows->clearPictures();
    r->rows->refreshAll();
  }
  return mode;
}

uint32_t tlvGetDisplayMode(uint32_t listId) {
  const tlvRecord* r = tlvRecordOf(listId);
  return r ? r->displayMode : 0;
}

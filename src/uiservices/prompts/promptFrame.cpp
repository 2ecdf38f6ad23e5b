/*
 * Keeps the table of functions that supply the prompts with icons and drive rows. Until hooks are
 * set or merged, the defaults answer with the style's file icon and an empty drive list.
 */
#include "uiservices/prompts/promptFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>

#include "core/serviceTable.h"

namespace {

int noDriveRows(QComboBox* combo, bool) {
  if (combo) combo->clear();
  return 0;
}

QPixmap plainFile(int32_t size) {
  QStyle* s = QApplication::style();
  // Without a style or with a size of 0 or less the result is a null pixmap.
  return s && size > 0 ? s->standardIcon(QStyle::SP_FileIcon).pixmap(size, size) : QPixmap();
}
QPixmap plainCatalog(uint32_t, int32_t size) { return plainFile(size); }
QPixmap plainToken(const Token&, int32_t size) { return plainFile(size); }
QPixmap plainResource(uint16_t, int32_t size) { return plainFile(size); }

// Initialised at compile time, so hooks set during static initialisation are not overwritten
// later.
constinit serviceTable<promptFrameHooks> g_frame{{noDriveRows, plainCatalog, plainToken, plainResource}};

}  // namespace

const promptFrameHooks& promptFrame() { return g_frame.get(); }
void setPromptFrameHooks(const promptFrameHooks* t) { g_frame.set(t); }
void mergePromptFrameHooks(const promptFrameHooks& t) { g_frame.merge(t); }

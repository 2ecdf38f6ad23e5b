/*
 * Hands the prompt dialogs three functions that turn the frame's icons into square pixmaps of the
 * size asked for.
 */
#include "frame/promptPictures.h"

#include "frame/iconPictures.h"
#include "uiservices/prompts/promptFrame.h"

namespace {

QPixmap catalogPicture(uint32_t catId, int32_t size) { return dspCatalogIcon(catId, size).pixmap(size, size); }
QPixmap tokenPicture(const Token& t, int32_t size) { return dspTokenIcon(t, size).pixmap(size, size); }
QPixmap resourcePicture(uint16_t id, int32_t size) {
  QPixmap p = dspResourcePixmap(id, size);
  // An id without a picture gets the file icon instead, looked up at the same size.
  return p.isNull() ? dspResourcePixmap(promptIconFile, size) : p;
}

}  // namespace

void dspRegisterPromptPictures() {
  promptFrameHooks h{};
  h.catalogIcon = catalogPicture;
  h.tokenIcon = tokenPicture;
  h.resourceIcon = resourcePicture;
  mergePromptFrameHooks(h);
}

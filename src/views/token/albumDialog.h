// The album window (dialog 174): a modeless window owned by the main window
// that shows the items of an album file opened from outside the collections
// (a file handed to the program whose album is none of its own) as
// thumbnails in a token list. The list's selection goes to the main window
// (app event 32794) so that its menus follow it. The window keeps itself:
// it lives until the user closes it, and its list goes with it. UI thread
// only.
#pragma once
#include <QDialog>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/token.h"

class albumDialog : public QDialog {
  Q_OBJECT
 public:
  // The list is made at once; listId() is 0 when it could not be.
  albumDialog(QWidget* owner, const Token& album);
  ~albumDialog() override;
  uint32_t listId() const { return listId_; }
  // Its window record (uiservices/progress.h).
  uint32_t recordId() const { return recordId_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  uint32_t listId_ = 0;
  uint32_t recordId_ = 0;
};

// The smallest size of the window.
constexpr int dspAlbumWindowMinWidth = 419, dspAlbumWindowMinHeight = 427;

// Opens the album window over the items (a DA of 18-byte tokens): a list of
// found items unless the album token is a catalog folder, catalog or item;
// its caption is the album token's display text, else the caption given.
// The new window (it deletes itself on close); null when its list could not
// be made.
albumDialog* dspOpenAlbumWindow(const DA* items, const Token& album, const QString& caption = {});

// The existing-catalog form of dialog 142 ("Catalog for Media exists..."):
// a new scan's volume already has a catalog, and the user chooses to update
// that catalog, to make a new one, or to cancel the scan. Its buttons carry
// object names: "update", "createNew", "cancel" and "showCatalog", which
// shows the catalog in the main window (app event 32795 with its token and
// whether Shift or Alt is held) and leaves the dialog open; the text label
// is "text". Modal over the main window.
#pragma once
#include <QDialog>

#include <cstdint>

class catalogExistsDialog final : public QDialog {
 public:
  catalogExistsDialog(uint32_t catId, QWidget* owner);
  // uiCatalogUpdate, uiCatalogCreateNew or -1, once the dialog closed.
  int32_t answer() const { return answer_; }

 private:
  uint32_t catId_;
  int32_t answer_ = -1;
};

// The UI service: runs the dialog on the user-interface thread (a scan
// thread waits for the answer).
int32_t qtCatalogExists(uint32_t catId);

// Dialog 142 in its two roles: "Removable Media required..." (ask4Media),
// which asks for the medium of a catalog while a worker waits for it, and
// "Catalog for Media exists..." (dspCatExistsProc), which asks what to do
// when a new scan's volume already has a catalog. Both show the catalog's
// fields (dspFillCatalogInfo) beside its icon. Controls with a number carry
// it as their object name: the fields 989, 991, 995, 1024, 2027, 1027, 1011,
// 1019 and 1059, the text 1014, the read-only mark 1429 with "(xcf)" 1435,
// " Remember this selection" 1302, the drive combo 1158 and the box 1405 of
// server disks; the buttons are "createNew", "update", "question" ("?"),
// "ignoreAll", "cancel", "use", "browse" ("...") and "showCatalog"; the
// catalog's icon is "icon".
//
// The media request polls the catalog's volume every 2,000 ms and closes by
// itself once it can be identified. Option 451 (offline), which box 1405
// sets at once, is back at its value of the opening whenever the dialog
// closes.
//
// UI thread only, except ask4Media and dspCatExistsProc, which any thread
// may call (a worker waits while the dialog runs on the UI thread).
#pragma once
#include <QDialog>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <map>
#include <string>

#include "core/status.h"
#include "core/token.h"
#include "system/uiServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The catalog-information record of the existing-catalog prompt.
struct dspCatalogInfo {
  uint32_t catId = 0;
  QPixmap readOnlyIcon;
  QString tooltip;  // up to 255 characters
};

// Results of the dialog besides 0 and -1.
enum : int32_t { dspMediaCancelled = 22036, dspMediaSkipAll = 22064 };

class catalogMediaDialog final : public QDialog {
 public:
  // The media request for the catalog; the answer goes into the request.
  catalogMediaDialog(uint32_t catId, uiMediaRequest* request, QWidget* owner);
  // The existing-catalog prompt.
  catalogMediaDialog(uint32_t catId, QWidget* owner);
  ~catalogMediaDialog() override;

  void done(int code) override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void poll();
  void use();
  void browse();
  void identify();
  void cancel(bool ignoreAll);
  void showCatalog();

  uint32_t catId_;
  Token token_{};
  uiMediaRequest* request_ = nullptr;  // null: the existing-catalog prompt
  uint8_t offlineAtOpen_ = 0;
  bool closed_ = false;
  std::map<int, std::u16string> addedFolders_;  // by their item data
  dspCatalogInfo info_;
  QLabel* text_ = nullptr;
  QLabel* icon_ = nullptr;
  QComboBox* drives_ = nullptr;
  QLabel* drivesLabel_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QCheckBox* localOnly_ = nullptr;
  QPushButton* createNew_ = nullptr;
  QPushButton* update_ = nullptr;
  QPushButton* question_ = nullptr;
  QPushButton* ignoreAll_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* use_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* showCatalog_ = nullptr;
  QTimer* poll_ = nullptr;
};

// Fills the catalog fields of the dialog (found by their object names) for
// the catalog; with readOnlyMark the mark 1429 and "(xcf)" 1435 show for a
// read-only catalog, into info when given.
void dspFillCatalogInfo(QWidget* dialog, uint32_t catId, bool readOnlyMark, dspCatalogInfo* info);

// The media request: 0 with the answer in the request, 22036 cancelled or
// skipped, 22064 "Ignore All", "Skip All" or Cancel with Alt held, -1 for a
// catalog not in the catalog list (logged, nothing shown) or anything else.
statusCode ask4Media(uint32_t catId, uiMediaRequest* request);
// The existing-catalog prompt: 0 create a new catalog, 22201 update the
// existing one, -1 cancel.
int32_t dspCatExistsProc(uint32_t catId);

// The interval of the volume poll (2,000 ms; tests shorten it).
void dspSetMediaPollInterval(int ms);

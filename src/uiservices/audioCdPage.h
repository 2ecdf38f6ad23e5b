// Page 7 of the Preferences sheet, "Audio-CD" (dialog 147): what is read
// when an audio CD is catalogued: CD-TEXT, the tracks' ISRC, MusicBrainz
// with the Cover Art Archive's pictures, and a CDDB server (freedb), whose
// site the user picks from the server's own list and which needs the user's
// e-mail address.
//
// With the CDDB query on, an empty e-mail address keeps the sheet on this
// page (box 22023), on leaving and on OK. The site list is fetched on a
// worker; the page shows the wait cursor, greys the refresh button and
// takes the answer on the user-interface thread. Sites that speak CDDBP are
// not offered. No ASPI interface exists here: its box is hidden and its
// option ends off.
#pragma once
#include <thread>

#include "core/memoryEngine.h"
#include "uiservices/preferencesPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class audioCdPage : public preferencesPage {
  Q_OBJECT
 public:
  audioCdPage(optionsRecord* copy, QWidget* parent);
  ~audioCdPage() override;
  void setActive() override;
  bool killActive() override;
  bool apply() override;

  // True while a site list is being fetched.
  bool fetching() const { return fetcher_.joinable(); }

 private:
  void fillSites(const DA& list, int32_t select);
  void cddbControls(bool on);
  bool readControls();
  void refreshSites();
  void takeSites();

  QCheckBox *cdText_, *isrc_, *musicBrainz_, *coverArt_, *cddb_, *aspi_;
  QLineEdit* mail_;
  QComboBox* sites_;
  QPushButton* refresh_;
  std::thread fetcher_;
  DA fetched_{};
  int32_t fetchStatus_ = 0;
};

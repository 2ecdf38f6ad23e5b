// Dialog 145 "Found Inexact Match": a CDDB server offered several matches
// for an audio CD, and the user picks the one to read. The text line
// ("text") names the disc id; the list ("matches") shows each match as its
// title, category and disc id; "ok" is enabled once a line is selected, and
// OK or a double-click on a line ends the dialog with that line's index,
// "cancel" with -1. Modal over the main window; a sound on opening.
#pragma once
#include <QDialog>

#include <cstdint>

#include "readers/media/audioCdLookup.h"

class QListWidget;
class QPushButton;

class cddbMatchDialog final : public QDialog {
 public:
  cddbMatchDialog(const cddbMatchList& list, QWidget* owner);
  // The chosen index, or -1, once the dialog closed.
  int32_t answer() const { return answer_; }

 private:
  QListWidget* matches_;
  QPushButton* ok_;
  int32_t answer_ = -1;
};

// The list line of a match: its title, "  ,   ", its category, "  (", its
// disc id and ")".
QString cddbMatchLine(const cddbMatch& m);

// The lookup's hook: runs the dialog on the user-interface thread (the scan
// thread waits for the answer).
int32_t qtChooseCddbMatch(const cddbMatchList& list);

// Dialog 145 "Found Inexact Match": the CD database offered several matches
// for an audio CD, and the user picks the one to read. The text line 1014
// names the disc id; the list 1067 shows each match (at most 10) as its
// title, category and disc id; OK (1) is enabled once a line is selected,
// and OK or a double click on a line ends the dialog with that line's index,
// Cancel (2) with -1. The controls' object names are their numbers. Modal
// over the main window; the information sound on opening.
#pragma once
#include <QDialog>

#include <cstdint>

#include "readers/media/audioCdLookup.h"

class QListWidget;
class QPushButton;

class cdMatchDialog final : public QDialog {
 public:
  cdMatchDialog(const cddbMatchList& list, QWidget* owner);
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

// dspInexactMatchProc: runs the dialog on the user-interface thread (the
// scan thread waits for the answer): the chosen index or -1.
int32_t dspInexactMatchProc(const cddbMatchList& list);

// What the prompt dialogs take from the frame, which lies above them: the
// drive rows of a drive combo and the pictures of catalogs, tokens and the
// program's icon resources. The frame registers its table at start-up; until
// then (and in tests that register none) there are no drive rows and every
// picture is the plain file icon, as icon 806 shows it.
//
// UI thread only.
#pragma once
#include <QPixmap>

#include <cstdint>
#include <tuple>

#include "core/token.h"

class QComboBox;

struct promptFrameHooks {
  // Fills the combo with the drives of the drive list (only those of
  // removable media and optical drives with removable), each entry's item
  // data the drive's position in the list, and preselects one: the rows.
  int (*driveRows)(QComboBox* combo, bool removable);
  // The pictures at size x size: of a catalog, of a token, of an icon
  // resource number.
  QPixmap (*catalogIcon)(uint32_t catId, int32_t size);
  QPixmap (*tokenIcon)(const Token& t, int32_t size);
  QPixmap (*resourceIcon)(uint16_t id, int32_t size);

  static constexpr auto members() {
    return std::tuple{&promptFrameHooks::driveRows, &promptFrameHooks::catalogIcon, &promptFrameHooks::tokenIcon,
                      &promptFrameHooks::resourceIcon};
  }
};
const promptFrameHooks& promptFrame();
// Null members keep their defaults; nullptr restores them all.
void setPromptFrameHooks(const promptFrameHooks* t);
// Registers the non-null members over the table in use.
void mergePromptFrameHooks(const promptFrameHooks& t);

// Icon numbers the prompts show.
enum : uint16_t {
  promptIconCatalogs = 101,  // "Confirm Deletion" of catalogs
  promptIconFile = 806,      // an item without a picture of its own
  promptIconQuestion = 850,  // "File Exists"
  promptIconReadOnly = 857,  // the read-only mark of dialog 142
  promptIconList = 897,      // "Confirm Deletion" of a list of found files
};

// The text page of the info sheets: the header field with the object's name,
// a label and a multi-line edit (comments, the content text, the catalog's
// statistics and performance reports, the text sheet's pages). What it
// shows and stores comes from its owner: the stored text, the header's
// text, whether it is writable, and the store of a changed text.
#pragma once
#include <functional>

#include "frame/infoSheets/infoPage.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

struct infoTextSource {
  int32_t headerId = 989;
  int32_t labelId = 1025;
  int32_t editId = 1027;
  QString label;
  std::function<QString()> header;   // null: no header field
  std::function<QString()> stored;   // the stored text
  std::function<bool()> writable;    // null: read-only
  // Stores a changed text: 0 or the refusal's status. Null: nothing stored.
  std::function<statusCode(const QString&)> store;
  QString* pending = nullptr;        // the sheet's pending text (null: none kept)
  bool* pendingSet = nullptr;
};

class infoTextPage : public infoPage {
  Q_OBJECT
 public:
  infoTextPage(const QIcon& icon, infoTextSource source, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;
  void cancel() override;

 private:
  infoTextSource src_;
  QLineEdit* header_ = nullptr;
  QPlainTextEdit* edit_;
};

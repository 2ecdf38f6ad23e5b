/*
 * Shows an item's audio tags in read-only rows built from one table. The constructor creates the
 * controls and fill finds them again by object name, so both walk the same table with the same
 * numbering. Each value comes from the audio tag record or, where the record lacks the number,
 * from a field of the token.
 */
#include "frame/infoSheets/itemAudioPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <span>

#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "readers/media/mp3tags.h"
#include "uiservices/qtStrings.h"

namespace {
constexpr uint16_t kAac = 6;

// A row: its label, value control and label control, the tag code, and the
// token's field when the record holds no such number (0: none).
struct audioRow {
  const char* label;
  int32_t id;
  int32_t labelId;
  uint32_t tag;
  uint32_t field;
};
constexpr audioRow kRows[] = {
    {"Title", 1068, 0, 3, 0},        {"Artist", 1071, 0, 1, 0},     {"Composer", 1153, 0, 7, 0},
    {"Album", 1072, 0, 2, 0},        {"Year", 1073, 0, 66, 0},      {"Track", 1074, 0, 68, 0},
    {"Genre", 1075, 0, 5, 0},        {"created", 1069, 0, 6, 0},    {"Comment", 1076, 0, 4, 0},
    {"Duration", 1077, 0, 67, 1704}, {"Bitrate", 1078, 0, 69, 1708}, {"at", 1219, 1217, 70, 1709},
    {"Channels", 1079, 1164, 71, 1707}, {"Kind", 1070, 1165, 72, 0}, {"ISRC", 1080, 0, 0, 141},
};
}  // namespace

itemAudioPage::itemAudioPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(998);
  name_->setReadOnly(true);
  // A row without a label control of its own gets id + 10000: Title, 1068, is found again as
  // "label11068". fill repeats this expression and uses the result unchecked, so the two must stay
  // equal.
  for (const audioRow& r : kRows) addRow(r.label, r.id, r.labelId ? r.labelId : r.id + 10000);
}

void itemAudioPage::fill() {
  const Token& t = rec_.token;
  name_->setText(rec_.name.set ? rec_.name.text : infoField(t, 1));
  const std::span<const uint8_t> record(rec_.audioTags.data(), rec_.audioTags.size());
  audioTagInfo info{};
  const bool header = audioTagHeader(record, &info) == stOk;
  for (const audioRow& r : kRows) {
    auto* v = findChild<QLabel*>(QString::number(r.id));
    auto* l = findChild<QLabel*>("label" + QString::number(r.labelId ? r.labelId : r.id + 10000));
    // For this type the rows "at", "Channels" and "Kind" are hidden; their texts are still set
    // below.
    const bool hidden = rec_.audioType == kAac && (r.id == 1219 || r.id == 1079 || r.id == 1070);
    v->setVisible(!hidden);
    l->setVisible(!hidden);
    // The numbers the record does not hold come from the media information.
    bool fromRecord = r.tag != 0;
    // A zero in the header means the record lacks the number: with seconds at 0, Duration shows
    // field 1704 instead of tag 67. An unreadable header sends each row that has a field to the
    // token.
    if (r.field && header) {
      if (r.tag == 67) fromRecord = info.seconds != 0;
      if (r.tag == 69) fromRecord = info.bitrate != 0;
      if (r.tag == 70) fromRecord = info.sampleRate != 0;
      if (r.tag == 71) fromRecord = info.bitrate != 0 || info.sampleRate != 0;
    } else if (r.field) {
      fromRecord = false;
    }
    if (fromRecord) {
      strBlock s = audioTagText(record, r.tag);
      v->setText(qtText(s));
      memFreeDA(&s);
    } else {
      v->setText(r.field ? infoField(t, r.field) : QString());
    }
  }
}

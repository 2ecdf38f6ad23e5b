// The text sheet: two read-only pages of text under icon 100.
#include <QApplication>

#include "frame/iconPictures.h"
#include "frame/infoSheets/infoSheet.h"
#include "frame/infoSheets/infoSheets.h"
#include "frame/infoSheets/infoTextPage.h"
#include "frame/infoSheets/infoTexts.h"

int32_t dspTextSheet() {
  const QIcon icon(dspResourcePixmap(100, 32));
  infoSheet sheet(QString(), QApplication::activeWindow());
  sheet.setWindowTitle(infoString(8241));
  sheet.setObjectName("textSheet");
  for (const auto& [title, text] : {std::pair{4u, 8243u}, {8242u, 8244u}}) {
    const uint32_t body = text;
    // The page is made by a callback that holds its own copies of the icon and the text number, so
    // it outlives the loop pass. The first pass gives title 4 with text 8243, the second title
    // 8242 with 8244.
    sheet.addPage(infoString(title), [icon, body] {
      infoTextSource s;
      s.stored = [body] { return infoString(body); };
      return new infoTextPage(icon, std::move(s));
    });
  }
  return sheet.run();
}

// MIME info: kind descriptions from shared-mime-info.
#include "platform/mimeInfo.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

namespace pf {

std::string mimeDescriptionOfExtension(std::string_view extension) {
  if (extension.empty()) return {};
  // Matched by name only, so a file need not exist; the name part in front of
  // the extension is irrelevant to the globs.
  QString name = QStringLiteral("x") + QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return {};
  QString text = type.comment();
  if (text.isEmpty()) text = type.name();
  return text.toStdString();
}

}  // namespace pf

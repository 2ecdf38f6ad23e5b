// MIME info: kind descriptions from shared-mime-info.
#include "platform/mimeInfo.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include "platform/files.h"
#include "platform/sysError.h"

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

std::string mimeTypeOfFile(const std::string& path) {
  // The first bytes read here, so that a name that is not valid UTF-8 still
  // finds its file; the name only gives the globs.
  std::string first;
  fileHandle fd = noFile;
  if (openFile(path.c_str(), openRead, &fd) == errSuccess) {
    first.resize(4096);
    const int64_t got = readAt(fd, 0, first.data(), first.size());
    first.resize(got > 0 ? static_cast<size_t>(got) : 0);
    closeFile(fd);
  }
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  QMimeDatabase db;
  return db.mimeTypeForFileNameAndData(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                       QByteArray(first.data(), static_cast<qsizetype>(first.size())))
      .name()
      .toStdString();
}

}  // namespace pf

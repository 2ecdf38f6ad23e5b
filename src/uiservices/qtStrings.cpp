/*
 * Converts paths by way of file-name bytes, using Qt's decodeName and encodeName for the QString
 * side.
 */
#include "uiservices/qtStrings.h"

#include <QFile>

#include "core/memoryEngine.h"

QString qtPath(const strBlock& path) { return QFile::decodeName(QByteArray::fromStdString(strToFileName(path))); }

strBlock strFromQtPath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return strFromFileName(std::string_view(bytes.constData(), size_t(bytes.size())));
}

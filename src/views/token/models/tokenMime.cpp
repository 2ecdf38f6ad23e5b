#include "views/token/models/tokenMime.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

#include "database/tokenEngine.h"
#include "uiservices/qtStrings.h"

void tokenMimePut(QMimeData* data, const std::vector<Token>& tokens, const QString& text) {
  if (!data || tokens.empty()) return;
  QByteArray bytes(static_cast<qsizetype>(tokens.size() * tokenByteSize), '\0');
  for (size_t i = 0; i < tokens.size(); ++i)
    tokenToBytes(tokens[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * tokenByteSize);
  data->setData(QString::fromLatin1(tokens.size() == 1 ? tokenMimeOne : tokenMimeList), bytes);
  if (!text.isEmpty() && !data->hasText()) data->setText(text);
}

bool tokenMimeToNotice(const QMimeData* data, viewNotice& notice) {
  if (!data) return false;
  const QString one = QString::fromLatin1(tokenMimeOne);
  const QString list = QString::fromLatin1(tokenMimeList);
  if (data->hasFormat(one)) {
    const QByteArray b = data->data(one);
    if (static_cast<size_t>(b.size()) != tokenByteSize) return false;
    notice.kind = vnDropToken;
    notice.token = tokenFromBytes(reinterpret_cast<const uint8_t*>(b.constData()));
    return true;
  }
  if (data->hasFormat(list)) {
    const QByteArray b = data->data(list);
    const size_t size = static_cast<size_t>(b.size());
    if (size == 0 || size % tokenByteSize) return false;
    std::vector<Token> tokens;
    tokens.reserve(size / tokenByteSize);
    for (size_t at = 0; at < size; at += tokenByteSize)
      tokens.push_back(tokenFromBytes(reinterpret_cast<const uint8_t*>(b.constData()) + at));
    notice.kind = vnDropTokenList;
    notice.tokens = std::move(tokens);
    return true;
  }
  if (!data->hasUrls()) return false;
  std::vector<strBlock> paths;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) paths.push_back(strFromQtPath(u.toLocalFile()));
  if (paths.empty()) return false;
  if (paths.size() == 1) {
    notice.kind = vnDropFile;
    notice.path = paths.front();
  } else {
    notice.kind = vnDropFiles;
    notice.paths = std::move(paths);
  }
  return true;
}

void tokenMimeFreeNotice(viewNotice& notice) {
  memFreeDA(&notice.path);
  for (strBlock& p : notice.paths) memFreeDA(&p);
  notice.paths.clear();
}

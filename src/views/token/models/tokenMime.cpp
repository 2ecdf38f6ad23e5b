/*
 * Carries tokens through a drag: one function writes them into the mime data, another turns
 * dropped data into a notice, and a third frees the path strings that notice owns.
 */
#include "views/token/models/tokenMime.h"

#include <QMimeData>

#include "uiservices/clipFormats.h"

void tokenMimePut(QMimeData* data, const std::vector<Token>& tokens, const QString& text) {
  if (!data || tokens.empty()) return;
  clipPutTokens(data, tokens);
  // Text that the data already hold is kept.
  if (!text.isEmpty() && !data->hasText()) data->setText(text);
}

bool tokenMimeToNotice(const QMimeData* data, viewNotice& notice, bool ownDrag) {
  if (!data) return false;
  if (ownDrag) {
    std::vector<Token> tokens;
    if (clipReadTokenList(data, &tokens)) {
      notice.kind = vnDropTokenList;
      notice.tokens = std::move(tokens);
      return true;
    }
    Token one{};
    if (clipReadToken(data, &one)) {
      notice.kind = vnDropToken;
      notice.token = one;
      return true;
    }
  }
  // Reached by drags from other programs and by own drags without tokens; only file paths are read
  // here.
  std::vector<strBlock> paths = clipReadFilePaths(data);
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

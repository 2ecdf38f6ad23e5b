// Tokens on drags: what a token view puts into the data it drags out and
// how a view that takes a drop reads it back. One token travels as the
// 18-byte byte form under "application/x-hlvtoken", several back to back
// under "application/x-hlvtokenlist"; files as "text/uri-list". A drag of
// tokens also carries the first token's name as plain text, for targets
// outside the program.
#pragma once
#include <QString>
#include <vector>

#include "core/token.h"
#include "views/viewNotice.h"

class QMimeData;

inline constexpr const char* tokenMimeOne = "application/x-hlvtoken";
inline constexpr const char* tokenMimeList = "application/x-hlvtokenlist";

// Adds the tokens (one: the one-token format, several: the list format) and
// the text to the data; nothing for an empty list.
void tokenMimePut(QMimeData* data, const std::vector<Token>& tokens, const QString& text);

// Fills the drop fields of the notice from the data: kind 465 with the token,
// 466 with the tokens, 467 with the path of one local file, 468 with the
// paths of several (new strings the notice owns: tokenMimeFreeNotice frees
// them). False, the notice untouched, when the data hold none of these.
bool tokenMimeToNotice(const QMimeData* data, viewNotice& notice);
// Frees the paths a drop notice holds.
void tokenMimeFreeNotice(viewNotice& notice);

// Tokens on drags: what a token view puts into the data it drags out and
// how a view that takes a drop reads it back into a notice, over the private
// formats of uiservices/clipFormats.h (one token, several by value, files as
// "text/uri-list"). A drag of tokens also carries the first token's name as
// plain text, for targets outside the program.
#pragma once
#include <QString>
#include <vector>

#include "core/token.h"
#include "views/viewNotice.h"

class QMimeData;

// Adds the tokens (one: the one-token format, several: the list format) and
// the text to the data; nothing for an empty list.
void tokenMimePut(QMimeData* data, const std::vector<Token>& tokens, const QString& text);

// Fills the drop fields of the notice from the data: kind 465 with the token,
// 466 with the tokens (a list before a token), 467 with the path of one
// local file, 468 with the paths of several (new strings the notice owns:
// tokenMimeFreeNotice frees them). The private formats count only in a
// drag this process started (ownDrag): another program's are passed over,
// so that a forged drop cannot move or delete catalogs. False, the notice
// untouched, when the data hold none of these.
bool tokenMimeToNotice(const QMimeData* data, viewNotice& notice, bool ownDrag);
// Frees the paths a drop notice holds.
void tokenMimeFreeNotice(viewNotice& notice);

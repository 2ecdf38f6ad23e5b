// The commands of the "Copy" popup (frame's dspCopyMenu): one property of
// the selected objects to the clipboard as text, or the focused object's
// preview or name barcode as a picture, through the clipboard gateway
// (uiservices/clipboard.h); and the paste of an IPTC/XMP record onto the
// selection. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/token.h"

// The command on the token, or with two or more selected on every valid
// token of the selection, one line each (names first for the comment,
// content, lyrics, tags and statistics); the preview (44006) and the
// barcode (44014) of the token itself. 1 when something went to the
// clipboard, 0 for a command it does not carry out or nothing to copy.
uint8_t amCopyCommand(const Token& t, uint32_t command, const std::vector<Token>& selection);
// Registers the popup's commands with the action registry, in the trees'
// and the lists' context menus, and "Paste XMP record" (44018) there and in
// the main window.
void amRegisterCopyCommands();

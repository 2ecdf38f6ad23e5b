// The splash and the prompt dialogs in the UI services: "File Exists" and
// "Confirm Deletion" as the dialog entry (177, 199), the media request, the
// existing-catalog prompt, the splash counter, and the inexact-match dialog
// of the CD lookup. After the foundation registered its services
// (uiInstall), on the UI thread; the other entries stay as registered.
#pragma once
#include <cstdint>

void dspInstallPrompts();

// The Qt side of the dialog entry: 177 answers the choice (also stored in
// the request), 199 uiAnswerOk for Delete; uiAnswerCancel for any other
// number or a missing request.
uint16_t dspPromptDialog(uint32_t dialogId, void* request);

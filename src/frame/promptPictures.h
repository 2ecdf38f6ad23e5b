// The frame's pictures for the prompt dialogs (uiservices/prompts), which lie
// below the frame: the catalogs', tokens' and icon resources' pictures of
// iconPictures.h, registered in their table at start-up.
#pragma once

void dspRegisterPromptPictures();

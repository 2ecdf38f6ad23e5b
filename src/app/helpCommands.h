// The Help menu's pages and files, and View › Show ToolTips.
//
// FAQ, Video Tutorials, the product's site and its two social-network
// pages open their web addresses with the desktop's opener; an address
// that is not http or https is refused (logged) and nothing opens. Send
// mail to the author opens a "mailto:" address. Documentation opens the
// program's readme (string 8405, else "readme.pdf") found beside the
// program or in the installed data folder, logging when it is missing.
// Show logfile opens the events log while logging is on (option 46), and
// sounds the failure beep otherwise. Show ToolTips switches option 15 and
// its check mark.
#pragma once
#include <cstdint>
#include <string_view>

void amRegisterHelpCommands();

// The address the command opens (empty: none of these commands).
std::u16string_view amHelpAddress(uint32_t command);

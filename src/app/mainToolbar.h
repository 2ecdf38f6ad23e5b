// The main toolbar in the program: its pane module (made in the toolbar row,
// slot 7), what it asks of the views (the selection, the pane's token, the
// list's view mode, whether there is a level above), and the QuickFind box's
// Enter, through the app signal of the Return key.
#pragma once

// Registers the toolbar's module and hooks; at start-up.
void mainRegisterToolbar();

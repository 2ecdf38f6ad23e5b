// The UI services (system/uiServices.h) on Qt: a worker's call runs on the
// user-interface thread while the worker waits for the answer; a call on the
// UI thread runs directly. Once shutdown has begun a worker's call gets the
// headless answer at once. Members not filled here keep their headless
// defaults.
#pragma once

// Registers the table; after appEventsInstall, on the UI thread.
void uiRegisterQtServices();
// Registers only the message boxes of the catalog tasks (uiMessages); part
// of uiRegisterQtServices.
void uiRegisterQtMessages();

// The write-back reaches the inspector and the inspector the write-back: the
// inspector saves edited file values through the write-back's workers, and
// the write-back refreshes the inspector after a list was written.
// Registered at start-up, after the inspector.
#pragma once

void mainRegisterWriteBack();

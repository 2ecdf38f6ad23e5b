// Saving the options: every option kept from one run to the next, in one
// batch of the settings store, and the current preferences version last.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "prefs/options.h"

// Writes the option's field in its stored form. The write's status.
statusCode optSaveStored(const optionsRecord* r, uint32_t id);

// 0 after writing (also while run-time option 202 forbids it, and after a
// failed batch, which keeps the stored settings whole and is logged once);
// -1 without a record.
statusCode optSave();

// Tests: called at each optSave that reaches the settings store (null: none).
void optSetSaveWatch(void (*watch)());

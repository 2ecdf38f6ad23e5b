// Options load: fills the record from the settings store.
#include "prefs/options.h"
#include "prefs/optionsFields.h"

statusCode options() { return optCurrentRecord() ? stOk : stFail; }
